// Pure: the words of a command line, the one rule the launcher and the run
// dialog's typing rule share. No shell is ever involved: blanks (space, tab)
// separate words; double quotes group and are removed; an unbalanced quote
// fails. In the arguments, backslashes are literal except before a double
// quote: 2n backslashes and a quote give n backslashes and a grouping quote,
// 2n+1 give n backslashes and a literal quote. The program word has no
// escapes, so a folder may end in a backslash. ; | & $ * ` < > and the like
// are plain characters.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zem {

// A blank between words: a space or a tab.
bool IsCommandBlank(QChar c);

struct CommandWord {
    QString text;
    qsizetype begin = 0, end = 0;  // the raw span in the command line
    bool quoted = false;           // some quote took part in it
};

// Nothing on an unbalanced quote or a NUL character.
std::optional<std::vector<CommandWord>> SplitCommandWords(const QString& line);
// The words of a command line still being typed: a quote left open ends its
// word at the end of the text. Nothing on a NUL character.
std::optional<std::vector<CommandWord>> SplitTypedCommandWords(const QString& line);
// The words' texts; nothing as SplitCommandWords.
std::optional<QStringList> SplitCommandLine(const QString& line);

}  // namespace zem
