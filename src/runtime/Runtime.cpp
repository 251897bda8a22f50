#include "runtime/Runtime.h"

#include "runtime/EventRouter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zem {

// ------------------------------------------------------------------ look

QColor VbColor(std::uint32_t value) {
    if (value & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (value & 0xFFu) {
        case 0x05: return pal.color(QPalette::Base);        // window background
        case 0x08: return pal.color(QPalette::Text);        // window text
        case 0x0D: return pal.color(QPalette::Highlight);
        case 0x0E: return pal.color(QPalette::HighlightedText);
        case 0x0F: return pal.color(QPalette::Button);      // button face
        case 0x12: return pal.color(QPalette::ButtonText);
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void LogLine(const QString& text) {
    std::fprintf(stderr, "zembrel: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void InstallFonts() {
    // Nearest metric-compatible or look-alike faces that Debian ships.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Impact", {"Liberation Sans Narrow", "DejaVu Sans Condensed",
                                          "DejaVu Sans"});
}

namespace {
// The name of a family the font database holds, as the database spells it
// (without a "[Foundry]"); empty when it holds none.
QString InstalledName(const QStringList& families, const QString& name) {
    for (const QString& f : families) {
        if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
        if (f.size() > name.size() + 2 && f.startsWith(name, Qt::CaseInsensitive) &&
            f.at(name.size()) == u' ' && f.at(name.size() + 1) == u'[')
            return f.left(name.size());
    }
    return QString();
}
}  // namespace

QFont VbFont(const QString& family, double points, bool bold) {
    QFont font(family);
    // A classic name that no installed font carries is asked for by its
    // installed substitutes, in their order. Qt reaches the same face through
    // the substitutes, but only after asking fontconfig for the fallbacks of
    // a family it does not have (a sort of every installed font); the
    // fallbacks of the face itself stay as they were.
    const QStringList substitutes = QFont::substitutes(family);
    if (!substitutes.isEmpty()) {
        const QStringList installed = QFontDatabase::families();
        if (InstalledName(installed, family).isEmpty()) {
            QStringList faces;
            for (const QString& s : substitutes) {
                const QString face = InstalledName(installed, s);
                if (!face.isEmpty()) faces << face;
            }
            if (!faces.isEmpty()) font.setFamilies(faces);
        }
    }
    font.setPointSizeF(points);
    font.setBold(bold);
    // This heavy condensed display face is stood in for by a bold narrow one.
    if (family.compare("Impact", Qt::CaseInsensitive) == 0) font.setBold(true);
    return font;
}

// ------------------------------------------------------------------ window

namespace {

// The top-level window of a form: draws the thin border of a fixed-single
// form and turns the close box into an unload.
class FormWindow : public QWidget {
public:
    explicit FormWindow(Form& form) : form_(form) {}
    bool drawBorder = false;

protected:
    void paintEvent(QPaintEvent* e) override {
        QWidget::paintEvent(e);
        if (!drawBorder) return;
        QPainter p(this);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // Keys no control took: Escape closes a form that asks for it.
    void keyPressEvent(QKeyEvent* e) override {
        if (form_.CloseOnEscape() && e->key() == Qt::Key_Escape &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        form_.NotifyPlaced();
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (form_.IsDead() || form_.IsUnloading()) return;
        FormRegistry& forms = form_.Forms();
        Form* f = &form_;
        forms.Dispatch([&forms, f] { forms.UnloadForm(*f); });
    }

private:
    Form& form_;
};

// Hands the keys meant for a form's window or any of its controls to the
// form's KeyDown first: a key goes to the window's focus widget, or to the
// window when none has the focus; its later trips to the parents do not
// count again.
class KeyPreviewFilter : public QObject {
public:
    KeyPreviewFilter(QWidget* window, Form& form) : QObject(window), window_(window), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || form_.IsDead())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        QWidget* target = window_->focusWidget() ? window_->focusWidget() : window_;
        if (w != target || !form_.on.KeyDown) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        int keyCode = KeyCodeOf(*ke);
        if (keyCode == 0) return false;
        const int shift = ShiftCodeOf(ke->modifiers());
        form_.Forms().Dispatch([this, &keyCode, shift] {
            if (!form_.IsDead() && form_.on.KeyDown) form_.on.KeyDown(keyCode, shift);
        });
        return keyCode == 0;
    }

private:
    QWidget* window_;
    Form& form_;
};

int BorderPixels(BorderStyle b) { return b == BorderStyle::FixedSingle ? 1 : 0; }

// The screen of the forms is the primary monitor: twips count from its
// top-left corner.
QPoint ScreenOrigin() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().topLeft() : QPoint();
}

bool OnScreen() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

}  // namespace

Form::Form(FormRegistry& forms, const QString& name)
    : forms_(forms), name_(name), window_(new FormWindow(*this)), client_(new QWidget(window_)) {
    window_->setObjectName(name);
    window_->setWindowRole(name);  // lets tools and tests find a form's window
    window_->setWindowTitle(name);
    window_->setAutoFillBackground(true);
    client_->setAutoFillBackground(false);
    client_->setMouseTracking(true);
    window_->setMouseTracking(true);
    client_->installEventFilter(new EventRouter(client_, *this, on, true));
}

Form::~Form() {
    if (keyPreview_ && qApp) qApp->removeEventFilter(keyPreview_);
    delete window_;
}

void Form::SetKeyPreview(bool enable) {
    if (enable == (keyPreview_ != nullptr)) return;
    if (enable) {
        keyPreview_ = new KeyPreviewFilter(window_, *this);
        qApp->installEventFilter(keyPreview_);
    } else {
        qApp->removeEventFilter(keyPreview_);
        delete keyPreview_;
        keyPreview_ = nullptr;
    }
}

// The controls of a form are destroyed before its window, which still sends
// focus and close signals as it goes: none of them may reach a control or a
// handler any more.
void Form::Silence() {
    dead_ = true;
    window_->blockSignals(true);
    const QList<QObject*> all = window_->findChildren<QObject*>();
    for (QObject* o : all) o->blockSignals(true);
}

Platform& Form::Sys() const { return forms_.Sys(); }

int Form::ToPixelsX(float twips) const {
    const double tpp = Sys().screen->TwipsPerPixelX();
    return int(std::lround(double(twips) / tpp));
}
int Form::ToPixelsY(float twips) const {
    const double tpp = Sys().screen->TwipsPerPixelY();
    return int(std::lround(double(twips) / tpp));
}
float Form::ToTwipsX(int pixels) const { return float(pixels * Sys().screen->TwipsPerPixelX()); }
float Form::ToTwipsY(int pixels) const { return float(pixels * Sys().screen->TwipsPerPixelY()); }

float Form::Left() const {
    const int px = window_->pos().x() - ScreenOrigin().x();
    return px == leftPx_ ? leftTw_ : ToTwipsX(px);
}
float Form::Top() const {
    const int px = window_->pos().y() - ScreenOrigin().y();
    return px == topPx_ ? topTw_ : ToTwipsY(px);
}
float Form::Width() const { return ToTwipsX(window_->frameGeometry().width()); }
float Form::Height() const { return ToTwipsY(window_->frameGeometry().height()); }
float Form::ScaleWidth() const { return clientWTw_; }
float Form::ScaleHeight() const { return clientHTw_; }

void Form::SetLeft(float twips) {
    leftTw_ = twips;
    leftPx_ = ToPixelsX(twips);
    PlaceWindow();
}
void Form::SetTop(float twips) {
    topTw_ = twips;
    topPx_ = ToPixelsY(twips);
    PlaceWindow();
}
void Form::Move(float left, float top) {
    leftTw_ = left;
    leftPx_ = ToPixelsX(left);
    topTw_ = top;
    topPx_ = ToPixelsY(top);
    PlaceWindow();
}

void Form::PlaceWindow() {
    window_->move(ScreenOrigin() + QPoint(leftPx_, topPx_));
    // Also when only the twips changed (3000 and 3001 twips are one pixel).
    NotifyPlaced();
}

void Form::WatchPlacement(const void* key, std::function<void()> f) {
    DropPlacementWatch(key);
    placementWatches_.emplace_back(key, std::move(f));
}
void Form::DropPlacementWatch(const void* key) {
    std::erase_if(placementWatches_, [key](const auto& w) { return w.first == key; });
}
void Form::NotifyPlaced() {
    const auto calls = placementWatches_;
    for (const auto& c : calls) c.second();
}

void Form::SetClientSize(float widthTwips, float heightTwips) {
    clientWTw_ = widthTwips;
    clientHTw_ = heightTwips;
    const int b = BorderPixels(border_);
    const int w = ToPixelsX(widthTwips), h = ToPixelsY(heightTwips);
    client_->setGeometry(b, b, w, h);
    if (border_ == BorderStyle::Sizable)
        window_->resize(w + 2 * b, h + 2 * b);
    else
        window_->setFixedSize(w + 2 * b, h + 2 * b);
}

void Form::SetCaption(const QString& caption) { window_->setWindowTitle(caption); }
QString Form::Caption() const { return window_->windowTitle(); }

void Form::SetBackColor(std::uint32_t vbColor) {
    QPalette pal = window_->palette();
    pal.setColor(QPalette::Window, VbColor(vbColor));
    window_->setPalette(pal);
}
void Form::SetForeColor(std::uint32_t vbColor) {
    QPalette pal = window_->palette();
    pal.setColor(QPalette::WindowText, VbColor(vbColor));
    window_->setPalette(pal);
}
void Form::SetFont(const QFont& font) { window_->setFont(font); }
void Form::SetIcon(const QIcon& icon) { window_->setWindowIcon(icon); }

void Form::EnsureNative() {
    if (roleApplied_) return;
    roleApplied_ = true;
    Qt::WindowFlags flags = Qt::Window;
    switch (role_) {
    case WindowRole::Hidden:
    case WindowRole::Dock:
    case WindowRole::Borderless:
        flags |= Qt::FramelessWindowHint;
        break;
    case WindowRole::Popup:
        // Menus: never managed, never in the task list, above other windows.
        flags |= Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                 Qt::WindowStaysOnTopHint;
        break;
    case WindowRole::ToolWindow:
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowCloseButtonHint;
        break;
    case WindowRole::Dialog:
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint;
        if (border_ == BorderStyle::Sizable) flags |= Qt::WindowMinMaxButtonsHint;
        break;
    }
    if (!controlBox_) flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    window_->setWindowFlags(flags);
    static_cast<FormWindow*>(window_)->drawBorder = border_ == BorderStyle::FixedSingle;
    window_->winId();  // the native window exists from here on
    Sys().windows->ApplyRole(window_, role_);
    if (!showInTaskbar_) Sys().windows->SkipTaskbar(window_);
    PlaceWindow();
}

void Form::Show() {
    if (dead_ || role_ == WindowRole::Hidden) return;
    EnsureNative();
    // Showing a form that the user minimised brings it back.
    if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    if ((role_ == WindowRole::Popup || role_ == WindowRole::Dock) && OnScreen())
        window_->raise();
    // A window with a title bar comes up in front with the keyboard focus,
    // also when it is open already (window managers give none to a tool
    // window).
    if ((role_ == WindowRole::Dialog || role_ == WindowRole::ToolWindow) && OnScreen()) {
        window_->raise();
        window_->activateWindow();
    }
}

void Form::SetMousePointer(int pointer) {
    pointer_ = pointer;
    if (pointer == 11)
        window_->setCursor(Qt::WaitCursor);
    else
        window_->unsetCursor();
}

void Form::Hide() { window_->hide(); }
bool Form::Visible() const { return window_->isVisible(); }
void Form::Refresh() {
    if (window_->isVisible()) window_->repaint();
}

// ------------------------------------------------------------------ registry

HandlerScope::HandlerScope(FormRegistry& forms) : forms_(forms) { ++forms_.depth_; }
HandlerScope::~HandlerScope() {
    if (--forms_.depth_ == 0 && !forms_.graveyard_.empty()) forms_.ScheduleCollect();
}

FormRegistry::FormRegistry(Platform& platform) : platform_(platform) {
    if (!platform.Complete()) throw std::invalid_argument("the platform lacks a part");
    if (!qGuiApp) return;
    // The forms follow the primary monitor when monitors change.
    screenWatch_ = std::make_unique<QObject>();
    auto replace = [this] {
        for (auto& [type, form] : forms_)
            if (!form->dead_) form->ScreensChanged();
    };
    auto watch = [this, replace](QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, screenWatch_.get(), replace);
    };
    for (QScreen* s : QGuiApplication::screens()) watch(s);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, screenWatch_.get(), watch);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, screenWatch_.get(), replace);
}

