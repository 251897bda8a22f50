/*
 * Turns a command line written for Windows or Linux into a LaunchPlan, or throws a LaunchFailure
 * that names the reason; nothing is started here. Resolve splits the line and asks the registry's
 * App Paths first, then the table of Windows tools, then the file system. A match in App Paths or
 * in the tool table settles the matter: if it leads to no plan, Resolve throws instead of trying
 * the next source. FindProgram does the file lookups for these sources, and OnPath also serves the
 * tools' candidate lists. Drives, registry and default applications come from env_ and may be
 * absent, in which case their step finds nothing.
 */
#include "platform/linux/LaunchResolver.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zem {

namespace {

bool HasSeparator(const QString& s) { return s.contains('/') || s.contains('\\'); }

// Backslashes and slashes as one backslash each, for comparing Windows names.
QString NormalWindowsName(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (c == '/') c = '\\';
        // The test looks at what was already written, so a mixed run collapses too: C:/\/A becomes
        // C:\A.
        if (c == '\\' && out.endsWith('\\')) continue;
        out += c;
    }
    return out;
}

QString FileNamePart(const QString& s) {
    // Each search gives -1 when its separator is missing, so the larger result is the last
    // separator of either kind. C:\apps/x.exe gives x.exe, and a name ending in a separator gives
    // an empty string, for which AppPathsValue finds nothing.
    const qsizetype i = std::max(s.lastIndexOf('\\'), s.lastIndexOf('/'));
    return i < 0 ? s : s.mid(i + 1);
}

LaunchFailure NotFound(const QString& what, const QString& reason) {
    return LaunchFailure(QStringLiteral("File not found: ") + what, reason);
}

// Why a program word names nothing startable.
QString WhyNotAProgram(const QString& word, const DriveMap* drives) {
    // Resolve asks this after every lookup has failed, so it only picks the wording. A bare name
    // leaves the path empty and is reported as not found without touching the disk.
    std::optional<QString> path;
    if (word.startsWith('/')) path = QDir::cleanPath(word);
    else if (LooksLikeDrivePath(word) && drives) path = drives->ToNative(word);
    else if (HasSeparator(word)) path = FromCurrentFolder(word);
    if (!path) return QStringLiteral("not found");
    const QFileInfo fi(*path);
    // Folders are tested first because exists() is true for them as well.
    if (fi.isDir()) return QStringLiteral("a folder, not a program");
    if (fi.exists()) return QStringLiteral("not executable");
    return QStringLiteral("not found");
}

// ----------------------------------------------------------- Windows tools

enum Tool {
    // The enum is local to this file, so FromTool and ToolMissing take it as an int and cast it
    // back.
    Browser, PlainText, FileManager, Terminal, Mixer, DateTime, HiveEditor, PowerOff, DiskCheck,
    SystemInfo, MusicPlayer
};

// A row that is not a whole line is compared, ignoring case, with the complete program name after
// NormalWindowsName. Its name must therefore use single backslashes, and NOTEPAD.EXE does not
// match C:\WINDOWS\NOTEPAD.EXE. Whole-line rows are compared word by word instead.
struct ToolName {
    const char* name;
    bool wholeLine;  // the entire command line, not just its program
    Tool tool;
};

// Every Windows tool the shell starts by name, and what it becomes here.
constexpr ToolName kWindowsTools[] = {
    {"C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE", false, Browser},
    {"IEXPLORE.EXE", false, Browser},
    {"NOTEPAD.EXE", false, PlainText},
    {"EXPLORER.EXE", false, FileManager},
    {"WINFILE.EXE", false, FileManager},
    {"DOSPRMPT.PIF", false, Terminal},
    {"SNDVOL32.EXE", false, Mixer},
    {"REGEDIT.EXE", false, HiveEditor},
    {"SCANDSKW.EXE", false, DiskCheck},
    {"rundll32.exe shell32.dll,Control_RunDLL timedate.cpl", true, DateTime},
    {"RUNDLL32.EXE USER.EXE,exitwindows", true, PowerOff},
    // System Information, by name and where the machine layer says it lives.
    {"MSINFO32.EXE", false, SystemInfo},
    // The quick launch's music player: what is really there, else the
    // default application for audio files.
    {"C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE", false, MusicPlayer},
    {"C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\MSINFO32.EXE", false, SystemInfo},
};

