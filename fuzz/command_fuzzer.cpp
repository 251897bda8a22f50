// libFuzzer target for the command-line splitter and the launcher's
// resolver. What is checked, for any input:
// - the splitter: a line with a NUL never splits; in a line that splits, only
//   blanks lie between the words' spans, no word that took no quote holds a
//   blank, and joining the words again (quoted by the splitting rules)
//   splits back to the same words; any list of words (from the input) joined
//   that way splits back to itself;
// - the resolver, in a fixed world (a PATH folder, drive C with its Windows
//   folders, the current folder holding programs of the same names, two
//   App Paths keys): it fails with zem::Error or gives a plan whose program
//   is an absolute executable file; a bare name is found only in PATH's
//   absolute folders or drive C's Windows folders, never in the current
//   folder; a program named by a C: path lies inside drive C; a program
//   found on PATH gets the rest of the line's words exactly as split (no
//   shell, nothing expanded); an App Paths key's program replaces what
//   matched; a power-off comes only from the exit command line itself.
#include "platform/Errors.h"
#include "platform/Hive.h"
#include "platform/linux/Drives.h"
#include "platform/linux/LaunchResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

// An argument word as the splitting rules read it back: plain when it needs
// no quotes, else quoted, with 2n+1 backslashes before a literal quote and
// 2n before the closing one.
QString QuoteArgument(const QString& w) {
    bool plain = !w.isEmpty();
    for (QChar c : w)
        if (IsBlank(c) || c == '"') plain = false;
    if (plain) return w;
    QString out = "\"";
    qsizetype slashes = 0;
    for (QChar c : w) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            out += QString(2 * slashes + 1, '\\') + '"';
        } else {
            out += QString(slashes, '\\') + c;
        }
        slashes = 0;
    }
    out += QString(2 * slashes, '\\') + '"';
    return out;
}

// The program word has no escapes: quotes only group. Nothing for a word
// that holds a quote, which no program word can.
std::optional<QString> QuoteProgram(const QString& w) {
    if (w.contains('"')) return std::nullopt;
    bool plain = !w.isEmpty();
    for (QChar c : w)
        if (IsBlank(c)) plain = false;
    return plain ? w : "\"" + w + "\"";
}

std::optional<QString> Join(const QStringList& words) {
    if (words.isEmpty()) return QString();
    auto program = QuoteProgram(words.front());
    if (!program) return std::nullopt;
    QString line = *program;
    for (qsizetype i = 1; i < words.size(); ++i) line += ' ' + QuoteArgument(words[i]);
    return line;
}

void CheckSplit(const QString& line) {
    const auto words = zem::SplitCommandWords(line);
    if (line.contains(QChar(0))) {
        if (words) Fail("a line with a NUL split");
        return;
    }
    if (!words) return;
    qsizetype at = 0;
    QStringList texts;
    for (const zem::CommandWord& w : *words) {
        if (w.begin < at || w.end < w.begin || w.end > line.size()) Fail("spans out of order");
        for (qsizetype i = at; i < w.begin; ++i)
            if (!IsBlank(line[i])) Fail("something but blanks between words");
        if (!w.quoted)
            for (QChar c : w.text)
                if (IsBlank(c)) Fail("a word without quotes holds a blank");
        at = w.end;
        texts << w.text;
    }
    for (qsizetype i = at; i < line.size(); ++i)
        if (!IsBlank(line[i])) Fail("something but blanks after the last word");
    if (const auto joined = Join(texts)) {
        const auto again = zem::SplitCommandLine(*joined);
        if (!again || *again != texts) Fail("split, joined and split again differs");
    }
}

void CheckJoin(const QStringList& words) {
    for (const QString& w : words)
        if (w.contains(QChar(0))) return;
    const auto line = Join(words);
    if (!line) return;
    const auto back = zem::SplitCommandLine(*line);
    if (!back || *back != words) Fail("joined words do not split back");
}

// ------------------------------------------------------------------ resolver

struct World {
    QTemporaryDir tmp;
    QString path, driveC, cwd;
    std::unique_ptr<zem::DriveMap> drives;
    zem::MemoryRegistry registry;
    std::unique_ptr<zem::LaunchResolver> resolver;
    QStringList windowsFolders;  // drive C's folders a bare name is looked for in
    QString appTarget;           // what the App Paths keys name
};

void MakeProgram(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write("#!/bin/true\n");
    f.close();
    ::chmod(QFile::encodeName(file).constData(), 0755);
}

