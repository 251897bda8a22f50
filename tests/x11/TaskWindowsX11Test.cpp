// The task list's window model in this process, on a session over a
// connection of its own: it lists real client windows from X events, reads
// again only what an event made stale, tells its watch once per burst, and a
// query while nothing changed sends no request at all.
#include "platform/linux/TaskWindows.h"
#include "x11/TestClientWindow.h"
#include "x11/X11Harness.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>

namespace zem::x11 {
namespace {

using xcbutil::MakeReply;

class TaskWindowsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        conn_ = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(conn_));
        session_ = std::make_unique<X11Session>(conn_, 0);
        model_ = std::make_unique<TaskWindows>(*session_);
    }
    void TearDown() override {
        model_.reset();
        session_.reset();
        if (conn_) xcb_disconnect(conn_);
    }
    // Every event the server has sent so far goes to the session.
    void Pump() {
        MakeReply(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        while (const auto e = MakeReply(xcb_poll_for_event(conn_))) session_->Feed(e.get());
        QCoreApplication::processEvents();
    }
    std::optional<TaskWindow> Find(xcb_window_t w) {
        for (const TaskWindow& t : model_->Windows())
            if (t.id == w) return t;
        return std::nullopt;
    }
    bool Listed(xcb_window_t w, const std::function<bool(const TaskWindow&)>& ok = {}) {
        return WaitFor([&] {
            Pump();
            const auto t = Find(w);
            return t && (!ok || ok(*t));
        });
    }
    unsigned Sequence() { return xcb_no_operation(conn_).sequence; }
    void SetName(xcb_window_t w, const QByteArray& name) {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, session_->Atom("_NET_WM_NAME"),
                            session_->Atom("UTF8_STRING"), 8, uint32_t(name.size()), name.constData());
        xcb_flush(conn_);
    }

    xcb_connection_t* conn_ = nullptr;
    std::unique_ptr<X11Session> session_;
    std::unique_ptr<TaskWindows> model_;
};

TEST_F(TaskWindowsX11, ListsRealWindowsAndReadsAgainOnlyWhatChanged) {
    int told = 0;
    const auto watch = model_->WatchChanges([&] { ++told; });
    ASSERT_NE(watch, nullptr);
    TestClientWindow a(100, 100, 200, 150, QStringList{"--title", "one", "--icon", "ff0000"});
    TestClientWindow b(400, 100, 200, 150, QStringList{"--title", "two"});
    ASSERT_TRUE(Listed(a.Id(), [](const TaskWindow& t) { return t.title == "one"; }));
    ASSERT_TRUE(Listed(b.Id(), [](const TaskWindow& t) { return t.title == "two" && t.active; }));
    // In the order they appeared.
    const auto all = model_->Windows();
    const auto ia = std::find_if(all.begin(), all.end(), [&](const TaskWindow& t) { return t.id == a.Id(); });
    const auto ib = std::find_if(all.begin(), all.end(), [&](const TaskWindow& t) { return t.id == b.Id(); });
    EXPECT_LT(ia, ib);
    EXPECT_GT(told, 0);

    // The icon's pictures: the one nearest the size asked for.
    const QImage big = model_->OwnIcon(a.Id(), 30), small = model_->OwnIcon(a.Id(), 17);
    EXPECT_EQ(big.size(), QSize(32, 32));
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(small.pixelColor(8, 8), QColor(255, 0, 0));

    // Nothing changed: no read, no request.
    Pump();
    const auto reads = model_->Reads();
    const unsigned before = Sequence();
    for (int i = 0; i < 3; ++i) model_->Windows();
    EXPECT_EQ(Sequence() - before, 1u);
    EXPECT_EQ(model_->Reads(), reads);

    // Three changes at once: told once, read once.
    told = 0;
    SetName(a.Id(), "uno");
    SetName(a.Id(), "un");
    SetName(b.Id(), "deux");
    ASSERT_TRUE(Listed(a.Id(), [](const TaskWindow& t) { return t.title == "un"; }));
    EXPECT_EQ(Find(b.Id())->title, "deux");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(model_->Reads(), reads + 1);

    // A state the window manager sets: minimised, then kept off the list.
    model_->Minimize(b.Id());
    EXPECT_TRUE(Listed(b.Id(), [](const TaskWindow& t) { return t.minimized; }));
    xcbutil::SendToRoot(conn_, session_->Root(), b.Id(), session_->Atom("_NET_WM_STATE"), 1,
                        session_->Atom("_NET_WM_STATE_SKIP_TASKBAR"), 0, 2);
    xcb_flush(conn_);
    EXPECT_TRUE(WaitFor([&] {
        Pump();
        return !Find(b.Id()) && Find(a.Id());
    }));
}

}  // namespace
}  // namespace zem::x11
