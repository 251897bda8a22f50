// Input for widget tests. QTest::mouseMove without a button goes through
// QCursor::setPos, which on the offscreen platform may land in another
// (hidden) top-level window; Hover delivers the move to the widget itself,
// through the same event path as a real move.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

namespace zem::test {

inline void Hover(QWidget* widget, QPoint pos = QPoint(3, 3)) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(widget, &move);
}

}  // namespace zem::test
