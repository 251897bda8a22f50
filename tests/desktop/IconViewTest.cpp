// The icon view builder: what a build shows and asks for, its state while it
// runs, files without an icon, and builds started from inside its yields.
#include "desktop/DesktopTestKit.h"

#include <QTimer>

#include <chrono>
#include <thread>

namespace zem::test {
namespace {

constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// The picture each item shows, by its colour at (5, 5) of the buffer.
std::vector<QRgb> ItemColours(QuickDesktop& d) {
    std::vector<QRgb> out;
    for (int i = 1; i <= d.Desktopfile.ItemCount(); ++i)
        out.push_back(PixelOf(d.imgFiles.Picture(d.Desktopfile.Item(i).icon)));
    return out;
}

TEST_F(DesktopTest, ABuildAsksForEachFilesIconByItsFullPath) {
    struct Case {
        const char* name;
        QString folder;
        QStringList files;
        QStringList asked;
    } cases[] = {
        {"a root: no second backslash", "C:\\", {"A.TXT", "b.exe"}, {"C:\\A.TXT", "C:\\b.exe"}},
        {"below a root: one backslash added", "C:\\WINDOWS", {"A.TXT"}, {"C:\\WINDOWS\\A.TXT"}},
        {"an empty folder", "C:\\EMPTY", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell s;
        s.files.AddFolder(c.folder);
        s.files.AddFiles(c.folder, c.files);
        s.registry.PutString("DesktopPath", c.folder);
        StartBarOn(s, 0);
        QuickDesktop& d = s.forms.Get<QuickDesktop>();
        d.Show();
        s.icons.asked.clear();
        d.FillIconView();
        EXPECT_EQ(QStringList(s.icons.asked.begin(), s.icons.asked.end()), c.asked);
        EXPECT_EQ(ItemTexts(d.Desktopfile), c.files);
        EXPECT_EQ(d.imgFiles.Count(), c.files.size());
        for (int i = 1; i <= d.Desktopfile.ItemCount(); ++i) {
            EXPECT_EQ(d.Desktopfile.Item(i).icon, i);
            EXPECT_EQ(d.Desktopfile.Item(i).smallIcon, i);
        }
        EXPECT_EQ(d.Desktopfile.Icons(), &d.imgFiles);
        EXPECT_EQ(d.fStatB.SimpleText(), "");
        EXPECT_EQ(d.MousePointer(), 0);
        s.Settle();
    }
}

TEST_F(DesktopTest, AFileWithoutAnIconGetsABlankPictureAndTheOthersKeepTheirOwn) {
    shell.files.AddFiles("C:\\DOCS", {"A.TXT", "B.XYZ", "C.EXE", "D.TXT", "E", "F.DOC"});
    SetDesktopPath("C:\\DOCS");
    QuickDesktop& d = Open();
    ASSERT_EQ(ItemTexts(d.Desktopfile), (QStringList{"A.TXT", "B.XYZ", "C.EXE", "D.TXT", "E",
                                                     "F.DOC"}));
    EXPECT_EQ(ItemColours(d), (std::vector<QRgb>{kRed, kWhite, kBlue, kRed, kWhite, kGreen}));
    // Every picture is the buffer: 540 twips square, the icon at its top left.
    for (int k = 1; k <= d.imgFiles.Count(); ++k) {
        EXPECT_EQ(d.imgFiles.Picture(k).size(), QSize(36, 36));
        EXPECT_EQ(PixelOf(d.imgFiles.Picture(k), QPoint(34, 34)), kWhite) << "background around";
    }
    // A blank picture is blank all over.
    const QImage blank = d.imgFiles.Picture(2).toImage();
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) ASSERT_EQ(blank.pixel(x, y) & 0xFFFFFF, kWhite);
    // Files of one type share one picture.
    EXPECT_EQ(d.imgFiles.Picture(1).cacheKey(), d.imgFiles.Picture(4).cacheKey());
    EXPECT_NE(d.imgFiles.Picture(1).cacheKey(), d.imgFiles.Picture(3).cacheKey());
}

TEST_F(DesktopTest, AFailingIconLookupIsPassedOverFileByFile) {
    shell.files.AddFiles("C:\\DOCS", {"A.TXT", "B.TXT"});
    SetDesktopPath("C:\\DOCS");
    QuickDesktop& d = Open();
    shell.icons.failAll = true;
    d.FillIconView();
    EXPECT_EQ(ItemTexts(d.Desktopfile), (QStringList{"A.TXT", "B.TXT"}));
    EXPECT_EQ(ItemColours(d), (std::vector<QRgb>{kWhite, kWhite}));
    EXPECT_EQ(d.fStatB.SimpleText(), "");
    EXPECT_EQ(d.MousePointer(), 0);
    EXPECT_TRUE(shell.messages.shown.empty());
}

TEST_F(DesktopTest, WhileItBuildsTheViewIsUnboundAndTheStatusNamesTheFolder) {
    shell.files.AddFiles("C:\\DOCS", {"A.TXT", "B.TXT"});
    SetDesktopPath("C:\\DOCS");
    QuickDesktop& d = Open();
    d.fStatB.SetSimpleText("old");
    struct Seen {
        QString status;
        int pointer, items;
        ImageList* icons;
        bool painted;
    };
    std::vector<Seen> seen;
    shell.icons.whileAsked = [&](const QString&) {
        seen.push_back({d.fStatB.SimpleText(), d.MousePointer(), d.Desktopfile.ItemCount(),
                        d.Desktopfile.Icons(), false});
    };
    d.FillIconView();
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.status, "Retrieving files in folder: C:\\DOCS");
        EXPECT_EQ(s.pointer, 11);
        EXPECT_EQ(s.items, 0);
        EXPECT_EQ(s.icons, nullptr);
    }
    EXPECT_EQ(d.fStatB.SimpleText(), "");
    EXPECT_EQ(d.MousePointer(), 0);
    EXPECT_EQ(ItemTexts(d.Desktopfile), (QStringList{"A.TXT", "B.TXT"}));
}

