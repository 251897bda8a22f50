// The menu state shared by every form: the flags StartButCheck (MainForm),
// ShortCutShow and SettingMainShow (MainMenu), and the one routine that
// closes all menus.
#pragma once

namespace zem {

class FormRegistry;

// Hides the programs submenu, the settings submenu and the start menu
// (creating them hidden on first use), then clears the three flags.
void CloseMenus(FormRegistry& forms);

// The desktop window's half of the hover rule: when MMEasySwitch holds 2,
// close the menus; the switch stays at 2.
void HoverCloseMenus(FormRegistry& forms);

}  // namespace zem
