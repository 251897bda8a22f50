// The system tray on Linux: one row of square slots in the area the bar
// gives, filled by two sources in the order their icons came: XEmbed icons
// (XEmbedTray, other programs' windows) and StatusNotifierItems
// (StatusNotifierHost, icons the shell draws for programs on the session
// bus). Either source may be missing (no X server, no session bus); the
// other works alone.
#pragma once

#include "platform/Platform.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace zem {

class X11Session;
class XEmbedTray;
class StatusNotifierHost;

// The slots of the tray, left to right. A source adds a slot with a function
// that puts its icon at a slot index (the row calls it again whenever the
// slots before it change) and removes it when the icon goes.
class TrayRow {
public:
    void Begin(QWidget* area, int slot, std::function<void(int)> countChanged);
    // Stops telling the count (the bar is going).
    void Mute() { changed_ = nullptr; }
    void End();

    QWidget* Area() const { return area_; }
    int Slot() const { return slot_; }             // logical pixels
    int SlotPixels() const;                         // device pixels of the area
    int Count() const { return int(slots_.size()); }

    // A new slot at the end; its id for Remove and Index.
    int Add(std::function<void(int index)> place);
    void Remove(int id);
    int Index(int id) const;  // -1 when gone

private:
    void Tell();
    struct Entry {
        int id;
        std::function<void(int)> place;
    };
    QPointer<QWidget> area_;
    int slot_ = 0;
    std::function<void(int)> changed_;
    std::vector<Entry> slots_;
    int next_ = 1;
};

class LinuxTray : public Tray {
public:
    explicit LinuxTray(X11Session& x11);
    ~LinuxTray() override;
    bool Host(QWidget* area, int slot, std::function<void(int count)> countChanged) override;
    void Unhost() override;

private:
    TrayRow row_;
    std::unique_ptr<XEmbedTray> xembed_;
    std::unique_ptr<StatusNotifierHost> sni_;
    bool hosted_ = false;
};

}  // namespace zem
