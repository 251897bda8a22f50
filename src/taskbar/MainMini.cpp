#include "taskbar/MainMini.h"

#include "ui/Artwork.h"
#include "taskbar/MainForm.h"

namespace zem {

MainMini::MainMini(FormRegistry& forms) : Form(forms, "MainMini") {
    SetBorderStyle(BorderStyle::FixedToolWindow);
    SetRole(WindowRole::ToolWindow);
    SetCaption("Zembrel");
    SetClientSize(720, 90);
    SetIcon(Artwork::WindowIcon());
    // A click on the inner area restores the bar.
    on.Click = [this] { RestoreFromMini(); };
    // The runtime raises no Terminate: a form object is discarded silently,
    // so a restore can never run at program end.
}

void MainMini::RestoreFromMini() {
    // Exactly 3000 is the height at which the start menu would be placed
    // neither above nor below the bar; 3001 counts as low on the screen.
    if (Top() == 3000) SetTop(3001);
    const float top = Top();
    // The first reference creates the bar anew and runs its load step.
    MainForm& bar = Forms().Get<MainForm>();
    bar.SetTop(top);
    bar.SetLeft(0);
    bar.Show();
    // Nested: runs QueryUnload below, i.e. this routine again; that run's own
    // unload finds the mini window already unloading and does nothing.
    Forms().Unload<MainMini>();
}

void MainMini::QueryUnload(int& /*cancel*/) { RestoreFromMini(); }

}  // namespace zem
