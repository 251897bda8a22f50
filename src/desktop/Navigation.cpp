// The drive, folder and filter boxes. They never touch the list view: they
// steer the hidden file list, whose folder-changed notification rebuilds the
// view, and the filter box also runs the rebuild directly. A drive or folder
// that cannot be opened fails its assignment and leaves the box, the file
// list and so the view on what they showed before; the runtime tells the
// user what failed.
#include "desktop/QuickDesktop.h"

#include "taskbar/MenuState.h"

namespace zem {

const QStringList& DesktopPatterns() {
    static const QStringList patterns = {
        "*.*",   "*.EXE", "*.COM", "*.BAT",  "*.LNK", "*.PIF",  "*.TXT", "*.DOC",
        "*.RTF", "*.HTM", "*.HLP", "*.BMP",  "*.GIF", "*.JPG",  "*.JPEG", "*.AVI",
        "*.MPG", "*.MPEG", "*.WAV", "*.MP3", "*.MID", "*.DRV",  "*.DLL", "*.SYS",
        "*.TTF", "*.ICO", "*.CUR", "*.VBP", "*.FRM"};
    return patterns;
}

void QuickDesktop::WireNavigation() {
    DesktopDrive.on.Change = Handler(this, &QuickDesktop::DesktopDrive_Change);
    DesktopDir.on.Change = Handler(this, &QuickDesktop::DesktopDir_Change);
    DesktopDir.on.Click = Handler(this, &QuickDesktop::DesktopDir_Click);
    DesktopDir.on.MouseMove = Handler(this, &QuickDesktop::DesktopDir_MouseMove);
    cboExtension.on.Click = Handler(this, &QuickDesktop::cboExtension_Click);
}

void QuickDesktop::DesktopDrive_Change() {
    ResetIconLabels();
    CloseMenus(Forms());
    // Opens the drive's current folder; folder changed follows.
    DesktopDir.SetPath(DesktopDrive.Drive());
    filList.SetPattern(cboExtension.Text());
}

void QuickDesktop::DesktopDir_Change() {
    // A new folder raises the file list's notification, which rebuilds.
    filList.SetPath(DesktopDir.Path());
    filList.SetPattern(cboExtension.Text());
}

// Highlights only: the highlighted folder is not opened.
void QuickDesktop::DesktopDir_Click() { DesktopClickRule(); }

void QuickDesktop::DesktopDir_MouseMove(int, int, float, float) { DesktopHoverRule(); }

void QuickDesktop::cboExtension_Click() {
    ResetIconLabels();
    CloseMenus(Forms());
    FillIconView();
    // A clipboard that cannot be opened is passed over: the choice goes on.
    ResumeNext([this] { Sys().clipboard->Empty(); });
    Forms().SetScreenMousePointer(11);
    // A highlighted folder that cannot be opened ends the choice there; the
    // hourglass does not stay behind.
    OnErrorGoTo(
        [this] {
            if (DesktopDir.Path() != DesktopDir.List(DesktopDir.ListIndex())) {
                DesktopDir.SetPath(DesktopDir.List(DesktopDir.ListIndex()));
                Forms().SetScreenMousePointer(0);
            }
            filList.SetPattern(cboExtension.Text());
            Forms().SetScreenMousePointer(0);
            filList.SetPath(DesktopDir.Path());
            DesktopDir_Change();
            Forms().SetScreenMousePointer(0);
        },
        [this](const Error& e) {
            Forms().SetScreenMousePointer(0);
            throw e;
        });
}

}  // namespace zem
