// The autostart rules: which entries start in a Zembrel session, and which
// file of a name counts when several folders have one.
#include "platform/linux/Autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zem {
namespace {

// Checks two steps of autostart apart from each other: ShouldAutostart decides from an entry's
// values whether it starts in a session with the given desktop names, and AutostartFiles picks the
// .desktop file that stands for each name across folders. The first runs on a table with a made-up
// program lookup; the second works on real files in a temporary folder.
TEST(Autostart, WhichEntriesStart) {
    const QStringList zembrel{"Zembrel"};
    // Takes the place of a search for programs, so the TryExec cases do not depend on what the
    // machine has installed.
    auto exists = [](const QString& name) { return name == "present" || name == "/usr/bin/present"; };
    const struct {
        const char* what;
        AutostartEntry entry;
        QStringList desktops;
        bool starts;
    } cases[] = {
        {"a plain entry", {}, zembrel, true},
        {"hidden", {true, true, {}, {}, {}}, zembrel, false},
        {"not an application", {false, false, {}, {}, {}}, zembrel, false},
        {"only in Zembrel", {true, false, {"GNOME", "Zembrel"}, {}, {}}, zembrel, true},
        {"only in others", {true, false, {"GNOME", "KDE"}, {}, {}}, zembrel, false},
        {"only in another, in a session of two", {true, false, {"XFCE"}, {}, {}}, {"Zembrel", "XFCE"}, true},
        {"names compare exactly", {true, false, {"zembrel"}, {}, {}}, zembrel, false},
        {"not in Zembrel", {true, false, {}, {"Zembrel"}, {}}, zembrel, false},
        {"not in others", {true, false, {}, {"GNOME"}, {}}, zembrel, true},
        {"only-show-in without a desktop", {true, false, {"Zembrel"}, {}, {}}, {}, false},
        {"TryExec on PATH", {true, false, {}, {}, "present"}, zembrel, true},
        {"TryExec by path", {true, false, {}, {}, "/usr/bin/present"}, zembrel, true},
        {"TryExec missing", {true, false, {}, {}, "absent"}, zembrel, false},
        {"hidden wins over a match", {true, true, {"Zembrel"}, {}, "present"}, zembrel, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShouldAutostart(c.entry, c.desktops, exists), c.starts) << c.what;
}

TEST(Autostart, TheFirstFolderWithANameCounts) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString user = tmp.path() + "/user", system = tmp.path() + "/system";
    auto touch = [](const QString& folder, const QString& name) {
        QDir().mkpath(folder);
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(system, "b.desktop");
    touch(system, "a.desktop");
    touch(user, "b.desktop");
    touch(system, "notes.txt");
    // The folder order settles which b.desktop counts, and the user's comes first. The result is
    // ordered by file name, so a.desktop from the system folder precedes it; the missing folder is
    // passed over and notes.txt is left out.
    const QStringList files = AutostartFiles({user, tmp.path() + "/missing", system});
    EXPECT_EQ(files, (QStringList{system + "/a.desktop", user + "/b.desktop"}));
}

}  // namespace
}  // namespace zem
