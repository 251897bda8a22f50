// The form runtime: life of forms, notifications, event order, timers,
// error traps and twips.
#include "fakes/FakePlatform.h"
#include "platform/ShortThread.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace zem::test {
namespace {

int g_created = 0;
int g_destroyed = 0;

class Probe : public Form {
public:
    explicit Probe(FormRegistry& forms) : Form(forms, "Probe") {
        ++g_created;
        SetClientSize(3000, 1500);
        Box.Move(0, 0, 600, 300);
        Text.Move(0, 300, 1500, 300);
        Caption.Move(0, 600, 1500, 300);
        Picture.Move(1500, 0, 480, 480);
    }
    ~Probe() override { ++g_destroyed; }
    int loads = 0, unloads = 0;
    std::function<void(int&)> onUnload;
    CheckBox Box{*this, "Box"};
    TextBox Text{*this, "Text"};
    Label Caption{*this, "Caption"};
    Image Picture{*this, "Picture"};
    Timer Tick{*this, "Tick", 1000, false};

protected:
    void Load() override { ++loads; }
    void QueryUnload(int& cancel) override {
        ++unloads;
        if (onUnload) onUnload(cancel);
    }
};

class Other : public Form {
public:
    explicit Other(FormRegistry& forms) : Form(forms, "Other") {}
};

class Runtime : public ::testing::Test {
protected:
    void SetUp() override { g_created = g_destroyed = 0; }
    FakeShell shell;
};

TEST_F(Runtime, AReferenceCreatesAndLoadsOnceAlsoWhenHidden) {
    EXPECT_FALSE(shell.forms.IsLoaded<Probe>());
    Probe& p = shell.forms.Get<Probe>();
    EXPECT_TRUE(shell.forms.IsLoaded<Probe>());
    EXPECT_EQ(p.loads, 1);
    EXPECT_FALSE(p.Visible());
    EXPECT_EQ(&shell.forms.Get<Probe>(), &p);
    EXPECT_EQ(p.loads, 1);
    EXPECT_EQ(g_created, 1);
    EXPECT_FALSE(shell.forms.IsLoaded<Other>());
}

TEST_F(Runtime, UnloadRunsTheHandlerOnceAndNestedUnloadsDoNothing) {
    Probe& p = shell.forms.Get<Probe>();
    p.onUnload = [&](int&) { shell.forms.Unload<Probe>(); };  // unload while unloading
    shell.forms.Unload<Probe>();
    EXPECT_EQ(p.unloads, 1);
    EXPECT_FALSE(shell.forms.IsLoaded<Probe>());
    shell.forms.Unload<Probe>();  // not loaded: nothing
    EXPECT_EQ(p.unloads, 1);
    shell.Settle();
    EXPECT_EQ(shell.forms.PendingGarbage(), 0u);
}

// The end of a session: every form's own unload runs once, and a form an
// unload handler loads again is unloaded too; a cancel cannot keep one for
// good.
TEST_F(Runtime, UnloadAllRunsEachUnloadAndTakesFormsLoadedMeanwhile) {
    Probe& p = shell.forms.Get<Probe>();
    shell.forms.Get<Other>();
    int unloads = 0;
    p.onUnload = [&](int&) {
        ++unloads;
        shell.forms.Get<Other>();  // as the mini window's unload brings the bar back
    };
    shell.forms.UnloadAll();
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(shell.forms.IsLoaded<Probe>());
    EXPECT_FALSE(shell.forms.IsLoaded<Other>());

    Probe& stubborn = shell.forms.Get<Probe>();
    stubborn.onUnload = [](int& cancel) { cancel = 1; };
    shell.forms.UnloadAll();  // returns
    EXPECT_EQ(stubborn.unloads, 4);
    shell.Settle();
}

TEST_F(Runtime, CancelledUnloadKeepsTheForm) {
    Probe& p = shell.forms.Get<Probe>();
    p.onUnload = [](int& cancel) { cancel = 1; };
    shell.forms.Unload<Probe>();
    EXPECT_TRUE(shell.forms.IsLoaded<Probe>());
    EXPECT_FALSE(p.IsUnloading());
}

TEST_F(Runtime, AFormUnloadedInItsOwnHandlerStaysValidUntilTheHandlerReturns) {
    Probe& p = shell.forms.Get<Probe>();
    p.Box.SetValue(1);
    QString seen;
    p.Caption.on.Click = [&] {
        shell.forms.Unload<Probe>();
        shell.forms.DoEvents();  // queued work runs, but nothing is freed yet
        p.Text.SetText("still here");
        seen = p.Text.Text();
    };
    QTest::mouseClick(p.Caption.Widget(), Qt::LeftButton);
    EXPECT_EQ(seen, "still here");
    EXPECT_FALSE(shell.forms.IsLoaded<Probe>());
    shell.Settle();
    EXPECT_EQ(shell.forms.PendingGarbage(), 0u);

    // A later reference makes a fresh instance with its initial state.
    Probe& again = shell.forms.Get<Probe>();
    EXPECT_EQ(g_created, 2);
    EXPECT_EQ(again.loads, 1);
    EXPECT_EQ(again.Box.Value(), 0);
    EXPECT_EQ(again.Text.Text(), "");
}

TEST_F(Runtime, AFreeQueuedBeforeAHandlerYieldsNeverFreesTheFormItUnloads) {
    // A form unloaded by an earlier handler: its free is queued for when no
    // handler runs.
    shell.forms.Get<Other>();
    shell.forms.Dispatch([&] { shell.forms.Unload<Other>(); });
    ASSERT_EQ(shell.forms.PendingGarbage(), 1u);
    // Posted after the queued free, so it runs after it.
    bool queuedWorkRan = false;
    QTimer::singleShot(0, [&] { queuedWorkRan = true; });

    Probe& p = shell.forms.Get<Probe>();
    QString seen;
    bool stillAlive = false;
    p.Caption.on.Click = [&] {
        shell.forms.Unload<Probe>();
        shell.forms.DoEvents();  // the queued free runs here, inside the handler
        EXPECT_TRUE(queuedWorkRan);
        stillAlive = g_destroyed == 0;
        if (!stillAlive) {
            ADD_FAILURE() << "the form was freed while its handler runs";
            return;
        }
        // Under AddressSanitizer a freed form would also fail right here.
        p.Text.SetText("still here");
        seen = p.Text.Text();
        EXPECT_EQ(shell.forms.PendingGarbage(), 2u);
    };
    p.Show();
    QTest::mouseClick(p.Caption.Widget(), Qt::LeftButton);
    EXPECT_TRUE(stillAlive);
    EXPECT_EQ(seen, "still here");
    EXPECT_EQ(g_destroyed, 0);
    // Once the handler has returned, both forms are freed.
    shell.Settle();
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(shell.forms.PendingGarbage(), 0u);
}

TEST_F(Runtime, ANestedLoadMayUnloadTheFormBeingLoaded) {
    // Like the start-up window: its own load goes on after it was unloaded.
    struct Self : Form {
        explicit Self(FormRegistry& f) : Form(f, "Self") {}
        TextBox Name{*this, "Name"};
        QString after;
        void Load() override {
            Forms().Unload<Self>();
            Name.SetText("Position");
            after = Name.Text();
            Forms().Unload<Self>();
        }
    };
    Self& s = shell.forms.Get<Self>();
    EXPECT_EQ(s.after, "Position");
    EXPECT_FALSE(shell.forms.IsLoaded<Self>());
    shell.Settle();
}

TEST_F(Runtime, CheckBoxNotifiesOnlyOnChange) {
    Probe& p = shell.forms.Get<Probe>();
    std::vector<int> clicks;
    p.Box.on.Click = [&] { clicks.push_back(p.Box.Value()); };
    p.Box.SetValue(0);  // unchanged
    p.Box.SetValue(2);
    p.Box.SetValue(2);
    p.Box.SetValue(1);
    EXPECT_EQ(clicks, (std::vector<int>{2, 1}));
    EXPECT_THROW(p.Box.SetValue(3), Error);
    EXPECT_THROW(p.Box.SetValue(-1), Error);
    EXPECT_EQ(p.Box.Value(), 1);

    // A real click flips 1 -> 0 -> 1 and raises Click each time; 2 goes to 0.
    p.Show();
    const QPoint indicator(6, 10);
    QTest::mouseClick(p.Box.Widget(), Qt::LeftButton, {}, indicator);
    QTest::mouseClick(p.Box.Widget(), Qt::LeftButton, {}, indicator);
    p.Box.SetValue(2);
    QTest::mouseClick(p.Box.Widget(), Qt::LeftButton, {}, indicator);
    EXPECT_EQ(clicks, (std::vector<int>{2, 1, 0, 1, 2, 0}));
}

TEST_F(Runtime, TextNotifiesOnlyOnChange) {
    Probe& p = shell.forms.Get<Probe>();
    int changes = 0;
    p.Text.on.Change = [&] { ++changes; };
    p.Text.SetText("");
    p.Text.SetText("abc");
    p.Text.SetText("abc");
    EXPECT_EQ(changes, 1);
}

TEST_F(Runtime, ATextBoxOffScreenKeepsItsTextUntilShown) {
    Probe& p = shell.forms.Get<Probe>();  // loaded, not shown
    int changes = 0;
    p.Text.on.Change = [&] { ++changes; };
    p.Text.SetText("Position");
    p.Text.SetText("Position");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(p.Text.Text(), "Position");
    p.Text.SetText(QString());
    p.Text.SetText("abc");
    EXPECT_EQ(changes, 3);
    p.Text.SetText(QString(40000, u'x'));  // what the line edit keeps of it
    EXPECT_EQ(p.Text.Text().size(), 32767);
    p.Text.SetText("abc");
    EXPECT_EQ(changes, 5);
    // Shown, the line edit has it, with no further Change, and typing goes on from it.
    p.Show();
    auto* edit = static_cast<QLineEdit*>(p.Text.Widget());
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(changes, 5);
    edit->setFocus();
    QTest::keyClicks(edit, "d");
    EXPECT_EQ(p.Text.Text(), "abcd");
    EXPECT_EQ(changes, 6);
    // Hidden again, and shown again.
    p.Text.SetVisible(false);
    p.Text.SetText("e");
    EXPECT_EQ(p.Text.Text(), "e");
    EXPECT_EQ(changes, 7);
    p.Text.SetVisible(true);
    EXPECT_EQ(edit->text(), "e");
    EXPECT_EQ(changes, 7);
    // Code that reaches the line edit of a hidden box finds the text in it.
    p.Text.SetVisible(false);
    p.Text.SetText("f");
    EXPECT_EQ(p.Text.Edit()->text(), "f");
    EXPECT_EQ(changes, 8);
}

TEST_F(Runtime, ACheckBoxCaptionBeyondItsRightEdgeLeavesTheBareBox) {
    Probe& p = shell.forms.Get<Probe>();
    p.Show();
    // 255 twips (17 px): the caption would start past the edge; 1800 twips:
    // it shows.
    struct Case {
        float width;
        bool captionShows;
    } cases[] = {{255, false}, {1800, true}};
    for (const Case& c : cases) {
        for (int value : {0, 1}) {
            p.Box.Move(0, 0, c.width, 375);
            p.Box.SetValue(value);
            p.Box.SetCaption(QString());
            const QImage bare = p.Box.Widget()->grab().toImage();
            p.Box.SetCaption("Check1");
            const QImage captioned = p.Box.Widget()->grab().toImage();
            EXPECT_EQ(captioned != bare, c.captionShows) << c.width << " twips, value " << value;
            EXPECT_EQ(p.Box.Caption(), "Check1");
        }
    }
}

TEST_F(Runtime, MouseEventsComeInTheClassicOrderOnEveryKindOfControl) {
    Probe& p = shell.forms.Get<Probe>();
    p.Show();
    std::vector<std::string> log;
    auto record = [&log](Events& ev, const std::string& who) {
        ev.MouseMove = [&log, who](int, int, float, float) { log.push_back(who + ".Move"); };
        ev.MouseDown = [&log, who](int b, int, float, float) {
            log.push_back(who + ".Down" + std::to_string(b));
        };
        ev.MouseUp = [&log, who](int b, int, float, float) {
            log.push_back(who + ".Up" + std::to_string(b));
        };
        ev.Click = [&log, who] { log.push_back(who + ".Click"); };
        ev.DblClick = [&log, who] { log.push_back(who + ".DblClick"); };
    };
    record(p.Caption.on, "label");
    record(p.Picture.on, "image");
    record(p.on, "form");

    for (QWidget* w : {p.Caption.Widget(), p.Picture.Widget()}) {
        log.clear();
        const std::string who = w == p.Caption.Widget() ? "label" : "image";
        QTest::mouseMove(w, QPoint(5, 5));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(log, (std::vector<std::string>{who + ".Move", who + ".Down1", who + ".Up1",
                                                 who + ".Click"}));
        log.clear();
        // What a real double click delivers: press, release, press with a
        // double-click event, release.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(log, (std::vector<std::string>{who + ".Down1", who + ".Up1", who + ".Click",
                                                 who + ".Down1", who + ".DblClick",
                                                 who + ".Up1"}));
        // Other buttons press and release but never click.
        log.clear();
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseDClick(w, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_EQ(log, (std::vector<std::string>{who + ".Down2", who + ".Up2", who + ".Down2",
                                                 who + ".Up2"}));
    }
    // Two quick presses on two controls, which Qt pairs into a double click:
    // the second is a click of its own, on its own control.
    log.clear();
    QTest::mouseClick(p.Caption.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(p.Picture.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(p.Picture.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(p.Picture.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"label.Down1", "label.Up1", "label.Click",
                                             "image.Down1", "image.Up1", "image.Click"}));
    // A control's events never reach the form under it; the form's own do.
    log.clear();
    QTest::mouseClick(p.Client(), Qt::LeftButton, {}, QPoint(150, 90));
    EXPECT_EQ(log, (std::vector<std::string>{"form.Down1", "form.Up1", "form.Click"}));
}

