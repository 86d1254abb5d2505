#pragma once
// The lighting group's light curve and the analysis of the advanced lighting mode: two 256 x 256
// histograms of an image against the local contrast engine's two local-brightness maps, from
// which the light curve derives its automatic curves.

#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"

#include <cstdint>
#include <functional>
#include <vector>

class CLCELightCurve;
class DevelopRenderTables;
struct RenderTableInputs;

struct LightingAnalysis {
    /// Rows map A (the max-channel histogram) or map B (the channel histogram), columns levels.
    std::vector<std::uint32_t> maxChannel = std::vector<std::uint32_t>(256 * 256);
    std::vector<std::uint32_t> channel = std::vector<std::uint32_t>(256 * 256);
    CDevelopParams settings;
    int done = 0;
};

/// The number of Tone EQ points to use: 2 to 9 as stored, else 5.
int ToneEQPointCount(int stored);

/// 1 when the analysis is available. With the done flag set it answers 1 at once; otherwise both
/// maps must exist at the image's size. RAW images go through the render tables (prepared for
/// 65535 by the caller), rendered ones through their exposure and white balance. The light curve,
/// when given, takes the histograms.
int AnalyzeLighting(LightingAnalysis& analysis, const CDIBPtr& image, const CDIBPtr& mapA, const CDIBPtr& mapB,
                    const CDevelopParams& settings, bool raw, const DevelopRenderTables* tables,
                    const RenderTableInputs* inputs, CLCELightCurve* curve);

/// Sets the light curve from the settings: the explicit curves when carried, else by the lighting
/// mode (0 simple, 1 Tone EQ, 2 advanced after the analysis). 1 when a curve was set.
int SetUpLightCurve(CLCELightCurve& curve, const CDevelopParams& settings, const std::function<int()>& analyze);
