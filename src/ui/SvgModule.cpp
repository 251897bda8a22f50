// The module that holds Qt's SVG renderer (see SvgDraw.h).
#include "ui/SvgDraw.h"

#include <QPainter>
#include <QSvgRenderer>

// The extern "C" name must match kRenderSymbol, by which dlsym looks it up. The parameters must
// match RenderFunction too, because the cast there checks nothing.
extern "C" __attribute__((visibility("default"))) bool zem_svg_render(const QString& file,
                                                                     QPainter& painter,
                                                                     const QRectF& art) {
    QSvgRenderer svg(file);
    if (!svg.isValid()) return false;
    svg.render(&painter, art);
    return true;
}