TEST_F(Runtime, KeyPressGivesTheCharacterCodeAndMaySwallowTheKey) {
    Probe& p = shell.forms.Get<Probe>();
    p.Show();
    std::vector<int> codes;
    p.Text.on.KeyPress = [&](int& code) {
        codes.push_back(code);
        if (code == 'x') code = 0;
    };
    p.Text.Edit()->setFocus();
    QTest::keyClicks(p.Text.Edit(), "axb");
    QTest::keyClick(p.Text.Edit(), Qt::Key_Return);
    QTest::keyClick(p.Text.Edit(), Qt::Key_Backspace);
    EXPECT_EQ(codes, (std::vector<int>{'a', 'x', 'b', 13, 8}));
    EXPECT_EQ(p.Text.Text(), "a");  // x swallowed, b removed by backspace
}

TEST_F(Runtime, TimersTickOnlyWhenEnabled) {
    Probe& p = shell.forms.Get<Probe>();
    int ticks = 0;
    p.Tick.on.Timer = [&] { ++ticks; };
    p.Tick.Fire();
    EXPECT_EQ(ticks, 0);
    p.Tick.SetEnabled(true);
    p.Tick.Fire();
    p.Tick.Fire();
    EXPECT_EQ(ticks, 2);
    p.Tick.SetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 4; }, 2000));
    p.Tick.SetEnabled(false);
    const int stopped = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(Runtime, ErrorTraps) {
    std::vector<int> ran;
    auto fail = [] { throw Error(errFileNotFound, "File not found"); };
    EXPECT_FALSE(ResumeNext(fail));
    EXPECT_TRUE(ResumeNext([&] { ran.push_back(1); }));
    int handled = 0;
    OnErrorGoTo(
        [&] {
            ran.push_back(2);
            fail();
            ran.push_back(3);
        },
        [&](const Error& e) { handled = e.Number(); });
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(handled, errFileNotFound);

    // An error no trap catches is reported and the program goes on.
    Probe& p = shell.forms.Get<Probe>();
    p.Caption.on.Click = fail;
    p.Show();
    QTest::mouseClick(p.Caption.Widget(), Qt::LeftButton);
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, "File not found");
    EXPECT_EQ(shell.forms.HandlerDepth(), 0);
}

