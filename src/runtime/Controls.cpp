#include "runtime/Controls.h"

#include "runtime/EventRouter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace zem {

// ------------------------------------------------------------------ base

Control::Control(Form& owner, QWidget* widget, const QString& name)
    : owner_(owner), widget_(widget), name_(name) {
    widget_->setObjectName(name);
    widget_->setMouseTracking(true);
    // A control's mouse events never reach the form underneath it.
    widget_->setAttribute(Qt::WA_NoMousePropagation);
    widget_->setAccessibleName(name);
}

void Control::UpdateAccessibleName() {
    QString text = widget_->toolTip();
    if (text.isEmpty()) text = AccessibleCaption();
    if (text.isEmpty()) text = name_;
    if (widget_->accessibleName() != text) widget_->setAccessibleName(text);
}

Control::~Control() = default;

void Control::Place() {
    widget_->setGeometry(owner_.ToPixelsX(left_), owner_.ToPixelsY(top_),
                         owner_.ToPixelsX(width_), owner_.ToPixelsY(height_));
}

void Control::SetLeft(float twips) {
    left_ = twips;
    Place();
}
void Control::SetTop(float twips) {
    top_ = twips;
    Place();
}
void Control::Move(float left, float top, float width, float height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Place();
}
void Control::Move(float left, float top) { Move(left, top, width_, height_); }

void Control::SetVisible(bool visible) {
    visible_ = visible;
    widget_->setVisible(visible);
}
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
void Control::SetToolTipText(const QString& text) {
    widget_->setToolTip(text);
    UpdateAccessibleName();
}
QString Control::ToolTipText() const { return widget_->toolTip(); }

void Control::SetBackColor(std::uint32_t vbColor) {
    QPalette pal = widget_->palette();
    const QColor c = VbColor(vbColor);
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    widget_->setPalette(pal);
    widget_->setAutoFillBackground(true);
}
void Control::SetForeColor(std::uint32_t vbColor) {
    QPalette pal = widget_->palette();
    const QColor c = VbColor(vbColor);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    widget_->setPalette(pal);
}
void Control::SetFont(const QFont& font) { widget_->setFont(font); }
void Control::Refresh() { widget_->repaint(); }

void Control::Raise(const std::function<void()>& handler) {
    if (owner_.IsDead() || !handler) return;
    owner_.Forms().Dispatch(handler);
}

// ------------------------------------------------------------------ check box

namespace {
class CheckWidget : public QCheckBox {
public:
    CheckWidget(QWidget* parent, CheckBox& owner) : QCheckBox(parent), owner_(owner) {
        setTristate(true);
    }

protected:
    // A click goes through the control's value so that Click is raised once.
    void nextCheckState() override { owner_.UserClick(); }
    // A caption that starts beyond the box's right edge cannot show: the box
    // is drawn bare, so its font is neither loaded nor laid out for nothing.
    // With the focus the caption stays, as the focus frame is fitted to it.
    void paintEvent(QPaintEvent*) override {
        QStyleOptionButton opt;
        initStyleOption(&opt);
        if (!opt.text.isEmpty() && opt.direction == Qt::LeftToRight &&
            !(opt.state & QStyle::State_HasFocus) &&
            style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this).left() >= width())
            opt.text.clear();
        QStylePainter p(this);
        p.drawControl(QStyle::CE_CheckBox, opt);
    }

private:
    CheckBox& owner_;
};

Qt::CheckState StateOf(int v) {
    return v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}
}  // namespace

CheckBox::CheckBox(Form& owner, const QString& name, const QString& caption)
    : Control(owner, new CheckWidget(owner.Client(), *this), name),
      box_(static_cast<QCheckBox*>(Widget())) {
    clickOnRelease_ = false;
    box_->setText(caption);
    box_->installEventFilter(new EventRouter(box_, owner, on, false));
    UpdateAccessibleName();
}

void CheckBox::SetValue(int value) {
    if (value < 0 || value > 2) throw Error(errInvalidValue, "Invalid property value");
    if (value == value_) return;
    value_ = value;
    box_->setCheckState(StateOf(value));
    Raise(on.Click);
}

void CheckBox::UserClick() {
    // A click flips between unchecked and checked; grayed goes to unchecked.
    SetValue(value_ == 0 ? 1 : 0);
}

