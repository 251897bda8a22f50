// Turns Qt input events of one widget into the classic event sequence and
// runs the handlers through the form runtime: a click is MouseDown, MouseUp,
// Click; a double click is Click then DblClick (Qt also delivers the second
// press, so MouseDown and MouseUp stay paired), with no second Click.
#pragma once

#include "runtime/Runtime.h"

#include <QObject>

namespace zem {

class EventRouter : public QObject {
public:
    // clickOnRelease: a press and release inside the widget raise Click.
    EventRouter(QWidget* widget, Form& owner, Events& events, bool clickOnRelease);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fire(const std::function<void()>& handler);
    QWidget* widget_;
    Form& owner_;
    Events& events_;
    bool clickOnRelease_;
    bool pressed_ = false;
    bool afterDouble_ = false;
};

// Classic character code of a key event; -1 when the key has none.
int KeyAsciiOf(const class QKeyEvent& event);
// Classic key code of a key event (vbKeyDown, vbKeyA ...); 0 for a key
// without one.
int KeyCodeOf(const class QKeyEvent& event);
// Classic shift state (vbShiftMask, vbCtrlMask, vbAltMask) of modifiers.
int ShiftCodeOf(Qt::KeyboardModifiers modifiers);

}  // namespace zem
