// The launcher on Linux: command lines (LaunchResolver decides what to start,
// SpawnDetached or GIO starts it) and the "Open" verb through GIO's content
// types and default applications. See LaunchResolver.h for the rules.
// Every failure writes one line to stderr naming the command or file and why.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/Drives.h"
#include "platform/linux/LaunchResolver.h"
#include "platform/linux/WindowStyler.h"

#include <QString>

#include <functional>
#include <memory>

namespace zem {

class LinuxLauncher : public Launcher {
public:
    struct Options {
        QString hivePath;    // the file REGEDIT.EXE opens
        QString driveBase;   // holds dosdevices/ and drive_c/
        QString desktopDir;  // empty: the user's XDG desktop folder
        QString trashFiles;  // empty: the user's trash
        QString path;        // PATH; the environment's when empty
        QString openFolder;  // working folder of opened documents; empty:
                             // the folder of this program's executable
        // The default application (desktop entry id) for a content type;
        // GIO's when unset.
        std::function<QString(const QString&)> defaultApp;
        // Asks the system to power off; throws zem::Error when it may not.
        // logind over D-Bus when unset.
        std::function<void()> powerOff;
        int styleWatchMs = 8000;
        // The X session window styles 2 and 3 are applied through (it
        // outlives the launcher); none: they are not applied.
        X11Session* session = nullptr;
        // Brings drive C's Programs folder up to date with the installed
        // applications in the constructor (GIO, in this process). The shell
        // leaves that to a ProgramsWatch instead.
        bool refreshStartMenu = true;
    };

    // Creates the drive map and drive_c skeleton when they are missing and,
    // with refreshStartMenu, refreshes the Programs folder.
    LinuxLauncher(Registry* registry, Options options);

    std::int64_t RunCommandLine(const QString& commandLine, int style) override;
    int OpenWithAssociation(std::uintptr_t ownerWindow, const QString& file) override;
    // CommandLineRoom for this system's ARG_MAX and this process's environment.
    qsizetype CommandLineLimit() override;
    QStringList ProgramNames() override;

    const DriveMap& Drives() const { return drives_; }
    const LaunchResolver& Resolver() const { return resolver_; }
    WindowStyler& Styler() { return styler_; }

    // GIO's default application for a content type, as a desktop entry id.
    static QString GioDefaultApp(const QString& contentType);
    // The applications a menu shows (hidden and NoDisplay ones left out).
    static std::vector<MenuEntry> InstalledApplications();

private:
    // The two operations; the public ones log a failure on stderr.
    std::int64_t Start(const QString& commandLine, int style);
    int Open(const QString& file, QString* why);

    Options options_;
    Registry* registry_;
    DriveMap drives_;
    LaunchResolver resolver_;
    WindowStyler styler_;
};

}  // namespace zem
