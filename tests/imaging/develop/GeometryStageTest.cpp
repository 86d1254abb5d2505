// The geometry stage: which steps run in which order, where the crop goes, the lens cache, and
// what comes back for settings that do nothing or make no sense.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/CCrop.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/corrections/RegionGeometry.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

using orquil::test::RecordingDevelopStages;

namespace {

// Two pictures are the same when size, depth and the used bytes of each row match. A null handle
// equals nothing, not even another null one, so a failed render cannot pass as a match.
bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Rounded up to whole bytes, so a row 10 pixels wide at 1 bit compares (10 + 7) / 8 = 2 bytes.
    // Bytes after the last pixel's are left out, since row padding is not picture content.
    const std::size_t bytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

class GeometryStageTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(&stages);
    }
    void TearDown() override
    {
        // The processor holds cached pictures, so it is released before the base class takes its
        // own set-up down.
        processor.reset();
        ImagingTest::TearDown();
    }
    CDIBPtr Image(int width = 40, int height = 24, int bits = 24)
    {
        CDIBPtr dib = Factory().GetDIB(width, height, bits);
        orquil::test::FillRandom(dib, 5);
        return dib;
    }
    // The source handle is taken by value: a step that replaces or clears it changes only this
    // copy, never the test's own handle. Use GeometryInPlace to see what happens to the caller's
    // handle.
    CDIBPtr Geometry(const DevelopRequest& request, CDIBPtr source, CDevelopParams settings, int inPlace = 0,
                     int repairMode = 0, int maskMode = 0)
    {
        processor->SetRequest(request);
        CDIBPtr result;
        return processor->ApplyGeometry(result, source, settings, inPlace, 0, 0, 0, repairMode, maskMode);
    }
    // Takes the handle by reference and passes inPlace as 1, so a change the stage makes to the
    // handle reaches the test.
    CDIBPtr GeometryInPlace(CDIBPtr& source, CDevelopParams settings)
    {
        processor->SetRequest(DevelopRequest{});
        CDIBPtr result;
        return processor->ApplyGeometry(result, source, settings, 1, 0, 0, 0, 0, 0);
    }
    // The edges are fractions of the picture, not pixels, and go in unchecked, because several
    // tests need reversed, outside or NaN edges.
    static CDevelopParams Cropped(double left, double top, double right, double bottom)
    {
        CDevelopParams s(0);
        s.Crop.Active = 1;
        s.Crop.Left = left;
        s.Crop.Top = top;
        s.Crop.Right = right;
        s.Crop.Bottom = bottom;
        return s;
    }

    // Declared before the processor, which is given its address, so that members destroyed in
    // reverse order never leave the processor pointing at a dead object.
    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
};

} // namespace

TEST_F(GeometryStageTest, NothingActiveGivesADeepCopy)
{
    const CDIBPtr source = Image();
    CDevelopParams settings(0);
    settings.Rotation.Active = 1;
    settings.Rotation.Rotate90 = 3; // no quarter turn
    const CDIBPtr out = Geometry(DevelopRequest{}, source, settings);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out == source);
    // A different handle alone would not rule out a second picture over the same pixels, so the
    // buffers are compared too. A caller may then draw on the result without touching the source.
    EXPECT_NE(out->GetBits(), source->GetBits());
    EXPECT_TRUE(SamePixels(out, source));
    EXPECT_TRUE(stages.calls.empty());
}

