/*
 * Sharpens grey samples, or the luma of colour pictures, by pushing each one away from its blurred
 * value along a curve with a threshold and a fade-out. Run works out the region and the brush
 * adjustments, then takes the direct 16-bit route or PrepareWorkImages followed by SharpenRows,
 * and ends with ApplyEdgeMask when masking is wanted. The component planes, the blur and the edge
 * mask stay in the object between runs with the keys they were made for. A shared atomic flag
 * makes the remaining rows skip after a stop.
 */
#include "imaging/filters/adjust/CUnsharpMask.h"

#include "imaging/BlendModes.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ImageScaling.h"
#include "imaging/PixelFormatConverters.h"
#include "imaging/develop/LocalAdjustments.h"
#include "imaging/filters/adjust/YCbCrRows.h"
#include "imaging/repair/DevelopRepair.h"
#include "platform/base/WinMath.h"

#include <emmintrin.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

std::mutex g_servicesLock;
UnsharpDevelopServices g_services;

const AdjustmentLayers* DetailGroup(int group, const CDevelopParams& settings)
{
    switch (group) {
    case 1: return &settings.DetailBrushes;
    case 2: return &settings.DetailGradients;
    case 3: return &settings.DetailRadialGradients;
    default: return nullptr;
    }
}

// Returns a copy with the missing callbacks filled from the defaults, so a caller may install only
// some of them. The lock is released before any callback runs, so a callback may itself install
// services. Run and ApplyEdgeMask each fetch their own copy.
UnsharpDevelopServices Services()
{
    UnsharpDevelopServices defaults = DefaultUnsharpDevelopServices();
    std::lock_guard lock(g_servicesLock);
    UnsharpDevelopServices s = g_services;
    if (!s.buildAdjustmentEntries)
        s.buildAdjustmentEntries = defaults.buildAdjustmentEntries;
    if (!s.getBrushMaskSize)
        s.getBrushMaskSize = defaults.getBrushMaskSize;
    if (!s.mapRectIntoRegion)
        s.mapRectIntoRegion = defaults.mapRectIntoRegion;
    if (!s.developRegion)
        s.developRegion = defaults.developRegion;
    if (!s.group)
        s.group = defaults.group;
    return s;
}

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The width of the fade-out band above the threshold: 15, 51 and 107 at Detail 0, 50 and 100 (8-bit).
int FadeWidth(int detail, int maximum)
{
    // The width scales with the sample range, so 16-bit samples get 4095 at Detail 0. Squaring x
    // makes the band grow faster towards high Detail.
    const double x = 1.0 - (75 - MulDiv(detail, 40, 100)) * 0.01;
    return static_cast<int>(maximum * (x * x));
}

// The correction is diff times amount / 100 times a factor that climbs from 0 to 1 at the
// threshold and falls back to 0 at the limit, so small differences, often noise, and large ones,
// which would show halos, are held back.
struct Curve {
    int threshold; // in the sample's levels
    int limit;
    // The divisors carry the amount: 51200 is 512 x 100, which cancels the 512 that scales diff
    // and the percent of the amount. Both parts meet at the threshold, where each gives diff x
    // amount / 100.
    int dt, df;
    int rampShift; // diff x 2^9 (8-bit) or x 2 (16-bit) below the threshold
    int maximum;

    static Curve Make(const CUnsharpMaskParams& p, int amount, bool wide)
    {
        const int fade = FadeWidth(p.Detail, wide ? 65535 : 255);
        // Threshold is given in 8-bit levels, so it is widened by 256 here, while dt keeps the
        // 8-bit value; the ramp shift of 1 instead of 9 makes up for that factor.
        const int threshold = wide ? 256 * p.Threshold : p.Threshold;
        // At least 1, since the amount divides both dt and df.
        const int a = std::max(amount, 1);
        return Curve{threshold, threshold + fade, MulDiv(p.Threshold, 51200, a), MulDiv(fade, 51200, a),
                     wide ? 1 : 9, wide ? 65535 : 255};
    }
    // With 8 bits, amount 100, threshold 4 and Detail 50, limit is 55, dt 2048 and df 26112. A
    // sample of 100 over a blur of 98 becomes 101, as 1024 x 2 / 2048 = 1; over a blur of 90 it
    // becomes 109, as 5120 x 45 / 26112 rounds to 9. A threshold of 0 makes dt 0, but the first
    // branch is then not taken, because diff is not 0.
    int Apply(int u, int b) const
    {
        const int diff = b - u;
        if (diff == 0)
            return u;
        const int a = std::abs(diff);
        int correction = 0;
        if (a <= threshold)
            correction = -MulDiv(diff * (1 << rampShift), a, dt);
        else if (a < limit)
            correction = -MulDiv(diff * 512, limit - a, df);
        return std::clamp(u + correction, 0, maximum);
    }
};

// Rounds to nearest under the thread's rounding mode, as nearbyint does, for values well inside
// the int range.
inline int RoundToInt(float value)
{
    return _mm_cvtss_si32(_mm_set_ss(value));
}

// Curve::Apply for every difference of blur and sample at once: the correction depends on nothing
// else while no brush changes the amount.
struct CorrectionTable {
    int maximum = 0;
    std::vector<int> correction; // by diff + maximum

