// The hive: REGEDIT4 text both ways, and the hive file under crashes,
// garbage, other processes and folders it may not write.
#include "core/basRegistry.h"
#include "platform/linux/FileRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <cstring>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zem::test {
namespace {

// Checks how registry text is parsed and written back, then how a hive kept in one file behaves
// when people edit it, other processes write it, writers die, or the file or its folder cannot be
// used. The first tests work on text in memory. The rest share a fixture with a temporary folder:
// they put bytes straight on disk, read and write through a FileRegistry, then compare the bytes
// or ask a fresh FileRegistry, which knows only what was saved. Forked children play the other
// processes and end by _exit or a kill, so they never tear down the parent's test objects.
const QString kKey = "HKEY_LOCAL_MACHINE\\Software\\Zembrel";

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Lists what was moved aside, by the pattern of its name. QDir::System is needed because Qt counts
// pipes and sockets as system entries, which AllEntries alone leaves out.
QStringList Aside(const QString& dir) {
    return QDir(dir).entryList({"registry.reg.unreadable-*"},
                               QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A DWORD's four bytes go least significant first on any host.
TEST(DwordData, FourBytesLeastSignificantFirst) {
    // 0xA000000F and 0xFFFFFFF9 have bytes above 0x7F, which are negative where char is signed;
    // widening such a byte without masking would fill the bits above it. 0xb01 shows the order: 01
    // first, then 0b.
    const struct {
        std::uint32_t value;
        QByteArray bytes;
    } cases[] = {{0, QByteArray(4, '\0')},
                 {0xb01, QByteArray("\x01\x0b\x00\x00", 4)},
                 {0xA000000F, QByteArray("\x0F\x00\x00\xA0", 4)},
                 {0xFFFFFFF9, QByteArray("\xF9\xFF\xFF\xFF", 4)}};
    for (const auto& c : cases) {
        EXPECT_EQ(DwordBytes(c.value), c.bytes) << c.value;
        EXPECT_EQ(DwordValue(c.bytes.constData()), c.value) << c.value;
    }
}

TEST(Regedit4, RoundTripsEveryKindOfValue) {
    Hive h;
    h.Set(kKey, "Position", REG_DWORD, QByteArray("\x01\x0b\x00\x00", 4));
    h.Set(kKey, "Path", REG_SZ, QByteArray("C:\\WINDOWS \"quoted\"") + '\0');
    h.Set(kKey, "Ünïcode", REG_SZ, QString("Straße").toUtf8() + '\0');
    h.Set(kKey, "", REG_SZ, QByteArray("default") + '\0');
    // A NUL inside and none at the end: quoted text can carry neither, so this one has to be
    // written as hex(1), as the last check expects.
    h.Set(kKey, "Trailing", REG_SZ, QByteArray("a\0bc", 4));
    h.Set(kKey, "Lines", REG_SZ, QByteArray("a\nb") + '\0');
    h.Set(kKey, "Latin1", REG_SZ, QByteArray("\xe9\xe8") + '\0');
    h.Set(kKey, "Bin", REG_BINARY, QByteArray(200, '\x7f'));
    h.Set(kKey, "Exp", REG_EXPAND_SZ, QByteArray("%HOME%") + '\0');
    h.Set(kKey, "Empty", REG_BINARY, QByteArray());
    // One byte is too short for the dword form, yet type and length must both survive.
    h.Set(kKey, "Odd", REG_DWORD, QByteArray("\x01", 1));
    h.Set(kKey, "Bom", REG_SZ, QByteArray("\xEF\xBB\xBFx") + '\0');  // found by the fuzzer
    // Keys without values must survive too, and the two spellings of the parent name one key,
    // since names ignore case.
    h.Create("hkey_current_user\\Empty\\Key");
    h.Create("HKEY_CURRENT_USER\\EMPTY\\Other");
    const QByteArray text = h.Serialize();
    QString error;
    const auto back = Hive::Parse(text, &error);
    ASSERT_TRUE(back.has_value()) << error.toStdString() << "\n" << text.constData();
    EXPECT_TRUE(*back == h) << text.constData();
    // The round trip would also pass with a private notation that Serialize and Parse share, so
    // the written form is pinned as well: 0xb01 as eight digits, the default value as @, backslash
    // and quote escaped.
    EXPECT_TRUE(text.contains("\"Position\"=dword:00000b01"));
    EXPECT_TRUE(text.contains("@=\"default\""));
    EXPECT_TRUE(text.contains("\"Path\"=\"C:\\\\WINDOWS \\\"quoted\\\"\""));
    EXPECT_TRUE(text.contains("\"Trailing\"=hex(1):61,00,62,63"));
}

TEST(Regedit4, AcceptsWhatAnEditorWrites) {
    // A byte order mark, CRLF line ends, a comment and a hex value continued on an indented line
    // after a backslash must all be accepted; the three bytes are joined into one value.
    const auto ok = Hive::Parse("\xEF\xBB\xBFREGEDIT4\r\n\r\n; a comment\r\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n"
                                "\"A\"=hex:01,02,\\\r\n  03\r\n\"B\"=\"x\"\r\n");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->Value(kKey, "a")->data, QByteArray("\x01\x02\x03", 3));  // names ignore case
    EXPECT_EQ(ok->Value(kKey, "B")->data, QByteArray("x") + '\0');
}

TEST(Regedit4, AParentKeyExistsBesideKeysThatSortBetween) {
    // "Software Old" and "Software-Old" sort between "Software" and
    // "Software\\...".
    const auto doc = HiveDocument::Parse("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software Old]\n"
                                         "[HKEY_LOCAL_MACHINE\\Software-Old]\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n");
    // A blank (0x20) and a hyphen (0x2D) sort before the backslash (0x5C), so the key that sorts
    // right after "Software" is not one of its children; a lookup that tried only that neighbour
    // would miss the parent.
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->HasKey("HKEY_LOCAL_MACHINE\\Software"));
    EXPECT_TRUE(doc->HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\zembrel"));
    EXPECT_TRUE(doc->HasKey("HKEY_LOCAL_MACHINE"));
    // A match has to end at a backslash or at the end of the name: "Soft" begins the text of a key
    // but names none.
    EXPECT_FALSE(doc->HasKey("HKEY_LOCAL_MACHINE\\Soft"));
    EXPECT_FALSE(doc->HasKey("HKEY_CURRENT_USER"));
}

TEST(Regedit4, RefusesOnlyWhatIsNotARegistryFile) {
    // Arrays with a NUL inside are given their length, since a plain literal ends at its first
    // NUL. The "4" has its own literal because \04 would be read as one octal escape; nine
    // characters of two bytes make 18.
    const QByteArray notRegistry[] = {
        "",
        "garbage",
        QByteArray("\x00\x01\x02", 3),
        "; only a comment\n",
        "REGEDIT 4\n[HKEY_LOCAL_MACHINE\\X]\n",
        "[HKEY_LOCAL_MACHINE\\X]\n\"A\"=dword:00000001\nREGEDIT4\n",  // header not first
        QByteArray("R\0E\0G\0E\0D\0I\0T\0" "4\0\n\0", 18),             // UTF-16 without its mark
    };
    for (const QByteArray& b : notRegistry) {
        QString error;
        EXPECT_FALSE(HiveDocument::Parse(b, &error).has_value()) << b.toHex(' ').constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Regedit4, SkipsEachLineItCannotReadAndReadsTheRest) {
    const QByteArray text =
        "REGEDIT4\n"                          // 1
        "\"Z\"=dword:00000001\n"              // 2 outside a key
        "[HKEY_LOCAL_MACHINE\\X]\n"           // 3
        "\"A\"=dword:000000001\n"             // 4 nine digits
        "\"B\"=hex:zz\n"                      // 5
        "\"C\"=\"unterminated\n"              // 6
        "\"D\"=what\n"                        // 7
        "\"E\"=hex(:01\n"                     // 8
        "\"F\"=-\n"                           // 9 deletion
        "\"G\"=\"x\" trailing\n"              // 10
        "garbage\n"                           // 11
        "\"ok1\"=dword:1 ; short form\n"      // 12
        "[-HKEY_LOCAL_MACHINE\\Y]\n"          // 13 deletion
        "\"H\"=\"under a deleted key\"\n"     // 14
        "[HKEY_NOWHERE\\X]\n"                 // 15
        "[HKEY_LOCAL_MACHINE\\X\n"            // 16
        "[HKEY_LOCAL_MACHINE\\x]\n"           // 17 the same key again
        "\xff\xfe\n"                          // 18 (and the file is Windows-1252)
        "\"ok2\"=\"\xe9t\xe9\"\n"             // 19
        "\"ok3\"  =  hex(2):41,\\\n"          // 20
        "   42 , 00\n";                       // 21
    const auto doc = HiveDocument::Parse(text);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->Coding(), HiveDocument::Encoding::Windows1252);
    std::vector<int> lines;
    for (const auto& s : doc->Skipped()) lines.push_back(s.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18}));
    const QString x = "HKEY_LOCAL_MACHINE\\X";
    ASSERT_NE(doc->Value(x, "ok1"), nullptr);
    EXPECT_EQ(doc->Value(x, "ok1")->data, QByteArray("\x01\0\0\0", 4));
    ASSERT_NE(doc->Value(x, "ok2"), nullptr);
    EXPECT_EQ(doc->Value(x, "ok2")->data, QString("été").toUtf8() + '\0');
    ASSERT_NE(doc->Value(x, "ok3"), nullptr);
    EXPECT_EQ(doc->Value(x, "ok3")->type, REG_EXPAND_SZ);
    EXPECT_EQ(doc->Value(x, "ok3")->data, QByteArray("AB\0", 3));
    for (const char* skipped : {"A", "B", "C", "D", "E", "F", "G", "H", "Z"})
        EXPECT_EQ(doc->Value(x, skipped), nullptr) << skipped;
    EXPECT_FALSE(doc->HasKey("HKEY_LOCAL_MACHINE\\Y"));
    EXPECT_TRUE(doc->HasKey("HKEY_LOCAL_MACHINE"));  // the parent of a key
}

