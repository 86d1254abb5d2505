/*
 * Replaces each pixel by the mean of its neighbours under an aperture shape, with bright
 * neighbours boosted so that they bloom into that shape. Run shrinks large pictures, has
 * LensBlurPass do the averaging and scales the result back. The pass turns the aperture into rows
 * of set samples; with a depth mask it first builds a ladder of smaller kernels and picks one per
 * pixel. In that mode RebuildFocusZone finally lays the in-focus parts, taken from the full-size
 * input, over the blur, since shrinking cost them their detail.
 */
#include "imaging/filters/effects/CLensBlur.h"

#include "core/DebugPrint.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CResample.h"
#include "imaging/ClassicRandom.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FillCopy.h"
#include "imaging/ImagingMath.h"
#include "imaging/RotateDIB.h"
#include "imaging/filters/blur/ChainedFilterServices.h"
#include "imaging/filters/blur/FilterOutput.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/filters/effects/ApertureBitmaps.h"
#include "platform/kernel/Timing.h"

#include <atomic>
#include <cmath>
#include <omp.h>

using namespace orquil::imaging;

namespace {

// A kernel side beyond this is no lens any more and would only exhaust memory and time.
constexpr int kMaxKernelSide = 2049;

// A null source or a side below 1 gives null, so callers can chain calls and test only the result.
CDIBPtr ResampleTo(const CDIBPtr& source, int width, int height, ImagingProgress progress, void* user, double start,
                   double end)
{
    if (!source || width < 1 || height < 1)
        return CDIBPtr();
    CResample resample;
    CResampleParams params;
    params.targetSize = SIZE{width, height};
    params.progress = progress;
    params.progressUser = user;
    params.progressStart = start;
    params.progressEnd = end;
    CDIBPtr output;
    return resample.Apply(output, source, params);
}

// Every nonzero sample becomes 1; answers the number of set samples.
int Binarise(const CDIBPtr& kernel)
{
    int count = 0;
    for (int y = 0; y < kernel->GetHeight(); ++y) {
        BYTE* row = kernel->GetScanLine(y);
        for (int x = 0; x < kernel->GetWidth(); ++x) {
            row[x] = row[x] ? 1 : 0;
            count += row[x];
        }
    }
    return count;
}

// The set samples of a kernel as runs per kernel row.
struct KernelRun {
    // kx is the first set column, counted from the left edge of the kernel and not from its
    // centre.
    int ky, kx, length;
};

// A row of 0 1 1 0 1 gives the runs (1, length 2) and (4, length 1). The pass can then clip a
// whole run against the picture border instead of testing every sample.
std::vector<KernelRun> RunsOf(const LensKernel& entry)
{
    std::vector<KernelRun> runs;
    for (int ky = 0; ky < entry.side; ++ky) {
        const BYTE* row = entry.picture->GetScanLine(ky);
        for (int kx = 0; kx < entry.side;) {
            if (!row[kx]) {
                ++kx;
                continue;
            }
            const int start = kx;
            while (kx < entry.side && row[kx])
                ++kx;
            runs.push_back({ky, start, kx - start});
        }
    }
    return runs;
}

bool FiniteStrength(double strength)
{
    return std::isfinite(strength);
}

// The side is a tenth of the diagonal times the strength, at least 3 and always odd, so that the
// kernel has a centre pixel. A diagonal of 1000 at strength 0.5 gives 50, made 51. Zero means
// refused; the negated comparison also catches a raw value that is not a number.
int KernelSide(double diagonal, double strength)
{
    const double raw = std::trunc(diagonal * 0.1 * strength);
    if (!(raw <= kMaxKernelSide))
        return 0;
    int n = raw < 3 ? 3 : static_cast<int>(raw);
    if (n % 2 == 0)
        ++n;
    return n > kMaxKernelSide ? 0 : n;
}

} // namespace

CLensBlur::CLensBlur()
{
    m_acceptedFormats = {PF_RGB24};
}

CLensBlur::~CLensBlur() = default;

