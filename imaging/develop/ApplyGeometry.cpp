// The geometry stage: vignette correction, the RAW orientation, quarter turns, the lens step,
// perspective or straighten, repair and crop, in that order, with the crop folded into the
// perspective or free-rotation step where it can be.

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RotateDIB.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/TransformedSize.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/params/DevelopFilterParams.h"

#include <cmath>

namespace {

// Marks kept on the picture itself, in the same flag word as the bits 1, 16 and 32 used in
// CDevelopProcessor.cpp; a new mark needs a bit that none of them uses.
constexpr DWORD kFlagVignette = 2;
constexpr DWORD kFlagFringeShift = 4;
constexpr DWORD kFlagDefringe = 8;

// The integer part of v + 0.5, kept inside the 32-bit range; a value that is no number counts 0.
LONG RoundedPart(double v)
{
    // The cast below cuts toward zero: 2.4 becomes 2.9 and then 2, while 2.5 becomes 3.
    const double r = v + 0.5;
    // Only a NaN differs from itself; it has to be caught here because clamp would pass it on to
    // the cast.
    if (!(r == r))
        return 0;
    return static_cast<LONG>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// Only 1, 2 and -1 stand for a turn; any other stored value leaves the picture unturned.
int QuarterTurnOf(int rotate90)
{
    switch (rotate90) {
    case 1:
        return 90;
    case 2:
        return 180;
    case -1:
        return -90;
    default:
        return 0;
    }
}

// Consecutive slices of the caller's range, one per step that runs.
class Slices {
public:
    // The range is copied because Next is also called with the caller's own block, whose progress
    // fields it overwrites.
    Slices(const CDevelopParams& caller, double total)
        : m_start(caller.progressStart), m_end(caller.progressEnd), m_total(total)
    {
    }
    // Each call takes the next slice and moves on by its weight. With a range of 0 to 100 and a
    // total of 2, two calls of weight 1 give 0 to 50 and 50 to 100. Calls must therefore come in
    // the order the steps run. A total of zero gives the step the whole range.
    void Next(CFilterParams& block, double weight)
    {
        if (m_total <= 0) {
            block.progressStart = m_start;
            block.progressEnd = m_end;
            return;
        }
        block.progressStart = m_start + (m_end - m_start) * m_offset / m_total;
        m_offset += weight;
        block.progressEnd = m_start + (m_end - m_start) * m_offset / m_total;
    }

private:
    double m_start, m_end, m_total;
    double m_offset = 0;
};

} // namespace

// Turns the crop fractions into pixels, with the extent rounded by itself instead of taken from
// two rounded edges. A width of 1000 with Left 0.1 and Right 0.9 gives x0 = 100, w = 800 and right
// = 900.
RECT DevelopCropRect(SIZE size, const CDevelopParams& params)
{
    const auto& c = params.Crop;
    const LONG x0 = RoundedPart(size.cx * c.Left);
    const LONG y0 = RoundedPart(size.cy * c.Top);
    const LONG w = RoundedPart((c.Right - c.Left) * size.cx);
    const LONG h = RoundedPart((c.Bottom - c.Top) * size.cy);
    RECT r;
    r.left = x0 > 0 ? x0 : 0;
    r.top = y0 > 0 ? y0 : 0;
    // Added in 64 bits, since both parts can lie near the 32-bit limit. The sum starts from the
    // unclamped x0, so a part cut off at the left is not added again at the right.
    const long long right = static_cast<long long>(x0) + w;
    const long long bottom = static_cast<long long>(y0) + h;
    r.right = right >= size.cx ? size.cx : static_cast<LONG>(right);
    r.bottom = bottom >= size.cy ? size.cy : static_cast<LONG>(bottom);
    return r;
}

// Passes one working picture through the steps and returns it in result, or an empty picture as
// soon as a step fails. result is cleared before source is read, so the two must be different
// handles. With inPlace set, source is replaced after each step and is not put back on failure.
// The progress range in params is borrowed by some steps and restored after each.
CDIBPtr CDevelopProcessor::ApplyGeometry(CDIBPtr& result, CDIBPtr& source, CDevelopParams& params, int inPlace,
                                         int skipVignette, int skipChromaticAberration, int ignoreSourceOrientation,
                                         int repairMode, int maskMode)
{
    result = CDIBPtr();
    if (!source.IsValid())
        return result;
    const DevelopRequest& r = request;
    // The lens cache only serves mode 3; in any other mode it is dropped before it could be taken
    // for the present picture.
    if (r.mode != 3)
        DropCache(DevelopCache::GeometryLD);

    CDIBPtr working = source;
    const CDIB* const sourceBuffer = source.IsValid();
    // Remembered before any turn or lens step can change the size, because the repair step further
    // down is given this entry size.
    const SIZE entrySize{source->GetWidth(), source->GetHeight()};
    DevelopStageOperations* ops = Stages();

    const bool editingView = r.mode == 3 && !r.final;
    // The camera's own orientation is applied to RAW pictures only, and not while the geometry is
    // being edited in mode 3.
    const bool ownOrientation = r.isRaw && !editingView && !ignoreSourceOrientation;
    int quarterTurn = params.Rotation.Active ? QuarterTurnOf(params.Rotation.Rotate90) : 0;
    if (ownOrientation)
        quarterTurn += r.rawSettings.orientation;
    // The user's turn and the camera's add up, so 90 and 270 make 360 and leave 0, which skips the
    // turning step. The remainder keeps its sign: -90 stays -90.
    quarterTurn %= 360;
    const bool flip = ownOrientation && r.rawSettings.mirrored;
    const bool lensDistortion = IsLensDistortionActive(params);
    const bool chromatic = IsChromaticAberrationActive(params) && !skipChromaticAberration;
    const bool lensStep = lensDistortion || chromatic;
    const bool straighten = IsStraightenActive(params);
    const bool perspective = IsPerspectiveActive(params);
    // While mode 3 is not final, the crop is left out and the whole picture stays in view.
    const bool crop = (r.mode != 3 || r.final) && IsCropActive(params);
    const bool repair = repairMode != 0 && HasCloneHealStrokes(params);
    // Perspective takes precedence, so the free rotation runs only when there is no perspective
    // step.
    const bool freeRotation = straighten && !perspective;
    // Repair runs between the shaping steps and the crop, so with strokes to repair the crop
    // cannot be folded into the step before them. Straighten and crop alone run as one step; with
    // repair added, the crop becomes a step of its own.
    const bool cropInPerspective = crop && perspective && !repair;
    const bool cropInRotation = crop && freeRotation && !repair;
    const bool separateCrop = crop && !cropInPerspective && !cropInRotation;
    const bool vignette = IsVignetteCorrectionActive(params) && !skipVignette;

    // Outside mode 3 the interpolation code is 2, and a detail pass of 1 is raised to 2 as well. A
    // mask gets 1 instead, but in mode 2 the lens step takes the request's detail pass unchanged.
    int base = r.mode == 3 ? r.detailPass : 2;
    if (base == 1)
        base = 2;
    int lensCode = maskMode ? 1 : base;
    const int shapeCode = maskMode ? 1 : base;
    if (r.mode == 2)
        lensCode = r.detailPass;

    // A reference, so the assignment after the lens step fills the processor's own cache slot.
    CDIBPtr& lensCache = Cache(DevelopCache::GeometryLD);
    // The cached picture already went through vignette, flip, quarter turn and lens step, so a hit
    // skips all four. It is used only when its bit depth equals that of the incoming picture.
    const bool cached = lensCache.IsValid() && lensCache->GetBitCount() == working->GetBitCount();
    // Only a lens distortion that has to be computed takes a share of the range; a step that
    // corrects fringes alone gets an empty slice.
    const double lensWeight = lensDistortion && !lensCache.IsValid() ? 5.0 : 0.0;
    double total = (perspective || freeRotation ? 1.0 : 0.0) + (separateCrop ? 0.1 : 0.0);
    if (!cached)
        total += (flip ? 0.2 : 0.0) + (quarterTurn != 0 ? 1.0 : 0.0) + (lensStep ? lensWeight : 0.0);
    Slices slices(params, total);

    // Every step replaces the working image; with inPlace the caller's handle follows it.
    auto take = [&](CDIBPtr next) {
        working = std::move(next);
        if (inPlace)
            source = working;
        return working.IsValid() != nullptr;
    };
    auto fail = [&] {
        result = CDIBPtr();
        return result;
    };

    if (cached) {
        take(lensCache);
    } else {
        // A picture that already carries the mark is not corrected a second time.
        if (vignette && !(working->GetFlags() & kFlagVignette)) {
            if (!ops || !take(ops->CorrectVignette(*this, working, params, inPlace)))
                return fail();
        }
        if (flip) {
            // block is params seen through its base type. The range lent to the flip is put back
            // before the outcome is tested, so a failure also returns with the caller's values.
            CFilterParams& block = params;
            const double start = block.progressStart, end = block.progressEnd;
            slices.Next(block, 0.2);
            // Read before take replaces the picture, then added to the new one, so that marks of
            // earlier steps such as the vignette bit are not lost with the turn.
            const DWORD flags = working->GetFlags();
            CDIBPtr flipped = FlipDIB(working, false, true, params.progress, params.progressUser, block.progressStart,
                                      block.progressEnd);
            block.progressStart = start;
            block.progressEnd = end;
            if (!take(flipped))
                return fail();
            working->AddFlags(flags);
        }
        if (quarterTurn != 0) {
            CFilterParams& block = params;
            const double start = block.progressStart, end = block.progressEnd;
            slices.Next(block, 0.3);
            const DWORD flags = working->GetFlags();
            CDIBPtr turned = RotateDIB90(working, quarterTurn, params.progress, params.progressUser,
                                         block.progressStart, block.progressEnd);
            block.progressStart = start;
            block.progressEnd = end;
            if (!take(turned))
                return fail();
            working->AddFlags(flags);
        }
        if (lensStep) {
            // Stage operations are demanded only once a step needs them; without such work the
            // stage also runs with none.
            if (!ops)
                return fail();
            const auto& ld = params.LensDistortion;
            const auto& ca = params.ChromaticAberration;
            // A lens group switched off keeps its slider value: the fringe correction alone then
            // runs this step, with no straightening.
            const int correction = lensDistortion ? ld.nCorrection : 0;
            CDistortionCorrectionParams lens;
            // The sign picks the model and the size gives the strength: -30 becomes amount 30 with
            // model 1, and 30 becomes amount 30 with model 0.
            lens.Amount = correction < 0 ? -correction : correction;
            lens.Model = correction < 0 ? 1 : 0;
            lens.CenterX = lens.CenterY = 500;
            lens.KeepOwnPixel = editingView ? 0 : 1;
            lens.SmoothBorder = editingView ? 1 : 0;
            lens.FillColor = static_cast<COLORREF>(r.geometryViewOption);
            lens.Interpolation = lensCode;
            lens.sizeScale = static_cast<float>(r.zoom);
            lens.Scale = 100;
            const int width = working->GetWidth(), height = working->GetHeight();
            if (correction < 0) {
                // Integer division by a negative number: a correction of -35 gives -35 / -10 = 3
                // and a scale of 103.
                lens.Scale = 100 + correction / -10;
            } else if (correction > 0 && ld.bLegacyScaleCalculation) {
                // The older rule shrinks instead: a correction of 40 gives 40 / -14 = -2 and a
                // scale of 98.
                lens.Scale = 100 + correction / -14;
            } else if (correction > 0) {
                // Half the shorter side as a part of the diagonal: 4000 by 3000 gives 1500 / 5000
                // = 0.3. The sides are multiplied as doubles, which keeps large pictures from
                // overflowing an int.
                const double radius = std::min(width, height) * 0.5 / std::sqrt(double(width) * width +
                                                                                 double(height) * height);
                if (radius > 0) {
                    const double t = ops->InverseRadialDistortion(correction * 0.01, radius);
                    const double scale = 100.0 * t / radius;
                    // A result that is no finite number falls back to 100; any other is limited
                    // before the cast to stay inside the integer range.
                    lens.Scale = std::isfinite(scale) ? static_cast<std::int32_t>(std::clamp(scale, -1e6, 1e6)) : 100;
                }
            }
            const bool emptyView = r.viewRect.right <= r.viewRect.left || r.viewRect.bottom <= r.viewRect.top;
            lens.Region = r.viewRect;
            lens.UseRegion = emptyView ? 0 : r.geometryViewFlag;
            lens.FullSize = lastViewSourceSize;
            // The full source supplies the size when no view size has been recorded, or when the
            // working picture has exactly its dimensions.
            if (r.fullSource.IsValid() &&
                ((lens.FullSize.cx == 0 && lens.FullSize.cy == 0) ||
                 (r.fullSource->GetWidth() == width && r.fullSource->GetHeight() == height)))
                lens.FullSize = SIZE{r.fullSource->GetWidth(), r.fullSource->GetHeight()};
            // In these two modes, this replaces the choice made from the view rectangle above: a
            // picture that already has the full size needs no region, and a smaller one follows
            // the request's flag.
            if (r.mode == 2 || r.mode == 3)
                lens.UseRegion = lens.FullSize.cx == width && lens.FullSize.cy == height ? 0 : r.geometryViewFlag;
            bool shifted = false, defringed = false;
            if (chromatic) {
                lens.RedCyan = ca.nRedCyan;
                lens.BlueYellow = ca.nBlueYellow;
                shifted = ca.nRedCyan != 0 || ca.nBlueYellow != 0;
                // Only rendered pictures are defringed here. For RAW, RunFullChain builds an edge
                // mask and hands it to the second tone pass.
                if (!r.isRaw && ca.nDefringeStrength != 0) {
                    lens.DefringeStrength = ca.nDefringeStrength;
                    lens.DefringeRadius = ca.nDefringeRadius;
                    lens.DefringeColor = ca.nDefringeColor;
                    defringed = true;
                }
            }
            lens.progress = params.progress;
            lens.progressUser = params.progressUser;
            slices.Next(lens, lensWeight);
            if (!take(ops->CorrectLens(*this, working, lens)))
                return fail();
            // Records what this pass really did: a zero shift or a zero strength leaves its mark
            // unset.
            working->AddFlags((shifted ? kFlagFringeShift : 0) | (defringed ? kFlagDefringe : 0));
            // Only a result made with code 2 is worth keeping. The cache then shares its buffer
            // with the working picture, which is why the end of the method tests for that.
            if (r.mode == 3 && lensCode == 2) {
                lensCache = working;
                lensCache->SetName(u"DevelopMode.GeometryLDCache");
            }
        }
    }

    if (perspective) {
        if (!ops)
            return fail();
        const SIZE size{working->GetWidth(), working->GetHeight()};
        POINT corners[4];
        SIZE bounds{};
        if (!GetTransformedSize(size, params, corners, &bounds, ops))
            return fail();
        DevelopPerspectiveBlock block;
        for (int i = 0; i < 4; ++i)
            block.corners[i] = DevelopCorner{double(corners[i].x), double(corners[i].y)};
        block.outputSize = bounds;
        block.cornerFrame = RECT{0, 0, size.cx, size.cy};
        block.keepOutside = editingView ? 0 : 1;
        block.blendEdges = editingView ? 1 : 0;
        block.fillColor = static_cast<COLORREF>(r.geometryViewOption);
        block.interpolation = shapeCode;
        block.skipQuadCheck = 1;
        if (cropInPerspective) {
            block.useCrop = 1;
            block.fullRect = RECT{0, 0, size.cx, size.cy};
            // Measured against bounds, the size the transform puts out, whereas the corner frame
            // and fullRect use the size that goes in.
            block.cropRect = DevelopCropRect(bounds, params);
        }
        CDevelopParams& slice = params;
        const double start = slice.progressStart, end = slice.progressEnd;
        slices.Next(slice, 1.0);
        CDIBPtr corrected = ops->CorrectPerspective(*this, working, block, params);
        slice.progressStart = start;
        slice.progressEnd = end;
        if (!take(corrected))
            return fail();
    } else if (freeRotation) {
        CFreeAngleRotateParams turn;
        const double angle = params.Rotation.StraightenAngle;
        // Brings a negative angle into the positive turn: -2.5 becomes 357.5.
        turn.Angle = angle < 0 ? angle + 360.0 : angle;
        turn.Interpolation = shapeCode;
        turn.FillColor = static_cast<COLORREF>(r.geometryViewOption);
        turn.SmoothBorder = editingView ? 1 : 0;
        if (cropInRotation) {
            turn.OutputTile = 1;
            // The crop fractions refer to the picture after the turn, so the rectangle is taken
            // from the rotated size and not from the working picture.
            turn.OutputTileRect =
                DevelopCropRect(GetRotatedSize(working->GetWidth(), working->GetHeight(), turn.Angle), params);
        }
        turn.progress = params.progress;
        turn.progressUser = params.progressUser;
        slices.Next(turn, 1.0);
        CFreeAngleRotate rotate;
        CDIBPtr turned;
        if (!take(rotate.Apply(turned, working, turn)))
            return fail();
    }

    // Another non-zero repairMode only keeps the crop as a separate step, and the repair itself is
    // not done here.
    if (repair && repairMode == 1) {
        CDIBPtr repaired;
        if (!take(ApplyCloneHeal(repaired, params, MakeCloneHealCache(working), entrySize)))
            return fail();
    }

    if (separateCrop) {
        CCropParams cut;
        // Uses the present size, since turns, perspective and rotation may all have changed it by
        // now.
        cut.rect = DevelopCropRect(SIZE{working->GetWidth(), working->GetHeight()}, params);
        cut.progress = params.progress;
        cut.progressUser = params.progressUser;
        slices.Next(cut, 0.1);
        CCrop cropper;
        CDIBPtr cropped;
        if (!take(cropper.Apply(cropped, working, cut)))
            return fail();
    }

    // The result never shares its buffer with the source or the lens cache.
    if (!inPlace && (working.IsSameDIB(sourceBuffer) || (lensCache.IsValid() && working == lensCache))) {
        // Reached when no step produced a new picture or when the lens cache was the last one
        // used. Without the copy, a caller that draws into the result would change its own source
        // or the cache.
        if (!take(CDIBFactory::Acquire()->CopyDIB(working)))
            return fail();
    }
    result = working;
    return result;
}