// A Windows-1252 file whose one byte that is not UTF-8 goes with an edit:
// read again, it would be UTF-8 and "Ã©" elsewhere would turn into "é".
// The file becomes UTF-8 as a whole instead, and every value keeps its text.
TEST(HiveDocumentEdits, AnEditThatWouldChangeTheFilesEncodingWritesItInUtf8) {
    const QByteArray text =
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X]\n"
        "\"a\"=\"\xc3\xa9\"\n"    // "Ã©" in Windows-1252, "é" as UTF-8
        "\"b\"=\"J\xfcrgen\"\n";    // the byte that makes the file Windows-1252
    const auto doc = HiveDocument::Parse(text);
    ASSERT_TRUE(doc.has_value());
    ASSERT_EQ(doc->Coding(), HiveDocument::Encoding::Windows1252);
    const QString x = "HKEY_LOCAL_MACHINE\\X";
    // A copy, to compare with the value in the rewritten file. Read as Windows-1252, C3 A9 is the
    // two characters Ã and ©, which in UTF-8 take four bytes: C3 83 and C2 A9.
    const HiveValue a = *doc->Value(x, "a");
    EXPECT_EQ(a.data, QString::fromUtf8("\xc3\x83\xc2\xa9").toUtf8() + '\0');
    HiveDocument::Edit edit;
    // WithValue leaves doc as it was and returns the new file's bytes, so the second edit below
    // starts from the same text, with the byte FC still in it.
    const auto bytes = doc->WithValue(x, "b", REG_SZ, QByteArray("Juergen") + '\0', &edit);
    ASSERT_TRUE(bytes.has_value());
    const auto again = HiveDocument::Parse(*bytes);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->Coding(), HiveDocument::Encoding::Utf8);
    EXPECT_EQ(*again->Value(x, "a"), a);
    EXPECT_EQ(again->Value(x, "b")->data, QByteArray("Juergen") + '\0');
    EXPECT_EQ(edit.at, 0);  // the whole file was written
    // An edit that leaves a byte of Windows-1252 changes that line alone.
    const auto kept = doc->WithValue(x, "c", REG_DWORD, QByteArray(4, '\0'), &edit);
    ASSERT_TRUE(kept.has_value());
    // The new value goes after the last line of the key, which is also the end of the file, so all
    // bytes before it must be unchanged.
    EXPECT_TRUE(kept->startsWith(text));
}

