// The real platform: the hive file, the X11 window system, the screen, the
// user's locale, Qt message boxes, the launcher.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/UniqueFd.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <memory>
#include <string>

namespace zem {

class X11Session;

class LinuxPlatform {
public:
    struct Options {
        // The shell's own program, run with --refresh-programs to bring the
        // Programs folder up to date while the platform lives; empty (any
        // other program hosting the platform): no refresh is ever started.
        QString refreshProgram;
    };
    // The X parts work through the session (not Available(): without X);
    // it outlives the platform.
    explicit LinuxPlatform(X11Session& x, Options options = {});
    ~LinuxPlatform();
    Platform& Get() { return platform_; }
    // Asks the X server now for the atoms the shell's X parts intern as
    // they are made (the single-shell claim, the keeper, the struts): their
    // replies come while the rest of the start runs, not one round trip each.
    static void AskAtomsAhead(X11Session& x);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Platform platform_;
};

// Screen metrics from Qt's primary screen: twips per pixel is 1440 / dpi.
class QtScreen : public Screen {
public:
    double Width() override;
    double Height() override;
    double TwipsPerPixelX() override;
    double TwipsPerPixelY() override;
};

// Time and date as the user's locale writes them. Called once a second, so
// it does the least: the formats are worked out once per locale, the local
// time is read once per tick (the date asked for right after the time is
// that time's date), and the date is written out only when it changes.
// Tells whether a zone file may have changed since it was last asked: an
// inotify watch on the file (rewritten, replaced) and on the folder that
// holds its name (a new link, as tools that set the zone make one), so that
// the question costs one read that finds nothing. Where the watch cannot be
// set it always answers yes.
class ZoneFileWatch {
public:
    explicit ZoneFileWatch(const std::string& path);
    ZoneFileWatch(const ZoneFileWatch&) = delete;
    ZoneFileWatch& operator=(const ZoneFileWatch&) = delete;
    bool Changed();

private:
    void WatchFile();
    std::string path_, name_;
    UniqueFd fd_;  // the inotify instance
    int folderWatch_ = -1;
    int fileWatch_ = -1;
};

// The time of day in the system locale's long format. The C library reads
// the zone again on tzset() only where TZ is not set, looking at
// /etc/localtime each time; here that happens only after the file or its
// link changed, not on every tick.
class LocaleClockText : public ClockText {
public:
    LocaleClockText();
    ~LocaleClockText() override;
    QString TimeText() override;
    QString DateText() override;
    // The locale's long time format without its time-zone part.
    static QString TimeFormat(const QLocale& locale);
    // A time format with each run of "t" (the zone), the brackets round it
    // and the blanks on both sides made one blank, then trimmed.
    static QString WithoutZone(const QString& format);

private:
    void FollowLocale();
    void FollowZone();
    bool zoneRead_ = false;
    bool hadTz_ = false;
    std::string tz_;                       // TZ at the last reading of the zone
    std::unique_ptr<ZoneFileWatch> zone_;  // none while TZ fixes the zone

    QLocale locale_{QLocale::c()};
    bool haveLocale_ = false;
    QString timeFormat_;
    QDate lastDate_;          // the date of the last time read
    qint64 lastReadMs_ = -1;  // when it was read (monotonic clock)
    QDate textDate_;          // the date dateText_ writes
    QString dateText_;
};

class QtMessageBoxes : public MessageBoxes {
public:
    void Show(const QString& text, int icon, const QString& title) override;
};

// The store's own notices (a hive that cannot be saved or read) come from
// any write, also one a mere hover makes; shown at once, the box would take
// the click the user is making. They wait for a quiet moment instead: no
// mouse button held, no menu of the shell open, no other box up. Checked a
// few times a second only while a notice waits.
class QuietNotices {
public:
    explicit QuietNotices(MessageBoxes& boxes) : boxes_(boxes) {}
    void Post(const QString& text);
    // Whether the user is in the middle of something a box would interrupt.
    static bool Busy();

private:
    void ShowWhenQuiet();
    MessageBoxes& boxes_;
    QStringList waiting_;
    bool checking_ = false;
};

// The system clipboard through Qt.
class QtClipboard : public Clipboard {
public:
    void Empty() override;
};

// Ends the process without running any handler. What the shell has asked
// of the X server is flushed first, so the last requests (hiding the bar,
// unmapping the forms) reach the server; the hive needs nothing, as every
// write of it is already on disk.
class ExitProcessEnd : public ProcessEnd {
public:
    explicit ExitProcessEnd(X11Session& x) : x_(x) {}
    [[noreturn]] void EndNow() override;

private:
    X11Session& x_;
};

// Whether an ordinary, visible file exists at a Windows path (through the
// drive map) or a native one.
class DriveFileLookup : public FileLookup {
public:
    explicit DriveFileLookup(const class DriveMap& drives) : drives_(drives) {}
    bool FileExists(const QString& path) override;

private:
    const class DriveMap& drives_;
};

}  // namespace zem
