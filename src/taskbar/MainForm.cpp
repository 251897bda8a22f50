#include "taskbar/MainForm.h"

#include "core/basRegistry.h"
#include "app/STARTUP.h"
#include "ui/Artwork.h"
#include "taskbar/MenuState.h"

namespace zem {

MainForm::MainForm(FormRegistry& forms) : Form(forms, "MainForm") {
    LayOut();
    WireHintBox();
    WireMenuControl();
    WireMiniMode();
    WireQuickLaunch();
    WireClock();
    WireKeeper();
}

void MainForm::LayOut() {
    SetBorderStyle(BorderStyle::FixedSingle);
    SetRole(WindowRole::Dock);
    SetCaption("Zembrel");
    SetClientSize(23880, 345);
    SetBackColor(0x00FFC0C0);
    SetForeColor(0x00FF8080);
    SetFont(VbFont("MS Sans Serif", 8.25, true));
    SetIcon(Artwork::WindowIcon());

    MMEasySwitch.Move(120, 0, 255, 375);
    MMEasySwitch.SetBackColor(0x00FFC0C0);
    StartButton.Move(360, 0, 900, 450);
    StartButton.SetPicture(Artwork::StartButton());
    Image* icons[] = {&QuickLnch1, &QuickLnch2, &QuickLnch3, &QuickLnch4,
                      &QuickLnch5, &QuickLnch6, &QuickLnchVol};
    const float lefts[] = {1440, 1800, 2160, 2520, 2880, 3240, 10800};
    for (int i = 0; i < 7; ++i) {
        icons[i]->Move(lefts[i], 0, 480, 480);
        icons[i]->SetPicture(Artwork::QuickLaunchIcon(i));
    }
    AlwaysTopSwitch.Move(3840, 0, 255, 375);
    AlwaysTopSwitch.SetBackColor(0x00FFC0C0);
    FileName.Move(4080, 0, 6300, 375);
    FileName.SetBackColor(0x00FFFFFF);
    DesktopSwitch.Move(10440, 0, 255, 375);
    DesktopSwitch.SetBackColor(0x00FFC0C0);
    DesktopSwitch.SetToolTipText("Desktop");
    Clock.Move(11160, 0, 855, 375);
    Clock.SetBackColor(0x00FF8080);
    Clock.SetFont(VbFont("Impact", 12));
    Clock.SetShrinkToFit(true);  // the user's time format whole, at the label's size
    Shape1.Move(11160, 0, 855, 375);
    Dater.Move(12120, 0, 1095, 375);
    Dater.SetBackColor(0x00FFC0C0);
    Dater.SetFont(VbFont("Impact", 12));
    Dater.SetShrinkToFit(true);
    StartButCheck.Move(23760, 0, 90, 375);
    StartButCheck.SetVisible(false);
}

void MainForm::HoverRule() {
    if (MMEasySwitch.Value() == 2) CloseMenus(Forms());
    if (MMEasySwitch.Value() == 2) MMEasySwitch.SetValue(1);
}

void MainForm::WireHintBox() {
    auto hintAfterHover = [this](auto text) {
        return [this, text](int, int, float, float) {
            HoverRule();
            FileName.SetText(text());
        };
    };
    auto empty = [] { return QString(); };
    on.MouseMove = hintAfterHover(empty);
    FileName.on.MouseMove = hintAfterHover(empty);
    Clock.on.MouseMove = hintAfterHover(empty);
    Dater.on.MouseMove = hintAfterHover(empty);
    MMEasySwitch.on.MouseMove = hintAfterHover([this] {
        const int v = MMEasySwitch.Value();
        return v == 0   ? QString("Open Start Menu without clicking OFF")
               : v == 1 ? QString("Open Start Menu without clicking ON")
                        : FileName.Text();
    });
    DesktopSwitch.on.MouseMove = hintAfterHover([this] {
        const int v = DesktopSwitch.Value();
        return v == 1 ? QString("Desktop ON") : v == 0 ? QString("Desktop OFF") : FileName.Text();
    });
    AlwaysTopSwitch.on.MouseMove = [this](int, int, float, float) {
        const int v = AlwaysTopSwitch.Value();
        if (v == 0) FileName.SetText("Always on top OFF");
        if (v == 1) FileName.SetText("Always on top ON");
    };

    on.Click = [this] { CloseMenus(Forms()); };
    on.DblClick = [this] { CollapseToMini(); };

    FileName.on.MouseDown = [this](int, int, float, float) {
        // A dock gets no keyboard focus by itself.
        if (Sys().windows) Sys().windows->TakeFocus(Window());
    };
    FileName.on.Click = [this] {
        CloseMenus(Forms());
        FileName.SetText(QString());
    };
    FileName.on.KeyPress = [this](int& keyAscii) {
        OnErrorGoTo(
            [&] {
                if (keyAscii != 13) return;
                Sys().launcher->RunCommandLine(FileName.Text(), 1);
                FileName.SetText(QString());
                if (Sys().windows) Sys().windows->ReturnFocus(Window());
            },
            [](const Error&) {});
    };
}

void MainForm::Load() {
    OnErrorGoTo(
        [this] {
            Forms().Unload<STARTUP>();
            AlwaysTopTime.SetEnabled(false);
            Dater.SetCaption(Sys().clock->DateText());
            // From here on errors are skipped.
            SettingValue easy;
            ResumeNext([&] {
                easy = GetRegistryValue(*Sys().registry, HKEY_LOCAL_MACHINE, kSettingsKey,
                                        "StartEasy");
            });
            ResumeNext([&] {
                if (easy.IsEmptyText())
                    SetRegistryValue(*Sys().registry, HKEY_LOCAL_MACHINE, kSettingsKey,
                                     "StartEasy", 0);
            });
            ResumeNext([&] { MMEasySwitch.SetValue(easy.ToCheckValue()); });
        },
        [this](const Error&) {
            Sys().messages->Show("Unrecognized error occurred in the startup.", vbExclamation);
        });
}

}  // namespace zem
