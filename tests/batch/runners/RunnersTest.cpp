// The batch engine's runners over small pictures made in memory.

#include "batch/runners/CBatchBaseFilter.h"
#include "batch/settings/BatchProfile.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <cstring>

namespace {

// Runs the batch runners over small generated pictures and checks sizes, pixels and return codes.
// The suite set-up creates the picture factory first, because Picture and several tests acquire
// it. A test then fills a settings object, wraps the reference size with Context and hands Apply
// an input and an output slot, where 1 means done and 0 refused. Results are read through PixelAt,
// which counts rows from the top, or through GetScanLine, which counts them from the bottom. The
// last test also checks that a runner used twice carries nothing over between pictures.
class BatchRunnersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CDIBFactory::CreateInstance();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }

    /// A 24-bit picture whose left column is red and everything else grey.
    static CDIBPtr Picture(int width, int height)
    {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < width; ++x) {
                // The mark depends on x alone, so it looks the same whether rows are counted from
                // the top or the bottom.
                const bool marked = x == 0;
                row[3 * x] = marked ? 0 : 128;
                row[3 * x + 1] = marked ? 0 : 128;
                row[3 * x + 2] = marked ? 255 : 128;
            }
        }
        return dib;
    }

    static BatchApplyContext Context(SIZE reference)
    {
        BatchApplyContext context;
        // Only the reference is set here; a test that wants a size limit sets maximum itself.
        context.reference = reference;
        return context;
    }

    static COLORREF PixelAt(const CDIBPtr& dib, int x, int y)
    {
        BYTE bgr[3] = {};
        dib->GetPixel(bgr, x, y);
        // GetPixel fills blue, green, red, while a COLORREF keeps red in its lowest byte: the
        // bytes 0, 0, 255 become 0x0000FF.
        return static_cast<COLORREF>(bgr[2] | (bgr[1] << 8) | (bgr[0] << 16));
    }
};

TEST_F(BatchRunnersTest, RightAnglesWithinAHundredthTurnLosslessly)
{
    struct Case {
        double angle;
        bool rightAngle;
    };
    // 89.995 leaves c = 270.005, within 0.01 above a multiple of 90; 90.005 leaves 269.995.
    const Case cases[] = {{89.995, true}, {90.005, false}, {90.0, true}, {180.0, true}, {45.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // The turn is tested as its complement to 360, and fmod brings a complement of 360 back to
        // 0. 180 stays 180 and passes, while 45 gives 315, which is no multiple of 90.
        EXPECT_EQ(IsRightAngle(std::fmod(360.0 - c.angle, 360.0)), c.rightAngle);
    }
    CBatchProRotate settings;
    settings.Option = CBatchProRotate::CUSTOM_ANGLE;
    settings.Angle = 89.995;
    // With cropping off, the output keeps the full box of the turned picture, so 6 x 4 must come
    // out as exactly 4 x 6.
    settings.AutomaticCropping = 0;
    CBatchFilterRotate runner;
    const CDIBPtr input = Picture(6, 4);
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{6, 4}), &settings), 1);
    EXPECT_EQ(output->GetWidth(), 4);
    EXPECT_EQ(output->GetHeight(), 6);
    // A quarter turn clockwise puts the red left column on the top row, untouched.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PixelAt(output, x, 0), 0x0000FFu) << x;

    // The same runner and settings now take the other path by the angle alone. Only the size is
    // compared, since a free turn blends neighbouring pixels.
    settings.Angle = 90.005;
    CDIBPtr free;
    ASSERT_EQ(runner.Apply(input, free, Context(SIZE{6, 4}), &settings), 1);
    // The free turn's box is the bounding size of the turned picture.
    const SIZE box = RotatedBoundingSize(SIZE{6, 4}, std::fmod(360.0 - 90.005, 360.0));
    EXPECT_EQ(free->GetWidth(), box.cx);
    EXPECT_EQ(free->GetHeight(), box.cy);
}

