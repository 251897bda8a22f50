// QuickDesktop: the desktop window. A borderless window at the left edge of
// the screen, below a bar at the top or at the top of the screen when the bar
// sits at the bottom: six fixed icons down its left edge, one folder's files
// as icons in the middle, the drive, filter and folder boxes on the right, a
// status bar along the bottom. Its behaviour is split by area:
//   QuickDesktop.cpp  window and load: layout, load and unload, the window's
//                     own events, the "R" button, the status bar, the two
//                     shared rules
//   IconView.cpp      the icon view builder (FillIconView, SetStatusText) and
//                     the file list's folder-changed notification
//   Navigation.cpp    the drive, folder and filter boxes; the 29 patterns
//   Activation.cpp    the list view: the current file, opening it
//   SystemIcons.cpp   the six fixed icons and their labels
#pragma once

#include "runtime/CommonControls.h"
#include "runtime/Controls.h"
#include "runtime/FileLists.h"

#include <cstdint>
#include <optional>

namespace zem {

// The filter box's patterns, in the order the box lists them.
const QStringList& DesktopPatterns();

// The folder prefix of the icon view: the folder with one backslash after it.
QString FolderPrefix(const QString& folder);

// Where the desktop window's top goes for the bar's top: below a bar at the
// top (385 twips under its top), 0 with the bar at the bottom, and nowhere
// (keep) at exactly the bar side line.
std::optional<float> DesktopTopFor(float barTop);

// Label colours of the fixed icons.
constexpr std::uint32_t kLabelPlain = 0x00C0C000;
constexpr std::uint32_t kLabelHighlighted = 0x00808000;
// The highlight toggle of a label: plain and highlighted swap; any other
// colour stays.
std::uint32_t ToggledLabelColor(std::uint32_t color);

class QuickDesktop : public Form {
public:
    explicit QuickDesktop(FormRegistry& forms);

    // The open folder's files as icons with their names; both its image
    // lists are imgFiles after a build.
    ListView Desktopfile{*this, "Desktopfile"};
    CommandButton Command1{*this, "Command1", "R"};
    // The pattern in force: editable text with the 29 patterns to choose.
    ComboBox cboExtension{*this, "cboExtension"};
    DriveListBox DesktopDrive{*this, "DesktopDrive"};
    StatusBar fStatB{*this, "fStatB"};
    DirListBox DesktopDir{*this, "DesktopDir"};
    // Hidden: the drawing buffer of one icon, 540 x 540 twips.
    PictureBox picBuff{*this, "picBuff"};
    // Hidden: the open folder's file names that match the pattern.
    FileListBox filList{*this, "filList"};
    // Hidden: "Files in directory <folder>: <count>", set by the load step.
    Label lblFilesCount{*this, "lblFilesCount"};
    // One picture per listed file, image k for the file at index k - 1.
    ImageList imgFiles{*this, "imgFiles"};
    Image MyCompPic{*this, "MyCompPic"};
    Label MyCompText{*this, "MyCompText", " My Computer"};
    Image RecPic{*this, "RecPic"};
    Label RecText{*this, "RecText", " Recycle bin"};
    Image HelpPic{*this, "HelpPic"};
    Label HelpText{*this, "HelpText", " Help"};
    Image CheckDisksPic{*this, "CheckDisksPic"};
    Label CheckDisksText{*this, "CheckDisksText", " Scandisk"};
    Image DefragDisksPic{*this, "DefragDisksPic"};
    Label DefragDisksText{*this, "DefragDisksText", "       Disk defragmenter"};
    Image RegPic{*this, "RegPic"};
    Label RegText{*this, "RegText", " Regedit"};

    // Rebuilds the view and its image list from the file list.
    void FillIconView();
    // Without a text: empties the status text; with one: shows it unless it
    // is shown already.
    void SetStatusText();
    void SetStatusText(const QString& text);

    // The clip-controls setting the caption toggle sets (it changes only how
    // the window repaints; kept for what it reports).
    bool ClipControls() const { return clipControls_; }
    // A label's background colour as the icon rules set it.
    std::uint32_t LabelColor(const Label& label) const;
    // How many builds have begun (tests watch the re-entrant builder).
    int BuildsBegun() const { return buildGeneration_; }

protected:
    void Load() override;
    void QueryUnload(int& cancel) override;

private:
    // Window and load.
    void Form_Load();
    void Form_Click();
    void Form_DblClick();
    void Form_MouseMove(int button, int shift, float x, float y);
    void Form_Unload();
    void Command1_Click();
    void Command1_MouseMove(int button, int shift, float x, float y);
    void fStatB_Click();
    void fStatB_MouseMove(int button, int shift, float x, float y);
    void ResetIconLabels();
    void DesktopClickRule();
    void DesktopHoverRule();
    void SetLabelColor(Label& label, std::uint32_t color);

    // Icon view builder.
    void filList_PathChange();
    // Lets pending window messages run; false when a newer build has begun
    // meanwhile (or the window was unloaded), which ends this one.
    bool YieldStillCurrent(int generation);

    // Navigation and filter.
    void DesktopDrive_Change();
    void DesktopDir_Change();
    void DesktopDir_Click();
    void DesktopDir_MouseMove(int button, int shift, float x, float y);
    void cboExtension_Click();

    // Activation.
    void Desktopfile_MouseMove(int button, int shift, float x, float y);
    void Desktopfile_Click();
    void Desktopfile_DblClick();

    // System icons.
    void MyCompPic_Click();
    void MyCompPic_DblClick();
    void MyCompText_Click();
    void MyCompText_DblClick();
    void RecPic_Click();
    void RecPic_DblClick();
    void RecText_Click();
    void RecText_DblClick();
    void HelpPic_Click();
    void HelpPic_DblClick();
    void HelpText_Click();
    void HelpText_DblClick();
    void CheckDisksPic_Click();
    void CheckDisksPic_DblClick();
    void CheckDisksText_Click();
    void CheckDisksText_DblClick();
    void DefragDisksPic_Click();
    void DefragDisksPic_DblClick();
    void DefragDisksText_Click();
    void DefragDisksText_DblClick();
    void RegPic_Click();
    void RegPic_DblClick();
    void RegText_Click();
    void RegText_DblClick();
    // Keys: Tab reaches the six labels; Enter or Space on one starts its
    // row as a double click does.
    void Form_KeyDown(int& keyCode, int shift);
    // The shared steps of the rows.
    void IconClick(Label& label);
    void ToggleLabel(Label& label);
    void RunTool(const QString& commandLine, const QString& failure);
    void ShowHelpMessage();

    void WireWindow();
    void WireIconView();
    void WireNavigation();
    void WireActivation();
    void WireSystemIcons();

    QHash<const Label*, std::uint32_t> labelColors_;
    bool clipControls_ = false;
    int buildGeneration_ = 0;
};

}  // namespace zem
