/*
 * Implements an icon list view, the picture lists it draws from, a popup of choices, a one-text
 * status bar and a picture box with a persistent image. ListView owns the items and the selection,
 * while IconGrid, the widget it creates, reads them back to lay out, paint and hit-test, and
 * passes keys to UserKey. Item numbers run from 1 in ListView and from 0 in the grid's geometry.
 * ImageList and ListView point at each other, so Bind, Unbind and both destructors must keep the
 * two sides in step. PictureBox shares pixmaps between equal drawings by their cache keys.
 */
#include "runtime/CommonControls.h"

#include <QStringList>

#include "runtime/EventRouter.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QScreen>
#include <QListWidget>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zem {

namespace {
Error Invalid() { return Error(errInvalidValue, QStringLiteral("Index out of bounds")); }
Error BoundList() {
    return Error(errInvalidValue,
                 QStringLiteral("ImageList cannot be modified while another control is bound "
                                "to it"));
}
}  // namespace

// ------------------------------------------------------------------ image list

ImageList::ImageList(Form& /*owner*/, const QString& name) : name_(name) {}

ImageList::~ImageList() {
    // A view that outlives its list must not keep pointing at it.
    for (ListView* v : std::vector<ListView*>(views_)) {
        // The view's destructor unbinds whatever lists it still points at, so a pointer left here
        // would make it write into a destroyed list.
        if (v->icons_ == this) v->icons_ = nullptr;
        if (v->smallIcons_ == this) v->smallIcons_ = nullptr;
    }
}

void ImageList::Clear() {
    if (Bound()) throw BoundList();
    pictures_.clear();
    // clear() alone keeps the vector's capacity, so the storage is given back as well.
    pictures_.shrink_to_fit();
}

int ImageList::Add(const QPixmap& picture) {
    if (Bound()) throw BoundList();
    pictures_.push_back(picture);
    return Count();
}

// The reference points into the vector, so it holds only until the next Add or Clear.
const QPixmap& ImageList::Picture(int index) const {
    if (index < 1 || index > Count()) throw Invalid();
    return pictures_[size_t(index - 1)];
}

// ------------------------------------------------------------------ list view

namespace {

// Pixels within one cell. With a 32 pixel picture the name starts at 4 + 32 + 2 = 38, which leaves
// 40 of the 78 pixels for its two lines.
constexpr int kCellW = 80, kCellH = 78, kTopMargin = 4, kTextGap = 2, kTextLines = 2;

// One line when the name fits in it, else wrapped, at any character if needed.
int NameFlags(const QString& text, const QFontMetrics& fm, int width) {
    const bool fits = fm.horizontalAdvance(text) <= width;
    return Qt::AlignHCenter | Qt::AlignTop | (fits ? 0 : int(Qt::TextWrapAnywhere));
}
// Measures with the same flags the grid draws with, so a name judged to fit here also fits when
// painted. The very tall rectangle leaves the width as the only limit.
int LaidOutHeight(const QString& text, const QFontMetrics& fm, int width) {
    return fm.boundingRect(QRect(0, 0, width, 1 << 20), NameFlags(text, fm, width), text).height();
}

}  // namespace

QString FitToLines(const QString& text, const QFont& font, int width, int lines) {
    const QFontMetrics fm(font);
    // The height of `lines` laid-out lines, measured as the names are.
    QStringList rows;
    for (int n = 0; n < lines; ++n) rows << QStringLiteral("X");
    const int room = LaidOutHeight(rows.join('\n'), fm, width);
    // With fewer than one line there is nothing to fit into, and the text comes back whole.
    if (lines < 1 || LaidOutHeight(text, fm, width) <= room) return text;
    // The longest head that fits with the ellipsis; only names on screen are drawn.
    const QChar ellipsis(0x2026);
    // Tries heads from the longest down, laying each one out again, so the cost grows with the
    // length of the name.
    for (int n = int(text.size()) - 1; n > 0; --n) {
        const QString shown = text.left(n) + ellipsis;
        if (LaidOutHeight(shown, fm, width) <= room) return shown;
    }
    // Reached when not even one character fits beside the ellipsis, and also for a one-character
    // text that does not fit.
    return QString(ellipsis);
}

