#include "platform/linux/GioLazy.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace zem::gio {

void* Function(const char* name) {
    // GIO brings GObject with it; RTLD_GLOBAL so that GIO's own modules
    // (loaded by GIO later) find both.
    static void* const library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    void* f = library ? dlsym(library, name) : nullptr;
    if (!f) {
        std::fprintf(stderr, "zembrel: cannot use GIO (%s): %s\n", name,
                     library ? "function missing" : dlerror());
        std::abort();
    }
    return f;
}

}  // namespace zem::gio
