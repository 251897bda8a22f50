// Work held until the shell's first window is on the screen.
#include "platform/linux/FirstFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace zem::test {
namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// ctest runs each test in a process of its own; a whole run of the suite in
// one process may have shown a window before.
#define SKIP_WHEN_A_WINDOW_SHOWED()                                              \
    if (FirstFrameShown()) GTEST_SKIP() << "a window of this process was exposed before"

TEST(FirstFrame, JobsWaitForTheFirstWindowAndRunAfterItIsPainted) {
    SKIP_WHEN_A_WINDOW_SHOWED();
    QObject context;
    CountingWindow window;
    int paintsWhenRun = -1;
    AfterFirstFrame(&context, [&] { paintsWhenRun = window.paints; }, 60000);
    Spin(50);
    EXPECT_EQ(paintsWhenRun, -1) << "ran with no window on the screen";

    window.resize(120, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintsWhenRun != -1; }, 2000));
    EXPECT_GE(paintsWhenRun, 1) << "ran before the window was painted";
    EXPECT_TRUE(FirstFrameShown());

    // Once a window has been shown, later jobs run in the next turn.
    bool later = false;
    AfterFirstFrame(&context, [&] { later = true; });
    EXPECT_FALSE(later) << "ran inside the call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 1000));

    // A job whose context is gone never runs.
    bool orphan = false;
    auto gone = std::make_unique<QObject>();
    AfterFirstFrame(gone.get(), [&] { orphan = true; });
    gone.reset();
    Spin(50);
    EXPECT_FALSE(orphan);
}

TEST(FirstFrame, AJobRunsAtTheLatestWhenNoWindowShowsAndOnlyOnce) {
    SKIP_WHEN_A_WINDOW_SHOWED();
    QObject context;
    int runs = 0;
    AfterFirstFrame(&context, [&] { ++runs; }, 40);
    Spin(10);
    EXPECT_EQ(runs, 0) << "ran before its latest time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 2000));
    // A window shown afterwards does not run it again.
    CountingWindow window;
    window.resize(60, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }, 2000));
    Spin(50);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace zem::test