TEST_F(BatchRunnersTest, NoRotationCopiesWhileTheSizeStillTurns)
{
    CBatchProRotate settings;
    settings.Option = CBatchProRotate::NO_ROTATION;
    // The angle is deliberately not 0: Apply must go by Option and ignore it, while GetOutputSize
    // below still answers for 90 degrees.
    settings.Angle = 90.0;
    settings.AutomaticCropping = 0;
    CBatchFilterRotate runner;
    const CDIBPtr input = Picture(6, 4);
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{6, 4}), &settings), 1);
    EXPECT_EQ(output->GetWidth(), 6);
    // The copy is a picture of its own, not a second pointer to the input, so writing to one
    // cannot alter the other.
    EXPECT_NE(output.Get(), input.Get());
    // With this option the prediction, 4 x 6, differs from the 6 x 4 that Apply delivers, so it
    // cannot stand in for the size of the result.
    const SIZE predicted = runner.GetOutputSize(SIZE{6, 4}, &settings);
    EXPECT_EQ(predicted.cx, 4);
    EXPECT_EQ(predicted.cy, 6);
}

TEST_F(BatchRunnersTest, AutoCropKeepsAnInnerRectangleOfTheTurnedPicture)
{
    const SIZE source{300, 200};
    // The box width is 300 cos 10 + 200 sin 10, about 330, and the height 300 sin 10 + 200 cos 10,
    // about 249, so both sides grow.
    const SIZE bounding = RotatedBoundingSize(source, 10.0);
    EXPECT_GT(bounding.cx, 300);
    EXPECT_GT(bounding.cy, 200);
    const RECT rect = AutoCropRectangle(source, bounding, 10.0);
    EXPECT_GE(rect.left, 0);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.right, bounding.cx);
    EXPECT_LE(rect.bottom, bounding.cy);
    // A rectangle without empty corners has to be smaller than the source on both sides. The lower
    // bound of 200 on its width keeps a uselessly small rectangle from passing.
    EXPECT_LT(rect.right - rect.left, 300);
    EXPECT_LT(rect.bottom - rect.top, 200);
    EXPECT_GT(rect.right - rect.left, 200);
    // A right angle leaves the whole rotated picture.
    const RECT whole = AutoCropRectangle(source, SIZE{200, 300}, 90.0);
    EXPECT_EQ(whole.right - whole.left, 200);
    EXPECT_EQ(whole.bottom - whole.top, 300);
}

/// A resize into 60 x 60 that keeps the aspect with blue bars.
CBatchProResize BlueBarsTo60x60()
{
    CBatchProResize settings;
    settings.type = CBatchProResize::PIXEL_DIMENSIONS;
    settings.pixelWidth = 60;
    settings.pixelHeight = 60;
    settings.fit = CBatchProResize::WIDTH_AND_HEIGHT;
    settings.aspectHandling = CBatchProResize::ADD_BARS;
    // Scaling is allowed both ways, so a source larger or smaller than the target is still fitted
    // to it.
    settings.reduceEnlarge = CBatchProResize::REDUCE_OR_ENLARGE;
    settings.SetBarColor(RGB(0, 0, 255));
    return settings;
}