namespace {

class IconGrid : public QAbstractScrollArea {
public:
    IconGrid(QWidget* parent, ListView& view) : QAbstractScrollArea(parent), view_(view) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(true);
        QPalette pal = viewport()->palette();
        pal.setColor(QPalette::Window, VbColor(0x80000005));
        viewport()->setPalette(pal);
        verticalScrollBar()->setSingleStep(kCellH / 3);
    }
    // At least one column, even in a viewport narrower than a cell, because the callers divide by
    // this.
    int Columns() const { return std::max(1, viewport()->width() / kCellW); }
    int Offset() const { return verticalScrollBar()->value(); }
    // The cell of item i (from 0), in viewport pixels.
    QRect Cell(int i) const {
        // Items fill rows from left to right. In a viewport 250 pixels wide there are 3 columns,
        // so i = 7 lies in column 1 of row 2, at x = 80 and y = 156 less the scroll offset.
        const int c = Columns();
        return QRect((i % c) * kCellW, (i / c) * kCellH - Offset(), kCellW, kCellH);
    }
    int PictureSize(int i) const;
    QRect Picture(int i) const {
        const QRect cell = Cell(i);
        const int s = PictureSize(i);
        return QRect(cell.x() + (kCellW - s) / 2, cell.y() + kTopMargin, s, s);
    }
    QRect Text(int i) const {
        const QRect cell = Cell(i);
        const int top = cell.y() + kTopMargin + PictureSize(i) + kTextGap;
        return QRect(cell.x() + 2, top, kCellW - 4, fontMetrics().height() * kTextLines);
    }
    // The text rectangle the name really covers.
    QRect TextUsed(int i, const QString& text) const {
        const QRect r = Text(i);
        const QString shown = Shown(text);
        // At and the selection's highlight both use this rectangle, so a click counts as on the
        // name where the highlight would show. The intersection keeps it inside the cell's text
        // area.
        const QRect b = fontMetrics().boundingRect(r, Flags(shown), shown);
        return b.intersected(r);
    }
    int Flags(const QString& text) const { return NameFlags(text, fontMetrics(), kCellW - 4); }
    QString Shown(const QString& text) const { return FitToLines(text, font(), kCellW - 4, kTextLines); }
    // Returns an item number from 1, or 0. With 3 columns and no scrolling, (100, 90) is in row 1,
    // column 1, so i = 4 and the answer is 5 if the picture or the name lies there. The strip
    // right of the last whole column belongs to no item.
    int At(QPoint p) const {
        const int c = Columns();
        if (p.x() < 0 || p.x() >= c * kCellW) return 0;
        const int y = p.y() + Offset();
        if (y < 0) return 0;
        const int i = (y / kCellH) * c + p.x() / kCellW;
        if (i >= view_.ItemCount()) return 0;
        const QString& text = view_.Item(i + 1).text;
        if (Picture(i).contains(p) || TextUsed(i, text).contains(p)) return i + 1;
        return 0;
    }
    // The scroll range follows the items lazily: many items added in a row
    // cost one range update, at the next paint or scroll.
    void MarkChanged() {
        rangeDirty_ = true;
        viewport()->update();
    }
    // Anything that relies on the scroll range calls this first, since MarkChanged only notes that
    // the range is out of date.
    void EnsureRange() {
        if (rangeDirty_) UpdateRange();
    }
    void UpdateRange() {
        // If the flag stayed set, each paint would come back here and the update() below would
        // schedule another paint without end.
        rangeDirty_ = false;
        // Rounds up to whole rows: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, 234 pixels, so
        // a viewport 200 pixels high scrolls from 0 to 34.
        const int rows = (view_.ItemCount() + Columns() - 1) / Columns();
        verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
        verticalScrollBar()->setRange(0, std::max(0, rows * kCellH - viewport()->height()));
        viewport()->update();
    }
    // Whether the selected item is painted as selected. It is separate from the view's selection,
    // which stays when a press on empty space turns this off.
    bool highlight = false;

protected:
    bool rangeDirty_ = false;
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        // A new width can change the number of columns and so the rows. This also covers the width
        // lost or gained when the scroll bar appears or goes.
        UpdateRange();
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }
    void paintEvent(QPaintEvent* e) override {
        EnsureRange();
        QPainter p(viewport());
        const int n = view_.ItemCount();
        if (n == 0) return;
        const int c = Columns();
        const QRect area = e->rect();
        // Only rows that touch the exposed area are visited, as fitting each name to its lines is
        // costly.
        const int firstRow = std::max(0, (area.top() + Offset()) / kCellH);
        const int lastRow = (area.bottom() + Offset()) / kCellH;
        ImageList* icons = view_.Icons();
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int col = 0; col < c; ++col) {
                const int i = row * c + col;
                // Items are laid out in order, so after the first index past the end there is
                // nothing left to paint.
                if (i >= n) return;
                const ListView::ListItem& item = view_.Item(i + 1);
                // AddItem takes any icon number, and Picture() would throw on a bad one in the
                // middle of a paint. Such an item shows its name alone.
                if (icons && item.icon >= 1 && item.icon <= icons->Count())
                    p.drawPixmap(Picture(i).topLeft(), icons->Picture(item.icon));
                const bool selected = highlight && view_.SelectedItem() == i + 1;
                if (selected) {
                    p.fillRect(TextUsed(i, item.text).adjusted(-1, 0, 1, 0),
                               palette().color(QPalette::Highlight));
                    p.setPen(palette().color(QPalette::HighlightedText));
                } else {
                    p.setPen(palette().color(QPalette::Text));
                }
                const QString shown = Shown(item.text);
                p.drawText(Text(i), Flags(shown), shown);
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const int hit = At(e->position().toPoint());
        if (hit) {
            // Selects without raising an event here, unlike UserKey, which raises Click itself.
            view_.SetSelectedItem(hit);
        } else {
            highlight = false;
            viewport()->update();
        }
    }
    // Qt sends the second press of a quick pair as a double click instead of a press, so without
    // this a quick second click on another item would not select it.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void keyPressEvent(QKeyEvent* e) override {
        const int code = KeyCodeOf(*e);
        // Shift and the keypad flag still count as plain, so capitals and keypad keys reach the
        // view. Combinations with other modifiers go to the base class.
        const bool plain = (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == 0;
        if (!plain || code == 0 || code == vbKeyTab || code == vbKeyEscape) {
            QAbstractScrollArea::keyPressEvent(e);
            return;
        }
        view_.UserKey(code, e->text());
    }

