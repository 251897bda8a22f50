#include "ui/SvgDraw.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace zem::SvgDraw {

namespace {

std::mutex lock;
void* module = nullptr;
RenderFunction render = nullptr;
bool told = false;

// The installed module first, then the one of the build tree the program
// was built in (tests and benchmarks run from there).
bool Load() {
    if (render) return true;
    for (const char* path : {ZEMBREL_SVG_MODULE_INSTALLED, ZEMBREL_SVG_MODULE_BUILT}) {
        void* m = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!m) continue;
        if (auto* f = reinterpret_cast<RenderFunction>(dlsym(m, kRenderSymbol))) {
            module = m;
            render = f;
            return true;
        }
        dlclose(m);
    }
    if (!told) {
        told = true;
        std::fprintf(stderr, "zembrel: cannot load %s: pictures are left blank (%s)\n",
                     ZEMBREL_SVG_MODULE_INSTALLED, dlerror());
    }
    return false;
}

}  // namespace

bool Render(const QString& file, QPainter& painter, const QRectF& art) {
    std::lock_guard<std::mutex> hold(lock);
    return Load() && render(file, painter, art);
}

void Release() {
    std::lock_guard<std::mutex> hold(lock);
    if (!module) return;
    dlclose(module);
    module = nullptr;
    render = nullptr;
}

bool Loaded() {
    std::lock_guard<std::mutex> hold(lock);
    return module != nullptr;
}

}  // namespace zem::SvgDraw
