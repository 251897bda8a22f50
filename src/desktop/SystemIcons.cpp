// The six fixed icons down the window's left edge. A click on an icon or its
// label highlights the label (the label " My Computer" only toggles its own
// highlight); a double click starts the row's tool or, for help, shows a
// message. None of these handlers touches the menus or the hint box. By
// keyboard, Tab reaches the labels (the one with the keys is highlighted)
// and Enter or Space starts the row as a double click does.
#include "desktop/QuickDesktop.h"

#include <QEvent>

namespace zem {

namespace {
// Shown by a double click on either the help picture or its label; the help row has no command
// line of its own.
constexpr char kHelpMessage[] = "Sorry, help files will come with the next version.";

// The rows that start a tool: the command line (window style 1) and the
// message when it cannot be started, which names the program only.
struct ToolRow {
    // Handed whole to the launcher, arguments included. A plain pointer to a literal lets the rows
    // be constexpr; RunTool's QString parameters convert it at each call.
    const char* commandLine;
    // Written out by hand, not derived from commandLine, so a change of program name has to be
    // made in both fields.
    const char* failure;
};
constexpr ToolRow kMyComputer{"EXPLORER.EXE", "File not found: EXPLORER.EXE"};
constexpr ToolRow kRecycleBin{"EXPLORER.EXE C:\\RECYCLED", "File not found: EXPLORER.EXE"};
constexpr ToolRow kScandisk{"SCANDSKW.EXE /ALL", "File not found: SCANDSKW.EXE"};
constexpr ToolRow kDefrag{"DEFRAG.EXE /ALL/NOPROMPT", "File not found: DEFRAG.EXE"};
constexpr ToolRow kRegedit{"REGEDIT.EXE", "File not found: REGEDIT.EXE"};

// Calls back when a widget gains or loses the keyboard focus.
class FocusWatch : public QObject {
public:
    FocusWatch(QWidget* widget, std::function<void(bool)> changed)
        : QObject(widget), changed_(std::move(changed)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) changed_(true);
        if (e->type() == QEvent::FocusOut) changed_(false);
        return false;
    }

private:
    std::function<void(bool)> changed_;
};
}  // namespace

// Applied twice, it gives back either of the two label colours: 0x00C0C000 becomes 0x00808000,
// then 0x00C0C000 again.
std::uint32_t ToggledLabelColor(std::uint32_t color) {
    if (color == kLabelHighlighted) return kLabelPlain;
    if (color == kLabelPlain) return kLabelHighlighted;
    return color;
}

void QuickDesktop::WireSystemIcons() {
    MyCompPic.on.Click = Handler(this, &QuickDesktop::MyCompPic_Click);
    MyCompPic.on.DblClick = Handler(this, &QuickDesktop::MyCompPic_DblClick);
    MyCompText.on.Click = Handler(this, &QuickDesktop::MyCompText_Click);
    MyCompText.on.DblClick = Handler(this, &QuickDesktop::MyCompText_DblClick);
    RecPic.on.Click = Handler(this, &QuickDesktop::RecPic_Click);
    RecPic.on.DblClick = Handler(this, &QuickDesktop::RecPic_DblClick);
    RecText.on.Click = Handler(this, &QuickDesktop::RecText_Click);
    RecText.on.DblClick = Handler(this, &QuickDesktop::RecText_DblClick);
    HelpPic.on.Click = Handler(this, &QuickDesktop::HelpPic_Click);
    HelpPic.on.DblClick = Handler(this, &QuickDesktop::HelpPic_DblClick);
    HelpText.on.Click = Handler(this, &QuickDesktop::HelpText_Click);
    HelpText.on.DblClick = Handler(this, &QuickDesktop::HelpText_DblClick);
    CheckDisksPic.on.Click = Handler(this, &QuickDesktop::CheckDisksPic_Click);
    CheckDisksPic.on.DblClick = Handler(this, &QuickDesktop::CheckDisksPic_DblClick);
    CheckDisksText.on.Click = Handler(this, &QuickDesktop::CheckDisksText_Click);
    CheckDisksText.on.DblClick = Handler(this, &QuickDesktop::CheckDisksText_DblClick);
    DefragDisksPic.on.Click = Handler(this, &QuickDesktop::DefragDisksPic_Click);
    DefragDisksPic.on.DblClick = Handler(this, &QuickDesktop::DefragDisksPic_DblClick);
    DefragDisksText.on.Click = Handler(this, &QuickDesktop::DefragDisksText_Click);
    DefragDisksText.on.DblClick = Handler(this, &QuickDesktop::DefragDisksText_DblClick);
    RegPic.on.Click = Handler(this, &QuickDesktop::RegPic_Click);
    RegPic.on.DblClick = Handler(this, &QuickDesktop::RegPic_DblClick);
    RegText.on.Click = Handler(this, &QuickDesktop::RegText_Click);
    RegText.on.DblClick = Handler(this, &QuickDesktop::RegText_DblClick);

    for (Label* label : {&MyCompText, &RecText, &HelpText, &CheckDisksText, &DefragDisksText, &RegText}) {
        label->Widget()->setFocusPolicy(Qt::TabFocus);
        new FocusWatch(label->Widget(), [this, label](bool in) {
            if (IsDead()) return;
            if (in) ResetIconLabels();
            SetLabelColor(*label, in ? kLabelHighlighted : kLabelPlain);
        });
    }
    SetKeyPreview(true);
    on.KeyDown = Handler(this, &QuickDesktop::Form_KeyDown);
}