private:
    ListView& view_;
};

// The cast is unchecked. It holds because ListView's constructor always gives Control an IconGrid.
IconGrid* GridOf(QWidget* w) { return static_cast<IconGrid*>(w); }

// The side of the square reserved for the picture: its longer side, at most 72, so 48 by 32 gives
// 48. Without a usable picture it is 32, which keeps the name below where a picture would be.
int IconGrid::PictureSize(int i) const {
    ImageList* icons = view_.Icons();
    if (icons && i < view_.ItemCount()) {
        const int k = view_.Item(i + 1).icon;
        if (k >= 1 && k <= icons->Count()) {
            // In the forms' pixels: a picture of a scaled screen has more.
            const QSize s = icons->Picture(k).deviceIndependentSize().toSize();
            if (!s.isEmpty()) return std::min(std::max(s.width(), s.height()), kCellW - 8);
        }
    }
    return 32;
}

}  // namespace

namespace {
// A popup that deletes itself when closed. The callback runs at most once for a choice made by
// click or by Enter, and not at all when the list is merely closed.
class ChoiceList : public QListWidget {
public:
    ChoiceList(QWidget* owner, std::function<void(const QString&)> chosen)
        : QListWidget(owner), chosen_(std::move(chosen)) {
        setWindowFlags(Qt::Popup);
        setAttribute(Qt::WA_DeleteOnClose);
        connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Pick(item); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            Pick(currentItem());
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QListWidget::keyPressEvent(e);
    }

private:
    void Pick(QListWidgetItem* item) {
        const QString text = item ? item->text() : QString();
        // close() sets off the list's deletion, so the text and the callback are copied first. The
        // callback then runs with the popup already closed and without relying on the list's
        // members.
        const auto chosen = chosen_;
        close();
        if (item && chosen) chosen(text);
    }
    std::function<void(const QString&)> chosen_;
};
}  // namespace

