// A StatusNotifierItem for the X11 suite, as a status program makes one on
// the session bus, with a dbusmenu of its own. It writes what it is asked
// into a log, a line each ("registered", "Activate 12 34",
// "SecondaryActivate ...", "Scroll 120 vertical", "ContextMenu ...",
// "GetLayout", "AboutToShow 3", "Event 6 clicked"), and takes commands on
// its standard input: "status Active|Passive|NeedsAttention", "quit".
// Its icon is a green square (IconPixmap, 22 and 44 pixels), its attention
// icon a red one.
// Usage: zembrel_sniitem LOG
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

namespace {

// Puts a tray item and its menu on the session bus for a test to drive. QtDBus hands incoming
// calls to two virtual objects, which log them and build the replies by hand. Main registers the
// objects, then the bus name, then polls for a watcher and announces the name to it, while
// commands on standard input change the status that the next GetAll returns. The stream operators
// give the structures their D-Bus form, so the order of fields in them is part of the wire format.
QFile logFile;

// Flushes after each line, so that a test reading the file while this program runs sees an event
// as soon as it is logged.
void Log(const QString& line) {
    logFile.write(line.toUtf8() + '\n');
    logFile.flush();
}

struct Pixmap {
    int w = 0, h = 0;
    QByteArray data;
};
using Pixmaps = QList<Pixmap>;

// Writes (iiay). The field order must stay the same as in operator>>; qDBusRegisterMetaType needs
// both operators, even though this program only sends the type.
QDBusArgument& operator<<(QDBusArgument& a, const Pixmap& p) {
    a.beginStructure();
    a << p.w << p.h << p.data;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Pixmap& p) {
    a.beginStructure();
    a >> p.w >> p.h >> p.data;
    a.endStructure();
    return a;
}

// Travels as (sa(iiay)ss), so Pixmap and the list of them must be registered too.
struct ToolTip {
    QString icon;
    Pixmaps pixmaps;
    QString title, text;
};
QDBusArgument& operator<<(QDBusArgument& a, const ToolTip& t) {
    a.beginStructure();
    a << t.icon << t.pixmaps << t.title << t.text;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ToolTip& t) {
    a.beginStructure();
    a >> t.icon >> t.pixmaps >> t.title >> t.text;
    a.endStructure();
    return a;
}

// One menu node, (ia{sv}av).
struct Node {
    int id = 0;
    QVariantMap props;
    QList<Node> children;
};
// Calls itself for the children: each is written into a QDBusArgument of its own and wrapped in a
// variant, since the array holds variants and not nodes. A Node only goes out, inside an argument
// built by hand, so it has no operator>> and is not registered.
QDBusArgument& operator<<(QDBusArgument& a, const Node& n) {
    a.beginStructure();
    a << n.id << n.props;
    // Names the element type up front, so a leaf still sends an empty array with a valid
    // signature.
    a.beginArray(qMetaTypeId<QDBusVariant>());
    for (const Node& c : n.children) {
        QDBusArgument child;
        child << c;
        a << QDBusVariant(QVariant::fromValue(child));
    }
    a.endArray();
    a.endStructure();
    return a;
}

}  // namespace

Q_DECLARE_METATYPE(Pixmap)
Q_DECLARE_METATYPE(ToolTip)

namespace {

// Makes one square per size, opaque whatever the colour's top byte holds. The bytes go out in
// network order, alpha first, whatever the machine's own order: 0x00c000 becomes ff 00 c0 00. The
// 22 pixel square takes 22 * 22 * 4 = 1936 bytes.
Pixmaps Square(quint32 colour) {
    Pixmaps out;
    for (int size : {22, 44}) {
        Pixmap p;
        p.w = p.h = size;
        for (int i = 0; i < size * size; ++i) {
            const quint32 argb = colour | 0xff000000u;
            const char be[4] = {char(argb >> 24), char(argb >> 16), char(argb >> 8), char(argb)};
            p.data.append(be, 4);
        }
        out << p;
    }
    return out;
}

QString status = QStringLiteral("Active");

class Item : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierItem\">"
            "<method name=\"Activate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"SecondaryActivate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"ContextMenu\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Scroll\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
            "<signal name=\"NewStatus\"><arg type=\"s\"/></signal><signal name=\"NewIcon\"/>"
            "</interface>");
    }
    // Answers GetAll with the whole property map, without logging it, and treats any other call,
    // whatever its interface, as something to log and acknowledge.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && m.member() == QLatin1String("GetAll")) {
            QVariantMap p;
            p["Category"] = QStringLiteral("ApplicationStatus");
            p["Id"] = QStringLiteral("zembrel-test-item");
            p["Title"] = QStringLiteral("Test item");
            p["Status"] = status;
            p["IconName"] = QString();
            p["IconPixmap"] = QVariant::fromValue(Square(0x00c000));
            p["AttentionIconPixmap"] = QVariant::fromValue(Square(0xff0000));
            p["ToolTip"] = QVariant::fromValue(ToolTip{QString(), {}, QStringLiteral("Test tip"), QString()});
            p["ItemIsMenu"] = false;
            p["Menu"] = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/MenuBar")));
            bus.send(m.createReply(QVariant::fromValue(p)));
            return true;
        }
        QStringList args;
        for (const QVariant& v : m.arguments()) args << v.toString();
        Log(m.member() + (args.isEmpty() ? QString() : ' ' + args.join(' ')));
        // Even an empty reply matters: a caller that waits for one would otherwise sit until its
        // timeout.
        bus.send(m.createReply());
        return true;
    }
};

