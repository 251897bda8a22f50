#include "taskbar/MainForm.h"

#include "core/basRegistry.h"
#include "startmenu/TypedText.h"
#include "app/STARTUP.h"
#include "ui/Artwork.h"
#include "taskbar/MenuState.h"
#include "ui/CommandBox.h"

namespace zem {

namespace {
QFont ClockFont() { return VbFont("Impact", 12); }
}  // namespace

MainForm::MainForm(FormRegistry& forms) : Form(forms, "MainForm") {
    LayOut();

    on.Click = Handler(this, &MainForm::Form_Click);
    on.DblClick = Handler(this, &MainForm::Form_DblClick);
    on.MouseMove = Handler(this, &MainForm::Form_MouseMove);
    MMEasySwitch.on.Click = Handler(this, &MainForm::MMEasySwitch_Click);
    MMEasySwitch.on.MouseMove = Handler(this, &MainForm::MMEasySwitch_MouseMove);
    StartButton.on.Click = Handler(this, &MainForm::StartButton_Click);
    StartButton.on.MouseDown = Handler(this, &MainForm::StartButton_MouseDown);
    StartButton.on.MouseMove = Handler(this, &MainForm::StartButton_MouseMove);
    StartButton.on.MouseUp = Handler(this, &MainForm::StartButton_MouseUp);
    QuickLnch1.on.Click = Handler(this, &MainForm::QuickLnch1_Click);
    QuickLnch1.on.MouseDown = Handler(this, &MainForm::QuickLnch1_MouseDown);
    QuickLnch1.on.MouseMove = Handler(this, &MainForm::QuickLnch1_MouseMove);
    QuickLnch1.on.MouseUp = Handler(this, &MainForm::QuickLnch1_MouseUp);
    QuickLnch2.on.Click = Handler(this, &MainForm::QuickLnch2_Click);
    QuickLnch2.on.MouseDown = Handler(this, &MainForm::QuickLnch2_MouseDown);
    QuickLnch2.on.MouseMove = Handler(this, &MainForm::QuickLnch2_MouseMove);
    QuickLnch2.on.MouseUp = Handler(this, &MainForm::QuickLnch2_MouseUp);
    QuickLnch3.on.Click = Handler(this, &MainForm::QuickLnch3_Click);
    QuickLnch3.on.MouseDown = Handler(this, &MainForm::QuickLnch3_MouseDown);
    QuickLnch3.on.MouseMove = Handler(this, &MainForm::QuickLnch3_MouseMove);
    QuickLnch3.on.MouseUp = Handler(this, &MainForm::QuickLnch3_MouseUp);
    QuickLnch4.on.Click = Handler(this, &MainForm::QuickLnch4_Click);
    QuickLnch4.on.MouseDown = Handler(this, &MainForm::QuickLnch4_MouseDown);
    QuickLnch4.on.MouseMove = Handler(this, &MainForm::QuickLnch4_MouseMove);
    QuickLnch4.on.MouseUp = Handler(this, &MainForm::QuickLnch4_MouseUp);
    QuickLnch5.on.Click = Handler(this, &MainForm::QuickLnch5_Click);
    QuickLnch5.on.MouseDown = Handler(this, &MainForm::QuickLnch5_MouseDown);
    QuickLnch5.on.MouseMove = Handler(this, &MainForm::QuickLnch5_MouseMove);
    QuickLnch5.on.MouseUp = Handler(this, &MainForm::QuickLnch5_MouseUp);
    QuickLnch6.on.Click = Handler(this, &MainForm::QuickLnch6_Click);
    QuickLnch6.on.MouseDown = Handler(this, &MainForm::QuickLnch6_MouseDown);
    QuickLnch6.on.MouseMove = Handler(this, &MainForm::QuickLnch6_MouseMove);
    QuickLnch6.on.MouseUp = Handler(this, &MainForm::QuickLnch6_MouseUp);
    AlwaysTopSwitch.on.Click = Handler(this, &MainForm::AlwaysTopSwitch_Click);
    AlwaysTopSwitch.on.MouseMove = Handler(this, &MainForm::AlwaysTopSwitch_MouseMove);
    FileName.on.Click = Handler(this, &MainForm::FileName_Click);
    FileName.on.KeyPress = Handler(this, &MainForm::FileName_KeyPress);
    FileName.on.MouseDown = Handler(this, &MainForm::FileName_MouseDown);
    FileName.on.MouseMove = Handler(this, &MainForm::FileName_MouseMove);
    FileName.on.TooLong = Handler(this, &MainForm::FileName_TooLong);
    DesktopSwitch.on.Click = Handler(this, &MainForm::DesktopSwitch_Click);
    DesktopSwitch.on.MouseMove = Handler(this, &MainForm::DesktopSwitch_MouseMove);
    QuickLnchVol.on.Click = Handler(this, &MainForm::QuickLnchVol_Click);
    QuickLnchVol.on.MouseDown = Handler(this, &MainForm::QuickLnchVol_MouseDown);
    QuickLnchVol.on.MouseMove = Handler(this, &MainForm::QuickLnchVol_MouseMove);
    QuickLnchVol.on.MouseUp = Handler(this, &MainForm::QuickLnchVol_MouseUp);
    Clock.on.Click = Handler(this, &MainForm::Clock_Click);
    Clock.on.DblClick = Handler(this, &MainForm::Clock_DblClick);
    Clock.on.MouseMove = Handler(this, &MainForm::Clock_MouseMove);
    Dater.on.Click = Handler(this, &MainForm::Dater_Click);
    Dater.on.DblClick = Handler(this, &MainForm::Dater_DblClick);
    Dater.on.MouseMove = Handler(this, &MainForm::Dater_MouseMove);
    AlwaysTopTime.on.Timer = Handler(this, &MainForm::AlwaysTopTime_Timer);
    AlwaysTopTime.WakeOn(Sys().windows);  // ticks only after a change it can see
    ClockTimer.on.Timer = Handler(this, &MainForm::ClockTimer_Timer);
    TaskList.ButtonClick = Handler(this, &MainForm::TaskList_ButtonClick);
    TaskList.ButtonMiddleClick = Handler(this, &MainForm::TaskList_ButtonMiddleClick);
    TaskList.ButtonMenu = Handler(this, &MainForm::TaskList_ButtonMenu);
    TaskList.DragHover = Handler(this, &MainForm::TaskList_DragHover);
    TaskList.OverflowClick = Handler(this, &MainForm::TaskList_OverflowClick);
    TaskList.RoomChanged = Handler(this, &MainForm::TaskList_RoomChanged);
    TaskList.on.MouseMove = Handler(this, &MainForm::TaskList_MouseMove);
    TaskFlash.on.Timer = Handler(this, &MainForm::TaskFlash_Timer);
}

void MainForm::LayOut() {
    SetBorderStyle(BorderStyle::FixedSingle);
    SetRole(WindowRole::Dock);
    SetCaption("Zembrel");
    SpanScreen();
    SetBackColor(0x00FFC0C0);
    SetForeColor(0x00FF8080);
    SetFont(VbFont("MS Sans Serif", 8.25, true));
    SetIcon(Artwork::WindowIcon());

    MMEasySwitch.Move(120, 0, 255, 375);
    MMEasySwitch.SetBackColor(0x00FFC0C0);
    StartButton.Move(360, 0, 900, 450);
    StartButton.SetPicture(Artwork::StartButton());
    Image* icons[] = {&QuickLnch1, &QuickLnch2, &QuickLnch3, &QuickLnch4,
                      &QuickLnch5, &QuickLnch6, &QuickLnchVol};
    const float lefts[] = {1440, 1800, 2160, 2520, 2880, 3240, 10800};
    for (int i = 0; i < 7; ++i) {
        icons[i]->Move(lefts[i], 0, 480, 480);
        icons[i]->SetPicture(Artwork::QuickLaunchIcon(i));
    }
    AlwaysTopSwitch.Move(3840, 0, 255, 375);
    AlwaysTopSwitch.SetBackColor(0x00FFC0C0);
    FileName.Move(4080, 0, 6300, 375);
    FileName.SetBackColor(0x00FFFFFF);
    HoldCommandLines(FileName);  // the box doubles as the command box
    DesktopSwitch.Move(10440, 0, 255, 375);
    DesktopSwitch.SetBackColor(0x00FFC0C0);
    DesktopSwitch.SetToolTipText("Desktop");
    Clock.Move(11160, 0, 855, 375);
    Clock.SetBackColor(0x00FF8080);
    Clock.SetFont(ClockFont());
    Clock.SetShrinkToFit(true);  // the user's time format whole, at the label's size
    Shape1.Move(11160, 0, 855, 375);
    Dater.Move(12120, 0, 1095, 375);
    Dater.SetBackColor(0x00FFC0C0);
    Dater.SetFont(ClockFont());
    Dater.SetShrinkToFit(true);
    StartButCheck.Move(23760, 0, 90, 375);
    StartButCheck.SetVisible(false);
    TaskList.SetVisible(false);  // until the load step starts it
}

void MainForm::SpanScreen() {
    Screen* screen = Sys().screen;
    if (!screen) {
        SetClientSize(23880, 345);
        return;
    }
    // The outer width is the screen's: the client is one border pixel
    // narrower on each side.
    SetClientSize(float(screen->Width() - 2 * screen->TwipsPerPixelX()), 345);
}

void MainForm::ScreensChanged() {
    SpanScreen();
    PlaceWindow();
    PlaceTray();
}

// The hint replaces whatever the box holds, typed text included; an empty hint just clears it.
void MainForm::HoverHint(const QString& hint) {
    HoverRule();
    FileName.SetText(hint);
}

void MainForm::Form_Click() { CloseMenus(Forms()); }

// The window layer delivers Click first: the menus are already closed.
void MainForm::Form_DblClick() { CollapseToMini(); }

void MainForm::Form_MouseMove(int, int, float, float) { HoverHint(QString()); }

// Empties the box so that the user can type a command into it.
void MainForm::FileName_Click() {
    CloseMenus(Forms());
    FileName.SetText(QString());
}

// Enter runs the box's text; a command that cannot start leaves it there.
// The key itself is left to the text box.
void MainForm::FileName_KeyPress(int& keyAscii) {
    // Tab completes the name or path typed so far; nothing runs.
    if (keyAscii == 9) {
        keyAscii = 0;
        completion_.Tab(*this, FileName);
        return;
    }
    OnErrorGoTo(
        [&] {
            if (keyAscii != 13 || !CommandFits(FileName)) return;
            // A document, folder or URL opens when the text names no program.
            RunTypedText(*this, FileName.Text());
            FileName.SetText(QString());
            if (Sys().windows) Sys().windows->ReturnFocus(Window());
        },
        [](const Error&) {});
}

// A dock gets no keyboard focus by itself: the press takes it.
void MainForm::FileName_MouseDown(int, int, float, float) {
    if (Sys().windows) Sys().windows->TakeFocus(Window());
}

void MainForm::FileName_MouseMove(int, int, float, float) { HoverHint(QString()); }

// A typed or pasted text longer than a command line was not taken.
void MainForm::FileName_TooLong() { TellCommandTooLong(FileName); }

void MainForm::Load() {
    OnErrorGoTo(
        [this] {
            Forms().Unload<STARTUP>();
            AlwaysTopTime.SetEnabled(false);
            Dater.SetCaption(Sys().clock->DateText());
            // From here on errors are skipped.
            SettingValue easy;
            ResumeNext([&] {
                easy = GetRegistryValue(*Sys().registry, HKEY_LOCAL_MACHINE, kSettingsKey,
                                        "StartEasy");
            });
            ResumeNext([&] {
                if (easy.IsEmptyText())
                    SetRegistryValue(*Sys().registry, HKEY_LOCAL_MACHINE, kSettingsKey,
                                     "StartEasy", 0);
            });
            ResumeNext([&] { MMEasySwitch.SetValue(easy.ToCheckValue()); });
            ResumeNext([&] { StartTaskList(); });
            ResumeNext([&] { ShowTray(); });
        },
        [this](const Error&) {
            Sys().messages->Show("Unrecognized error occurred in the startup.", vbExclamation);
        });
}

}  // namespace zem
