/*
 * Reads, edits and writes registry files in the REGEDIT text format. HiveDocument keeps the file's
 * own bytes with an index of sections, keys and skipped lines, and parses a key's values when
 * first asked. WithValue and WithKey leave the document alone and return new bytes with an Edit;
 * Adopt takes both and scans just the changed section again where it can. Hive is the plain tree
 * in memory, filled by ToHive and written whole by Serialize. MemoryRegistry puts handles over a
 * Hive, calling Refresh before it looks something up and Commit to change it.
 */
#include "platform/Hive.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zem {

namespace {

// Null for a root not listed here; KeyPath turns that into an empty path, and OpenKey and
// CreateKey into ERROR_INVALID_HANDLE.
const char* RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return nullptr;
    }
}

// Takes one root more than RootName: sections under HKEY_CURRENT_CONFIG are indexed like the
// others, though KeyPath has no path for that root.
bool KnownRoot(const QString& name) {
    static const char* roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                  "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
    for (const char* r : roots)
        if (name.compare(QLatin1String(r), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Removes empty components ("a\\b" and trailing backslashes).
QString NormalizePath(const QString& path) {
    const QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    return parts.join('\\');
}

// Escapes bytes as they are (a QString round trip would drop a leading BOM).
QByteArray EscapeBytes(const QByteArray& s) {
    QByteArray out;
    out.reserve(s.size() + 2);
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* e = p + size;
    while (p < e) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        // lo and hi bound the second byte only. After E0 or F0 a low second byte would spell a
        // character that fits a shorter form; after ED a high one would be a surrogate, after F4 a
        // number above U+10FFFF.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The lead byte needs n more bytes. With n = 2 and just two bytes left, one is missing, so
        // equality fails as well.
        if (e - p <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= n; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += n + 1;
    }
    return true;
}
bool IsValidUtf8(const QByteArray& bytes) { return IsValidUtf8(bytes.constData(), bytes.size()); }

// UTF-8 to text, keeping a leading byte order mark as a character.
QString FromUtf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                   QStringConverter::Flag::ConvertInitialBom);
    return dec(bytes);
}

// A REG_SZ that a quoted string can carry exactly: one NUL at the end,
// no other NUL, valid UTF-8, no line breaks.
bool PlainString(const QByteArray& data) {
    // Reading a quoted text back adds exactly one NUL, so only data of that shape survives the
    // round trip. Empty text is the single NUL and passes; data of no bytes at all does not, and
    // is written as hex.
    if (data.isEmpty() || data.back() != '\0') return false;
    const QByteArray body = data.left(data.size() - 1);
    if (body.contains('\0') || body.contains('\n') || body.contains('\r')) return false;
    return IsValidUtf8(body);
}

void AppendHex(QByteArray& line, const QByteArray& data) {
    // Wrapped as the classic editor wraps: continuation lines end in "\".
    int col = line.size();
    for (int i = 0; i < data.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
        line += buf;
        col += 2;
        if (i + 1 < data.size()) {
            line += ',';
            ++col;
            // col counts from the start of the line, the value's name included. The break comes
            // after a comma, so a byte is not cut in two, and a last byte has no comma after it
            // and thus no break.
            if (col > 76) {
                line += "\\\n  ";
                // The two blanks that begin the continuation line.
                col = 2;
            }
        }
    }
}

}  // namespace

QString Hive::KeyPath(HKEY root, const QString& subkey) {
    const char* name = RootName(root);
    if (!name) return QString();
    const QString sub = NormalizePath(subkey);
    return sub.isEmpty() ? QString::fromLatin1(name) : QString::fromLatin1(name) + '\\' + sub;
}

// keys_ is indexed by the normalised path in lower case, so the search ignores case and stray
// backslashes. The result points into keys_.
const HiveKey* Hive::Find(const QString& path) const {
    auto it = keys_.find(NormalizePath(path).toLower());
    return it == keys_.end() ? nullptr : &it->second;
}