// Fixture for the file tests. folder and path are built from dir, so they must stay declared after
// it. Neither exists at first, so a test starts with no hive unless it writes one. note collects
// the messages of the registries it is given to; those made without it leave problems unchanged.
class HiveFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + "/zembrel";
    QString path = folder + "/registry.reg";
    QStringList problems;
    std::function<void(const QString&)> note = [this](const QString& p) { problems << p; };

    // Returns nothing, so a failed write shows only in a later Get, in problems or in LastFailure.
    static void Put(Registry& r, const QString& name, const RegValue& v) {
        SetRegistryValue(r, HKEY_LOCAL_MACHINE, kSettingsKey, name, v);
    }
    static SettingValue Get(Registry& r, const QString& name) {
        return GetRegistryValue(r, HKEY_LOCAL_MACHINE, kSettingsKey, name);
    }
};

// Bytes shown with their escapes, for failure messages.
std::string Show(const QByteArray& b) {
    std::string out;
    for (char c : b) {
        // Without the cast a byte such as FC could be negative, and %02x would print it as
        // fffffffc; as unsigned it gives \xfc.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') out += "\\n\n";
        else if (c == '\r') out += "\\r";
        else if (u < 0x20 || u >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else out += c;
    }
    return out;
}

// Puts the mark FF FE in front and writes each code unit low byte first: Р, U+0420, becomes 20 04.
QByteArray Utf16Le(const QString& text) {
    QByteArray out("\xFF\xFE");
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

const QString kExitKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\RUNDLL32.EXE USER.EXE,exitwindows";

TEST_F(HiveFile, AHandEditedFileIsReadAndKeptLineForLine) {
    // An empty value means that the name must read as nothing, either because it is absent or
    // because its line or type is not understood.
    struct Read {
        QString subkey, name;
        SettingValue value;
    };
    struct Case {
        const char* what;
        QByteArray before;
        std::vector<Read> reads;
        std::vector<int> skipped;  // line numbers reported
        QString name;              // the one value written
        RegValue value;
        QByteArray after;          // the whole file after that write
        // Set only for the hex value: a read as a setting gives nothing for it, so its four bytes
        // are checked in the parsed document.
        QByteArray rawName = {}, raw = {};
    } cases[] = {
        {"a typo line",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000bb9\n"
         "\"StartEasy\"=dwrod:1\n\"Autorun\"=dword:00000001\n\n"
         "[HKEY_LOCAL_MACHINE\\" + kExitKey.toUtf8() + "]\n@=\"/bin/true\"\n",
         {{kSettingsKey, "Position", 3001}, {kSettingsKey, "StartEasy", {}},
          {kSettingsKey, "Autorun", 1}, {kExitKey, "", QString("/bin/true")}},
         {5}, "StartEasy", 1,
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000bb9\n"
         "\"StartEasy\"=dwrod:1\n\"Autorun\"=dword:00000001\n\"StartEasy\"=dword:00000001\n\n"
         "[HKEY_LOCAL_MACHINE\\" + kExitKey.toUtf8() + "]\n@=\"/bin/true\"\n"},
        {"comment lines",
         "; exported by hand\nREGEDIT4\n; the shell's own key\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n; where the bar sits\n"
         "\"Position\"=dword:00000000 ; at the top\n\"StartEasy\"=dword:00000002\n"
         "; end of the key\n\n[HKEY_CURRENT_USER\\Other]\n\"X\"=\"y\"\n",
         {{kSettingsKey, "Position", 0}, {kSettingsKey, "StartEasy", 2}},
         {}, "DesktopPath", QString("C:\\WINDOWS\\Desktop"),
         "; exported by hand\nREGEDIT4\n; the shell's own key\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n; where the bar sits\n"
         "\"Position\"=dword:00000000 ; at the top\n\"StartEasy\"=dword:00000002\n"
         "\"DesktopPath\"=\"C:\\\\WINDOWS\\\\Desktop\"\n"
         "; end of the key\n\n[HKEY_CURRENT_USER\\Other]\n\"X\"=\"y\"\n"},
        {"CRLF line ends",
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n\"Position\"=dword:00000000\r\n"
         "\"Autorun\"=dword:00000000\r\n",
         {{kSettingsKey, "Position", 0}},
         {}, "Position", 3001,
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n\"Position\"=dword:00000bb9\r\n"
         "\"Autorun\"=dword:00000000\r\n"},
        {"Windows-1252 text",
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n"
         "\"DesktopPath\"=\"C:\\\\Dokumente und Einstellungen\\\\J\xfcrgen\\\\Desktop\"\r\n",
         {{kSettingsKey, "DesktopPath", QString("C:\\Dokumente und Einstellungen\\Jürgen\\Desktop")}},
         {}, "StartMenuPath", QString("C:\\Dokumente und Einstellungen\\Jürgen\\Startmenü\\Programme"),
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n"
         "\"DesktopPath\"=\"C:\\\\Dokumente und Einstellungen\\\\J\xfcrgen\\\\Desktop\"\r\n"
         "\"StartMenuPath\"=\"C:\\\\Dokumente und Einstellungen\\\\J\xfcrgen\\\\Startmen\xfc"
         "\\\\Programme\"\r\n"},
        {"UTF-16 with its byte order mark",
         Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n\"Position\"=dword:00000bb9\r\n"
                 "\"DesktopPath\"=\"C:\\\\Users\\\\Jürgen\\\\Рабочий стол\"\r\n"),
         {{kSettingsKey, "Position", 3001},
          {kSettingsKey, "DesktopPath", QString("C:\\Users\\Jürgen\\Рабочий стол")}},
         {}, "Position", 0,
         Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n\"Position\"=dword:00000000\r\n"
                 "\"DesktopPath\"=\"C:\\\\Users\\\\Jürgen\\\\Рабочий стол\"\r\n")},
        {"version 5 header",
         "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"
         "\"StartEasy\"=dword:00000001\n",
         {{kSettingsKey, "StartEasy", 1}},
         {}, "StartEasy", 2,
         "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"
         "\"StartEasy\"=dword:00000002\n"},
        {"blanks around =",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\" = dword:00000bb9\n"
         "\"DesktopPath\"\t=  \"/home/me\"\n",
         {{kSettingsKey, "Position", 3001}, {kSettingsKey, "DesktopPath", QString("/home/me")}},
         {}, "Position", 0,
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000000\n"
         "\"DesktopPath\"\t=  \"/home/me\"\n"},
        {"a hex value over two lines",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Data\"=hex:01,02,\\\n  03,04\n"
         "\"Position\"=dword:00000001\n",
         {{kSettingsKey, "Position", 1}, {kSettingsKey, "Data", {}}},
         {}, "Data", 5,
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Data\"=dword:00000005\n"
         "\"Position\"=dword:00000001\n",
         "Data", QByteArray("\x01\x02\x03\x04", 4)},
        {"no line end at the end, no key of the shell",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n\"X\"=\"y\"",
         {{kSettingsKey, "Position", {}}},
         {}, "Position", 0,
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n\"X\"=\"y\"\n\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        const QString p = d.path() + "/zembrel/registry.reg";
        WriteFile(p, c.before);
        QStringList seen;
        FileRegistry reg(p, [&seen](const QString& m) { seen << m; });
        for (const Read& r : c.reads)
            EXPECT_EQ(GetRegistryValue(reg, HKEY_LOCAL_MACHINE, r.subkey, r.name), r.value)
                << r.name.toStdString() << " = "
                << GetRegistryValue(reg, HKEY_LOCAL_MACHINE, r.subkey, r.name).Text().toStdString();
        if (!c.rawName.isEmpty()) {
            const auto doc = HiveDocument::Parse(ReadFile(p));
            ASSERT_TRUE(doc.has_value());
            ASSERT_NE(doc->Value(kKey, c.rawName), nullptr);
            EXPECT_EQ(doc->Value(kKey, c.rawName)->data, c.raw);
        }
        if (c.skipped.empty()) {
            EXPECT_TRUE(seen.isEmpty()) << seen.join("\n").toStdString();
        } else {
            // All unreadable lines of one file come in a single message, each as path, colon, line
            // number, colon.
            ASSERT_EQ(seen.size(), 1);
            for (int line : c.skipped)
                EXPECT_TRUE(seen[0].contains(p + ":" + QString::number(line) + ":"))
                    << seen[0].toStdString();
        }

        SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, c.name, c.value);
        const QByteArray after = ReadFile(p);
        EXPECT_TRUE(after == c.after) << "got:\n" << Show(after) << "\nwanted:\n" << Show(c.after);
        // A second registry has nothing in memory, so it proves what is in the file.
        FileRegistry fresh(p);
        const SettingValue written = c.value.Number() ? SettingValue(int(*c.value.Number()))
                                                      : SettingValue(*c.value.Text());
        EXPECT_EQ(Get(fresh, c.name), written);
        EXPECT_TRUE(Aside(d.path() + "/zembrel").isEmpty());
        EXPECT_EQ(seen.size(), c.skipped.empty() ? 0 : 1);  // still reported once
    }
}

