#include "startmenu/Completion.h"

#include "platform/CommandWords.h"
#include "runtime/CommonControls.h"
#include "runtime/Controls.h"
#include "startmenu/TypedText.h"

#include <QDir>

#include <algorithm>

namespace zem {

namespace {

// The longest beginning all texts share.
QString CommonStart(const QStringList& texts, Qt::CaseSensitivity cs) {
    if (texts.isEmpty()) return QString();
    QString common = texts.first();
    for (const QString& t : texts) {
        int n = 0;
        while (n < common.size() && n < t.size() &&
               QString::compare(common.mid(n, 1), t.mid(n, 1), cs) == 0)
            ++n;
        common.truncate(n);
    }
    return common;
}

TabResult Finish(const QString& head, const QStringList& matches, const QString& typed,
                 const QString& tail, Qt::CaseSensitivity cs) {
    TabResult out{head + typed, {}};
    if (matches.isEmpty()) return out;
    if (matches.size() == 1) {
        out.text = head + matches.first() + tail;
        return out;
    }
    const QString common = CommonStart(matches, cs);
    out.text = head + (common.size() > typed.size() ? common : typed);
    for (const QString& m : matches) out.choices << head + m + tail;
    return out;
}

bool IsDrivePath(const QString& t) {
    return t.size() >= 2 && t[0].isLetter() && t[0].unicode() < 128 && t[1] == ':';
}

}  // namespace

TabResult CompleteTab(const QString& text, const QStringList& programs,
                      const std::function<QStringList(const QString&)>& foldersOf,
                      const QString& home) {
    // The word completed is the last one as the command line splits it, so
    // a quoted path with blanks is one word; a blank at the end starts a
    // new, empty one.
    const auto words = SplitTypedCommandWords(text);
    if (!words) return {text, {}};
    const bool inWord = !words->empty() && words->back().end == text.size();
    const qsizetype start = inWord ? words->back().begin : text.size();
    const QString word = inWord ? words->back().text : QString();
    const bool quoted = inWord && words->back().quoted;
    const bool firstWord = words->empty() || (inWord && words->size() == 1);
    // A word with a quote of its own would not survive being spelled again.
    if (word.contains('"')) return {text, {}};
    const QString before = text.left(start);
    // A completed word is written back quoted when it was quoted or holds a
    // blank; the quote is closed after a whole program name and left open
    // after a folder, as the path may go on.
    auto spell = [&](const QString& w, bool close) -> QString {
        if (!quoted && std::none_of(w.begin(), w.end(), IsCommandBlank)) return before + w;
        return before + '"' + w + (close ? "\"" : "");
    };
    auto respell = [&](const TabResult& r, bool whole) {
        TabResult out{r.text == word ? text : spell(r.text, whole && r.choices.isEmpty()), {}};
        for (const QString& c : r.choices) out.choices << spell(c, whole);
        return out;
    };

    const int sep = int(std::max(word.lastIndexOf('/'), word.lastIndexOf('\\')));
    const bool path = sep >= 0 || word.startsWith('~') || IsDrivePath(word);
    if (path) {
        if (word == "~") return respell({word + '/', {}}, false);
        const QString folderPart = word.left(sep + 1);
        const QString typed = word.mid(sep + 1);
        const bool drive = IsDrivePath(word);
        const QChar slash = drive || word.contains('\\') ? QChar('\\') : QChar('/');
        const Qt::CaseSensitivity cs = drive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString folder =
            folderPart.isEmpty() ? QString() : TypedPath(folderPart, home);
        if (folder.isEmpty()) return {text, {}};
        QStringList matches;
        for (const QString& name : foldersOf(folder))
            if (name.startsWith(typed, cs)) matches << name;
        matches.sort(Qt::CaseInsensitive);
        return respell(Finish(folderPart, matches, typed, QString(slash), cs), false);
    }
    if (!firstWord || word.isEmpty()) return {text, {}};
    QStringList matches;
    for (const QString& name : programs)
        if (name.startsWith(word, Qt::CaseInsensitive) &&
            !matches.contains(name, Qt::CaseInsensitive))
            matches << name;
    matches.sort(Qt::CaseInsensitive);
    return respell(Finish(QString(), matches, word, QString(), Qt::CaseInsensitive), true);
}

void TabCompleter::Tab(Form& owner, TextBox& box) {
    const QString text = box.Text();
    if (text == shown_ && choices_.size() > 1) {
        // The second Tab: the choices to pick from.
        ShowChoices(box, choices_, [&box](const QString& chosen) { box.SetText(chosen); });
        return;
    }
    Platform& sys = owner.Sys();
    auto foldersOf = [&sys](const QString& folder) {
        QStringList names;
        if (sys.files) ResumeNext([&] { names = sys.files->ListFolders(folder); });
        return names;
    };
    const QStringList programs = sys.launcher ? sys.launcher->ProgramNames() : QStringList();
    const TabResult r = CompleteTab(text, programs, foldersOf, QDir::homePath());
    shown_ = r.text;
    choices_ = r.choices;
    if (r.text != text) box.SetText(r.text);
}

}  // namespace zem
