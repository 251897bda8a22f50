// The desktop window itself: layout, load and unload, the window's own
// events, the "R" button, the status bar and the two rules that nearly every
// handler of the window applies.
#include "desktop/QuickDesktop.h"

#include "core/basRegistry.h"
#include "taskbar/BarSide.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"
#include "ui/Artwork.h"

namespace zem {

namespace {
constexpr char kToggledCaption[] = "Zembrel Desktop";
constexpr float kCaptionMove = 250;
// Under a bar at the top the window starts this far below the bar's top.
constexpr float kBelowBar = 385;
}  // namespace

std::optional<float> DesktopTopFor(float barTop) {
    switch (BarSideOf(barTop)) {
    case BarSide::Top: return barTop + kBelowBar;
    case BarSide::Bottom: return 0.f;
    case BarSide::Neither: break;
    }
    return std::nullopt;
}

QuickDesktop::QuickDesktop(FormRegistry& forms) : Form(forms, "QuickDesktop") {
    SetBorderStyle(BorderStyle::None);
    SetRole(WindowRole::Borderless);
    SetShowInTaskbar(false);
    SetCaption(QString());
    SetClientSize(11535, 8775);
    SetBackColor(0x00C0C000);
    SetFont(VbFont("MS Sans Serif", 8.25));
    Move(0, -210);

    Desktopfile.Move(1320, 0, 8055, 8415);
    Command1.Move(11280, 0, 255, 675);
    cboExtension.Move(9360, 360, 1935, 315);
    cboExtension.SetForeColor(0x00404040);
    DesktopDrive.Move(9360, 0, 1935, 315);
    fStatB.Move(0, 8445, 11535, 330);
    DesktopDir.Move(9360, 720, 2175, 7740);
    picBuff.Move(11040, 0, 540, 540);
    picBuff.SetBackColor(0x80000005);  // the list view's own background
    picBuff.SetVisible(false);
    filList.Move(11040, 0, 3495, 285);
    filList.SetVisible(false);
    lblFilesCount.Move(11400, 0, 75, 195);
    lblFilesCount.SetForeColor(0x000000FF);
    lblFilesCount.SetVisible(false);

    struct Icon {
        Image& pic;
        Label& text;
        float picTop, textLeft, textTop, textWidth, textHeight;
    } icons[] = {
        {MyCompPic, MyCompText, 120, 120, 720, 975, 255},
        {RecPic, RecText, 1200, 120, 1800, 975, 255},
        {HelpPic, HelpText, 2280, 360, 2880, 375, 255},
        {CheckDisksPic, CheckDisksText, 3360, 240, 3960, 735, 255},
        {DefragDisksPic, DefragDisksText, 4440, 120, 5040, 975, 375},
        {RegPic, RegText, 5640, 240, 6240, 615, 255},
    };
    int artwork = 0;
    for (Icon& i : icons) {
        i.pic.Move(360, i.picTop, 480, 480);
        i.pic.SetPicture(Artwork::SystemIcon(artwork++));
        i.text.Move(i.textLeft, i.textTop, i.textWidth, i.textHeight);
        // A face a little smaller than the window's, so that the captions fit
        // their labels as laid out with the substitute font.
        i.text.SetFont(VbFont("MS Sans Serif", 7.5));
        SetLabelColor(i.text, kLabelPlain);
    }

    DefragDisksText.SetWordWrap(true);  // the one label of two lines

    WireWindow();
    WireIconView();
    WireNavigation();
    WireActivation();
    WireSystemIcons();
    // The keys go to the icon view first; Tab goes on through the controls.
    Desktopfile.Widget()->setFocus();
}

void QuickDesktop::WireWindow() {
    on.Click = Handler(this, &QuickDesktop::Form_Click);
    on.DblClick = Handler(this, &QuickDesktop::Form_DblClick);
    on.MouseMove = Handler(this, &QuickDesktop::Form_MouseMove);
    Command1.on.Click = Handler(this, &QuickDesktop::Command1_Click);
    Command1.on.MouseMove = Handler(this, &QuickDesktop::Command1_MouseMove);
    fStatB.on.Click = Handler(this, &QuickDesktop::fStatB_Click);
    fStatB.on.MouseMove = Handler(this, &QuickDesktop::fStatB_MouseMove);
}

// ------------------------------------------------------------------ rules

void QuickDesktop::SetLabelColor(Label& label, std::uint32_t color) {
    labelColors_[&label] = color;
    label.SetBackColor(color);
}

std::uint32_t QuickDesktop::LabelColor(const Label& label) const {
    return labelColors_.value(&label, kLabelPlain);
}

void QuickDesktop::ResetIconLabels() {
    for (Label* l : {&HelpText, &RecText, &RegText, &MyCompText, &CheckDisksText, &DefragDisksText})
        SetLabelColor(*l, kLabelPlain);
}

void QuickDesktop::DesktopClickRule() {
    ResetIconLabels();
    CloseMenus(Forms());
}

void QuickDesktop::DesktopHoverRule() {
    Forms().Get<MainForm>().FileName.SetText(QString());
    HoverCloseMenus(Forms());
}

// ------------------------------------------------------------------ load

void QuickDesktop::Load() { Form_Load(); }

void QuickDesktop::Form_Load() {
    ResumeNext([this] {
        cboExtension.Clear();
        for (const QString& p : DesktopPatterns()) cboExtension.AddItem(p);
    });
    // Choosing by index raises the filter box's choice, as a user's does.
    ResumeNext([this] { cboExtension.SetListIndex(0); });
    ResumeNext([this] { FillIconView(); });
    ResumeNext([this] {
        lblFilesCount.SetCaption("Files in directory " + DesktopDir.Path() + ": " +
                                 QString::number(Desktopfile.ItemCount()));
    });
    ResumeNext([this] { SetLeft(0); });
    ResumeNext([this] {
        if (auto top = DesktopTopFor(Forms().Get<MainForm>().Top())) SetTop(*top);
    });
    QString desktopPath;
    ResumeNext([&] {
        desktopPath =
            GetRegistryValue(*Sys().registry, HKEY_LOCAL_MACHINE, kSettingsKey, "DesktopPath")
                .Text();
    });
    ResumeNext([this] { Desktopfile.Refresh(); });
    ResumeNext([this] { DesktopDrive.SetDrive("C:\\"); });
    // A DesktopPath that cannot be opened (missing, unreadable, a link
    // loop) leaves the view on drive C's folder, as the steps are skipped;
    // the window shows nothing of it, so it is named once on stderr.
    QString why;
    auto note = [&why](const Error& e) {
        if (why.isEmpty()) why = e.Description();
    };
    OnErrorGoTo([&] { DesktopDir.SetPath(desktopPath); }, note);
    OnErrorGoTo([&] { filList.SetPath(desktopPath); }, note);
    if (!why.isEmpty() && !desktopPath.isEmpty())
        LogLine(QString("cannot show the desktop folder \"%1\" (the setting DesktopPath): %2; "
                        "showing %3 instead")
                    .arg(desktopPath, why, DesktopDir.Path()));
}

void QuickDesktop::QueryUnload(int& /*cancel*/) { Form_Unload(); }

// The switch's own Click then unloads this window again, which does nothing
// more, and writes "Desktop OFF".
void QuickDesktop::Form_Unload() { Forms().Get<MainForm>().DesktopSwitch.SetValue(0); }

// ------------------------------------------------------------------ window

void QuickDesktop::Form_Click() { DesktopClickRule(); }

void QuickDesktop::Form_DblClick() {
    if (Caption().isEmpty()) {
        SetCaption(kToggledCaption);
        SetTop(Top() + kCaptionMove);
        clipControls_ = true;
    } else if (Caption() == QLatin1String(kToggledCaption)) {
        SetCaption(QString());
        SetTop(Top() - kCaptionMove);
        clipControls_ = false;
    }
    // A file's path: nothing.
}

void QuickDesktop::Form_MouseMove(int, int, float, float) { DesktopHoverRule(); }

void QuickDesktop::Command1_Click() {
    DesktopClickRule();
    // Repaints only: the folder is not read again.
    Desktopfile.Refresh();
}

void QuickDesktop::Command1_MouseMove(int, int, float, float) { DesktopHoverRule(); }

void QuickDesktop::fStatB_Click() { DesktopClickRule(); }

void QuickDesktop::fStatB_MouseMove(int, int, float, float) { DesktopHoverRule(); }

}  // namespace zem
