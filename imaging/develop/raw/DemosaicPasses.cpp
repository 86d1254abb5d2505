#include "imaging/develop/raw/DemosaicPasses.h"

#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/VectorClones.h"

#include <omp.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace demosaic {

namespace {

constexpr double kMeanTolerance = 1e-7;

enum class RowRunner { Team, CallingThread };

/// Rows a rule reads above and below its own: the pointwise passes none, the others two at most.
enum Reach : int { kPointwise = 0, kNeighbours = 2 };

/// Runs rule(y) for rows [begin, end) that the buffer holds with the rows the rule reaches. A team
/// reports the rows finished so far from its first thread, rounded; the calling thread reports each
/// finished buffer row, truncated. A zero answer stops the pass.
template <class Rule>
bool RunRows(const PassContext& context, int begin, int end, PassProgress position, RowRunner runner, Rule&& rule,
             int reach = kNeighbours)
{
    // Beyond a tile's edge the rows exist in the image, not in the buffer; the image's own edges
    // are the passes' to handle.
    if (context.top > 0)
        begin = std::max(begin, context.top + reach);
    if (context.Bottom() < context.height)
        end = std::min(end, context.Bottom() - reach);
    const double span = context.progressEnd - context.progressStart;
    if (context.oneThread) {
        for (int y = begin; y < end; ++y)
            rule(y);
        return true;
    }
    if (runner == RowRunner::CallingThread) {
        for (int y = begin; y < end; ++y) {
            rule(y);
            if (context.progress) {
                const double x = ((y + position.offset) / position.total * span + context.progressStart) * 100.0;
                if (!context.progress(context.progressUser, static_cast<int>(x), 100))
                    return false;
            }
        }
        return true;
    }
    std::atomic<int> finished{0};
    std::atomic<int> cancelled{0};
#pragma omp parallel for schedule(static)
    for (int y = begin; y < end; ++y) {
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        rule(y);
        const int n = finished.fetch_add(1, std::memory_order_relaxed) + 1;
        if (context.progress && omp_get_thread_num() == 0) {
            const double x = ((n + position.offset) / position.total * span + context.progressStart) * 100.0;
            if (!context.progress(context.progressUser, static_cast<int>(std::round(x)), 100))
                cancelled.store(1, std::memory_order_relaxed);
        }
    }
    return cancelled.load() == 0;
}

RowRunner InterpolationRunner(const PassContext& context)
{
    return context.variant == PassVariant::Filter ? RowRunner::Team : RowRunner::CallingThread;
}

/// Columns [begin, end) of a rule's own that the buffer holds with the columns it reaches (two).
struct Columns {
    int begin;
    int end;
};
Columns HeldColumns(const PassContext& context, int begin, int end)
{
    if (context.left > 0)
        begin = std::max(begin, context.left + kNeighbours);
    if (context.Right() < context.width)
        end = std::min(end, context.Right() - kNeighbours);
    return {begin, end};
}

/// The sum of the middle two of four values.
[[gnu::always_inline]] inline int MiddlePair(int a, int b, int c, int d)
{
    return a + b + c + d - std::max(std::max(a, b), std::max(c, d)) - std::min(std::min(a, b), std::min(c, d));
}

/// The pair sum the interpolation takes from two opposite pairs around a site: the pair with the
/// smaller spread when the pairs straddle their mean, else the middle pair.
[[gnu::always_inline]] inline int PairSum(int a1, int a2, int b1, int b2)
{
    // Both answers computed and one chosen without a branch: on a noisy mosaic the test goes either
    // way from site to site.
    const int mean = (a1 + a2 + b1 + b2) >> 2;
    const bool aAbove = (a1 > mean) & (a2 > mean) & (b1 < mean) & (b2 < mean);
    const bool aBelow = (a1 < mean) & (a2 < mean) & (b1 > mean) & (b2 > mean);
    const int closer = std::abs(a1 - a2) < std::abs(b1 - b2) ? a1 + a2 : b1 + b2;
    const int middle = MiddlePair(a1, a2, b1, b2);
    return aAbove | aBelow ? closer : middle;
}

/// A weighted mean of whole estimates, truncated towards zero; a quotient that falls a rounding
/// error short of a whole number counts as it, so equal estimates give themselves back.
int TruncateWeightedMean(double mean)
{
    return static_cast<int>(mean + (mean < 0.0 ? -kMeanTolerance : kMeanTolerance));
}

[[gnu::always_inline]] inline int Median3(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

/// The colours a site did not measure rebuilt from the two differences; its measured colour stays.
/// At a red or blue site green takes half of what its own colour and difference give: the green
/// interpolated across a thin line misses the line.
[[gnu::always_inline]] inline void Rebuild(std::uint16_t* pixel, int index, int d0, int d2)
{
    if (index == 0 || index == 2) {
        const int green = Clamp16((pixel[1] + pixel[index] + (index == 0 ? d0 : d2) + 1) >> 1);
        pixel[1] = static_cast<std::uint16_t>(green);
        pixel[2 - index] = static_cast<std::uint16_t>(Clamp16(green - (index == 0 ? d2 : d0)));
        return;
    }
    const int green = pixel[1];
    const int c0 = Clamp16(green - d0);
    const int c2 = Clamp16(green - d2);
    pixel[0] = static_cast<std::uint16_t>(c0);
    pixel[2] = static_cast<std::uint16_t>(c2);
    pixel[1] = static_cast<std::uint16_t>(Clamp16((c0 + c2 + d0 + d2) >> 1));
}

/// The multistage median of a plane at a site, given its value's place in the row and the places
/// above and below it, step apart along the row: the value clamped to the range of the vertical,
/// horizontal and two diagonal 3-point medians through it.
[[gnu::always_inline]] inline int MultistageMedian(const std::int32_t* up, const std::int32_t* at,
                                                   const std::int32_t* down, int step)
{
    const int centre = at[0];
    const int vertical = Median3(up[0], centre, down[0]);
    const int horizontal = Median3(at[-step], centre, at[step]);
    const int diagonal = Median3(up[-step], centre, down[step]);
    const int antidiagonal = Median3(up[step], centre, down[-step]);
    const int low = std::min(std::min(vertical, horizontal), std::min(diagonal, antidiagonal));
    const int high = std::max(std::max(vertical, horizontal), std::max(diagonal, antidiagonal));
    // low never exceeds high: the clamp as plain minimum and maximum, which vectorise.
    return std::min(std::max(centre, low), high);
}

/// The calling thread's room for a row's intermediate values (2 x columns), or null. It is made
/// before the team runs: an allocation inside the team could not report its failure.
std::int32_t* RowScratch(const PassContext& context)
{
    if (!context.rowScratch)
        return nullptr;
    const int thread = context.oneThread ? 0 : omp_get_thread_num();
    if (thread >= context.rowScratchThreads)
        return nullptr;
    return context.rowScratch + static_cast<std::size_t>(thread) * 2 * static_cast<std::size_t>(context.columns);
}

/// Half the pair sums of count sites two apart, each from its values at a1, a2, b1 and b2.
ORQUIL_VECTOR_CLONES void HalfPairSums(const std::int32_t* a1, const std::int32_t* a2, const std::int32_t* b1,
                                       const std::int32_t* b2, int count, std::int32_t* halves)
{
#pragma omp simd
    for (int i = 0; i < count; ++i)
        halves[i] = PairSum(a1[2 * i], a2[2 * i], b1[2 * i], b2[2 * i]) >> 1;
}

/// The multistage medians of count sites of a plane row, its neighbour rows above and below.
ORQUIL_VECTOR_CLONES void MedianRow(const std::int32_t* up, const std::int32_t* at, const std::int32_t* down, int count,
                                    std::int32_t* out)
{
#pragma omp simd
    for (int i = 0; i < count; ++i)
        out[i] = MultistageMedian(up + i, at + i, down + i, 1);
}

/// Rebuild over the sites first, first + 2, ... of a row from medians kept from its site `from`
/// on, all of one colour index: the index a constant of each loop.
template <int kIndex>
void RebuildSitesAs(std::uint16_t* pixels, int count, int from, const std::int32_t* m0, const std::int32_t* m2)
{
    for (int i = from; i < count; i += 2)
        Rebuild(pixels + 4 * static_cast<std::ptrdiff_t>(i), kIndex, m0[i], m2[i]);
}

void RebuildSites(std::uint16_t* pixels, int count, int from, int index, const std::int32_t* m0, const std::int32_t* m2)
{
    if (index == 0)
        RebuildSitesAs<0>(pixels, count, from, m0, m2);
    else if (index == 2)
        RebuildSitesAs<2>(pixels, count, from, m0, m2);
    else
        RebuildSitesAs<1>(pixels, count, from, m0, m2);
}

/// A plane difference as a histogram slot: d + 65535, kept inside the counters.
int HistogramSlot(int value)
{
    return std::clamp(value + 65535, 0, 131071);
}

/// The 13th smallest of a 5 x 5 window kept in a histogram, moved along a row: below holds the
/// number of values under the median.
struct SlidingMedian {
    std::int32_t* counts = nullptr;
    int median = 0;
    int below = 0;

    void Add(int slot)
    {
        ++counts[slot];
        if (slot < median)
            ++below;
    }
    void Remove(int slot)
    {
        --counts[slot];
        if (slot < median)
            --below;
    }
    int Settle()
    {
        while (below > 12) {
            --median;
            below -= counts[median];
        }
        while (below + counts[median] < 13) {
            below += counts[median];
            ++median;
        }
        return median - 65535;
    }
};

bool FilterMedian5(const PassContext& context, PassProgress progress)
{
    constexpr int kSlots = 131072;
    const Columns held = HeldColumns(context, 3, context.width - 7);
    const int firstColumn = held.begin;
    const int lastColumn = held.end - 1;
    if (lastColumn < firstColumn || context.end - 7 <= context.first + 7)
        return RunRows(context, context.first + 7, context.end - 7, progress, RowRunner::Team, [](int) {});
    const int threads = context.oneThread ? 1 : std::max(1, omp_get_max_threads());
    // Zeroed once: each row takes its last window out again, which leaves its pair clear.
    std::vector<std::int32_t> own(context.medianCounts ? 0 : static_cast<std::size_t>(threads) * 2 * kSlots);
    std::int32_t* histograms = context.medianCounts ? context.medianCounts : own.data();
    return RunRows(context, context.first + 7, context.end - 7, progress, RowRunner::Team, [&](int y) {
        const int thread = context.oneThread ? 0 : std::min(omp_get_thread_num(), threads - 1);
        std::int32_t* base = histograms + static_cast<std::size_t>(thread) * 2 * kSlots;
        SlidingMedian m0{base, 0, 0};
        SlidingMedian m2{base + kSlots, 0, 0};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                m0.Add(HistogramSlot(context.D0(y + dy, firstColumn + dx)));
                m2.Add(HistogramSlot(context.D2(y + dy, firstColumn + dx)));
            }
        for (int x = firstColumn; x <= lastColumn; ++x) {
            if (x > firstColumn)
                for (int dy = -2; dy <= 2; ++dy) {
                    m0.Remove(HistogramSlot(context.D0(y + dy, x - 3)));
                    m0.Add(HistogramSlot(context.D0(y + dy, x + 2)));
                    m2.Remove(HistogramSlot(context.D2(y + dy, x - 3)));
                    m2.Add(HistogramSlot(context.D2(y + dy, x + 2)));
                }
            Rebuild(context.Pixel(y, x), context.Index(y, x), m0.Settle(), m2.Settle());
        }
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                m0.Remove(HistogramSlot(context.D0(y + dy, lastColumn + dx)));
                m2.Remove(HistogramSlot(context.D2(y + dy, lastColumn + dx)));
            }
    });
}

