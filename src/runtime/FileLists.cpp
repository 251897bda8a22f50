#include "runtime/FileLists.h"

#include "runtime/EventRouter.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

namespace zem {

// ------------------------------------------------------------------ shared readings

namespace {

FileSystem& FilesOf(const Form& form) {
    FileSystem* fs = form.Sys().files;
    if (!fs) throw Error(errDeviceUnavailable, "Device unavailable");
    return *fs;
}

// One reading of a folder serves every list that shows it until the event
// loop turns: a load sets a folder list and a file list to one folder, the
// file list again and then its pattern, and the folder is read once. A
// folder whose stamp changed meanwhile, or that has none, is read again.
class FolderReadings {
public:
    static FolderEntries Read(FileSystem& fs, const QString& folder) {
        return Instance().Get(fs, folder);
    }
    // The folders alone, from a reading of this turn or else read without
    // the files (a refresh of the folder list alone).
    static QStringList Folders(FileSystem& fs, const QString& folder) {
        if (const FolderEntries* kept = Instance().Kept(fs, folder)) return kept->folders;
        return fs.ListFolders(folder);
    }

private:
    static FolderReadings& Instance() {
        static FolderReadings* readings = new FolderReadings;
        return *readings;
    }
    const FolderEntries* Kept(FileSystem& fs, const QString& folder) {
        if (readings_.empty()) return nullptr;
        const std::optional<qint64> stamp = fs.FolderStamp(folder);
        if (!stamp) return nullptr;
        for (const Reading& r : readings_)
            if (r.fs == &fs && r.stamp == *stamp && r.folder == folder) return &r.entries;
        return nullptr;
    }

    struct Reading {
        FileSystem* fs;
        QString folder;
        qint64 stamp;
        FolderEntries entries;
    };

    FolderEntries Get(FileSystem& fs, const QString& folder) {
        // The stamp before the reading: a change during it reads again.
        const std::optional<qint64> stamp = fs.FolderStamp(folder);
        QCoreApplication* app = QCoreApplication::instance();
        if (!stamp || !app) return fs.ListEntries(folder);
        for (const Reading& r : readings_)
            if (r.fs == &fs && r.stamp == *stamp && r.folder == folder) return r.entries;
        FolderEntries entries = fs.ListEntries(folder);
        std::erase_if(readings_, [&](const Reading& r) { return r.fs == &fs && r.folder == folder; });
        readings_.push_back({&fs, folder, *stamp, entries});
        if (!expiryQueued_) {
            expiryQueued_ = true;
            QMetaObject::invokeMethod(
                app,
                [this] {
                    readings_.clear();
                    expiryQueued_ = false;
                },
                Qt::QueuedConnection);
        }
        return entries;
    }

    std::vector<Reading> readings_;
    bool expiryQueued_ = false;
};

// The files of a listing that match a pattern, in the listing's order.
QStringList Matching(const QStringList& files, const QString& pattern) {
    if (pattern == QLatin1String("*.*") || pattern.trimmed().isEmpty()) return files;
    QStringList out;
    for (const QString& f : files)
        if (MatchesPattern(f, pattern)) out << f;
    return out;
}

// A folder named by a full path, or a drive's current folder by a drive text.
QString ResolveFolder(FileSystem& fs, const QString& text) {
    if (const auto drive = DriveOfDriveText(text)) return fs.CurrentFolder(*drive);
    return fs.FolderPath(text);
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    QIcon icon = QIcon::fromTheme(QLatin1String(name));
    if (icon.isNull()) icon = QApplication::style()->standardIcon(fallback);
    return icon;
}

// Icons are looked up once, on first use.
const QIcon& OpenFolderIcon() {
    static const QIcon* icon = new QIcon(ThemeIcon("folder-open", QStyle::SP_DirOpenIcon));
    return *icon;
}
const QIcon& ClosedFolderIcon() {
    static const QIcon* icon = new QIcon(ThemeIcon("folder", QStyle::SP_DirClosedIcon));
    return *icon;
}
const QIcon& DriveIcon() {
    static const QIcon* icon = new QIcon(ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon));
    return *icon;
}

constexpr int kRowHeight = 16;   // pixels: one 16 x 16 picture a row
constexpr int kIndent = 8;       // pixels per level in the folder list
constexpr int kLevelRole = Qt::UserRole + 1;

// Rows of one height; the folder list's rows indented by their level.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        o.rect.setLeft(o.rect.left() + kIndent * index.data(kLevelRole).toInt());
        QStyledItemDelegate::paint(p, o, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(kRowHeight, option.fontMetrics.height() + 2));
        return s;
    }
};

void SetUpList(QListWidget* list) {
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setIconSize(QSize(16, 16));
    list->setFrameShape(QFrame::Box);
    list->setFrameShadow(QFrame::Plain);
    list->setItemDelegate(new RowDelegate(list));
    list->viewport()->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_NoMousePropagation);
}

}  // namespace

