#include "platform/Hive.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <cstring>

namespace zem {

namespace {

const char* RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return nullptr;
    }
}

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

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = dec(bytes);
    return !dec.hasError();
}

// A REG_SZ that a quoted string can carry exactly: one NUL at the end,
// no other NUL, valid UTF-8, no line breaks.
bool PlainString(const QByteArray& data) {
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
            if (col > 76) {
                line += "\\\n  ";
                col = 2;
            }
        }
    }
}

bool ParseQuoted(const QString& s, int& pos, QString* out) {
    if (pos >= s.size() || s[pos] != '"') return false;
    ++pos;
    QString v;
    while (pos < s.size()) {
        const QChar c = s[pos++];
        if (c == '"') {
            *out = v;
            return true;
        }
        if (c == '\\') {
            if (pos >= s.size()) return false;
            v += s[pos++];
        } else {
            v += c;
        }
    }
    return false;
}

bool ParseHexBytes(const QString& s, QByteArray* out) {
    out->clear();
    const QString t = s.trimmed();
    if (t.isEmpty()) return true;
    for (const QString& part : t.split(',')) {
        const QString p = part.trimmed();
        bool ok = false;
        if (p.size() < 1 || p.size() > 2) return false;
        const uint b = p.toUInt(&ok, 16);
        if (!ok) return false;
        out->append(char(b));
    }
    return true;
}

}  // namespace

QString Hive::KeyPath(HKEY root, const QString& subkey) {
    const char* name = RootName(root);
    if (!name) return QString();
    const QString sub = NormalizePath(subkey);
    return sub.isEmpty() ? QString::fromLatin1(name) : QString::fromLatin1(name) + '\\' + sub;
}

const HiveKey* Hive::Find(const QString& path) const {
    auto it = keys_.find(NormalizePath(path).toLower());
    return it == keys_.end() ? nullptr : &it->second;
}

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

QByteArray Hive::Serialize() const {
    QByteArray out = "REGEDIT4\n";
    // Every key is written, parents too, so each keeps its own spelling.
    for (const auto& [lower, key] : keys_) {
        (void)lower;
        out += "\n[" + key.path.toUtf8() + "]\n";
        for (const auto& [lname, v] : key.values) {
            (void)lname;
            QByteArray line = v.name.isEmpty() ? QByteArray("@=")
                                                : "\"" + EscapeBytes(v.name.toUtf8()) + "\"=";
            if (v.type == REG_SZ && PlainString(v.data)) {
                line += "\"" + EscapeBytes(v.data.left(v.data.size() - 1)) + "\"";
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                std::uint32_t d;
                std::memcpy(&d, v.data.constData(), 4);  // little-endian hosts only
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", d);
                line += buf;
            } else {
                line += v.type == REG_BINARY ? QByteArray("hex:")
                                             : "hex(" + QByteArray::number(v.type, 16) + "):";
                AppendHex(line, v.data);
            }
            out += line + "\n";
        }
    }
    return out;
}

