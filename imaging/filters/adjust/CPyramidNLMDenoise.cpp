/*
 * Reduces noise in grey planes and colour pictures by working through an image pyramid from its
 * coarsest level to its finest. Run turns the user's amounts into strengths and picks the grey or
 * the colour route; the colour route splits the picture into three 16-bit planes, denoises each
 * and joins them again. The core blends in a median if asked, builds the pyramid, then alternates
 * averaging one level with folding it into the next finer one. An empty picture pointer carries a
 * failure or a stop upwards, and each stage gets its own share of the progress range.
 */
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/DenoiseColorSpace.h"
#include "imaging/filters/adjust/HybridMedian.h"
#include "imaging/filters/adjust/ImagePyramid.h"
#include "imaging/filters/adjust/PatchAverage.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace {

CDIBPtr NewLike(const CDIBPtr& plane)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const int bits = plane->GetBitCount();
    return factory->GetDIB(plane->GetWidth(), plane->GetHeight(), bits, plane->GetNumColors(), plane->GetPalette(),
                           nullptr, bits == 16, 0);
}

} // namespace

CDIBPtr PyramidDenoiseCore(const CDIBPtr& plane, float a, float h, float o, float R, int t, int aggregate,
                           int centredTable, int levelCap, ImagingProgress progress, void* user, double start,
                           double end, bool overwrite)
{
    if (!plane.IsValid() || !plane->GetBits())
        return {};
    const int bits = plane->GetBitCount();
    if (bits != 8 && bits != 16)
        return {};
    // Averaging needs both a and h above 0, the median only o. With neither, the caller gets its
    // own plane back rather than a copy, so it must compare pointers before writing to the result.
    if (!(a > 0 && h > 0) && !(o > 0))
        return plane;
    const int width = plane->GetWidth(), height = plane->GetHeight();
    // The shorter side bounds the depth: 60 pixels give floor(log2 60) = 5 levels, cut to 4 by a
    // levelCap of 4, while a side of 1 gives 0 and is raised to 1.
    int levels = static_cast<int>(std::floor(std::log2(static_cast<double>(std::max(1, std::min(width, height))))));
    levels = std::clamp(levels, 1, std::max(1, levelCap));
    // Equal shares of the progress range: one for building the pyramid, one for each level and one
    // for the median if it runs, so 4 levels with a median make 6.
    const double step = (end - start) / (levels + 1 + (o > 0 ? 1 : 0));
    double at = start;

    // The pyramid writes its result into the working picture: the plane only when allowed.
    CDIBPtr working = overwrite ? plane : NewLike(plane);
    if (!working.IsValid())
        return {};
    const SIZE size{width, height};
    if (o > 0) {
        const int done = bits == 8 ? HybridMedianBlend(size, plane->GetBits(), working->GetBits(), o, progress, user, at, at + step)
                                   : HybridMedianBlend(size, reinterpret_cast<const std::uint16_t*>(plane->GetBits()),
                                                       reinterpret_cast<std::uint16_t*>(working->GetBits()), o, progress,
                                                       user, at, at + step);
        if (!done)
            return {};
        at += step;
    } else if (working.Get() != plane.Get()) {
        std::copy_n(plane->GetBits(), plane->GetImageSize(), working->GetBits());
    }
    ImagePyramid pyramid;
    if (!pyramid.BuildLaplacian(working, levels, progress, user, at, at + step))
        return {};
    at += step;
    const int top = bits == 16 ? 65535 : 255;
    // Level k is averaged before it is folded into level k - 1, so finer levels see the already
    // cleaned coarser picture. The loop leaves at k = 0 because nothing finer remains to fold
    // into.
    for (int k = pyramid.GetCount() - 1;; --k) {
        // Each coarser level gets 0.15 times the strength of the next finer one before the cap: a
        // = 2 gives 4 (capped to 1), 0.6, 0.09 and 0.0135 for k = 0 to 3.
        const float strength = std::min(1.0f, a * a * static_cast<float>(std::pow(0.15, k)));
        const float blend = k == 0 ? h : std::min(1.0f, 1.2f * h);
        if (strength > 0) {
            const PatchAverageSettings s{strength, blend, R, t, aggregate, 1, 1, centredTable};
            if (!PatchAverageLevel(*pyramid.Level(k), top, s, false, progress, user, at, at + step))
                return {};
        }
        at += step;
        if (k == 0)
            break;
        if (!pyramid.CollapseStep(nullptr, nullptr, 0, 1).IsValid())
            return {};
    }
    const CDIBPtr result = pyramid.Collapse(nullptr, nullptr, 0, 1);
    return result;
}

