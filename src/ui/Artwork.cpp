#include "ui/Artwork.h"

#include "platform/ShortThread.h"
#include "ui/SvgDraw.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>

#include <cmath>
#include <map>

// The resource file lives in a static library: register it before first use.
static void InitArtwork() { Q_INIT_RESOURCE(resources); }

namespace zem::Artwork {

qreal PixelRatio() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

namespace {

QString Key(const QString& name, int width, int height, const QRectF& art, qreal ratio) {
    return QString("zem-art/%1/%2x%3/%4,%5,%6,%7@%8")
        .arg(name)
        .arg(width)
        .arg(height)
        .arg(art.x())
        .arg(art.y())
        .arg(art.width())
        .arg(art.height())
        .arg(ratio);
}

// Safe on any thread: the SVG renderer and an image's painter are.
QImage Draw(const QString& name, int width, int height, const QRectF& art, qreal ratio) {
    QImage image(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    SvgDraw::Render(":/art/" + name + ".svg", p, art);
    return image;
}

struct Picture {
    const char* name;
    int width, height;
    QRectF art;
};

// What the bar shows as it first appears: the start button, the window
// icon and the seven quick-launch icons. 24 px from one quick-launch icon
// to the next, 23 px of bar: a 22 px icon with a pixel of room each side.
const Picture kStartButton = {"start", 60, 30, QRectF(0, 0, 60, 30)};
const Picture kWindowIcon = {"icon", 32, 32, QRectF(0, 0, 32, 32)};
const Picture kQuickLaunch[] = {
    {"browser", 24, 23, QRectF(1, 0, 22, 22)},  {"notepad", 24, 23, QRectF(1, 0, 22, 22)},
    {"player", 24, 23, QRectF(1, 0, 22, 22)},   {"prompt", 24, 23, QRectF(1, 0, 22, 22)},
    {"explorer", 24, 23, QRectF(1, 0, 22, 22)}, {"cabinet", 24, 23, QRectF(1, 0, 22, 22)},
    {"volume", 24, 23, QRectF(1, 0, 22, 22)},
};

void RegisterResources() {
    static const bool registered = (InitArtwork(), true);
    (void)registered;
}

// The bar's pictures drawn ahead on a thread of their own, by key; read
// only after the thread is joined.
zem::ShortThread* drawing = nullptr;
std::map<QString, QImage>* drawn = nullptr;

void JoinDrawing() {
    if (!drawing) return;
    delete drawing;  // joins
    drawing = nullptr;
}

}  // namespace

BarPrerender::BarPrerender(std::function<void()> first) {
    RegisterResources();
    if (drawing || drawn) {
        if (first) first();
        return;
    }
    const qreal ratio = PixelRatio();
    drawn = new std::map<QString, QImage>;
    drawing = new ShortThread([ratio, out = drawn, first = std::move(first)] {
        if (first) first();
        auto ahead = [&](const Picture& p) {
            (*out)[Key(p.name, p.width, p.height, p.art, ratio)] =
                Draw(p.name, p.width, p.height, p.art, ratio);
        };
        ahead(kStartButton);
        ahead(kWindowIcon);
        for (const Picture& p : kQuickLaunch) ahead(p);
        // The bar at rest draws no SVG: the renderer goes until a later
        // picture needs it.
        SvgDraw::Release();
    });
}

std::size_t DrawnAheadLeft() {
    JoinDrawing();
    return drawn ? drawn->size() : 0;
}

BarPrerender::~BarPrerender() {
    JoinDrawing();
    delete drawn;
    drawn = nullptr;
}

QPixmap Render(const QString& name, int width, int height, const QRectF& art) {
    RegisterResources();
    const qreal ratio = PixelRatio();
    // Qt's pixmap cache holds them; it is emptied before the application
    // object goes, so no pixmap outlives it.
    const QString key = Key(name, width, height, art, ratio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    JoinDrawing();
    if (drawn) {
        if (auto it = drawn->find(key); it != drawn->end()) {
            pm = QPixmap::fromImage(std::move(it->second));
            drawn->erase(it);
        }
    }
    if (pm.isNull()) pm = QPixmap::fromImage(Draw(name, width, height, art, ratio));
    QPixmapCache::insert(key, pm);
    return pm;
}

QPixmap Render(const QString& name, int width, int height) {
    return Render(name, width, height, QRectF(0, 0, width, height));
}

static QPixmap Render(const Picture& p) { return Render(p.name, p.width, p.height, p.art); }

QPixmap StartButton() { return Render(kStartButton); }

QPixmap QuickLaunchIcon(int index) {
    if (index < 0 || index > 6) return QPixmap();
    return Render(kQuickLaunch[index]);
}

QPixmap SystemIcon(int index) {
    static const char* names[] = {"mycomputer", "recyclebin", "help",
                                  "scandisk",   "defrag",     "regedit"};
    if (index < 0 || index > 5) return QPixmap();
    return Render(names[index], 32, 32);
}

QIcon WindowIcon() {
    // One icon for every window: Qt caches the pixmaps a window icon hands
    // to the window system per icon, so a new icon for each new window would
    // keep a copy per window alive until that cache is full. Kept for the
    // whole run, never destroyed after the application object.
    static const QIcon* icon = new QIcon(Render(kWindowIcon));
    return *icon;
}

}  // namespace zem::Artwork
