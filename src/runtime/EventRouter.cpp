/*
 * Translates one widget's Qt mouse and key events into handler calls on its form. eventFilter
 * reads an event, the helpers turn it into codes and twips, and Fire hands a closure to the form's
 * dispatcher unless the form is dead. Two flags per router and a press history shared by all
 * routers decide between Click, DblClick and a plain press. Mouse events always go on to the
 * widget; a key press stops here when its code is 0 after the handler ran.
 */
#include "runtime/EventRouter.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zem {

// The constructor increments before use, so ids start at 1 and the 0 in the press history matches
// no router.
std::uint64_t EventRouter::nextId_ = 0;
std::uint64_t EventRouter::lastPress_ = 0;
std::uint64_t EventRouter::pressBefore_ = 0;

// The widget owns the router as its QObject parent; owner and events are held by reference and
// must outlive it. The creator still has to install it as an event filter.
EventRouter::EventRouter(QWidget* widget, Form& owner, Events& events, bool clickOnRelease)
    : QObject(widget), widget_(widget), owner_(owner), events_(events),
      clickOnRelease_(clickOnRelease), id_(++nextId_) {}

void EventRouter::Fire(const std::function<void()>& handler) {
    // The key cases capture locals by reference and read them right after this call, so the
    // handler must have run by the time Dispatch returns.
    if (owner_.IsDead()) return;
    owner_.Forms().Dispatch(handler);
}

namespace {
int ButtonCode(Qt::MouseButtons b) {
    int code = 0;
    if (b & Qt::LeftButton) code |= vbLeftButton;
    if (b & Qt::RightButton) code |= vbRightButton;
    if (b & Qt::MiddleButton) code |= vbMiddleButton;
    return code;
}
int ShiftCode(Qt::KeyboardModifiers m) {
    int code = 0;
    if (m & Qt::ShiftModifier) code |= vbShiftMask;
    if (m & Qt::ControlModifier) code |= vbCtrlMask;
    if (m & Qt::AltModifier) code |= vbAltMask;
    return code;
}
}  // namespace

int KeyAsciiOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const QString text = event.text();
    // -1 rather than 0, because 0 is how a KeyPress handler cancels the key.
    if (text.isEmpty()) return -1;
    return text.at(0).unicode();
}

int KeyCodeOf(const QKeyEvent& event) {
    const int key = event.key();
    switch (key) {
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; the shift argument tells the two apart.
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    default: break;
    }
    // Qt numbers letters and digits consecutively: Key_C gives vbKeyA + 2, Key_7 gives '0' + 7 =
    // 55.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return vbKeyA + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    return 0;
}

int ShiftCodeOf(Qt::KeyboardModifiers m) { return ShiftCode(m); }

EventRouter::MouseArgs EventRouter::ArgsOf(const QMouseEvent& me, bool held) const {
    // During a move button() is NoButton, so the held set is read instead.
    return {ButtonCode(held ? me.buttons() : me.button()), ShiftCode(me.modifiers()),
            owner_.ToTwipsX(int(me.position().x())), owner_.ToTwipsY(int(me.position().y()))};
}

void EventRouter::FireMouseDown(const MouseArgs& a) {
    Fire([this, a] { if (events_.MouseDown) events_.MouseDown(a.button, a.shift, a.x, a.y); });
}

bool EventRouter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_ || owner_.IsDead()) return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        if (!events_.MouseMove) return false;
        const MouseArgs a = ArgsOf(*static_cast<QMouseEvent*>(event), true);
        Fire([this, a] { if (events_.MouseMove) events_.MouseMove(a.button, a.shift, a.x, a.y); });
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        pressed_ = true;
        afterDouble_ = false;
        // History moves on before the handler runs, since a handler may let further events in.
        // Pressing router 4, then 7, leaves 4 here and 7 in lastPress_.
        pressBefore_ = lastPress_;
        lastPress_ = id_;
        FireMouseDown(ArgsOf(*me, false));
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const MouseArgs a = ArgsOf(*me, false);
        // Only the left button clicks; every button has its MouseDown and MouseUp.
        const bool click = clickOnRelease_ && pressed_ && !afterDouble_ &&
                           me->button() == Qt::LeftButton &&
                           widget_->rect().contains(me->position().toPoint());
        pressed_ = false;
        afterDouble_ = false;
        // Click is looked up only after MouseUp has run, and an error thrown by MouseUp skips it.
        Fire([this, a, click] {
            if (events_.MouseUp) events_.MouseUp(a.button, a.shift, a.x, a.y);
            if (click && events_.Click) events_.Click();
        });
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        // The second press of a double click raises DblClick only; its
        // release raises MouseUp without another Click. The pair's first
        // press is the one before this press when this press came as a
        // press too, else the last one; when it went to another control,
        // this press is an ordinary one.
        auto* me = static_cast<QMouseEvent*>(event);
        // Still set means this press already arrived as MouseButtonPress. With presses on 4 then
        // 7, first is 4 either way: from pressBefore_ if that event came, from lastPress_ if not.
        const bool pressSeen = pressed_;
        const std::uint64_t first = pressSeen ? pressBefore_ : lastPress_;
        pressed_ = true;
        if (first != id_) {
            afterDouble_ = false;
            // The press case has already recorded this press and raised MouseDown.
            if (pressSeen) return false;
            pressBefore_ = lastPress_;
            lastPress_ = id_;
            FireMouseDown(ArgsOf(*me, false));
            return false;
        }
        afterDouble_ = true;
        if (me->button() == Qt::LeftButton)
            Fire([this] { if (events_.DblClick) events_.DblClick(); });
        return false;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (events_.KeyDown) {
            int keyCode = KeyCodeOf(*ke);
            const int shift = ShiftCode(ke->modifiers());
            if (keyCode != 0) {
                Fire([this, &keyCode, shift] { if (events_.KeyDown) events_.KeyDown(keyCode, shift); });
                // Zeroed by the handler: neither KeyPress nor the widget gets the key. Other
                // changes to keyCode have no effect, as KeyPress reads the event itself.
                if (keyCode == 0) return true;
            }
        }
        int code = KeyAsciiOf(*ke);
        if (code < 0 || !events_.KeyPress) return false;
        Fire([this, &code] { if (events_.KeyPress) events_.KeyPress(code); });
        return code == 0;
    }
    default:
        return false;
    }
}

}  // namespace zem
