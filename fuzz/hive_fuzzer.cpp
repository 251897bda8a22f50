// libFuzzer target for the hive file: any input either is a registry file
// or is refused. What is read:
// - serializes to text that reads back to the same hive;
// - takes one value written (a key, name and value chosen from the input)
//   by changing only the bytes of that edit, and reads back to the same hive
//   with that one value set: every other value stays equal;
// - the document that adopts an edit (reading only the changed section)
//   behaves as the edited bytes read afresh.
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
    // Every key and value read is found again by its name.
    for (const auto& [lower, key] : hive.Keys()) {
        (void)lower;
        if (!doc->HasKey(key.path)) Fail();
        for (const auto& [lname, v] : key.values) {
            (void)lname;
            const zem::HiveValue* found = doc->Value(key.path, v.name);
            if (!found || !(*found == v)) Fail();
        }
    }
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
    auto written = zem::HiveDocument::Parse(*bytes);
    if (!written) Fail();
    if (!(written->ToHive() == expected)) Fail();

    // The document that took the edit (reading only the section it changed)
    // is the one read afresh: same values, same skipped lines, and a second
    // edit (a new value in the same key, then a new key) gives the same bytes.
    zem::HiveDocument adopted = *doc;
    if (!adopted.Adopt(*bytes, edit)) Fail();
    if (adopted.Bytes() != *bytes || !(adopted.ToHive() == expected)) Fail();
    const auto& a = adopted.Skipped();
    const auto& b = written->Skipped();
    if (a.size() != b.size()) Fail();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].line != b[i].line || a[i].why != b[i].why) Fail();
    for (const QString& key : {path, QString("HKEY_CURRENT_USER\\Fuzz\\New")}) {
        zem::HiveDocument::Edit e1, e2;
        const auto x = adopted.WithValue(key, "second", zem::REG_DWORD, QByteArray(4, '\x01'), &e1);
        const auto y = written->WithValue(key, "second", zem::REG_DWORD, QByteArray(4, '\x01'), &e2);
        if (x != y) Fail();
        if (!x) continue;
        zem::HiveDocument again = adopted;
        if (!again.Adopt(*x, e1)) Fail();
        const auto fresh = zem::HiveDocument::Parse(*x);
        if (!fresh || !(again.ToHive() == fresh->ToHive()) ||
            again.Skipped().size() != fresh->Skipped().size())
            Fail();
        adopted = std::move(again);
        written.reset();
        if (!(written = zem::HiveDocument::Parse(*x))) Fail();
    }
    return 0;
}