// Forms use the platform's parts unchecked: a platform without one is
// refused where the forms' registry is made.
TEST(FormRegistryPlatform, EveryPartMustBePresent) {
    FakeShell shell;
    EXPECT_NO_THROW(FormRegistry{shell.platform});
    void (*const drop[])(Platform&) = {
        [](Platform& p) { p.registry = nullptr; },
        [](Platform& p) { p.launcher = nullptr; },
        [](Platform& p) { p.screen = nullptr; },
        [](Platform& p) { p.clock = nullptr; },
        [](Platform& p) { p.messages = nullptr; },
        [](Platform& p) { p.processEnd = nullptr; },
        [](Platform& p) { p.windows = nullptr; },
        [](Platform& p) { p.files = nullptr; },
        [](Platform& p) { p.icons = nullptr; },
        [](Platform& p) { p.clipboard = nullptr; },
        [](Platform& p) { p.memory = nullptr; },
        [](Platform& p) { p.fileLookup = nullptr; },
        [](Platform& p) { p.session = nullptr; },
        [](Platform& p) { p.tray = nullptr; },
        [](Platform& p) { p.tasks = nullptr; }};
    for (auto dropOne : drop) {
        Platform p = shell.platform;
        dropOne(p);
        EXPECT_THROW(FormRegistry{p}, std::invalid_argument);
    }
}

