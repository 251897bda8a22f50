// Turns Qt input events of one widget into the classic event sequence and
// runs the handlers through the form runtime: a click is MouseDown, MouseUp,
// Click; a double click is Click then DblClick, with no second Click (the
// second press may come as a press and the double-click event, or as the
// double-click event alone). Qt pairs two quick presses whatever they land
// on; a double click counts only when both presses went to the same
// control, otherwise the second press is an ordinary press (MouseDown) with
// a click of its own.
#pragma once

#include "runtime/Runtime.h"

#include <QObject>

#include <cstdint>

class QMouseEvent;

namespace zem {

class EventRouter : public QObject {
public:
    // clickOnRelease: a press and release inside the widget raise Click.
    EventRouter(QWidget* widget, Form& owner, Events& events, bool clickOnRelease);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fire(const std::function<void()>& handler);
    // The classic arguments of a mouse event: button, shift, x and y in twips.
    struct MouseArgs {
        int button, shift;
        float x, y;
    };
    // held: the buttons held (a move), else the button that changed.
    MouseArgs ArgsOf(const QMouseEvent& me, bool held) const;
    void FireMouseDown(const MouseArgs& a);
    QWidget* widget_;
    Form& owner_;
    Events& events_;
    bool clickOnRelease_;
    bool pressed_ = false;
    bool afterDouble_ = false;
    // Routers are told apart by a number of their own, never reused (a
    // control's address may be, once it is gone).
    const std::uint64_t id_;
    static std::uint64_t nextId_;
    // The routers the last two presses of the program went to.
    static std::uint64_t lastPress_, pressBefore_;
};

// Classic character code of a key event; -1 when the key has none.
int KeyAsciiOf(const class QKeyEvent& event);
// Classic key code of a key event (vbKeyDown, vbKeyA ...); 0 for a key
// without one.
int KeyCodeOf(const class QKeyEvent& event);
// Classic shift state (vbShiftMask, vbCtrlMask, vbAltMask) of modifiers.
int ShiftCodeOf(Qt::KeyboardModifiers modifiers);

}  // namespace zem
