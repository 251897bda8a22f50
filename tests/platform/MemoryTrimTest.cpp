// The stack the start used goes back to the system and comes back on use.
#include "platform/linux/MemoryTrim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace zem::test {
namespace {

// The kilobytes of the main thread's stack mapping that hold pages.
long StackAnonymousKb() {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inStack = false;  // the first Anonymous line after the stack's heading is its own
    while (std::getline(smaps, line)) {
        if (line.size() > 7 && line.compare(line.size() - 7, 7, "[stack]") == 0) inStack = true;
        if (inStack && line.rfind("Anonymous:", 0) == 0) return std::stol(line.substr(10));
    }
    return -1;
}

// Goes 64 frames of 4 kB deep, writing each, and sums what it wrote.
__attribute__((noinline)) long Deep(int levels) {
    volatile char frame[4096];
    std::memset(const_cast<char*>(frame), levels & 0x7f, sizeof frame);
    const long below = levels > 0 ? Deep(levels - 1) : 0;
    return below + frame[0] + frame[sizeof frame - 1];
}

long DeepSum() {
    long sum = 0;
    for (int i = 0; i <= 64; ++i) sum += 2 * (i & 0x7f);
    return sum;
}

TEST(MemoryTrim, TheStackBelowTheCallerGoesBackAndComesBackAsItWasUsed) {
    ASSERT_EQ(Deep(64), DeepSum());
    const long before = StackAnonymousKb();
    ASSERT_GE(before, 256) << "the deep calls did not reach the stack mapping";
    const std::size_t released = ReleaseStackBelowCaller();
    const long after = StackAnonymousKb();
    EXPECT_GE(released, 200u * 1024);
    EXPECT_LE(after, before - 200) << before << " kB before, " << after << " kB after";
    // This frame and its callers are untouched; deep calls work as before.
    EXPECT_EQ(Deep(64), DeepSum());
    EXPECT_GE(StackAnonymousKb(), 256);
}

TEST(MemoryTrim, AnotherThreadsStackIsLeftAlone) {
    std::size_t released = 1;
    std::thread([&released] { released = ReleaseStackBelowCaller(); }).join();
    EXPECT_EQ(released, 0u);
}

}  // namespace
}  // namespace zem::test
