// Font work done ahead on a thread other than the main one (a ShortThread),
// so that the first text the bar lays out on the main thread finds it done.
#pragma once

namespace zem {

// Loads the font configuration; run it while the main thread connects to
// the X server, and join before the first text is laid out: every
// fontconfig call after it finds the configuration and the font caches in
// place.
void LoadFontConfig();

// Run after the application object exists, joined before it goes: reads
// Qt's font database, which every thread shares and the first face laid out
// on any thread needs. The faces themselves are left to the thread that
// draws with them: an engine loaded here would be this thread's own, and the
// main thread would wait under the database's lock while it loads.
void ReadFontDatabase();

}  // namespace zem
