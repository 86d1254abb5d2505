/*
 * Halves both the colour and each sample and writes their sum back into the picture's own rows.
 */
#include "imaging/filters/adjust/TintRoutines.h"

#include "imaging/CDIB.h"

void BlendDIBWithColor50(const CDIBPtr& dib, COLORREF color)
{
    if (!dib || !dib->GetBits())
        return;
    // Each shift drops the channel's lowest bit and the mask cuts off the channel above. Both
    // halves are at most 127, so a sum peaks at 254 and fits a byte; 200 tinted with 101 gives 50
    // + 100 = 150.
    const int hb = (color >> 17) & 127;
    const int hg = (color >> 9) & 127;
    const int hr = (color >> 1) & 127;
    const int width = dib->GetWidth();
    const int bits = dib->GetBitCount();
    for (int y = dib->GetHeight() - 1; y >= 0; --y) {
        BYTE* row = dib->GetBits() + static_cast<std::size_t>(y) * dib->GetStride();
        if (bits == 24) {
            for (int x = 0; x < width; ++x, row += 3) {
                row[0] = static_cast<BYTE>(hb + row[0] / 2);
                row[1] = static_cast<BYTE>(hg + row[1] / 2);
                row[2] = static_cast<BYTE>(hr + row[2] / 2);
            }
        } else if (bits == 8) {
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<BYTE>(hb + row[x] / 2);
        } else {
            return;
        }
    }
}
