#include "platform/linux/TrayBindings.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace zem::traybind {

namespace {
void* const* Libraries() {
    static void* const libraries[2] = {dlopen("libxcb-composite.so.0", RTLD_NOW | RTLD_LOCAL),
                                       dlopen("libxcb-damage.so.0", RTLD_NOW | RTLD_LOCAL)};
    return libraries;
}
}  // namespace

bool Load() {
    static const bool loaded = [] {
        void* const* l = Libraries();
        if (l[0] && l[1] && DamageId()) return true;
        const char* why = dlerror();
        std::fprintf(stderr, "zembrel: xcb's Composite or Damage binding is missing (%s); tray icons "
                             "are drawn without alpha\n", why ? why : "not found");
        return false;
    }();
    return loaded;
}

void* Function(const char* name) {
    void* const* l = Libraries();
    void* f = nullptr;
    for (int i = 0; i < 2 && !f; ++i)
        if (l[i]) f = dlsym(l[i], name);
    if (!f) {
        // Only reached past a Load() that said yes: a binding without a
        // function of its own header.
        std::fprintf(stderr, "zembrel: xcb's Composite or Damage binding lacks %s\n", name);
        std::abort();
    }
    return f;
}

xcb_extension_t* DamageId() {
    static xcb_extension_t* const id =
        Libraries()[1] ? static_cast<xcb_extension_t*>(dlsym(Libraries()[1], "xcb_damage_id")) : nullptr;
    return id;
}

}  // namespace zem::traybind
