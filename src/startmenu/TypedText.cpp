#include "startmenu/TypedText.h"

#include "runtime/Runtime.h"

#include <QDir>
#include <QRegularExpression>

#include <optional>

namespace zem {

namespace {
QString Unquoted(const QString& text) {
    QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.mid(1, t.size() - 2);
    return t;
}

bool IsDrivePath(const QString& t) {
    return t.size() >= 2 && t[0].isLetter() && t[0].unicode() < 128 && t[1] == ':';
}
}  // namespace

QString TypedPath(const QString& text, const QString& home) {
    const QString t = Unquoted(text);
    if (t.isEmpty()) return QString();
    if (t == "~") return home;
    if (t.startsWith("~/")) return home + t.mid(1);
    if (t.startsWith('/') || IsDrivePath(t)) return t;
    return home + '/' + t;
}

QString TypedUrl(const QString& text) {
    const QString t = Unquoted(text);
    if (t.isEmpty() || t.contains(QRegularExpression("\\s"))) return QString();
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*://\\S+$");
    if (scheme.match(t).hasMatch()) return t;
    if (t.startsWith("www.", Qt::CaseInsensitive) && t.size() > 4) return "http://" + t;
    return QString();
}

TypedPlan DecideTyped(const QString& text, bool programStarted, PathKind pathKind,
                      const QString& home) {
    if (programStarted) return {TypedKind::Program, QString()};
    const QString url = TypedUrl(text);
    if (!url.isEmpty()) return {TypedKind::Url, url};
    const QString path = TypedPath(text, home);
    if (path.isEmpty()) return {};
    if (pathKind == PathKind::Folder) return {TypedKind::Folder, path};
    if (pathKind == PathKind::File) return {TypedKind::Document, path};
    return {};
}

void RunTypedText(Form& owner, const QString& text) {
    Platform& sys = owner.Sys();
    std::optional<Error> notAProgram;
    OnErrorGoTo([&] { sys.launcher->RunCommandLine(text, 1); },
                [&](const Error& e) { notAProgram = e; });
    if (!notAProgram) return;
    const QString home = QDir::homePath();
    const QString path = TypedPath(text, home);
    PathKind kind = PathKind::None;
    if (!path.isEmpty() && TypedUrl(text).isEmpty() && sys.files) {
        ResumeNext([&] {
            if (!sys.files->Exists(path)) return;
            kind = PathKind::File;
            sys.files->FolderPath(path);  // throws for a file
            kind = PathKind::Folder;
        });
    }
    const TypedPlan plan = DecideTyped(text, false, kind, home);
    if (plan.kind == TypedKind::Nothing) throw *notAProgram;
    const std::uintptr_t ownerWindow = sys.windows ? sys.windows->NativeHandle(owner.Window()) : 0;
    if (sys.launcher->OpenWithAssociation(ownerWindow, plan.target) <= 32)
        throw Error(errFileNotFound, "Cannot open " + plan.target);
}

}  // namespace zem
