// Opening a file of the icon view. The view is not asked which item was
// double-clicked: every mouse movement over an item and every click writes
// that item's full path into the window's caption (never shown, the window
// has no title bar), and the double click opens whatever path the caption
// holds.
#include "desktop/QuickDesktop.h"

namespace zem {

void QuickDesktop::WireActivation() {
    Desktopfile.on.MouseMove = Handler(this, &QuickDesktop::Desktopfile_MouseMove);
    Desktopfile.on.Click = Handler(this, &QuickDesktop::Desktopfile_Click);
    Desktopfile.on.DblClick = Handler(this, &QuickDesktop::Desktopfile_DblClick);
}

void QuickDesktop::Desktopfile_MouseMove(int, int, float x, float y) {
    DesktopHoverRule();
    const int item = Desktopfile.HitTest(x, y);
    if (item == 0) return;
    SetCaption(DesktopDir.Path() + "\\" + Desktopfile.Item(item).text);
    SetStatusText(QString());
}

void QuickDesktop::Desktopfile_Click() {
    ResumeNext([this] { DesktopClickRule(); });
    // With no selected item this step fails and the caption stays.
    ResumeNext([this] {
        SetCaption(DesktopDir.Path() + "\\" + Desktopfile.Item(Desktopfile.SelectedItem()).text);
    });
}

void QuickDesktop::Desktopfile_DblClick() {
    // The shell's result is not looked at.
    Sys().launcher->OpenWithAssociation(Sys().windows->NativeHandle(Window()), Caption());
}

}  // namespace zem
