// The system tray on a real X server: status icons of other programs dock
// at the bar's right end, are painted in their slot, take clicks, close up
// when one leaves; a balloon message shows; a tray that another program
// already serves is left to it.
#include "x11/X11Harness.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace zem::x11 {
namespace {

// The lines a helper wrote to its log so far.
QStringList LinesOf(const QString& log) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// One icon program, ended with the object.
class TrayIcon {
public:
    TrayIcon(const QString& log, const QStringList& extra = {}) : log_(log) {
        proc_.start(ZEMBREL_TRAY_ICON, QStringList{log} + extra);
        proc_.waitForStarted();
    }
    ~TrayIcon() { End(); }
    void End() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.kill();
        proc_.waitForFinished();
    }
    QStringList Lines() const { return LinesOf(log_); }
    // The number after a line's word ("window 123").
    std::uint32_t Value(const QString& word) const {
        for (const QString& l : Lines())
            if (l.startsWith(word + ' ')) return l.mid(word.size() + 1).toUInt();
        return 0;
    }
    bool Has(const QString& line) const { return Lines().contains(line); }

private:
    QString log_;
    QProcess proc_;
};

bool Exists(Xcb& x, xcb_window_t w) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(x.Conn(), xcb_get_geometry(x.Conn(), w), nullptr), &std::free);
    return g != nullptr;
}

int Depth(Xcb& x, xcb_window_t w) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(x.Conn(), xcb_get_geometry(x.Conn(), w), nullptr), &std::free);
    return g ? g->depth : 0;
}

xcb_window_t TrayOwner(Xcb& x) {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> r(
        xcb_get_selection_owner_reply(x.Conn(), xcb_get_selection_owner(x.Conn(), x.Atom("_NET_SYSTEM_TRAY_S0")),
                                      nullptr),
        &std::free);
    return r ? r->owner : 0;
}

// At scale 1 and 2 (screen pixels): two icons dock side by side at the bar's
// right end, a slot as high as the bar's inside; the first is painted in its
// own colour and sees a click; when it ends, its slot goes and the bar
// shows there again.
TEST(TrayX11, IconsDockArePaintedClickedAndLeave) {
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        Shell shell;
        ASSERT_TRUE(shell.Start({{"QT_SCALE_FACTOR", scale}}));
        Xcb x;
        const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
        ASSERT_TRUE(WaitFor([&] { return TrayOwner(x) != 0; }));
        // A second tray manager finds the selection taken, by the shell.
        EXPECT_EQ(x.StringProperty(TrayOwner(x), "WM_NAME"), "zembrel tray");
        const int slot = 23 * QString(scale).toInt();

        QTemporaryDir logs;
        TrayIcon red(logs.path() + "/red.log", {"--color", "ff0000"});
        ASSERT_TRUE(WaitFor([&] { return red.Value("embedded") != 0; })) << red.Lines().join('|').toStdString();
        TrayIcon blue(logs.path() + "/blue.log", {"--color", "0000ff"});
        ASSERT_TRUE(WaitFor([&] { return blue.Value("embedded") != 0; }));
        const xcb_window_t redWindow = red.Value("window"), blueWindow = blue.Value("window");
        const xcb_window_t redSlot = red.Value("embedded");

        ASSERT_TRUE(WaitFor([&] { return x.Viewable(redWindow) && x.Viewable(blueWindow); }));
        const QRect barRect = x.RootGeometry(bar);
        const QRect r = x.RootGeometry(redWindow), b = x.RootGeometry(blueWindow);
        EXPECT_EQ(r.size(), QSize(slot, slot));
        EXPECT_EQ(b.size(), QSize(slot, slot));
        EXPECT_EQ(b.left(), r.right() + 1);  // in the order they came
        const int border = (barRect.height() - slot) / 2;
        EXPECT_EQ(r.top(), barRect.top() + border);  // inside the bar's border
        // At the bar's right end, as far as the screen shows it, never left
        // of the date (13215 twips); at scale 2 on this screen the date
        // itself lies past the screen's edge.
        const int dateRight = barRect.left() + border + 881 * QString(scale).toInt();
        const int right = std::min(barRect.right() - border, int(x.RootGeometry(x.Root()).width()) - 1);
        EXPECT_EQ(b.right(), std::max(right, dateRight + 2 * slot - 1));
        if (b.right() >= x.RootGeometry(x.Root()).width()) continue;

        const QImage red1 = Grab(x, redWindow, QRect(slot / 2, slot / 2, 1, 1));
        ASSERT_FALSE(red1.isNull());
        EXPECT_EQ(QColor(red1.pixel(0, 0)), QColor(255, 0, 0));

        ClickAt(r.center().x(), r.center().y());
        EXPECT_TRUE(WaitFor([&] { return red.Has("press 1"); })) << red.Lines().join('|').toStdString();

        // The tray keeps to the bar's right end: the blue icon stays where it
        // was and the red one's slot is bar again.
        red.End();
        EXPECT_TRUE(WaitFor([&] { return !Exists(x, redSlot); })) << "the slot stays";
        EXPECT_EQ(x.RootGeometry(blueWindow), b);
        EXPECT_TRUE(WaitFor([&] {
            const QImage at = Grab(x, x.Root(), QRect(r.center(), QSize(1, 1)));
            return !at.isNull() && QColor(at.pixel(0, 0)) == QColor(0xc0, 0xc0, 0xff);
        })) << "the bar's colour where the red icon was";
    }
}