// ------------------------------------------------------------------ drive box

class DriveCombo : public QComboBox {
public:
    DriveCombo(QWidget* parent, DriveListBox& owner) : QComboBox(parent), owner_(owner) {}

protected:
    // Drives added or removed since are shown when the list drops down.
    void showPopup() override {
        if (!owner_.Owner().IsDead()) owner_.Refresh();
        QComboBox::showPopup();
    }

private:
    DriveListBox& owner_;
};

DriveListBox::DriveListBox(Form& owner, const QString& name)
    : Control(owner, new DriveCombo(owner.Client(), *this), name),
      combo_(static_cast<QComboBox*>(Widget())) {
    combo_->setIconSize(QSize(16, 16));
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->installEventFilter(new EventRouter(combo_, owner, on, false));
    ResumeNext([&] {
        Fill();
        FileSystem& fs = FilesOf(Owner());
        drive_ = fs.CurrentDrive();
    });
    if (ListIndex() < 0 && !drives_.empty()) drive_ = drives_.front().letter;
    {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(ListIndex());
    }
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int i) { UserPick(i); });
}

void DriveListBox::Fill() {
    drives_ = FilesOf(Owner()).Drives();
    const QSignalBlocker block(combo_);
    combo_->clear();
    for (int i = 0; i < int(drives_.size()); ++i) combo_->addItem(DriveIcon(), List(i));
    combo_->setCurrentIndex(ListIndex());
}

QString DriveListBox::List(int index) const {
    if (index < 0 || index >= int(drives_.size())) return QString();
    const DriveInfo& d = drives_[std::size_t(index)];
    QString text = QString(d.letter.toLower()) + ':';
    if (!d.label.isEmpty()) text += " [" + d.label + ']';
    return text;
}

int DriveListBox::ListCount() const { return int(drives_.size()); }

int DriveListBox::ListIndex() const {
    for (int i = 0; i < int(drives_.size()); ++i)
        if (drives_[std::size_t(i)].letter == drive_) return i;
    return -1;
}

QString DriveListBox::Drive() const {
    const int i = ListIndex();
    return i >= 0 ? List(i) : QString();
}

void DriveListBox::SetDrive(const QString& text) {
    auto keep = [this] {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(ListIndex());
    };
    const QChar d = text.isEmpty() ? QChar() : text[0].toUpper();
    auto known = [&] {
        for (const DriveInfo& i : drives_)
            if (i.letter == d) return true;
        return false;
    };
    if (!known()) ResumeNext([this] { Fill(); });  // a drive added since
    if (!known()) {
        keep();
        throw Error(errDeviceUnavailable, "Device unavailable");
    }
    if (d == drive_) {
        keep();
        return;
    }
    // Only a drive that can be read is selected, so that the folder list
    // that follows it can open it.
    try {
        FileSystem& fs = FilesOf(Owner());
        FolderReadings::Read(fs, fs.CurrentFolder(d));
    } catch (const Error&) {
        ResumeNext([this] { Fill(); });  // a drive that went away leaves the list
        keep();
        throw Error(errDeviceUnavailable, "Device unavailable");
    }
    drive_ = d;
    keep();
    Raise(on.Change);
}

void DriveListBox::Refresh() {
    ResumeNext([this] { Fill(); });
}

void DriveListBox::UserPick(int index) {
    if (Owner().IsDead()) return;
    const QString text = List(index);
    Owner().Forms().Dispatch([this, text] { SetDrive(text); });
}

// ------------------------------------------------------------------ lists

namespace {

// An unmanaged window (a submenu) gets no keyboard focus from the window
// manager: a press in one of its lists takes the focus for it, so that the
// arrow keys reach the list, and the window gives it back when it is hidden.
class FocusKeeper : public QObject {
public:
    static void Take(Form& form) {
        QWidget* w = form.Window();
        Windows* windows = form.Sys().windows;
        if (!windows || !(w->windowFlags() & Qt::BypassWindowManagerHint) || w->isActiveWindow())
            return;
        auto* keeper = dynamic_cast<FocusKeeper*>(
            w->findChild<QObject*>(QStringLiteral("zemFocusKeeper"), Qt::FindDirectChildrenOnly));
        if (!keeper) {
            keeper = new FocusKeeper(w, windows);
            w->installEventFilter(keeper);
        }
        if (keeper->taken_) return;
        keeper->taken_ = true;
        windows->TakeFocus(w);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && taken_) {
            taken_ = false;
            windows_->ReturnFocus(window_);
        }
        return false;
    }

private:
    FocusKeeper(QWidget* window, Windows* windows)
        : QObject(window), window_(window), windows_(windows) {
        setObjectName(QStringLiteral("zemFocusKeeper"));
    }
    QWidget* window_;
    Windows* windows_;
    bool taken_ = false;
};

