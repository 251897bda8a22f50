#include "shutdown/Shutting.h"

#include "core/basRegistry.h"
#include "platform/MemorySqueeze.h"
#include "platform/Rounding.h"
#include "shutdown/Countdown.h"
#include "startmenu/Run.h"
#include "taskbar/MainForm.h"
#include "ui/Centre.h"

namespace zem {

Shutting::Shutting(FormRegistry& forms) : Form(forms, "Shutting") {
    SetBorderStyle(BorderStyle::None);
    SetRole(WindowRole::Borderless);
    SetShowInTaskbar(false);
    SetCaption("Form1");
    SetClientSize(4125, 255);
    SetFont(VbFont("MS Sans Serif", 8.25));  // the forms' default face

    ShutText.Move(480, 0, 3375, 375);
    Shutnumber.Move(3840, 0, 375, 255);

    on.Click = Handler(this, &Shutting::Form_Click);
    ShutText.on.Click = Handler(this, &Shutting::ShutText_Click);
    Shutnumber.on.Click = Handler(this, &Shutting::Shutnumber_Click);
    ShutTimer.on.Timer = Handler(this, &Shutting::ShutTimer_Timer);
    ShutStop.on.Timer = Handler(this, &Shutting::ShutStop_Timer);
    SetKeyPreview(true);
    on.KeyDown = Handler(this, &Shutting::Form_KeyDown);
}

void Shutting::Load() {
    CentreOnScreen(*this);
    SaveShellSettings();
}

void Shutting::Form_Click() { AbortCountdown(); }
void Shutting::ShutText_Click() { AbortCountdown(); }
void Shutting::Shutnumber_Click() { AbortCountdown(); }

void Shutting::Form_KeyDown(int& keyCode, int /*shift*/) {
    if (keyCode != vbKeyEscape) return;
    keyCode = 0;
    AbortCountdown();
}

void StoreShellSettings(FormRegistry& forms) {
    Registry& reg = *forms.Sys().registry;
    // A write the store takes silently is read back, so that a store that
    // cannot be written is reported instead of passing for saved.
    auto store = [&](const QString& name, const RegValue& value, std::int32_t expected) {
        SetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, name, value);
        const SettingValue back = GetRegistryValue(reg, HKEY_LOCAL_MACHINE, kSettingsKey, name);
        if (!back.IsInteger() || back.Integer() != expected)
            throw Error(errUnrecognized, "The setting " + name + " was not stored");
    };
    // Reaching the check box loads the run dialog hidden when needed.
    const CheckBox& autorun = forms.Get<Run>().AutorunCheck;
    store("Autorun", autorun.Value(), autorun.Value());
    const CheckBox& easy = forms.Get<MainForm>().MMEasySwitch;
    store("StartEasy", easy.Value(), easy.Value());
    const double top = forms.Get<MainForm>().Top();
    store("Position", top, RoundHalfEven(top).value_or(0));
}

// The first value that does not reach the store ends the save with one
// message, and the load goes on.
void Shutting::SaveShellSettings() {
    OnErrorGoTo([&] { StoreShellSettings(Forms()); },
                [&](const Error&) {
                    Sys().messages->Show("Couldn't save settings to registry!", vbExclamation);
                });
}

void Shutting::AbortCountdown() {
    ShutText.SetCaption("Aborted!");
    Shutnumber.SetCaption(QString());
    ShutTimer.SetEnabled(false);
    ShutStop.SetEnabled(true);
}

void Shutting::ShutTimer_Timer() {
    OnErrorGoTo(
        [&] {
            const CountdownStep step = NextCountdown(Shutnumber.Caption());
            Shutnumber.SetCaption(step.caption);
            if (step.shutDown) {
                Sys().launcher->RunCommandLine(kShutdownCommand, kShutdownStyle);
                Sys().processEnd->EndNow();
            }
        },
        [&](const Error&) { CountdownFailed(); });
}

// The tick's error path. The timer stops first: ticks during the message
// would only stack further messages.
void Shutting::CountdownFailed() {
    ShutTimer.SetEnabled(false);
    // The squeeze's last text stays held until the handler ends, through the
    // message. A squeeze the system refuses has released what it took; the
    // path goes on.
    std::unique_ptr<MemoryBlock> squeezed;
    ResumeNext([&] { squeezed = SqueezeMemory(*Sys().memory); });
    Sys().messages->Show(kTurnOffMessage, vbCritical);
    Forms().Unload<Shutting>();
}

void Shutting::ShutStop_Timer() {
    Forms().Get<MainForm>().Show();
    Forms().Unload<Shutting>();
}

}  // namespace zem
