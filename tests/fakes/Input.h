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

// A double click as the window system delivers it: press, release, the
// second press as a double click, release.
inline void DoubleClick(QWidget* widget, QPoint pos) {
    const QPoint global = widget->mapToGlobal(pos);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, global, Qt::LeftButton, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
        QApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

}  // namespace zem::test