CDIBPtr BuildApertureKernel(int shape, int side)
{
    const int id = ApertureBitmapId(shape);
    if (id == 0 || side < 1)
        return CDIBPtr();
    // A shape the bundle lacks fails the run: another shape in its place is not what was chosen.
    CDIBPtr bitmap = LoadApertureBitmap(id);
    if (!bitmap)
        return bitmap;
    if (bitmap->GetPixelFormat() != PF_GREY8)
        bitmap = ConvertDIBPixelFormat(bitmap, PF_GREY8, nullptr, nullptr, nullptr, 0);
    if (!bitmap)
        return bitmap;
    // Turned by 180 degrees, so the mean is a true convolution with the aperture.
    CDIBPtr kernel = FlipDIB(bitmap, true, true, nullptr, nullptr, 0.0, 1.0);
    // A bitmap that already has the wanted width is used as it is, without the threshold below.
    if (!kernel || kernel->GetWidth() == side)
        return kernel;
    CDIBPtr scaled = ResampleTo(kernel, side, side, nullptr, nullptr, 0.0, 1.0);
    if (!scaled)
        return scaled;
    // Scaling leaves grey edges, and Binarise later counts every nonzero sample as set. Without
    // this cut the faint edge samples would widen the aperture.
    CThreshold threshold;
    CThresholdParams params;
    params.Threshold = 128;
    CDIBPtr output;
    return threshold.Apply(output, scaled, params);
}

bool BuildKernelLadder(std::vector<LensKernel>& ladder, const CDIBPtr& kernel)
{
    if (!kernel)
        return false;
    const int n = kernel->GetWidth();
    // One kernel for each odd side from 3 up to n: n = 9 gives the four sides 3, 5, 7 and 9.
    const int wanted = (n - 3) / 2 + 1;
    for (int j = 3, made = 0; made < wanted; j += 2, ++made) {
        CDIBPtr scaled = ResampleTo(kernel, j, j, nullptr, nullptr, 0.0, 1.0);
        if (!scaled || scaled->GetBitCount() != 8)
            return false;
        if (j == 3)
            FillDIB(scaled, 0x010101, 0); // the smallest kernel is always a full square
        Binarise(scaled);
        // The count stays 0 here; LensBlurPass fills it in when it prepares the ladder.
        ladder.push_back({scaled, 0, j});
    }
    return true;
}

// Finds the smallest size at which the kernel is still about floor samples wide, so that its shape
// stays recognisable. Strength 0.5 and floor 50 need a diagonal of 50 / 0.05 = 1000, which is
// about 800 by 600 for a 4:3 picture. A picture smaller than that keeps its own size, and a
// strength of zero or less sets no minimum.
SIZE GetMinimumWorkingSize(const CLensBlurParams& params, const CDIBPtr& picture, int floor)
{
    if (!picture || !(params.strength > 0.0) || !FiniteStrength(params.strength))
        return SIZE{0, 0};
    const double reach = std::trunc(floor / (params.strength * 0.1));
    const double width = picture->GetWidth(), height = picture->GetHeight();
    const double theta = std::atan(height / width);
    const double mw = std::trunc(std::cos(theta) * reach), mh = std::trunc(std::sin(theta) * reach);
    if (width < mw || height < mh)
        return SIZE{picture->GetWidth(), picture->GetHeight()};
    return SIZE{static_cast<LONG>(mw), static_cast<LONG>(mh)};
}

