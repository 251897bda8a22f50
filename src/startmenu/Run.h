// Run: the run dialog. The user types a command line into RunText; with
// AutorunCheck at 0 it runs on Enter and the dialog closes once the program
// has started, with 1 it runs after every change and the dialog stays open.
// The choice is stored as the setting Autorun. The box holds the longest
// command line the launcher takes; a longer text is refused with a word.
#pragma once

#include "runtime/Controls.h"
#include "startmenu/Completion.h"

namespace zem {

// Whether autorun may run a text: only a program alone, one word or one
// quoted path with nothing after it (the empty text included, which fails).
// A text with arguments is never run while it is typed, so that the way to
// "rm -rf /home/me/tmp" does not run "rm -rf /home".
bool RunsWhileTyping(const QString& text);

class Run : public Form {
public:
    explicit Run(FormRegistry& forms);

    Label RunText2{*this, "RunText2",
                   "Type in the  name of the program you wan't to run, and Zembrel will open "
                   "it for you."};
    TextBox RunText{*this, "RunText"};
    // 0 run on Enter, 1 run while typing, 2 (a stored 2 only) neither.
    CheckBox AutorunCheck{*this, "AutorunCheck", "Check1"};

protected:
    void Load() override;
    void QueryUnload(int& cancel) override;

private:
    void RunText_Click();
    void RunText_Change();
    void RunText_KeyPress(int& keyAscii);
    void RunText_TooLong();

    TabCompleter completion_;  // Tab in RunText
};

}  // namespace zem
