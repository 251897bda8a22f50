// The shell's own artwork, drawn from the SVG files of resources/art.
//
// Pictures are drawn for the screen's device pixel ratio (QT_SCALE_FACTOR,
// Xft.dpi): a picture of w x h logical pixels has w x h times the ratio
// device pixels, never a 1x picture stretched. Each is drawn once per size
// and ratio and then shared (the SVG is parsed only for the first).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstddef>
#include <functional>

namespace zem::Artwork {

// The device pixel ratio pictures are drawn for: the primary screen's.
qreal PixelRatio();

// While alive (from after the application object is made), the pictures
// the bar first shows are drawn ahead on a thread of their own; Render
// takes them from there. One at a time.
class BarPrerender {
public:
    // first: a job the drawing thread runs before it draws (at once, here,
    // when pictures are drawn ahead already); Render waits for it too.
    explicit BarPrerender(std::function<void()> first = nullptr);
    ~BarPrerender();  // joins
    BarPrerender(const BarPrerender&) = delete;
    BarPrerender& operator=(const BarPrerender&) = delete;
};
// How many pictures drawn ahead are still to be taken.
std::size_t DrawnAheadLeft();

// resources/art/<name>.svg drawn into w x h logical pixels at PixelRatio().
QPixmap Render(const QString& name, int width, int height);
// The same drawn into the part `art` (logical pixels) of a transparent
// picture of w x h.
QPixmap Render(const QString& name, int width, int height, const QRectF& art);
QPixmap StartButton();
// 0..5: QuickLnch1..6; 6: QuickLnchVol. The image controls are 32 x 32 px
// but stand 24 px apart on a bar 23 px high: the icon is drawn into the
// part of its control that neither the next control covers nor the bar's
// lower edge cuts off.
QPixmap QuickLaunchIcon(int index);
QIcon WindowIcon();
// The desktop window's six fixed icons, 32 x 32: 0 My Computer, 1 Recycle
// Bin, 2 help, 3 disk checking, 4 defragmenting, 5 registry editor.
QPixmap SystemIcon(int index);

}  // namespace zem::Artwork