// Output must be a separate picture of the same size: neighbours are read from input while other
// rows are being written. False means a refused argument, a failed kernel or a cancel.
bool LensBlurPass(const CDIBPtr& output, const CDIBPtr& input, const CLensBlurParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24 || !FiniteStrength(params.strength))
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (output->GetWidth() != width || output->GetHeight() != height)
        return false;
    const int n = KernelSide(input->GetDiagonal(), params.strength);
    if (n == 0)
        return false;
    CDIBPtr aperture = BuildApertureKernel(params.bokehType, n);
    if (!aperture || aperture->GetBitCount() != 8)
        return false;
    if (params.progress && params.progress(params.progressUser, 0, 1) == 0)
        return false;

    std::vector<LensKernel> ladder;
    CDIBPtr mask;
    if (params.depthMask) {
        // The pass may work on a shrunken picture, so the mask is brought to that size. Start and
        // end are equal, so this step takes no share of the progress range.
        mask = ResampleTo(params.depthMask, width, height, params.progress, params.progressUser, params.progressStart,
                          params.progressStart);
        if (!mask || mask->GetBitCount() != 8 || !BuildKernelLadder(ladder, aperture))
            return false;
    } else {
        ladder.push_back({aperture, 0, aperture->GetWidth()});
    }
    // Sized before the parallel loop, so each thread fills its own slot and nothing is
    // reallocated.
    std::vector<std::vector<KernelRun>> runs(ladder.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < static_cast<int>(ladder.size()); ++i) {
        LensKernel& entry = ladder[i];
        entry.count = Binarise(entry.picture);
        // An aperture that lost all its samples becomes a full square; with no samples the mean
        // would be black.
        if (entry.count == 0) {
            FillDIB(entry.picture, 0x010101, 0);
            entry.count = Binarise(entry.picture);
        }
        runs[i] = RunsOf(entry);
    }

    const int entries = static_cast<int>(ladder.size());
    // Compared with the sum of the three channels, 765 at most. Frequency 0 gives 765, which no
    // pixel exceeds, so nothing is boosted; 100 gives 382.
    const int threshold = static_cast<int>((100 - params.bokehFrequency / 2) * 0.01 * 765);
    // A brightness of 10 or less means no boost, 50 means fivefold, and 100 or more gives the
    // limit of 10.
    const float gain = Clamp(params.bokehBrightness * 0.1f, 1.0f, 10.0f);
    const int start = static_cast<int>(params.progressStart * 100);
    const int span = static_cast<int>(params.progressEnd * 100) - start;
    std::atomic<int> go{1};
    std::atomic<int> finished{0};

#pragma omp parallel for schedule(dynamic, 50)
    for (int y = 0; y < height; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        BYTE* out = output->GetScanLine(y);
        const BYTE* maskRow = mask ? mask->GetScanLine(y) : nullptr;
        for (int x = 0; x < width; ++x) {
            int index = 0;
            float pixelGain = gain;
            if (maskRow) {
                const int m = maskRow[x];
                // Mask values below 14 count as in focus: the pixel is copied and no kernel
                // applied.
                if (m < 14) {
                    const BYTE* own = input->GetScanLine(y) + 3 * x;
                    out[3 * x] = own[0], out[3 * x + 1] = own[1], out[3 * x + 2] = own[2];
                    continue;
                }
                // The draw rounds to 0 or 1 and moves the pixel up one kernel at random, which
                // breaks up visible bands where the kernel size changes. With 4 entries, a mask
                // value of 128 gives 2 and so kernel 2 or 3; 255 rounds to 4 and is clamped to 3.
                const float r = static_cast<float>(Random()) / 32767.0f;
                index = static_cast<int>(std::nearbyint(static_cast<float>(m) * entries / 256.0f)) +
                        static_cast<int>(std::nearbyint(r));
                index = Clamp(index, 0, entries - 1);
                // The boost grows with the distance from focus: a gain of 5 at mask value 102
                // becomes 2, and below 51 it stays at 1.
                pixelGain = Clamp(m / 255.0f * gain, 1.0f, 10.0f);
            }
            const LensKernel& entry = ladder[index];
            const int h = entry.side / 2;
            // 64 bits are needed: 2049 x 2049 samples of up to 2550 each add up to more than ten
            // thousand million.
            std::int64_t sum[3] = {0, 0, 0};
            int inside = 0;
            for (const KernelRun& run : runs[index]) {
                const int iy = y - h + run.ky;
                if (iy < 0 || iy >= height)
                    continue;
                const int from = std::max(0, x - h + run.kx), to = std::min(width, x - h + run.kx + run.length);
                if (from >= to)
                    continue;
                const BYTE* p = input->GetScanLine(iy) + 3 * from;
                // Only samples inside the picture are counted, so the borders are means of what
                // exists and do not darken.
                inside += to - from;
                for (int ix = from; ix < to; ++ix, p += 3) {
                    if (pixelGain != 1.0f && p[0] + p[1] + p[2] > threshold) {
                        for (int c = 0; c < 3; ++c)
                            sum[c] += static_cast<int>(std::nearbyint(p[c] * pixelGain));
                    } else {
                        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                    }
                }
            }
            // Boosted samples count once in the divisor, so a mean can exceed 255 and is cut off
            // there. The 1 avoids dividing by zero when no sample lies inside, and the pixel is
            // then black.
            const int divisor = inside < 1 ? 1 : inside;
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<BYTE>(std::min<std::int64_t>(255, sum[c] / divisor));
        }
        // Finished rows of the whole picture: a share per thread is zero rows on low pictures.
        const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
        // Only thread 0 calls the callback, so it is never entered by two threads of the loop at
        // once. With a range of 0.05 to 0.8, half the rows give 38 + 5 = 43 percent.
        if (omp_get_thread_num() == 0 && params.progress &&
            params.progress(params.progressUser,
                            static_cast<int>(std::nearbyint(static_cast<double>(done) / height * span)) + start,
                            100) == 0)
            go.store(0, std::memory_order_relaxed);
    }
    return go.load() != 0;
}

