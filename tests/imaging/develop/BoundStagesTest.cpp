// The bound stages the tab chains reach through the stage interface: the repair working gamma of
// camera data, the masks turned by the camera's orientation, the post-crop vignette of the
// geometry tab, the blur that follows a mask and the camera's lens warp.

#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/ImageScaling.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/ToneCurveTables.h"
#include "imaging/develop/corrections/CDNGLensCorrection.h"
#include "imaging/develop/tune/DevelopRenderTables.h"
#include "imaging/repair/DevelopRepair.h"
#include "imaging/params/BlurParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The tests call single stage operations and hold each result against a reference reached another
// way, such as a formula, the filter itself or a whole develop scaled down. Operations that depend
// on the request or keep a cache also take a processor, whose request must be set before the call.
// Scanlines run from the bottom up while rectangles count from the top, so comparisons by
// rectangle flip the row.
class BoundStagesTest : public ::testing::Test {
protected:
    // The tests and helpers acquire the factory for every picture, so its instance has to exist
    // before a test body runs.
    void SetUp() override { CDIBFactory::CreateInstance(); }
    DevelopStageOperations& Stages() { return *BoundDevelopStageOperations(); }
};

// Makes a picture of four 16-bit values per pixel. Each of the first three follows its own ramp,
// so a swapped channel or a shifted pixel shows up in a comparison.
CDIBPtr Camera(int width, int height)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 64);
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(dib->GetScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The cast wraps at 65536. The 12 x 8 picture peaks at 11 * 4000 + 7 * 300 = 46100 and
            // stays smooth, but column 17 of a wider one gives 68000, stored as 2464, so wide
            // pictures have hard jumps.
            p[4 * x] = static_cast<std::uint16_t>(x * 4000 + y * 300);
            p[4 * x + 1] = static_cast<std::uint16_t>(20000 + y * 900);
            p[4 * x + 2] = static_cast<std::uint16_t>(65535 - x * 2000);
            // A constant that none of the ramps is tied to shows whether a stage carries the
            // fourth value through.
            p[4 * x + 3] = 7;
        }
    }
    return dib;
}

// Here y is the scanline itself, counted from the bottom, unlike in Grey.
std::uint16_t Value(const CDIBPtr& dib, int x, int y, int c)
{
    return reinterpret_cast<const std::uint16_t*>(dib->GetScanLine(y))[4 * x + c];
}

// Here y counts from the top: row 0 is the last scanline.
int Grey(const CDIBPtr& dib, int x, int y)
{
    return dib->GetScanLine(dib->GetHeight() - 1 - y)[x];
}

} // namespace

TEST_F(BoundStagesTest, TheRepairGammaGoesThereAndBack)
{
    const CDIBPtr linear = Camera(12, 8);
    const double factors[3] = {1.0, 0.5, 0.8};
    // The reciprocals of the factors, 1 / 0.5 = 2 and 1 / 0.8 = 1.25, so the second call can undo
    // the first.
    const double inverse[3] = {1.0, 2.0, 1.25};
    const CDIBPtr gamma = Stages().RawGamma(linear, factors, 1.0 / 1.8);
    ASSERT_TRUE(gamma.IsValid());
    // Towards the working gamma: (v f / 65535)^(1 / 1.8).
    const double expected = std::pow(Value(linear, 3, 2, 1) * 0.5 / 65535.0, 1.0 / 1.8) * 65535.0;
    EXPECT_NEAR(Value(gamma, 3, 2, 1), expected, 1.0);
    // On the way back the factor has to act after the power. Multiplying first would give
    // (2v)^1.8, and green would come out 2^0.8, about 1.74 times, too large.
    const CDIBPtr back = Stages().RawGamma(gamma, inverse, 1.8);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(Value(back, 3, 2, 3), 7) << "the fourth value comes back";
    // The tolerance grows with the value, because the power of 1.8 stretches the rounding of the
    // first pass more at the bright end. For 21800 it is 2 + 5 = 7.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(Value(back, x, y, c), Value(linear, x, y, c), 2 + Value(linear, x, y, c) / 4000)
                    << x << "," << y << "," << c;
    // The repair stage converts through the develop repair routines, not a copy of their tables.
    const double gains[4] = {1.0, 0.5, 0.8, 1.0};
    CDIBPtr reference;
    ASSERT_TRUE(GammaGainCopy(reference, linear, gains, 1.0 / 1.8).IsValid());
    const CDIBPtr again = Stages().RawGamma(linear, factors, 1.0 / 1.8);
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(std::memcmp(again->GetBits(), reference->GetBits(), reference->GetImageSize()), 0);
    // Other formats and unusable factors give nothing.
    EXPECT_FALSE(Stages().RawGamma(CDIBFactory::Acquire()->GetDIB(4, 4, 24), factors, 0.5).IsValid());
    // One zero among the factors is enough to refuse the whole picture, and so is an exponent that
    // is not a number.
    const double zero[3] = {1.0, 0.0, 1.0};
    EXPECT_FALSE(Stages().RawGamma(linear, zero, 0.5).IsValid());
    EXPECT_FALSE(Stages().RawGamma(linear, factors, std::nan("")).IsValid());
}