/// The median of an a x a window of one plane, through a sort of the few values.
int WindowMedian(const PlaneView& plane, int y, int x, int size)
{
    std::array<int, 25> values{};
    const int half = size / 2;
    int n = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx)
            values[static_cast<std::size_t>(n++)] = plane(y + dy, x + dx);
    std::nth_element(values.begin(), values.begin() + n / 2, values.begin() + n);
    return values[static_cast<std::size_t>(n / 2)];
}

/// The buffer around a site of row y: rows y - 2 to y + 2 from the words of the site's column, and
/// where the measured value of each site up to two away lies from there. Along a row of sites of
/// one column parity the places stay the same, so a step moves the rows alone.
struct SiteWindow {
    std::uint16_t* rows[5];
    int offsets[5][5];

    SiteWindow(const PassContext& context, int y, int x)
    {
        for (int dy = -2; dy <= 2; ++dy) {
            rows[dy + 2] = context.Pixel(y + dy, x);
            for (int dx = -2; dx <= 2; ++dx)
                offsets[dy + 2][dx + 2] = 4 * dx + context.Index(y + dy, x + dx);
        }
    }
    /// The measured value of the site dy rows down, dx columns right.
    int Raw(int dy, int dx) const { return rows[dy + 2][offsets[dy + 2][dx + 2]]; }
    std::uint16_t* Pixel(int dy, int dx) const { return rows[dy + 2] + 4 * dx; }
    void Step(int sites)
    {
        for (std::uint16_t*& row : rows)
            row += 4 * sites;
    }
};

/// The interior columns [2, width - 3] of a row whose colour index a test takes: from start to
/// before end, step apart (2 when one column parity is taken); none when start >= end.
struct InteriorSites {
    int indexes[2];
    int start = 0;
    int end = 0;
    int step = 2;
    /// The count of sites with one step of 2.
    int Count() const { return (end - start + 1) / 2; }
};

template <class Test> InteriorSites FindInteriorSites(const PassContext& context, int y, Test&& takes)
{
    InteriorSites sites{{context.Index(y, 0), context.Index(y, 1)}};
    const bool taken[2] = {takes(sites.indexes[0]), takes(sites.indexes[1])};
    if (!taken[0] && !taken[1])
        return sites;
    sites.step = taken[0] && taken[1] ? 1 : 2;
    const Columns held = HeldColumns(context, 2, context.width - 2);
    sites.start = taken[0] ? 2 : 3;
    if (held.begin > sites.start)
        sites.start += (held.begin - sites.start + sites.step - 1) / sites.step * sites.step;
    sites.end = std::max(sites.start, held.end);
    return sites;
}

/// A site's measured value, the values next to it (left, right, up, down) and those two away.
struct Cross {
    int p, gl, gr, gu, gd, pl, pr, pu, pd;
};

[[gnu::always_inline]] inline Cross CrossOf(const SiteWindow& w)
{
    return {w.Raw(0, 0),  w.Raw(0, -1), w.Raw(0, 1), w.Raw(-1, 0), w.Raw(1, 0),
            w.Raw(0, -2), w.Raw(0, 2),  w.Raw(-2, 0), w.Raw(2, 0)};
}

