#include "platform/linux/FontWarmup.h"

#include <fontconfig/fontconfig.h>

namespace zem {

// Reading the configuration files and mapping the font caches is most of
// what a first font costs (about 10 ms); the X connection and Qt's plugins
// take about as long and need no fonts. fontconfig is thread-safe: a caller
// that comes while the load runs loads or waits on its own, never wrongly.
FontConfigWarmup::FontConfigWarmup() : thread_([] { FcInit(); }) {}

FontConfigWarmup::~FontConfigWarmup() { Join(); }

void FontConfigWarmup::Join() { thread_.Join(); }

}  // namespace zem
