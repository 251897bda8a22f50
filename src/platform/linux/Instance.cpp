/*
 * Lets one shell at a time hold an X screen and lets other processes send it commands. Claim makes
 * a small window the owner of a selection named after the screen; SendToRunningShell, over a short
 * connection of its own, looks up that owner and sends it a client message, which
 * State::HandleEvent passes on to onCommand. Both sides must use the same selection and command
 * names. Separately, DisplayFailureWords puts one line of the shell's own in place of Qt's
 * messages about an unreachable display.
 */
#include "platform/linux/Instance.h"

#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zem {

namespace {

using xcbutil::MakeReply;

// Screen 0 gives _ZEMBREL_S0 and screen 1 gives _ZEMBREL_S1, so each screen of a display can have
// its own shell.
QByteArray SelectionName(int screen) { return "_ZEMBREL_S" + QByteArray::number(screen); }
const char kCommandName[] = "_ZEMBREL_COMMAND";

QString DisplayName() {
    const QByteArray d = qgetenv("DISPLAY");
    return d.isEmpty() ? QStringLiteral("(none)") : QString::fromLocal8Bit(d);
}

// Gives XCB_NONE for a free selection and for a failed request alike. That is enough for sending;
// Claim makes its own query because it must tell the two apart.
xcb_window_t OwnerOf(xcb_connection_t* c, xcb_atom_t selection) {
    const auto r = MakeReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r ? r->owner : xcb_window_t(XCB_NONE);
}

}  // namespace

// Looks only at the variable, where empty counts as unset; whether the display answers shows on
// connecting.
bool XDisplayNamed(QString* why) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return true;
    if (why) *why = QStringLiteral("no X display: DISPLAY is not set");
    return false;
}

namespace {
// Kept at file level because a Qt message handler is a plain function with no object to carry
// state.
QtMessageHandler qtHandler = nullptr;
bool displayUnreachable = false;

// The connection warning sets the flag and is swallowed, as are later messages short of a fatal
// one; the fatal one becomes a line on stderr and exit code 1. Until that warning comes, messages
// go on to the previous handler.
void WatchForDisplayFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category && std::strcmp(context.category, "qt.qpa.xcb") == 0 &&
        message.startsWith(QLatin1String("could not connect to display"))) {
        displayUnreachable = true;  // told below, in the shell's words
        return;
    }
    if (displayUnreachable) {
        if (type != QtFatalMsg) return;  // Qt's account of the same failure
        std::fprintf(stderr, "zembrel: cannot open display %s\n", qPrintable(DisplayName()));
        std::fflush(stderr);
        // Qt aborts the process once the handler of a fatal message returns, so the program ends
        // here, without running destructors or exit handlers.
        std::_Exit(1);
    }
    if (qtHandler) qtHandler(type, context, message);
}
}  // namespace

DisplayFailureWords::DisplayFailureWords() {
    displayUnreachable = false;
    qtHandler = qInstallMessageHandler(&WatchForDisplayFailure);
    installed_ = true;
}

// A second call does nothing. Without the check it would install a null handler, which means Qt's
// default one, over the handler just restored.
void DisplayFailureWords::Done() {
    if (!installed_) return;
    installed_ = false;
    qInstallMessageHandler(qtHandler);
    qtHandler = nullptr;
}

// True means that the message was sent, not that the shell acted on it.
bool SendToRunningShell(InstanceCommand command, QString* why) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even when it fails, and that object must be released too.
        xcb_disconnect(c);
        if (why) *why = QStringLiteral("cannot open display %1").arg(DisplayName());
        return false;
    }
    const xcb_atom_t selection = xcbutil::Intern(c, SelectionName(screen).constData());
    const xcb_window_t owner = OwnerOf(c, selection);
    if (owner == XCB_NONE) {
        xcb_disconnect(c);
        if (why) *why = QStringLiteral("no Zembrel shell runs on display %1").arg(DisplayName());
        return false;
    }
    // With an empty event mask the server hands the event to the client that created the window,
    // so the shell need not select anything on it.
    xcbutil::SendClientMessage(c, owner, owner, xcbutil::Intern(c, kCommandName), XCB_EVENT_MASK_NO_EVENT,
                               uint32_t(command));
    // A round trip makes sure the message has left before we disconnect.
    MakeReply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

