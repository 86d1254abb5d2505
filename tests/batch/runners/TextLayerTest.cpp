// The text layer of the text overlay and the two overlay runners over small pictures in memory,
// drawn with a pinned font.

#include "batch/runners/TextLayer.h"
#include "batch/runners/CBatchFilterOverlay.h"
#include "batch/settings/BatchProfile.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how text and picture overlays are measured, placed and drawn. The text tests either fill
// a layer description from settings and pass it to the measuring, rendering, effect and bevel
// functions, or run the whole chain through the runner's Apply. The pictures are mostly of one
// plain colour, so Changed can count the pixels an overlay touched and give their bounding box.
// The watermark tests derive from the text fixture and share its set-up and helpers. The face name
// is fixed here so that the text tests ask for the same font.
constexpr const char16_t* kFace = u"DejaVu Sans";

class TextLayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application is made sure of before the factory is created and before any test draws
        // text.
        orquil::test::EnsureApplication();
        CDIBFactory::CreateInstance();
    }

    /// A 24-bit picture of one colour.
    static CDIBPtr Plain(int width, int height, BYTE blue, BYTE green, BYTE red)
    {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = blue;
                row[3 * x + 1] = green;
                row[3 * x + 2] = red;
            }
        }
        return dib;
    }

    static COLORREF PixelAt(const CDIBPtr& dib, int x, int y)
    {
        BYTE bgr[3] = {};
        dib->GetPixel(bgr, x, y);
        // Red belongs in the lowest byte of a COLORREF, so pure red reads as 0x0000FF and pure
        // blue as 0xFF0000.
        return static_cast<COLORREF>(bgr[2] | (bgr[1] << 8) | (bgr[0] << 16));
    }

    /// Pixels of the picture that differ from colour, with their bounding box (y from the top).
    static int Changed(const CDIBPtr& dib, COLORREF colour, RECT* bounds = nullptr)
    {
        int count = 0;
        // The box starts inside out, so the first differing pixel sets all four edges. If no pixel
        // differs it stays that way, with right and bottom at -1, so check the count before using
        // it.
        RECT box{dib->GetWidth(), dib->GetHeight(), -1, -1};
        for (int y = 0; y < dib->GetHeight(); ++y)
            for (int x = 0; x < dib->GetWidth(); ++x)
                if (PixelAt(dib, x, y) != colour) {
                    ++count;
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // Right and bottom lie one past the last pixel, as is usual for a RECT: a
                    // single pixel at (35, 17) gives 35, 17, 36, 18.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        if (bounds != nullptr)
            *bounds = box;
        return count;
    }

    static void Prepare(CBatchTextOverlay& settings, const char16_t* text)
    {
        settings.Text.value = text;
        settings.Text.Font.facename = kFace;
        settings.Text.Font.sizeType = CBatchFont::PIXELS;
        settings.Text.Font.size = 20;
        settings.Text.Font.opacity = 100;
        // The shadow is switched off so that only the letters, or whatever a test turns on itself,
        // change pixels.
        settings.TextEffects.Shadow.enabled = 0;
    }

    static BatchApplyContext Context(SIZE reference)
    {
        BatchApplyContext context;
        // The reference is the size the settings are meant for. It may be larger than the picture
        // handed to Apply, which is then treated as a reduced one.
        context.reference = reference;
        return context;
    }
};

