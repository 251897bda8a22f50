// Reading what zembrel_recorder wrote: one record per start.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace zem::test {

// Turns the recorder's text log back into structs, one line at a time. The prefix of a line picks
// the field it fills in the record being built, and a line "end" closes that record and starts an
// empty one.
struct Record {
    qint64 pid = 0;
    QString cwd;
    QStringList args;
    QStringList fds;
    bool sessionLeader = false;
    QStringList blockedSignals, ignoredSignals;
    QStringList env;  // its QT_ variables, NAME=value
};

// A log that cannot be opened gives an empty list, just like one without a finished record.
inline std::vector<Record> ReadRecords(const QString& path) {
    std::vector<Record> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    Record r;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith("pid=")) r.pid = line.mid(4).toLongLong();
        else if (line.startsWith("cwd=")) r.cwd = line.mid(4);
        else if (line.startsWith("arg=")) r.args << line.mid(4);
        else if (line.startsWith("fds=")) r.fds = line.mid(4).split(',', Qt::SkipEmptyParts);
        else if (line.startsWith("leader=")) r.sessionLeader = line.mid(7) == "1";
        else if (line.startsWith("sigmask=")) r.blockedSignals = line.mid(8).split(',', Qt::SkipEmptyParts);
        else if (line.startsWith("sigign=")) r.ignoredSignals = line.mid(7).split(',', Qt::SkipEmptyParts);
        else if (line.startsWith("env=")) r.env << line.mid(4);
        else if (line == "end") {
            // A record without its "end" is left out. The reset matters for args and env, which
            // are appended to and would otherwise run on into the next record.
            out.push_back(r);
            r = Record();
        }
    }
    return out;
}

}  // namespace zem::test