TEST_F(BoundStagesTest, MasksTurnWithTheCameraOrientation)
{
    CDevelopParams settings(1);
    CDIBPtr mask = CDIBFactory::Acquire()->GetDIB(6, 4, 8, 256, nullptr, nullptr, true);
    // The corner must be the only 255 in the mask, since the count further down expects exactly
    // one.
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    mask->GetScanLine(mask->GetHeight() - 1)[0] = 255; // top left
    // Two groups share one mask object. A turn that worked on the pixels in place would change the
    // caller's mask and turn the shared one twice, so each entry has to receive a new picture.
    settings.TuningBrushes.entries[2].mask = mask;
    settings.DetailGradients.entries[0].mask = mask;
    ASSERT_TRUE(Stages().TurnMaskGroups(settings, 90, 0));
    const CDIBPtr turned = settings.TuningBrushes.entries[2].mask;
    ASSERT_EQ(turned->GetWidth(), 4);
    ASSERT_EQ(turned->GetHeight(), 6);
    EXPECT_EQ(settings.DetailGradients.entries[0].mask->GetWidth(), 4);
    EXPECT_EQ(Grey(mask, 0, 0), 255) << "the caller's mask stays";
    // The count shows that the marked pixel was moved, neither lost nor doubled. The check after
    // it only demands that it left the top left corner; the direction of the turn is not fixed
    // here.
    int marked = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            marked += Grey(turned, x, y) == 255;
    EXPECT_EQ(marked, 1);
    EXPECT_NE(Grey(turned, 0, 0), 255) << "a quarter turn moves the corner";

    CDevelopParams mirrored(1);
    mirrored.TuningBrushes.entries[0].mask = mask;
    ASSERT_TRUE(Stages().TurnMaskGroups(mirrored, 0, 1));
    // Mirroring keeps the size of 6 x 4, so the top left mark lands in row 3 of the same column.
    EXPECT_EQ(Grey(mirrored.TuningBrushes.entries[0].mask, 0, 3), 255) << "top and bottom exchange";
    EXPECT_FALSE(Stages().TurnMaskGroups(mirrored, 45, 0));
}

TEST_F(BoundStagesTest, AMaskThatCannotTurnLeavesEveryMaskAsItWas)
{
    CDIBPtr mask = CDIBFactory::Acquire()->GetDIB(6, 4, 8, 256, nullptr, nullptr, true);
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    // A mask of a depth no turn takes, in a group turned after a good one.
    CDIBPtr odd = CDIBFactory::Acquire()->GetDIB(6, 4, 32);
    ASSERT_TRUE(odd.IsValid());
    // Turning and mirroring are tried apart and together, so a refusal in either step has to leave
    // the settings alone.
    struct Case {
        const char* name;
        int orientation;
        int mirrored;
    } const cases[] = {{"quarter turn", 90, 0}, {"mirrored", 0, 1}, {"both", 270, 1}};
    for (const Case& c : cases) {
        CDevelopParams settings(1);
        settings.TuningBrushes.entries[1].mask = mask;
        settings.TuningRadialGradients.entries[4].mask = mask;
        settings.DetailBrushes.entries[3].mask = odd;
        // The call is all or nothing. Storing each turned mask at once would already have replaced
        // the two good ones by the time the odd one is met, so nothing may be stored before every
        // turn has worked.
        EXPECT_FALSE(Stages().TurnMaskGroups(settings, c.orientation, c.mirrored)) << c.name;
        // Handles are compared, not pixels: the entries must still hold the very same objects.
        EXPECT_EQ(settings.TuningBrushes.entries[1].mask.Get(), mask.Get()) << c.name;
        EXPECT_EQ(settings.TuningRadialGradients.entries[4].mask.Get(), mask.Get()) << c.name;
        EXPECT_EQ(settings.DetailBrushes.entries[3].mask.Get(), odd.Get()) << c.name;
    }
}

