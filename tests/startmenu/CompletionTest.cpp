// Tab completion of a typed program name or a path's next folder.
#include "startmenu/Completion.h"

#include <gtest/gtest.h>

#include <map>

namespace zem::test {
namespace {

const QStringList kPrograms{"firefox", "file-roller", "NOTEPAD.EXE", "notepad", "gedit", "GEDIT",
                            "my tool"};

// Folders by their full path.
const std::map<QString, QStringList> kFolders{
    {"/home/me/", {"Documents", "Downloads", "Music", "My Files"}},
    {"/home/me/Documents/", {"Letters"}},
    {"/usr/", {"bin", "lib", "lib64", "share"}},
    {"C:\\", {"PROGRAM FILES", "RECYCLED", "WINDOWS"}},
    {"C:\\PROGRAM FILES\\", {"ACCESSORIES"}},
};

QStringList FoldersOf(const QString& folder) {
    const auto it = kFolders.find(folder);
    return it == kFolders.end() ? QStringList() : it->second;
}

TEST(Completion, ProgramNamesAndNextFolders) {
    struct Case {
        const char* typed;
        QString text;
        QStringList choices;
    } cases[] = {
        {"ged", "gedit", {}},
        {"GED", "gedit", {}},  // spelled as the name is; the same name twice counts once
        {"fi", "fi", {"file-roller", "firefox"}},
        {"fil", "file-roller", {}},
        {"note", "notepad", {"notepad", "NOTEPAD.EXE"}},
        {"xyz", "xyz", {}},
        {"", "", {}},
        {"gedit ~/Do", "gedit ~/Do", {"gedit ~/Documents/", "gedit ~/Downloads/"}},
        {"~/Mu", "~/Music/", {}},
        {"~/Documents/L", "~/Documents/Letters/", {}},
        {"~", "~/", {}},
        {"/usr/li", "/usr/lib", {"/usr/lib/", "/usr/lib64/"}},
        {"/usr/b", "/usr/bin/", {}},
        {"/usr/B", "/usr/B", {}},  // native names keep their case
        {"C:\\win", "C:\\WINDOWS\\", {}},  // drive paths ignore case
        {"C:\\", "C:\\", {"\"C:\\PROGRAM FILES\\", "C:\\RECYCLED\\", "C:\\WINDOWS\\"}},
        {"Documents/L", "Documents/Letters/", {}},  // relative to the home folder
        {"gedit no", "gedit no", {}},  // only the first word is a program
        // Quotes group a word; a completion with a blank gets an opening quote.
        {"C:\\PRO", "\"C:\\PROGRAM FILES\\", {}},
        {"\"C:\\PROGRAM FILES\\a", "\"C:\\PROGRAM FILES\\ACCESSORIES\\", {}},
        {"C:\\\"PROGRAM FILES\"\\a", "\"C:\\PROGRAM FILES\\ACCESSORIES\\", {}},
        {"gedit ~/My", "gedit \"~/My Files/", {}},
        {"gedit \"~/M", "gedit \"~/M", {"gedit \"~/Music/", "gedit \"~/My Files/"}},
        {"gedit \"~/Mu", "gedit \"~/Music/", {}},
        {"my", "\"my tool\"", {}},  // a whole program name closes its quote
        {"\"ged", "\"gedit\"", {}},
        {"gedit ", "gedit ", {}},  // a blank at the end starts an empty word
        {"  ged", "  gedit", {}},
        {"gedit a\\\"b", "gedit a\\\"b", {}},  // a quote of its own: left as typed
    };
    for (const Case& c : cases) {
        const TabResult r = CompleteTab(c.typed, kPrograms, FoldersOf, "/home/me");
        EXPECT_EQ(r.text, c.text) << c.typed;
        EXPECT_EQ(r.choices, c.choices) << c.typed;
    }
}

}  // namespace
}  // namespace zem::test