void CheckBox::SetCaption(const QString& caption) {
    box_->setText(caption);
    UpdateAccessibleName();
}
QString CheckBox::Caption() const { return box_->text(); }

// ------------------------------------------------------------------ text box

// An empty box without the focus shows its panel alone: no text, no cursor.
// A new font is laid out only when text or the focus comes, so that a face
// that would draw nothing is not loaded for it (a form's font reaches its
// empty boxes as it is set).
class EditWidget : public QLineEdit {
public:
    EditWidget(QWidget* parent, TextBox& owner) : QLineEdit(parent), owner_(owner) {
        QObject::connect(this, &QLineEdit::textChanged, this, [this] {
            if (!text().isEmpty()) TakeFont();
        });
    }

protected:
    void showEvent(QShowEvent* e) override {
        owner_.HandOver();
        QLineEdit::showEvent(e);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::FocusIn) TakeFont();
        return QLineEdit::event(e);
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange && PanelOnly()) {
            fontHeld_ = true;
            QWidget::changeEvent(e);  // the repaint and the size hint's change
            return;
        }
        QLineEdit::changeEvent(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (!fontHeld_ || !PanelOnly()) {
            TakeFont();
            QLineEdit::paintEvent(e);
            return;
        }
        // What QLineEdit paints of an empty box without the focus.
        QPainter p(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    }

private:
    // Whether the box shows its panel alone: empty, without the focus, with
    // no placeholder.
    bool PanelOnly() const { return text().isEmpty() && !hasFocus() && placeholderText().isEmpty(); }
    // Lays the text out in the widget's font, if a change of it was held.
    void TakeFont() {
        if (!fontHeld_) return;
        fontHeld_ = false;
        QEvent change(QEvent::FontChange);
        QLineEdit::changeEvent(&change);
    }

    TextBox& owner_;
    bool fontHeld_ = false;
};

namespace {
// Refuses a text longer than the limit: the line edit then undoes the whole
// edit that made it.
class LengthLimit final : public QValidator {
public:
    LengthLimit(QObject* parent, int limit) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override {
        return input.size() > limit_ ? Invalid : Acceptable;
    }

private:
    int limit_;
};
}  // namespace

TextBox::TextBox(Form& owner, const QString& name)
    : Control(owner, new EditWidget(owner.Client(), *this), name),
      edit_(static_cast<QLineEdit*>(Widget())) {
    edit_->installEventFilter(new EventRouter(edit_, owner, on, true));
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] {
        if (!handingOver_) Raise(on.Change);
    });
    // A refused edit is told after the key or paste that made it has been
    // handled (one edit may be refused twice: cut, then invalid).
    QObject::connect(edit_, &QLineEdit::inputRejected, edit_, [this] {
        if (tooLongQueued_ || !on.TooLong) return;
        tooLongQueued_ = true;
        QTimer::singleShot(0, edit_, [this] {
            tooLongQueued_ = false;
            Raise(on.TooLong);
        });
    });
}

int TextBox::MaxLength() const { return maxLength_ >= 0 ? maxLength_ : edit_->maxLength(); }

void TextBox::SetMaxLength(int characters) {
    characters = std::clamp(characters, 0, std::numeric_limits<int>::max() - 1);
    maxLength_ = characters;
    // One more than the limit for the line edit: a longer paste is cut there
    // (the box never takes in an unbounded text) and then refused whole.
    edit_->setMaxLength(characters + 1);
    delete edit_->validator();
    edit_->setValidator(new LengthLimit(edit_, characters));
}

QString TextBox::Text() const { return held_ ? *held_ : edit_->text(); }
void TextBox::SetText(const QString& text) {
    if (!edit_->isVisible()) {
        // What the line edit would keep of it.
        const QString kept = text.left(MaxLength());
        if (kept == Text()) return;
        held_ = kept;
        Raise(on.Change);
        return;
    }
    HandOver();
    if (text != edit_->text()) edit_->setText(text);
}

QLineEdit* TextBox::Edit() const {
    HandOver();
    return edit_;
}

// Change was raised when the text was held.
void TextBox::HandOver() const {
    if (!held_) return;
    const QString text = std::move(*held_);
    held_.reset();
    handingOver_ = true;
    edit_->setText(text);
    handingOver_ = false;
}

