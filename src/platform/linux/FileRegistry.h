// The registry hive as one REGEDIT4 file per user, mode 0600.
//
// Every change is written atomically (temporary file, fsync, rename) under
// an advisory lock on a lock file beside it, after re-reading the file, so
// writers in several processes never lose each other's values. Every read reads
// the file anew (it is small), so it sees the latest write of any process. A file that cannot be parsed is never overwritten: it is renamed
// aside and the user is told once.
#pragma once

#include "platform/Hive.h"

#include <QString>
#include <functional>
#include <sys/types.h>

namespace zem {

class FileRegistry : public MemoryRegistry {
public:
    // path: the hive file. onProblem receives a message for the user, at
    // most once per kind of problem.
    explicit FileRegistry(QString path, std::function<void(const QString&)> onProblem = {});

    // $XDG_CONFIG_HOME/zembrel/registry.reg (~/.config when unset).
    static QString DefaultPath();
    const QString& Path() const { return path_; }

protected:
    bool Refresh() override;
    long Commit(const std::function<void(Hive&)>& mutate) override;

private:
    // Reads the file (it is small) and parses it when its bytes changed; a
    // hive that is not usable is set aside.
    bool Load();
    bool SetAside(const QString& why);
    void Report(int kind, const QString& message);

    QString path_;
    QString dir_;
    std::function<void(const QString&)> onProblem_;
    QByteArray lastBytes_;  // what hive_ was parsed from
    bool exists_ = false;
    // After a hive could not be set aside the file is left alone for good.
    bool detached_ = false;
    unsigned reported_ = 0;
};

}  // namespace zem
