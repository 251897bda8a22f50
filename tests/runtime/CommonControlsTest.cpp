// The common controls and the mouse pointer: an image list refuses changes
// while bound, the list view's hit test and selection, the combo box's
// notifications, the picture box's persistent image, the pointers.
#include "fakes/FakePlatform.h"
#include "fakes/Input.h"
#include "runtime/CommonControls.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// The controls are members with initialisers, so they exist before the constructor's body runs,
// and the body can place and fill them.
class Sheet : public Form {
public:
    explicit Sheet(FormRegistry& forms) : Form(forms, "Sheet") {
        // Lengths are in twips, 15 to a pixel here: the client area is 400 pixels wide, and
        // Buffer's 540 twips become the 36 pixels checked later.
        SetClientSize(6000, 4000);
        View.Move(0, 0, 4800, 3000);
        Box.Move(0, 3200, 1500, 315);
        Buffer.Move(5000, 0, 540, 540);
        // Buffer stays hidden, so what is drawn into it has to be held in its image and cannot
        // depend on a paint event.
        Buffer.SetVisible(false);
        for (const char* t : {"*.*", "*.EXE", "*.TXT"}) Box.AddItem(t);
        Box.on.Click = [this] { ++clicks; };
        View.on.Click = [this] { ++viewClicks; };
    }
    ListView View{*this, "View"};
    ComboBox Box{*this, "Box"};
    PictureBox Buffer{*this, "Buffer"};
    ImageList Pictures{*this, "Pictures"};
    int clicks = 0, viewClicks = 0;
};

class CommonControls : public ::testing::Test {
protected:
    void SetUp() override {
        sheet = &shell.forms.Get<Sheet>();
        sheet->Show();
    }
    // Settled here because the shell and its forms still exist; the fixture's members are
    // destroyed only after TearDown.
    void TearDown() override { shell.Settle(); }
    FakeShell shell;
    Sheet* sheet = nullptr;
};

TEST_F(CommonControls, AnImageListCannotBeChangedWhileAViewHoldsIt) {
    ImageList& list = sheet->Pictures;
    // Add returns the new picture's index, counted from 1.
    EXPECT_EQ(list.Add(FakeIcons::Solid(Qt::red)), 1);
    EXPECT_EQ(list.Add(FakeIcons::Solid(Qt::blue)), 2);
    sheet->View.SetIcons(&list);
    EXPECT_THROW(list.Add(QPixmap()), Error);
    EXPECT_THROW(list.Clear(), Error);
    // The second hold is taken before the first is given up, so the list is bound without a gap.
    // It must count both uses: a single flag cleared by SetIcons(nullptr) would let Clear through
    // too early.
    sheet->View.SetSmallIcons(&list);
    sheet->View.SetIcons(nullptr);
    EXPECT_THROW(list.Clear(), Error) << "still held as the small icons";
    sheet->View.SetSmallIcons(nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // The list is empty again, so even the first index is out of range.
    EXPECT_THROW(list.Picture(1), Error);
}

TEST_F(CommonControls, TheListViewFindsTheItemUnderTheMouseAndKeepsTheLastSelection) {
    ListView& v = sheet->View;
    sheet->Pictures.Add(FakeIcons::Solid(Qt::red));
    v.SetIcons(&sheet->Pictures);
    for (const char* t : {"one", "two", "three"}) v.AddItem(t, 1, 1);
    ASSERT_EQ(v.ItemCount(), 3);
    const QRect p2 = v.PictureRect(2);
    // The rectangles are in the viewport's pixels while HitTest takes twips, so each coordinate is
    // multiplied by 15.
    auto twips = [&](QPoint p) { return std::pair<float, float>(p.x() * 15.f, p.y() * 15.f); };
    auto [x2, y2] = twips(p2.center());
    EXPECT_EQ(v.HitTest(x2, y2), 2);
    auto [xe, ye] = twips(QPoint(5, v.Viewport()->height() - 5));
    EXPECT_EQ(v.HitTest(xe, ye), 0) << "empty space";
    // This point lies inside the first item's cell, 2 pixels right and 1 down from its corner, but
    // on neither picture nor name, so it must not count as a hit.
    auto [xg, yg] = twips(QPoint(v.ItemRect(1).left() + 2, v.ItemRect(1).top() + 1));
    EXPECT_EQ(v.HitTest(xg, yg), 0) << "the cell's margin beside the picture";

    // Items count from 1, which leaves 0 to mean that none is selected.
    EXPECT_EQ(v.SelectedItem(), 0);
    QTest::mouseClick(v.Viewport(), Qt::LeftButton, {}, p2.center());
    EXPECT_EQ(v.SelectedItem(), 2);
    EXPECT_EQ(sheet->viewClicks, 1);
    // A click on empty space still raises Click, so a handler that reads SelectedItem gets the
    // item chosen before, not the place clicked.
    QTest::mouseClick(v.Viewport(), Qt::LeftButton, {}, QPoint(5, v.Viewport()->height() - 5));
    EXPECT_EQ(v.SelectedItem(), 2) << "empty space keeps the last selection";
    EXPECT_EQ(sheet->viewClicks, 2);
    // Clearing has to drop the selection too, or it would name an item that is gone.
    v.ClearItems();
    EXPECT_EQ(v.SelectedItem(), 0);
    EXPECT_THROW(v.Item(1), Error);
}

// A name longer than the two lines under its picture ends in an ellipsis
// instead of being cut off unseen; names that fit are shown whole. Measured
// in the desktop window's own face, whose laid-out lines are taller than
// its line height.
TEST_F(CommonControls, ANameTooLongForTwoLinesEndsInAnEllipsis) {
    for (const QFont& font : {sheet->View.Widget()->font(), VbFont("MS Sans Serif", 8.25)}) {
        const QFontMetrics fm(font);
        const int width = 76;
        // Text that fits the width is measured unwrapped, longer text with breaks allowed
        // anywhere, since a name may hold no blanks. The rectangle is far taller than needed, so
        // the height is that of the whole text.
        auto height = [&](const QString& t) {
            const int flags = Qt::AlignHCenter | Qt::AlignTop |
                              (fm.horizontalAdvance(t) <= width ? 0 : int(Qt::TextWrapAnywhere));
            return fm.boundingRect(QRect(0, 0, width, 1 << 20), flags, t).height();
        };
        // The limits come from real layouts of one and two lines. Twice the font's line height
        // would be too small for a face whose laid-out lines are taller than that.
        const int one = height("X"), two = height("X\nX");
        struct Case {
            const char* name;
            bool whole;
        } cases[] = {
            {"notes.txt", true},
            {"", true},
            {"A very long file name that will not fit.txt", false},
            {"Averylongfilenamewithoutanyblanksinitatall.txt", false},
        };
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.name);
            // The last argument is the number of lines allowed, the same two that the limit above
            // measures.
            const QString shown = FitToLines(name, font, width, 2);
            SCOPED_TRACE(std::string(c.name) + " in " + font.family().toStdString());
            if (c.whole) {
                EXPECT_EQ(shown, name);
                continue;
            }
            // 0x2026 is the ellipsis character. With it chopped off, the rest must be an unchanged
            // beginning of the name.
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
            // The lower bound matters as well: a result cut down to a single line would pass the
            // upper one but waste the second line.
            EXPECT_GT(height(shown), one) << "both lines are used: " << shown.toStdString();
            EXPECT_LE(height(shown), two) << shown.toStdString();
        }
    }
}