TEST_F(BatchRunnersTest, ResizeWithBarsCentresThePicture)
{
    // The gap is halved with one added first, so an odd gap rounds up: 200 gives 201 / 2 = 100,
    // and 199 gives 200 / 2 = 100 where plain halving would give 99.
    EXPECT_EQ(BarsOffset(SIZE{600, 600}, SIZE{600, 400}).y, 100);
    EXPECT_EQ(BarsOffset(SIZE{600, 600}, SIZE{600, 401}).y, 100); // (600 - 401 + 1) / 2
    EXPECT_EQ(BarsOffset(SIZE{600, 600}, SIZE{400, 600}).x, 100);

    CBatchProResize settings = BlueBarsTo60x60();
    CBatchFilterResize runner;
    // 90 x 60 fits 60 x 60 at two thirds, giving 60 x 40 and leaving 20 rows to share between the
    // two bars.
    const CDIBPtr input = Picture(90, 60);
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{90, 60}), &settings), 1);
    ASSERT_EQ(output->GetWidth(), 60);
    ASSERT_EQ(output->GetHeight(), 60);
    // The 60 x 40 picture stands at top (60 - 40 + 1) / 2 = 10: rows above are bars.
    EXPECT_EQ(PixelAt(output, 30, 0), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(output, 30, 9), RGB(0, 0, 255));
    // The picture covers rows 10 to 49. Column 30 is far from the red column at the left edge, so
    // the pixel here is grey.
    EXPECT_NE(PixelAt(output, 30, 30), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(output, 30, 59), RGB(0, 0, 255));
    // The predicted size must include the bars: 60 x 60, not the 60 x 40 of the scaled picture.
    const SIZE predicted = runner.GetOutputSize(SIZE{90, 60}, &settings);
    EXPECT_EQ(predicted.cx, 60);
    EXPECT_EQ(predicted.cy, 60);

    // A maximum size shrinks canvas and picture alike.
    const SIZE maximum{30, 30};
    BatchApplyContext limited = Context(SIZE{90, 60});
    // The context holds a pointer to the local size, so that size has to live until Apply returns.
    limited.maximum = &maximum;
    CDIBPtr small;
    ASSERT_EQ(runner.Apply(input, small, limited, &settings), 1);
    EXPECT_EQ(small->GetWidth(), 30);
    EXPECT_EQ(small->GetHeight(), 30);
}

TEST_F(BatchRunnersTest, SharpResizeOfGreyPicturesAndOfPicturesAlreadyOfTheSize)
{
    // A folder holds pictures of every kind: a grey one, or one that already has the asked size,
    // must not fail the sharp method.
    struct Case {
        const char* name;
        bool grey;
        int width;
        int height;
        SIZE expected;
    };
    // 60 x 40 already fits 60 x 60 at a scale of 1, which leaves the resampler nothing to scale;
    // the 90 x 60 case does shrink, by two thirds.
    for (const Case c : {Case{"already 60 x 40", false, 60, 40, {60, 40}}, Case{"grey", true, 90, 60, {60, 40}},
                         Case{"grey, already 60 x 40", true, 60, 40, {60, 40}}}) {
        SCOPED_TRACE(c.name);
        CBatchProResize settings = BlueBarsTo60x60();
        settings.aspectHandling = CBatchProResize::ORIGINAL; // into 60 x 60, keeping the shape
        settings.resampling = CBatchProResize::VEDUVORO;
        // The grey picture's pixels are not filled in, so the checks below look at size and format
        // and never at pixel values.
        const CDIBPtr input = c.grey ? CDIBFactory::Acquire()->GetGreyDIB(c.width, c.height) : Picture(c.width, c.height);
        ASSERT_TRUE(input);
        CBatchFilterResize runner;
        CDIBPtr output;
        ASSERT_EQ(runner.Apply(input, output, Context(SIZE{c.width, c.height}), &settings), 1);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->GetWidth(), c.expected.cx);
        EXPECT_EQ(output->GetHeight(), c.expected.cy);
        // A grey input must come back grey, not widened to 24 bits on its way through the
        // resampler.
        EXPECT_EQ(output->GetPixelFormat(), input->GetPixelFormat());
    }
}

