// The bar shown on the offscreen platform, driven by real mouse events: a
// move goes through the cursor to the window under it, a click is a press
// and a release on the control's widget.
#pragma once

#include "core/STARTUP.h"
#include "fakes/FakePlatform.h"
#include "taskbar/MainForm.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace zem::test {

class BarTest : public ::testing::Test {
protected:
    // Starts the shell as the program does and places the bar at `top`.
    void StartBar(float top) {
        shell.forms.Get<STARTUP>();
        bar = &shell.forms.Get<MainForm>();
        bar->Move(0, top);
        bar->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar->Window()));
    }
    void TearDown() override { shell.Settle(); }

    // Moves the mouse onto a widget. The point changes from call to call:
    // a move to where the cursor already is raises nothing.
    void Hover(QWidget* w) {
        const QPoint c = w->rect().center();
        QTest::mouseMove(w, c + QPoint((nudge_++ % 3) - 1, 0));
    }
    void Hover(Control& c) { Hover(c.Widget()); }
    // What a user's click is: the mouse moves onto the control first.
    void ClickOn(Control& c, Qt::MouseButton button = Qt::LeftButton) {
        Hover(c);
        QTest::mouseClick(c.Widget(), button, {}, c.Widget()->rect().center());
    }
    // What a real double click delivers: press, release, press with a
    // double-click event, release.
    void DoubleClickOn(Control& c) {
        Hover(c);
        const QPoint p = c.Widget()->rect().center();
        QTest::mouseClick(c.Widget(), Qt::LeftButton, {}, p);
        QTest::mousePress(c.Widget(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(c.Widget(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(c.Widget(), Qt::LeftButton, {}, p);
    }

    FakeShell shell;
    MainForm* bar = nullptr;

private:
    int nudge_ = 0;
};

}  // namespace zem::test
