#include "dialogs/ZemSettings.h"

#include "core/basRegistry.h"
#include "platform/MemorySqueeze.h"
#include "startmenu/Run.h"
#include "taskbar/MainForm.h"
#include "ui/Centre.h"

#include <QLineEdit>

namespace zem {

ZemSettings::ZemSettings(FormRegistry& forms) : Form(forms, "ZemSettings") {
    SetBorderStyle(BorderStyle::FixedToolWindow);
    SetRole(WindowRole::ToolWindow);
    SetShowInTaskbar(false);
    SetCaption("Zembrel settings");
    SetCloseOnEscape(true);  // as the close box: nothing is saved
    SetClientSize(3975, 3405);
    SetFont(VbFont("MS Sans Serif", 8.25));  // the forms' default face

    StartMenuPathText.Move(120, 120, 4455, 255);
    StartMenuPath.Move(120, 360, 3735, 285);
    DesktopPathText.Move(120, 840, 4455, 255);
    DesktopPath.Move(120, 1080, 3735, 285);
    Label1.Move(120, 1560, 3735, 375);
    FreeMemory.Move(120, 1920, 3735, 495);
    ZemSaveSettings.Move(120, 2520, 3735, 495);
    Label2.Move(120, 3120, 3735, 255);

    // Keyboard order: the save button, the two paths, then "Free up memory".
    QWidget::setTabOrder(ZemSaveSettings.Widget(), StartMenuPath.Widget());
    QWidget::setTabOrder(StartMenuPath.Widget(), DesktopPath.Widget());
    QWidget::setTabOrder(DesktopPath.Widget(), FreeMemory.Widget());
    ZemSaveSettings.Widget()->setFocus();

    FreeMemory.on.Click = Handler(this, &ZemSettings::FreeMemory_Click);
    ZemSaveSettings.on.Click = Handler(this, &ZemSettings::ZemSaveSettings_Click);
}

void ZemSettings::Load() {
    CentreOnScreen(*this);
    Registry& reg = *Sys().registry;
    ResumeNext([&] {
        DesktopPath.SetText(GetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "DesktopPath").Text());
    });
    ResumeNext([&] {
        StartMenuPath.SetText(
            GetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "StartMenuPath").Text());
    });
}

// The five writes in order. A value the store rejects (a number beyond the
// signed 32-bit range), or one the disk refuses (full, read-only, locked by
// another program), ends the save there: the settings before it are stored,
// the rest are not, and the dialog stays open with what the user typed,
// saying which value was not saved and why.
void ZemSettings::ZemSaveSettings_Click() {
    Registry& reg = *Sys().registry;
    // A write the disk refuses is told here, once, not by the store as well.
    const CallerTellsFailures tellsHere(reg);
    QString current;
    auto store = [&](const QString& name, const RegValue& value) {
        current = name;
        if (SaveRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, name, value) != ERROR_SUCCESS) {
            const QString why = reg.LastFailure();
            throw Error(errPathFileAccess,
                        why.isEmpty() ? QStringLiteral("the settings could not be written") : why);
        }
    };
    bool saved = false;
    OnErrorGoTo(
        [&] {
            // Reaching the check box creates the run dialog hidden when needed.
            store("Autorun", Forms().Get<Run>().AutorunCheck.Value());
            MainForm& bar = Forms().Get<MainForm>();
            store("StartEasy", bar.MMEasySwitch.Value());
            store("Position", double(bar.Top()));
            store("DesktopPath", DesktopPath.Text());
            store("StartMenuPath", StartMenuPath.Text());
            saved = true;
        },
        [&](const Error& e) {
            QString why = e.Number() == errOverflow
                              ? QStringLiteral("its value is a number too large to store")
                              : e.Description();
            if (why.endsWith('.')) why.chop(1);
            Sys().messages->Show("The setting " + current + " was not saved: " + why +
                                     ". The settings before it were saved; it and the settings "
                                     "after it were not.",
                                 vbExclamation);
        });
    if (saved) Forms().Unload<ZemSettings>();
}

void ZemSettings::FreeMemory_Click() {
    Sys().messages->Show(
        "Zembrel now defragments your memory, and tries to free up about 70 % of your memory. "
        "Your system may become slow for a while, and starts swapping, but after defragmention it "
        "soon works at normal speed. Note: You must have at least 300 MB of swap space available "
        "to perform this operation.",
        vbInformation);
    std::unique_ptr<MemoryBlock> held;
    // The system may refuse a block: what was taken is given back by then.
    const bool taken = ResumeNext([&] { held = SqueezeMemory(*Sys().memory); });
    if (!taken) {
        Sys().messages->Show(
            "Not enough memory: Zembrel could not take the memory it needs to defragment it. The "
            "memory it took has been given back; nothing was changed.",
            vbExclamation);
        return;
    }
    Sys().messages->Show("Memory defragmention done.", vbInformation);
    held.reset();  // the last block goes when the box is closed
}

}  // namespace zem
