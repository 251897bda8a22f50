// The SVG renderer, loaded only while pictures are drawn.
//
// Qt's SVG library costs every process that has it loaded about 16 kB of
// private memory (its relocated data), and the shell at rest draws no SVG:
// its bar pictures are drawn once at start. The renderer lives in a module
// of its own (zembrel-svg.so) that the drawing loads; the bar's first
// pictures let it go again, any later picture keeps it for the run.
#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace zem::SvgDraw {

// The C entry point of the module: file drawn into `art` of the painter's
// device; false when the file is no valid SVG.
using RenderFunction = bool (*)(const QString& file, QPainter& painter, const QRectF& art);
inline constexpr char kRenderSymbol[] = "zem_svg_render";

// Draws the file; false when it is no valid SVG or the module is missing
// (said once on standard error). Safe on any thread, one caller at a time.
bool Render(const QString& file, QPainter& painter, const QRectF& art);
// Unloads the module until the next Render.
void Release();
// Whether the module is loaded now.
bool Loaded();

}  // namespace zem::SvgDraw