TEST_F(BoundStagesTest, ThePostCropVignetteDarkensTheFramesCorners)
{
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(40, 30, 24);
    std::memset(picture->GetBits(), 160, picture->GetImageSize());
    CDevelopProcessor processor;
    CDevelopParams settings(0);
    settings.PostCropVignette.Active = 1;
    settings.PostCropVignette.Strength = -1.0;
    // A null frame stands for the whole picture, and a negative strength darkens.
    const CDIBPtr whole = Stages().PostCropVignette(processor, picture, nullptr, settings);
    ASSERT_TRUE(whole.IsValid());
    EXPECT_LT(whole->GetScanLine(0)[0], 120);
    // Column 20 of scanline 15 is the middle of the 40 x 30 picture, which the vignette must leave
    // within 2 of 160.
    EXPECT_NEAR(whole->GetScanLine(15)[3 * 20], 160, 2);
    EXPECT_EQ(picture->GetScanLine(0)[0], 160) << "the stage works on a copy";
    // Framed by a crop: outside it nothing changes, its own corners darken.
    const RECT frame{10, 5, 30, 25};
    const CDIBPtr framed = Stages().PostCropVignette(processor, picture, &frame, settings);
    ASSERT_TRUE(framed.IsValid());
    EXPECT_EQ(framed->GetScanLine(0)[0], 160);
    // The frame's top left corner is row 5 from the top, which is scanline 30 - 1 - 5 = 24, at
    // column 10.
    EXPECT_LT(framed->GetScanLine(30 - 1 - 5)[3 * 10], 140);
    // A strength that is not a number still gives a valid picture, only without the vignette.
    // RawGamma, by contrast, answers such an exponent with no picture.
    settings.PostCropVignette.Strength = std::nan("");
    const CDIBPtr untouched = Stages().PostCropVignette(processor, picture, nullptr, settings);
    ASSERT_TRUE(untouched.IsValid());
    EXPECT_EQ(untouched->GetScanLine(0)[0], 160);
}

TEST_F(BoundStagesTest, TheVariableBlurFollowsItsMask)
{
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(32, 16, 24);
    // A checkerboard of 0 and 255 is the pattern a blur changes most: averaging neighbours pulls
    // both values towards the middle.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            std::memset(picture->GetScanLine(y) + 3 * x, (x + y) % 2 ? 255 : 0, 3);
    CDIBPtr mask = CDIBFactory::Acquire()->GetDIB(32, 16, 8, 256, nullptr, nullptr, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            mask->GetScanLine(y)[x] = x < 16 ? 0 : 255;
    CDevelopProcessor processor;
    CVariableBlurParams params;
    params.Strength = 4.0f;
    params.Mask = mask;
    const CDIBPtr blurred = Stages().VariableBlur(processor, picture, params);
    ASSERT_TRUE(blurred.IsValid());
    // Only the first 8 columns are compared. They end 8 columns before the mask's step at column
    // 16, and there the bytes must be identical.
    EXPECT_EQ(std::memcmp(blurred->GetScanLine(8), picture->GetScanLine(8), 3 * 8), 0) << "mask 0 keeps";
    // Column 26 lies ten columns inside the full mask. Its source value is 0, since 26 + 8 is
    // even, so a value between 40 and 215 can only come from blurring.
    const int mid = blurred->GetScanLine(8)[3 * 26];
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 215);
}

