#include "app/SessionLink.h"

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
    session->startMenuKey = [&forms] {
        forms.Dispatch([&forms] {
            MainForm* bar = LoadedBar(forms);
            if (!bar || !bar->Visible()) return;
            if (bar->StartButCheck.Value() == 0)
                bar->OpenStartMenu();
            else
                CloseMenus(forms);
        });
    };
    auto close = [&forms] {
        forms.Dispatch([&forms] {
            if (LoadedBar(forms)) CloseMenus(forms);
        });
    };
    session->escape = close;
    session->otherWindowActive = close;
}

}  // namespace zem