void ShowChoices(TextBox& box, const QStringList& choices,
                 std::function<void(const QString&)> chosen) {
    // Edit() first hands the line edit any text the box was holding back while hidden.
    QLineEdit* edit = box.Edit();
    // Nobody else keeps this pointer: the list goes when it closes, or with the line edit that is
    // its parent.
    auto* list = new ChoiceList(edit, std::move(chosen));
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, VbColor(0x00FFC0C0));
    pal.setColor(QPalette::Text, VbColor(0x00800000));
    list->setPalette(pal);
    list->setFont(edit->font());
    list->addItems(choices);
    list->setCurrentRow(0);
    // At most eight rows show at once. Twelve choices with rows of 16 and a frame of 1 give a
    // height of 8 * 16 + 2 = 130, and the rest is scrolled to.
    const int rows = std::min<int>(int(choices.size()), 8);
    // The size hints depend on the font and the entries, so both are set before this. For an empty
    // list the hint is negative and the text box's line height is used.
    const int rowHeight = std::max(list->sizeHintForRow(0), edit->fontMetrics().height());
    const int width = std::max(edit->width(), list->sizeHintForColumn(0) + 24);
    const int height = rows * rowHeight + 2 * list->frameWidth();
    QPoint at = edit->mapToGlobal(QPoint(0, edit->height()));
    // With the screen's bottom at 1079, a box at y = 1000 and 20 high would put a list of 130 at
    // 1020 to 1150, so it moves up to 1000 - 130 = 870.
    if (const QScreen* screen = edit->screen())
        if (at.y() + height > screen->geometry().bottom()) at.setY(edit->mapToGlobal(QPoint()).y() - height);
    list->setGeometry(QRect(at, QSize(width, height)));
    list->show();
    list->setFocus();
}

int IconViewKeyMove(int selected, int keyCode, int count, int columns, int pageRows) {
    // This also protects the clamp at the end, whose upper bound must not be below 1.
    if (count <= 0) return selected;
    columns = std::max(1, columns);
    pageRows = std::max(1, pageRows);
    int to = selected;
    switch (keyCode) {
    case vbKeyHome: return 1;
    case vbKeyEnd: return count;
    case vbKeyLeft: to = selected - 1; break;
    case vbKeyRight: to = selected + 1; break;
    case vbKeyUp: to = selected - columns; break;
    case vbKeyDown: to = selected + columns; break;
    case vbKeyPageUp: to = selected - columns * pageRows; break;
    case vbKeyPageDown: to = selected + columns * pageRows; break;
    default: return selected;
    }
    // Checked after the switch, so that a key which moves nothing leaves an empty selection empty
    // instead of choosing the first item.
    if (selected <= 0) return 1;
    // A row move past an end stops at the first or last item.
    return std::clamp(to, 1, count);
}

