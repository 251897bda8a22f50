// The task list of the built shell on a real X server with openbox: real
// client windows get buttons right of the date, read back from the screen's
// pixels; the buttons are used with real clicks and keys (xdotool).
#include "taskbar/TaskLayout.h"
#include "x11/TestClientWindow.h"
#include "x11/X11Harness.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>

namespace zem::x11 {
namespace {

using Client = TestClientWindow;

constexpr int kDateRight = 881;  // the date's right edge in the bar, at 96 dpi
const QColor kFace(0xC0, 0xC0, 0xFF), kPressed(0xE0, 0xE0, 0xFF), kLit(0x80, 0x80, 0xFF);

QString Hex(xcb_window_t w) { return "0x" + QString::number(w, 16); }

// Watches the client messages sent to the window manager (they reach every
// client that selected SubstructureNotify on the root).
class RootMessages {
public:
    RootMessages() {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_.Conn(), x_.Root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_.Conn());
    }
    // The messages of a type since the last call.
    std::vector<xcb_client_message_event_t> Take(const char* type) {
        free(xcb_get_input_focus_reply(x_.Conn(), xcb_get_input_focus(x_.Conn()), nullptr));
        const xcb_atom_t t = x_.Atom(type);
        std::vector<xcb_client_message_event_t> out;
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_.Conn())) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->type == t) out.push_back(*m);
            }
            free(e);
        }
        return out;
    }

private:
    Xcb x_;
};

class TaskListX11 : public ::testing::Test {
protected:
    void Start(const QByteArray& values = {}) {
        shell_ = std::make_unique<Shell>();
        shell_->WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n" + values);
        ASSERT_TRUE(shell_->Start());
        bar_ = x_.FormWindow(shell_->Pid(), "MainForm");
        ASSERT_NE(bar_, 0u);
    }
    // The band right of the date on the screen (the bar's border is 1 px).
    QRect Band() {
        const QRect g = x_.RootGeometry(bar_);
        const int left = g.x() + 1 + kDateRight;
        const int right = g.x() + g.width() - 1;  // the bar's inside: it spans the screen
        return QRect(left, g.y() + 1, right - left, 23);
    }
    QRect Button(int i, int count) {
        const QRect band = Band();
        const TaskLayout l = LayOutTaskButtons(count, band.width());
        if (i >= l.shown) return QRect();
        return QRect(band.x() + l.lefts[size_t(i)], band.y(), l.width, band.height());
    }
    QColor At(QPoint p) {
        const QImage img = Grab(x_, x_.Root(), QRect(p, QSize(1, 1)));
        return img.isNull() ? QColor() : img.pixelColor(0, 0);
    }
    // The button's face, in its lower right corner, clear of icon and title.
    QColor Face(const QRect& b) { return At(QPoint(b.right() - 3, b.bottom() - 3)); }
    QColor Icon(const QRect& b) { return At(QPoint(b.left() + 12, b.top() + 11)); }
    // Columns of the title's place that hold dark (text) pixels.
    int Ink(const QRect& b) { return TitleInk(x_, b); }
    bool Shows(const std::function<bool()>& f) { return WaitFor(f, 5000); }
    bool HasState(xcb_window_t w, const char* state) {
        const auto s = x_.AtomNames(w, "_NET_WM_STATE");
        return std::find(s.begin(), s.end(), QString(state)) != s.end();
    }
    void SetName(xcb_window_t w, const QByteArray& name) {
        xcb_change_property(x_.Conn(), XCB_PROP_MODE_REPLACE, w, x_.Atom("_NET_WM_NAME"),
                            x_.Atom("UTF8_STRING"), 8, uint32_t(name.size()), name.constData());
        xcb_flush(x_.Conn());
    }
    void Press(const QRect& b, int button = 1) {
        const QPoint c = b.center();
        Xdo({"mousemove", QString::number(c.x()), QString::number(c.y()), "click", QString::number(button)});
    }

    Xcb x_;
    std::unique_ptr<Shell> shell_;
    xcb_window_t bar_ = 0;
};

std::unique_ptr<Client> Open(int x, int y, const QString& title, const QString& icon,
                             QStringList more = {}) {
    more << "--title" << title << "--icon" << icon;
    auto c = std::make_unique<Client>(x, y, 200, 150, more);
    EXPECT_NE(c->Id(), 0u);
    return c;
}

