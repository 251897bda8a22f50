// Tab completion in the run dialog and the hint box: a program name from
// the names the launcher knows, or a path's next folder. Nothing is run. A
// Tab that leaves several choices completes their common beginning; a
// second Tab lists them in a small popup to pick from.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zem {

class Form;
class TextBox;

struct TabResult {
    QString text;         // the text after the Tab (the same when nothing fits)
    QStringList choices;  // the texts each choice gives, when more than one fits
};

// The last word of the text (as the command line splits it: quotes group
// blanks; a blank at the end starts an empty word) completes as a path when
// it has a folder part ("/", "\", "~" or a drive); its folders come from
// foldersOf (a folder given as TypedPath gives it: "~" in the home folder,
// relative to the home folder), native paths matching by case, drive paths
// not. A text of one word without a folder part completes as a program name
// (ignoring case, spelled as the name is). A completed word that was quoted
// or holds a blank is written quoted: closed after a program name, left open
// after a folder.
TabResult CompleteTab(const QString& text, const QStringList& programs,
                      const std::function<QStringList(const QString&)>& foldersOf,
                      const QString& home);

// One text box's completion: the first Tab completes, the next one on the
// same text lists the choices.
class TabCompleter {
public:
    void Tab(Form& owner, TextBox& box);

private:
    QString shown_;  // the text the last Tab left
    QStringList choices_;
};

}  // namespace zem