int IconViewPrefixMatch(const QStringList& texts, int from, const QString& prefix) {
    const int n = int(texts.size());
    if (n == 0 || prefix.isEmpty()) return 0;
    from = std::clamp(from, 1, n);
    for (int k = 0; k < n; ++k) {
        // Steps through the numbers from 1 with wrapping: with n = 5 and from = 4 the order is 4,
        // 5, 1, 2, 3.
        const int item = (from - 1 + k) % n + 1;
        if (texts[item - 1].startsWith(prefix, Qt::CaseInsensitive)) return item;
    }
    return 0;
}

// The grid is built while the base is being initialised, before items_ and the other members
// exist, so IconGrid's constructor may only keep the reference and not call into the view.
ListView::ListView(Form& owner, const QString& name)
    : Control(owner, new IconGrid(owner.Client(), *this), name) {
    QWidget* vp = GridOf(Widget())->viewport();
    // The mouse lands on the viewport, a child of the widget that Control set up, so the viewport
    // needs its own propagation flag and event router.
    vp->setAttribute(Qt::WA_NoMousePropagation);
    vp->installEventFilter(new EventRouter(vp, owner, on, true));
}

ListView::~ListView() {
    Unbind(icons_);
    Unbind(smallIcons_);
}

// Each use counts separately: one list set as both large and small icons is bound twice, has two
// entries in views_ and stays locked until both are released.
void ListView::Bind(ImageList* list) {
    if (!list) return;
    ++list->boundCount_;
    list->views_.push_back(this);
}

void ListView::Unbind(ImageList* list) {
    if (!list) return;
    --list->boundCount_;
    auto it = std::find(list->views_.begin(), list->views_.end(), this);
    if (it != list->views_.end()) list->views_.erase(it);
}

void ListView::SetIcons(ImageList* list) {
    // Setting the same list again leaves the count alone. To refill a list, the caller sets
    // nullptr, changes it and sets it again, which does get past this test.
    if (list == icons_) return;
    Unbind(icons_);
    icons_ = list;
    Bind(list);
    Changed();
}

void ListView::SetSmallIcons(ImageList* list) {
    if (list == smallIcons_) return;
    Unbind(smallIcons_);
    smallIcons_ = list;
    // No repaint is asked for, since the grid draws from the large icons only.
    Bind(list);
}

void ListView::ClearItems() {
    items_.clear();
    items_.shrink_to_fit();
    // Goes together with the items, as a selection must stay within 0 and ItemCount().
    selected_ = 0;
    highlighted_ = false;
    GridOf(Widget())->highlight = false;
    GridOf(Widget())->verticalScrollBar()->setValue(0);
    Changed();
}

int ListView::AddItem(const QString& text, int icon, int smallIcon) {
    items_.push_back({text, icon, smallIcon});
    // The range follows at once; the painting waits for the next paint.
    Changed();
    return ItemCount();
}

// The reference points into items_, so it holds only until the next AddItem or ClearItems.
const ListView::ListItem& ListView::Item(int index) const {
    if (index < 1 || index > ItemCount()) throw Invalid();
    return items_[size_t(index - 1)];
}

void ListView::Changed() { GridOf(Widget())->MarkChanged(); }

int ListView::HitTest(float x, float y) const {
    return GridOf(Widget())->At(QPoint(Owner().ToPixelsX(x), Owner().ToPixelsY(y)));
}