// ------------------------------------------------------------------ label

// A label's widget. It draws the caption as a plain-text QLabel does (the
// style's item text in the whole rectangle, left to right for a left-to-right
// caption). A one-line caption keeps its layout between paints: the text is
// shaped once per change of caption or font, and that one layout is both
// measured and drawn. The positions follow QPainter::drawText for a
// rectangle: lines on whole pixels, the line's natural width aligned, the
// rectangle clipping only a caption that overflows it. Any other caption
// (wrapped, several lines, right to left, a decorated font, a disabled
// label) goes through the style, as QLabel does.
class CaptionWidget final : public QWidget {
public:
    explicit CaptionWidget(QWidget* parent) : QWidget(parent) {}

    const QString& Text() const { return text_; }
    // The caller paints: the caption may bring a new font first.
    void SetText(const QString& text) {
        text_ = text;
        layout_.reset();
    }
    Qt::Alignment Alignment() const { return align_; }
    void SetAlignment(Qt::Alignment alignment) {
        align_ = alignment;
        update();
    }
    bool WordWrap() const { return wrap_; }
    void SetWordWrap(bool wrap) {
        wrap_ = wrap;
        update();
    }

    // The caption's width in a font, as QFontMetrics::horizontalAdvance
    // measures it.
    int Advance(const QFont& font) {
        if (text_.isEmpty()) return 0;
        if (!Kept(font)) return QFontMetrics(font, this).horizontalAdvance(text_);
        return qRound(Line(font).naturalTextWidth());
    }

    // The rectangle less what opaque masked widgets over it cover (the
    // outline of a shape): the caption never shows there.
    QRegion Uncovered() const {
        QRegion region(rect());
        const QWidget* parent = parentWidget();
        if (!parent) return region;
        bool above = false;
        for (const QObject* o : parent->children()) {
            if (o == this) {
                above = true;
                continue;
            }
            if (!above || !o->isWidgetType()) continue;
            const auto* w = static_cast<const QWidget*>(o);
            if (w->isHidden() || !w->testAttribute(Qt::WA_OpaquePaintEvent) || !w->geometry().intersects(geometry()))
                continue;
            const QRegion mask = w->mask();
            if (!mask.isEmpty()) region -= mask.translated(w->pos() - pos());
        }
        return region;
    }

    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override {
        return QFontMetrics(font(), this).boundingRect(0, 0, width, 2000, Flags(), text_).height();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (text_.isEmpty()) return;
        QPainter p(this);
        QStyleOption opt;
        opt.initFrom(this);
        const int flags = Flags();
        if (!isEnabled() || !Kept(font())) {
            style()->drawItemText(&p, rect(), flags, opt.palette, isEnabled(), text_, foregroundRole());
            return;
        }
        const QRectF r(rect());
        if (r.isEmpty()) return;
        p.setPen(QPen(opt.palette.brush(foregroundRole()), p.pen().widthF()));
        const QTextLine line = Line(font());
        const qreal height = line.ascent() + line.descent();
        const qreal width = line.naturalTextWidth();
        qreal yoff = 0;
        if (flags & Qt::AlignBottom) yoff = r.height() - height;
        else if (flags & Qt::AlignVCenter) yoff = (r.height() - height) / 2;
        qreal xoff = 0;
        if (flags & Qt::AlignRight) xoff = r.width() - width;
        else if (flags & Qt::AlignHCenter) xoff = (r.width() - width) / 2;
        if (!r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height)))
            p.setClipRect(r, Qt::IntersectClip);
        const qreal advance = line.horizontalAdvance();
        xoff = 0;
        if (flags & Qt::AlignRight) xoff = r.width() - advance;
        else if (flags & Qt::AlignHCenter) xoff = (r.width() - advance) / 2;
        line.draw(&p, QPointF(r.x() + xoff, r.y() + yoff));
    }

    void changeEvent(QEvent* e) override {
        // A new font changes the drawing, never the label's size (the form
        // places it): no geometry update, which would post a layout request
        // to the form.
        if (e->type() == QEvent::FontChange) {
            layout_.reset();
            update();
            return;
        }
        if (e->type() == QEvent::StyleChange) layout_.reset();
        QWidget::changeEvent(e);
    }

