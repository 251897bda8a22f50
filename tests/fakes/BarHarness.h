// The one way tests start the bar: the shell started on the fake platform as
// the program does, the bar shown on the offscreen platform and driven by
// real mouse events (a move is delivered to the control's widget, a click is
// a press and a release on it).
#pragma once

#include "app/STARTUP.h"
#include "fakes/FakePlatform.h"
#include "fakes/Input.h"
#include "taskbar/MainForm.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace zem::test {

// Starts the shell on a fake platform as the program does: the start-up
// window brings the bar up at the stored position and shows it. Returns the
// bar.
inline MainForm& StartShell(FakeShell& shell) {
    shell.forms.Get<STARTUP>();
    return shell.forms.Get<MainForm>();
}

// Starts the shell and places the bar at (left, top); returns the bar.
inline MainForm& StartBarOn(FakeShell& shell, float top, float left = 0) {
    MainForm& bar = StartShell(shell);
    bar.Move(left, top);
    bar.Show();
    return bar;
}

class BarTest : public ::testing::Test {
protected:
    // Starts the shell as the program does and places the bar at `top`.
    void StartBar(float top) {
        bar = &StartBarOn(shell, top);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar->Window()));
    }
    void TearDown() override { shell.Settle(); }

    // Moves the mouse onto a widget (see fakes/Input.h), by default onto
    // its centre.
    void Hover(QWidget* w) { test::Hover(w, w->rect().center()); }
    void Hover(QWidget* w, QPoint pos) { test::Hover(w, pos); }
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
};

}  // namespace zem::test
