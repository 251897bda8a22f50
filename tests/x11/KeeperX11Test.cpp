// The window keeper on a real X server with openbox: real client windows in
// the foreground, the switch clicked on the bar with xdotool.
#include "x11/TestClientWindow.h"
#include "x11/X11Harness.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace zem::x11 {
namespace {

const char* const kHiveHead = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n";

using Client = TestClientWindow;

bool HasState(Xcb& x, xcb_window_t w, const char* state) {
    const auto s = x.AtomNames(w, "_NET_WM_STATE");
    return std::find(s.begin(), s.end(), QString(state)) != s.end();
}

QString Hex(xcb_window_t w) { return "0x" + QString::number(w, 16); }

// Watches the requests other clients send to the window manager: a client
// message sent to the root with SubstructureNotify in its mask reaches every
// client that selected it there, this one too.
class RootRequests {
public:
    RootRequests() {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_.Conn(), x_.Root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_.Conn());
        moveResize_ = x_.Atom("_NET_MOVERESIZE_WINDOW");
        restack_ = x_.Atom("_NET_RESTACK_WINDOW");
        state_ = x_.Atom("_NET_WM_STATE");
    }
    // Placement requests (move/resize, restack, state) for w since the last
    // call.
    int Take(xcb_window_t w) {
        // A round-trip: every event sent before now has arrived.
        free(xcb_get_input_focus_reply(x_.Conn(), xcb_get_input_focus(x_.Conn()), nullptr));
        int n = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_.Conn())) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->window == w &&
                    (m->type == moveResize_ || m->type == restack_ || m->type == state_))
                    ++n;
            }
            free(e);
        }
        return n;
    }

private:
    Xcb x_;
    xcb_atom_t moveResize_ = 0, restack_ = 0, state_ = 0;
};

// Counts changes of the window manager's stacking order.
class StackingChanges {
public:
    StackingChanges() {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x_.Conn(), x_.Root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_.Conn());
        stacking_ = x_.Atom("_NET_CLIENT_LIST_STACKING");
    }
    // Changes since the last call.
    int Take() {
        int n = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_.Conn())) {
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == stacking_)
                ++n;
            free(e);
        }
        return n;
    }

private:
    Xcb x_;
    xcb_atom_t stacking_ = 0;
};

// Context switches of a process's main thread so far: each time it went to
// sleep and woke again (a timer's tick, an event).
long MainThreadSwitches(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    long total = 0;
    std::string key;
    long value = 0;
    while (f >> key) {
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
            f >> value;
            total += value;
        }
    }
    return total;
}