// Any other exception a handler lets out: one line on stderr, no box, and
// the next event is handled as usual.
TEST_F(Runtime, AForeignExceptionFromAHandlerIsLoggedAndTheProgramGoesOn) {
    Probe& p = shell.forms.Get<Probe>();
    int clicks = 0;
    p.Caption.on.Click = [&] {
        if (++clicks == 1) throw std::runtime_error("bad state");
        shell.forms.Unload<Other>();
    };
    shell.forms.Get<Other>();
    p.Show();
    testing::internal::CaptureStderr();
    QTest::mouseClick(p.Caption.Widget(), Qt::LeftButton);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "zembrel: an event handler failed: bad state\n");
    EXPECT_TRUE(shell.messages.shown.empty());
    EXPECT_EQ(shell.forms.HandlerDepth(), 0);

    QTest::mouseClick(p.Caption.Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(shell.forms.IsLoaded<Other>());
}

TEST_F(Runtime, TwipsReadBackWhatWasWritten) {
    Probe& p = shell.forms.Get<Probe>();
    p.SetTop(3001);
    p.SetLeft(7);
    EXPECT_FLOAT_EQ(p.Top(), 3001);
    EXPECT_FLOAT_EQ(p.Left(), 7);
    EXPECT_EQ(p.Window()->pos(), QPoint(0, 200));
    p.Caption.Move(1015, 20, 855, 375);
    EXPECT_FLOAT_EQ(p.Caption.Left(), 1015);
    EXPECT_EQ(p.Caption.Widget()->geometry(), QRect(68, 1, 57, 25));
    // A window moved by other means reads its real place.
    p.Window()->move(0, 400);
    EXPECT_FLOAT_EQ(p.Top(), 6000);
}

