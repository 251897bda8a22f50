#include "startmenu/ShortcutMain.h"

#include "core/basRegistry.h"
#include "startmenu/MainMenu.h"
#include "taskbar/Collapse.h"
#include "taskbar/MenuState.h"

namespace zem {

namespace {
const char kDefaultStartMenu[] = "C:\\WINDOWS\\Start Menu\\Programs";
}

void ReadAheadPrograms(FormRegistry& forms) {
    const Platform& sys = forms.Sys();
    if (!sys.registry || !sys.files) return;
    QString p;
    ResumeNext([&] { p = GetRegistryValue(*sys.registry, HKEY_LOCAL_MACHINE, kSettingsKey, "StartMenuPath").Text(); });
    if (p.isEmpty()) p = kDefaultStartMenu;
    ResumeNext([&] { sys.files->ReadAhead(p); });
}

ShortcutMain::ShortcutMain(FormRegistry& forms) : Form(forms, "ShortcutMain") {
    // A submenu beside the start menu: borderless, above other windows, not
    // in the task list.
    SetBorderStyle(BorderStyle::None);
    SetRole(WindowRole::Popup);
    SetClientSize(2715, 6255);
    SetBackColor(0x00FFC0C0);

    // The lists are 60 twips wider than the form: their right edge falls
    // outside it.
    LnkDir.Move(0, 0, 2775, 4140);
    LnkDir.SetBackColor(0x00FFC0C0);
    LnkFile.Move(0, 4080, 2775, 2175);
    LnkFile.SetBackColor(0x00FFC0C0);
    LnkDrive.Move(1920, 3840, 855, 315);
    LnkDrive.SetBackColor(0x00FFC0C0);
    MiniCheck.Move(2520, 0, 255, 255);
    MiniCheck.SetBackColor(0x00FFC0C0);
    MiniCheck.SetForeColor(0x00FFC0C0);
    // Front to back: the drive list, the check box, the file list, the
    // folder list.
    LnkFile.Widget()->raise();
    MiniCheck.Widget()->raise();
    LnkDrive.Widget()->raise();

    LnkDrive.on.Change = Handler(this, &ShortcutMain::LnkDrive_Change);
    LnkDir.on.Change = Handler(this, &ShortcutMain::LnkDir_Change);
    LnkFile.on.Click = Handler(this, &ShortcutMain::LnkFile_Click);
    SetKeyPreview(true);
    on.KeyDown = Handler(this, &ShortcutMain::Form_KeyDown);
}

void ShortcutMain::TakeKeyboard() {
    Sys().windows->TakeFocus(Window());
    QWidget* list = LnkFile.ListCount() > 0 ? LnkFile.Widget() : LnkDir.Widget();
    list->setFocus(Qt::TabFocusReason);
}

void ShortcutMain::Form_KeyDown(int& keyCode, int /*shift*/) {
    if (keyCode != vbKeyLeft && keyCode != vbKeyEscape) return;
    Forms().Get<MainMenu>().StepBack();
    keyCode = 0;
}

void ShortcutMain::Load() {
    Registry& reg = *Sys().registry;
    QString p;
    ResumeNext([&] { p = GetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "StartMenuPath").Text(); });
    ResumeNext([&] {
        if (p.isEmpty()) {
            SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, "StartMenuPath",
                             QString(kDefaultStartMenu));
            p = kDefaultStartMenu;
        }
    });
    // Drive C: first; its change moves the folder list to drive C's current
    // folder and the file list after it.
    ResumeNext([&] { LnkDrive.SetDrive("C:\\"); });
    // A folder that does not exist fails both: the lists stay on drive C.
    ResumeNext([&] { LnkDir.SetPath(p); });
    ResumeNext([&] { LnkFile.SetPath(p); });
    ResumeNext([&] { LnkFile.SetPattern("*.*"); });
}

// The folder list shows the chosen drive's current folder.
void ShortcutMain::LnkDrive_Change() { LnkDir.SetPath(LnkDrive.Drive()); }

void ShortcutMain::LnkDir_Change() { LnkFile.SetPath(LnkDir.Path()); }

QString ShortcutMain::SelectedFilePath() const {
    return LnkFile.Path() + "\\" + LnkFile.FileName();
}

void ShortcutMain::OpenCaptionFile() {
    const std::uintptr_t owner = Sys().windows->NativeHandle(Window());
    if (Sys().launcher->OpenWithAssociation(owner, Caption()) <= 32)
        throw Error(errFileNotFound, "Could not execute file");
}

void ShortcutMain::ShowOpenFailure() {
    Sys().messages->Show("Could not execute file: " + LnkFile.FileName() +
                             ". There was either a file system error, or you don't have any "
                             "associations to that file.",
                         vbExclamation);
}

void ShortcutMain::LnkFile_Click() {
    OnErrorGoTo(
        [this] {
            if (MiniCheck.Value() == 0) CloseMenus(Forms());
            if (MiniCheck.Value() == 1) {
                CollapseAndOpenFile();
                return;
            }
            SetCaption(SelectedFilePath());
            OpenCaptionFile();
        },
        [this](const Error&) { ShowOpenFailure(); });
}

// The collapse to the mini window, with this submenu only hidden while its
// handler runs; it is unloaded once the file has been opened. A failure
// leaves the mini window up and the hidden submenu loaded.
void ShortcutMain::CollapseAndOpenFile() {
    OnErrorGoTo(
        [this] {
            Hide();
            CollapseShell(Forms(), CollapseFrom::ProgramsSubmenu);
            SetCaption(SelectedFilePath());
            OpenCaptionFile();
            Forms().Unload<ShortcutMain>();
        },
        [this](const Error&) { ShowOpenFailure(); });
}

}  // namespace zem
