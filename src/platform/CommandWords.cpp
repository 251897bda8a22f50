/*
 * Cuts a command line into words in one scan from left to right. The public functions are thin
 * wrappers over Split: they differ in whether a quote still open at the end fails, and in whether
 * spans or only texts are returned.
 */
#include "platform/CommandWords.h"

namespace zem {

bool IsCommandBlank(QChar c) { return c == ' ' || c == '\t'; }

namespace {

std::optional<std::vector<CommandWord>> Split(const QString& line, bool openQuoteEnds) {
    std::vector<CommandWord> words;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && IsCommandBlank(line[i])) ++i;
        if (i >= n) break;
        CommandWord w;
        w.begin = i;
        // True while no word is finished yet: backslashes then count as plain characters, so a
        // quote after "C:\Tools\" still closes the group.
        const bool program = words.empty();
        bool inQuotes = false;
        while (i < n) {
            const QChar c = line[i];
            if (c == QChar(0)) return std::nullopt;
            if (!inQuotes && IsCommandBlank(c)) break;
            if (c == '\\' && !program) {
                qsizetype k = i;
                while (k < n && line[k] == '\\') ++k;
                const qsizetype count = k - i;
                if (k < n && line[k] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote; two
                    // give one backslash, and the quote is left for the next round to toggle
                    // inQuotes.
                    w.text += QString(count / 2, '\\');
                    if (count % 2) {
                        w.text += '"';
                        i = k + 1;
                    } else {
                        i = k;  // the quote groups
                    }
                } else {
                    w.text += QString(count, '\\');
                    i = k;
                }
                continue;
            }
            if (c == '"') {
                inQuotes = !inQuotes;
                // Two quotes with nothing between them still make a word, an empty one.
                w.quoted = true;
                ++i;
                continue;
            }
            w.text += c;
            ++i;
        }
        if (inQuotes && !openQuoteEnds) return std::nullopt;
        w.end = i;
        words.push_back(std::move(w));
    }
    return words;
}

}  // namespace

std::optional<std::vector<CommandWord>> SplitCommandWords(const QString& line) {
    return Split(line, false);
}

std::optional<std::vector<CommandWord>> SplitTypedCommandWords(const QString& line) {
    return Split(line, true);
}

std::optional<QStringList> SplitCommandLine(const QString& line) {
    const auto words = SplitCommandWords(line);
    if (!words) return std::nullopt;
    QStringList out;
    for (const CommandWord& w : *words) out << w.text;
    return out;
}

}  // namespace zem
