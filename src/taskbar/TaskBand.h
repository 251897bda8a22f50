// The task list's control: one button per window in the classic look and
// the bar's colours (icon and title cut with an ellipsis, the full title as
// its tooltip; the active window's button pressed, a minimised window's
// title in italics, a window demanding attention lit on every other flash),
// laid out by LayOutTaskButtons, with an overflow button for the rest.
//
// Its events go to the form's handlers: ButtonClick, ButtonMiddleClick,
// ButtonMenu (a right click), DragHover (a drag rested on a button),
// OverflowClick and RoomChanged (the bar or the screen changed size), and
// MouseMove. Mouse events off the buttons reach the bar itself.
#pragma once

#include "platform/Platform.h"
#include "runtime/Controls.h"
#include "taskbar/TaskLayout.h"

#include <QPoint>

#include <functional>

namespace zem {

class TaskBandWidget;

class TaskBand : public Control {
public:
    TaskBand(Form& owner, const QString& name);

    // Shows these windows; icons come from `icon` (window, device pixels).
    void SetWindows(std::vector<TaskWindow> windows,
                    std::function<QPixmap(std::uintptr_t, int)> icon);
    const std::vector<TaskWindow>& Windows() const;
    // The flash's phase: buttons of windows that demand attention are lit.
    void SetFlashLit(bool lit);
    bool FlashLit() const;

    // What is drawn, in the control's pixels.
    const TaskLayout& Layout() const;
    QRect ButtonRect(int i) const;
    QRect OverflowRect() const;
    // The title as the button draws it (elided).
    QString ButtonText(int i) const;
    // The windows in the overflow button.
    std::vector<TaskWindow> OverflowWindows() const;
    // Icon size in the bar's pixels.
    static constexpr int kIconSize = 16;
    // How long a drag rests on a button before its window comes forward.
    static constexpr int kDragHoverMs = 500;

    std::function<void(std::uintptr_t)> ButtonClick;
    std::function<void(std::uintptr_t)> ButtonMiddleClick;
    std::function<void(std::uintptr_t, QPoint)> ButtonMenu;  // global position
    std::function<void(std::uintptr_t)> DragHover;
    std::function<void(QPoint)> OverflowClick;  // global position below the button
    std::function<void()> RoomChanged;

private:
    friend class TaskBandWidget;
    TaskBandWidget* band_;
};

}  // namespace zem