namespace {

// Where the mask is at most limit the mask value, else 0.
CDIBPtr FocusMap(const CDIBPtr& mask, int limit, bool zeroToWhite)
{
    CDIBPtr map = NewOutputLike(mask);
    if (!map)
        return map;
    for (int y = 0; y < mask->GetHeight(); ++y) {
        const BYTE* in = mask->GetScanLine(y);
        BYTE* out = map->GetScanLine(y);
        // With limit 20 and zeroToWhite, 0 becomes 255, 15 stays 15 and 30 becomes 0. Without
        // zeroToWhite, 0 stays 0.
        for (int x = 0; x < mask->GetWidth(); ++x)
            out[x] = zeroToWhite && in[x] == 0 ? 255 : (in[x] <= limit ? in[x] : 0);
    }
    return map;
}

// Depth mode's last steps: the in-focus zone from the full-resolution picture, feathered in.
CDIBPtr RebuildFocusZone(const CDIBPtr& blurred, const CDIBPtr& input, const CLensBlurParams& params)
{
    const ChainedFilterServices& services = GetChainedFilterServices();
    const CDIBPtr& mask = params.depthMask;
    // Checked before any work: the variable blur is needed in every case, the denoiser only when
    // quality is not 0.
    if (!services.variableBlur || (params.quality != 0 && !services.lensDenoise))
        return CDIBPtr();
    CDIBPtr output = blurred;
    if (params.quality != 0) {
        output = services.lensDenoise(output, params.progress, params.progressUser, 0.85, 0.9);
        if (!output)
            return output;
    }
    const CDIBPtr focusA = FocusMap(mask, 26, false);
    if (!focusA)
        return CDIBPtr();
    // Measured on the full-size picture, since this step no longer works on the shrunken one. The
    // value is held within 1..2049 and made odd.
    const double radius = std::trunc(output->GetDiagonal() * 0.1 * params.strength);
    int maximum = radius > kMaxKernelSide ? kMaxKernelSide : (radius < 0 ? 0 : static_cast<int>(radius));
    if (maximum % 2 == 0)
        ++maximum;
    const CDIBPtr sharp = services.variableBlur(input, focusA, static_cast<float>(maximum), params.progress,
                                                params.progressUser, 0.9, 0.93);
    if (!sharp)
        return sharp;
    // The sharpest points have mask value 0, the same value that points beyond the limit receive.
    // Turning them white keeps the two apart for the threshold.
    const CDIBPtr focusB = FocusMap(mask, 20, true);
    if (!focusB)
        return CDIBPtr();
    CThreshold threshold;
    CThresholdParams thresholdParams;
    thresholdParams.Threshold = 0;
    thresholdParams.progress = params.progress;
    thresholdParams.progressUser = params.progressUser;
    thresholdParams.progressStart = 0.93;
    thresholdParams.progressEnd = 0.95;
    CDIBPtr hard;
    if (!threshold.Apply(hard, focusB, thresholdParams))
        return CDIBPtr();
    // Softens the hard zone mask, so that the sharp picture fades into the blur without a seam.
    CGaussianBlur blur;
    CGaussianBlurParams blurParams;
    blurParams.Radius = 26.0f;
    blurParams.progress = params.progress;
    blurParams.progressUser = params.progressUser;
    CDIBPtr feather;
    if (!blur.Apply(feather, hard, blurParams))
        return CDIBPtr();
    LayerBlendParams blend;
    blend.Opacity = 100;
    if (!BlendLayerDIB(output, CDIBPtr(), sharp, feather, &blend, nullptr, nullptr))
        return CDIBPtr();
    return output;
}

} // namespace

