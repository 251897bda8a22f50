// The pure rules of Windows paths and file patterns.
#include "platform/PathRules.h"

#include <gtest/gtest.h>

namespace zem::test {
namespace {

// Matching ignores case, beyond ASCII too, and must cover the whole name: "a*c" takes "abdc" but
// not "abcd". Semicolons separate alternatives, and blanks around each are dropped. An empty
// pattern accepts the name, yet a lone ";" accepts nothing.
TEST(FilePattern, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"notepad.exe", "*.*", true},
        {"README", "*.*", true},  // no dot at all
        {".x", "*.*", true},
        {"Web Browser.desktop", "*.*", true},
        {"a.b.c", "*.*", true},
        {"NOTEPAD.EXE", "*.exe", true},
        {"notepad.exe", "*.EXE", true},
        {"notepad.exe.txt", "*.EXE", false},
        {"notepad.ex", "*.EXE", false},
        {"x.jpeg", "*.JPG", false},
        {"x.jpeg", "*.JPEG", true},
        {"readme", "readme.*", true},  // a missing extension matches ".*"
        {"readme", "*.", true},
        {"readme.txt", "*.", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"a.txt", "*.doc;*.txt", true},
        {"a.txt", " *.doc ; *.TXT ", true},
        {"a.rtf", "*.doc;*.txt", false},
        {"a.txt", "", true},
        {"a.txt", ";", false},
        {"abc", "a*c", true},
        {"abdc", "a*c", true},
        {"abcd", "a*c", false},
        {"Übung.TXT", "übung.txt", true},
        {"anything", "*", true},
    };
    // Decoding as UTF-8 makes "Ü" one letter whose case can be folded. EXPECT lets later rows run
    // after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match)
            << c.name << " / " << c.pattern;
}

TEST(FileListPaths, DriveTextsChildrenAndChains) {
    EXPECT_EQ(DriveOfDriveText("c:"), QChar('C'));
    EXPECT_EQ(DriveOfDriveText("d: [data]"), QChar('D'));
    // A separator after the colon makes the text a path, which yields no drive, whereas the label
    // in "d: [data]" is tolerated.
    EXPECT_EQ(DriveOfDriveText("C:\\"), std::nullopt);
    EXPECT_EQ(DriveOfDriveText("C:/x"), std::nullopt);
    EXPECT_EQ(DriveOfDriveText("1:"), std::nullopt);
    EXPECT_EQ(DriveOfDriveText("c"), std::nullopt);
    // The root already ends in a backslash, so none is added; "C:\A" needs one.
    EXPECT_EQ(ChildPath("C:\\", "A"), "C:\\A");
    EXPECT_EQ(ChildPath("C:\\A", "B"), "C:\\A\\B");
    EXPECT_EQ(PathChain("C:\\"), QStringList{"C:\\"});
    // The outer parentheses keep the list's commas from splitting the macro's arguments.
    EXPECT_EQ(PathChain("C:\\A\\B"), (QStringList{"C:\\", "C:\\A", "C:\\A\\B"}));
}

}  // namespace
}  // namespace zem::test