class KeeperX11 : public ::testing::Test {
protected:
    // The pointer off any bar, for the tests that follow.
    void TearDown() override { x11::Run("xdotool", {"mousemove", "1000", "700"}); }
    // Starts the shell with the bar's top at `position` twips.
    void StartShell(uint32_t position) {
        shell_.WriteHive(QByteArray(kHiveHead) + "\"Position\"=dword:" +
                         QByteArray::number(position, 16).rightJustified(8, '0') + "\n");
        ASSERT_TRUE(shell_.Start());
        bar_ = x_.FormWindow(shell_.Pid(), "MainForm");
        ASSERT_NE(bar_, 0u);
        barPlace_ = x_.RootGeometry(bar_);
    }
    // Waits until a new client lies where it was asked and is in front.
    void ExpectClientReady(Client& c, const QRect& outer) {
        ASSERT_NE(c.Id(), 0u);
        ASSERT_TRUE(WaitFor([&] { return x_.Viewable(c.Id()) && x_.Frame(c.Id()) == outer; }))
            << "client at " << x_.Frame(c.Id()).y();
        ASSERT_TRUE(WaitFor([&] { return x_.ActiveWindow() == c.Id(); }));
    }
    // A real click on AlwaysTopSwitch: 3840 twips from the bar's left,
    // inside its one-pixel border.
    void ClickSwitch() {
        const QRect b = x_.RootGeometry(bar_);
        const int px = b.x() + 1 + 256 + 8, py = b.y() + 1 + 11;
        ASSERT_EQ(x11::Run("xdotool", {"mousemove", QString::number(px), QString::number(py), "click",
                                  "1"}),
                  0);
    }
    void Activate(xcb_window_t w) {
        ASSERT_EQ(x11::Run("xdotool", {"windowactivate", Hex(w)}), 0);
        ASSERT_TRUE(WaitFor([&] { return x_.ActiveWindow() == w; })) << "active " << x_.ActiveWindow();
    }
    // Moves a window's frame by another path than the keeper's.
    void UserMove(xcb_window_t w, int left, int top) {
        ASSERT_EQ(x11::Run("xdotool", {"windowmove", Hex(w), QString::number(left),
                                  QString::number(top)}),
                  0);
    }
    // Sends a window to the bottom of its layer, as a pager would.
    void Lower(xcb_window_t w) {
        xcb_client_message_event_t m;
        std::memset(&m, 0, sizeof m);
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = x_.Atom("_NET_RESTACK_WINDOW");
        m.data.data32[0] = 2;  // source: pager
        m.data.data32[2] = XCB_STACK_MODE_BELOW;
        xcb_send_event(x_.Conn(), 0, x_.Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(x_.Conn());
    }
    // Whether a lies above b in the window manager's stacking order.
    bool Above(xcb_window_t a, xcb_window_t b) {
        const auto list = x_.Cardinals(x_.Root(), "_NET_CLIENT_LIST_STACKING");
        const auto ia = std::find(list.begin(), list.end(), a);
        const auto ib = std::find(list.begin(), list.end(), b);
        return ia != list.end() && ib != list.end() && ia > ib;
    }
    bool OuterBecomes(xcb_window_t w, const QRect& r, int timeoutMs = 3000) {
        return WaitFor([&] { return x_.Frame(w) == r; }, timeoutMs);
    }
    // Stays put for a while (the keeper ticks every millisecond).
    bool OuterStays(xcb_window_t w, const QRect& r) {
        for (int i = 0; i < 15; ++i) {
            if (x_.Frame(w) != r) return false;
            QThread::msleep(20);
        }
        return true;
    }
    void ExpectBarUnmoved() { EXPECT_EQ(x_.RootGeometry(bar_), barPlace_); }

    Shell shell_;
    Xcb x_;
    xcb_window_t bar_ = 0;
    QRect barPlace_;
};

TEST_F(KeeperX11, TopBarPushesTheForegroundWindowBelowItsLine) {
    StartShell(15);  // the line: (15 + 380) / 15 = 26.33 px
    ASSERT_EQ(barPlace_.y(), 1);
    Client c(200, 10, 300, 200);
    ExpectClientReady(c, QRect(200, 10, 300, 200));
    EXPECT_TRUE(OuterStays(c.Id(), QRect(200, 10, 300, 200))) << "the keeper starts off";

    // The click on the switch brings the bar itself to the front (the window
    // manager focuses on click), and with the bar in front nothing moves.
    // The client waits clear of the line meanwhile: the keeper may tick
    // before the window manager's focus change arrives.
    UserMove(c.Id(), 200, 100);
    ASSERT_TRUE(OuterBecomes(c.Id(), QRect(200, 100, 300, 200)));
    ClickSwitch();
    ASSERT_TRUE(WaitFor([&] { return x_.ActiveWindow() == bar_; }));
    UserMove(c.Id(), 200, 10);
    ASSERT_TRUE(OuterBecomes(c.Id(), QRect(200, 10, 300, 200)));
    EXPECT_TRUE(OuterStays(c.Id(), QRect(200, 10, 300, 200)));
    ExpectBarUnmoved();

    RootRequests requests;
    Activate(c.Id());
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(200, 26, 300, 200)))
        << "top " << x_.Frame(c.Id()).y();
    EXPECT_GE(requests.Take(c.Id()), 1);
    // At y 26 it is above the line and placed at 26 again on every tick:
    // that changes nothing, so no request reaches the server.
    EXPECT_TRUE(OuterStays(c.Id(), QRect(200, 26, 300, 200)));
    EXPECT_EQ(requests.Take(c.Id()), 0);

    // Moved back over the line, it is placed again, with a request or two,
    // not one a millisecond; below the line it stays.
    UserMove(c.Id(), 150, 0);
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(150, 26, 300, 200))) << x_.Frame(c.Id()).y();
    EXPECT_TRUE(OuterStays(c.Id(), QRect(150, 26, 300, 200)));
    const int again = requests.Take(c.Id());
    EXPECT_GE(again, 1);
    EXPECT_LE(again, 5);
    UserMove(c.Id(), 150, 90);
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(150, 90, 300, 200)));
    EXPECT_TRUE(OuterStays(c.Id(), QRect(150, 90, 300, 200)));

    // Unchecked: no more moves, also with the window back in front.
    ClickSwitch();
    Activate(c.Id());
    UserMove(c.Id(), 150, 5);
    ASSERT_TRUE(OuterBecomes(c.Id(), QRect(150, 5, 300, 200)));
    requests.Take(c.Id());
    EXPECT_TRUE(OuterStays(c.Id(), QRect(150, 5, 300, 200)));
    EXPECT_EQ(requests.Take(c.Id()), 0);
    ExpectBarUnmoved();
}

