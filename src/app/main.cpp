// Zembrel: wires the real platform and starts the shell.
#include "core/STARTUP.h"
#include "platform/Runtime.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("zembrel");
    QApplication::setApplicationDisplayName("Zembrel");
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
