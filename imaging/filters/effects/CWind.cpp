/*
 * Draws streaks by walking parallel lines across the picture. WindRows makes an edge picture, then
 * handles one line at a time: a first pass collects the line's pixels and picks the seeds among
 * them, a second weighs the seeds in a window along the line and blends the result into the
 * output. LayOut decides from the angle how the lines run and which way the window looks. The
 * random generator is seeded once per run and drawn from in line order, so reordering the lines or
 * the draws changes the picture.
 */
#include "imaging/filters/effects/CWind.h"

#include "imaging/ClassicRandom.h"
#include "imaging/filters/blur/KernelConvolution.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

namespace {

// One pixel of the line in hand. The value is the edge strength for a seed and 0 for any other
// pixel; the array of steps is reused from line to line.
struct WindStep {
    int x = 0, y = 0;
    int value = 0;
    BYTE colour[3] = {0, 0, 0};
};

// The lines of one angle: which axis they step along, their slope, the range of line offsets and
// the way a streak's window looks along them (the scan-line set's own geometry).
struct WindLayout {
    bool alongX = true;
    double slope = 0.0;
    int firstOffset = 0;
    int endOffset = 0;
    int direction = -1;
};

// Each branch steps along the axis that keeps the slope between about -1 and 1, so one step moves
// at most about a pixel sideways and the line has no gaps. Rising slopes need offsets that start
// before the picture, falling ones offsets that run on beyond it. At angle 30 a picture of 100 by
// 50 gets offsets -141 to 49, as 100 / sin 45 truncates to 141.
WindLayout LayOut(int angle, int width, int height)
{
    const double s45 = std::sin(0.7853981624999999);
    const double h = angle * 0.0174532925;
    const double toY = (90 - angle) * 0.0174532925;
    WindLayout l;
    const int spanW = static_cast<int>(width / s45), spanH = static_cast<int>(height / s45);
    if (angle <= 45 || (angle >= 181 && angle <= 225)) {
        l = {true, std::tan(h), -spanW, height, angle <= 45 ? -1 : 1};
    } else if (angle <= 90 || (angle >= 226 && angle <= 270)) {
        l = {false, std::tan(toY), -spanH, width, angle <= 90 ? -1 : 1};
    } else if (angle <= 135 || (angle >= 271 && angle <= 315)) {
        l = {false, std::tan(toY), 0, static_cast<int>(height / s45 + width), angle <= 135 ? -1 : 1};
    } else {
        l = {true, std::tan(h), 0, static_cast<int>(width / s45 + height), angle <= 180 ? 1 : -1};
    }
    return l;
}

} // namespace

CWind::CWind() = default;
CWind::~CWind() = default;

