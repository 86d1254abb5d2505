/*
 * Draws edges in two ways. Coloured edges and outline go through fx::RunEffect, which allocates
 * the output and hands it to a row worker that blends or chooses pixel by pixel. Pencil, contours
 * and topography have no worker: they pass a picture from one chained filter to the next, and the
 * last one fills output. Topography is contours with fixed settings, and contours can itself end
 * in coloured edges. Output is cleared before the work starts, so a step that fails on the way
 * leaves the caller with null.
 */
#include "imaging/filters/effects/EdgeEffects.h"

#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/CNegative.h"
#include "imaging/filters/blur/KernelConvolution.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/develop/raw/CEdgeDetect.h"
#include "imaging/filters/effects/EffectFrame.h"
#include "imaging/params/ToneParams.h"

#include <cmath>
#include <cstdlib>

using namespace orquil::imaging;
// Qualified, not a using-directive: the unity build puts other effects beside this file.
namespace fx = orquil::imaging::effects;

CPencil::CPencil() = default;
CPencil::~CPencil() = default;
CColoredEdges::CColoredEdges() = default;
CColoredEdges::~CColoredEdges() = default;
CContours::CContours() = default;
CContours::~CContours() = default;
CTopography::CTopography() = default;
CTopography::~CTopography() = default;
COutline::COutline() = default;
COutline::~COutline() = default;

CDIBPtr CPencil::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    // The block is read only for its progress fields, so there is no class check as in the other
    // Run methods here.
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    CConvolveParams convolve; // its defaults are the pencil's weights 0 -1 0 / -1 4 -1 / 0 -1 0
    fx::PassProgress(convolve, params);
    CConvolve convolver;
    CDIBPtr edges;
    // The weights sum to 0, so a flat area has a weighted sum of 0 and only differences between
    // neighbours remain: a centre of 110 among 100s gives 4 x 110 - 4 x 100 = 40. The negative
    // then turns the dark ground light and the edges dark.
    if (!convolver.Apply(edges, input, convolve))
        return output;
    CNegativeParams negative;
    fx::PassProgress(negative, params);
    CNegative negator;
    return negator.Apply(output, edges, negative);
}

// The effect argument has no name because it is not needed here; it stays in the signature because
// RunEffect calls its workers with it.
bool ColoredEdgesRows(CColoredEdges&, const CDIBPtr& output, const CDIBPtr& input, const CColoredEdgesParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    // The clamp keeps the factor t0 / 3 positive, so the blend share below cannot go negative.
    const int t0 = std::clamp(params.intensity, 1, 100);
    CDIBPtr edges = ConvolveWithKernel(input, params.kernel);
    // The second kernel works on the result of the first, not on the input. A null first result
    // skips it and is caught by the check below.
    if (edges && params.useSecondKernel)
        edges = ConvolveWithKernel(edges, params.secondKernel);
    // The row loop reads edges at the input's coordinates with three bytes a pixel, so another
    // size or depth would read past its rows.
    if (!edges || edges->GetWidth() != input->GetWidth() || edges->GetHeight() != input->GetHeight() ||
        edges->GetBitCount() != 24)
        return false;
    // Blue comes first, to match the byte order of a 24-bit scan line.
    const int target[3] = {GetBValue(params.colour), GetGValue(params.colour), GetRValue(params.colour)};
    const int width = input->GetWidth(), height = input->GetHeight();
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        const BYTE* edge = edges->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const BYTE* e = edge + 3 * x;
            // The share of the edge colour is the mean edge level over 256, times a third of the
            // intensity. Intensity 30 with an edge pixel of 12, 12, 12 gives 12 / 256 x 10 = 0.47;
            // at intensity 100 a mean of 8 already passes 1 and is cut to the full colour.
            double s = (e[0] + e[1] + e[2]) * (1.0 / 3.0) * (1.0 / 256.0) * (t0 * (1.0 / 3.0));
            s = std::min(s, 1.0);
            for (int c = 0; c < 3; ++c) {
                const int v = in[3 * x + c];
                // With s between 0 and 1 the result lies between v and the target. For v = 200,
                // target 0 and s = 0.47 the change is -93 after truncation, giving 107.
                out[3 * x + c] = static_cast<BYTE>(std::min(v + static_cast<int>((target[c] - v) * s), 255));
            }
        }
        // A stop is honoured even after the last row: the worker returns false and RunEffect drops
        // the finished buffer.
        if (!fx::Step(params, y, height))
            return false;
    }
    return true;
}

CDIBPtr CColoredEdges::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CColoredEdgesParams>(*this, m_currentSource, output, input, params, ColoredEdgesRows);
}