// An icon with alpha draws on the bar's colour: its transparent half shows
// the bar, its opaque half its own colour.
TEST(TrayX11, AnIconWithAlphaDrawsOnTheBarsColour) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    Xcb x;
    ASSERT_TRUE(WaitFor([&] { return TrayOwner(x) != 0; }));
    QTemporaryDir logs;
    TrayIcon icon(logs.path() + "/argb.log", {"--color", "0000ff", "--argb", "1"});
    ASSERT_TRUE(WaitFor([&] { return icon.Value("embedded") != 0; })) << icon.Lines().join('|').toStdString();
    const xcb_window_t w = icon.Value("window");
    ASSERT_TRUE(WaitFor([&] { return x.Viewable(w); }));
    const QRect r = x.RootGeometry(w);
    const QPoint left(r.left() + r.width() / 4, r.center().y()), right(r.right() - r.width() / 4, r.center().y());
    auto at = [&](QPoint p) {
        const QImage i = Grab(x, x.Root(), QRect(p, QSize(1, 1)));
        return i.isNull() ? QColor() : QColor(i.pixel(0, 0));
    };
    EXPECT_TRUE(WaitFor([&] { return at(right) == QColor(0, 0, 0xff) && at(left) == QColor(0xc0, 0xc0, 0xff); }))
        << at(left).name().toStdString() << " " << at(right).name().toStdString();
}

// A real program's status icon (GTK 3's, through the system's Python), made
// from a picture whose left half is transparent and right half opaque green:
// docked in a slot of the bar, drawn there (the green right of the slot's
// middle, the bar's colour left of it, where the icon is transparent), and
// its clicks reach it. At scale 1 and 2, and on a server without Composite,
// where the icons take the screen's own visual and GTK draws them on a
// parent-relative background.
TEST(TrayX11, AGtkStatusIconIsDrawnInItsSlotAndTakesClicks) {
    struct Case {
        const char* name;
        int scale, width, height;
        QStringList serverOptions;
        int depth;  // the icon's: the tray's 32-bit visual, or the screen's own
    };
    const Case cases[] = {
        {"scale 1", 1, 1024, 768, {}, 32},
        {"scale 2", 2, 2048, 1536, {}, 32},
        {"no Composite", 1, 1024, 768, {"-extension", "Composite"}, 24},
    };
    QTemporaryDir files;
    const QString picture = files.path() + "/half.png";
    QImage half(64, 64, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 64; ++y)
        for (int col = 32; col < 64; ++col) half.setPixel(col, y, qRgba(0, 0xc0, 0, 0xff));
    ASSERT_TRUE(half.save(picture));
    const QColor green(0, 0xc0, 0), bar(0xc0, 0xc0, 0xff);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnDisplay display(c.width, c.height, QString(), true, c.serverOptions);  // $DISPLAY names it
        ASSERT_TRUE(display.Ok());
        Xcb x(display.Name());
        Shell shell;
        ASSERT_TRUE(shell.Start({{"DISPLAY", display.Name()}, {"QT_SCALE_FACTOR", QString::number(c.scale)}}));
        ASSERT_TRUE(WaitFor([&] { return TrayOwner(x) != 0; }));
        const QString log = files.path() + "/gtk-" + QString::number(&c - cases) + ".log";
        QProcess gtk;
        gtk.start("/usr/bin/python3", {ZEMBREL_GTK_STATUS_ICON, log, "--file", picture});
        ASSERT_TRUE(gtk.waitForStarted());
        xcb_window_t w = 0;
        ASSERT_TRUE(WaitFor([&] {
            const QStringList lines = LinesOf(log);
            for (const QString& l : lines)
                if (l.startsWith("embedded ")) w = l.mid(9).toUInt();
            return w != 0 || !lines.filter("unavailable ").isEmpty();
        }, 10000)) << LinesOf(log).join('|').toStdString() << gtk.readAllStandardError().constData();
        if (w == 0) GTEST_SKIP() << "GTK 3 cannot start: " << LinesOf(log).join('|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return x.Viewable(w); }));
        const int slot = 23 * c.scale;
        const QRect r = x.RootGeometry(w);
        EXPECT_EQ(r.size(), QSize(slot, slot));
        EXPECT_EQ(r.top(), c.scale);
        EXPECT_EQ(Depth(x, w), c.depth);

        // The slot's middle row, as the screen shows it.
        const int middle = r.left() + slot / 2;
        auto row = [&] {
            const QImage line = Grab(x, x.Root(), QRect(r.left(), r.center().y(), slot, 1));
            std::vector<QColor> out;
            for (int col = 0; !line.isNull() && col < line.width(); ++col) out.emplace_back(line.pixel(col, 0));
            return out;
        };
        auto drawn = [&] {
            const std::vector<QColor> line = row();
            if (int(line.size()) != slot) return false;
            int greens = 0;
            for (int col = 0; col < slot; ++col) {
                const int at = r.left() + col;
                if (line[col] == green) ++greens;
                if (at <= middle - 2 && line[col] != bar) return false;  // transparent: the bar shows
                if (at >= middle + 2 && at < middle + slot / 4 && line[col] != green) return false;
            }
            return greens >= slot / 4;
        };
        EXPECT_TRUE(WaitFor(drawn)) << [&] {
            QStringList names;
            for (const QColor& p : row()) names << p.name();
            return names.join(' ').toStdString();
        }();

        ClickAt(r.center().x(), r.center().y());
        EXPECT_TRUE(WaitFor([&] { return LinesOf(log).contains("activate"); })) << LinesOf(log).join('|').toStdString();
        Xdo({"mousemove", QString::number(r.center().x()), QString::number(r.center().y()), "click", "3"});
        EXPECT_TRUE(WaitFor([&] { return LinesOf(log).contains("popup 3"); })) << LinesOf(log).join('|').toStdString();
        gtk.kill();
        gtk.waitForFinished();
    }
}

