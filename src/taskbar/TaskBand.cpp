#include "taskbar/TaskBand.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace zem {

namespace {
constexpr int kPad = 4;  // between the bevel and the icon, the title and the edge

void Bevel(QPainter& p, const QRect& r, bool sunken) {
    // The classic two-line bevel: light outside top-left, dark bottom-right.
    const QColor white(255, 255, 255), light(223, 223, 223), grey(128, 128, 128), black(0, 0, 0);
    const QColor tl1 = sunken ? black : white, br1 = sunken ? white : black;
    const QColor tl2 = sunken ? grey : light, br2 = sunken ? light : grey;
    p.setPen(tl1);
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(br1);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.setPen(tl2);
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 2);
    p.setPen(br2);
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
}
}  // namespace

class TaskBandWidget : public QWidget {
public:
    TaskBandWidget(QWidget* parent, TaskBand& band) : QWidget(parent), band_(band) {
        // Off the buttons, the mouse is the bar's.
        setAttribute(Qt::WA_NoMousePropagation, false);
        setAcceptDrops(true);
        hover_.setSingleShot(true);
        hover_.setInterval(TaskBand::kDragHoverMs);
        QObject::connect(&hover_, &QTimer::timeout, this, [this] {
            const int i = hoverIndex_;
            if (i >= 0 && i < int(windows.size()) && band_.DragHover)
                band_.Raise([this, id = windows[size_t(i)].id] { band_.DragHover(id); });
        });
        if (parent) parent->installEventFilter(this);
        if (QScreen* s = QGuiApplication::primaryScreen())
            QObject::connect(s, &QScreen::geometryChanged, this, [this] { Room(); });
        QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* s) {
            if (s) QObject::connect(s, &QScreen::geometryChanged, this, [this] { Room(); });
            Room();
        });
    }

    std::vector<TaskWindow> windows;
    std::function<QPixmap(std::uintptr_t, int)> icon;
    TaskLayout layout;
    bool lit = false;

    void Relayout() {
        layout = LayOutTaskButtons(int(windows.size()), width());
        update();
    }
    QRect ButtonRect(int i) const {
        if (i < 0 || i >= layout.shown) return QRect();
        return QRect(layout.lefts[size_t(i)], 0, layout.width, height());
    }
    QRect OverflowRect() const {
        if (!layout.overflow) return QRect();
        return QRect(layout.overflowLeft, 0, TaskButtonMetrics{}.overflowWidth, height());
    }
    int IndexAt(QPoint p) const {
        for (int i = 0; i < layout.shown; ++i)
            if (ButtonRect(i).contains(p)) return i;
        return -1;
    }
    QRect TextRect(const QRect& r) const {
        const int left = r.left() + kPad + TaskBand::kIconSize + kPad;
        return QRect(left, r.top(), std::max(0, r.right() - kPad - left), r.height());
    }
    QFont TitleFont(const TaskWindow& w) const {
        QFont f = font();
        f.setItalic(w.minimized);
        return f;
    }
    QString Text(int i) const {
        const TaskWindow& w = windows[size_t(i)];
        const QRect t = TextRect(ButtonRect(i));
        if (t.width() <= 0) return QString();
        return QFontMetrics(TitleFont(w)).elidedText(w.title, Qt::ElideRight, t.width());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Resize) Room();
        return false;
    }
    void resizeEvent(QResizeEvent*) override { Relayout(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor back = palette().color(QPalette::Window);
        for (int i = 0; i < layout.shown; ++i) {
            const TaskWindow& w = windows[size_t(i)];
            const QRect r = ButtonRect(i);
            QColor fill = back;
            // The bar's fore colour lights a window that wants attention;
            // the active one is pressed, on a lighter face.
            if (w.attention && !w.active && lit) fill = VbColor(0x00FF8080);
            else if (w.active) fill = VbColor(0x00FFE0E0);
            p.fillRect(r.adjusted(2, 2, -2, -2), fill);
            Bevel(p, r, w.active);
            const int shift = w.active ? 1 : 0;
            const int s = TaskBand::kIconSize;
            const QRect iconRect(r.left() + kPad + shift, r.top() + (r.height() - s) / 2 + shift, s, s);
            QPixmap pm = icon ? icon(w.id, int(s * devicePixelRatioF() + 0.5)) : QPixmap();
            if (pm.isNull()) pm = style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(s, s);
            p.drawPixmap(iconRect, pm);
            const QString text = Text(i);
            if (!text.isEmpty()) {
                p.setFont(TitleFont(w));
                p.setPen(w.minimized ? QColor(80, 80, 80) : QColor(0, 0, 0));
                p.drawText(TextRect(r).translated(shift, shift), Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        }
        if (layout.overflow) {
            const QRect r = OverflowRect();
            // Lit with the flash when a window in its list wants attention.
            const bool wants = std::any_of(windows.begin() + layout.shown, windows.end(),
                                           [](const TaskWindow& w) { return w.attention && !w.active; });
            p.fillRect(r.adjusted(2, 2, -2, -2), wants && lit ? VbColor(0x00FF8080) : back);
            Bevel(p, r, false);
            p.setPen(QColor(0, 0, 0));
            p.setFont(font());
            p.drawText(r, Qt::AlignCenter, QStringLiteral("\u00BB"));
        }
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (band_.on.MouseMove) {
            const QPointF p = e->position();
            band_.Raise([this, p] {
                band_.on.MouseMove(0, 0, band_.Owner().ToTwipsX(int(p.x())),
                                   band_.Owner().ToTwipsY(int(p.y())));
            });
        }
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (IndexAt(e->position().toPoint()) < 0 && !OverflowRect().contains(e->position().toPoint())) {
            e->ignore();  // the bar's own click and double click
            return;
        }
        pressIndex_ = IndexAt(e->position().toPoint());
        pressOverflow_ = pressIndex_ < 0;
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (IndexAt(e->position().toPoint()) < 0 && !OverflowRect().contains(e->position().toPoint()))
            e->ignore();
        else
            mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint at = e->position().toPoint();
        const int i = IndexAt(at);
        const bool overflow = pressOverflow_ && OverflowRect().contains(at);
        const bool same = i >= 0 && i == pressIndex_;
        pressIndex_ = -1;
        pressOverflow_ = false;
        if (!same && !overflow) {
            e->ignore();
            return;
        }
        e->accept();
        if (overflow) {
            if (e->button() == Qt::LeftButton && band_.OverflowClick) {
                const QPoint below = mapToGlobal(OverflowRect().bottomLeft());
                band_.Raise([this, below] { band_.OverflowClick(below); });
            }
            return;
        }
        const std::uintptr_t id = windows[size_t(i)].id;
        if (e->button() == Qt::LeftButton && band_.ButtonClick)
            band_.Raise([this, id] { band_.ButtonClick(id); });
        else if (e->button() == Qt::MiddleButton && band_.ButtonMiddleClick)
            band_.Raise([this, id] { band_.ButtonMiddleClick(id); });
        else if (e->button() == Qt::RightButton && band_.ButtonMenu) {
            const QPoint g = e->globalPosition().toPoint();
            band_.Raise([this, id, g] { band_.ButtonMenu(id, g); });
        }
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* h = static_cast<QHelpEvent*>(e);
            const int i = IndexAt(h->pos());
            if (i >= 0) QToolTip::showText(h->globalPos(), windows[size_t(i)].title, this, ButtonRect(i));
            else QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }

    void dragEnterEvent(QDragEnterEvent* e) override {
        if (!e->mimeData()->hasUrls()) return;
        e->acceptProposedAction();
        DragAt(e->position().toPoint());
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        // Dropping is not offered: the move only brings the window forward.
        e->ignore(ButtonRect(IndexAt(e->position().toPoint())));
        DragAt(e->position().toPoint());
    }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        hover_.stop();
        hoverIndex_ = -1;
    }

private:
    void DragAt(QPoint p) {
        const int i = IndexAt(p);
        if (i == hoverIndex_) return;
        hoverIndex_ = i;
        if (i >= 0) hover_.start();
        else hover_.stop();
    }
    void Room() {
        if (band_.RoomChanged) band_.Raise([this] { band_.RoomChanged(); });
    }

    TaskBand& band_;
    int pressIndex_ = -1;
    bool pressOverflow_ = false;
    QTimer hover_;
    int hoverIndex_ = -1;
};

namespace {
QWidget* MakeBand(Form& owner, TaskBand& band) { return new TaskBandWidget(owner.Client(), band); }
}  // namespace

TaskBand::TaskBand(Form& owner, const QString& name)
    : Control(owner, MakeBand(owner, *this), name), band_(static_cast<TaskBandWidget*>(Widget())) {
    Widget()->setAttribute(Qt::WA_NoMousePropagation, false);
}

void TaskBand::SetWindows(std::vector<TaskWindow> windows,
                          std::function<QPixmap(std::uintptr_t, int)> icon) {
    band_->windows = std::move(windows);
    band_->icon = std::move(icon);
    band_->Relayout();
}

const std::vector<TaskWindow>& TaskBand::Windows() const { return band_->windows; }

void TaskBand::SetFlashLit(bool lit) {
    if (band_->lit == lit) return;
    band_->lit = lit;
    band_->update();
}
bool TaskBand::FlashLit() const { return band_->lit; }

const TaskLayout& TaskBand::Layout() const { return band_->layout; }
QRect TaskBand::ButtonRect(int i) const { return band_->ButtonRect(i); }
QRect TaskBand::OverflowRect() const { return band_->OverflowRect(); }
QString TaskBand::ButtonText(int i) const {
    return i >= 0 && i < band_->layout.shown ? band_->Text(i) : QString();
}
std::vector<TaskWindow> TaskBand::OverflowWindows() const {
    const auto& w = band_->windows;
    return std::vector<TaskWindow>(w.begin() + std::min<std::ptrdiff_t>(band_->layout.shown, w.size()), w.end());
}

}  // namespace zem
