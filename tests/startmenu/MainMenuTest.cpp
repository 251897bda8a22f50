// The start menu panel: its layout, the submenus opened by resting on an
// item, what each item does on a click, and the same by keyboard.
#include "dialogs/About.h"
#include "dialogs/ZemSettings.h"
#include "shutdown/Shutdown.h"
#include "startmenu/MainMenu.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "fakes/BarHarness.h"

#include <QFontMetrics>
#include <QImage>

namespace zem::test {
namespace {

// Fixture for the tests below. StartBar and `bar` come from BarTest; OpenAt puts the bar in place,
// opens the menu through it and stores the panel in `menu`. Positions given to Move and read from
// Left and Top are in twips, 15 to a pixel, while widget geometries are in pixels. The bar's place
// is part of each test's input, because the submenus and the Run dialog are placed relative to it.
class StartMenu : public BarTest {
protected:
    // The bar at `top` with the start menu opened as the start button does.
    void OpenAt(float top, float left = 0) {
        StartBar(top);
        // StartBar takes no left position, so the bar is moved as well. This has to happen before
        // the menu opens, as the expected places are offsets from the bar.
        bar->Move(left, top);
        bar->OpenStartMenu();
        menu = &shell.forms.Get<MainMenu>();
        // A failed ASSERT returns from the function it stands in, which must return void. It ends
        // this helper and not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->Window()));
    }
    ShortcutMain& Programs() { return shell.forms.Get<ShortcutMain>(); }
    SettingMain& Settings() { return shell.forms.Get<SettingMain>(); }
    // Null until OpenAt runs, or until a test that opens the menu by hand sets it. It points to
    // the form held by the shell's registry and does not own it.
    MainMenu* menu = nullptr;
};

TEST_F(StartMenu, ThePanelAndItsItems) {
    OpenAt(0);
    // Six rows of 40 pixels end at 240, and one more pixel row holds the bottom line, which gives
    // the height of 241.
    EXPECT_EQ(menu->Window()->size(), QSize(193, 241));
    EXPECT_EQ(menu->Client()->geometry(), QRect(0, 0, 193, 241));
    EXPECT_EQ(menu->Window()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(menu->GetBorderStyle(), BorderStyle::None);
    struct Item {
        Image* image;
        int y;
    } items[] = {{&menu->MenuShut, 0},  {&menu->MenuRun, 40},  {&menu->MenuHelp, 80},
                 {&menu->MenuSet, 120}, {&menu->MenuFind, 160}, {&menu->MenuProg, 200}};
    for (const Item& i : items) {
        // The pictures begin at x 24 while the band is 25 wide, so they share one pixel column;
        // the vertical Line5 is drawn exactly there. On the right they reach 194, one pixel past
        // the panel.
        EXPECT_EQ(i.image->Widget()->geometry(), QRect(24, i.y, 170, 40))
            << i.image->Name().toStdString();
        EXPECT_EQ(i.image->Picture().size(), QSize(170, 40));
    }
    // The six pictures are six different drawings.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(items[a].image->Picture().toImage(), items[b].image->Picture().toImage());

    EXPECT_EQ(menu->AboutLabel.Caption(), " Z   E  M  B  R   E   L");
    EXPECT_EQ(menu->AboutLabel.Widget()->geometry(), QRect(0, 0, 25, 249));
    EXPECT_EQ(menu->AboutLabel.Widget()->palette().color(QPalette::Window), QColor(0x80, 0x80, 0xFF));
    const QFont font = menu->AboutLabel.Widget()->font();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 20.25);
    EXPECT_TRUE(font.bold());
    // Word wrap in the narrow band puts the seven letters on seven lines.
    EXPECT_TRUE(menu->AboutLabel.WordWrap());
    // Integer division drops any remainder smaller than a line, so a few extra pixels of height
    // still count as seven lines.
    EXPECT_EQ(menu->AboutLabel.Widget()->heightForWidth(25) / QFontMetrics(font).lineSpacing(), 7);

    // These two hidden check boxes serve as state: 0 means the submenu is closed and 1 that it was
    // opened. The hover tests below read them.
    for (CheckBox* flag : {&menu->ShortCutShow, &menu->SettingMainShow}) {
        EXPECT_FALSE(flag->Visible());
        EXPECT_EQ(flag->Value(), 0);
        EXPECT_EQ(flag->Caption(), "Check1");
    }
    EXPECT_EQ(menu->SettingMainShow.Widget()->geometry(), QRect(24, 120, 9, 13));
    EXPECT_EQ(menu->ShortCutShow.Widget()->geometry(), QRect(24, 200, 9, 13));
}

TEST_F(StartMenu, TenLinesInFrontOfThePicturesAndTheBandInFrontOfTheirEdge) {
    OpenAt(0);
    struct L {
        Line* line;
        QRect px;
    } lines[] = {
        {&menu->Line1, {0, 0, 193, 1}},    {&menu->Line2, {0, 240, 193, 1}},
        {&menu->Line3, {0, 0, 1, 241}},    {&menu->Line4, {192, 0, 1, 241}},
        {&menu->Line5, {24, 0, 1, 241}},   {&menu->Line6, {24, 40, 169, 1}},
        {&menu->Line7, {24, 80, 169, 1}},  {&menu->Line8, {24, 120, 169, 1}},
        {&menu->Line9, {24, 160, 169, 1}}, {&menu->Line10, {24, 200, 169, 1}},
    };
    // The horizontal lines from Line6 on start at x 24 and are 169 wide, ending at the panel's
    // edge (24 + 169 = 193), so they leave the band uncut.
    for (const L& l : lines) EXPECT_EQ(l.line->Widget()->geometry(), l.px) << l.line->Name().toStdString();

    // What the window shows: the lines over the pictures, the pictures'
    // light blue ground between them.
    const QImage shot = menu->Window()->grab().toImage();
    const QColor black(0, 0, 0);
    // Each point lies on one of the lines; for example (100, 40) is on Line6, which covers the top
    // pixel row of the Run picture. Black there shows that the line is in front. Widget
    // coordinates match image pixels here only at a device pixel ratio of 1.
    for (QPoint p : {QPoint(100, 0), QPoint(100, 40), QPoint(100, 200), QPoint(100, 240),
                     QPoint(24, 100), QPoint(192, 100), QPoint(0, 100)})
        EXPECT_EQ(QColor(shot.pixel(p)), black) << p.x() << "," << p.y();
    EXPECT_EQ(QColor(shot.pixel(150, 20)), QColor(0xC8, 0xDC, 0xFF));
    // Qt keeps sibling widgets in stacking order in children(), the last one in front, so a
    // greater index means nearer to the viewer.
    const QObjectList order = menu->Client()->children();
    const auto at = [&](Control& c) { return order.indexOf(c.Widget()); };
    EXPECT_GT(at(menu->AboutLabel), at(menu->MenuProg));
    EXPECT_GT(at(menu->Line1), at(menu->AboutLabel));
}

TEST_F(StartMenu, LoadPlacesItBelowTheBar) {
    StartBar(6000);
    bar->Move(300, 6000);
    MainMenu& m = shell.forms.Get<MainMenu>();
    // The offsets from the bar are 20 to the right and 380 down: 300 + 20 and 6000 + 380. They are
    // expected from loading alone, since OpenStartMenu is not called here.
    EXPECT_FLOAT_EQ(m.Left(), 320);
    EXPECT_FLOAT_EQ(m.Top(), 6380);
    EXPECT_FALSE(m.Visible());
}

TEST_F(StartMenu, RestingOnProgramsOrSettingsOpensTheSubmenuAtItsPlace) {
    struct Case {
        float barTop, barLeft;
        // The bar's top decides the side. Below 3000 the submenus go at top + 3370 and top + 2180;
        // above 3000 at top - 9240 and top - 2515, so 3001 gives -6239 and 486. At exactly 3000
        // neither applies and the form stays where it was. The left edge is the bar's left + 2550,
        // as 1500 gives 4050.
        QPointF programs, settings;  // expected places; (-1, -1): not moved
    } cases[] = {
        {0, 0, {2550, 3370}, {2550, 2180}},
        {2999, 0, {2550, 6369}, {2550, 5179}},
        {0, 1500, {4050, 3370}, {4050, 2180}},
        {3001, 0, {2550, -6239}, {2550, 486}},
        {6000, 0, {2550, -3240}, {2550, 3485}},
        {3000, 0, {-1, -1}, {-1, -1}},
    };
    for (const Case& c : cases) {
        // A new shell for each case keeps the flags and form positions of the last case from
        // leaking in; a flag still at 1 would stop the submenu from being placed.
        FakeShell fresh;
        MainForm& b = StartBarOn(fresh, c.barTop, c.barLeft);
        b.OpenStartMenu();
        MainMenu& m = fresh.forms.Get<MainMenu>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m.Window()));
        // A place to recognise "not moved" by.
        fresh.forms.Get<ShortcutMain>().Move(1234, 4321);
        fresh.forms.Get<SettingMain>().Move(1234, 4321);
        const std::string where = std::to_string(c.barTop) + "/" + std::to_string(c.barLeft);

