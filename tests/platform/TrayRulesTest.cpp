// The tray's rules: which pixmap an item draws at a slot's size, what an
// item's registration names, how a dbusmenu layout becomes menu entries,
// and how the row of slots keeps its order.
#include "platform/linux/LinuxTray.h"
#include "platform/linux/TrayRules.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

using namespace zem::tray;

// A negative count means complete data at four bytes a pixel; another count gives data that does
// not fit the stated size, as in Square(22, 10) with 10 bytes instead of 1936.
Pixmap Square(int size, int bytes = -1) {
    return Pixmap{size, size, QByteArray(bytes < 0 ? size * size * 4 : bytes, '\xff')};
}

// Unlike the task list's nearest size, a pixmap at least as large as the slot is preferred: for
// 22, the 32 is taken over the 16, which is closer. Only when all are too small does the largest
// win, as 24 does for 46. Pixmaps without area or with too little data are passed over, so 16 is
// chosen although a 22 is listed.
TEST(TrayRules, ThePixmapNearestTheSlotAtLeastItsSize) {
    struct Case {
        std::vector<Pixmap> pixmaps;
        int pixels;
        int chosen;
    } cases[] = {
        {{}, 22, -1},
        {{Square(16), Square(22), Square(48)}, 22, 1},   // exact
        {{Square(48), Square(16), Square(32)}, 22, 2},   // the smallest larger one
        {{Square(16), Square(24)}, 46, 1},               // none large enough: the largest
        {{Square(22, 10), Square(16)}, 22, 1},           // data shorter than the size says
        {{Pixmap{0, 0, {}}}, 22, -1},
        {{Pixmap{64, 16, QByteArray(64 * 16 * 4, 0)}, Square(32)}, 22, 1},  // by the longer side
    };
    for (const Case& c : cases) EXPECT_EQ(ChoosePixmap(c.pixmaps, c.pixels), c.chosen) << c.pixels;
}

// The second argument is the sender's bus name, needed only when the registration is a bare path.
// A bare service gets the default path, and a name that already holds both parts stays as it is.
TEST(TrayRules, WhatARegistrationNames) {
    EXPECT_EQ(ItemName("org.kde.StatusNotifierItem-12-1", ":1.5"), "org.kde.StatusNotifierItem-12-1/StatusNotifierItem");
    EXPECT_EQ(ItemName("/org/ayatana/NotificationItem/x", ":1.5"), ":1.5/org/ayatana/NotificationItem/x");
    EXPECT_EQ(ItemName(":1.7/Item", ":1.5"), ":1.7/Item");
    // Nothing can be addressed without a service, so an empty registration, or a path whose sender
    // is unknown, gives no name.
    EXPECT_EQ(ItemName("", ":1.5"), std::nullopt);
    EXPECT_EQ(ItemName("/path", ""), std::nullopt);
    // The split is at the first slash, which stays with the path; the further slashes belong to
    // the path too. This takes apart what ItemName put together.
    const ItemAddress a = SplitItemName(":1.5/org/ayatana/NotificationItem/x");
    EXPECT_EQ(a.service, ":1.5");
    EXPECT_EQ(a.path, "/org/ayatana/NotificationItem/x");
    EXPECT_EQ(SplitItemName("org.x").path, "/StatusNotifierItem");
}

// The first single underscore becomes the mnemonic mark and later ones are dropped, so "_One _Two"
// gives "&One Two". A doubled underscore is a literal one, an underscore with no letter after it
// vanishes, and an ampersand is doubled because Qt would otherwise read it as a mnemonic.
TEST(TrayRules, MnemonicsInQtsForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"_File", "&File"},     {"Save _As", "Save &As"}, {"a__b", "a_b"},
        {"R&D", "R&&D"},        {"_One _Two", "&One Two"}, {"end_", "end"},
        {"plain", "plain"},     {"", ""},
    };
    for (const auto& [label, text] : cases) EXPECT_EQ(MenuText(label), text) << label;
}