TEST_F(TextLayerTest, RelativeFontSizeFollowsTheReferenceDiagonal)
{
    CBatchTextOverlay settings;
    Prepare(settings, u"A");
    settings.Text.Font.sizeType = CBatchFont::RELATIVE_SIZE;
    struct Case {
        int size;
        SIZE reference;
        int height;
    };
    // 3000 x 2000 has the diagonal 3606; 50 x 3606 / 1024 = 176.
    const Case cases[] = {{50, {3000, 2000}, 176}, {100, {3000, 2000}, 352}, {1, {10, 10}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        settings.Text.Font.size = c.size;
        TextLayerDesc desc;
        InitTextLayerDesc(desc);
        // Reference and picture size are the same here, so no reduction mixes into the font
        // height.
        FillTextLayerDesc(settings, desc, c.reference, c.reference, {}, nullptr);
        // In the last case the diagonal is about 14 and 1 x 14 / 1024 falls below one pixel; the
        // height is then held at 1 and never becomes 0.
        EXPECT_EQ(desc.fontHeight, c.height);
    }
}

TEST_F(TextLayerTest, AFontSizeInPixelsScalesWithAReducedPicture)
{
    CBatchTextOverlay settings;
    Prepare(settings, u"A");
    settings.Text.Font.size = 40;
    settings.Text.marginLeft = 5; // tenths of the font height
    TextLayerDesc desc;
    // The picture is a quarter of its reference, 250 against 1000, so 40 pixels become 10.
    FillTextLayerDesc(settings, desc, SIZE{1000, 500}, SIZE{250, 125}, {}, nullptr);
    EXPECT_EQ(desc.fontHeight, 10);
    // The margin is not scaled itself: being tenths of the font height, it already shrinks along
    // with the font, and scaling it too would reduce it twice.
    EXPECT_EQ(desc.marginLeft, 5);
}

TEST_F(TextLayerTest, BoxEdgesFollowTheirOptions)
{
    CBatchTextOverlay settings;
    Prepare(settings, u"Hello");
    CBatchTextOverlayText& t = settings.Text;
    struct Case {
        // As the cases show, 2 and 3 count pixels from the left and right edge, 4 and 5 percent
        // from the left and right. 6 to 9 do the same for top and bottom. Either horizontal edge
        // may use any of the horizontal options.
        int leftOption, leftValue, rightOption, rightValue, topOption, topValue, bottomOption, bottomValue;
        RECT expected;
    };
    // In a 200 x 100 picture the first case gives right = 200 - 10 = 190 and bottom = 100 - 5 =
    // 95. In the second, 10 percent of 200 is 20 and 20 percent of 100 is 20. In the third, right
    // would be 20, before left at 150, so it becomes 151, and bottom becomes 11.
    const Case cases[] = {
        {2, 10, 3, 10, 6, 5, 7, 5, {10, 5, 190, 95}},
        {4, 10, 5, 10, 8, 20, 9, 20, {20, 20, 180, 80}},
        // An edge before its opposite one is put one pixel past it.
        {2, 150, 2, 20, 6, 10, 6, 5, {150, 10, 151, 11}},
    };
    for (const Case& c : cases) {
        t.leftOffset = c.leftOption;
        t.leftValue = c.leftValue;
        t.rightOffset = c.rightOption;
        t.rightValue = c.rightValue;
        t.topOffset = c.topOption;
        t.topValue = c.topValue;
        t.bottomOffset = c.bottomOption;
        t.bottomValue = c.bottomValue;
        // No case uses the automatic option 1, so the text need not be measured and a description
        // left at its defaults will do.
        TextLayerDesc desc;
        const RECT r = ComputeTextBoxRect(t, desc, SIZE{200, 100});
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(TextLayerTest, AllAutomaticEdgesCentreTheTextWithItsMargins)
{
    CBatchTextOverlay settings;
    Prepare(settings, u"Hi");
    CBatchTextOverlayText& t = settings.Text;
    // Option 1 leaves an edge to the text: with all four automatic, the box takes the measured
    // size and sits in the middle.
    t.leftOffset = t.rightOffset = t.topOffset = t.bottomOffset = 1;
    TextLayerDesc desc;
    desc.faceName = kFace;
    desc.fontHeight = 20;
    desc.text = u"Hi";
    desc.marginLeft = desc.marginRight = 4;
    desc.marginTop = desc.marginBottom = 2;
    const SIZE needed = MeasureTextBox(SIZE{400, 200}, desc);
    // The exact size depends on the font, so the checks only demand more than the two margins
    // together, 4 + 4 across and 2 + 2 down.
    EXPECT_GT(needed.cx, 8);
    EXPECT_GT(needed.cy, 4);
    const RECT r = ComputeTextBoxRect(t, desc, SIZE{400, 200});
    EXPECT_EQ(r.right - r.left, needed.cx);
    EXPECT_EQ(r.bottom - r.top, needed.cy);
    // Half the width is taken off the centre in whole numbers. With a width of 31 the left edge
    // would be 200 - 15 = 185 and the right one 216, so an odd pixel goes to the right.
    EXPECT_EQ(r.left, 200 - needed.cx / 2);
    EXPECT_EQ(r.top, 100 - needed.cy / 2);
}

TEST_F(TextLayerTest, TextIsDrawnInsideItsBoxOnly)
{
    CBatchTextOverlay settings;
    Prepare(settings, u"W");
    CBatchTextOverlayText& t = settings.Text;
    t.leftOffset = 2;
    t.leftValue = 10;
    // The right edge uses option 2 as well, so 60 counts from the left of the picture and the box
    // is 10, 10, 60, 40.
    t.rightOffset = 2;
    t.rightValue = 60;
    t.topOffset = 6;
    t.topValue = 10;
    t.bottomOffset = 6;
    t.bottomValue = 40;
    t.Font.red = 255;
    t.Font.green = 0;
    t.Font.blue = 0;
    const CDIBPtr input = Plain(100, 60, 0, 0, 0);
    CBatchFilterTextOverlay runner;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{100, 60}), &settings), 1);
    ASSERT_TRUE(output.IsValid());
    RECT bounds{};
    // The number of pixels in a letter varies with how its edges are smoothed, so a low minimum
    // stands in for an exact count. It also makes sure that bounds holds a real box.
    EXPECT_GT(Changed(output, 0, &bounds), 20);
    EXPECT_GE(bounds.left, 10);
    EXPECT_GE(bounds.top, 10);
    EXPECT_LE(bounds.right, 60);
    EXPECT_LE(bounds.bottom, 40);
    // The letters take the text colour: some pixel is pure red.
    bool red = false;
    // Smoothed edge pixels mix red with the black ground, so the search goes on until it meets one
    // pixel in the full text colour.
    for (int y = bounds.top; y < bounds.bottom && !red; ++y)
        for (int x = bounds.left; x < bounds.right && !red; ++x)
            red = PixelAt(output, x, y) == 0x0000FFu;
    EXPECT_TRUE(red);
    // The input is left as it was.
    EXPECT_EQ(Changed(input, 0), 0);
}

