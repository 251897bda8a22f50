// Classic face names: a name no installed font carries is asked for by its
// installed substitutes, and the face drawn is the one Qt draws for the name
// through the substitutes; faces loaded ahead on another thread leave what
// the main thread draws as it was.
#include "runtime/Runtime.h"
#include "platform/ShortThread.h"
#include "platform/linux/FontWarmup.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zem::test {
namespace {

// The font as named, left to Qt's substitutes.
QFont AsNamed(const QString& family, double points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QImage Drawn(const QFont& font, const QString& text) {
    QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(2, 2, 236, 36), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

struct Face {
    const char* family;
    double points;
    bool bold;
};
// The faces the shell's forms name.
const Face kFaces[] = {
    {"MS Sans Serif", 8.25, true}, {"MS Sans Serif", 8.25, false}, {"MS Sans Serif", 9.75, false},
    {"MS Sans Serif", 8, false},   {"Impact", 12, true},          {"Impact", 11.25, true},
    {"Arial", 10, false},
};

TEST(ClassicFonts, TheFaceDrawnIsTheOneTheSubstitutesGive) {
    const QString text = QStringLiteral("12:34:56 PM 22/12/2026 Wq\u00e9\u00df");
    for (const Face& f : kFaces) {
        const QFont classic = VbFont(f.family, f.points, f.bold);
        // Impact is always asked for bold.
        const QFont named = AsNamed(f.family, f.points, classic.bold());
        const QFontInfo got(classic), want(named);
        const std::string what = std::string(f.family) + " " + std::to_string(f.points);
        EXPECT_EQ(got.family(), want.family()) << what;
        EXPECT_EQ(got.styleName(), want.styleName()) << what;
        EXPECT_EQ(got.pixelSize(), want.pixelSize()) << what;
        EXPECT_EQ(got.weight(), want.weight()) << what;
        EXPECT_EQ(Drawn(classic, text), Drawn(named, text)) << what;
    }
}

TEST(ClassicFonts, OnlyANameNoInstalledFontCarriesIsReplaced) {
    const QStringList installed = QFontDatabase::families();
    // Installed substitutes, in the order InstallFonts gives them.
    QStringList msSans;
    for (const char* s : {"Liberation Sans", "DejaVu Sans"})
        if (installed.contains(s, Qt::CaseInsensitive)) msSans << s;
    ASSERT_FALSE(msSans.isEmpty()) << "the test needs Liberation Sans or DejaVu Sans";
    if (!installed.contains("MS Sans Serif", Qt::CaseInsensitive)) {
        EXPECT_EQ(VbFont("MS Sans Serif", 8.25).families(), msSans);
    }

    // A family that is installed stays itself.
    EXPECT_EQ(VbFont(msSans.first(), 10).families(), QStringList{msSans.first()});
    // Substitutes none of which is installed: the name is left to Qt.
    QFont::insertSubstitutions("Zembrel Test Face", {"Zembrel No Such Face"});
    EXPECT_EQ(VbFont("Zembrel Test Face", 10).families(), QStringList{"Zembrel Test Face"});
    // A name without substitutes is left alone.
    EXPECT_EQ(VbFont("Zembrel Other Face", 10).families(), QStringList{"Zembrel Other Face"});
}

// The font database read on a thread of its own, before any other thread
// asked for it, is the one every thread then finds, and faces drawn in it
// on this thread and on another are the same.
TEST(ClassicFonts, TheFontDatabaseReadAheadOnAThreadServesEveryThread) {
    QStringList readAhead;
    ShortThread ahead([&readAhead] {
        ReadFontDatabase();
        readAhead = QFontDatabase::families();
    });
    ahead.Join();
    ASSERT_FALSE(readAhead.isEmpty());
    EXPECT_EQ(QFontDatabase::families(), readAhead);
    const QList<QFont> faces = {VbFont("MS Sans Serif", 7.75, true), VbFont("Impact", 13.25)};
    const QString text = QStringLiteral("0123456789:/ AM PM");
    for (const QFont& f : faces) {
        QImage elsewhere;
        std::thread([&] { elsewhere = Drawn(f, text); }).join();
        const QImage here = Drawn(f, text);
        EXPECT_EQ(here, elsewhere) << f.toString().toStdString();
        QImage white(here.size(), here.format());
        white.fill(Qt::white);
        EXPECT_NE(here, white) << "nothing drawn";
    }
}

}  // namespace
}  // namespace zem::test
