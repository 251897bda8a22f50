// The foreground window model in this process, on a connection of its own to
// the suite's X server and window manager: it follows a real client window
// from X events, and a query while nothing changed sends no request at all.
// The window parts and a listener of the active window, fed by one session,
// see the same changes.
#include "x11/TestClientWindow.h"
#include "platform/linux/ForegroundWindowModel.h"
#include "platform/linux/X11Windows.h"
#include "x11/X11Harness.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace zem::x11 {
namespace {

using xcbutil::MakeReply;

using TestWindow = TestClientWindow;

class ForegroundModelX11 : public ::testing::Test {
protected:
    void SetUp() override {
        int screen = 0;
        conn_ = xcb_connect(nullptr, &screen);
        ASSERT_FALSE(xcb_connection_has_error(conn_));
        session_ = std::make_unique<X11Session>(conn_, screen);
        model_ = std::make_unique<ForegroundWindowModel>(*session_, KeeperAtoms::Load(session_->Atoms()));
    }
    void TearDown() override {
        model_.reset();
        session_.reset();
        if (conn_) xcb_disconnect(conn_);
    }
    // Every event the server has sent so far goes to the model.
    void Pump() {
        MakeReply(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        while (const auto e = MakeReply(xcb_poll_for_event(conn_))) model_->HandleEvent(e.get());
    }
    QRect Rect() const {
        const WindowInfo& i = model_->ForegroundInfo();
        return i.rectKnown ? QRect(QPoint(i.left, i.top), QPoint(i.right - 1, i.bottom - 1)) : QRect();
    }
    // Feeds events and syncs until the model shows the window in front at r.
    bool Shows(xcb_window_t w, const QRect& r) {
        return WaitFor([&] {
            Pump();
            model_->Sync();
            return model_->Foreground() == w && Rect() == r;
        });
    }
    // The sequence number of a request that needs no reply: requests sent
    // between two of them are the difference less one.
    unsigned Sequence() { return xcb_no_operation(conn_).sequence; }

    xcb_connection_t* conn_ = nullptr;
    std::unique_ptr<X11Session> session_;
    std::unique_ptr<ForegroundWindowModel> model_;
};

TEST_F(ForegroundModelX11, FollowsTheForegroundWindowFromEvents) {
    TestWindow a(100, 100, 300, 200);
    ASSERT_NE(a.Id(), 0u);
    EXPECT_TRUE(Shows(a.Id(), QRect(100, 100, 300, 200))) << Rect().x() << "," << Rect().y();
    EXPECT_FALSE(model_->ForegroundInfo().maxVert);

    // Moved by another client: the rectangle follows.
    ASSERT_EQ(x11::Run("xdotool", {"windowmove", "0x" + QString::number(a.Id(), 16), "150", "60"}), 0);
    EXPECT_TRUE(Shows(a.Id(), QRect(150, 60, 300, 200))) << Rect().x() << "," << Rect().y();

    // A second window in front, then the first one activated again.
    TestWindow b(500, 300, 200, 150);
    ASSERT_NE(b.Id(), 0u);
    EXPECT_TRUE(Shows(b.Id(), QRect(500, 300, 200, 150)));
    ASSERT_EQ(x11::Run("xdotool", {"windowactivate", "0x" + QString::number(a.Id(), 16)}), 0);
    EXPECT_TRUE(Shows(a.Id(), QRect(150, 60, 300, 200)));
    // Any other window is read on request.
    const WindowInfo other = model_->Info(b.Id());
    ASSERT_TRUE(other.rectKnown);
    EXPECT_EQ(QRect(QPoint(other.left, other.top), QPoint(other.right - 1, other.bottom - 1)),
              QRect(500, 300, 200, 150));
}

TEST_F(ForegroundModelX11, AQueryWhileNothingChangedSendsNoRequest) {
    TestWindow a(200, 150, 300, 200);
    ASSERT_NE(a.Id(), 0u);
    ASSERT_TRUE(Shows(a.Id(), QRect(200, 150, 300, 200)));
    QThread::msleep(200);  // the window manager's last events for the new window
    Pump();
    model_->Sync();

    const unsigned before = Sequence();
    for (int i = 0; i < 100; ++i) {
        model_->Sync();
        EXPECT_EQ(model_->Foreground(), a.Id());
        model_->Info(a.Id());
    }
    EXPECT_EQ(Sequence() - before, 1u) << "requests sent by 100 queries";

    // After a move the next query reads the window again, once.
    ASSERT_EQ(x11::Run("xdotool", {"windowmove", "0x" + QString::number(a.Id(), 16), "220", "170"}), 0);
    ASSERT_TRUE(Shows(a.Id(), QRect(220, 170, 300, 200)));
    QThread::msleep(100);
    Pump();
    model_->Sync();
    const unsigned again = Sequence();
    model_->Sync();
    EXPECT_EQ(Sequence() - again, 1u);

    // The counting itself: a stale model does send requests.
    ASSERT_EQ(x11::Run("xdotool", {"windowmove", "0x" + QString::number(a.Id(), 16), "240", "180"}), 0);
    ASSERT_TRUE(WaitFor([&] {
        const uint64_t g = model_->Generation();
        Pump();
        return model_->Generation() != g;
    }));
    const unsigned stale = Sequence();
    model_->Sync();
    EXPECT_GT(Sequence() - stale, 1u);
}

// The shell's window parts on a session over this process's connection, fed
// its events as Qt's filter feeds the shell's.
class SessionX11 : public ::testing::Test {
protected:
    void SetUp() override {
        int screen = 0;
        conn_ = xcb_connect(nullptr, &screen);
        ASSERT_FALSE(xcb_connection_has_error(conn_));
        session_ = std::make_unique<X11Session>(conn_, screen);
    }
    void TearDown() override {
        session_.reset();
        if (conn_) xcb_disconnect(conn_);
    }
    // Every event that has arrived goes to the session; no request.
    void Feed() {
        while (const auto e = MakeReply(xcb_poll_for_event(conn_))) session_->Feed(e.get());
    }
    unsigned Sequence() { return xcb_no_operation(conn_).sequence; }

