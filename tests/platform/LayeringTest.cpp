// The rule of the layers, checked on the source tree: only src/platform
// includes X11, xcb, GLib or GIO headers (or Qt's native platform
// interfaces), and only src/platform and the program's main() include the
// Linux implementation. The window layer (src/runtime) includes no form and
// nothing above it; the settings store (src/core) and the platform's own
// parts include no widget; the platform interfaces include no window layer.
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
    // The pattern is tied to the start of the line, so an include behind // or a header name
    // inside a string does not match, while blanks before and after the # do. Group 1 keeps the
    // opening mark and group 2 the header. Being static, it is built once although the scan below
    // asks for each line of the tree.
    static const QRegularExpression include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    const QRegularExpressionMatch m = include.match(line);
    if (!m.hasMatch()) return std::nullopt;
    const QString header = m.captured(2).trimmed();
    // System and toolkit headers that belong to the platform layer alone.
    static const QRegularExpression platformOnly(
        R"(^(X11/|xcb/|gio/|gobject/|glib[-./]|QtGui/qpa/|qpa/|)"
        R"((QtGui/)?qguiapplication_platform\.h$))");
    // The header patterns are prefixes except the last, whose $ asks for the whole name. glib[-./]
    // takes glib.h, glib/gstdio.h and glib-object.h but leaves globals.h alone. The message works
    // out the closing mark from group 1, since the match keeps only the opening one.
    if (!path.startsWith("platform/") && platformOnly.match(header).hasMatch())
        return "includes " + m.captured(1) + header + (m.captured(1) == "<" ? ">" : "\"") +
               ", which only src/platform may include";
    // The order of the checks decides the message: the first fault found is returned, so a line
    // yields at most one. runtime/Controls.cpp with platform/linux/Spawn.h ends here, because only
    // app/main.cpp and paths under platform/ are let through.
    if (header.startsWith("platform/linux/") && path != "app/main.cpp" &&
        !path.startsWith("platform/"))
        return "includes \"" + header +
               "\": only src/platform and app/main.cpp reach the Linux implementation";
    // The folders above the window layer: the forms, the store, the program.
    static const QRegularExpression aboveRuntime(
        R"(^(app|core|desktop|dialogs|shutdown|startmenu|taskbar|ui)/)");
    // platform/ is not in the list, so runtime/FileLists.cpp may include platform/PathRules.h,
    // while core/basRegistry.h is refused. A new folder above the window layer has to be added to
    // the pattern or its headers pass.
    if (path.startsWith("runtime/") && aboveRuntime.match(header).hasMatch())
        return "includes \"" + header + "\": the window layer includes no form";
    // Widgets: the window layer and Qt Widgets' own headers.
    static const QRegularExpression widget(
        R"(^(runtime/|ui/|QtWidgets/|Q(Widget|Application|Label|CheckBox|ComboBox|LineEdit|)"
        R"(PushButton|ListWidget|ListView|MessageBox|Style\w*|Abstract\w*|Frame|Menu|)"
        R"(ScrollArea|ScrollBar|ToolTip|Dialog)$))");
    // platform/linux/ is taken out again, so platform/linux/LinuxIcons.cpp may include
    // QApplication while platform/Hive.h may not include runtime/Runtime.h.
    const bool lowerLayer = path.startsWith("core/") ||
                            (path.startsWith("platform/") && !path.startsWith("platform/linux/"));
    // The $ closes only the Q names, so the three folders match as prefixes and a class must match
    // whole: Style\w* takes QStyleOption, but QString and QImage match nothing.
    if (lowerLayer && widget.match(header).hasMatch())
        return "includes " + m.captured(1) + header + (m.captured(1) == "<" ? ">" : "\"") +
               ": the settings store and the platform interfaces include no widget";
    return std::nullopt;
}

