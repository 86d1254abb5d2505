// The bitmap slider: the pixel and position mappings, caption, keys, mouse, disabled look, masks
// and the bevelled-image disk cache.
#include "ui/sliders/CBitmapSlider.h"
#include "ui/sliders/SliderBitmapCache.h"

#include "imaging/CBorder.h"
#include "imaging/CDIBFactory.h"
#include "tests/ui/sliders/SliderTestSupport_i39a.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

using namespace orquil::test::sliders_i39a;

QImage SolidSliderImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Sets up a slider whose numbers are easy to follow: the channel is 110 wide with margins of 5,
// which leaves 100 pixels for the range 0 to 100. Without a thumb, position p therefore sits at
// pixel p + 5. The id 77 comes back as wParam in the messages the parent records.
class BitmapSliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SliderApp();
        slider = new CBitmapSlider(&parent);
        ASSERT_TRUE(slider->Create(u"", RECT{0, 0, 110, 20}, &parent, 77));
        const QImage channel = SolidSliderImage(110, 20, qRgb(200, 100, 50));
        ASSERT_TRUE(slider->SetBitmapChannel(&channel, nullptr, FALSE, 0, QPoint()));
        slider->SetMargin(5, 0, 5, 0);
        slider->SetRange(0, 100);
    }
    RecordingParent parent;
    CBitmapSlider* slider = nullptr;
};

TEST_F(BitmapSliderTest, PixelToPositionCases)
{
    struct Case {
        int step, logarithmic, x, expected;
    };
    // Pixel 55 is 50 past the margin, so position 50. With a step of 10, pixel 58 means 53 and
    // rounds to 50. The logarithmic scale bends the middle, but both ends must still give exactly
    // 0 and 100.
    const Case cases[] = {
        {1, 0, 55, 50}, {10, 0, 58, 50}, {1, 0, 5, 0}, {1, 0, 105, 100}, {1, 1, 5, 0}, {1, 1, 105, 100},
    };
    for (const Case& c : cases) {
        slider->SetScale(c.step, c.logarithmic);
        EXPECT_EQ(slider->PixelToPosition(c.x), c.expected)
            << "x " << c.x << " step " << c.step << " log " << c.logarithmic;
    }
}

TEST_F(BitmapSliderTest, PositionToPixelRoundTripsAndVertical)
{
    slider->SetPos(50);
    EXPECT_EQ(slider->PositionToPixel(false), 55);
    const QImage thumb = SolidSliderImage(10, 8, qRgb(0, 0, 0));
    ASSERT_TRUE(slider->SetBitmapThumb(&thumb, nullptr, FALSE, 0, QPoint()));
    // The thumb's centre can come no nearer to an end than half its width, so 10 of the 100 pixels
    // are lost and the range runs over 90. The middle stays at 55, as it was without a thumb.
    EXPECT_EQ(slider->PositionToPixel(true), 5 + 5 + 45); // t/2 + margin + half of 90
    slider->SetVertical(TRUE);
    slider->SetMargin(0, 0, 0, 0);
    // room = 20 - 8 = 12: position 50 sits half way below the thumb's half height
    EXPECT_EQ(slider->PositionToPixel(false), 4 + 6);
    // A vertical slider grows upwards: the topmost place for the thumb's centre, 4, is the
    // maximum, and the lowest, 20 - 4 = 16, is the minimum.
    EXPECT_EQ(slider->PixelToPosition(4), 100);
    EXPECT_EQ(slider->PixelToPosition(16), 0);
}

TEST_F(BitmapSliderTest, EmptyRangeOrNoRoomKeepsThePosition)
{
    slider->SetPos(40);
    // SetRange leaves the position at 40 although it lies outside 30 to 30. With a span of zero
    // there is nothing to divide by, so a pixel maps to the current position, and the position
    // maps to the start of the channel at the left margin, 5.
    slider->SetRange(30, 30); // what a slider holds before its owner sets a range
    EXPECT_EQ(slider->PixelToPosition(80), 40);
    EXPECT_EQ(slider->PositionToPixel(false), 5);
    slider->SetRange(0, 100);
    // The margins take 120 of the 110 pixels. The linear mapping and the logarithmic one below
    // both have to notice this and hand back the current position.
    slider->SetMargin(60, 0, 60, 0); // no room left for the channel
    EXPECT_EQ(slider->PixelToPosition(80), 40);
    slider->SetScale(1, 1);
    EXPECT_EQ(slider->PixelToPosition(80), 40);
}

