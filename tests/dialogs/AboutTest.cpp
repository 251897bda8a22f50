// The about box: its look, the menu hidden on load, the 30-second timer
// that a second showing does not restart, Enter and Esc, GetKeyValue's
// reading of one registry value, and starting System Information.
#include "dialogs/About.h"
#include "fakes/FakePlatform.h"
#include "startmenu/MainMenu.h"
#include "taskbar/BarHarness.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// The about box runs here on a fake shell whose registry, launcher and message list stand in for
// the system. Tests of its look, loading and timer share the fixture's shell, while most table
// rows build their own so that one row's values cannot reach the next. For System Info the
// registry is filled first, the button is clicked, and the outcome is read from the launch
// attempts, the number of key openings and the messages shown. GetKeyValue is also called
// directly, because it both returns a result and changes the text passed to it.
const QString kInfoKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
// The second place to look. Its MSINFO value names a folder, to which MSINFO32.EXE is added,
// whereas PATH under the first key is the whole command.
const QString kLocKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location";
// The one text expected for each failure, whether nothing was found, the tool did not start or the
// registry value could not be used.
const QString kUnavailable = "System Information Is Unavailable At This Time";

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override { StartBarOn(shell, 0); }
    // Runs while the shell still exists, since the test framework calls TearDown before it
    // destroys the fixture and its members.
    void TearDown() override { shell.Settle(); }
    // Loads the box only if it is not loaded yet; a second call returns the same object and merely
    // shows it again.
    About& Open() {
        About& a = shell.forms.Get<About>();
        a.Show();
        return a;
    }
    FakeShell shell;
};