TEST_F(HiveFile, AFileWithoutItsOwnersWriteBitIsReadAndNeverWritten) {
    const QByteArray text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"
                            "\"Position\"=dword:00000bb9\n";
    WriteFile(path, text);
    ::chmod(QFile::encodeName(path).constData(), 0400);
    // The folder stays writable, so a new file could still be put in the place of this one; the
    // owner's missing write bit alone has to hold the registry back, also when the test runs as
    // root.
    FileRegistry reg(path, note);
    EXPECT_EQ(Get(reg, "Position"), SettingValue(3001));
    Put(reg, "Position", 0);        // silently not stored, as in a read-only folder
    Put(reg, "StartEasy", 1);
    EXPECT_EQ(Get(reg, "Position"), SettingValue(3001));
    EXPECT_TRUE(Get(reg, "StartEasy").IsEmptyText());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("read-only")) << problems[0].toStdString();
    EXPECT_EQ(ReadFile(path), text);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
    EXPECT_EQ(QDir(folder).entryList({".registry.reg.tmp-*"}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(HiveFile, AnExistingFileKeepsItsMode) {
    WriteFile(path, "REGEDIT4\n");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // A new hive gets 0600, so 0640 can only be there afterwards if the write kept the mode of the
    // old file.
    FileRegistry reg(path);
    Put(reg, "Position", 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Get(reg, "Position"), SettingValue(1));
}

// Sets a file's modification time well in the past, so that its identity
// alone tells whether it changed.
void Age(const QString& p) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0);
}