// Makes every missing key on the way: "HKEY_USERS\A\B" creates up to three entries. A key that
// exists keeps the spelling it was first given. The path needs at least one component, since
// otherwise there is no key to return.
HiveKey& Hive::Create(const QString& path) {
    QStringList parts = NormalizePath(path).split('\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty()) parts[0] = parts[0].toUpper();  // roots have one spelling
    QString prefix;
    HiveKey* key = nullptr;
    for (const QString& part : parts) {
        prefix = prefix.isEmpty() ? part : prefix + '\\' + part;
        auto& k = keys_[prefix.toLower()];
        if (k.path.isEmpty()) k.path = prefix;
        key = &k;
    }
    return *key;
}

void Hive::Set(const QString& path, const QString& name, std::uint32_t type,
               const QByteArray& data) {
    HiveKey& key = Create(path);
    // Names are matched without case, and the first spelling stays while type and data are
    // replaced. An empty name is the key's default value.
    HiveValue& v = key.values[name.toLower()];
    if (v.name.isEmpty()) v.name = name;
    v.type = type;
    v.data = data;
}

const HiveValue* Hive::Value(const QString& path, const QString& name) const {
    const HiveKey* key = Find(path);
    if (!key) return nullptr;
    auto it = key->values.find(name.toLower());
    return it == key->values.end() ? nullptr : &it->second;
}

// Goes through HiveDocument, so a hive and a document read the same text by the same rules.
std::optional<Hive> Hive::Parse(const QByteArray& text, QString* error) {
    auto doc = HiveDocument::Parse(text, error);
    if (!doc) return std::nullopt;
    return doc->ToHive();
}

// ------------------------------------------------------------------ document

namespace {

// Windows-1252 for 0x80..0x9F; the five bytes it leaves undefined stand for
// the C1 controls of the same number, so every byte decodes and encodes back.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes one character: 0x80 to 0x9F go through the table, so 0x85 takes entry 5, and
// all others keep their number.
QString DecodeCp1252(const char* p, qsizetype n) {
    QString s(n, Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        out[i] = (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(c);
    }
    return s;
}
QString DecodeCp1252(const QByteArray& b) { return DecodeCp1252(b.constData(), b.size()); }

// The inverse of DecodeCp1252. A single character outside the code page makes the whole text fail;
// WithValue then tries a hex spelling, and after that UTF-8.
std::optional<QByteArray> EncodeCp1252(const QString& s) {
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out[i] = char(u);
            continue;
        }
        int found = -1;
        for (int j = 0; j < 32; ++j)
            if (kCp1252High[j] == u) found = j;
        if (found < 0) return std::nullopt;
        out[i] = char(0x80 + found);
    }
    return out;
}

using Encoding = HiveDocument::Encoding;

bool Wide(Encoding e) { return e == Encoding::Utf16LE || e == Encoding::Utf16BE; }

// The file's lines. Line text is handed out as "work" bytes: UTF-8, or the
// file's own bytes for Windows-1252 (the grammar is ASCII either way).
struct Lines {
    // A reference, not a copy: a Lines must not be used once the array is gone or has been
    // replaced.
    const QByteArray& b;
    Encoding coding;

    // Where the text ends: an odd last byte of UTF-16 belongs to no line (and
    // stays last, after anything added).
    qsizetype End() const { return Wide(coding) ? (b.size() & ~qsizetype(1)) : b.size(); }
    char16_t Unit(qsizetype at) const {
        // lo and hi go by position, first byte and second byte; in big-endian text the first one
        // is the high half. Both bytes must lie inside the array.
        const auto lo = static_cast<unsigned char>(b[at]), hi = static_cast<unsigned char>(b[at + 1]);
        return coding == Encoding::Utf16BE ? char16_t(lo << 8 | hi) : char16_t(hi << 8 | lo);
    }
    // The line at pos: its text ends at *textEnd (before the LF), the next
    // line begins at *end.
    void Span(qsizetype pos, qsizetype* textEnd, qsizetype* end) const {
        const qsizetype size = End();
        if (!Wide(coding)) {
            const void* nl = std::memchr(b.constData() + pos, '\n', size_t(size - pos));
            if (!nl) {
                *textEnd = *end = size;
            } else {
                *textEnd = static_cast<const char*>(nl) - b.constData();
                *end = *textEnd + 1;
            }
            return;
        }
        // Steps by whole units: a 0x0A that is merely half of another character must not end the
        // line.
        qsizetype i = pos;
        for (; i + 1 < size; i += 2) {
            if (Unit(i) == u'\n') {
                *textEnd = i;
                *end = i + 2;
                return;
            }
        }
        *textEnd = *end = size;  // an odd last byte stays in the last line
    }
    QByteArray Text(qsizetype pos, qsizetype textEnd) const {
        // A view of b without a copy, valid only as long as b stays unchanged. The UTF-16 branch
        // returns bytes of its own.
        if (!Wide(coding)) return QByteArray::fromRawData(b.constData() + pos, textEnd - pos);
        QString s;
        s.reserve((textEnd - pos) / 2);
        for (qsizetype i = pos; i < textEnd; i += 2)
            s += QChar(Unit(i));
        return s.toUtf8();
    }
    // Whether the bytes before pos end a line (or pos is the first line).
    bool LineEndBefore(qsizetype pos, qsizetype start) const {
        if (pos <= start) return true;
        if (!Wide(coding)) return b[pos - 1] == '\n';
        return pos - start >= 2 && Unit(pos - 2) == u'\n';
    }
    // The line end just before lineEnd, as the file spells it ("" for none).
    QByteArray EndingOf(qsizetype lineEnd, qsizetype start) const {
        const int u = Wide(coding) ? 2 : 1;
        if (!LineEndBefore(lineEnd, start) || lineEnd <= start) return QByteArray();
        // Room for two units is checked first, so the search for the CR cannot run into the byte
        // order mark. For "a\r\n" with start 0 and lineEnd 3, the CR at 1 is found and both bytes
        // are returned.
        const bool cr = lineEnd - start >= 2 * u &&
                        (u == 1 ? b[lineEnd - 2] == '\r' : Unit(lineEnd - 4) == u'\r');
        return b.mid(lineEnd - (cr ? 2 : 1) * u, (cr ? 2 : 1) * u);
    }
};

QString WorkToText(const QByteArray& work, Encoding coding) {
    return coding == Encoding::Windows1252 ? DecodeCp1252(work) : FromUtf8(work);
}

// Takes the CR as well, so that lines ending in CRLF and in LF parse alike.
void Trim(const char*& p, const char*& e) {
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    while (e > p && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r')) --e;
}
void SkipBlanks(const char*& p, const char* e) {
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
}
bool Is(const char* p, const char* e, const char* word) {
    const auto n = qsizetype(std::strlen(word));
    return e - p == n && std::memcmp(p, word, size_t(n)) == 0;
}
bool StartsWithNoCase(const char* p, const char* e, const char* word) {
    const auto n = qsizetype(std::strlen(word));
    return e - p >= n && QByteArray::fromRawData(p, n).compare(word, Qt::CaseInsensitive) == 0;
}
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Nothing more on the line, or only a comment.
bool AtLineEnd(const char* p, const char* e) {
    SkipBlanks(p, e);
    return p == e || *p == ';';
}

// A quoted text at p: a backslash takes the next byte as it is.
bool ReadQuoted(const char*& p, const char* e, QByteArray* out) {
    // On success p stands after the closing quote. The text "a\"b" in quotes yields a"b. out may
    // be null when only the extent matters.
    if (p >= e || *p != '"') return false;
    for (++p; p < e; ++p) {
        if (*p == '"') {
            ++p;
            return true;
        }
        // A backslash as the last byte has nothing to take, so the text counts as unterminated.
        if (*p == '\\' && ++p == e) return false;
        if (out) *out += *p;
    }
    return false;
}

struct ParsedValue {
    QByteArray name;  // work bytes; empty for @
    std::uint32_t type = REG_NONE;
    QByteArray data;  // a quoted text: work bytes without the NUL
    bool quoted = false;
};

// One value line (continuations already joined). Gives the reason when it
// does not parse, "" when it does; *continues when a hex list ends in "\".
const char* ParseValueText(const char* p, const char* e, ParsedValue* out, bool* continues) {
    *continues = false;
    // Reads *p at once, so the text must not be empty; the callers pass over blank lines
    // beforehand.
    if (*p == '@') {
        ++p;
    } else if (*p == '"') {
        if (!ReadQuoted(p, e, out ? &out->name : nullptr)) return "unterminated value name";
    } else {
        return "not a key, a value or a comment";
    }
    SkipBlanks(p, e);
    if (p == e || *p != '=') return "missing '=' after the value name";
    ++p;
    SkipBlanks(p, e);
    if (p == e) return "missing value after '='";
    if (*p == '"') {
        QByteArray* text = out ? &out->data : nullptr;
        if (!ReadQuoted(p, e, text)) return "unterminated text";
        if (!AtLineEnd(p, e)) return "more after the text";
        if (out) {
            out->type = REG_SZ;
            out->quoted = true;
        }
        return "";
    }
    // Refused with a reason: Scan then lists the line as skipped, and its bytes stay in the file.
    if (*p == '-') return "deleting a value is not supported";
    if (StartsWithNoCase(p, e, "dword:")) {
        p += 6;
        std::uint32_t v = 0;
        int digits = 0;
        // More than eight digits would push the first ones out of v; the count below refuses such
        // a line before v is used. "dword:1F" gives 31.
        for (; p < e && HexDigit(*p) >= 0; ++p, ++digits) v = v << 4 | std::uint32_t(HexDigit(*p));
        if (digits == 0 || digits > 8 || !AtLineEnd(p, e)) return "a dword needs 1 to 8 hex digits";
        if (out) {
            out->type = REG_DWORD;
            out->data = DwordBytes(v);
        }
        return "";
    }
    if (!StartsWithNoCase(p, e, "hex")) return "unknown value type";
    p += 3;
    std::uint32_t type = REG_BINARY;
    if (p < e && *p == '(') {
        ++p;
        // The number in brackets is itself hexadecimal: "hex(7):" is type 7, and "hex(10):" would
        // be 16. Without brackets the type stays REG_BINARY.
        type = 0;
        int digits = 0;
        for (; p < e && HexDigit(*p) >= 0; ++p, ++digits) type = type << 4 | std::uint32_t(HexDigit(*p));
        if (digits == 0 || digits > 8 || p == e || *p != ')') return "bad hex type";
        ++p;
    }
    if (p == e || *p != ':') return "missing ':' after hex";
    ++p;
    if (out) out->type = type;
    // Bytes of one or two hex digits, separated by commas; a trailing comma
    // is allowed (a list cut at a continuation).
    for (;;) {
        SkipBlanks(p, e);
        // An empty list is valid and gives a value with no data; the same test ends a list after
        // its trailing comma.
        if (p == e || *p == ';') return "";
        if (*p == '\\' && AtLineEnd(p + 1, e)) {
            *continues = true;
            return "";
        }
        int v = HexDigit(*p);
        if (v < 0) return "bad hex byte";
        ++p;
        // The second digit is optional: "0a,b" gives the bytes 0A and 0B.
        if (p < e && HexDigit(*p) >= 0) v = v << 4 | HexDigit(*p++);
        if (out) out->data += char(v);
        SkipBlanks(p, e);
        if (p == e || *p == ';') return "";
        if (*p == '\\' && AtLineEnd(p + 1, e)) {
            *continues = true;
            return "";
        }
        if (*p != ',') return "bad hex byte";
        ++p;
    }
}

// A line that can continue a hex list: hex digits, commas and blanks, maybe
// ending in "\".
bool HexContinuation(const char* p, const char* e) {
    // Keeps a list that ends in "\" from swallowing what follows: a key line, a value line or a
    // comment holds characters that are refused here.
    if (p == e) return false;
    for (; p < e; ++p)
        if (HexDigit(*p) < 0 && *p != ',' && *p != ' ' && *p != '\t' &&
            !(*p == '\\' && p + 1 == e))
            return false;
    return true;
}

struct ScannedValue {
    const char* why = "";  // "" when it parsed
    qsizetype end = 0;     // after its last line
    int lines = 1;
};

// The value whose first line is text (at pos, next line at `end`), with its
// continuation lines.
ScannedValue ScanValue(const Lines& lines, const char* p, const char* e, qsizetype end,
                       ParsedValue* out) {
    ScannedValue r;
    r.end = end;
    bool continues = false;
    // A trial run without out, to learn whether the list goes on. ParseValueText appends to out,
    // so out is handed to one run only, the one over the complete text; a second run would double
    // the bytes.
    r.why = ParseValueText(p, e, nullptr, &continues);
    if (!continues) {
        if (out && !*r.why) ParseValueText(p, e, out, &continues);
        return r;
    }
    QByteArray joined(p, e - p);
    joined.chop(1);  // the "\"
    while (r.end < lines.End()) {
        qsizetype textEnd, next;
        lines.Span(r.end, &textEnd, &next);
        const QByteArray text = lines.Text(r.end, textEnd);
        const char* q = text.constData();
        const char* qe = q + text.size();
        Trim(q, qe);
        // This line belongs to something else. The value ends before it, and the caller reads it
        // as a line of its own.
        if (!HexContinuation(q, qe)) break;
        r.end = next;
        ++r.lines;
        // qe[-1] exists, since HexContinuation refuses an empty line.
        const bool more = qe[-1] == '\\';
        joined.append(q, (qe - q) - (more ? 1 : 0));
        if (!more) break;
    }
    while (joined.endsWith('\\') || joined.endsWith(' ') || joined.endsWith('\t')) joined.chop(1);
    // Also reached when the file ends, or another kind of line comes, right after a "\". The bytes
    // read so far then make the value, as a trailing comma is allowed.
    r.why = ParseValueText(joined.constData(), joined.constData() + joined.size(), out, &continues);
    return r;
}

// A key line: the normalised path with its root in capitals.
const char* ParseKeyLine(const char* p, const char* e, Encoding coding, QString* path) {
    // "[x]" is the shortest form with a name in it. The callers have seen the opening bracket
    // already.
    if (e - p < 3 || e[-1] != ']') return "bad key line";
    if (p[1] == '-') return "deleting a key is not supported";
    QStringList parts =
        WorkToText(QByteArray(p + 1, e - p - 2), coding).split('\\', Qt::SkipEmptyParts);
    if (parts.isEmpty() || !KnownRoot(parts[0])) return "unknown root key";
    parts[0] = parts[0].toUpper();
    *path = parts.join('\\');
    return "";
}

// The index's form of a key line's path: normalised, lower case, UTF-8.
// ASCII paths (nearly all) are done on the bytes.
const char* KeyLineLower(const char* p, const char* e, Encoding coding, QByteArray* lower) {
    // Must accept and refuse the same lines as ParseKeyLine. ToHive reads the lines indexed here
    // again with ParseKeyLine and does not look at its answer.
    if (e - p < 3 || e[-1] != ']') return "bad key line";
    bool ascii = true;
    for (const char* q = p; q < e && ascii; ++q) ascii = static_cast<unsigned char>(*q) < 0x80;
    if (!ascii) {
        QString path;
        const char* why = ParseKeyLine(p, e, coding, &path);
        if (!*why) *lower = path.toLower().toUtf8();
        return why;
    }
    if (p[1] == '-') return "deleting a key is not supported";
    lower->clear();
    lower->reserve(e - p);
    bool rootDone = false;
    for (const char* q = p + 1; q < e - 1;) {
        const char* c = q;
        while (c < e - 1 && *c != '\\') ++c;
        // An empty component is dropped, so doubled and trailing backslashes vanish:
        // "[HKEY_USERS\\A\]" gives "hkey_users\a". The first component that is left must be a
        // known root.
        if (c > q) {
            if (!rootDone) {
                if (!KnownRoot(QString::fromLatin1(q, c - q))) return "unknown root key";
                rootDone = true;
            } else {
                *lower += '\\';
            }
            for (const char* x = q; x < c; ++x)
                *lower += (*x >= 'A' && *x <= 'Z') ? char(*x - 'A' + 'a') : *x;
        }
        q = c + 1;
    }
    if (!rootDone) return "unknown root key";
    return "";
}

// The spelling given to a new key line. Together with LowerKey it has to arrive at the form
// KeyLineLower stores, or lookups would miss keys that are in the file.
QString SpellPath(const QString& path) {
    QStringList parts = NormalizePath(path).split('\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty()) parts[0] = parts[0].toUpper();
    return parts.join('\\');
}
QByteArray LowerKey(const QString& spelled) { return spelled.toLower().toUtf8(); }

// The line of a value, in UTF-8; "\n" where a hex list wraps.
QByteArray ValueLine(const QString& name, std::uint32_t type, const QByteArray& data,
                     bool asHex) {
    // asHex forces the hex spelling, which is plain ASCII after the name: a text the file's
    // encoding cannot carry still fits that way. The name is written as it is in both forms, so a
    // name that cannot be encoded fails in both.
    QByteArray line = name.isEmpty() ? QByteArray("@=") : "\"" + EscapeBytes(name.toUtf8()) + "\"=";
    if (!asHex && type == REG_SZ && PlainString(data)) {
        line += "\"" + EscapeBytes(data.left(data.size() - 1)) + "\"";
    } else if (!asHex && type == REG_DWORD && data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", DwordValue(data.constData()));
        line += buf;
    } else {
        // Also for a REG_SZ that PlainString refuses and a REG_DWORD that is not four bytes long;
        // the type in brackets keeps such data exact.
        line += type == REG_BINARY ? QByteArray("hex:") : "hex(" + QByteArray::number(type, 16) + "):";
        AppendHex(line, data);
    }
    return line;
}

}  // namespace

// Writes UTF-8 with LF line ends whatever the source was. Comments, blank lines and skipped lines
// of a file are not part of a Hive and do not come back.
QByteArray Hive::Serialize() const {
    QByteArray out = "REGEDIT4\n";
    // Every key is written, parents too, so each keeps its own spelling.
    for (const auto& [lower, key] : keys_) {
        (void)lower;
        out += "\n[" + key.path.toUtf8() + "]\n";
        for (const auto& [lname, v] : key.values) {
            (void)lname;
            out += ValueLine(v.name, v.type, v.data, false) + "\n";
        }
    }
    return out;
}

std::optional<HiveDocument> HiveDocument::Parse(QByteArray bytes, QString* error) {
    HiveDocument d;
    d.bytes_ = std::move(bytes);
    const QByteArray& b = d.bytes_;
    // A byte order mark settles the encoding. start_ is the first byte after it, and every later
    // position counts from the start of the array with the mark included.
    if (b.startsWith("\xFF\xFE")) {
        d.coding_ = Encoding::Utf16LE;
        d.start_ = 2;
    } else if (b.startsWith("\xFE\xFF")) {
        d.coding_ = Encoding::Utf16BE;
        d.start_ = 2;
    } else {
        const bool bom = b.startsWith("\xEF\xBB\xBF");
        d.start_ = bom ? 3 : 0;
        // Without a UTF-16 mark the bytes decide: valid UTF-8, which includes plain ASCII, is read
        // as UTF-8, while one stray byte such as a lone 0xE9 makes the whole file Windows-1252.
        d.coding_ = IsValidUtf8(b.constData() + d.start_, b.size() - d.start_)
                        ? (bom ? Encoding::Utf8Bom : Encoding::Utf8)
                        : Encoding::Windows1252;
    }
    bool header = false;
    const int lines = d.Scan(d.start_, Lines{b, d.coding_}.End(), 0, &header, error);
    if (lines < 0) return std::nullopt;
    // A file that is empty or holds only comments scans without an error, but it is not a registry
    // file.
    if (!header) {
        if (error) *error = "no REGEDIT4 header";
        return std::nullopt;
    }
    d.lines_ = lines;
    // Scan adds the keys in file order; Sections and HasKey search by halves and need them sorted.
    std::sort(d.keys_.begin(), d.keys_.end());
    return d;
}

// Walks the lines from pos up to to, adding to sections_, keys_ and skipped_ in file order. lineNo
// is the number of the line before pos, and the result is the number of the last line read, or -1
// when the first real line is not a header. Adopt passes a header that is already true, so its
// partial scan cannot fail there.
int HiveDocument::Scan(qsizetype pos, qsizetype to, int lineNo, bool* header, QString* error) {
    const Lines lines{bytes_, coding_};
    int current = -1;  // the section values go to
    const char* orphan = "value outside a key";
    while (pos < to) {
        qsizetype textEnd, end;
        lines.Span(pos, &textEnd, &end);
        // The file's first line alone decides which line end Encode writes. A partial scan starts
        // further down with lineNo above 0 and leaves crlf_ as it was.
        if (lineNo == 0) crlf_ = lines.EndingOf(end, start_).size() == (Wide(coding_) ? 4 : 2);
        ++lineNo;
        const QByteArray text = lines.Text(pos, textEnd);
        const char* p = text.constData();
        const char* e = p + text.size();
        Trim(p, e);
        if (p == e || *p == ';') {
            pos = end;
            continue;
        }
        if (!*header) {
            if (!Is(p, e, "REGEDIT4") && !Is(p, e, "Windows Registry Editor Version 5.00")) {
                if (error) *error = QString("line %1 is not a registry file header").arg(lineNo);
                return -1;
            }
            *header = true;
            pos = end;
            continue;
        }
        if (*p == '[') {
            // A section ends at the next "[" line, even when that line is refused. current is then
            // -1, so values under a refused key are listed as skipped and not credited to the key
            // above.
            if (current >= 0) sections_[size_t(current)].end = pos;
            current = -1;
            QByteArray lower;
            const char* why = KeyLineLower(p, e, coding_, &lower);
            if (*why) {
                skipped_.push_back({lineNo, QString::fromLatin1(why)});
                orphan = "value under a skipped key line";
            } else {
                // The section's end is the scan's limit for now and is pulled in when another key
                // line comes. bodyEnd starts after the key line and moves past each value, which
                // leaves trailing blanks and comments beyond it.
                sections_.push_back({pos, to, end, lineNo});
                current = int(sections_.size()) - 1;
                keys_.push_back({std::move(lower), current});
            }
            pos = end;
            continue;
        }
        // Only the extent and the reason are wanted here; Values parses the data later, when the
        // key is asked for.
        const ScannedValue v = ScanValue(lines, p, e, end, nullptr);
        if (current < 0) {
            skipped_.push_back({lineNo, QString::fromLatin1(orphan)});
        } else {
            if (*v.why) skipped_.push_back({lineNo, QString::fromLatin1(v.why)});
            // A value that did not parse counts too, so a value added later goes in after it.
            sections_[size_t(current)].bodyEnd = v.end;
        }
        // The first line was counted at the top of the loop; this adds the continuation lines.
        lineNo += v.lines - 1;
        pos = v.end;
    }
    return lineNo;
}

bool HiveDocument::Adopt(QByteArray bytes, const Edit& edit) {
    const int s = edit.section;
    // -1 stands for an edit that changed the whole file or met no section. Everything is parsed
    // anew, and if that fails the document stays as it was.
    if (s < 0 || s >= int(sections_.size())) {
        auto d = Parse(std::move(bytes));
        if (!d) return false;
        *this = std::move(*d);
        return true;
    }
    // Only section s changed: scan it (and what lies before the next one)
    // again, shift what follows.
    const Section old = sections_[size_t(s)];
    // Negative when the edit made the file shorter. bytes may differ from bytes_ only inside
    // section s or in what follows it before the next section.
    const qsizetype delta = bytes.size() - bytes_.size();
    const bool last = s + 1 == int(sections_.size());
    const int oldLastLine = last ? lines_ : sections_[size_t(s) + 1].line - 1;
    std::vector<Section> after(sections_.begin() + s + 1, sections_.end());
    sections_.resize(size_t(s));
    std::vector<SkippedLine> tail;
    {
        std::vector<SkippedLine> kept;
        for (SkippedLine& l : skipped_) {
            // Skipped lines above the section stay, and those below are put aside to be
            // renumbered. The ones in between are dropped, because the new scan reports them
            // again.
            if (l.line < old.line) kept.push_back(std::move(l));
            else if (l.line > oldLastLine) tail.push_back(std::move(l));
        }
        skipped_ = std::move(kept);
    }
    // The scan below adds the section's key anew, so the old entry must go or the key would be
    // listed twice.
    const auto ref =
        std::find_if(keys_.begin(), keys_.end(), [s](const KeyRef& k) { return k.section == s; });
    if (ref != keys_.end()) keys_.erase(ref);
    // Marks where the old, still sorted entries end; Scan appends the new ones behind them.
    const auto keysBefore = keys_.size();
    bytes_ = std::move(bytes);
    // The cached entries hold byte positions and section numbers of the old text.
    values_.clear();
    bool header = true;
    // Up to the next section: a skipped key line and the values under it may
    // lie between.
    const qsizetype stop = last ? Lines{bytes_, coding_}.End() : after.front().begin + delta;
    const int lastLine = Scan(old.begin, stop, old.line - 1, &header, nullptr);
    const int lineDelta = lastLine - oldLastLine;
    // 1 when the edit put a new key at the end of the file: the last section is then scanned
    // together with the one behind it.
    const int added = int(sections_.size()) - s - 1;  // sections beyond the one scanned again
    for (Section a : after) {
        a.begin += delta;
        a.end += delta;
        a.bodyEnd += delta;
        a.line += lineDelta;
        sections_.push_back(a);
    }
    // The kept entries of later sections must point past the added ones. All of them move by the
    // same amount, so their order holds for the merge.
    for (std::size_t i = 0; i < keysBefore; ++i)
        if (keys_[i].section > s) keys_[i].section += added;
    std::sort(keys_.begin() + qsizetype(keysBefore), keys_.end());
    // Merging needs both halves sorted; the new half has just been sorted for it.
    std::inplace_merge(keys_.begin(), keys_.begin() + qsizetype(keysBefore), keys_.end());
    for (SkippedLine& l : tail) {
        l.line += lineDelta;
        skipped_.push_back(std::move(l));
    }
    lines_ += lineDelta;
    return true;
}

HiveDocument HiveDocument::Empty() { return *Parse(QByteArray("REGEDIT4\n")); }

// The index entries of one path, several when the file repeats a key line. Section numbers start
// at 0, so the -1 is meant to land before the first of them. Values and WithValue count on the
// entries coming in file order.
std::pair<std::vector<HiveDocument::KeyRef>::const_iterator,
          std::vector<HiveDocument::KeyRef>::const_iterator>
HiveDocument::Sections(const QByteArray& lowerPath) const {
    auto first = std::lower_bound(keys_.begin(), keys_.end(), KeyRef{lowerPath, -1});
    auto last = first;
    while (last != keys_.end() && last->lower == lowerPath) ++last;
    return {first, last};
}

// Null when the path has no key line of its own, which is also so for a parent known only through
// its children. The map is cached until Adopt clears it. This const method writes that cache, so
// calls from several threads would need a lock around them.
const HiveDocument::ValueMap* HiveDocument::Values(const QByteArray& lowerPath) const {
    auto cached = values_.find(lowerPath);
    if (cached != values_.end()) return &cached->second;
    const auto [first, last] = Sections(lowerPath);
    if (first == last) return nullptr;
    ValueMap map;
    const Lines lines{bytes_, coding_};
    for (auto it = first; it != last; ++it) {
        const Section& s = sections_[size_t(it->section)];
        qsizetype textEnd, pos;
        lines.Span(s.begin, &textEnd, &pos);  // past the key line
        while (pos < s.end) {
            qsizetype end;
            lines.Span(pos, &textEnd, &end);
            const QByteArray text = lines.Text(pos, textEnd);
            const char* p = text.constData();
            const char* e = p + text.size();
            Trim(p, e);
            if (p == e || *p == ';') {
                pos = end;
                continue;
            }
            ParsedValue v;
            const ScannedValue sv = ScanValue(lines, p, e, end, &v);
            if (!*sv.why) {
                const QString name = WorkToText(v.name, coding_);
                // A repeated name merges into one entry: the first line gives the spelling, the
                // last one the type, data and position. "A"=1 followed by "a"=2 is shown as A with
                // 2, and an edit replaces the second line, the one that counts.
                const auto [slot, fresh] = map.try_emplace(name.toLower());
                ValueEntry& entry = slot->second;
                if (fresh) entry.value.name = name;
                entry.value.type = v.type;
                if (v.quoted) {
                    // Text is kept as UTF-8 with a closing NUL whatever the file's encoding, so
                    // WithValue can compare it byte by byte with the data it is given. Bytes from
                    // a hex list are taken as they are.
                    entry.value.data = coding_ == Encoding::Windows1252
                                           ? DecodeCp1252(v.data).toUtf8() + QByteArray(1, '\0')
                                           : v.data + QByteArray(1, '\0');
                } else {
                    entry.value.data = v.data;
                }
                entry.begin = pos;
                // Covers the continuation lines and the line end, so that Splice can replace the
                // value as a whole.
                entry.end = sv.end;
                entry.section = it->section;
            }
            pos = sv.end;
        }
    }
    return &values_.emplace(lowerPath, std::move(map)).first->second;
}

bool HiveDocument::HasKey(const QString& path) const {
    const QByteArray lower = LowerKey(SpellPath(path));
    if (lower.isEmpty()) return false;
    auto it = std::lower_bound(keys_.begin(), keys_.end(), KeyRef{lower, -1});
    if (it != keys_.end() && it->lower == lower) return true;
    // A parent: the keys below it sort together from lower + "\\".
    const QByteArray below = lower + '\\';
    // A second search is needed because other keys can sort in between: "a-b" comes after "a" and
    // before "a\b". The backslash in below also keeps "ab" from passing for a child of "a".
    it = std::lower_bound(keys_.begin(), keys_.end(), KeyRef{below, -1});
    return it != keys_.end() && it->lower.startsWith(below);
}

const HiveValue* HiveDocument::Value(const QString& path, const QString& name) const {
    const ValueMap* map = Values(LowerKey(SpellPath(path)));
    if (!map) return nullptr;
    auto it = map->find(name.toLower());
    return it == map->end() ? nullptr : &it->second.value;
}

Hive HiveDocument::ToHive() const {
    Hive hive;
    const Lines lines{bytes_, coding_};
    for (const Section& s : sections_) {
        qsizetype textEnd, end;
        lines.Span(s.begin, &textEnd, &end);
        const QByteArray text = lines.Text(s.begin, textEnd);
        const char* p = text.constData();
        const char* e = p + text.size();
        Trim(p, e);
        QString path;
        // The answer is not looked at: only lines that KeyLineLower accepted have become sections.
        ParseKeyLine(p, e, coding_, &path);
        hive.Create(path);
    }
    // Values after every key, so that each key keeps its first spelling.
    for (const KeyRef& k : keys_) {
        // A path with two sections comes up twice here. Both times it gets the same merged map, so
        // setting it again changes nothing.
        const ValueMap* map = Values(k.lower);
        const HiveKey* key = hive.Find(QString::fromUtf8(k.lower));
        if (!map || !key) continue;  // cannot happen: the same key line gave both
        for (const auto& [lower, entry] : *map) {
            (void)lower;
            hive.Set(key->path, entry.value.name, entry.value.type, entry.value.data);
        }
    }
    return hive;
}

// Takes text with LF line ends and gives the file's line ends and encoding. Only Windows-1252 can
// refuse a text; the callers then fall back to AsUtf8.
std::optional<QByteArray> HiveDocument::Encode(const QByteArray& utf8) const {
    QByteArray text = utf8;
    text.replace("\n", crlf_ ? "\r\n" : "\n");
    switch (coding_) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        return text;
    case Encoding::Windows1252:
        return EncodeCp1252(FromUtf8(text));
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const QString s = FromUtf8(text);
        QByteArray out(s.size() * 2, Qt::Uninitialized);
        const bool be = coding_ == Encoding::Utf16BE;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = s[i].unicode();
            out[2 * i + (be ? 0 : 1)] = char(u >> 8);
            out[2 * i + (be ? 1 : 0)] = char(u & 0xFF);
        }
        return out;
    }
    }
    return std::nullopt;
}