TEST_F(CommonControls, TheComboBoxRaisesItsChoiceOnlyForChoices) {
    ComboBox& b = sheet->Box;
    EXPECT_EQ(b.ListIndex(), -1);
    EXPECT_EQ(b.Text(), "");
    // An assignment in code raises Click like a user's choice does, but only when the index
    // changes. Indices count from 0, so 1 is "*.EXE".
    b.SetListIndex(1);
    EXPECT_EQ(b.Text(), "*.EXE");
    EXPECT_EQ(sheet->clicks, 1);
    b.SetListIndex(1);
    EXPECT_EQ(sheet->clicks, 1) << "no change, no notification";
    // The three entries have the indices 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(b.SetListIndex(3), Error);
    // Typing changes the text and raises nothing.
    QLineEdit* edit = static_cast<QComboBox*>(b.Widget())->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "*.DOC");
    EXPECT_EQ(b.Text(), "*.DOC");
    EXPECT_EQ(b.ListIndex(), -1);
    EXPECT_EQ(sheet->clicks, 1);
    // A user's choice, also of the entry chosen before, raises it each time.
    Q_EMIT static_cast<QComboBox*>(b.Widget())->activated(1);
    EXPECT_EQ(b.Text(), "*.EXE");
    Q_EMIT static_cast<QComboBox*>(b.Widget())->activated(1);
    // One call came from SetListIndex and two from the choices; the second choice counts although
    // the entry was already selected.
    EXPECT_EQ(sheet->clicks, 3);
    b.AddItem("*.BAT");
    EXPECT_EQ(b.Text(), "*.EXE") << "adding keeps the text";
    EXPECT_EQ(b.ListCount(), 4);
}

