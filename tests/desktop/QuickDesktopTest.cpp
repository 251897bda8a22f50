// The desktop window: its loading (place, folder, drive, filter), the
// caption toggle, the click and hover rules, the unload, and the pure rules
// it is built on.
#include "desktop/DesktopTestKit.h"
#include "helpers/CapturedStderr.h"
#include "startmenu/MainMenu.h"

namespace zem::test {
namespace {

// The desktop window is tested at two levels: plain tests call its rule functions directly, while
// the others load the window on a fake shell and send it mouse events. Folders and settings go
// into the fakes before the window is loaded, because loading is what reads them. In the
// DesktopTest cases Open() also stores the window in desk, which helpers such as HoverItem and
// ClickDirEntry work on. Results are read from the window's controls, from the bar it reports to,
// and from counters such as BuildsBegun() and fileListings, which show whether a folder was read
// again.
TEST(DesktopRules, TopForTheBarsSide) {
    // Below 3000 the window sits 385 under the bar's top, so 2999 gives 3384; above 3000 it goes
    // to 0. Exactly 3000 gives no value, and the load table shows the window then keeping its
    // design top of -210.
    const std::pair<float, std::optional<float>> cases[] = {
        {0, 385.f}, {2999, 3384.f}, {3000, std::nullopt}, {3001, 0.f}, {6000, 0.f}};
    for (auto [bar, top] : cases) EXPECT_EQ(DesktopTopFor(bar), top) << bar;
}

TEST(DesktopRules, ThePatterns) {
    const QStringList& p = DesktopPatterns();
    // Fatal on purpose: front() and back() below need a list that is not empty.
    ASSERT_EQ(p.size(), 29);
    EXPECT_EQ(p.front(), "*.*");
    EXPECT_EQ(p.back(), "*.FRM");
    // The joined text fixes the order as well as the contents. ChoosePattern sends a pattern's
    // index in this list as the filter box's index, so both must stay in the same order.
    EXPECT_EQ(p.join(' '),
              "*.* *.EXE *.COM *.BAT *.LNK *.PIF *.TXT *.DOC *.RTF *.HTM *.HLP *.BMP *.GIF "
              "*.JPG *.JPEG *.AVI *.MPG *.MPEG *.WAV *.MP3 *.MID *.DRV *.DLL *.SYS *.TTF *.ICO "
              "*.CUR *.VBP *.FRM");
}

TEST(DesktopRules, FolderPrefix) {
    // A root already ends in a backslash and comes back unchanged; a second one would appear in
    // each path built from the prefix.
    EXPECT_EQ(FolderPrefix("C:\\"), "C:\\");
    EXPECT_EQ(FolderPrefix("C:\\WINDOWS"), "C:\\WINDOWS\\");
}

TEST(DesktopRules, LabelToggle) {
    EXPECT_EQ(ToggledLabelColor(kLabelPlain), kLabelHighlighted);
    EXPECT_EQ(ToggledLabelColor(kLabelHighlighted), kLabelPlain);
    // A colour that is neither of the two label colours is returned as it came, so toggling it has
    // no effect.
    EXPECT_EQ(ToggledLabelColor(0x00FF00FF), 0x00FF00FFu);
}

// ------------------------------------------------------------------ loading

TEST(DesktopLoad, PlacesTheWindowByTheBarAndOpensDesktopPath) {
    // One row is one complete start of the program. A row that leaves line out expects nothing at
    // all on stderr, so a stray warning fails it too.
    struct Case {
        const char* name;
        float barTop;
        QString desktopPath;  // null: no setting
        float top;
        QString folder;
        QStringList items;
        QString line = QString();  // on stderr; none when empty
    } cases[] = {
        {"bar at the top, DesktopPath on C:", 0, "C:\\DOCS", 385, "C:\\DOCS",
         {"a.exe", "NOTES.TXT"}},
        {"bar at the bottom, any spelling", 6000, "c:\\docs", 0, "C:\\DOCS",
         {"a.exe", "NOTES.TXT"}},
        {"bar at exactly 3000: the design top", 3000, "C:\\DOCS", -210, "C:\\DOCS",
         {"a.exe", "NOTES.TXT"}},
        {"no DesktopPath: drive C's current folder", 0, QString(), 385, "C:\\", {"ROOT.TXT"}},
        {"DesktopPath names no folder", 0, "C:\\GONE", 385, "C:\\", {"ROOT.TXT"},
         "zembrel: cannot show the desktop folder \"C:\\GONE\" (the setting DesktopPath): "
         "Path not found; showing C:\\ instead\n"},
        {"DesktopPath a folder that cannot be read", 0, "C:\\LOCKED", 385, "C:\\", {"ROOT.TXT"},
         "zembrel: cannot show the desktop folder \"C:\\LOCKED\" (the setting DesktopPath): "
         "Path/File access error; showing C:\\ instead\n"},
        {"DesktopPath on another drive", 0, "D:\\PICS", 385, "D:\\PICS", {"x.gif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own shell, since the bar's place and DesktopPath are taken up when
        // the window loads and a loaded window would not read them again.
        FakeShell s;
        s.files.AddFiles("C:\\", {"ROOT.TXT"});
        s.files.AddFiles("C:\\DOCS", {"NOTES.TXT", "a.exe"});
        s.files.AddDrive('D', "data");
        s.files.AddFiles("D:\\PICS", {"x.gif"});
        s.files.AddFiles("C:\\LOCKED", {"SECRET.TXT"});
        // The folder exists and holds a file, but reading it fails. That separates "Path/File
        // access error" from the "Path not found" of a folder that was never added.
        s.files.unreadable << "C:\\LOCKED";
        // Tests for null, not for empty: the row with QString() must leave the setting out of the
        // registry altogether.
        if (!c.desktopPath.isNull()) s.registry.PutString("DesktopPath", c.desktopPath);
        StartBarOn(s, c.barTop);
        QuickDesktop* shown = nullptr;
        // Getting the form and showing it both happen inside the capture, so a warning from either
        // step is caught. The pointer carries the window out of the lambda for the checks below.
        EXPECT_EQ(CapturedStderr([&] {
                      shown = &s.forms.Get<QuickDesktop>();
                      shown->Show();
                  }),
                  c.line);
        QuickDesktop& d = *shown;
        EXPECT_EQ(d.Left(), 0.f);
        EXPECT_EQ(d.Top(), c.top);
        // The path comes back in the file system's own spelling: the setting c:\docs is reported
        // as C:\DOCS. The hidden file list must follow the folder box to the same folder.
        EXPECT_EQ(d.DesktopDir.Path(), c.folder);
        EXPECT_EQ(d.filList.Path(), c.folder);
        EXPECT_EQ(d.DesktopDrive.Drive(), "c: [drive_c]") << "the drive box stays on C:";
        // Items are sorted without regard to case: a.exe comes before NOTES.TXT although it was
        // added second, and a plain character comparison would put the capital N first.
        EXPECT_EQ(ItemTexts(d.Desktopfile), c.items);
        EXPECT_EQ(d.imgFiles.Count(), c.items.size());
        EXPECT_EQ(d.Desktopfile.Icons(), &d.imgFiles);
        EXPECT_EQ(d.Desktopfile.SmallIcons(), &d.imgFiles);
        EXPECT_EQ(d.cboExtension.Text(), "*.*");
        EXPECT_EQ(d.cboExtension.ListCount(), 29);
        EXPECT_EQ(d.fStatB.SimpleText(), "");
        EXPECT_EQ(d.Caption(), "");
        EXPECT_EQ(d.MousePointer(), 0);
        EXPECT_EQ(s.forms.ScreenMousePointer(), 0);
        EXPECT_GE(s.clipboard.empties, 1) << "the filter's choice on load empties it";
        EXPECT_TRUE(s.messages.shown.empty());
        EXPECT_EQ(s.windows.skipTaskbar.size(), 1u) << "not in the task list";
        // The hidden label counts what the view held after the first build:
        // the folder the file list started in, drive C's current folder.
        EXPECT_EQ(d.lblFilesCount.Caption(), "Files in directory C:\\: 1");
        s.Settle();
    }
}

TEST_F(DesktopTest, LooksAsLaidOut) {
    QuickDesktop& d = Open();
    EXPECT_EQ(d.Window()->size(), QSize(769, 585));
    EXPECT_EQ(d.GetBorderStyle(), BorderStyle::None);
    EXPECT_TRUE(d.Window()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(d.Window()->palette().color(QPalette::Window), QColor(0, 0xC0, 0xC0));
    // Places are in pixels, relative to the parent widget. The outer controls end at the window's
    // edges: the R button at 752 + 17 = 769, the status bar at 563 + 22 = 585. A change to the
    // window's size has to be carried into these rows.
    const std::pair<Control*, QRect> places[] = {
        {&d.Desktopfile, {88, 0, 537, 561}},   {&d.Command1, {752, 0, 17, 45}},
        {&d.cboExtension, {624, 24, 129, 21}}, {&d.DesktopDrive, {624, 0, 129, 21}},
        {&d.fStatB, {0, 563, 769, 22}},        {&d.DesktopDir, {624, 48, 145, 516}},
        {&d.picBuff, {736, 0, 36, 36}},        {&d.MyCompPic, {24, 8, 32, 32}},
        {&d.MyCompText, {8, 48, 65, 17}},      {&d.DefragDisksText, {8, 336, 65, 25}},
    };
    for (auto [c, r] : places) EXPECT_EQ(c->Widget()->geometry(), r) << c->Name().toStdString();
    // These three stay hidden but are still in use: the load test reads the folder from filList
    // and the file count from lblFilesCount.
    EXPECT_FALSE(d.picBuff.Visible());
    EXPECT_FALSE(d.filList.Visible());
    EXPECT_FALSE(d.lblFilesCount.Visible());
    EXPECT_EQ(d.Command1.Caption(), "R");
    const std::pair<Label*, const char*> captions[] = {
        {&d.MyCompText, " My Computer"}, {&d.RecText, " Recycle bin"},
        {&d.HelpText, " Help"},          {&d.CheckDisksText, " Scandisk"},
        {&d.DefragDisksText, "       Disk defragmenter"}, {&d.RegText, " Regedit"}};
    for (auto [l, text] : captions) {
        EXPECT_EQ(l->Caption(), text);
        EXPECT_EQ(d.LabelColor(*l), kLabelPlain);
        EXPECT_EQ(l->Widget()->palette().color(QPalette::Window), QColor(0, 0xC0, 0xC0));
    }
    for (Image* i : {&d.MyCompPic, &d.RecPic, &d.HelpPic, &d.CheckDisksPic, &d.DefragDisksPic,
                     &d.RegPic}) {
        // The size is checked first and fatally, because the loop below reads pixels up to (31,
        // 31) and a smaller picture has none there.
        ASSERT_EQ(i->Picture().size(), QSize(32, 32)) << i->Name().toStdString();
        const QImage img = i->Picture().toImage();
        // Counts the pixels that are not fully transparent, each comparison adding 0 or 1. A
        // picture of the right size with nothing drawn on it would count 0 of 1024.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) opaque += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 200) << i->Name().toStdString() << ": drawn, not blank";
    }
}

// ------------------------------------------------------------------ caption toggle

TEST_F(DesktopTest, DoubleClicksOnTheBackgroundToggleTheCaptionAndMoveTheWindow) {
    // With no DesktopPath set the window opens C:\, so this file becomes item 1, the one
    // HoverItem(1) needs.
    shell.files.AddFiles("C:\\", {"A.TXT"});
    QuickDesktop& d = Open();
    ASSERT_EQ(d.Top(), 385.f);
    DoubleClickBackground();
    EXPECT_EQ(d.Caption(), "Zembrel Desktop");
    // The caption moves the window down by 250, from 385 to 635, and the next toggle takes the
    // same amount off again.
    EXPECT_EQ(d.Top(), 635.f);
    EXPECT_TRUE(d.ClipControls());
    DoubleClickBackground();
    EXPECT_EQ(d.Caption(), "");
    EXPECT_EQ(d.Top(), 385.f);
    EXPECT_FALSE(d.ClipControls());
    DoubleClickBackground();
    // The caption is switched on once more so that the hover below replaces a visible caption; the
    // top must then stay at 635.
    ASSERT_EQ(d.Caption(), "Zembrel Desktop");
    // Once the mouse has passed over a file, the caption is its path and a
    // double click on the background does nothing.
    // (At a root the path and the name are joined by a second backslash,
    // which the platform's paths read as one.)
    HoverItem(1);
    EXPECT_EQ(d.Caption(), "C:\\\\A.TXT");
    DoubleClickBackground();
    EXPECT_EQ(d.Caption(), "C:\\\\A.TXT");
    EXPECT_EQ(d.Top(), 635.f);
}

// ------------------------------------------------------------------ the two rules

// The controls whose mouse moves apply the hover rule, and where to move.
struct Place {
    const char* name;
    // A function instead of a pointer, because the table is built before a window exists; the
    // widget is looked up once a test has loaded one.
    std::function<QWidget*(QuickDesktop&)> widget;
};
// The folder box is entered through its viewport, since Qt delivers a list widget's mouse events
// there and not to the list itself.
const Place kHoverPlaces[] = {
    {"background", [](QuickDesktop& d) { return d.Client(); }},
    {"R button", [](QuickDesktop& d) { return d.Command1.Widget(); }},
    {"folder box", [](QuickDesktop& d) { return d.DesktopDir.ListWidget()->viewport(); }},
    {"status bar", [](QuickDesktop& d) { return d.fStatB.Widget(); }},
    {"icon view", [](QuickDesktop& d) { return d.Desktopfile.Viewport(); }},
};

// MMEasySwitch tells the two ways of opening apart: set to 1 it turns 2 when the menu opens, and
// at 2 a hover over the desktop closes the menu. At 0 the hover clears the hint but leaves the
// menu open.
TEST_F(DesktopTest, HoverWithAMenuOpenedByHoveringClosesItAndClearsTheHint) {
    shell.files.AddFolder("C:\\SUB");
    QuickDesktop& d = Open();
    for (const Place& p : kHoverPlaces) {
        SCOPED_TRACE(p.name);
        // Set again in each round, because the hover leaves the switch at 2.
        bar->MMEasySwitch.SetValue(1);
        bar->OpenStartMenu();  // as hovering over the start button does
        ASSERT_EQ(bar->MMEasySwitch.Value(), 2);
        MainMenu& menu = shell.forms.Get<MainMenu>();
        ASSERT_TRUE(menu.Visible());
        bar->FileName.SetText("a hint");
        QWidget* w = p.widget(d);
        // The bottom right corner is clear of entries, as the root holds a single folder and no
        // files, so the move tests the control itself and not an item in it.
        test::Hover(w, QPoint(w->width() - 3, w->height() - 3));
        EXPECT_EQ(bar->FileName.Text(), "");
        EXPECT_FALSE(menu.Visible());
        EXPECT_EQ(bar->StartButCheck.Value(), 0);
        EXPECT_EQ(bar->MMEasySwitch.Value(), 2) << "the desktop never sets it back to 1";
    }
    // A menu opened by a click (the switch off) stays; the hint is cleared.
    bar->MMEasySwitch.SetValue(0);
    bar->OpenStartMenu();
    // Without this check the last line could not tell a menu that stayed open from one that never
    // opened.
    ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
    bar->FileName.SetText("a hint");
    test::Hover(d.Command1.Widget());
    EXPECT_EQ(bar->FileName.Text(), "");
    EXPECT_TRUE(shell.forms.Get<MainMenu>().Visible());
}

TEST_F(DesktopTest, ClicksCloseTheMenusAndResetTheLabels) {
    shell.files.AddFiles("C:\\", {"A.TXT"});
    shell.files.AddFolder("C:\\SUB");
    QuickDesktop& d = Open();
    // The folder box is left out here and tested after the loop, because its click has to land on
    // an entry and must also be shown not to open it.
    const Place places[] = {
        {"background", [](QuickDesktop& d) { return d.Client(); }},
        {"R button", [](QuickDesktop& d) { return d.Command1.Widget(); }},
        {"status bar", [](QuickDesktop& d) { return d.fStatB.Widget(); }},
        {"icon view", [](QuickDesktop& d) { return d.Desktopfile.Viewport(); }},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        bar->OpenStartMenu();
        ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
        QTest::mouseClick(d.RegPic.Widget(), Qt::LeftButton);
        // The label has to be highlighted first, or the later check for the plain colour would
        // pass without a reset.
        ASSERT_EQ(d.LabelColor(d.RegText), kLabelHighlighted);
        QWidget* w = p.widget(d);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 3, w->height() - 3));
        EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
        EXPECT_EQ(bar->StartButCheck.Value(), 0);
        EXPECT_EQ(d.LabelColor(d.RegText), kLabelPlain);
    }
    // The folder box: a click highlights an entry, closes the menus, resets
    // the labels, and opens nothing.
    bar->OpenStartMenu();
    QTest::mouseClick(d.RegPic.Widget(), Qt::LeftButton);
    // Taken right before the click, so that the builds made while loading are not counted.
    const int builds = d.BuildsBegun();
    ClickDirEntry("SUB");
    EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
    EXPECT_EQ(d.LabelColor(d.RegText), kLabelPlain);
    EXPECT_EQ(d.DesktopDir.Path(), "C:\\");
    // The highlight moves to SUB, which has index 0 as the only subfolder, while the path above
    // stays at the root.
    EXPECT_EQ(d.DesktopDir.ListIndex(), 0);
    EXPECT_EQ(d.BuildsBegun(), builds);
}

TEST_F(DesktopTest, TheRButtonRepaintsWithoutReadingTheFolderAgain) {
    shell.files.AddFiles("C:\\", {"A.TXT"});
    QuickDesktop& d = Open();
    // Both counts are taken after loading, which lists the folder and builds the view itself.
    const int listings = shell.files.fileListings, builds = d.BuildsBegun();
    // A file the window has not seen: if the button read the folder again, B.TXT would turn up
    // beside A.TXT.
    shell.files.AddFiles("C:\\", {"B.TXT"});
    QTest::mouseClick(d.Command1.Widget(), Qt::LeftButton);
    EXPECT_EQ(ItemTexts(d.Desktopfile), QStringList{"A.TXT"});
    EXPECT_EQ(shell.files.fileListings, listings);
    EXPECT_EQ(d.BuildsBegun(), builds);
}

// ------------------------------------------------------------------ unloading

TEST_F(DesktopTest, UnloadingTurnsTheSwitchOffAndDiscardsEverything) {
    shell.files.AddFiles("C:\\DOCS", {"A.TXT", "B.DOC"});
    SetDesktopPath("C:\\DOCS");
    QTest::mouseClick(bar->DesktopSwitch.Widget(), Qt::LeftButton, {}, QPoint(6, 12));
    ASSERT_TRUE(shell.forms.IsLoaded<QuickDesktop>());
    QuickDesktop& d = *shell.forms.Peek<QuickDesktop>();
    // The window was opened by the bar's switch and not by Open(), so desk is set by hand;
    // ChoosePattern goes through it.
    desk = &d;
    EXPECT_TRUE(d.Visible());
    ChoosePattern("*.TXT");
    // The caption and the filter are both moved off their starting values, so that the checks
    // after the next loading can show that neither survives.
    d.SetCaption("Zembrel Desktop");
    // From here on the checks read the bar and the shell instead of d, until Open() points desk at
    // the newly loaded window.
    shell.forms.Unload<QuickDesktop>();
    EXPECT_FALSE(shell.forms.IsLoaded<QuickDesktop>());
    EXPECT_EQ(bar->DesktopSwitch.Value(), 0);
    EXPECT_EQ(bar->FileName.Text(), "Desktop OFF");
    shell.Settle();
    // A new DesktopPath takes effect at the next loading, which starts afresh.
    shell.files.AddFiles("C:\\OTHER", {"C.TXT"});
    SetDesktopPath("C:\\OTHER");
    QuickDesktop& again = Open();
    EXPECT_EQ(again.Caption(), "");
    EXPECT_EQ(again.cboExtension.Text(), "*.*");
    EXPECT_EQ(ItemTexts(again.Desktopfile), QStringList{"C.TXT"});
}

TEST_F(DesktopTest, ANewDesktopPathChangesNothingWhileShown) {
    shell.files.AddFiles("C:\\DOCS", {"A.TXT"});
    shell.files.AddFiles("C:\\OTHER", {"C.TXT"});
    SetDesktopPath("C:\\DOCS");
    QuickDesktop& d = Open();
    SetDesktopPath("C:\\OTHER");
    // The R button is the likeliest way for a new setting to slip in, so it is pressed before the
    // items are compared with the old folder's.
    QTest::mouseClick(d.Command1.Widget(), Qt::LeftButton);
    EXPECT_EQ(ItemTexts(d.Desktopfile), QStringList{"A.TXT"});
}

}  // namespace
}  // namespace zem::test
