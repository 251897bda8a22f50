// The settings store on the real hive file: the read and write rules.
#include "core/basRegistry.h"
#include "fakes/FakePlatform.h"
#include "platform/linux/FileRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

using ::testing::Property;
using ::testing::Throws;

// Checks how settings travel to and from the hive file. Read and Write use the program's own
// functions, while Stored parses the file afresh and WriteFile plants raw text in it, so each
// direction can be checked without trusting the other. Each fixture test has its own temporary
// folder; the failure test uses FakeRegistry instead, and the last two tests work on values and
// texts alone. kKey spells root and path in one string for the parsed hive, where Read and Write
// pass them separately.
const QString kKey = "HKEY_LOCAL_MACHINE\\Software\\Zembrel";

class SettingsStore : public ::testing::Test {
protected:
    // The order of these members matters: path is built from dir and reg from path. Destruction
    // runs backwards, so the registry is gone before the folder is deleted.
    QTemporaryDir dir;
    QString path = dir.path() + "/zembrel/registry.reg";
    FileRegistry reg{path};

    SettingValue Read(const QString& name) {
        return GetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, name);
    }
    void Write(const QString& name, const RegValue& v) {
        SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, name, v);
    }
    // The stored type and bytes, as another process reading the file sees them.
    HiveValue Stored(const QString& name) {
        // EXPECT is used because ASSERT cannot return from a function with a result. When the
        // file, the hive or the value is missing, the caller gets a default HiveValue to compare
        // instead of a null pointer.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        auto hive = Hive::Parse(f.readAll());
        EXPECT_TRUE(hive.has_value());
        const HiveValue* v = hive ? hive->Value(kKey, name) : nullptr;
        return v ? *v : HiveValue{};
    }
    // Each line of body needs its own newline. An ASSERT failing here leaves only this helper, not
    // the test that called it. The file is closed, and so flushed, when f goes out of scope.
    void WriteFile(const QByteArray& body) {
        QDir().mkpath(dir.path() + "/zembrel");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n" + body);
    }
};


