/*
 * Remaps a circle of a 24-bit picture along the radius from its centre and copies everything
 * outside it. Run clears the output, obtains a buffer and a row range, and hands both to
 * BulgeRows, which computes a source position for each output pixel and samples the input there.
 * Because samples come from the input and never from the output, the row range can be cut anywhere
 * without changing the result.
 */
#include "imaging/filters/blur/CBulge.h"

#include "imaging/InterpolationKernels.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <climits>
#include <cmath>
#include <cstring>

using namespace orquil::imaging;

namespace {

// Converting NaN or an out-of-range double to int is undefined, so NaN becomes 0 and the rest is
// clamped first.
int Whole(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

CBulge::CBulge()
{
    static std::once_flag registered;
    // The factory for type 20 is registered when the first CBulge is constructed, and once only
    // however many follow.
    std::call_once(registered, [] {
        RegisterStripFilter(20, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CBulge>()); });
    });
}
CBulge::~CBulge() = default;

int BulgeRows(const CDIBPtr& output, const CDIBPtr& input, const CBulgeParams& params, int firstRow, int endRow)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24 || !input->GetBits() ||
        output->GetWidth() != input->GetWidth() || output->GetHeight() != input->GetHeight())
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    const double R = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) *
                     params.radius * 0.001;
    const double cx = params.centerX * 0.001 * width, cy = params.centerY * 0.001 * height;
    const double k = std::fabs(params.strength * 0.0003);
    // Chosen so that both curves below map 0 to 0 and R to R, which leaves no seam at the rim.
    // With strength 0 the logarithm is 0 and t is unusable, but such pixels are copied before t is
    // read.
    const double t = R / std::log(k * R + 1);
    const int Ri = Whole(R), cxi = Whole(cx), cyi = Whole(cy);
    // Blue first, the byte order of a 24-bit DIB pixel.
    const BYTE background[3] = {GetBValue(params.background), GetGValue(params.background),
                                GetRValue(params.background)};
    const BYTE* bits = input->GetBits();
    const int stride = input->GetStride();
    for (int y = firstRow; y < endRow; ++y) {
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            BYTE* o = out + 3 * x;
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            // True only when both axes are at least Ri away. A radius below one pixel gives Ri =
            // 0, so every pixel is copied.
            const bool outsideBox = std::llabs(static_cast<long long>(x) - cxi) >= Ri &&
                                    std::llabs(static_cast<long long>(y) - cyi) >= Ri;
            if (params.strength == 0 || outsideBox || !(d < R)) {
                std::memcpy(o, in + 3 * x, 3);
                continue;
            }
            const double a = std::atan2(dy, dx);
            // Positive strength samples nearer the centre and magnifies; negative samples farther
            // out and shrinks. With R = 250 and strength 100, k is 0.03 and t about 116.8, so a
            // pixel at d = 125 reads from about 63.8.
            const double s = params.strength < 0 ? t * std::log(1 + k * d) : (std::pow(2.7182818, d / t) - 1) / k;
            double sx = params.displaceX ? cx + s * std::cos(a) : x;
            double sy = params.displaceY ? cy + s * std::sin(a) : y;
            bool fill = false;
            // The negated test also catches NaN. Past this point sx is either in range or replaced
            // by fill, so the truncated index below stays inside the row.
            if (!(sx >= 0 && sx < width)) {
                if (params.keepInside)
                    sx = x;
                else
                    fill = true;
            }
            if (!(sy >= 0 && sy < height)) {
                if (params.keepInside)
                    sy = y;
                else
                    fill = true;
            }
            if (fill)
                std::memcpy(o, background, 3);
            else if (params.interpolation == 0)
                std::memcpy(o, input->GetScanLine(static_cast<int>(sy)) + 3 * static_cast<int>(sx), 3);
            else if (params.interpolation == 1)
                InterpolateBilinear24(bits, stride, o, width, height, sx, sy);
            else
                InterpolateBicubic24(bits, stride, o, width, height, sx, sy, 0, 0);
        }
        if (params.progress && !params.progress(params.progressUser, y, height))
            return 0;
    }
    return 1;
}

CDIBPtr CBulge::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CBulgeParams*>(&params);
    if (!block || !input)
        return output;
    CDIBPtr result = SharedOrNewOutput(input, params);
    if (!result)
        return output;
    const RowRange rows = RowsToWrite(params, input->GetHeight());
    // A refusal or cancel leaves output null, although some rows of result may already be written.
    if (BulgeRows(result, input, *block, rows.first, rows.end))
        output = result;
    return output;
}
