// Controls of a form, placed in twips, delivering the classic events:
// MouseMove (tracking on), MouseDown, MouseUp, Click, DblClick (a double
// click is Click then DblClick), KeyPress with the character code, Change.
// Setting a value from code notifies only when the value changes.
#pragma once

#include "runtime/Runtime.h"

#include <QPixmap>
#include <QTimer>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zem {

class CaptionWidget;

class Control {
public:
    Control(Form& owner, QWidget* widget, const QString& name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const QString& Name() const { return name_; }
    Form& Owner() const { return owner_; }
    QWidget* Widget() const { return widget_; }

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void SetLeft(float twips);
    void SetTop(float twips);
    void Move(float left, float top, float width, float height);
    void Move(float left, float top);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    void SetToolTipText(const QString& text);
    QString ToolTipText() const;
    void SetBackColor(std::uint32_t vbColor);
    void SetForeColor(std::uint32_t vbColor);
    void SetFont(const QFont& font);
    void Refresh();

    Events on;

    // Delivers an event through the form runtime (also used by tests that
    // raise events without a mouse).
    void Raise(const std::function<void()>& handler);

protected:
    void Place();
    // The accessible name: the hint text, else the caption, else the name,
    // so that screen readers and UI test tools find every control.
    void UpdateAccessibleName();
    virtual QString AccessibleCaption() const { return QString(); }
    // Whether a press and release raise Click (check boxes raise it on a
    // change of value instead).
    bool clickOnRelease_ = true;

private:
    friend class EventRouter;
    Form& owner_;
    QWidget* widget_;
    QString name_;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool pressed_ = false;
    bool dblPending_ = false;
};

// Value 0 unchecked, 1 checked, 2 grayed (code only); a click flips 0/1.
class CheckBox : public Control {
public:
    CheckBox(Form& owner, const QString& name, const QString& caption = QString());
    int Value() const { return value_; }
    // Throws zem::Error for a value that is not 0, 1 or 2. Raises Click when
    // the value changes.
    void SetValue(int value);
    void SetCaption(const QString& caption);
    QString Caption() const;
    // The user's click (also what a real mouse click does).
    void UserClick();

protected:
    QString AccessibleCaption() const override { return Caption(); }

private:
    QCheckBox* box_;
    int value_ = 0;
};

class TextBox : public Control {
public:
    TextBox(Form& owner, const QString& name);
    QString Text() const;
    // Raises Change when the text changes.
    void SetText(const QString& text);
    // The line edit, holding the box's text.
    QLineEdit* Edit() const;
    // The most characters the box holds (32767 unless set). With a limit
    // set, an edit of the user's that would go beyond it is refused whole
    // (a paste goes in entirely or not at all) and raises TooLong.
    int MaxLength() const;
    void SetMaxLength(int characters);

private:
    friend class EditWidget;
    void HandOver() const;

    QLineEdit* edit_;
    int maxLength_ = -1;  // none set
    bool tooLongQueued_ = false;
    // A line edit lays out each text it is given, which loads and shapes its
    // font; a box that is not on screen (a hidden form's store of a value)
    // keeps its text here and hands it over when it is shown.
    mutable std::optional<QString> held_;
    mutable bool handingOver_ = false;
};

// A label draws its caption as a standard plain-text label does. The caption
// is laid out once per change of text or font, and that one layout serves
// both the shrink-to-fit measure and the painting; a new caption repaints the
// label's rectangle at once and asks the form for no new layout (the label's
// size is the form's).
class Label : public Control {
public:
    Label(Form& owner, const QString& name, const QString& caption = QString());
    QString Caption() const;
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment);
    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    // Keeps the label's size: a caption too wide for it is drawn in a
    // smaller size of the label's font, just small enough to fit whole.
    void SetShrinkToFit(bool on);

protected:
    QString AccessibleCaption() const override { return Caption(); }

private:
    void FitFont();
    CaptionWidget* label_;
    bool shrink_ = false;
    QFont baseFont_;
};

// An image control: shows a picture at its top-left corner.
class Image : public Control {
public:
    Image(Form& owner, const QString& name);
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const;
    // Stretch: scale the picture to the control's size.
    void SetStretch(bool stretch);
};

// A rectangle outline, transparent inside and to the mouse.
class Shape : public Control {
public:
    Shape(Form& owner, const QString& name);
    void SetBorderColor(std::uint32_t vbColor);
    void SetBorderWidth(int pixels);
};

// An empty area of the form's own colour, for the platform to place other
// programs' windows in (the tray's icons); the platform makes it native.
class HostArea : public Control {
public:
    HostArea(Form& owner, const QString& name);
};

// A straight line from (X1, Y1) to (X2, Y2) in twips; not a mouse target.
class Line : public Control {
public:
    Line(Form& owner, const QString& name, float x1, float y1, float x2, float y2);
    void SetBorderColor(std::uint32_t vbColor);
    void SetBorderWidth(int pixels);
};

// A click by the mouse, by Space on the focused button, or by Enter / Esc
// for the default / cancel button of its form.
class CommandButton : public Control {
public:
    CommandButton(Form& owner, const QString& name, const QString& caption);
    void SetCaption(const QString& caption);
    QString Caption() const;
    // Enter anywhere in the form clicks the default button, Esc the cancel one.
    void SetDefault(bool on);
    void SetCancel(bool on);

protected:
    QString AccessibleCaption() const override { return Caption(); }

private:
    std::vector<QObject*> defaultKeys_;  // shortcuts owned by the form's window
    std::vector<QObject*> cancelKeys_;
};

// A combo box with an editable text and a drop-down list. Choosing an entry
// from the list, or setting ListIndex from code to another index, sets the
// text to that entry and raises Click. Typing into the text, or setting it
// from code to another text, raises Change.
class ComboBox : public Control {
public:
    ComboBox(Form& owner, const QString& name);
    ~ComboBox() override;
    void Clear();
    void AddItem(const QString& text);
    int ListCount() const;
    // Throws errInvalidValue outside 0..ListCount-1.
    QString List(int index) const;
    // -1 when the text is not an entry chosen from the list.
    int ListIndex() const { return listIndex_; }
    // Throws errInvalidValue outside -1..ListCount-1.
    void SetListIndex(int index);
    QString Text() const;
    void SetText(const QString& text);
    // The user's choice of an entry (what a pick in the drop-down does).
    void UserChoose(int index);
    QComboBox* Combo() const;

private:
    int listIndex_ = -1;
    QMetaObject::Connection chosen_, edited_;
};

// A timer ticking on the UI thread. Tests may call Fire() to tick at once.
class Timer {
public:
    Timer(Form& owner, const QString& name, int intervalMs, bool enabled);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    // Runs one tick now, as the timer would (only when enabled).
    void Fire();
    // A timer whose ticks only look at the world: with a source that reports
    // changes, an enabled timer ticks once on being enabled and then one
    // interval after each change the source reports or each placement of its
    // own form, and sleeps in between, instead of ticking every interval. A
    // source that cannot report changes (or none) leaves it ticking as before.
    void WakeOn(Windows* source);
    bool Woken() const { return watch_ != nullptr; }

    Events on;

private:
    void Sync();
    void Wake();
    Form& owner_;
    QString name_;
    QTimer timer_;
    int interval_;
    bool enabled_;
    std::unique_ptr<ChangeWatch> watch_;
};

}  // namespace zem
