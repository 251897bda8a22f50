#include "taskbar/MainMini.h"

#include "ui/Artwork.h"
#include "taskbar/BarSide.h"
#include "taskbar/MainForm.h"

namespace zem {

MainMini::MainMini(FormRegistry& forms) : Form(forms, "MainMini") {
    SetBorderStyle(BorderStyle::FixedToolWindow);
    SetRole(WindowRole::ToolWindow);
    SetCaption("Zembrel");
    SetClientSize(720, 90);
    SetIcon(Artwork::WindowIcon());
    on.Click = Handler(this, &MainMini::Form_Click);
    // The runtime raises no Terminate: a form object is discarded silently,
    // so a restore can never run at program end.
}

// A click on the inner area restores the bar.
void MainMini::Form_Click() { RestoreFromMini(); }

void MainMini::RestoreFromMini() {
    // On the side line the start menu would be placed neither above nor
    // below the bar; one twip lower counts as low on the screen.
    if (BarSideOf(Top()) == BarSide::Neither) SetTop(kBarSideLine + 1);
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
