/*
 * Resizes 24-bit and 64-bit images. ResampleTwoPass checks the headers, allocates the weight
 * buffer and runs the resampler, then a detail pass if the image was enlarged. One template serves
 * both depths and chooses between a five-tap cubic, for enlarging and mild reduction, and a
 * weighted area average for stronger reduction. The lookup tables are shared by all calls and
 * built once under a lock, before any pixel is computed. Cancellation is recorded apart from the
 * return value, because the resampler returns 0 both when it finishes and when it is stopped.
 */
#include "imaging/ResampleTwoPass.h"

#include "imaging/EnhanceEnlargement.h"
#include "imaging/ImagingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>

namespace {

TwoPassTables g_tables;
// Guarded by g_tablesLock. The tables are not written again once this is false, so the resampler
// reads them without the lock.
bool g_tablesUnbuilt = true;
std::mutex g_tablesLock;

void BuildTables()
{
    // Entries are 1/256 apart, so index 256 stands for distance 1. Near zero the limit 1 replaces
    // a division of zero by zero.
    for (int i = 0; i < 738; ++i) {
        const double x = i / 256.0;
        double l;
        if (x < 0.000001) {
            l = 1.0;
        } else if (x >= 3.0) {
            l = 0.0;
        } else {
            const double px = std::numbers::pi * x;
            l = (std::sin(px) / px) * (std::sin(px / 3.0) / (px / 3.0));
        }
        g_tables.lanczos[i] = static_cast<float>(l);
        g_tables.lanczosInt[i] = orquil::imaging::FixedWeight(l, 1024);
    }
    for (int j = 0; j < 512; ++j) {
        const double x = j / 256.0;
        // The Catmull-Rom cubic: index 128 is distance 0.5 and gives (0.75 - 2.5) * 0.25 + 1 =
        // 0.5625. Both pieces are 0 at distance 1.
        const double k = x < 1.0 ? (1.5 * x - 2.5) * x * x + 1.0 : ((2.5 - 0.5 * x) * x - 4.0) * x + 2.0;
        g_tables.catmull[j] = static_cast<float>(k);
        g_tables.catmullInt[j] = orquil::imaging::FixedWeight(k, 1024);
    }
    // The factor 106 makes the curve fill a byte: 0 stays 0, and 255 gives 106 * log10(256) =
    // 255.3, stored as 255.
    for (int v = 0; v < 256; ++v)
        g_tables.log[v] = static_cast<BYTE>(106.0 * std::log10(v + 1.0));
}

// Builds the shared tables on the first call whose sharpness is in range; false when refused.
bool EnsureTables(float sharpness)
{
    // Held through the build, so a second thread waits for complete tables instead of reading
    // half-filled ones.
    std::lock_guard lock(g_tablesLock);
    if (!g_tablesUnbuilt)
        return true;
    if (sharpness < 0.0f || sharpness > 1.5f)
        return false;
    BuildTables();
    g_tablesUnbuilt = false;
    return true;
}

// Mitchell-Netravali cubic with B = 1 - 2p, C = p, p = sharpness / 3.
struct SharpCubic {
    // Sharpness 0 gives B = 1, C = 0, the soft cubic B-spline; 1 gives B = C = 1/3, the usual
    // Mitchell filter; 1.5 gives B = 0, C = 0.5, which is Catmull-Rom.
    float p;
    double operator()(double x) const
    {
        const double a = std::fabs(x);
        if (a < 1.0)
            return (2 * p + 0.5) * a * a * a - (3 * p + 1) * a * a + 2 * (p + 1) / 3.0;
        if (a < 2.0)
            return -(4 * p + 1) / 6.0 * a * a * a + (3 * p + 1) * a * a - (4 * p + 2) * a + 4 * (p + 1) / 3.0;
        return 0.0;
    }
};

// The five taps and weights of one target position along an axis.
template <typename W>
void CubicTaps(int i, float scale, int size, const SharpCubic& k, bool fixedPoint, int* taps, W* weights)
{
    // Aligns pixel centres rather than left edges. Doubling a picture has scale 0.5, so target 3
    // lies at 1.5 - 0.25 = 1.25, with nearest source pixel 1.
    const double centre = i * scale + (scale - 1) / 2.0;
    int n = static_cast<int>(std::floor(centre + 0.5));
    n = std::clamp(n, 0, size - 1);
    const double d0 = std::fabs(centre - n), dm1 = std::fabs(centre - (n - 1)), dp1 = std::fabs(centre - (n + 1));
    // For centre 1.25 the distances are 2.25, 1.25, 0.25, 0.75 and 1.75. The cubic reaches 2
    // pixels to each side, so one outer tap usually gets weight 0; five taps cover either case.
    const double distances[5] = {dm1 + 1, dm1, d0, dp1, dp1 + 1};
    for (int t = 0; t < 5; ++t) {
        // Only the index is clamped, not the distance, so positions beyond the border repeat the
        // edge pixel with their own weights.
        taps[t] = std::clamp(n - 2 + t, 0, size - 1);
        const double w = k(distances[t]);
        weights[t] = fixedPoint ? static_cast<W>(orquil::imaging::FixedWeight(w, 1024)) : static_cast<W>(w);
    }
}

bool AreaMode(int sw, int sh, int tw, int th)
{
    // The cubic is used only if both sides stay above two thirds of the source: 900 x 600 to 601 x
    // 401 is cubic, to 600 x 400 is averaged. Five taps would skip source pixels at stronger
    // reductions.
    return !(tw > sw * 2.0 / 3.0 && th > sh * 2.0 / 3.0);
}

float Radius(int source, int target)
{
    // Twice the reduction factor, so 3000 to 1000 pixels gives 6. The other limits cap the cost at
    // 16 and keep the window smaller than the image.
    return std::min({16.0f, source / 2.0f - 1.0f, 2.0f * source / target});
}

template <bool Wide>
int ResampleBits(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sw, int sh, int targetX,
                 int targetY, int tw, int th, float sharpness, std::int32_t* work, ImagingProgress progress, void* user)
{
    // A return of 1 means refused with nothing written; 0 means finished or cancelled. The minimum
    // size also keeps Radius positive, at least 3 for a source of 8 pixels unless the scale makes
    // it smaller.
    if (sw < 8 || sh < 8 || tw < 8 || th < 8)
        return 1;
    if (!EnsureTables(sharpness))
        return 1;
    using Sample = std::conditional_t<Wide, std::uint16_t, BYTE>;
    const int channels = Wide ? 4 : 3;
    // 64-bit rows are a multiple of eight bytes long and need no padding, while 24-bit rows use
    // the padded stride.
    const std::size_t sourceStride =
        Wide ? static_cast<std::size_t>(source.width) * 8 : static_cast<std::size_t>(source.stride);
    const std::size_t targetStride =
        Wide ? static_cast<std::size_t>(target.width) * 8 : static_cast<std::size_t>(target.stride);
    auto sourcePixel = [&](int x, int y) {
        return reinterpret_cast<const Sample*>(source.bits + static_cast<std::size_t>(y) * sourceStride) + x * channels;
    };
    auto targetPixel = [&](int x, int y) {
        return reinterpret_cast<Sample*>(targetBits + static_cast<std::size_t>(y) * targetStride) + x * channels;
    };
    const float maxValue = Wide ? 65535.0f : 255.0f;
    // Source pixels per target pixel, below 1 when enlarging.
    const float tx = static_cast<float>(sw) / tw, ty = static_cast<float>(sh) / th;

    if (!AreaMode(sw, sh, tw, th)) {
        const SharpCubic k{sharpness / 3.0f};
        int columnTaps[5];
        // The same buffer holds floats for 64-bit images and integers scaled by 1024 for 24-bit
        // ones. It needs five 32-bit slots per target column.
        float* columnWeightsF = reinterpret_cast<float*>(work);
        for (int i = 0; i < tw; ++i) {
            if (Wide)
                CubicTaps(i, tx, sw, k, false, columnTaps, columnWeightsF + 5 * i);
            else
                CubicTaps(i, tx, sw, k, true, columnTaps, work + 5 * i);
        }
        for (int j = 0; j < th; ++j) {
            int rowTaps[5];
            std::int32_t rowWeights[5];
            float rowWeightsF[5];
            if (Wide)
                CubicTaps(j, ty, sh, k, false, rowTaps, rowWeightsF);
            else
                CubicTaps(j, ty, sh, k, true, rowTaps, rowWeights);
            for (int i = 0; i < tw; ++i) {
                // Only the column weights were kept, so the taps are worked out again. This must
                // remain the same formula as in CubicTaps, or weights and pixels would no longer
                // belong together.
                int taps[5];
                const double centre = i * tx + (tx - 1) / 2.0;
                const int n = std::clamp(static_cast<int>(std::floor(centre + 0.5)), 0, sw - 1);
                for (int t = 0; t < 5; ++t)
                    taps[t] = std::clamp(n - 2 + t, 0, sw - 1);
                Sample* out = targetPixel(targetX + i, targetY + j);
                for (int c = 0; c < 3; ++c) {
                    if (Wide) {
                        float s = 0;
                        for (int r = 0; r < 5; ++r) {
                            float rs = 0;
                            for (int t = 0; t < 5; ++t)
                                rs += columnWeightsF[5 * i + t] * sourcePixel(taps[t], rowTaps[r])[c];
                            s += rowWeightsF[r] * rs;
                        }
                        out[c] = static_cast<Sample>(std::clamp(s + 0.5f, 0.0f, maxValue));
                    } else {
                        // Column and row weights each carry a factor of 1024, together the 20 bits
                        // shifted out below. A white pixel sums to about 255 * 1048576 = 267
                        // million, which leaves ample room in 32 bits.
                        std::int32_t s = 0;
                        for (int r = 0; r < 5; ++r) {
                            std::int32_t rs = 0;
                            for (int t = 0; t < 5; ++t)
                                rs += work[5 * i + t] * sourcePixel(taps[t], rowTaps[r])[c];
                            s += rowWeights[r] * rs;
                        }
                        // Rounded to nearest: a truncating division darkens every picture.
                        const std::int32_t v = (s + (1 << 19)) >> 20;
                        // The cubic has negative lobes, so sums next to a hard edge can fall below
                        // 0 or rise above 255 and would wrap without the clamp.
                        out[c] = static_cast<Sample>(v < 1 ? 0 : (v > 255 ? 255 : v));
                    }
                }
                if (Wide)
                    out[3] = 0;
            }
            // Counts against five times the height, so this path reports at most a fifth of the
            // total; the averaging path reports up to the full height.
            if (progress && progress(user, j, 5 * th) == 0)
                return 0;
        }
        return 0;
    }

    const float rx = Radius(sw, tw), ry = Radius(sh, th);
    for (int i = 0; i < th; ++i) {
        const float yc = i * ty;
        // Adding 1 after truncation leaves out the pixel exactly on the lower rim, whose weight is
        // zero. With yc = 30 and ry = 6 the rows run from 25 to 36.
        const int y0 = std::max(static_cast<int>(yc - ry) + 1, 0), y1 = std::min(static_cast<int>(yc + ry), sh - 1);
        for (int j = 0; j < tw; ++j) {
            const float xc = j * tx;
            const int x0 = std::max(static_cast<int>(xc - rx) + 1, 0), x1 = std::min(static_cast<int>(xc + rx), sw - 1);
            float sum[3] = {0, 0, 0};
            float weightSum = 0;
            for (int y = y0; y <= y1; ++y) {
                // Stretches the 512 table entries over the radius: with ry = 6, a row 3 away reads
                // entry 256, table distance 1. Row 36 would read entry 512, past the end, and gets
                // weight 0 instead.
                const int ri = static_cast<int>(std::fabs(y - yc) * 512 / ry);
                const float wr =
                    ri > 511 ? 0.0f : (Wide ? g_tables.catmull[ri] : static_cast<float>(g_tables.catmullInt[ri]));
                float rowSum[3] = {0, 0, 0};
                float rowWeight = 0;
                for (int x = x0; x <= x1; ++x) {
                    const int ci = static_cast<int>(std::fabs(x - xc) * 512 / rx);
                    const float wc =
                        ci > 511 ? 0.0f : (Wide ? g_tables.catmull[ci] : static_cast<float>(g_tables.catmullInt[ci]));
                    const Sample* p = sourcePixel(x, y);
                    for (int c = 0; c < 3; ++c)
                        rowSum[c] += wc * p[c];
                    rowWeight += wc;
                }
                for (int c = 0; c < 3; ++c)
                    sum[c] += wr * rowSum[c];
                // Dividing by the summed weights keeps brightness even where the border cuts the
                // window short. It also cancels the 1024 scale of the integer table, so both
                // depths share this code.
                weightSum += wr * rowWeight;
            }
            Sample* out = targetPixel(targetX + j, targetY + i);
            for (int c = 0; c < 3; ++c) {
                // A zero weight sum gives black instead of a division by zero.
                const float v = weightSum != 0 ? std::trunc(sum[c] / weightSum + 0.5f) : 0.0f;
                out[c] = static_cast<Sample>(v < 1 ? 0 : (v > maxValue ? maxValue : v));
            }
        }
        if (progress && progress(user, i, th) == 0)
            return 0;
    }
    return 0;
}

// Remembers whether the caller's progress callback asked to stop.
struct CancelWatch {
    ImagingProgress progress;
    void* user;
    bool cancelled = false;