/// Calls body(x, index, window) for the interior sites of a row, left to right (a pattern whose
/// row holds one colour twice reads its own pass's values there).
template <class Body> void ForSites(const PassContext& context, int y, const InteriorSites& sites, Body&& body)
{
    if (sites.start >= sites.end)
        return;
    if (sites.step == 1) {
        for (int x = sites.start; x < sites.end; ++x)
            body(x, sites.indexes[x & 1], SiteWindow(context, y, x));
        return;
    }
    SiteWindow window(context, y, sites.start);
    const int index = sites.indexes[sites.start & 1];
    for (int x = sites.start; x < sites.end; x += 2, window.Step(2))
        body(x, index, static_cast<const SiteWindow&>(window));
}

template <class Test, class Body> void ForInteriorSites(const PassContext& context, int y, Test&& takes, Body&& body)
{
    ForSites(context, y, FindInteriorSites(context, y, takes), body);
}

/// The passes' interpolation of a row's sites two apart from half pair sums of one plane, as
/// vector code: the plane takes each half, the channel the site's green less it.
template <int kChannel>
[[gnu::always_inline]] inline void TakeHalvesAs(std::uint16_t* pixels, int count, std::int32_t* plane,
                                                const std::int32_t* halves)
{
    // A site's green is read and another channel written: no site reads what another writes.
#pragma omp simd
    for (int n = 0; n < count; ++n) {
        plane[2 * n] = halves[n];
        pixels[8 * n + kChannel] = static_cast<std::uint16_t>(Clamp16(pixels[8 * n + 1] - halves[n]));
    }
}

/// The channel (0 or 2) a constant of each loop.
ORQUIL_VECTOR_CLONES void TakeHalvesInto(std::uint16_t* pixels, int count, std::int32_t* plane, int channel,
                                         const std::int32_t* halves)
{
    if (channel == 0)
        TakeHalvesAs<0>(pixels, count, plane, halves);
    else
        TakeHalvesAs<2>(pixels, count, plane, halves);
}

void TakeHalves(const PassContext& context, int y, int start, int count, std::int32_t* plane, int channel,
                const std::int32_t* halves)
{
    TakeHalvesInto(context.Pixel(y, start), count, plane, channel, halves);
}

/// A row's plane values from the buffer's first column: D0 at [0], D2 at [1], a site's at (x - left) * step.
struct OwnPlanes {
    std::int32_t* at[2];
    int left;
    int step;
    OwnPlanes(const PassContext& context, int y)
        : at{&context.Plane0()(y, context.left), &context.Plane2()(y, context.left)}, left(context.left),
          step(context.planes.step)
    {
    }
    /// Own colour's plane at a non-green site (index 0: D0, index 2: D2).
    std::int32_t& operator()(int index, int x) const
    {
        return at[index >> 1][static_cast<std::ptrdiff_t>(x - left) * step];
    }
};

} // namespace

BalanceFactors ComputeBalanceFactors(const double multipliers[4])
{
    BalanceFactors factors;
    const float largest = static_cast<float>(std::max(std::max(multipliers[0], multipliers[1]), multipliers[2]));
    const float f = 1.0f / largest;
    for (int k = 0; k < 4; ++k) {
        factors.scale[k] = f * static_cast<float>(multipliers[k]);
        factors.inverse[k] = 1.0f / factors.scale[k];
    }
    return factors;
}

bool BindImage(PassContext& context, const CDIB& image, std::uint32_t pattern)
{
    if (image.GetBitCount() != 64 || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    context.width = image.GetWidth();
    context.height = image.GetHeight();
    context.columns = context.width;
    context.pattern = pattern;
    context.rows.resize(static_cast<std::size_t>(context.height));
    for (int y = 0; y < context.height; ++y) {
        context.rows[static_cast<std::size_t>(y)] = reinterpret_cast<std::uint16_t*>(image.GetScanLine(y));
        if (!context.rows[static_cast<std::size_t>(y)])
            return false;
    }
    return true;
}

void BindParams(PassContext& context, const CFilterParams& params)
{
    context.first = std::clamp(params.firstRow, 0, context.height);
    context.end = std::clamp(params.endRow, context.first, context.height);
    context.progress = params.progress;
    context.progressUser = params.progressUser;
    context.progressStart = params.progressStart;
    context.progressEnd = params.progressEnd;
}

namespace {

/// Each of count sites' four channels scaled by its factor (a factor of 0 clears its channel),
/// written to out (the sites themselves, or a tile's rows as they are copied in).
ORQUIL_VECTOR_CLONES void ScaleSitesInto(std::uint16_t* out, const std::uint16_t* words, int count, float f0, float f1,
                                         float f2, float f3)
{
#pragma omp simd
    for (int x = 0; x < count; ++x) {
        const std::uint16_t* pixel = words + 4 * x;
        std::uint16_t* target = out + 4 * x;
        target[0] = static_cast<std::uint16_t>(ScaleSample(pixel[0], f0));
        target[1] = static_cast<std::uint16_t>(ScaleSample(pixel[1], f1));
        target[2] = static_cast<std::uint16_t>(ScaleSample(pixel[2], f2));
        target[3] = static_cast<std::uint16_t>(ScaleSample(pixel[3], f3));
    }
}

/// Channels 0..2 of count sites scaled back, channel 3 given the green from before, written to out
/// (the sites themselves, or a tile's rows as they are copied out: the tile's halo is left
/// unscaled, as nothing takes it).
ORQUIL_VECTOR_CLONES void UnscaleSitesInto(std::uint16_t* out, const std::uint16_t* words, int count, float i0,
                                           float i1, float i2)
{
#pragma omp simd
    for (int x = 0; x < count; ++x) {
        const std::uint16_t* pixel = words + 4 * x;
        std::uint16_t* target = out + 4 * x;
        const std::uint16_t green = pixel[1];
        target[0] = static_cast<std::uint16_t>(ScaleSample(pixel[0], i0));
        target[1] = static_cast<std::uint16_t>(ScaleSample(green, i1));
        target[2] = static_cast<std::uint16_t>(ScaleSample(pixel[2], i2));
        target[3] = green;
    }
}

/// The factor of channel 3: the filter's passes keep nothing there, and a factor of 0 clears it.
float ThirdFactor(const PassContext& context, const float factors[4])
{
    return context.variant == PassVariant::TwoStrip ? factors[3] : 0.0f;
}

} // namespace

bool ColorBalance(const PassContext& context, const float factors[4], PassProgress progress)
{
    const float third = ThirdFactor(context, factors);
    return RunRows(
        context, context.first, context.end, progress, RowRunner::Team,
        [&](int y) {
            ScaleSitesInto(context.Row(y), context.Row(y), context.columns, factors[0], factors[1], factors[2], third);
        },
        kPointwise);
}

namespace {

/// The first green at a red or blue site from its cross: the greens along the smoother direction,
/// with a quarter of the own colour's curvature along it.
[[gnu::always_inline]] inline int FirstGreen(int p, int gl, int gr, int gu, int gd, int pl, int pr, int pu, int pd)
{
    const int dh = std::abs(gl - gr) + std::abs(2 * p - pl - pr);
    const int dv = std::abs(gu - gd) + std::abs(2 * p - pu - pd);
    const int horizontal = ((gl + gr) >> 1) + ((2 * p - pl - pr) >> 2);
    const int vertical = ((gu + gd) >> 1) + ((2 * p - pu - pd) >> 2);
    const int both = ((gl + gr + gu + gd) >> 2) + ((4 * p - pl - pr - pu - pd) >> 3);
    // All three made and one chosen without a branch: on a noisy mosaic the test goes either way.
    return Clamp16(dh < dv ? horizontal : (dv < dh ? vertical : both));
}

/// FirstGreen over count sites two apart, as vector code: the cross's values of site i at
/// [8 * i] from each of its places; the green goes to green[8 * i], green less p to plane[2 * i].
ORQUIL_VECTOR_CLONES void FirstGreens(const std::uint16_t* const cross[9], int count, std::uint16_t* green,
                                      std::int32_t* plane)
{
    const std::uint16_t *p = cross[0], *gl = cross[1], *gr = cross[2], *gu = cross[3], *gd = cross[4];
    const std::uint16_t *pl = cross[5], *pr = cross[6], *pu = cross[7], *pd = cross[8];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const int site = 8 * i;
        const int g =
            FirstGreen(p[site], gl[site], gr[site], gu[site], gd[site], pl[site], pr[site], pu[site], pd[site]);
        green[site] = static_cast<std::uint16_t>(g);
        plane[2 * i] = g - p[site];
    }
}

} // namespace