private:
    // What QLabel hands the style: the alignment, tabs expanded, the word
    // wrap flag and the caption's own direction.
    int Flags() const {
        int flags = int(QStyle::visualAlignment(text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                align_));
        flags |= Qt::TextExpandTabs;
        if (wrap_) flags |= Qt::TextWordWrap;
        flags |= text_.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        return flags;
    }

    // Whether the caption in this font is one plain left-to-right line that
    // the kept layout draws exactly as the style would.
    bool Kept(const QFont& font) const {
        if (wrap_ || text_.isEmpty() || text_.isRightToLeft() || (align_ & Qt::AlignJustify)) return false;
        if (font.underline() || font.overline() || font.strikeOut()) return false;
        for (const QChar c : text_) {
            const char16_t u = c.unicode();
            if (u == '\n' || u == '\r' || u == '\t' || u == 0x9c || u == QChar::LineSeparator ||
                u == QChar::ParagraphSeparator)
                return false;
        }
        return true;
    }

    // The caption's one line in the font, laid out on first use.
    QTextLine Line(const QFont& font) {
        if (!layout_ || layoutFont_ != font) {
            layout_ = std::make_unique<QTextLayout>(text_, font, this);
            QTextOption option;
            option.setTextDirection(Qt::LeftToRight);
            option.setAlignment(Qt::AlignLeft);
            layout_->setTextOption(option);
            layout_->setCacheEnabled(true);  // keeps the shaped glyphs for the paints
            layout_->beginLayout();
            QTextLine line = layout_->createLine();
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            layout_->endLayout();
            layoutFont_ = font;
        }
        return layout_->lineAt(0);
    }

    QString text_;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignTop;
    bool wrap_ = false;
    std::unique_ptr<QTextLayout> layout_;  // text_ laid out in layoutFont_
    QFont layoutFont_;
};

namespace {
// Screen readers see a label as static text, as they see a QLabel.
QAccessibleInterface* CaptionAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && object && object->isWidgetType())
        if (auto* w = dynamic_cast<CaptionWidget*>(object))
            return new QAccessibleWidget(w, QAccessible::StaticText);
    return nullptr;
}

// The factory is in place before the first widget exists: an interface made
// for it before would be kept.
CaptionWidget* NewCaptionWidget(QWidget* parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(CaptionAccessible);
        return true;
    }();
    (void)accessible;
    return new CaptionWidget(parent);
}
}  // namespace

Label::Label(Form& owner, const QString& name, const QString& caption)
    : Control(owner, NewCaptionWidget(owner.Client()), name),
      label_(static_cast<CaptionWidget*>(Widget())) {
    label_->SetText(caption);
    // A label's own default fore colour (button text), not the form's: the
    // form's ForeColor would otherwise be inherited through the palette.
    SetForeColor(0x80000012);
    label_->installEventFilter(new EventRouter(label_, owner, on, true));
    UpdateAccessibleName();
}
QString Label::Caption() const { return label_->Text(); }
void Label::SetCaption(const QString& caption) {
    // The same text again changes nothing on the screen: no refit, no
    // relayout, no repaint.
    if (caption == label_->Text()) return;
    label_->SetText(caption);
    if (shrink_) FitFont();
    // Painted now, where it shows: no update request goes round the event
    // loop for it.
    label_->repaint(label_->Uncovered());
    UpdateAccessibleName();
}
void Label::SetShrinkToFit(bool on) {
    shrink_ = on;
    baseFont_ = label_->font();
    if (on) FitFont(); else label_->setFont(baseFont_);
}
void Label::FitFont() {
    // The outline a shape may draw over the label's edge is left free, and
    // a pixel beside it, so that the text never touches the outline. The
    // largest size in quarter points up to the label's own font that fits.
    const int room = label_->width() - 2;
    const QString text = Caption();
    QFont f = baseFont_;
    const qreal full = f.pointSizeF();
    if (full > 4 && !text.isEmpty()) {
        // Each size measured costs a font engine and a shaping: the last
        // caption's size is tried first (a clock's next text mostly fits it),
        // then, as text grows about in step with its size, the size that
        // proportion gives, and its neighbours.
        auto width = [&](qreal size) {
            f.setPointSizeF(size);
            return QFontMetrics(f, label_).horizontalAdvance(text);
        };
        qreal size = qBound(4.0, label_->font().pointSizeF(), full);
        qreal over = full + 0.25;  // the smallest size known to be too wide
        int w = width(size);
        if (w > room) {
            over = size;
            const qreal steps = qMax(1.0, std::ceil((size - size * qMax(room, 0) / w) * 4));
            size = qMax(4.0, size - steps * 0.25);
            w = width(size);
            while (w > room && size > 4) {
                over = size;
                size = qMax(4.0, size - 0.25);
                w = width(size);
            }
        }
        while (size + 0.25 < over && size + 0.25 <= full && width(size + 0.25) <= room)
            size += 0.25;
        f.setPointSizeF(size);
    }
    if (f != label_->font()) label_->setFont(f);
}
Qt::Alignment Label::Alignment() const { return label_->Alignment(); }
void Label::SetAlignment(Qt::Alignment alignment) { label_->SetAlignment(alignment); }
bool Label::WordWrap() const { return label_->WordWrap(); }
void Label::SetWordWrap(bool wrap) { label_->SetWordWrap(wrap); }