// Scales the detail of up to three levels about the bias and rebuilds the plane in place, which is
// why only a flag is returned. The build gets no progress callback, so a stop is noticed only as
// each level is scaled.
int ShowPyramidNoise(const CDIBPtr& plane, float coarse, float fine, ImagingProgress progress, void* user)
{
    ImagePyramid pyramid;
    if (!plane.IsValid() || !pyramid.BuildLaplacian(plane, 3, nullptr, nullptr, 0, 1))
        return 0;
    const int bias = pyramid.Bias(), top = pyramid.Top();
    for (int i = 0; i < pyramid.GetCount(); ++i) {
        if (progress && progress(user, 1, 1) == 0)
            return 0;
        PyramidLevel& level = *pyramid.Level(i);
        const float c = i == 0 ? fine : coarse;
        // Samples hold detail offset by the bias, so only the distance from it is scaled: with a
        // bias of 128, a sample of 131 and a factor of 5 give 143, and a factor of 0 gives a flat
        // 128. Clamping before the cast keeps the value within the plane's range.
        for (auto& v : level.samples)
            v = static_cast<std::int32_t>(std::clamp(c * static_cast<float>(v - bias) + static_cast<float>(bias), 0.0f,
                                                     static_cast<float>(top)));
    }
    return pyramid.Collapse(nullptr, nullptr, 0, 1).IsValid() ? 1 : 0;
}

// The search radius follows the square root of the strength but is at least 2: d = 0.81 gives 3.6,
// while d = 0.09 gives 1.2, raised to 2.
CDIBPtr PyramidDenoiseGrey(const CDIBPtr& plane, float d, float h, float o, int showNoise, ImagingProgress progress,
                           void* user, double start, double end, bool overwrite)
{
    const float R = std::max(2.0f, 4.0f * std::sqrt(d));
    CDIBPtr result = PyramidDenoiseCore(plane, d, h, o, R, 2, 1, 0, 4, progress, user, start, end, overwrite);
    if (result.IsValid() && showNoise) {
        // The noise view must not paint over a caller's picture that the core handed back.
        if (result.Get() == plane.Get() && !overwrite) {
            result = CDIBFactory::Acquire()->CopyDIB(plane);
            if (!result.IsValid())
                return {};
        }
        if (!ShowPyramidNoise(result, 0, 5, progress, user))
            return {};
    }
    return result;
}

// Colour planes get twice the strength of a grey plane, smaller patches and no aggregation, while
// the search radius still follows the undoubled d: d = 0.25 averages with a = 0.5 within a radius
// of 2.
CDIBPtr PyramidDenoiseChroma(const CDIBPtr& plane, float d, float h, float o, ImagingProgress progress, void* user,
                             double start, double end, bool overwrite)
{
    const float R = std::max(2.0f, 4.0f * std::sqrt(d));
    return PyramidDenoiseCore(plane, 2 * d, h, o, R, 1, 0, 1, 4, progress, user, start, end, overwrite);
}

