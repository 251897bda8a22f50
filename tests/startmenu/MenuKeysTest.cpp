// The keyboard rules of the start menu (the order the highlight follows for
// a bar at the top and at the bottom, moves, first letters) and what a typed
// text names when it names no program.
#include "runtime/Runtime.h"
#include "startmenu/MenuKeys.h"
#include "startmenu/TypedText.h"

#include <gtest/gtest.h>

namespace zem::test {
namespace {

// The items' tops in design order (Shutdown, Run, Help, Settings, Find,
// Programs) below a top bar and reversed above a bottom bar.
const std::vector<float> kBelowTopBar{0, 600, 1200, 1800, 2400, 3000};
const std::vector<float> kAboveBottomBar{3000, 2400, 1800, 1200, 600, 0};
const QStringList kCaptions{"Shutdown...", "Run...", "Help", "Settings", "Find", "Programs"};

QStringList CaptionsTopDown(const std::vector<float>& tops) {
    QStringList out;
    for (int item : ItemsTopDown(tops)) out << kCaptions[item];
    return out;
}

TEST(MenuKeys, TheHighlightFollowsTheItemsAsTheyStandForEitherBarSide) {
    EXPECT_EQ(ItemsTopDown(kBelowTopBar), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ItemsTopDown(kAboveBottomBar), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    // Two Downs from nothing: the second row, Run below the bar, Find above.
    for (const auto& [tops, second] :
         {std::pair{kBelowTopBar, "Run..."}, std::pair{kAboveBottomBar, "Find"}}) {
        const int row = NextRow(NextRow(-1, MenuKey::Down, 6), MenuKey::Down, 6);
        EXPECT_EQ(CaptionsTopDown(tops)[row], second);
    }
}

TEST(MenuKeys, MovesFromNothingAndAroundTheEnds) {
    struct Case {
        int row;
        MenuKey key;
        int next;
    } cases[] = {
        {-1, MenuKey::Down, 0}, {-1, MenuKey::Up, 5},  {0, MenuKey::Down, 1},
        {5, MenuKey::Down, 0},  {0, MenuKey::Up, 5},   {3, MenuKey::Up, 2},
        {-1, MenuKey::Home, 0}, {2, MenuKey::End, 5},  {4, MenuKey::Home, 0},
        {2, MenuKey::Activate, 2}, {-1, MenuKey::Right, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextRow(c.row, c.key, 6), c.next) << c.row << " " << int(c.key);
    EXPECT_EQ(NextRow(-1, MenuKey::Down, 0), -1) << "no rows";
    EXPECT_EQ(NextRow(0, MenuKey::Down, 2), 1);
    EXPECT_EQ(NextRow(1, MenuKey::Down, 2), 0);
}

TEST(MenuKeys, KeyCodes) {
    EXPECT_EQ(MenuKeyOf(vbKeyReturn), MenuKey::Activate);
    EXPECT_EQ(MenuKeyOf(vbKeySpace), MenuKey::Activate);
    EXPECT_EQ(MenuKeyOf(vbKeyRight), MenuKey::Right);
    EXPECT_EQ(MenuKeyOf(vbKeyLeft), MenuKey::Left);
    EXPECT_EQ(MenuKeyOf(vbKeyEscape), MenuKey::Escape);
    EXPECT_EQ(MenuKeyOf(vbKeyA), MenuKey::None);
}

TEST(MenuKeys, TheFirstLetterMovesToTheNextItemStartingWithIt) {
    const QStringList below = CaptionsTopDown(kBelowTopBar);
    const QStringList above = CaptionsTopDown(kAboveBottomBar);
    struct Case {
        const QStringList* captions;
        int row;
        QChar letter;
        int next;
    } cases[] = {
        {&below, -1, 's', 0},  // Shutdown..., then Settings, then round again
        {&below, 0, 'S', 3},
        {&below, 3, 's', 0},
        {&above, -1, 's', 2},  // above the bar Settings comes first
        {&above, 2, 's', 5},
        {&below, -1, 'p', 5},
        {&below, 5, 'p', 5},   // the only match stays
        {&below, 1, 'x', -1},  // no caption starts with it
        {&below, 1, '.', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowOfLetter(*c.captions, c.row, c.letter), c.next)
            << c.row << " " << QString(c.letter).toStdString();
    EXPECT_EQ(RowOfLetter({"  Padded"}, -1, 'p'), 0) << "leading blanks";
}

TEST(TypedText, WhatATypedTextNames) {
    const QString home = "/home/me";
    struct Case {
        const char* text;
        bool programStarted;
        PathKind onDisk;  // what the text's path names
        TypedKind kind;
        QString target;
    } cases[] = {
        {"notepad", true, PathKind::None, TypedKind::Program, ""},
        // A program wins even where a file of that name lies in the home folder.
        {"notes.txt", true, PathKind::File, TypedKind::Program, ""},
        {"notes.txt", false, PathKind::File, TypedKind::Document, "/home/me/notes.txt"},
        {"~/notes.txt", false, PathKind::File, TypedKind::Document, "/home/me/notes.txt"},
        {"/etc/hosts", false, PathKind::File, TypedKind::Document, "/etc/hosts"},
        {"C:\\WINDOWS\\readme.txt", false, PathKind::File, TypedKind::Document,
         "C:\\WINDOWS\\readme.txt"},
        {"\"/tmp/a b.txt\"", false, PathKind::File, TypedKind::Document, "/tmp/a b.txt"},
        {"~", false, PathKind::Folder, TypedKind::Folder, "/home/me"},
        {"docs", false, PathKind::Folder, TypedKind::Folder, "/home/me/docs"},
        {"/tmp", false, PathKind::Folder, TypedKind::Folder, "/tmp"},
        {"https://example.org/a?b=c", false, PathKind::None, TypedKind::Url,
         "https://example.org/a?b=c"},
        {"www.example.org", false, PathKind::None, TypedKind::Url, "http://www.example.org"},
        {"WWW.Example.org", false, PathKind::None, TypedKind::Url, "http://WWW.Example.org"},
        {"no-such-thing", false, PathKind::None, TypedKind::Nothing, ""},
        {"", false, PathKind::None, TypedKind::Nothing, ""},
        {"   ", false, PathKind::None, TypedKind::Nothing, ""},
        {"http://a b", false, PathKind::None, TypedKind::Nothing, ""},  // a blank: no URL
        {"www.", false, PathKind::None, TypedKind::Nothing, ""},
        {"rm -rf /", false, PathKind::None, TypedKind::Nothing, ""},
    };
    for (const Case& c : cases) {
        const TypedPlan plan = DecideTyped(c.text, c.programStarted, c.onDisk, home);
        EXPECT_EQ(plan.kind, c.kind) << c.text;
        EXPECT_EQ(plan.target, c.target) << c.text;
    }
    EXPECT_EQ(TypedPath("~/a", home), "/home/me/a");
    EXPECT_EQ(TypedPath("a/b", home), "/home/me/a/b");
    EXPECT_EQ(TypedPath("d:\\x", home), "d:\\x");
    EXPECT_EQ(TypedPath(" ", home), "");
}

}  // namespace
}  // namespace zem::test
