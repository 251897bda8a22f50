// The boxes a command line is typed into (the bar's hint box, the run
// dialog's text box): they hold the longest command line the launcher can
// be given here, and a text beyond that is refused with a word, never cut
// short and run.
#pragma once

#include "runtime/Controls.h"

#include <QString>

#include <algorithm>
#include <limits>

namespace zem {

// Sets the box's limit from the launcher.
inline void HoldCommandLines(TextBox& box) {
    const Platform& sys = box.Owner().Sys();
    if (!sys.launcher) return;
    const qsizetype limit = sys.launcher->CommandLineLimit();
    box.SetMaxLength(int(std::min<qsizetype>(limit, std::numeric_limits<int>::max() - 1)));
}

// What the user is told when a text does not fit.
inline QString CommandTooLongText(int limit) {
    return QStringLiteral("The text is too long for a command line: one holds at most %L1 "
                          "characters here. It was not taken, and nothing was run.")
        .arg(limit);
}

// The box's TooLong handling: an edit was refused.
inline void TellCommandTooLong(TextBox& box) {
    if (MessageBoxes* m = box.Owner().Sys().messages)
        m->Show(CommandTooLongText(box.MaxLength()), vbExclamation);
}

// Before a run: whether the box's text fits (a text set by code may not);
// tells the user when it does not.
inline bool CommandFits(TextBox& box) {
    if (box.Text().size() <= box.MaxLength()) return true;
    TellCommandTooLong(box);
    return false;
}

}  // namespace zem