TEST_F(TaskListX11, ThreeWindowsGiveThreeButtonsWithTitlesAndIconsAtTheTopAndTheBottom) {
    for (const QByteArray& position : {QByteArray("dword:00000000"), QByteArray("dword:00002b89")}) {
        SCOPED_TRACE(position.constData());
        Start("\"Position\"=" + position + "\n");
        auto a = Open(100, 100, "i", "ff0000");
        auto b = Open(350, 100, "", "00ff00");
        auto c = Open(600, 100, "llllllllllllllllllll", "0000ff");
        const QColor icons[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Shows([&] { return Icon(Button(i, 3)) == icons[i]; }))
                << i << " " << Icon(Button(i, 3)).name().toStdString();
        // Titles: a short one, none, a long one cut to the button's width
        // (46 px for three on a 1024 px screen: a letter and the ellipsis).
        const int shortInk = Ink(Button(0, 3)), noInk = Ink(Button(1, 3)), longInk = Ink(Button(2, 3));
        EXPECT_GE(shortInk, 1);
        EXPECT_LE(shortInk, 4);
        EXPECT_EQ(noInk, 0);
        EXPECT_GT(longInk, shortInk + 2);
        // The date's right edge is where the list starts: the date is not covered.
        EXPECT_EQ(Button(0, 3).left(), Band().left());

        // A new title shows.
        SetName(b->Id(), "i");
        EXPECT_TRUE(Shows([&] { return Ink(Button(1, 3)) == shortInk; })) << Ink(Button(1, 3));
        shell_->Stop();
    }
}

TEST_F(TaskListX11, TheButtonMinimisesItsActiveWindowAndBringsItBack) {
    Start();
    auto a = Open(100, 100, "A", "ff0000");
    auto b = Open(400, 100, "B", "00ff00");
    ASSERT_TRUE(Shows([&] { return x_.ActiveWindow() == b->Id(); }));
    ASSERT_TRUE(Shows([&] { return Face(Button(1, 2)) == kPressed; }));
    RootMessages messages;

    Press(Button(1, 2));
    EXPECT_TRUE(Shows([&] { return HasState(b->Id(), "_NET_WM_STATE_HIDDEN"); }));
    EXPECT_TRUE(Shows([&] { return Face(Button(1, 2)) == kFace; }));

    Press(Button(1, 2));
    EXPECT_TRUE(Shows([&] { return !HasState(b->Id(), "_NET_WM_STATE_HIDDEN"); }));
    EXPECT_TRUE(Shows([&] { return x_.ActiveWindow() == b->Id(); }));
    EXPECT_TRUE(Shows([&] { return Face(Button(1, 2)) == kPressed; }));
    // Asked as a task list asks: source indication 2.
    const auto asks = messages.Take("_NET_ACTIVE_WINDOW");
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks.back().window, b->Id());
    EXPECT_EQ(asks.back().data.data32[0], 2u);
}

TEST_F(TaskListX11, ThePressedLookFollowsTheWindowManagersFocus) {
    Start();
    auto a = Open(100, 100, "A", "ff0000");
    auto b = Open(400, 100, "B", "00ff00");
    ASSERT_TRUE(Shows([&] { return Face(Button(1, 2)) == kPressed && Face(Button(0, 2)) == kFace; }));
    // A click into the other window: the window manager gives it the focus.
    const QRect ga = x_.RootGeometry(a->Id());
    ClickAt(ga.center().x(), ga.center().y());
    EXPECT_TRUE(Shows([&] { return Face(Button(0, 2)) == kPressed && Face(Button(1, 2)) == kFace; }));
    // A click on a button activates its window.
    Press(Button(1, 2));
    EXPECT_TRUE(Shows([&] { return x_.ActiveWindow() == b->Id(); }));
    EXPECT_TRUE(Shows([&] { return Face(Button(1, 2)) == kPressed && Face(Button(0, 2)) == kFace; }));
}