    // False when memory for the table runs out: 511 entries for 8-bit and 131071 for 16-bit
    // samples.
    bool Fill(const Curve& curve)
    {
        maximum = curve.maximum;
        try {
            correction.resize(static_cast<std::size_t>(2 * maximum + 1));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Must give the same corrections as Curve::Apply, because SharpenRows switches between the
        // two depending on brushes; change both formulas together.
        for (int diff = -maximum; diff <= maximum; ++diff) {
            const int a = std::abs(diff);
            int c = 0;
            if (diff != 0 && a <= curve.threshold)
                c = -MulDiv(diff * (1 << curve.rampShift), a, curve.dt);
            else if (diff != 0 && a < curve.limit)
                c = -MulDiv(diff * 512, curve.limit - a, curve.df);
            // Adding maximum makes the index start at 0: for 8 bits, differences of -255, 0 and
            // 255 land on 0, 255 and 510.
            correction[static_cast<std::size_t>(diff + maximum)] = c;
        }
        return true;
    }
    // Does not check the index, so both u and b must lie in 0 to maximum.
    int Apply(int u, int b) const
    {
        const int diff = b - u;
        if (diff == 0)
            return u;
        return std::clamp(u + correction[static_cast<std::size_t>(diff + maximum)], 0, maximum);
    }
};

int SampleAt(const BYTE* row, int x, bool wide)
{
    return wide ? reinterpret_cast<const WORD*>(row)[x] : row[x];
}

void Store(BYTE* row, int x, int value, bool wide)
{
    if (wide)
        reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(value);
    else
        row[x] = static_cast<BYTE>(value);
}

} // namespace

int UnsharpSharpenValue(int u, int b, int amount, int threshold, int detail, bool wide)
{
    CUnsharpMaskParams params;
    params.Threshold = threshold;
    params.Detail = detail;
    return Curve::Make(params, amount, wide).Apply(u, b);
}

UnsharpDevelopServices DefaultUnsharpDevelopServices()
{
    UnsharpDevelopServices s;
    s.group = &DetailGroup;
    s.buildAdjustmentEntries = [](int group, const CDevelopParams& settings, AdjustmentEntryList* list) {
        const AdjustmentLayers* layers = DetailGroup(group, settings);
        if (!layers || !list)
            return;
        DetailWeights weights;
        // Masks and sharpness values are appended in step, since entry i of one list belongs to
        // entry i of the other.
        CollectDetailWeights(*layers, weights);
        list->masks.insert(list->masks.end(), weights.masks.begin(), weights.masks.end());
        list->values.insert(list->values.end(), weights.sharpness.begin(), weights.sharpness.end());
    };
    s.getBrushMaskSize = [](int kind, const CDevelopParams& settings, SIZE* size) {
        return size && FindFirstMaskSize(kind, settings, size) != FALSE;
    };
    // Intersects the two rectangles and moves the result to the region's origin: a crop from 100
    // to 500 and a region from 200 to 400 give 0 to 200. Without overlap the result has no width
    // or height, or a negative one.
    s.mapRectIntoRegion = [](const RECT& crop, const RECT& region, RECT* out) {
        if (!out)
            return;
        *out = RECT{std::max(crop.left, region.left) - region.left, std::max(crop.top, region.top) - region.top,
                    std::min(crop.right, region.right) - region.left, std::min(crop.bottom, region.bottom) - region.top};
    };
    // An empty region stands for no separate develop area: Run then keeps the input's size and
    // ApplyEdgeMask blends the whole picture.
    s.developRegion = [](const CDevelopParams&) { return RECT{0, 0, 0, 0}; };
    return s;
}

void SetUnsharpDevelopServices(UnsharpDevelopServices services)
{
    std::lock_guard lock(g_servicesLock);
    g_services = std::move(services);
}

// Rows and columns the sharpening walks (output coordinates), where they sit in the blurred and
// component images, and where in the brush masks.
struct CUnsharpMask::Region {
    int firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
    int rowOffset = 0, columnOffset = 0;
    int brushRowOffset = 0, brushColumnOffset = 0;
    double brushScale = 1.0;
};

// Filled by Run before the parallel loops and only read inside them, so rows need no lock.
struct CUnsharpMask::LocalAdjustments {
    std::array<AdjustmentEntryList, 3> groups;
    bool any = false;
    SIZE maskSize{0, 0};
    CDIBPtr overlay;
    MaskOverlayColour colour;

