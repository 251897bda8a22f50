// The file-system list controls: a drive box, a folder list and a file list,
// reaching the disk through the platform's FileSystem in Windows paths.
//
//   DriveListBox  the drives with their labels ("c: [drive_c]"). Drive is
//                 the selected drive as shown; assigning any text that starts
//                 with a drive letter ("C:\") selects that drive. Change.
//   DirListBox    the open folder (Path) with the folders above it and the
//                 folders inside it. ListIndex -1 is the open folder, -2 its
//                 parent and so on up to the root; 0 .. ListCount-1 are the
//                 folders inside it. List(i) is an entry's full path. A click
//                 highlights an entry (Click), a double click or Enter opens
//                 it (Change). Assigning a drive text ("c:", "c: [drive_c]")
//                 opens that drive's current folder.
//   FileListBox   the files of its folder (Path) whose names match Pattern.
//                 A click, an arrow key or Enter selects a file and raises Click;
//                 a change of folder raises PathChange.
//
// Assigning a value from code raises the same notification as the user's
// action, and only when the value changes. Every entry is listed: counts are
// plain ints, with no 16-bit limit. Within one turn of the event loop a
// folder is read once for every list that shows it (a load sets it several
// times), again when its stamp changes; a hidden list fills its widget when
// it is shown.
//
// A drive or folder that cannot be read (a link to a missing mount, a folder
// without read access, one removed while shown) fails the assignment with a
// zem::Error, and the control stays on what it showed before: its value,
// its entries and its selection are left as they were. The user's own
// choices that fail are reported by the form runtime like any other error.
// Opening a folder makes it the current folder of its drive, so that each
// drive comes back to where the user left it. In a window the window manager
// does not manage (a submenu), a press in a list takes the keyboard focus for
// that window until it is hidden.
#pragma once

#include "platform/PathRules.h"
#include "runtime/Controls.h"

#include <optional>

class QComboBox;
class QListWidget;

namespace zem {

class DriveListBox : public Control {
public:
    DriveListBox(Form& owner, const QString& name);

    // "c: [label]", or "c:" for a drive without a label.
    QString Drive() const;
    // Selects the drive of the text's first letter. Throws zem::Error (68)
    // for a drive that does not exist or cannot be read; the selection stays.
    void SetDrive(const QString& text);
    int ListCount() const;
    QString List(int index) const;
    int ListIndex() const;
    // Reads the drives again (also done each time the list drops down).
    void Refresh();

    QComboBox* Combo() const { return combo_; }

private:
    friend class DriveCombo;
    void Fill();
    void UserPick(int index);
    QComboBox* combo_;
    std::vector<DriveInfo> drives_;
    QChar drive_;
};

class DirListBox : public Control {
public:
    DirListBox(Form& owner, const QString& name);

    QString Path() const { return path_; }
    // Opens a folder (a full path or a drive text). Throws zem::Error (76)
    // when it cannot be opened; raises Change when the folder changes.
    void SetPath(const QString& path);
    int ListIndex() const { return index_; }
    // Highlights an entry; raises Click when the highlight changes.
    void SetListIndex(int index);
    // -(number of folders above it plus one) .. ListCount()-1.
    QString List(int index) const;
    int ListCount() const { return int(subfolders_.size()); }
    // Reads the open folder's folders from the disk again.
    void Refresh();

    // The widget, showing the entries.
    QListWidget* ListWidget() const {
        Fill();
        return list_;
    }

private:
    friend class DirWidget;
    // Shows the entries, at once when the widget is visible.
    void Show();
    // Puts the entries into the widget when they changed since.
    void Fill() const;
    void UserHighlight(int row);
    void UserOpen(int row);
    QListWidget* list_;
    mutable bool stale_ = false;
    QString path_;
    QStringList chain_;       // root .. open folder
    QStringList subfolders_;  // names
    int index_ = -1;
};

class FileListBox : public Control {
public:
    FileListBox(Form& owner, const QString& name);

    QString Path() const { return path_; }
    // Lists a folder (a full path or a drive text) at once. Throws
    // zem::Error (76) when it cannot be read; raises PathChange when the
    // folder changes.
    void SetPath(const QString& path);
    QString Pattern() const { return pattern_; }
    // Lists the folder again with the new pattern.
    void SetPattern(const QString& pattern);
    // The selected file's name, empty when none is selected.
    QString FileName() const;
    int ListIndex() const { return index_; }
    // Selects a file (-1: none); raises Click when the selection changes.
    void SetListIndex(int index);
    QString List(int index) const;
    int ListCount() const { return int(files_.size()); }
    // Reads the folder again.
    void Refresh();

    // The widget, showing the entries.
    QListWidget* ListWidget() const {
        Fill();
        return list_;
    }

private:
    friend class FileWidget;
    void Read(const QString& path, const QString& pattern);
    // Puts the entries into the widget when they changed since.
    void Fill() const;
    void UserSelect(int row);
    QListWidget* list_;
    mutable bool stale_ = false;
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    QStringList files_;
    int index_ = -1;
};

}  // namespace zem
