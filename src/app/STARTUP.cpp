/*
 * Runs the start-up sequence from a form's load step: it creates the bar, fills in its clock and
 * date, applies the stored position, shows the bar and unloads this form. Each step has its own
 * ResumeNext, so they are guarded one by one instead of as a whole. RegReadText carries the
 * setting's name from Load to ApplyStoredSetting.
 */
#include "app/STARTUP.h"

#include "core/basRegistry.h"
#include "shutdown/Shutting.h"
#include "taskbar/MainForm.h"

namespace zem {

STARTUP::STARTUP(FormRegistry& forms) : Form(forms, "STARTUP") {
    SetBorderStyle(BorderStyle::None);
    SetRole(WindowRole::Hidden);
    SetCaption("Form1");
    SetClientSize(2385, 285);
    SetBackColor(0x00FFC0C0);
    Move((float(Sys().screen->Width()) - Width()) / 2,
         (float(Sys().screen->Height()) - Height()) / 2);
    RegReadText.Move(3960, 720, 150, 285);
    RegReadText.SetVisible(false);
    StartupText.Move(0, 0, 2295, 255);
    StartupText.SetBackColor(0x00FFC0C0);
    StartupText.SetFont(VbFont("MS Sans Serif", 9.75));
}

void STARTUP::Load() {
    FormRegistry& forms = Forms();
    // The defaults written on the way reach the disk in one commit, after
    // the bar is shown.
    RegistryBatch batch(*Sys().registry);
    ResumeNext([&] { forms.Get<MainForm>(); });
    ResumeNext([&] { forms.Unload<Shutting>(); });
    ResumeNext([&] { forms.Get<MainForm>().AlwaysTopTime.SetEnabled(false); });
    ResumeNext([&] { forms.Get<MainForm>().ClockTimer.SetEnabled(true); });
    ResumeNext([&] {
        MainForm& bar = forms.Get<MainForm>();
        bar.Clock.SetCaption(Sys().clock->TimeText());
        bar.Dater.SetCaption(Sys().clock->DateText());
    });
    // Must come before ApplyStoredSetting, which takes the name from this box.
    ResumeNext([&] { RegReadText.SetText("Position"); });
    ResumeNext([&] { ApplyStoredSetting(); });
    ResumeNext([&] { forms.Get<MainForm>().Show(); });
    ResumeNext([&] { forms.Unload<STARTUP>(); });
}

void STARTUP::ApplyStoredSetting() {
    Registry& reg = *Sys().registry;
    const QString name = RegReadText.Text();
    SettingValue value;
    ResumeNext([&] { value = GetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, name); });
    ResumeNext([&] {
        // Empty text is no number, so ToSingle would throw on it; the stored default 0 is also
        // used for this run.
        if (value.IsEmptyText()) {
            SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, name, 0);
            value = SettingValue(0);
        }
    });
    if (name == "Position") {
        MainForm& bar = Forms().Get<MainForm>();
        ResumeNext([&] { bar.SetLeft(0); });
        // Stored text such as "abc" makes ToSingle throw before SetTop is called, so the bar keeps
        // its top.
        ResumeNext([&] { bar.SetTop(value.ToSingle()); });
    }
}

}  // namespace zem
