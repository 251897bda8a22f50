// The rule of the layers, checked on the source tree: only src/platform
// includes X11, xcb, GLib or GIO headers (or Qt's native platform
// interfaces), and only src/platform and the program's main() include the
// Linux implementation.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>

#include <optional>

namespace zem::test {
namespace {

// What is wrong with one line of a file outside src/platform, if anything.
// `path` is relative to src/.
std::optional<QString> LayerFault(const QString& path, const QString& line) {
    // Anchoring at the start of the line keeps commented-out includes and header names inside
    // strings from matching, while blanks before and after the # are allowed. Group 1 is the
    // opening < or ", group 2 the header name. For `  #  include <xcb/xcb.h>` they are `<` and
    // `xcb/xcb.h`.
    static const QRegularExpression include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    const QRegularExpressionMatch m = include.match(line);
    if (!m.hasMatch()) return std::nullopt;
    const QString header = m.captured(2).trimmed();
    // System and toolkit headers that belong to the platform layer alone.
    static const QRegularExpression platformOnly(
        R"(^(X11/|xcb/|gio/|gobject/|glib[-./]|QtGui/qpa/|qpa/|)"
        R"((QtGui/)?qguiapplication_platform\.h$))");
    // The folder names are matched as prefixes, so `gio/gdesktopappinfo.h` is caught by `gio/`.
    // After `glib` a dash, dot or slash must follow: `glib.h`, `glib-object.h` and `glib/gstdio.h`
    // match, `globals.h` does not. Group 1 also decides which closing mark the message shows.
    if (platformOnly.match(header).hasMatch())
        return "includes " + m.captured(1) + header + (m.captured(1) == "<" ? ">" : "\"") +
               ", which only src/platform may include";
    // The path is compared exactly, so `app/STARTUP.cpp` gets no exemption. Other `platform/`
    // headers, such as `platform/Controls.h`, are open to every file.
    if (header.startsWith("platform/linux/") && path != "app/main.cpp")
        return "includes \"" + header +
               "\": only src/platform and app/main.cpp reach the Linux implementation";
    return std::nullopt;
}

// Tries the rule on fixed lines, so that a pattern that stopped matching shows up here and does
// not merely leave the scan below with nothing to report.
TEST(Layering, TheRuleCatchesWhatItShould) {
    struct Case {
        const char* path;
        const char* line;
        // Whether a fault is expected; the wording of the message is not compared.
        bool fault;
    } cases[] = {
        {"taskbar/MainForm.cpp", "#include <X11/Xlib.h>", true},
        {"taskbar/MainForm.cpp", "  #  include <xcb/xcb.h>", true},
        {"taskbar/MainForm.cpp", "#include <gio/gio.h>", true},
        {"taskbar/MainForm.cpp", "#include <gio/gdesktopappinfo.h>", true},
        {"taskbar/MainForm.cpp", "#include <glib.h>", true},
        {"taskbar/MainForm.cpp", "#include <glib/gstdio.h>", true},
        {"taskbar/MainForm.cpp", "#include <glib-object.h>", true},
        {"taskbar/MainForm.cpp", "#include <QtGui/qpa/qplatformnativeinterface.h>", true},
        {"taskbar/MainForm.cpp", "#include <qpa/qplatformnativeinterface.h>", true},
        {"taskbar/MainForm.cpp", "#include <QtGui/qguiapplication_platform.h>", true},
        {"taskbar/MainForm.cpp", "#include \"platform/linux/X11Windows.h\"", true},
        {"app/STARTUP.cpp", "#include \"platform/linux/LinuxPlatform.h\"", true},
        {"app/main.cpp", "#include \"platform/linux/LinuxPlatform.h\"", false},
        {"taskbar/MainForm.cpp", "#include \"platform/Controls.h\"", false},
        {"taskbar/MainForm.cpp", "#include <QWidget>", false},
        {"taskbar/MainForm.cpp", "#include <QGuiApplication>", false},
        {"taskbar/MainForm.cpp", "#include <globals.h>", false},
        {"taskbar/MainForm.cpp", "// #include <X11/Xlib.h>", false},
        {"taskbar/MainForm.cpp", "const char* s = \"<X11/Xlib.h>\";", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerFault(c.path, c.line).has_value(), c.fault) << c.path << ": " << c.line;
}

TEST(Layering, NoFileOutsideThePlatformLayerIncludesWhatBelongsToIt) {
    // QStringLiteral takes only a string literal, so ZEMBREL_SOURCE_DIR must be defined as a
    // quoted path when the test is built.
    const QDir src(QStringLiteral(ZEMBREL_SOURCE_DIR));
    ASSERT_TRUE(src.exists()) << ZEMBREL_SOURCE_DIR;
    // Counts the files really read, for the check at the end: a wrong folder or filter would
    // otherwise pass with no file looked at.
    int scanned = 0;
    bool sawMain = false;
    QDirIterator it(src.path(), {"*.h", "*.hpp", "*.cpp", "*.cc"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path is made relative to src because both the skip below and the exemption in
        // LayerFault compare against names that start there.
        const QString path = src.relativeFilePath(file);
        if (path.startsWith("platform/")) continue;
        QFile f(file);
        // A file that cannot be opened ends the whole test, since skipping it could hide a fault.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
        ++scanned;
        sawMain = sawMain || path == "app/main.cpp";
        QTextStream in(&f);
        // Counts from 1, as editors do, so the message reads as file:line. ADD_FAILURE does not
        // stop the loop, and one run lists every fault.
        for (int number = 1; !in.atEnd(); ++number) {
            const QString line = in.readLine();
            if (const auto fault = LayerFault(path, line))
                ADD_FAILURE() << "src/" << path.toStdString() << ":" << number << ": "
                              << fault->toStdString();
        }
    }
    // The scan really saw the forms and the program.
    EXPECT_GT(scanned, 10);
    EXPECT_TRUE(sawMain);
}

}  // namespace
}  // namespace zem::test
