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

}  // namespace zem::Artwork
