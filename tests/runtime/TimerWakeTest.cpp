// A timer woken by the platform's change notification (the keeper's timer):
// a tick on being enabled, one after each change or placement of its form,
// none while nothing changes; a platform that cannot tell leaves it ticking.
#include "fakes/FakePlatform.h"

#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// Windows that report changes when told to.
class ChangingWindows : public FakeWindows {
public:
    struct Watch : ChangeWatch {
        explicit Watch(ChangingWindows& w) : owner(w) {}
        ~Watch() override { owner.changed = nullptr; }
        ChangingWindows& owner;
    };
    std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> f) override {
        changed = std::move(f);
        return std::make_unique<Watch>(*this);
    }
    void Change() {
        if (changed) changed();
    }
    std::function<void()> changed;
};

class Ticker : public Form {
public:
    explicit Ticker(FormRegistry& forms) : Form(forms, "Ticker") {
        Tick.on.Timer = [this] { ++ticks; };
        Tick.WakeOn(*Sys().windows);
    }
    int ticks = 0;
    Timer Tick{*this, "Tick", 1, false};
};

class TimerWake : public ::testing::Test {
protected:
    // Lets every pending tick run: a 1 ms timer is due long before this.
    void Settle() { QTest::qWait(40); }
    FakeShell shell;
    ChangingWindows windows;
    Platform platform = WithWindows(shell.platform, windows);
    FormRegistry forms{platform};

private:
    static Platform WithWindows(Platform p, Windows& w) {
        p.windows = &w;
        return p;
    }
};

TEST_F(TimerWake, TicksOnlyAfterAChange) {
    Ticker& t = forms.Get<Ticker>();
    ASSERT_TRUE(t.Tick.Woken());
    Settle();
    EXPECT_EQ(t.ticks, 0) << "disabled";
    windows.Change();
    Settle();
    EXPECT_EQ(t.ticks, 0) << "a change while disabled ticks nothing";

    t.Tick.SetEnabled(true);
    Settle();
    EXPECT_EQ(t.ticks, 1) << "one tick on being enabled";
    Settle();
    EXPECT_EQ(t.ticks, 1) << "then it sleeps";

    // Changes close together give one tick, each later change one more.
    windows.Change();
    windows.Change();
    windows.Change();
    Settle();
    EXPECT_EQ(t.ticks, 2);
    windows.Change();
    Settle();
    EXPECT_EQ(t.ticks, 3);

    // Its form placed, also when only the twips change (one pixel at 15).
    t.SetTop(3000);
    Settle();
    EXPECT_EQ(t.ticks, 4);
    t.SetTop(3001);
    Settle();
    EXPECT_EQ(t.ticks, 5);

    // A tick fired by hand still runs at once.
    t.Tick.Fire();
    EXPECT_EQ(t.ticks, 6);

    t.Tick.SetEnabled(false);
    windows.Change();
    t.SetTop(15);
    Settle();
    EXPECT_EQ(t.ticks, 6);
}

TEST_F(TimerWake, APlatformThatCannotTellLeavesItTicking) {
    Ticker& t = shell.forms.Get<Ticker>();  // the plain fake reports nothing
    EXPECT_FALSE(t.Tick.Woken());
    t.Tick.SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.ticks >= 5; }, 2000));
}

TEST_F(TimerWake, TheWatchEndsWithTheForm) {
    forms.Get<Ticker>().Tick.SetEnabled(true);
    ASSERT_TRUE(windows.changed);
    forms.Unload<Ticker>();
    shell.Settle();
    QTest::qWait(10);
    EXPECT_FALSE(windows.changed);
}

}  // namespace
}  // namespace zem::test