// ------------------------------------------------------------------ image

namespace {
class PictureWidget : public QWidget {
public:
    using QWidget::QWidget;
    QPixmap picture;
    bool stretch = false;

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture.isNull()) return;
        QPainter p(this);
        if (stretch)
            p.drawPixmap(rect(), picture);
        else
            p.drawPixmap(0, 0, picture);
    }
};
}  // namespace

Image::Image(Form& owner, const QString& name)
    : Control(owner, new PictureWidget(owner.Client()), name) {
    Widget()->installEventFilter(new EventRouter(Widget(), owner, on, true));
}
void Image::SetPicture(const QPixmap& picture) {
    static_cast<PictureWidget*>(Widget())->picture = picture;
    Widget()->update();
}
const QPixmap& Image::Picture() const { return static_cast<PictureWidget*>(Widget())->picture; }
void Image::SetStretch(bool stretch) {
    static_cast<PictureWidget*>(Widget())->stretch = stretch;
    Widget()->update();
}

// ------------------------------------------------------------------ shape, line

namespace {
class OutlineWidget : public QWidget {
public:
    using QWidget::QWidget;
    QColor color = Qt::black;
    // A line from (x1, y1) to (x2, y2) inside the widget; rectangle otherwise.
    bool isLine = false;
    QPoint a, b;
    int width = 1;

    // A rectangle's one-pixel outline in an opaque colour covers its frame
    // whole: the frame is the widget's mask and it paints all of it, so that
    // what lies under the frame (a label's edge) is not painted in vain, nor
    // the outline again for a change inside it.
    void Cover() {
        const bool covers = !isLine && width == 1 && color.alpha() == 255 && !rect().isEmpty();
        setAttribute(Qt::WA_OpaquePaintEvent, covers);
        if (covers)
            setMask(QRegion(rect()) - QRegion(rect().adjusted(1, 1, -1, -1)));
        else
            clearMask();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(color, width));
        if (isLine) {
            p.drawLine(a, b);
        } else if (width == 1) {
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        } else {
            // A wider outline lies inside the rectangle.
            const QRect r = rect();
            p.fillRect(QRect(r.left(), r.top(), r.width(), width), color);
            p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), color);
            p.fillRect(QRect(r.left(), r.top(), width, r.height()), color);
            p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), color);
        }
    }
    void resizeEvent(QResizeEvent*) override { Cover(); }
};
}  // namespace

Shape::Shape(Form& owner, const QString& name)
    : Control(owner, new OutlineWidget(owner.Client()), name) {
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    Widget()->raise();
}
void Shape::SetBorderColor(std::uint32_t vbColor) {
    auto* w = static_cast<OutlineWidget*>(Widget());
    w->color = VbColor(vbColor);
    w->Cover();
    w->update();
}

HostArea::HostArea(Form& owner, const QString& name) : Control(owner, new QWidget(owner.Client()), name) {
    Widget()->setAutoFillBackground(true);
}

void Shape::SetBorderWidth(int pixels) {
    auto* w = static_cast<OutlineWidget*>(Widget());
    w->width = pixels;
    w->Cover();
    w->update();
}