// Mouse and keys of a list: a press on an entry and its release select it
// (one Click, also on the entry already selected; none for the release of a
// double click); keys that move the selection select the new entry.
class ListBase : public QListWidget {
public:
    explicit ListBase(QWidget* parent) : QListWidget(parent) { SetUpList(this); }
    std::function<void(int)> select;      // the user selected a row
    std::function<void(int)> open;        // the user opened a row (double click, Enter)
    std::function<void(int)> enter;       // Enter on a row, where it is no opening
    std::function<void()> resync;         // show the control's own selection again
    std::function<void()> pressed;        // any press of a button
    std::function<void()> shown;          // the list is about to be shown

protected:
    void showEvent(QShowEvent* e) override {
        if (shown) shown();
        QListWidget::showEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (pressed) pressed();
        afterDouble_ = false;
        pressRow_ = e->button() == Qt::LeftButton ? indexAt(e->position().toPoint()).row() : -1;
        QListWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // No drag-selecting: the selection moves only on a release.
        if (e->buttons() == Qt::NoButton) QListWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QListWidget::mouseReleaseEvent(e);
        const int row = indexAt(e->position().toPoint()).row();
        const bool click = e->button() == Qt::LeftButton && !afterDouble_ && pressRow_ >= 0 &&
                           row == pressRow_;
        afterDouble_ = false;
        pressRow_ = -1;
        if (click && select) select(row);
        else if (resync) resync();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        afterDouble_ = true;
        pressRow_ = -1;
        const int row = indexAt(e->position().toPoint()).row();
        if (e->button() == Qt::LeftButton && row >= 0 && open) open(row);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (open || enter)) {
            if (currentRow() >= 0) (open ? open : enter)(currentRow());
            return;
        }
        // Keys move from the control's own selection, not from the row that
        // a focus change made current.
        if (resync) resync();
        const int before = currentRow();
        QListWidget::keyPressEvent(e);
        if (currentRow() != before && currentRow() >= 0 && select) select(currentRow());
    }

private:
    int pressRow_ = -1;
    bool afterDouble_ = false;
};

void ShowRow(QListWidget* list, int row) {
    const QSignalBlocker block(list);
    if (row < 0) {
        list->setCurrentRow(-1);
        list->clearSelection();
    } else {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row));
    }
}

}  // namespace

class DirWidget : public ListBase {
public:
    using ListBase::ListBase;
};

class FileWidget : public ListBase {
public:
    using ListBase::ListBase;
};

// ------------------------------------------------------------------ folder list

DirListBox::DirListBox(Form& owner, const QString& name)
    : Control(owner, new DirWidget(owner.Client()), name),
      list_(static_cast<QListWidget*>(Widget())) {
    list_->viewport()->installEventFilter(new EventRouter(list_->viewport(), owner, on, false));
    auto* w = static_cast<DirWidget*>(list_);
    w->select = [this](int row) { UserHighlight(row); };
    w->open = [this](int row) { UserOpen(row); };
    w->resync = [this] { ShowRow(list_, index_ + int(chain_.size())); };
    w->pressed = [this] { FocusKeeper::Take(Owner()); };
    w->shown = [this] { Fill(); };
    ResumeNext([this] {
        FileSystem& fs = FilesOf(Owner());
        const QString folder = fs.CurrentFolder(fs.CurrentDrive());
        subfolders_ = FolderReadings::Read(fs, folder).folders;
        path_ = folder;
        chain_ = PathChain(folder);
    });
    Show();
}

QString DirListBox::List(int index) const {
    const int above = int(chain_.size());
    if (index < -above || index >= ListCount()) return QString();
    if (index < 0) return chain_[above + index];
    return ChildPath(path_, subfolders_[index]);
}

void DirListBox::Show() {
    // A hidden list shows its entries when it is next shown: a folder set
    // several times while hidden (as a load does) fills the widget once.
    stale_ = true;
    if (list_->isVisible()) Fill();
}

void DirListBox::Fill() const {
    if (!stale_) return;
    stale_ = false;
    list_->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(list_);
        list_->clear();
        for (int i = 0; i < chain_.size(); ++i) {
            const QString text =
                i == 0 ? QString(chain_[0][0].toLower()) + ":\\" : chain_[i].section('\\', -1);
            auto* item = new QListWidgetItem(OpenFolderIcon(), text, list_);
            item->setData(kLevelRole, i);
        }
        for (const QString& sub : subfolders_) {
            auto* item = new QListWidgetItem(ClosedFolderIcon(), sub, list_);
            item->setData(kLevelRole, int(chain_.size()));
        }
    }
    ShowRow(list_, index_ + int(chain_.size()));
    list_->setUpdatesEnabled(true);
}