        Hover(m.MenuProg);
        ShortcutMain& programs = fresh.forms.Get<ShortcutMain>();
        ASSERT_TRUE(programs.Visible()) << where;
        EXPECT_EQ(m.ShortCutShow.Value(), 1) << where;
        // Only x is tested for the "not moved" mark, because a negative top such as -6239 is a
        // real expected place.
        const QPointF p = c.programs.x() < 0 ? QPointF(1234, 4321) : c.programs;
        EXPECT_FLOAT_EQ(programs.Left(), p.x()) << where;
        EXPECT_FLOAT_EQ(programs.Top(), p.y()) << where;
        // The window sits at the twips divided by 15 and rounded to the nearest pixel: 3370 / 15 =
        // 224.67 becomes 225, and -6239 / 15 = -415.93 becomes -416.
        EXPECT_EQ(programs.Window()->pos(),
                  QPoint(int(std::lround(p.x() / 15)), int(std::lround(p.y() / 15))))
            << where;

        // Programs is still open at this point, so Settings is opened here by moving straight
        // across from the other item.
        Hover(m.MenuSet);
        SettingMain& settings = fresh.forms.Get<SettingMain>();
        ASSERT_TRUE(settings.Visible()) << where;
        EXPECT_EQ(m.SettingMainShow.Value(), 1) << where;
        const QPointF s = c.settings.x() < 0 ? QPointF(1234, 4321) : c.settings;
        EXPECT_FLOAT_EQ(settings.Left(), s.x()) << where;
        EXPECT_FLOAT_EQ(settings.Top(), s.y()) << where;
        fresh.Settle();
    }
}

