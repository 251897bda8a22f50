// A label looks exactly as a plain-text QLabel with the same font, colours,
// alignment and word wrap; a shrunk caption gets the size font metrics give;
// a new caption repaints the label's rectangle alone and asks the form for
// no new layout.
#include "fakes/FakePlatform.h"
#include "runtime/Controls.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

struct LookForm : Form {
    explicit LookForm(FormRegistry& f) : Form(f, "LookForm") { SetClientSize(6000, 3000); }
    Label Text{*this, "Text"};
    Shape Outline{*this, "Outline"};
};

QImage Rendered(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct Look {
    const char* text;
    QFont font;
    Qt::Alignment align;
    QSize size;
    bool wrap = false;
    bool enabled = true;
};

class LabelLook : public ::testing::Test {
protected:
    void SetUp() override {
        form = &shell.forms.Get<LookForm>();
        form->Show();
    }
    void TearDown() override { shell.Settle(); }

    // The control and a QLabel set up alike, drawn on the same ground.
    void ExpectSameLook(const Look& c) {
        Label& label = form->Text;
        label.SetFont(c.font);
        label.SetAlignment(c.align);
        label.SetWordWrap(c.wrap);
        label.SetCaption(QString::fromUtf8(c.text));
        label.Widget()->resize(c.size);
        label.SetEnabled(c.enabled);
        QLabel reference(form->Client());
        reference.setTextFormat(Qt::PlainText);
        reference.setFont(c.font);
        reference.setPalette(label.Widget()->palette());
        reference.setAutoFillBackground(label.Widget()->autoFillBackground());
        reference.setAlignment(c.align);
        reference.setWordWrap(c.wrap);
        reference.setText(QString::fromUtf8(c.text));
        reference.resize(c.size);
        reference.setEnabled(c.enabled);
        const QImage got = Rendered(label.Widget());
        const QImage want = Rendered(&reference);
        EXPECT_EQ(got, want) << c.text << " at " << c.size.width() << "x" << c.size.height()
                             << " align " << int(c.align) << " wrap " << c.wrap;
        // Something was drawn at all (the ground alone would match too).
        if (*c.text && c.enabled) {
            QImage ground(want.size(), want.format());
            ground.fill(QColor(0xC0, 0xC0, 0xC0));
            EXPECT_NE(want, ground) << c.text;
        }
    }

    FakeShell shell;
    LookForm* form = nullptr;
};

// The shrink-to-fit search: the largest quarter point that fits, wherever it
// starts, with an extent that grows in step with the size (10 units a point,
// and 3 more), and with one that jumps (a line wrapping at 9 points).
TEST(FittingSize, TheLargestQuarterPointThatFits) {
    auto linear = [](double size) { return size * 10 + 3; };
    auto wraps = [](double size) { return size < 9 ? 50.0 : 200.0; };
    const struct {
        const char* what;
        double full, smallest, first, room;
        bool wrapping;
        double want;
    } cases[] = {
        {"fits at full", 12, 4, 12, 200, false, 12},
        {"room for 9.7 points", 12, 4, 12, 100, false, 9.5},
        {"started below the answer", 12, 4, 5, 100, false, 9.5},
        {"started at the answer", 12, 4, 9.5, 100, false, 9.5},
        {"started above full", 12, 4, 30, 100, false, 9.5},
        {"exactly at a quarter", 12, 4, 12, 93, false, 9},
        {"nothing fits: the smallest", 12, 4, 12, 10, false, 4},
        {"no room at all", 12, 4, 12, -1, false, 4},
        {"full no larger than the smallest", 4, 4, 4, 10, false, 4},
        {"a jump in the extent", 12, 6, 12, 100, true, 8.75},
        {"a jump, started low", 12, 6, 6, 100, true, 8.75},
    };
    for (const auto& c : cases) {
        int measured = 0;
        const double got = FittingSize(c.full, c.smallest, c.first, c.room, [&](double size) {
            ++measured;
            return c.wrapping ? wraps(size) : linear(size);
        });
        EXPECT_EQ(got, c.want) << c.what;
        // In proportion, from above: the jump lands beside the answer.
        if (!c.wrapping && c.first >= c.want) {
            EXPECT_LE(measured, 4) << c.what << ": " << measured;
        }
    }
}

TEST_F(LabelLook, DrawsAsAPlainTextQLabel) {
    const QFont clock = VbFont("Impact", 12, true);
    const QFont small = VbFont("MS Sans Serif", 8);
    QFont underlined = small;
    underlined.setUnderline(true);
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment bottomRight = Qt::AlignRight | Qt::AlignBottom;
    const Qt::Alignment rightMiddle = Qt::AlignRight | Qt::AlignVCenter;
    const Look cases[] = {
        {"12:34:56", clock, topLeft, {60, 17}},
        {"12:34:56", clock, centre, {60, 17}},
        {"12:34:56", clock, bottomRight, {60, 17}},
        {"12:34:56", clock, rightMiddle, {61, 18}},
        {"12:58:58 PM", clock, centre, {40, 12}},  // wider and taller than the label: clipped
        {"12:58:58 PM", clock, bottomRight, {40, 12}},
        {"\xec\x98\xa4\xed\x9b\x84 12:58:58", clock, centre, {90, 20}},  // Korean and digits
        {"22/12/2026", small, centre, {70, 17}},
        {"  leading and trailing  ", small, centre, {150, 17}},
        {"  leading and trailing  ", small, rightMiddle, {150, 17}},
        {"a && b & c", small, topLeft, {80, 17}},  // ampersands are text
        {"tab\there", small, topLeft, {80, 17}},
        {"two\nlines", small, centre, {80, 40}},
        {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12", small, topLeft, {80, 17}},  // right to left
        {"underlined", underlined, topLeft, {80, 17}},
        {"Type in the name of the program you want to run.", small, topLeft, {120, 40}, true},
        {"Disabled", small, centre, {80, 17}, false, false},
        {"", small, centre, {80, 17}},
    };
    for (const Look& c : cases) ExpectSameLook(c);
    // On its own ground colour too.
    form->Text.SetBackColor(0x8080FF);
    form->Text.SetForeColor(0xFFFFFF);
    ExpectSameLook({"12:34:56", clock, centre, {60, 17}});
}

// The size a wide caption is drawn in is the largest quarter point at which
// font metrics measure it narrower than the label less its outline pixel.
TEST_F(LabelLook, AShrunkCaptionGetsTheSizeFontMetricsGive) {
    Label& label = form->Text;
    const QFont base = VbFont("Impact", 12, true);
    label.SetFont(base);
    label.Widget()->resize(62, 17);
    label.SetShrinkToFit(true);
    auto expected = [&](const QString& text) {
        QFont f = base;
        while (f.pointSizeF() > 4 && QFontMetrics(f).horizontalAdvance(text) > 61)
            f.setPointSizeF(f.pointSizeF() - 0.25);
        return f.pointSizeF();
    };
    for (const char* text : {"12:34:56", "12:58:58 PM", "4:15:41 PM", "1:00", "  12:00  ",
                             "\xec\x98\xa4\xed\x9b\x84 12:58:58", "a much longer caption than fits",
                             "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12:00", "12:00\n13:00", ""}) {
        const QString t = QString::fromUtf8(text);
        label.SetCaption(t);
        EXPECT_EQ(label.Widget()->font().pointSizeF(), expected(t)) << text;
        EXPECT_EQ(label.Widget()->font().family(), base.family());
    }
    EXPECT_EQ(label.Widget()->size(), QSize(62, 17));
}

struct Seen : QObject {
    QRegion painted;
    int layoutRequests = 0;
    QWidget* client = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(o);
            painted += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(client, QPoint()));
        }
        if (e->type() == QEvent::LayoutRequest) ++layoutRequests;
        return false;
    }
};

