// A thread that works ahead starts off its creator's CPU, and keeps every
// other CPU the creator may use; with one CPU nothing changes.
#include "platform/Aside.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <future>

namespace zem::test {
namespace {

cpu_set_t AllowedHere() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

// The CPUs a thread started and moved by RunBeside may use, read by the
// thread itself once RunBeside is done.
cpu_set_t AllowedBeside() {
    std::promise<void> moved;
    std::shared_future<void> go = moved.get_future().share();
    cpu_set_t seen;
    std::thread t([go, &seen] {
        go.wait();
        seen = AllowedHere();
    });
    RunBeside(t);
    moved.set_value();
    t.join();
    return seen;
}

TEST(Aside, AThreadStartsOffItsCreatorsCpu) {
    const cpu_set_t mine = AllowedHere();
    if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "one CPU";
    const cpu_set_t beside = AllowedBeside();
    EXPECT_EQ(CPU_COUNT(&beside), CPU_COUNT(&mine) - 1);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &beside)) {
            EXPECT_TRUE(CPU_ISSET(cpu, &mine)) << cpu;
        }
}

TEST(Aside, WithOneCpuTheThreadKeepsIt) {
    const cpu_set_t mine = AllowedHere();
    int only = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && only < 0; ++cpu)
        if (CPU_ISSET(cpu, &mine)) only = cpu;
    ASSERT_GE(only, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(only, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    const cpu_set_t beside = AllowedBeside();
    pthread_setaffinity_np(pthread_self(), sizeof mine, &mine);
    EXPECT_EQ(CPU_COUNT(&beside), 1);
    EXPECT_TRUE(CPU_ISSET(only, &beside));
}

TEST(Aside, AThreadNotStartedIsLeftAlone) {
    std::thread none;
    RunBeside(none);
    EXPECT_FALSE(none.joinable());
}

}  // namespace
}  // namespace zem::test
