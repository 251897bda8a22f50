// The icon view builder: the list view and its image list rebuilt from the
// file list, one associated icon per file drawn through the picture buffer,
// with the message loop let run while it works.
//
// Re-entrancy: a handler that runs during one of the builder's yields may
// change the folder and so start another build inside it. Every build takes
// a new generation number; a build that finds after a yield that a newer one
// has begun stops at once and leaves the view to the newer build, which
// rebuilds it from nothing and ends with the status text emptied and the
// pointer back to normal. So once the last build has finished, the view
// holds exactly the files of the folder and pattern current when that build
// began, never a mix of two.
#include "desktop/QuickDesktop.h"

namespace zem {

QString FolderPrefix(const QString& folder) {
    return folder.endsWith('\\') ? folder : folder + '\\';
}

void QuickDesktop::WireIconView() {
    filList.on.PathChange = Handler(this, &QuickDesktop::filList_PathChange);
}

void QuickDesktop::filList_PathChange() { FillIconView(); }

bool QuickDesktop::YieldStillCurrent(int generation) {
    Forms().DoEvents();
    return generation == buildGeneration_ && !IsDead() && !IsUnloading();
}

void QuickDesktop::FillIconView() {
    // The window stays valid through the yields even when one of them
    // unloads it (it is freed only once no handler is running).
    HandlerScope alive(Forms());
    const int generation = ++buildGeneration_;
    if (!YieldStillCurrent(generation)) return;
    ResumeNext([this] { filList.SetPattern(cboExtension.Text()); });
    ResumeNext([this] { Desktopfile.ClearItems(); });
    ResumeNext([this] {
        Desktopfile.SetIcons(nullptr);
        Desktopfile.SetSmallIcons(nullptr);
    });
    ResumeNext([this] { imgFiles.Clear(); });
    ResumeNext([this] { SetMousePointer(11); });
    ResumeNext([this] { SetStatusText("Retrieving files in folder: " + DesktopDir.Path()); });
    QString prefix;
    ResumeNext([&] { prefix = FolderPrefix(filList.Path()); });

    int count = 0;
    ResumeNext([&] { count = filList.ListCount(); });
    for (int i = 0; i < count; ++i) {
        QPixmap icon;
        ResumeNext([&] { icon = Sys().icons->AssociatedIcon(prefix + filList.List(i)); });
        ResumeNext([this] { picBuff.SetPicture(QPixmap()); });
        if (!YieldStillCurrent(generation)) return;
        ResumeNext([&] { picBuff.DrawIcon(0, 0, icon); });
        if (!YieldStillCurrent(generation)) return;
        ResumeNext([this] { picBuff.SetPicture(picBuff.Image()); });
        if (!YieldStillCurrent(generation)) return;
        ResumeNext([this] { imgFiles.Add(picBuff.Picture()); });
    }

    ResumeNext([this] {
        Desktopfile.SetIcons(&imgFiles);
        Desktopfile.SetSmallIcons(&imgFiles);
    });
    ResumeNext([&] { count = filList.ListCount(); });
    for (int i = 0; i < count; ++i)
        ResumeNext([&] { Desktopfile.AddItem(filList.List(i), i + 1, i + 1); });
    ResumeNext([this] { SetStatusText(); });
    ResumeNext([this] { SetMousePointer(0); });
}

void QuickDesktop::SetStatusText() { fStatB.SetSimpleText(QString()); }

void QuickDesktop::SetStatusText(const QString& text) {
    if (text != fStatB.SimpleText()) fStatB.SetSimpleText(text);
}

}  // namespace zem
