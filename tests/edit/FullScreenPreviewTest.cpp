/*
 * Checks the full-screen picture dialog: where the picture goes on the monitor, how the dialog
 * closes, and which colours it shows. Prepare builds the shown image and comes before show; a
 * display transform has to be set before Prepare to affect it. Closing starts a fade, and the
 * dialog reports that it has finished when the fade ends.
 */
#include "edit/CFullScreenPreview.h"

#include "EditTestSupport.h"
#include "imaging/CDIB.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class FullScreenPreview : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    // The tests advance this clock and call OnTimer themselves, so a fade ends without real
    // waiting.
    orquil::test::TestClock clock;
};

} // namespace

// The smaller of the two ratios sets the scale and the rest is split evenly. 3840 x 1080 is halved
// to 1920 x 540, leaving (1080 - 540) / 2 = 270 above it.
TEST_F(FullScreenPreview, SmallPicturesAreCentredLargeOnesScaledDown)
{
    struct Case {
        QSize image;
        QRect expected;
    } cases[] = {
        {{400, 300}, {760, 390, 400, 300}},  // fits: its own size, centred
        {{3840, 1080}, {0, 270, 1920, 540}}, // too wide: scaled by the width
        {{1000, 2160}, {710, 0, 500, 1080}}, // too tall: scaled by the height
        {{1920, 1080}, {0, 0, 1920, 1080}},  // exactly the monitor
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFullScreenPreview::ImageRect(c.image, QRect(0, 0, 1920, 1080)), c.expected)
            << c.image.width() << "x" << c.image.height();
}

TEST_F(FullScreenPreview, AHeldKeyClosesOnce)
{
    QWidget owner;
    CFullScreenPreview preview(&owner);
    ASSERT_TRUE(preview.Prepare(edit_test::MakeImage(64, 48, 30)));
    preview.show();
    int finished = 0;
    QObject::connect(&preview, &QDialog::finished, [&](int) { ++finished; });
    QTest::keyPress(&preview, Qt::Key_A);
    QTest::keyPress(&preview, Qt::Key_A, Qt::NoModifier, -1); // a repeat of the held key
    // The last argument marks this press as an auto-repeat, which is what a key held down
    // produces.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&preview, &repeat);
    EXPECT_TRUE(preview.IsClosing());
    EXPECT_EQ(finished, 0); // fading out
    clock.AdvanceMs(500);
    preview.GetFader().OnTimer();
    EXPECT_EQ(finished, 1);
    // A click after the end must not report finished a second time.
    QTest::mouseClick(&preview, Qt::LeftButton);
    EXPECT_EQ(finished, 1);
}

TEST_F(FullScreenPreview, ThePictureIsShownThroughTheMonitorsTransform)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    const ColorManagerPtr display = screen.Screen();
    ASSERT_TRUE(display.Get());
    // A saturated red, which a wide-gamut monitor shows with other values.
    const CDIBPtr picture = edit_test::MakeImage(8, 6, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Pixels are stored blue, green, red, so 30, 60, 200 reads as 0xC83C1E.
            BYTE* p = picture->GetScanLine(y) + 3 * x;
            p[0] = 30, p[1] = 60, p[2] = 200;
        }
    QWidget owner;
    CFullScreenPreview plain(&owner);
    ASSERT_TRUE(plain.Prepare(picture));
    EXPECT_EQ(plain.GetShownImage().pixel(3, 2) & 0xFFFFFFu, 0xC83C1Eu);

    CFullScreenPreview managed(&owner);
    managed.SetDisplayTransform(display);
    ASSERT_TRUE(managed.Prepare(picture));
    BYTE pixel[3] = {30, 60, 200};
    ASSERT_TRUE(display.Get()->TransformRowsInPlace(pixel, 1, 1, 3));
    // Guards the next check: if the transform left this colour alone, a preview that ignored it
    // would pass too.
    ASSERT_NE(qRgb(pixel[2], pixel[1], pixel[0]) & 0xFFFFFFu, 0xC83C1Eu);
    EXPECT_EQ(managed.GetShownImage().pixel(3, 2) & 0xFFFFFFu,
              static_cast<unsigned>(qRgb(pixel[2], pixel[1], pixel[0]) & 0xFFFFFF));
    // The picture itself is left as it was.
    EXPECT_EQ(picture->GetScanLine(2)[3 * 3 + 2], 200);
}