std::optional<Hive> Hive::Parse(const QByteArray& text, QString* error) {
    auto fail = [error](int lineNo, const QString& why) -> std::optional<Hive> {
        if (error) *error = QString("line %1: %2").arg(lineNo).arg(why);
        return std::nullopt;
    };
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (!IsValidUtf8(bytes)) return fail(0, "not UTF-8 text");
    const QStringList raw = QString::fromUtf8(bytes).split('\n');

    // Join continuation lines (a trailing backslash after a hex list).
    QStringList lines;
    QList<int> numbers;
    for (int i = 0; i < raw.size(); ++i) {
        QString line = raw[i];
        if (line.endsWith('\r')) line.chop(1);
        const int start = i + 1;
        while (line.endsWith('\\') && line.contains("=hex") && i + 1 < raw.size()) {
            line.chop(1);
            QString next = raw[++i];
            if (next.endsWith('\r')) next.chop(1);
            line += next.trimmed();
        }
        lines << line;
        numbers << start;
    }

    Hive hive;
    bool header = false;
    QString current;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int no = numbers[i];
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (!header) {
            if (line != "REGEDIT4" && line != "Windows Registry Editor Version 5.00")
                return fail(no, "missing REGEDIT4 header");
            header = true;
            continue;
        }
        if (line.startsWith('[')) {
            if (!line.endsWith(']') || line.size() < 3) return fail(no, "bad key line");
            const QString path = NormalizePath(line.mid(1, line.size() - 2));
            if (path.startsWith('-')) return fail(no, "key deletion is not supported");
            if (!KnownRoot(path.section('\\', 0, 0))) return fail(no, "unknown root key");
            current = path;
            hive.Create(path);
            continue;
        }
        if (current.isEmpty()) return fail(no, "value outside a key");
        int pos = 0;
        QString name;
        if (line.startsWith('@')) {
            pos = 1;
        } else if (!ParseQuoted(line, pos, &name)) {
            return fail(no, "bad value name");
        }
        if (pos >= line.size() || line[pos] != '=') return fail(no, "missing '='");
        const QString rest = line.mid(pos + 1).trimmed();
        if (rest.startsWith('"')) {
            int p = 0;
            QString value;
            if (!ParseQuoted(rest, p, &value) || p != rest.size()) return fail(no, "bad string");
            hive.Set(current, name, REG_SZ, value.toUtf8() + QByteArray(1, '\0'));
        } else if (rest.startsWith("dword:", Qt::CaseInsensitive)) {
            const QString digits = rest.mid(6);
            bool ok = false;
            const uint d = digits.toUInt(&ok, 16);
            if (!ok || digits.size() != 8) return fail(no, "bad dword");
            const std::uint32_t v = d;
            hive.Set(current, name, REG_DWORD,
                     QByteArray(reinterpret_cast<const char*>(&v), 4));
        } else if (rest.startsWith("hex", Qt::CaseInsensitive)) {
            std::uint32_t type = REG_BINARY;
            QString list;
            if (rest.startsWith("hex:", Qt::CaseInsensitive)) {
                list = rest.mid(4);
            } else if (rest.startsWith("hex(", Qt::CaseInsensitive)) {
                const int close = rest.indexOf(')');
                bool ok = false;
                type = rest.mid(4, close - 4).toUInt(&ok, 16);
                if (close < 0 || !ok || close + 1 >= rest.size() || rest[close + 1] != ':')
                    return fail(no, "bad hex type");
                list = rest.mid(close + 2);
            } else {
                return fail(no, "bad hex value");
            }
            QByteArray data;
            if (!ParseHexBytes(list, &data)) return fail(no, "bad hex bytes");
            hive.Set(current, name, type, data);
        } else {
            return fail(no, "unknown value type");
        }
    }
    if (!header) return fail(0, "missing REGEDIT4 header");
    return hive;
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
    handles_[*result] = key->path;
    return ERROR_SUCCESS;
}

long MemoryRegistry::CreateKey(HKEY root, const QString& subkey, HKEY* result) {
    *result = 0;
    const QString path = Hive::KeyPath(root, subkey);
    if (path.isEmpty()) return ERROR_INVALID_HANDLE;
    Refresh();
    if (!hive_.Find(path)) {
        const long rc = Commit([&path](Hive& h) { h.Create(path); });
        if (rc != ERROR_SUCCESS) return rc;
    }
    *result = next_++;
    handles_[*result] = path;
    return ERROR_SUCCESS;
}

long MemoryRegistry::QueryValue(HKEY key, const QString& name, std::uint32_t* type, char* data,
                                std::uint32_t* size) {
    if (type) *type = REG_NONE;
    auto h = handles_.find(key);
    if (h == handles_.end()) return ERROR_INVALID_HANDLE;
    Refresh();
    const HiveValue* v = hive_.Value(h->second, name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    const auto needed = static_cast<std::uint32_t>(v->data.size());
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_HANDLE;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, v->data.constData(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

long MemoryRegistry::SetValue(HKEY key, const QString& name, std::uint32_t type,
                              const QByteArray& data) {
    auto h = handles_.find(key);
    if (h == handles_.end()) return ERROR_INVALID_HANDLE;
    const QString path = h->second;
    return Commit([&](Hive& hive) { hive.Set(path, name, type, data); });
}

long MemoryRegistry::CloseKey(HKEY key) {
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace zem
