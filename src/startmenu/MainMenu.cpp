#include "startmenu/MainMenu.h"

#include "dialogs/About.h"
#include "shutdown/Shutdown.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "ui/Artwork.h"
#include "taskbar/BarSide.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

namespace {
// Above a bottom bar the run dialog's top lies this far over the bar's top.
constexpr float kRunAboveBar = 1450;
// The submenus' places against the bar (left edge and top): beside the
// panel, level with their items below a top bar, ending just under their
// items above a bottom bar.
constexpr float kSubmenuRightOfBar = 2550;
constexpr float kProgramsBelowBar = 3370;
constexpr float kProgramsAboveBar = 9240;
constexpr float kSettingsBelowBar = 2180;
constexpr float kSettingsAboveBar = 2515;
}  // namespace

MainMenu::MainMenu(FormRegistry& forms) : Form(forms, "MainMenu") {
    SetBorderStyle(BorderStyle::None);
    SetRole(WindowRole::Popup);
    SetCaption("MainMenu");
    SetClientSize(2895, 3615);
    SetBackColor(0x00FFC0C0);

    // Pictures of 170 x 40 pixels at their design places.
    struct Item {
        Image& image;
        float top;
        const char* art;
    } items[] = {
        {MenuShut, 0, "menu_shutdown"}, {MenuRun, 600, "menu_run"},
        {MenuHelp, 1200, "menu_help"},  {MenuSet, 1800, "menu_settings"},
        {MenuFind, 2400, "menu_find"},  {MenuProg, 3000, "menu_programs"},
    };
    for (const Item& item : items) {
        item.image.Move(360, item.top, 2550, 600);
        item.image.SetPicture(Artwork::Render(item.art, 170, 40));
    }

    // The product name, one letter a line: word wrap in the narrow band
    // breaks at every blank.
    AboutLabel.Move(0, 0, 375, 3735);
    AboutLabel.SetCaption(" Z   E  M  B  R   E   L");
    AboutLabel.SetBackColor(0x00FF8080);
    AboutLabel.SetFont(VbFont("Impact", 20.25, true));
    AboutLabel.SetWordWrap(true);

    SettingMainShow.Move(360, 1800, 135, 195);
    SettingMainShow.SetVisible(false);
    ShortCutShow.Move(360, 3000, 135, 195);
    ShortCutShow.SetVisible(false);

    MenuShut.on.Click = Handler(this, &MainMenu::MenuShut_Click);
    MenuShut.on.MouseMove = Handler(this, &MainMenu::MenuShut_MouseMove);
    MenuRun.on.Click = Handler(this, &MainMenu::MenuRun_Click);
    MenuRun.on.MouseMove = Handler(this, &MainMenu::MenuRun_MouseMove);
    MenuHelp.on.Click = Handler(this, &MainMenu::MenuHelp_Click);
    MenuHelp.on.MouseMove = Handler(this, &MainMenu::MenuHelp_MouseMove);
    MenuSet.on.MouseMove = Handler(this, &MainMenu::MenuSet_MouseMove);
    MenuFind.on.Click = Handler(this, &MainMenu::MenuFind_Click);
    MenuFind.on.MouseMove = Handler(this, &MainMenu::MenuFind_MouseMove);
    MenuProg.on.MouseMove = Handler(this, &MainMenu::MenuProg_MouseMove);
    AboutLabel.on.Click = Handler(this, &MainMenu::AboutLabel_Click);
    AboutLabel.on.MouseMove = Handler(this, &MainMenu::AboutLabel_MouseMove);
    // MenuSet and MenuProg take no click: resting on them has done the work.
}

void MainMenu::MenuShut_Click() {
    CloseMenus(Forms());
    Forms().Get<Shutdown>().Show();
}

void MainMenu::MenuShut_MouseMove(int, int, float, float) { CloseSubmenus(); }

// The run dialog opens at the left edge on the bar's side; on the side line
// it keeps its place.
void MainMenu::MenuRun_Click() {
    CloseMenus(Forms());
    Run& run = Forms().Get<Run>();
    run.SetLeft(0);
    PlaceBesideBar(run, 0, Forms().Get<MainForm>().Top(), kBelowTopBar, kRunAboveBar);
    run.Show();
}

void MainMenu::MenuRun_MouseMove(int, int, float, float) { CloseSubmenus(); }

void MainMenu::MenuHelp_Click() {
    CloseMenus(Forms());
    Sys().messages->Show("Sorry, help files will come with the next version.", vbNoIcon);
}

void MainMenu::MenuHelp_MouseMove(int, int, float, float) { CloseSubmenus(); }

void MainMenu::MenuFind_Click() {
    CloseMenus(Forms());
    Sys().messages->Show(
        "Sorry, 'Find' will be ready in the next version. Use Explorer to find files.",
        vbInformation);
    ResumeNext([this] { Sys().launcher->RunCommandLine("explorer.exe", 1); });
}

void MainMenu::MenuFind_MouseMove(int, int, float, float) { CloseSubmenus(); }

void MainMenu::AboutLabel_Click() {
    CloseMenus(Forms());
    Forms().Get<About>().Show();
}

void MainMenu::AboutLabel_MouseMove(int, int, float, float) { CloseSubmenus(); }

void MainMenu::Load() {
    // Below a bar at the top of the screen; OpenStartMenu places it anew.
    MainForm& bar = Forms().Get<MainForm>();
    Move(bar.Left() + kMenuRightOfBar, bar.Top() + kBelowTopBar);
}

void MainMenu::CloseSubmenus() {
    Forms().Get<ShortcutMain>().Hide();
    ShortCutShow.SetValue(0);
    Forms().Get<SettingMain>().Hide();
    SettingMainShow.SetValue(0);
}

// The bar's side decides the submenus' places, read anew at each test; on
// the side line they are not moved. Each opens only on the way from closed
// to open.
void MainMenu::MenuProg_MouseMove(int, int, float, float) {
    if (ShortCutShow.Value() == 1) return;
    Forms().Get<SettingMain>().Hide();
    SettingMainShow.SetValue(0);
    ShortcutMain& programs = Forms().Get<ShortcutMain>();
    MainForm& bar = Forms().Get<MainForm>();
    PlaceBesideBar(programs, bar.Left() + kSubmenuRightOfBar, bar.Top(), kProgramsBelowBar,
                   kProgramsAboveBar);
    programs.LnkDir.Refresh();
    programs.Show();
    ShortCutShow.SetValue(1);
}

void MainMenu::MenuSet_MouseMove(int, int, float, float) {
    if (SettingMainShow.Value() == 1) return;
    SettingMain& settings = Forms().Get<SettingMain>();
    MainForm& bar = Forms().Get<MainForm>();
    PlaceBesideBar(settings, bar.Left() + kSubmenuRightOfBar, bar.Top(), kSettingsBelowBar,
                   kSettingsAboveBar);
    Forms().Get<ShortcutMain>().Hide();
    ShortCutShow.SetValue(0);
    settings.Show();
    SettingMainShow.SetValue(1);
}

}  // namespace zem
