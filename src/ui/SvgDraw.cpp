#include "ui/SvgDraw.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

namespace zem::SvgDraw {

namespace {

std::mutex lock;
void* module = nullptr;
RenderFunction render = nullptr;
bool told = false;

// The module of the build tree when the program runs from that tree (the
// shell, its tests and benchmarks in a build folder), else the installed one.
// An installed program never looks in the folder it was built in: that
// folder may be gone, and what now stands at its path may be anyone's.
const std::string& ModulePath() {
    static const std::string path = [] {
        const std::string built = ZEMBREL_SVG_MODULE_BUILT;
        const std::string tree = built.substr(0, built.find_last_of('/') + 1);
        std::string self(PATH_MAX, '\0');
        const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
        self.resize(n > 0 ? size_t(n) : 0);
        return self.compare(0, tree.size(), tree) == 0 ? built : std::string(ZEMBREL_SVG_MODULE_INSTALLED);
    }();
    return path;
}

bool Load() {
    if (render) return true;
    if (void* m = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (auto* f = reinterpret_cast<RenderFunction>(dlsym(m, kRenderSymbol))) {
            module = m;
            render = f;
            return true;
        }
        dlclose(m);
    }
    if (!told) {
        told = true;
        const char* why = dlerror();
        std::fprintf(stderr, "zembrel: cannot load %s: pictures are left blank (%s)\n", ModulePath().c_str(),
                     why ? why : "no drawing entry point");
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
