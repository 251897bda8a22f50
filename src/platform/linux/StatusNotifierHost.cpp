/*
 * Shows the session's StatusNotifierItems in the tray row, as a D-Bus host and, where the session
 * has no watcher, as the watcher too. Start settles which watcher is used; item names then reach
 * SniHost through callbacks from the local Watcher or through D-Bus signals from another process,
 * and end in the same two slots. An SniItem reads its item's properties, draws them in an
 * SniButton and sends mouse input back as method calls. Its SniMenu fetches the item's menu and
 * builds a QMenu from it. Calls to items are asynchronous, so a slow program does not hold up the
 * UI thread.
 */
#include "platform/linux/StatusNotifierHost.h"

#include <QActionGroup>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QtEndian>

#include "platform/linux/LinuxTray.h"
#include "platform/linux/TrayRules.h"

#include <cstdio>
#include <map>
#include <unistd.h>

namespace zem {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
// Used in both directions: Watcher answers it for its own properties, and SniItem calls it on the
// items.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// ------------------------------------------------------------------ reading

std::vector<tray::Pixmap> ReadPixmaps(const QVariant& v) {
    std::vector<tray::Pixmap> out;
    // A missing property is an invalid QVariant and a simple type arrives as a plain value; both
    // give an empty list, which callers treat as no picture.
    if (!v.canConvert<QDBusArgument>()) return out;
    // The const matters: it selects the reading overloads of beginArray and beginStructure, while
    // the others write.
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType) return out;
    arg.beginArray();
    while (!arg.atEnd()) {
        tray::Pixmap p;
        arg.beginStructure();
        arg >> p.width >> p.height >> p.argb;
        arg.endStructure();
        out.push_back(std::move(p));
    }
    arg.endArray();
    return out;
}

QImage ToImage(const tray::Pixmap& p) {
    QImage img(p.width, p.height, QImage::Format_ARGB32);
    const auto* src = reinterpret_cast<const uchar*>(p.argb.constData());
    for (int y = 0; y < p.height; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        // Expects four bytes per pixel in the order A, R, G, B, row after row without padding. In
        // a picture 16 wide, the pixel at x 2, y 1 starts at byte (16 + 2) * 4 = 72, and the bytes
        // FF 10 20 30 become 0xFF102030 whatever the machine's byte order.
        for (int x = 0; x < p.width; ++x) line[x] = qFromBigEndian<quint32>(src + (y * p.width + x) * 4);
    }
    return img;
}

struct ToolTip {
    QString title, description;
};

ToolTip ReadToolTip(const QVariant& v) {
    ToolTip t;
    if (!v.canConvert<QDBusArgument>()) return t;
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::StructureType) return t;
    QString icon;
    arg.beginStructure();
    arg >> icon;
    // The tooltip's pictures are not used, but they lie between the icon name and the texts, and a
    // QDBusArgument is read strictly forward, so they have to be read through.
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray data;
        arg.beginStructure();
        arg >> w >> h >> data;
        arg.endStructure();
    }
    arg.endArray();
    arg >> t.title >> t.description;
    arg.endStructure();
    return t;
}

tray::MenuNode ReadNode(const QDBusArgument& arg) {
    tray::MenuNode node;
    arg.beginStructure();
    arg >> node.id >> node.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        // D-Bus has no recursive types, so children travel as variants, each holding a structure
        // of this same shape. A child that holds a plain value instead is left out.
        QDBusVariant child;
        arg >> child;
        const QVariant v = child.variant();
        if (v.canConvert<QDBusArgument>()) node.children.push_back(ReadNode(v.value<QDBusArgument>()));
    }
    arg.endArray();
    arg.endStructure();
    return node;
}

// An icon by name: a file path as it stands, a name in the item's own icon
// folder (IconThemePath, a theme's layout or flat), else the icon theme's.
QIcon NamedIcon(const QString& name, const QString& themePath) {
    if (name.isEmpty()) return QIcon();
    // A path whose file is gone gives a null icon, which lets Picture go on to the pixmaps the
    // item sent.
    if (name.startsWith('/')) return QFileInfo::exists(name) ? QIcon(name) : QIcon();
    if (!themePath.isEmpty()) {
        QIcon icon;
        QDirIterator it(themePath, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString file = it.next();
            const QFileInfo f(file);
            // completeBaseName cuts only the last suffix, so the name org.app.tray matches
            // org.app.tray.png. Matching files from different size folders are gathered in one
            // icon, which can then choose among them by size.
            if (f.completeBaseName() == name &&
                (f.suffix() == QLatin1String("png") || f.suffix() == QLatin1String("svg") ||
                 f.suffix() == QLatin1String("xpm")))
                icon.addFile(file);
        }
        if (!icon.isNull()) return icon;
    }
    return QIcon::fromTheme(name);
}

