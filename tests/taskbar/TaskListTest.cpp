// The task list on the bar, over the fake platform's windows: its place right
// of the date, the buttons' titles and icons, the actions of the mouse, the
// overflow list, the attention flash and the hive switch.
#include "fakes/BarHarness.h"
#include "taskbar/MainForm.h"
#include "taskbar/MainMini.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <set>

namespace zem::test {
namespace {

TaskWindow Win(std::uintptr_t id, const QString& title, bool active = false) {
    TaskWindow w;
    w.id = id;
    w.title = title;
    w.active = active;
    return w;
}

class TaskListBar : public BarTest {
protected:
    void SetUp() override {
        shell.tasks.windows = {Win(0x101, "Alpha"), Win(0x102, "Beta", true), Win(0x103, "Gamma")};
        shell.tasks.icons[0x101] = FakeIcons::Solid(Qt::red);
        shell.tasks.icons[0x102] = FakeIcons::Solid(Qt::green);
    }
    void Start() { StartBar(0); }
    QWidget* Band() { return bar->TaskList.Widget(); }
    QPoint Centre(int i) { return bar->TaskList.ButtonRect(i).center(); }
    void Click(int i, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(Band(), b, {}, Centre(i));
    }
    // Tells the bar the windows changed, as the platform does after an event.
    void Changed() {
        shell.tasks.Changed();
        QCoreApplication::processEvents();
    }
    QMenu* Popup(const char* name) {
        QMenu* m = nullptr;
        (void)QTest::qWaitFor([&] {
            m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return m && m->objectName() == name;
        });
        return m && m->objectName() == name ? m : nullptr;
    }
    QStringList Texts(QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) t << a->text();
        return t;
    }
    QColor FaceOf(int i) {
        const QImage img = Band()->grab().toImage();
        const QRect r = bar->TaskList.ButtonRect(i);
        return img.pixelColor(r.right() - 4, r.bottom() - 4);
    }
};

TEST_F(TaskListBar, ButtonsRightOfTheDateWithTitlesIconsAndTooltips) {
    Start();
    // From the date's right edge to the bar's, which spans the screen
    // (1024 px, the bar's border is 1).
    EXPECT_EQ(Band()->geometry(), QRect(881, 0, 141, 23));
    EXPECT_TRUE(bar->TaskList.Visible());
    ASSERT_EQ(bar->TaskList.Layout().shown, 3);
    EXPECT_FALSE(bar->TaskList.Layout().overflow);
    // 141 px for three: 47 a button and its gap, the titles cut to fit.
    EXPECT_EQ(bar->TaskList.ButtonRect(2), QRect(94, 0, 45, 23));
    for (int i = 0; i < 3; ++i) {
        const QString text = bar->TaskList.ButtonText(i);
        const QString title = shell.tasks.windows[size_t(i)].title;
        EXPECT_TRUE(text == title || (text.endsWith(QChar(0x2026)) && title.startsWith(text.chopped(1))))
            << text.toStdString();
    }
    // The icons, at the buttons' size in device pixels, drawn at the left.
    const QImage img = Band()->grab().toImage();
    EXPECT_EQ(img.pixelColor(bar->TaskList.ButtonRect(0).left() + 10, 11), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(bar->TaskList.ButtonRect(1).left() + 11, 12), QColor(Qt::green));
    ASSERT_FALSE(shell.tasks.iconSizesAsked.empty());
    EXPECT_EQ(shell.tasks.iconSizesAsked.front(), 16);

    QHelpEvent tip(QEvent::ToolTip, Centre(0), Band()->mapToGlobal(Centre(0)));
    QApplication::sendEvent(Band(), &tip);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "Alpha");
    QToolTip::hideText();

    // The active window's button is pressed on a lighter face.
    EXPECT_EQ(FaceOf(1), QColor(0xE0, 0xE0, 0xFF));
    EXPECT_EQ(FaceOf(0), QColor(0xC0, 0xC0, 0xFF));
}

TEST_F(TaskListBar, AChangeIsShownWhenThePlatformTellsAndNotBefore) {
    Start();
    const int reads = shell.tasks.reads;
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.tasks.reads, reads);  // nothing polls

    shell.tasks.windows[0].title = "A";
    shell.tasks.windows.push_back(Win(0x104, "Delta"));
    Changed();
    EXPECT_EQ(shell.tasks.reads, reads + 1);
    EXPECT_EQ(bar->TaskList.ButtonText(0), "A");
    EXPECT_EQ(bar->TaskList.Layout().shown, 4);

    shell.tasks.windows.clear();
    Changed();
    EXPECT_EQ(bar->TaskList.Layout().shown, 0);
}

