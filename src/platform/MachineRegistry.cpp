/*
 * Merges two registries behind one set of handles. Opening or creating a key translates the
 * caller's root into a layer and that layer's own handle, forwards the call and wraps the
 * resulting handle in a new number. The handle table ties these steps together: reads, writes,
 * listings and closes look the number up to learn which layer to ask. A handle stays bound to its
 * layer until CloseKey drops it, even if the user's hive later gains the same key.
 */
#include "platform/MachineRegistry.h"

#include <QFile>

namespace zem {

namespace {
// Handles given out count up from 0x4D000001, below this range, which is how a root is told from
// one of them.
bool IsPredefined(HKEY key) { return key >= HKEY_CLASSES_ROOT && key <= 0x80000006u; }
}  // namespace

MachineRegistry::MachineRegistry(Registry& user, Hive machine) : user_(user) {
    machine_.Data() = std::move(machine);
}

Hive MachineRegistry::ShippedMachineLayer() {
    QFile f(QStringLiteral(":/machine.reg"));
    if (!f.open(QIODevice::ReadOnly)) return Hive();
    return Hive::Parse(f.readAll()).value_or(Hive());
}

HKEY MachineRegistry::Remember(Layer layer, HKEY inner) {
    // Numbers are not reused after a close, so a stale handle is not found instead of reaching
    // another key.
    const HKEY h = next_++;
    handles_[h] = Open{layer, inner};
    return h;
}

// Leaves *layer untouched for a predefined root, so callers must preset it to User.
bool MachineRegistry::Translate(HKEY root, Layer* layer, HKEY* inner) const {
    if (IsPredefined(root)) {
        *inner = root;
        return true;
    }
    auto it = handles_.find(root);
    if (it == handles_.end()) return false;
    *layer = it->second.layer;
    *inner = it->second.inner;
    return true;
}

long MachineRegistry::OpenIn(HKEY root, const QString& subkey, std::uint32_t options,
                             std::uint32_t access, bool ex, HKEY* result) {
    *result = 0;
    Layer layer = Layer::User;
    HKEY inner = 0;
    if (!Translate(root, &layer, &inner)) return ERROR_INVALID_HANDLE;
    auto open = [&](Registry& r, HKEY* out) {
        return ex ? r.OpenKeyEx(inner, subkey, options, access, out) : r.OpenKey(inner, subkey, out);
    };
    HKEY h = 0;
    if (IsPredefined(root) || layer == Layer::User) {
        const long rc = open(user_, &h);
        if (rc == ERROR_SUCCESS) {
            *result = Remember(Layer::User, h);
            return rc;
        }
        // Below a key of the user's hive only that hive is asked.
        if (!IsPredefined(root)) return rc;
        // Any failure in the user's hive leads here, not just a missing key. If the machine layer
        // fails too, the caller gets the user's hive's code.
        if (open(machine_, &h) != ERROR_SUCCESS) return rc;
        *result = Remember(Layer::Machine, h);
        return ERROR_SUCCESS;
    }
    const long rc = open(machine_, &h);
    if (rc == ERROR_SUCCESS) *result = Remember(Layer::Machine, h);
    return rc;
}

long MachineRegistry::OpenKey(HKEY root, const QString& subkey, HKEY* result) {
    return OpenIn(root, subkey, 0, 0, false, result);
}

long MachineRegistry::OpenKeyEx(HKEY root, const QString& subkey, std::uint32_t options,
                                std::uint32_t access, HKEY* result) {
    return OpenIn(root, subkey, options, access, true, result);
}

long MachineRegistry::CreateKey(HKEY root, const QString& subkey, HKEY* result) {
    *result = 0;
    Layer layer = Layer::User;
    HKEY inner = 0;
    if (!Translate(root, &layer, &inner)) return ERROR_INVALID_HANDLE;
    // A predefined root keeps the preset User layer and passes.
    if (layer == Layer::Machine) return ERROR_ACCESS_DENIED;
    HKEY h = 0;
    const long rc = user_.CreateKey(inner, subkey, &h);
    if (rc == ERROR_SUCCESS) *result = Remember(Layer::User, h);
    return rc;
}

long MachineRegistry::QueryValue(HKEY key, const QString& name, std::uint32_t* type, char* data,
                                 std::uint32_t* size) {
    // Predefined roots are not in the table, so querying a value directly on HKEY_CURRENT_USER
    // gives ERROR_INVALID_HANDLE.
    auto it = handles_.find(key);
    if (it == handles_.end()) {
        if (type) *type = REG_NONE;
        return ERROR_INVALID_HANDLE;
    }
    Registry& r = it->second.layer == Layer::User ? static_cast<Registry&>(user_) : machine_;
    return r.QueryValue(it->second.inner, name, type, data, size);
}

long MachineRegistry::SetValue(HKEY key, const QString& name, std::uint32_t type,
                               const QByteArray& data) {
    auto it = handles_.find(key);
    if (it == handles_.end()) return ERROR_INVALID_HANDLE;
    if (it->second.layer == Layer::Machine) return ERROR_ACCESS_DENIED;
    return user_.SetValue(it->second.inner, name, type, data);
}

long MachineRegistry::CloseKey(HKEY key) {
    auto it = handles_.find(key);
    if (it == handles_.end()) return ERROR_INVALID_HANDLE;
    // Copied because erase destroys the entry; the handle is gone even if the layer's close then
    // fails.
    const Open o = it->second;
    handles_.erase(it);
    Registry& r = o.layer == Layer::User ? static_cast<Registry&>(user_) : machine_;
    return r.CloseKey(o.inner);
}

QStringList MachineRegistry::SubKeyNames(HKEY key) {
    auto it = handles_.find(key);
    if (it == handles_.end()) return {};
    Registry& r = it->second.layer == Layer::User ? static_cast<Registry&>(user_) : machine_;
    return r.SubKeyNames(it->second.inner);
}

}  // namespace zem