TEST_F(TaskListX11, CloseFromTheMenuAndWithTheMiddleButton) {
    Start();
    auto a = Open(100, 100, "A", "ff0000");
    auto b = Open(400, 100, "B", "00ff00");
    ASSERT_TRUE(Shows([&] { return Icon(Button(1, 2)) == QColor(0, 255, 0); }));
    RootMessages messages;
    Press(Button(1, 2), 3);
    // The menu is the shell's popup, under the pointer.
    ASSERT_TRUE(Shows([&] {
        for (xcb_window_t w : x_.WindowsOfPid(shell_->Pid()))
            if (x_.OverrideRedirect(w) && x_.Viewable(w) && x_.RootGeometry(w).height() > 40) return true;
        return false;
    }));
    Xdo({"key", "c"});
    EXPECT_TRUE(b->Ended(5000));
    const auto closes = messages.Take("_NET_CLOSE_WINDOW");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].window, b->Id());
    EXPECT_EQ(closes[0].data.data32[1], 2u);
    // One button left, the whole room wide... closed with the middle button.
    EXPECT_TRUE(Shows([&] { return Icon(Button(0, 1)) == QColor(255, 0, 0); }));
    Press(Button(0, 1), 2);
    EXPECT_TRUE(a->Ended(5000));
}

TEST_F(TaskListX11, SkipTaskbarAndOtherDesktopWindowsGetNoButton) {
    Start();
    auto skip = Open(100, 100, "skip", "ff0000", {"--skip-taskbar"});
    auto away = Open(300, 100, "away", "0000ff", {"--desktop", "1"});
    auto shown = Open(500, 100, "shown", "00ff00");
    ASSERT_TRUE(Shows([&] { return Icon(Button(0, 1)) == QColor(0, 255, 0); }));
    const QImage band = Grab(x_, x_.Root(), Band());
    std::set<QRgb> colours;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x) colours.insert(band.pixel(x, y) & 0xffffff);
    EXPECT_EQ(colours.count(0xff0000), 0u);
    EXPECT_EQ(colours.count(0x0000ff), 0u);
    // The whole room is the one button's: no second one beside it.
    EXPECT_EQ(Button(0, 1).width(), std::min(160, Band().width()));
}