QPixmap Picture(const QString& name, const QString& themePath, const std::vector<tray::Pixmap>& pixmaps,
                int devicePixels, qreal ratio) {
    QPixmap out;
    const QIcon icon = NamedIcon(name, themePath);
    if (!icon.isNull()) {
        // The size is asked for in logical pixels: 32 device pixels at ratio 2 is a request for 16
        // by 16 at ratio 2. A named icon wins; the pixmaps are looked at only when none was found.
        out = icon.pixmap(QSize(devicePixels, devicePixels) / ratio, ratio);
    } else {
        const int i = tray::ChoosePixmap(pixmaps, devicePixels);
        if (i >= 0)
            out = QPixmap::fromImage(ToImage(pixmaps[std::size_t(i)])
                                         .scaled(devicePixels, devicePixels, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation));
    }
    // Needed for the scaled pixmap above, which would otherwise count as ratio 1 and be painted
    // too large on a scaled screen.
    if (!out.isNull()) out.setDevicePixelRatio(ratio);
    return out;
}

// ------------------------------------------------------------------ watcher

// org.kde.StatusNotifierWatcher, served when the session has none.
class Watcher : public QDBusVirtualObject {
public:
    // Starts with no service to watch; AddHost and AddItem add theirs, so that Gone hears when a
    // program leaves the bus without a word.
    explicit Watcher(QDBusConnection bus) : bus_(bus), owners_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration) {
        QObject::connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, this,
                         [this](const QString& service) { Gone(service); });
    }
    // Set by Start and cleared by Stop. Items that register in between are still recorded in
    // items_, and the next Start picks them up from there.
    std::function<void(const QString&)> registered, unregistered;
    QStringList Items() const { return items_; }
    void AddHost(const QString& host) {
        if (!hosts_.contains(host)) hosts_ << host;
        owners_.addWatchedService(host);
        Signal(QStringLiteral("StatusNotifierHostRegistered"), {});
    }

    // Describes to other programs what handleMessage and Signal offer, so a member added there
    // needs its entry here as well.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    // True means that a reply has been sent; on false, Qt answers the caller with an error itself.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString member = m.member();
        // D-Bus allows a call to leave out the interface; such a call is matched by its member
        // name alone.
        if (m.interface() == kWatcherInterface || m.interface().isEmpty()) {
            if (member == QLatin1String("RegisterStatusNotifierItem") && m.arguments().size() == 1) {
                const auto name = tray::ItemName(m.arguments()[0].toString(), m.service());
                if (!name) {
                    bus.send(m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no item named")));
                    return true;
                }
                // Replies before AddItem, so the caller has its answer before the signal about its
                // own item goes out.
                bus.send(m.createReply());
                AddItem(*name);
                return true;
            }
            if (member == QLatin1String("RegisterStatusNotifierHost") && m.arguments().size() == 1) {
                bus.send(m.createReply());
                AddHost(m.arguments()[0].toString());
                return true;
            }
        }
        if (m.interface() == kProperties) {
            if (member == QLatin1String("Get") && m.arguments().size() == 2 &&
                m.arguments()[0].toString() == kWatcherInterface) {
                const QVariant v = Property(m.arguments()[1].toString());
                if (!v.isValid()) {
                    bus.send(m.createErrorReply(QDBusError::UnknownProperty, m.arguments()[1].toString()));
                    return true;
                }
                // The reply of Get is declared as a variant, hence the QDBusVariant around the
                // value. GetAll below needs none, because a QVariantMap already travels as a map
                // of variants.
                bus.send(m.createReply(QVariant::fromValue(QDBusVariant(v))));
                return true;
            }
            if (member == QLatin1String("GetAll") && m.arguments().size() == 1) {
                QVariantMap all;
                for (const char* p : {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"})
                    all.insert(QString::fromLatin1(p), Property(QString::fromLatin1(p)));
                bus.send(m.createReply(QVariant::fromValue(all)));
                return true;
            }
        }
        return false;
    }

private:
    QVariant Property(const QString& name) const {
        if (name == QLatin1String("RegisteredStatusNotifierItems")) return items_;
        if (name == QLatin1String("IsStatusNotifierHostRegistered")) return !hosts_.isEmpty();
        if (name == QLatin1String("ProtocolVersion")) return 0;
        // An invalid value stands for an unknown name; Get turns it into an UnknownProperty error.
        return QVariant();
    }
    void AddItem(const QString& name) {
        // An item that registers again while listed is dropped here, so neither the signal nor the
        // callback repeats.
        if (items_.contains(name)) return;
        items_ << name;
        // An item's name holds both service and object path, but it is the service whose departure
        // the bus reports.
        owners_.addWatchedService(tray::SplitItemName(name).service);
        Signal(QStringLiteral("StatusNotifierItemRegistered"), {name});
        // The host in this process does not listen to the signal above when the watcher is local,
        // so it is told directly.
        if (registered) registered(name);
    }
    void Gone(const QString& service) {
        hosts_.removeAll(service);
        // Loops over a copy because items_ shrinks on the way. One service can own several items,
        // and each of them is reported.
        const QStringList items = items_;
        for (const QString& item : items) {
            if (tray::SplitItemName(item).service != service) continue;
            items_.removeAll(item);
            Signal(QStringLiteral("StatusNotifierItemUnregistered"), {item});
            if (unregistered) unregistered(item);
        }
        // A program that comes back under this name is watched again through AddItem or AddHost.
        owners_.removeWatchedService(service);
    }
    void Signal(const QString& name, const QVariantList& args) {
        QDBusMessage s = QDBusMessage::createSignal(kWatcherPath, kWatcherInterface, name);
        s.setArguments(args);
        bus_.send(s);
    }

    QDBusConnection bus_;
    QDBusServiceWatcher owners_;
    QStringList items_, hosts_;
};

}  // namespace