    // The amount of one pixel raised or lowered by the brushes under it.
    int AmountAt(int amount, int row, int x, const Region& region) const
    {
        if (!any)
            return amount;
        // Run sets any only when the mask size is above 0, which keeps the upper clamp bounds from
        // falling below 0.
        const int mr = std::clamp(static_cast<int>(row * region.brushScale) + region.brushRowOffset, 0,
                                  static_cast<int>(maskSize.cy) - 1);
        const int mc = std::clamp(static_cast<int>(std::nearbyint(x * region.brushScale)) + region.brushColumnOffset,
                                  0, static_cast<int>(maskSize.cx) - 1);
        double f = 0.0;
        for (const AdjustmentEntryList& list : groups)
            for (int i = 0; i < list.Count(); ++i) {
                const CDIBPtr& mask = list.masks[static_cast<std::size_t>(i)];
                // The row read is one less than the mapped one, except at row 0; OverlayAt does
                // the same, so tint and effect line up.
                const int memoryRow = std::max(mr - 1, 0);
                // Masks that are not 8-bit or do not reach this position are passed over instead
                // of being read outside their rows.
                if (!mask.IsValid() || mask->GetBitCount() != 8 || memoryRow >= mask->GetHeight() ||
                    mc >= mask->GetWidth())
                    continue;
                const int m = mask->GetScanLine(memoryRow)[mc];
                if (m != 0)
                    f += list.values[static_cast<std::size_t>(i)] * m / 255.0;
            }
        // The sum is cut to a whole number before it is tripled: a value of 50 under a mask of 128
        // gives 25.1, so an amount of 100 becomes 175. The range of 1 to 900 holds however many
        // brushes overlap.
        return std::clamp(amount + 3 * static_cast<int>(f), 1, 900);
    }
    // Returns the tint strength, 0 where nothing is to be drawn. Unlike AmountAt it clamps to the
    // overlay's own size, so it needs no separate size test.
    int OverlayAt(int row, int x, const Region& region) const
    {
        if (!overlay.IsValid() || !any || overlay->GetBitCount() != 8)
            return 0;
        const int mr = std::clamp(static_cast<int>(row * region.brushScale) + region.brushRowOffset, 0,
                                  overlay->GetHeight() - 1);
        const int mc = std::clamp(static_cast<int>(std::nearbyint(x * region.brushScale)) + region.brushColumnOffset,
                                  0, overlay->GetWidth() - 1);
        return overlay->GetScanLine(std::max(mr - 1, 0))[mc];
    }
};

CUnsharpMask::CUnsharpMask()
{
    m_acceptedFormats = {PF_GREY8, PF_GREY16, PF_RGB24, PF_RGB64};
}

CUnsharpMask::~CUnsharpMask() = default;

// A width of -1 matches no picture, so the next run that needs the blur has to make it again.
void CUnsharpMask::FreeWorkImages()
{
    m_edgeMask = CDIBPtr();
    m_luma = m_blueDifference = m_redDifference = CDIBPtr();
    m_workSize = SIZE{-1, 0};
    m_workFormat = -1;
    m_cachedBlur.Clear();
}

// Maps a row to percent of the whole run: half the rows between 0.2 and 0.4 give about 30. A
// result of 0 asks for a stop; without a callback it is 1, so the run goes on.
int CUnsharpMask::Report(const CUnsharpMaskParams& params, int row, int height, double from, double to) const
{
    if (!params.progress)
        return 1;
    const int percent = static_cast<int>((static_cast<double>(row) / height * (to - from) + from) * 100.0);
    return params.progress(params.progressUser, percent, 100);
}

// Either all three planes are filled or all are empty on return, since PrepareWorkImages looks at
// m_luma alone to tell whether a split is at hand.
bool CUnsharpMask::SplitComponents(const CDIBPtr& input, const CUnsharpMaskParams& params)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    const bool wide = input->GetBitCount() == 64;
    for (CDIBPtr* component : {&m_luma, &m_blueDifference, &m_redDifference}) {
        *component = wide ? factory->GetDIB(width, height, 16, 0, nullptr, nullptr, true, 0)
                          : factory->GetGreyDIB(width, height);
        if (!*component) {
            m_luma = m_blueDifference = m_redDifference = CDIBPtr();
            return false;
        }
    }
    std::atomic<int> go{1};
#pragma omp parallel num_threads(GetThreadCount())
    {
        const YCbCrForwardTables forward;
#pragma omp for schedule(static)
        for (int row = 0; row < height; ++row) {
            // An OpenMP loop cannot be left with break, so after a stop the rest of the rows pass
            // through without work.
            if (!go.load(std::memory_order_relaxed))
                continue;
            if (wide)
                ConvertRowRGB64ToYCbCr16(reinterpret_cast<const WORD*>(input->GetScanLine(row)),
                                         reinterpret_cast<WORD*>(m_luma->GetScanLine(row)),
                                         reinterpret_cast<WORD*>(m_blueDifference->GetScanLine(row)),
                                         reinterpret_cast<WORD*>(m_redDifference->GetScanLine(row)), width);
            else
                forward.ConvertRow(input->GetScanLine(row), m_luma->GetScanLine(row),
                                   m_blueDifference->GetScanLine(row), m_redDifference->GetScanLine(row), width);
            // Only thread 0 reports, so the callback is not called from several threads at once;
            // the other parallel loops here do likewise.
            if (omp_get_thread_num() == 0 && row % 10 == 0 && !Report(params, row, height, m_p0, m_p1))
                go.store(0, std::memory_order_relaxed);
        }
    }
    if (!go.load()) {
        m_luma = m_blueDifference = m_redDifference = CDIBPtr();
        return false;
    }
    return true;
}