bool InterpolateGreen(const PassContext& context, PassProgress progress)
{
    const bool copyThird = context.variant == PassVariant::TwoStrip;
    return RunRows(context, context.first + 2, context.end - 2, progress, InterpolationRunner(context), [&](int y) {
        if (copyThird)
            for (int x = context.left; x < context.Right(); ++x)
                if (context.Index(y, x) == 3)
                    context.Pixel(y, x)[1] = context.Pixel(y, x)[3];
        const OwnPlanes own(context, y);
        const InteriorSites sites = FindInteriorSites(context, y, [](int index) { return index == 0 || index == 2; });
        if (sites.step == 2 && context.planes.step == 1 && sites.start < sites.end) {
            // The sites of one colour read nothing the pass writes (green at red and blue sites),
            // so the row goes as vector code.
            const SiteWindow w(context, y, sites.start);
            const std::uint16_t* const cross[9] = {
                w.rows[2] + w.offsets[2][2], w.rows[2] + w.offsets[2][1], w.rows[2] + w.offsets[2][3],
                w.rows[1] + w.offsets[1][2], w.rows[3] + w.offsets[3][2], w.rows[2] + w.offsets[2][0],
                w.rows[2] + w.offsets[2][4], w.rows[0] + w.offsets[0][2], w.rows[4] + w.offsets[4][2]};
            FirstGreens(cross, sites.Count(), w.Pixel(0, 0) + 1, &own(sites.indexes[sites.start & 1], sites.start));
            return;
        }
        ForSites(context, y, sites, [&](int x, int index, const SiteWindow& w) {
            const auto [p, gl, gr, gu, gd, pl, pr, pu, pd] = CrossOf(w);
            const int green = FirstGreen(p, gl, gr, gu, gd, pl, pr, pu, pd);
            w.Pixel(0, 0)[1] = static_cast<std::uint16_t>(green);
            own(index, x) = green - p;
        });
    });
}

/// A plane's rows y - 1, y and y + 1 from the buffer's first column; a site's place in them is
/// At(x).
struct PlaneRows {
    std::int32_t* up;
    std::int32_t* at;
    std::int32_t* down;
    int left;
    int step;

    PlaneRows(const PlaneView& plane, int y)
        : up(&plane(y - 1, plane.left)), at(&plane(y, plane.left)), down(&plane(y + 1, plane.left)),
          left(plane.left), step(plane.step)
    {
    }
    std::ptrdiff_t At(int x) const { return static_cast<std::ptrdiff_t>(x - left) * step; }
};

bool InterpolateInterpolateRedAtBlueBlueAtRed(const PassContext& context, PassProgress progress)
{
    return RunRows(context, context.first + 2, context.end - 2, progress, InterpolationRunner(context), [&](int y) {
        // At colour 2 the missing colour is 0, and the reverse.
        const PlaneRows planes[2] = {PlaneRows(context.Plane2(), y), PlaneRows(context.Plane0(), y)};
        const InteriorSites sites = FindInteriorSites(context, y, [](int index) { return index == 0 || index == 2; });
        std::int32_t* halves = sites.step == 2 && context.planes.step == 1 ? RowScratch(context) : nullptr;
        if (halves && sites.start < sites.end) {
            const int index = sites.indexes[sites.start & 1];
            const PlaneRows& p = planes[index >> 1];
            const std::ptrdiff_t i = p.At(sites.start);
            HalfPairSums(p.up + i - 1, p.down + i + 1, p.up + i + 1, p.down + i - 1, sites.Count(), halves);
            TakeHalves(context, y, sites.start, sites.Count(), p.at + i, index == 2 ? 0 : 2, halves);
            return;
        }
        ForSites(
            context, y, sites,
            [&](int x, int index, const SiteWindow& w) {
                const PlaneRows& p = planes[index >> 1];
                const int channel = index == 2 ? 0 : 2;
                const std::ptrdiff_t i = p.At(x);
                const int s = PairSum(p.up[i - p.step], p.down[i + p.step], p.up[i + p.step], p.down[i - p.step]);
                p.at[i] = s >> 1;
                std::uint16_t* pixel = w.Pixel(0, 0);
                pixel[channel] = static_cast<std::uint16_t>(Clamp16(pixel[1] - (s >> 1)));
            });
    });
}

bool InterpolateRedAndBlueAtGreen(const PassContext& context, PassProgress progress)
{
    const int channels[2] = {2, 0};
    return RunRows(context, context.first + 2, context.end - 2, progress, InterpolationRunner(context), [&](int y) {
        const PlaneRows planes[2] = {PlaneRows(context.Plane2(), y), PlaneRows(context.Plane0(), y)};
        const InteriorSites sites = FindInteriorSites(context, y, [&](int index) { return context.IsGreen(index); });
        std::int32_t* halves = sites.step == 2 && context.planes.step == 1 ? RowScratch(context) : nullptr;
        if (halves && sites.start < sites.end) {
            for (int k = 0; k < 2; ++k) {
                const PlaneRows& p = planes[k];
                const std::ptrdiff_t i = p.At(sites.start);
                HalfPairSums(p.up + i, p.down + i, p.at + i - 1, p.at + i + 1, sites.Count(), halves);
                TakeHalves(context, y, sites.start, sites.Count(), p.at + i, channels[k], halves);
            }
            return;
        }
        ForSites(
            context, y, sites,
            [&](int x, int, const SiteWindow& w) {
                std::uint16_t* pixel = w.Pixel(0, 0);
                for (int k = 0; k < 2; ++k) {
                    const PlaneRows& p = planes[k];
                    const std::ptrdiff_t i = p.At(x);
                    // Pairs straddle when the vertical pair lies below the mean and the horizontal above, or
                    // the reverse: the same test as the diagonal one with the pairs named so.
                    const int s = PairSum(p.up[i], p.down[i], p.at[i - p.step], p.at[i + p.step]);
                    p.at[i] = s >> 1;
                    pixel[channels[k]] = static_cast<std::uint16_t>(Clamp16(pixel[1] - (s >> 1)));
                }
            });
    });
}

