#include "platform/ShortThread.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zem {

namespace {
// Reserved, not taken: only the pages the job touches cost memory. Far
// more than a font configuration's loading or a picture's drawing needs.
constexpr std::size_t kStackBytes = std::size_t(2) << 20;
// Every CPU the caller may use but its own, when there are two or more.
bool BesideCaller(cpu_set_t* cpus) {
    const int here = sched_getcpu();
    CPU_ZERO(cpus);
    if (here < 0 || pthread_getaffinity_np(pthread_self(), sizeof *cpus, cpus) != 0) return false;
    if (CPU_COUNT(cpus) < 2 || !CPU_ISSET(here, cpus)) return false;
    CPU_CLR(here, cpus);
    return true;
}
}  // namespace

ShortThread::ShortThread(std::function<void()> job) : job_(std::move(job)) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    pthread_attr_t attr;
    if (stack != MAP_FAILED && pthread_attr_init(&attr) == 0) {
        // The lowest page stays unmapped for access: an overflow faults
        // there instead of writing into whatever lies below.
        mprotect(stack, page, PROT_NONE);
        cpu_set_t beside;
        if (BesideCaller(&beside)) pthread_attr_setaffinity_np(&attr, sizeof beside, &beside);
        if (pthread_attr_setstack(&attr, stack, kStackBytes) == 0 &&
            pthread_create(&thread_, &attr, &ShortThread::Run, this) == 0) {
            stack_ = stack;
            running_ = true;
        }
        pthread_attr_destroy(&attr);
    }
    if (running_) return;
    if (stack != MAP_FAILED) munmap(stack, kStackBytes);
    if (job_) job_();
}

ShortThread::~ShortThread() { Join(); }

void* ShortThread::Run(void* self) {
    auto* t = static_cast<ShortThread*>(self);
    if (t->job_) t->job_();
    return nullptr;
}

void ShortThread::Join() {
    if (!running_) return;
    pthread_join(thread_, nullptr);
    running_ = false;
    munmap(stack_, kStackBytes);
    stack_ = nullptr;
    job_ = nullptr;
}

}  // namespace zem
