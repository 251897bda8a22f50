// Loads the font configuration on a thread of its own while the main thread
// connects to the X server, so that the first text the bar lays out does not
// wait for it.
#pragma once

#include "platform/ShortThread.h"

namespace zem {

class FontConfigWarmup {
public:
    FontConfigWarmup();
    ~FontConfigWarmup();  // joins
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

    // Waits until the configuration is loaded. Call it before the first text
    // is laid out: every fontconfig call after it finds the configuration
    // and the font caches in place.
    void Join();

private:
    ShortThread thread_;
};

}  // namespace zem
