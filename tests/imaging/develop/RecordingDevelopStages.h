/*
 * Image-returning stages mainly go through Answer, which logs the call, gives null for a null
 * image or a stage named in failing, and otherwise copies its input. The two tuning stages go
 * through Tuned, which keeps what the pass block held and leaves the output's pixels as they are.
 * The calls and strokesTried lists grow until a test clears them, while fields such as lens,
 * perspective and warpWindow hold just the latest call's arguments. A test therefore sets failing
 * and skippedStrokes before it renders and reads the logs afterwards. The processor gets this
 * object by pointer, so the object has to outlive the renders.
 */
#pragma once
// Stands in for the develop stages the chains run: records each call with the progress range it
// was given and the flag word of its image, and answers with a copy of the image (null for a
// stage named to fail).

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/TuneValues.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/DevelopFilterParams.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace orquil::test {

class RecordingDevelopStages : public DevelopStageOperations {
public:
    struct Call {
        std::string stage;
        // Not a progress range in every entry: InverseRadialDistortion stores k and r here,
        // RotateCorners stores its angle in start, and calls without settings leave zeros.
        double start, end;
        DWORD flags;
        // Also carries the orientation for TurnMaskGroups, the horizontal value for
        // TransformPerspectiveCorners, and 1 for PostCropVignette when it was given a frame.
        int option; ///< the pass's continuation, the in-place switch or the RAW flavour
        // The input picture's size, except for tuning passes, which log the output's. Stays 0 x 0
        // when the call has no picture.
        SIZE size{};
    };
    std::vector<Call> calls;
    // Holds the names as they are logged, so the tuning passes are "TuneRaw" and "Tune".
    // Rectangle, corner and PreviewGeometry calls don't look here, and naming them has no effect.
    std::set<std::string> failing;

    std::vector<std::string> Stages() const
    {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.stage);
        return names;
    }

    CDIBPtr Demosaic(CDevelopProcessor&, const CDIBPtr& image, CDevelopParams& s, int pass) override
    {
        return Answer("Demosaic", image, s, pass);
    }
    CDIBPtr LensWarp(CDevelopProcessor&, const CDIBPtr& image, CDevelopParams& s) override
    {
        return Answer("LensWarp", image, s, 0);
    }
    CDIBPtr LensWarpWindow(CDevelopProcessor&, const CDIBPtr& image, CDevelopParams& s, const RECT& window,
                           SIZE full) override
    {
        // Stored before Answer runs, so the window is known even when the stage is set to fail.
        warpWindow = window;
        warpFullSize = full;
        return Answer("LensWarpWindow", image, s, 0);
    }
    /// Stands in for the warp's reach: four pixels round the needed rectangle, inside the picture.
    RECT LensWarpSourceRect(CDevelopProcessor&, const RECT& needed, SIZE full) override
    {
        calls.push_back({"LensWarpSourceRect", 0, 0, 0, 0});
        // For needed {2, 10, 20, 30} in a 22 x 40 picture this gives {0, 6, 22, 34}: left and
        // right are clipped, top and bottom grow freely. The explicit LONG is needed because the
        // arguments mix LONG and int.
        return RECT{std::max<LONG>(needed.left - 4, 0), std::max<LONG>(needed.top - 4, 0),
                    std::min<LONG>(needed.right + 4, full.cx), std::min<LONG>(needed.bottom + 4, full.cy)};
    }
    void TransformBrushMasks(CDevelopProcessor&, CDevelopParams& s, int raw) override
    {
        calls.push_back({"TransformBrushMasks", s.progressStart, s.progressEnd, 0, raw});
    }
    CDIBPtr CorrectVignette(CDevelopProcessor&, const CDIBPtr& image, CDevelopParams& s, int inPlace) override
    {
        CDIBPtr out = Answer("CorrectVignette", image, s, inPlace);
        // The flag goes on the returned picture, so a later stage that is handed it logs bit 2 in
        // flags, which shows the order of the two.
        if (out.IsValid())
            out->AddFlags(2);
        return out;
    }
    CDIBPtr CorrectLens(CDevelopProcessor&, const CDIBPtr& image, CDistortionCorrectionParams& p) override
    {
        lens = p;
        return Answer("CorrectLens", image, p, p.Interpolation);
    }
    double InverseRadialDistortion(double k, double r) override
    {
        calls.push_back({"InverseRadialDistortion", k, r, 0, 0});
        // A fixed ratio that ignores k, so expected values are easy to work out: a radius of 100
        // gives 90.5.
        return r * 0.905;
    }
    void TransformPerspectiveCorners(DevelopQuad& corners, SIZE, int horizontal, int, int, int) override
    {
        // Pulls the top edge in by the horizontal value, as a stand-in keystone.
        calls.push_back({"TransformPerspectiveCorners", 0, 0, 0, horizontal});
        // With horizontal 10, corners at x 0 and 100 move to 10 and 90; the other two corners
        // stay.
        corners[0].x += horizontal;
        corners[1].x -= horizontal;
    }
    void RotateCorners(DevelopQuad& corners, double angle) override
    {
        calls.push_back({"RotateCorners", angle, 0, 0, 0});
        // Shifts instead of rotating: an angle of 3 adds 3 to the y of all corners, which a test
        // can check exactly.
        for (DevelopCorner& c : corners)
            c.y += angle;
    }
    CDIBPtr CorrectPerspective(CDevelopProcessor&, const CDIBPtr& image, const DevelopPerspectiveBlock& block,
                               CDevelopParams& s) override
    {
        perspective = block;
        return Answer("CorrectPerspective", image, s, block.useCrop);
    }
    // Answers -1 for failure, 0 for a stroke with nothing to do and 1 for one applied. The image
    // must not be null, since it is read for the log first, and it is changed in place.
    int ApplyRepairStroke(CDevelopProcessor&, CDIBPtr& image, const std::u16string& stroke, SIZE,
                          const CDevelopParams&) override
    {
        calls.push_back({"ApplyRepairStroke", 0, 0, image->GetFlags(), 0, SIZE{image->GetWidth(), image->GetHeight()}});
        // Noted before the failure and skip checks, so the list holds attempts, not successes.
        strokesTried.push_back(stroke);
        if (failing.count("ApplyRepairStroke"))
            return -1;
        if (skippedStrokes.count(stroke))
            return 0;
        // Marks the first byte so the applications can be counted.
        ++image->GetScanLine(0)[0];
        return 1;
    }
    CDIBPtr RawGamma(const CDIBPtr& image, const double*, double exponent) override
    {
        // This stage gets no settings, so the logged progress range is that of default ones. The
        // option tells the two directions apart: an exponent of 2.2 logs 1, one of 0.45 logs 0.
        CDevelopParams s(0);
        return Answer("RawGamma", image, s, exponent > 1 ? 1 : 0);
    }
    bool PrepareLighting(CDevelopProcessor&, const CDIBPtr& image, CDevelopParams& s) override
    {
        // Keeps the handle that was passed in, not the copy Answer makes, so a test can compare it
        // with a picture it knows.
        lightingImage = image;
        return Answer("PrepareLighting", image, s, 0).IsValid() != nullptr;
    }
    bool TuneRawPixels(CDevelopProcessor&, DevelopTunePixels& block) override { return Tuned("TuneRaw", block); }
    bool TuneRenderedPixels(CDevelopProcessor&, DevelopTunePixels& block) override { return Tuned("Tune", block); }
    CDIBPtr BuildEdgeMask(CDevelopProcessor&, const CDIBPtr& image, const CDevelopParams&, CDevelopParams& s,
                          double) override
    {
        return Answer("BuildEdgeMask", image, s, 0);
    }
    CDIBPtr RedEye(CDevelopProcessor&, const CDIBPtr& image, const CDevelopParams& caller, SIZE, SIZE,
                   int inPlace) override
    {
        CDevelopParams s = caller;
        return Answer("RedEye", image, s, inPlace);
    }
    RECT MapRectToSource(CDevelopProcessor&, const RECT& rect, const CDevelopParams&, SIZE) override
    {
        calls.push_back({"MapRectToSource", 0, 0, 0, 0});
        return rect;
    }
    RECT GrowRectByCloneSources(CDevelopProcessor&, const RECT& rect, const CDevelopParams&, SIZE) override
    {
        calls.push_back({"GrowRectByCloneSources", 0, 0, 0, 0});
        // Unlike LensWarpSourceRect this doesn't clip: {0, 0, 10, 10} becomes {-2, -2, 12, 12}.
        return RECT{rect.left - 2, rect.top - 2, rect.right + 2, rect.bottom + 2};
    }
    CDIBPtr PreviewGeometry(CDevelopProcessor&, const CDIBPtr& region, CDevelopParams& s, SIZE, const RECT& needed,
                            const RECT& preview) override
    {
        lastNeeded = needed;
        // Cuts the preview's size out of the region, as the geometry of neutral settings does.
        CDIBPtr out = CDIBFactory::Acquire()->GetDIB(preview.right - preview.left, preview.bottom - preview.top,
                                                     region->GetBitCount());
        if (out.IsValid())
            out->AddFlags(region->GetFlags());
        // Logs the region's size, while the returned picture has the preview's: a preview {5, 5,
        // 25, 15} gives 20 x 10. No pixels are copied from the region.
        calls.push_back({"PreviewGeometry", s.progressStart, s.progressEnd, region->GetFlags(), 0,
                         SIZE{region->GetWidth(), region->GetHeight()}});
        return out;
    }
    CDIBPtr RenderDetailView(CDevelopProcessor& processor, CDevelopParams& s) override
    {
        // The picture comes from the processor's request, so without a viewSource there the answer
        // is null.
        return Answer("RenderDetailView", processor.GetRequest().viewSource, s, 0);
    }
    CDIBPtr PostCropVignette(CDevelopProcessor&, const CDIBPtr& image, const RECT* frame, CDevelopParams& s) override
    {
        // A null frame leaves the previous call's value in vignetteFrame; the logged option tells
        // whether this one is current.
        if (frame)
            vignetteFrame = *frame;
        return Answer("PostCropVignette", image, s, frame ? 1 : 0);
    }
    bool TurnMaskGroups(CDevelopParams& s, int orientation, int) override
    {
        calls.push_back({"TurnMaskGroups", s.progressStart, s.progressEnd, 0, orientation});
        // Leaves a trace on the settings it turned.
        ++s.TuningBrushes.unkeyedLast;
        return !failing.count("TurnMaskGroups");
    }
    CDIBPtr VariableBlur(CDevelopProcessor&, const CDIBPtr& image, CVariableBlurParams& p) override
    {
        blurArea = p.AreaRect;
        return Answer("VariableBlur", image, p, p.OverlayEnabled);
    }

    CDIBPtr lightingImage;
    std::vector<std::u16string> strokesTried;
    std::set<std::u16string> skippedStrokes;
    RECT vignetteFrame{};
    RECT blurArea{}; ///< where in the picture the last detail-brush blur was told it works
    RECT warpWindow{}; ///< the window the last windowed lens warp was given, and its picture's size
    POINT passShift{}; ///< the two pass-through values the last tuning pass was given
    SIZE warpFullSize{};
    RECT lastNeeded{};
    /// What the last tuning pass was given.
    DevelopTuneValues tuneValues;
    bool hadToneCurves = false, hadExposureTable = false, hadWhiteBalance = false;
    CDistortionCorrectionParams lens;
    DevelopPerspectiveBlock perspective;

private:
    // Reads settings, source, output and values unchecked, so a pass must supply them; the curves,
    // exposure table and white balance weights may be null, and just their presence is noted.
    bool Tuned(const std::string& stage, DevelopTunePixels& block)
    {
        calls.push_back({stage, block.settings->progressStart, block.settings->progressEnd,
                         block.source->GetFlags(), block.pass.continuation,
                         SIZE{block.output->GetWidth(), block.output->GetHeight()}});
        passShift = POINT{block.pass.passFlagA, block.pass.passFlagB};
        // Copied by value, so a test can still read the values once the render is over.
        tuneValues = *block.values;
        hadToneCurves = block.toneCurves != nullptr;
        hadExposureTable = block.exposureTable != nullptr;
        hadWhiteBalance = block.whiteBalanceWeights != nullptr;
        if (failing.count(stage))
            return false;
        // Reached on success only: a failed pass leaves the output's flags alone.
        block.output->AddFlags(block.source->GetFlags());
        return true;
    }
    CDIBPtr Answer(const std::string& stage, const CDIBPtr& image, const CFilterParams& s, int option,
                   int bitCount = 0)
    {
        // Logged before the null check, so a call with a null image still shows up, with flags 0
        // and size 0 x 0.
        calls.push_back({stage, s.progressStart, s.progressEnd, image.IsValid() ? image->GetFlags() : 0u, option,
                         image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{}});
        if (failing.count(stage) || !image.IsValid())
            return CDIBPtr();
        if (bitCount && bitCount != image->GetBitCount()) {
            CDIBPtr made = CDIBFactory::Acquire()->GetDIB(image->GetWidth(), image->GetHeight(), bitCount);
            if (made.IsValid())
                made->AddFlags(image->GetFlags());
            return made;
        }
        return CDIBFactory::Acquire()->CopyDIB(image);
    }
};

/// A detail brush that blurs (negative sharpness) through a mask of the picture's size: the
/// detail stage then runs the variable blur, which tells where it was told the picture lies.
inline void AddBlurringDetailBrush(CDevelopParams& settings, int width, int height)
{
    settings.DetailBrushes.Active = 1;
    // Takes the first slot, overwriting the fields set here if a test has already filled it.
    AdjustmentLayer& item = settings.DetailBrushes.entries[0];
    item.Active = item.Enabled = 1;
    item.mask = CDIBFactory::Acquire()->GetDIB(width, height, 8);
    item.Sharpness = -40;
}

// RECT has no equality operator of its own, hence the comparison by edges.
inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace orquil::test