void QuickDesktop::Form_KeyDown(int& keyCode, int shift) {
    if ((keyCode != vbKeyReturn && keyCode != vbKeySpace) || shift != 0) return;
    struct Row {
        Label* label;
        void (QuickDesktop::*start)();
    } rows[] = {
        {&MyCompText, &QuickDesktop::MyCompText_DblClick},
        {&RecText, &QuickDesktop::RecText_DblClick},
        {&HelpText, &QuickDesktop::HelpText_DblClick},
        {&CheckDisksText, &QuickDesktop::CheckDisksText_DblClick},
        {&DefragDisksText, &QuickDesktop::DefragDisksText_DblClick},
        {&RegText, &QuickDesktop::RegText_DblClick},
    };
    for (const Row& r : rows) {
        if (Window()->focusWidget() != r.label->Widget()) continue;
        keyCode = 0;
        (this->*r.start)();
        return;
    }
}

// ------------------------------------------------------------------ shared steps

void QuickDesktop::ToggleLabel(Label& label) {
    // The current colour comes from labelColors_, where a label with no entry counts as plain.
    // Writing through SetLabelColor keeps that record and the painted background in step; a direct
    // SetBackColor would make the next toggle start from an outdated colour.
    SetLabelColor(label, ToggledLabelColor(LabelColor(label)));
}

void QuickDesktop::IconClick(Label& label) {
    // The reset has to come first. It turns all six labels plain, so the toggle that follows can
    // only highlight: a label already at 0x00808000 goes to 0x00C0C000 and back to 0x00808000. A
    // repeated click therefore keeps the highlight, and at most one label is highlighted
    // afterwards.
    ResetIconLabels();
    ToggleLabel(label);
}

void QuickDesktop::RunTool(const QString& commandLine, const QString& failure) {
    // Any Error from the launcher ends here as a message box and is not thrown on, unlike in
    // cboExtension_Click. The error's own details are dropped, so the user sees the row's fixed
    // text whatever the cause. Both lambdas hold the parameters by reference and must not be kept
    // beyond this call.
    OnErrorGoTo([&] { Sys().launcher->RunCommandLine(commandLine, 1); },
                [&](const Error&) { Sys().messages->Show(failure, vbExclamation); });
}

void QuickDesktop::ShowHelpMessage() { Sys().messages->Show(kHelpMessage, vbNoIcon); }

// ------------------------------------------------------------------ the rows

void QuickDesktop::MyCompPic_Click() { IconClick(MyCompText); }
// Its own highlight only: the other labels stay as they are.
void QuickDesktop::MyCompText_Click() { ToggleLabel(MyCompText); }
// The double click leaves label colours alone; highlighting belongs to the click handlers.
void QuickDesktop::MyCompPic_DblClick() { RunTool(kMyComputer.commandLine, kMyComputer.failure); }
void QuickDesktop::MyCompText_DblClick() { RunTool(kMyComputer.commandLine, kMyComputer.failure); }

// From this row down, picture and label do the same on a click: this label ends highlighted and
// the other five plain.
void QuickDesktop::RecPic_Click() { IconClick(RecText); }
void QuickDesktop::RecText_Click() { IconClick(RecText); }
void QuickDesktop::RecPic_DblClick() {
    RunTool(kRecycleBin.commandLine, kRecycleBin.failure);
}
void QuickDesktop::RecText_DblClick() {
    RunTool(kRecycleBin.commandLine, kRecycleBin.failure);
}

void QuickDesktop::HelpPic_Click() { IconClick(HelpText); }
void QuickDesktop::HelpText_Click() { IconClick(HelpText); }
// Starts no program, so there is no failure path here.
void QuickDesktop::HelpPic_DblClick() { ShowHelpMessage(); }
void QuickDesktop::HelpText_DblClick() { ShowHelpMessage(); }

void QuickDesktop::CheckDisksPic_Click() { IconClick(CheckDisksText); }
void QuickDesktop::CheckDisksText_Click() { IconClick(CheckDisksText); }
void QuickDesktop::CheckDisksPic_DblClick() {
    RunTool(kScandisk.commandLine, kScandisk.failure);
}
void QuickDesktop::CheckDisksText_DblClick() {
    RunTool(kScandisk.commandLine, kScandisk.failure);
}

void QuickDesktop::DefragDisksPic_Click() { IconClick(DefragDisksText); }
void QuickDesktop::DefragDisksText_Click() { IconClick(DefragDisksText); }
void QuickDesktop::DefragDisksPic_DblClick() {
    RunTool(kDefrag.commandLine, kDefrag.failure);
}
void QuickDesktop::DefragDisksText_DblClick() {
    RunTool(kDefrag.commandLine, kDefrag.failure);
}

void QuickDesktop::RegPic_Click() { IconClick(RegText); }
void QuickDesktop::RegText_Click() { IconClick(RegText); }
void QuickDesktop::RegPic_DblClick() { RunTool(kRegedit.commandLine, kRegedit.failure); }
void QuickDesktop::RegText_DblClick() { RunTool(kRegedit.commandLine, kRegedit.failure); }

}  // namespace zem