// A line end exists in each of the encodings, so the result is there to be dereferenced.
QByteArray HiveDocument::LineEnd() const { return *Encode("\n"); }

// Builds a new array and leaves bytes_ alone. edit tells Adopt which section to scan again; -1
// there means the whole file.
QByteArray HiveDocument::Splice(qsizetype at, qsizetype removed, const QByteArray& insert,
                                int section, Edit* edit) const {
    if (edit) *edit = {at, removed, insert.size(), section};
    QByteArray out;
    out.reserve(bytes_.size() - removed + insert.size());
    out.append(bytes_.constData(), at);
    out.append(insert);
    out.append(bytes_.constData() + at + removed, bytes_.size() - at - removed);
    return out;
}

std::optional<HiveDocument> HiveDocument::AsUtf8() const {
    // Only Windows-1252 needs the change. Returning nothing for the others also ends the
    // recursion: WithValue and WithKey call themselves on the result, which is valid UTF-8 and
    // does not come here for a second conversion.
    if (coding_ != Encoding::Windows1252) return std::nullopt;
    return Parse(bytes_.left(start_) + DecodeCp1252(bytes_.constData() + start_, bytes_.size() - start_).toUtf8());
}

// Returns nothing both when the value is already stored and when it cannot be written. Otherwise
// the value replaces its old line, or follows the last value of the key's last section, or comes
// under a new key line at the end of the file.
std::optional<QByteArray> HiveDocument::WithValue(const QString& path, const QString& name,
                                                  std::uint32_t type, const QByteArray& data,
                                                  Edit* edit) const {
    const QString spelled = SpellPath(path);
    const QByteArray lower = LowerKey(spelled);
    // A line break cannot stand in a name.
    if (lower.isEmpty() || name.contains('\n') || name.contains('\r')) return std::nullopt;
    const ValueMap* map = Values(lower);
    const ValueEntry* old = nullptr;
    if (map) {
        auto it = map->find(name.toLower());
        if (it != map->end()) old = &it->second;
    }
    if (old && old->value.type == type && old->value.data == data) return std::nullopt;
    // An existing value keeps the spelling its file gave it, even when the caller writes the name
    // in another case.
    const QString valueName = old ? old->value.name : name;
    std::optional<QByteArray> line = Encode(ValueLine(valueName, type, data, false));
    // Second try for a text outside Windows-1252: as hex it needs only ASCII, and the file can
    // keep its encoding.
    if (!line) line = Encode(ValueLine(valueName, type, data, true));
    std::optional<QByteArray> keyLine;
    if (!map) keyLine = Encode("[" + spelled.toUtf8() + "]");
    if (!line || (!map && !keyLine)) {
        // A name Windows-1252 cannot carry: the file becomes UTF-8.
        const auto utf8 = AsUtf8();
        if (!utf8) return std::nullopt;
        auto out = utf8->WithValue(path, name, type, data);
        // The whole file was encoded anew, so no single section describes the edit.
        if (out && edit) *edit = {0, bytes_.size(), out->size(), -1};
        return out;
    }
    const Lines lines{bytes_, coding_};
    QByteArray out;
    if (old) {
        // The old span includes its line end, which is put back as the file spelled it. A last
        // line without a line end stays without one.
        out = Splice(old->begin, old->end - old->begin, *line + lines.EndingOf(old->end, start_),
                     old->section, edit);
    } else if (map) {
        const int last = std::prev(Sections(lower).second)->section;
        const Section& s = sections_[size_t(last)];
        // When the file stops right after the last value without a line end, the new line would
        // otherwise run on from it.
        const QByteArray before = lines.LineEndBefore(s.bodyEnd, start_) ? QByteArray() : LineEnd();
        out = Splice(s.bodyEnd, 0, before + *line + LineEnd(), last, edit);
    } else {
        // The edit names the last section, so Adopt scans from there to the end and finds the new
        // key. In a file without sections this is -1, a full parse.
        out = Splice(lines.End(), 0, KeyStart() + *keyLine + LineEnd() + *line + LineEnd(),
                     int(sections_.size()) - 1, edit);
    }
    if (ReadsOtherwise(out)) {
        // The edit took away the bytes that made the file Windows-1252: it
        // becomes UTF-8 as a whole, so that every other value keeps its text.
        const auto utf8 = AsUtf8();
        if (!utf8) return std::nullopt;
        auto whole = utf8->WithValue(path, name, type, data);
        if (whole && edit) *edit = {0, bytes_.size(), whole->size(), -1};
        return whole;
    }
    return out;
}