TEST_F(TextLayerTest, AFilledBoxCoversItsRectangleAndHalfOpacityMixes)
{
    CBatchTextOverlay settings;
    // With no text the fill is the only thing drawn, which makes an exact pixel count possible.
    Prepare(settings, u"");
    CBatchTextOverlayText& t = settings.Text;
    t.leftOffset = 2;
    t.leftValue = 20;
    t.rightOffset = 2;
    t.rightValue = 50;
    t.topOffset = 6;
    t.topValue = 10;
    t.bottomOffset = 6;
    t.bottomValue = 30;
    t.fillEnabled = 1;
    t.fillOpacity = 100;
    t.fillRed = 0;
    t.fillGreen = 0;
    t.fillBlue = 255;
    const CDIBPtr input = Plain(80, 40, 0, 0, 0);
    CBatchFilterTextOverlay runner;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{80, 40}), &settings), 1);
    RECT bounds{};
    // The box runs from 20 to 50 and from 10 to 30, so exactly 600 pixels change. One more or less
    // would mean an edge is off by one.
    EXPECT_EQ(Changed(output, 0, &bounds), 30 * 20);
    EXPECT_EQ(bounds.left, 20);
    EXPECT_EQ(bounds.top, 10);
    EXPECT_EQ(PixelAt(output, 25, 15), 0xFF0000u);

    t.fillOpacity = 50;
    // The slot still holds the opaque result. The new one must start from the black input, because
    // mixing onto the old blue would leave 255 instead of about half of it.
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{80, 40}), &settings), 1);
    const COLORREF mixed = PixelAt(output, 25, 15);
    // Blue sits in the third byte. Half of 255 over black is about 127, and the tolerance allows
    // for rounding of the opacity.
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 3);
}

