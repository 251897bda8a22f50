/*
 * Gives a started thread the caller's allowed CPUs minus the one the caller runs on.
 */
#include "platform/Aside.h"

#include <pthread.h>
#include <sched.h>

namespace zem {

void RunBeside(std::thread& thread) {
    if (!thread.joinable()) return;
    const int here = sched_getcpu();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (here < 0 || pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) return;
    // With one CPU allowed, clearing it would leave an empty mask.
    if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(here, &allowed)) return;
    CPU_CLR(here, &allowed);
    pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
}

}  // namespace zem