TEST_F(BitmapSliderTest, CaptionTexts)
{
    struct Case {
        BOOL show;
        int divisor, position;
        const char16_t* expected;
    };
    // A divisor above 1 shows two decimals, so 25 over 10 reads 2.50, while a divisor of 1 shows
    // the whole number. A divisor of 0 gives an empty caption rather than a division, and with the
    // value hidden the divisor plays no part.
    const Case cases[] = {
        {TRUE, 10, 25, u"Size = 2.50"},
        {TRUE, 1, 25, u"Size = 25"},
        {TRUE, 0, 25, u""},
        {FALSE, 10, 25, u"Size"},
    };
    slider->SetCaption(u"Size");
    for (const Case& c : cases) {
        slider->SetShowValue(c.show);
        slider->SetValueDivisor(c.divisor);
        slider->SetPos(c.position);
        EXPECT_EQ(slider->CaptionText(), c.expected);
    }
}

TEST_F(BitmapSliderTest, KeysStepClampAndPost)
{
    struct Case {
        int start, key, expected;
    };
    // Page Up, Up and Right raise the value, whereas Page Down, Down and Left lower it. The first
    // two cases and the last run into an end of the range and are clamped there. Down at 0 changes
    // nothing but still posts its one message.
    const Case cases[] = {
        {95, VK_PRIOR, 100}, {10, VK_NEXT, 0},   {50, VK_END, 100}, {50, VK_HOME, 0},
        {50, VK_UP, 51},     {50, VK_RIGHT, 51}, {50, VK_LEFT, 49}, {0, VK_DOWN, 0},
    };
    for (const Case& c : cases) {
        slider->SetPos(c.start);
        parent.messages.clear();
        slider->WindowProc(WM_KEYDOWN, static_cast<WPARAM>(c.key), 1);
        // The slider posts its notifications instead of sending them, so the parent has recorded
        // nothing until the queue is drained.
        DrainSliderEvents();
        EXPECT_EQ(slider->GetPos(), c.expected) << "key " << c.key;
        const auto posted = parent.Of(kBitmapSliderMoved);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].wParam, 77u);
        EXPECT_EQ(posted[0].lParam, c.expected);
    }
}

TEST_F(BitmapSliderTest, ItsKeysGoToItBeforeTheWindowsShortcuts)
{
    // A window whose Page Up steps to another picture: with the slider focused, the key moves the
    // slider; elsewhere in the window it is the shortcut's.
    QAction previous(QStringLiteral("Previous"), &parent);
    previous.setShortcut(QKeySequence(Qt::Key_PageUp));
    parent.addAction(&previous);
    int stepped = 0;
    QObject::connect(&previous, &QAction::triggered, [&] { ++stepped; });
    QPushButton other(QStringLiteral("Other"), &parent);
    other.move(0, 40);
    parent.show();
    parent.activateWindow();
    // Qt matches shortcuts and gives keyboard focus in the active window only, so the key clicks
    // below would prove nothing before this point.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    slider->SetPos(50);
    slider->setFocus(Qt::MouseFocusReason);
    // Qt first offers a key to the focused widget as a shortcut override, and a widget that
    // accepts it gets the key press in place of the shortcut. The slider has to claim Page Up this
    // way for stepped to stay 0.
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(stepped, 0);
    EXPECT_EQ(slider->GetPos(), 50 + slider->GetPageSize());
    other.setFocus(Qt::MouseFocusReason);
    // A push button has no use for Page Up, so the key goes on to the action. This shows that the
    // earlier count of 0 was the slider's doing and not a dead shortcut.
    QTest::keyClick(&other, Qt::Key_PageUp);
    EXPECT_EQ(stepped, 1) << "the shortcut itself works";
    slider->setFocus(Qt::MouseFocusReason);
    // With Ctrl held the key no longer equals the action's plain Page Up, so the count stays at 1.
    QTest::keyClick(slider, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(stepped, 1);
}

TEST_F(BitmapSliderTest, DragMovesAndReleaseNotifies)
{
    slider->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(55, 5));
    EXPECT_EQ(slider->GetPos(), 50);
    EXPECT_TRUE(slider->IsDragging());
    slider->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 5)); // clamped to the channel's end
    EXPECT_EQ(slider->GetPos(), 100);
    slider->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(300, 5));
    DrainSliderEvents();
    EXPECT_FALSE(slider->IsDragging());
    const auto posted = parent.Of(kBitmapSliderMoved);
    // The press, the move and the release post one message each. The release repeats the final
    // position, 100, even though nothing moved since the last one.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted.back().lParam, 100);
}

