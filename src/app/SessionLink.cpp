#include "app/SessionLink.h"

#include "startmenu/MainMenu.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"


namespace zem {

namespace {

// The bar when it is up; never creates it (in mini mode it is not loaded).
MainForm* LoadedBar(FormRegistry& forms) {
    MainForm* bar = forms.Peek<MainForm>();
    return bar && !bar->IsDead() ? bar : nullptr;
}

}  // namespace

void LinkSession(FormRegistry& forms) {
    SessionEvents* session = forms.Sys().session;
    if (!session) return;
    // A menu opened by a key takes the keyboard as one opened by a click
    // does; closing the menus gives it back (MainMenu).
    session->startMenuKey = [&forms] {
        forms.Dispatch([&forms] {
            MainForm* bar = LoadedBar(forms);
            if (!bar || !bar->Visible()) return;
            if (bar->StartButCheck.Value() == 0) {
                bar->OpenStartMenu();
                forms.Get<MainMenu>().TakeKeyboard();
            } else {
                CloseMenus(forms);
            }
        });
    };
    // Escape in a submenu that has the keyboard steps back to the panel.
    session->escape = [&forms] {
        forms.Dispatch([&forms] {
            if (!LoadedBar(forms)) return;
            MainMenu* menu = forms.Peek<MainMenu>();
            if (menu && menu->StepBack()) return;
            CloseMenus(forms);
        });
    };
    session->otherWindowActive = [&forms] {
        forms.Dispatch([&forms] {
            if (LoadedBar(forms)) CloseMenus(forms);
        });
    };
}

}  // namespace zem
