// The session's XDG autostart entries: the desktop entries in
// $XDG_CONFIG_HOME/autostart, then <dir>/autostart for each folder of
// $XDG_CONFIG_DIRS (default /etc/xdg). A file name in an earlier folder
// stands for the same name in the later ones, so a user's copy with
// Hidden=true turns a system entry off.
//
// They start once per X session: the shell, when the session is Zembrel's
// (XDG_CURRENT_DESKTOP lists "Zembrel", as zembrel-session sets it), marks
// the display's root window and runs this program as a short-lived helper
// (--autostart) that reads the entries and starts each through GIO. A shell
// started again on the same display finds the mark and starts none; the
// mark goes with the X server.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zem {

// What decides whether an entry starts.
struct AutostartEntry {
    bool application = true;  // Type=Application
    bool hidden = false;      // Hidden=true
    QStringList onlyShowIn, notShowIn;
    QString tryExec;          // empty when the entry has none
};

// Whether an entry starts in a session whose desktops are `desktops` (the
// names of XDG_CURRENT_DESKTOP): an application, not hidden, shown in one
// of them when it names where it shows, in none of those it is not shown
// in, and with its TryExec program present (programExists answers for a
// name or an absolute path).
bool ShouldAutostart(const AutostartEntry& entry, const QStringList& desktops,
                     const std::function<bool(const QString&)>& programExists);

// The autostart folders, the most important first.
QStringList AutostartFolders();

// The entries' files in the order they start: one per file name, from the
// first folder that has it, sorted by name.
QStringList AutostartFiles(const QStringList& folders);

// The helper's work: starts every entry that ShouldAutostart lets through.
// Returns the process's exit code.
int RunAutostart();

class X11Session;

// In the shell, once after the start: runs `program --autostart` when this
// is a Zembrel session and nothing has started the display's entries yet.
void AutostartOncePerSession(X11Session& x, const QString& program);

}  // namespace zem