// ------------------------------------------------------------------ menus

// One item's dbusmenu, fetched at each opening, kept up to date while open.
class SniMenu : public QObject {
    Q_OBJECT
public:
    SniMenu(QDBusConnection bus, QString service, QString path, QWidget* styleFrom)
        : bus_(bus), service_(std::move(service)), path_(std::move(path)), styleFrom_(styleFrom) {
        bus_.connect(service_, path_, kMenuInterface, QStringLiteral("LayoutUpdated"), this,
                     SLOT(LayoutUpdated(uint, int)));
        // Takes the whole message, because the nested arrays have no registered type here and are
        // unpacked by hand in the slot.
        bus_.connect(service_, path_, kMenuInterface, QStringLiteral("ItemsPropertiesUpdated"), this,
                     SLOT(PropertiesUpdated(QDBusMessage)));
    }
    ~SniMenu() override {
        bus_.disconnect(service_, path_, kMenuInterface, QStringLiteral("LayoutUpdated"), this,
                        SLOT(LayoutUpdated(uint, int)));
        bus_.disconnect(service_, path_, kMenuInterface, QStringLiteral("ItemsPropertiesUpdated"), this,
                        SLOT(PropertiesUpdated(QDBusMessage)));
        // The menu is created without a parent, so it is deleted here; the QPointer makes this
        // harmless if there is none.
        delete menu_;
    }