namespace {

/// The enhanced green at a red or blue site of colour n from its cross and the colour n of the
/// four greens next to it (qu, qd, ql, qr): the one-sided estimates, each weighted by how little
/// the picture changes on its side.
[[gnu::always_inline]] inline int EnhancedGreen(int p, int gl, int gr, int gu, int gd, int pl, int pr, int pu, int pd,
                                                int qu, int qd, int ql, int qr)
{
    const int eu = ((p - pu) >> 1) + gu, ed = ((p - pd) >> 1) + gd;
    const int el = ((p - pl) >> 1) + gl, er = ((p - pr) >> 1) + gr;
    const double wu = 1.0 / (std::abs(pu - p) + std::abs(qu - p) + std::abs(gu - gd) + 1);
    const double wd = 1.0 / (std::abs(pd - p) + std::abs(qd - p) + std::abs(gu - gd) + 1);
    const double wl = 1.0 / (std::abs(pl - p) + std::abs(ql - p) + std::abs(gl - gr) + 1);
    const double wr = 1.0 / (std::abs(pr - p) + std::abs(qr - p) + std::abs(gl - gr) + 1);
    const double g = (eu * wu + ed * wd + el * wl + er * wr) / (wu + wd + wl + wr);
    // Kept within the four greens around: the one-sided estimates overshoot on thin lines across
    // the site, which left isolated wrong pixels along them.
    return std::clamp(Clamp16(TruncateWeightedMean(g)), std::min(std::min(gl, gr), std::min(gu, gd)),
                      std::max(std::max(gl, gr), std::max(gu, gd)));
}

/// EnhancedGreen over count sites two apart, as vector code: the cross's values and then qu, qd,
/// ql and qr of site i at [8 * i] from each of its places; the green goes to green[8 * i], green
/// less p to plane[2 * i].
ORQUIL_VECTOR_CLONES void EnhancedGreens(const std::uint16_t* const at[13], int count, std::uint16_t* green,
                                         std::int32_t* plane)
{
    const std::uint16_t *p = at[0], *gl = at[1], *gr = at[2], *gu = at[3], *gd = at[4];
    const std::uint16_t *pl = at[5], *pr = at[6], *pu = at[7], *pd = at[8];
    const std::uint16_t *qu = at[9], *qd = at[10], *ql = at[11], *qr = at[12];
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const int site = 8 * i;
        const int g = EnhancedGreen(p[site], gl[site], gr[site], gu[site], gd[site], pl[site], pr[site], pu[site],
                                    pd[site], qu[site], qd[site], ql[site], qr[site]);
        green[site] = static_cast<std::uint16_t>(g);
        plane[2 * i] = g - p[site];
    }
}

} // namespace

bool EnhanceGreen(const PassContext& context, PassProgress progress)
{
    return RunRows(context, context.first + 2, context.end - 2, progress, InterpolationRunner(context), [&](int y) {
        const OwnPlanes own(context, y);
        const InteriorSites sites = FindInteriorSites(context, y, [](int index) { return index == 0 || index == 2; });
        if (sites.step == 2 && context.planes.step == 1 && sites.start < sites.end) {
            // As the first green: the pass writes green at red and blue sites alone, and reads it
            // at green sites alone, so the row goes as vector code.
            const int n = sites.indexes[sites.start & 1];
            const SiteWindow w(context, y, sites.start);
            const std::uint16_t* const at[13] = {w.rows[2] + w.offsets[2][2],
                                                 w.rows[2] + w.offsets[2][1],
                                                 w.rows[2] + w.offsets[2][3],
                                                 w.rows[1] + w.offsets[1][2],
                                                 w.rows[3] + w.offsets[3][2],
                                                 w.rows[2] + w.offsets[2][0],
                                                 w.rows[2] + w.offsets[2][4],
                                                 w.rows[0] + w.offsets[0][2],
                                                 w.rows[4] + w.offsets[4][2],
                                                 w.Pixel(-1, 0) + n,
                                                 w.Pixel(1, 0) + n,
                                                 w.Pixel(0, -1) + n,
                                                 w.Pixel(0, 1) + n};
            EnhancedGreens(at, sites.Count(), w.Pixel(0, 0) + 1, &own(n, sites.start));
            return;
        }
        ForSites(context, y, sites, [&](int x, int n, const SiteWindow& w) {
            const auto [p, gl, gr, gu, gd, pl, pr, pu, pd] = CrossOf(w);
            const int green = EnhancedGreen(p, gl, gr, gu, gd, pl, pr, pu, pd, w.Pixel(-1, 0)[n], w.Pixel(1, 0)[n],
                                            w.Pixel(0, -1)[n], w.Pixel(0, 1)[n]);
            w.Pixel(0, 0)[1] = static_cast<std::uint16_t>(green);
            own(n, x) = green - p;
        });
    });
}

bool Median(const PassContext& context, int size, PassProgress progress)
{
    if (size != 3 && size != 5)
        return false;
    if (context.variant == PassVariant::TwoStrip) {
        const int margin = size + 2;
        return RunRows(context, context.first + margin, context.end - margin, progress, RowRunner::CallingThread,
                       [&](int y) {
                           for (int x = margin; x < context.width - margin; ++x) {
                               context.D0(y, x) = WindowMedian(context.Plane0(), y, x, size);
                               context.D2(y, x) = WindowMedian(context.Plane2(), y, x, size);
                           }
                       });
    }
    if (size == 5)
        return FilterMedian5(context, progress);
    const Columns held = HeldColumns(context, 5, context.width - 5);
    if (held.begin >= held.end)
        return RunRows(context, context.first + 5, context.end - 5, progress, RowRunner::Team, [](int) {});
    const int step = context.planes.step;
    const int count = held.end - held.begin;
    return RunRows(context, context.first + 5, context.end - 5, progress, RowRunner::Team, [&](int y) {
        const PlaneView p0 = context.Plane0(), p2 = context.Plane2();
        const std::int32_t *up0 = &p0(y - 1, held.begin), *at0 = &p0(y, held.begin), *down0 = &p0(y + 1, held.begin);
        const std::int32_t *up2 = &p2(y - 1, held.begin), *at2 = &p2(y, held.begin), *down2 = &p2(y + 1, held.begin);
        std::uint16_t* pixels = context.Pixel(y, held.begin);
        std::int32_t* m0 = step == 1 ? RowScratch(context) : nullptr;
        if (!m0) {
            const int indexes[2] = {context.Index(y, 0), context.Index(y, 1)};
            std::uint16_t* pixel = pixels;
            for (int x = held.begin; x < held.end; ++x, pixel += 4) {
                const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(x - held.begin) * step;
                Rebuild(pixel, indexes[x & 1], MultistageMedian(up0 + i, at0 + i, down0 + i, step),
                        MultistageMedian(up2 + i, at2 + i, down2 + i, step));
            }
            return;
        }
        // The row's medians first, as vector code; then each column parity rebuilt with its colour.
        std::int32_t* m2 = m0 + count;
        MedianRow(up0, at0, down0, count, m0);
        MedianRow(up2, at2, down2, count, m2);
        for (int parity = 0; parity < 2; ++parity)
            RebuildSites(pixels, count, parity, context.Index(y, held.begin + parity), m0, m2);
    });
}

bool Reconstruction(const PassContext& context, PassProgress progress)
{
    return RunRows(context, context.first + 4, context.end - 4, progress, RowRunner::CallingThread, [&](int y) {
        for (int x = 4; x <= context.width - 5; ++x)
            Rebuild(context.Pixel(y, x), context.Index(y, x), context.D0(y, x), context.D2(y, x));
    });
}