// The keeper's window model and the menu watch hear the shell's one X
// session: one click into another program both closes the menu and has
// that window kept clear of the bar.
TEST_F(KeeperX11, AClickIntoAnotherProgramClosesTheMenuAndThatWindowIsKept) {
    StartShell(15);  // the line at 26 px
    Client c(200, 100, 300, 200);
    ExpectClientReady(c, QRect(200, 100, 300, 200));
    ClickSwitch();
    ASSERT_TRUE(WaitFor([&] { return x_.ActiveWindow() == bar_; }));
    UserMove(c.Id(), 200, 10);
    ASSERT_TRUE(OuterBecomes(c.Id(), QRect(200, 10, 300, 200)));
    EXPECT_TRUE(OuterStays(c.Id(), QRect(200, 10, 300, 200))) << "the bar is in front";

    // The start button, inside the bar's one-pixel border.
    const QRect b = x_.RootGeometry(bar_);
    ASSERT_EQ(x11::Run("xdotool", {"mousemove", QString::number(b.x() + 1 + 24 + 30),
                                   QString::number(b.y() + 1 + 11), "click", "1"}),
              0);
    ASSERT_TRUE(WaitFor([&] { return x_.MappedForm(shell_.Pid(), "MainMenu") != 0; }));
    // Into the client, right of the menu.
    ASSERT_EQ(x11::Run("xdotool", {"mousemove", "400", "150", "click", "1"}), 0);
    EXPECT_TRUE(WaitFor([&] { return x_.MappedForm(shell_.Pid(), "MainMenu") == 0; }))
        << "the menu closes";
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(200, 26, 300, 200))) << "top " << x_.Frame(c.Id()).y();
    EXPECT_EQ(x_.ActiveWindow(), c.Id());
    ExpectBarUnmoved();
}

TEST_F(KeeperX11, BottomBarLiftsTheForegroundWindowOntoItsTopEdge) {
    StartShell(8655);  // 577 px; the test line is 8670 / 15 = 578 px
    ASSERT_EQ(barPlace_.y(), 577);
    Client c(200, 400, 300, 200);
    ExpectClientReady(c, QRect(200, 400, 300, 200));

    ClickSwitch();
    Activate(c.Id());
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(200, 377, 300, 200)))
        << "top " << x_.Frame(c.Id()).y() << " height " << x_.Frame(c.Id()).height();

    // A bottom edge one pixel into the bar is left alone.
    UserMove(c.Id(), 200, 378);
    ASSERT_TRUE(OuterBecomes(c.Id(), QRect(200, 378, 300, 200)));
    EXPECT_TRUE(OuterStays(c.Id(), QRect(200, 378, 300, 200)));

    // Another window in front, clear of the bar: left where it is; the first
    // one, no longer in front, is not touched either.
    Client other(500, 100, 300, 200);
    ExpectClientReady(other, QRect(500, 100, 300, 200));
    UserMove(c.Id(), 200, 500);
    ASSERT_TRUE(OuterBecomes(c.Id(), QRect(200, 500, 300, 200)));
    EXPECT_TRUE(OuterStays(other.Id(), QRect(500, 100, 300, 200)));
    EXPECT_TRUE(OuterStays(c.Id(), QRect(200, 500, 300, 200)));

    // Back in front, the first one is lifted at once.
    Activate(c.Id());
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(200, 377, 300, 200)));
    ExpectBarUnmoved();
}