    void Popup(const QPoint& at) {
        at_ = at;
        // Id 0 is the root of a dbusmenu. The answer is not waited for, but messages to one
        // program keep their order, so it hears AboutToShow before GetLayout and can fill the menu
        // first. The menu appears when the layout has arrived, not before.
        Call(QStringLiteral("AboutToShow"), {0});
        Fetch(true);
    }

public Q_SLOTS:
    void LayoutUpdated(uint, int) {
        // The two arguments, a revision and a parent id, are not needed because Fetch reads the
        // whole tree. A hidden menu is left alone: the next Popup fetches it anew.
        if (menu_ && menu_->isVisible()) Fetch(false);
    }
    void PropertiesUpdated(const QDBusMessage& m) {
        if (!menu_ || m.arguments().size() < 2) return;
        std::map<int, QVariantMap> changed;
        std::map<int, QStringList> removed;
        // The first argument lists changed properties by entry id, the second the names of removed
        // ones. An entry may be in one list, both or neither.
        const QDBusArgument up = m.arguments()[0].value<QDBusArgument>();
        up.beginArray();
        while (!up.atEnd()) {
            int id = 0;
            QVariantMap props;
            up.beginStructure();
            up >> id >> props;
            up.endStructure();
            changed[id] = props;
        }
        up.endArray();
        const QDBusArgument gone = m.arguments()[1].value<QDBusArgument>();
        gone.beginArray();
        while (!gone.atEnd()) {
            int id = 0;
            QStringList names;
            gone.beginStructure();
            gone >> id >> names;
            gone.endStructure();
            removed[id] = names;
        }
        gone.endArray();
        // A std::function because it calls itself for the children. It changes the stored entry
        // and restyles its action in place, so an open menu follows without being rebuilt.
        std::function<void(tray::MenuEntry&)> walk = [&](tray::MenuEntry& e) {
            const auto c = changed.find(e.id);
            const auto r = removed.find(e.id);
            if (c != changed.end() || r != removed.end()) {
                tray::Update(e, c != changed.end() ? c->second : QVariantMap(),
                             r != removed.end() ? r->second : QStringList());
                // The QPointer is null once its action has been deleted; the entry is then updated
                // without a restyle.
                if (const auto a = actions_.find(e.id); a != actions_.end() && a->second) Style(*a->second, e);
            }
            for (auto& child : e.children) walk(child);
        };
        walk(root_);
    }

private:
    void Call(const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(service_, path_, kMenuInterface, method);
        m.setArguments(args);
        bus_.asyncCall(m);
    }
    void Clicked(int id) {
        // The arguments are id, event name, data and timestamp. The last must be an unsigned zero,
        // because the type decides the signature that is sent.
        Call(QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
    }
    void Fetch(bool thenShow) {
        QDBusMessage m = QDBusMessage::createMethodCall(service_, path_, kMenuInterface, QStringLiteral("GetLayout"));
        // Asks for the tree from the root, with -1 for unlimited depth; the empty list of names
        // stands for all properties.
        m.setArguments({0, -1, QStringList()});
        // A child of this object, so a reply that comes after the menu is gone reaches nobody.
        auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
        connect(w, &QDBusPendingCallWatcher::finished, this, [this, thenShow](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            // After an error the previous entries stay as they are and nothing pops up. The first
            // argument of a good reply is the revision, the second the tree.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return;
            root_ = tray::ToEntry(ReadNode(reply.arguments()[1].value<QDBusArgument>()));
            Build();
            // at_ is read when the reply arrives, so if Popup was called again meanwhile, the
            // newer position counts.
            if (thenShow && !menu_->isEmpty()) menu_->popup(at_);
        });
    }
    void Build() {
        // The QMenu is made once and refilled afterwards: an open menu can be updated without
        // closing, and the opened and closed events are connected a single time.
        if (!menu_) {
            menu_ = new QMenu();
            if (styleFrom_) {
                menu_->setPalette(styleFrom_->palette());
                menu_->setFont(styleFrom_->font());
            }
            connect(menu_, &QMenu::aboutToShow, this, [this] { Call(QStringLiteral("Event"), {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u}); });
            connect(menu_, &QMenu::aboutToHide, this, [this] { Call(QStringLiteral("Event"), {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u}); });
        }
        menu_->clear();
        // clear() does not delete submenus and radio groups, which are children of the menu, so
        // they would pile up with each layout change. deleteLater puts their end off until control
        // is back in the event loop.
        for (QObject* child : menu_->children())
            if (qobject_cast<QMenu*>(child) || qobject_cast<QActionGroup*>(child)) child->deleteLater();
        actions_.clear();
        Fill(*menu_, root_);
    }
    void Fill(QMenu& menu, const tray::MenuEntry& parent) {
        // Neighbouring radio entries share one exclusive group, and a separator or an action that
        // is no radio ends it: radio, radio, separator, radio makes two groups.
        QActionGroup* radios = nullptr;
        for (const tray::MenuEntry& e : parent.children) {
            if (e.kind == tray::MenuEntry::Kind::Separator) {
                QAction* s = menu.addSeparator();
                s->setVisible(e.visible);
                radios = nullptr;
                continue;
            }
            QAction* a = nullptr;
            if (e.kind == tray::MenuEntry::Kind::Submenu) {
                QMenu* sub = new QMenu(&menu);
                sub->setPalette(menu.palette());
                sub->setFont(menu.font());
                // Copied, because e belongs to root_, which the next Fetch replaces while the
                // connection lives on.
                const int id = e.id;
                connect(sub, &QMenu::aboutToShow, this, [this, id] { Call(QStringLiteral("AboutToShow"), {id}); });
                // Submenus are filled at once to their full depth, as GetLayout brought the whole
                // tree.
                Fill(*sub, e);
                a = menu.addMenu(sub);
            } else {
                a = menu.addAction(QString());
                const int id = e.id;
                // triggered comes from the user's choice, whereas setChecked in Style emits
                // toggled; so a state the program sets is not sent back to it as a click.
                connect(a, &QAction::triggered, this, [this, id] { Clicked(id); });
                if (e.toggle == tray::MenuEntry::Toggle::Radio) {
                    if (!radios) radios = new QActionGroup(&menu);
                    radios->addAction(a);
                } else {
                    radios = nullptr;
                }
            }
            actions_[e.id] = a;
            Style(*a, e);
        }
    }
    // Used both for building and for later property changes, so it sets each attribute again
    // rather than assuming a fresh action.
    static void Style(QAction& a, const tray::MenuEntry& e) {
        a.setText(e.text);
        a.setEnabled(e.enabled);
        a.setVisible(e.visible);
        a.setCheckable(e.toggle != tray::MenuEntry::Toggle::None);
        a.setChecked(e.checked);
        QIcon icon;
        if (!e.iconData.isEmpty()) {
            // The picture sent with the entry comes first; if it cannot be decoded, the icon name
            // is tried, and failing that the action has no icon.
            QPixmap p;
            if (p.loadFromData(e.iconData)) icon = QIcon(p);
        }
        if (icon.isNull() && !e.iconName.isEmpty()) icon = QIcon::fromTheme(e.iconName);
        a.setIcon(icon);
    }

    QDBusConnection bus_;
    QString service_, path_;
    // The tray area that lends its palette and font may be deleted before the menu, hence the
    // guarded pointer.
    QPointer<QWidget> styleFrom_;
    QPointer<QMenu> menu_;
    tray::MenuEntry root_;
    std::map<int, QPointer<QAction>> actions_;
    QPoint at_;
};

// ------------------------------------------------------------------ items

class SniItem;

// The slot's widget: the item's picture, its tooltip, the mouse.
class SniButton : public QWidget {
public:
    SniButton(QWidget* parent, SniItem& item) : QWidget(parent), item_(item) { setAutoFillBackground(true); }
    void SetPicture(const QPixmap& main, const QPixmap& overlay) {
        main_ = main;
        overlay_ = overlay;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!main_.isNull()) {
            const QSizeF size = main_.deviceIndependentSize();
            // Centres by logical size: a pixmap of 32 device pixels at ratio 2 is 16 wide, so in a
            // slot of 24 it starts at 4.
            p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), main_);
        }
        if (!overlay_.isNull()) {
            // The lower right quarter. Subtracting the half rather than halving twice reaches the
            // edge at odd sizes: a width of 25 gives a start of 12 and a width of 13.
            const QRect r(width() / 2, height() / 2, width() - width() / 2, height() - height() / 2);
            p.drawPixmap(r, overlay_);
        }
    }
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // Stays valid for the button's life, because SniItem deletes the button in its own destructor.
    SniItem& item_;
    QPixmap main_, overlay_;
};

