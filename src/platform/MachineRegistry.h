// The user's hive with a read-only machine layer beneath it.
//
// The machine layer holds keys the program ships (resources/machine.reg),
// such as where System Information lives; it is parsed once and never
// written. Opening a key asks the user's hive first: where the user's hive
// holds the key, that key is the one opened, values and all; only a key the
// user's hive lacks is opened from the machine layer. Creating keys and
// setting values always go to the user's hive; a value set on a handle of
// the machine layer is refused with ERROR_ACCESS_DENIED.
#pragma once

#include "platform/Hive.h"
#include "platform/Platform.h"

#include <map>

namespace zem {

class MachineRegistry : public Registry {
public:
    // user: the hive beneath which nothing is changed; machine: the layer.
    MachineRegistry(Registry& user, Hive machine);
    // The machine layer shipped in the program's resources (empty when it
    // cannot be read).
    static Hive ShippedMachineLayer();

    long OpenKey(HKEY root, const QString& subkey, HKEY* result) override;
    long OpenKeyEx(HKEY root, const QString& subkey, std::uint32_t options, std::uint32_t access,
                   HKEY* result) override;
    long CreateKey(HKEY root, const QString& subkey, HKEY* result) override;
    long QueryValue(HKEY key, const QString& name, std::uint32_t* type, char* data,
                    std::uint32_t* size) override;
    long SetValue(HKEY key, const QString& name, std::uint32_t type,
                  const QByteArray& data) override;
    long CloseKey(HKEY key) override;
    QStringList SubKeyNames(HKEY key) override;
    // The machine layer is never written: a batch is the user layer's.
    void BeginBatch() override { user_.BeginBatch(); }
    void EndBatch() override { user_.EndBatch(); }
    QString LastFailure() const override { return user_.LastFailure(); }
    void SetCallerTellsFailures(bool on) override { user_.SetCallerTellsFailures(on); }

    std::size_t OpenHandles() const { return handles_.size(); }

private:
    enum class Layer { User, Machine };
    struct Open {
        Layer layer;
        HKEY inner;
    };
    // Own handles, so that the two layers' handle numbers never meet.
    HKEY Remember(Layer layer, HKEY inner);
    // A root handed in as one of ours becomes the layer's own handle.
    bool Translate(HKEY root, Layer* layer, HKEY* inner) const;
    long OpenIn(HKEY root, const QString& subkey, std::uint32_t options, std::uint32_t access,
                bool ex, HKEY* result);

    Registry& user_;
    MemoryRegistry machine_;
    std::map<HKEY, Open> handles_;
    HKEY next_ = 0x4D000001u;
};

}  // namespace zem