TEST_F(GeometryStageTest, CropRectangleRule)
{
    struct Case {
        const char* name;
        SIZE size;
        double l, t, r, b;
        RECT expected;
    };
    // Fractions multiply the size and the result is clamped to it: 0.1 * 1000 = 100 and 0.8 * 500
    // = 400, while 1.2 * 1000 stops at 1000. The huge edges must be limited before they become
    // integers, since 1e300 fits none. A NaN left edge gives left and right both 0, a rectangle
    // without width. The negative left edge starts at 0 and its right edge is expected at 21.
    const Case cases[] = {
        {"fractions", {1000, 500}, 0.1, 0.2, 0.9, 0.8, {100, 100, 900, 400}},
        {"right past the image", {1000, 500}, 0.1, 0.2, 1.2, 0.8, {100, 100, 1000, 400}},
        {"negative left", {40, 20}, -0.5, 0.0, 0.5, 1.0, {0, 0, 21, 20}},
        {"huge", {40, 20}, 0.0, 0.0, 1e300, 1e300, {0, 0, 40, 20}},
        {"no number", {40, 20}, std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, 1.0, {0, 0, 0, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = DevelopCropRect(c.size, Cropped(c.l, c.t, c.r, c.b));
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(GeometryStageTest, CropEqualsTheCropFilter)
{
    // The same fractions and size as the first row of the rectangle test, so the filter below can
    // be given the pixel rectangle worked out there.
    const CDIBPtr source = Image(1000, 500, 8);
    const CDIBPtr out = Geometry(DevelopRequest{}, source, Cropped(0.1, 0.2, 0.9, 0.8));
    CCropParams cut;
    cut.rect = RECT{100, 100, 900, 400};
    CCrop crop;
    CDIBPtr expected;
    crop.Apply(expected, source, cut);
    EXPECT_TRUE(SamePixels(out, expected));
    // Cropping is not one of the replaceable stage operations, so the recorder stays empty.
    EXPECT_TRUE(stages.calls.empty());
}

TEST_F(GeometryStageTest, BadCropsGiveNullAndKeepTheSource)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In order: no area, left past right, no numbers, wholly to the right of the picture, and
    // wholly before its top left corner. None leaves a pixel to keep.
    for (const CDevelopParams& s : {Cropped(0.5, 0.5, 0.5, 0.5), Cropped(0.9, 0.0, 0.1, 1.0), Cropped(nan, nan, nan, nan),
                                    Cropped(2.0, 0.0, 3.0, 1.0), Cropped(-5.0, -5.0, -4.0, -4.0)}) {
        CDIBPtr source = Image();
        // The copy is taken before the call, so a write into the source's pixels would show even
        // though the result is null.
        const CDIBPtr copy = Factory().CopyDIB(source);
        EXPECT_FALSE(Geometry(DevelopRequest{}, source, s));
        EXPECT_TRUE(SamePixels(source, copy));
    }
}

TEST_F(GeometryStageTest, StraightenWithCropIsOneRotation)
{
    // The turn and the crop are done together by the stage but separately by the filters below,
    // and the pixels must still be identical. A change to the rounding of either route breaks
    // this.
    const CDIBPtr source = Image(48, 32);
    CDevelopParams settings = Cropped(0.2, 0.1, 0.7, 0.9);
    settings.Rotation.Active = 1;
    settings.Rotation.StraightenAngle = -10.0;
    const CDIBPtr out = Geometry(DevelopRequest{}, source, settings);
    ASSERT_TRUE(out);

    // The same as turning the whole picture and cutting the crop out of it.
    CFreeAngleRotateParams turn;
    // The filter is given the same turn as a positive angle: -10 + 360 = 350.
    turn.Angle = 350.0;
    CFreeAngleRotate rotate;
    CDIBPtr whole;
    ASSERT_TRUE(rotate.Apply(whole, source, turn));
    CCropParams cut;
    // The crop fractions refer to the larger box around the turned picture, not to the 48 x 32
    // source, so the rotated size has to be worked out first.
    cut.rect = DevelopCropRect(GetRotatedSize(48, 32, 350.0), settings);
    CCrop crop;
    CDIBPtr expected;
    ASSERT_TRUE(crop.Apply(expected, whole, cut));
    EXPECT_TRUE(SamePixels(out, expected));
}

TEST_F(GeometryStageTest, PerspectiveTakesStraightenAndCropIntoOneStep)
{
    struct Case {
        const char* name;
        bool repair;
        std::vector<std::string> stages;
        int useCrop;
    };
    // Without strokes the perspective step takes the crop along, which saves resampling or cutting
    // a second time. A repair stroke works on the uncropped picture's coordinates, so the crop is
    // then held back and useCrop is 0.
    const Case cases[] = {
        {"crop folded in", false, {"TransformPerspectiveCorners", "RotateCorners", "CorrectPerspective"}, 1},
        {"repair keeps the crop apart",
         true,
         {"TransformPerspectiveCorners", "RotateCorners", "CorrectPerspective", "ApplyRepairStroke"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives through the whole loop; without clearing, the second row would also
        // list the first row's steps.
        stages.calls.clear();
        CDevelopParams settings = Cropped(0.0, 0.0, 0.5, 1.0);
        settings.Rotation.Active = 1;
        settings.Rotation.StraightenAngle = 4.0;
        settings.Perspective.Active = 1;
        settings.Perspective.Horizontal = 5;
        if (c.repair) {
            settings.CloneHeal.Active = 1;
            settings.CloneHeal.strokes = {u"1, 0.5,0.5, 0.1, 0.5, 11, 0.2,0.2, 0.5,0.5"};
        }
        // Both rows pass repair mode 1, so the active stroke alone makes the difference between
        // them.
        const CDIBPtr out = Geometry(DevelopRequest{}, Image(40, 24), settings, 0, 1);
        ASSERT_TRUE(out);
        EXPECT_EQ(stages.Stages(), c.stages);
        const DevelopPerspectiveBlock& block = stages.perspective;
        EXPECT_EQ(block.useCrop, c.useCrop);
        // Top corners pulled in by 5 and all moved 4 down, then shifted to start at 0.
        EXPECT_EQ(block.corners[0].x, 5.0);
        EXPECT_EQ(block.corners[0].y, 0.0);
        // The right corner moves in from 40 by the same 5 that moves the left one from 0.
        EXPECT_EQ(block.corners[1].x, 35.0);
        EXPECT_EQ(block.outputSize.cx, 40);
        EXPECT_EQ(block.outputSize.cy, 24);
        EXPECT_EQ(block.keepOutside, 1);
        EXPECT_EQ(block.skipQuadCheck, 1);
        // Only a crop kept apart runs as a step of its own (the stand-in correction ignores a folded one).
        EXPECT_EQ(out->GetWidth(), c.repair ? 20 : 40);
    }
}

TEST_F(GeometryStageTest, RawOrientationAndTheEditingView)
{
    struct Case {
        const char* name;
        int mode, final;
        SIZE size;
    };
    // Orientation 90 turns 40 x 24 into 24 x 40; the crop then keeps the left half.
    const Case cases[] = {
        {"full render", 0, 0, {12, 40}},
        {"geometry editing view", 3, 0, {40, 24}},
        {"final geometry render", 3, 1, {12, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevelopRequest request;
        request.isRaw = 1;
        request.mode = c.mode;
        request.final = c.final;
        request.rawSettings.orientation = 90;
        request.rawSettings.mirrored = 1;
        const CDIBPtr out = Geometry(request, Image(40, 24, 64), Cropped(0.0, 0.0, 0.5, 1.0));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetWidth(), c.size.cx);
        EXPECT_EQ(out->GetHeight(), c.size.cy);
    }
}

TEST_F(GeometryStageTest, LensStepBlockScaleAndCache)
{
    struct Case {
        const char* name;
        int correction, legacy, mode, final, detailPass;
        int scale, model, interpolation, smoothBorder;
        bool cached;
    };
    // The sign of the correction selects the model, 1 for negative and 0 for positive, and the
    // interpolation equals the detail pass in each row. Only the geometry view at pass 2 fills the
    // cache: a draft kept there would later stand in for the best quality.
    const Case cases[] = {
        {"negative", -25, 0, 0, 0, 2, 102, 1, 2, 0, false},
        {"positive legacy", 28, 1, 0, 0, 2, 98, 0, 2, 0, false},
        {"positive", 30, 0, 0, 0, 2, 90, 0, 2, 0, false},
        {"geometry view, best quality", -25, 0, 3, 0, 2, 102, 1, 2, 1, true},
        {"geometry view, draft", -25, 0, 3, 0, 0, 102, 1, 0, 1, false},
        {"detail keeps its pass", -25, 0, 2, 0, 1, 102, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages.calls.clear();
        // The processor is shared by the rows. A cache left by the best quality row would let the
        // draft row, with the same correction, skip the lens step, and the checks would read old
        // parameters.
        processor->Cache(DevelopCache::GeometryLD) = CDIBPtr();
        DevelopRequest request;
        request.mode = c.mode;
        request.final = c.final;
        request.detailPass = c.detailPass;
        CDevelopParams settings(0);
        settings.LensDistortion.bActive = 1;
        settings.LensDistortion.nCorrection = c.correction;
        settings.LensDistortion.bLegacyScaleCalculation = c.legacy;
        const CDIBPtr out = Geometry(request, Image(), settings);
        ASSERT_TRUE(out);
        EXPECT_EQ(stages.lens.Scale, c.scale);
        EXPECT_EQ(stages.lens.Model, c.model);
        // The amount is passed without its sign, which the model already carries: -25 becomes
        // amount 25 with model 1.
        EXPECT_EQ(stages.lens.Amount, c.correction < 0 ? -c.correction : c.correction);
        EXPECT_EQ(stages.lens.Interpolation, c.interpolation);
        EXPECT_EQ(stages.lens.SmoothBorder, c.smoothBorder);
        // The two flags are opposites: the geometry view smooths the border, and the other views
        // keep the pixel's own value.
        EXPECT_EQ(stages.lens.KeepOwnPixel, 1 - c.smoothBorder);
        const CDIBPtr& cache = processor->Cache(DevelopCache::GeometryLD);
        // IsValid gives a pointer-like value here, so it is compared with nullptr to get a bool
        // that matches the table.
        EXPECT_EQ(cache.IsValid() != nullptr, c.cached);
        if (c.cached) {
            EXPECT_EQ(cache->GetName(), u"DevelopMode.GeometryLDCache");
            // The caller gets a picture of its own, since later steps or the caller may draw on
            // the result and would otherwise spoil the cache.
            EXPECT_FALSE(out == cache);
            // The next render starts from the cache: no lens step.
            stages.calls.clear();
            const CDIBPtr again = Geometry(request, Image(), settings);
            ASSERT_TRUE(again);
            EXPECT_TRUE(stages.calls.empty());
            EXPECT_FALSE(again == cache);
            // The copy from the cache must own its pixels as well, not just be another handle on
            // them.
            EXPECT_NE(again->GetBits(), cache->GetBits());
        }
    }
}

TEST_F(GeometryStageTest, ALensCorrectionSwitchedOffStaysOffWhileTheColourFringesAreCorrected)
{
    // The lens group switched off keeps its slider value; the fringe correction still runs the lens
    // step, which must then straighten nothing, as a region of the picture does.
    for (const int correction : {40, -30}) {
        SCOPED_TRACE(correction);
        CDevelopParams settings(0);
        settings.LensDistortion.bActive = 0;
        settings.LensDistortion.nCorrection = correction;
        settings.ChromaticAberration.bActive = 1;
        settings.ChromaticAberration.nRedCyan = 20;
        stages.calls.clear();
        processor->Cache(DevelopCache::GeometryLD) = CDIBPtr();
        const CDIBPtr source = Image();
        ASSERT_TRUE(Geometry(DevelopRequest{}, source, settings));
        EXPECT_EQ(stages.lens.Amount, 0);
        // Model 0 is expected for -30 as well, although an active negative correction selects
        // model 1. The switch has to be looked at before the sign, and the scale stays at 100 so
        // that the picture is not resized either.
        EXPECT_EQ(stages.lens.Model, 0);
        EXPECT_EQ(stages.lens.Scale, 100);
        EXPECT_EQ(stages.lens.RedCyan, 20);
        CDistortionCorrectionParams region;
        // The region route builds its parameters on its own from the same settings. Both routes
        // must agree, or a region would not line up with the full picture.
        ASSERT_TRUE(FillRegionDistortionParams(settings, source->GetSize(), RECT{0, 0, 20, 12}, false, 0, 1.0, false,
                                               &region));
        EXPECT_EQ(stages.lens.Amount, region.Amount);
        EXPECT_EQ(stages.lens.Model, region.Model);
        EXPECT_EQ(stages.lens.Scale, region.Scale);
    }
}

TEST_F(GeometryStageTest, ProgressSlicesFollowTheWeights)
{
    CDevelopParams settings(0);
    settings.LensDistortion.bActive = 1;
    settings.LensDistortion.nCorrection = -10;
    settings.Perspective.Active = 1;
    settings.Perspective.Vertical = 3;
    settings.progressStart = 0.4;
    settings.progressEnd = 1.0;
    ASSERT_TRUE(Geometry(DevelopRequest{}, Image(), settings));
    ASSERT_EQ(stages.Stages(),
              (std::vector<std::string>{"CorrectLens", "TransformPerspectiveCorners", "CorrectPerspective"}));
    // The range 0.4 to 1.0 is 0.6 long. The lens step gets five sixths of it, 0.5, and ends at
    // 0.9; the perspective step gets the remaining 0.1.
    EXPECT_NEAR(stages.calls[0].start, 0.4, 1e-12);
    EXPECT_NEAR(stages.calls[0].end, 0.9, 1e-12);
    // Entry 1 is the corner calculation, so the correction that uses the second slice is entry 2.
    EXPECT_NEAR(stages.calls[2].start, 0.9, 1e-12);
    EXPECT_NEAR(stages.calls[2].end, 1.0, 1e-12);
}

TEST_F(GeometryStageTest, FailuresAndCancels)
{
    // In place, the caller's handle follows the failed step.
    stages.failing = {"CorrectLens"};
    CDevelopParams lens(0);
    lens.LensDistortion.bActive = 1;
    lens.LensDistortion.nCorrection = 10;
    CDIBPtr source = Image();
    // An in-place run gives up the old picture: after a failure the result is null and so is the
    // caller's handle, which must not be used as if it still held the source.
    EXPECT_FALSE(GeometryInPlace(source, lens));
    EXPECT_TRUE(source.IsNull());

    // A cancel in the crop gives null.
    CDevelopParams cancelled = Cropped(0.1, 0.1, 0.9, 0.9);
    // A progress callback that returns 0 asks for a cancel. The render then gives null rather than
    // a half-finished picture.
    cancelled.progress = [](void*, int, int) { return 0; };
    EXPECT_FALSE(Geometry(DevelopRequest{}, Image(), cancelled));

    // Without the stage operations, crop and quarter turns still work; the lens step cannot.
    processor->SetStageOperations(nullptr);
    SetDevelopStageOperations(nullptr);
    // The destructor puts the shared operations back even when an ASSERT leaves the test early;
    // otherwise later tests in the same process would run without them.
    struct Restore {
        ~Restore() { SetDevelopStageOperations(BoundDevelopStageOperations()); }
    } restore;
    CDevelopParams turned = Cropped(0.0, 0.0, 0.5, 1.0);
    turned.Rotation.Active = 1;
    turned.Rotation.Rotate90 = -1;
    const CDIBPtr out = Geometry(DevelopRequest{}, Image(40, 24), turned);
    ASSERT_TRUE(out);
    // The quarter turn makes 24 x 40 out of 40 x 24 and the crop halves the new width, so the turn
    // comes first. The other order would give 24 x 20.
    EXPECT_EQ(out->GetWidth(), 12);
    EXPECT_EQ(out->GetHeight(), 40);
    // The missing lens operation makes the whole render fail; the step is not left out quietly.
    EXPECT_FALSE(Geometry(DevelopRequest{}, Image(), lens));
    EXPECT_FALSE(Geometry(DevelopRequest{}, CDIBPtr(), turned));
}
