#include "platform/linux/TrayRules.h"

#include <QStringList>

namespace zem::tray {

int ChoosePixmap(const std::vector<Pixmap>& pixmaps, int pixels) {
    int best = -1;
    for (int i = 0; i < int(pixmaps.size()); ++i) {
        const Pixmap& p = pixmaps[std::size_t(i)];
        if (p.width <= 0 || p.height <= 0 || p.argb.size() < qsizetype(p.width) * p.height * 4) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const Pixmap& b = pixmaps[std::size_t(best)];
        const int size = std::max(p.width, p.height), bestSize = std::max(b.width, b.height);
        const bool fits = size >= pixels, bestFits = bestSize >= pixels;
        // A picture at least as large as the slot beats any smaller one; among
        // those the smallest, among smaller ones the largest.
        if (fits != bestFits ? fits : (fits ? size < bestSize : size > bestSize)) best = i;
    }
    return best;
}

std::optional<QString> ItemName(const QString& given, const QString& sender) {
    if (given.isEmpty()) return std::nullopt;
    if (given.startsWith('/')) {
        if (sender.isEmpty()) return std::nullopt;
        return sender + given;
    }
    // A bus name, possibly with a path after it.
    return given.contains('/') ? given : given + QStringLiteral("/StatusNotifierItem");
}

ItemAddress SplitItemName(const QString& name) {
    const qsizetype slash = name.indexOf('/');
    if (slash < 0) return {name, QStringLiteral("/StatusNotifierItem")};
    return {name.left(slash), name.mid(slash)};
}

QString MenuText(const QString& label) {
    QString out;
    out.reserve(label.size() + 2);
    bool mnemonicSet = false;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const QChar c = label[i];
        if (c == '&') {
            out += QStringLiteral("&&");
        } else if (c == '_') {
            if (i + 1 < label.size() && label[i + 1] == '_') {
                out += '_';
                ++i;
            } else if (!mnemonicSet && i + 1 < label.size()) {
                out += '&';
                mnemonicSet = true;
            }
            // A second mnemonic mark, or one at the end, is dropped.
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

void Apply(MenuEntry& e, const QString& name, const QVariant& v) {
    if (name == QLatin1String("type")) {
        if (v.toString() == QLatin1String("separator")) e.kind = MenuEntry::Kind::Separator;
    } else if (name == QLatin1String("label")) {
        e.text = MenuText(v.toString());
    } else if (name == QLatin1String("enabled")) {
        e.enabled = v.toBool();
    } else if (name == QLatin1String("visible")) {
        e.visible = v.toBool();
    } else if (name == QLatin1String("toggle-type")) {
        const QString t = v.toString();
        e.toggle = t == QLatin1String("checkmark") ? MenuEntry::Toggle::Check
                   : t == QLatin1String("radio")   ? MenuEntry::Toggle::Radio
                                                   : MenuEntry::Toggle::None;
    } else if (name == QLatin1String("toggle-state")) {
        e.checked = v.toInt() == 1;
    } else if (name == QLatin1String("icon-name")) {
        e.iconName = v.toString();
    } else if (name == QLatin1String("icon-data")) {
        e.iconData = v.toByteArray();
    } else if (name == QLatin1String("children-display")) {
        if (v.toString() == QLatin1String("submenu") && e.kind == MenuEntry::Kind::Action)
            e.kind = MenuEntry::Kind::Submenu;
    }
}

void Reset(MenuEntry& e, const QString& name) {
    const MenuEntry fresh;
    if (name == QLatin1String("label")) e.text.clear();
    else if (name == QLatin1String("enabled")) e.enabled = fresh.enabled;
    else if (name == QLatin1String("visible")) e.visible = fresh.visible;
    else if (name == QLatin1String("toggle-type")) e.toggle = fresh.toggle;
    else if (name == QLatin1String("toggle-state")) e.checked = fresh.checked;
    else if (name == QLatin1String("icon-name")) e.iconName.clear();
    else if (name == QLatin1String("icon-data")) e.iconData.clear();
}

}  // namespace

MenuEntry ToEntry(const MenuNode& node) {
    MenuEntry e;
    e.id = node.id;
    for (auto it = node.properties.begin(); it != node.properties.end(); ++it) Apply(e, it.key(), it.value());
    // A node with children is a submenu whatever it says.
    if (!node.children.empty() && e.kind == MenuEntry::Kind::Action) e.kind = MenuEntry::Kind::Submenu;
    if (e.kind == MenuEntry::Kind::Separator) return e;
    for (const MenuNode& c : node.children) e.children.push_back(ToEntry(c));
    return e;
}

void Update(MenuEntry& entry, const QVariantMap& changed, const QStringList& removed) {
    for (const QString& name : removed) Reset(entry, name);
    for (auto it = changed.begin(); it != changed.end(); ++it) Apply(entry, it.key(), it.value());
}

}  // namespace zem::tray