std::optional<QByteArray> HiveDocument::WithKey(const QString& path, Edit* edit) const {
    const QString spelled = SpellPath(path);
    // HasKey is also true for a parent that exists only through a child's path, so no key line is
    // added for it.
    if (spelled.isEmpty() || HasKey(spelled)) return std::nullopt;
    const std::optional<QByteArray> keyLine = Encode("[" + spelled.toUtf8() + "]");
    if (!keyLine) {
        const auto utf8 = AsUtf8();
        if (!utf8) return std::nullopt;
        auto out = utf8->WithKey(path);
        if (out && edit) *edit = {0, bytes_.size(), out->size(), -1};
        return out;
    }
    return Splice(Lines{bytes_, coding_}.End(), 0, KeyStart() + *keyLine + LineEnd(),
                  int(sections_.size()) - 1, edit);
}

bool HiveDocument::ReadsOtherwise(const QByteArray& edited) const {
    if (coding_ != Encoding::Windows1252) return false;
    // Text that is not valid UTF-8 will be taken for Windows-1252 again at the next parse, so
    // nothing changes.
    if (!IsValidUtf8(edited.constData() + start_, edited.size() - start_)) return false;
    // Pure ASCII reads the same in both encodings. Bytes such as C3 A9 do not: they are two
    // characters in Windows-1252 and one in UTF-8.
    return std::any_of(edited.begin() + start_, edited.end(), [](char c) { return uchar(c) >= 0x80; });
}

