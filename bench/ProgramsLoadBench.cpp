// The programs submenu's first opening, in-process with the real platform on
// $DISPLAY, in its steps: creating the form and running its Load, the folder
// list's refresh, showing the window, and painting it with its lists filled.
// Each run unloads the submenu and opens it anew, as the first opening after
// a start does; a reopening (hide, refresh, show, paint) is timed beside it.
// Also counts the folder readings of one opening through the file system
// (a reading of folders and files counts in both).
//
//   zembrel_programs_load_bench [links = 1000] [runs = 20]
// With ZEM_BENCH_PARTS set, it also times the file system's calls alone;
// with ZEM_BENCH_BAR set, the bar is up before the first opening.
#include "app/STARTUP.h"
#include "runtime/Runtime.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Session.h"
#include "startmenu/ShortcutMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Passes every call on, counting the folder readings.
class CountingFiles : public zem::FileSystem {
public:
    explicit CountingFiles(zem::FileSystem& inner) : inner_(inner) {}
    int folderReads = 0, fileReads = 0;
    std::vector<zem::DriveInfo> Drives() override { return inner_.Drives(); }
    QChar CurrentDrive() override { return inner_.CurrentDrive(); }
    QString CurrentFolder(QChar d) override { return inner_.CurrentFolder(d); }
    void SetCurrentFolder(const QString& p) override { inner_.SetCurrentFolder(p); }
    QString FolderPath(const QString& p) override { return inner_.FolderPath(p); }
    QStringList ListFolders(const QString& p) override {
        ++folderReads;
        return inner_.ListFolders(p);
    }
    QStringList ListFiles(const QString& p, const QString& pattern) override {
        ++fileReads;
        return inner_.ListFiles(p, pattern);
    }
    bool Exists(const QString& p) override { return inner_.Exists(p); }
    zem::FolderEntries ListEntries(const QString& p) override {
        ++folderReads;
        ++fileReads;
        return inner_.ListEntries(p);
    }
    std::optional<qint64> FolderStamp(const QString& p) override { return inner_.FolderStamp(p); }

private:
    zem::FileSystem& inner_;
};

double Ms(QElapsedTimer& t) {
    const double ms = t.nsecsElapsed() / 1e6;
    t.restart();
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int links = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
    zem::InstallFonts();

    const QString programs = home.path() + "/data/zembrel/drive_c/WINDOWS/Start Menu/Programs";
    QDir().mkpath(programs);
    for (const char* sub : {"Accessories", "Games", "Internet", "Office", "System"})
        QDir().mkpath(programs + '/' + sub);
    const QString entry = home.path() + "/bench.desktop";
    {
        QFile f(entry);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("[Desktop Entry]\nType=Application\nName=Bench\nExec=/bin/true\n");
    }
    for (int i = 0; i < links; ++i)
        QFile::link(entry, programs + QString("/Program %1.desktop").arg(i, 4, 10, QChar('0')));

    zem::X11Session x11;
    zem::LinuxPlatform platform(x11);  // no Programs refresh: that is the shell's own
    CountingFiles counting(*platform.Get().files);
    platform.Get().files = &counting;
    zem::FormRegistry forms(platform.Get());
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        forms.CollectGarbage();
    };
    // With ZEM_BENCH_BAR set the bar comes up first, as in the shell, so
    // that the cold opening leaves out what the bar's start already did.
    if (std::getenv("ZEM_BENCH_BAR")) {
        forms.Get<zem::STARTUP>();
        settle();
    }

    if (std::getenv("ZEM_BENCH_PARTS")) {
        zem::FileSystem& fs = counting;
        const QString path = "C:\\WINDOWS\\Start Menu\\Programs";
        QElapsedTimer t;
        t.start();
        fs.Drives();
        const double drives = Ms(t);
        fs.FolderPath(path);
        const double folderPath = Ms(t);
        fs.ListEntries(path);
        std::printf("parts: first ListEntries %.2f ms\n", Ms(t));
        std::vector<double> folders, files, entries, stamps;
        for (int i = 0; i < 10; ++i) {
            fs.ListFolders(path);
            folders.push_back(Ms(t));
            fs.ListFiles(path, "*.*");
            files.push_back(Ms(t));
            fs.ListEntries(path);
            entries.push_back(Ms(t));
            fs.FolderStamp(path);
            stamps.push_back(Ms(t));
        }
        std::printf("parts: Drives %.2f ms, FolderPath %.2f ms, medians of 10: ListFolders %.2f ms, "
                    "ListFiles %.2f ms, ListEntries %.2f ms, FolderStamp %.3f ms\n",
                    drives, folderPath, Median(folders), Median(files), Median(entries),
                    Median(stamps));
    }

    std::vector<double> loadMs, refreshMs, showMs, paintMs, totalMs, againMs;
    int folderReads = 0, fileReads = 0;
    for (int r = 0; r < runs + 1; ++r) {
        counting.folderReads = counting.fileReads = 0;
        QElapsedTimer all, t;
        double load = 0, refresh = 0, show = 0, paint = 0;
        all.start();
        t.start();
        forms.Dispatch([&] {
            zem::ShortcutMain& s = forms.Get<zem::ShortcutMain>();
            load = Ms(t);
            s.LnkDir.Refresh();
            refresh = Ms(t);
            s.Show();
            show = Ms(t);
        });
        zem::ShortcutMain& s = forms.Get<zem::ShortcutMain>();
        s.Window()->grab();
        paint = Ms(t);
        const double total = all.nsecsElapsed() / 1e6;
        if (s.LnkFile.ListCount() != links || s.LnkFile.ListWidget()->count() != links ||
            s.LnkDir.ListCount() < 5) {
            std::fprintf(stderr, "the lists hold %d files and %d folders\n", s.LnkFile.ListCount(),
                         s.LnkDir.ListCount());
            return 1;
        }
        const int reads = counting.folderReads, fileListings = counting.fileReads;
        settle();
        // A reopening, as the start menu does it.
        forms.Dispatch([&] { s.Hide(); });
        settle();
        t.restart();
        forms.Dispatch([&] {
            s.LnkDir.Refresh();
            s.Show();
        });
        s.Window()->grab();
        const double again = Ms(t);
        forms.Dispatch([&] { forms.Unload<zem::ShortcutMain>(); });
        settle();
        if (r == 0) {
            // The first run also warms the caches of the process (icons,
            // styles, fonts): the shell's first opening.
            std::printf("cold first opening %.2f ms: create + Load %.2f, refresh %.2f, show %.2f, "
                        "paint %.2f\n", total, load, refresh, show, paint);
            continue;
        }
        loadMs.push_back(load);
        refreshMs.push_back(refresh);
        showMs.push_back(show);
        paintMs.push_back(paint);
        totalMs.push_back(total);
        againMs.push_back(again);
        folderReads = reads;
        fileReads = fileListings;
    }
    std::printf("programs submenu, %d links, median of %d runs\n", links, runs);
    std::printf("first opening %.2f ms: create + Load %.2f, refresh %.2f, show %.2f, paint %.2f\n",
                Median(totalMs), Median(loadMs), Median(refreshMs), Median(showMs),
                Median(paintMs));
    std::printf("  readings of one first opening: %d folder listings, %d file listings\n",
                folderReads, fileReads);
    std::printf("reopening (refresh, show, paint) %.2f ms\n", Median(againMs));
    return 0;
}
