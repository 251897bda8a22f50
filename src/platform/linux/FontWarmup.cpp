#include "platform/linux/FontWarmup.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <fontconfig/fontconfig.h>

namespace zem {

// Reading the configuration files and mapping the font caches is most of
// what a first font costs (about 10 ms); the X connection and Qt's plugins
// take about as long and need no fonts. fontconfig is thread-safe: a caller
// that comes while the load runs loads or waits on its own, never wrongly.
void LoadFontConfig() { FcInit(); }

// Qt's font database and its functions are thread-safe, and a font is
// measured on any thread. The main thread asks for the same faces a few
// milliseconds later; it waits under Qt's font database lock while this
// thread loads one, never loads one wrongly. The faces' engines made here
// belong to this thread and go with it.
void LoadFaces(const QList<QFont>& faces) {
    QFontDatabase::families();
    for (const QFont& face : faces) QFontMetrics(face).horizontalAdvance(QStringLiteral("0"));
}

}  // namespace zem
