/*
 * Keeps the row of tray slots and runs the two icon sources that fill it. Both sources share one
 * row: each adds a slot with a placing function, which the row calls again with a new index when
 * an earlier slot goes. Host begins the row at once but starts the sources only after the first
 * frame, and Unhost stops them before it ends the row.
 */
#include "platform/linux/LinuxTray.h"

#include <QWidget>

#include "platform/linux/FirstFrame.h"
#include "platform/linux/StatusNotifierHost.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/XEmbedTray.h"

#include <algorithm>
#include <cmath>

namespace zem {

// ------------------------------------------------------------------ row

void TrayRow::Begin(QWidget* area, int slot, std::function<void(int)> countChanged) {
    area_ = area;
    slot_ = std::max(1, slot);
    changed_ = std::move(countChanged);
    slots_.clear();
}

void TrayRow::End() {
    area_ = nullptr;
    changed_ = nullptr;
    slots_.clear();
}

int TrayRow::SlotPixels() const {
    const double ratio = area_ ? area_->devicePixelRatioF() : 1.0;
    // A slot of 18 at a ratio of 1.25 is 22.5, which rounds to 23 device pixels.
    return std::max(1, int(std::lround(slot_ * ratio)));
}

int TrayRow::Add(std::function<void(int)> place) {
    const int id = next_++;
    slots_.push_back({id, std::move(place)});
    slots_.back().place(int(slots_.size()) - 1);
    Tell();
    return id;
}

void TrayRow::Remove(int id) {
    const auto it = std::find_if(slots_.begin(), slots_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == slots_.end()) return;
    const auto from = it - slots_.begin();
    slots_.erase(it);
    // With ids 1, 2 and 3, removing 2 places only id 3 again, at index 1. Ids are not used twice,
    // so Index(2) then stays -1.
    for (auto i = from; i < std::ptrdiff_t(slots_.size()); ++i) slots_[std::size_t(i)].place(int(i));
    Tell();
}

int TrayRow::Index(int id) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].id == id) return int(i);
    return -1;
}

void TrayRow::Tell() {
    if (changed_) changed_(Count());
}

// ------------------------------------------------------------------ tray

LinuxTray::LinuxTray(X11Session& x11)
    : xembed_(std::make_unique<XEmbedTray>(x11, row_)), sni_(std::make_unique<StatusNotifierHost>(row_)) {}

LinuxTray::~LinuxTray() { Unhost(); }

bool LinuxTray::Host(QWidget* area, int slot, std::function<void(int count)> countChanged) {
    Unhost();
    if (!area) return false;
    row_.Begin(area, slot, std::move(countChanged));
    hosted_ = true;
    // After the bar is on the screen: the selection's window and the bus
    // cost round trips that the bar's first picture need not wait for.
    AfterFirstFrame(area, [this] {
        // Unhost may have come before the first frame.
        if (!hosted_) return;
        xembed_->Start();
        sni_->Start();
    });
    return true;
}

void LinuxTray::Unhost() {
    if (!hosted_) return;
    hosted_ = false;
    // Muted first, so that slots removed while the sources stop are not told to the bar.
    row_.Mute();
    xembed_->Stop();
    sni_->Stop();
    row_.End();
}

}  // namespace zem
