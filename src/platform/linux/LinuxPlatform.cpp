#include "platform/linux/LinuxPlatform.h"

#include "platform/Errors.h"
#include "platform/MachineRegistry.h"
#include "platform/linux/Drives.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/ForegroundWindowModel.h"
#include "platform/linux/Instance.h"
#include "platform/linux/KeyGrab.h"
#include "platform/linux/MenuWatch.h"
#include "platform/linux/PrimaryScreen.h"
#include "platform/linux/Struts.h"
#include "platform/linux/TaskWindows.h"
#include "platform/linux/LinuxIcons.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxMemory.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/LinuxTray.h"
#include "platform/linux/ProgramsWatch.h"
#include "platform/linux/RecentListing.h"
#include "platform/linux/SessionEnd.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/X11Windows.h"
#include "platform/linux/XcbUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace zem {

// ------------------------------------------------------------------ screen

namespace {
double Tpp(double dpi) {
    if (dpi <= 0) return 15;
    const double t = std::round(1440.0 / dpi);
    return t < 1 ? 1 : t;
}
}  // namespace

double QtScreen::Width() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() * TwipsPerPixelX() : 0;
}
double QtScreen::Height() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() * TwipsPerPixelY() : 0;
}
double QtScreen::TwipsPerPixelX() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? Tpp(s->logicalDotsPerInchX()) : 15;
}
double QtScreen::TwipsPerPixelY() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? Tpp(s->logicalDotsPerInchY()) : 15;
}

// ------------------------------------------------------------------ clock

QString LocaleClockText::TimeFormat(const QLocale& locale) {
    // Hours, minutes and seconds only: drop the time zone and what joins it.
    return WithoutZone(locale.timeFormat(QLocale::LongFormat));
}

// A plain scan: a pattern here would be compiled to machine code on its
// first use, which costs the shell an executable memory area for good.
QString LocaleClockText::WithoutZone(const QString& format) {
    const qsizetype n = format.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        qsizetype k = i;
        while (k < n && format[k].isSpace()) ++k;
        if (k < n && format[k] == u'(') ++k;
        if (k < n && format[k] == u't') {
            while (k < n && format[k] == u't') ++k;
            if (k < n && format[k] == u')') ++k;
            while (k < n && format[k].isSpace()) ++k;
            out += u' ';
            i = k;
        } else {
            out += format[i++];
        }
    }
    return out.trimmed();
}

namespace {
qint64 MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
// The date asked for this soon after the time is that time's date.
constexpr qint64 kSameTickMs = 50;
}  // namespace

ZoneFileWatch::ZoneFileWatch(const std::string& path) : path_(path) {
    const auto slash = path_.rfind('/');
    if (slash == std::string::npos) return;
    name_ = path_.substr(slash + 1);
    fd_.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_) return;
    const std::string folder = slash == 0 ? "/" : path_.substr(0, slash);
    folderWatch_ = inotify_add_watch(fd_.Get(), folder.c_str(),
                                     IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    if (folderWatch_ < 0) {
        fd_.Reset();
        return;
    }
    WatchFile();
}

bool ZoneFileWatch::Changed() {
    if (!fd_) return true;
    bool changed = false, lost = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_.Get(), buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->wd == folderWatch_ && e->len > 0 && name_ != e->name) continue;
            // A file's watch dropped follows its own event, or its removal here.
            if (e->wd != folderWatch_ && (e->mask & IN_IGNORED)) continue;
            changed = true;
            if (e->wd == folderWatch_ && (e->mask & IN_IGNORED)) lost = true;
        }
        if (n < ssize_t(sizeof buf) / 2) break;
    }
    if (lost) {
        // The folder went: no name event would come any more.
        fd_.Reset();
    } else if (changed) {
        WatchFile();  // the name may lead to another file now
    }
    return changed;
}

