// Keeping a label's whole text inside the place it is given: the faces that
// stand in for the classic ones are wider, so a caption laid out for the
// classic face may need a slightly smaller size to show whole.
#pragma once

#include "runtime/Controls.h"

#include <QFontMetricsF>

namespace zem {

// Lowers the label's font size in quarter points, down to smallest, until its
// caption (wrapped when the label wraps) fits the label's rectangle.
inline void FitCaption(Label& label, double smallest = 6.0) {
    QWidget* w = label.Widget();
    QFont f = w->font();
    const QRect box(0, 0, w->width(), w->height());
    const int flags = label.WordWrap() ? int(Qt::TextWordWrap) : 0;
    while (f.pointSizeF() > smallest) {
        const QRectF need = QFontMetricsF(f).boundingRect(box, flags, label.Caption());
        if (need.width() <= box.width() && need.height() <= box.height()) break;
        f.setPointSizeF(f.pointSizeF() - 0.25);
    }
    w->setFont(f);
}

}  // namespace zem
