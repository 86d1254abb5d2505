/*
 * Each effect works on angled lines laid across the picture: it computes along a line's points and
 * writes the results back at their own positions. Waves and linear blur hand a row worker to
 * fx::RunEffect and borrow their line set from the filter. Sheet metal runs its own chain of blur,
 * posterize and shading, and builds its set from the posterized copy. Points carry both position
 * and colour, so the loops read colours from the set, not from the buffers. A worker stops with
 * false at the first failure or cancel, and output may then be partly written.
 */
#include "imaging/filters/effects/ScanLineEffects.h"

#include "imaging/BlurKernels.h"
#include "imaging/filters/blur/ScanLineSetCache.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/filters/effects/EffectFrame.h"
#include "imaging/params/ToneParams.h"

#include <cmath>
#include <cstdint>
#include <vector>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

namespace {

// Brings any int into 0..359. The remainder of a negative number is zero or negative in C++, hence
// the added 360: -450 gives -90, then 270.
int NormalAngle(int angle)
{
    return ((angle % 360) + 360) % 360;
}

// Guards the unchecked address arithmetic of PixelOf; x equal to width or y equal to height is
// already outside.
bool Inside(const LinePoint& p, int width, int height)
{
    return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height;
}

// Pixels are three bytes in blue, green, red order. No bounds are checked, and a negative x would
// turn into a huge offset in the cast.
BYTE* PixelOf(const CDIBPtr& dib, const LinePoint& p)
{
    return dib->GetScanLine(p.y) + 3 * static_cast<std::size_t>(p.x);
}

// A line without points is usable and has nothing to do; one that claims points but has no array
// makes the worker fail.
bool Usable(const AngledLine* line)
{
    return line && (!line->HasPoints() || line->points);
}

} // namespace

CWaves::CWaves() = default;
CWaves::~CWaves() = default;
CLinearBlur::CLinearBlur() = default;
CLinearBlur::~CLinearBlur() = default;
CSheetMetal::CSheetMetal() = default;
CSheetMetal::~CSheetMetal() = default;

// Each point takes the colour found offset places further along its own line. Colours come from
// the line's records, not from output, so a pixel already written is not shifted a second time.
bool WavesRows(CWaves& effect, const CDIBPtr& output, const CDIBPtr& input, const CWavesParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    AngledLineSet* set = effect.GetScanLines(NormalAngle(params.angle), params.progress, params.progressUser);
    if (!set)
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    // A wavelength of 0 would divide by zero: it acts as the shortest wave.
    const double wavelength = params.wavelength == 0 ? 1.0 : params.wavelength;
    // Blue, green, red, matching the order in a LinePoint, so one three-byte copy serves the fill
    // and the point colours alike.
    const BYTE fill[3] = {GetBValue(params.fillColour), GetGValue(params.fillColour), GetRValue(params.fillColour)};
    for (int i = 0; i < set->GetLineCount(); ++i) {
        const AngledLine* line = set->GetLine(i);
        if (!Usable(line))
            return false;
        if (line->HasPoints()) {
            const std::int64_t offset = fx::TruncToInt(std::sin(i / wavelength) * params.amplitude + 0.5);
            for (int j = line->First; j <= line->Last; ++j) {
                const LinePoint& own = line->Point(j);
                if (!Inside(own, width, height))
                    continue;
                // On a line of points 0..99 with offset 10, points 90..99 look past the end and
                // take the fill or, with keepOwnColour, stay as they were.
                const std::int64_t k = j + offset;
                const BYTE* from = fill;
                if (k >= line->First && k <= line->Last)
                    from = &line->Point(static_cast<int>(k)).blue;
                else if (params.keepOwnColour)
                    from = &own.blue;
                std::copy(from, from + 3, PixelOf(output, own));
            }
        }
        if (!fx::Step(params, i, height))
            return false;
    }
    return true;
}

CDIBPtr CWaves::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CWavesParams>(*this, m_currentSource, output, input, params, WavesRows);
}

bool LinearBlurRows(CLinearBlur& effect, const CDIBPtr& output, const CDIBPtr& input, const CLinearBlurParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const int angle = NormalAngle(params.angle);
    AngledLineSet* set = effect.GetScanLines(angle, params.progress, params.progressUser);
    if (!set)
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    const int direction = ScanLineDirection(angle);
    // The steps reported here fill the upper half of the scale: 100 lines give a total of 200 and
    // steps 100 to 199.
    const int total = static_cast<int>(set->GetLineCount() * 2.0), half = static_cast<int>(total * 0.5);
    const std::int64_t length = params.length;
    std::vector<std::int64_t> sums;
    for (int i = 0; i < set->GetLineCount(); ++i) {
        const AngledLine* line = set->GetLine(i);
        if (!Usable(line))
            return false;
        if (line->HasPoints()) {
            // Running sums along the line: each window's sum is the difference of two of them,
            // the same average as summing the window afresh.
            const int first = line->First, last = line->Last;
            // One triple more than there are points: the first stays zero, and triple t holds the
            // sum of the first t points. A window that starts at the line's first point then needs
            // no special case.
            sums.assign(3 * (static_cast<std::size_t>(last - first) + 2), 0);
            // Points outside the picture are summed too; Inside only decides which pixels are
            // written.
            for (int m = first; m <= last; ++m) {
                const LinePoint& p = line->Point(m);
                const std::size_t at = 3 * static_cast<std::size_t>(m - first + 1);
                sums[at] = sums[at - 3] + p.blue;
                sums[at + 1] = sums[at - 2] + p.green;
                sums[at + 2] = sums[at - 1] + p.red;
            }
            for (int m = first; m <= last; ++m) {
                const LinePoint& p = line->Point(m);
                if (!Inside(p, width, height))
                    continue;
                BYTE* out = PixelOf(output, p);
                if (length <= 0) {
                    // No window at all: the pixel stays as it was.
                    std::copy(&p.blue, &p.blue + 3, out);
                    continue;
                }
                // The window starts at the pixel itself and reaches forward or backward, cut off
                // at the line's end. With points 0..9, length 5 and m = 7 going forward, to is 9
                // and count is 3. The pixel is in its own window, so count is at least 1.
                std::int64_t from = m, to = m;
                if (direction > 0)
                    to = std::min<std::int64_t>(m + length - 1, last);
                else
                    from = std::max<std::int64_t>(m - length + 1, first);
                const std::int64_t count = to - from + 1;
                // In the same example hi is 30 and lo is 21, and the difference is the sum of
                // points 7, 8 and 9.
                const std::size_t hi = 3 * static_cast<std::size_t>(to - first + 1);
                const std::size_t lo = 3 * static_cast<std::size_t>(from - first);
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<BYTE>((sums[hi + c] - sums[lo + c]) / count);
            }
        }
        if (!fx::Step(params, half + i, total))
            return false;
    }
    return true;
}