// Hands back the blur of the grey picture or of the luma, reusing the last one when size, format
// and radius match. Pixels are not compared, so FreeWorkImages is what makes an object start
// afresh for other content of the same shape.
bool CUnsharpMask::PrepareWorkImages(const CDIBPtr& input, const CUnsharpMaskParams& params, CDIBPtr* blurred)
{
    const int bits = input->GetBitCount();
    const bool grey = bits == 8 || bits == 16;
    const SIZE size = input->GetSize();
    // A blur kept from another picture would be read past its end or in another layout.
    const bool samePicture = size.cx == m_workSize.cx && size.cy == m_workSize.cy &&
                             input->GetPixelFormat() == m_workFormat && (grey || m_luma.IsValid());
    if (samePicture && m_cachedBlur.IsCachedFor(params.Radius)) {
        *blurred = m_cachedBlur.GetBlurred(CDIBPtr(), params.Radius, 0, nullptr, nullptr);
        return blurred->IsValid();
    }
    // The keys are dropped before any new work, so a failure or stop further down cannot leave old
    // keys beside half-built planes.
    m_luma = m_blueDifference = m_redDifference = CDIBPtr();
    m_cachedBlur.Clear();
    m_workSize = SIZE{-1, 0};
    m_workFormat = -1;
    if (!grey && !SplitComponents(input, params))
        return false;
    *blurred = GetBlurredImage(params.Radius, 0, params.progress, params.progressUser, grey ? input : m_luma, m_p1,
                               m_p2);
    if (!blurred->IsValid()) {
        m_luma = m_blueDifference = m_redDifference = CDIBPtr();
        return false;
    }
    m_workSize = size;
    m_workFormat = input->GetPixelFormat();
    return true;
}

// Both depths: one pass of integer arithmetic per pixel over the region's rows in parallel.
bool CUnsharpMask::SharpenRows(const CDIBPtr& input, const CDIBPtr& blurred, CDIBPtr& output,
                             const CUnsharpMaskParams& params, const Region& region, const LocalAdjustments& local)
{
    const int bits = input->GetBitCount();
    const bool wide = bits == 16 || bits == 64;
    const bool colour = bits == 24 || bits == 64;
    // Colour is sharpened in luma only and joined with the untouched difference planes, so edges
    // gain contrast without added colour fringes.
    const CDIBPtr& source = colour ? m_luma : input;
    if (!source.IsValid() || !blurred.IsValid())
        return false;
    const Curve base = Curve::Make(params, params.Amount, wide);
    CorrectionTable table;
    // The table fits only a fixed amount; with brushes the curve is made anew for each pixel.
    if (!local.any && !table.Fill(base))
        return false;
    const int height = input->GetHeight();
    const int width = region.endColumn - region.firstColumn;
    std::atomic<int> go{1};
    const bool overlay = !wide && colour && local.overlay.IsValid() && local.any;
#pragma omp parallel num_threads(GetThreadCount())
    {
        const YCbCrInverseTables inverse;
        std::vector<WORD> luma(static_cast<std::size_t>(std::max(width, 0)));
        std::vector<BYTE> luma8(luma.size());
#pragma omp for schedule(static)
        for (int row = region.firstRow; row < region.endRow; ++row) {
            if (!go.load(std::memory_order_relaxed))
                continue;
            // Only the reading side is shifted: output row 0 takes source row rowOffset. When a
            // grey picture is sharpened in place the offsets are 0 and each sample is read before
            // it is overwritten.
            const int sourceRow = row + region.rowOffset;
            const BYTE* u = source->GetScanLine(sourceRow);
            const BYTE* b = blurred->GetScanLine(sourceRow);
            BYTE* out = output->GetScanLine(row);
            for (int x = region.firstColumn; x < region.endColumn; ++x) {
                const int sx = x + region.columnOffset;
                int value;
                if (local.any)
                    value = Curve::Make(params, local.AmountAt(params.Amount, row, x, region), wide)
                                .Apply(SampleAt(u, sx, wide), SampleAt(b, sx, wide));
                else
                    value = table.Apply(SampleAt(u, sx, wide), SampleAt(b, sx, wide));
                // Luma is collected from index 0, so the difference planes and the output have to
                // be entered at their own first column below.
                if (colour)
                    luma[static_cast<std::size_t>(x - region.firstColumn)] = static_cast<WORD>(value);
                else
                    Store(out, x, value, wide);
            }
            if (colour) {
                const std::size_t first = static_cast<std::size_t>(region.firstColumn + region.columnOffset);
                if (wide) {
                    ConvertRowYCbCr16ToRGB64(luma.data(),
                                             reinterpret_cast<const WORD*>(m_blueDifference->GetScanLine(sourceRow)) + first,
                                             reinterpret_cast<const WORD*>(m_redDifference->GetScanLine(sourceRow)) + first,
                                             reinterpret_cast<WORD*>(out) + 4 * static_cast<std::size_t>(region.firstColumn),
                                             width);
                } else {
                    for (std::size_t i = 0; i < luma.size(); ++i)
                        luma8[i] = static_cast<BYTE>(luma[i]);
                    inverse.ConvertRow(luma8.data(), m_blueDifference->GetScanLine(sourceRow) + first,
                                       m_redDifference->GetScanLine(sourceRow) + first,
                                       out + 3 * static_cast<std::size_t>(region.firstColumn), width);
                }
            }
            if (overlay) {
                const BYTE tint[3] = {local.colour.bytes[0], local.colour.bytes[1], local.colour.bytes[2]};
                for (int x = region.firstColumn; x < region.endColumn; ++x) {
                    const int n = local.OverlayAt(row, x, region);
                    // A full overlay value of 255 gives a strength of 150, a value of 128 gives
                    // 75.
                    if (n != 0)
                        BlendPixelByMode(out + 3 * static_cast<std::size_t>(x), tint,
                                         static_cast<int>(n / 255.0 * 150.0), BlendNormal);
                }
            }
            if (omp_get_thread_num() == 0 && row % 10 == 0 && !Report(params, row, height, m_p2, m_p3))
                go.store(0, std::memory_order_relaxed);
        }
    }
    return go.load() != 0;
}

