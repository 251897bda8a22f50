#include "ui/Artwork.h"

#include <QPainter>
#include <QSvgRenderer>

// The resource file lives in a static library: register it before first use.
static void InitArtwork() { Q_INIT_RESOURCE(resources); }

namespace zem::Artwork {

QPixmap Render(const QString& name, int width, int height) {
    static const bool registered = (InitArtwork(), true);
    (void)registered;
    QSvgRenderer svg(":/art/" + name + ".svg");
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    if (svg.isValid()) {
        QPainter p(&pm);
        svg.render(&p);
    }
    return pm;
}

QPixmap StartButton() { return Render("start", 60, 30); }

QPixmap QuickLaunchIcon(int index) {
    static const char* names[] = {"browser",  "notepad", "player", "prompt",
                                  "explorer", "cabinet", "volume"};
    if (index < 0 || index > 6) return QPixmap();
    return Render(names[index], 32, 32);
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