// Programs tried in order for the tools without a freedesktop default.
struct Candidate {
    // Looked up with OnPath, which refuses names with a separator, so this has to be a bare name.
    const char* program;
    // These go ahead of the caller's arguments.
    const char* args;  // blank-separated, may be empty
};
constexpr Candidate kTerminals[] = {{"x-terminal-emulator", ""}, {"xterm", ""}};
constexpr Candidate kMixers[] = {
    {"pavucontrol", ""}, {"pavucontrol-qt", ""}, {"mate-volume-control", ""},
    {"xfce4-mixer", ""}, {"qasmixer", ""}};
// Disk checking: a real SCANDSKW.EXE where there is one, else the first disk
// utility that can check a file system. The switches of the Windows tool
// ("/ALL") mean nothing to those and are dropped.
// DEFRAG.EXE has no counterpart: only a real program of that name runs.
constexpr Candidate kDiskCheckers[] = {
    {"gnome-disks", ""}, {"gsmartcontrol", ""}, {"partitionmanager", ""}, {"gparted", ""}};
constexpr Candidate kSystemInfo[] = {
    {"hardinfo", ""},          {"gnome-system-monitor", ""}, {"mate-system-monitor", ""},
    {"xfce4-taskmanager", ""}, {"lxtask", ""},               {"ksysguard", ""},
    {"qps", ""}};
// The first program found on PATH wins, with its own argument: with gnome-control-center installed
// the plan runs it with "datetime", and the others are not looked for.
constexpr Candidate kDateTime[] = {
    {"gnome-control-center", "datetime"}, {"time-admin", ""}, {"kcmshell5", "clock"}};

// Both sides are compared as split words, so the number of blanks between them does not matter,
// nor does case. The quoted flag of a word is not looked at.
bool WordsEqual(const std::vector<CommandWord>& words, const QString& line) {
    const auto other = SplitCommandLine(line);
    // Equal counts are checked before the loop, which indexes both lists with the same number.
    if (!other || qsizetype(words.size()) != other->size()) return false;
    for (qsizetype i = 0; i < other->size(); ++i)
        if (words[i].text.compare(other->at(i), Qt::CaseInsensitive) != 0) return false;
    return true;
}

}  // namespace

qsizetype CommandLineRoom(long argMax, qsizetype environmentBytes) {
    // Room for the argument pointers and the program's path on top of the
    // words themselves, and the least any POSIX system gives.
    constexpr qsizetype kHeadroom = 8 * 1024;
    constexpr qsizetype kPosixLeast = 4096;
    if (argMax <= 0) argMax = 128 * 1024;  // unknown: the old fixed Linux value
    // Signed arithmetic matters here, because a large environment makes the result negative. With
    // an unknown limit and 130000 bytes of environment, 131072 - 130000 - 8192 is -7120, which the
    // clamp raises to 4096; with 3000 bytes it is 119880.
    const qsizetype room = qsizetype(argMax) - environmentBytes - kHeadroom;
    // std::clamp needs its bounds in order, so kCommandLineCap must not drop below kPosixLeast.
    return std::clamp(room, kPosixLeast, kCommandLineCap);
}

