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

// program: absolute native path; argv[0] is the program's path. workDir:
// the started program's working folder, empty for the shell's own.
SpawnResult SpawnDetached(const QString& program, const QStringList& args,
                          const QString& workDir = QString());

}  // namespace zem