bool CUnsharpMask::SharpenDirect16(const CDIBPtr& input, CDIBPtr& output, const CUnsharpMaskParams& params)
{
    if (!(params.Radius >= 1.0f) || params.Amount < 1 || !(params.Radius < 16.0f))
        return false;
    // Cutting off the fraction gives n from 1 to 15; the weights are squares, so a radius of 2.7
    // yields 1, 4, 9, 4, 1.
    const int n = static_cast<int>(params.Radius);
    const int width = input->GetWidth(), height = input->GetHeight();
    std::vector<std::uint32_t> kernel(static_cast<std::size_t>(2 * n + 1));
    for (int i = -n; i <= n; ++i)
        kernel[static_cast<std::size_t>(i + n)] = static_cast<std::uint32_t>((n + 1 - std::abs(i)) * (n + 1 - std::abs(i)));
    const Curve curve = Curve::Make(params, params.Amount, true);
    const std::size_t w = static_cast<std::size_t>(width);
    // Y, Cb, Cr and the horizontal blur of every row, computed once: bands then only read them, so
    // writing the output in place cannot disturb a neighbouring band.
    std::vector<WORD> luma(w * height), cb(w * height), cr(w * height);
    std::vector<std::uint32_t> across(w * height);
    std::atomic<int> go{1};
    const int threads = GetThreadCount();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int y = 0; y < height; ++y) {
        WORD* yRow = &luma[w * y];
        ConvertRowRGB64ToYCbCr16(reinterpret_cast<const WORD*>(input->GetScanLine(y)), yRow, &cb[w * y], &cr[w * y],
                                 width);
        for (int x = 0; x < width; ++x) {
            // Weights outside the picture are dropped and the sum is divided by what remains: at x
            // = 0 with n = 2 that is 9 + 4 + 1 = 14. The centre is inside the picture, so the
            // weight cannot be 0.
            std::uint64_t sum = 0, weight = 0;
            for (int i = -n; i <= n; ++i) {
                const int xi = x + i;
                if (xi < 0 || xi >= width)
                    continue;
                sum += static_cast<std::uint64_t>(kernel[static_cast<std::size_t>(i + n)]) * yRow[xi];
                weight += kernel[static_cast<std::size_t>(i + n)];
            }
            across[w * y + x] = static_cast<std::uint32_t>(sum / weight);
        }
    }
#pragma omp parallel num_threads(threads)
    {
        std::vector<WORD> newLuma(w);
#pragma omp for schedule(static)
        for (int y = 0; y < height; ++y) {
            if (!go.load(std::memory_order_relaxed))
                continue;
            for (int x = 0; x < width; ++x) {
                std::uint64_t sum = 0, weight = 0;
                for (int i = -n; i <= n; ++i) {
                    const int yi = y + i;
                    if (yi < 0 || yi >= height)
                        continue;
                    // Reads rows of across that other threads wrote; the first parallel loop ends
                    // with a barrier, so they are complete.
                    sum += static_cast<std::uint64_t>(kernel[static_cast<std::size_t>(i + n)]) * across[w * yi + x];
                    weight += kernel[static_cast<std::size_t>(i + n)];
                }
                newLuma[static_cast<std::size_t>(x)] =
                    static_cast<WORD>(curve.Apply(luma[w * y + x], static_cast<int>(sum / weight)));
            }
            ConvertRowYCbCr16ToRGB64(newLuma.data(), &cb[w * y], &cr[w * y],
                                     reinterpret_cast<WORD*>(output->GetScanLine(y)), width);
            if (omp_get_thread_num() == 0 && y % 100 == 0 && !Report(params, y, height, m_p2, m_p3))
                go.store(0, std::memory_order_relaxed);
        }
    }
    return go.load() != 0;
}

int CUnsharpMask::BuildEdgeMask(const CDIBPtr& input, const CUnsharpMaskParams& params)
{
    // The mask may be made from another picture than the one being sharpened; ApplyEdgeMask then
    // resizes or crops it to fit.
    const CDIBPtr source = params.MaskSource.IsValid() ? params.MaskSource : input;
    const int bits = source->GetBitCount();
    const bool wide = bits == 16 || bits == 64;
    // A cropped request matches by its rectangle, an uncropped one by the source size. A cached
    // source size of 0 does not match, so the mask is then rebuilt on the next run.
    const bool keyMatches =
        params.MaskCropFlag ? (m_cachedCropFlag == params.MaskCropFlag && SameRect(m_cachedCropRect, params.MaskCropRect))
                            : (m_cachedSourceSize.cx == params.MaskSourceSize.cx &&
                               m_cachedSourceSize.cy == params.MaskSourceSize.cy && m_cachedCropFlag == 0);
    if (m_edgeMask.IsValid() && m_edgeMask->GetWidth() == source->GetWidth() &&
        m_edgeMask->GetHeight() == source->GetHeight() && m_edgeMask->GetBitCount() == (wide ? 16 : 8) &&
        m_cachedSourceSize.cx != 0 && m_cachedSourceSize.cy != 0 && keyMatches)
        return 1;
    m_edgeMask = CDIBPtr();
    CDIBPtr grey;
    if (bits == 64)
        grey = Convert48ToGrey16(source, nullptr, nullptr);
    else if (source->GetPixelFormat() == PF_GREY16 || source->GetPixelFormat() == PF_GREY8)
        grey = RemapGreyToIdentityRamp(source);
    else
        grey = ConvertDIBPixelFormat(source, PF_GREY8, nullptr, nullptr, nullptr, 0);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!grey || !factory || (grey->GetBitCount() != 8 && grey->GetBitCount() != 16))
        return 0;
    const int width = grey->GetWidth(), height = grey->GetHeight();
    CDIBPtr mask = factory->GetDIB(width, height, grey->GetBitCount(), grey->GetNumColors(), grey->GetPalette(), nullptr,
                                   grey->GetPixelFormat() == PF_GREY16, 0);
    if (!mask)
        return 0;
    // The gradient skips the outermost rows and columns; zero there means no edge, so with
    // MaskAmount above 0 the blend keeps the unsharpened input along the border.
    for (int y = 0; y < height; ++y)
        std::memset(mask->GetScanLine(y), 0, mask->GetStride());
    CGaussianBlurParams blurParams;
    blurParams.Radius = 1.0f;
    CGaussianBlur blur;
    CDIBPtr blurredSlot;
    const CDIBPtr p = blur.Apply(blurredSlot, grey, blurParams);
    if (!p)
        return 0;
    const bool wideMask = grey->GetBitCount() == 16;
    const int maximum = wideMask ? 65535 : 255;
    std::atomic<int> go{1};