class SniItem : public QObject {
    Q_OBJECT
public:
    SniItem(QDBusConnection bus, const QString& name, TrayRow& row)
        : bus_(bus), address_(tray::SplitItemName(name)), row_(row) {
        // These signals share one slot because the new values are not taken from them; Changed
        // reads the properties again.
        for (const char* s : {"NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip", "NewTitle"})
            bus_.connect(address_.service, address_.path, kItemInterface, QString::fromLatin1(s), this,
                         SLOT(Changed()));
        bus_.connect(address_.service, address_.path, kItemInterface, QStringLiteral("NewStatus"), this,
                     SLOT(StatusChanged(QString)));
        // Read after the signals are connected, so a change that follows the reading is not
        // missed.
        Read();
    }
    ~SniItem() override {
        for (const char* s : {"NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip", "NewTitle"})
            bus_.disconnect(address_.service, address_.path, kItemInterface, QString::fromLatin1(s), this,
                            SLOT(Changed()));
        bus_.disconnect(address_.service, address_.path, kItemInterface, QStringLiteral("NewStatus"), this,
                        SLOT(StatusChanged(QString)));
        // Gives the place back to the row before the button goes; an item that is not shown holds
        // none.
        if (slot_ > 0) row_.Remove(slot_);
        delete button_;
    }
    const QString& Service() const { return address_.service; }

