/*
 * Checks the geometry and the pixels of slide drawing, then two habits of the slide item itself:
 * how it steps through its transitions and where it finds its sound. The placement tests pass
 * plain sizes and compare the returned rectangles, so nothing is painted. The drawing tests render
 * small slides in solid colours and probe single pixels, which tell picture from background. The
 * colour-effect filter is shared by the whole process, so the test that replaces it clears its own
 * filter before it ends.
 */
#include "output/slideshow/SlideDrawing.h"

#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"

#include <filesystem>

namespace slideshow_drawing_test {

using orquil::slideshow::CaptionKind;
using orquil::slideshow::CSlideShowItem;
using orquil::slideshow::PlaceCaption;
using orquil::slideshow::PlacePicture;

// An unstretched picture that fits keeps its size and is centred: 100 x 50 in 1000 x 800 starts at
// (1000 - 100) / 2 = 450 and (800 - 50) / 2 = 375. Stretched, it grows by the smaller ratio,
// min(10, 16) = 10, to 1000 x 500.
TEST(SlideDrawing, PicturesArePlacedCentredAndFitted)
{
    slideshow_test::LoadTexts();
    struct Case {
        QSize picture;
        QSize area;
        bool stretch;
        // A picture with a zero side gives the default, empty rectangle. The 1 x 3000 one shrinks
        // to 800 high, where its width would be about 0.27, and is held at one pixel.
        QRect placed;
    } cases[] = {
        {{100, 50}, {1000, 800}, false, {450, 375, 100, 50}},
        {{100, 50}, {1000, 800}, true, {0, 150, 1000, 500}},
        {{2000, 1000}, {1000, 800}, false, {0, 150, 1000, 500}},
        {{2000, 1000}, {1000, 800}, true, {0, 150, 1000, 500}},
        {{1, 3000}, {1000, 800}, false, {499, 0, 1, 800}},
        {{0, 50}, {1000, 800}, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacePicture(c.picture, c.area, c.stretch), c.placed) << c.picture.width() << "x" << c.picture.height();
}

// The number after the area picks the side: 0 left, 1 centre, 2 right. The last flag moves a
// header from 8 down to 42 pixels to clear the bar, while a footer keeps 8 pixels from the bottom
// with the flag set.
TEST(SlideDrawing, CaptionsSitBelowTheBarAndAboveTheBottom)
{
    const QSize text(200, 20);
    const QSize area(1000, 800);
    EXPECT_EQ(PlaceCaption(CaptionKind::Header, text, area, 0, true).top(), 42);
    EXPECT_EQ(PlaceCaption(CaptionKind::Header, text, area, 0, false).top(), 8);
    const QRect footer = PlaceCaption(CaptionKind::Footer, text, area, 2, true);
    // QRect::right() and bottom() name the last pixel inside, so one is added to get the outer
    // edge.
    EXPECT_EQ(footer.right() + 1, 1000 - 8);
    EXPECT_EQ(footer.bottom() + 1, 800 - 8);
    const QRect centred = PlaceCaption(CaptionKind::Header, text, area, 1, false);
    // The centred rectangle is one pixel wider than the text on both sides: 399 to 601 makes 202
    // for a text of 200.
    EXPECT_EQ(centred.left(), 500 - 100 - 1);
    EXPECT_EQ(centred.right() + 1, 500 + 100 + 1);
}

TEST(SlideDrawing, TheTopTextStacksEightPixelsBelowTheHeader)
{
    const QSize area(1000, 800);
    const QRect header = PlaceCaption(CaptionKind::Header, QSize(200, 20), area, 1, false);
    const QRect top = PlaceCaption(CaptionKind::TopText, QSize(300, 30), area, 1, false);
    // The two must overlap to begin with, or the stacking below would not be exercised.
    ASSERT_TRUE(header.intersects(top));
    const QRect stacked = orquil::slideshow::StackTopText(header, top);
    EXPECT_EQ(stacked.top(), header.bottom() + 1 + 8);
    EXPECT_EQ(stacked.height(), 30);
    EXPECT_EQ(stacked.left(), top.left());
    // Side by side they do not overlap and stay where they are.
    const QRect left = PlaceCaption(CaptionKind::Header, QSize(100, 20), area, 0, false);
    const QRect right = PlaceCaption(CaptionKind::TopText, QSize(100, 20), area, 2, false);
    EXPECT_EQ(orquil::slideshow::StackTopText(left, right), right);
    EXPECT_EQ(orquil::slideshow::StackTopText(QRect(), top), top);
}

TEST(SlideDrawing, SlidesWithoutAPictureDrawTheirBackgroundOnly)
{
    slideshow_test::LoadTexts();
    CSlideShowItem missing(u"/nonexistent/picture.jpg");
    // Colours hold red in the low byte and blue in the high one, so 0x0000FF is red and 0xFF0000
    // blue.
    missing.SetBkColor(0x0000FF); // red
    missing.SetHeaderCaption(u"Caption", 1, 0xFFFFFF, 1);
    const QImage drawn = orquil::slideshow::DrawSlide(missing, QSize(120, 90), false, false, 0);
    // The middle point lies near the top centre, in the band where a header would begin 8 pixels
    // down, so a drawn caption could show up there.
    for (QPoint p : {QPoint(0, 0), QPoint(60, 12), QPoint(119, 89)})
        EXPECT_EQ(drawn.pixelColor(p), QColor(Qt::red));
    CSlideShowItem video(u"/nonexistent/movie.avi");
    video.SetIsPicture(0);
    video.SetBkColor(0xFF0000); // blue
    EXPECT_EQ(orquil::slideshow::DrawSlide(video, QSize(40, 30), false, false, 0).pixelColor(20, 15), QColor(Qt::blue));
}

// The height alone sets the scale: 400 x 100 becomes 360 x 90 on the 160 x 90 screen, so 200
// columns fall outside it. 100 x 200 becomes 45 x 90 and leaves background at its sides.
TEST(SlideDrawing, ThePanAndZoomPictureFillsTheScreensHeight)
{
    slideshow_test::LoadTexts();
    struct Case {
        const char* what;
        QSize picture;
        // Row 2 tells this from an ordinary fit, which would make the panorama 160 x 40 and leave
        // that row to the background.
        QPoint picturePixel;    // on a 160 x 90 screen
        QPoint backgroundPixel; // (-1, -1): none
    };
    const std::vector<Case> cases = {
        {"a panorama is cut at the sides, never letterboxed", QSize(400, 100), QPoint(80, 2), QPoint(-1, -1)},
        {"its ends lie beyond the screen", QSize(400, 100), QPoint(1, 88), QPoint(-1, -1)},
        {"an upright picture keeps the background at its sides", QSize(100, 200), QPoint(80, 88), QPoint(2, 45)},
    };
    for (const Case& c : cases) {
        CSlideShowItem item;
        item.SetBkColor(0xFF0000); // blue
        item.SetPicture(slideshow_test::Solid(QColor(200, 0, 0), c.picture));
        const QImage drawn = orquil::slideshow::DrawSlideFillingHeight(item, QSize(160, 90), 0);
        ASSERT_EQ(drawn.size(), QSize(160, 90)) << c.what;
        EXPECT_EQ(drawn.pixelColor(c.picturePixel), QColor(200, 0, 0)) << c.what;
        if (c.backgroundPixel.x() >= 0)
            EXPECT_EQ(drawn.pixelColor(c.backgroundPixel), QColor(Qt::blue)) << c.what;
    }
}

TEST(SlideDrawing, ColourEffectsGoThroughTheirFilters)
{
    slideshow_test::LoadTexts();
    CSlideShowItem item;
    item.SetPicture(slideshow_test::Solid(QColor(200, 100, 50)));
    // The item's own effect applies when LoadPicture gets no third argument; a third argument
    // takes its place, so 0 gives the plain colours.
    item.SetColorEffect(1);
    orquil::slideshow::SetColorEffectFilter([](int effect, const QImage& picture) {
        QImage out = picture;
        // fill detaches the shared image data first, so the item's own picture keeps its colours
        // for the later loads.
        out.fill(effect == 1 ? QColor(120, 120, 120) : QColor(0, 0, 0));
        return out;
    });
    EXPECT_EQ(item.LoadPicture(QSize(64, 48), false).pixelColor(1, 1), QColor(120, 120, 120));
    EXPECT_EQ(item.LoadPicture(QSize(64, 48), false, 0).pixelColor(1, 1), QColor(200, 100, 50));
    // A filter that gives nothing leaves the picture as it is.
    orquil::slideshow::SetColorEffectFilter([](int, const QImage&) { return QImage(); });
    EXPECT_EQ(item.LoadPicture(QSize(64, 48), false).pixelColor(1, 1), QColor(200, 100, 50));
    // Drops the lambda, which would otherwise stay in force for later tests; the next one expects
    // the imaging filters.
    orquil::slideshow::SetColorEffectFilter({});
}

// The effects a show uses by default are the imaging filters.
TEST(SlideDrawing, ColourEffectsOfTheImagingFilters)
{
    slideshow_test::LoadTexts();
    const QColor source(200, 100, 50);
    CSlideShowItem item;
    QImage picture = slideshow_test::Solid(source);
    // A bright spot for the glow to spread.
    for (int y = 20; y < 28; ++y)
        for (int x = 28; x < 36; ++x)
            picture.setPixelColor(x, y, QColor(250, 250, 250));
    item.SetPicture(picture);
    const QSize size = item.LoadPicture(QSize(64, 48), false, 0).size();
    ASSERT_FALSE(size.isEmpty());
    const QPoint corner(1, 1);
    {
        const QColor grey = item.LoadPicture(size, false, 1).pixelColor(corner);
        // For (200, 100, 50) this is 60 + 59 + 5.5 = 124.5, rounded up to 125.
        EXPECT_EQ(grey, QColor(125, 125, 125)); // 0.30 R + 0.59 G + 0.11 B
    }
    {
        const QColor sepia = item.LoadPicture(size, false, 2).pixelColor(corner);
        EXPECT_GT(sepia.red(), sepia.green());
        EXPECT_GT(sepia.green(), sepia.blue());
        EXPECT_NE(sepia, source);
    }
    {
        const QColor vivid = item.LoadPicture(size, false, 3).pixelColor(corner);
        // The channels move apart: red, the strongest, rises above 200 and blue, the weakest,
        // falls below 50.
        EXPECT_GT(vivid.red(), source.red());
        EXPECT_LT(vivid.blue(), source.blue());
    }
    {
        const QImage glow = item.LoadPicture(size, false, 4);
        ASSERT_EQ(glow.size(), size);
        // Nothing gets darker, and the spot's light reaches past its edge.
        const QImage plain = item.LoadPicture(size, false, 0);
        bool brighter = false;
        for (int x = 0; x < size.width(); ++x) {
            const QColor c = glow.pixelColor(x, size.height() / 2);
            const QColor o = plain.pixelColor(x, size.height() / 2);
            EXPECT_GE(c.red(), o.red()) << x;
            EXPECT_GE(c.blue(), o.blue());
            // Blue shows the glow best: it is 50 around the spot and 250 inside it, while red
            // already starts at 200.
            brighter = brighter || c.blue() > o.blue();
        }
        EXPECT_TRUE(brighter);
    }
    // An unknown effect changes nothing.
    EXPECT_EQ(item.LoadPicture(size, false, 7).pixelColor(corner), source);
}

TEST(SlideShowItem, TransitionRotation)
{
    CSlideShowItem none;
    EXPECT_EQ(none.PeekTransition(), -1);
    EXPECT_EQ(none.NextTransition(), -1);
    CSlideShowItem one;
    one.SetTransitionIndices({4});
    EXPECT_EQ(one.NextTransition(), 4);
    EXPECT_EQ(one.NextTransition(), 4);
    CSlideShowItem three;
    // The second argument sets the current position, so the next index is the one at position 1:
    // 5, then 7, then round again to 2. Peeking does not move the position.
    three.SetTransitionIndices({2, 5, 7}, 0);
    EXPECT_EQ(three.PeekTransition(), 5);
    EXPECT_EQ(three.PeekTransition(), 5);
    EXPECT_EQ(three.NextTransition(), 5);
    EXPECT_EQ(three.NextTransition(), 7);
    EXPECT_EQ(three.NextTransition(), 2);
    CSlideShowItem random;
    random.SetTransitionIndices({2, 5, 7});
    const int first = random.NextTransition();
    EXPECT_TRUE(first == 2 || first == 5 || first == 7);
}

#ifdef ZELSTD_PLUGIN_PATH
// A picture shown from its developed copy: the copy is what the slide shows, and the sound that
// belongs to it lies beside the original, which the alternate path names. A sound whose name ends
// in capitals is the picture's too.
TEST(SlideShowItem, ADevelopedCopyIsShownWithTheOriginalsSound)
{
    orquil::test::DecoderPlugIns plugIns;
    orquil::test::ScopedTempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "developed");
    const fs::path original = dir.path() / "beach.png";
    const fs::path developed = dir.path() / "developed" / "beach.png";
    // The two copies share a name but not a colour, so one pixel tells which file was loaded.
    ASSERT_TRUE(slideshow_test::Solid(QColor(0, 0, 255)).save(QString::fromStdString(original.string())));
    ASSERT_TRUE(slideshow_test::Solid(QColor(255, 0, 0)).save(QString::fromStdString(developed.string())));
    orquil::test::WriteFile(dir.path() / "beach.wav", "RIFF");
    ASSERT_TRUE(
        slideshow_test::Solid(QColor(0, 255, 0)).save(QString::fromStdString((dir.path() / "sea.png").string())));
    orquil::test::WriteFile(dir.path() / "sea.WAV", "RIFF");
    struct Case {
        const char* what;
        fs::path path;
        fs::path alternate;
        QColor shown;
        // Empty when no sound should be found: the developed folder holds no beach.wav, and
        // without the alternate path nothing leads to the original's folder.
        fs::path sound;
    };
    const Case cases[] = {
        {"developed copy", developed, original, QColor(255, 0, 0), dir.path() / "beach.wav"},
        {"the original alone", original, {}, QColor(0, 0, 255), dir.path() / "beach.wav"},
        {"a copy without its original", developed, {}, QColor(255, 0, 0), {}},
        {"a note in capitals", dir.path() / "sea.png", {}, QColor(0, 255, 0), dir.path() / "sea.WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSlideShowItem item(c.path.u16string());
        item.SetAlternatePath(c.alternate.u16string());
        const QImage picture = item.LoadPicture(QSize(64, 48), false, 0);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.pixelColor(1, 1), c.shown);
        EXPECT_EQ(fs::path(item.FindSoundFile()), c.sound);
    }
}
#endif

} // namespace slideshow_drawing_test