TEST_F(StartMenu, TheSubmenusKeepTheirSizesAndArePopups) {
    OpenAt(0);
    Hover(menu->MenuProg);
    Hover(menu->MenuSet);
    // Programs was hidden again when the pointer went to Settings; its window still exists and
    // keeps its size.
    EXPECT_EQ(Programs().Window()->size(), QSize(181, 417));
    EXPECT_EQ(Settings().Window()->size(), QSize(145, 49));
    for (QWidget* w : {menu->Window(), Programs().Window(), Settings().Window()}) {
        const auto& roles = shell.windows.roles;
        // The fake window system records a (window, role) pair for each request, so finding the
        // pair shows that the role was asked for.
        EXPECT_NE(std::find(roles.begin(), roles.end(), std::make_pair(w, WindowRole::Popup)),
                  roles.end())
            << w->objectName().toStdString();
    }
}

TEST_F(StartMenu, RestingOnTheOpenSubmenusItemAgainNeitherMovesNorReopensIt) {
    OpenAt(0);
    Hover(menu->MenuProg);
    ASSERT_TRUE(Programs().Visible());
    // An arbitrary place away from the normal one (2550, 3370), so that a second placement would
    // show.
    Programs().Move(777, 888);
    Programs().Hide();  // hidden behind the flag's back: only the flag counts
    Hover(menu->MenuProg);
    EXPECT_FLOAT_EQ(Programs().Left(), 777);
    EXPECT_FLOAT_EQ(Programs().Top(), 888);
    EXPECT_FALSE(Programs().Visible());
    EXPECT_EQ(menu->ShortCutShow.Value(), 1);

    Hover(menu->MenuSet);
    Settings().Move(777, 888);
    Hover(menu->MenuSet);
    // Placing it again would have put the top back at 2180.
    EXPECT_FLOAT_EQ(Settings().Top(), 888);
}

