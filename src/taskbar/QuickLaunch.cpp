// The seven quick-launch icons: each names its command in the hint box,
// gives a 20-twip press effect and runs its fixed command line on a click.
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

namespace {
// The icons' command lines: the hint under the mouse and what a click runs.
const char kQuickLnch1[] = "C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE";
const char kQuickLnch2[] = "NOTEPAD.EXE";
const char kQuickLnch3[] = "C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE";
const char kQuickLnch4[] = "DOSPRMPT.PIF";
const char kQuickLnch5[] = "EXPLORER.EXE";
const char kQuickLnch6[] = "WINFILE.EXE";
const char kQuickLnchVol[] = "SNDVOL32.EXE";
// Window styles: 1 normal, 3 maximised.
constexpr int kNormal = 1;
constexpr int kMaximised = 3;
// The press effect, right and down while a button is held.
constexpr float kIconPress = 20;
}  // namespace

void MainForm::QuickLnch1_Click() { RunQuickLaunch(kQuickLnch1, kMaximised); }
void MainForm::QuickLnch1_MouseDown(int, int, float, float) { PressIcon(QuickLnch1); }
void MainForm::QuickLnch1_MouseMove(int, int, float, float) { HoverHint(kQuickLnch1); }
void MainForm::QuickLnch1_MouseUp(int, int, float, float) { ReleaseIcon(QuickLnch1); }

void MainForm::QuickLnch2_Click() { RunQuickLaunch(kQuickLnch2, kNormal); }
void MainForm::QuickLnch2_MouseDown(int, int, float, float) { PressIcon(QuickLnch2); }
void MainForm::QuickLnch2_MouseMove(int, int, float, float) { HoverHint(kQuickLnch2); }
void MainForm::QuickLnch2_MouseUp(int, int, float, float) { ReleaseIcon(QuickLnch2); }

void MainForm::QuickLnch3_Click() { RunQuickLaunch(kQuickLnch3, kNormal); }
void MainForm::QuickLnch3_MouseDown(int, int, float, float) { PressIcon(QuickLnch3); }
void MainForm::QuickLnch3_MouseMove(int, int, float, float) { HoverHint(kQuickLnch3); }
void MainForm::QuickLnch3_MouseUp(int, int, float, float) { ReleaseIcon(QuickLnch3); }

void MainForm::QuickLnch4_Click() { RunQuickLaunch(kQuickLnch4, kNormal); }
void MainForm::QuickLnch4_MouseDown(int, int, float, float) { PressIcon(QuickLnch4); }
void MainForm::QuickLnch4_MouseMove(int, int, float, float) { HoverHint(kQuickLnch4); }
void MainForm::QuickLnch4_MouseUp(int, int, float, float) { ReleaseIcon(QuickLnch4); }

void MainForm::QuickLnch5_Click() { RunQuickLaunch(kQuickLnch5, kMaximised); }
void MainForm::QuickLnch5_MouseDown(int, int, float, float) { PressIcon(QuickLnch5); }
void MainForm::QuickLnch5_MouseMove(int, int, float, float) { HoverHint(kQuickLnch5); }
void MainForm::QuickLnch5_MouseUp(int, int, float, float) { ReleaseIcon(QuickLnch5); }

void MainForm::QuickLnch6_Click() { RunQuickLaunch(kQuickLnch6, kMaximised); }
void MainForm::QuickLnch6_MouseDown(int, int, float, float) { PressIcon(QuickLnch6); }
void MainForm::QuickLnch6_MouseMove(int, int, float, float) { HoverHint(kQuickLnch6); }
void MainForm::QuickLnch6_MouseUp(int, int, float, float) { ReleaseIcon(QuickLnch6); }

void MainForm::QuickLnchVol_Click() { RunQuickLaunch(kQuickLnchVol, kNormal); }
void MainForm::QuickLnchVol_MouseDown(int, int, float, float) { PressIcon(QuickLnchVol); }
void MainForm::QuickLnchVol_MouseMove(int, int, float, float) { HoverHint(kQuickLnchVol); }
void MainForm::QuickLnchVol_MouseUp(int, int, float, float) { ReleaseIcon(QuickLnchVol); }

// Relies on every press being followed by one release on the icon.
void MainForm::PressIcon(Image& icon) {
    icon.Move(icon.Left() + kIconPress, icon.Top() + kIconPress);
}

void MainForm::ReleaseIcon(Image& icon) {
    icon.Move(icon.Left() - kIconPress, icon.Top() - kIconPress);
}

void MainForm::RunQuickLaunch(const char* commandLine, int style) {
    OnErrorGoTo(
        [&] {
            CloseMenus(Forms());
            Sys().launcher->RunCommandLine(QString::fromLatin1(commandLine), style);
        },
        [this](const Error&) { ReportLaunchFailure(); });
}

void MainForm::ReportLaunchFailure() {
    // Names what the hint box shows: after the move that precedes every
    // click that is the icon's command line.
    Sys().messages->Show("File not found: " + FileName.Text(), vbExclamation);
    FileName.SetText(QString());
}

}  // namespace zem
