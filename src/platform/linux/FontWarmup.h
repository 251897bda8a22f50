// Font work done ahead on a thread of its own (a ShortThread), so that the
// first text the bar lays out on the main thread finds it done.
#pragma once

#include <QFont>
#include <QList>

namespace zem {

// Loads the font configuration; run it while the main thread connects to
// the X server, and join before the first text is laid out: every
// fontconfig call after it finds the configuration and the font caches in
// place.
void LoadFontConfig();

// Run after the application object exists (and after InstallFonts), joined
// before it goes: reads Qt's font database and loads the faces. What a face
// costs first is mostly shared by all threads (the database, the fallback
// families of each family); the main thread then finds those ready and
// builds only its own engine for it. Name classic faces on the thread too:
// naming one reads the database.
void LoadFaces(const QList<QFont>& faces);

}  // namespace zem
