#include "ui/Artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

#include <cmath>

// The resource file lives in a static library: register it before first use.
static void InitArtwork() { Q_INIT_RESOURCE(resources); }

namespace zem::Artwork {

qreal PixelRatio() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

QPixmap Render(const QString& name, int width, int height, const QRectF& art) {
    static const bool registered = (InitArtwork(), true);
    (void)registered;
    const qreal ratio = PixelRatio();
    // Qt's pixmap cache holds them; it is emptied before the application
    // object goes, so no pixmap outlives it.
    const QString key = QString("zem-art/%1/%2x%3/%4,%5,%6,%7@%8")
                            .arg(name)
                            .arg(width)
                            .arg(height)
                            .arg(art.x())
                            .arg(art.y())
                            .arg(art.width())
                            .arg(art.height())
                            .arg(ratio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = QPixmap(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QSvgRenderer svg(":/art/" + name + ".svg");
    if (svg.isValid()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&p, art);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

QPixmap Render(const QString& name, int width, int height) {
    return Render(name, width, height, QRectF(0, 0, width, height));
}

QPixmap StartButton() { return Render("start", 60, 30); }

QPixmap QuickLaunchIcon(int index) {
    static const char* names[] = {"browser",  "notepad", "player", "prompt",
                                  "explorer", "cabinet", "volume"};
    if (index < 0 || index > 6) return QPixmap();
    // 24 px to the next icon, 23 px of bar: a 22 px icon with a pixel of
    // room on each side.
    return Render(names[index], 24, 23, QRectF(1, 0, 22, 22));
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
    static const QIcon* icon = new QIcon(Render("icon", 32, 32));
    return *icon;
}

}  // namespace zem::Artwork