TEST_F(KeeperX11, APlacementThatKeepsThePositionStillRaisesTheWindow) {
    StartShell(15);
    Client other(600, 100, 300, 200);
    ExpectClientReady(other, QRect(600, 100, 300, 200));
    // At y 26 the window is placed at y 26 again on every tick, on top.
    Client c(100, 26, 300, 200);
    ExpectClientReady(c, QRect(100, 26, 300, 200));
    ASSERT_TRUE(Above(c.Id(), other.Id()));

    // Keeper off: lowered, it stays below, still in front.
    Lower(c.Id());
    ASSERT_TRUE(WaitFor([&] { return Above(other.Id(), c.Id()); }));
    QThread::msleep(200);
    EXPECT_TRUE(Above(other.Id(), c.Id()));
    ASSERT_EQ(x_.ActiveWindow(), c.Id());

    ClickSwitch();
    Activate(c.Id());  // activating raises it too
    ASSERT_TRUE(WaitFor([&] { return Above(c.Id(), other.Id()); }));
    // Keeper on: lowered again, it comes back to the top (a second change of
    // the stacking order); it is not moved.
    StackingChanges changes;
    Lower(c.Id());
    int seen = 0;
    EXPECT_TRUE(WaitFor([&] {
        seen += changes.Take();
        return seen >= 2 && Above(c.Id(), other.Id());
    }, 3000)) << seen << " changes";
    EXPECT_EQ(x_.ActiveWindow(), c.Id());
    EXPECT_TRUE(OuterStays(c.Id(), QRect(100, 26, 300, 200)));
    ExpectBarUnmoved();
}

TEST_F(KeeperX11, AMaximisedWindowIsUnmaximisedToBeMovedAndKeepsItsSize) {
    // 25 px down, as far as the bar is high: it reserves no strip, so the
    // window manager maximises to the whole screen.
    StartShell(375);
    Client c(100, 100, 300, 200, true);
    ASSERT_NE(c.Id(), 0u);
    ASSERT_TRUE(WaitFor([&] {
        return x_.ActiveWindow() == c.Id() && HasState(x_, c.Id(), "_NET_WM_STATE_MAXIMIZED_VERT") &&
               HasState(x_, c.Id(), "_NET_WM_STATE_MAXIMIZED_HORZ");
    }));
    const QRect maximised = x_.Frame(c.Id());
    ASSERT_EQ(maximised, QRect(0, 0, 1024, 768)) << "openbox maximises to the whole screen";

    ClickSwitch();
    Activate(c.Id());
    // As wide as the screen: the top bar's rule moves it to the line,
    // (375 + 380) / 15 = 50.33 px, size kept.
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(0, 50, 1024, 768)))
        << x_.Frame(c.Id()).x() << "," << x_.Frame(c.Id()).y() << " "
        << x_.Frame(c.Id()).width() << "x" << x_.Frame(c.Id()).height();
    EXPECT_FALSE(HasState(x_, c.Id(), "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(OuterStays(c.Id(), QRect(0, 50, 1024, 768)));
    ExpectBarUnmoved();
}

TEST_F(KeeperX11, WithNothingMovingTheKeeperSleepsAndStillMovesTheNextWindow) {
    StartShell(15);
    Client c(200, 100, 300, 200);
    ExpectClientReady(c, QRect(200, 100, 300, 200));
    ClickSwitch();
    Activate(c.Id());
    x11::Run("xdotool", {"mousemove", "1000", "700"});
    QThread::msleep(300);

    // A second with the keeper on and nothing moving: a 1 ms keeper would
    // wake the shell about a thousand times; the clock ticks once.
    const long before = MainThreadSwitches(shell_.Pid());
    QThread::sleep(1);
    const long woke = MainThreadSwitches(shell_.Pid()) - before;
    EXPECT_LT(woke, 50) << "wake-ups of the shell in a second with nothing moving";
    EXPECT_TRUE(OuterStays(c.Id(), QRect(200, 100, 300, 200)));

    // After the quiet spell a move under the bar is undone as before.
    UserMove(c.Id(), 200, 5);
    EXPECT_TRUE(OuterBecomes(c.Id(), QRect(200, 26, 300, 200))) << x_.Frame(c.Id()).y();
    // A new window that comes up in front over the line is moved too.
    Client d(300, 0, 200, 100);
    ASSERT_NE(d.Id(), 0u);
    EXPECT_TRUE(OuterBecomes(d.Id(), QRect(300, 26, 200, 100))) << x_.Frame(d.Id()).y();
    ExpectBarUnmoved();
}

}  // namespace
}  // namespace zem::x11
