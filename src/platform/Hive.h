// A typed registry hive in memory, its REGEDIT4 text form, and a Registry
// over it with Win32 handle semantics. Key and value names match
// case-insensitively and keep the spelling they were created with.
#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace zem {

struct HiveValue {
    QString name;  // as first written; "" is the default value (@)
    std::uint32_t type = REG_NONE;
    QByteArray data;
    bool operator==(const HiveValue& o) const {
        return name == o.name && type == o.type && data == o.data;
    }
};

struct HiveKey {
    QString path;  // full path with the root name, e.g. HKEY_LOCAL_MACHINE\Software\Zembrel
    std::map<QString, HiveValue> values;  // by lower-case name
    bool operator==(const HiveKey& o) const { return path == o.path && values == o.values; }
};

class Hive {
public:
    // Full key path from a root handle and a subkey; empty for an unknown root.
    static QString KeyPath(HKEY root, const QString& subkey);

    const HiveKey* Find(const QString& path) const;
    HiveKey& Create(const QString& path);  // creates missing parents too
    void Set(const QString& path, const QString& name, std::uint32_t type, const QByteArray& data);
    const HiveValue* Value(const QString& path, const QString& name) const;
    bool Empty() const { return keys_.empty(); }
    const std::map<QString, HiveKey>& Keys() const { return keys_; }
    bool operator==(const Hive& o) const { return keys_ == o.keys_; }

    // REGEDIT4 text. Parse returns nothing (and an error text) when the
    // text is not a hive.
    QByteArray Serialize() const;
    static std::optional<Hive> Parse(const QByteArray& text, QString* error = nullptr);

private:
    std::map<QString, HiveKey> keys_;  // by lower-case path
};

// Registry operations over a hive held in memory. Subclasses persist it by
// overriding Refresh (before every read) and Commit (every change).
class MemoryRegistry : public Registry {
public:
    long OpenKey(HKEY root, const QString& subkey, HKEY* result) override;
    long CreateKey(HKEY root, const QString& subkey, HKEY* result) override;
    long QueryValue(HKEY key, const QString& name, std::uint32_t* type, char* data,
                    std::uint32_t* size) override;
    long SetValue(HKEY key, const QString& name, std::uint32_t type,
                  const QByteArray& data) override;
    long CloseKey(HKEY key) override;

    Hive& Data() { return hive_; }
    std::size_t OpenHandles() const { return handles_.size(); }

protected:
    // Brings hive_ up to date with the store; false when it cannot be read.
    virtual bool Refresh() { return true; }
    // Applies a change to the store: mutate runs on the latest hive.
    // Returns an error code.
    virtual long Commit(const std::function<void(Hive&)>& mutate) {
        mutate(hive_);
        return ERROR_SUCCESS;
    }
    Hive hive_;

private:
    std::map<HKEY, QString> handles_;  // handle -> key path
    HKEY next_ = 0x1000;
};

}  // namespace zem
