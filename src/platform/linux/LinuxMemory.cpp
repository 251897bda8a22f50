/*
 * Hands out blocks of blank characters, but only while free memory covers them with a reserve left
 * over. TakeBlanks checks the size, compares it with Obtainable, then maps and fills the block;
 * the returned object unmaps it when destroyed. Obtainable reads the memory figures afresh on each
 * call and keeps only the cgroup folder between calls.
 */
#include "platform/linux/LinuxMemory.h"

#include "platform/Errors.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

namespace zem {

namespace {

// An unreadable file and an empty one both give an empty array; content past 65536 bytes is
// dropped.
QByteArray ReadSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.read(1 << 16);
}

// The value of "Name:   1234 kB" in bytes.
std::optional<std::uint64_t> MeminfoField(const QByteArray& text, const char* name) {
    for (const QByteArray& line : text.split('\n')) {
        // The colon must follow the name directly, so a longer field name with the same start does
        // not match. The size test keeps at() in range.
        if (!line.startsWith(name) || line.size() <= qsizetype(std::strlen(name)) ||
            line.at(qsizetype(std::strlen(name))) != ':')
            continue;
        // simplified() folds the padding: "   1234 kB" gives "1234" and "kB", hence 1234 * 1024 =
        // 1263616 bytes.
        const QList<QByteArray> parts = line.mid(qsizetype(std::strlen(name)) + 1).simplified().split(' ');
        bool ok = false;
        const std::uint64_t v = parts.value(0).toULongLong(&ok);
        if (!ok) return std::nullopt;
        const QByteArray unit = parts.value(1);
        if (unit.isEmpty()) return v;
        if (unit == "kB") return v * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

class MappedBlock : public MemoryBlock {
public:
    MappedBlock(void* data, std::size_t size) : data_(data), size_(size) {}
    ~MappedBlock() override { ::munmap(data_, size_); }
    std::size_t Size() const override { return size_; }
    const char* Data() const override { return static_cast<const char*>(data_); }

private:
    void* data_;
    std::size_t size_;
};

Error Refused() { return Error(errOutOfMemory, QStringLiteral("Out of memory")); }

}  // namespace

std::optional<std::uint64_t> AvailableFromMeminfo(const QByteArray& meminfo) {
    const auto available = MeminfoField(meminfo, "MemAvailable");
    if (!available) return std::nullopt;
    return *available + MeminfoField(meminfo, "SwapFree").value_or(0);
}

std::optional<std::uint64_t> CgroupHeadroom(const QString& cgroupDir) {
    if (cgroupDir.isEmpty()) return std::nullopt;
    const QByteArray max = ReadSmallFile(cgroupDir + "/memory.max").trimmed();
    // Nothing here means no cap, so Obtainable then goes by the system figure alone.
    if (max.isEmpty() || max == "max") return std::nullopt;
    bool ok = false, okCur = false;
    const std::uint64_t limit = max.toULongLong(&ok);
    const std::uint64_t current =
        ReadSmallFile(cgroupDir + "/memory.current").trimmed().toULongLong(&okCur);
    if (!ok) return std::nullopt;
    if (!okCur) return 0;  // a limit whose use cannot be read allows nothing
    // Use can reach or pass the limit, and the unsigned difference would then wrap to a huge
    // allowance.
    return current >= limit ? 0 : limit - current;
}

namespace {
// The shell's cgroup v2 folder from /proc/self/cgroup ("0::/path").
QString OwnCgroupDir() {
    // Dropping three characters keeps the path's leading slash: "0::/a/b" gives
    // "/sys/fs/cgroup/a/b".
    for (const QByteArray& line : ReadSmallFile("/proc/self/cgroup").split('\n'))
        if (line.startsWith("0::")) return "/sys/fs/cgroup" + QString::fromUtf8(line.mid(3));
    return QString();
}
}  // namespace

LinuxMemoryBlocks::LinuxMemoryBlocks() : LinuxMemoryBlocks(Sources{}) {}

LinuxMemoryBlocks::LinuxMemoryBlocks(Sources sources) : sources_(std::move(sources)) {}

const QString& LinuxMemoryBlocks::CgroupDir() const {
    // An empty answer is kept too, so a failed search is not repeated.
    if (!cgroupDir_) cgroupDir_ = sources_.cgroupDir.isEmpty() ? OwnCgroupDir() : sources_.cgroupDir;
    return *cgroupDir_;
}

std::uint64_t LinuxMemoryBlocks::Obtainable() const {
    const auto system = AvailableFromMeminfo(ReadSmallFile(sources_.meminfo));
    if (!system) return 0;  // nothing known: nothing is risked
    std::uint64_t can = *system;
    if (const auto group = CgroupHeadroom(CgroupDir())) can = std::min(can, *group);
    // The reserve comes off the smaller figure: 1000 MiB free, 600 MiB left in the group and a 256
    // MiB reserve give 344 MiB.
    return can > sources_.reserveBytes ? can - sources_.reserveBytes : 0;
}

std::unique_ptr<MemoryBlock> LinuxMemoryBlocks::TakeBlanks(std::size_t characters) {
    // Tested before the doubling, which could otherwise overflow to a small size.
    if (characters == 0 || characters > SIZE_MAX / 2) throw Refused();
    const std::size_t bytes = characters * 2;
    if (bytes > Obtainable()) throw Refused();
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw Refused();
    auto block = std::make_unique<MappedBlock>(data, bytes);
    // Every character written: a blank of two bytes, 0x20 then 0x00.
    auto* p = static_cast<unsigned char*>(data);
    // Anonymous pages get real memory only when first written, so this loop claims them now rather
    // than at some later use.
    for (std::size_t i = 0; i < bytes; i += 2) {
        p[i] = 0x20;
        p[i + 1] = 0x00;
    }
    return block;
}

}  // namespace zem
