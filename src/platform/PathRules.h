// The pure rules of Windows paths and file patterns, shared by the list
// controls and the file systems that serve them.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace zem {

// Pure: whether a file name matches a pattern text. Case-insensitive; '*'
// stands for any run of characters and '?' for one; a trailing ".*" also
// matches a name without that dot, so "*.*" matches every name; a trailing
// "." matches names without a dot. Several patterns are joined by ';'
// (blanks around them are ignored); an empty text matches every name.
bool MatchesPattern(const QString& name, const QString& patterns);

// Pure: the drive letter (upper case) of a drive text without a folder:
// "c:", "C:", "c: [drive_c]". Nothing for "c:\..." or anything else.
std::optional<QChar> DriveOfDriveText(const QString& text);

// Pure: a folder and a name inside it ("C:\" + "A" -> "C:\A", "C:\A" + "B"
// -> "C:\A\B").
QString ChildPath(const QString& folder, const QString& name);

// Pure: the folders from the root down to a full path, both included
// ("C:\A\B" -> "C:\", "C:\A", "C:\A\B").
QStringList PathChain(const QString& path);

}  // namespace zem