#pragma omp parallel for schedule(static) num_threads(GetThreadCount())
    for (int y = 1; y < height - 1; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        const BYTE* below = p->GetScanLine(y - 1);
        const BYTE* here = p->GetScanLine(y);
        const BYTE* above = p->GetScanLine(y + 1);
        BYTE* out = mask->GetScanLine(y);
        for (int x = 1; x < width - 1; ++x) {
            auto v = [&](const BYTE* row, int i) { return SampleAt(row, i, wideMask); };
            // Sobel gradients over the 3 x 3 neighbourhood. Columns 50 levels apart on either side
            // of x give a gx of 4 x 50 = 200 in size; the sign, and with it which row counts as
            // above, is lost in the squares.
            const int gy = 2 * (v(below, x) - v(above, x)) + v(below, x - 1) + v(below, x + 1) - v(above, x - 1) -
                           v(above, x + 1);
            const int gx = 2 * (v(here, x - 1) - v(here, x + 1)) + v(below, x - 1) + v(above, x - 1) -
                           v(below, x + 1) - v(above, x + 1);
            // Squares are taken as float because a 16-bit gradient of up to 262140 would overflow
            // int when squared.
            const float magnitude = std::sqrt(static_cast<float>(gx) * gx + static_cast<float>(gy) * gy);
            Store(out, x, std::clamp(RoundToInt(magnitude), 0, maximum), wideMask);
        }
        if (omp_get_thread_num() == 0 && y % 10 == 0 && !Report(params, y, height, m_p3, m_p4))
            go.store(0, std::memory_order_relaxed);
    }
    if (!go.load())
        return 0;
    // Mask and key are stored together and only once finished; a stopped or failed build leaves
    // m_edgeMask empty, which forces a rebuild.
    m_edgeMask = mask;
    m_cachedSourceSize = params.MaskSourceSize;
    m_cachedCropRect = params.MaskCropRect;
    m_cachedCropFlag = params.MaskCropFlag;
    return 1;
}

// On entry output holds the sharpened picture and input the unsharpened one; the mix replaces
// output. A refusal returns 0 and leaves output as it is, while a stop empties it, and
// ApplyEdgeMask goes by the output alone.
int CUnsharpMask::MaskedBlend(const CDIBPtr& input, CDIBPtr& output, const CDIBPtr& mask,
                              const CUnsharpMaskParams& params)
{
    if (!input.IsValid() || !output.IsValid() || !mask.IsValid() || input->GetBitCount() != output->GetBitCount() ||
        input->GetWidth() != output->GetWidth() || input->GetHeight() != output->GetHeight() ||
        mask->GetWidth() < output->GetWidth() || mask->GetHeight() < output->GetHeight())
        return 0;
    const int bits = output->GetBitCount();
    const bool wide = bits == 16 || bits == 64;
    const int channels = bits == 24 || bits == 64 ? 3 : 1;
    // 64-bit pixels advance by four words but blend three; the fourth keeps the value output
    // already has.
    const int pixelSamples = bits == 64 ? 4 : channels; // samples from one pixel to the next
    const int maskBits = mask->GetBitCount();
    if (maskBits < 8)
        return 0;
    const int maskBytes = maskBits / 8;
    const float m = params.MaskAmount * 0.01f;
    const float maximum = wide ? 65535.0f : 255.0f;
    const int width = output->GetWidth(), height = output->GetHeight();
    // The weight of every mask value, computed once.
    const bool wideEdges = wide && maskBytes >= 2;
    std::vector<float> weights;
    try {
        weights.resize(wideEdges ? 65536 : 256);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (std::size_t value = 0; value < weights.size(); ++value) {
        const float edge = wideEdges ? static_cast<float>(value) / 65535.0f : static_cast<float>(value) / 255.0f;
        float f = 1.0f;
        if (m > 0.0f) {
            // With MaskAmount 50, m is 0.5: 8-bit mask values up to 18 give weight 0, 100 gives
            // 0.615, and values from 206 up give 1. Raising the amount shifts both limits up,
            // confining sharpening to stronger edges. With m at 0 the weight stays 1 everywhere.
            f = 1.3f - 1.5f * std::exp(-edge / m);
            f = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
        }
        weights[value] = f;
    }
    const int top = wide ? 65535 : 255;
    std::atomic<int> go{1};
#pragma omp parallel for schedule(static) num_threads(GetThreadCount())
    for (int y = 0; y < height; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        const BYTE* maskRow = mask->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const BYTE* e = maskRow + static_cast<std::size_t>(x) * maskBytes;
            const float f = weights[wideEdges ? static_cast<std::size_t>(e[0] | (e[1] << 8)) : e[0]];
            for (int c = 0; c < channels; ++c) {
                const int i = x * pixelSamples + c;
                float value;
                // The mask view paints the weight itself, black where the input stays and white
                // where sharpening is full. Otherwise input 100 and sharpened 140 at weight 0.615
                // mix to 125.
                if (params.ShowMask)
                    value = f * maximum;
                else
                    value = static_cast<float>(SampleAt(in, i, wide)) * (1.0f - f) +
                            static_cast<float>(SampleAt(out, i, wide)) * f;
                Store(out, i, std::clamp(RoundToInt(value), 0, top), wide);
            }
        }
        if (omp_get_thread_num() == 0 && y % 10 == 0 && !Report(params, y, height, m_p4, m_p5))
            go.store(0, std::memory_order_relaxed);
    }
    if (!go.load()) {
        output = CDIBPtr();
        return 0;
    }
    return 1;
}