// Mini mode unloads the bar: the icon goes back to the root, unmapped, and
// docks again with the bar that comes back.
TEST(TrayX11, IconsWaitThroughMiniModeAndComeBack) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    Xcb x;
    ASSERT_TRUE(WaitFor([&] { return TrayOwner(x) != 0; }));
    QTemporaryDir logs;
    TrayIcon icon(logs.path() + "/icon.log");
    ASSERT_TRUE(WaitFor([&] { return icon.Value("embedded") != 0; }));
    const xcb_window_t w = icon.Value("window");

    ClickAt(930, 12, 2);  // the empty part of the bar
    xcb_window_t mini = 0;
    ASSERT_TRUE(WaitFor([&] { return (mini = x.MappedForm(shell.Pid(), "MainMini")) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return icon.Has("parent " + QString::number(x.Root())); }))
        << icon.Lines().join('|').toStdString();
    EXPECT_FALSE(x.Viewable(w));
    EXPECT_TRUE(WaitFor([&] { return TrayOwner(x) == 0; })) << "the tray is given up";

    const QRect at = x.RootGeometry(mini);
    ClickAt(at.x() + 24, at.y() + 3);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(shell.Pid(), "MainForm") != 0; }));
    EXPECT_TRUE(WaitFor([&] { return icon.Lines().filter("embedded ").size() == 2 && x.Viewable(w); }))
        << icon.Lines().join('|').toStdString();
    EXPECT_TRUE(shell.Running());
}

TEST(TrayX11, ABalloonMessageShowsAsANote) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    Xcb x;
    ASSERT_TRUE(WaitFor([&] { return TrayOwner(x) != 0; }));
    QTemporaryDir logs;
    TrayIcon icon(logs.path() + "/icon.log", {"--balloon", "Updates are ready to install"});
    ASSERT_TRUE(WaitFor([&] { return icon.Value("embedded") != 0; }));
    EXPECT_TRUE(WaitFor([&] {
        for (xcb_window_t w : x.WindowsOfPid(shell.Pid())) {
            const auto types = x.AtomNames(w, "_NET_WM_WINDOW_TYPE");
            if (!types.empty() && types.front() == "_NET_WM_WINDOW_TYPE_TOOLTIP" && x.Viewable(w)) return true;
        }
        return false;
    }));
}

