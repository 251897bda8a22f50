#pragma once

#include <QObject>

#include <functional>

namespace zem {

// Runs a job once the shell's first window is on the screen: in the turn of
// the event loop after the window system first exposed one of its windows
// (that window painted and sent by then). Work that the first picture need
// not wait for waits for it; run in the turn after Show, it would hold up
// the paint when the expose arrives, a few milliseconds later, once the
// window manager has mapped the bar.
// When a window has been exposed already the job runs in the next turn; when
// none is exposed within latestMs (a hidden bar), it runs then all the same.
// Nothing runs when context is destroyed first.
void AfterFirstFrame(QObject* context, std::function<void()> job, int latestMs = 1000);

// For tests: whether a window of the application has been exposed yet.
bool FirstFrameShown();

}  // namespace zem