TEST_F(LabelLook, ANewCaptionRepaintsTheLabelAloneAndAsksForNoLayout) {
    Label& label = form->Text;
    label.Move(600, 300, 1200, 300);
    label.SetFont(VbFont("Impact", 12, true));
    label.SetShrinkToFit(true);
    label.SetCaption("12:00:00");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Window()));
    shell.Settle();
    Seen seen;
    seen.client = form->Client();
    form->Client()->installEventFilter(&seen);
    label.Widget()->installEventFilter(&seen);
    // A caption too wide for the label changes its font as well.
    for (const char* text : {"12:00:01", "12:58:58 PM", "12:00:02"}) {
        label.SetCaption(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.painted.isEmpty(); }, 2000)) << text;
        QCoreApplication::processEvents();
        EXPECT_TRUE(label.Widget()->geometry().contains(seen.painted.boundingRect())) << text;
        EXPECT_EQ(seen.layoutRequests, 0) << text;
        seen.painted = QRegion();
    }
    form->Client()->removeEventFilter(&seen);
    label.Widget()->removeEventFilter(&seen);
}

// An outline over the label's edge covers those pixels: a new caption
// repaints the inside alone, and the outline stays as it is.
TEST_F(LabelLook, ANewCaptionUnderAnOutlineRepaintsInsideIt) {
    Label& label = form->Text;
    label.Move(600, 300, 1200, 300);
    label.SetBackColor(0x8080FF);
    label.SetFont(VbFont("Impact", 12, true));
    label.SetCaption("12:00:00");
    form->Outline.Move(600, 300, 1200, 300);
    form->Outline.SetBorderColor(0x000000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Window()));
    shell.Settle();
    const QRect box = label.Widget()->geometry();
    EXPECT_EQ(form->Outline.Widget()->mask(),
              QRegion(0, 0, box.width(), box.height()) - QRegion(1, 1, box.width() - 2, box.height() - 2));
    Seen seen, outline;
    seen.client = outline.client = form->Client();
    form->Client()->installEventFilter(&seen);
    label.Widget()->installEventFilter(&seen);
    form->Outline.Widget()->installEventFilter(&outline);
    label.SetCaption("12:00:01");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.painted.isEmpty(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(box.adjusted(1, 1, -1, -1).contains(seen.painted.boundingRect()))
        << seen.painted.boundingRect().x() << "," << seen.painted.boundingRect().y() << " "
        << seen.painted.boundingRect().width() << "x" << seen.painted.boundingRect().height();
    EXPECT_TRUE(outline.painted.isEmpty());
    // An outline that does not paint its frame whole covers nothing.
    form->Outline.Widget()->removeEventFilter(&outline);
    static_cast<QWidget*>(form->Outline.Widget())->setAttribute(Qt::WA_OpaquePaintEvent, false);
    seen.painted = QRegion();
    label.SetCaption("12:00:02");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.painted.isEmpty(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.painted.boundingRect(), box);
    form->Client()->removeEventFilter(&seen);
    label.Widget()->removeEventFilter(&seen);
}

