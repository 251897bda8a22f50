#include "platform/linux/MemoryTrim.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zem {

namespace {
// Below the caller's frame, left as it is: the frames of the calls made
// from it (this function, the system call's wrapper) and of a signal
// handler that may run meanwhile.
constexpr std::uintptr_t kMarginBytes = 16 * 1024;

// The main thread's stack mapping, from the process's map.
bool MainStack(std::uintptr_t* low, std::uintptr_t* high) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return false;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps)) {
        const std::size_t n = std::strlen(line);
        const bool whole = n > 0 && line[n - 1] == '\n';
        if (whole && n > 8 && std::strcmp(line + n - 8, "[stack]\n") == 0)
            found = std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, low, high) == 2;
        // The rest of an overlong line (a long path) is read and dropped.
        while (!whole && std::fgets(line, sizeof line, maps) && line[std::strlen(line) - 1] != '\n') {
        }
    }
    std::fclose(maps);
    return found;
}
}  // namespace

std::size_t ReleaseStackBelowCaller() {
    std::uintptr_t low = 0, high = 0;
    if (!MainStack(&low, &high)) return 0;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here <= low || here >= high) return 0;  // not on the main thread's stack
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t end = (here & ~(page - 1)) - kMarginBytes;
    if (end <= low || end - low < page) return 0;
    if (madvise(reinterpret_cast<void*>(low), end - low, MADV_DONTNEED) != 0) return 0;
    return end - low;
}

void TrimAfterStart() {
    malloc_trim(0);
    ReleaseStackBelowCaller();
}

}  // namespace zem
