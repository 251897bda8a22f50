// Memory blocks on Linux: anonymous mappings with every byte written, taken
// only when the system can give them.
//
// Before each block the free memory is looked at: MemAvailable plus SwapFree
// from /proc/meminfo, and, where the shell runs in a memory-limited cgroup
// (v2), what is left below its memory.max. A block that would not fit with
// a reserve to spare is refused, as is a mapping the kernel does not grant,
// so that taking it can never bring the OOM killer onto the shell or onto
// anyone else. A refusal throws zem::Error (out of memory) and holds nothing.
#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zem {

// What /proc/meminfo says can be had, in bytes: MemAvailable plus SwapFree.
// Nothing when the text lacks MemAvailable.
std::optional<std::uint64_t> AvailableFromMeminfo(const QByteArray& meminfo);
// What a cgroup v2 memory controller still allows, in bytes: memory.max less
// memory.current; nothing when it sets no limit or cannot be read.
std::optional<std::uint64_t> CgroupHeadroom(const QString& cgroupDir);

class LinuxMemoryBlocks : public MemoryBlocks {
public:
    struct Sources {
        QString meminfo = QStringLiteral("/proc/meminfo");
        // The shell's own cgroup folder; empty: found from /proc/self/cgroup.
        QString cgroupDir;
        // Left free after a block, whatever the block.
        std::uint64_t reserveBytes = 256ull << 20;
    };
    LinuxMemoryBlocks();
    explicit LinuxMemoryBlocks(Sources sources);
    std::unique_ptr<MemoryBlock> TakeBlanks(std::size_t characters) override;

    // Bytes that may be taken now (after the reserve); 0 when unknown.
    std::uint64_t Obtainable() const;

private:
    // The cgroup folder, found at the first question: the start does not
    // wait for the read of /proc/self/cgroup.
    const QString& CgroupDir() const;
    Sources sources_;
    mutable std::optional<QString> cgroupDir_;
};

}  // namespace zem
