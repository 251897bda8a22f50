// The system's freedesktop menu (applications.menu under the XDG config
// folders, with $XDG_MENU_PREFIX) through libgnome-menu-3, for the Programs
// folder: each application with the top-level folder the menu files it
// under, named in the user's language. The library is loaded when asked
// for, in the short-lived refresh helper only, so the shell at rest never
// carries it.
#pragma once

#include "platform/linux/Drives.h"

#include <optional>
#include <vector>

namespace zem {

// The applications as the system's menu lays them out; nothing when the
// system has no such menu (or the library is not installed), so that the
// category table lays them out instead. An application in no folder of the
// menu keeps an empty folder (the table then files it).
std::optional<std::vector<MenuEntry>> SystemMenuApplications();

}  // namespace zem
