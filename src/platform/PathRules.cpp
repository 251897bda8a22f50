/*
 * Matches names against wildcard patterns and takes Windows paths apart as plain text, without
 * touching a disk. A pattern list is split at ';' and each piece is tried until one matches, first
 * as a plain glob and then under the rules for names without a dot.
 */
#include "platform/PathRules.h"

namespace zem {

namespace {

// Glob match of one pattern against a whole name, both case-folded.
bool Glob(const QString& pat, qsizetype p, const QString& name, qsizetype n) {
    // Iterative with one backtrack point for the last '*'.
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // Lets the last '*' swallow one more character and retries. With "a*bc" on "abbc", 'c'
            // fails against the second 'b', so matching resumes at that 'b' and succeeds.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

bool MatchesOne(const QString& name, const QString& pattern) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    const QString pat = pattern.toCaseFolded();
    const QString nm = name.toCaseFolded();
    if (pat.isEmpty()) return false;
    if (Glob(pat, 0, nm, 0)) return true;
    // "X.*" also matches "X": the extension may be missing altogether.
    if (pat.endsWith(QLatin1String(".*")) && !nm.contains('.'))
        return Glob(pat.left(pat.size() - 2), 0, nm, 0);
    // "X." matches names without an extension.
    if (pat.endsWith('.') && !nm.contains('.')) return Glob(pat.left(pat.size() - 1), 0, nm, 0);
    return false;
}

}  // namespace

bool MatchesPattern(const QString& name, const QString& patterns) {
    if (patterns == QLatin1String("*.*")) return true;
    if (patterns.trimmed().isEmpty()) return true;
    for (const QString& p : patterns.split(';', Qt::SkipEmptyParts)) {
        const QString one = p.trimmed();
        if (!one.isEmpty() && MatchesOne(name, one)) return true;
    }
    // A text of separators alone, such as ";", ends here and matches nothing, unlike a blank one.
    return false;
}

std::optional<QChar> DriveOfDriveText(const QString& text) {
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    const QChar d = text[0].toUpper();
    if (d < 'A' || d > 'Z') return std::nullopt;
    // Only a slash right after the colon rules the text out; other trailing text is ignored.
    if (text.size() > 2 && (text[2] == '\\' || text[2] == '/')) return std::nullopt;
    return d;
}

QString ChildPath(const QString& folder, const QString& name) {
    if (folder.endsWith('\\')) return folder + name;
    return folder + '\\' + name;
}

QStringList PathChain(const QString& path) {
    QStringList out;
    if (path.size() < 2) return out;
    QString at = path.left(2) + '\\';
    out << at;
    // Skipping empty parts absorbs doubled and trailing backslashes: "C:\A\\B\" gives "C:\",
    // "C:\A", "C:\A\B".
    for (const QString& part : path.mid(2).split('\\', Qt::SkipEmptyParts)) {
        at = ChildPath(at, part);
        out << at;
    }
    return out;
}

}  // namespace zem