TEST_F(BitmapSliderTest, VerticalDragKeepsThePressOffsetOnTheThumb)
{
    // Declared as a local, so it is destroyed before the parent in the fixture and takes itself
    // off the parent's list of children; the parent does not delete it a second time.
    CBitmapSlider vertical(&parent);
    ASSERT_TRUE(vertical.Create(u"", RECT{0, 0, 20, 110}, &parent, 78));
    const QImage channel = SolidSliderImage(20, 110, qRgb(90, 90, 90));
    const QImage thumb = SolidSliderImage(20, 10, qRgb(0, 0, 0));
    ASSERT_TRUE(vertical.SetBitmapChannel(&channel, nullptr, FALSE, 0, QPoint()));
    ASSERT_TRUE(vertical.SetBitmapThumb(&thumb, nullptr, FALSE, 0, QPoint()));
    vertical.SetVertical(TRUE);
    vertical.SetRange(0, 100);
    vertical.SetPos(50);
    const int centre = vertical.PositionToPixel(false);
    // No margins are set here: the 110 high channel less the 10 high thumb leaves 100 pixels, so
    // position 50 is half a thumb plus 50.
    EXPECT_EQ(centre, 5 + 50);
    // A press 3 pixels below the thumb's centre does not jump; the move drags from there.
    vertical.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, static_cast<WORD>(centre + 3)));
    EXPECT_EQ(vertical.GetPos(), 50);
    vertical.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, static_cast<WORD>(centre + 3 - 20)));
    // The pointer is at 55 + 3 - 20 = 38. Less the remembered offset of 3 the centre is at 35,
    // which is 30 below the top stop at 5, and 100 - 30 = 70. Without the offset the result would
    // be 67.
    EXPECT_EQ(vertical.GetPos(), 70);
    vertical.WindowProc(WM_LBUTTONUP, 0, 0);
    // A press far from the thumb takes the pointer as the centre.
    vertical.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Pixel 5 is the top stop for the thumb's centre, so the press alone jumps to the maximum and
    // no offset is kept.
    EXPECT_EQ(vertical.GetPos(), 100);
    vertical.WindowProc(WM_LBUTTONUP, 0, 0);
}

TEST_F(BitmapSliderTest, DisabledIgnoresInputGreysChannelAndHidesThumb)
{
    const QImage thumb = SolidSliderImage(10, 8, qRgb(0, 0, 255));
    ASSERT_TRUE(slider->SetBitmapThumb(&thumb, nullptr, FALSE, 0, QPoint()));
    slider->SetPos(50);
    slider->SetCaption(u"Size");
    // Everything is set before the slider is disabled, so the key and the press that follow have a
    // position of 50 to disturb: End would give 100, and the press at 100 would give another value
    // too.
    slider->Enable(FALSE);
    slider->WindowProc(WM_KEYDOWN, VK_END, 1);
    slider->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
    EXPECT_EQ(slider->GetPos(), 50);
    const QImage shown = slider->Render();
    // The channel's green 100, red 200 and blue 50 are weighted to 58.7 + 59.8 + 5.7 = 124.2, and
    // the cast cuts this to 124. Rounding differently here would miss by one for other colours.
    const int grey = static_cast<int>(0.587 * 100 + 0.299 * 200 + 0.114 * 50);
    // The mask drops the alpha byte, so the comparison looks at red, green and blue alone.
    EXPECT_EQ(shown.pixel(55, 15) & 0xFFFFFF, qRgb(grey, grey, grey) & 0xFFFFFF); // thumb hidden
    EXPECT_EQ(shown.pixel(100, 15) & 0xFFFFFF, qRgb(grey, grey, grey) & 0xFFFFFF);
    slider->Enable(TRUE);
    // Row 4 is inside the 8 pixel high thumb, which is drawn from the top of the slider, and x 55
    // is its centre at position 50.
    EXPECT_EQ(slider->Render().pixel(55, 4) & 0xFFFFFF, 0x0000FFu); // the thumb is back
}

TEST_F(BitmapSliderTest, KeyColourPixelsLetTheChannelThrough)
{
    // The whole thumb has the key colour, taken from its pixel (0, 0), except for one pixel at (5,
    // 4). At position 0 the thumb starts at the left margin, so that pixel shows at x 5 + 5 = 10
    // and the channel is seen around it.
    QImage thumb = SolidSliderImage(10, 8, qRgb(255, 0, 255));
    thumb.setPixel(5, 4, qRgb(10, 20, 30));
    ASSERT_TRUE(slider->SetBitmapThumb(&thumb, nullptr, TRUE, kKeyColorFromPoint, QPoint(0, 0)));
    slider->SetPos(0);
    const QImage shown = slider->Render();
    EXPECT_EQ(shown.pixel(5, 1) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);
    EXPECT_EQ(shown.pixel(5 + 5, 4) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF); // the thumb starts at x 5
    // A key point outside the image cannot name a colour.
    EXPECT_FALSE(slider->SetBitmapThumb(&thumb, nullptr, TRUE, kKeyColorFromPoint, QPoint(40, 40)));
    // A failed load does not keep the thumb that was loaded before it.
    EXPECT_FALSE(slider->IsThumbLoaded());
}