TEST_F(TextLayerTest, AShadowFallsBesideTheText)
{
    CBatchTextOverlay settings;
    Prepare(settings, u"I");
    CBatchTextOverlayText& t = settings.Text;
    t.leftOffset = 2;
    t.leftValue = 10;
    t.rightOffset = 2;
    t.rightValue = 70;
    t.topOffset = 6;
    t.topValue = 10;
    t.bottomOffset = 6;
    t.bottomValue = 50;
    t.Font.size = 30;
    const CDIBPtr input = Plain(100, 80, 200, 200, 200);
    CBatchFilterTextOverlay runner;
    CDIBPtr plain, shadowed;
    // The picture without a shadow serves as the baseline, made from the same settings and input,
    // so the shadow accounts for the difference between the two.
    ASSERT_EQ(runner.Apply(input, plain, Context(SIZE{100, 80}), &settings), 1);
    settings.TextEffects.Shadow.enabled = 1;
    settings.TextEffects.Shadow.distance = 20;
    settings.TextEffects.Shadow.angle = 0; // to the right
    settings.TextEffects.Shadow.blur = 1;
    settings.TextEffects.Shadow.opacity = 100;
    ASSERT_EQ(runner.Apply(input, shadowed, Context(SIZE{100, 80}), &settings), 1);
    // The lowest byte, red, is enough to compare on a grey ground of 200. A pixel must be more
    // than 40 darker to count, so the faint outer rim of the blur is left out.
    int darker = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if ((PixelAt(shadowed, x, y) & 0xFF) + 40 < (PixelAt(plain, x, y) & 0xFF))
                ++darker;
    EXPECT_GT(darker, 10);
}

TEST_F(TextLayerTest, TurnedTextRunsVerticallyWhateverTheAngle)
{
    TextLayerDesc desc;
    desc.faceName = kFace;
    desc.fontHeight = 16;
    desc.text = u"Abc";
    desc.box = RECT{0, 0, 30, 60};
    desc.angle = 30.0;
    const CDIBPtr thirty = RenderTextImage(true, desc);
    desc.angle = 90.0;
    const CDIBPtr ninety = RenderTextImage(true, desc);
    ASSERT_TRUE(thirty.IsValid());
    ASSERT_TRUE(ninety.IsValid());
    EXPECT_EQ(thirty->GetWidth(), 30);
    EXPECT_EQ(thirty->GetHeight(), 60);
    // Equal bytes for 30 and 90 degrees show that the angle only chooses between flat and vertical
    // text; it does not tilt the letters by its amount.
    EXPECT_EQ(std::memcmp(thirty->GetBits(), ninety->GetBits(), thirty->GetImageSize()), 0);
    desc.angle = 0.0;
    const CDIBPtr flat = RenderTextImage(true, desc);
    ASSERT_TRUE(flat.IsValid());
    // This comparison gives the one above its weight: if the angle were ignored, or nothing drawn,
    // all three images would be equal.
    EXPECT_NE(std::memcmp(flat->GetBits(), ninety->GetBits(), flat->GetImageSize()), 0);
    // An empty box draws nothing.
    desc.box = RECT{5, 5, 5, 30};
    // Left and right are both 5, so the box has no width although it is 25 high, and the result is
    // an empty pointer instead of a picture of size zero.
    EXPECT_FALSE(RenderTextImage(true, desc).IsValid());
}

TEST_F(TextLayerTest, AMovedBoxOfTheSameSizeIsNotDrawnAgain)
{
    TextLayerDesc desc;
    desc.faceName = kFace;
    desc.fontHeight = 14;
    desc.text = u"Move";
    desc.box = RECT{0, 0, 60, 30};
    // The bevel is turned on so that there is a blur to count; without it the second counter would
    // prove nothing.
    desc.textBevel.enabled = 1;
    desc.textBevel.width = 2;
    TextLayerRenderer renderer;
    ASSERT_TRUE(renderer.RenderText(desc, true, false).IsValid());
    ASSERT_TRUE(renderer.RenderText(desc, false, false).IsValid());
    // The counters are taken after both kinds of call have run once, so any later rise means work
    // was repeated.
    const int renders = renderer.GetRenderCount();
    const int blurs = renderer.GetBevelBlurCount();
    // The box is still 60 x 30, since 100 - 40 = 60 and 50 - 20 = 30; only its position has
    // changed, and position must not count as a reason to draw again.
    desc.box = RECT{40, 20, 100, 50};
    ASSERT_TRUE(renderer.RenderText(desc, true, false).IsValid());
    ASSERT_TRUE(renderer.RenderText(desc, false, false).IsValid());
    EXPECT_EQ(renderer.GetRenderCount(), renders);
    EXPECT_EQ(renderer.GetBevelBlurCount(), blurs);
    // New text must invalidate what is kept even though the box size is unchanged, or the old word
    // would be stamped.
    desc.text = u"Moved";
    ASSERT_TRUE(renderer.RenderText(desc, true, false).IsValid());
    EXPECT_GT(renderer.GetRenderCount(), renders);
    ASSERT_TRUE(renderer.RenderText(desc, false, false).IsValid());
    // The blur counter is read only after both calls have been repeated with the new text.
    EXPECT_GT(renderer.GetBevelBlurCount(), blurs);
}