// Another program serves the tray already: the shell leaves it alone and
// says so once.
TEST(TrayX11, ATrayAlreadyServedIsLeftToItsOwner) {
    Xcb x;
    const xcb_window_t other = xcb_generate_id(x.Conn());
    xcb_create_window(x.Conn(), XCB_COPY_FROM_PARENT, other, x.Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(x.Conn(), other, x.Atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
    xcb_flush(x.Conn());
    ASSERT_EQ(TrayOwner(x), other);

    Shell shell;
    shell.stderrPath = shell.Home() + "/stderr.log";
    ASSERT_TRUE(shell.Start());
    auto said = [&] {
        QFile f(shell.stderrPath);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("another system tray serves screen 0");
    };
    EXPECT_TRUE(WaitFor(said));
    EXPECT_EQ(TrayOwner(x), other);
    xcb_destroy_window(x.Conn(), other);
    xcb_flush(x.Conn());
}

// A session bus of the test's own.
class SessionBus {
public:
    SessionBus() {
        proc_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (proc_.waitForReadyRead(5000)) address_ = QString::fromUtf8(proc_.readLine()).trimmed();
    }
    ~SessionBus() {
        proc_.kill();
        proc_.waitForFinished();
    }
    const QString& Address() const { return address_; }

private:
    QProcess proc_;
    QString address_;
};

// A StatusNotifierItem program on that bus, told what to do on its input.
class SniItem {
public:
    SniItem(const QString& log, const QString& bus) : log_(log) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
        proc_.setProcessEnvironment(env);
        proc_.start(ZEMBREL_SNI_ITEM, {log});
        proc_.waitForStarted();
    }
    ~SniItem() { End(); }
    void Tell(const QByteArray& line) {
        proc_.write(line + '\n');
        proc_.waitForBytesWritten();
    }
    void End() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.kill();
        proc_.waitForFinished();
    }
    QStringList Lines() const { return LinesOf(log_); }
    bool Said(const QString& start) const {
        for (const QString& l : Lines())
            if (l.startsWith(start)) return true;
        return false;
    }

private:
    QString log_;
    QProcess proc_;
};

QColor ScreenAt(Xcb& x, QPoint p) {
    const QImage at = Grab(x, x.Root(), QRect(p, QSize(1, 1)));
    return at.isNull() ? QColor() : QColor(at.pixel(0, 0));
}

// An item registers and shows its icon at the bar's right end; a left click
// reaches Activate; its status shows the attention icon and hides it; a
// right click opens its menu, whose chosen entry reaches it as a click; when
// it leaves the bus its slot goes.
TEST(TrayX11, AStatusNotifierItemShowsTakesClicksAndItsMenuAndLeaves) {
    SessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    Shell shell;
    ASSERT_TRUE(shell.Start({{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}}));
    Xcb x;
    ASSERT_TRUE(WaitFor([&] { return TrayOwner(x) != 0; }));
    QTemporaryDir logs;
    SniItem item(logs.path() + "/sni.log", bus.Address());
    ASSERT_TRUE(WaitFor([&] { return item.Said("registered"); }, 10000)) << item.Lines().join('|').toStdString();

    // The last slot of the bar: its inside ends one border pixel before the
    // screen's edge.
    const QPoint slot(1023 - 11, 12);
    const QColor green(0, 0xc0, 0), red(0xff, 0, 0), bar(0xc0, 0xc0, 0xff);
    ASSERT_TRUE(WaitFor([&] { return ScreenAt(x, slot) == green; })) << ScreenAt(x, slot).name().toStdString();

    ClickAt(slot.x(), slot.y());
    EXPECT_TRUE(WaitFor([&] { return item.Said("Activate "); })) << item.Lines().join('|').toStdString();

    item.Tell("status NeedsAttention");
    EXPECT_TRUE(WaitFor([&] { return ScreenAt(x, slot) == red; })) << ScreenAt(x, slot).name().toStdString();
    item.Tell("status Passive");
    EXPECT_TRUE(WaitFor([&] { return ScreenAt(x, slot) == bar; })) << ScreenAt(x, slot).name().toStdString();
    item.Tell("status Active");
    EXPECT_TRUE(WaitFor([&] { return ScreenAt(x, slot) == green; })) << ScreenAt(x, slot).name().toStdString();

    Xdo({"mousemove", QString::number(slot.x()), QString::number(slot.y()), "click", "3"});
    // The menu: a popup of the shell's own, below the bar.
    xcb_window_t menu = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (xcb_window_t w : x.WindowsOfPid(shell.Pid()))
            if (x.OverrideRedirect(w) && x.Viewable(w) && x.RootGeometry(w).top() >= 25) {
                menu = w;
                return true;
            }
        return false;
    })) << item.Lines().join('|').toStdString();
    EXPECT_TRUE(item.Said("GetLayout"));
    // The last entry, "Quit", lies at the menu's foot.
    const QRect m = x.RootGeometry(menu);
    ClickAt(m.x() + m.width() / 2, m.bottom() - 6);
    EXPECT_TRUE(WaitFor([&] { return item.Said("Event 6 clicked"); })) << item.Lines().join('|').toStdString();

    item.End();
    EXPECT_TRUE(WaitFor([&] { return ScreenAt(x, slot) == bar; })) << ScreenAt(x, slot).name().toStdString();
    EXPECT_TRUE(shell.Running());
}

}  // namespace
}  // namespace zem::x11