// Yields poll the window system at most once a millisecond; queued calls
// and repaints asked for by the build itself run at every yield.
TEST_F(DesktopTest, TheWindowRepaintsAndQueuedCallsRunDuringABuild) {
    shell.files.AddFiles("C:\\DOCS", {"A.TXT", "B.TXT", "C.TXT"});
    SetDesktopPath("C:\\DOCS");
    QuickDesktop& d = Open();
    int paintsDuringBuild = 0;
    struct PaintCounter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*n;
            return false;
        }
    } counter;
    counter.n = &paintsDuringBuild;
    QStringList order;
    shell.icons.whileAsked = [&](const QString& path) {
        const QString name = path.section('\\', -1);
        order << name;
        if (name == "A.TXT") {
            // A queued call runs at the next yield, before the next file.
            QMetaObject::invokeMethod(qApp, [&] { order << "queued"; }, Qt::QueuedConnection);
            // A lookup that takes longer than the poll interval: the next
            // yield handles the window system, so the window repaints.
            d.fStatB.Widget()->installEventFilter(&counter);
            d.fStatB.Widget()->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    d.FillIconView();
    d.fStatB.Widget()->removeEventFilter(&counter);
    EXPECT_GE(paintsDuringBuild, 1);
    EXPECT_EQ(order, (QStringList{"A.TXT", "queued", "B.TXT", "C.TXT"}));
}

TEST_F(DesktopTest, SetStatusText) {
    QuickDesktop& d = Open();
    d.SetStatusText("x");
    EXPECT_EQ(d.fStatB.SimpleText(), "x");
    d.SetStatusText("x");
    EXPECT_EQ(d.fStatB.SimpleText(), "x");
    d.SetStatusText("");
    EXPECT_EQ(d.fStatB.SimpleText(), "");
    d.SetStatusText("y");
    d.SetStatusText();
    EXPECT_EQ(d.fStatB.SimpleText(), "");
}

// A handler that runs during one of the builder's yields opens another
// folder: the view ends with the files of the folder that was open when the
// last build began, each with its own picture.
TEST_F(DesktopTest, ABuildStartedFromInsideAYieldWins) {
    QStringList big;
    for (int i = 0; i < 40; ++i) big << QString("F%1.EXE").arg(i, 2, 10, QChar('0'));
    shell.files.AddFiles("C:\\BIG", big);
    shell.files.AddFiles("C:\\SMALL", {"A.TXT", "B.DOC", "C.TXT"});
    shell.files.AddFolder("C:\\EMPTY");
    SetDesktopPath("C:\\");
    struct Case {
        const char* name;
        int switchAt;  // the icon of the big folder after which the switch is posted
        QString to;
        QStringList items;
        std::vector<QRgb> colours;
    } cases[] = {
        {"at the first file", 0, "C:\\SMALL", {"A.TXT", "B.DOC", "C.TXT"}, {kRed, kGreen, kRed}},
        {"in the middle", 20, "C:\\SMALL", {"A.TXT", "B.DOC", "C.TXT"}, {kRed, kGreen, kRed}},
        {"at the last file", 39, "C:\\SMALL", {"A.TXT", "B.DOC", "C.TXT"}, {kRed, kGreen, kRed}},
        {"to an empty folder", 20, "C:\\EMPTY", {}, {}},
    };
    QuickDesktop& d = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.DesktopDir.SetPath("C:\\");
        int bigIcons = 0;
        bool posted = false;
        shell.icons.whileAsked = [&](const QString& path) {
            if (!path.startsWith("C:\\BIG\\")) return;
            if (bigIcons++ == c.switchAt && !posted) {
                posted = true;
                // Runs at the builder's next yield, as a user's double click would.
                QTimer::singleShot(0, d.Window(), [&] { d.DesktopDir.SetPath(c.to); });
            }
        };
        const int before = d.BuildsBegun();
        d.DesktopDir.SetPath("C:\\BIG");
        shell.icons.whileAsked = nullptr;
        EXPECT_TRUE(posted);
        EXPECT_EQ(d.BuildsBegun() - before, 2);
        EXPECT_LE(bigIcons, c.switchAt + 1) << "the first build stops at its next yield";
        EXPECT_EQ(d.DesktopDir.Path(), c.to);
        EXPECT_EQ(ItemTexts(d.Desktopfile), c.items);
        EXPECT_EQ(d.imgFiles.Count(), c.items.size());
        EXPECT_EQ(ItemColours(d), c.colours);
        EXPECT_EQ(d.Desktopfile.Icons(), &d.imgFiles);
        EXPECT_EQ(d.fStatB.SimpleText(), "");
        EXPECT_EQ(d.MousePointer(), 0);
        EXPECT_TRUE(shell.messages.shown.empty());
    }
}

// The window unloaded from inside a yield (the desktop switch unchecked while
// a big folder is read): the build ends there, nothing fails.
TEST_F(DesktopTest, UnloadingDuringABuildEndsIt) {
    QStringList big;
    for (int i = 0; i < 20; ++i) big << QString("F%1.TXT").arg(i);
    shell.files.AddFiles("C:\\BIG", big);
    QuickDesktop& d = Open();
    int asked = 0;
    shell.icons.whileAsked = [&](const QString&) {
        if (++asked == 3)
            QTimer::singleShot(0, bar->Window(), [&] {
                QTest::mouseClick(bar->DesktopSwitch.Widget(), Qt::LeftButton, {}, QPoint(6, 12));
            });
    };
    bar->DesktopSwitch.SetValue(1);
    d.DesktopDir.SetPath("C:\\BIG");
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(shell.forms.IsLoaded<QuickDesktop>());
    EXPECT_EQ(bar->DesktopSwitch.Value(), 0);
    EXPECT_TRUE(shell.messages.shown.empty());
}

}  // namespace
}  // namespace zem::test