Line::Line(Form& owner, const QString& name, float x1, float y1, float x2, float y2)
    : Control(owner, new OutlineWidget(owner.Client()), name) {
    auto* w = static_cast<OutlineWidget*>(Widget());
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->isLine = true;
    const float left = std::min(x1, x2), top = std::min(y1, y2);
    Move(left, top, std::max(x1, x2) - left + owner.ToTwipsX(1),
         std::max(y1, y2) - top + owner.ToTwipsY(1));
    w->a = QPoint(owner.ToPixelsX(x1 - left), owner.ToPixelsY(y1 - top));
    w->b = QPoint(owner.ToPixelsX(x2 - left), owner.ToPixelsY(y2 - top));
}
void Line::SetBorderColor(std::uint32_t vbColor) {
    static_cast<OutlineWidget*>(Widget())->color = VbColor(vbColor);
    Widget()->update();
}
void Line::SetBorderWidth(int pixels) {
    static_cast<OutlineWidget*>(Widget())->width = pixels;
    Widget()->update();
}

// ------------------------------------------------------------------ button

namespace {
// Tells a click by the keyboard (Space on the focused button) from one by
// the mouse, which the event router raises itself.
class KeyClickFilter : public QObject {
public:
    explicit KeyClickFilter(QObject* parent) : QObject(parent) {}
    bool byKey = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) byKey = true;
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
            byKey = false;
        return false;
    }
};

std::vector<QObject*> KeyShortcuts(QWidget* window, std::initializer_list<Qt::Key> keys,
                                   const std::function<void()>& fire) {
    std::vector<QObject*> out;
    for (Qt::Key k : keys) {
        auto* sc = new QShortcut(QKeySequence(k), window);
        sc->setContext(Qt::WindowShortcut);
        QObject::connect(sc, &QShortcut::activated, sc, fire);
        out.push_back(sc);
    }
    return out;
}
void DeleteAll(std::vector<QObject*>& objects) {
    for (QObject* o : objects) delete o;
    objects.clear();
}
}  // namespace

CommandButton::CommandButton(Form& owner, const QString& name, const QString& caption)
    : Control(owner, new QPushButton(caption, owner.Client()), name) {
    Widget()->installEventFilter(new EventRouter(Widget(), owner, on, true));
    auto* keys = new KeyClickFilter(Widget());
    Widget()->installEventFilter(keys);
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, Widget(),
                     [this, keys] {
                         if (!keys->byKey) return;
                         keys->byKey = false;
                         Raise(on.Click);
                     });
    UpdateAccessibleName();
}
void CommandButton::SetDefault(bool enable) {
    static_cast<QPushButton*>(Widget())->setDefault(enable);
    DeleteAll(defaultKeys_);
    if (enable)
        defaultKeys_ = KeyShortcuts(Owner().Window(), {Qt::Key_Return, Qt::Key_Enter},
                                    [this] { Raise(on.Click); });
}
void CommandButton::SetCancel(bool enable) {
    DeleteAll(cancelKeys_);
    if (enable)
        cancelKeys_ = KeyShortcuts(Owner().Window(), {Qt::Key_Escape}, [this] { Raise(on.Click); });
}

// ------------------------------------------------------------------ combo box

namespace {
QComboBox* BoxOf(QWidget* w) { return static_cast<QComboBox*>(w); }

// The arrow keys step from the entry the text shows. Qt steps from its own
// current index, which is -1 while the text was set from code or typed, so
// the first Down would only choose the first entry, whatever the text named.
// Before an arrow key the index is put on the entry the text matches.
class ArrowKeyAnchor : public QObject {
public:
    explicit ArrowKeyAnchor(QComboBox* box) : QObject(box), box_(box) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Down && key != Qt::Key_Up) return false;
        const QString text = box_->currentText();
        const int match = box_->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (match >= 0 && match != box_->currentIndex()) {
            const QSignalBlocker quiet(box_);
            box_->setCurrentIndex(match);
            box_->setEditText(text);
        }
        return false;
    }

private:
    QComboBox* box_;
};
}  // namespace