TEST_F(AboutBox, LooksAsLaidOut) {
    About& a = Open();
    EXPECT_EQ(a.Caption(), "About Zembrel");
    EXPECT_EQ(a.GetBorderStyle(), BorderStyle::FixedToolWindow);
    EXPECT_TRUE(a.Window()->windowFlags() & Qt::Tool);
    EXPECT_FALSE(a.Window()->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(a.Window()->windowFlags() & Qt::WindowCloseButtonHint) << "no control box";
    // At 15 twips to the pixel, 5895 / 15 = 393 and 3555 / 15 = 237.
    EXPECT_EQ(a.Client()->size(), QSize(393, 237));  // 5895 x 3555 twips
    EXPECT_EQ(a.Window()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_NE(std::find(shell.windows.skipTaskbar.begin(), shell.windows.skipTaskbar.end(), a.Window()),
              shell.windows.skipTaskbar.end());
    // Centred on a screen of 1024 x 768 pixels, counted in twips: (15360 - 5895) / 2 = 4732.5.
    // Dividing by 2.f keeps the half, which integer division would drop.
    EXPECT_EQ(a.Left(), (1024 * 15 - 5895) / 2.f);
    EXPECT_EQ(a.Top(), (768 * 15 - 3555) / 2.f);

    EXPECT_EQ(a.picIcon.Widget()->geometry(), QRect(184, 32, 28, 22)) << "sized to its picture";
    EXPECT_EQ(a.picIcon.Picture().size(), QSize(28, 22));
    EXPECT_EQ(a.lblTitle.Caption(), "Zembrel v0.11b BETA");
    EXPECT_EQ(a.lblTitle.Widget()->geometry(), QRect(136, 72, 123, 16));
    // 9.75 points, or less where the stand-in face would cut the caption.
    EXPECT_LE(a.lblTitle.Widget()->font().pointSizeF(), 9.75);
    // The lower bound keeps the fitting from passing by shrinking the title until nobody could
    // read it.
    EXPECT_GE(a.lblTitle.Widget()->font().pointSizeF(), 6.0);
    EXPECT_LE(QFontMetricsF(a.lblTitle.Widget()->font()).horizontalAdvance(a.lblTitle.Caption()),
              a.lblTitle.Widget()->width())
        << "shown whole";
    EXPECT_FALSE(a.MakerNameText.Caption().isEmpty()) << "an author credit";
    EXPECT_DOUBLE_EQ(a.MakerNameText.Widget()->font().pointSizeF(), 14.25);
    EXPECT_EQ(a.lblDescription.Caption(), "A shell replacement for Windows 95/98/ME.");
    EXPECT_EQ(a.lblDisclaimer.Caption(),
              "Warning: You use this shell at your own risk.  You  take responsibility  of  any "
              "damage this program might cause.");
    EXPECT_EQ(a.cmdOK.Caption(), "OK");
    EXPECT_EQ(a.cmdOK.Widget()->geometry(), QRect(296, 176, 84, 23));
    EXPECT_TRUE(static_cast<QPushButton*>(a.cmdOK.Widget())->isDefault());
    EXPECT_EQ(a.cmdSysInfo.Caption(), "&System Info...");
    EXPECT_EQ(a.cmdSysInfo.Widget()->geometry(), QRect(296, 205, 83, 23));
    EXPECT_EQ(a.AboutTimer.Interval(), 30000);
}

TEST_F(AboutBox, LoadHidesTheMenuAndStartsTheTimerOnce) {
    // The menu is shown before the box is loaded, so that the load has something to hide.
    MainMenu& menu = shell.forms.Get<MainMenu>();
    menu.Show();
    About& a = Open();
    EXPECT_FALSE(menu.Visible());
    EXPECT_TRUE(a.AboutTimer.Enabled());
    // A second showing does not load it again: the menu stays, the timer
    // runs on from the first load.
    menu.Show();
    About& again = Open();
    // The same object means that no second load took place, which is why the menu shown just
    // before stays visible.
    EXPECT_EQ(&again, &a);
    EXPECT_TRUE(menu.Visible());
    // Runs the timer's handler at once instead of waiting 30 seconds. The box is unloaded by it,
    // so a and again must not be used afterwards.
    a.AboutTimer.Fire();
    EXPECT_FALSE(shell.forms.IsLoaded<About>()) << "the timer closes it";
    shell.Settle();
    // After it was closed, a showing loads it afresh.
    About& fresh = Open();
    // The new box is judged by what loading does, the timer running and the menu hidden, and not
    // by its address, which may be reused.
    EXPECT_TRUE(fresh.AboutTimer.Enabled());
    EXPECT_FALSE(menu.Visible());
}

TEST_F(AboutBox, OkEnterAndEscClose) {
    struct Case {
        const char* name;
        std::function<void(About&)> act;
    } cases[] = {
        {"OK", [](About& a) { QTest::mouseClick(a.cmdOK.Widget(), Qt::LeftButton, {}, QPoint(5, 5)); }},
        // Keys as the window system delivers them, so that shortcuts apply.
        {"Enter", [](About& a) { QTest::keyClick(a.Window()->windowHandle(), Qt::Key_Return); }},
        {"Esc", [](About& a) { QTest::keyClick(a.Window()->windowHandle(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        FakeShell s;
        StartBarOn(s, 0);
        About& a = s.forms.Get<About>();
        a.Show();
        a.Window()->activateWindow();
        // Keys are sent to the window's handle, and shortcuts need an active window, so the test
        // waits until it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(a.Window())) << c.name;
        // With the focus on System Info, Enter must still close the box; the empty list of
        // attempts below shows that the focused button was not pressed instead.
        a.cmdSysInfo.Widget()->setFocus();
        c.act(a);
        EXPECT_FALSE(s.forms.IsLoaded<About>()) << c.name;
        EXPECT_TRUE(s.launcher.attempts.empty()) << c.name;
        s.Settle();
    }
}

// ------------------------------------------------------------------ GetKeyValue

TEST_F(AboutBox, GetKeyValueTable) {
    // One byte short of the limit: with the terminator it makes 1024 bytes, which are read whole,
    // and one more letter makes 1025, which fail.
    const QByteArray text1023(1023, 'a');
    struct Case {
        const char* name;
        std::function<void(FakeRegistry&)> put;
        QString passed;  // KeyVal as the caller passes it
        bool result;
        // The text after the call. A failure empties it, while a type that is neither REG_SZ nor
        // REG_DWORD leaves it as it was passed and still returns true.
        QString keyVal;
    } cases[] = {
        {"REG_SZ", [](FakeRegistry& r) { r.Put("PATH", REG_SZ, QByteArray("C:\\MSINFO32.EXE\0", 16), kInfoKey); },
         "", true, "C:\\MSINFO32.EXE"},
        {"REG_SZ without a terminator",
         [](FakeRegistry& r) { r.Put("PATH", REG_SZ, QByteArray("abc"), kInfoKey); }, "", true, "abc"},
        {"1024 bytes with the terminator: whole",
         [&](FakeRegistry& r) { r.Put("PATH", REG_SZ, text1023 + QByteArray(1, '\0'), kInfoKey); },
         "", true, QString(1023, 'a')},
        {"1025 bytes: a failure",
         [&](FakeRegistry& r) { r.Put("PATH", REG_SZ, text1023 + "b" + QByteArray(1, '\0'), kInfoKey); },
         "kept?", false, ""},
        {"REG_EXPAND_SZ: KeyVal unchanged",
         [](FakeRegistry& r) { r.Put("PATH", REG_EXPAND_SZ, QByteArray("%WINDIR%\0", 9), kInfoKey); },
         "before", true, "before"},
        {"REG_EXPAND_SZ, passed empty", [](FakeRegistry& r) {
             r.Put("PATH", REG_EXPAND_SZ, QByteArray("%WINDIR%\0", 9), kInfoKey); },
         "", true, ""},
        {"the number 258: &h012", [](FakeRegistry& r) {
             // The bytes are stored low byte first, so this is 0x102. The zero at the end is
             // dropped as a terminator would be, and the rest is written from the high end as "0",
             // "1", "2": &h012, which is 18.
             r.Put("PATH", REG_DWORD, QByteArray("\x02\x01\x00\x00", 4), kInfoKey); },
         "", true, "18"},
        {"258 appended to what was passed: &hA012", [](FakeRegistry& r) {
             // The digits are added to the text passed in, so "A" and "012" make &hA012, which is
             // 40978.
             r.Put("PATH", REG_DWORD, QByteArray("\x02\x01\x00\x00", 4), kInfoKey); },
         "A", true, "40978"},
        {"a number without a zero high byte", [](FakeRegistry& r) {
             // The last byte is not zero here, so all four count.
             r.Put("PATH", REG_DWORD, QByteArray("\x0F\x00\x00\xA0", 4), kInfoKey); },
         "", true, QString::number(0xA000F)},  // "A0" "0" "0" "F": no leading zeros,
        {"REG_BINARY: unchanged", [](FakeRegistry& r) {
             r.Put("PATH", REG_BINARY, QByteArray("\x01\x02", 2), kInfoKey); },
         "x", true, "x"},
        {"missing value", [](FakeRegistry& r) { r.Data().Create(kInfoKey); }, "x", false, ""},
        {"missing key", [](FakeRegistry&) {}, "x", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell s;
        c.put(s.registry);
        About& a = s.forms.Get<About>();
        // Taken after the box is loaded, so that the difference covers this one call.
        const int closesBefore = s.registry.closes;
        // A copy, because GetKeyValue writes its result into the argument and the row is const.
        QString keyVal = c.passed;
        EXPECT_EQ(a.GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO",
                                "PATH", keyVal),
                  c.result);
        EXPECT_EQ(keyVal, c.keyVal);
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(s.registry.openExCalls.size(), 1u);
        EXPECT_EQ(s.registry.openExCalls[0], (std::pair<std::uint32_t, std::uint32_t>{0, 0x2003F}));
        EXPECT_EQ(s.registry.closes - closesBefore, 1) << "closed once, also a handle never opened";
        EXPECT_EQ(s.registry.OpenHandles(), 0u);
        s.Settle();
    }
}

// A value that exists but holds no bytes raises an error, unlike a missing one, which returns
// false. The error must not leave the key open behind it.
TEST_F(AboutBox, GetKeyValueRaisesOnAValueOfSizeZeroAndLeavesNoHandleOpen) {
    shell.registry.Put("PATH", REG_SZ, QByteArray(), kInfoKey);
    About& a = shell.forms.Get<About>();
    QString keyVal;
    EXPECT_THROW(a.GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO",
                               "PATH", keyVal),
                 Error);
    EXPECT_EQ(shell.registry.OpenHandles(), 0u);
}

// Only &h followed by hex digits is converted, and as an unsigned number: &hFFFFFFFF gives
// 4294967295 and not -1. Other text, a bare &h included, comes back unchanged.
TEST(FormatHexText, Table) {
    const std::pair<QString, QString> cases[] = {
        {"&h012", "18"}, {"&hA012", "40978"}, {"&hFFFFFFFF", "4294967295"},
        {"&h", "&h"},    {"C:\\x", "C:\\x"},  {"&hXYZ", "&hXYZ"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FormatHexText(in), out) << in.toStdString();
}

// ------------------------------------------------------------------ System Info

TEST_F(AboutBox, SystemInfoTable) {
    struct Case {
        const char* name;
        std::function<void(FakeShell&)> put;
        // Commands that were tried, whether or not they started: the row for C:\GONE.EXE expects
        // both an attempt and the message.
        QStringList attempts;
        bool message;
        int reads;  // GetKeyValue calls
    } cases[] = {
        {"location 1: run it, location 2 not read",
         [](FakeShell& s) {
             s.registry.Put("PATH", REG_SZ, QByteArray("C:\\TOOLS\\MSINFO32.EXE\0", 22), kInfoKey);
             // Filled in as well, to show that a hit in the first location ends the search: one
             // read, and nothing run from C:\OTHER.
             s.registry.Put("MSINFO", REG_SZ, QByteArray("C:\\OTHER\0", 9), kLocKey);
         },
         {"C:\\TOOLS\\MSINFO32.EXE"}, false, 1},
        {"location 2 with the tool there",
         [](FakeShell& s) {
             s.registry.Put("MSINFO", REG_SZ, QByteArray("C:\\MSINFO\0", 10), kLocKey);
             // The second location is used only if the tool's file exists there. The next row
             // leaves this line out and expects no attempt, just the message.
             s.fileLookup.existing.insert("C:\\MSINFO\\MSINFO32.EXE");
         },
         {"C:\\MSINFO\\MSINFO32.EXE"}, false, 2},
        {"location 2 without the tool",
         [](FakeShell& s) { s.registry.Put("MSINFO", REG_SZ, QByteArray("C:\\MSINFO\0", 10), kLocKey); },
         {}, true, 2},
        {"neither location", [](FakeShell&) {}, {}, true, 2},
        {"location 1 as REG_EXPAND_SZ: the empty command fails",
         [](FakeShell& s) {
             // GetKeyValue reports success for this type but leaves the text empty. The first
             // location therefore counts as found, the empty command is tried, and the second
             // location is not read.
             s.registry.Put("PATH", REG_EXPAND_SZ, QByteArray("%X%\\MSINFO32.EXE\0", 17), kInfoKey);
         },
         {""}, true, 1},
        {"the tool does not start",
         [](FakeShell& s) {
             s.registry.Put("PATH", REG_SZ, QByteArray("C:\\GONE.EXE\0", 12), kInfoKey);
             s.launcher.failAll = true;
         },
         {"C:\\GONE.EXE"}, true, 1},
        {"a value of size 0", [](FakeShell& s) { s.registry.Put("PATH", REG_SZ, QByteArray(), kInfoKey); },
         {}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell s;
        StartBarOn(s, 0);
        // Comes after the bar has started, so that failAll affects only the launch made by the
        // click.
        c.put(s);
        About& a = s.forms.Get<About>();
        a.Show();
        QTest::mouseClick(a.cmdSysInfo.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
        for (const LaunchCall& l : s.launcher.attempts) EXPECT_EQ(l.style, 1);
        EXPECT_EQ(Lines(s.launcher.attempts), c.attempts);
        // Each GetKeyValue call opens its key once, as the table above checks, so the number of
        // openings is the number of reads. The value of size 0 gives 1: its error ends the search
        // before the second location.
        EXPECT_EQ(int(s.registry.openExCalls.size()), c.reads);
        if (c.message) {
            ASSERT_EQ(s.messages.shown.size(), 1u);
            EXPECT_EQ(s.messages.shown[0].text, kUnavailable);
            EXPECT_EQ(s.messages.shown[0].icon, vbNoIcon);
            EXPECT_EQ(s.messages.shown[0].title, "") << "the program's own title";
        } else {
            EXPECT_TRUE(s.messages.shown.empty());
        }
        // The box stays open after the click, whether the tool started or the message was shown.
        EXPECT_TRUE(s.forms.IsLoaded<About>());
        s.Settle();
    }
}

}  // namespace
}  // namespace zem::test