TEST_F(CommonControls, ThePictureBoxKeepsWhatIsDrawnAndSharesEqualDrawings) {
    PictureBox& p = sheet->Buffer;
    p.SetBackColor(0x00FFFFFF);
    const QPixmap red = FakeIcons::Solid(Qt::red);
    // A null picture resets the image to the back colour set above, at the control's full size.
    p.SetPicture(QPixmap());
    ASSERT_EQ(p.Image().size(), QSize(36, 36));
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(p.Image().toImage().pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    p.DrawIcon(0, 0, red);
    const QImage drawn = p.Image().toImage();
    EXPECT_EQ(drawn.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    // White near the far corner shows that the icon was not stretched to the 36 pixels of the box.
    EXPECT_EQ(drawn.pixel(34, 34) & 0xFFFFFF, 0xFFFFFFu) << "the icon at its own size";
    p.SetPicture(p.Image());
    // Equal pixels are not enough here: a pixmap built anew gets a new cache key. The later
    // comparison holds only if the box finds its earlier picture and hands that one out again.
    const qint64 first = p.Picture().cacheKey();
    // Cleared and drawn again with the same icon: the same picture.
    p.SetPicture(QPixmap());
    p.DrawIcon(0, 0, red);
    p.SetPicture(p.Image());
    EXPECT_EQ(p.Picture().cacheKey(), first);
    // A null icon draws nothing.
    p.SetPicture(QPixmap());
    p.DrawIcon(0, 0, QPixmap());
    // Drawing a null icon must leave the cleared background untouched.
    EXPECT_EQ(p.Image().toImage().pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(CommonControls, MousePointers) {
    // Pointer 11 is the hourglass and 0 the default arrow.
    sheet->SetMousePointer(11);
    EXPECT_EQ(sheet->Window()->cursor().shape(), Qt::WaitCursor);
    sheet->SetMousePointer(0);
    EXPECT_EQ(sheet->Window()->cursor().shape(), Qt::ArrowCursor);
    shell.forms.SetScreenMousePointer(11);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt stacks override cursors, one restore for each one set. Setting the hourglass again must
    // not push a second, or the single 0 that follows would leave one behind.
    shell.forms.SetScreenMousePointer(11);
    shell.forms.SetScreenMousePointer(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one restore for one hourglass";
    // A reset with nothing set is allowed and changes nothing.
    shell.forms.SetScreenMousePointer(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

// With four columns the rows are 1 to 4, 5 to 8 and 9 to 10. Down adds 4 and a page adds 2 x 4 =
// 8, so Page Down takes 1 to 9. Moves past either end stop there: Down from 9 would be 13 and
// gives 10. With nothing selected, End goes to 10 and the other keys tried go to 1; a key that is
// no movement keeps the selection.
TEST(IconViewKeys, ArrowsHomeEndAndPagesMoveTheSelection) {
    // Ten items in four columns, two rows in sight.
    struct Case {
        int selected, key, to;
    } cases[] = {
        {0, vbKeyRight, 1}, {0, vbKeyDown, 1}, {0, vbKeyEnd, 10}, {0, vbKeyPageDown, 1},
        {1, vbKeyRight, 2}, {2, vbKeyLeft, 1}, {1, vbKeyLeft, 1},  {1, vbKeyDown, 5},
        {5, vbKeyUp, 1},    {2, vbKeyUp, 1},   {9, vbKeyDown, 10}, {10, vbKeyRight, 10},
        {6, vbKeyHome, 1},  {3, vbKeyEnd, 10}, {1, vbKeyPageDown, 9}, {10, vbKeyPageUp, 2},
        {4, vbKeyPageUp, 1}, {4, vbKeyA, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconViewKeyMove(c.selected, c.key, 10, 4, 2), c.to) << c.selected << " " << c.key;
    // Going to the first item would be wrong here, as there is none; 0 stays.
    EXPECT_EQ(IconViewKeyMove(0, vbKeyDown, 0, 4, 2), 0) << "no items";
}

// Positions count from 1, and 0 means no match. The search includes its starting position: "p"
// from 4 stays on 4. Case is ignored, and a start beyond the last name wraps to the first.
TEST(IconViewKeys, TypingSelectsTheNextNameWithThoseFirstLetters) {
    const QStringList names{"notes.txt", "other.txt", "page.html", "picture.png", "Pics"};
    EXPECT_EQ(IconViewPrefixMatch(names, 1, "p"), 3);
    EXPECT_EQ(IconViewPrefixMatch(names, 4, "p"), 4);
    EXPECT_EQ(IconViewPrefixMatch(names, 3, "pi"), 4);
    EXPECT_EQ(IconViewPrefixMatch(names, 5, "PIC"), 5);
    EXPECT_EQ(IconViewPrefixMatch(names, 6, "n"), 1) << "wraps round";
    EXPECT_EQ(IconViewPrefixMatch(names, 1, "z"), 0);
    EXPECT_EQ(IconViewPrefixMatch({}, 1, "a"), 0);
}

}  // namespace
}  // namespace zem::test
