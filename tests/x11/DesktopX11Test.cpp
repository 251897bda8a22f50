// The desktop window on a real X server with a real window manager and a
// real mouse: the desktop switch shows it below or above the bar's side, its
// icon view shows a folder's files with their icons, a double click opens a
// file through its association, the filter box narrows the view, the Recycle
// Bin icon starts the file manager on the trash, and the switch unloads it.
#include "helpers/RecordLog.h"
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace zem::x11 {
namespace {

using test::ReadRecords;

// Pixels of an image that are not the list view's white background.
int Drawn(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

// The icon view's place in the window (1320, 0 twips) and its cells: 80 x 78
// pixels, the picture (36 pixels square) centred 4 pixels below a cell's top.
constexpr int kViewLeft = 88, kCellW = 80, kColumns = 6;
QRect PictureOf(int i) {
    return QRect(kViewLeft + (i % kColumns) * kCellW + 22, (i / kColumns) * 78 + 4, 36, 36);
}

class DesktopX11 : public ::testing::Test {
protected:
    DesktopX11() = default;
    // On an X server of its own of that size.
    DesktopX11(int width, int height) : display_(std::make_unique<OwnDisplay>(width, height)) {}
    void SetUp() override {
        if (display_) {
            ASSERT_TRUE(display_->Ok());
        }
        if (!x.Ok()) GTEST_SKIP() << "no X server";
    }
    QString DriveC() const { return shell.DataHome() + "/zembrel/drive_c"; }
    QString Log() const { return shell.Home() + "/record.log"; }
    // DesktopPath C:\DOCS with a few files of known types; the recorder as
    // the default text application and as EXPLORER.EXE.
    void Prepare(const QByteArray& extraSettings = QByteArray()) {
        const QString docs = DriveC() + "/DOCS";
        WriteText(docs + "/notes.txt", "some notes\n");
        WriteText(docs + "/other.txt", "more\n");
        WriteText(docs + "/page.html", "<html><body>x</body></html>\n");
        QImage pic(20, 20, QImage::Format_RGB32);
        pic.fill(Qt::red);
        QDir().mkpath(docs);
        ASSERT_TRUE(pic.save(docs + "/picture.png"));
        WriteText(docs + "/script.sh", "#!/bin/sh\n");
        const QByteArray rec = ZEMBREL_RECORDER;
        WriteText(shell.DataHome() + "/applications/zem-textrec.desktop",
                  "[Desktop Entry]\nType=Application\nName=Text recorder\nExec=" + rec + " " +
                      QFile::encodeName(Log()) + " %f\nMimeType=text/plain;\n");
        WriteText(shell.ConfigHome() + "/mimeapps.list",
                  "[Default Applications]\ntext/plain=zem-textrec.desktop\n");
        shell.WriteHive(
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"DesktopPath\"=\"C:\\\\DOCS\"\n" +
            extraSettings +
            "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App "
            "Paths\\EXPLORER.EXE]\n@=\"" + rec + " " + QFile::encodeName(Log()) + "\"\n");
    }
    xcb_window_t WaitDesktop() {
        xcb_window_t w = 0;
        WaitFor([&] { return (w = x.MappedForm(shell.Pid(), "QuickDesktop")) != 0; }, 8000);
        return w;
    }
    // The window's title (never shown: it has none) holds the current file.
    QString Caption(xcb_window_t w) { return x.StringProperty(w, "_NET_WM_NAME"); }
    void MouseTo(xcb_window_t w, QPoint p) {
        const QRect g = x.RootGeometry(w);
        Xdo({"mousemove", QString::number(g.x() + p.x()), QString::number(g.y() + p.y())});
    }
    void DoubleClickOn(xcb_window_t w, QPoint p) {
        const QRect g = x.RootGeometry(w);
        ClickAt(g.x() + p.x(), g.y() + p.y(), 2);
    }
    std::unique_ptr<OwnDisplay> display_;  // made before the connection below
    Xcb x;
    Shell shell;
};

TEST_F(DesktopX11, ShownBelowATopBarWithItsFilesAndIconsThenUnloaded) {
    Prepare();
    // Another client owns the clipboard; loading the desktop window empties it.
    const xcb_atom_t clipboard = x.Atom("CLIPBOARD");
    const xcb_window_t owner = xcb_generate_id(x.Conn());
    xcb_create_window(x.Conn(), XCB_COPY_FROM_PARENT, owner, x.Root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(x.Conn(), owner, clipboard, XCB_CURRENT_TIME);
    auto clipboardOwner = [&] {
        auto* r = xcb_get_selection_owner_reply(
            x.Conn(), xcb_get_selection_owner(x.Conn(), clipboard), nullptr);
        const xcb_window_t o = r ? r->owner : 0;
        free(r);
        return o;
    };
    ASSERT_EQ(clipboardOwner(), owner);
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(clipboardOwner(), owner) << "the bar alone leaves the clipboard";
    ClickAt(704, 12);
    const xcb_window_t w = WaitDesktop();
    ASSERT_NE(w, 0u) << "the switch shows the desktop window";
    // Below the bar: 385 twips, at the left edge, borderless, 11535 x 8775 twips.
    const QRect g = x.RootGeometry(w);
    EXPECT_EQ(g.topLeft(), QPoint(0, 26));
    EXPECT_EQ(g.size(), QSize(769, 585));
    EXPECT_TRUE(WaitFor([&] { return clipboardOwner() != owner; }))
        << "loading the window empties the clipboard";
    const auto states = x.AtomNames(w, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());

    // Five files, names in order, each with a drawn icon.
    const QStringList names = {"notes.txt", "other.txt", "page.html", "picture.png", "script.sh"};
    ASSERT_TRUE(WaitFor([&] { return Drawn(Grab(x, w, PictureOf(4))) > 0; }))
        << "the last file's icon is shown";
    for (int i = 0; i < names.size(); ++i) {
        const QImage icon = Grab(x, w, PictureOf(i));
        EXPECT_GT(Drawn(icon), 60) << names[i].toStdString() << ": an icon, not a blank picture";
        MouseTo(w, PictureOf(i).center());
        EXPECT_TRUE(WaitFor([&] { return Caption(w) == "C:\\DOCS\\" + names[i]; }, 3000))
            << names[i].toStdString() << " got " << Caption(w).toStdString();
    }
    EXPECT_EQ(Drawn(Grab(x, w, PictureOf(5))), 0) << "nothing after the last file";
    // Different types, different icons.
    EXPECT_NE(Grab(x, w, PictureOf(0)), Grab(x, w, PictureOf(3)));
    EXPECT_EQ(Grab(x, w, PictureOf(0)), Grab(x, w, PictureOf(1)));

    // A double click on a text file opens it with the default text application,
    // in the folder of the shell's executable.
    DoubleClickOn(w, PictureOf(0).center());
    ASSERT_TRUE(WaitFor([&] { return !ReadRecords(Log()).empty(); }, 8000)) << "nothing opened";
    const auto recs = ReadRecords(Log());
    ASSERT_EQ(recs.size(), 1u);
    ASSERT_EQ(recs[0].args.size(), 1);
    EXPECT_EQ(QFileInfo(recs[0].args[0]).canonicalFilePath(),
              QFileInfo(DriveC() + "/DOCS/notes.txt").canonicalFilePath());
    EXPECT_EQ(recs[0].cwd, QFileInfo(ZEMBREL_BINARY).canonicalPath());

    // Unchecking the switch unloads the window.
    ClickAt(704, 12);
    EXPECT_TRUE(WaitFor([&] { return x.MappedForm(shell.Pid(), "QuickDesktop") == 0; }));
    EXPECT_TRUE(shell.Running());
}

// The part of an image that is not the list view's white background.
QRect InkBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    return box;
}

class DesktopScaledX11 : public DesktopX11 {
protected:
    DesktopScaledX11() : DesktopX11(2048, 1536) {}
};

// At scale 2 a file's icon fills its picture's place (twice the pixels each
// way), drawn from the theme's larger image, not a small copy in a corner.
TEST_F(DesktopScaledX11, AtScale2TheIconsFillTheirPlaces) {
    Prepare();
    ASSERT_TRUE(shell.Start({{"QT_SCALE_FACTOR", "2"}}));
    ClickAt(2 * 704, 2 * 12);
    const xcb_window_t w = WaitDesktop();
    ASSERT_NE(w, 0u);
    auto scaled = [](const QRect& r) { return QRect(r.topLeft() * 2, r.size() * 2); };
    ASSERT_TRUE(WaitFor([&] { return Drawn(Grab(x, w, scaled(PictureOf(4)))) > 0; }));
    for (int i : {0, 3}) {
        const QRect ink = InkBox(Grab(x, w, scaled(PictureOf(i))));
        EXPECT_GE(ink.width(), 44) << i << ": " << ink.width() << " x " << ink.height();
        EXPECT_GE(ink.height(), 44) << i << ": " << ink.width() << " x " << ink.height();
        EXPECT_GE(ink.right(), 48) << i << ": reaches past the top-left quarter";
    }
}

TEST_F(DesktopX11, AtTheTopOfTheScreenWithTheBarAtTheBottom) {
    Prepare("\"Position\"=dword:00002a30\n");  // 10800 twips: the bar at 720 px
    ASSERT_TRUE(shell.Start());
    const xcb_window_t bar = x.MappedForm(shell.Pid(), "MainForm");
    ASSERT_NE(bar, 0u);
    const QRect b = x.RootGeometry(bar);
    ASSERT_GT(b.y(), 600);
    ClickAt(704, b.y() + 12);
    const xcb_window_t w = WaitDesktop();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(x.RootGeometry(w).topLeft(), QPoint(0, 0));
}

TEST_F(DesktopX11, ChoosingTxtLeavesOnlyTextFiles) {
    Prepare();
    ASSERT_TRUE(shell.Start());
    ClickAt(704, 12);
    const xcb_window_t w = WaitDesktop();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(WaitFor([&] { return Drawn(Grab(x, w, PictureOf(4))) > 0; }));
    // The filter box's drop-down: its arrow, then the seventh pattern.
    const QRect g = x.RootGeometry(w);
    ClickAt(g.x() + 624 + 120, g.y() + 24 + 10);
    ASSERT_TRUE(WaitFor([&] { return Popups(x, shell.Pid()) == 1; }, 3000)) << "the list opens";
    Xdo({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(WaitFor([&] { return Drawn(Grab(x, w, PictureOf(2))) == 0; }))
        << "only two files left";
    EXPECT_GT(Drawn(Grab(x, w, PictureOf(0))), 60);
    EXPECT_GT(Drawn(Grab(x, w, PictureOf(1))), 60);
    for (int i = 0; i < 2; ++i) {
        const QString name = i == 0 ? "notes.txt" : "other.txt";
        MouseTo(w, PictureOf(i).center());
        EXPECT_TRUE(WaitFor([&] { return Caption(w) == "C:\\DOCS\\" + name; }, 3000))
            << Caption(w).toStdString();
    }
    MouseTo(w, PictureOf(3).center());
    QThread::msleep(300);
    EXPECT_EQ(Caption(w), "C:\\DOCS\\other.txt") << "no item there";
}

// A file whose name is not UTF-8 (Latin-1 "caf\xe9") shows in the view and a
// double click runs it by the bytes it has on disk.
TEST_F(DesktopX11, AFileNamedInLatin1OpensWithItsOwnBytes) {
    const QByteArray folder = QFile::encodeName(DriveC()) + "/ODD";
    QDir().mkpath(QFile::decodeName(folder));
    const QByteArray file = folder + "/caf\xe9.sh";
    const QByteArray marker = QFile::encodeName(shell.Home()) + "/ran";
    {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
        ASSERT_GE(fd, 0);
        const QByteArray script = "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker + "'\n";
        ASSERT_EQ(::write(fd, script.constData(), size_t(script.size())), script.size());
        ::close(fd);
    }
    shell.WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"DesktopPath\"=\"C:\\\\ODD\"\n");
    ASSERT_TRUE(shell.Start());
    ClickAt(704, 12);
    const xcb_window_t w = WaitDesktop();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(WaitFor([&] { return Drawn(Grab(x, w, PictureOf(0))) > 60; })) << "its icon is shown";
    MouseTo(w, PictureOf(0).center());
    EXPECT_TRUE(WaitFor([&] { return Caption(w).startsWith("C:\\ODD\\caf"); }, 3000)) << Caption(w).toStdString();
    DoubleClickOn(w, PictureOf(0).center());
    QByteArray ran;
    WaitFor([&] {
        QFile f(QFile::decodeName(marker));
        return f.open(QIODevice::ReadOnly) && !(ran = f.readAll()).isEmpty();
    }, 8000);
    EXPECT_EQ(ran, file) << "the program run is the file itself";
    ::unlink(file.constData());  // Qt's own removal of the home could not name it
}

TEST_F(DesktopX11, DoubleClickingTheRecycleBinOpensTheTrash) {
    Prepare();
    QDir().mkpath(shell.DataHome() + "/Trash/files");
    ASSERT_TRUE(shell.Start());
    ClickAt(704, 12);
    const xcb_window_t w = WaitDesktop();
    ASSERT_NE(w, 0u);
    DoubleClickOn(w, QPoint(40, 96));  // RecPic: 360, 1200 twips, 32 pixels square
    ASSERT_TRUE(WaitFor([&] { return !ReadRecords(Log()).empty(); }, 8000));
    const auto recs = ReadRecords(Log());
    ASSERT_EQ(recs.size(), 1u);
    ASSERT_EQ(recs[0].args.size(), 1);
    EXPECT_EQ(recs[0].args[0], QFileInfo(shell.DataHome() + "/Trash/files").canonicalFilePath());
    EXPECT_TRUE(shell.Running());
}

TEST_F(DesktopX11, ByKeysTheIconViewSelectsEnterOpensTheLastFileAndTabReachesTheFixedIcons) {
    Prepare();
    ASSERT_TRUE(shell.Start());
    Xdo({"mousemove", "1000", "740"});
    ClickAt(704, 12);  // the desktop switch
    const xcb_window_t w = WaitDesktop();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == w; })) << "the window has the keys";
    Xdo({"mousemove", "1000", "740"});
    auto key = [](const char* k) {
        Xdo({"key", k});
        QThread::msleep(150);
    };
    key("Tab");        // on to the "R" button
    key("shift+Tab");  // back into the icon view
    key("End");
    EXPECT_TRUE(WaitFor([&] { return Caption(w) == "C:\\DOCS\\script.sh"; }))
        << "the last file is the current one: " << Caption(w).toStdString();
    key("Home");
    key("Right");
    EXPECT_TRUE(WaitFor([&] { return Caption(w) == "C:\\DOCS\\other.txt"; }));
    key("p");
    key("i");  // "pi": picture.png, not page.html
    EXPECT_TRUE(WaitFor([&] { return Caption(w) == "C:\\DOCS\\picture.png"; }));
    key("Home");
    key("Return");
    EXPECT_TRUE(WaitFor([&] {
        for (const test::Record& r : test::ReadRecords(Log()))
            if (r.args.size() == 1 && r.args[0].endsWith("/DOCS/notes.txt")) return true;
        return false;
    })) << "Enter opens the selected file as a double click does";

    // Backwards from the icon view past the six labels' last five to My
    // Computer, whose Enter starts it as its double click does.
    for (int i = 0; i < 6; ++i) key("shift+Tab");
    key("Return");
    EXPECT_TRUE(WaitFor([&] {
        for (const test::Record& r : test::ReadRecords(Log()))
            if (r.args.isEmpty()) return true;
        return false;
    })) << "My Computer's EXPLORER.EXE";
}

}  // namespace
}  // namespace zem::x11
