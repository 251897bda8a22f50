// About: the about box. It closes itself 30 seconds after it was loaded (a
// second showing does not restart that), on OK, Enter or Esc; its button
// "System Info..." starts the System Information tool that the registry
// names. GetKeyValue reads one registry value as text.
#pragma once

#include "runtime/CommonControls.h"
#include "runtime/Controls.h"

namespace zem {

class About : public Form {
public:
    explicit About(FormRegistry& forms);

    Timer AboutTimer{*this, "AboutTimer", 30000, false};
    PictureBox picIcon{*this, "picIcon"};  // sized to its picture
    Label lblTitle{*this, "lblTitle", "Zembrel v0.11b BETA"};
    Label MakerNameText{*this, "MakerNameText"};  // the author credit
    Label lblDescription{*this, "lblDescription", "A shell replacement for Windows 95/98/ME."};
    // The etched separator under the description: a grey line with a white
    // one beneath it.
    Line Line1_1{*this, "Line1", 240, 2445, 5804, 2445};
    Line Line1_0{*this, "Line1", 240, 2460, 5670, 2460};
    Label lblDisclaimer{*this, "lblDisclaimer",
                        "Warning: You use this shell at your own risk.  You  take "
                        "responsibility  of  any damage this program might cause."};
    // The default (Enter) and the cancel (Esc) button.
    CommandButton cmdOK{*this, "cmdOK", "OK"};
    CommandButton cmdSysInfo{*this, "cmdSysInfo", "&System Info..."};

    // Reads the value SubKeyRef of the key KeyName under KeyRoot into KeyVal
    // as text; true when it was read. A REG_SZ gives its text, a REG_DWORD
    // the formatting of "&h" and its bytes' digits appended to what KeyVal
    // held, any other type leaves KeyVal as it was. On failure KeyVal is
    // empty and the result false. A value of size 0 raises zem::Error.
    bool GetKeyValue(HKEY KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                     QString& KeyVal);

protected:
    void Load() override;

private:
    void AboutTimer_Timer();
    void cmdOK_Click();
    void cmdSysInfo_Click();

    void LaunchSystemInfo();
};

// The access GetKeyValue asks for: query value, set value, create subkey,
// enumerate subkeys, notify, create link, and read control.
constexpr std::uint32_t kGetKeyValueAccess = 0x2003F;
// What the default text formatting makes of "&h" and hexadecimal digits:
// the number's decimal digits; anything else stays as it is.
QString FormatHexText(const QString& text);

}  // namespace zem