TEST_F(StartMenu, MovingStraightFromProgramsToSettingsAndBack) {
    OpenAt(0);
    Hover(menu->MenuProg);
    Hover(menu->MenuSet);
    // The two submenus exclude each other: opening one has to hide the other and reset its flag,
    // or a later rest on the first item would be ignored as already open.
    EXPECT_FALSE(Programs().Visible());
    EXPECT_TRUE(Settings().Visible());
    EXPECT_EQ(menu->ShortCutShow.Value(), 0);
    EXPECT_EQ(menu->SettingMainShow.Value(), 1);
    Hover(menu->MenuProg);
    EXPECT_TRUE(Programs().Visible());
    EXPECT_FALSE(Settings().Visible());
    EXPECT_EQ(menu->ShortCutShow.Value(), 1);
    EXPECT_EQ(menu->SettingMainShow.Value(), 0);
}

TEST_F(StartMenu, RestingOnAnyOtherItemOrTheBandClosesTheSubmenus) {
    OpenAt(0);
    Control* others[] = {&menu->MenuShut, &menu->MenuRun, &menu->MenuHelp, &menu->MenuFind,
                         &menu->AboutLabel};
    for (Control* other : others) {
        // Both openers are tried with each item, since closing must work whichever submenu was
        // open.
        for (Image* opener : {&menu->MenuProg, &menu->MenuSet}) {
            Hover(*opener);
            Hover(*other);
            const std::string where = other->Name().toStdString();
            EXPECT_FALSE(Programs().Visible()) << where;
            EXPECT_FALSE(Settings().Visible()) << where;
            EXPECT_EQ(menu->ShortCutShow.Value(), 0) << where;
            EXPECT_EQ(menu->SettingMainShow.Value(), 0) << where;
            // The panel itself stays open.
            EXPECT_TRUE(menu->Visible()) << where;
            // The start button's state must stay at 1, because only the submenu was closed and not
            // the whole menu.
            EXPECT_EQ(bar->StartButCheck.Value(), 1) << where;
        }
    }
}

TEST_F(StartMenu, TheFirstRestCreatesTheSubmenusHidden) {
    StartBar(0);
    // Both forms are unloaded before the menu opens, so that a later IsLoaded can be credited to
    // the hover.
    shell.forms.Unload<ShortcutMain>();
    shell.forms.Unload<SettingMain>();
    shell.Settle();
    bar->OpenStartMenu();
    // OpenStartMenu closes nothing with the switch at 0.
    ASSERT_FALSE(shell.forms.IsLoaded<ShortcutMain>());
    menu = &shell.forms.Get<MainMenu>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->Window()));
    Hover(menu->MenuHelp);
    // IsLoaded is asked before the Programs() accessor is used, so the accessor cannot be what
    // loaded the form.
    EXPECT_TRUE(shell.forms.IsLoaded<ShortcutMain>());
    EXPECT_TRUE(shell.forms.IsLoaded<SettingMain>());
    EXPECT_FALSE(Programs().Visible());
}

TEST_F(StartMenu, ClickingProgramsOrSettingsDoesNothingMore) {
    OpenAt(0);
    for (Image* item : {&menu->MenuProg, &menu->MenuSet}) {
        ClickOn(*item);
        EXPECT_TRUE(menu->Visible());
        EXPECT_EQ(bar->StartButCheck.Value(), 1);
        // The submenu belonging to the clicked item is expected to be open after the click, with
        // no separate Hover in this test.
        EXPECT_TRUE(item == &menu->MenuProg ? Programs().Visible() : Settings().Visible());
    }
    EXPECT_TRUE(shell.messages.shown.empty());
    EXPECT_TRUE(shell.launcher.runs.empty());
}

