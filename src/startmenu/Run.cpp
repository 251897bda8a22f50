#include "startmenu/Run.h"

#include "core/basRegistry.h"
#include "startmenu/TypedText.h"
#include "ui/CommandBox.h"

#include <QLineEdit>

namespace zem {

bool RunsWhileTyping(const QString& text) {
    // Blanks outside double quotes separate words, as in a command line.
    int words = 0;
    bool inWord = false, quoted = false;
    for (const QChar c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words <= 1;
}

Run::Run(FormRegistry& forms) : Form(forms, "Run") {
    SetBorderStyle(BorderStyle::FixedDialog);
    SetRole(WindowRole::Dialog);
    SetShowInTaskbar(false);
    SetCaption("Run...");
    SetCloseOnEscape(true);
    SetClientSize(4650, 1095);
    SetBackColor(0x00FFC0C0);
    SetFont(VbFont("MS Sans Serif", 8.25));

    RunText2.Move(120, 120, 4455, 495);
    RunText2.SetBackColor(0x00FFC0C0);
    RunText2.SetWordWrap(true);
    RunText.Move(120, 600, 4095, 375);
    RunText.SetBackColor(0x00FF8080);
    HoldCommandLines(RunText);
    AutorunCheck.Move(4320, 600, 255, 375);
    AutorunCheck.SetBackColor(0x00FFC0C0);
    // The text box is first in the tab order: it has the focus on opening.
    RunText.Widget()->setFocus();

    RunText.on.Click = Handler(this, &Run::RunText_Click);
    RunText.on.Change = Handler(this, &Run::RunText_Change);
    RunText.on.KeyPress = Handler(this, &Run::RunText_KeyPress);
    RunText.on.TooLong = Handler(this, &Run::RunText_TooLong);
}

// Every click into the box empties it (which is a change as well).
void Run::RunText_Click() { RunText.SetText(QString()); }

void Run::RunText_Change() {
    if (AutorunCheck.Value() != 1) return;
    // Only a program alone runs while typing: never a command line that is
    // still on its way to its last argument.
    if (!RunsWhileTyping(RunText.Text()) || RunText.Text().size() > RunText.MaxLength()) return;
    // Incomplete words while typing name nothing startable: ignored.
    ResumeNext([this] { Sys().launcher->RunCommandLine(RunText.Text(), 1); });
}

void Run::RunText_KeyPress(int& keyAscii) {
    if (AutorunCheck.Value() != 0) return;
    // Tab completes the name or path typed so far; nothing runs.
    if (keyAscii == 9) {
        keyAscii = 0;
        completion_.Tab(*this, RunText);
        return;
    }
    // A failed start abandons the rest: the dialog stays with its text.
    // The key itself is left to the text box.
    OnErrorGoTo(
        [&] {
            if (keyAscii != 13 || !CommandFits(RunText)) return;
            // A document, folder or URL opens when the text names no program.
            RunTypedText(*this, RunText.Text());
            Forms().Unload<Run>();
        },
        [](const Error&) {});
}

// A typed or pasted text longer than a command line was not taken.
void Run::RunText_TooLong() { TellCommandTooLong(RunText); }

void Run::Load() {
    Registry& reg = *Sys().registry;
    SettingValue value;
    ResumeNext([&] { value = GetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "Autorun"); });
    ResumeNext([&] {
        if (value.IsEmptyText()) {
            SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "Autorun", 0);
            value = SettingValue(0);
        }
    });
    // A value that does not convert, or that the box rejects, leaves it at 0.
    ResumeNext([&] { AutorunCheck.SetValue(value.ToCheckValue()); });
    ResumeNext([&] { SetLeft(0); });
}

void Run::QueryUnload(int& /*cancel*/) {
    ResumeNext([this] {
        SetRegistryValue(*Sys().registry, HKEY_LOCAL_MACHINE, kSettingsKey, "Autorun",
                         AutorunCheck.Value());
    });
    // No Terminate is raised by the runtime, so the second store it would
    // make (the same value again) does not happen.
}

}  // namespace zem
