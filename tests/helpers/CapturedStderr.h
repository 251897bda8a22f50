// What a function writes to stderr while it runs, for tests of the lines
// the shell writes there.
#pragma once

#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace zem::test {

inline QString CapturedStderr(const std::function<void()>& fn) {
    QTemporaryFile file;
    if (!file.open()) return QString();
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}

}  // namespace zem::test