CDIBPtr CLinearBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CLinearBlurParams>(*this, m_currentSource, output, input, params, LinearBlurRows);
}

bool SheetMetalRows(CSheetMetal&, const CDIBPtr& output, const CDIBPtr& posterized, const CSheetMetalParams& params)
{
    if (!fx::UsableBuffers(output, posterized) || !posterized->GetBits())
        return false;
    const int width = posterized->GetWidth(), height = posterized->GetHeight();
    // A local set, because the lines must carry the posterized colours. The angle is clamped, not
    // wrapped: 400 becomes 359 here, while NormalAngle would give 40.
    AngledLineSet set;
    set.Init(params.progress, params.progressUser, 1.0);
    if (!set.Build(width, height, std::clamp(params.angle, 0, 359), posterized->GetHeader(), posterized->GetBits()))
        return false;
    const double colour[3] = {static_cast<double>(GetBValue(params.colour)),
                              static_cast<double>(GetGValue(params.colour)),
                              static_cast<double>(GetRValue(params.colour))};
    // w is the share of the picture's colour and the rest comes from params.colour; invert swaps
    // the two shares.
    const auto paint = [&](const LinePoint& p, double w) {
        const double a = params.invert ? 1.0 - w : w;
        BYTE* out = PixelOf(output, p);
        const BYTE* in = &p.blue;
        for (int c = 0; c < 3; ++c)
            out[c] = fx::ClampByte(static_cast<int>(in[c] * a + colour[c] * (1.0 - a)));
    };
    const auto luminance = [](const LinePoint& p) {
        return static_cast<int>(p.red * 0.3 + p.green * 0.59 + p.blue * 0.11 + 0.5);
    };
    for (int i = 0; i < set.GetLineCount(); ++i) {
        const AngledLine* line = set.GetLine(i);
        if (!Usable(line))
            return false;
        if (line->HasPoints()) {
            int n = 0, level = 0, start = 0;
            for (int m = line->First; m <= line->Last; ++m) {
                const LinePoint& p = line->Point(m);
                if (!Inside(p, width, height))
                    continue;
                const int l = luminance(p);
                if (n == 0) {
                    n = 1;
                    level = l;
                    start = m;
                    // A run opened on the last record never closes: that pixel keeps its end shade.
                    if (m == line->Last)
                        paint(p, 1.0);
                    continue;
                }
                // A run grows while the luminance stays equal. The point that breaks it, or the
                // line's last, closes it and is painted with it, so the next run opens one point
                // later.
                if (l == level && m != line->Last) {
                    ++n;
                    continue;
                }
                // The weight is 1 at both ends and 0 in the middle: n = 4 gives h = 2 and weights
                // 1, 0.5, 0, 0.5, 1, the last for the closing point. n is at least 1 here, so h is
                // not zero.
                const double h = n * 0.5;
                for (int k = 0; k <= n && start + k <= line->Last; ++k)
                    paint(line->Point(start + k), std::fabs(h - k) / h);
                n = 0;
            }
        }
        if (!fx::Step(params, i, height))
            return false;
    }
    return true;
}

CDIBPtr CSheetMetal::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    // Cleared first, so that each early return below hands back null.
    output = CDIBPtr();
    auto* block = dynamic_cast<CSheetMetalParams*>(&params);
    if (!block || !input || input->GetBitCount() != 24 || !input->GetBits())
        return output;
    CDIBPtr work = NewOutputLike(input);
    CDIBPtr result = NewOutputLike(input);
    if (!work || !result || !work->GetBits())
        return output;
    if (!BlurBits(input->GetHeader(), input->GetBits(), work->GetBits(), block->blurRadius, block->progress,
                  block->progressUser, 0.0, 1.0))
        return output;
    CPosterizeParams posterize;
    posterize.Levels = block->levels;
    fx::PassProgress(posterize, params);
    CPosterize posterizer;
    CDIBPtr levels;
    posterizer.Apply(levels, work, posterize);
    // Drops this reference to the blurred copy, which the shading does not need.
    work = CDIBPtr();
    if (!levels || !SheetMetalRows(*this, result, levels, *block))
        return output;
    return output = result;
}

CDIBPtr ApplyWithDefaults(CWaves& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CWavesParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(CSheetMetal& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CSheetMetalParams>(filter, output, input);
}