class Menu : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"com.canonical.dbusmenu\">"
                              "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
                              "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
                              "<arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
                              "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
                              "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/></method>"
                              "</interface>");
    }
    // Serves one fixed menu: the parent, depth and property names asked for are not looked at, and
    // GetLayout sends the whole tree each time. For other members it returns false, which leaves
    // the call unhandled.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.member() == QLatin1String("GetLayout")) {
            Log(QStringLiteral("GetLayout"));
            Node root;
            root.props["children-display"] = QStringLiteral("submenu");
            auto item = [](int id, QVariantMap props) {
                Node n;
                n.id = id;
                n.props = props;
                return n;
            };
            root.children << item(1, {{"label", "_Open"}}) << item(2, {{"type", "separator"}});
            // Deep has to be in sub before sub goes into root, as the list stores a copy.
            Node sub = item(3, {{"label", "Sub"}, {"children-display", "submenu"}});
            sub.children << item(4, {{"label", "Deep"}});
            root.children << sub << item(5, {{"label", "Check"}, {"toggle-type", "checkmark"}, {"toggle-state", 1}})
                          << item(6, {{"label", "_Quit"}});
            QDBusArgument layout;
            layout << root;
            // The 1 is the layout's revision; it can stay the same because the tree does not
            // change.
            bus.send(m.createReply({1u, QVariant::fromValue(layout)}));
            return true;
        }
        // The size check guards both indexes below. Event types other than clicked are
        // acknowledged but not logged.
        if (m.member() == QLatin1String("Event") && m.arguments().size() >= 2) {
            if (m.arguments()[1].toString() == QLatin1String("clicked"))
                Log(QStringLiteral("Event %1 clicked").arg(m.arguments()[0].toInt()));
            bus.send(m.createReply());
            return true;
        }
        if (m.member() == QLatin1String("AboutToShow")) {
            Log(QStringLiteral("AboutToShow %1").arg(m.arguments().value(0).toInt()));
            // False tells the caller that the layout it already has is still current.
            bus.send(m.createReply(QVariant(false)));
            return true;
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    logFile.setFileName(QString::fromLocal8Bit(argv[1]));
    if (!logFile.open(QIODevice::Append)) return 2;
    // Registered before anything is sent: a QVariant holding one of these types cannot be
    // marshalled until QtDBus knows its operators.
    qDBusRegisterMetaType<Pixmap>();
    qDBusRegisterMetaType<Pixmaps>();
    qDBusRegisterMetaType<ToolTip>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 3;
    Item item;
    Menu menu;
    bus.registerVirtualObject(QStringLiteral("/StatusNotifierItem"), &item);
    bus.registerVirtualObject(QStringLiteral("/MenuBar"), &menu);
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid());
    // Taken after the objects are in place, so whoever sees the name can already reach them. The
    // process id keeps two items running at once from claiming the same name.
    bus.registerService(name);

    // Registers once a watcher is there, as status programs wait for one.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))) return;
        // Stopped before the call, so the item asks once; if the call fails, its error text is
        // logged and it is not tried again.
        poll.stop();
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                        QStringLiteral("/StatusNotifierWatcher"),
                                                        QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                        QStringLiteral("RegisterStatusNotifierItem"));
        m.setArguments({name});
        const QDBusMessage reply = bus.call(m);
        Log(reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("registered") : reply.errorMessage());
    });
    poll.start(50);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(0, buf, sizeof buf - 1);
        // End of input or a read error ends the program as well, so the item goes away when the
        // other end of the pipe is closed.
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QString& line : QString::fromUtf8(buf, int(n)).split('\n', Qt::SkipEmptyParts)) {
            if (line == QLatin1String("quit")) app.quit();
            if (line.startsWith(QLatin1String("status "))) {
                // Set before the signal goes out, so a host that answers NewStatus with GetAll
                // reads the new value. The prefix with its space is seven characters, which mid(7)
                // drops.
                status = line.mid(7);
                QDBusMessage s = QDBusMessage::createSignal(QStringLiteral("/StatusNotifierItem"),
                                                            QStringLiteral("org.kde.StatusNotifierItem"),
                                                            QStringLiteral("NewStatus"));
                s.setArguments({status});
                bus.send(s);
                Log("status sent " + status);
            }
        }
    });
    return app.exec();
}
