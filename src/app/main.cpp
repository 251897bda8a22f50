// Zembrel: wires the real platform and starts the shell.
#include "app/STARTUP.h"
#include "platform/Runtime.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/ProgramsWatch.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // The shell's own helper: brings the Programs folder up to date and ends.
    if (argc == 2 && std::strcmp(argv[1], "--refresh-programs") == 0)
        return zem::RefreshInstalledPrograms();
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
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName("zembrel");
    // The shell ends only by its own ways out, never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
        QIcon::setThemeName("Adwaita");
    zem::InstallFonts();

    zem::LinuxPlatform platform;
    zem::FormRegistry forms(platform.Get());
    forms.Get<zem::STARTUP>();
    return app.exec();
}