TEST_F(TaskListBar, MouseActions) {
    Start();
    struct Case {
        int button;
        Qt::MouseButton mouse;
        bool minimized;
        const char* action;
    } cases[] = {
        {0, Qt::LeftButton, false, "Activate"},  // another window comes forward
        {1, Qt::LeftButton, false, "Minimize"},  // the active one goes away
        {1, Qt::LeftButton, true, "Activate"},   // ... and comes back
        {2, Qt::MiddleButton, false, "Close"},
    };
    for (const Case& c : cases) {
        shell.tasks.windows[size_t(c.button)].minimized = c.minimized;
        Changed();
        shell.tasks.calls.clear();
        Click(c.button, c.mouse);
        ASSERT_EQ(shell.tasks.calls.size(), 1u) << c.action;
        EXPECT_EQ(shell.tasks.calls[0].action, c.action);
        EXPECT_EQ(shell.tasks.calls[0].window, shell.tasks.windows[size_t(c.button)].id);
    }
}

TEST_F(TaskListBar, TheRightClickMenuRestoresMinimisesMaximisesAndCloses) {
    Start();
    struct Case {
        bool minimized, maximized;
        bool restore, minimize, maximize;  // enabled
    } cases[] = {
        {false, false, false, true, true},
        {true, false, true, false, true},
        {false, true, true, true, false},
    };
    for (const Case& c : cases) {
        shell.tasks.windows[0].minimized = c.minimized;
        shell.tasks.windows[0].maximized = c.maximized;
        Changed();
        Click(0, Qt::RightButton);
        QMenu* m = Popup("TaskMenu");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Texts(m), QStringList({"&Restore", "Mi&nimise", "Ma&ximise", "&Close"}));
        const auto acts = m->actions();
        EXPECT_EQ(acts[0]->isEnabled(), c.restore);
        EXPECT_EQ(acts[1]->isEnabled(), c.minimize);
        EXPECT_EQ(acts[2]->isEnabled(), c.maximize);
        // In the bar's colours.
        EXPECT_TRUE(m->styleSheet().contains("#c0c0ff")) << m->styleSheet().toStdString();
        m->close();
    }
    const char* names[] = {"Restore", "Minimize", "Maximize", "Close"};
    for (int i = 0; i < 4; ++i) {
        // A state in which the item is offered.
        shell.tasks.windows[0].minimized = i != 1;
        Changed();
        shell.tasks.calls.clear();
        Click(0, Qt::RightButton);
        QMenu* m = Popup("TaskMenu");
        ASSERT_NE(m, nullptr);
        QList<QAction*> acts;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) acts << a;
        acts[i]->trigger();
        m->close();
        ASSERT_EQ(shell.tasks.calls.size(), 1u) << names[i];
        EXPECT_EQ(shell.tasks.calls[0].action, names[i]);
        EXPECT_EQ(shell.tasks.calls[0].window, 0x101u);
    }
}

TEST_F(TaskListBar, ThirtyWindowsFillTheOverflowList) {
    shell.tasks.windows.clear();
    for (int i = 0; i < 30; ++i) shell.tasks.windows.push_back(Win(0x200 + i, QString("Window %1").arg(i)));
    Start();
    const TaskLayout& l = bar->TaskList.Layout();
    EXPECT_EQ(l.shown, 4);
    ASSERT_TRUE(l.overflow);
    ASSERT_EQ(bar->TaskList.OverflowWindows().size(), 26u);

    QTest::mouseClick(Band(), Qt::LeftButton, {}, bar->TaskList.OverflowRect().center());
    QMenu* m = Popup("TaskOverflow");
    ASSERT_NE(m, nullptr);
    const QStringList texts = Texts(m);
    ASSERT_EQ(texts.size(), 26);
    EXPECT_EQ(texts.front(), "Window 4");
    EXPECT_EQ(texts.back(), "Window 29");
    shell.tasks.calls.clear();
    m->actions()[3]->trigger();
    m->close();
    ASSERT_EQ(shell.tasks.calls.size(), 1u);
    EXPECT_EQ(shell.tasks.calls[0].action, "Activate");
    EXPECT_EQ(shell.tasks.calls[0].window, 0x200u + 7);

    // A window in the list that wants attention lights the overflow button.
    shell.tasks.windows[20].attention = true;
    Changed();
    ASSERT_TRUE(bar->TaskFlash.Enabled());
    const QRect more = bar->TaskList.OverflowRect();
    std::set<QRgb> faces;
    for (int i = 0; i < 2; ++i) {
        bar->TaskFlash.Fire();
        faces.insert(Band()->grab().toImage().pixel(more.right() - 4, more.bottom() - 4));
    }
    EXPECT_EQ(faces, (std::set<QRgb>{QColor(0x80, 0x80, 0xFF).rgb(), QColor(0xC0, 0xC0, 0xFF).rgb()}));
}

