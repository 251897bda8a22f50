// The shell's own artwork, drawn from the SVG files of resources/art.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace zem::Artwork {

// Renders resources/art/<name>.svg at the given size in pixels.
QPixmap Render(const QString& name, int width, int height);
QPixmap StartButton();
// 0..5: QuickLnch1..6; 6: QuickLnchVol.
QPixmap QuickLaunchIcon(int index);
QIcon WindowIcon();
// The desktop window's six fixed icons, 32 x 32: 0 My Computer, 1 Recycle
// Bin, 2 help, 3 disk checking, 4 defragmenting, 5 registry editor.
QPixmap SystemIcon(int index);

}  // namespace zem::Artwork