TEST_F(TextLayerTest, EveryEffectKindKeepsTheSizeAndAnUnknownOneGivesNothing)
{
    const CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(40, 30);
    // The mask is cleared over its whole image size, row padding included, before a block of 20 x
    // 10 is set in its middle.
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    for (int y = 10; y < 20; ++y)
        std::memset(mask->GetScanLine(y) + 10, 255, 20);
    // The loop relies on the option values being consecutive from DAUBER to WEAVE, so an option
    // added between them is covered without a change here.
    for (int option = CBatchOverlayEffects::DAUBER; option <= CBatchOverlayEffects::WEAVE; ++option) {
        SCOPED_TRACE(option);
        CBatchTextOverlay overlay;
        Prepare(overlay, u"x");
        overlay.TextEffects.Effects.enabled = 1;
        overlay.TextEffects.Effects.option = option;
        TextLayerDesc desc;
        FillTextLayerDesc(overlay, desc, SIZE{40, 30}, SIZE{40, 30}, {}, nullptr);
        // The description counts kinds one lower than the settings count options, so a change in
        // either numbering shows up here.
        EXPECT_EQ(desc.textEffect.kind, option - 1);
        const CDIBPtr result = ApplyOverlayEffect(mask, desc.textEffect, 0x00FFFFFF);
        ASSERT_TRUE(result.IsValid());
        EXPECT_EQ(result->GetWidth(), 40);
        EXPECT_EQ(result->GetHeight(), 30);
        EXPECT_EQ(result->GetBitCount(), 8) << "a grey input gives a grey result";
    }
    TextLayerEffect unknown;
    unknown.kind = -1;
    // An unknown kind yields an empty pointer, not an unchanged copy of the mask, so callers have
    // to check before they use the result.
    EXPECT_FALSE(ApplyOverlayEffect(mask, unknown, 0).IsValid());
}

TEST_F(TextLayerTest, ABevelShadesTheColourImage)
{
    // Mid grey leaves room both to lighten and to darken, so either side of the bevel can show.
    const CDIBPtr colour = Plain(40, 30, 128, 128, 128);
    const CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(40, 30);
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    // The raised block spans rows 8 to 21 and columns 8 to 31. That leaves 8 pixels free on each
    // side, well beyond the bevel width of 3.
    for (int y = 8; y < 22; ++y)
        std::memset(mask->GetScanLine(y) + 8, 255, 24);
    TextLayerBevel bevel;
    bevel.enabled = 1;
    bevel.width = 3;
    bevel.angle = 315;
    CDIBPtr cache;
    // The shading is written into the colour picture itself, so a caller that needs the unshaded
    // one must copy it first. The cache goes in empty and comes back filled.
    ASSERT_TRUE(ApplyOverlayBevel(colour, mask, bevel, cache));
    EXPECT_TRUE(cache.IsValid());
    EXPECT_GT(Changed(colour, 0x808080), 0);
}

// The watermark.

class ImageOverlayRunnerTest : public TextLayerTest {
protected:
    // This hides the Prepare of the base fixture, so tests of this class reach only the watermark
    // form by that name. Misc.Width and Misc.Height give the stamped size, which a test may set
    // apart from the size of the picture.
    static void Prepare(CBatchImageOverlay& settings, int width, int height)
    {
        settings.Image.SetImage(Plain(width, height, 0, 0, 255));
        settings.Image.ApplyAlphaChannel = 0;
        settings.Misc.Width = width;
        settings.Misc.Height = height;
        settings.Misc.Opacity = 100;
        settings.Misc.BlendingMode = 0;
    }
    /// Paints the columns x0 to x1 - 1 of the rows y0 to y1 - 1 in that colour.
    static void Fill(const CDIBPtr& dib, int x0, int y0, int x1, int y1, BYTE blue, BYTE green, BYTE red)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Rows are memory rows, counted from the bottom, and a pixel is taken to be 3
                // bytes. The callers fill either the full height or a centred square, so the
                // direction makes no difference to them.
                BYTE* pixel = dib->GetScanLine(y) + 3 * x;
                pixel[0] = blue;
                pixel[1] = green;
                pixel[2] = red;
            }
    }
    /// Left and top edges at those pixels of the reference.
    static void PlaceAt(CBatchImageOverlay& settings, int left, int top)
    {
        // Options 2 and 6 are the plain pixel distances from left and top, the same numbers as for
        // the text box.
        settings.Misc.HorizontalOption = 2;
        settings.Misc.HorizontalValue = left;
        settings.Misc.VerticalOption = 6;
        settings.Misc.VerticalValue = top;
    }
};

