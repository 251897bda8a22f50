// The artwork: drawn at the screen's pixel ratio, drawn once, and the
// quick-launch icons inside the part of their controls that shows.
#include "taskbar/BarHarness.h"
#include "ui/Artwork.h"
#include "ui/SvgDraw.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QProcess>
#include <QSvgRenderer>

#include <atomic>
#include <thread>
#include <vector>

namespace zem::test {
namespace {

// Whether any pixel of the picture outside `inside` (device pixels) is drawn.
bool DrawnOutside(const QPixmap& pm, const QRect& inside) {
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!inside.contains(x, y) && qAlpha(img.pixel(x, y)) != 0) return true;
    return false;
}

TEST(Artwork, TheSvgFilesHoldNoTextSoDrawingThemNeedsNoFont) {
    Artwork::StartButton();  // registers the resources
    int files = 0;
    for (QDirIterator it(":/art", {"*.svg"}); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("<text")) << f.fileName().toStdString();
        ++files;
    }
    EXPECT_GE(files, 15);
}

TEST(Artwork, EachPictureIsDrawnOnceAndShared) {
    const QPixmap a = Artwork::StartButton(), b = Artwork::StartButton();
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_NE(Artwork::QuickLaunchIcon(0).cacheKey(), Artwork::QuickLaunchIcon(1).cacheKey());
}

// The pictures drawn ahead on their thread are the bar's, taken all, and the
// same to the pixel as pictures drawn when asked for.
TEST(Artwork, ThePicturesDrawnAheadAreTheBarsOwnAndTheSame) {
    auto bar = [] {
        std::vector<QImage> out = {Artwork::StartButton().toImage(),
                                   Artwork::Render("icon", 32, 32).toImage()};
        for (int i = 0; i < 7; ++i) out.push_back(Artwork::QuickLaunchIcon(i).toImage());
        return out;
    };
    QPixmapCache::clear();
    const std::vector<QImage> onDemand = bar();
    QPixmapCache::clear();
    {
        const Artwork::BarPrerender ahead;
        const std::vector<QImage> drawnAhead = bar();
        EXPECT_EQ(Artwork::DrawnAheadLeft(), 0u);
        ASSERT_EQ(drawnAhead.size(), onDemand.size());
        for (size_t i = 0; i < onDemand.size(); ++i)
            EXPECT_TRUE(drawnAhead[i] == onDemand[i]) << "picture " << i;
    }
}

// The job handed to the drawing thread runs there, off the caller's thread,
// and is done when the first picture is taken; with pictures drawn ahead
// already it runs at once on the caller's.
TEST(Artwork, TheJobBeforeThePicturesRunsOnTheirThreadAndIsDoneWhenOneIsTaken) {
    QPixmapCache::clear();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    std::thread::id ranOn, ranAgainOn;
    {
        const Artwork::BarPrerender ahead([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
        Artwork::StartButton();
        EXPECT_TRUE(ran);
        EXPECT_NE(ranOn, caller);
        const Artwork::BarPrerender again([&] { ranAgainOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranAgainOn, caller);
    }
    QPixmapCache::clear();
}

// The SVG renderer is loaded while pictures are drawn: the bar's first ones
// let it go, a later picture loads it again and draws what Qt's renderer
// draws itself.
TEST(Artwork, TheRendererGoesAfterTheBarsPicturesAndComesBackForALaterOne) {
    QPixmapCache::clear();
    {
        const Artwork::BarPrerender ahead;
        EXPECT_EQ(Artwork::DrawnAheadLeft(), 9u);  // joins the drawing
        EXPECT_FALSE(SvgDraw::Loaded());
    }
    const QImage got = Artwork::SystemIcon(0).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(SvgDraw::Loaded());
    QImage direct(got.size(), QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(got.devicePixelRatio());
    direct.fill(Qt::transparent);
    {
        QPainter p(&direct);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSvgRenderer(QString(":/art/mycomputer.svg")).render(&p, QRectF(0, 0, 32, 32));
    }
    EXPECT_EQ(got, direct);
    QImage blank(got.size(), got.format());
    blank.fill(Qt::transparent);
    EXPECT_NE(got, blank);
}

// Runs the tests of ArtworkScaled in a copy of this suite at QT_SCALE_FACTOR=2.
TEST(Artwork, AtScaleTwoThePicturesHaveTwiceThePixels) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert("ZEM_ARTWORK_SCALED", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ArtworkScaled.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

class ArtworkScaled : public BarTest {};

TEST_F(ArtworkScaled, PicturesAreDrawnAtTheDevicePixelRatio) {
    if (qEnvironmentVariableIsEmpty("ZEM_ARTWORK_SCALED")) GTEST_SKIP() << "runs at scale 2 only";
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    StartBar(0);
    const QPixmap start = bar->StartButton.Picture();
    EXPECT_EQ(start.devicePixelRatio(), 2.0);
    EXPECT_EQ(start.size(), QSize(120, 60));
    EXPECT_EQ(start.deviceIndependentSize(), QSizeF(60, 30));
    // The same as the SVG drawn at 120 x 60 itself, not a 60 x 30 picture
    // made larger.
    QImage direct(120, 60, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    {
        QPainter p(&direct);
        QSvgRenderer(QString(":/art/start.svg")).render(&p);
    }
    EXPECT_EQ(start.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), direct);
    for (Image* icon : {&bar->QuickLnch1, &bar->QuickLnch4, &bar->QuickLnchVol}) {
        EXPECT_EQ(icon->Picture().devicePixelRatio(), 2.0);
        EXPECT_EQ(icon->Picture().size(), QSize(48, 46));
    }
    const QPixmap item = Artwork::Render("menu_programs", 170, 40);
    EXPECT_EQ(item.size(), QSize(340, 80));
    EXPECT_EQ(item.devicePixelRatio(), 2.0);
}

TEST_F(BarTest, QuickLaunchIconsNeitherOverlapNorLoseTheirLowerPart) {
    StartBar(0);
    Image* icons[] = {&bar->QuickLnch1, &bar->QuickLnch2, &bar->QuickLnch3, &bar->QuickLnch4,
                      &bar->QuickLnch5, &bar->QuickLnch6, &bar->QuickLnchVol};
    const int barHeight = bar->Client()->height();
    for (Image* icon : icons) {
        const QPixmap pm = icon->Picture();
        const QRect control = icon->Widget()->geometry();
        const qreal r = pm.devicePixelRatio();
        // Drawn only where no later control covers it and above the bar's edge.
        const QWidget* next = nullptr;
        for (Image* other : icons)
            if (other->Widget()->x() > control.x() &&
                (!next || other->Widget()->x() < next->x()))
                next = other->Widget();
        const int room = next ? std::min(control.width(), next->x() - control.x()) : control.width();
        const QRect shows(0, 0, int(room * r), int((barHeight - control.y()) * r));
        EXPECT_FALSE(DrawnOutside(pm, shows)) << icon->Name().toStdString();
        EXPECT_TRUE(DrawnOutside(pm, QRect())) << icon->Name().toStdString() << " is empty";
    }
}

}  // namespace
}  // namespace zem::test
