// From a command line to what to start: the splitting rules, the search for
// the program and the table of Windows tools with their Linux counterparts.
// Nothing here starts a process, so every rule can be tested as a table.
//
// Splitting (no shell is ever involved): blanks (space, tab) separate words;
// double quotes group and are removed; an unbalanced quote fails. In the
// arguments, backslashes are literal except before a double quote: 2n
// backslashes and a quote give n backslashes and a grouping quote, 2n+1 give
// n backslashes and a literal quote. The program word has no escapes, so a
// folder may end in a backslash. ; | & $ * ` < > and the like are plain
// characters.
//
// Finding the program, in this order:
//  1. App Paths: the key kAppPathsKey\NAME under HKEY_LOCAL_MACHINE, its
//     default value, NAME matched case-insensitively against
//     the whole command line, then the program, then the program's file name.
//     The value names the program (a native path, a Windows path or a name on
//     PATH; when it is not one program as a whole, it is split like a command
//     line and its own arguments come first); the rest of the command line
//     follows.
//  2. The Windows tools table (see kWindowsTools in the .cpp).
//  3. A program with a folder: a native path, or a Windows path through the
//     drive map. Unquoted, "C:\PROGRAM FILES\X\Y.EXE a" is tried blank by blank,
//     shortest first, as Windows does.
//  4. A bare name: PATH, then C:\WINDOWS, C:\WINDOWS\SYSTEM, C:\WINDOWS\COMMAND.
// Only a regular, executable file is a program: a folder or a document fails.
// Programs reached through a Windows name (1 to 3 with a Windows path, 4 in a
// Windows folder) get their Windows-path arguments translated to native paths;
// a Linux program found by a native path or on PATH gets its arguments as typed.
#pragma once

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/linux/Drives.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zem {

struct CommandWord {
    QString text;
    qsizetype begin = 0, end = 0;  // the raw span in the command line
    bool quoted = false;           // some quote took part in it
};

// What Resolve and the launcher throw when nothing can be started: the
// description the user may be shown, and why, for the log line.
class LaunchFailure : public Error {
public:
    LaunchFailure(const QString& description, QString reason)
        : Error(errFileNotFound, description), reason_(std::move(reason)) {}
    const QString& Reason() const { return reason_; }

private:
    QString reason_;
};

// The longest command line, in characters, that a system whose execve takes
// argMax bytes of arguments and environment together (sysconf(_SC_ARG_MAX))
// can start, with an environment of environmentBytes (its strings and
// pointers): the room left, less some for the pointers and the program's
// path, and never more than kCommandLineCap, so that a text box holding it
// stays quick to type in (a line edit lays its whole text out on every key).
// A single argument longer than the kernel takes (128 KiB) still fails at
// the start, as a failed start.
constexpr qsizetype kCommandLineCap = 256 * 1024;
qsizetype CommandLineRoom(long argMax, qsizetype environmentBytes);

// Nothing on an unbalanced quote or a NUL character.
std::optional<std::vector<CommandWord>> SplitCommandWords(const QString& line);
// The words' texts; nothing as above.
std::optional<QStringList> SplitCommandLine(const QString& line);

struct LaunchPlan {
    enum class Kind {
        Program,     // exec program with args
        DefaultApp,  // launch the desktop entry appId with args (files or URIs)
        PowerOff,    // ask the system to power off
    };
    Kind kind = Kind::Program;
    QString program;      // Program: absolute native path
    QStringList args;
    QString contentType;  // DefaultApp: the type whose default application it is
    QString appId;        // DefaultApp: desktop entry id
};

// What the resolution looks at; every part can be replaced in tests.
struct LaunchEnvironment {
    Registry* registry = nullptr;  // App Paths; none when null
    const DriveMap* drives = nullptr;
    QString path;      // PATH
    QString hivePath;  // the file REGEDIT.EXE opens
    // Desktop entry id of the default application for a content type, or
    // empty text.
    std::function<QString(const QString&)> defaultApp;
};

// The App Paths key that holds overrides.
inline const QString kAppPathsKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths");

class LaunchResolver {
public:
    explicit LaunchResolver(LaunchEnvironment env) : env_(std::move(env)) {}
    // Throws zem::Error when nothing can be started.
    LaunchPlan Resolve(const QString& commandLine) const;

    // An executable regular file found for a program word (no App Paths, no
    // tools): native path, Windows path, PATH or the Windows folders.
    // viaWindows tells whether it was reached through a Windows name.
    std::optional<QString> FindProgram(const QString& word, bool* viaWindows = nullptr) const;
    // A Windows path argument becomes its native path (symbolic links
    // resolved when it exists); anything else stays.
    QString TranslateArgument(const QString& arg) const;

    const LaunchEnvironment& Environment() const { return env_; }

private:
    std::optional<QString> AppPathsValue(const QString& name) const;
    std::optional<LaunchPlan> FromAppPaths(const QString& value, const QStringList& rest) const;
    std::optional<LaunchPlan> FromTool(int tool, const QStringList& rest) const;
    std::optional<QString> OnPath(const QString& name) const;
    LaunchEnvironment env_;
};

// Whether path is a regular file this process may execute.
bool IsExecutableFile(const QString& path);

}  // namespace zem
