// The countdown's decision, apart from the form: the next caption of the
// number label and whether it is the last one.
#pragma once

#include <QString>

namespace zem {

// The shutdown command of the dialog and of the countdown, and its style
// (minimised, activated).
inline const QString kShutdownCommand = QStringLiteral("RUNDLL32.EXE USER.EXE,exitwindows");
constexpr int kShutdownStyle = 2;
// What both forms say when the shutdown cannot be carried out.
inline const QString kTurnOffMessage = QStringLiteral(
    "Shut down all programs and turn off computer. Windows cannot shutdown the computer, because "
    "it doesn't have enough available memory.");

struct CountdownStep {
    QString caption;  // the new caption: the old one as a number, less 1
    bool shutDown;    // the new caption reads as exactly 0
    bool operator==(const CountdownStep&) const = default;
};

// "10" gives "9", "1" gives "0" and the shutdown. A caption that is not a
// number (the empty one of an aborted countdown, for instance) throws
// zem::Error (type mismatch).
CountdownStep NextCountdown(const QString& caption);

}  // namespace zem