bool CUnsharpMask::ApplyEdgeMask(const CDIBPtr& input, CDIBPtr& output, const CUnsharpMaskParams& params)
{
    if (!BuildEdgeMask(input, params))
        return false;
    CDIBPtr mask = m_edgeMask;
    // The mask is built at the source's scale and then resized to the target size. Only the local
    // handle changes, so m_edgeMask stays reusable at the size it was built.
    if (params.MaskSourceSize.cx != 0 && params.MaskSourceSize.cy != 0 &&
        (params.MaskSourceSize.cx != params.MaskTargetSize.cx || params.MaskSourceSize.cy != params.MaskTargetSize.cy)) {
        mask = ResizeDIB(mask, params.MaskTargetSize, RESIZE_RESAMPLE, nullptr, nullptr, 5, 1);
        if (!mask)
            return false;
    }
    auto crop = [](const CDIBPtr& image, const RECT& rect) {
        CCrop cropper;
        CCropParams cropParams;
        cropParams.rect = rect;
        CDIBPtr slot;
        return cropper.Apply(slot, image, cropParams);
    };
    if (mask->GetHeight() != input->GetHeight() || (params.MaskCropFlag && mask->GetWidth() != input->GetWidth())) {
        mask = crop(mask, params.MaskCropRect);
        if (!mask)
            return false;
    }
    const UnsharpDevelopServices services = Services();
    const RECT region = params.DevelopSettings ? services.developRegion(*params.DevelopSettings) : RECT{0, 0, 0, 0};
    if (!params.DevelopSettings || IsEmpty(region)) {
        MaskedBlend(input, output, mask, params);
        return output.IsValid();
    }
    RECT mapped{0, 0, 0, 0};
    services.mapRectIntoRegion(params.MaskCropRect, region, &mapped);
    CDIBPtr inputCrop = input;
    // When the output covers only the develop region, input and mask are cut to that region too,
    // because MaskedBlend pairs pixels by plain position.
    if (input->GetWidth() != output->GetWidth() || input->GetHeight() != output->GetHeight())
        inputCrop = crop(input, mapped);
    if (mask.IsValid() && (mask->GetWidth() != output->GetWidth() || mask->GetHeight() != output->GetHeight()))
        mask = crop(mask, mapped);
    if (inputCrop.IsValid() && mask.IsValid())
        MaskedBlend(inputCrop, output, mask, params);
    return output.IsValid();
}