TEST_F(ImageOverlayRunnerTest, PlacementFollowsTheOptions)
{
    struct Case {
        int hOption, hValue, vOption, vValue;
        RECT expected;
    };
    // The mark is 20 x 10 in 100 x 50. Centred, its left is (100 - 20) / 2 = 40. From the right or
    // bottom, the distance is measured to the mark's far edge: 10 percent of 100 puts right at 90
    // and left at 70, and 10 percent of 50 puts bottom at 45.
    const Case cases[] = {
        {1, 0, 1, 0, {40, 20, 60, 30}},   // centred
        {2, 5, 6, 3, {5, 3, 25, 13}},     // pixels from left and top
        {3, 0, 7, 0, {80, 40, 100, 50}},  // pixels from right and bottom, 0: on the edges
        {4, 10, 8, 10, {10, 5, 30, 15}},  // percent from left and top
        {5, 10, 9, 10, {70, 35, 90, 45}}, // percent from right and bottom
    };
    for (const Case& c : cases) {
        CBatchImageOverlay settings;
        Prepare(settings, 20, 10);
        settings.Misc.HorizontalOption = c.hOption;
        settings.Misc.HorizontalValue = c.hValue;
        settings.Misc.VerticalOption = c.vOption;
        settings.Misc.VerticalValue = c.vValue;
        // Placement comes first and the correction second, as the latter works on a finished
        // rectangle. Here each mark already fits, so the correction must leave it untouched.
        const RECT r = KeepOverlayInside(PlaceImageOverlay(settings, SIZE{20, 10}, SIZE{100, 50}), SIZE{100, 50});
        EXPECT_EQ(r.left, c.expected.left) << c.hOption;
        EXPECT_EQ(r.top, c.expected.top) << c.vOption;
        EXPECT_EQ(r.right, c.expected.right) << c.hOption;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.vOption;
    }
}

TEST_F(ImageOverlayRunnerTest, StampsTheWatermarkAtItsPlace)
{
    CBatchImageOverlay settings;
    Prepare(settings, 10, 6);
    settings.Misc.HorizontalOption = 3; // pixels from right
    settings.Misc.HorizontalValue = 0;
    settings.Misc.VerticalOption = 7; // pixels from bottom
    settings.Misc.VerticalValue = 0;
    const CDIBPtr input = Plain(40, 20, 0, 0, 0);
    CBatchFilterImageOverlay runner;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{40, 20}), &settings), 1);
    ASSERT_TRUE(output.IsValid());
    RECT bounds{};
    // All 10 x 6 = 60 pixels of the mark lie inside the picture; a mark pushed over the edge would
    // lose some and lower the count.
    EXPECT_EQ(Changed(output, 0, &bounds), 60);
    EXPECT_EQ(bounds.left, 30);
    EXPECT_EQ(bounds.top, 14);
    EXPECT_EQ(bounds.right, 40);
    EXPECT_EQ(bounds.bottom, 20);
    EXPECT_EQ(PixelAt(output, 35, 17), 0x0000FFu);
}

TEST_F(ImageOverlayRunnerTest, AWatermarkLargerThanThePictureStartsAtZeroUnshrunk)
{
    CBatchImageOverlay settings;
    Prepare(settings, 60, 30);
    PlaceAt(settings, 10, 10);
    // The mark is wider and higher than the picture, so no position would fit it. The asked offset
    // of 10 gives way to 0 while the size stays 60 x 30.
    const RECT r = KeepOverlayInside(PlaceImageOverlay(settings, SIZE{60, 30}, SIZE{40, 20}), SIZE{40, 20});
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 30);
    CBatchFilterImageOverlay runner;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(Plain(40, 20, 0, 0, 0), output, Context(SIZE{40, 20}), &settings), 1);
    // Here Changed counts pixels that are not red, so 0 means full cover; the part of the mark
    // beyond the picture is simply cut off.
    EXPECT_EQ(Changed(output, 0x0000FF), 0) << "the whole picture is covered";
}