TEST_F(TaskListBar, AWindowThatDemandsAttentionFlashesUntilActive) {
    Start();
    EXPECT_FALSE(bar->TaskFlash.Enabled());  // no timer while nobody asks
    shell.tasks.windows[2].attention = true;
    Changed();
    ASSERT_TRUE(bar->TaskFlash.Enabled());
    EXPECT_EQ(bar->TaskFlash.Interval(), 500);
    std::set<QRgb> faces;
    for (int i = 0; i < 4; ++i) {
        bar->TaskFlash.Fire();
        faces.insert(FaceOf(2).rgb());
        EXPECT_EQ(FaceOf(0), QColor(0xC0, 0xC0, 0xFF));  // the others stay
    }
    EXPECT_EQ(faces, (std::set<QRgb>{QColor(0x80, 0x80, 0xFF).rgb(), QColor(0xC0, 0xC0, 0xFF).rgb()}));

    // Activated (the urgency hint may stay): the flash ends, and its timer.
    shell.tasks.windows[1].active = false;
    shell.tasks.windows[2].active = true;
    Changed();
    EXPECT_FALSE(bar->TaskFlash.Enabled());
    EXPECT_EQ(FaceOf(2), QColor(0xE0, 0xE0, 0xFF));
}

TEST_F(TaskListBar, AFileDraggedOntoAButtonBringsItsWindowForward) {
    Start();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    QDragEnterEvent enter(Centre(2), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(Band(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.tasks.calls.empty(); }, 3000));
    ASSERT_EQ(shell.tasks.calls.size(), 1u);
    EXPECT_EQ(shell.tasks.calls[0].action, "Activate");
    EXPECT_EQ(shell.tasks.calls[0].window, 0x103u);

    // Leaving before the rest is up brings nothing.
    shell.tasks.calls.clear();
    QDragMoveEvent move(Centre(0), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(Band(), &move);
    QDragLeaveEvent leave;
    QApplication::sendEvent(Band(), &leave);
    QTest::qWait(TaskBand::kDragHoverMs + 200);
    EXPECT_TRUE(shell.tasks.calls.empty());
}

TEST_F(TaskListBar, OffTheButtonsTheBandIsTheBarItself) {
    shell.screen.widthPx = 1920;  // room beyond the buttons' maximum width
    Start();
    bar->FileName.SetText("NOTEPAD.EXE");
    const QPoint empty(600, 10);
    Hover(Band(), empty);
    EXPECT_EQ(bar->FileName.Text(), "");  // the bar's own hint
    DoubleClick(Band(), empty);
    shell.Settle();
    EXPECT_TRUE(shell.forms.IsLoaded<MainMini>());  // the bar's double click
    EXPECT_TRUE(shell.tasks.calls.empty());
    // Mini mode shows no list and follows nothing; the bar back has it again.
    EXPECT_EQ(shell.tasks.Watches(), 0u);
    Changed();
    MainMini* mini = shell.forms.Peek<MainMini>();
    QTest::mouseClick(mini->Client(), Qt::LeftButton, {}, QPoint(20, 3));
    shell.Settle();
    MainForm* back = shell.forms.Peek<MainForm>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(shell.tasks.Watches(), 1u);
    EXPECT_EQ(back->TaskList.Layout().shown, 3);
}

TEST_F(TaskListBar, TheHiveSwitchHidesItAndWatchesNothing) {
    shell.registry.PutDword("TaskList", 0);
    Start();
    EXPECT_FALSE(bar->TaskList.Visible());
    EXPECT_FALSE(Band()->isVisible());
    EXPECT_EQ(shell.tasks.Watches(), 0u);
    EXPECT_EQ(shell.tasks.reads, 0);
}

TEST_F(TaskListBar, TheRoomEndsAtTheBarsRightEdgeOnAWideScreen) {
    shell.screen.widthPx = 1920;
    Start();
    EXPECT_EQ(Band()->geometry(), QRect(881, 0, 1918 - 881, 23));
    EXPECT_EQ(bar->TaskList.ButtonRect(0).width(), 160);
}

// When the bar changes size (it spans the monitor) the list takes the new room.
TEST_F(TaskListBar, ABarThatGrowsGivesTheListItsRoom) {
    Start();
    ASSERT_EQ(Band()->width(), 141);
    shell.screen.widthPx = 1920;
    bar->SetClientSize(1920 * 15, 345);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Band()->width() == 1919 - 881; }, 2000)) << Band()->width();
    EXPECT_EQ(bar->TaskList.ButtonRect(2).width(), 160);
}

}  // namespace
}  // namespace zem