TEST_F(HiveFile, ReadsTheContentsOnlyWhenTheFileChanged) {
    WriteFile(path, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"
                    "\"Position\"=dword:00000001\n");
    Age(path);
    FileRegistry reg(path);
    EXPECT_EQ(Get(reg, "Position"), SettingValue(1));
    // The first read loads the file; the next 51, one of them for a name that is not there, must
    // be answered without loading it again.
    EXPECT_EQ(reg.ContentReads(), 1u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Get(reg, "Position"), SettingValue(1));
    EXPECT_TRUE(Get(reg, "Missing").IsEmptyText());
    EXPECT_EQ(reg.ContentReads(), 1u);

    // An editor rewrites the file in place, same size: seen at the next read.
    {
        // The text keeps its length and the file its inode, so neither size nor identity gives the
        // change away. The inner scope closes f, and so flushes it, before the next read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray t = f.readAll();
        t.replace("00000001", "00000002");
        f.seek(0);
        f.write(t);
    }
    EXPECT_EQ(Get(reg, "Position"), SettingValue(2));

    // Another process writes between two reads: seen at the next one.
    const pid_t child = fork();
    if (child == 0) {
        FileRegistry other(path);
        Put(other, "Position", 3);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(Get(reg, "Position"), SettingValue(3));
    Age(path);
    // Age also changes the file's status time, so one more load may happen here; the count is
    // taken after it.
    EXPECT_EQ(Get(reg, "Position"), SettingValue(3));
    const auto reads = reg.ContentReads();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Get(reg, "Position"), SettingValue(3));
    EXPECT_EQ(reg.ContentReads(), reads);

    // Its own write needs no read afterwards.
    Put(reg, "StartEasy", 1);
    EXPECT_EQ(Get(reg, "StartEasy"), SettingValue(1));
    EXPECT_EQ(Get(reg, "Position"), SettingValue(3));
    // Neither the write nor the two reads after it may load the file, which holds only if the
    // registry keeps in step with what it just saved.
    EXPECT_EQ(reg.ContentReads(), reads);
}

TEST_F(HiveFile, TwoProcessesWritingAtOnceLoseNothing) {
    WriteFile(path, "REGEDIT4\n");
    // Each write has to carry over the rest of the file, so without a lock one process could put
    // back a state that lacks the other's latest value. 2 × 300 values under different names make
    // each lost write show as a missing one.
    constexpr int kValues = 300;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        if (writers[w] == 0) {
            // Opened after the fork, so each writer has descriptors of its own; a flock shared
            // through an inherited descriptor would not keep the two apart.
            FileRegistry reg(path);
            for (int i = 0; i < kValues; ++i)
                Put(reg, QString("W%1-%2").arg(w).arg(i), QString("value %1").arg(i));
            _exit(0);
        }
    }
    for (pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    FileRegistry reg(path);
    int missing = 0;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kValues; ++i)
            if (!(Get(reg, QString("W%1-%2").arg(w).arg(i)) == SettingValue(QString("value %1").arg(i))))
                ++missing;
    EXPECT_EQ(missing, 0);
}

