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
    if (failSet) return ERROR_ACCESS_DENIED;
    return MemoryRegistry::SetValue(key, name, type, data);
}
long FakeRegistry::CloseKey(HKEY key) {
    ++closes;
    return MemoryRegistry::CloseKey(key);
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

QPixmap FakeIcons::AssociatedIcon(const QString& path) {
    asked.push_back(path);
    if (whileAsked) whileAsked(path);
    if (failAll) throw Error(errUnrecognized, "icon lookup failed");
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < 0 || path.indexOf('\\', dot) >= 0 || path.indexOf('/', dot) >= 0) return QPixmap();
    return byExtension.value(path.mid(dot + 1).toUpper());
}

QPixmap FakeIcons::Solid(QColor color) {
    QPixmap pm(32, 32);
    pm.fill(color);
    return pm;
}

void FakeClipboard::Empty() {
    if (fail) throw Error(errUnrecognized, "Can't open Clipboard");
    ++empties;
    text.clear();
}

FakeShell::FakeShell()
    : platform{&registry, &launcher, &screen, &clock, &messages, &processEnd, &windows},
      forms(platform) {
    platform.icons = &icons;
    platform.clipboard = &clipboard;
}

FakeShell::~FakeShell() = default;

void FakeShell::Settle() {
    QCoreApplication::processEvents();
    forms.CollectGarbage();
}

}  // namespace zem::test