TEST_F(StartMenu, EveryClickClosesTheMenusFirst) {
    struct Row {
        // The items are reached through functions taking the menu because this table is built
        // before OpenAt has set `menu`. The lambdas capture nothing, which lets them convert to
        // plain function pointers.
        Control* (*item)(MainMenu&);
        const char* message;  // nullptr: no message
        int icon;
        bool (*formShown)(FormRegistry&);  // nullptr: no form
    } rows[] = {
        {[](MainMenu& m) -> Control* { return &m.MenuShut; }, nullptr, 0,
         [](FormRegistry& f) { return f.Get<Shutdown>().Visible(); }},
        {[](MainMenu& m) -> Control* { return &m.AboutLabel; }, nullptr, 0,
         [](FormRegistry& f) { return f.Get<About>().Visible(); }},
        {[](MainMenu& m) -> Control* { return &m.MenuRun; }, nullptr, 0,
         [](FormRegistry& f) { return f.Get<zem::Run>().Visible(); }},
        {[](MainMenu& m) -> Control* { return &m.MenuHelp; },
         "Sorry, help files will come with the next version.", vbNoIcon, nullptr},
        {[](MainMenu& m) -> Control* { return &m.MenuFind; },
         "Sorry, 'Find' will be ready in the next version. Use Explorer to find files.",
         vbInformation, nullptr},
    };
    OpenAt(0);
    for (const Row& r : rows) {
        // Each click closes the menu, so it is opened again for every row. On the first row it is
        // already open from OpenAt, and the call must leave it usable.
        bar->OpenStartMenu();
        Hover(menu->MenuProg);
        ASSERT_TRUE(Programs().Visible());
        shell.messages.shown.clear();
        // Starts as true so that the check below fails if the hook never runs. The hook refers to
        // this local of the loop body, so it is set anew in each pass.
        bool menuShownWithMessage = true;
        shell.messages.whileOpen = [&](const MessageCall&) {
            menuShownWithMessage = menu->Visible() || Programs().Visible();
        };
        Control* item = r.item(*menu);
        const std::string where = item->Name().toStdString();
        if (r.formShown) {
            // The form must be hidden beforehand, or finding it visible afterwards would prove
            // nothing about the click.
            EXPECT_FALSE(r.formShown(shell.forms)) << where;
        }
        ClickOn(*item);
        EXPECT_FALSE(menu->Visible()) << where;
        EXPECT_FALSE(Programs().Visible()) << where;
        EXPECT_EQ(bar->StartButCheck.Value(), 0) << where;
        EXPECT_EQ(menu->ShortCutShow.Value(), 0) << where;
        if (r.message) {
            ASSERT_EQ(shell.messages.shown.size(), 1u) << where;
            EXPECT_EQ(shell.messages.shown[0].text, r.message);
            EXPECT_EQ(shell.messages.shown[0].icon, r.icon) << where;
            EXPECT_EQ(shell.messages.shown[0].title, "") << where;
            // The menus must be gone before the message box appears, not merely once it has been
            // answered.
            EXPECT_FALSE(menuShownWithMessage) << where;
        } else {
            EXPECT_TRUE(shell.messages.shown.empty()) << where;
        }
        if (r.formShown) {
            EXPECT_TRUE(r.formShown(shell.forms)) << where;
        }
    }
}

TEST_F(StartMenu, FindStartsExplorerOnlyAfterTheBoxIsClosed) {
    OpenAt(0);
    // Any value other than 0 would do: if the hook never ran, 99 would remain and the check for 0
    // would fail.
    std::size_t runsWhileOpen = 99;
    shell.messages.whileOpen = [&](const MessageCall&) { runsWhileOpen = shell.launcher.runs.size(); };
    ClickOn(menu->MenuFind);
    EXPECT_EQ(runsWhileOpen, 0u);
    ASSERT_EQ(shell.launcher.runs.size(), 1u);
    EXPECT_EQ(shell.launcher.runs[0].commandLine, "explorer.exe");
    EXPECT_EQ(shell.launcher.runs[0].style, 1);
}

TEST_F(StartMenu, AFailedExplorerStartIsIgnored) {
    OpenAt(0);
    // With every launch failing, an error that got out of the click handler would add a second
    // message, which is why exactly one is expected.
    shell.launcher.failAll = true;
    ClickOn(menu->MenuFind);
    // The information box only: the runtime reported no escaped error.
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].icon, vbInformation);
}