struct ShellInstance::State {
    explicit State(X11Session& session) : x(session) {}
    ShellInstance* self = nullptr;
    X11Session& x;
    xcb_window_t window = 0;
    xcb_atom_t selection = 0, command = 0;
    X11Session::Subscription events;  // once the selection is ours

    bool HandleEvent(const xcb_generic_event_t* ev) {
        // Client messages come through SendEvent with the top bit set: type 33 arrives as 161, and
        // 161 & 0x7f is 33 again.
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(ev);
            if (e->window != window || e->type != command || e->format != 32) return false;
            const auto cmd = InstanceCommand(e->data.data32[0]);
            // Other command values count as handled but cause no call.
            if (cmd == InstanceCommand::StartMenu && self->onCommand) self->onCommand(cmd);
            return true;
        }
        if (type == XCB_SELECTION_REQUEST) {
            // Nothing is offered through the selection: refuse every request.
            const auto* e = reinterpret_cast<const xcb_selection_request_event_t*>(ev);
            if (e->owner != window) return false;
            xcb_selection_notify_event_t n;
            std::memset(&n, 0, sizeof n);
            n.response_type = XCB_SELECTION_NOTIFY;
            n.time = e->time;
            n.requestor = e->requestor;
            n.selection = e->selection;
            n.target = e->target;
            n.property = XCB_NONE;
            xcb_send_event(x.Connection(), 0, e->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&n));
            x.Flush();
            return true;
        }
        return false;
    }
};

ShellInstance::ShellInstance(X11Session& x) : s_(std::make_unique<State>(x)) { s_->self = this; }

ShellInstance::~ShellInstance() {
    // The subscription goes first, so that no event reaches State while it is taken down.
    // Destroying the window makes the server free the selection, and another shell can then claim
    // it.
    s_->events.Reset();
    if (s_->x.Available() && s_->window) {
        xcb_destroy_window(s_->x.Connection(), s_->window);
        s_->x.Flush();
    }
}

std::vector<std::string> ShellInstance::AtomNames(int screenNumber) {
    return {SelectionName(screenNumber).toStdString(), kCommandName};
}

// Meant to succeed once: a second call finds the first window as owner and returns false, leaving
// that claim in place.
bool ShellInstance::Claim(QString* why) {
    X11Session& x = s_->x;
    if (!x.Available()) return true;  // no X: nothing to share a display with
    xcb_connection_t* c = x.Connection();
    const QByteArray selection = SelectionName(x.ScreenNumber());
    x.Atoms().Intern({selection.constData(), kCommandName});
    s_->selection = x.Atom(selection.constData());
    s_->command = x.Atom(kCommandName);

    // Made before the grab, to keep the time short in which other clients are held up. The window
    // is never mapped; it serves as selection owner and as the address for commands.
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {1};  // override-redirect: never managed
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.Root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    const char name[] = "zembrel instance";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof name - 1, name);

    // The server serves no other client between the look and the claim, so
    // a selection found free is ours once set.
    xcb_grab_server(c);
    const auto owner =
        MakeReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, s_->selection), nullptr));
    const bool free = owner && owner->owner == XCB_NONE;  // no reply: an error, never free
    if (free) xcb_set_selection_owner(c, w, s_->selection, XCB_CURRENT_TIME);
    xcb_ungrab_server(c);
    xcb_flush(c);

    if (!free) {
        xcb_destroy_window(c, w);
        xcb_flush(c);
        if (why) *why = QStringLiteral("a Zembrel shell already runs on display %1").arg(DisplayName());
        return false;
    }
    // Stored only on success, so the destructor does not destroy a window already given up above.
    s_->window = w;
    s_->events = x.Subscribe([this](const xcb_generic_event_t* e) { return s_->HandleEvent(e); });
    return true;
}

}  // namespace zem
