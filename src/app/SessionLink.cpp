#include "app/SessionLink.h"

#include "shutdown/Shutting.h"
#include "startmenu/MainMenu.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

#include <cstdio>
#include <memory>

namespace zem {

namespace {

// The bar when it is up; never creates it (in mini mode it is not loaded).
MainForm* LoadedBar(FormRegistry& forms) {
    MainForm* bar = forms.Peek<MainForm>();
    return bar && !bar->IsDead() ? bar : nullptr;
}

// A menu opened by a key takes the keyboard focus from the program that had
// it, as a click on the start button does, so that a click back into that
// program is a change of the active window and closes the menu. Closing it
// by a key gives the focus back.
struct KeyFocus {
    bool taken = false;

    void Take(FormRegistry& forms) {
        MainMenu* menu = forms.Peek<MainMenu>();
        Windows* windows = forms.Sys().windows;
        taken = menu && windows && menu->Visible();
        if (taken) windows->TakeFocus(menu->Window());
    }
    void GiveBack(FormRegistry& forms) {
        MainMenu* menu = forms.Peek<MainMenu>();
        Windows* windows = forms.Sys().windows;
        // Only while the (now hidden) menu still holds it.
        if (taken && menu && windows && menu->Window()->isActiveWindow())
            windows->ReturnFocus(menu->Window());
        taken = false;
    }
};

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
    if (!session) return;
    auto focus = std::make_shared<KeyFocus>();
    session->startMenuKey = [&forms, focus] {
        forms.Dispatch([&forms, focus] {
            MainForm* bar = LoadedBar(forms);
            if (!bar || !bar->Visible()) return;
            if (bar->StartButCheck.Value() == 0) {
                bar->OpenStartMenu();
                focus->Take(forms);
            } else {
                CloseMenus(forms);
                focus->GiveBack(forms);
            }
        });
    };
    session->escape = [&forms, focus] {
        forms.Dispatch([&forms, focus] {
            if (!LoadedBar(forms)) return;
            CloseMenus(forms);
            focus->GiveBack(forms);
        });
    };
    session->sessionEnds = [&forms] { EndSession(forms); };
    session->otherWindowActive = [&forms, focus] {
        forms.Dispatch([&forms, focus] {
            focus->taken = false;  // that program has it now
            if (LoadedBar(forms)) CloseMenus(forms);
        });
    };
}

}  // namespace zem