    static int Call(void* self, int done, int total)
    {
        // Relies on a callback being present; ResampleTwoPass installs this function only when the
        // caller passed one.
        auto* watch = static_cast<CancelWatch*>(self);
        const int answer = watch->progress(watch->user, done, total);
        // Once set, the flag stays set, even if a later call answers that work may go on.
        watch->cancelled = watch->cancelled || answer == 0;
        return answer;
    }
};

} // namespace

const TwoPassTables& GetTwoPassTables()
{
    // Does not build the tables, so it must be called after a resample has passed EnsureTables.
    return g_tables;
}

int ResampleBits24(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                   int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, float sharpness,
                   std::int32_t* work, ImagingProgress progress, void* user)
{
    return ResampleBits<false>(source, target, targetBits, sourceWidth, sourceHeight, targetX, targetY, targetWidth,
                               targetHeight, sharpness, work, progress, user);
}

int ResampleBits64(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                   int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, float sharpness,
                   std::int32_t* work, ImagingProgress progress, void* user)
{
    return ResampleBits<true>(source, target, targetBits, sourceWidth, sourceHeight, targetX, targetY, targetWidth,
                              targetHeight, sharpness, work, progress, user);
}

// Returns 0 when the arguments are refused or the size does not change, and 1 once a resample was
// attempted, even if that was refused or cancelled. The sense is the reverse of ResampleBits.
int ResampleTwoPass(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits, const BITMAPINFOHEADER* targetHeader,
                    BYTE* targetBits, double sharpness, int protectSkin, ImagingProgress progress, void* user)
{
    if (!sourceHeader || !targetHeader || !sourceBits || !targetBits)
        return 0;
    const int bits = sourceHeader->biBitCount;
    if (bits != targetHeader->biBitCount || (bits != 24 && bits != 64))
        return 0;
    // The sign of the height is dropped and rows are handled in memory order, so source and target
    // must be stored the same way up.
    const int sw = std::abs(sourceHeader->biWidth), sh = std::abs(sourceHeader->biHeight);
    const int tw = std::abs(targetHeader->biWidth), th = std::abs(targetHeader->biHeight);
    if (sw == tw && sh == th)
        return 0;
    // Growing one side while shrinking the other does not count, so the detail pass is skipped
    // then.
    const bool enlarging = tw >= sw && th >= sh;
    auto describe = [bits](int w, int h, const BYTE* b) {
        BitmapDesc d;
        d.width = w;
        d.height = h;
        // Rounds a row up to four bytes: 5 pixels of 24 bits are 15 bytes and give a stride of 16.
        d.stride = ((w * bits + 31) >> 3) & ~3;
        d.bitCount = static_cast<std::uint16_t>(bits);
        d.bits = const_cast<BYTE*>(b);
        return d;
    };
    const BitmapDesc source = describe(sw, sh, sourceBits), target = describe(tw, th, targetBits);
    // Five slots per target column, as the cubic path requires; the detail pass is handed the same
    // buffer afterwards.
    std::unique_ptr<std::int32_t[]> work(new (std::nothrow) std::int32_t[5 * static_cast<std::size_t>(tw)]);
    if (!work)
        return 0;
    CancelWatch watch{progress, user};
    ImagingProgress watched = progress ? &CancelWatch::Call : nullptr;
    const float sharp = static_cast<float>(sharpness);
    const auto resample = bits == 24 ? &ResampleBits24 : &ResampleBits64;
    const auto enhance = bits == 24 ? &EnhanceEnlargement24 : &EnhanceEnlargement64;
    const int written = resample(source, target, targetBits, sw, sh, 0, 0, tw, th, sharp, work.get(), watched, &watch);
    // The detail pass refines what the cubic pass wrote: nothing to refine when that pass wrote
    // nothing (a size under 8, a refused sharpness) or was cancelled.
    if (enlarging && written == 0 && !watch.cancelled)
        enhance(source, target, targetBits, sw, sh, 0, 0, tw, th, th - 1, th, protectSkin, sharp, work.get(), watched,
                &watch);
    return 1;
}