TEST_F(HiveFile, IsPrivateAndSeenAtOnceByOtherProcesses) {
    FileRegistry a(path), b(path);
    Put(a, "Position", 3001);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Get(b, "Position"), SettingValue(3001));

    // Another process writes; the next read here sees it, and a write here
    // keeps what the other process wrote.
    const pid_t child = fork();
    if (child == 0) {
        FileRegistry c(path);
        Put(c, "StartEasy", 2);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(Get(a, "StartEasy"), SettingValue(2));
    // b last read before the child wrote, so it has to take in StartEasy before it saves, or its
    // write would drop it.
    Put(b, "Autorun", 1);
    FileRegistry fresh(path);
    EXPECT_EQ(Get(fresh, "Position"), SettingValue(3001));
    EXPECT_EQ(Get(fresh, "StartEasy"), SettingValue(2));
    EXPECT_EQ(Get(fresh, "Autorun"), SettingValue(1));
}

TEST_F(HiveFile, AKilledWriterNeverLeavesATruncatedHive) {
    {
        // Position exists before the first round, so a child killed before it writes anything
        // still leaves a hive that passes.
        FileRegistry seed(path);
        Put(seed, "Position", 0);
    }
    auto* rng = QRandomGenerator::global();
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            FileRegistry w(path);
            // The loop has no end of its own: only the kill stops it, after 1 to just under 26 ms,
            // so it can strike at a different point of a write each round.
            for (int i = 0;; ++i) {
                Put(w, "Position", i);
                // Lengths run from 1 to 300 and start again, so the file grows and shrinks: i =
                // 299 writes 300 letters n, i = 300 a single o. Writing over the old file in place
                // could then leave a cut or mixed text when killed.
                Put(w, "DesktopPath", QString(1 + (i % 300), QChar('a' + i % 26)));
            }
        }
        ::usleep(1000 + rng->bounded(25000));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        QString error;
        const auto hive = Hive::Parse(ReadFile(path), &error);
        ASSERT_TRUE(hive.has_value()) << "round " << round << ": " << error.toStdString();
        ASSERT_NE(hive->Value(kKey, "Position"), nullptr) << "round " << round;
    }
    // A later write clears temporary files the killed writers left.
    FileRegistry after(path);
    Put(after, "Position", -1);  // a value no killed writer wrote, so it is written
    EXPECT_EQ(QDir(folder).entryList({".registry.reg.tmp-*"}, QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(HiveFile, AnUnreadableHiveIsKeptAsideAndReportedOnce) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        QByteArray original;
    } cases[] = {
        {"garbage", [](const QString& p) { WriteFile(p, QByteArray("\x13\x37 not a hive \xff", 15)); },
         QByteArray("\x13\x37 not a hive \xff", 15)},
        {"text without a header",
         [](const QString& p) { WriteFile(p, "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000001\n"); },
         QByteArray("[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000001\n")},
        {"directory",
         [](const QString& p) {
             QDir().mkpath(p);
             WriteFile(p + "/inside", "kept");
         },
         QByteArray()},
        // Never opened: a read would wait for a writer that never comes.
        {"named pipe",
         [](const QString& p) {
             QDir().mkpath(QFileInfo(p).absolutePath());
             ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
         },
         QByteArray()},
        {"socket",
         [](const QString& p) {
             QDir().mkpath(QFileInfo(p).absolutePath());
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(p);
             // The name has to be shorter than sun_path, so that the zeros of addr{} still end it
             // after the memcpy.
             ASSERT_LT(size_t(name.size()), sizeof addr.sun_path);
             std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
         },
         QByteArray()},
    };
    // A read that waits would hang the test: it is ended instead.
    ::alarm(20);
    // The 20 seconds cover all five cases together; alarm(0) after the loop calls the signal off,
    // or it could end the process during a later test.
    for (const Case& c : cases) {
        QTemporaryDir d;
        const QString p = d.path() + "/zembrel/registry.reg";
        c.make(p);
        QStringList seen;
        FileRegistry reg(p, [&seen](const QString& m) { seen << m; });
        EXPECT_TRUE(Get(reg, "Position").IsEmptyText()) << c.what;
        EXPECT_TRUE(Get(reg, "StartEasy").IsEmptyText()) << c.what;
        Put(reg, "Position", 0);
        EXPECT_EQ(Get(reg, "Position"), SettingValue(0)) << c.what;
        EXPECT_EQ(seen.size(), 1) << c.what;
        const QStringList aside = Aside(d.path() + "/zembrel");
        ASSERT_EQ(aside.size(), 1) << c.what;
        const QString kept = d.path() + "/zembrel/" + aside[0];
        struct stat st {};
        // lstat looks at the entry itself, and the kind it finds decides what can be compared: a
        // file by its bytes, a directory by the file inside, a pipe or socket only by its type.
        ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &st), 0) << c.what;
        if (S_ISDIR(st.st_mode))
            EXPECT_EQ(ReadFile(kept + "/inside"), QByteArray("kept")) << c.what;
        else if (S_ISREG(st.st_mode))
            EXPECT_EQ(ReadFile(kept), c.original) << c.what;
        else
            EXPECT_TRUE(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) << c.what;
        EXPECT_TRUE(seen[0].contains(kept)) << seen[0].toStdString();
        // The new hive in its place is a file of its own.
        EXPECT_TRUE(QFileInfo(p).isFile()) << c.what;
    }
    ::alarm(0);
}