ComboBox::ComboBox(Form& owner, const QString& name)
    : Control(owner, new QComboBox(owner.Client()), name) {
    QComboBox* box = BoxOf(Widget());
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->installEventFilter(new EventRouter(box, owner, on, false));
    box->installEventFilter(new ArrowKeyAnchor(box));
    chosen_ = QObject::connect(box, &QComboBox::activated, box,
                               [this](int index) { UserChoose(index); });
    // Enter in the text, or leaving it, is typing and not a choice: the box
    // would otherwise choose the entry that matches the typed text.
    QObject::disconnect(box->lineEdit(), &QLineEdit::returnPressed, box, nullptr);
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    // Typing makes the text the user's own: no entry is chosen any more.
    edited_ = QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [this] {
        listIndex_ = -1;
        Raise(on.Change);
    });
}

// The widget outlives this object by a moment (the base deletes it): no
// signal it sends while it goes may reach this half-destroyed control.
ComboBox::~ComboBox() {
    QObject::disconnect(chosen_);
    QObject::disconnect(edited_);
}

void ComboBox::Clear() {
    QComboBox* box = BoxOf(Widget());
    const bool hadText = !box->currentText().isEmpty();
    box->clear();
    box->setEditText(QString());
    listIndex_ = -1;
    if (hadText) Raise(on.Change);
}
void ComboBox::AddItem(const QString& text) {
    QComboBox* box = BoxOf(Widget());
    const QString keep = box->currentText();
    box->addItem(text);
    // Adding never changes the text or the choice.
    box->setCurrentIndex(-1);
    box->setEditText(keep);
}
int ComboBox::ListCount() const { return BoxOf(Widget())->count(); }
QString ComboBox::List(int index) const {
    if (index < 0 || index >= ListCount()) throw Error(errInvalidValue, QStringLiteral("Index out of bounds"));
    return BoxOf(Widget())->itemText(index);
}
void ComboBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) throw Error(errInvalidValue, QStringLiteral("Index out of bounds"));
    if (index == listIndex_) return;
    listIndex_ = index;
    QComboBox* box = BoxOf(Widget());
    box->setCurrentIndex(index);
    if (index < 0) {
        box->setEditText(QString());
        return;
    }
    box->setEditText(box->itemText(index));
    Raise(on.Click);
}
void ComboBox::UserChoose(int index) {
    if (index < 0 || index >= ListCount()) return;
    listIndex_ = index;
    QComboBox* box = BoxOf(Widget());
    box->setCurrentIndex(index);
    box->setEditText(box->itemText(index));
    Raise(on.Click);
}
QString ComboBox::Text() const { return BoxOf(Widget())->currentText(); }
void ComboBox::SetText(const QString& text) {
    QComboBox* box = BoxOf(Widget());
    if (box->currentText() == text) return;
    listIndex_ = -1;
    box->setEditText(text);
    Raise(on.Change);
}
QComboBox* ComboBox::Combo() const { return BoxOf(Widget()); }
void CommandButton::SetCaption(const QString& caption) {
    static_cast<QPushButton*>(Widget())->setText(caption);
    UpdateAccessibleName();
}
QString CommandButton::Caption() const { return static_cast<QPushButton*>(Widget())->text(); }

// ------------------------------------------------------------------ timer

Timer::Timer(Form& owner, const QString& name, int intervalMs, bool enabled)
    : owner_(owner), name_(name), interval_(intervalMs), enabled_(enabled) {
    timer_.setTimerType(intervalMs < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
    Sync();
}
Timer::~Timer() { owner_.DropPlacementWatch(this); }

void Timer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Sync();
}
void Timer::SetInterval(int ms) {
    interval_ = ms;
    Sync();
}
void Timer::Sync() {
    // An interval of 0 disables the timer, as it classically does.
    if (enabled_ && interval_ > 0 && !owner_.IsDead()) {
        // A woken timer ticks once now: what it looks at is not known yet.
        timer_.setSingleShot(Woken());
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}
void Timer::WakeOn(Windows* source) {
    watch_ = source ? source->WatchChanges([this] { Wake(); }) : nullptr;
    if (Woken()) owner_.WatchPlacement(this, [this] { Wake(); });
    else owner_.DropPlacementWatch(this);
    Sync();
}
void Timer::Wake() {
    // Changes that come close together give one tick.
    if (enabled_ && interval_ > 0 && !owner_.IsDead() && !timer_.isActive())
        timer_.start(interval_);
}
void Timer::Fire() {
    if (owner_.IsDead()) {
        timer_.stop();
        return;
    }
    if (!enabled_ || !on.Timer) return;
    owner_.Forms().Dispatch(on.Timer);
}

}  // namespace zem