TEST_F(BatchRunnersTest, ResizeWithBarsKeepsSixteenBitsPerChannel)
{
    CBatchProResize settings = BlueBarsTo60x60();
    const CDIBPtr input = CDIBFactory::Acquire()->GetDIB(90, 60, 64);
    ASSERT_TRUE(input);
    for (int y = 0; y < 60; ++y) {
        // At 64 bits a pixel is four WORDs, so a row of 90 pixels has 360 values to fill.
        auto* row = reinterpret_cast<WORD*>(input->GetScanLine(y));
        for (int x = 0; x < 4 * 90; ++x)
            row[x] = 1000;
    }
    CBatchFilterResize runner;
    CDIBPtr output;
    ASSERT_EQ(runner.Apply(input, output, Context(SIZE{90, 60}), &settings), 1);
    ASSERT_EQ(output->GetBitCount(), 64);
    ASSERT_EQ(output->GetWidth(), 60);
    ASSERT_EQ(output->GetHeight(), 60);
    // Memory rows count from the bottom: row 59 is the top bar, row 30 the picture.
    const auto* bar = reinterpret_cast<const WORD*>(output->GetScanLine(59)) + 4 * 30;
    EXPECT_EQ(bar[0], 0);
    // An 8-bit bar value is widened by 256, so 255 becomes 65280 and not 65535.
    EXPECT_EQ(bar[2], 255 * 256);
    const auto* inside = reinterpret_cast<const WORD*>(output->GetScanLine(30)) + 4 * 30;
    // 1000 is not a multiple of 256: a detour through 8 bits would leave 3 x 256 = 768, far
    // outside the tolerance of 2, which only allows for rounding in the resampling.
    EXPECT_NEAR(inside[0], 1000, 2);
    EXPECT_NEAR(inside[1], 1000, 2);
}

TEST_F(BatchRunnersTest, EveryRunnerRefusesAnEmptyInputAndLeavesTheSlot)
{
    BatchProfile profile;
    CBatchFilterThru thru;
    CBatchFilterCrop crop;
    CBatchFilterRotate rotate;
    CBatchFilterResize resize;
    CBatchFilterColor color;
    CBatchFilterChannelMixer mixer;
    CBatchFilterSepia sepia;
    CBatchFilterNoiseRemoval noise;
    CBatchFilterSharpness sharpness;
    CBatchFilterVignette vignette;
    // The pairs point at the locals above and into the profile, which must outlive the loop. The
    // pass-through runner is simply lent the rotation settings.
    const std::pair<CBatchBaseFilter*, CBatchProOperation*> runners[] = {
        {&thru, &profile.Rotate},     {&crop, &profile.Crop},       {&rotate, &profile.Rotate},
        {&resize, &profile.Resize},   {&color, &profile.Color},     {&mixer, &profile.ChannelMixer},
        {&sepia, &profile.Sepia},     {&noise, &profile.NoiseRemoval}, {&sharpness, &profile.Sharpness},
        {&vignette, &profile.Vignette}};
    const CDIBPtr kept = Picture(2, 2);
    for (const auto& [runner, settings] : runners) {
        // The slot starts out holding a picture, so the comparison after Apply shows that a
        // refusal neither clears nor replaces it.
        CDIBPtr slot = kept;
        EXPECT_EQ(runner->Apply(CDIBPtr(), slot, Context(SIZE{2, 2}), settings), 0);
        EXPECT_EQ(slot, kept);
    }
}

TEST_F(BatchRunnersTest, FiltersProduceAPictureOfTheInputSize)
{
    BatchProfile profile;
    // The option is set explicitly because the noise runner returns 0 for one it does not know, as
    // the end of this test shows.
    profile.NoiseRemoval.Option = CBatchNoiseRemoval::SQUARE;
    CBatchFilterColor color;
    CBatchFilterChannelMixer mixer;
    CBatchFilterSepia sepia;
    CBatchFilterNoiseRemoval noise;
    CBatchFilterSharpness sharpness;
    CBatchFilterVignette vignette;
    const std::pair<CBatchBaseFilter*, CBatchProOperation*> runners[] = {
        {&color, &profile.Color},         {&mixer, &profile.ChannelMixer}, {&sepia, &profile.Sepia},
        {&noise, &profile.NoiseRemoval}, {&sharpness, &profile.Sharpness}, {&vignette, &profile.Vignette}};
    const CDIBPtr input = Picture(16, 12);
    int index = 0;
    for (const auto& [runner, settings] : runners) {
        // The pairs carry no names, so the running index tells which runner failed: 0 is colour, 5
        // the vignette.
        SCOPED_TRACE(index++);
        CDIBPtr output;
        ASSERT_EQ(runner->Apply(input, output, Context(SIZE{16, 12}), settings), 1);
        EXPECT_EQ(output->GetWidth(), 16);
        EXPECT_EQ(output->GetHeight(), 12);
    }
    // Radius 0 still sharpens with 0.5; an unknown noise option gives nothing.
    profile.Sharpness.Radius = 0;
    CDIBPtr sharpened;
    EXPECT_EQ(sharpness.Apply(input, sharpened, Context(SIZE{16, 12}), &profile.Sharpness), 1);
    // GetLastRadius reports on the latest Apply, so it is read before this runner is used again.
    EXPECT_FLOAT_EQ(sharpness.GetLastRadius(), 0.5f);
    profile.NoiseRemoval.Option = 77;
    CDIBPtr none;
    EXPECT_EQ(noise.Apply(input, none, Context(SIZE{16, 12}), &profile.NoiseRemoval), 0);
}

