// Connects the desktop's requests (SessionEvents) to the forms: the start
// menu key does what a click on the start button does with the menu closed
// or open; Escape (stepping back out of a submenu that has the keyboard
// first) and another program's window becoming active close the menus.
// While the shell is in mini mode (no bar) they do nothing.
// The session ending from outside saves the settings the countdown saves,
// unloads every form (each runs its own unload: the run dialog stores
// Autorun) and ends the program at once, as the shutdown dialog's ways out
// do. Nobody is there to close a message box then: what would show one goes
// to stderr.
#pragma once

namespace zem {

class FormRegistry;

void LinkSession(FormRegistry& forms);

}  // namespace zem
