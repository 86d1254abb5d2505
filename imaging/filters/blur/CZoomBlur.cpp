/*
 * Rays run from the points of the picture's border to the centre, and a pixel met by a ray gets
 * the mean of a window of samples along it. Samples come from the input and results go to the
 * output, so one ray's blur never feeds another. Where rays share pixels the ray cast last wins,
 * which makes the order of the four sides part of the result. The output starts as a copy of the
 * input, and pixels no ray meets keep that copy.
 */
#include "imaging/filters/blur/CZoomBlur.h"

#include "imaging/ImagingMath.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

using namespace orquil::imaging;

namespace {

struct RaySample {
    BYTE b, g, r;
    int x, y;
};

struct RaySum {
    std::int64_t b = 0, g = 0, r = 0;
    int count = 0;
    void Add(const RaySample& s)
    {
        b += s.b;
        g += s.g;
        r += s.r;
        ++count;
    }
    void Remove(const RaySample& s)
    {
        b -= s.b;
        g -= s.g;
        r -= s.r;
        --count;
    }
};

// The window of sample l: back towards the border (direction set) or ahead towards the centre,
// cut at the ray's ends.
RaySum RecountRay(const std::vector<RaySample>& samples, int n, int l, int length, bool back)
{
    RaySum sum;
    for (int k = 0; k < length; ++k) {
        const int index = back ? l - k : l + k;
        if (index < 0 || index >= n)
            break;
        sum.Add(samples[index]);
    }
    return sum;
}

} // namespace

CZoomBlur::CZoomBlur() = default;
CZoomBlur::~CZoomBlur() = default;

int ZoomBlurRows(const CDIBPtr& output, const CDIBPtr& input, const CZoomBlurParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (output->GetWidth() != width || output->GetHeight() != height)
        return 0;
    // Centres up to ten picture sizes outside; beyond, the rays only grow longer outside the picture.
    const int cx = static_cast<int>(Clamp(params.centerX, -10000, 11000) * 0.001f * width);
    const int cy = static_cast<int>(Clamp(params.centerY, -10000, 11000) * 0.001f * height);
    const double diag = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    const std::size_t capacity = static_cast<std::size_t>(diag * 2);
    // A window longer than the store is cut at the ray's ends anyway.
    const int length = static_cast<int>(std::clamp(std::trunc(params.length * 0.001 * diag * 0.2), 1.0,
                                                   static_cast<double>(std::max<std::size_t>(capacity, 1))));

    for (int y = 0; y < height; ++y)
        std::copy(input->GetScanLine(y), input->GetScanLine(y) + 3 * static_cast<std::size_t>(width),
                  output->GetScanLine(y));
    // One store serves all rays. Each ray refills it from the start, and only its first n entries
    // belong to the current ray.
    std::vector<RaySample> samples;
    try {
        samples.resize(capacity);
    } catch (const std::bad_alloc&) {
        return 0;
    }

    const bool back = params.direction != 0;
    auto ray = [&](int ex, int ey, int group) {
        const double dx = ex - cx, dy = ey - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double theta = std::atan2(dy, dx);
        int n = 0;
        // A border point that coincides with the centre has no direction and yields no samples.
        if (d > 0) {
            // Samples are taken one pixel apart from the border inwards, so index 0 lies nearest
            // the border. Steps outside the picture are skipped and do not end the walk, because
            // end points at x = width or y = height lie one pixel past it and the ray enters only
            // afterwards.
            for (double t = d; t > 0 && static_cast<std::size_t>(n) < capacity; t -= 1.0) {
                const int x = static_cast<int>(std::cos(theta) * t) + cx;
                const int y = static_cast<int>(std::sin(theta) * t) + cy;
                if (x < 0 || x >= width || y < 0 || y >= height)
                    continue;
                const BYTE* p = input->GetScanLine(y) + 3 * static_cast<std::size_t>(x);
                samples[n++] = RaySample{p[0], p[1], p[2], x, y};
            }
        }
        RaySum window;
        for (int l = 0; l < n; ++l) {
            // A full window slides by one sample, which spares summing it afresh. With length 3,
            // step l = 4 finds samples 1 to 3 in the window, adds 4 and removes 1, leaving 2 to 4.
            if (window.count == length && back && l > length) {
                window.Add(samples[l]);
                window.Remove(samples[l - length]);
            } else if (window.count == length && !back && l + length < n) {
                // This window covers l to l + length - 1. The first sample never comes this way,
                // since the window is still empty and length is at least 1, so l - 1 is a valid
                // index.
                window.Add(samples[l + length - 1]);
                window.Remove(samples[l - 1]);
            } else {
                // Near the end of the ray that cuts the window, fewer than length samples remain,
                // and the mean is taken over those.
                window = RecountRay(samples, n, l, length, back);
            }
            const int count = window.count == 0 ? 1 : window.count;
            BYTE* out = output->GetScanLine(samples[l].y) + 3 * static_cast<std::size_t>(samples[l].x);
            out[0] = static_cast<BYTE>(window.b / count);
            out[1] = static_cast<BYTE>(window.g / count);
            out[2] = static_cast<BYTE>(window.r / count);
        }
        // Each side stands for a quarter of the progress: a ray of the second side reports 2n of
        // 4n wherever on that side it starts.
        return !params.progress || params.progress(params.progressUser, (group + 1) * n, 4 * n) != 0;
    };
    // The loops include both end points, so a ray from a corner is cast once for each of the two
    // sides meeting there.
    for (int y = 0; y <= height; ++y)
        if (!ray(0, y, 0))
            return 0;
    for (int x = 0; x <= width; ++x)
        if (!ray(x, height, 1))
            return 0;
    for (int y = 0; y <= height; ++y)
        if (!ray(width, y, 2))
            return 0;
    for (int x = 0; x <= width; ++x)
        if (!ray(x, 0, 3))
            return 0;
    return 1;
}

CDIBPtr CZoomBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CZoomBlurParams*>(&params);
    if (!input || !block)
        return output;
    output = NewOutputLike(input);
    if (output && !ZoomBlurRows(output, input, *block))
        output = CDIBPtr();
    return output;
}