// Whether an address lies in any mapping of this process.
bool Mapped(std::uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        if (in >> std::hex >> from >> dash >> to && from <= address && address < to) return true;
    }
    return false;
}

TEST(ShortThread, RunsTheJobElsewhereJoinWaitsAndTheStackGoes) {
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    std::uintptr_t stackAddress = 0;
    bool done = false;
    ShortThread t([&] {
        // A deep frame, as drawing code takes: the stack must hold it.
        volatile char buffer[256 * 1024];
        std::memset(const_cast<char*>(buffer), 1, sizeof buffer);
        stackAddress = reinterpret_cast<std::uintptr_t>(&buffer[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ranOn = std::this_thread::get_id();
        done = buffer[sizeof buffer - 1] == 1;
    });
    t.Join();
    EXPECT_TRUE(done);
    EXPECT_NE(ranOn, caller);
    ASSERT_NE(stackAddress, 0u);
    EXPECT_FALSE(Mapped(stackAddress)) << "the job's stack is still mapped after the join";
    t.Join();  // a second join is a no-op
}

// The CPUs a job may use, read by the job itself; `callerCpus` those of the
// caller.
cpu_set_t JobCpus(cpu_set_t* callerCpus) {
    CPU_ZERO(callerCpus);
    pthread_getaffinity_np(pthread_self(), sizeof *callerCpus, callerCpus);
    cpu_set_t seen;
    CPU_ZERO(&seen);
    ShortThread t([&seen] { pthread_getaffinity_np(pthread_self(), sizeof seen, &seen); });
    t.Join();
    return seen;
}

// A job starts on another CPU than its caller's and keeps every other CPU
// the caller may use; with one CPU it shares it.
TEST(ShortThread, TheJobStartsOffTheCallersCpu) {
    cpu_set_t mine;
    const cpu_set_t job = JobCpus(&mine);
    if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "one CPU";
    EXPECT_EQ(CPU_COUNT(&job), CPU_COUNT(&mine) - 1);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &job)) {
            EXPECT_TRUE(CPU_ISSET(cpu, &mine)) << cpu;
        }
    }

    int only = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && only < 0; ++cpu)
        if (CPU_ISSET(cpu, &mine)) only = cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(only, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    cpu_set_t single;
    const cpu_set_t shared = JobCpus(&single);
    pthread_setaffinity_np(pthread_self(), sizeof mine, &mine);
    EXPECT_EQ(CPU_COUNT(&shared), 1);
    EXPECT_TRUE(CPU_ISSET(only, &shared));
}

TEST(ShortThread, TheDestructorJoins) {
    bool done = false;
    {
        ShortThread t([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        });
    }
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace zem::test
