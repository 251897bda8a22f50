/*
 * Moves settings between registry bytes and typed values. Reading turns REG_SZ and REG_DWORD data
 * into a SettingValue, whose conversions throw Error on text that is no number or on a value out
 * of range. Saving picks the type from the value, and both directions share the number parsing and
 * rounding helpers here.
 */
#include "core/basRegistry.h"

#include <QRegularExpression>

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>

namespace zem {

namespace {

// Leading and trailing space characters only.
QString TrimBlanks(const QString& s) {
    // The text kept is [a, b); for blanks alone a meets b and the result is empty.
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.mid(a, b - a);
}

// "123", "-7", "0": the text a 32-bit integer prints as.
bool CanonicalInt32(const QString& text, std::int32_t* out) {
    // Spellings such as "007", "+5" or "-0" don't match, so saving keeps them as text. Ten digits
    // can still exceed 32 bits: "2147483648" matches here and fails the range check below.
    static const QRegularExpression re(QStringLiteral("^(0|-?[1-9][0-9]{0,9})$"));
    if (!re.match(text).hasMatch()) return false;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return false;
    *out = std::int32_t(v);
    return true;
}

}  // namespace

bool ReadsAsNumber(const QString& text, double* number) {
    static const QRegularExpression re(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = TrimBlanks(text);
    if (t.isEmpty() || !re.match(t).hasMatch()) return false;
    // The pattern admits only what from_chars reads in full, in any locale.
    const QByteArray latin = t.toLatin1();
    const char* first = latin.constData();
    // from_chars takes a leading minus but no plus.
    if (*first == '+') ++first;
    double v = 0;
    const auto res = std::from_chars(first, latin.constData() + latin.size(), v);
    // from_chars leaves v untouched here, so "1e999" would read as 0; as infinity it is refused by
    // RoundToInt32 and ToSingle.
    if (res.ec == std::errc::result_out_of_range)
        v = (latin.startsWith('-') ? -1 : 1) * std::numeric_limits<double>::infinity();
    if (number) *number = v;
    return true;
}

// Rounds first and checks the range afterwards: 2.5 gives 2, 3.5 gives 4, and 2147483647.4 still
// fits while 2147483647.5 doesn't. On false, *out is left alone.
bool RoundToInt32(double value, std::int32_t* out) {
    if (!std::isfinite(value)) return false;
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);  // halves go to the even neighbour
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    if (r < double(std::numeric_limits<std::int32_t>::min()) ||
        r > double(std::numeric_limits<std::int32_t>::max()))
        return false;
    *out = std::int32_t(r);
    return true;
}

QString SettingValue::Text() const {
    if (IsInteger()) return QString::number(Integer());
    return std::get<QString>(v_);
}

int SettingValue::ToCheckValue() const {
    double number = 0;
    if (IsInteger()) {
        number = Integer();
    } else if (!ReadsAsNumber(std::get<QString>(v_), &number)) {
        throw Error(errTypeMismatch, "Type mismatch");
    }
    std::int32_t n = 0;
    // The 16-bit range applies to the rounded number: 32767.4 passes as 32767, 32767.5 becomes
    // 32768 and overflows.
    if (!RoundToInt32(number, &n) || n < -32768 || n > 32767) throw Error(errOverflow, "Overflow");
    return n;
}

float SettingValue::ToSingle() const {
    if (IsInteger()) return float(Integer());
    double number = 0;
    if (!ReadsAsNumber(std::get<QString>(v_), &number)) throw Error(errTypeMismatch, "Type mismatch");
    if (std::fabs(number) > double(std::numeric_limits<float>::max()))
        throw Error(errOverflow, "Overflow");
    return float(number);
}

// A key that can't be opened, a failed query or another type gives a default SettingValue, not an
// error.
SettingValue GetRegistryValue(Registry& registry, HKEY root, const QString& subkey,
                              const QString& name) {
    HKEY key = 0;
    if (registry.OpenKey(root, subkey, &key) != ERROR_SUCCESS || key == 0) return SettingValue();
    SettingValue result;
    std::uint32_t type = REG_NONE, size = 0;
    // The first query has no buffer and fetches only type and size, which decide how the data is
    // read.
    if (registry.QueryValue(key, name, &type, nullptr, &size) == ERROR_SUCCESS) {
        if (type == REG_SZ) {
            QByteArray buffer(qsizetype(size), '\0');
            std::uint32_t got = size;
            if (registry.QueryValue(key, name, &type, buffer.data(), &got) == ERROR_SUCCESS) {
                buffer.truncate(qsizetype(got));
                // Text ends at its first NUL, so the terminator that SaveRegistryValue appends is
                // dropped again.
                const qsizetype nul = buffer.indexOf('\0');
                if (nul >= 0) buffer.truncate(nul);
                result = SettingValue(QString::fromUtf8(buffer));
            }
        } else if (type == REG_DWORD) {
            char bytes[4] = {0, 0, 0, 0};
            std::uint32_t got = 4;
            if (registry.QueryValue(key, name, &type, bytes, &got) == ERROR_SUCCESS) {
                std::uint32_t u = 0;
                // Lowest byte first, whatever the machine's order: 01 02 00 00 gives 513.
                for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes[i]);
                result = SettingValue(static_cast<std::int32_t>(u));
            }
        }
    }
    registry.CloseKey(key);
    return result;
}

void SetRegistryValue(Registry& registry, HKEY root, const QString& subkey, const QString& name,
                      const RegValue& value) {
    (void)SaveRegistryValue(registry, root, subkey, name, value);
}

// A number is rounded and stored as REG_DWORD, and so is text spelling a plain integer: " 42 "
// becomes 42. Other text is stored trimmed as REG_SZ, so the text "2.5" stays text while the
// number 2.5 is stored as 2. Returns the registry's code, but throws Overflow for a number outside
// 32 bits.
long SaveRegistryValue(Registry& registry, HKEY root, const QString& subkey, const QString& name,
                       const RegValue& value) {
    // Decide the type.
    std::optional<double> number = value.Number();
    std::int32_t exact = 0;
    QString text;
    if (!number) {
        text = TrimBlanks(*value.Text());
        if (CanonicalInt32(text, &exact)) number = exact;
    }

    HKEY key = 0;
    if (const long rc = registry.CreateKey(root, subkey, &key); rc != ERROR_SUCCESS || key == 0) {
        // Nothing can be stored; an out-of-range number still reaches the caller.
        std::int32_t unused = 0;
        if (number && !RoundToInt32(*number, &unused)) throw Error(errOverflow, "Overflow");
        return rc != ERROR_SUCCESS ? rc : ERROR_INVALID_HANDLE;
    }
    // Closes the key on each way out, including the Overflow throw below.
    struct Closer {
        Registry& r;
        HKEY k;
        ~Closer() { r.CloseKey(k); }
    } closer{registry, key};

    if (number) {
        std::int32_t n = 0;
        if (!RoundToInt32(*number, &n)) throw Error(errOverflow, "Overflow");
        // Going through unsigned keeps the bit pattern of negatives: -1 is stored as four FF
        // bytes, 258 as 02 01 00 00.
        const std::uint32_t u = static_cast<std::uint32_t>(n);
        const char bytes[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                               char((u >> 24) & 0xFF)};
        return registry.SetValue(key, name, REG_DWORD, QByteArray(bytes, 4));
    }
    // The terminating NUL is part of the data, so empty text is stored as one byte.
    return registry.SetValue(key, name, REG_SZ, text.toUtf8() + QByteArray(1, '\0'));
}

}  // namespace zem
