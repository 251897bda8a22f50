#include "app/SessionLink.h"

#include "shutdown/Shutting.h"
#include "startmenu/MainMenu.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

#include <cstdio>

namespace zem {

namespace {

// The bar when it is up; never creates it (in mini mode it is not loaded).
MainForm* LoadedBar(FormRegistry& forms) {
    MainForm* bar = forms.Peek<MainForm>();
    return bar && !bar->IsDead() ? bar : nullptr;
}

// Messages while the session ends: one line each on stderr.
class StderrMessages : public MessageBoxes {
public:
    void Show(const QString& text, int, const QString&) override {
        std::fprintf(stderr, "zembrel: %s\n", qPrintable(text));
    }
};

void EndSession(FormRegistry& forms) {
    static StderrMessages toStderr;
    Platform& sys = forms.Sys();
    sys.messages = &toStderr;
    forms.Dispatch([&forms] {
        OnErrorGoTo([&] { StoreShellSettings(forms); },
                    [](const Error& e) {
                        std::fprintf(stderr, "zembrel: the session ends; settings not saved: %s\n",
                                     qPrintable(e.Description()));
                    });
    });
    forms.UnloadAll();
    if (sys.processEnd) sys.processEnd->EndNow();
}

}  // namespace

void LinkSession(FormRegistry& forms) {
    SessionEvents* session = forms.Sys().session;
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
    session->sessionEnds = [&forms] { EndSession(forms); };
    session->otherWindowActive = [&forms] {
        forms.Dispatch([&forms] {
            if (LoadedBar(forms)) CloseMenus(forms);
        });
    };
}

}  // namespace zem
