// The screen of the shell is the primary monitor. The window keeper works in
// the forms' pixels from that monitor's top-left corner: logical pixels, the
// twips' pixels, whatever scale Qt draws at. X places windows in root
// (device) pixels: ScreenWindows turns the rectangles it reads into the
// monitor's logical pixels and the places it asks for back into root ones.
// Everything else goes to the X11 windows as it is (a new operation there
// must be passed on here as well).
#pragma once

#include "platform/Platform.h"
#include "platform/linux/ScreenPixels.h"

#include <functional>

namespace zem {

class ScreenWindows : public Windows {
public:
    // scale: where the primary monitor is and how Qt scales it, asked at
    // each call (monitors come and go).
    explicit ScreenWindows(Windows& x11, std::function<ScreenScale()> scale = PrimaryScale)
        : x11_(x11), scale_(std::move(scale)) {}

    void ApplyRole(QWidget* window, WindowRole role) override { x11_.ApplyRole(window, role); }
    void SkipTaskbar(QWidget* window) override { x11_.SkipTaskbar(window); }
    void TakeFocus(QWidget* window) override { x11_.TakeFocus(window); }
    void ReturnFocus(QWidget* window) override { x11_.ReturnFocus(window); }

    std::uintptr_t ForegroundWindow() override { return x11_.ForegroundWindow(); }
    bool WindowRect(std::uintptr_t window, int* left, int* top, int* right, int* bottom) override;
    bool IsZoomed(std::uintptr_t window) override { return x11_.IsZoomed(window); }
    void SetWindowPos(std::uintptr_t window, std::uintptr_t insertAfter, int x, int y, int cx,
                      int cy, unsigned flags) override;
    std::uintptr_t NativeHandle(QWidget* window) override { return x11_.NativeHandle(window); }
    bool FrameExtents(QWidget* window, QMargins* extents) override {
        return x11_.FrameExtents(window, extents);
    }
    std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) override {
        return x11_.WatchChanges(std::move(changed));
    }

private:
    Windows& x11_;
    std::function<ScreenScale()> scale_;
};

}  // namespace zem
