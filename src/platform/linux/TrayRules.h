// The pure rules of the tray's StatusNotifierItem half: which of an item's
// pixmaps to draw at a slot's size, what an item's registration names, and
// how a com.canonical.dbusmenu layout becomes a menu.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace zem::tray {

// One picture of an item's IconPixmap (ARGB32, network byte order).
struct Pixmap {
    int width = 0, height = 0;
    QByteArray argb;
};

// The index of the pixmap to draw in a square of `pixels`: the smallest one
// at least that size, else the largest; -1 for none usable (empty, or its
// data shorter than its size says).
int ChoosePixmap(const std::vector<Pixmap>& pixmaps, int pixels);

// An item as a watcher lists it, "service/path", from what a program gave
// RegisterStatusNotifierItem (a bus name, or an object path on the caller's
// own connection) and the caller's unique name. Nothing for an empty text.
std::optional<QString> ItemName(const QString& given, const QString& sender);
// The two halves of such a name; the path is /StatusNotifierItem when the
// name has none.
struct ItemAddress {
    QString service, path;
};
ItemAddress SplitItemName(const QString& name);

// A dbusmenu label's mnemonic ("_File", "a__b") in Qt's form ("&File",
// "a_b"); a '&' of the label stays a '&'.
QString MenuText(const QString& label);

// One node of a dbusmenu layout, as the bus gives it.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;
};

// What a node shows as.
struct MenuEntry {
    enum class Kind { Action, Separator, Submenu };
    Kind kind = Kind::Action;
    int id = 0;
    QString text;  // Qt's mnemonic form
    bool enabled = true;
    bool visible = true;
    enum class Toggle { None, Check, Radio };
    Toggle toggle = Toggle::None;
    bool checked = false;
    QString iconName;
    QByteArray iconData;  // PNG
    std::vector<MenuEntry> children;
};

MenuEntry ToEntry(const MenuNode& node);
// Applies updated properties to an entry (ItemsPropertiesUpdated); removed
// names go back to their defaults.
void Update(MenuEntry& entry, const QVariantMap& changed, const QStringList& removed);

}  // namespace zem::tray