// The scan below also passes if the rule matches nothing, so this table feeds LayerFault made-up
// lines of both kinds. Only whether a fault is reported is compared, not its wording.
TEST(Layering, TheRuleCatchesWhatItShould) {
    struct Case {
        const char* path;
        const char* line;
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
        {"taskbar/MainForm.cpp", "#include \"runtime/Controls.h\"", false},
        {"taskbar/MainForm.cpp", "#include <QWidget>", false},
        {"taskbar/MainForm.cpp", "#include <QGuiApplication>", false},
        {"taskbar/MainForm.cpp", "#include <globals.h>", false},
        {"taskbar/MainForm.cpp", "// #include <X11/Xlib.h>", false},
        {"taskbar/MainForm.cpp", "const char* s = \"<X11/Xlib.h>\";", false},
        {"platform/linux/X11Windows.cpp", "#include <xcb/xcb.h>", false},
        {"platform/linux/LinuxPlatform.cpp", "#include \"platform/linux/Struts.h\"", false},
        {"runtime/Controls.cpp", "#include <xcb/xcb.h>", true},
        {"runtime/Controls.cpp", "#include <gio/gio.h>", true},
        {"runtime/Controls.cpp", "#include \"platform/linux/Spawn.h\"", true},
        {"runtime/Controls.cpp", "#include \"taskbar/MainForm.h\"", true},
        {"runtime/FileLists.cpp", "#include \"ui/Artwork.h\"", true},
        {"runtime/FileLists.cpp", "#include \"core/basRegistry.h\"", true},
        {"runtime/FileLists.cpp", "#include \"platform/PathRules.h\"", false},
        {"runtime/FileLists.cpp", "#include <QListWidget>", false},
        {"core/basRegistry.h", "#include \"runtime/Controls.h\"", true},
        {"core/basRegistry.h", "#include <QWidget>", true},
        {"core/basRegistry.h", "#include <QtWidgets/QCheckBox>", true},
        {"core/basRegistry.h", "#include \"platform/Platform.h\"", false},
        {"core/basRegistry.h", "#include <QString>", false},
        {"platform/Hive.h", "#include \"runtime/Runtime.h\"", true},
        {"platform/PathRules.h", "#include <QStyleOption>", true},
        {"platform/Platform.h", "#include <QImage>", false},
        {"platform/linux/LinuxIcons.cpp", "#include <QApplication>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerFault(c.path, c.line).has_value(), c.fault) << c.path << ": " << c.line;
}

TEST(Layering, NoFileOutsideThePlatformLayerIncludesWhatBelongsToIt) {
    const QDir src(QStringLiteral(ZEMBREL_SOURCE_DIR));
    // An absent folder would give an iterator with no files and a loop that finds no fault, so the
    // test stops here.
    ASSERT_TRUE(src.exists()) << ZEMBREL_SOURCE_DIR;
    int scanned = 0;
    // One known file stands for each of four layers. Finding them by exact name also shows that
    // the paths have the form LayerFault compares; with another prefix its startsWith tests would
    // not apply.
    bool sawMain = false, sawRuntime = false, sawCore = false, sawPlatform = false;
    QDirIterator it(src.path(), {"*.h", "*.hpp", "*.cpp", "*.cc"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString path = src.relativeFilePath(file);
        QFile f(file);
        // A file that cannot be opened ends the test, as passing over it would leave its includes
        // unchecked.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
        ++scanned;
        sawMain = sawMain || path == "app/main.cpp";
        sawRuntime = sawRuntime || path == "runtime/Controls.h";
        sawCore = sawCore || path == "core/basRegistry.h";
        sawPlatform = sawPlatform || path == "platform/linux/X11Windows.cpp";
        QTextStream in(&f);
        // Numbering starts at 1 to agree with editors. ADD_FAILURE does not stop the loop, so one
        // run lists the faults of the whole tree.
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
    EXPECT_TRUE(sawRuntime);
    EXPECT_TRUE(sawCore);
    EXPECT_TRUE(sawPlatform);
}

}  // namespace
}  // namespace zem::test
