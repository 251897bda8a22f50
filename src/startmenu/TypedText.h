// What a text typed into the run dialog or the hint box starts. A program
// name always wins (the command line is tried first); a text that names no
// program but an existing document or folder (absolute, "~/...", relative to
// the home folder, or a drive path), or a URL ("scheme://..." or a "www."
// name), is opened through its association, as the platform's own run box
// does. Anything else fails as the command line did, and the caller keeps
// the text.
#pragma once

#include <QString>

namespace zem {

class Form;

enum class TypedKind { Program, Document, Folder, Url, Nothing };

// What a path names on disk.
enum class PathKind { None, File, Folder };

struct TypedPlan {
    TypedKind kind = TypedKind::Nothing;
    QString target;  // the path or URL to open; empty for Program and Nothing
};

// The path a typed text would name: double quotes around it dropped, "~"
// and "~/..." in the home folder, an absolute or drive path as it is, any
// other text relative to the home folder. Empty for a blank text.
QString TypedPath(const QString& text, const QString& home);

// The URL a typed text names: "scheme://rest" as it is, "www.name" as
// "http://www.name"; empty when it names none (a blank inside included).
QString TypedUrl(const QString& text);

// programStarted: the command line started a program. pathKind: what
// TypedPath(text, home) names on disk.
TypedPlan DecideTyped(const QString& text, bool programStarted, PathKind pathKind,
                      const QString& home);

// Runs a typed text with window style 1: as a command line, else opens what
// it names through its association. Throws zem::Error when neither starts
// anything (the command line's error when nothing fits).
void RunTypedText(Form& owner, const QString& text);

}  // namespace zem