TEST_F(SettingsStore, ReadingAMissingKeyGivesEmptyTextAndCreatesNothing) {
    for (const char* name : {"Position", "StartEasy", "Autorun", "DesktopPath", "StartMenuPath"}) {
        const SettingValue v = Read(name);
        EXPECT_TRUE(v.IsEmptyText()) << name;
        EXPECT_FALSE(v.IsInteger()) << name;
    }
    // Reading must not create the key as a side effect: the fixture makes no file, so one found
    // here came from the reads.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST_F(SettingsStore, ReadsByStoredType) {
    WriteFile("\"DesktopPath\"=hex(1):43,3a,5c,57,49,4e,44,4f,57,53,5c,44,65,73,6b,74,6f,70,00,41,42\n"
              "\"One\"=dword:00000001\n"
              "\"AllBits\"=dword:ffffffff\n"
              "\"Bin\"=hex:31,32\n"
              "\"Exp\"=hex(2):31,32,00\n"
              "\"NoNul\"=hex(1):61,62\n"
              "\"Short\"=hex(4):01,00\n");
    // The stored bytes go on after the 00, but the text ends there. NoNul below is the opposite
    // case: without a terminator, the whole data is the text.
    EXPECT_EQ(Read("DesktopPath"), SettingValue(QString("C:\\WINDOWS\\Desktop")));
    const SettingValue one = Read("One");
    ASSERT_TRUE(one.IsInteger());
    EXPECT_EQ(one.Integer(), 1);
    EXPECT_FALSE(one.IsEmptyText());  // an integer is never missing
    // The 32 bits are taken as signed, so ffffffff reads as -1, not 4294967295.
    EXPECT_EQ(Read("AllBits"), SettingValue(-1));
    // Binary and expandable values read like missing ones although they hold data: only the plain
    // text and number types are understood.
    EXPECT_TRUE(Read("Bin").IsEmptyText());
    EXPECT_TRUE(Read("Exp").IsEmptyText());
    EXPECT_EQ(Read("NoNul"), SettingValue(QString("ab")));
    EXPECT_EQ(Read("Short"), SettingValue(1));  // fewer bytes than four read as given
    EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST_F(SettingsStore, WritesTextsAndNumbersByTheirRules) {
    CheckBox* box = nullptr;
    FakeShell shell;
    struct Holder : Form {
        // Box is declared below but is already constructed here, since members are made before the
        // constructor's body runs.
        explicit Holder(FormRegistry& f) : Form(f, "Holder") { Box.SetValue(2); }
        CheckBox Box{*this, "Box"};
    };
    box = &shell.forms.Get<Holder>().Box;

    // A text is trimmed, then stored as a number only if it is a whole number in the signed 32-bit
    // range, written just as that number would print. So " -7 " becomes the DWORD -7, while "+5"
    // and "0123" stay texts because reading them back as numbers would lose a character.
    // "2147483647" still fits; "2147483648" is one too many and stays text. Values that are
    // numbers already are rounded, halves to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5
    // gives -2.
    struct Case {
        const char* name;
        RegValue value;
        std::uint32_t type;
        // The raw data including the closing NUL, which has to be added by hand because a
        // QByteArray's size leaves its terminator out. An empty or blank text is thus one byte,
        // not none.
        QByteArray bytes;
    } cases[] = {
        {"Desk", QString("  C:\\WINDOWS\\Desktop  "), REG_SZ,
         QByteArray("C:\\WINDOWS\\Desktop") + '\0'},
        {"Empty", QString(""), REG_SZ, QByteArray(1, '\0')},
        {"Blanks", QString("   "), REG_SZ, QByteArray(1, '\0')},
        {"Digits", QString("123"), REG_DWORD, DwordBytes(123)},
        {"Minus", QString(" -7 "), REG_DWORD, DwordBytes(std::uint32_t(-7))},
        {"Zero", QString("0"), REG_DWORD, DwordBytes(0)},
        {"Max", QString("2147483647"), REG_DWORD, DwordBytes(2147483647u)},
        {"Min", QString("-2147483648"), REG_DWORD, DwordBytes(0x80000000u)},
        // Texts that only read as numbers stay texts: nothing is lost.
        {"Fraction", QString("2.5"), REG_SZ, QByteArray("2.5") + '\0'},
        {"Exponent", QString("1e3"), REG_SZ, QByteArray("1e3") + '\0'},
        {"Leading", QString("0123"), REG_SZ, QByteArray("0123") + '\0'},
        {"Plus", QString("+5"), REG_SZ, QByteArray("+5") + '\0'},
        {"Big", QString("1e10"), REG_SZ, QByteArray("1e10") + '\0'},
        {"Huge", QString(" 99999999999 "), REG_SZ, QByteArray("99999999999") + '\0'},
        {"Over", QString("2147483648"), REG_SZ, QByteArray("2147483648") + '\0'},
        {"Box", RegValue(box->Value()), REG_DWORD, DwordBytes(2)},  // a grayed box
        {"Top", RegValue(3001.0f), REG_DWORD, DwordBytes(3001)},
        {"Half", RegValue(2.5), REG_DWORD, DwordBytes(2)},
        {"Half2", RegValue(3.5), REG_DWORD, DwordBytes(4)},
        {"NegHalf", RegValue(-2.5), REG_DWORD, DwordBytes(std::uint32_t(-2))},
    };
    for (const Case& c : cases) {
        Write(c.name, c.value);
        // Read would not do here, as it hides the stored type and the terminator.
        const HiveValue v = Stored(c.name);
        EXPECT_EQ(v.type, c.type) << c.name;
        EXPECT_EQ(v.data, c.bytes) << c.name;
    }
    // The size of the trimmed desktop path with its NUL.
    EXPECT_EQ(Stored("Desk").data.size(), 19);
    // A path that reads as a number comes back as an integer.
    EXPECT_EQ(Read("Digits"), SettingValue(123));
    // As a number this would have come back as 123, the same as Digits.
    EXPECT_EQ(Read("Leading"), SettingValue(QString("0123")));
    EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST_F(SettingsStore, AnOutOfRangeNumberRaisesAndStoresNothing) {
    // A known value goes in first, so that each refused write below can be seen to leave it
    // untouched.
    Write("Position", 5);
    // Numbers out of range raise, unlike texts such as "2147483648", which are kept as texts. The
    // third value is 2147483648.5, just past the top even after rounding. NaN compares false with
    // every bound, so a plain test for too small or too large would let it through.
    for (double bad : {1e10, -1e10, 2147483647.5 + 1, std::nan("")}) {
        EXPECT_THAT([&] { Write("Position", bad); },
                    Throws<Error>(Property(&Error::Number, errOverflow)))
            << bad;
        EXPECT_EQ(Read("Position"), SettingValue(5));
        EXPECT_EQ(reg.OpenHandles(), 0u);
    }
    // 2147483647.4 rounds into the range.
    Write("Position", 2147483647.4);
    EXPECT_EQ(Read("Position"), SettingValue(2147483647));
}

TEST_F(SettingsStore, WritingCreatesTheKey) {
    // Neither the file nor its folder exists yet, so this one write has to make both as well as
    // the key.
    Write("Autorun", 1);
    const HiveValue v = Stored("Autorun");
    EXPECT_EQ(v.type, REG_DWORD);
    EXPECT_EQ(Read("Autorun"), SettingValue(1));
}

TEST(SettingsStoreFake, FailuresAreSilentAndTheKeyIsClosedOnEveryPath) {
    FakeRegistry reg;
    reg.failSet = true;
    SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "Position", 1);
    EXPECT_EQ(reg.OpenHandles(), 0u);
    // The store's own failures are silent, but an overflow still throws, even while failSet is on.
    EXPECT_THROW(SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "Position", 1e12),
                 Error);
    EXPECT_EQ(reg.OpenHandles(), 0u);
    // Compared before failCreate is set, so only the two calls above count: one that failed to
    // store and one that threw.
    EXPECT_EQ(reg.creates, reg.closes);
    reg.failSet = false;
    reg.failCreate = true;
    SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "Position", 1);
    // Nothing may be left by any of the three calls, whether the set failed, the number overflowed
    // or the key could not be made.
    EXPECT_EQ(reg.Find("Position"), nullptr);
}

