// The settings store: one named value read or written at a time under a
// registry key, with no cache in between.
#pragma once

#include "platform/Errors.h"
#include "platform/Platform.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace zem {

// What a read gives: empty text, a text, or a signed 32-bit integer.
class SettingValue {
public:
    SettingValue() : v_(QString()) {}
    SettingValue(const QString& text) : v_(text) {}
    SettingValue(std::int32_t number) : v_(number) {}

    bool IsInteger() const { return std::holds_alternative<std::int32_t>(v_); }
    std::int32_t Integer() const { return std::get<std::int32_t>(v_); }
    // The value as text: an integer becomes its decimal digits.
    QString Text() const;
    // Missing is asked by comparing with the empty text as text.
    bool IsEmptyText() const { return Text().isEmpty(); }
    // Conversions that fail with zem::Error (type mismatch or overflow).
    int ToCheckValue() const;  // a 16-bit integer
    float ToSingle() const;
    bool operator==(const SettingValue& o) const { return v_ == o.v_; }

private:
    std::variant<QString, std::int32_t> v_;
};

// A value to write: a number or a text.
class RegValue {
public:
    RegValue(double number) : number_(number) {}
    RegValue(int number) : number_(number) {}
    RegValue(const QString& text) : text_(text) {}
    RegValue(const char* text) : text_(QString::fromUtf8(text)) {}

    const std::optional<double>& Number() const { return number_; }
    const std::optional<QString>& Text() const { return text_; }

private:
    std::optional<double> number_;
    std::optional<QString> text_;
};

// The key every setting of the shell lives under.
inline const QString kSettingsKey = QStringLiteral("Software\\Zembrel");

// Reads one value; never raises an error, every failure reads as empty text.
SettingValue GetRegistryValue(Registry& registry, HKEY root, const QString& subkey,
                              const QString& name);

// Writes one value. A number is stored as REG_DWORD, rounded half to even;
// out of the signed 32-bit range it raises zem::Error (overflow) before
// anything is stored. A text is stored as REG_DWORD only when it is the
// canonical decimal form of a 32-bit integer once blanks are trimmed, so
// storing it loses nothing; any other text is stored as REG_SZ, trimmed.
// Registry failures are not reported.
void SetRegistryValue(Registry& registry, HKEY root, const QString& subkey, const QString& name,
                      const RegValue& value);
// SetRegistryValue that tells whether the value was stored: ERROR_SUCCESS,
// or the registry's error code (Registry::LastFailure says why). For a save
// the user asked for, where a disk that refuses it must be told.
long SaveRegistryValue(Registry& registry, HKEY root, const QString& subkey, const QString& name,
                       const RegValue& value);

// Whether text reads completely as a number (optional sign, digits,
// optional fraction and exponent) once blanks are trimmed; gives the number.
bool ReadsAsNumber(const QString& text, double* number = nullptr);

// Rounds half to even into a signed 32-bit integer; false when out of range.
bool RoundToInt32(double value, std::int32_t* out);

}  // namespace zem
