// The platform pieces the dialogs need: the machine layer beneath the
// user's hive, memory blocks on Linux, the file lookup through the drive
// map, and System Information among the Windows tools.
#include "fakes/FakePlatform.h"
#include "platform/Errors.h"
#include "platform/MachineRegistry.h"
#include "platform/linux/Drives.h"
#include "platform/linux/LaunchResolver.h"
#include "platform/linux/LinuxMemory.h"
#include "platform/linux/LinuxPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

using ::testing::Property;
using ::testing::Throws;

// Checks four helpers against fakes and temporary folders: a registry that lays a fixed machine
// hive beneath the user's, the reckoning of free memory that grants or refuses a block, the file
// lookup through mapped drives, and the choice of a program for System Information. The registry
// tests wrap a fake user hive and a small parsed one, read through the wrapper, and look into the
// fake to see what reached it. Reads open, query and close in one helper that turns a failure into
// a marker text, so handle counts must end at zero.
QString ReadText(Registry& reg, HKEY root, const QString& key, const QString& name, long* rc = nullptr) {
    HKEY h = 0;
    long r = reg.OpenKey(root, key, &h);
    if (rc) *rc = r;
    if (r != ERROR_SUCCESS) return "<no key>";
    char buf[256] = {};
    std::uint32_t type = 0, size = sizeof buf;
    r = reg.QueryValue(h, name, &type, buf, &size);
    reg.CloseKey(h);
    if (r != ERROR_SUCCESS) return "<no value>";
    return QString::fromUtf8(buf, int(size)).section(QChar(0), 0, 0);
}

// The dereference relies on the text parsing. Each backslash of a path is doubled twice, once for
// C++ and once for the REGEDIT4 string, so four in the source make one in the value. Vendor serves
// the tests in which the user's hive overrides a key.
Hive MachineHive() {
    return *Hive::Parse("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
                        "\"PATH\"=\"C:\\\\MACHINE\\\\MSINFO32.EXE\"\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n\"A\"=\"machine\"\n");
}

TEST(MachineRegistry, TheMachineLayerAnswersWhereTheUsersHiveHasNoKey) {
    FakeRegistry user;
    MachineRegistry reg(user, MachineHive());
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"),
              "C:\\MACHINE\\MSINFO32.EXE");
    // Also through OpenKeyEx with the rights GetKeyValue asks for.
    HKEY h = 0;
    EXPECT_EQ(reg.OpenKeyEx(HKEY_LOCAL_MACHINE, "software\\microsoft\\shared tools\\msinfo", 0, 0x2003F, &h),
              ERROR_SUCCESS);
    // Never written: not the value, and nothing lands in the user's hive.
    EXPECT_EQ(reg.SetValue(h, "PATH", REG_SZ, QByteArray("x\0", 2)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg.CloseKey(h), ERROR_SUCCESS);
    // Looks into the fake itself: opening or reading a key of the machine layer must not copy it
    // into the user's hive, for such a copy would hide the machine's key from then on.
    EXPECT_TRUE(user.Data().Empty());
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"),
              "C:\\MACHINE\\MSINFO32.EXE");
    EXPECT_EQ(reg.OpenHandles(), 0u);
    EXPECT_EQ(user.OpenHandles(), 0u);
}

TEST(MachineRegistry, TheUsersHiveWinsWhereItHoldsTheKey) {
    FakeRegistry user;
    user.Put("PATH", REG_SZ, QByteArray("/usr/bin/mine\0", 14),
             "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
    user.Data().Create("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");  // the key, without the value
    MachineRegistry reg(user, MachineHive());
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"),
              "/usr/bin/mine");
    // The layers are joined by key and not by value: the machine layer has A as "machine", but
    // once the user's hive has the key Vendor, even an empty one, the search stops there.
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "A"), "<no value>")
        << "a key the user holds is the user's, values and all";
    // The marker text is the same for each failed open, so the code is fetched as well to tell a
    // missing key from other errors.
    long rc = 0;
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\None", "A", &rc), "<no key>");
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
}