World* TheWorld() {
    static World* w = [] {
        auto* w = new World;
        const QString base = w->tmp.path();
        w->path = base + "/bin";
        w->cwd = base + "/cwd";
        w->drives = std::make_unique<zem::DriveMap>(
            zem::DriveMap::EnsureDefaults(base + "/zembrel", base + "/Desktop", base + "/Trash"));
        w->driveC = w->drives->Root('C');
        for (const char* f : {"WINDOWS", "WINDOWS/SYSTEM", "WINDOWS/COMMAND"})
            w->windowsFolders << w->driveC + "/" + f;
        // The same short names everywhere: where each is found tells the rules.
        for (const char* name : {"a", "b", "A.EXE", "x y"}) {
            MakeProgram(w->path + "/" + name);
            MakeProgram(w->cwd + "/" + name);
            MakeProgram(w->cwd + "/bin/" + name);
        }
        for (const char* name : {"c", "C.EXE", "d"}) MakeProgram(w->windowsFolders[0] + "/" + name);
        MakeProgram(w->windowsFolders[1] + "/e");
        MakeProgram(w->driveC + "/PROGRAM FILES/P Q/R.EXE");
        MakeProgram(w->cwd + "/c");
        MakeProgram(w->cwd + "/e");
        w->appTarget = base + "/apps/target";
        MakeProgram(w->appTarget);
        for (const char* key : {"APP.EXE", "whole line"}) {
            zem::HKEY k = 0;
            w->registry.CreateKey(zem::HKEY_LOCAL_MACHINE, zem::kAppPathsKey + "\\" + key, &k);
            w->registry.SetValue(k, QString(), zem::REG_SZ, QFile::encodeName(w->appTarget) + '\0');
            w->registry.CloseKey(k);
        }
        QDir::setCurrent(w->cwd);
        zem::LaunchEnvironment env;
        env.registry = &w->registry;
        env.drives = w->drives.get();
        // Relative entries too: they must never be searched.
        env.path = "bin:.::" + w->path + ":relative";
        env.hivePath = base + "/registry.reg";
        env.defaultApp = [](const QString&) { return QString(); };
        w->resolver = std::make_unique<zem::LaunchResolver>(std::move(env));
        return w;
    }();
    return w;
}

bool HasSeparator(const QString& s) { return s.contains('/') || s.contains('\\'); }

// Blanks (space, tab) off both ends, as the resolver trims a line.
QString TrimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.mid(a, b - a);
}

void CheckResolve(const QString& line) {
    World& w = *TheWorld();
    zem::LaunchPlan plan;
    try {
        plan = w.resolver->Resolve(line);
    } catch (const zem::Error&) {
        return;  // nothing startable: the call fails
    }
    const auto words = zem::SplitCommandLine(TrimBlanks(line));
    if (!words || words->isEmpty()) Fail("an unsplittable or empty line resolved");
    const QString first = words->front();
    // Only an App Paths key leads to its target (nothing else can name it).
    if (plan.kind == zem::LaunchPlan::Kind::Program && plan.program == w.appTarget) return;
    const bool appKey = first.compare("APP.EXE", Qt::CaseInsensitive) == 0 ||
                        words->join(' ').compare("whole line", Qt::CaseInsensitive) == 0;
    if (plan.kind == zem::LaunchPlan::Kind::PowerOff) {
        const QStringList exit{"RUNDLL32.EXE", "USER.EXE,exitwindows"};
        if (words->size() != 2 || words->at(0).compare(exit[0], Qt::CaseInsensitive) != 0 ||
            words->at(1).compare(exit[1], Qt::CaseInsensitive) != 0)
            Fail("a power-off from another line");
        return;
    }
    if (plan.kind != zem::LaunchPlan::Kind::Program) return;  // no default apps here
    if (!plan.program.startsWith('/') || !zem::IsExecutableFile(plan.program))
        Fail("the program is not an absolute executable file");
    if (appKey) Fail("an App Paths key did not replace the program");
    const QString folder = QFileInfo(plan.program).absolutePath();
    if (!HasSeparator(first)) {
        if (folder != w.path && !w.windowsFolders.contains(folder, Qt::CaseInsensitive))
            Fail("a bare name found outside PATH and drive C's Windows folders");
        if (folder == w.path && plan.args != words->mid(1))
            Fail("a program on PATH did not get the words as split");
    }
    if (folder.startsWith(w.cwd) && !HasSeparator(first)) Fail("found in the current folder");
    if (zem::LooksLikeDrivePath(first) && first[0].toUpper() == 'C' &&
        !plan.program.startsWith(w.driveC + '/'))
        Fail("a C: path resolved outside drive C");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString line = QString::fromUtf8(input);
    CheckSplit(line);
    // The same bytes as a list of words, split at 0x01.
    QStringList words;
    for (const QByteArray& part : input.split('\x01')) words << QString::fromUtf8(part);
    CheckJoin(words);
    if (!line.contains(QChar(0))) CheckResolve(line);
    return 0;
}