TEST_F(BitmapSliderTest, ActiveChannelShowsLeftOfTheThumb)
{
    const QImage channel = SolidSliderImage(110, 20, qRgb(200, 200, 200));
    const QImage active = SolidSliderImage(110, 20, qRgb(0, 0, 200));
    ASSERT_TRUE(slider->SetBitmapChannel(&channel, &active, FALSE, 0, QPoint()));
    slider->SetPos(50);
    const QImage shown = slider->Render();
    // No thumb is loaded, so the two pictures meet at the pixel for position 50, which is 55.
    // Pixel 20 comes from the active picture and pixel 90 from the plain one.
    EXPECT_EQ(shown.pixel(20, 10) & 0xFFFFFF, 0x0000C8u);
    EXPECT_EQ(shown.pixel(90, 10) & 0xFFFFFF, 0xC8C8C8u);
}

TEST(BitmapSliderCacheNames, NamesNeverCollide)
{
    EXPECT_EQ(orquil::sliders::SliderCacheFileName(1234, 1, 0), "1234_1_000000.bmp");
    // Simply strung together, 1, 1, 11 and 11, 1, 1 would both read 1111. The separators and the
    // fixed width of the last part keep them apart.
    EXPECT_NE(orquil::sliders::SliderCacheFileName(1, 1, 11), orquil::sliders::SliderCacheFileName(11, 1, 1));
}

TEST(BitmapSliderCacheFiles, DamagedFilesAreRefused)
{
    // Seven pixels take 21 bytes, which a BMP row pads to 24. Reading back the last pixel of the
    // last row shows that writer and reader agree on this padding and on the order of the rows.
    const QImage image = SolidSliderImage(7, 3, qRgb(1, 2, 3));
    const QByteArray good = orquil::sliders::EncodeBmp24(image);
    ASSERT_TRUE(orquil::sliders::DecodeBmp24(good, QSize(7, 3)).has_value());
    EXPECT_EQ(orquil::sliders::DecodeBmp24(good, QSize(7, 3))->pixel(6, 2), image.pixel(6, 2));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    // One cut falls inside the headers and one takes a single byte off the pixels. A byte too many
    // is refused as well, so the length has to match exactly and not merely be enough.
    const QByteArray cases[] = {good.left(40), good.left(good.size() - 1), good + "x", wrongMagic, QByteArray()};
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(orquil::sliders::DecodeBmp24(bytes, QSize(7, 3)).has_value()) << bytes.size();
    // The caller's size is compared with the one in the file, so an intact picture with width and
    // height swapped is refused too.
    EXPECT_FALSE(orquil::sliders::DecodeBmp24(good, QSize(3, 7)).has_value()); // wrong size
}

TEST(BitmapSliderBundleImages, MalformedFilesDoNotRead)
{
    const QByteArray good = orquil::sliders::EncodeBmp24(SolidSliderImage(5, 4, qRgb(9, 8, 7)));
    EXPECT_EQ(orquil::sliders::DecodeSliderImage(good).size(), QSize(5, 4));
    QByteArray hugeWidth = good;
    // The width is a little-endian number at bytes 18 to 21, so byte 21 is its highest and 5
    // becomes 0x7F000005. A reader that multiplied this by 3 in 32 bits would overflow, so the
    // width has to be rejected before a row size is worked out from it.
    hugeWidth[21] = '\x7F'; // width near 2^31
    const QByteArray cases[] = {QByteArray(), QByteArray("BM"), good.left(30), QByteArray(200, 'x'), hugeWidth};
    for (const QByteArray& bytes : cases)
        EXPECT_TRUE(orquil::sliders::DecodeSliderImage(bytes).isNull()) << bytes.size();
}

class BitmapSliderDiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SliderApp();
        CDIBFactory::CreateInstance();
        ASSERT_TRUE(LoadEnglishBundle());
    }
    // Counts border filters made since the last reset. A filter is built when a picture is
    // bevelled and not when it comes from the disk cache, so this number tells the two paths
    // apart. The counter is shared by the whole program, which is why the test resets it before
    // each load.
    int BorderFiltersBuilt() { return orquil::imaging::GetBorderActivity().constructed; }
};

