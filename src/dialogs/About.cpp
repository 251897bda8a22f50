/*
 * Builds the about box, wires its timer and two buttons, and looks up the System Information
 * program in the registry. The timer and the OK button end the same way, by unloading the form.
 * The other button goes through LaunchSystemInfo, which asks GetKeyValue at two registry places in
 * turn and shows one message when neither leads to a running program.
 */
#include "dialogs/About.h"

#include "startmenu/MainMenu.h"
#include "ui/Artwork.h"
#include "ui/Centre.h"
#include "ui/FitText.h"

#include <QRegularExpression>

namespace zem {

namespace {
const QString kSysInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kSysInfoValue = QStringLiteral("PATH");
// The second place to look: its value names only the folder, so LaunchSystemInfo adds the
// program's file name to it.
const QString kSysInfoLocKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kSysInfoLocValue = QStringLiteral("MSINFO");
}  // namespace

// "&hFF" gives "255"; "&h" alone or "&hXY" comes back unchanged. The pattern stops at 16 digits
// because that is what 64 bits hold, so a match fits qulonglong.
QString FormatHexText(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^&[hH]([0-9A-Fa-f]{1,16})$"));
    const auto m = hex.match(text);
    if (!m.hasMatch()) return text;
    bool ok = false;
    const qulonglong v = m.captured(1).toULongLong(&ok, 16);
    return ok ? QString::number(v) : text;
}

// Positions and sizes are in twips, hence the conversion of the picture's pixel size. The handlers
// are connected last, when the controls are set up.
About::About(FormRegistry& forms) : Form(forms, "About") {
    SetBorderStyle(BorderStyle::FixedToolWindow);
    SetRole(WindowRole::ToolWindow);
    SetShowInTaskbar(false);
    SetControlBox(false);
    SetCaption("About Zembrel");
    SetBackColor(0x00FFC0C0);
    SetClientSize(5895, 3555);
    SetFont(VbFont("MS Sans Serif", 8.25));  // the forms' default face

    // Sized to its picture: 28 x 22 pixels.
    picIcon.Move(2760, 480, ToTwipsX(28), ToTwipsY(22));
    picIcon.SetBackColor(0x00FF8080);
    picIcon.SetPicture(Artwork::Render("about", 28, 22));
    lblTitle.Move(2040, 1080, 1845, 240);
    lblTitle.SetBackColor(0x00FFC0C0);
    lblTitle.SetForeColor(0x00000000);
    lblTitle.SetFont(VbFont("MS Sans Serif", 9.75));
    FitCaption(lblTitle);
    MakerNameText.Move(1800, 1440, 2295, 375);
    MakerNameText.SetCaption("by the Zembrel team");
    MakerNameText.SetBackColor(0x00FFC0C0);
    MakerNameText.SetFont(VbFont("Impact", 14.25));
    lblDescription.Move(960, 2040, 3885, 210);
    lblDescription.SetBackColor(0x00FFC0C0);
    lblDescription.SetForeColor(0x00000000);
    lblDescription.SetFont(VbFont("MS Sans Serif", 9.75));
    Line1_1.SetBorderColor(0x00808080);
    Line1_0.SetBorderColor(0x00FFFFFF);
    Line1_0.SetBorderWidth(2);
    lblDisclaimer.Move(255, 2625, 3990, 825);
    lblDisclaimer.SetBackColor(0x00FFC0C0);
    lblDisclaimer.SetForeColor(0x00000000);
    lblDisclaimer.SetWordWrap(true);
    FitCaption(lblDisclaimer);
    cmdOK.Move(4440, 2640, 1260, 345);
    cmdOK.SetBackColor(0x80000005);
    cmdOK.SetDefault(true);
    cmdOK.SetCancel(true);
    cmdSysInfo.Move(4440, 3075, 1245, 345);

    AboutTimer.on.Timer = Handler(this, &About::AboutTimer_Timer);
    cmdOK.on.Click = Handler(this, &About::cmdOK_Click);
    cmdSysInfo.on.Click = Handler(this, &About::cmdSysInfo_Click);
}

void About::Load() {
    CentreOnScreen(*this);
    Forms().Get<MainMenu>().Hide();
    // The timer is created switched off, so its 30 seconds count from here and not from
    // construction.
    AboutTimer.SetEnabled(true);
}

// Unloading is the handler's last step; code added after it must not count on the form still being
// there.
void About::AboutTimer_Timer() { Forms().Unload<About>(); }
void About::cmdOK_Click() { Forms().Unload<About>(); }
void About::cmdSysInfo_Click() { LaunchSystemInfo(); }

bool About::GetKeyValue(HKEY KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                        QString& KeyVal) {
    Registry& reg = *Sys().registry;
    HKEY hKey = 0;
    // Closed on every way out, also when an unreadable size raises.
    const KeyCloser closer(reg, hKey);

    // Clears KeyVal on failure, so that no text from an earlier read is taken for this one's
    // result; LaunchSystemInfo passes the same variable twice.
    auto fail = [&] {
        KeyVal = QString();
        return false;
    };
    if (reg.OpenKeyEx(KeyRoot, KeyName, 0, kGetKeyValueAccess, &hKey) != ERROR_SUCCESS) return fail();

    QByteArray buffer(1024, '\0');
    // In: the room in the buffer. Out: the bytes the value takes. A value longer than 1024 bytes
    // makes the query fail, and the result is false.
    std::uint32_t size = 1024;
    std::uint32_t type = REG_NONE;
    if (reg.QueryValue(hKey, SubKeyRef, &type, buffer.data(), &size) != ERROR_SUCCESS) return fail();

    // Trim by the returned size: a terminating zero at that position goes.
    if (size == 0) throw Error(errInvalidCall, "Invalid procedure call or argument");
    const QByteArray trimmed =
        buffer.at(qsizetype(size) - 1) == '\0' ? buffer.left(qsizetype(size) - 1)
                                               : buffer.left(qsizetype(size));
    switch (type) {
    case REG_SZ:
        KeyVal = QString::fromUtf8(trimmed);
        break;
    case REG_DWORD: {
        // Each byte's code in hexadecimal, from the last to the first.
        for (qsizetype i = trimmed.size() - 1; i >= 0; --i)
            KeyVal += QString::number(static_cast<unsigned char>(trimmed.at(i)), 16).toUpper();
        KeyVal = FormatHexText("&h" + KeyVal);
        break;
    }
    default:
        break;  // KeyVal keeps what the caller passed
    }
    return true;
}

void About::LaunchSystemInfo() {
    OnErrorGoTo(
        [&] {
            QString sysInfoPath;
            // This value is the program's whole path and is run as it stands.
            if (GetKeyValue(HKEY_LOCAL_MACHINE, kSysInfoKey, kSysInfoValue, sysInfoPath)) {
                Sys().launcher->RunCommandLine(sysInfoPath, 1);
                return;
            }
            // A folder alone does not prove that the program is in it, so the file is looked up
            // before it is launched.
            if (GetKeyValue(HKEY_LOCAL_MACHINE, kSysInfoLocKey, kSysInfoLocValue, sysInfoPath)) {
                sysInfoPath += "\\MSINFO32.EXE";
                if (Sys().fileLookup->FileExists(sysInfoPath)) {
                    Sys().launcher->RunCommandLine(sysInfoPath, 1);
                    return;
                }
            }
            // Thrown only to reach the handler below, which thus answers a missing program, a
            // failed launch and a raised read with the same message.
            throw Error(errFileNotFound, "File not found");
        },
        [&](const Error&) {
            Sys().messages->Show("System Information Is Unavailable At This Time", vbNoIcon);
        });
}

}  // namespace zem
