// Placing a form in the middle of the screen, for the dialogs that open
// centred.
#pragma once

#include "runtime/Runtime.h"

#include <QMargins>
#include <map>

namespace zem {

namespace centre_detail {
// The frame last seen round a window of each border style: the estimate for
// the next one before its own frame is known.
inline std::map<BorderStyle, QMargins>& LastFrames() {
    static std::map<BorderStyle, QMargins> frames;
    return frames;
}
inline bool Framed(BorderStyle b) {
    return b == BorderStyle::FixedDialog || b == BorderStyle::FixedToolWindow ||
           b == BorderStyle::Sizable;
}
inline void Place(Form& form, Screen& screen, const QMargins& frame) {
    const QSize inner = form.Window()->size();
    const float outerW = form.ToTwipsX(inner.width() + frame.left() + frame.right());
    const float outerH = form.ToTwipsY(inner.height() + frame.top() + frame.bottom());
    form.Move(float((screen.Width() - outerW) / 2), float((screen.Height() - outerH) / 2));
}
inline const char kWatch = 0;
}  // namespace centre_detail

// Centres the form's outer (frame) rectangle on the screen. A managed
// window's frame is known only once the window manager has framed it: until
// then the frame last seen round a window of its kind stands in, and the
// form is centred again as soon as its own frame is known.
inline void CentreOnScreen(Form& form) {
    using namespace centre_detail;
    Screen* screen = form.Sys().screen;
    Windows* windows = form.Sys().windows;
    const BorderStyle style = form.GetBorderStyle();
    QMargins frame;
    if (!Framed(style)) return Place(form, *screen, frame);
    if (windows->FrameExtents(form.Window(), &frame)) {
        LastFrames()[style] = frame;
        return Place(form, *screen, frame);
    }
    Place(form, *screen, LastFrames()[style]);
    // The window manager's framing moves the window: that is when its frame
    // can be read.
    form.WatchPlacement(&kWatch, [&form, screen, windows, style] {
        QMargins own;
        if (!windows->FrameExtents(form.Window(), &own)) return;
        form.DropPlacementWatch(&kWatch);
        LastFrames()[style] = own;
        Place(form, *screen, own);
    });
}

}  // namespace zem