TEST_F(BoundStagesTest, TheDetailViewIsTheDevelopedPictureAtViewResolution)
{
    // A smooth picture, so the view and the developed picture scaled down agree closely.
    CDIBPtr full = CDIBFactory::Acquire()->GetDIB(80, 60, 24);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            // The ramps end at 79 * 3 = 237 and 59 * 4 = 236, so no byte wraps and the picture
            // stays smooth.
            BYTE* p = full->GetScanLine(y) + 3 * x;
            p[0] = static_cast<BYTE>(x * 3), p[1] = static_cast<BYTE>(y * 4), p[2] = static_cast<BYTE>(120);
        }
    // The view is made with the same scaling call as the reference further down, so differences in
    // resampling do not count as differences in geometry.
    const CDIBPtr view = ResampleDIB(full, SIZE{40, 30}, 5);
    ASSERT_TRUE(view.IsValid());
    CDevelopParams straighten(0);
    straighten.Rotation.Active = 1;
    straighten.Rotation.StraightenAngle = 8.0;
    CDevelopParams perspective(0);
    perspective.Perspective.Active = 1;
    perspective.Perspective.Vertical = 30;
    perspective.Perspective.Horizontal = -20;
    const struct {
        const char* name;
        CDevelopParams settings;
    } cases[] = {{"straightened", straighten}, {"perspective", perspective}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams settings = c.settings;
        CDevelopProcessor developer;
        developer.SetStageOperations(BoundDevelopStageOperations());
        developer.SetRequest(DevelopRequest{});
        // Each render gets its own settings object, so nothing the whole develop does to its copy
        // can reach the detail view.
        CDevelopParams copy = settings;
        CDIBPtr out;
        const CDIBPtr developed = developer.Apply(out, full, copy);
        ASSERT_TRUE(developed.IsValid());

        CDevelopProcessor processor;
        // The detail view needs both pictures, the full source and the view image, and its result
        // has the size of the view, 40 x 30.
        DevelopRequest request;
        request.mode = 2;
        request.fullSource = full;
        request.viewSource = view;
        processor.SetRequest(request);
        const CDIBPtr detail = Stages().RenderDetailView(processor, settings);
        ASSERT_TRUE(detail.IsValid());
        ASSERT_EQ(detail->GetWidth(), 40);
        ASSERT_EQ(detail->GetHeight(), 30);
        const CDIBPtr expected = ResampleDIB(developed, SIZE{40, 30}, 5);
        ASSERT_TRUE(expected.IsValid());
        double difference = 0.0, unchanged = 0.0;
        // Two pixels on each side are left out, where the scaled pictures meet their borders. That
        // leaves 26 * 36 * 3 = 2808 samples for the mean.
        for (int y = 2; y < 28; ++y)
            for (int x = 2; x < 38; ++x)
                for (int k = 0; k < 3; ++k) {
                    difference += std::abs(detail->GetScanLine(y)[3 * x + k] - expected->GetScanLine(y)[3 * x + k]);
                    unchanged += std::abs(view->GetScanLine(y)[3 * x + k] - expected->GetScanLine(y)[3 * x + k]);
                }
        EXPECT_LT(difference / (26 * 36 * 3), 6.0);
        // Guards against a view handed back untouched. Its difference would then equal the
        // unchanged sum, and twice that can never be below it.
        EXPECT_LT(difference * 2, unchanged) << "the view shows the geometry";

        // Without a view image there is nothing to show.
        request.viewSource = CDIBPtr();
        processor.SetRequest(request);
        EXPECT_FALSE(Stages().RenderDetailView(processor, settings).IsValid());
    }
}

