// The seven quick-launch icons: each names its command in the hint box,
// gives a 20-twip press effect and runs its fixed command line on a click.
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

void MainForm::ReportLaunchFailure() {
    // Names what the hint box shows: after the move that precedes every
    // click that is the icon's command line.
    Sys().messages->Show("File not found: " + FileName.Text(), vbExclamation);
    FileName.SetText(QString());
}

void MainForm::WireQuickLaunch() {
    struct Icon {
        Image& image;
        const char* commandLine;
        int style;  // 1 normal, 3 maximised
    };
    const Icon icons[] = {
        {QuickLnch1, "C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE", 3},
        {QuickLnch2, "NOTEPAD.EXE", 1},
        {QuickLnch3, "C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE", 1},
        {QuickLnch4, "DOSPRMPT.PIF", 1},
        {QuickLnch5, "EXPLORER.EXE", 3},
        {QuickLnch6, "WINFILE.EXE", 3},
        {QuickLnchVol, "SNDVOL32.EXE", 1},
    };
    for (const Icon& icon : icons) {
        Image* image = &icon.image;
        const QString commandLine = QString::fromLatin1(icon.commandLine);
        const int style = icon.style;
        image->on.MouseMove = [this, commandLine](int, int, float, float) {
            HoverRule();
            FileName.SetText(commandLine);
        };
        // Relies on every press being followed by one release on the icon.
        image->on.MouseDown = [image](int, int, float, float) {
            image->Move(image->Left() + 20, image->Top() + 20);
        };
        image->on.MouseUp = [image](int, int, float, float) {
            image->Move(image->Left() - 20, image->Top() - 20);
        };
        image->on.Click = [this, commandLine, style] {
            OnErrorGoTo(
                [&] {
                    CloseMenus(Forms());
                    Sys().launcher->RunCommandLine(commandLine, style);
                },
                [this](const Error&) { ReportLaunchFailure(); });
        };
    }
}

}  // namespace zem
