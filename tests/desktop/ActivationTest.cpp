// Opening a file of the icon view: the caption as the current file, the hit
// test on mouse moves, the double click, and the six fixed icons.
#include "desktop/DesktopTestKit.h"

#include "startmenu/MainMenu.h"

namespace zem::test {
namespace {

// Drives the icon view and the six fixed icons with synthetic mouse events, then checks the
// caption, the label colours and what the fake launcher and message box recorded. The caption
// links the steps: a move over an item writes the item's full path there, and a double click in
// the view opens whatever path the caption holds. The fixture's tests share one window on C:\DOCS,
// whose files and registry path are set before the window opens. The table of actions instead
// builds a new shell for each row, so no caption or record carries over.
class Activation : public DesktopTest {
public:
    void SetUp() override {
        DesktopTest::SetUp();
        shell.files.AddFiles("C:\\DOCS", {"NOTES.TXT", "plan.doc", "run.exe"});
        SetDesktopPath("C:\\DOCS");
        Open();
        ASSERT_EQ(desk->Desktopfile.ItemCount(), 3);
    }
    QPoint PictureOf(int i) { return desk->Desktopfile.PictureRect(i).center(); }
    // Below every item: empty space of the view.
    QPoint Empty() { return QPoint(10, desk->Desktopfile.Viewport()->height() - 10); }
};

// A plain TEST rather than one on the fixture, because each row needs a window whose caption is
// still empty. The last row depends on that: its double click opens an empty path.
TEST(DesktopActivation, TheTableOfActions) {
    // In the view: the picture of item i, a point of a name, empty space.
    auto picture = [](QuickDesktop& d, int i) { return d.Desktopfile.PictureRect(i).center(); };
    auto empty = [](QuickDesktop& d) {
        return QPoint(10, d.Desktopfile.Viewport()->height() - 10);
    };
    struct Case {
        const char* name;
        std::function<void(QuickDesktop&, QWidget*)> act;
        QString caption;
        // The exact list of paths handed to the launcher. {} means nothing was opened, while {""}
        // means one open with an empty path.
        QStringList opened;
    } cases[] = {
        {"hover over an item",
         [&](QuickDesktop& d, QWidget* v) { test::Hover(v, picture(d, 1)); },
         "C:\\DOCS\\NOTES.TXT", {}},
        {"hover over empty space", [&](QuickDesktop& d, QWidget* v) { test::Hover(v, empty(d)); },
         "", {}},
        {"hover over a name",
         [](QuickDesktop& d, QWidget* v) {
             // Eight pixels below the picture's bottom edge is the item's name, so this row shows
             // that the hit test takes in the name as well as the picture.
             const QRect r = d.Desktopfile.PictureRect(2);
             test::Hover(v, QPoint(r.center().x(), r.bottom() + 8));
         },
         "C:\\DOCS\\plan.doc", {}},
        {"double click on an item",
         [&](QuickDesktop& d, QWidget* v) { DoubleClickAt(v, picture(d, 2)); },
         "C:\\DOCS\\plan.doc", {"C:\\DOCS\\plan.doc"}},
        {"click on an item, double click on empty space",
         [&](QuickDesktop& d, QWidget* v) {
             // The click leaves run.exe in the caption, and the double click far from any item
             // then opens that same file.
             ClickAt(v, picture(d, 3));
             DoubleClickAt(v, empty(d));
         },
         "C:\\DOCS\\run.exe", {"C:\\DOCS\\run.exe"}},
        {"hover over an item, double click on empty space: nothing selected",
         [&](QuickDesktop& d, QWidget* v) {
             // A hover selects nothing, yet NOTES.TXT is opened, which shows that the double click
             // goes by the caption and not by the selection.
             test::Hover(v, picture(d, 1));
             DoubleClickAt(v, empty(d));
         },
         "C:\\DOCS\\NOTES.TXT", {"C:\\DOCS\\NOTES.TXT"}},
        {"double click on empty space with an empty caption",
         [&](QuickDesktop& d, QWidget* v) { DoubleClickAt(v, empty(d)); }, "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell s;
        s.files.AddFiles("C:\\DOCS", {"NOTES.TXT", "plan.doc", "run.exe"});
        // Has to be stored before the window is shown, since the item count checked right after
        // Show() depends on this folder.
        s.registry.PutString("DesktopPath", "C:\\DOCS");
        s.launcher.openResult = 2;  // a failure, which is ignored
        StartBarOn(s, 0);
        QuickDesktop& d = s.forms.Get<QuickDesktop>();
        d.Show();
        ASSERT_EQ(d.Desktopfile.ItemCount(), 3);
        c.act(d, d.Desktopfile.Viewport());
        EXPECT_EQ(d.Caption(), c.caption);
        // Comparing the whole list also catches a double opening: the click, press, double click
        // and release of one gesture must add one entry, not two.
        EXPECT_EQ(QStringList(s.launcher.opens.begin(), s.launcher.opens.end()), c.opened);
        EXPECT_TRUE(s.messages.shown.empty()) << "the shell's result is not looked at";
        // Files go through the launcher's opens. The attempts list holds command lines, which the
        // six icons' tools use.
        EXPECT_TRUE(s.launcher.attempts.empty());
        s.Settle();
    }
}

TEST_F(Activation, AMouseMoveOverAnItemEmptiesTheStatusAndAppliesTheHoverRule) {
    // With the switch at 1, opening the menu moves it to 2. The hover below must hide the menu yet
    // leave that 2 in place.
    bar->MMEasySwitch.SetValue(1);
    bar->OpenStartMenu();
    ASSERT_EQ(bar->MMEasySwitch.Value(), 2);
    bar->FileName.SetText("hint");
    // Put there by hand in the form a build uses, so that the emptying can be put down to the
    // mouse move and not to a build that ended.
    desk->fStatB.SetSimpleText("Retrieving files in folder: C:\\DOCS");
    HoverItem(2);
    EXPECT_EQ(desk->fStatB.SimpleText(), "");
    EXPECT_EQ(desk->Caption(), "C:\\DOCS\\plan.doc");
    EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
    EXPECT_EQ(bar->FileName.Text(), "");
    EXPECT_EQ(bar->MMEasySwitch.Value(), 2);
    // Over empty space the status text stays.
    desk->fStatB.SetSimpleText("kept");
    test::Hover(desk->Desktopfile.Viewport(), Empty());
    EXPECT_EQ(desk->fStatB.SimpleText(), "kept");
}

TEST_F(Activation, TheCaptionReplacesTheToggleTextAndStaysAcrossRebuilds) {
    DoubleClickBackground();
    ASSERT_EQ(desk->Caption(), "Zembrel Desktop");
    HoverItem(1);
    EXPECT_EQ(desk->Caption(), "C:\\DOCS\\NOTES.TXT");
    // The rebuild drops NOTES.TXT from the view, leaving run.exe, so the caption now names a file
    // that is no longer shown.
    ChoosePattern("*.EXE");
    EXPECT_EQ(desk->Caption(), "C:\\DOCS\\NOTES.TXT") << "not cleared by a rebuild";
    EXPECT_EQ(desk->Desktopfile.SelectedItem(), 0) << "a rebuild selects nothing";
    ClickView(Empty());
    EXPECT_EQ(desk->Caption(), "C:\\DOCS\\NOTES.TXT") << "no selected item: kept";
}

// ------------------------------------------------------------------ system icons

TEST_F(Activation, ClickingTheIconsHighlightsTheirLabels) {
    QuickDesktop& d = *desk;
    // Collects names in the fixed order of this list, not in click order. Clicking Help and then
    // My Computer therefore gives MyCompText before HelpText.
    auto highlighted = [&] {
        QStringList out;
        for (Label* l : {&d.MyCompText, &d.RecText, &d.HelpText, &d.CheckDisksText,
                         &d.DefragDisksText, &d.RegText})
            if (d.LabelColor(*l) == kLabelHighlighted) out << l->Name();
        return out;
    };
    auto click = [](Control& c) { QTest::mouseClick(c.Widget(), Qt::LeftButton, {}, QPoint(4, 4)); };
    struct Case {
        const char* name;
        std::vector<Control*> clicks;
        // The My Computer label is the exception in this table. Its click toggles its own
        // highlight and leaves the others lit, so two clicks end plain and a lit Help label stays
        // lit beside it. Its image behaves like the other controls: it resets the labels and
        // lights its own, however often it is clicked.
        QStringList lit;
    } cases[] = {
        {"Scandisk then Regedit", {&d.CheckDisksText, &d.RegText}, {"RegText"}},
        {"an image lights its label", {&d.DefragDisksPic}, {"DefragDisksText"}},
        {"the My Computer label twice", {&d.MyCompText, &d.MyCompText}, {}},
        {"the My Computer image twice", {&d.MyCompPic, &d.MyCompPic}, {"MyCompText"}},
        {"Help, then the My Computer label", {&d.HelpText, &d.MyCompText},
         {"MyCompText", "HelpText"}},
        {"... until another click resets them", {&d.HelpText, &d.MyCompText, &d.RecPic},
         {"RecText"}},
        {"the same label twice stays lit", {&d.RecText, &d.RecText}, {"RecText"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one window. Without this reset the Defrag label lit by the second row
        // would still be lit after the My Computer label's two clicks, and that row would fail.
        QTest::mouseClick(d.Command1.Widget(), Qt::LeftButton);  // all plain again
        ASSERT_TRUE(highlighted().isEmpty());
        for (Control* ctl : c.clicks) click(*ctl);
        EXPECT_EQ(highlighted(), c.lit);
        // Compares the colour the widget really has with the one the window reports, for lit and
        // plain labels alike.
        for (Label* l : {&d.MyCompText, &d.RecText, &d.HelpText, &d.CheckDisksText,
                         &d.DefragDisksText, &d.RegText})
            EXPECT_EQ(l->Widget()->palette().color(QPalette::Window),
                      VbColor(d.LabelColor(*l)));
    }
    // None of them touches the menus or the hint box.
    bar->OpenStartMenu();
    bar->FileName.SetText("hint");
    click(d.RegPic);
    // The same move over a file in the view would hide the menu and empty the hint box; over a
    // fixed icon both must stay.
    test::Hover(d.RegPic.Widget());
    EXPECT_TRUE(shell.forms.Get<MainMenu>().Visible());
    EXPECT_EQ(bar->FileName.Text(), "hint");
}

TEST_F(Activation, DoubleClickingTheIconsStartsTheirTools) {
    QuickDesktop& d = *desk;
    struct Row {
        Control* pic;
        Control* label;
        QString line;     // empty: the help message
        // The message names the program without its arguments: a failed "EXPLORER.EXE C:\RECYCLED"
        // reports just EXPLORER.EXE.
        QString failure;
    } rows[] = {
        {&d.MyCompPic, &d.MyCompText, "EXPLORER.EXE", "File not found: EXPLORER.EXE"},
        {&d.RecPic, &d.RecText, "EXPLORER.EXE C:\\RECYCLED", "File not found: EXPLORER.EXE"},
        {&d.HelpPic, &d.HelpText, "", ""},
        {&d.CheckDisksPic, &d.CheckDisksText, "SCANDSKW.EXE /ALL", "File not found: SCANDSKW.EXE"},
        {&d.DefragDisksPic, &d.DefragDisksText, "DEFRAG.EXE /ALL/NOPROMPT",
         "File not found: DEFRAG.EXE"},
        {&d.RegPic, &d.RegText, "REGEDIT.EXE", "File not found: REGEDIT.EXE"},
    };
    // Sends a full click before the second press, so the controls' single click handling runs as
    // well as the double click's.
    auto doubleClick = [](Control& c) {
        QWidget* w = c.Widget();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(4, 4));
    };
    for (const Row& r : rows) {
        // Six rows, two controls each, with and without a failing launcher: 24 double clicks on
        // one window.
        for (Control* c : {r.pic, r.label}) {
            for (bool fail : {false, true}) {
                SCOPED_TRACE(c->Name().toStdString() + (fail ? " failing" : ""));
                // The records pile up in the shared shell, so both are emptied before each
                // gesture; otherwise the size checks of 1 would fail from the second launch on.
                shell.launcher.attempts.clear();
                shell.messages.shown.clear();
                shell.launcher.failAll = fail;
                doubleClick(*c);
                // The help row starts no program, so the launcher's failure setting makes no
                // difference and the same message is expected both times.
                if (r.line.isEmpty()) {
                    EXPECT_TRUE(shell.launcher.attempts.empty());
                    ASSERT_EQ(shell.messages.shown.size(), 1u);
                    EXPECT_EQ(shell.messages.shown[0].text,
                              "Sorry, help files will come with the next version.");
                    EXPECT_EQ(shell.messages.shown[0].icon, vbNoIcon);
                    EXPECT_EQ(shell.messages.shown[0].title, "");
                    continue;
                }
                // An attempt is recorded even when it fails, so the command line is checked in
                // both cases.
                ASSERT_EQ(shell.launcher.attempts.size(), 1u);
                EXPECT_EQ(shell.launcher.attempts[0].commandLine, r.line);
                EXPECT_EQ(shell.launcher.attempts[0].style, 1);
                if (fail) {
                    ASSERT_EQ(shell.messages.shown.size(), 1u);
                    EXPECT_EQ(shell.messages.shown[0].text, r.failure);
                    EXPECT_EQ(shell.messages.shown[0].icon, vbExclamation);
                    EXPECT_EQ(shell.messages.shown[0].title, "");
                } else {
                    EXPECT_TRUE(shell.messages.shown.empty());
                }
            }
        }
    }
    // A double click on the My Computer label toggles its highlight once.
    shell.launcher.failAll = false;
    // Makes the label plain first, as the result of a toggle depends on where it starts.
    QTest::mouseClick(d.Command1.Widget(), Qt::LeftButton);
    // Two separate clicks would light the label and clear it again. It ends lit here because the
    // second press of a double click does not count as another click.
    doubleClick(d.MyCompText);
    EXPECT_EQ(d.LabelColor(d.MyCompText), kLabelHighlighted);
}

}  // namespace
}  // namespace zem::test
