// Placing a form in the middle of the screen, for the dialogs that open
// centred.
#pragma once

#include "runtime/Runtime.h"

namespace zem {

// Centres the form's outer rectangle on the screen. A managed window's frame
// is not known before it is first shown; its inner size stands in until then.
inline void CentreOnScreen(Form& form) {
    Screen* screen = form.Sys().screen;
    form.Move(float((screen->Width() - form.Width()) / 2),
              float((screen->Height() - form.Height()) / 2));
}

}  // namespace zem