void ZoneFileWatch::WatchFile() {
    // Follows the link to the file itself; none while the name leads nowhere.
    const int wd = inotify_add_watch(fd_.Get(), path_.c_str(),
                                     IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    if (fileWatch_ >= 0 && fileWatch_ != wd && fileWatch_ != folderWatch_)
        inotify_rm_watch(fd_.Get(), fileWatch_);
    fileWatch_ = wd;
}

LocaleClockText::LocaleClockText() = default;
LocaleClockText::~LocaleClockText() = default;

void LocaleClockText::FollowLocale() {
    const QLocale now = QLocale::system();
    if (haveLocale_ && now == locale_) return;
    locale_ = now;
    haveLocale_ = true;
    timeFormat_ = TimeFormat(locale_);
    textDate_ = QDate();
}

void LocaleClockText::FollowZone() {
    // The C library reads the zone on tzset() when TZ changed, and where TZ
    // is not set, when /etc/localtime changed: a set TZ fixes the zone.
    const char* tz = std::getenv("TZ");
    if (!zoneRead_ || hadTz_ != (tz != nullptr) || (tz && tz_ != tz)) {
        zoneRead_ = true;
        hadTz_ = tz != nullptr;
        tz_ = tz ? tz : "";
        zone_ = tz ? nullptr : std::make_unique<ZoneFileWatch>("/etc/localtime");
        tzset();
    } else if (zone_ && zone_->Changed()) {
        tzset();
    }
}

QString LocaleClockText::TimeText() {
    FollowLocale();
    FollowZone();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    if (!localtime_r(&ts.tv_sec, &local)) return QString();
    lastDate_ = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    lastReadMs_ = MonotonicMs();
    // A leap second (zones with leap data count one to 60) shows as :59.
    return locale_.toString(QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)), timeFormat_);
}

QString LocaleClockText::DateText() {
    FollowLocale();
    const QDate today = lastReadMs_ >= 0 && MonotonicMs() - lastReadMs_ <= kSameTickMs
                            ? lastDate_
                            : QDate::currentDate();
    if (today != textDate_) {
        textDate_ = today;
        dateText_ = locale_.toString(today, QLocale::ShortFormat);
    }
    return dateText_;
}

// ------------------------------------------------------------------ messages

void QtMessageBoxes::Show(const QString& text, int icon, const QString& title) {
    QMessageBox::Icon qi = QMessageBox::NoIcon;
    if (icon == vbCritical) qi = QMessageBox::Critical;
    if (icon == vbExclamation) qi = QMessageBox::Warning;
    if (icon == vbInformation) qi = QMessageBox::Information;
    QMessageBox box(qi, title.isEmpty() ? QStringLiteral("Zembrel") : title, text,
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The window that had the keys gets them back when the box closes: a
    // window manager need not refocus it (openbox leaves a utility window,
    // the about box, without the focus), and Enter would then reach nothing.
    const QPointer<QWidget> before = QApplication::activeWindow();
    box.exec();
    if (before && before->isVisible() && QApplication::activeWindow() != before) before->activateWindow();
}

bool QuietNotices::Busy() {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return true;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
    // The shell's menus: unmanaged windows above the others.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::BypassWindowManagerHint)) return true;
    return false;
}

void QuietNotices::Post(const QString& text) {
    waiting_ << text;
    ShowWhenQuiet();
}

void QuietNotices::ShowWhenQuiet() {
    if (checking_) return;
    checking_ = true;
    QTimer::singleShot(Busy() ? 250 : 0, qApp, [this] {
        checking_ = false;
        if (waiting_.isEmpty()) return;
        if (Busy()) return ShowWhenQuiet();
        const QString text = waiting_.takeFirst();
        boxes_.Show(text, vbExclamation, QString());
        if (!waiting_.isEmpty()) ShowWhenQuiet();
    });
}

// ------------------------------------------------------------------ clipboard

void QtClipboard::Empty() {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) throw Error(errUnrecognized, QStringLiteral("Can't open Clipboard"));
    c->clear(QClipboard::Clipboard);
}

// ------------------------------------------------------------------ process end

void ExitProcessEnd::EndNow() {
    x_.Flush();
    std::fflush(nullptr);
    ::_exit(0);
}

// ------------------------------------------------------------------ files

