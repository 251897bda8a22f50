// MainMini: the mini window that stands in for the whole shell while the bar
// is collapsed. A small tool window with a title bar the user can drag; a
// click on it, or its close box, brings the bar back at its height.
#pragma once

#include "runtime/Controls.h"

namespace zem {

class MainMini : public Form {
public:
    explicit MainMini(FormRegistry& forms);

    // Brings the bar back at the mini window's top (3000 becomes 3001) and
    // unloads the mini window, whose unload runs this routine once more; the
    // second run sets the same values again, so the net effect is one run.
    void RestoreFromMini();

protected:
    // Closing the mini window restores the bar too.
    void QueryUnload(int& cancel) override;

private:
    void Form_Click();
};

}  // namespace zem
