// libFuzzer target for the hive file: any input either is a registry file
// or is refused. What is read:
// - serializes to text that reads back to the same hive;
// - takes one value written (a key, name and value chosen from the input)
//   by changing only the bytes of that edit, and reads back to the same hive
//   with that one value set: every other value stays equal.
#include "platform/Hive.h"

#include <cstdint>
#include <cstdlib>

namespace {

[[noreturn]] void Fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto doc = zem::HiveDocument::Parse(input);
    if (!doc) return 0;
    const zem::Hive hive = doc->ToHive();
    const auto again = zem::Hive::Parse(hive.Serialize());
    if (!again || !(*again == hive)) Fail();

    // The value to write, from the input's last bytes: a key of the file or
    // the shell's own, a name of that key or a new one, a dword or a text.
    const std::uint32_t seed = size >= 4 ? std::uint32_t(data[size - 1]) << 24 |
                                               std::uint32_t(data[size - 2]) << 16 |
                                               std::uint32_t(data[size - 3]) << 8 | data[size - 4]
                                         : 0;
    QString path = "HKEY_LOCAL_MACHINE\\Software\\Zembrel";
    QString name = "Position";
    if (!hive.Keys().empty() && (seed & 1)) {
        auto it = hive.Keys().begin();
        std::advance(it, (seed >> 1) % hive.Keys().size());
        path = it->second.path;
        if (!it->second.values.empty() && (seed & 2)) {
            auto v = it->second.values.begin();
            std::advance(v, (seed >> 3) % it->second.values.size());
            name = v->second.name;
        }
    }
    if (seed & 4) name = QString::fromUtf8(input.right(6)).trimmed();  // any name
    if (name.contains('\n') || name.contains('\r')) {
        if (doc->WithValue(path, name, zem::REG_DWORD, QByteArray(4, '\0'))) Fail();
        return 0;
    }
    std::uint32_t type = zem::REG_DWORD;
    QByteArray value(reinterpret_cast<const char*>(&seed), 4);
    if (seed & 8) {
        type = zem::REG_SZ;
        value = input.right(qsizetype(seed >> 24) % 40) + QByteArray(1, '\0');
    }

    zem::HiveDocument::Edit edit;
    const auto bytes = doc->WithValue(path, name, type, value, &edit);
    zem::Hive expected = hive;
    expected.Set(path, name, type, value);
    if (!bytes) {
        if (!(expected == hive)) Fail();  // nothing written, so nothing was to change
        return 0;
    }
    // Only the edit's bytes differ.
    if (edit.at + edit.removed > input.size() ||
        bytes->size() != input.size() - edit.removed + edit.inserted ||
        bytes->left(edit.at) != input.left(edit.at) ||
        bytes->mid(edit.at + edit.inserted) != input.mid(edit.at + edit.removed))
        Fail();
    const auto written = zem::HiveDocument::Parse(*bytes);
    if (!written) Fail();
    if (!(written->ToHive() == expected)) Fail();
    return 0;
}