TEST(TrayRules, ALayoutBecomesEntries) {
    MenuNode root;
    root.properties = {{"children-display", "submenu"}};
    auto node = [](int id, QVariantMap p) {
        MenuNode n;
        n.id = id;
        n.properties = p;
        return n;
    };
    // This node has children but no children-display, while node 8 has the property and no
    // children. Both must become submenus.
    MenuNode sub = node(3, {{"label", "_Sub"}});
    sub.children.push_back(node(4, {{"label", "Deep"}, {"enabled", false}}));
    root.children = {node(1, {{"label", "_Open"}, {"icon-name", "document-open"}}),
                     node(2, {{"type", "separator"}}), sub,
                     node(5, {{"label", "Check"}, {"toggle-type", "checkmark"}, {"toggle-state", 1}}),
                     node(6, {{"label", "Radio"}, {"toggle-type", "radio"}, {"toggle-state", 0}}),
                     node(7, {{"label", "Hidden"}, {"visible", false}}),
                     node(8, {{"label", "Empty sub"}, {"children-display", "submenu"}})};
    // The hidden node keeps its place with visible set to false instead of being dropped, hence
    // seven children.
    const MenuEntry e = ToEntry(root);
    ASSERT_EQ(e.children.size(), 7u);
    using K = MenuEntry::Kind;
    using T = MenuEntry::Toggle;
    struct Want {
        K kind;
        const char* text;
        bool enabled, visible;
        T toggle;
        bool checked;
    } want[] = {
        {K::Action, "&Open", true, true, T::None, false},  {K::Separator, "", true, true, T::None, false},
        {K::Submenu, "&Sub", true, true, T::None, false},  {K::Action, "Check", true, true, T::Check, true},
        {K::Action, "Radio", true, true, T::Radio, false}, {K::Action, "Hidden", true, false, T::None, false},
        {K::Submenu, "Empty sub", true, true, T::None, false},
    };
    // Properties a node leaves out must come out as their defaults: enabled, visible, no toggle
    // and not checked.
    for (std::size_t i = 0; i < 7; ++i) {
        const MenuEntry& c = e.children[i];
        EXPECT_EQ(c.kind, want[i].kind) << i;
        EXPECT_EQ(c.text, want[i].text) << i;
        EXPECT_EQ(c.enabled, want[i].enabled) << i;
        EXPECT_EQ(c.visible, want[i].visible) << i;
        EXPECT_EQ(c.toggle, want[i].toggle) << i;
        EXPECT_EQ(c.checked, want[i].checked) << i;
    }
    EXPECT_EQ(e.children[0].iconName, "document-open");
    ASSERT_EQ(e.children[2].children.size(), 1u);
    EXPECT_FALSE(e.children[2].children[0].enabled);

    MenuEntry check = e.children[3];
    // An update carries only what changed, then the names of properties taken away. The state is
    // cleared without the toggle type being sent again, and the removed "enabled" falls back to
    // true.
    Update(check, {{"toggle-state", 0}, {"label", "Che_ck"}}, {"enabled"});
    EXPECT_FALSE(check.checked);
    EXPECT_EQ(check.text, "Che&ck");
    EXPECT_TRUE(check.enabled);
    MenuEntry open = e.children[0];
    // With nothing changed and two properties removed, both texts fall back to empty.
    Update(open, {}, {"label", "icon-name"});
    EXPECT_TRUE(open.text.isEmpty());
    EXPECT_TRUE(open.iconName.isEmpty());
}

// Two sources add slots in turns: the row keeps the order they came and
// moves the later ones up when one goes.
TEST(TrayRules, TheRowKeepsTheOrderIconsCameIn) {
    QWidget area;
    std::vector<int> counts;
    TrayRow row;
    row.Begin(&area, 23, [&](int n) { counts.push_back(n); });
    std::map<char, int> at;
    // The name is captured by value because the callback is called again after this lambda has
    // returned, when a later removal moves the slot.
    auto add = [&](char name) { return row.Add([&at, name](int i) { at[name] = i; }); };
    const int a = add('a'), b = add('b'), c = add('c');
    EXPECT_EQ(at, (std::map<char, int>{{'a', 0}, {'b', 1}, {'c', 2}}));
    // The slots behind the removed one are told their new index: b goes from 1 to 0 and c from 2
    // to 1. The ids from Add stay valid throughout, so b is still found by its own.
    row.Remove(a);
    EXPECT_EQ(at['b'], 0);
    EXPECT_EQ(at['c'], 1);
    EXPECT_EQ(row.Index(b), 0);
    EXPECT_EQ(row.Index(a), -1);
    row.Remove(a);  // twice: nothing
    // Three additions and one removal make four calls; the second removal of the same id must not
    // report a count again.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 2}));
    row.Mute();
    row.Remove(c);
    // After Mute the row still takes a removal but no longer reports the count, so there are still
    // four calls.
    EXPECT_EQ(counts.size(), 4u);
    EXPECT_EQ(row.SlotPixels(), 23);
}

}  // namespace
}  // namespace zem::test
