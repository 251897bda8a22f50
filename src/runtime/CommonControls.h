// The common controls: a list view of large icons with their names under
// them, an image list without a window, a status bar with one simple text,
// and a picture box that keeps what is drawn on it as a persistent image.
//
// An image list bound to a list view (as its large or small icons) cannot be
// changed: Clear and Add throw zem::Error until the list view lets go of it,
// as the classic control refuses. A builder therefore unbinds, fills and
// binds again.
#pragma once

#include "runtime/Controls.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <vector>

namespace zem {

class ListView;

// An item's name as the icon view shows it under its picture: whole when it
// fits in `lines` lines of `width` pixels (wrapped as the view wraps it),
// else cut with an ellipsis where it fits, so a cut name shows that it goes on.
QString FitToLines(const QString& text, const QFont& font, int width, int lines);

// Keys in an icon view of `count` items in `columns` columns with `pageRows`
// rows in sight (items from 1, 0 none selected): the arrows move by one item
// or one row, Home and End to the ends, Page Up and Page Down by the rows in
// sight; from nothing selected any move goes to the first item. The item the
// selection goes to; `selected` itself for a key that moves nothing.
int IconViewKeyMove(int selected, int keyCode, int count, int columns, int pageRows);
// Typing the first letters of a name: the first item from `from` on
// (wrapping) whose text starts with `prefix`, ignoring case; 0 when none.
int IconViewPrefixMatch(const QStringList& texts, int from, const QString& prefix);

// A small list of choices just under a text box (over it where the screen
// ends), in the forms' colours: a click or Enter on one calls chosen with
// it, Escape or a click elsewhere closes the list.
void ShowChoices(TextBox& box, const QStringList& choices,
                 std::function<void(const QString&)> chosen);

// Pictures with indexes from 1; no window.
class ImageList {
public:
    ImageList(Form& owner, const QString& name);
    ~ImageList();
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    const QString& Name() const { return name_; }
    int Count() const { return int(pictures_.size()); }
    // ListImages.Clear; throws while bound.
    void Clear();
    // ListImages.Add without index or key: the new picture's index. Throws
    // while bound. Pictures are kept as given (copies share their data).
    int Add(const QPixmap& picture);
    // Throws errInvalidValue outside 1..Count.
    const QPixmap& Picture(int index) const;
    bool Bound() const { return boundCount_ > 0; }

private:
    friend class ListView;
    QString name_;
    std::vector<QPixmap> pictures_;
    int boundCount_ = 0;
    std::vector<ListView*> views_;
};

// Items with a text and an icon index, shown as large icons with their names
// under them, left to right and top to bottom, scrolling down. Items and
// icon indexes run from 1; 0 means none.
class ListView : public Control {
public:
    ListView(Form& owner, const QString& name);
    ~ListView() override;

    struct ListItem {
        QString text;
        int icon = 0;
        int smallIcon = 0;
    };

    // The image lists (Icons, SmallIcons); nullptr is none.
    void SetIcons(ImageList* list);
    void SetSmallIcons(ImageList* list);
    ImageList* Icons() const { return icons_; }
    ImageList* SmallIcons() const { return smallIcons_; }

    // ListItems.Clear: no items, none selected.
    void ClearItems();
    // ListItems.Add without index or key: the new item's index.
    int AddItem(const QString& text, int icon, int smallIcon);
    int ItemCount() const { return int(items_.size()); }
    // Throws errInvalidValue outside 1..ItemCount.
    const ListItem& Item(int index) const;

    // The item whose picture or name lies under (x, y), twips from the
    // control's top left corner; 0 on empty space.
    int HitTest(float x, float y) const;
    // The selected item, 0 when none. A click on an item selects it; a
    // click on empty space takes the highlight away but leaves the last
    // selected item selected, as the classic control does.
    int SelectedItem() const { return selected_; }
    void SetSelectedItem(int index);

    // Where an item is drawn, in pixels of the control (its cell, the
    // picture and the name inside it); empty for an item out of range.
    QRect ItemRect(int index) const;
    QRect PictureRect(int index) const;
    // The area the items are drawn on (it receives the mouse).
    QWidget* Viewport() const;
    // Repaints the items at once (the items are not read again).
    void Refresh();
    // Scrolls so that the item is in view.
    void EnsureVisible(int index);
    // The user's key in the view: a key that moves the selection selects
    // the new item as a click on it does (Click); Enter raises DblClick, as
    // a double click on the selected item does.
    void UserKey(int keyCode, const QString& text);

private:
    friend class ImageList;
    void Unbind(ImageList* list);
    void Bind(ImageList* list);
    void Changed();
    std::vector<ListItem> items_;
    ImageList* icons_ = nullptr;
    ImageList* smallIcons_ = nullptr;
    int selected_ = 0;
    bool highlighted_ = false;
    QString typed_;          // the letters typed so far
    qint64 typedAtMs_ = -1;  // when the last of them was typed
};

// A status bar in simple style: one text across its whole width.
class StatusBar : public Control {
public:
    StatusBar(Form& owner, const QString& name);
    QString SimpleText() const;
    void SetSimpleText(const QString& text);
};

// A picture box with a pixel scale that keeps what is drawn on it as a
// persistent image (AutoRedraw). Setting a null picture clears the
// persistent image to the back colour; drawing goes onto the persistent
// image, which Image() gives as a picture.
//
// Drawing the same icon at the same place onto the same image gives back
// the same picture (shared data) instead of a new copy, so pictures built
// from one icon take the memory of one.
class PictureBox : public Control {
public:
    PictureBox(Form& owner, const QString& name);

    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }
    // The persistent image.
    const QPixmap& Image() const { return image_; }
    // DrawIcon onto the box's device context: the icon at its own size with
    // its top left corner at (x, y) pixels. A null icon draws nothing.
    void DrawIcon(int x, int y, const QPixmap& icon);
    void SetBackColor(std::uint32_t vbColor);

private:
    QPixmap Blank();
    QPixmap picture_;
    QPixmap image_;
    QPixmap blank_;
    QColor back_ = Qt::white;
    struct DrawKey {
        qint64 base, icon;
        int x, y;
        bool operator==(const DrawKey& o) const {
            return base == o.base && icon == o.icon && x == o.x && y == o.y;
        }
    };
    friend size_t qHash(const DrawKey& k, size_t seed) {
        return qHashMulti(seed, k.base, k.icon, k.x, k.y);
    }
    QHash<DrawKey, QPixmap> drawn_;
};

}  // namespace zem
