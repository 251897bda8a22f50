// Starting a program detached, without a shell.
//
// The program is executed directly (fork, fork, execve): the intermediate
// child exits at once and is reaped here, so the started program is
// re-parented to init and can never become the shell's zombie. The program
// runs in a new session, with default signal handling and an empty signal
// mask, stdin from /dev/null, stdout and stderr shared with the shell, and no
// other descriptor of the shell. An exec failure is reported synchronously.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace zem {

struct SpawnResult {
    pid_t pid = -1;  // the started program's process id, -1 on failure
    int error = 0;   // errno of the step that failed
};

// What every started program gets between fork and exec, on both launch
// paths (SpawnDetached and GIO's launches of desktop entries): a new session,
// default handling of every signal, an empty signal mask, stdin from
// /dev/null (stdout and stderr stay the shell's), every descriptor from 3 up
// closed at exec, and the working folder dir unless dir is null.
// Async-signal-safe. Returns 0, or the errno of a chdir that failed.
int PrepareChild(const char* dir);

// program: absolute native path (any other fails with ENOENT, starting
// nothing); argv[0] is the program's path. workDir:
// the started program's working folder, empty for the shell's own.
SpawnResult SpawnDetached(const QString& program, const QStringList& args,
                          const QString& workDir = QString());

}  // namespace zem
