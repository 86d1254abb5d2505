/*
 * Run takes its output from SharedOrNewOutput, and SobelRows fills the rows that RowsToWrite
 * grants to the parameter block. Neighbouring rows are read from the complete input, so strips
 * running side by side need no exchange at their seams. The output must not share its pixels with
 * the input, since a row is read again after the row before it has been written. A refusal or a
 * cancel makes Run return null.
 */
#include "imaging/filters/blur/CSobel.h"

#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

using namespace orquil::imaging;

CSobel::CSobel()
{
    static std::once_flag registered;
    // The factory's own CSobel enters this same call_once, so RegisterStripFilter must not invoke
    // the factory while registering: a nested call on one flag can deadlock.
    std::call_once(registered, [] {
        RegisterStripFilter(2, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CSobel>()); });
    });
}

CSobel::~CSobel() = default;

int SobelRows(const CDIBPtr& output, const CDIBPtr& input, const CFilterParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (output->GetWidth() != width || output->GetHeight() != height)
        return 0;
    const RowRange rows = RowsToWrite(params, height);
    for (int y = rows.first; y < rows.end; ++y) {
        BYTE* out = output->GetScanLine(y);
        if (y == 0 || y == height - 1 || width < 3) {
            std::fill(out, out + 3 * static_cast<std::size_t>(width), BYTE{0});
        } else {
            const BYTE* below = input->GetScanLine(y - 1);
            const BYTE* above = input->GetScanLine(y + 1);
            const BYTE* here = input->GetScanLine(y);
            out[0] = out[1] = out[2] = 0;
            // Each sample's neighbours of its own channel lie three bytes either side: one vector
            // loop over the row's inner samples.
            const int end = 3 * (width - 1);
#pragma omp simd
            for (int m = 3; m < end; ++m) {
                const int l = m - 3, r = m + 3;
                // Which row counts as above only flips the sign of gy, and the absolute value
                // drops it. A vertical edge from 0 to 50 gives gx = -200, stored as 200; one from
                // 0 to 100 gives -400 and saturates at 255.
                const int gy = (above[l] + 2 * above[m] + above[r]) - (below[l] + 2 * below[m] + below[r]);
                const int gx = (below[l] + 2 * here[l] + above[l]) - (below[r] + 2 * here[r] + above[r]);
                // Written as selects, which the vectoriser takes where it refuses the library calls.
                const int ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
                const int larger = ax > ay ? ax : ay;
                out[m] = static_cast<BYTE>(larger < 255 ? larger : 255);
            }
            BYTE* last = out + 3 * static_cast<std::size_t>(width - 1);
            last[0] = last[1] = last[2] = 0;
        }
        if (y % 10 == 0 && params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CSobel::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    if (!input)
        return output;
    output = SharedOrNewOutput(input, params);
    if (output && !SobelRows(output, input, params))
        output = CDIBPtr();
    return output;
}