bool DriveFileLookup::FileExists(const QString& path) {
    std::optional<QString> native;
    if (path.startsWith('/'))
        native = path;
    else if (LooksLikeDrivePath(path))
        native = drives_.ToNative(path);
    if (!native) return false;
    const QFileInfo info(*native);
    if (info.fileName().startsWith('.')) return false;  // hidden
    struct stat st;
    return ::stat(QFile::encodeName(*native).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// ------------------------------------------------------------------ wiring

struct LinuxPlatform::Parts {
    explicit Parts(X11Session& x) : x11(x) {}
    X11Session& x11;
    QtMessageBoxes messages;
    // Told once the bar is up and the user is not in the middle of a click,
    // not in the middle of a read or a write.
    QuietNotices notices{messages};
    FileRegistry registry{FileRegistry::DefaultPath(),
                          [this](const QString& problem) { notices.Post(problem); }};
    // Creates the drive map and drive_c on a first start.
    LinuxLauncher launcher{&registry, [this] {
                               LinuxLauncher::Options o;
                               o.hivePath = registry.Path();
                               o.refreshStartMenu = false;  // the watch below does it
                               o.session = &x11;
                               return o;
                           }()};
    // The Programs folder follows the installed applications, refreshed by
    // the shell's program run as a helper (see main.cpp); none without one.
    std::unique_ptr<ProgramsWatch> programs;
    // The forms read the user's hive over the machine layer shipped with
    // the program.
    MachineRegistry layered{registry, MachineRegistry::ShippedMachineLayer()};
    QtScreen screen;
    LocaleClockText clock;
    ExitProcessEnd processEnd{x11};
    X11Windows windows{x11};
    ScreenWindows screenWindows{windows};
    BarStruts struts{x11};
    SessionEvents session;
    // SIGTERM, SIGHUP and the display closing end the session.
    SessionEndWatch sessionEnd{[this] {
        if (session.sessionEnds) session.sessionEnds();
    }};
    KeyGrab keys{x11};
    MenuWatch menus{x11, keys};
    // The icons of the files just listed need no lookup of their own.
    RecentListing listing;
    LinuxFileSystem files{launcher.Drives(), &listing};
    LinuxIcons icons{&launcher.Drives(), &listing};
    QtClipboard clipboard;
    LinuxMemoryBlocks memory;
    DriveFileLookup fileLookup{launcher.Drives()};
    LinuxTray tray{x11};
    TaskWindows tasks{x11};
};

void LinuxPlatform::AskAtomsAhead(X11Session& x) {
    if (!x.Available()) return;
    std::vector<std::string> names = ShellInstance::AtomNames(x.ScreenNumber());
    for (auto more : {KeeperAtoms::Names(), BarStruts::AtomNames(), TaskWindows::AtomNames()})
        names.insert(names.end(), more.begin(), more.end());
    xcbutil::AskAhead(x.Connection(), names);
    // The key grab's extension, asked now so that its answer is in when the
    // grab is set up (Qt asks through a binding of its own).
    KeyGrab::AskAhead(x);
}

LinuxPlatform::LinuxPlatform(X11Session& x, Options options) : parts_(std::make_unique<Parts>(x)) {
    if (!options.refreshProgram.isEmpty())
        parts_->programs = std::make_unique<ProgramsWatch>(
            ProgramsWatch::ApplicationFolders(),
            ProgramsWatch::HelperProcess(options.refreshProgram, {QStringLiteral("--refresh-programs")}));
    platform_.registry = &parts_->layered;
    platform_.launcher = &parts_->launcher;
    platform_.screen = &parts_->screen;
    platform_.clock = &parts_->clock;
    platform_.messages = &parts_->messages;
    platform_.processEnd = &parts_->processEnd;
    platform_.windows = &parts_->screenWindows;
    platform_.session = &parts_->session;
    platform_.files = &parts_->files;
    platform_.icons = &parts_->icons;
    platform_.clipboard = &parts_->clipboard;
    platform_.memory = &parts_->memory;
    platform_.fileLookup = &parts_->fileLookup;
    platform_.tray = &parts_->tray;
    platform_.tasks = &parts_->tasks;
    parts_->tasks.SetApplicationIcons([icons = &parts_->icons](const QString& instance, const QString& cls) {
        return icons->ApplicationIcon(instance, cls);
    });

    // The desktop's requests reach the forms through the session events.
    SessionEvents& session = parts_->session;
    parts_->keys.onStartMenuKey = [&session] {
        if (session.startMenuKey) session.startMenuKey();
    };
    parts_->keys.onEscape = [&session] {
        if (session.escape) session.escape();
    };
    parts_->menus.onOtherWindowActive = [&session] {
        if (session.otherWindowActive) session.otherWindowActive();
    };
    parts_->keys.GrabStartMenuKeys();
}

LinuxPlatform::~LinuxPlatform() = default;

}  // namespace zem