    void Press(QMouseEvent* e) {
        const QPoint at = e->globalPosition().toPoint();
        const QVariantList xy{at.x(), at.y()};
        if (e->button() == Qt::LeftButton) {
            // An item that says it is a menu opens it on the left button as well, but only if it
            // named a menu; otherwise the click is an activation.
            if (itemIsMenu_ && !menuPath_.isEmpty()) OpenMenu(at);
            else Call(QStringLiteral("Activate"), xy);
        } else if (e->button() == Qt::MiddleButton) {
            Call(QStringLiteral("SecondaryActivate"), xy);
        } else if (e->button() == Qt::RightButton) {
            // Without a menu on the bus, the program is asked to show its own at this position.
            if (!menuPath_.isEmpty()) OpenMenu(at);
            else Call(QStringLiteral("ContextMenu"), xy);
        }
    }
    void Wheel(QWheelEvent* e) {
        const QPoint d = e->angleDelta();
        // Sends one direction per event, the vertical one first. The value is Qt's angle delta
        // unscaled, 120 for a usual wheel notch.
        if (d.y() != 0) Call(QStringLiteral("Scroll"), {d.y(), QStringLiteral("vertical")});
        else if (d.x() != 0) Call(QStringLiteral("Scroll"), {d.x(), QStringLiteral("horizontal")});
    }

public Q_SLOTS:
    void Changed() { Read(); }
    void StatusChanged(const QString& status) {
        // Kept at once, since Apply falls back on it if the reply has no Status. The slot itself
        // changes when the reading ends.
        status_ = status;
        Read();
    }

private:
    void Call(const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(address_.service, address_.path, kItemInterface, method);
        m.setArguments(args);
        bus_.asyncCall(m);
    }
    void OpenMenu(const QPoint& at) {
        // Made at the first opening and then kept, so its signal connections also start then. The
        // row's area lends the menu its look.
        if (!menu_) menu_ = std::make_unique<SniMenu>(bus_, address_.service, menuPath_, row_.Area());
        menu_->Popup(at);
    }
    // One reading at a time; a change meanwhile reads again after it.
    void Read() {
        // Programs often send several of their signals together; five during one reading lead to
        // one more reading, not five.
        if (reading_) {
            again_ = true;
            return;
        }
        reading_ = true;
        QDBusMessage m = QDBusMessage::createMethodCall(address_.service, address_.path, kProperties,
                                                        QStringLiteral("GetAll"));
        m.setArguments({kItemInterface});
        auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
        connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            // Cleared first, so that the call to Read below starts a reading instead of just
            // setting again_.
            reading_ = false;
            const QDBusMessage reply = call->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                Apply(qdbus_cast<QVariantMap>(reply.arguments()[0]));
            // Checked after a failed reply too. Such a reply leaves the last known picture and
            // texts in place.
            if (again_) {
                again_ = false;
                Read();
            }
        });
    }
    void Apply(const QVariantMap& p) {
        // Status keeps its last value when the reply lacks it; the other properties become empty,
        // so one that an item has dropped does not linger.
        status_ = p.value(QStringLiteral("Status"), status_).toString();
        iconName_ = p.value(QStringLiteral("IconName")).toString();
        themePath_ = p.value(QStringLiteral("IconThemePath")).toString();
        overlayName_ = p.value(QStringLiteral("OverlayIconName")).toString();
        attentionName_ = p.value(QStringLiteral("AttentionIconName")).toString();
        pixmaps_ = ReadPixmaps(p.value(QStringLiteral("IconPixmap")));
        overlayPixmaps_ = ReadPixmaps(p.value(QStringLiteral("OverlayIconPixmap")));
        attentionPixmaps_ = ReadPixmaps(p.value(QStringLiteral("AttentionIconPixmap")));
        title_ = p.value(QStringLiteral("Title")).toString();
        tip_ = ReadToolTip(p.value(QStringLiteral("ToolTip")));
        itemIsMenu_ = p.value(QStringLiteral("ItemIsMenu")).toBool();
        menuPath_ = p.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        // The path "/" counts as no menu, so Press sends ContextMenu or Activate instead of
        // opening an empty one.
        if (menuPath_ == QLatin1String("/")) menuPath_.clear();
        Show();
    }
    void Show() {
        QWidget* area = row_.Area();
        const bool shown = area && status_ != QLatin1String("Passive");
        // A passive item gives up its slot but stays alive and connected, so a later status change
        // can bring it back in a new slot.
        if (!shown) {
            if (slot_ > 0) row_.Remove(slot_);
            slot_ = 0;
            if (button_) button_->hide();
            return;
        }
        if (!button_) button_ = new SniButton(area, *this);
        const qreal ratio = area->devicePixelRatioF();
        const int px = row_.SlotPixels();
        QPixmap main;
        if (status_ == QLatin1String("NeedsAttention"))
            main = Picture(attentionName_, themePath_, attentionPixmaps_, px, ratio);
        // Reached with a null picture in the ordinary states, and also when an item wants
        // attention but has no usable picture for it.
        if (main.isNull()) main = Picture(iconName_, themePath_, pixmaps_, px, ratio);
        // Half the size, because the button paints the overlay over a quarter of its area.
        button_->SetPicture(main, Picture(overlayName_, themePath_, overlayPixmaps_, px / 2, ratio));
        // The item's title stands in for a missing tooltip title; title "Mail" with description "3
        // new" gives "Mail<br>3 new", two lines in a rich text tooltip.
        const QString tipTitle = tip_.title.isEmpty() ? title_ : tip_.title;
        button_->setToolTip(tip_.description.isEmpty() ? tipTitle : tipTitle + QStringLiteral("<br>") + tip_.description);
        // An item that already has a slot just gets its new picture and tooltip, and keeps its
        // place in the row.
        if (slot_ == 0) {
            // The row holds the callback below, so it captures a guarded pointer: the button may
            // be gone when the row lays itself out. With a slot of 24, index 2 puts the button at
            // x 48.
            QPointer<SniButton> b = button_;
            const int slot = row_.Slot();
            slot_ = row_.Add([b, slot](int index) {
                if (!b) return;
                b->setGeometry(index * slot, 0, slot, slot);
                b->show();
            });
        }
    }

    QDBusConnection bus_;
    tray::ItemAddress address_;
    TrayRow& row_;
    // A child of the row's area, which deletes it when it goes itself; the guarded pointer then
    // reads null and Show makes a new one.
    QPointer<SniButton> button_;
    std::unique_ptr<SniMenu> menu_;
    // The number Add returned for the place in the row, 0 while there is none.
    int slot_ = 0;
    bool reading_ = false, again_ = false;
    // No picture is shown on the strength of this value: Show runs from Apply, after the first
    // good reply.
    QString status_ = QStringLiteral("Active");
    QString iconName_, themePath_, overlayName_, attentionName_, title_, menuPath_;
    std::vector<tray::Pixmap> pixmaps_, overlayPixmaps_, attentionPixmaps_;
    ToolTip tip_;
    bool itemIsMenu_ = false;
};