// What goes before a key added at the end: a line end when the last line
// has none, and a blank line unless the last line is blank.
QByteArray HiveDocument::KeyStart() const {
    const Lines lines{bytes_, coding_};
    const qsizetype size = lines.End();
    // The first line end closes the last line, the second makes the blank line.
    if (!lines.LineEndBefore(size, start_)) return LineEnd() + LineEnd();
    // The last line, between the line end before it and the one ending it.
    const qsizetype lastEnd = size - lines.EndingOf(size, start_).size();
    qsizetype lastBegin = lastEnd;
    // Goes back unit by unit to the start of the last line, since a line of blanks and tabs counts
    // as blank too.
    while (lastBegin > start_ && !lines.LineEndBefore(lastBegin, start_))
        lastBegin -= Wide(coding_) ? 2 : 1;
    const QByteArray text = lines.Text(lastBegin, lastEnd);
    const char* p = text.constData();
    const char* e = p + text.size();
    Trim(p, e);
    return p == e ? QByteArray() : LineEnd();
}

// ------------------------------------------------------------------ registry

long MemoryRegistry::OpenKey(HKEY root, const QString& subkey, HKEY* result) {
    *result = 0;
    const QString path = Hive::KeyPath(root, subkey);
    if (path.isEmpty()) return ERROR_INVALID_HANDLE;
    Refresh();
    const HiveKey* key = hive_.Find(path);
    if (!key) return ERROR_FILE_NOT_FOUND;
    *result = next_++;
    // The handle stands for a path, not for a pointer into hive_, so it still works after Refresh
    // or Commit has changed the hive; each use looks the path up again.
    handles_[*result] = key->path;
    return ERROR_SUCCESS;
}

