// Shell window roles, focus and other programs' windows on X11 (EWMH).
// The window keeper's queries (foreground window, its frame rectangle, its
// maximised state) are answered from a model of the active window that X
// events keep current, so a query costs no server round-trip while nothing
// changes; see X11Windows.cpp.
#pragma once

#include "platform/Platform.h"

namespace zem {

class X11Windows : public Windows {
public:
    X11Windows();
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

    // False when Qt runs on another platform than xcb (offscreen, Wayland).
    bool Available() const;

private:
    struct State;
    State* s_;
};

}  // namespace zem
