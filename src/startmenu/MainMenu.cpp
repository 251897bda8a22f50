#include "startmenu/MainMenu.h"

#include "dialogs/About.h"
#include "shutdown/Shutdown.h"
#include "startmenu/MenuKeys.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "ui/Artwork.h"
#include "taskbar/BarSide.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

#include <QEvent>

#include <algorithm>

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

// The items' captions in design order, for the first-letter rule.
const char* const kItemCaptions[] = {"Shutdown...", "Run...", "Help", "Settings", "Find", "Programs"};
enum : int { kItemShut, kItemRun, kItemHelp, kItemSet, kItemFind, kItemProg };

// Calls back when a window is hidden.
class HideWatch : public QObject {
public:
    HideWatch(QWidget* window, std::function<void()> hidden)
        : QObject(window), hidden_(std::move(hidden)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) hidden_();
        return false;
    }

private:
    std::function<void()> hidden_;
};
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

    KeyHighlight.SetBorderColor(0x8000000D);  // the selection colour
    KeyHighlight.SetBorderWidth(2);
    KeyHighlight.SetVisible(false);
    SetKeyPreview(true);
    on.KeyDown = Handler(this, &MainMenu::Form_KeyDown);
    new HideWatch(Window(), [this] {
        if (!IsDead()) KeyboardGone();
    });
}

std::vector<Image*> MainMenu::Items() {
    return {&MenuShut, &MenuRun, &MenuHelp, &MenuSet, &MenuFind, &MenuProg};
}

void MainMenu::TakeKeyboard() {
    if (!Visible()) return;
    keyItem_ = -1;
    keyIn_ = KeyIn::Panel;
    KeyHighlight.SetVisible(false);
    keyboardTaken_ = true;
    if (Sys().windows) Sys().windows->TakeFocus(Window());
}

// Hidden by whatever closed the menus: the keyboard goes back to the program
// that had it, unless another window has taken it meanwhile.
void MainMenu::KeyboardGone() {
    keyItem_ = -1;
    keyIn_ = KeyIn::Panel;
    KeyHighlight.SetVisible(false);
    if (!keyboardTaken_) return;
    keyboardTaken_ = false;
    if (Sys().windows) Sys().windows->ReturnFocus(Window());
}

void MainMenu::ShowKeyHighlight(int item) {
    keyItem_ = item;
    Image& image = *Items()[item];
    KeyHighlight.Move(image.Left(), image.Top(), 2520, 600);
    KeyHighlight.SetVisible(true);
}

void MainMenu::ActivateItem(int item) {
    switch (item) {
    case kItemShut: MenuShut_Click(); break;
    case kItemRun: MenuRun_Click(); break;
    case kItemHelp: MenuHelp_Click(); break;
    case kItemFind: MenuFind_Click(); break;
    case kItemSet:
    case kItemProg: EnterSubmenu(item); break;
    default: break;
    }
}

// Opens the submenu as resting on its item does and hands it the keyboard.
void MainMenu::EnterSubmenu(int item) {
    if (item == kItemProg) {
        MenuProg_MouseMove(0, 0, 0, 0);
        keyIn_ = KeyIn::Programs;
        Forms().Get<ShortcutMain>().TakeKeyboard();
    } else if (item == kItemSet) {
        MenuSet_MouseMove(0, 0, 0, 0);
        keyIn_ = KeyIn::Settings;
        Forms().Get<SettingMain>().TakeKeyboard();
    }
}

bool MainMenu::StepBack() {
    if (keyIn_ == KeyIn::Panel || !Visible()) return false;
    // The keyboard first, so that it is never left with nowhere to go while
    // the submenu goes.
    keyIn_ = KeyIn::Panel;
    if (Sys().windows) Sys().windows->TakeFocus(Window());
    CloseSubmenus();
    return true;
}

void MainMenu::Form_KeyDown(int& keyCode, int shift) {
    const MenuKey key = MenuKeyOf(keyCode);
    std::vector<float> tops;
    for (Image* image : Items()) tops.push_back(image->Top());
    const std::vector<int> order = ItemsTopDown(tops);
    const int row = int(std::find(order.begin(), order.end(), keyItem_) - order.begin());
    const int current = keyItem_ < 0 ? -1 : row;
    switch (key) {
    case MenuKey::Up:
    case MenuKey::Down:
    case MenuKey::Home:
    case MenuKey::End:
        ShowKeyHighlight(order[NextRow(current, key, int(order.size()))]);
        break;
    case MenuKey::Activate:
        if (keyItem_ >= 0) ActivateItem(keyItem_);
        break;
    case MenuKey::Right:
        if (keyItem_ == kItemSet || keyItem_ == kItemProg) EnterSubmenu(keyItem_);
        break;
    case MenuKey::Escape:
        if (!StepBack()) CloseMenus(Forms());
        break;
    case MenuKey::Left:
        StepBack();
        break;
    case MenuKey::None: {
        if (shift & (vbCtrlMask | vbAltMask)) return;
        QStringList captions;
        for (int item : order) captions << kItemCaptions[item];
        const int to = RowOfLetter(captions, current, QChar(keyCode));
        if (to < 0) return;
        ShowKeyHighlight(order[to]);
        break;
    }
    }
    keyCode = 0;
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
    const float t = Forms().Get<MainForm>().Top();
    if (BarSideOf(t) == BarSide::Top) run.SetTop(t + kBelowTopBar);
    if (BarSideOf(t) == BarSide::Bottom) run.SetTop(t - kRunAboveBar);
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
    if (BarSideOf(bar.Top()) == BarSide::Top)
        programs.Move(bar.Left() + kSubmenuRightOfBar, bar.Top() + kProgramsBelowBar);
    if (BarSideOf(bar.Top()) == BarSide::Bottom)
        programs.Move(bar.Left() + kSubmenuRightOfBar, bar.Top() - kProgramsAboveBar);
    programs.LnkDir.Refresh();
    programs.Show();
    ShortCutShow.SetValue(1);
}

void MainMenu::MenuSet_MouseMove(int, int, float, float) {
    if (SettingMainShow.Value() == 1) return;
    SettingMain& settings = Forms().Get<SettingMain>();
    MainForm& bar = Forms().Get<MainForm>();
    if (BarSideOf(bar.Top()) == BarSide::Top)
        settings.Move(bar.Left() + kSubmenuRightOfBar, bar.Top() + kSettingsBelowBar);
    if (BarSideOf(bar.Top()) == BarSide::Bottom)
        settings.Move(bar.Left() + kSubmenuRightOfBar, bar.Top() - kSettingsAboveBar);
    Forms().Get<ShortcutMain>().Hide();
    ShortCutShow.SetValue(0);
    settings.Show();
    SettingMainShow.SetValue(1);
}

}  // namespace zem
