// Turns the <text> elements of an SVG file into <path> outlines of the same
// glyphs, so that drawing the picture needs no font (no fontconfig match, no
// shaping, no face loaded). Used on resources/art/*.svg after editing them:
//
//   QT_QPA_PLATFORM=offscreen build/zembrel_outline_text resources/art/start.svg ...
//
// Handles the one-line text elements the artwork uses: x, y, font-family
// (matched as the SVG renderer matches it, so the look stays), font-size (pixels),
// font-weight="bold", text-anchor (start, middle, end), fill, opacity. The
// outlines are unhinted, as an SVG renderer draws text at any scale.
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegularExpression>

#include <cstdio>

namespace {

QString Attr(const QString& attrs, const QString& name, const QString& fallback = QString()) {
    const QRegularExpression re("\\b" + name + "=\"([^\"]*)\"");
    const auto m = re.match(attrs);
    return m.hasMatch() ? m.captured(1) : fallback;
}

QString Unescape(QString s) {
    s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    return s.replace("&amp;", "&");
}

QString Num(qreal v) {
    QString s = QString::number(v, 'f', 2);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
    return s == "-0" ? "0" : s;
}

QString PathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += 'M' + Num(e.x) + ' ' + Num(e.y);
        } else if (e.isLineTo()) {
            d += 'L' + Num(e.x) + ' ' + Num(e.y);
        } else if (e.isCurveTo()) {
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += 'C' + Num(e.x) + ' ' + Num(e.y) + ' ' + Num(c2.x) + ' ' + Num(c2.y) + ' ' +
                 Num(end.x) + ' ' + Num(end.y);
            i += 2;
        }
    }
    return d + 'Z';
}

QString Outline(const QString& attrs, const QString& text) {
    const qreal size = Attr(attrs, "font-size", "12").toDouble();
    // Drawn large and scaled down: the outline of the design, not of a hinted size.
    constexpr int kBig = 1000;
    // The face Qt's SVG renderer draws with: it takes the attribute as one
    // family name, so a list of families falls back to the default face.
    QFont font;
    font.setFamilies({Attr(attrs, "font-family", "sans-serif")});
    font.setPixelSize(kBig);
    font.setBold(Attr(attrs, "font-weight") == "bold");
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    std::fprintf(stderr, "  \"%s\": %s\n", qPrintable(text), qPrintable(QFontInfo(font).family()));
    QPainterPath glyphs;
    glyphs.addText(0, 0, font, text);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    const QString anchor = Attr(attrs, "text-anchor", "start");
    const qreal shift = anchor == "middle" ? -advance / 2 : anchor == "end" ? -advance : 0;
    QTransform t;
    t.translate(Attr(attrs, "x", "0").toDouble(), Attr(attrs, "y", "0").toDouble());
    t.scale(size / kBig, size / kBig);
    t.translate(shift, 0);
    QString out = "<path d=\"" + PathData(t.map(glyphs)) + "\" fill=\"" + Attr(attrs, "fill", "#000000") + '"';
    const QString opacity = Attr(attrs, "opacity");
    if (!opacity.isEmpty()) out += " opacity=\"" + opacity + '"';
    return out + "/>";
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            ++failures;
            continue;
        }
        QString svg = QString::fromUtf8(f.readAll());
        f.close();
        std::fprintf(stderr, "%s\n", argv[i]);
        static const QRegularExpression textElement("<text\\b([^>]*)>([^<]*)</text>");
        QString out;
        qsizetype at = 0;
        for (auto it = textElement.globalMatch(svg); it.hasNext();) {
            const auto m = it.next();
            out += svg.mid(at, m.capturedStart() - at);
            out += Outline(m.captured(1), Unescape(m.captured(2)));
            at = m.capturedEnd();
        }
        out += svg.mid(at);
        if (out == svg) continue;
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "%s: cannot write\n", argv[i]);
            ++failures;
            continue;
        }
        f.write(out.toUtf8());
    }
    return failures ? 1 : 0;
}
