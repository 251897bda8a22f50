// Zembrel: wires the real platform and starts the shell.
#include "app/STARTUP.h"
#include "app/SessionLink.h"
#include "runtime/Runtime.h"
#include "platform/ShortThread.h"
#include "platform/linux/Autostart.h"
#include "platform/linux/FirstFrame.h"
#include "platform/linux/FontWarmup.h"
#include "platform/linux/Instance.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/MemoryTrim.h"
#include "platform/linux/ProgramsWatch.h"
#include "platform/linux/StatusNotifierHost.h"
#include "platform/linux/X11Session.h"
#include "ui/Artwork.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <vector>

#ifndef ZEMBREL_VERSION
#define ZEMBREL_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "Usage: zembrel [--menu]\n"
    "       zembrel --help | --version\n"
    "\n"
    "A desktop shell for X11: a taskbar with a start button, quick-launch\n"
    "icons, a command box, a clock and a date; a start menu; a desktop window.\n"
    "One shell runs per display.\n"
    "\n"
    "  --menu     ask the shell running on this display to open its start menu\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/zembrel/registry.reg (see zembrel(1)).\n";

enum class Action { Shell, Menu, Help, Version, Bad };

// Options of our own are long ones; Qt's own (-display, -platform ...) are
// left to QApplication.
Action ParseArguments(int argc, char** argv, const char** bad) {
    Action action = Action::Shell;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) return Action::Help;
        if (!std::strcmp(a, "--version")) return Action::Version;
        if (!std::strcmp(a, "--menu")) {
            action = Action::Menu;
        } else if (!std::strncmp(a, "--", 2)) {
            *bad = a;
            return Action::Bad;
        }
    }
    return action;
}

// Settings for the shell's own Qt, read while the application starts. The
// user's own choice stands; what the shell set itself is taken out of the
// environment again, so the programs it starts never inherit it.
class OwnQtSettings {
public:
    void Default(const char* name, const char* value) {
        if (qEnvironmentVariableIsSet(name)) return;
        qputenv(name, value);
        set_.push_back(name);
    }
    void Drop() {
        for (const char* name : set_) qunsetenv(name);
        set_.clear();
    }

private:
    std::vector<const char*> set_;
};

}  // namespace

int main(int argc, char** argv) {
    // The shell's own helper: brings the Programs folder up to date and ends.
    if (argc == 2 && std::strcmp(argv[1], "--refresh-programs") == 0)
        return zem::RefreshInstalledPrograms();
    // The shell's other helper: starts the session's autostart entries.
    if (argc == 2 && std::strcmp(argv[1], "--autostart") == 0) return zem::RunAutostart();
    const char* bad = nullptr;
    const Action action = ParseArguments(argc, argv, &bad);
    switch (action) {
    case Action::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case Action::Version:
        std::printf("zembrel %s\n", ZEMBREL_VERSION);
        return 0;
    case Action::Bad:
        std::fprintf(stderr, "zembrel: unknown option %s\n%s", bad, kUsage);
        return 2;
    case Action::Menu: {
        QString why;
        if (zem::SendToRunningShell(zem::InstanceCommand::StartMenu, &why)) return 0;
        std::fprintf(stderr, "zembrel: %s\n", qPrintable(why));
        return 1;
    }
    case Action::Shell:
        break;
    }
    // One malloc arena for all threads: the shell's few threads seldom
    // allocate at once, and an arena of their own would keep each one's
    // freed blocks (the font configuration's loading, Qt's X event reader)
    // in pages of its own for the whole run. Set before the first thread.
    mallopt(M_ARENA_MAX, 1);
    zem::ShortThread fontWarmup(&zem::LoadFontConfig);

    // The shell speaks X11; in a Wayland session it runs through XWayland,
    // where it sees and moves only the programs that run there too.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        std::fprintf(stderr, "zembrel: Wayland session: running through XWayland; native Wayland "
                             "windows cannot be kept clear of the bar.\n");
    }
    // The bar repaints a small part (the clock) every second. Through shared
    // memory Qt must wait for the server before it may draw the same part
    // again, a round trip and two more wakeups per tick; the plain request
    // for a few kilobytes costs less. The user's own choice stands.
    OwnQtSettings ownQt;
    ownQt.Default("QT_XCB_NO_MITSHM", "1");
    // Qt's plain event loop instead of the GLib one: the shell uses GLib only
    // through calls that return when done, never through its main loop, so
    // the GLib loop's contexts and sources would be memory kept for nothing.
    ownQt.Default("QT_NO_GLIB", "1");
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM");
    if (qpa.isEmpty() || qpa.startsWith("xcb")) {
        QString why;
        if (!zem::XDisplayNamed(&why)) {
            std::fprintf(stderr, "zembrel: %s\n", qPrintable(why));
            return 1;
        }
    }
    zem::DisplayFailureWords displayFailure;
    QApplication app(argc, argv);
    displayFailure.Done();
    ownQt.Drop();
    // The session bus is connected meanwhile, off the main thread.
    zem::ShortThread sessionBus(&zem::ConnectSessionBus);
    // The shell's one X session over Qt's connection, for every X part.
    zem::X11Session x11;
    zem::LinuxPlatform::AskAtomsAhead(x11);
    fontWarmup.Join();
    QApplication::setApplicationName("zembrel");
    QApplication::setApplicationVersion(ZEMBREL_VERSION);
    // The shell ends only by its own ways out, never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    zem::InstallFonts();
    // Qt's font database is read meanwhile, and then the bar's pictures are
    // drawn, on one thread off the main thread: the database comes first
    // (the first text the bar lays out waits for it, the pictures are taken
    // later), and with one thread fewer beside it, it is read in about half
    // the time (the threads take turns at the one malloc arena). The thread
    // loads the SVG module after the database, and no thread can be made
    // while a module loads: so it comes last.
    const zem::Artwork::BarPrerender barPictures(&zem::ReadFontDatabase);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
        QIcon::setThemeName("Adwaita");

    // One shell per display: a second one says so and leaves everything as it is.
    zem::ShellInstance instance(x11);
    QString why;
    if (!instance.Claim(&why)) {
        std::fprintf(stderr, "zembrel: %s\n", qPrintable(why));
        return 1;
    }

    // The Programs folder's refresh is this program's own helper (above).
    zem::LinuxPlatform platform(x11, {.refreshProgram = QCoreApplication::applicationFilePath()});
    zem::FormRegistry forms(platform.Get());
    zem::LinkSession(forms);
    instance.onCommand = [&platform](zem::InstanceCommand) {
        zem::SessionEvents* session = platform.Get().session;
        if (session->startMenuKey) session->startMenuKey();
    };
    forms.Get<zem::STARTUP>();
    sessionBus.Join();
    // With the bar up, the session's autostart entries (once per session).
    zem::AfterFirstFrame(&app, [&x11] {
        zem::AutostartOncePerSession(x11, QCoreApplication::applicationFilePath());
    });
    // The start-up threads ended long before (the bar took its pictures);
    // what they freed between blocks the bar keeps goes back to the system,
    // and so does what the start used of the stack.
    QTimer::singleShot(1000, &app, [] { zem::TrimAfterStart(); });
    return app.exec();
}