// Runs in two stages: first the key is tried as a move, and only a printable key that moved
// nothing is taken as typing. White space never joins the prefix.
void ListView::UserKey(int keyCode, const QString& text) {
    if (keyCode == vbKeyReturn) {
        if (selected_ > 0) Raise(on.DblClick);
        return;
    }
    IconGrid* grid = GridOf(Widget());
    int to = IconViewKeyMove(selected_, keyCode, ItemCount(), grid->Columns(),
                             std::max(1, grid->viewport()->height() / kCellH));
    const bool letter = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
    if (letter && to == selected_) {
        // Letters typed within a second of each other make one prefix.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The gap is counted from the previous letter, not the first, so a long name can be typed
        // steadily as one prefix.
        if (typedAtMs_ < 0 || now - typedAtMs_ > 1000) typed_.clear();
        typedAtMs_ = now;
        typed_ += text;
        QStringList texts;
        for (const ListItem& item : items_) texts << item.text;
        // A new first letter looks on from the next item, a longer prefix
        // from the selected one.
        const int from = typed_.size() == 1 ? selected_ + 1 : std::max(1, selected_);
        // With item 2 selected, typing "b" searches from item 3. If that selects item 5, "be"
        // searches from 5 again, so the selection stays there while the name still matches.
        to = IconViewPrefixMatch(texts, from, typed_);
        if (to == 0) return;
    }
    // Click is raised only for a real change of selection, and an empty list ends here as well.
    if (to == selected_ || to <= 0) return;
    SetSelectedItem(to);
    EnsureVisible(to);
    // Raised last, so that a handler already finds the new item selected and scrolled into view.
    Raise(on.Click);
}

// Raises no event and does not scroll. Callers that need either do it themselves, as UserKey does;
// 0 takes the selection away.
void ListView::SetSelectedItem(int index) {
    if (index < 0 || index > ItemCount()) throw Invalid();
    selected_ = index;
    GridOf(Widget())->highlight = index > 0;
    GridOf(Widget())->viewport()->update();
}

// The rectangle is relative to the viewport's current scroll position, so it is out of date after
// any scrolling.
QRect ListView::ItemRect(int index) const {
    if (index < 1 || index > ItemCount()) return QRect();
    return GridOf(Widget())->Cell(index - 1);
}

QRect ListView::PictureRect(int index) const {
    if (index < 1 || index > ItemCount()) return QRect();
    return GridOf(Widget())->Picture(index - 1);
}

QWidget* ListView::Viewport() const { return GridOf(Widget())->viewport(); }

void ListView::Refresh() {
    // repaint() paints at once, so the range has to be right beforehand.
    GridOf(Widget())->EnsureRange();
    Widget()->repaint();
    Viewport()->repaint();
}

void ListView::EnsureVisible(int index) {
    if (index < 1 || index > ItemCount()) return;
    IconGrid* g = GridOf(Widget());
    // A scroll bar clamps its value to its range, so with an old range a newly added item could
    // not be reached.
    g->EnsureRange();
    const QRect cell = g->Cell(index - 1);
    QScrollBar* bar = g->verticalScrollBar();
    if (cell.top() < 0) bar->setValue(bar->value() + cell.top());
    // The 1 is there because QRect::bottom() is the last pixel inside. In a viewport 200 high, a
    // cell from 156 to 233 scrolls by 34 and then ends at 199, the last visible row.
    if (cell.bottom() > g->viewport()->height())
        bar->setValue(bar->value() + cell.bottom() - g->viewport()->height() + 1);
}

// ------------------------------------------------------------------ status bar

namespace {
// Uses QLabel to hold the text but paints everything itself, cutting a text that is too long with
// an ellipsis.
class StatusWidget : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        // A sunken panel across the width, the text inside it.
        const QRect panel = rect().adjusted(2, 2, -3, -2);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(panel.topLeft(), panel.topRight());
        p.drawLine(panel.topLeft(), panel.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(panel.bottomLeft(), panel.bottomRight());
        p.drawLine(panel.topRight(), panel.bottomRight());
        p.setPen(palette().color(QPalette::ButtonText));
        // The 6 pixels are the insets of 3 on either side, so the text is cut to exactly the width
        // it is drawn in.
        p.drawText(panel.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, panel.width() - 6));
        (void)e;
    }
};
}  // namespace

StatusBar::StatusBar(Form& owner, const QString& name)
    : Control(owner, new StatusWidget(owner.Client()), name) {
    static_cast<QLabel*>(Widget())->setTextFormat(Qt::PlainText);
    Widget()->installEventFilter(new EventRouter(Widget(), owner, on, true));
}

QString StatusBar::SimpleText() const { return static_cast<QLabel*>(Widget())->text(); }
void StatusBar::SetSimpleText(const QString& text) {
    static_cast<QLabel*>(Widget())->setText(text);
}

