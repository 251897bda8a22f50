// The real Linux launcher in a process of its own, so that a test can give
// it a fresh environment (XDG folders, PATH, hive) each time:
//   zembrel_launchprobe run STYLE COMMANDLINE   prints "pid N" or "error TEXT"
//   zembrel_launchprobe open FILE               prints "result N"
// With style 2 or 3 it stays until the started program's window is styled
// or the watch has ended. Window styles go through an X session over a
// connection of the probe's own, fed from that connection's events.
#include "platform/Errors.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/X11Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    int screen = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> conn(xcb_connect(nullptr, &screen));
    std::unique_ptr<zem::X11Session> x11;
    std::unique_ptr<QSocketNotifier> events;
    auto pump = [&] {
        while (const auto e = zem::xcbutil::MakeReply(xcb_poll_for_event(conn.get()))) x11->Feed(e.get());
    };
    if (!xcb_connection_has_error(conn.get())) {
        x11 = std::make_unique<zem::X11Session>(conn.get(), screen);
        events = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn.get()), QSocketNotifier::Read);
        QObject::connect(events.get(), &QSocketNotifier::activated, pump);
    }
    zem::FileRegistry registry(zem::FileRegistry::DefaultPath());
    zem::LinuxLauncher::Options options;
    options.hivePath = registry.Path();
    options.session = x11.get();
    // Never a real power-off from a test helper, whatever the hive says.
    options.powerOff = [] { throw zem::Error(zem::errFileNotFound, "power-off refused in tests"); };
    zem::LinuxLauncher launcher(&registry, options);
    if (a.size() == 4 && a[1] == "run") {
        try {
            const auto pid = launcher.RunCommandLine(a[3], a[2].toInt());
            std::printf("pid %lld\n", static_cast<long long>(pid));
        } catch (const zem::Error& e) {
            std::printf("error %s\n", e.what());
            return 1;
        }
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        while (launcher.Styler().Pending() > 0 && t.elapsed() < 15000) {
            // Events read while waiting for a reply wake no notifier.
            if (x11) pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        return 0;
    }
    if (a.size() == 3 && a[1] == "open") {
        std::printf("result %d\n", launcher.OpenWithAssociation(0, a[2]));
        return 0;
    }
    std::fprintf(stderr, "usage: run STYLE COMMANDLINE | open FILE\n");
    return 2;
}
