/*
 * Turns the bytes of a file name into a QString and back without loss. Decoding reads one UTF-8
 * sequence at a time and keeps each byte that fits none as a lone low surrogate; encoding turns
 * those units back into single bytes and writes the rest as UTF-8. The way back is exact because
 * Utf8Sequence refuses encoded surrogates, so valid text cannot produce a lone one.
 */
#include "platform/linux/NativeName.h"

namespace zem {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + the byte (0x80 .. 0xFF)

// The length of the valid UTF-8 sequence at s (0 when there is none) and
// its code point.
int Utf8Sequence(const unsigned char* s, std::size_t left, char32_t* cp) {
    const unsigned char c = s[0];
    int n;
    char32_t v, min;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length: C0 80 gives v = 0, below 0x80,
        // and is refused as overlong.
        n = 2, v = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, v = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < std::size_t(n)) return 0;
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are not text.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

}  // namespace

QString DecodeNativeName(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n && s[i] < 0x80) ++i;
    if (i == n) return QString::fromLatin1(bytes.data(), qsizetype(n));  // plain ASCII
    QString out;
    out.reserve(qsizetype(n));
    out.append(QLatin1String(bytes.data(), qsizetype(i)));
    while (i < n) {
        char32_t cp;
        const int len = Utf8Sequence(s + i, n - i, &cp);
        if (len == 0) {
            // Only one byte is given up, and reading goes on at the next: E9 61 becomes U+DCE9 and
            // then a plain "a".
            out.append(QChar(char16_t(kEscapeBase + s[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += std::size_t(len);
    }
    return out;
}

QByteArray EncodeNativeName(const QString& name) {
    const qsizetype n = name.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(name.utf16());
    qsizetype i = 0;
    while (i < n && u[i] < 0x80) ++i;
    if (i == n) return name.toLatin1();  // plain ASCII
    QByteArray out;
    // Enough for any name: a single unit takes at most three bytes, a surrogate pair four for its
    // two units.
    out.reserve(n * 3);
    out.append(name.left(i).toLatin1());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    };
    for (; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.append(char(c - kEscapeBase));  // a byte kept as it was
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            put(QChar::surrogateToUcs4(c, u[i + 1]));
            // The low half must be skipped, as it can lie in the escape range: U+10080 is D800
            // DC80, and DC80 alone would add a stray byte 80.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            put(0xFFFD);  // a lone surrogate of another kind has no bytes
        } else {
            put(c);
        }
    }
    return out;
}

}  // namespace zem
