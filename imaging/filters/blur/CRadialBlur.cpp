/*
 * Blurs by walking concentric circles from the centre out to the farthest picture corner. For each
 * circle RadialBlurRows first collects the samples that fall inside the picture, in order of
 * angle, then writes the mean of a window of neighbouring samples to each sample's pixel. The
 * window normally slides by one add and one remove; RecountCircle rebuilds it wherever the circle
 * wraps or leaves the picture. Run supplies a new output and drops it if the worker returns 0.
 */
#include "imaging/filters/blur/CRadialBlur.h"

#include "imaging/ImagingMath.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

using namespace orquil::imaging;

namespace {

constexpr double kTurn = 6.2831854820251465;

struct CircleSample {
    BYTE b, g, r;
    bool gap; ///< an angle between this sample and the previous stored one fell outside the picture
    int x, y;
    double angle;
};

// Running colour totals of one window. Add and Remove leave hasGap alone, so whoever slides the
// window has to update it.
struct CircleSum {
    std::int64_t b = 0, g = 0, r = 0;
    int count = 0;
    bool hasGap = false;
    void Add(const CircleSample& s)
    {
        b += s.b;
        g += s.g;
        r += s.r;
        ++count;
    }
    void Remove(const CircleSample& s)
    {
        b -= s.b;
        g -= s.g;
        r -= s.r;
        --count;
    }
};

// The window of sample l by its walk: L samples leading (direction set) or trailing, wrapping
// round the circle, ending after the first sample that carries a gap.
CircleSum RecountCircle(const std::vector<CircleSample>& samples, int n, int l, int length, bool leading)
{
    CircleSum sum;
    for (int k = 0; k < length; ++k) {
        int index = leading ? (l + k) % n : l - k;
        // A trailing walk can step back by more than one whole list when few samples were kept.
        // With n = 10 and index -13 the remainder is -3, and adding 10 gives 7; the outer
        // remainder turns a sum of exactly n into 0.
        if (index < 0)
            index = ((index % n) + n) % n;
        sum.Add(samples[index]);
        if (samples[index].gap) {
            sum.hasGap = true;
            break;
        }
    }
    return sum;
}

} // namespace

CRadialBlur::CRadialBlur() = default;
CRadialBlur::~CRadialBlur() = default;

int RadialBlurRows(const CDIBPtr& output, const CDIBPtr& input, const CRadialBlurParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (output->GetWidth() != width || output->GetHeight() != height)
        return 0;
    // Centres up to ten picture sizes outside and arcs up to a full turn: beyond, the work grows
    // without bound and nothing new shows.
    const int cx = static_cast<int>(Clamp(params.centerX, -10000, 11000) * 0.001 * width);
    const int cy = static_cast<int>(Clamp(params.centerY, -10000, 11000) * 0.001 * height);
    const int angle = Clamp(params.angle, 0, 360);

    std::int64_t farthest = 0;
    for (const auto& [px, py] : {std::pair{0, 0}, std::pair{width, 0}, std::pair{0, height}, std::pair{width, height}}) {
        const double dx = px - cx, dy = py - cy;
        farthest = std::max<std::int64_t>(farthest, static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)));
    }
    const int radii = static_cast<int>(2 + farthest);
    // A circle takes about 2.5 samples per pixel of circumference (see step below), so three per
    // pixel of the largest one is enough. One buffer then serves all radii without growing.
    const std::size_t capacity = 3 * (1 + static_cast<std::size_t>(radii * kTurn));
    std::vector<CircleSample> samples;
    try {
        samples.resize(capacity);
    } catch (const std::bad_alloc&) {
        return 0;
    }

    const bool leading = params.direction != 0;
    for (int r = 0; r < radii; ++r) {
        // The angle that moves about 0.4 pixel along the arc, so truncated positions rarely skip a
        // pixel; several samples may land on the same one, and the last write wins. At r = 0 atan2
        // still gives a quarter turn, where a plain division would fail.
        const double step = std::atan2(0.4, static_cast<double>(r));
        int n = 0;
        bool gap = false;
        for (double theta = 0.0; theta < kTurn && static_cast<std::size_t>(n) < capacity; theta += step) {
            const int x = static_cast<int>(std::cos(theta) * r) + cx;
            const int y = static_cast<int>(std::sin(theta) * r) + cy;
            if (x < 0 || x >= width || y < 0 || y >= height) {
                gap = true;
                continue;
            }
            const BYTE* p = input->GetScanLine(y) + 3 * static_cast<std::size_t>(x);
            samples[n++] = CircleSample{p[0], p[1], p[2], gap, x, y, theta};
            gap = false;
        }
        // The window is counted in samples and grows with the radius: r = 100 and angle 10 give 17
        // + 1 = 18. The added 1 keeps at least the sample itself, so angle 0 averages nothing
        // else.
        const int length = static_cast<int>(r * angle * 0.0174532925) + 1;
        CircleSum window;
        bool haveWindow = false;
        for (int l = 0; l < n; ++l) {
            // Sliding is valid only from a full window without a gap. The branches below also
            // require that it does not wrap: a trailing window must be clear of the list's start,
            // a leading one must end before n. In every other case the window is recounted, which
            // costs up to length steps.
            const bool slides = haveWindow && window.count == length && !window.hasGap && !samples[l].gap;
            if (slides && !leading && l > length) {
                window.Add(samples[l]);
                window.Remove(samples[l - length]);
            } else if (slides && leading && l + length < n) {
                window.Add(samples[l + length - 1]);
                window.Remove(samples[l - 1]);
                // A gap sample may be the last of a leading window but not lie inside it.
                // Recording it here makes the next sample recount and stop at the gap instead of
                // sliding across it.
                window.hasGap = samples[l + length - 1].gap;
            } else {
                window = RecountCircle(samples, n, l, length, leading);
            }
            haveWindow = true;
            const int count = window.count == 0 ? 1 : window.count;
            BYTE* out = output->GetScanLine(samples[l].y) + 3 * static_cast<std::size_t>(samples[l].x);
            out[0] = static_cast<BYTE>(window.b / count);
            out[1] = static_cast<BYTE>(window.g / count);
            out[2] = static_cast<BYTE>(window.r / count);
        }
        if (params.progress && params.progress(params.progressUser, r, radii) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CRadialBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CRadialBlurParams*>(&params);
    if (!input || !block)
        return output;
    output = NewOutputLike(input);
    // A refusal or cancel can leave the new buffer partly filled, so it is released rather than
    // returned.
    if (output && !RadialBlurRows(output, input, *block))
        output = CDIBPtr();
    return output;
}
