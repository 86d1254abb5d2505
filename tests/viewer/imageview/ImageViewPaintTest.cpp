// What the image view paints: the page unscaled within half a per cent, the preview where the page
// is not decoded yet, nothing at all while painting is off.

#include "ImageViewTestSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "viewer/imageview/ImageView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

// Paints an ImageView into an off-screen image and compares single pixels with a known picture.
// The decoder plug-ins are loaded once for the suite, while the view, its owner and the pattern
// file are made anew for each test. ShowDecoded puts the pattern on show and decodes it to the
// end, and Render then returns what the view paints. The preview test stops short of decoding
// rows, so that only the preview can supply the colour.
class ImageViewPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureViewApplication();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    void SetUp() override
    {
        EnsureViewApplication();
        owner.resize(160, 120);
        // The view has the picture's size, so at 1:1 view pixel and picture pixel share their
        // coordinates.
        view = new ImageView(nullptr, &owner);
        view->resize(160, 120);
        // Lossless, so the painted pixels can be compared exactly.
        picture = QImage(160, 120, QImage::Format_RGB888);
        // Neighbours differ, so a shift by one pixel shows. At (37, 91) red is 37, green 182 and
        // blue 3367 & 0xFF = 39; green peaks at 238 and needs no mask.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x, y * 2, (x * y) & 0xFF));
        path = folder.path() / "pattern.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    }
    void TearDown() override { view->Release(); }

    // The view takes ownership of the image, so the returned pointer is only borrowed and must not
    // be deleted by the test.
    Image* ShowDecoded()
    {
        auto* image = new Image(path.u16string().c_str(), 0);
        view->SetImage(image, kSetImageTakeOwnership, 0);
        view->SetFitBox(0, 0);
        EXPECT_TRUE(view->PrepareDecode(false, true));
        // The work is done in the condition; the loop ends when the image has finished or
        // DecodeRows answers false.
        while (image->IsDecoding() && view->DecodeRows(1000, false)) {
        }
        return image;
    }
    QImage Render()
    {
        QImage shown(view->width(), view->height(), QImage::Format_RGB32);
        // Magenta marks the pixels the view leaves untouched.
        shown.fill(Qt::magenta);
        view->render(&shown);
        return shown;
    }

    static DecoderPlugIns* plugIns;
    ScopedTempDir folder;
    std::filesystem::path path;
    QImage picture;
    QWidget owner;
    ImageView* view = nullptr;
};

DecoderPlugIns* ImageViewPaintTest::plugIns = nullptr;

TEST_F(ImageViewPaintTest, AZoomWithinHalfAPerCentDrawsThePageUnscaled)
{
    // Scaling by 1.004 would move x = 150 by 0.6 of a pixel, enough to pick up a neighbour's
    // colour.
    for (const double zoom : {1.0, 1.004, 0.996}) {
        SCOPED_TRACE(zoom);
        Image* image = ShowDecoded();
        ASSERT_TRUE(image->IsPageDecoded(-1));
        view->m_zoom = zoom;
        view->m_zoomExplicit = 1;
        const QImage shown = Render();
        for (const QPoint p : {QPoint(0, 0), QPoint(37, 91), QPoint(150, 10), QPoint(120, 110)})
            EXPECT_EQ(shown.pixel(p), picture.pixel(p)) << p.x() << ", " << p.y();
    }
}

TEST_F(ImageViewPaintTest, ThePreviewFillsWhatIsNotDecodedYet)
{
    const auto jpeg = folder.path() / "bands.jpg";
    ASSERT_TRUE(WriteTestJpeg(jpeg, 160, 4000));
    auto* image = new Image(jpeg.u16string().c_str(), 0);
    view->SetImage(image, kSetImageTakeOwnership, 0);
    view->SetFitBox(0, 0);
    CDIBFactory::CreateInstance();
    // A tenth of the 160 by 4000 page in both directions.
    CDIBPtr preview = CDIBFactory::Acquire()->GetDIB(16, 400, 24);
    for (int y = 0; y < 400; ++y) {
        // Rows are stepped by the stride, which may be larger than the 48 bytes that 16 pixels
        // take.
        BYTE* row = preview.IsValid()->GetBits() + preview.IsValid()->GetStride() * static_cast<std::size_t>(y);
        for (int x = 0; x < 16; ++x) {
            // The bytes lie in the order blue, green, red, so this is the red that qRgb(250, 0, 0)
            // names below.
            row[3 * x] = 0;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = 250;
        }
    }
    view->SetPreviewDIB(preview, 2);
    ASSERT_TRUE(view->PrepareDecode(false, true));
    // Before the first band: the preview over the whole page.
    QImage shown = Render();
    EXPECT_EQ(shown.pixel(80, 60), qRgb(250, 0, 0));
    EXPECT_EQ(shown.pixel(5, 115), qRgb(250, 0, 0));
    // Outside the content (the page is 160 wide at 1:1) the background shows.
    view->resize(200, 120);
    shown = Render();
    EXPECT_EQ(shown.pixel(190, 60), qRgb(0, 0, 0));
    // The decode was prepared but never run to its end, so it is stopped before TearDown releases
    // the view.
    image->DecodeStop(true);
}

TEST_F(ImageViewPaintTest, WithPaintingOffNothingIsDrawn)
{
    ShowDecoded();
    view->SetPaintEnabled(0);
    const QImage shown = Render();
    for (const QPoint p : {QPoint(0, 0), QPoint(80, 60), QPoint(159, 119)})
        EXPECT_EQ(shown.pixel(p), qRgb(255, 0, 255));
    view->SetPaintEnabled(1);
    // The page comes back without a new decode, so switching painting off has not cost the view
    // its image.
    EXPECT_EQ(Render().pixel(80, 60), picture.pixel(80, 60));
}

TEST_F(ImageViewPaintTest, WithoutAnImageOnlyTheBackgroundIsPainted)
{
    view->SetBackgroundColour(RGB(0, 0, 90));
    // RGB and qRgb pack their bytes in opposite orders; a colour passed through unconverted would
    // come out red.
    EXPECT_EQ(Render().pixel(10, 10), qRgb(0, 0, 90));
}

} // namespace
} // namespace orquil::test

#endif
