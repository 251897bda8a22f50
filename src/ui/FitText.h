// Keeping a label's whole text inside the place it is given: the faces that
// stand in for the classic ones are wider, so a caption laid out for the
// classic face may need a slightly smaller size to show whole.
#pragma once

#include "runtime/Controls.h"

#include <QFontMetricsF>

#include <algorithm>

namespace zem {

// The label's font at the largest size in quarter points, down to smallest,
// at which its caption (wrapped when the label wraps) fits the label's
// rectangle: the shrink-to-fit rule of the labels, for one caption fixed at
// design time.
inline void FitCaption(Label& label, double smallest = 6.0) {
    QWidget* w = label.Widget();
    QFont f = w->font();
    const QRect box(0, 0, w->width(), w->height());
    const int flags = label.WordWrap() ? int(Qt::TextWordWrap) : 0;
    // The larger of the two overflows, as a share of the room (1 fits).
    auto need = [&](double size) {
        f.setPointSizeF(size);
        const QRectF r = QFontMetricsF(f).boundingRect(box, flags, label.Caption());
        return std::max(r.width() / box.width(), r.height() / box.height());
    };
    const double full = f.pointSizeF();
    f.setPointSizeF(FittingSize(full, smallest, full, 1.0, need));
    w->setFont(f);
}

}  // namespace zem