CDIBPtr CContours::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CContoursParams*>(&params);
    if (!block || !input)
        return output;
    // The blur takes the progress callback directly as arguments, while the later steps get it
    // through PassProgress. No picture is handed over here, unlike the grey copy in OutlineRows.
    const CDIBPtr blurred = GetBlurredImage(static_cast<float>(block->blurRadius), 0, block->progress,
                                            block->progressUser, CDIBPtr(), 0.0, 1.0);
    if (!blurred)
        return output;
    // Posterizing the blurred picture merges nearby tones into flat steps, so the edge step that
    // follows finds the borders between levels instead of fine detail.
    CPosterizeParams posterize;
    posterize.Levels = block->levels;
    fx::PassProgress(posterize, params);
    CPosterize posterizer;
    CDIBPtr levels;
    if (!posterizer.Apply(levels, blurred, posterize))
        return output;
    // Intensity and colour matter only on the other path; edge detection runs with its own
    // defaults.
    if (block->useEdgeDetect) {
        CEdgeDetectParams detect;
        fx::PassProgress(detect, params);
        CEdgeDetect detector;
        return detector.Apply(output, levels, detect);
    }
    CColoredEdgesParams edges;
    edges.intensity = block->intensity;
    edges.colour = block->colour;
    // The same named kernel fills both slots, but the flag below leaves only the first pass
    // running.
    edges.kernel = NamedKernel(3);
    edges.secondKernel = NamedKernel(3);
    edges.useSecondKernel = 0;
    fx::PassProgress(edges, params);
    CColoredEdges colorer;
    return colorer.Apply(output, levels, edges);
}

CDIBPtr CTopography::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CTopographyParams*>(&params);
    if (!block || !input)
        return output;
    CContoursParams contours;
    contours.blurRadius = block->blurRadius;
    contours.levels = block->levels;
    // This sends CContours::Run down its edge detection branch, so only blur radius and levels
    // vary from the caller's block.
    contours.useEdgeDetect = 1;
    contours.intensity = 50;
    contours.colour = 0;
    fx::PassProgress(contours, params);
    CContours contourer;
    return contourer.Apply(output, input, contours);
}

bool OutlineRows(COutline& effect, const CDIBPtr& output, const CDIBPtr& input, const COutlineParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const CDIBPtr grey = ConvertDIBPixelFormat(input, PF_GREY8, nullptr, nullptr, nullptr, 0);
    if (!grey)
        return false;
    // The grey copy is passed in explicitly, so the blurred picture has one byte a pixel and
    // soft[x] below can be indexed without a factor of 3. The depth check guards that.
    const CDIBPtr blurred = effect.GetBlurredImage(static_cast<float>(params.blurRadius), 0, params.progress,
                                                   params.progressUser, grey, 0.0, 1.0);
    if (!blurred || blurred->GetBitCount() != 8 || blurred->GetWidth() != input->GetWidth() ||
        blurred->GetHeight() != input->GetHeight())
        return false;
    const BYTE edge[3] = {GetBValue(params.edgeColour), GetGValue(params.edgeColour), GetRValue(params.edgeColour)};
    const BYTE back[3] = {GetBValue(params.backgroundColour), GetGValue(params.backgroundColour),
                          GetRValue(params.backgroundColour)};
    const int width = input->GetWidth(), height = input->GetHeight();
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        const BYTE* soft = blurred->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const BYTE* p = in + 3 * x;
            const int a = (p[0] + p[1] + p[2]) / 3;
            // An edge is a pixel that differs from its blurred surroundings by more than the
            // threshold; a difference equal to it is background. Bytes 30, 60, 90 have the mean
            // 60, so a blurred value of 75 is an edge at threshold 10 but not at 15.
            const bool isEdge = std::abs(soft[x] - a) > params.threshold;
            // Edge and background have separate keep flags: a kept pixel is copied from the input,
            // the others take the flat colour of their group.
            const bool keep = isEdge ? params.keepEdgeColours != 0 : params.keepBackground != 0;
            const BYTE* from = keep ? p : (isEdge ? edge : back);
            std::copy(from, from + 3, out + 3 * x);
        }
        if (!fx::Step(params, y, height))
            return false;
    }
    return true;
}

CDIBPtr COutline::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<COutlineParams>(*this, m_currentSource, output, input, params, OutlineRows);
}

// The default block is a local of ApplyDefaults and is gone after the call, so a filter must not
// hold on to its address.
CDIBPtr ApplyWithDefaults(CColoredEdges& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CColoredEdgesParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(CContours& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CContoursParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(CTopography& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CTopographyParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(COutline& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<COutlineParams>(filter, output, input);
}