QStringList Hive::SubKeyNames(const QString& path) const {
    // The closing backslash limits the range to real descendants: for "A" it lets "A\B" through
    // and keeps "AB" out. With "A\B" and "A\B\C" stored, the answer names B once.
    const QString prefix = NormalizePath(path).toLower() + '\\';
    QStringList out;
    for (auto k = keys_.lower_bound(prefix); k != keys_.end() && k->first.startsWith(prefix); ++k) {
        // A key below a child names the child too.
        const QString child = k->second.path.mid(prefix.size()).section('\\', 0, 0);
        if (!child.isEmpty() && !out.contains(child, Qt::CaseInsensitive)) out << child;
    }
    return out;
}

QStringList MemoryRegistry::SubKeyNames(HKEY key) {
    const auto it = handles_.find(key);
    // An unknown handle gives the same empty list as a key without subkeys.
    if (it == handles_.end()) return {};
    Refresh();
    return hive_.SubKeyNames(it->second);
}

long MemoryRegistry::CreateKey(HKEY root, const QString& subkey, HKEY* result) {
    *result = 0;
    const QString path = Hive::KeyPath(root, subkey);
    if (path.isEmpty()) return ERROR_INVALID_HANDLE;
    Refresh();
    // A key that is already there is only opened; nothing is committed. When the commit fails,
    // *result stays 0 and no handle is made.
    if (!hive_.Find(path)) {
        const long rc = Commit([&path](Hive& h) { h.Create(path); });
        if (rc != ERROR_SUCCESS) return rc;
    }
    *result = next_++;
    handles_[*result] = path;
    return ERROR_SUCCESS;
}