// Defined down here because the calls need the complete SniItem.
void SniButton::mousePressEvent(QMouseEvent* e) { item_.Press(e); }
void SniButton::wheelEvent(QWheelEvent* e) { item_.Wheel(e); }

// ------------------------------------------------------------------ host

// The host's receiver of the watcher's signals.
class SniHost : public QObject {
    Q_OBJECT
public:
    SniHost(QDBusConnection bus, TrayRow& row)
        : bus_(bus), row_(row), gone_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration) {
        connect(&gone_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& service) {
            // Covers programs that leave the bus without their items being unregistered first. All
            // items of the service go, and erase hands back the next iterator so the loop can go
            // on.
            gone_.removeWatchedService(service);
            for (auto it = items_.begin(); it != items_.end();)
                it = it->second->Service() == service ? items_.erase(it) : std::next(it);
        });
    }
    ~SniHost() override { items_.clear(); }

    void Add(const QStringList& names) {
        for (const QString& n : names) ItemRegistered(n);
    }

public Q_SLOTS:
    void ItemRegistered(const QString& name) {
        // The same name can come both by signal and in the initial list; the first one makes the
        // item and the later one is ignored.
        if (name.isEmpty() || items_.count(name)) return;
        auto item = std::make_unique<SniItem>(bus_, name, row_);
        gone_.addWatchedService(item->Service());
        items_.emplace(name, std::move(item));
    }
    // Destroying the SniItem frees its slot and button. A name already removed through gone_ is
    // simply not found.
    void ItemUnregistered(const QString& name) { items_.erase(name); }

private:
    QDBusConnection bus_;
    TrayRow& row_;
    QDBusServiceWatcher gone_;
    std::map<QString, std::unique_ptr<SniItem>> items_;
};

struct StatusNotifierHost::State {
    explicit State(TrayRow& r) : row(r) {}
    TrayRow& row;
    std::unique_ptr<Watcher> watcher;  // ours, when we serve it
    // Set before the attempt, so a failed one is not repeated by a later Start.
    bool watcherTried = false;
    std::unique_ptr<SniHost> host;
    QString hostName;
    bool toldNoBus = false;
};

StatusNotifierHost::StatusNotifierHost(TrayRow& row) : s_(std::make_unique<State>(row)) {}

StatusNotifierHost::~StatusNotifierHost() {
    // Stop leaves a watcher of our own in service, as other programs may rely on it; it is
    // withdrawn here, at the end of the host's life.
    Stop();
    if (s_->watcher) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(kWatcherService);
        bus.unregisterObject(kWatcherPath);
    }
}