bool InterpolateBorder(const PassContext& context, int border, PassProgress progress)
{
    const bool thirdIsGreen = context.variant == PassVariant::TwoStrip;
    const RowRunner runner = InterpolationRunner(context);
    const Columns held = HeldColumns(context, 0, context.width);
    return RunRows(context, context.first, context.end, progress, runner, [&](int y) {
        const bool frameRow = y < border || y >= context.end - border;
        for (int x = held.begin; x < held.end; ++x) {
            if (!frameRow && x >= border && x < context.width - border)
                x = context.width - border;
            if (x >= held.end)
                break;
            int sum[4]{};
            int count[4]{};
            for (int yy = std::max(0, y - 1); yy <= std::min(context.height - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(context.width - 1, x + 1); ++xx) {
                    int index = context.Index(yy, xx);
                    const int value = context.Pixel(yy, xx)[index];
                    if (index == 3 && thirdIsGreen)
                        index = 1;
                    sum[index] += value;
                    ++count[index];
                }
            int own = context.Index(y, x);
            if (own == 3 && thirdIsGreen)
                own = 1;
            std::uint16_t* pixel = context.Pixel(y, x);
            for (int n = 0; n < 3; ++n)
                if (n != own && count[n] != 0)
                    pixel[n] = static_cast<std::uint16_t>(sum[n] / count[n]);
        }
    });
}

bool UndoColorBalance(const PassContext& context, const float inverse[4], PassProgress progress)
{
    return RunRows(
        context, context.first, context.end, progress, RowRunner::Team,
        [&](int y) {
            UnscaleSitesInto(context.Row(y), context.Row(y), context.columns, inverse[0], inverse[1], inverse[2]);
        },
        kPointwise);
}

namespace {

/// The sequence; without undo the balance stays on the pixels, for a caller that takes it off as
/// it copies them out.
bool RunPasses(const PassContext& context, int quality, bool balance, const BalanceFactors& factors, bool undo)
{
    if (quality < 0 || quality > 2)
        return false;
    const bool twoStrip = context.variant == PassVariant::TwoStrip;
    const double h = context.height;
    const double total = quality == 0 ? 6.0 * h : (twoStrip ? 11.0 : 10.0) * h;
    auto at = [&](int step) { return PassProgress{step * h, total}; };
    if (balance && !ColorBalance(context, factors.scale, at(0)))
        return false;
    if (!InterpolateGreen(context, at(1)) || !InterpolateInterpolateRedAtBlueBlueAtRed(context, at(2)) ||
        !InterpolateRedAndBlueAtGreen(context, at(3)))
        return false;
    if (quality == 0) {
        if (!InterpolateBorder(context, 3, at(4)))
            return false;
        return !balance || !undo || UndoColorBalance(context, factors.inverse, at(5));
    }
    if (!EnhanceGreen(context, at(4)) || !InterpolateInterpolateRedAtBlueBlueAtRed(context, at(5)) ||
        !InterpolateRedAndBlueAtGreen(context, at(6)) || !Median(context, quality == 1 ? 3 : 5, at(7)))
        return false;
    int step = 8;
    if (twoStrip && !Reconstruction(context, at(step++)))
        return false;
    if (!InterpolateBorder(context, 3, at(step++)))
        return false;
    return !balance || !undo || UndoColorBalance(context, factors.inverse, at(step));
}

} // namespace

bool RunPassSequence(const PassContext& context, int quality, bool balance, const BalanceFactors& factors)
{
    return RunPasses(context, quality, balance, factors, true);
}

namespace {

constexpr std::size_t kMedianSlots = 131072;
/// A picture this large goes past the caches: a tile's sites are streamed into it, not read into
/// the caches first to be written over.
constexpr std::size_t kStreamBytes = 64u << 20;

/// bytes from source to target, streamed past the caches where the target allows it.
void StreamCopy(std::uint16_t* target, const std::uint16_t* source, std::size_t bytes)
{
#if defined(__SSE2__)
    if (reinterpret_cast<std::uintptr_t>(target) % 16 == 0) {
        const std::size_t blocks = bytes / 16;
        auto* to = reinterpret_cast<__m128i*>(target);
        const auto* from = reinterpret_cast<const __m128i*>(source);
        for (std::size_t b = 0; b < blocks; ++b)
            _mm_stream_si128(to + b, _mm_loadu_si128(from + b));
        std::memcpy(reinterpret_cast<char*>(target) + 16 * blocks, reinterpret_cast<const char*>(source) + 16 * blocks,
                    bytes - 16 * blocks);
        return;
    }
#endif
    std::memcpy(target, source, bytes);
}

/// Streamed stores reach the picture before what follows them (another thread's reading of it).
void StreamFence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

/// Stripes whose results may wait at once: a tile's results wait in its stripe's buffer once the
/// stripe this many before it is written back.
constexpr int kStripesInFlight = 2;
/// Stripes whose copies of the rows above them may be held at once: a stripe takes its copy once
/// the stripe this many before it has read its own. One more than the stripes in flight, so a tile
/// never waits on the stripe just above for that.
constexpr int kAboveCopies = 3;

/// One thread's tile: its pixels and planes, reused from tile to tile.
struct TileBuffers {
    std::vector<std::uint16_t> pixels;
    std::vector<std::int32_t> planes;
    std::vector<std::int32_t> medianCounts;
    std::vector<std::int32_t> rowScratch;
    /// A row of the tile's own sites on its way into a large picture.
    std::vector<std::uint16_t> rowOut;
    PassContext context;
};

/// The state a run's threads share. Tiles are taken in stripe order. A tile's results go straight
/// into the image once every tile that reads its sites raw has copied them: the tiles on either
/// side, the stripe above's, which read the stripe's first rows, and the stripe below's, which read
/// its last rows from a copy taken once, before the stripe writes any, by whichever needs it first.
/// As a rule that holds when the tile is done; where it does not, the results wait in one of
/// kStripesInFlight stripe buffers, and once the stripe's last tile is done and those readers have
/// copied, the team writes them back, a thread taking a tile's after each tile and wherever it
/// would wait.
class TileRun {
public:
    TileRun(const PassContext& image, int stripeRows, int tileColumns, int threads, int quality)
        : m_image(image), m_width(image.width), m_height(image.height), m_words(4 * static_cast<std::size_t>(m_width)),
          m_halo(TileHalo(quality)),
          m_stream(static_cast<std::size_t>(m_height) * m_words * sizeof(std::uint16_t) >= kStreamBytes)
    {
        for (int begin = 0; begin < m_height;) {
            const int end = m_height - begin < stripeRows + kTileHalo ? m_height : begin + stripeRows;
            m_begins.push_back(begin);
            begin = end;
        }
        m_begins.push_back(m_height);
        const int stripes = static_cast<int>(m_begins.size()) - 1;
        // As many tiles across as fill the team evenly, each about tileColumns wide.
        int across = (m_width + tileColumns - 1) / tileColumns;
        if (threads > 1 && across > 1)
            across = (across + threads - 1) / threads * threads;
        m_across = std::max(1, std::min(across, m_width / (2 * kTileHalo)));
        m_tileWidth = (m_width + m_across - 1) / m_across;
        m_copied = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(stripes));
        m_finished = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(stripes));
        m_written = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(stripes));
        m_aboveTaken = std::make_unique<std::once_flag[]>(static_cast<std::size_t>(stripes));
        m_released = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(stripes));
        m_piecesTaken = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(stripes));
        m_piecesDone = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(stripes));
        const std::size_t tiles = static_cast<std::size_t>(stripes) * static_cast<std::size_t>(m_across);
        m_tileCopied = std::make_unique<std::atomic<bool>[]>(tiles);
        m_pending = std::make_unique<std::atomic<bool>[]>(tiles);
        for (std::size_t t = 0; t < tiles; ++t) {
            m_tileCopied[t] = false;
            m_pending[t] = false;
        }
        for (int k = 0; k < stripes; ++k) {
            m_copied[static_cast<std::size_t>(k)] = 0;
            m_finished[static_cast<std::size_t>(k)] = 0;
            m_written[static_cast<std::size_t>(k)] = false;
            m_released[static_cast<std::size_t>(k)] = false;
            m_piecesTaken[static_cast<std::size_t>(k)] = 0;
            m_piecesDone[static_cast<std::size_t>(k)] = 0;
        }
        const int longest = stripeRows + kTileHalo;
        for (std::vector<std::uint16_t>& slot : m_results)
            slot.resize(static_cast<std::size_t>(longest) * m_words);
        for (std::vector<std::uint16_t>& slot : m_above)
            slot.resize(static_cast<std::size_t>(kTileHalo) * m_words);
        const std::size_t tileSites =
            static_cast<std::size_t>(longest + 2 * kTileHalo) * static_cast<std::size_t>(m_tileWidth + 2 * kTileHalo);
        m_tiles.resize(static_cast<std::size_t>(threads));
        for (TileBuffers& tile : m_tiles) {
            tile.pixels.resize(4 * tileSites);
            tile.planes.resize(2 * tileSites);
            tile.medianCounts.resize(quality == 2 ? 2 * kMedianSlots : 0);
            tile.rowScratch.resize(2 * static_cast<std::size_t>(m_tileWidth + 2 * kTileHalo));
            tile.rowOut.resize(m_stream ? 4 * static_cast<std::size_t>(m_tileWidth) : 0);
            PassContext& c = tile.context;
            c.width = m_width;
            c.height = m_height;
            c.pattern = image.pattern;
            c.variant = image.variant;
            c.first = 0;
            c.end = m_height;
            c.oneThread = true;
            c.medianCounts = tile.medianCounts.empty() ? nullptr : tile.medianCounts.data();
            c.rowScratch = tile.rowScratch.data();
            c.rowScratchThreads = 1;
            // Nothing is allocated once the team runs: an exception cannot leave its region.
            c.rows.reserve(static_cast<std::size_t>(longest + 2 * kTileHalo));
        }
    }

    int Tiles() const { return Stripes() * m_across; }
    /// The next tile for a thread of the team; tiles go in order.
    int Take() { return m_next.fetch_add(1); }
    bool Taken(int t) const { return m_next.load() > t; }

    /// Demosaics tile t on thread; false once the run was stopped.
    bool Run(int t, int thread, int quality, bool balance, const BalanceFactors& factors)
    {
        const int k = t / m_across;
        const int from = (t % m_across) * m_tileWidth;
        const int to = std::min(m_width, from + m_tileWidth);
        const int begin = m_begins[static_cast<std::size_t>(k)], end = m_begins[static_cast<std::size_t>(k) + 1];
        TileBuffers& tile = m_tiles[static_cast<std::size_t>(thread)];
        PassContext& c = tile.context;
        if (from < to) {
            if (k > 0)
                TakeAbove(k);
            c.top = std::max(0, begin - m_halo);
            c.left = std::max(0, from - m_halo);
            c.columns = std::min(m_width, to + m_halo) - c.left;
            const int bottom = std::min(m_height, end + m_halo);
            c.rows.resize(static_cast<std::size_t>(bottom - c.top));
            const std::size_t rowWords = 4 * static_cast<std::size_t>(c.columns);
            const std::vector<std::uint16_t>& above = m_above[k % kAboveCopies];
            const float third = ThirdFactor(c, factors.scale);
            for (int y = c.top; y < bottom; ++y) {
                std::uint16_t* row = tile.pixels.data() + static_cast<std::size_t>(y - c.top) * rowWords;
                c.rows[static_cast<std::size_t>(y - c.top)] = row;
                const std::uint16_t* source =
                    (y < begin ? above.data() + static_cast<std::size_t>(y - (begin - m_halo)) * m_words
                               : m_image.Row(y)) +
                    4 * static_cast<std::size_t>(c.left);
                // The balance goes on as the rows are copied in, not in a pass over the tile of its own.
                if (balance)
                    ScaleSitesInto(row, source, c.columns, factors.scale[0], factors.scale[1], factors.scale[2], third);
                else
                    std::memcpy(row, source, rowWords * sizeof(std::uint16_t));
            }
        }
        m_tileCopied[static_cast<std::size_t>(t)].store(true);
        m_copied[static_cast<std::size_t>(k)].fetch_add(1);
        if (from < to) {
            const std::size_t sites = c.rows.size() * static_cast<std::size_t>(c.columns);
            std::fill(tile.planes.begin(), tile.planes.begin() + static_cast<std::ptrdiff_t>(2 * sites), 0);
            c.planes = {tile.planes.data(), tile.planes.data() + sites, 1};
            RunPasses(c, quality, false, factors, false);
            // Straight into the image where nothing is left to read the tile's own sites raw (as a
            // rule); else into the stripe's results, to be written back with the stripe.
            const bool direct = MayWriteStraight(t);
            if (!direct) {
                // The stripe buffer is free once the stripe that last had it is written back.
                if (Stopped() || (k >= kStripesInFlight && !WaitFor([&] { return Written(k - kStripesInFlight); })))
                    return false;
                m_pending[static_cast<std::size_t>(t)].store(true);
            }
            std::uint16_t* results = m_results[k % kStripesInFlight].data();
            const bool stream = direct && m_stream;
            const std::size_t bytes = 4 * static_cast<std::size_t>(to - from) * sizeof(std::uint16_t);
            for (int y = begin; y < end; ++y) {
                std::uint16_t* out =
                    (direct ? m_image.Row(y) : results + static_cast<std::size_t>(y - begin) * m_words) +
                    4 * static_cast<std::size_t>(from);
                const std::uint16_t* sites = c.Pixel(y, from);
                if (balance) {
                    UnscaleSitesInto(stream ? tile.rowOut.data() : out, sites, to - from, factors.inverse[0],
                                     factors.inverse[1], factors.inverse[2]);
                    sites = tile.rowOut.data();
                }
                if (stream)
                    StreamCopy(out, sites, bytes);
                else if (!balance)
                    std::memcpy(out, sites, bytes);
            }
            if (stream)
                StreamFence();
        }
        if (m_finished[static_cast<std::size_t>(k)].fetch_add(1) + 1 == m_across && !ReleaseWriteBack(k))
            return false;
        HelpWriteBack();
        return !Stopped();
    }

    /// Waits, sharing the write-back, until every stripe is written; false when the run was stopped.
    bool Finish()
    {
        return WaitFor([&] { return m_rowsWritten.load() == m_height; });
    }

    /// The share of the image's rows written back so far.
    double Done() const { return static_cast<double>(m_rowsWritten.load()) / m_height; }
    void Stop() { m_stopped.store(true); }
    bool Stopped() const { return m_stopped.load(); }