TEST_F(StartMenu, TheRunItemPlacesTheDialogByTheBarsSide) {
    struct Case {
        float barTop;
        // Below 3000 the dialog goes to the bar's top + 380 and above it to top - 1450, so 3001
        // gives 1551 and 6000 gives 4550. At exactly 3000 the top is left alone.
        float runTop;  // -1: not moved
    } cases[] = {{0, 380}, {2999, 3379}, {3001, 1551}, {6000, 4550}, {3000, -1}};
    for (const Case& c : cases) {
        FakeShell fresh;
        MainForm& b = StartBarOn(fresh, c.barTop);
        b.OpenStartMenu();
        MainMenu& m = fresh.forms.Get<MainMenu>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m.Window()));
        // The name is qualified because in a test body plain Run would find the member function
        // testing::Test::Run first.
        zem::Run& run = fresh.forms.Get<zem::Run>();
        // Neither value is one the click should produce, so each move shows. The left edge must
        // become 0 even in the 3000 case, where the top stays at 4500.
        run.Move(900, 4500);
        QTest::mouseClick(m.MenuRun.Widget(), Qt::LeftButton);
        const std::string where = std::to_string(c.barTop);
        EXPECT_TRUE(run.Visible()) << where;
        EXPECT_FLOAT_EQ(run.Left(), 0) << where;
        EXPECT_FLOAT_EQ(run.Top(), c.runTop < 0 ? 4500 : c.runTop) << where;
        EXPECT_FALSE(m.Visible()) << where;
        fresh.Settle();
    }
}

TEST_F(StartMenu, TheRunItemLoadsTheDialogWhenItIsNotLoaded) {
    OpenAt(0);
    shell.forms.Unload<zem::Run>();
    shell.Settle();
    ASSERT_FALSE(shell.forms.IsLoaded<zem::Run>());
    ClickOn(menu->MenuRun);
    ASSERT_TRUE(shell.forms.IsLoaded<zem::Run>());
    EXPECT_TRUE(shell.forms.Get<zem::Run>().Visible());
    // A dialog loaded by the click is placed like one already loaded: bar top 0 + 380.
    EXPECT_FLOAT_EQ(shell.forms.Get<zem::Run>().Top(), 380);
}

// ------------------------------------------------------------------ keyboard

TEST_F(StartMenu, KeysMoveAHighlightShownOnlyOnceAKeyWasPressedAndEnterClicksTheRow) {
    OpenAt(0);
    // The fake's counters are compared with their earlier values, so focus changes made while
    // opening the menu do not matter.
    const int taken = shell.windows.focusTaken;
    menu->TakeKeyboard();
    EXPECT_EQ(shell.windows.focusTaken, taken + 1) << "the menu takes the keyboard";
    EXPECT_FALSE(menu->KeyHighlight.Visible()) << "the mouse look until a key";
    QTest::keyClick(menu->Window(), Qt::Key_Down);
    ASSERT_TRUE(menu->KeyHighlight.Visible());
    // With nothing highlighted, the first Down selects the first row instead of stepping past it.
    EXPECT_EQ(menu->KeyHighlight.Widget()->geometry().top(), menu->MenuShut.Widget()->geometry().top());
    // Its outline is drawn in the selection colour.
    const QImage drawn = menu->KeyHighlight.Widget()->grab().toImage();
    // The leftmost pixel halfway down lies on the outline's left side, away from the corners.
    EXPECT_EQ(drawn.pixelColor(0, drawn.height() / 2), QApplication::palette().color(QPalette::Highlight));
    QTest::keyClick(menu->Window(), Qt::Key_Down);
    EXPECT_EQ(menu->KeyHighlight.Widget()->geometry().top(), menu->MenuRun.Widget()->geometry().top());
    const int returned = shell.windows.focusReturned;
    QTest::keyClick(menu->Window(), Qt::Key_Return);
    EXPECT_FALSE(menu->Visible());
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
    EXPECT_TRUE(shell.forms.Get<zem::Run>().Visible()) << "as the click on Run...";
    EXPECT_EQ(shell.windows.focusReturned, returned + 1) << "the keyboard goes back";
    // Opened again, nothing is highlighted.
    bar->OpenStartMenu();
    menu->TakeKeyboard();
    EXPECT_FALSE(menu->KeyHighlight.Visible());
}

