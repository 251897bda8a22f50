// The memory squeeze of "Free up memory" and of the shutdown forms' low-memory
// paths: three texts of 80,000,000 blanks in turn, each new one complete
// before the one it replaces is released, so two exist at each replacement.
#pragma once

#include "platform/Platform.h"

#include <memory>

namespace zem {

constexpr std::size_t kSqueezeCharacters = 80'000'000;  // 160,000,000 bytes
constexpr int kSqueezeBlocks = 3;

// Returns the last block, still held. A refused block throws zem::Error;
// every block taken before it has been released by then.
inline std::unique_ptr<MemoryBlock> SqueezeMemory(MemoryBlocks& memory) {
    std::unique_ptr<MemoryBlock> held;
    for (int i = 0; i < kSqueezeBlocks; ++i) {
        std::unique_ptr<MemoryBlock> next = memory.TakeBlanks(kSqueezeCharacters);
        held = std::move(next);  // the previous block goes only now
    }
    return held;
}

}  // namespace zem
