// Checked on the source tree: every handler a form declares is bound to its
// event, so that no Control_Event member is written and then never runs.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

QString WithoutLineComments(QString text) {
    static const QRegularExpression comment(QStringLiteral("//[^\n]*"));
    return text.remove(comment);
}

struct Binding {
    int declared = 0;     // handler members seen
    QStringList unbound;  // Class::Member, in declaration order
};

// Pure: the handlers the forms of a header declare, and those of them the
// sources never bind. A form is a class derived from Form; a handler is a
// member `void Control_Event(...)` (the event's name starts upper case). It
// is bound by `Handler(this, &Class::Control_Event)`, or, for the form's own
// load and unload handlers, by the override calling it alone:
// `void Class::Load() { Form_Load(); }`. Comments bind nothing.
Binding Bindings(const QString& header, const QString& sources) {
    static const QRegularExpression form(
        QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+Form\b[^{]*\{)"));
    static const QRegularExpression handler(
        QStringLiteral(R"(\bvoid\s+([A-Za-z][A-Za-z0-9]*_[A-Z][A-Za-z]*)\s*\([^;{]*\)\s*;)"));
    const QString code = WithoutLineComments(sources);
    const QString decl = WithoutLineComments(header);
    Binding out;
    for (auto m = form.globalMatch(decl); m.hasNext();) {
        const auto f = m.next();
        const QString cls = f.captured(1);
        const qsizetype end = decl.indexOf(QStringLiteral("\n};"), f.capturedEnd());
        const QString body = decl.mid(f.capturedEnd(), end < 0 ? -1 : end - f.capturedEnd());
        for (auto h = handler.globalMatch(body); h.hasNext();) {
            const QString name = h.next().captured(1);
            ++out.declared;
            const QString member = QRegularExpression::escape(cls + "::" + name);
            const QRegularExpression bound(
                R"(\bHandler\(\s*this\s*,\s*&)" + member + R"(\s*\))" + "|" +
                R"(\bvoid\s+)" + QRegularExpression::escape(cls) +
                R"(::(?:Load|QueryUnload|Unloaded)\s*\([^)]*\)\s*\{\s*)" +
                QRegularExpression::escape(name) + R"(\(\);\s*\})");
            if (!bound.match(code).hasMatch()) out.unbound << cls + "::" + name;
        }
    }
    return out;
}

TEST(HandlerBinding, TheRuleCatchesWhatItShould) {
    const QString header = R"(
class Probe : public Form {
public:
    void Refill();
private:
    void Box_Click();
    void Text_KeyPress(int& keyAscii);
    void Form_Load();
    void Form_Unload();
    void Pic_MouseDown(int button, int shift, float x, float y);
    void list_PathChange();
    void Fill_list();
};
class Helper {
    void Other_Click();
};
)";
    struct Case {
        const char* what;
        const char* sources;
        QStringList unbound;
    } cases[] = {
        {"each bound in one line",
         "Box.on.Click = Handler(this, &Probe::Box_Click);\n"
         "Text.on.KeyPress = Handler(this, &Probe::Text_KeyPress);\n"
         "void Probe::Load() { Form_Load(); }\n"
         "void Probe::QueryUnload(int& /*cancel*/) { Form_Unload(); }\n"
         "Pic.on.MouseDown = Handler(this, &Probe::Pic_MouseDown);\n"
         "list.on.PathChange = Handler(this, &Probe::list_PathChange);\n",
         {}},
        {"nothing bound", "",
         {"Probe::Box_Click", "Probe::Text_KeyPress", "Probe::Form_Load", "Probe::Form_Unload",
          "Probe::Pic_MouseDown", "Probe::list_PathChange"}},
        {"bound only in a comment, or to another form's member",
         "// Box.on.Click = Handler(this, &Probe::Box_Click);\n"
         "Text.on.KeyPress = Handler(this, &Other::Text_KeyPress);\n"
         "void Probe::Load() { Form_Load(); }\n"
         "void Probe::QueryUnload(int&) { Form_Unload(); }\n"
         "Pic.on.MouseDown = Handler(this, &Probe::Pic_MouseDown);\n"
         "list.on.PathChange = Handler(this, &Probe::list_PathChange);\n",
         {"Probe::Box_Click", "Probe::Text_KeyPress"}},
        {"a load override that does more, or a call from elsewhere, is no binding",
         "Box.on.Click = Handler(this, &Probe::Box_Click);\n"
         "Text.on.KeyPress = Handler(this, &Probe::Text_KeyPress);\n"
         "void Probe::Load() { Refill(); Form_Load(); }\n"
         "void Probe::Refill() { Form_Unload(); }\n"
         "Pic.on.MouseDown = Handler(this, &Probe::Pic_MouseDown);\n"
         "list.on.PathChange = Handler(this, &Probe::list_PathChange);\n",
         {"Probe::Form_Load", "Probe::Form_Unload"}},
    };
    for (const Case& c : cases) {
        const Binding b = Bindings(header, c.sources);
        EXPECT_EQ(b.declared, 6) << c.what;
        EXPECT_EQ(b.unbound, c.unbound) << c.what << ": " << b.unbound.join(' ').toStdString();
    }
}

TEST(HandlerBinding, EveryHandlerOfEveryFormIsBound) {
    const QDir src(QStringLiteral(ZEMBREL_SOURCE_DIR));
    ASSERT_TRUE(src.exists()) << ZEMBREL_SOURCE_DIR;
    QStringList headers;
    QString sources;
    QDirIterator it(src.path(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        sources += text + '\n';
        if (file.endsWith(".h")) headers << text;
    }
    int declared = 0;
    for (const QString& header : headers) {
        const Binding b = Bindings(header, sources);
        declared += b.declared;
        EXPECT_TRUE(b.unbound.isEmpty()) << "never bound: " << b.unbound.join(", ").toStdString();
    }
    // The scan really saw the forms' handlers.
    EXPECT_GT(declared, 100);
}

}  // namespace
}  // namespace zem::test