TEST_F(StartMenu, AboveABottomBarTheKeysFollowTheReversedItems) {
    // A bar at 4000 is past the 3000 limit, so the panel opens above it with the rows reversed:
    // Programs on top, then Find, and Shutdown at the bottom.
    OpenAt(4000);
    menu->TakeKeyboard();
    QTest::keyClick(menu->Window(), Qt::Key_Up);  // the bottom row first
    // Comparing with the item's own widget, not a fixed number, keeps the check right wherever the
    // row was put.
    EXPECT_EQ(menu->KeyHighlight.Widget()->geometry().top(), menu->MenuShut.Widget()->geometry().top());
    QTest::keyClick(menu->Window(), Qt::Key_Home);
    EXPECT_EQ(menu->KeyHighlight.Widget()->geometry().top(), 0) << "Programs on top";
    QTest::keyClick(menu->Window(), Qt::Key_Down);
    // Space acts as Enter does on the highlighted row.
    QTest::keyClick(menu->Window(), Qt::Key_Space);
    ASSERT_EQ(shell.messages.shown.size(), 1u) << "Find, the second row";
    EXPECT_EQ(shell.messages.shown[0].icon, vbInformation);
    EXPECT_FALSE(menu->Visible());
}

TEST_F(StartMenu, RightEntersASubmenuAndEscapeOrLeftStepsBack) {
    OpenAt(0);
    menu->TakeKeyboard();
    QTest::keyClick(menu->Window(), Qt::Key_Right);
    EXPECT_FALSE(Programs().Visible()) << "nothing highlighted: Right does nothing";
    QTest::keyClick(menu->Window(), Qt::Key_End);  // Programs
    QTest::keyClick(menu->Window(), Qt::Key_Right);
    ASSERT_TRUE(Programs().Visible());
    EXPECT_EQ(menu->ShortCutShow.Value(), 1);
    // Focus goes to the file list if it has entries and otherwise to the folder list. Asking for
    // the count keeps the test independent of which files the submenu shows.
    EXPECT_EQ(Programs().Window()->focusWidget(), Programs().LnkFile.ListCount() > 0
                                                      ? Programs().LnkFile.Widget()
                                                      : Programs().LnkDir.Widget());
    // The key is sent to the widget holding the focus, as real typing would be, so the step back
    // must work from inside the list.
    QTest::keyClick(Programs().Window()->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Programs().Visible());
    EXPECT_EQ(menu->ShortCutShow.Value(), 0);
    EXPECT_TRUE(menu->Visible()) << "one step back only";
    EXPECT_FALSE(menu->StepBack()) << "in the panel there is nothing to step back from";

    // "s" twice: Shutdown..., then Settings; Enter opens it too.
    QTest::keyClick(menu->Window(), Qt::Key_S);
    QTest::keyClick(menu->Window(), Qt::Key_S);
    QTest::keyClick(menu->Window(), Qt::Key_Return);
    ASSERT_TRUE(Settings().Visible());
    EXPECT_TRUE(Settings().KeyHighlight.Visible()) << "its first line";
    QTest::keyClick(Settings().Window(), Qt::Key_Left);
    EXPECT_FALSE(Settings().Visible());
    EXPECT_TRUE(menu->Visible());
    // No row is chosen again after stepping back, so this works only if the highlight stayed on
    // Settings; with none, Right would do nothing.
    QTest::keyClick(menu->Window(), Qt::Key_Right);
    // Entering the submenu highlighted its first line, so Down moves to the second, and Enter
    // there opens ZemSettings and closes the whole menu.
    QTest::keyClick(Settings().Window(), Qt::Key_Down);
    QTest::keyClick(Settings().Window(), Qt::Key_Return);
    EXPECT_FALSE(menu->Visible());
    EXPECT_TRUE(shell.forms.Get<ZemSettings>().Visible());
    // Escape in the panel closes the menus.
    bar->OpenStartMenu();
    menu->TakeKeyboard();
    QTest::keyClick(menu->Window(), Qt::Key_Escape);
    EXPECT_FALSE(menu->Visible());
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
}

}  // namespace
}  // namespace zem::test
