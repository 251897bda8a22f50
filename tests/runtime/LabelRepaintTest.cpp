// A label repaints only when its caption changes (the clock writes its
// caption on every tick, also when the text is the same).
#include "fakes/FakePlatform.h"
#include "runtime/Controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// Event filter that counts the paint events sent to the widget it watches. Returning false passes
// the events on, so the label still paints as usual.
struct Painted : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct LabelForm : Form {
    explicit LabelForm(FormRegistry& f) : Form(f, "LabelForm") { SetClientSize(3000, 600); }
    Label Caption{*this, "Caption", "12:00:00"};
};

TEST(LabelRepaint, TheSameCaptionAgainPaintsNothing) {
    FakeShell shell;
    LabelForm& form = shell.forms.Get<LabelForm>();
    form.Caption.Move(0, 0, 1500, 375);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Window()));
    QCoreApplication::processEvents();
    Painted painted;
    // Watching starts after the window is exposed and the queue is drained, so the label's first
    // paint is not counted.
    form.Caption.Widget()->installEventFilter(&painted);
    for (int i = 0; i < 5; ++i) {
        form.Caption.SetCaption("12:00:00");
        // Qt queues repaints, so the queue must run before the count means anything.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(painted.paints, 0);
    form.Caption.SetCaption("12:00:01");
    // This also proves that the filter counts, so the zero above is a real result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.paints > 0; }, 2000));
    EXPECT_EQ(form.Caption.Caption(), "12:00:01");
    form.Caption.Widget()->removeEventFilter(&painted);
    shell.Settle();
}

}  // namespace
}  // namespace zem::test
