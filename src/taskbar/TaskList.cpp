// The task list: a button per window of the other programs, in the room
// right of the date up to the bar's (or the screen's) right edge. The
// platform's list tells when it changed; nothing here polls. A click
// activates a window, or minimises the active one; a right click opens
// Restore, Minimise, Maximise and Close; a middle click closes; a file
// dragged onto a button brings its window forward. The hive's TaskList value
// 0 switches it off.
#include "core/basRegistry.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace zem {

namespace {
// A menu in the bar's colours and font.
QMenu* BarMenu(QWidget* parent) {
    auto* m = new QMenu(parent);
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->setFont(parent->font());
    m->setStyleSheet(QStringLiteral("QMenu { background: %1; color: black; border: 1px solid black; }"
                                    "QMenu::item { padding: 2px 16px 2px 8px; }"
                                    "QMenu::item:selected { background: %2; color: white; }"
                                    "QMenu::item:disabled { color: #808080; }")
                         .arg(VbColor(0x00FFC0C0).name(), VbColor(0x00FF8080).name()));
    return m;
}

bool SwitchedOff(const SettingValue& v) { return v.IsInteger() && v.Integer() == 0; }
}  // namespace

void MainForm::StartTaskList() {
    auto* tasks = Sys().tasks;
    if (!tasks) return;
    if (SwitchedOff(GetRegistryValue(*Sys().registry, HKEY_LOCAL_MACHINE, kSettingsKey, "TaskList")))
        return;
    taskWatch_ = tasks->WatchChanges([this] { TaskList.Raise([this] { RefreshTaskList(); }); });
    TaskList.SetVisible(true);
    PlaceTaskList();
    RefreshTaskList();
}

// From the date's right edge (nothing the bar places lies right of it) to
// the bar's or the screen's right edge, less the tray's room at the end.
void MainForm::PlaceTaskList() {
    const float dateRight = Dater.Left() + Dater.Width();
    const int left = ToPixelsX(dateRight);
    int right = Client()->width();
    if (Screen* s = Sys().screen) {
        // Only what the screen shows of the bar.
        const int screenRight = int(s->Width() / s->TwipsPerPixelX());
        const int clientLeft = ToPixelsX(Left()) + Client()->mapTo(Window(), QPoint(0, 0)).x();
        right = std::min(right, screenRight - clientLeft);
    }
    const int width = std::max(0, right - TrayWidthPx() - left);
    TaskList.Move(dateRight, 0, ToTwipsX(width), ScaleHeight());
}

void MainForm::RefreshTaskList() {
    auto* tasks = Sys().tasks;
    if (!tasks || !TaskList.Visible()) return;
    std::vector<TaskWindow> windows = tasks->Windows();
    const bool attention = std::any_of(windows.begin(), windows.end(),
                                       [](const TaskWindow& w) { return w.attention && !w.active; });
    TaskList.SetWindows(std::move(windows),
                        [tasks](std::uintptr_t id, int px) { return tasks->Icon(id, px); });
    if (attention != TaskFlash.Enabled()) TaskFlash.SetEnabled(attention);
    if (!attention) TaskList.SetFlashLit(false);
}

void MainForm::TaskFlash_Timer() { TaskList.SetFlashLit(!TaskList.FlashLit()); }

// The active window's button minimises it; any other brings its window to
// the front, un-minimised.
void MainForm::TaskList_ButtonClick(std::uintptr_t window) {
    CloseMenus(Forms());
    const auto& windows = TaskList.Windows();
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [window](const TaskWindow& w) { return w.id == window; });
    if (it != windows.end() && it->active && !it->minimized) Sys().tasks->Minimize(window);
    else Sys().tasks->Activate(window);
}

void MainForm::TaskList_ButtonMiddleClick(std::uintptr_t window) { Sys().tasks->Close(window); }

void MainForm::TaskList_ButtonMenu(std::uintptr_t window, QPoint at) {
    CloseMenus(Forms());
    const auto& windows = TaskList.Windows();
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [window](const TaskWindow& w) { return w.id == window; });
    if (it == windows.end()) return;
    auto* tasks = Sys().tasks;
    QMenu* m = BarMenu(Window());
    m->setObjectName("TaskMenu");
    QAction* restore = m->addAction("&Restore", [tasks, window] { tasks->Restore(window); });
    QAction* minimize = m->addAction("Mi&nimise", [tasks, window] { tasks->Minimize(window); });
    QAction* maximize = m->addAction("Ma&ximise", [tasks, window] { tasks->Maximize(window); });
    m->addSeparator();
    m->addAction("&Close", [tasks, window] { tasks->Close(window); });
    restore->setEnabled(it->minimized || it->maximized);
    minimize->setEnabled(!it->minimized);
    maximize->setEnabled(!it->maximized || it->minimized);
    m->popup(at);
}

void MainForm::TaskList_DragHover(std::uintptr_t window) { Sys().tasks->Activate(window); }

// The windows that found no room, as a list; a choice brings one forward.
void MainForm::TaskList_OverflowClick(QPoint at) {
    CloseMenus(Forms());
    auto* tasks = Sys().tasks;
    QMenu* m = BarMenu(Window());
    m->setObjectName("TaskOverflow");
    const int px = int(TaskBand::kIconSize * Window()->devicePixelRatioF() + 0.5);
    for (const TaskWindow& w : TaskList.OverflowWindows()) {
        const std::uintptr_t id = w.id;
        QAction* a = m->addAction(QIcon(tasks->Icon(id, px)), w.title,
                                  [tasks, id] { tasks->Activate(id); });
        a->setData(QVariant::fromValue<qulonglong>(id));
        if (w.active) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    m->popup(at);
}

void MainForm::TaskList_RoomChanged() {
    PlaceTray();  // places the list too
}

// The band is the bar's free part: the hover rule and an empty hint.
void MainForm::TaskList_MouseMove(int, int, float, float) { HoverHint(QString()); }

}  // namespace zem