bool WindRows(CWind&, const CDIBPtr& output, const CDIBPtr& input, const CWindParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    SeedRandom(static_cast<unsigned>(std::clamp(params.seed, 1, 999)));
    const int width = input->GetWidth(), height = input->GetHeight();
    const double diagonal = std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width);
    // A 400 by 300 picture has a diagonal of 500, so length 50 gives a window of 50 steps. The
    // lower bound of 1 keeps the window from being empty, which would leave k at 0 in the division
    // below.
    const int L = std::max(static_cast<int>(std::clamp(params.length, 1, 100) * 0.01 * (diagonal * 0.2)), 1);
    const double p = std::clamp(params.density, 1, 100) * 0.01;
    const int T = std::clamp(params.threshold, 1, 255);
    const int angle = std::clamp(params.angle, 0, 359);

    const CDIBPtr edges = ConvolveWithKernel(input, params.kernel);
    // The edge picture is read at the input's coordinates with three bytes a pixel, so its size
    // and depth must match.
    if (!edges || edges->GetWidth() != width || edges->GetHeight() != height || edges->GetBitCount() != 24)
        return false;
    std::vector<WindStep> steps;
    std::vector<double> weights;
    try {
        steps.resize(static_cast<std::size_t>(std::max(width, height)));
        weights.resize(static_cast<std::size_t>(L));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int s = 0; s < L; ++s)
        weights[s] = static_cast<double>(L) / (s + 1);

    // Pixels no line reaches keep the picture.
    for (int y = 0; y < height; ++y)
        std::memcpy(output->GetScanLine(y), input->GetScanLine(y), 3 * static_cast<std::size_t>(width));

    const WindLayout layout = LayOut(angle, width, height);
    const int stepCount = layout.alongX ? width : height;
    const int crossLimit = layout.alongX ? height : width;
    const BYTE wind[3] = {GetBValue(params.windColour), GetGValue(params.windColour), GetRValue(params.windColour)};
    const BYTE back[3] = {GetBValue(params.backgroundColour), GetGValue(params.backgroundColour),
                          GetRValue(params.backgroundColour)};
    // A draw must exceed this to make a seed, so a higher density lowers the bar: density 25 gives
    // 24575.25.
    const double seedChance = (1.0 - p) * 32767;
    for (int n = layout.firstOffset; n < layout.endOffset; ++n) {
        // The steps of this line inside the picture, in step order (they are contiguous).
        int count = 0;
        for (int c = 0; c < stepCount; ++c) {
            const int f = fx::TruncToInt(c * layout.slope + n + 0.5);
            if (f < 0 || f >= crossLimit)
                continue;
            WindStep& step = steps[static_cast<std::size_t>(count++)];
            step.x = layout.alongX ? c : f;
            step.y = layout.alongX ? f : c;
            const BYTE* pixel = input->GetScanLine(step.y) + 3 * static_cast<std::size_t>(step.x);
            // The colour comes from the input, not the output, so streaks already drawn do not
            // feed later lines.
            std::memcpy(step.colour, pixel, 3);
            const BYTE* e = edges->GetScanLine(step.y) + 3 * static_cast<std::size_t>(step.x);
            const int strength = (e[0] + e[1] + e[2]) / 3;
            step.value = 0;
            if (strength >= T) {
                const bool border = step.x == 0 || step.x == width - 1 || step.y == 0 || step.y == height - 1;
                // The draw comes before the border test on purpose of order: border pixels use up
                // a random number too, and swapping the two would shift every later draw.
                if (Random() > seedChance && !border)
                    step.value = strength;
            }
        }
        const BYTE* sourceColour = wind; // before a line's first seed its streaks take the wind colour
        // This needs a pass of its own, because with direction 1 the window reads steps further on
        // in the line.
        for (int g = 0; g < count; ++g) {
            const WindStep& step = steps[static_cast<std::size_t>(g)];
            long long sum = 0;
            int k = 0;
            for (int s = 0; s < L; ++s) {
                const long long index = g + static_cast<long long>(s) * layout.direction;
                if (index < 0 || index >= count)
                    break;
                sum += static_cast<long long>(steps[static_cast<std::size_t>(index)].value * weights[s]);
                ++k;
            }
            // With L at 4 and one seed of 255, N is 1 on the seed, 0.5 one step away and 0.25
            // three steps away, where the whole window fits. The step itself always counts, so k
            // is at least 1. Several seeds, or a window cut short by the line's end, can push N
            // above 1; the blend may then leave 0 to 255, hence the clamp.
            const double N = sum / (k * 255.0);
            if (step.value >= T)
                sourceColour = step.colour;
            const BYTE* M = params.keepPicture ? step.colour : back;
            const BYTE* S = params.useSourceColour ? sourceColour : wind;
            BYTE* out = output->GetScanLine(step.y) + 3 * static_cast<std::size_t>(step.x);
            for (int c = 0; c < 3; ++c)
                out[c] = fx::ClampByte(fx::TruncToInt(M[c] * (1.0 - N) + S[c] * N));
        }
        // A cancel here leaves the lines drawn so far in the output.
        if (!fx::Step(params, n, height))
            return false;
    }
    return true;
}

CDIBPtr CWind::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CWindParams>(*this, m_currentSource, output, input, params, WindRows);
}

CDIBPtr ApplyWithDefaults(CWind& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CWindParams>(filter, output, input);
}
