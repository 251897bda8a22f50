// A thread for one short job (at start-up, or sorting a part of a big
// folder's listing) that leaves no memory behind.
//
// The C library keeps the stack of a joined thread for the next thread to
// come, with the pages next to its thread block still in use: about 20 kB
// for the whole run after a job that is long done. A ShortThread runs on a
// stack of its own that is unmapped when it is joined. Where no thread can
// be made, the job runs at once on the caller's thread.
//
// It starts on a CPU other than the caller's (where there is one): the
// kernel queues a new thread on its creator's CPU, where it waits for the
// creator to yield or takes turns with it until a balancing pass moves one
// of them, a few milliseconds in which the job does not run beside it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace zem {

class ShortThread {
public:
    explicit ShortThread(std::function<void()> job);
    ~ShortThread();  // joins
    ShortThread(const ShortThread&) = delete;
    ShortThread& operator=(const ShortThread&) = delete;

    // Waits until the job is done; at once when it is.
    void Join();

private:
    static void* Run(void* self);

    std::function<void()> job_;
    pthread_t thread_{};
    void* stack_ = nullptr;
    bool running_ = false;
};

}  // namespace zem