// Another process holding the lock for good never freezes the shell: the
// write fails after about two seconds, as an unwritable folder does (told
// once), the next writes give up sooner, and reads never wait. Once the
// lock is free, writes go through again.
TEST_F(HiveFile, ALockHeldByAnotherProcessFailsTheWriteWithinTheBound) {
    FileRegistry reg(path, note);
    Put(reg, "Position", 3001);
    // held tells the parent that the child has the lock, release tells the child to let go;
    // without the first, the timing could start before the lock is taken.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        // A descriptor of its own, opened after the fork: flock belongs to the open file
        // description, so one shared with the parent would not shut the parent out.
        const int fd = ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(2);
        if (::write(held[1], "x", 1) != 1) _exit(3);
        char c;
        (void)::read(release[0], &c, 1);  // until told, or the test ends
        _exit(0);
    }
    char c;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    // The monotonic clock does not jump when the time is set. The difference of nanoseconds may be
    // negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200 ms.
    auto elapsedMs = [](const std::function<void()>& fn) {
        timespec a{}, b{};
        ::clock_gettime(CLOCK_MONOTONIC, &a);
        fn();
        ::clock_gettime(CLOCK_MONOTONIC, &b);
        return (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
    };
    HKEY key = 0;
    ASSERT_EQ(reg.OpenKey(HKEY_LOCAL_MACHINE, kSettingsKey, &key), ERROR_SUCCESS);
    long rc = ERROR_SUCCESS;
    const auto first = elapsedMs(
        [&] { rc = reg.SetValue(key, "StartEasy", REG_DWORD, QByteArray("\x01\0\0\0", 4)); });
    EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
    // About two seconds, with room for a slow machine: below 1900 ms the write gave up early, from
    // 3000 ms on it held the caller too long.
    EXPECT_GE(first, 1900);
    EXPECT_LT(first, 3000);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("another program holds " + path + ".lock"))
        << problems[0].toStdString();
    EXPECT_TRUE(reg.LastFailure().contains("another program holds")) << reg.LastFailure().toStdString();
    // After one timeout the next write may not wait the full time again, or a series of settings
    // would add up two seconds each.
    const auto second = elapsedMs([&] { Put(reg, "StartEasy", 2); });
    EXPECT_LT(second, 500);
    const auto read = elapsedMs([&] { EXPECT_EQ(Get(reg, "Position"), SettingValue(3001)); });
    EXPECT_LT(read, 100);
    EXPECT_TRUE(Get(reg, "StartEasy").IsEmptyText());
    reg.CloseKey(key);

    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Put(reg, "StartEasy", 1);
    FileRegistry fresh(path);
    EXPECT_EQ(Get(fresh, "StartEasy"), SettingValue(1));
    // Neither the second failure nor the recovery adds a message.
    EXPECT_EQ(problems.size(), 1);
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

// The writes of a batch are seen at once by this process and reach the file
// in one commit at the end of the event-loop turn; a writer in another
// process waits for that commit and loses nothing.
TEST_F(HiveFile, ABatchIsOneCommitAtTheEndOfTheTurnAndAnotherWriterWaitsForIt) {
    FileRegistry reg(path);
    Put(reg, "Position", 3001);
    const QByteArray before = ReadFile(path);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Forked before the batch, so the child knows nothing of its pending values. It opens its own
    // registry once told, and exit code 0 means it found StartEasy after its own write, so the
    // batch was saved and not overwritten.
    const pid_t child = fork();
    if (child == 0) {
        char c;
        if (::read(go[0], &c, 1) != 1) _exit(2);
        FileRegistry other(path);
        Put(other, "Other", 7);
        _exit(Get(other, "StartEasy") == SettingValue(1) ? 0 : 3);
    }
    reg.BeginBatch();
    Put(reg, "StartEasy", 1);
    Put(reg, "Position", 0);
    EXPECT_EQ(Get(reg, "StartEasy"), SettingValue(1));
    EXPECT_EQ(Get(reg, "Position"), SettingValue(0));
    // Lets the other writer start while the batch is still open, so that its write meets the
    // pending one.
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    reg.EndBatch();
    EXPECT_EQ(ReadFile(path), before);  // not before the end of the turn
    ::usleep(200'000);
    // WNOHANG returns 0 while the child still runs. 200 ms is ample for a write that nothing holds
    // up, and well below the two seconds after which a writer gives up.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);  // the other writer still waits
    // The commit runs from the event loop, so nothing is saved until this call; only then can the
    // child get its turn.
    QCoreApplication::processEvents();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    FileRegistry fresh(path);
    EXPECT_EQ(Get(fresh, "StartEasy"), SettingValue(1));
    EXPECT_EQ(Get(fresh, "Position"), SettingValue(0));
    EXPECT_EQ(Get(fresh, "Other"), SettingValue(7));
}

// A write that comes after a batch but before its commit commits it first,
// so each failure is reported where it happens; a commit that fails keeps
// nothing of the batch, on disk or in memory.
TEST_F(HiveFile, ABatchCommitsBeforeTheNextWriteAndAFailedOneKeepsNothing) {
    FileRegistry reg(path, note);
    reg.BeginBatch();
    Put(reg, "StartEasy", 1);
    reg.EndBatch();
    Put(reg, "Position", 3001);  // no event loop turn in between
    EXPECT_TRUE(problems.isEmpty());
    {
        FileRegistry fresh(path);
        EXPECT_EQ(Get(fresh, "StartEasy"), SettingValue(1));
        EXPECT_EQ(Get(fresh, "Position"), SettingValue(3001));
    }

    const QByteArray before = ReadFile(path);
    reg.BeginBatch();
    Put(reg, "StartEasy", 0);
    reg.EndBatch();
    // The folder goes away before the commit, and a file takes its place.
    ASSERT_TRUE(QDir().rename(folder, folder + ".kept"));
    // A plain file where the folder was makes each path below it fail, so the commit cannot
    // succeed even for root, whom file modes would not stop.
    WriteFile(folder, "in the way");
    QCoreApplication::processEvents();
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.first().contains("cannot save its settings")) << problems.first().toStdString();
    // Asks only that the refused 0 is gone, not what is read instead, as the file is out of reach
    // at this point.
    EXPECT_FALSE(Get(reg, "StartEasy") == SettingValue(0));
    QFile::remove(folder);
    ASSERT_TRUE(QDir().rename(folder + ".kept", folder));
    EXPECT_EQ(ReadFile(path), before);
}

