// Reading what the shell stored in the fake hive.
#pragma once

#include "fakes/FakePlatform.h"

#include <cstdint>
#include <optional>

namespace zem::test {

// A stored setting of HKEY_LOCAL_MACHINE\Software\Zembrel as a DWORD;
// nothing when it is missing or not a DWORD of four bytes.
inline std::optional<std::uint32_t> StoredDword(const FakeRegistry& reg, const QString& name) {
    const HiveValue* v = reg.Find(name);
    if (!v || v->type != REG_DWORD || v->data.size() != 4) return std::nullopt;
    return DwordValue(v->data.constData());
}

}  // namespace zem::test
