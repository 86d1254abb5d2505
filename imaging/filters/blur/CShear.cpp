/*
 * Slants the picture by computing, for each output pixel, a source position moved along one axis
 * in proportion to the distance from a fixed line. Run takes a working source from
 * CopyDIBForProcessing and a shared or new output, and ShearRows fills the rows assigned to the
 * block. Positions outside the source get the fill colour; the others are sampled by the nearest,
 * bilinear or bicubic method.
 */
#include "imaging/filters/blur/CShear.h"

#include "imaging/InterpolationKernels.h"
#include "imaging/filters/blur/FilterOutput.h"
#include "platform/gdi/WinGdi.h"

#include <cmath>
#include <mutex>

using namespace orquil::imaging;

CShear::CShear()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(24, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CShear>()); });
    });
}

CShear::~CShear() = default;

int ShearRows(const CDIBPtr& output, const CDIBPtr& input, const CShearParams& params)
{
    // The samplers need a base address and a stride, hence the extra test for bits on the input.
    if (!output || !input || !input->GetBits() || input->GetBitCount() != 24 || output->GetBitCount() != 24)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (output->GetWidth() != width || output->GetHeight() != height)
        return 0;
    const double factor = params.amount * 0.002 * 1.5;
    const double s = 1.0 + params.offset * 0.002;
    // The line that stays in place: offset 0 puts it in the middle, -500 at coordinate 0 and 500
    // at the full width or height. For height 400, offset 0 and amount 100, hy is 200 and factor
    // 0.3, so row 300 reads 30 pixels further right and its content appears shifted left.
    const double hx = std::trunc(s * width * 0.5), hy = std::trunc(s * height * 0.5);
    const BYTE fill[3] = {GetBValue(params.fillColor), GetGValue(params.fillColor), GetRValue(params.fillColor)};
    const BYTE* base = input->GetBits();
    const int stride = static_cast<int>(input->GetStride());
    const RowRange rows = RowsToWrite(params, height);
    for (int y = rows.first; y < rows.end; ++y) {
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x, out += 3) {
            double sx = x, sy = y;
            if (params.vertical)
                sy = y + (x - hx) * factor;
            else
                sx = x + (y - hy) * factor;
            // Tested before any rounding, so a position just below zero already gets the fill
            // colour. The negated form rejects NaN as well, which keeps the casts below within the
            // picture.
            if (sx >= width || !(sx >= 0.0) || sy >= height || !(sy >= 0.0)) {
                out[0] = fill[0];
                out[1] = fill[1];
                out[2] = fill[2];
                continue;
            }
            if (params.interpolation <= 0) {
                const BYTE* p = base + static_cast<std::size_t>(sy) * stride + 3 * static_cast<std::size_t>(sx);
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            } else if (params.interpolation == 1) {
                InterpolateBilinear24(base, stride, out, width, height, sx, sy);
            } else {
                InterpolateBicubic24(base, stride, out, width, height, sx, sy, 0, 0);
            }
        }
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CShear::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CShearParams*>(&params);
    if (!input || !block)
        return output;
    // The source is prepared before the output is requested, so a failure here returns null
    // without touching the output.
    const CDIBPtr source = CopyDIBForProcessing(input);
    if (!source)
        return output;
    output = SharedOrNewOutput(input, params);
    if (output && !ShearRows(output, source, *block))
        output = CDIBPtr();
    return output;
}