void DirListBox::SetPath(const QString& path) {
    FileSystem& fs = FilesOf(Owner());
    const QString folder = ResolveFolder(fs, path);
    if (folder == path_) return;
    // Read first: a folder that cannot be read leaves the list as it was.
    QStringList subs = FolderReadings::Read(fs, folder).folders;
    path_ = folder;
    chain_ = PathChain(folder);
    subfolders_ = std::move(subs);
    index_ = -1;
    Show();
    ResumeNext([&] { fs.SetCurrentFolder(folder); });
    Raise(on.Change);
}

void DirListBox::SetListIndex(int index) {
    if (index < -int(chain_.size()) || index >= ListCount())
        throw Error(errInvalidValue, "Invalid property value");
    if (index == index_) return;
    index_ = index;
    if (!stale_) ShowRow(list_, index_ + int(chain_.size()));
    Raise(on.Click);
}

void DirListBox::Refresh() {
    if (path_.isEmpty()) return;
    // A folder that can no longer be read keeps the entries it showed.
    ResumeNext([this] {
        subfolders_ = FolderReadings::Folders(FilesOf(Owner()), path_);
        if (index_ >= ListCount()) index_ = -1;
        Show();
    });
}

void DirListBox::UserHighlight(int row) {
    if (Owner().IsDead()) return;
    Fill();
    index_ = row - int(chain_.size());
    ShowRow(list_, row);
    Raise(on.Click);
}

void DirListBox::UserOpen(int row) {
    if (Owner().IsDead()) return;
    const QString target = List(row - int(chain_.size()));
    if (target.isEmpty()) return;
    Owner().Forms().Dispatch([this, target] {
        try {
            SetPath(target);
        } catch (const Error&) {
            ShowRow(list_, index_ + int(chain_.size()));
            throw;
        }
    });
}

// ------------------------------------------------------------------ file list

FileListBox::FileListBox(Form& owner, const QString& name)
    : Control(owner, new FileWidget(owner.Client()), name),
      list_(static_cast<QListWidget*>(Widget())) {
    list_->viewport()->installEventFilter(new EventRouter(list_->viewport(), owner, on, false));
    auto* w = static_cast<FileWidget*>(list_);
    w->select = [this](int row) { UserSelect(row); };
    // Enter selects the row again, as a click on it does.
    w->enter = [this](int row) { UserSelect(row); };
    w->resync = [this] { ShowRow(list_, index_); };
    w->pressed = [this] { FocusKeeper::Take(Owner()); };
    w->shown = [this] { Fill(); };
    ResumeNext([this] {
        FileSystem& fs = FilesOf(Owner());
        Read(fs.CurrentFolder(fs.CurrentDrive()), pattern_);
    });
}

void FileListBox::Read(const QString& folder, const QString& pattern) {
    QStringList files = Matching(FolderReadings::Read(FilesOf(Owner()), folder).files, pattern);
    path_ = folder;
    pattern_ = pattern;
    files_ = std::move(files);
    index_ = -1;
    // A hidden list shows its entries when it is next shown: a folder set
    // several times while hidden (as a load does) fills the widget once.
    stale_ = true;
    if (list_->isVisible()) Fill();
}

void FileListBox::Fill() const {
    if (!stale_) return;
    stale_ = false;
    list_->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(list_);
        list_->clear();
        list_->addItems(files_);
    }
    ShowRow(list_, index_);
    list_->setUpdatesEnabled(true);
}

void FileListBox::SetPath(const QString& path) {
    FileSystem& fs = FilesOf(Owner());
    const QString folder = ResolveFolder(fs, path);
    const bool changed = folder != path_;
    Read(folder, pattern_);
    if (changed) Raise(on.PathChange);
}

void FileListBox::SetPattern(const QString& pattern) {
    if (path_.isEmpty()) {
        pattern_ = pattern;
        return;
    }
    Read(path_, pattern);
}

QString FileListBox::FileName() const { return List(index_); }

QString FileListBox::List(int index) const {
    return index >= 0 && index < ListCount() ? files_[index] : QString();
}

void FileListBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) throw Error(errInvalidValue, "Invalid property value");
    if (index == index_) return;
    index_ = index;
    if (!stale_) ShowRow(list_, index_);
    Raise(on.Click);
}

void FileListBox::Refresh() {
    if (path_.isEmpty()) return;
    ResumeNext([this] { Read(path_, pattern_); });
}

void FileListBox::UserSelect(int row) {
    if (Owner().IsDead() || row < 0 || row >= ListCount()) return;
    Fill();
    index_ = row;
    ShowRow(list_, row);
    Raise(on.Click);
}

}  // namespace zem