// ------------------------------------------------------------------ picture box

namespace {
class BufferWidget : public QWidget {
public:
    using QWidget::QWidget;
    // Points at the picture box's own image_, not at a copy, so after assigning image_ the box
    // only has to call update().
    const QPixmap* shown = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!shown || shown->isNull()) return;
        QPainter p(this);
        p.drawPixmap(0, 0, *shown);
    }
};
}  // namespace

PictureBox::PictureBox(Form& owner, const QString& name)
    : Control(owner, new BufferWidget(owner.Client()), name) {
    static_cast<BufferWidget*>(Widget())->shown = &image_;
    Widget()->installEventFilter(new EventRouter(Widget(), owner, on, true));
}

// The present image keeps its old background. Dropping blank_ makes the next Blank() fill with the
// new colour.
void PictureBox::SetBackColor(std::uint32_t vbColor) {
    Control::SetBackColor(vbColor);
    back_ = VbColor(vbColor);
    blank_ = QPixmap();
    drawn_.clear();
}

// The buffer has the box's size in the forms' pixels and the screen's device
// pixels, so that what is drawn into it stays sharp at any scale.
QPixmap PictureBox::Blank() {
    // A box without a size still gets a 1 by 1 buffer, because a null pixmap cannot be painted on.
    const QSize size = Widget()->size().isEmpty() ? QSize(1, 1) : Widget()->size();
    const qreal ratio = std::max<qreal>(1, Widget()->devicePixelRatioF());
    // Rounded up so that the buffer covers the whole box: 33 pixels at a ratio of 1.25 are 41.25,
    // so 42.
    const QSize device(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    // The same blank is handed out until the size or the ratio changes. Its cache key then stays
    // the same too, which is what lets DrawIcon recognise an earlier drawing on a cleared box.
    if (blank_.size() != device || blank_.devicePixelRatio() != ratio) {
        blank_ = QPixmap(device);
        blank_.setDevicePixelRatio(ratio);
        blank_.fill(back_);
        drawn_.clear();
    }
    return blank_;
}

void PictureBox::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    if (picture.isNull()) {
        image_ = Blank();
    } else {
        // The persistent image starts again from the picture.
        QPixmap base = Blank();
        if (picture.cacheKey() == base.cacheKey() ||
            (picture.size() == base.size() && picture.devicePixelRatio() == base.devicePixelRatio())) {
            // A picture that already matches the buffer is shared rather than copied, so it keeps
            // its cache key.
            image_ = picture;
        } else {
            // Drawn on a copy, so that blank_ stays empty. A smaller picture leaves the back
            // colour around it, a larger one is cut off.
            QPixmap img = base.copy();
            QPainter(&img).drawPixmap(0, 0, picture);
            image_ = img;
        }
    }
    Widget()->update();
}

void PictureBox::DrawIcon(int x, int y, const QPixmap& icon) {
    if (icon.isNull()) return;
    if (image_.isNull()) image_ = Blank();
    // The key names the image before the drawing. Clearing the box and drawing the same icon at
    // the same place again therefore gives the same key and the stored result.
    const DrawKey key{image_.cacheKey(), icon.cacheKey(), x, y};
    auto it = drawn_.constFind(key);
    if (it != drawn_.constEnd()) {
        image_ = *it;
    } else {
        // image_ may share its data with blank_, a stored drawing or a picture the caller holds,
        // so the icon goes onto a separate copy.
        QPixmap img = image_.copy();
        QPainter(&img).drawPixmap(x, y, icon);
        // Bounded: a folder of many types forgets the oldest drawings.
        if (drawn_.size() >= 512) drawn_.clear();
        drawn_.insert(key, img);
        // The result becomes the base of the next key, so a series of icons is found again step by
        // step when repeated in the same order.
        image_ = img;
    }
    Widget()->update();
}

}  // namespace zem