TEST_F(BoundStagesTest, TheTuneTablesCurvesAreTheToneCurveSpline)
{
    // Called for its binding and not for the pointer it returns; it has to come before the curve
    // is evaluated.
    BoundDevelopStageOperations();
    const double x[3] = {0.0, 0.5, 1.0}, y[3] = {0.0, 0.7, 1.0};
    std::vector<double> curve(256);
    EvaluateToneCurve(x, y, 3, 256, curve.data());
    std::vector<int> table(256);
    // The two functions take their arguments in different orders: here the count comes first and
    // the size last.
    ASSERT_TRUE(BuildCurveTable(3, x, y, table.data(), 256));
    // The spline may overshoot the range between its nodes, so the table is clamped before
    // comparing. Equality without a tolerance also means that the evaluated curve holds whole
    // numbers.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(curve[static_cast<std::size_t>(i)], std::clamp(table[static_cast<std::size_t>(i)], 0, 255)) << i;
    EXPECT_NEAR(curve[128], 0.7 * 255, 2.0);
    // Straight lines would give about 0.35 * 255 = 89 at entry 64, half way to the middle node.
    EXPECT_GT(std::abs(curve[64] - 0.35 * 255), 3.0) << "a curve through the nodes, not straight lines";
    // Fewer than two nodes: the identity.
    EvaluateToneCurve(x, y, 1, 256, curve.data());
    EXPECT_EQ(curve[77], 77);
}

TEST_F(BoundStagesTest, TheEdgeMaskIsKeptForItsPictureNotItsSize)
{
    // Two pictures of one size with their edges in different places.
    auto edged = [](int edge) {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(40, 20, 24);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                std::memset(dib->GetScanLine(y) + 3 * x, x < edge ? 20 : 230, 3);
        return dib;
    };
    const CDIBPtr left = edged(10), right = edged(30);
    CDevelopProcessor processor;
    CDevelopParams settings(0);
    settings.ChromaticAberration.nDefringeRadius = 1;
    const CDIBPtr first = Stages().BuildEdgeMask(processor, left, settings, settings, 1.0);
    ASSERT_TRUE(first.IsValid());
    // Equal handles show that the mask was taken from the cache and not built again with the same
    // content.
    EXPECT_TRUE(Stages().BuildEdgeMask(processor, left, settings, settings, 1.0) == first) << "kept";
    const CDIBPtr second = Stages().BuildEdgeMask(processor, right, settings, settings, 1.0);
    ASSERT_TRUE(second.IsValid());
    EXPECT_FALSE(second == first);
    const int row = 10;
    EXPECT_GT(second->GetScanLine(row)[30], second->GetScanLine(row)[10]) << "the mask follows its own edges";
    // The first mask is still read after the second was made, so the processor may not reuse its
    // pixels for the new one.
    EXPECT_GT(first->GetScanLine(row)[10], first->GetScanLine(row)[30]);
    // The same picture changed in place is not the picture the mask was made from.
    const CDIBPtr again = Stages().BuildEdgeMask(processor, right, settings, settings, 1.0);
    EXPECT_TRUE(again == second);
    // Columns 0 to 29 take the value of the right side, so the edge disappears. The picture keeps
    // its handle and size, so the cache can notice the change only by looking at the pixels.
    for (int y = 0; y < 20; ++y)
        std::memset(right->GetScanLine(y), 230, 3 * 30);
    const CDIBPtr changed = Stages().BuildEdgeMask(processor, right, settings, settings, 1.0);
    ASSERT_TRUE(changed.IsValid());
    EXPECT_FALSE(changed == second);
}