TEST_F(LabelLook, ScreenReadersSeeStaticTextNamedByTheCaption) {
    form->Text.SetCaption("12:34:56");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form->Text.Widget());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_EQ(a->text(QAccessible::Name), "12:34:56");
    form->Text.SetCaption(QString());
    EXPECT_EQ(a->text(QAccessible::Name), "Text");
}

// A box's font reaches the line edit only when text or the focus comes;
// until then it shows its panel alone. At every step it looks exactly as a
// QLineEdit that had the font from the start.
struct BoxForm : Form {
    explicit BoxForm(FormRegistry& f) : Form(f, "BoxForm") { SetClientSize(6000, 3000); }
    TextBox Box{*this, "Box"};
};

TEST(TextBoxLook, AFontSetWhileEmptyLooksAsTheLineEditsOwnOnceTextComes) {
    FakeShell shell;
    BoxForm& form = shell.forms.Get<BoxForm>();
    form.Box.Move(0, 0, 3000, 375);
    form.Box.SetBackColor(0x00FFFFFF);
    form.Show();
    QLineEdit* edit = form.Box.Edit();
    const QFont bold = VbFont("MS Sans Serif", 8.25, true);
    const QFont big = VbFont("MS Sans Serif", 13.5);
    struct Step {
        const QFont* formFont;  // set on the form before the text
        const char* text;
    };
    const Step steps[] = {
        {&bold, ""}, {nullptr, "Runs a program"}, {nullptr, ""}, {&big, ""}, {nullptr, "Wg"},
    };
    for (const Step& step : steps) {
        if (step.formFont) form.SetFont(*step.formFont);
        form.Box.SetText(QString::fromUtf8(step.text));
        QLineEdit reference(form.Client());
        reference.setFont(edit->font());
        reference.setPalette(edit->palette());
        reference.setAutoFillBackground(edit->autoFillBackground());
        reference.setText(edit->text());
        reference.resize(edit->size());
        EXPECT_EQ(Rendered(edit), Rendered(&reference))
            << "text \"" << step.text << "\" in " << qPrintable(edit->font().toString());
        // Text is laid out in the form's font, not the one the box was made
        // with: the cursor stands where the reference's does.
        if (*step.text) {
            EXPECT_EQ(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
                      reference.inputMethodQuery(Qt::ImCursorRectangle).toRect())
                << "text \"" << step.text << "\"";
        }
    }
}

}  // namespace
}  // namespace zem::test
