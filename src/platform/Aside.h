// Threads that work ahead for the main thread while it starts.
#pragma once

#include <thread>

namespace zem {

// Keeps a thread just started off the CPU its creator runs on. The kernel
// queues a new thread on its creator's CPU, where it waits for the creator
// to yield or takes turns with it until a balancing pass moves one of them,
// a few milliseconds in which neither works ahead. Call it at once after
// starting the thread; nothing changes on a machine with one CPU.
void RunBeside(std::thread& thread);

}  // namespace zem