private:
    int Stripes() const { return static_cast<int>(m_begins.size()) - 1; }
    bool Written(int k) const { return m_written[static_cast<std::size_t>(k)].load(); }

    /// Waits until ready() holds, writing back what is released meanwhile and yielding when
    /// nothing is; false when the run was stopped first.
    template <class Ready> bool WaitFor(Ready&& ready)
    {
        while (!ready()) {
            if (Stopped())
                return false;
            if (!HelpWriteBack())
                std::this_thread::yield();
        }
        return true;
    }

    /// The raw rows just above stripe k, copied once before the stripe above is written back, into
    /// the slot of the stripe kAboveCopies before, once its tiles have read it.
    void TakeAbove(int k)
    {
        if (k >= kAboveCopies &&
            !WaitFor([&] { return m_copied[static_cast<std::size_t>(k - kAboveCopies)].load() == m_across; }))
            return;
        std::call_once(m_aboveTaken[static_cast<std::size_t>(k)], [&] {
            const int begin = m_begins[static_cast<std::size_t>(k)];
            std::uint16_t* above = m_above[k % kAboveCopies].data();
            for (int y = begin - m_halo; y < begin; ++y)
                std::memcpy(above + static_cast<std::size_t>(y - (begin - m_halo)) * m_words, m_image.Row(y),
                            m_words * sizeof(std::uint16_t));
        });
    }

    /// Whether tile t may write its sites into the image: once every tile that reads them raw has
    /// copied them (those on either side, and the three above, which read the stripe's first rows),
    /// and the stripe below has its copy of the stripe's last rows. It waits only for tiles already
    /// taken, whose copying waits for nothing of a later tile: a neighbour yet to be taken may wait
    /// for a thread this one would hold, so its results go to the stripe's buffer.
    bool MayWriteStraight(int t)
    {
        const int k = t / m_across, j = t % m_across;
        if (j + 1 < m_across && !Taken(t + 1))
            return false;
        // A halo is narrower than a tile: only the tiles next to this one reach into it.
        const auto copied = [&](int tile) { return m_tileCopied[static_cast<std::size_t>(tile)].load(); };
        const int first = std::max(0, j - 1), last = std::min(m_across - 1, j + 1);
        for (int n = first; n <= last; ++n) {
            if (k > 0 && !WaitFor([&] { return copied(t - m_across - j + n); }))
                return false;
            if (n != j && !WaitFor([&] { return copied(t - j + n); }))
                return false;
        }
        if (k + 1 < Stripes())
            TakeAbove(k + 1);
        return !Stopped();
    }

    /// Stripe k's results may go back once every tile that reads its rows raw has copied them.
    bool ReleaseWriteBack(int k)
    {
        if (k > 0 && !WaitFor([&] { return m_copied[static_cast<std::size_t>(k) - 1].load() == m_across; }))
            return false;
        if (k + 1 < Stripes())
            TakeAbove(k + 1);
        if (Stopped())
            return false;
        m_released[static_cast<std::size_t>(k)].store(true);
        return true;
    }

    /// Writes back pieces of released stripes that no thread has taken yet, so the team shares a
    /// stripe's write-back instead of its last tile's thread doing it alone while the next stripes
    /// wait for it; false when there was none.
    bool HelpWriteBack()
    {
        bool helped = false;
        for (int k = m_unwritten.load(); k < Stripes(); ++k) {
            const std::size_t s = static_cast<std::size_t>(k);
            if (Written(k))
                continue;
            if (!m_released[s].load())
                break;
            const int begin = m_begins[s], end = m_begins[s + 1];
            const std::uint16_t* results = m_results[k % kStripesInFlight].data();
            // A piece for each tile; those that went straight into the image leave theirs empty.
            while (m_piecesTaken[s].load() < m_across) {
                const int piece = m_piecesTaken[s].fetch_add(1);
                if (piece >= m_across)
                    break;
                const int from = piece * m_tileWidth, to = std::min(m_width, from + m_tileWidth);
                if (m_pending[static_cast<std::size_t>(k * m_across + piece)].load() && from < to) {
                    const std::size_t offset = 4 * static_cast<std::size_t>(from);
                    for (int y = begin; y < end; ++y)
                        std::memcpy(m_image.Row(y) + offset,
                                    results + static_cast<std::size_t>(y - begin) * m_words + offset,
                                    4 * static_cast<std::size_t>(to - from) * sizeof(std::uint16_t));
                    helped = true;
                }
                if (m_piecesDone[s].fetch_add(1) + 1 == m_across) {
                    m_rowsWritten.fetch_add(end - begin);
                    m_written[s].store(true);
                    int u = m_unwritten.load();
                    while (u < Stripes() && Written(u))
                        if (m_unwritten.compare_exchange_weak(u, u + 1))
                            ++u;
                }
            }
        }
        return helped;
    }

    const PassContext& m_image;
    int m_width;
    int m_height;
    std::size_t m_words;
    /// The halo the run's quality needs (no more than kTileHalo, which the buffers are made for).
    int m_halo;
    /// Whether tiles stream their sites into the picture (a large one).
    bool m_stream;
    std::vector<int> m_begins;
    int m_across = 1;
    int m_tileWidth = 1;
    std::unique_ptr<std::atomic<int>[]> m_copied;
    std::unique_ptr<std::atomic<int>[]> m_finished;
    std::unique_ptr<std::atomic<bool>[]> m_written;
    std::unique_ptr<std::once_flag[]> m_aboveTaken;
    std::unique_ptr<std::atomic<bool>[]> m_released;
    std::unique_ptr<std::atomic<int>[]> m_piecesTaken;
    std::unique_ptr<std::atomic<int>[]> m_piecesDone;
    /// Per tile: whether it has copied its sites, and whether its results wait in its stripe's.
    std::unique_ptr<std::atomic<bool>[]> m_tileCopied;
    std::unique_ptr<std::atomic<bool>[]> m_pending;
    std::atomic<int> m_next{0};
    /// No stripe before it is still to be written back.
    std::atomic<int> m_unwritten{0};
    std::array<std::vector<std::uint16_t>, kStripesInFlight> m_results;
    std::array<std::vector<std::uint16_t>, kAboveCopies> m_above;
    std::vector<TileBuffers> m_tiles;
    std::atomic<int> m_rowsWritten{0};
    std::atomic<bool> m_stopped{false};
};

