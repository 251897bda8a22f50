// The desktop window's icon view on a big folder, in-process with the real
// platform (drive map, file lists, icon theme) on $DISPLAY:
//  - the time of one build (opening the folder in the folder box until the
//    last item is in the view and painted) beside the time of listing the
//    same folder with QDir, in the same run;
//  - anonymous memory (RssAnon) added while the folder is shown, per file,
//    and what is left after the window is unloaded;
//  - the longest gap between two ticks of a 1 ms timer during the build: how
//    long the window went without handling its events.
//
//   zembrel_desktop_bench [files = 1000,10000,100000] [types = 20] [runs = 3]
// files is one count or several, comma-separated: each size in turn in the
// same process, with a summary table at the end.
// With ZEM_BENCH_PARTS set, each run also times the parts alone: the file
// system listing, the icon lookups, and as many bare yields as a build makes.
#include "app/STARTUP.h"
#include "desktop/QuickDesktop.h"
#include "runtime/Runtime.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Session.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace {

long StatusKb(const char* field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').front().toLong();
    return -1;
}
long AnonKb() { return StatusKb("RssAnon:"); }

void Settle(zem::FormRegistry& forms) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    forms.CollectGarbage();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (const QString& n : QString(argc > 1 ? argv[1] : "1000,10000,100000").split(','))
        if (n.toInt() > 0) sizes.push_back(n.toInt());
    if (sizes.empty()) {
        std::fprintf(stderr, "usage: zembrel_desktop_bench [files[,files...]] [types] [runs]\n");
        return 2;
    }
    const int types = argc > 2 ? std::atoi(argv[2]) : 20;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    // One malloc arena for all threads, as the shell has (see main.cpp).
    mallopt(M_ARENA_MAX, 1);
    // A home of its own: the hive, the drive map and the folders live there.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
    zem::InstallFonts();

    static const char* exts[] = {"txt", "html", "png", "jpg", "gif", "mp3", "wav", "pdf", "doc",
                                 "c",   "h",    "cpp", "py",  "sh",  "zip", "gz",  "xml", "json",
                                 "css", "svg",  "odt", "ttf", "ico", "avi", "mpg"};
    const int nTypes = std::clamp(types, 1, int(sizeof exts / sizeof *exts));
    zem::X11Session x11;
    zem::LinuxPlatform platform(x11);  // no Programs refresh: that is the shell's own
    zem::FormRegistry forms(platform.Get());
    const QString driveC = home.path() + "/data/zembrel/drive_c";
    QDir().mkpath(driveC + "/EMPTY");
    forms.Get<zem::STARTUP>();
    Settle(forms);

    struct Row {
        int files;
        double list, build, gap, bytesPerFile;
    };
    std::vector<Row> rows;
    auto runSize = [&](int files) -> bool {
        const QString big = driveC + "/BIG" + QString::number(files);
        const QString bigPath = "C:\\BIG" + QString::number(files);
        QDir().mkpath(big);
        for (int i = 0; i < files; ++i) {
            QFile f(big + QString("/file%1.%2").arg(i, 5, 10, QChar('0')).arg(exts[i % nTypes]));
            if (!f.open(QIODevice::WriteOnly)) return false;
        }

        // Memory first, in a fresh heap: resident anonymous memory, each time
        // after freed memory has been handed back (malloc_trim), so that only
        // what is in use counts.
        auto inUseKb = [&] {
            Settle(forms);
            malloc_trim(0);
            return AnonKb();
        };
        const long baseKb = inUseKb();
        long emptyKb = 0, bigKb = 0, unloadedKb = 0;
        {
            zem::QuickDesktop& d = forms.Get<zem::QuickDesktop>();
            d.Show();
            forms.Dispatch([&] { d.DesktopDir.SetPath("C:\\EMPTY"); });
            emptyKb = inUseKb();
            forms.Dispatch([&] { d.DesktopDir.SetPath(bigPath); });
            if (d.Desktopfile.ItemCount() != files) return false;
            bigKb = inUseKb();
            forms.Unload<zem::QuickDesktop>();
            unloadedKb = inUseKb();
        }
        // Once more: what stays is the process's own caches (the MIME database,
        // the icon theme, one icon per type), not the window's.
        long againKb = 0;
        {
            zem::QuickDesktop& d = forms.Get<zem::QuickDesktop>();
            d.Show();
            forms.Dispatch([&] { d.DesktopDir.SetPath(bigPath); });
            forms.Unload<zem::QuickDesktop>();
            againKb = inUseKb();
        }

        zem::QuickDesktop& desk = forms.Get<zem::QuickDesktop>();
        desk.Show();
        forms.Dispatch([&] { desk.DesktopDir.SetPath("C:\\EMPTY"); });
        Settle(forms);

        // The longest wait between two ticks of the event loop's 1 ms timer.
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, longestGap = 0;
        bool measuring = false;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (measuring) longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        ticker.start(1);

        std::vector<double> buildMs, listMs, gapMs;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            const QStringList listed =
                QDir(big).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            listMs.push_back(t.nsecsElapsed() / 1e6);
            if (listed.size() != files) return false;

            if (std::getenv("ZEM_BENCH_PARTS")) {
                QElapsedTimer p;
                p.start();
                const QStringList names = platform.Get().files->ListFiles(bigPath, "*.*");
                const double fsMs = p.nsecsElapsed() / 1e6;
                p.restart();
                for (const QString& n : names) platform.Get().icons->AssociatedIcon("C:\\BIG\\" + n);
                const double iconMs = p.nsecsElapsed() / 1e6;
                p.restart();
                for (int i = 0; i < 3 * files; ++i) forms.DoEvents();
                std::printf("parts: file system listing %.1f ms, icons %.1f ms, %d yields %.1f ms\n",
                            fsMs, iconMs, 3 * files, p.nsecsElapsed() / 1e6);
            }
            lastTick = clock.nsecsElapsed();
            longestGap = 0;
            measuring = true;
            t.restart();
            // As a double click in the folder box opens it.
            forms.Dispatch([&] { desk.DesktopDir.SetPath(bigPath); });
            desk.Desktopfile.EnsureVisible(desk.Desktopfile.ItemCount());
            desk.Desktopfile.Refresh();
            buildMs.push_back(t.nsecsElapsed() / 1e6);
            measuring = false;
            gapMs.push_back(longestGap / 1e6);
            if (desk.Desktopfile.ItemCount() != files) {
                std::fprintf(stderr, "the view shows %d items\n", desk.Desktopfile.ItemCount());
                return false;
            }
            std::printf("run %d: build %.1f ms, QDir listing %.1f ms, longest gap %.1f ms\n", r + 1,
                        buildMs.back(), listMs.back(), gapMs.back());
            forms.Dispatch([&] { desk.DesktopDir.SetPath("C:\\EMPTY"); });
            Settle(forms);
        }
        const double build = Median(buildMs), list = Median(listMs);
        const double gap = *std::max_element(gapMs.begin(), gapMs.end());
        std::printf("\n%d files of %d types, median of %d runs\n", files, nTypes, runs);
        std::printf("build %.1f ms   QDir listing %.1f ms   goal: build <= 3 x listing + 100 = %.1f ms: %s\n",
                    build, list, 3 * list + 100, build <= 3 * list + 100 ? "met" : "NOT met");
        std::printf("longest gap between handled events: %.1f ms   goal <= 50 ms: %s\n",
                    gap, gap <= 50 ? "met" : "NOT met");
        const double perFile = (bigKb - emptyKb) * 1024.0 / files;
        std::printf("anonymous memory: window with an empty folder +%ld KB over the start; the big "
                    "folder shown +%ld KB more, %.0f bytes per file   goal <= 1024 bytes per file: %s\n",
                    emptyKb - baseKb, bigKb - emptyKb, perFile, perFile <= 1024 ? "met" : "NOT met");
        std::printf("after unloading: +%ld KB over the start; after a second load, build and unload: "
                    "+%ld KB\n\n", unloadedKb - baseKb, againKb - baseKb);
        rows.push_back({files, list, build, gap, perFile});
        QDir(big).removeRecursively();
        return true;
    };
    for (int files : sizes)
        if (!runSize(files)) return 1;

    std::printf("summary, %d types, median of %d runs\n", nTypes, runs);
    std::printf("  %8s  %12s  %10s  %12s  %12s\n", "files", "QDir listing", "build", "longest gap",
                "bytes a file");
    for (const Row& r : rows)
        std::printf("  %8d  %9.1f ms  %7.1f ms  %9.1f ms  %12.0f\n", r.files, r.list, r.build, r.gap,
                    r.bytesPerFile);
    return 0;
}
