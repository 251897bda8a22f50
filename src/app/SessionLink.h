// Connects the desktop's requests (SessionEvents) to the forms: the start
// menu key does what a click on the start button does with the menu closed
// or open; Escape (stepping back out of a submenu that has the keyboard
// first) and another program's window becoming active close the menus.
// While the shell is in mini mode (no bar) they do nothing.
#pragma once

namespace zem {

class FormRegistry;

void LinkSession(FormRegistry& forms);

}  // namespace zem
