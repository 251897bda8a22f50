// The X session's subscriptions, on a session over no connection: the order
// of the calls, an event consumed, subscriptions ended or made from inside a
// call, and handles that outlive the session.
#include "platform/linux/X11Session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zem::test {
namespace {

// Only the type is set and the rest is zero, so the subscribers in these tests can go by nothing
// but response_type.
xcb_generic_event_t Event(uint8_t type) {
    xcb_generic_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = type;
    return e;
}

TEST(X11Session, SubscribersAreCalledInOrderUntilOneConsumesTheEvent) {
    X11Session x(nullptr, 0);
    std::string calls;
    auto a = x.Subscribe([&](const xcb_generic_event_t*) {
        calls += 'a';
        return false;
    });
    // b consumes key presses only.
    auto b = x.Subscribe([&](const xcb_generic_event_t* e) {
        calls += 'b';
        // The top bit marks an event sent by another client. Without the mask, the key press built
        // with 0x80 below would not be recognised.
        return (e->response_type & 0x7f) == XCB_KEY_PRESS;
    });
    auto c = x.Subscribe([&](const xcb_generic_event_t*) {
        calls += 'c';
        return false;
    });
    const auto motion = Event(XCB_MOTION_NOTIFY);
    EXPECT_FALSE(x.Feed(&motion));
    EXPECT_EQ(calls, "abc");
    calls.clear();
    const auto key = Event(XCB_KEY_PRESS | 0x80);  // sent by a client: the same type
    // Feed returns true when a subscriber consumed the event, and the subscribers after that one
    // are not called.
    EXPECT_TRUE(x.Feed(&key));
    EXPECT_EQ(calls, "ab") << "after b consumed it, c does not see it";
    calls.clear();
    b.Reset();
    EXPECT_FALSE(b);
    // With b gone the same key press is consumed by nobody: it reaches c, and Feed returns false.
    EXPECT_FALSE(x.Feed(&key));
    EXPECT_EQ(calls, "ac");
}

TEST(X11Session, ASubscriptionEndsAndBeginsFromInsideACall) {
    X11Session x(nullptr, 0);
    std::string calls;
    // Declared before the callbacks so that these can reach the handles by reference, their own
    // included.
    X11Session::Subscription a, b, c, late;
    a = x.Subscribe([&](const xcb_generic_event_t*) {
        calls += 'a';
        b.Reset();  // another one's, before its turn
        // The callback goes on to use its captures after ending itself, so the session must keep
        // the running function alive until it returns.
        a.Reset();  // its own, while it runs
        late = x.Subscribe([&](const xcb_generic_event_t*) {
            calls += 'l';
            return false;
        });
        return false;
    });
    b = x.Subscribe([&](const xcb_generic_event_t*) {
        calls += 'b';
        return false;
    });
    c = x.Subscribe([&](const xcb_generic_event_t*) {
        calls += 'c';
        return false;
    });
    const auto e = Event(XCB_PROPERTY_NOTIFY);
    // The calls run a, then c: b was ended while the list was being walked, and the subscriber
    // added in the middle of it is left for the next event. Calling b here would run a
    // subscription whose handle is already empty.
    x.Feed(&e);
    EXPECT_EQ(calls, "ac") << "b was ended before its turn; the new one waits for the next event";
    calls.clear();
    x.Feed(&e);
    // The new subscriber comes after c, in the order of subscribing.
    EXPECT_EQ(calls, "cl");
    EXPECT_FALSE(a);
    EXPECT_TRUE(c);
}

TEST(X11Session, HandlesOutliveTheSessionAndMovesKeepOneSubscription) {
    int calls = 0;
    // Declared outside the block, so the handles are still there when the session is destroyed at
    // its end.
    X11Session::Subscription kept, moved;
    {
        X11Session x(nullptr, 0);
        kept = x.Subscribe([&](const xcb_generic_event_t*) {
            ++calls;
            return false;
        });
        X11Session::Subscription first = x.OnScreensChanged([&] { ++calls; });
        // The move hands over the one subscription: the source becomes empty, and the next
        // notification counts 1, not 2.
        moved = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_TRUE(moved);
        x.ScreensChanged();
        EXPECT_EQ(calls, 1);
        // Assigning over a handle ends what it held.
        moved = x.OnScreensChanged([&] { calls += 10; });
        x.ScreensChanged();
        // Only the new callback ran: 1 + 10 = 11. Had the replaced one stayed subscribed, the sum
        // would be 12.
        EXPECT_EQ(calls, 11);
        EXPECT_TRUE(kept);
    }
    // A handle must learn that its session has ended; it can then be tested and reset without
    // reaching into the destroyed object.
    EXPECT_FALSE(kept) << "the session is gone";
    EXPECT_FALSE(moved);
    kept.Reset();  // nothing left to end, and no crash
}

TEST(X11Session, TheActiveWindowComesFromTheModelsSourceAndEachChangeIsTold) {
    X11Session x(nullptr, 0);
    EXPECT_EQ(x.ActiveWindow(), 0u) << "no source";
    xcb_window_t current = 0x400001;
    int reads = 0;
    // The session asks this function for the window when ActiveWindow is called; one question
    // costs one read.
    x.SetActiveWindowSource([&] {
        ++reads;
        return current;
    });
    EXPECT_EQ(x.ActiveWindow(), 0x400001u);
    EXPECT_EQ(reads, 1);

    std::vector<xcb_window_t> told, other;
    auto a = x.OnActiveWindowChanged([&](xcb_window_t w) { told.push_back(w); });
    auto b = x.OnActiveWindowChanged([&](xcb_window_t w) {
        other.push_back(w);
        // a has already been told of the first change when b ends it, so it has one entry and b
        // has two.
        a.Reset();
    });
    // Subscribers get the window passed in here, not the source's answer, which is still 0x400001.
    // A change to 0 is passed on like any other.
    x.ActiveWindowChanged(0x600002);
    x.ActiveWindowChanged(0);
    EXPECT_EQ(told, std::vector<xcb_window_t>{0x600002});
    EXPECT_EQ(other, (std::vector<xcb_window_t>{0x600002, 0}));
    // An empty function takes the source away, and the answer is 0 again, as before one was set.
    x.SetActiveWindowSource({});
    EXPECT_EQ(x.ActiveWindow(), 0u);
}

TEST(X11Session, WithoutXTheSessionIsThereAndDoesNothing) {
    X11Session x;  // the offscreen platform
    EXPECT_FALSE(x.Available());
    EXPECT_EQ(x.Connection(), nullptr);
    EXPECT_EQ(x.Root(), 0u);
    EXPECT_EQ(x.Screen(), nullptr);
    // Both calls are made with no connection to send on and must simply return.
    x.SelectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    x.Flush();
    int calls = 0;
    auto s = x.OnScreensChanged([&] { ++calls; });
    x.ScreensChanged();
    // Subscriptions live in the session itself, not on the X server, so they work without a
    // connection.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zem::test
