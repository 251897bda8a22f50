// The collapse to the mini window, one routine for its two callers: the
// bar's double click (CollapseToMini) and the programs submenu's click with
// its mini-mode box checked (CollapseAndOpenFile).
#pragma once

namespace zem {

class FormRegistry;

enum class CollapseFrom {
    Bar,              // every other form is unloaded, the programs submenu last
    ProgramsSubmenu,  // the programs submenu's handler runs: it is left loaded
};

// Unloads the shell's forms in the order the mini mode gives, places the
// mini window at the left edge at the bar's top, unloads the bar and shows
// the mini window. Each unload runs that form's own unload handling; a form
// that is not loaded is skipped.
void CollapseShell(FormRegistry& forms, CollapseFrom from);

}  // namespace zem