    xcb_connection_t* conn_ = nullptr;
    std::unique_ptr<X11Session> session_;
};

TEST_F(SessionX11, TheWindowPartsAndAnActiveWindowListenerSeeEachChangeOfOneEvent) {
    X11Windows windows(*session_);
    ASSERT_TRUE(windows.Available());
    int woken = 0;
    const auto watch = windows.WatchChanges([&] { ++woken; });
    std::vector<xcb_window_t> told;
    auto listening = session_->OnActiveWindowChanged([&](xcb_window_t w) {
        if (w) told.push_back(w);  // the window manager may name none in between
    });
    auto toldLast = [&](xcb_window_t w) {
        return WaitFor([&] {
            Feed();
            return !told.empty() && told.back() == w;
        });
    };

    TestWindow a(100, 100, 300, 200);
    ASSERT_NE(a.Id(), 0u);
    EXPECT_TRUE(toldLast(a.Id()));
    TestWindow b(500, 300, 200, 150);
    ASSERT_NE(b.Id(), 0u);
    EXPECT_TRUE(toldLast(b.Id()));
    ASSERT_EQ(x11::Run("xdotool", {"windowactivate", "0x" + QString::number(a.Id(), 16)}), 0);
    EXPECT_TRUE(toldLast(a.Id()));
    EXPECT_EQ(told, (std::vector<xcb_window_t>{a.Id(), b.Id(), a.Id()})) << "each change once";
    // The keeper's side saw the same events and reads the same window.
    EXPECT_GT(woken, 0);
    EXPECT_EQ(windows.ForegroundWindow(), a.Id());
    EXPECT_EQ(session_->ActiveWindow(), a.Id());

    // While nobody listens, a change is only marked: nothing is read until
    // someone asks.
    listening.Reset();
    Xcb server;
    const int before = woken;
    const unsigned sent = Sequence();
    ASSERT_EQ(x11::Run("xdotool", {"windowactivate", "0x" + QString::number(b.Id(), 16)}), 0);
    ASSERT_TRUE(WaitFor([&] { return server.ActiveWindow() == b.Id(); }));
    // After one round trip every event of the change has come.
    MakeReply(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    Feed();
    EXPECT_GT(woken, before);
    EXPECT_EQ(Sequence() - sent, 2u) << "requests besides the round trip";
    EXPECT_EQ(told.size(), 3u);
    EXPECT_EQ(windows.ForegroundWindow(), b.Id());
}

}  // namespace
}  // namespace zem::x11
