// Shell window roles, focus and other programs' windows on X11 (EWMH).
// The window keeper's queries are answered by ForegroundWindowModel, kept
// current from X events, and its placements go through WindowPlacer; this
// class feeds the model the session's events and tells a watching timer when
// an input of the keeper may have changed (WatchChanges).
#pragma once

#include "platform/Platform.h"

#include <memory>

namespace zem {

class X11Session;

class X11Windows : public Windows {
public:
    // The session outlives this object.
    explicit X11Windows(X11Session& x);
    ~X11Windows() override;

    void ApplyRole(QWidget* window, WindowRole role) override;
    void SkipTaskbar(QWidget* window) override;
    void TakeFocus(QWidget* window) override;
    void ReturnFocus(QWidget* window) override;

    std::uintptr_t ForegroundWindow() override;
    bool WindowRect(std::uintptr_t window, int* left, int* top, int* right, int* bottom) override;
    bool IsZoomed(std::uintptr_t window) override;
    void SetWindowPos(std::uintptr_t window, std::uintptr_t insertAfter, int x, int y, int cx,
                      int cy, unsigned flags) override;
    std::uintptr_t NativeHandle(QWidget* window) override;
    // _NET_FRAME_EXTENTS of the window, in its own (device independent) pixels.
    bool FrameExtents(QWidget* window, QMargins* extents) override;
    std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) override;

    // False when Qt runs on another platform than xcb (offscreen, Wayland).
    bool Available() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zem