TEST_F(TaskListX11, AnUrgentWindowsButtonFlashes) {
    Start();
    auto a = Open(100, 100, "A", "ff0000");
    auto b = Open(400, 100, "B", "00ff00");
    ASSERT_TRUE(Shows([&] { return x_.ActiveWindow() == b->Id() && Face(Button(0, 2)) == kFace; }));
    // The urgency hint, set as a client sets it.
    const uint32_t hints[9] = {1u << 8, 0, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(x_.Conn(), XCB_PROP_MODE_REPLACE, a->Id(), XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_flush(x_.Conn());
    bool lit = false, unlit = false;
    WaitFor([&] {
        const QColor f = Face(Button(0, 2));
        lit = lit || f == kLit;
        unlit = unlit || (lit && f == kFace);
        return lit && unlit;
    });
    EXPECT_TRUE(lit);
    EXPECT_TRUE(unlit);
    EXPECT_EQ(Face(Button(1, 2)).name(), kPressed.name());  // the other one stays pressed
}

TEST_F(TaskListX11, ThirtyWindowsOn1024PixelsFillTheOverflowList) {
    Start();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 30; ++i)
        clients.push_back(Open(40 + 10 * i, 80 + 10 * i, QString("W%1").arg(i), "ff00ff"));
    const TaskLayout l = LayOutTaskButtons(30, Band().width());
    ASSERT_TRUE(l.overflow);
    EXPECT_EQ(l.shown, 4);
    ASSERT_TRUE(Shows([&] { return Icon(Button(3, 30)) == QColor(255, 0, 255); }));
    const QRect more(Band().left() + l.overflowLeft, Band().top(), 24, Band().height());
    // The list: its last entry is the last window, its first the fifth.
    for (const auto& [key, index] : {std::pair<const char*, int>{"Up", 29}, {"Down", 4}}) {
        Press(more);
        ASSERT_TRUE(Shows([&] {
            for (xcb_window_t w : x_.WindowsOfPid(shell_->Pid()))
                if (x_.OverrideRedirect(w) && x_.Viewable(w) && x_.RootGeometry(w).height() > 300)
                    return true;
            return false;
        })) << "the list of 26 windows";
        Xdo({"key", key, "Return"});
        EXPECT_TRUE(Shows([&] { return x_.ActiveWindow() == clients[size_t(index)]->Id(); }))
            << key << " " << Hex(x_.ActiveWindow()).toStdString();
    }
}

// An X server of its own (2048 x 1536, 96 dpi) with openbox, made $DISPLAY
// while it lives; the suite's display comes back after.
class BigDisplay {
public:
    BigDisplay() : before_(qgetenv("DISPLAY")) {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.setChildProcessModifier([fd = fds[1]] { ::dup2(fd, 3); });
        server_.start("Xvfb", {"-displayfd", "3", "-screen", "0", "2048x1536x24", "-nolisten", "tcp", "-dpi", "96"});
        ::close(fds[1]);
        char buf[16] = {};
        const ssize_t n = server_.waitForStarted(5000) ? ::read(fds[0], buf, sizeof buf - 1) : -1;
        ::close(fds[0]);
        if (n <= 0) return;
        display_ = ":" + QByteArray(buf).trimmed();
        qputenv("DISPLAY", display_);
        wm_.start("openbox", {});
        Xcb x;
        ok_ = x.Ok() && WaitFor([&] { return !x.Cardinals(x.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); });
    }
    ~BigDisplay() {
        wm_.kill();
        wm_.waitForFinished(3000);
        server_.kill();
        server_.waitForFinished(3000);
        qputenv("DISPLAY", before_);
    }
    bool Ok() const { return ok_; }

private:
    QByteArray before_, display_;
    QProcess server_, wm_;
    bool ok_ = false;
};

TEST(TaskListScaled, AtScaleTwoTheButtonsAreTwiceAsLargeWithTheLargerIcon) {
    BigDisplay big;
    ASSERT_TRUE(big.Ok());
    Xcb x;
    Shell shell;
    shell.WriteHive("REGEDIT4\n");
    ASSERT_TRUE(shell.Start({{"QT_SCALE_FACTOR", "2"}}));
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ASSERT_NE(bar, 0u);
    // 16 px pictures red and green, 32 px ones blue and yellow.
    Client a(100, 200, 300, 200, QStringList{"--title", "A", "--icon", "ff0000,0000ff"});
    Client b(600, 200, 300, 200, QStringList{"--title", "B", "--icon", "00ff00,ffff00"});
    // In the bar's own pixels: the band from the date's right edge to the
    // bar's, which spans the screen (1024 of them), each of them 2 x 2 on
    // the screen.
    const QRect g = x.RootGeometry(bar);
    const int left = g.x() / 2 + 1 + kDateRight, right = (g.x() + g.width()) / 2 - 1;
    const TaskLayout l = LayOutTaskButtons(2, right - left);
    ASSERT_EQ(l.shown, 2);
    EXPECT_EQ(l.width, 69);  // 141 of the bar's pixels for two, as at scale 1 on 1024
    auto pixel = [&](int bx, int by) {
        const QImage img = Grab(x, x.Root(), QRect(2 * bx, g.y() + 2 * by, 1, 1));
        return img.isNull() ? QColor() : img.pixelColor(0, 0);
    };
    const QColor want[] = {QColor(0, 0, 255), QColor(255, 255, 0)};
    for (int i = 0; i < 2; ++i) {
        const int bx = left + l.lefts[size_t(i)];
        EXPECT_TRUE(WaitFor([&] { return pixel(bx + 12, 1 + 11) == want[i]; }))
            << i << " " << pixel(bx + 12, 1 + 11).name().toStdString();
        // The button ends where the layout says, in screen pixels twice its own.
        const QColor inside = pixel(bx + l.width - 4, 1 + 19);
        EXPECT_TRUE(inside == kFace || inside == kPressed) << inside.name().toStdString();
    }
    // The date is where it was: nothing of the list left of its right edge.
    EXPECT_NE(pixel(left - 2, 12), want[0]);
    shell.Stop();
}

TEST_F(TaskListX11, TheHiveSwitchLeavesTheBandEmpty) {
    Start("\"TaskList\"=dword:00000000\n");
    auto a = Open(100, 100, "A", "ff0000");
    ASSERT_TRUE(Shows([&] { return x_.ActiveWindow() == a->Id(); }));
    // What the bar shows there stays its own face, whatever the windows do.
    SetName(a->Id(), "MMMMMMMM");
    auto plain = [&] {
        const QImage band = Grab(x_, x_.Root(), Band());
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                if ((band.pixel(x, y) & 0xffffff) != (kFace.rgb() & 0xffffff)) return false;
        return true;
    };
    EXPECT_TRUE(plain());
    EXPECT_FALSE(WaitFor([&] { return !plain(); }, 1000));
}

}  // namespace
}  // namespace zem::x11