// The result is dropped on purpose: the first call opens the shared connection, and Start later
// finds it made.
void ConnectSessionBus() { QDBusConnection::sessionBus(); }

void StatusNotifierHost::Start() {
    // Calling this again while running does nothing. Without a tray area nothing is started
    // either, and a later call can succeed.
    if (s_->host || !s_->row.Area()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!s_->toldNoBus)
            std::fprintf(stderr, "zembrel: no session bus: the tray shows no StatusNotifierItems\n");
        // The message is printed once, but host stays null, so further calls of Start look for the
        // bus again.
        s_->toldNoBus = true;
        return;
    }
    QDBusConnectionInterface* daemon = bus.interface();
    if (!s_->watcherTried && daemon && !daemon->isServiceRegistered(kWatcherService)) {
        s_->watcherTried = true;
        auto watcher = std::make_unique<Watcher>(bus);
        // The object is registered before the name, because clients may call as soon as the name
        // has an owner.
        if (bus.registerVirtualObject(kWatcherPath, watcher.get())) {
            if (daemon->registerService(kWatcherService, QDBusConnectionInterface::DontQueueService,
                                        QDBusConnectionInterface::DontAllowReplacement)
                    .value() == QDBusConnectionInterface::ServiceRegistered)
                s_->watcher = std::move(watcher);
            else
                bus.unregisterObject(kWatcherPath);  // another took it meanwhile: use that one
        }
    }
    s_->host = std::make_unique<SniHost>(bus, s_->row);
    s_->hostName = QStringLiteral("org.kde.StatusNotifierHost-%1").arg(::getpid());
    if (daemon) daemon->registerService(s_->hostName);
    if (s_->watcher) {
        // The raw pointer held by the callbacks is good until Stop, which clears them before it
        // destroys the host.
        SniHost* host = s_->host.get();
        s_->watcher->registered = [host](const QString& n) { host->ItemRegistered(n); };
        s_->watcher->unregistered = [host](const QString& n) { host->ItemUnregistered(n); };
        s_->watcher->AddHost(s_->hostName);
        // Brings in the items that registered while no host was running.
        host->Add(s_->watcher->Items());
        return;
    }
    // Subscribed before the list is asked for, so an item that registers in between is not lost;
    // if it comes both ways, ItemRegistered drops the second.
    bus.connect(kWatcherService, kWatcherPath, kWatcherInterface, QStringLiteral("StatusNotifierItemRegistered"),
                s_->host.get(), SLOT(ItemRegistered(QString)));
    bus.connect(kWatcherService, kWatcherPath, kWatcherInterface, QStringLiteral("StatusNotifierItemUnregistered"),
                s_->host.get(), SLOT(ItemUnregistered(QString)));
    QDBusMessage reg = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                                      QStringLiteral("RegisterStatusNotifierHost"));
    reg.setArguments({s_->hostName});
    bus.asyncCall(reg);
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kProperties, QStringLiteral("Get"));
    get.setArguments({kWatcherInterface, QStringLiteral("RegisteredStatusNotifierItems")});
    // A child of the host, so a reply that arrives after Stop is not delivered.
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(get), s_->host.get());
    SniHost* host = s_->host.get();
    QObject::connect(w, &QDBusPendingCallWatcher::finished, host, [host](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        // Get wraps its value in a variant, hence the two steps down to the list of names.
        host->Add(reply.arguments()[0].value<QDBusVariant>().variant().toStringList());
    });
}

void StatusNotifierHost::Stop() {
    if (!s_->host) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (s_->watcher) {
        // Must come before the host is reset, since both callbacks hold a raw pointer to it and
        // our watcher stays in service.
        s_->watcher->registered = nullptr;
        s_->watcher->unregistered = nullptr;
    } else {
        bus.disconnect(kWatcherService, kWatcherPath, kWatcherInterface,
                       QStringLiteral("StatusNotifierItemRegistered"), s_->host.get(), SLOT(ItemRegistered(QString)));
        bus.disconnect(kWatcherService, kWatcherPath, kWatcherInterface,
                       QStringLiteral("StatusNotifierItemUnregistered"), s_->host.get(),
                       SLOT(ItemUnregistered(QString)));
    }
    // Destroys the items, which give their slots back to the row. A null host is also what lets
    // Start run again.
    s_->host.reset();
    if (bus.interface()) bus.interface()->unregisterService(s_->hostName);
}

}  // namespace zem

#include "StatusNotifierHost.moc"
