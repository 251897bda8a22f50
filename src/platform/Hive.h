// A typed registry hive in memory, its REGEDIT4 text form, and a Registry
// over it with Win32 handle semantics. Key and value names match
// case-insensitively and keep the spelling they were created with.
#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace zem {

struct HiveValue {
    QString name;  // as first written; "" is the default value (@)
    std::uint32_t type = REG_NONE;
    QByteArray data;
    bool operator==(const HiveValue& o) const {
        return name == o.name && type == o.type && data == o.data;
    }
};

// RegQueryValueEx's copy of a found value: with data == nullptr only its
// type and size; otherwise the bytes into a buffer of *size bytes, or
// ERROR_MORE_DATA (and the size needed) when the buffer is short.
long CopyValueOut(const HiveValue& value, std::uint32_t* type, char* data, std::uint32_t* size);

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
    // The names of the direct subkeys of a key path, as spelled.
    QStringList SubKeyNames(const QString& path) const;
    bool operator==(const Hive& o) const { return keys_ == o.keys_; }

    // REGEDIT4 text. Parse reads as HiveDocument does and returns nothing
    // (and an error text) when the text is not a registry file.
    QByteArray Serialize() const;
    static std::optional<Hive> Parse(const QByteArray& text, QString* error = nullptr);

private:
    std::map<QString, HiveKey> keys_;  // by lower-case path
};

// A registry file as the user wrote it, read the way the classic registry
// editor imports one, and changed one value at a time without touching the
// rest of it.
//
// Reading:
// - The file is a registry file when its first line that is neither blank
//   nor a comment is "REGEDIT4" or "Windows Registry Editor Version 5.00".
//   Anything else (binary garbage, some other text) is not, and Parse gives
//   nothing.
// - Encoding: a UTF-16 byte order mark means UTF-16 (the version 5 export
//   form); otherwise valid UTF-8 (with or without its mark) is UTF-8, and
//   anything else is Windows-1252, the code page older exports were saved in.
//   Line ends are LF or CRLF.
// - Lines: blank, comment (";"), key ("[path]", a known root), value ("name"
//   or @, "=" with blanks allowed around it, then "text", dword:1-8 hex
//   digits, hex:bytes or hex(type):bytes, optionally followed by a ";"
//   comment). A hex list continues on the next line after a "\". A line
//   that does not parse, deletions ("[-key]", "name"=-) and values under no
//   key or under a skipped key line are skipped and noted with their line
//   number; everything else is read.
// - A key or value given twice: the last value wins, the first spelling of a
//   name is kept. A key exists when it has a key line or is a parent of one.
// - REG_SZ data is held as UTF-8 with its terminating NUL, as the settings
//   store reads and writes it; hex data is held as given.
//
// Writing (WithValue, WithKey) returns the file's bytes with one change:
// the lines of the value written are replaced (its last occurrence), or the
// value is added after the last line of its key, or the key is added at the
// end of the file. Every other byte stays as it was: comments, blank lines,
// order, line-end style (that of the first line), encoding. A text that the
// file's encoding cannot carry is written as hex(1); a name or key path that
// Windows-1252 cannot carry turns the file into UTF-8 (the only edit that
// re-encodes other lines; their text stays the same).
class HiveDocument {
public:
    enum class Encoding { Utf8, Utf8Bom, Windows1252, Utf16LE, Utf16BE };
    struct SkippedLine {
        int line;  // 1-based
        QString why;
    };
    // The bytes an edit replaced: [at, at + removed) became `inserted` bytes,
    // within the key section given (-1: the whole file may have changed).
    struct Edit {
        qsizetype at = 0, removed = 0, inserted = 0;
        int section = -1;
    };

    static std::optional<HiveDocument> Parse(QByteArray bytes, QString* error = nullptr);
    // A new file: the REGEDIT4 header alone, UTF-8 with LF line ends.
    static HiveDocument Empty();

    const QByteArray& Bytes() const { return bytes_; }
    Encoding Coding() const { return coding_; }
    const std::vector<SkippedLine>& Skipped() const { return skipped_; }

    bool HasKey(const QString& path) const;
    const HiveValue* Value(const QString& path, const QString& name) const;
    // Every key and value, in file order.
    Hive ToHive() const;

    // The bytes with the value set (or the key added); nothing when the file
    // already holds exactly that, or cannot hold it (a name with a line break).
    std::optional<QByteArray> WithValue(const QString& path, const QString& name,
                                        std::uint32_t type, const QByteArray& data,
                                        Edit* edit = nullptr) const;
    std::optional<QByteArray> WithKey(const QString& path, Edit* edit = nullptr) const;
    // Takes the bytes one of those edits gave, reading again only the key
    // section it changed (the whole file when it may have changed more).
    // False when the bytes are not a registry file.
    bool Adopt(QByteArray bytes, const Edit& edit);

private:
    struct Section {
        qsizetype begin = 0;    // the key line
        qsizetype end = 0;      // where the next key line (or the file) begins
        qsizetype bodyEnd = 0;  // after the last line that is not blank or a comment
        int line = 0;           // of the key line
    };
    struct KeyRef {
        QByteArray lower;  // normalised path, lower case, UTF-8
        int section;
        bool operator<(const KeyRef& o) const {
            return lower < o.lower || (lower == o.lower && section < o.section);
        }
    };
    struct ValueEntry {
        HiveValue value;
        qsizetype begin = 0, end = 0;  // the lines of its last occurrence
        int section = 0;
    };
    using ValueMap = std::map<QString, ValueEntry>;  // by lower-case name

    const ValueMap* Values(const QByteArray& lowerPath) const;
    std::pair<std::vector<KeyRef>::const_iterator, std::vector<KeyRef>::const_iterator> Sections(
        const QByteArray& lowerPath) const;
    std::optional<QByteArray> Encode(const QByteArray& utf8) const;
    QByteArray LineEnd() const;
    QByteArray KeyStart() const;
    QByteArray Splice(qsizetype at, qsizetype removed, const QByteArray& insert, int section,
                      Edit* edit) const;
    // Reads the lines from pos to `to`, the first numbered lineNo + 1, into
    // the index; the last line's number, -1 when the header is missing.
    int Scan(qsizetype pos, qsizetype to, int lineNo, bool* header, QString* error);
    std::optional<HiveDocument> AsUtf8() const;
    // Whether bytes made from this Windows-1252 document by an edit would
    // read in another encoding (they became valid UTF-8 with bytes above
    // 127), and so mean other characters elsewhere.
    bool ReadsOtherwise(const QByteArray& edited) const;

    QByteArray bytes_;
    Encoding coding_ = Encoding::Utf8;
    qsizetype start_ = 0;  // after the byte order mark
    bool crlf_ = false;
    int lines_ = 0;
    std::vector<SkippedLine> skipped_;
    std::vector<Section> sections_;  // in file order
    std::vector<KeyRef> keys_;       // sorted
    mutable std::map<QByteArray, ValueMap> values_;  // per key, built on first use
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
    QStringList SubKeyNames(HKEY key) override;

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
