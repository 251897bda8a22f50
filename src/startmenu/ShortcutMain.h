// ShortcutMain: the programs submenu. A folder list over a file list, with a
// small drive list in the folder list's lower right corner, browsing the
// Start Menu folder (the setting StartMenuPath). A click on a file opens it
// through its association after closing the menus; with the mini-mode box
// MiniCheck ticked the shell collapses to the mini window first. The caption,
// never visible, holds the path of the file being opened. By keyboard (from
// the start menu's Programs item): Tab moves between the lists, Enter opens
// a folder or a file as its click does, Left or Escape go back.
#pragma once

#include "runtime/FileLists.h"

namespace zem {

class ShortcutMain : public Form {
public:
    explicit ShortcutMain(FormRegistry& forms);

    DirListBox LnkDir{*this, "LnkDir"};
    FileListBox LnkFile{*this, "LnkFile"};
    DriveListBox LnkDrive{*this, "LnkDrive"};
    // The mini-mode choice for the next click: 0 off, 1 on. Not stored.
    CheckBox MiniCheck{*this, "MiniCheck"};

    // The start menu hands over the keyboard: into the file list, or the
    // folder list when there are no files.
    void TakeKeyboard();

protected:
    void Load() override;

private:
    void LnkDrive_Change();
    void LnkDir_Change();
    void LnkFile_Click();
    void Form_KeyDown(int& keyCode, int shift);
    void CollapseAndOpenFile();

    // The selected file's full path: the list's folder, a backslash and the
    // name (so "C:\" gives "C:\\name").
    QString SelectedFilePath() const;
    // Opens the caption's file; a refusal (32 or less) throws.
    void OpenCaptionFile();
    void ShowOpenFailure();
};

// While the start menu is open its Programs submenu is likely next: the
// folder it opens on is read ahead, so that its first opening finds the
// system's caches warm (what it lists is read at the opening, as always).
void ReadAheadPrograms(FormRegistry& forms);

}  // namespace zem
