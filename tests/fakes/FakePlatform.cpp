#include "fakes/FakePlatform.h"

#include <QCoreApplication>

namespace zem::test {

long FakeRegistry::OpenKey(HKEY root, const QString& subkey, HKEY* result) {
    ++opens;
    return MemoryRegistry::OpenKey(root, subkey, result);
}
long FakeRegistry::CreateKey(HKEY root, const QString& subkey, HKEY* result) {
    ++creates;
    if (failCreate) {
        *result = 0;
        return ERROR_ACCESS_DENIED;
    }
    return MemoryRegistry::CreateKey(root, subkey, result);
}
long FakeRegistry::SetValue(HKEY key, const QString& name, std::uint32_t type,
                            const QByteArray& data) {
    ++sets;
    setNames << name;
    if (failSet) return ERROR_ACCESS_DENIED;
    return MemoryRegistry::SetValue(key, name, type, data);
}
long FakeRegistry::CloseKey(HKEY key) {
    ++closes;
    return MemoryRegistry::CloseKey(key);
}
long FakeRegistry::OpenKeyEx(HKEY root, const QString& subkey, std::uint32_t options,
                             std::uint32_t access, HKEY* result) {
    openExCalls.emplace_back(options, access);
    return MemoryRegistry::OpenKeyEx(root, subkey, options, access, result);
}
void FakeRegistry::Put(const QString& name, std::uint32_t type, const QByteArray& data,
                       const QString& key) {
    Data().Set(key, name, type, data);
}
void FakeRegistry::PutDword(const QString& name, std::uint32_t value) {
    Put(name, REG_DWORD, QByteArray(reinterpret_cast<const char*>(&value), 4));
}
void FakeRegistry::PutString(const QString& name, const QString& text) {
    Put(name, REG_SZ, text.toUtf8() + QByteArray(1, '\0'));
}
const HiveValue* FakeRegistry::Find(const QString& name, const QString& key) const {
    return const_cast<FakeRegistry*>(this)->Data().Value(key, name);
}

std::int64_t FakeLauncher::RunCommandLine(const QString& commandLine, int style) {
    attempts.push_back({commandLine, style});
    if (failAll || failing.contains(commandLine) || commandLine.trimmed().isEmpty())
        throw Error(errFileNotFound, "File not found");
    runs.push_back({commandLine, style});
    return 1000 + std::int64_t(runs.size());
}

int FakeLauncher::OpenWithAssociation(std::uintptr_t, const QString& file) {
    opens.push_back(file);
    return openResult;
}

void FakeMessages::Show(const QString& text, int icon, const QString& title) {
    shown.push_back({text, icon, title});
    if (whileOpen) whileOpen(shown.back());
}

namespace {
class FakeBlock : public MemoryBlock {
public:
    FakeBlock(FakeMemory& m, std::size_t bytes) : m_(m), bytes_(bytes) {}
    ~FakeBlock() override {
        --m_.held;
        if (m_.onRelease) m_.onRelease();
    }
    std::size_t Size() const override { return bytes_; }
    const char* Data() const override { return nullptr; }

private:
    FakeMemory& m_;
    std::size_t bytes_;
};
}  // namespace

std::unique_ptr<MemoryBlock> FakeMemory::TakeBlanks(std::size_t characters) {
    sizes.push_back(characters);
    if (refuseAt != 0 && int(sizes.size()) == refuseAt)
        throw Error(errOutOfMemory, "Out of memory");
    ++taken;
    ++held;
    mostHeld = std::max(mostHeld, held);
    return std::make_unique<FakeBlock>(*this, characters * 2);
}

FakeShell::FakeShell()
    : platform{&registry, &launcher, &screen, &clock, &messages, &processEnd, &windows},
      forms(platform) {
    platform.memory = &memory;
    platform.fileLookup = &fileLookup;
}

FakeShell::~FakeShell() = default;

void FakeShell::Settle() {
    QCoreApplication::processEvents();
    forms.CollectGarbage();
}

}  // namespace zem::test