/// Progress at a share of the run done; false once the call-back asked to stop.
bool ReportDone(const PassContext& image, double share)
{
    if (!image.progress)
        return true;
    const double x = (share * (image.progressEnd - image.progressStart) + image.progressStart) * 100.0;
    return image.progress(image.progressUser, static_cast<int>(std::round(x)), 100) != 0;
}

} // namespace

bool RunPassSequenceInTiles(const PassContext& image, int quality, bool balance, const BalanceFactors& factors,
                            int stripeRows, int tileColumns)
{
    if (quality < 0 || quality > 2)
        return false;
    const int width = image.width;
    const int height = image.height;
    const int threads = std::max(1, omp_get_max_threads());
    // A tile of 128 x 256 sites demosaics about a third of its halo again; on one thread there is
    // no team to fill and a tile four times as large still stays near the core's own cache.
    if (stripeRows <= 0)
        stripeRows = threads == 1 ? 256 : 128;
    if (tileColumns <= 0)
        tileColumns = threads == 1 ? 512 : 256;
    stripeRows = std::max(stripeRows, 2 * kTileHalo);
    tileColumns = std::max(tileColumns, 2 * kTileHalo);
    if (image.top != 0 || image.left != 0 || image.first != 0 || image.end != height ||
        (height < stripeRows + kTileHalo && width < tileColumns + kTileHalo)) {
        const std::size_t sites = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        std::vector<std::int32_t> planes(2 * sites);
        std::vector<std::int32_t> counts(
            quality == 2 ? static_cast<std::size_t>(std::max(1, omp_get_max_threads())) * 2 * kMedianSlots : 0);
        const int team = std::max(1, omp_get_max_threads());
        std::vector<std::int32_t> scratch(static_cast<std::size_t>(team) * 2 * static_cast<std::size_t>(image.columns));
        PassContext context = image;
        context.planes = {planes.data(), planes.data() + sites, 1};
        context.medianCounts = counts.empty() ? nullptr : counts.data();
        context.rowScratch = scratch.data();
        context.rowScratchThreads = team;
        return RunPassSequence(context, quality, balance, factors);
    }
    TileRun run(image, stripeRows, tileColumns, threads, quality);
    // One team for the whole run: its threads take tiles until none is left, and meet only where a
    // stripe's rows are still to be read raw.
#pragma omp parallel num_threads(threads)
    {
        const int thread = omp_get_thread_num();
        for (int t = run.Take(); t < run.Tiles() && !run.Stopped(); t = run.Take()) {
            if (!run.Run(t, thread, quality, balance, factors))
                break;
            if (thread == 0 && !ReportDone(image, run.Done()))
                run.Stop();
        }
        run.Finish();
    }
    return !run.Stopped() && ReportDone(image, 1.0);
}

} // namespace demosaic
