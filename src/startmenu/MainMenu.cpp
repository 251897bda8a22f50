#include "startmenu/MainMenu.h"

#include "dialogs/About.h"
#include "shutdown/Shutdown.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "ui/Artwork.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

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

    for (Image* image : {&MenuShut, &MenuRun, &MenuHelp, &MenuFind})
        image->on.MouseMove = [this](int, int, float, float) { CloseSubmenus(); };
    AboutLabel.on.MouseMove = [this](int, int, float, float) { CloseSubmenus(); };
    MenuProg.on.MouseMove = [this](int, int, float, float) { OpenProgramsSubmenu(); };
    MenuSet.on.MouseMove = [this](int, int, float, float) { OpenSettingsSubmenu(); };

    MenuShut.on.Click = [this] {
        CloseMenus(Forms());
        Forms().Get<Shutdown>().Show();
    };
    MenuRun.on.Click = [this] {
        CloseMenus(Forms());
        Run& run = Forms().Get<Run>();
        run.SetLeft(0);
        const float t = Forms().Get<MainForm>().Top();
        if (t < 3000) run.SetTop(t + 380);
        if (t > 3000) run.SetTop(t - 1450);
        run.Show();
    };
    MenuHelp.on.Click = [this] {
        CloseMenus(Forms());
        Sys().messages->Show("Sorry, help files will come with the next version.", vbNoIcon);
    };
    MenuFind.on.Click = [this] {
        CloseMenus(Forms());
        Sys().messages->Show(
            "Sorry, 'Find' will be ready in the next version. Use Explorer to find files.",
            vbInformation);
        ResumeNext([this] { Sys().launcher->RunCommandLine("explorer.exe", 1); });
    };
    AboutLabel.on.Click = [this] {
        CloseMenus(Forms());
        Forms().Get<About>().Show();
    };
    // MenuSet and MenuProg take no click: resting on them has done the work.
}

void MainMenu::Load() {
    // Below a bar at the top of the screen; OpenStartMenu places it anew.
    MainForm& bar = Forms().Get<MainForm>();
    Move(bar.Left() + 20, bar.Top() + 380);
}

void MainMenu::CloseSubmenus() {
    Forms().Get<ShortcutMain>().Hide();
    ShortCutShow.SetValue(0);
    Forms().Get<SettingMain>().Hide();
    SettingMainShow.SetValue(0);
}

// The bar's side decides the place, read anew at each test: below a bar
// whose top is under 3000 twips, above one whose top is over it, and not
// moved at exactly 3000.
void MainMenu::OpenProgramsSubmenu() {
    if (ShortCutShow.Value() == 1) return;
    Forms().Get<SettingMain>().Hide();
    SettingMainShow.SetValue(0);
    ShortcutMain& programs = Forms().Get<ShortcutMain>();
    MainForm& bar = Forms().Get<MainForm>();
    if (bar.Top() < 3000) programs.Move(bar.Left() + 2550, bar.Top() + 3370);
    if (bar.Top() > 3000) programs.Move(bar.Left() + 2550, bar.Top() - 9240);
    programs.LnkDir.Refresh();
    programs.Show();
    ShortCutShow.SetValue(1);
}

void MainMenu::OpenSettingsSubmenu() {
    if (SettingMainShow.Value() == 1) return;
    SettingMain& settings = Forms().Get<SettingMain>();
    MainForm& bar = Forms().Get<MainForm>();
    if (bar.Top() < 3000) settings.Move(bar.Left() + 2550, bar.Top() + 2180);
    if (bar.Top() > 3000) settings.Move(bar.Left() + 2550, bar.Top() - 2515);
    Forms().Get<ShortcutMain>().Hide();
    ShortCutShow.SetValue(0);
    settings.Show();
    SettingMainShow.SetValue(1);
}

}  // namespace zem