// With data null it only reports the size. With too little room nothing is copied: a value of 5
// bytes offered 4 sets *size to 5 and returns ERROR_MORE_DATA, so the caller can try again. The
// type is filled in even then.
long CopyValueOut(const HiveValue& value, std::uint32_t* type, char* data, std::uint32_t* size) {
    if (type) *type = value.type;
    const auto needed = static_cast<std::uint32_t>(value.data.size());
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_HANDLE;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.constData(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

long MemoryRegistry::QueryValue(HKEY key, const QString& name, std::uint32_t* type, char* data,
                                std::uint32_t* size) {
    // Set before anything can fail, so the caller does not read a type left over from an earlier
    // call.
    if (type) *type = REG_NONE;
    auto h = handles_.find(key);
    if (h == handles_.end()) return ERROR_INVALID_HANDLE;
    Refresh();
    const HiveValue* v = hive_.Value(h->second, name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyValueOut(*v, type, data, size);
}

long MemoryRegistry::SetValue(HKEY key, const QString& name, std::uint32_t type,
                              const QByteArray& data) {
    auto h = handles_.find(key);
    if (h == handles_.end()) return ERROR_INVALID_HANDLE;
    const QString path = h->second;
    // Set makes the key again if it has gone from the hive since the handle was opened.
    return Commit([&](Hive& hive) { hive.Set(path, name, type, data); });
}

long MemoryRegistry::CloseKey(HKEY key) {
    // Closing a handle twice, or one never given out, returns ERROR_INVALID_HANDLE and changes
    // nothing.
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace zem