TEST_F(ImageOverlayRunnerTest, TheTransparentColourAndAReducedPreviewAreHonoured)
{
    CBatchImageOverlay settings;
    Prepare(settings, 20, 10);
    // The watermark's left half is the transparent colour.
    CDIBPtr picture = Plain(20, 10, 0, 0, 255);
    // The green half replaces the red in columns 0 to 9 over the full height, so exactly half of
    // the mark is to be left out.
    Fill(picture, 0, 0, 10, 10, 0, 255, 0);
    settings.Image.SetImage(picture);
    settings.Image.ApplyTransparency = 1;
    settings.Image.red = 0;
    settings.Image.green = 255;
    settings.Image.blue = 0;
    PlaceAt(settings, 0, 0);
    CBatchFilterImageOverlay runner;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(Plain(100, 50, 0, 0, 0), output, Context(SIZE{100, 50}), &settings), 1);
    RECT bounds{};
    // Only the red half is stamped, 10 x 10 pixels from column 10 on; the green half leaves the
    // black ground as it was.
    EXPECT_EQ(Changed(output, 0, &bounds), 10 * 10);
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.right, 20);

    // Placed in a 200 x 100 reference, drawn on a picture of half that size.
    settings.Image.ApplyTransparency = 0;
    // The mark of 20 x 10 is halved with the picture to 10 x 5. Transparency is off by now, so its
    // green half is stamped too and all 50 pixels change.
    ASSERT_EQ(runner.Apply(Plain(100, 50, 0, 0, 0), output, Context(SIZE{200, 100}), &settings), 1);
    EXPECT_EQ(Changed(output, 0, &bounds), 10 * 5);
    EXPECT_EQ(bounds.right, 10);
    EXPECT_EQ(bounds.bottom, 5);
}

// A white-backed red mark stamped twice its size with white made transparent: the white is cut
// before the mark is scaled, so no pale fringe of scaled white stays around the red on the black
// picture (green never shows above half of what a blend of red and black can give).
TEST_F(ImageOverlayRunnerTest, AnEnlargedMarkLeavesNoFringeOfItsTransparentColour)
{
    CBatchImageOverlay settings;
    // The stamped size is 48 x 48 while the picture set below is 24 x 24, which forces an
    // enlargement by two.
    Prepare(settings, 48, 48);
    CDIBPtr picture = Plain(24, 24, 255, 255, 255);
    Fill(picture, 6, 6, 18, 18, 0, 0, 255);
    settings.Image.SetImage(picture);
    settings.Image.ApplyTransparency = 1;
    settings.Image.red = settings.Image.green = settings.Image.blue = 255;
    PlaceAt(settings, 0, 0);
    CBatchFilterImageOverlay runner;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(Plain(100, 100, 0, 0, 0), output, Context(SIZE{100, 100}), &settings), 1);
    ASSERT_TRUE(output.IsValid());
    int pale = 0, red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const BYTE* pixel = output->GetScanLine(y) + 3 * x;
            // A blend of red and black has no green at all, so a green value above 100 can only
            // come from the white backing. The comparison adds 1 or 0 to the count.
            pale += pixel[1] > 100;
            red += pixel[2] == 255 && pixel[1] == 0;
        }
    EXPECT_EQ(pale, 0);
    // The red square of 12 x 12 grows to 24 x 24 = 576 pixels; asking for more than 300 leaves
    // room for edges softened by the scaling.
    EXPECT_GT(red, 300) << "the mark itself is stamped";
}

TEST_F(ImageOverlayRunnerTest, WithoutALoadedPictureThereIsNoOutput)
{
    CBatchImageOverlay settings;
    settings.Image.SetImage(CDIBPtr());
    CBatchFilterImageOverlay runner;
    CDIBPtr output;
    // A missing watermark still returns 1 but leaves the slot empty, so the return value alone
    // does not tell a caller that there is a picture to use.
    EXPECT_EQ(runner.Apply(Plain(10, 10, 0, 0, 0), output, Context(SIZE{10, 10}), &settings), 1);
    EXPECT_FALSE(output.IsValid());
    // An empty input, in contrast, is refused with 0, even though the watermark is missing here as
    // well.
    EXPECT_EQ(runner.Apply(CDIBPtr(), output, Context(SIZE{10, 10}), &settings), 0);
}

} // namespace