TEST(MachineRegistry, WritesGoToTheUsersHiveThroughTheSettingsStore) {
    FakeRegistry user;
    MachineRegistry reg(user, MachineHive());
    HKEY h = 0;
    ASSERT_EQ(reg.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Zembrel", &h), ERROR_SUCCESS);
    EXPECT_EQ(reg.SetValue(h, "Position", REG_DWORD, QByteArray("\x10\x00\x00\x00", 4)), ERROR_SUCCESS);
    reg.CloseKey(h);
    ASSERT_NE(user.Find("Position"), nullptr);
    // Creating a key the machine layer has puts it in the user's hive,
    // which from then on wins.
    ASSERT_EQ(reg.CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", &h), ERROR_SUCCESS);
    reg.CloseKey(h);
    // Before CreateKey this read would have given "machine"; the new key is empty and now answers
    // for Vendor.
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "A"), "<no value>");
    EXPECT_EQ(reg.CloseKey(h), ERROR_INVALID_HANDLE) << "closed already";
    EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(MachineRegistry, TheShippedLayerNamesSystemInformation) {
    // Uses the hive the program ships instead of the small one above. Its two entries must agree:
    // PATH is the full file name, MSINFO the folder that holds that file.
    const Hive shipped = MachineRegistry::ShippedMachineLayer();
    FakeRegistry user;
    MachineRegistry reg(user, shipped);
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"),
              "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\MSINFO32.EXE");
    EXPECT_EQ(ReadText(reg, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO"),
              "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo");
}

// ------------------------------------------------------------------ memory

TEST(LinuxMemory, AvailableFromMeminfoTable) {
    // An answer needs MemAvailable; SwapFree is added where present, so 2048 + 1024 = 3072 kB,
    // times 1024 for bytes. Without swap the 10 kB stand alone, MemFree is no substitute, and a
    // longer name that merely begins with MemAvailable does not count.
    const std::pair<QByteArray, std::optional<std::uint64_t>> cases[] = {
        {"MemTotal: 100 kB\nMemAvailable:    2048 kB\nSwapFree:  1024 kB\n", 3072ull * 1024},
        {"MemAvailable: 10 kB\n", 10ull * 1024},
        {"SwapFree: 10 kB\nMemFree: 5 kB\n", std::nullopt},
        {"MemAvailableX: 10 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(AvailableFromMeminfo(text), want) << text.constData();
}

class MemoryFiles : public ::testing::Test {
protected:
    // The file is flushed and closed when f goes out of scope, before the memory code reads it.
    // The folder must exist already, as opening a file for writing does not create one.
    void Write(const QString& name, const QByteArray& text) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    LinuxMemoryBlocks Blocks(const QByteArray& meminfo, std::uint64_t reserve = 0) {
        Write("meminfo", meminfo);
        LinuxMemoryBlocks::Sources src;
        src.meminfo = dir.path() + "/meminfo";
        src.cgroupDir = dir.path() + "/cgroup";
        src.reserveBytes = reserve;
        return LinuxMemoryBlocks(src);
    }
    QTemporaryDir dir;
};

TEST_F(MemoryFiles, ABlockThatFitsHasEveryCharacterWritten) {
    LinuxMemoryBlocks blocks = Blocks("MemAvailable: 1048576 kB\nSwapFree: 0 kB\n");
    auto block = blocks.TakeBlanks(100'000);
    ASSERT_TRUE(block);
    // Two bytes per character: 100,000 blanks are 200,000 bytes, each blank being 0x20 0x00,
    // UTF-16 with the low byte first.
    ASSERT_EQ(block->Size(), 200'000u);
    const char* d = block->Data();
    for (std::size_t i = 0; i < block->Size(); i += 2) {
        ASSERT_EQ(d[i], 0x20) << i;
        ASSERT_EQ(d[i + 1], 0x00) << i;
    }
}

TEST_F(MemoryFiles, ABlockThatDoesNotFitIsRefused) {
    struct Case {
        const char* name;
        QByteArray meminfo;
        QByteArray cgroupMax, cgroupCurrent;  // empty: no cgroup files
        std::uint64_t reserve;
        bool fits;
    } cases[] = {
        {"plenty", "MemAvailable: 4096 kB\n", "", "", 0, true},
        {"memory and swap together", "MemAvailable: 100 kB\nSwapFree: 200 kB\n", "", "", 0, true},
        {"too little", "MemAvailable: 100 kB\nSwapFree: 50 kB\n", "", "", 0, false},
        {"the reserve must stay free", "MemAvailable: 4096 kB\n", "", "", 4000 * 1024, false},
        {"nothing known", "garbage\n", "", "", 0, false},
        {"the cgroup limit binds", "MemAvailable: 4096 kB\n", "1000000", "900000", 0, false},
        {"a cgroup without a limit", "MemAvailable: 4096 kB\n", "max", "900000", 0, true},
        {"a cgroup with room", "MemAvailable: 4096 kB\n", "10000000", "100000", 0, true},
    };
    // The block needs 250 kB. 100 + 200 kB of memory and swap cover it, 100 + 50 do not; 4096 less
    // a reserve of 4000 leaves 96 kB; a cgroup limit of 1,000,000 bytes with 900,000 in use leaves
    // 100,000, which is under 256,000 although meminfo has plenty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty folder, since the cgroup files of one case would
        // otherwise still limit the next. The folder itself goes too, so mkpath has to make it
        // again.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path() + "/cgroup");
        if (!c.cgroupMax.isEmpty()) {
            Write("cgroup/memory.max", c.cgroupMax + "\n");
            Write("cgroup/memory.current", c.cgroupCurrent + "\n");
        }
        LinuxMemoryBlocks blocks = Blocks(c.meminfo, c.reserve);
        // 128,000 characters: 256,000 bytes = 250 kB.
        if (c.fits) {
            EXPECT_NO_THROW(blocks.TakeBlanks(128'000));
        } else {
            EXPECT_THAT([&] { blocks.TakeBlanks(128'000); },
                        Throws<Error>(Property(&Error::Number, errOutOfMemory)));
        }
    }
}

TEST(LinuxMemory, TheRealSystemRefusesAnImpossibleBlock) {
    LinuxMemoryBlocks blocks;
    EXPECT_GT(blocks.Obtainable(), 0u) << "this machine has some memory to spare";
    // On a 64-bit build 2^62 characters are 2^63 bytes, which still fits an unsigned size, so the
    // refusal does not come from a product that wrapped round to something small.
    EXPECT_THROW(blocks.TakeBlanks(std::size_t(1) << 62), Error);
}

// ------------------------------------------------------------------ files

TEST(DriveFileLookup, OrdinaryVisibleFilesOnly) {
    QTemporaryDir tmp;
    DriveMap drives = DriveMap::EnsureDefaults(tmp.path() + "/zembrel", tmp.path() + "/Desktop",
                                               tmp.path() + "/Trash/files");
    const QString c = drives.Root('C');
    QDir().mkpath(c + "/MSINFO");
    // Opening a temporary QFile for writing creates an empty file, and its destructor closes it at
    // once; the lookup needs no content.
    QFile(c + "/MSINFO/MSINFO32.EXE").open(QIODevice::WriteOnly);
    QFile(c + "/MSINFO/.hidden").open(QIODevice::WriteOnly);
    DriveFileLookup files(drives);
    EXPECT_TRUE(files.FileExists("C:\\MSINFO\\MSINFO32.EXE"));
    EXPECT_TRUE(files.FileExists("c:\\msinfo\\msinfo32.exe")) << "Windows names match in any case";
    EXPECT_TRUE(files.FileExists(c + "/MSINFO/MSINFO32.EXE"));
    EXPECT_FALSE(files.FileExists("C:\\MSINFO")) << "a folder";
    EXPECT_FALSE(files.FileExists("C:\\MSINFO\\.hidden"));
    EXPECT_FALSE(files.FileExists("C:\\MSINFO\\NONE.EXE"));
    EXPECT_FALSE(files.FileExists("MSINFO32.EXE")) << "no folder: nothing to look in";
    EXPECT_FALSE(files.FileExists(""));
}

// ------------------------------------------------------------------ tools

TEST(SystemInformationTool, TheFirstInstalledProgramStandsIn) {
    QTemporaryDir tmp;
    const QString bin = tmp.path() + "/bin";
    QDir().mkpath(bin);
    auto install = [&](const QString& name) {
        QFile f(bin + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    DriveMap drives = DriveMap::EnsureDefaults(tmp.path() + "/zembrel", tmp.path() + "/Desktop",
                                               tmp.path() + "/Trash/files");
    MemoryRegistry reg;
    LaunchEnvironment env;
    env.registry = &reg;
    env.drives = &drives;
    // The search path is this one folder, so tools installed on the host cannot change the result.
    env.path = bin;
    LaunchResolver resolver(env);
    const QString shipped = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\MSINFO32.EXE";
    for (const QString& line : {QString("MSINFO32.EXE"), shipped, QString("msinfo32.exe")})
        EXPECT_THROW(resolver.Resolve(line), Error) << "none installed: " << line.toStdString();
    // lxtask is installed first, yet gnome-system-monitor is chosen, so the order of the
    // resolver's list decides and not that of the installs. The same resolver is asked throughout,
    // so it must notice files that appear between calls.
    install("lxtask");
    install("gnome-system-monitor");
    for (const QString& line : {QString("MSINFO32.EXE"), shipped}) {
        const LaunchPlan plan = resolver.Resolve(line);
        EXPECT_EQ(plan.kind, LaunchPlan::Kind::Program);
        EXPECT_EQ(plan.program, bin + "/gnome-system-monitor") << "the first of the list installed";
    }
    install("hardinfo");
    EXPECT_EQ(resolver.Resolve(shipped).program, bin + "/hardinfo");
    // An App Paths key still wins.
    install("mine");
    // The empty name is the key's default value, which holds the program's path with its closing
    // NUL.
    reg.Data().Set("HKEY_LOCAL_MACHINE\\" + kAppPathsKey + "\\MSINFO32.EXE", "", REG_SZ,
                   QFile::encodeName(bin + "/mine") + QByteArray(1, '\0'));
    EXPECT_EQ(resolver.Resolve(shipped).program, bin + "/mine");
}

}  // namespace
}  // namespace zem::test