// A runner is reused for every picture of a batch: what it keeps from one picture must never show in
// the next picture of the same size.
TEST_F(BatchRunnersTest, ARunnerGivesAFreshRunnersBytesForTheNextPicture)
{
    BatchProfile profile;
    profile.NoiseRemoval.Option = CBatchNoiseRemoval::SQUARE;
    // A wide radius and a strong amount make the sharpening visible, so leftovers of the first
    // picture would change bytes.
    profile.Sharpness.Radius = 3;
    profile.Sharpness.Amount = 200;
    const CDIBPtr first = Picture(24, 16);
    CDIBPtr second = CDIBFactory::Acquire()->GetDIB(24, 16, 24);
    // The pattern is made of blocks two columns wide and three rows high: x = 2, y = 0, c = 0
    // gives 1 and the value 210, while x = 2, y = 3 gives 2 and the value 50. It differs strongly
    // from the flat grey of the first picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            for (int c = 0; c < 3; ++c)
                second->GetScanLine(y)[3 * x + c] = static_cast<BYTE>(((x / 2 + y / 3 + c) % 2) ? 210 : 50);
    struct Case {
        const char* name;
        // Each case needs two separate runners, one that is reused and one that is fresh, hence a
        // function that makes them instead of a ready object.
        std::function<std::unique_ptr<CBatchBaseFilter>()> make;
        CBatchProOperation* settings;
    } cases[] = {
        {"colour", [] { return std::make_unique<CBatchFilterColor>(); }, &profile.Color},
        {"channel mixer", [] { return std::make_unique<CBatchFilterChannelMixer>(); }, &profile.ChannelMixer},
        {"sepia", [] { return std::make_unique<CBatchFilterSepia>(); }, &profile.Sepia},
        {"noise removal", [] { return std::make_unique<CBatchFilterNoiseRemoval>(); }, &profile.NoiseRemoval},
        {"sharpness", [] { return std::make_unique<CBatchFilterSharpness>(); }, &profile.Sharpness},
        {"vignette", [] { return std::make_unique<CBatchFilterVignette>(); }, &profile.Vignette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = c.make();
        CDIBPtr once, twice, expected;
        ASSERT_EQ(kept->Apply(first, once, Context(SIZE{24, 16}), c.settings), 1);
        ASSERT_EQ(kept->Apply(second, twice, Context(SIZE{24, 16}), c.settings), 1);
        // The fresh runner sees only the second picture, so its output is the reference for what
        // the reused one should have given.
        ASSERT_EQ(c.make()->Apply(second, expected, Context(SIZE{24, 16}), c.settings), 1);
        ASSERT_EQ(twice->GetImageSize(), expected->GetImageSize());
        // Each row is compared over its 24 x 3 = 72 pixel bytes, and the row number in the message
        // locates a difference.
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(std::memcmp(twice->GetScanLine(y), expected->GetScanLine(y), 24 * 3), 0) << "row " << y;
    }
}

} // namespace
