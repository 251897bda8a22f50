// libFuzzer target for the REGEDIT4 parser: any input either parses or is
// refused; whatever parses serializes to text that parses back to the same
// hive.
#include "platform/Hive.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto hive = zem::Hive::Parse(input);
    if (!hive) return 0;
    const auto again = zem::Hive::Parse(hive->Serialize());
    if (!again || !(*again == *hive)) std::abort();
    return 0;
}