TEST(SettingValueConversions, CheckValueAndSingle) {
    EXPECT_EQ(SettingValue(2).ToCheckValue(), 2);
    EXPECT_EQ(SettingValue(QString(" 1 ")).ToCheckValue(), 1);
    EXPECT_EQ(SettingValue(QString("2.5")).ToCheckValue(), 2);
    // A default value throws instead of counting as 0, so a caller has to deal with a missing
    // setting before converting it.
    EXPECT_THROW(SettingValue().ToCheckValue(), Error);
    EXPECT_THROW(SettingValue(QString("abc")).ToCheckValue(), Error);
    // 70000 is a valid stored integer, yet it is refused: the range for a check value is narrower
    // than the store's.
    EXPECT_THROW(SettingValue(70000).ToCheckValue(), Error);
    EXPECT_FLOAT_EQ(SettingValue(3001).ToSingle(), 3001.0f);
    EXPECT_FLOAT_EQ(SettingValue(QString("12.5")).ToSingle(), 12.5f);
    EXPECT_THROW(SettingValue(QString("abc")).ToSingle(), Error);
    EXPECT_EQ(SettingValue(-5).Text(), "-5");
}

// This test of a text is wider than the rule for storing one as a number: "+5", "2.5" and "1e3"
// pass here but are written as texts. Blanks are allowed round the number, not inside it, and an
// exponent needs digits.
TEST(NumberText, WhatReadsAsANumber) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {{"123", true},  {" -7 ", true}, {"+5", true},   {"2.5", true},  {".5", true},
                 {"5.", true},   {"1e3", true},  {"1E-3", true}, {"", false},    {"  ", false},
                 {"abc", false}, {"1e", false},  {"1.2.3", false}, {"0x10", false}, {"1 2", false},
                 {"C:\\", false}};
    for (const Case& c : cases) EXPECT_EQ(ReadsAsNumber(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace zem::test
