#include "platform/linux/FontWarmup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace zem {

// Reading the configuration files and mapping the font caches is most of
// what a first font costs (about 10 ms); the X connection and Qt's plugins
// take about as long and need no fonts. fontconfig is thread-safe: a caller
// that comes while the load runs loads or waits on its own, never wrongly.
void LoadFontConfig() { FcInit(); }

// Qt's font database and its functions are thread-safe. The main thread
// that asks for a face meanwhile waits under the database's lock until the
// database is read, never reads it wrongly.
void ReadFontDatabase() { QFontDatabase::families(); }

}  // namespace zem