bool IsExecutableFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    // stat follows symbolic links, so a link to a program counts. The regular-file test keeps out
    // folders, whose execute bit only means they can be entered.
    if (::stat(p.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(p.constData(), X_OK) == 0;
}

// Why a Windows tool has no counterpart here.
static QString ToolMissing(int tool) {
    // There is no default label, so a compiler can warn when a new Tool is left out. PowerOff is
    // listed for that completeness; FromTool gives it a plan in every case.
    switch (Tool(tool)) {
    case Browser: return QStringLiteral("no application for x-scheme-handler/http (no web browser)");
    case PlainText:
    case HiveEditor: return QStringLiteral("no application for text/plain");
    case FileManager: return QStringLiteral("no application for inode/directory (no file manager)");
    case Terminal: return QStringLiteral("no terminal emulator installed");
    case Mixer: return QStringLiteral("no volume mixer installed");
    case MusicPlayer: return QStringLiteral("no application for audio/mpeg");
    case DateTime: return QStringLiteral("no date and time settings program installed");
    case PowerOff:
    case DiskCheck:
    case SystemInfo: break;
    }
    return QStringLiteral("not available");
}

// ----------------------------------------------------------- resolution

QString LaunchResolver::TranslateArgument(const QString& arg) const {
    // Anything that is not a drive path, or that the drive map cannot place, goes through
    // unchanged.
    if (!env_.drives || !LooksLikeDrivePath(arg)) return arg;
    const auto native = env_.drives->ToNative(arg);
    if (!native) return arg;
    // canonicalFilePath is empty for a file that does not exist. The mapped path is used then, so
    // a program can still be given the name of a file it is to create.
    const QString canonical = QFileInfo(*native).canonicalFilePath();
    return canonical.isEmpty() ? *native : canonical;
}

std::optional<QString> LaunchResolver::OnPath(const QString& name) const {
    if (name.isEmpty() || HasSeparator(name)) return std::nullopt;
    // Folders are tried in PATH order. Empty entries, which a POSIX shell reads as the current
    // folder, are dropped.
    for (const QString& dir : env_.path.split(':', Qt::SkipEmptyParts)) {
        if (!dir.startsWith('/')) continue;  // never the current folder by accident
        const QString candidate = QDir::cleanPath(dir + '/' + name);
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

// Tells the form of the word first and searches only the places that fit it. *viaWindows reports
// whether the word was taken as a Windows name, from which Resolve decides whether the arguments
// need translating; it is set even when nothing is found.
std::optional<QString> LaunchResolver::FindProgram(const QString& word, bool* viaWindows) const {
    bool via = false;
    std::optional<QString> found;
    if (word.isEmpty()) {
    } else if (word.startsWith('/')) {
        const QString p = QDir::cleanPath(word);
        if (IsExecutableFile(p)) found = p;
    } else if (LooksLikeDrivePath(word)) {
        via = true;
        if (env_.drives)
            if (auto p = env_.drives->ToNative(word); p && IsExecutableFile(*p)) found = *p;
    } else if (HasSeparator(word)) {
        // A backslash marks a relative path as a Windows one: sub\tool.exe does, sub/tool does
        // not.
        via = word.contains('\\');
        const QString p = FromCurrentFolder(word);
        if (IsExecutableFile(p)) found = p;
    } else if ((found = OnPath(word))) {
    } else if (env_.drives) {
        // Reached when the bare name is not on PATH. FOO.EXE is then tried as C:\WINDOWS\FOO.EXE,
        // next in SYSTEM, last in COMMAND; a hit on PATH leaves via false.
        via = true;
        for (const char* dir : {"C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\", "C:\\WINDOWS\\COMMAND\\"}) {
            const auto p = env_.drives->ToNative(QLatin1String(dir) + word);
            if (p && IsExecutableFile(*p)) {
                found = *p;
                break;
            }
        }
    }
    if (viaWindows) *viaWindows = via;
    return found;
}

std::optional<QString> LaunchResolver::AppPathsValue(const QString& name) const {
    // A key name cannot hold a backslash; such a name has no key.
    if (!env_.registry || name.isEmpty() || name.contains('\\')) return std::nullopt;
    Registry& reg = *env_.registry;
    HKEY key = 0;
    if (reg.OpenKey(HKEY_LOCAL_MACHINE, kAppPathsKey + '\\' + name, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // Closes the key on every way out from here on.
    const KeyCloser closer(reg, key);
    std::optional<QString> out;
    std::uint32_t type = REG_NONE, size = 0;
    // The empty value name asks for the key's default value. The first query has no buffer and
    // only learns type and size; the second one reads the data.
    if (reg.QueryValue(key, QString(), &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        QByteArray data(qsizetype(size), '\0');
        if (reg.QueryValue(key, QString(), &type, data.data(), &size) == ERROR_SUCCESS) {
            // Stored strings may carry their terminating NUL: the six bytes of "a.exe" with its
            // NUL give the five-character text. Without a NUL the data is taken whole.
            const qsizetype nul = data.indexOf('\0');
            const QString text = QString::fromUtf8(nul < 0 ? data : data.left(nul)).trimmed();
            if (!text.isEmpty()) out = text;
        }
    }
    return out;
}

// The caller's arguments are translated whatever form the program has. The value is tried as one
// path before it is split, because an unquoted C:\Program Files\X\X.EXE would otherwise break at
// the blank.
std::optional<LaunchPlan> LaunchResolver::FromAppPaths(const QString& value,
                                                       const QStringList& rest) const {
    LaunchPlan plan;
    plan.kind = LaunchPlan::Kind::Program;
    QStringList translated;
    for (const QString& a : rest) translated << TranslateArgument(a);
    // The value as one program (it may hold blanks), or quoted as a whole.
    QString whole = value;
    // Exactly two quotes, one at each end, mean the value is a single quoted path. A value such as
    // "a" "b" has four and is left for the splitter.
    if (whole.size() >= 2 && whole.startsWith('"') && whole.endsWith('"') && whole.count('"') == 2)
        whole = whole.mid(1, whole.size() - 2);
    if (auto p = FindProgram(whole)) {
        plan.program = *p;
        plan.args = translated;
        return plan;
    }
    const auto words = SplitCommandLine(value);
    if (!words || words->isEmpty()) return std::nullopt;
    const auto p = FindProgram(words->front());
    if (!p) return std::nullopt;
    plan.program = *p;
    // Arguments stored in the value come before those of the command line.
    plan.args = words->mid(1) + translated;
    return plan;
}

// An empty result means the tool has no counterpart here; Resolve then throws with the text of
// ToolMissing.
std::optional<LaunchPlan> LaunchResolver::FromTool(int tool, const QStringList& rest) const {
    QStringList translated;
    for (const QString& a : rest) translated << TranslateArgument(a);
    auto defaultApp = [&](const QString& type, const QStringList& args) -> std::optional<LaunchPlan> {
        const QString id = env_.defaultApp ? env_.defaultApp(type) : QString();
        if (id.isEmpty()) return std::nullopt;
        LaunchPlan plan;
        plan.kind = LaunchPlan::Kind::DefaultApp;
        plan.contentType = type;
        plan.appId = id;
        plan.args = args;
        return plan;
    };
    // Generic over the list, since the candidate arrays differ in length and the browser passes an
    // initializer list.
    auto firstOnPath = [&](const auto& candidates, const QStringList& extra) -> std::optional<LaunchPlan> {
        for (const Candidate& c : candidates) {
            if (auto p = OnPath(QLatin1String(c.program))) {
                LaunchPlan plan;
                plan.program = *p;
                plan.args = QString::fromLatin1(c.args).split(' ', Qt::SkipEmptyParts) + extra;
                return plan;
            }
        }
        return std::nullopt;
    };
    switch (Tool(tool)) {
    case Browser:
        if (auto plan = defaultApp("x-scheme-handler/http", translated)) return plan;
        return firstOnPath(std::initializer_list<Candidate>{{"x-www-browser", ""}}, translated);
    case PlainText: return defaultApp("text/plain", translated);
    case FileManager: return defaultApp("inode/directory", translated);
    case Terminal: return firstOnPath(kTerminals, translated);
    case Mixer: return firstOnPath(kMixers, translated);
    case DateTime: return firstOnPath(kDateTime, translated);
    case DiskCheck:
        // A real SCANDSKW.EXE (on PATH or in drive C's Windows folders) comes first.
        if (auto p = FindProgram(QStringLiteral("SCANDSKW.EXE"))) {
            LaunchPlan plan;
            plan.program = *p;
            plan.args = translated;
            return plan;
        }
        return firstOnPath(kDiskCheckers, QStringList());
    case SystemInfo: return firstOnPath(kSystemInfo, translated);
    case MusicPlayer:
        if (auto p = FindProgram(QStringLiteral("C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE"))) {
            LaunchPlan plan;
            plan.program = *p;
            plan.args = translated;
            return plan;
        }
        return defaultApp("audio/mpeg", translated);
    case HiveEditor:
        if (env_.hivePath.isEmpty()) return std::nullopt;
        // The plan opens the file at hivePath as text; arguments given to the tool are not passed
        // on.
        return defaultApp("text/plain", QStringList{env_.hivePath});
    case PowerOff: {
        LaunchPlan plan;
        plan.kind = LaunchPlan::Kind::PowerOff;
        return plan;
    }
    }
    return std::nullopt;
}

LaunchPlan LaunchResolver::Resolve(const QString& commandLine) const {
    qsizetype a = 0, b = commandLine.size();
    while (a < b && IsCommandBlank(commandLine[a])) ++a;
    while (b > a && IsCommandBlank(commandLine[b - 1])) --b;
    const QString line = commandLine.mid(a, b - a);
    if (line.isEmpty()) throw LaunchFailure(QStringLiteral("File not found"), "empty command line");
    const auto split = SplitCommandWords(line);
    // The quoted line is cut to 260 characters, so a very long command line does not fill the
    // message.
    if (!split)
        throw NotFound(line.left(260), line.contains(QChar(0))
                                           ? "it holds a NUL character, which no command line can"
                                           : "unbalanced quote");
    // A line that starts with an empty pair of quotes has words but no program.
    if (split->empty() || split->front().text.isEmpty()) throw NotFound(line.left(260), "no program named");
    const std::vector<CommandWord>& words = *split;
    auto wordsFrom = [&](size_t index) {
        QStringList out;
        for (size_t i = index; i < words.size(); ++i) out << words[i].text;
        return out;
    };

    // The program: the first word, or for an unquoted path with blanks each
    // longer run of words, shortest first.
    struct ProgramChoice {
        QString name;
        // Index of the first word after the name, where the arguments start; it may equal the
        // number of words, which gives an empty list.
        size_t rest;
    };
    std::vector<ProgramChoice> choices{{words[0].text, 1}};
    if (!words[0].quoted && HasSeparator(words[0].text)) {
        // For C:\My Apps\x.exe /a the choices are C:\My, C:\My Apps\x.exe and C:\My Apps\x.exe /a,
        // with arguments from words 1, 2 and 3. Names are cut from the line, not joined from
        // words, so several blanks in a row survive. A quoted word ends the growth.
        for (size_t k = 1; k < words.size() && !words[k].quoted; ++k)
            choices.push_back({line.mid(words[0].begin, words[k].end - words[0].begin), k + 1});
    }

    // App Paths first: the whole command line, then its program.
    if (auto v = AppPathsValue(wordsFrom(0).join(' '))) {
        if (auto plan = FromAppPaths(*v, {})) return *plan;
        throw NotFound(*v, "its App Paths entry names no program");
    }
    for (const ProgramChoice& c : choices) {
        // App Paths keys are looked up by file name, so C:\Apps\foo.exe asks for foo.exe.
        const QString key = HasSeparator(c.name) ? FileNamePart(c.name) : c.name;
        if (auto v = AppPathsValue(key)) {
            if (auto plan = FromAppPaths(*v, wordsFrom(c.rest))) return *plan;
            throw NotFound(*v, "its App Paths entry names no program");
        }
    }
    // Then the Windows tools: whole command lines, then programs.
    for (const ToolName& t : kWindowsTools) {
        if (!t.wholeLine || !WordsEqual(words, QLatin1String(t.name))) continue;
        if (auto plan = FromTool(t.tool, {})) return *plan;
        throw NotFound(line, ToolMissing(t.tool));
    }
    // Each choice is tried as a tool and then as a file before the next longer one, so the
    // shortest match wins. The tool table comes before the disk: a bare NOTEPAD.EXE opens the
    // text/plain application even when PATH holds a program of that name.
    for (const ProgramChoice& c : choices) {
        const QStringList rest = wordsFrom(c.rest);
        const QString normal = NormalWindowsName(c.name);
        for (const ToolName& t : kWindowsTools) {
            if (t.wholeLine || normal.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0)
                continue;
            if (auto plan = FromTool(t.tool, rest)) return *plan;
            throw NotFound(c.name, ToolMissing(t.tool));
        }
        bool viaWindows = false;
        if (auto p = FindProgram(c.name, &viaWindows)) {
            LaunchPlan plan;
            plan.program = *p;
            // A program found as a native one gets its arguments untouched, since text that looks
            // like a drive path may mean something else to it.
            for (const QString& arg : rest) plan.args << (viaWindows ? TranslateArgument(arg) : arg);
            return plan;
        }
    }
    // The reason is worked out for the first word alone, also when longer choices were tried.
    throw NotFound(words[0].text.left(260), WhyNotAProgram(words[0].text, env_.drives));
}

}  // namespace zem
