#include "shutdown/Shutdown.h"

#include "desktop/QuickDesktop.h"
#include "dialogs/About.h"
#include "dialogs/ZemSettings.h"
#include "app/STARTUP.h"
#include "platform/MemorySqueeze.h"
#include "shutdown/Countdown.h"
#include "shutdown/Shutting.h"
#include "startmenu/MainFind.h"
#include "startmenu/MainMenu.h"
#include "startmenu/Run.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/MainForm.h"
#include "taskbar/MainMini.h"
#include "ui/Artwork.h"
#include "ui/Centre.h"
#include "ui/FitText.h"

namespace zem {

namespace {
const QString kChoices[] = {"Shutdown", "Restart", "Timed shutdown", "Quit Zembrel"};
}  // namespace

Shutdown::Shutdown(FormRegistry& forms) : Form(forms, "Shutdown") {
    SetBorderStyle(BorderStyle::FixedDialog);
    SetRole(WindowRole::Dialog);
    SetCaption("Shutdown");
    SetFont(VbFont("MS Sans Serif", 8.25));  // the forms' default face
    SetBackColor(0x00FFC0C0);
    SetIcon(QIcon(Artwork::Render("shutdown", 32, 32)));
    SetClientSize(6000, 2295);

    ShutText.Move(1680, 240, 3735, 375);
    ShutText.SetBackColor(0x00FFC0C0);
    ShutText.SetFont(VbFont("MS Sans Serif", 13.5));
    ShutCombo.Move(1680, 720, 3615, 315);
    ShutCombo.SetBackColor(0x00FF8080);
    ShutPic.Move(600, 240, 915, 825);
    ShutPic.SetStretch(true);
    ShutPic.SetPicture(Artwork::Render("shutdown", 32, 32));
    ShutText2.Move(600, 1200, 4815, 855);
    ShutText2.SetBackColor(0x00FFC0C0);
    ShutText2.SetWordWrap(true);
    FitCaption(ShutText2);

    ShutCombo.on.Change = Handler(this, &Shutdown::ShutCombo_Change);
    ShutPic.on.MouseDown = Handler(this, &Shutdown::ShutPic_MouseDown);
    ShutPic.on.MouseUp = Handler(this, &Shutdown::ShutPic_MouseUp);
    SetKeyPreview(true);
    on.KeyDown = Handler(this, &Shutdown::Form_KeyDown);
    ShutPic.on.Click = Handler(this, &Shutdown::ShutPic_Click);
}

void Shutdown::Load() {
    CentreOnScreen(*this);
    ShutCombo.Clear();
    ShutCombo.SetText("Shutdown");
    for (const QString& choice : kChoices) ShutCombo.AddItem(choice);
}

// Typing can never make a choice of its own.
void Shutdown::ShutCombo_Change() { ShutCombo.SetText("Shutdown"); }

void Shutdown::ShutPic_MouseDown(int, int, float, float) { ShutPic.Move(610, 250); }
void Shutdown::ShutPic_MouseUp(int, int, float, float) { ShutPic.Move(600, 240); }

// Each choice ends the handler; any other text does nothing.
void Shutdown::ShutPic_Click() {
    if (ShutCombo.Text() == "Shutdown") return ShutDownNow();
    if (ShutCombo.Text() == "Restart") {
        Sys().messages->Show(
            "Sorry, 'Restart' will be ready in the next version. If you don't wan't to use "
            "'Shutdown', end all programs, and choose 'Quit Zembrel'. Then press Ctrl+Alt+Del "
            "twice.",
            vbInformation);
        return;
    }
    if (ShutCombo.Text() == "Timed shutdown") return StartTimedShutdown();
    if (ShutCombo.Text() == "Quit Zembrel") return QuitZembrel();
}

void Shutdown::ShutDownNow() {
    OnErrorGoTo(
        [&] {
            Forms().Get<Shutting>().Show();  // its load saves the settings
            ClearForShutdown();
            Sys().launcher->RunCommandLine(kShutdownCommand, kShutdownStyle);
            Sys().processEnd->EndNow();
        },
        [&](const Error&) { RecoverFromFailedShutdown(); });
}

// The shutdown command could not be started (or power-off is not allowed):
// free what memory can be freed, try once more, then ask the user to turn
// the computer off and end.
void Shutdown::RecoverFromFailedShutdown() {
    // The squeeze's last text stays held, as a local of the handler does,
    // through the second try and the message.
    std::unique_ptr<MemoryBlock> squeezed;
    OnErrorGoTo(
        [&] {
            Forms().Get<Shutting>().ShutText.SetCaption(
                "Not enough memory, trying to free up memory...");
            squeezed = SqueezeMemory(*Sys().memory);
            Sys().launcher->RunCommandLine(kShutdownCommand, kShutdownStyle);
        },
        [](const Error&) {});
    Forms().Unload<Shutting>();
    Sys().messages->Show(kTurnOffMessage, vbCritical);
    Sys().processEnd->EndNow();
}

void Shutdown::StartTimedShutdown() {
    Shutting& strip = Forms().Get<Shutting>();  // loading saves the settings
    strip.ShutStop.SetEnabled(false);
    strip.Shutnumber.SetCaption("10");
    strip.Show();
    ClearForShutdown();  // this closes the dialog
    // The strip has the keyboard, so that Escape can abort.
    if (Sys().windows) Sys().windows->TakeFocus(strip.Window());
    strip.ShutTimer.SetEnabled(true);
}

void Shutdown::QuitZembrel() {
    Forms().Get<Shutting>().Show();
    ClearForShutdown();
    Sys().processEnd->EndNow();
}

// The bar stays loaded, hidden; the settings submenu and the countdown form
// are left alone.
void Shutdown::ClearForShutdown() {
    Forms().Unload<ZemSettings>();
    Forms().Unload<MainFind>();
    Forms().Unload<STARTUP>();
    Forms().Unload<Shutdown>();
    Forms().Get<MainForm>().Hide();
    Forms().Unload<QuickDesktop>();
    Forms().Unload<MainMenu>();
    Forms().Unload<MainMini>();
    Forms().Unload<ShortcutMain>();
    Forms().Unload<Run>();
    Forms().Unload<About>();
}

void Shutdown::Form_KeyDown(int& keyCode, int shift) {
    if (keyCode != vbKeyReturn || shift != 0) return;
    keyCode = 0;
    ShutPic_Click();
}

}  // namespace zem
