// What the last reading of a folder found, for the lookups that follow it
// (the icons of the files just listed, one after the other): the folder,
// its files in the order listed (a 64-bit hash of each name, not the names,
// so that it costs little memory) and whether each one is there (a link
// whose target is gone is listed, but is not). Filled by the file system,
// read by the icons; forgotten a short while after the reading, so that it
// never goes stale.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace zem {

class RecentListing {
public:
    static constexpr int kFreshMs = 2000;
    RecentListing() {
        expiry_.setSingleShot(true);
        expiry_.setInterval(kFreshMs);
        QObject::connect(&expiry_, &QTimer::timeout, [this] { Forget(); });
    }
    void Note(const QString& folder, const QStringList& files, std::vector<bool> present) {
        folder_ = folder;
        names_.resize(std::size_t(files.size()));
        for (qsizetype i = 0; i < files.size(); ++i) names_[std::size_t(i)] = Hash(files[i]);
        present_ = std::move(present);
        taken_.start();
        ++generation_;
        if (QCoreApplication::instance()) expiry_.start();
    }
    void Forget() {
        folder_.clear();
        names_ = {};
        present_ = {};
        taken_.invalidate();
    }
    // The listing of that folder when it is fresh, else nothing.
    bool FreshFor(QStringView folder) const {
        return taken_.isValid() && taken_.elapsed() < kFreshMs && folder == folder_;
    }
    static quint64 Hash(QStringView name) { return quint64(qHash(name, size_t(0x5bd1e995))); }
    std::size_t Count() const { return names_.size(); }
    quint64 Name(std::size_t i) const { return names_[i]; }
    bool Present(std::size_t i) const { return present_[i]; }
    // Counts the listings noted.
    int Generation() const { return generation_; }

private:
    QString folder_;
    std::vector<quint64> names_;
    std::vector<bool> present_;
    QElapsedTimer taken_;
    int generation_ = 0;
    QTimer expiry_;
};

}  // namespace zem