TEST_F(BoundStagesTest, TheCameraLensWarpCentresOnThePictureAlsoForAWindowOfIt)
{
    const CDIBPtr picture = Camera(48, 36);
    DevelopRequest request;
    request.isRaw = 1;
    dng_warp_params_rectilinear& warp = request.rawSettings.renderParams.LensWarp;
    // By the DNG warp polynomial the radius factor is 0.9 at the centre and 0.9 + 0.15 = 1.05 at
    // distance 1. The centre set below lies off the middle, so warping a window about its own
    // centre would give visibly different pixels.
    warp.radial[0] = {0.9, 0.15, 0.0, 0.0};
    warp.centerX = 0.45;
    warp.centerY = 0.6;
    CDevelopProcessor processor;
    processor.SetRequest(request);
    CDevelopParams settings(1);

    // The reference comes from the filter itself on the whole picture. The stage has to match it
    // exactly, in the fourth value too.
    CDNGLensCorrectionParams reference;
    reference.Warp = warp;
    CDNGLensCorrection filter;
    CDIBPtr expected;
    ASSERT_TRUE(filter.Apply(expected, picture, reference).IsValid());
    const CDIBPtr whole = Stages().LensWarp(processor, picture, settings);
    ASSERT_TRUE(whole.IsValid());
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(Value(whole, x, y, c), Value(expected, x, y, c)) << x << "," << y << "," << c;

    // A window of the picture, as large as the warp needs, gives the same pixels as the whole.
    const SIZE full{48, 36};
    const RECT needed{30, 4, 42, 14};
    // Asks which part of the source the warp reads to fill the needed rectangle. The answer has to
    // contain that rectangle, as the result is laid out in the window's own coordinates.
    const RECT window = Stages().LensWarpSourceRect(processor, needed, full);
    EXPECT_LE(window.left, needed.left);
    EXPECT_LE(window.top, needed.top);
    EXPECT_GE(window.right, needed.right);
    EXPECT_GE(window.bottom, needed.bottom);
    CCropParams cut;
    cut.rect = window;
    CCrop crop;
    CDIBPtr part;
    ASSERT_TRUE(crop.Apply(part, picture, cut).IsValid());
    // The window and the full size go along so that the centre can be placed in the whole picture,
    // at 0.45 * 48 = 21.6 columns, and not at 0.45 of the cut-out's width.
    const CDIBPtr warped = Stages().LensWarpWindow(processor, part, settings, window, full);
    ASSERT_TRUE(warped.IsValid());
    ASSERT_EQ(warped->GetWidth(), window.right - window.left);
    // Only the needed rectangle is compared, since pixels near the window's border may want source
    // pixels that were cut away. Each picture flips by its own height: row 4 is scanline 31 of the
    // whole, but window.bottom - 5 of the part.
    for (LONG y = needed.top; y < needed.bottom; ++y)
        for (LONG x = needed.left; x < needed.right; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Value(warped, x - window.left, window.bottom - 1 - y, c), Value(expected, x, 35 - y, c))
                    << x << "," << y << "," << c;
}

TEST_F(BoundStagesTest, TheDetailViewOfAWarpedCameraPictureWarpsItsWindowLikeTheWhole)
{
    const CDIBPtr full = Camera(80, 60);
    const CDIBPtr view = ResampleDIB(full, SIZE{40, 30}, 5);
    ASSERT_TRUE(view.IsValid());
    CDevelopParams settings(1);
    // The straightening puts a geometry step after the warp, so the part that has to be warped is
    // not simply the view rectangle.
    settings.Rotation.Active = 1;
    settings.Rotation.StraightenAngle = 6.0;
    DevelopRequest request;
    request.mode = 2;
    request.isRaw = 1;
    request.rawSettings.renderParams.LensWarp.radial[0] = {0.9, 0.12, 0.0, 0.0};
    request.fullSource = full;
    request.viewSource = view;
    request.viewRect = RECT{20, 6, 36, 20};
    CDevelopProcessor processor;
    processor.SetRequest(request);
    const CDIBPtr detail = Stages().RenderDetailView(processor, settings);
    ASSERT_TRUE(detail.IsValid()) << "a warped camera picture has a detail view";

    // The same view of the picture warped whole beforehand.
    const CDIBPtr warped = Stages().LensWarp(processor, full, settings);
    ASSERT_TRUE(warped.IsValid());
    // Bit 1 of the flags marks a picture as already warped. The second request still carries the
    // warp parameters, so without the mark the reference would be warped twice.
    ASSERT_TRUE(warped->GetFlags() & 1);
    DevelopRequest already = request;
    already.fullSource = warped;
    CDevelopProcessor reference;
    reference.SetRequest(already);
    const CDIBPtr expected = Stages().RenderDetailView(reference, settings);
    ASSERT_TRUE(expected.IsValid());
    ASSERT_EQ(detail->GetWidth(), expected->GetWidth());
    ASSERT_EQ(detail->GetHeight(), expected->GetHeight());
    for (int y = 0; y < detail->GetHeight(); ++y)
        for (int x = 0; x < detail->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(Value(detail, x, y, c), Value(expected, x, y, c), 64) << x << "," << y << "," << c;
}