// Runs body in a child process as an unprivileged user (root ignores file
// modes) and returns its exit code.
int AsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (::geteuid() == 0) {
            // The group goes first, since after setuid the process may no longer change it. Code
            // 99 means the switch failed, 100 that the child did not end normally; body's own
            // codes must stay clear of both and below 256.
            const passwd* pw = ::getpwnam("nobody");
            if (!pw || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) _exit(99);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(HiveFile, AReadOnlyFolderLosesNothingAndIsReportedOnce) {
    {
        FileRegistry seed(path);
        Put(seed, "Position", 3001);
    }
    const QByteArray before = ReadFile(path);
    WriteFile(folder + "/garbage.reg", "garbage");
    // World-readable, nobody's to write.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    ::chmod(QFile::encodeName(path).constData(), 0444);
    ::chmod(QFile::encodeName(folder + "/garbage.reg").constData(), 0444);

    // A failed expectation in the child would not reach the parent's result, so the body returns a
    // number for the step that failed, 1 to 5, and 0 when all held.
    const int rc = AsNobody([&] {
        int messages = 0;
        FileRegistry reg(path, [&](const QString&) { ++messages; });
        if (!(Get(reg, "Position") == SettingValue(3001))) return 1;
        Put(reg, "Position", 1);
        Put(reg, "StartEasy", 1);
        if (messages != 1) return 2;
        // A garbage hive that cannot be moved aside is left alone.
        int messages2 = 0;
        FileRegistry bad(folder + "/garbage.reg", [&](const QString&) { ++messages2; });
        if (!Get(bad, "Position").IsEmptyText()) return 3;
        // Nothing can be saved here, so the value lives only in this object; the last check of the
        // test shows that garbage.reg was not touched.
        Put(bad, "Position", 7);
        if (!(Get(bad, "Position") == SettingValue(7))) return 4;  // kept until the end
        if (messages2 != 1) return 5;
        return 0;
    });
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(ReadFile(folder + "/garbage.reg"), QByteArray("garbage"));
}


// RegEnumKey over the file and over a hive in memory: the direct subkeys,
// as spelled, one for a key known only as a parent, none for a bad handle.
TEST_F(HiveFile, SubKeyNamesListTheDirectSubkeysAsSpelled) {
    // App Paths has no line of its own and exists only as a parent, as does Deep, which must be
    // listed once and without Below. App Pathsx shares the beginning of the name but is a sibling
    // and must not appear.
    const QByteArray text =
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\App Paths\\NOTEPAD.EXE]\n@=\"a\"\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\App Paths\\zemProbe.exe]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\App Paths\\Deep\\Below]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\App Pathsx]\n";
    WriteFile(path, text);
    FileRegistry file(path, note);
    MemoryRegistry memory;
    memory.Data() = *Hive::Parse(text);
    for (Registry* reg : {static_cast<Registry*>(&file), static_cast<Registry*>(&memory)}) {
        HKEY key = 0;
        ASSERT_EQ(reg->OpenKey(HKEY_LOCAL_MACHINE, "software\\app paths", &key), ERROR_SUCCESS);
        QStringList names = reg->SubKeyNames(key);
        // Sorted first, because the order of the subkeys is not part of what is tested.
        names.sort();
        EXPECT_EQ(names, (QStringList{"Deep", "NOTEPAD.EXE", "zemProbe.exe"}));
        reg->CloseKey(key);
        EXPECT_TRUE(reg->SubKeyNames(key).isEmpty()) << "a closed handle";
    }
}

}  // namespace
}  // namespace zem::test