CDIBPtr CLensBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    const DWORD started = GetTickCount();
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* caller = dynamic_cast<CLensBlurParams*>(&params);
    if (!input || !caller || !FiniteStrength(caller->strength))
        return output;
    const CDIBPtr& mask = caller->depthMask;
    // The mask is matched to the input pixel by pixel in the focus step, so it must be 8-bit grey
    // and of the same size.
    if (mask && (mask->GetPixelFormat() != PF_GREY8 || mask->GetWidth() != input->GetWidth() ||
                 mask->GetHeight() != input->GetHeight()))
        return output;
    // A copy, because the progress range is changed below and the caller's block must keep its
    // own.
    CLensBlurParams block = *caller;

    // The largest working diagonal and the smallest useful kernel side for each quality. These
    // defaults serve every quality other than 0 and 2.
    double largest = 600.0;
    int floor = 50;
    if (block.quality == 0)
        largest = 400.0, floor = 20;
    else if (block.quality == 2)
        largest = mask ? 2100.0 : 1100.0, floor = 128;
    const int width = input->GetWidth(), height = input->GetHeight();
    const double diagonal = input->GetDiagonal();
    CDIBPtr working = input;
    bool scaled = false;
    if (largest < diagonal) {
        // A 3000 by 4000 picture with a limit of 600 would shrink to about 360 by 480. At strength
        // 0.5 and floor 50 the minimum is about 600 by 800, so that is used. Both sides are
        // replaced together to keep the proportions.
        const double s = 1.0 / (diagonal / largest);
        LONG tw = static_cast<LONG>(width * s), th = static_cast<LONG>(height * s);
        const SIZE minimum = GetMinimumWorkingSize(block, input, floor);
        if (tw < minimum.cx || th < minimum.cy)
            tw = minimum.cx, th = minimum.cy;
        working = ResampleTo(input, std::max<LONG>(tw, 1), std::max<LONG>(th, 1), block.progress, block.progressUser,
                             0.0, 0.05);
        scaled = true;
    }
    if (!working)
        return output;
    CDIBPtr blurred = NewOutputLike(working, false);
    if (!blurred)
        return output;
    // Progress is shared out in order: shrinking up to 0.05, the pass up to 0.8, enlarging up to
    // 0.85, and the focus steps after that.
    block.progressStart = 0.05;
    block.progressEnd = 0.8;
    if (!LensBlurPass(blurred, working, block))
        return output;
    // Must come before the focus steps, which combine the blur with the full-size input and mask.
    if (scaled) {
        blurred = ResampleTo(blurred, width, height, block.progress, block.progressUser, 0.8, 0.85);
        if (!blurred)
            return output;
    }
    if (!mask)
        return output = blurred;
    output = RebuildFocusZone(blurred, input, block);
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps in between.
    if (output)
        DebugPrintf(u"Lens blur ran in %d\n", static_cast<int>(GetTickCount() - started));
    return output;
}
