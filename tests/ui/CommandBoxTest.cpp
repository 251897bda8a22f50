// The boxes a command line is typed into, the bar's hint box and the run
// dialog's text box, with real keys and a real paste: a long text is held
// whole and runs whole; a text longer than a command line holds is refused
// with a message, the box keeps what it had and nothing runs.
#include "fakes/BarHarness.h"
#include "startmenu/Run.h"
#include "taskbar/MainForm.h"
#include "ui/CommandBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

struct Box {
    const char* name;
    int autorun;  // the run dialog's choice; -1 for the hint box
};
const Box kBoxes[] = {{"hint box", -1}, {"run dialog", 0}, {"run dialog, autorun on", 1}};

class CommandBox : public ::testing::Test {
protected:
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        shell.Settle();
    }
    // Opens the box as the user reaches it, with the keyboard in it.
    TextBox& Open(const Box& b) {
        MainForm& bar = StartBarOn(shell, 0);
        if (b.autorun < 0) {
            bar.FileName.Edit()->setFocus();
            return bar.FileName;
        }
        shell.registry.PutDword("Autorun", std::uint32_t(b.autorun));
        zem::Run& run = shell.forms.Get<zem::Run>();
        run.Show();
        run.RunText.Edit()->setFocus();
        return run.RunText;
    }
    static void Paste(TextBox& box, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box.Edit(), Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();  // the refusal is told after the key
    }
    FakeShell shell;
};

TEST_F(CommandBox, AHundredKilobytePasteIsHeldWholeAndRunsWhole) {
    // A program and its arguments, 100 KB in all; with autorun on, which
    // runs a program alone as it changes, one word of that length.
    QString words = "recorder";
    while (words.size() < 100 * 1024) words += " argument";
    const QString word = "/" + QString(100 * 1024, 'p');
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(b.name);
        TextBox& box = Open(b);
        const QString text = b.autorun == 1 ? word : words;
        Paste(box, text);
        EXPECT_EQ(box.Text().size(), text.size());
        if (b.autorun != 1) QTest::keyClick(box.Edit(), Qt::Key_Return);
        ASSERT_EQ(shell.launcher.runs.size(), 1u);
        EXPECT_EQ(shell.launcher.runs.back().commandLine, text);
        EXPECT_TRUE(shell.messages.shown.empty());
        shell.forms.Unload<zem::Run>();
        shell.Settle();
        shell.launcher.runs.clear();
    }
}

TEST_F(CommandBox, ATextLongerThanACommandLineIsRefusedWithAWordAndNothingRuns) {
    shell.launcher.commandLineLimit = 1000;
    // It cannot start, so Enter leaves the box and the dialog as they are.
    shell.launcher.failing.insert("abc");
    for (const Box& b : kBoxes) {
        SCOPED_TRACE(b.name);
        TextBox& box = Open(b);
        EXPECT_EQ(box.MaxLength(), 1000);
        QTest::keyClicks(box.Edit(), "abc");
        shell.launcher.runs.clear();
        shell.launcher.attempts.clear();
        // A paste far beyond the limit, and one just beyond it.
        for (const int length : {1'000'000, 998}) {
            Paste(box, QString(length, 'x'));
            EXPECT_EQ(box.Text(), "abc") << length;
            ASSERT_EQ(shell.messages.shown.size(), 1u) << length;
            EXPECT_EQ(shell.messages.shown[0].text, CommandTooLongText(1000));
            EXPECT_EQ(shell.messages.shown[0].icon, vbExclamation);
            shell.messages.shown.clear();
        }
        QTest::keyClick(box.Edit(), Qt::Key_Return);
        EXPECT_EQ(shell.launcher.attempts.size(), b.autorun == 0 || b.autorun == -1 ? 1u : 0u);
        if (!shell.launcher.attempts.empty()) {
            EXPECT_EQ(shell.launcher.attempts[0].commandLine, "abc") << "never a cut text";
        }
        // Up to the limit it is taken; a key beyond it is refused alike.
        Paste(box, QString(997, 'y'));
        EXPECT_EQ(box.Text().size(), 1000);
        EXPECT_TRUE(shell.messages.shown.empty());
        QTest::keyClick(box.Edit(), 'z');
        QCoreApplication::processEvents();
        EXPECT_EQ(box.Text(), "abc" + QString(997, 'y'));
        EXPECT_EQ(shell.messages.shown.size(), 1u);
        shell.messages.shown.clear();
        shell.forms.Unload<zem::Run>();
        shell.Settle();
    }
    EXPECT_EQ(CommandTooLongText(1000),
              "The text is too long for a command line: one holds at most 1,000 characters here. It "
              "was not taken, and nothing was run.");
}

}  // namespace
}  // namespace zem::test