CDIBPtr PyramidDenoiseColor(const CDIBPtr& image, float dL, float hL, float oL, float dC, float hC, float oC,
                            int showLumaNoise, int showColorNoise, ImagingProgress progress, void* user, double start,
                            double end, bool overwrite)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !image.IsValid())
        return {};
    const int bits = image->GetBitCount();
    if (bits != 24 && bits != 64)
        return {};
    const int width = image->GetWidth(), height = image->GetHeight();
    CDIBPtr planes[3];
    for (CDIBPtr& p : planes) {
        p = factory->GetDIB(width, height, 16, 0, nullptr, nullptr, true, 0);
        if (!p.IsValid() || !p->GetBits())
            return {};
    }
    DenoiseColorSpace space;
    space.SetLumaWeights(0.2126f, 0.0722f);
    space.BuildTables();
    const double stage = 0.2 * (end - start);
    // Runs body for each row in parallel and returns false on a stop. A parallel loop cannot be
    // left early, so the remaining rows are skipped through carryOn; progress is called by thread
    // 0 alone, so the callback is not entered twice at once. With start 0 and end 1, half the rows
    // joined report 100 * (0.8 + 0.5 * 0.2) = 90.
    const auto rows = [&](double from, auto body) {
        std::atomic<int> done{0};
        std::atomic<int> carryOn{1};
        const int team = orquil::imaging::TeamForSamples(static_cast<std::size_t>(width) * height);
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < height; ++y) {
            if (!carryOn.load())
                continue;
            body(y);
            const int n = done.fetch_add(1) + 1;
            if (omp_get_thread_num() == 0 && progress &&
                progress(user, static_cast<int>(100 * (from + static_cast<double>(n) / height * stage)), 100) == 0)
                carryOn.store(0);
        }
        return carryOn.load() != 0;
    };
    const auto wordRow = [](const CDIBPtr& p, int y) { return reinterpret_cast<std::uint16_t*>(p->GetScanLine(y)); };
    if (!rows(start, [&](int y) {
            if (bits == 24)
                space.SplitRow8(image->GetScanLine(y), wordRow(planes[0], y), wordRow(planes[1], y), wordRow(planes[2], y), width);
            else
                space.SplitRow16(reinterpret_cast<const std::uint16_t*>(image->GetScanLine(y)), wordRow(planes[0], y),
                                 wordRow(planes[1], y), wordRow(planes[2], y), width);
        }))
        return {};
    // The planes are private scratch, so they may be overwritten. The noise view stays off here
    // because the luma and colour views are made together below.
    planes[0] = PyramidDenoiseGrey(planes[0], dL, hL, oL, 0, progress, user, start + stage, start + 2 * stage, true);
    if (!planes[0].IsValid())
        return {};
    for (int c = 1; c <= 2; ++c) {
        planes[c] = PyramidDenoiseChroma(planes[c], dC, hC, oC, progress, user, start + (c + 1) * stage,
                                         start + (c + 2) * stage, true);
        if (!planes[c].IsValid())
            return {};
    }
    // One requested view changes all three planes: a plane whose view is off gets factor 0 and
    // turns flat, so luma noise alone shows without colour.
    if (showLumaNoise || showColorNoise) {
        if (!ShowPyramidNoise(planes[0], 0, showLumaNoise ? 5.0f : 0.0f, progress, user))
            return {};
        for (int c = 1; c <= 2; ++c)
            if (!ShowPyramidNoise(planes[c], 0, showColorNoise ? 5.0f : 0.0f, progress, user))
                return {};
    }
    CDIBPtr output = overwrite ? image : factory->GetDIB(width, height, bits, image->GetNumColors(), image->GetPalette(),
                                                         nullptr, false, 0);
    if (!output.IsValid())
        return {};
    // The dither of each row draws from the generator of the thread that joins it, set to that
    // row's place in one sequence: the same picture and settings give the same pixels every time.
    if (!rows(start + 4 * stage, [&](int y) {
            if (bits == 24) {
                DenoiseColorSpace::StartJoinRow(y);
                space.JoinRow8(wordRow(planes[0], y), wordRow(planes[1], y), wordRow(planes[2], y), output->GetScanLine(y), width);
            } else {
                space.JoinRow16(wordRow(planes[0], y), wordRow(planes[1], y), wordRow(planes[2], y),
                                reinterpret_cast<std::uint16_t*>(output->GetScanLine(y)), width);
            }
        }))
        return {};
    return output;
}

CPyramidNLMDenoise::CPyramidNLMDenoise() { m_acceptedFormats = {PF_RGB24, PF_RGB64, PF_GREY8, PF_GREY16}; }

CPyramidNLMDenoise::~CPyramidNLMDenoise() = default;

CDIBPtr CPyramidNLMDenoise::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    auto* params = dynamic_cast<CPyramidNLMDenoiseParams*>(&base);
    if (!input.IsValid() || !params)
        return output;
    // Scales above 1 count as 1 and negative ones as 0; a scale of 0.25 gives m = 0.5 and so
    // halves both strengths.
    const float m = std::min(1.0f, std::sqrt(std::max(0.0f, params->Scale)));
    // Amounts are fractions of the full reduction: one read from a damaged settings file must not
    // widen the search radius (4 x the square root of the amount) until the run never ends.
    const float luma = std::clamp(params->LumaAmount, 0.0f, 1.0f);
    const float colour = std::clamp(params->ColorAmount, 0.0f, 1.0f);
    const float dL = luma * luma * m;
    const float dC = colour * colour * m;
    const float hL = 0.65f * params->LumaBlend + 0.1f;
    const float hC = 0.65f * params->ColorBlend + 0.35f;
    const float oL = std::min(1.0f, 2 * dL);
    const float oC = dC;
    const bool overwrite = params->inPlace != 0;
    const int bits = input->GetBitCount();
    if (bits == 8 || bits == 16) {
        CDIBPtr working = CopyDIBForProcessing(input);
        if (!working.IsValid())
            return output;
        // The helper can hand back another picture than the input; the result may overwrite the
        // working picture only when that is the input itself and the caller asked for an in-place
        // run.
        output = PyramidDenoiseGrey(working, dL, hL, oL, params->ShowLumaNoise, params->progress, params->progressUser,
                                    params->progressStart, params->progressEnd, overwrite && working.Get() == input.Get());
    } else if (bits == 24 || bits == 64) {
        CDIBPtr working = CopyDIBForProcessing(input);
        if (!working.IsValid())
            return output;
        output = PyramidDenoiseColor(working, dL, hL, oL, dC, hC, oC, params->ShowLumaNoise, params->ShowColorNoise,
                                     params->progress, params->progressUser, params->progressStart,
                                     params->progressEnd, overwrite && working.Get() == input.Get());
    } else {
        output = input;
    }
    return output;
}