FormRegistry::~FormRegistry() {
    *alive_ = false;
    if (screenPointer_ == 11 && QCoreApplication::instance() && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    // No handler runs: forms are simply destroyed.
    auto forms = std::move(forms_);
    for (auto& [type, form] : forms) form->Silence();
    for (auto& form : graveyard_) form->Silence();
    forms.clear();
    graveyard_.clear();
}

void FormRegistry::RunLoad(Form& form) {
    Dispatch([&form] { form.Load(); });
}

void FormRegistry::UnloadForm(Form& form) {
    if (form.unloading_ || form.dead_) return;
    auto it = forms_.begin();
    while (it != forms_.end() && it->second.get() != &form) ++it;
    if (it == forms_.end()) return;
    const std::type_index key = it->first;

    form.unloading_ = true;
    int cancel = 0;
    Dispatch([&form, &cancel] { form.QueryUnload(cancel); });
    if (cancel != 0) {
        form.unloading_ = false;
        return;
    }
    // Discard: hidden now, freed once no handler is running any more.
    form.window_->hide();
    form.dead_ = true;
    auto found = forms_.find(key);
    if (found != forms_.end() && found->second.get() == &form) {
        graveyard_.push_back(std::move(found->second));
        forms_.erase(found);
    }
    form.unloading_ = false;
    Dispatch([&form] { form.Unloaded(); });
}

void FormRegistry::UnloadAll() {
    HandlerScope scope(*this);  // every form stays valid until the end
    // An unload handler may load a form again (the mini window's brings the
    // bar back); a few rounds take those too, and never loop for good.
    for (int round = 0; round < 4 && !forms_.empty(); ++round) {
        std::vector<Form*> loaded;
        for (auto& [type, form] : forms_) loaded.push_back(form.get());
        for (Form* form : loaded) UnloadForm(*form);
    }
}

void FormRegistry::Dispatch(const std::function<void()>& handler) {
    HandlerScope scope(*this);
    try {
        handler();
    } catch (const Error& e) {
        // An error no trap caught: the program keeps running; the user is
        // told what failed.
        platform_.messages->Show(e.Description(), vbExclamation);
    } catch (const std::exception& e) {
        // Any other failure: one line for the log, and the program goes on.
        std::fprintf(stderr, "zembrel: an event handler failed: %s\n", e.what());
    }
}

namespace {
std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void FormRegistry::DoEvents() {
    // Asking the dispatcher whether anything is pending costs as much as a
    // loop pass (GLib reports its sources ready nearly always), so the
    // window system is polled by time: input, exposes and timers wait at
    // most a millisecond, while repaints and queued calls run at once.
    constexpr std::int64_t kPollEveryNs = 1'000'000;
    if (SteadyNs() - lastPollNs_ < kPollEveryNs) {
        QCoreApplication::sendPostedEvents();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lastPollNs_ = SteadyNs();
}

void FormRegistry::SetScreenMousePointer(int pointer) {
    if (pointer == screenPointer_) return;
    if (screenPointer_ == 11 && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    screenPointer_ = pointer;
    if (pointer == 11) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void FormRegistry::ScheduleCollect() {
    if (collectQueued_ || !QCoreApplication::instance()) return;
    collectQueued_ = true;
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        collectQueued_ = false;
        CollectGarbage();
    });
}

void FormRegistry::CollectGarbage() {
    if (depth_ > 0) return;  // the scope schedules another collection on exit
    auto dead = std::move(graveyard_);
    graveyard_.clear();
    for (auto& form : dead) form->Silence();
    if (dead.empty()) return;
    dead.clear();
    // The style keeps the pictures of its controls (a combo box's frame and
    // arrow) in the shared pixmap cache under keys that name the control's
    // palette, which was the discarded form's own: no later window would
    // find them, yet each would stay until the cache is full (10 MB), some
    // 45 KB for every opening of the desktop window. The living windows draw
    // theirs again at their next paint.
    QPixmapCache::clear();
}

}  // namespace zem