CDIBPtr CUnsharpMask::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    auto* params = dynamic_cast<CUnsharpMaskParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory)
        return output;
    const double start = params->progressStart, span = params->progressEnd - params->progressStart;
    // Five equal shares: splitting, blurring, sharpening, building the edge mask and blending. The
    // direct route reports nothing for the first two.
    m_p0 = m_p0Copy = start;
    m_p1 = start + 0.2 * span;
    m_p2 = start + 0.4 * span;
    m_p3 = start + 0.6 * span;
    m_p4 = start + 0.8 * span;
    m_p5 = params->progressEnd;
    // Held only while the run lasts; each return below resets it.
    m_currentSource = input;
    const int bits = input->GetBitCount();
    const int width = input->GetWidth(), height = input->GetHeight();
    const bool masked = params->MaskAmount > 0 || params->ShowMask != 0;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 64) || width <= 0 || height <= 0 ||
        !std::isfinite(params->Radius) || params->Radius < 0.0f) {
        m_currentSource = CDIBPtr();
        return output;
    }

    const UnsharpDevelopServices services = Services();
    Region region;
    region.endRow = height;
    region.endColumn = width;
    LocalAdjustments local;
    SIZE outputSize = input->GetSize();
    if (params->DevelopSettings) {
        const CDevelopParams& settings = *params->DevelopSettings;
        const RECT developRegion = services.developRegion(settings);
        // Only an active first group makes the output take the develop region's size; otherwise it
        // keeps the input's.
        const AdjustmentLayers* first = services.group(1, settings);
        if (first && first->Active && !IsEmpty(developRegion))
            outputSize = SIZE{developRegion.right - developRegion.left, developRegion.bottom - developRegion.top};
        SIZE brushSize{0, 0};
        // Without a known mask size the brush coordinates cannot be mapped, so the groups then add
        // no entries.
        const bool haveBrushes = services.getBrushMaskSize(3, settings, &brushSize) && brushSize.cx > 0 && brushSize.cy > 0;
        bool counts[3] = {};
        for (int g = 0; g < 3; ++g) {
            const AdjustmentLayers* layers = services.group(g + 1, settings);
            counts[g] = layers && layers->HasEffect();
            if (counts[g] && haveBrushes) {
                services.buildAdjustmentEntries(g + 1, settings, &local.groups[static_cast<std::size_t>(g)]);
                local.any = local.any || local.groups[static_cast<std::size_t>(g)].Count() > 0;
            }
        }
        local.maskSize = brushSize;
        if (params->DevelopOverlay)
            local.overlay = PickDetailMask(settings, counts[0], counts[1], counts[2], &local.colour);
        // Where the develop region lies in the picture, and where in the brush masks.
        const int referenceWidth = params->MaskSourceSize.cx;
        // Masks 1000 wide for a source 4000 wide give 0.25.
        if (brushSize.cx > 0 && referenceWidth > 0)
            region.brushScale = static_cast<double>(brushSize.cx) / referenceWidth;
        if (!IsEmpty(developRegion)) {
            const RECT& crop = params->MaskCropRect;
            if (outputSize.cx != width || outputSize.cy != height) {
                region.columnOffset = developRegion.left - crop.left;
                // Columns are offset from the left edges but rows from the bottom ones, because
                // row numbers here run up from the bottom: a crop ending at 3000 and a region
                // ending at 2500 start 500 rows in.
                region.rowOffset = std::max(crop.bottom - developRegion.bottom, 0);
                region.endColumn = developRegion.right - developRegion.left + region.firstColumn;
                region.endRow =
                    std::min(height - region.rowOffset, developRegion.bottom - developRegion.top) + region.firstRow;
            }
            if (!IsEmpty(crop)) {
                region.brushColumnOffset = static_cast<int>(crop.left * region.brushScale);
                // Also counted from the bottom: masks 750 high at scale 0.25 and a crop ending at
                // 2000 give 750 - 500 - 1 = 249.
                region.brushRowOffset =
                    std::max(static_cast<int>(brushSize.cy) - static_cast<int>(crop.bottom * region.brushScale) - 1, 0);
            }
        }
        // Never walk outside the output or the picture the offsets point into.
        region.endRow = std::min({region.endRow, static_cast<int>(outputSize.cy), height - region.rowOffset});
        region.endColumn = std::min({region.endColumn, static_cast<int>(outputSize.cx), width - region.columnOffset});
        // An empty row range keeps SharpenRows from reading before the first row or column; the
        // output then keeps the pixels copied into it below.
        if (region.rowOffset < 0 || region.columnOffset < 0)
            region.endRow = region.firstRow; // nothing maps
    }

    // Masking needs the unsharpened input beside the result, and a different size needs its own
    // picture; otherwise an in-place run writes into input, where rows finished before a stop stay
    // changed.
    const bool newOutput = params->inPlace == 0 || masked || outputSize.cx != width || outputSize.cy != height;
    CDIBPtr target = input;
    if (newOutput) {
        target = factory->GetDIB(outputSize.cx, outputSize.cy, bits, input->GetNumColors(), input->GetPalette(), nullptr,
                                 input->GetPixelFormat() == PF_GREY16, 0);
        if (!target) {
            m_currentSource = CDIBPtr();
            return output;
        }
        if (params->DevelopSettings && (outputSize.cx != width || outputSize.cy != height)) {
            // Pixels outside the walked region keep the input's.
            for (int y = 0; y < outputSize.cy && y + region.rowOffset < height; ++y)
                std::memcpy(target->GetScanLine(y), input->GetScanLine(y + region.rowOffset),
                            std::min(target->GetStride(), input->GetStride()));
        }
    }

    bool ok;
    // The direct route knows no brushes or regions and therefore needs DevelopSettings to be
    // absent. It neither uses nor changes the cached planes and blur.
    if (bits == 64 && params->Detail != 100 && params->Radius < 16.0f && params->DirectKernel != 0 &&
        !params->DevelopSettings) {
        ok = SharpenDirect16(input, target, *params);
    } else {
        CDIBPtr blurred;
        ok = PrepareWorkImages(input, *params, &blurred);
        if (ok)
            ok = SharpenRows(input, blurred, target, *params, region, local);
    }
    if (ok && masked)
        ok = ApplyEdgeMask(input, target, *params);
    m_currentSource = CDIBPtr();
    // Assigned only on success, so a failure or stop returns an empty picture.
    if (ok)
        output = target;
    return output;
}

namespace {

// The global object registers the filter while the program's static objects are set up, so
// RegisterStripFilter must work before other files' globals are sure to exist.
struct Registration {
    Registration()
    {
        RegisterStripFilter(40, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CUnsharpMask>()); });
    }
} g_registration;

} // namespace
