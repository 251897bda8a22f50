// Loads the font configuration on a thread of its own while the main thread
// connects to the X server, so that the first text the bar lays out does not
// wait for it; then, once the application exists, the faces the bar first
// shows.
#pragma once

#include "platform/ShortThread.h"

#include <QFont>
#include <QList>

#include <functional>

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

// Made after the application object (and after InstallFonts), destroyed
// before it: reads Qt's font database and loads the faces that `faces`
// names on a thread of its own (it is called there: naming a classic face
// reads the database too). What a face costs first is mostly shared by all
// threads (the database, the fallback families of each family); the main
// thread then finds those ready and builds only its own engine for it.
class FaceWarmup {
public:
    explicit FaceWarmup(std::function<QList<QFont>()> faces);
    ~FaceWarmup();  // joins
    FaceWarmup(const FaceWarmup&) = delete;
    FaceWarmup& operator=(const FaceWarmup&) = delete;

    void Join();

private:
    ShortThread thread_;
};

}  // namespace zem