TEST_F(BitmapSliderDiskCacheTest, FirstLoadProcessesNextReadsCorruptRebuilds)
{
    // The edge and colour given here return in the file name below; the two have to be changed
    // together, or the test would watch the wrong file.
    const SliderCacheRequest request{1, 0x00FFFFFF};
    const std::filesystem::path file =
        orquil::sliders::SliderCacheFolder() / orquil::sliders::SliderCacheFileName(3602, 1, 0x00FFFFFF);
    orquil::imaging::ResetBorderActivity();
    {
        CBitmapSlider first;
        ASSERT_TRUE(first.SetBitmapChannel(3602, 0, FALSE, 0, 0, 0, &request));
        EXPECT_EQ(first.width(), 170);
    }
    // One filter for the one picture. This count holds only if the cache folder has no usable file
    // for this request when the test begins.
    EXPECT_EQ(BorderFiltersBuilt(), 1);
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto size = std::filesystem::file_size(file);

    orquil::imaging::ResetBorderActivity();
    {
        CBitmapSlider second;
        // The same picture serves as the plain and the active channel, and both must come from the
        // file, as a single filter built would show up below. A new slider is used so that nothing
        // kept in the first one can help.
        ASSERT_TRUE(second.SetBitmapChannel(3602, 3602, FALSE, 0, 0, 0, &request));
    }
    EXPECT_EQ(BorderFiltersBuilt(), 0);

    // Half a file fails the length check when decoded. The load still succeeds because the picture
    // is processed again, and the full size afterwards shows that the damaged file was replaced.
    std::filesystem::resize_file(file, size / 2);
    orquil::imaging::ResetBorderActivity();
    {
        CBitmapSlider third;
        ASSERT_TRUE(third.SetBitmapChannel(3602, 0, FALSE, 0, 0, 0, &request));
    }
    EXPECT_EQ(BorderFiltersBuilt(), 1);
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

TEST_F(BitmapSliderDiskCacheTest, MissingImagesLeaveThePartUnloaded)
{
    CBitmapSlider slider;
    EXPECT_TRUE(slider.SetBitmapChannel(3602, 3603, FALSE, 0, 0, 0));
    EXPECT_TRUE(slider.IsChannelLoaded());
    // A missing active picture fails the whole call, even though the plain one exists, and the
    // channel loaded just before is gone as well.
    EXPECT_FALSE(slider.SetBitmapChannel(3602, 1, FALSE, 0, 0, 0));
    EXPECT_FALSE(slider.IsChannelLoaded());
    EXPECT_FALSE(slider.SetBitmapThumb(1, 0, TRUE, kKeyColorFromPoint, 0, 0));
    EXPECT_TRUE(slider.SetBitmapThumb(3604, 3605, TRUE, kKeyColorFromPoint, 0, 0));
    EXPECT_EQ(slider.GetThumbSize(), QSize(11, 18));
    // An id of 0 asks for no picture. That counts as success, unlike the unknown id 1 above, and
    // takes away the loaded thumb.
    EXPECT_TRUE(slider.SetBitmapThumb(0, 0, FALSE, 0, 0, 0));
    EXPECT_FALSE(slider.IsThumbLoaded());
}

} // namespace

namespace {

TEST_F(BitmapSliderDiskCacheTest, BevelledEdgeDrawsTheBorderFrame)
{
    // The slider's picture sits inside a frame of the background colour with a bevel along its
    // edge; its middle keeps the picture.
    const QImage channel = SolidSliderImage(90, 30, qRgb(200, 100, 50));
    // The frame is drawn inside the picture's own area, so the result keeps the size of 90 by 30
    // and the slider's layout does not change.
    const QImage framed = orquil::sliders::ProcessBevelledEdge(channel, RGB(255, 255, 255));
    ASSERT_FALSE(framed.isNull());
    EXPECT_EQ(framed.size(), channel.size());
    EXPECT_EQ(QColor(framed.pixel(0, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(framed.pixel(89, 15)), QColor(255, 255, 255));
    const QColor middle(framed.pixel(45, 15));
    // The middle may drift by 2 per channel, which leaves room for rounding in the filter.
    EXPECT_NEAR(middle.red(), 200, 2);
    EXPECT_NEAR(middle.green(), 100, 2);
    EXPECT_NEAR(middle.blue(), 50, 2);
    // Three rows from the top the bevel is being drawn, so the colour must be neither the
    // background nor the untouched picture.
    const QColor rim(framed.pixel(45, 3));
    EXPECT_NE(rim, QColor(255, 255, 255));
    EXPECT_NE(rim, middle);
}

} // namespace
