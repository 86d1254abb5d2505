#include "imaging/filters/adjust/LocalMinMax.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/VectorClones.h"
#include "imaging/filters/adjust/LCETuning.h"
#include "imaging/filters/adjust/LocalMinMaxRows.h"
#include "imaging/filters/adjust/TeamSize.h"
#include "platform/kernel/Timing.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using orquil::lce::ReadTuningInt;

// Radii past this behave as one that covers any picture; it keeps r + 1 and 2r + 1 in range.
constexpr int kRadiusCap = 1 << 28;
constexpr int kLadderMax = 32;
// Below this many samples a map worker runs its passes alone.
constexpr std::size_t kWorkerTeamSamples = std::size_t{1} << 22;
// Rows go out in chunks of 100, so a picture of 100 rows or fewer is one chunk: its stages run on
// the calling thread (the `if` clauses) instead of waking a whole team for nothing.

std::atomic<int> g_calls{0};
std::mutex g_logLock;
std::vector<int> g_passLog;

void LogPass(int radius)
{
    std::lock_guard lock(g_logLock);
    if (g_passLog.size() < 4096)
        g_passLog.push_back(radius);
}

/// Wakes the thread that waits on the two workers: one per report and one per worker end.
struct WakeSignal {
    std::mutex lock;
    std::condition_variable changed;
    int events = 0;
    int running = 0;
    void Raise()
    {
        {
            std::lock_guard guard(lock);
            ++events;
        }
        changed.notify_all();
    }
};

struct LocalMinMaxProgress {
    std::atomic<int> cancel{0};
    WakeSignal* wake = nullptr; // set for a worker's record
    std::atomic<double> fraction{0.0};
    ImagingProgress callback = nullptr;
    void* user = nullptr;
    int completed = 0;
    int total = 0;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;

    /// One report of (pos of of) inside the current step; 0 asks the step to stop.
    int Report(int pos, int of)
    {
        if (cancel.load())
            return 0;
        const double share = of > 0 ? static_cast<double>(pos) / of : 0.0;
        if (wake) {
            fraction.store(total > 0 ? (share + completed) / total : 1.0);
            wake->Raise();
            return 1;
        }
        if (!callback)
            return 1;
        const float done = total > 0 ? static_cast<float>((share + completed) / total) : 1.0f;
        const float percent = (done * (rangeEnd - rangeStart) + rangeStart) * 100.0f;
        if (callback(user, static_cast<int>(std::lround(percent)), 100) == 0) {
            cancel.store(1);
            return 0;
        }
        return 1;
    }
};

/// Reports of a parallel stage: OpenMP thread 0 only, and at most one every 30 ms.
struct ThrottledReport {
    LocalMinMaxProgress& progress;
    int height;
    std::atomic<int> rowsDone{0};
    std::atomic<int> carryOn{1};
    DWORD last = GetTickCount();

    void RowDone()
    {
        const int done = rowsDone.fetch_add(1) + 1;
        if (omp_get_thread_num() != 0)
            return;
        const DWORD now = GetTickCount();
        if (now - last <= 30)
            return;
        last = now;
        if (!progress.Report(done, height))
            carryOn.store(0);
    }
};

struct MapGeometry {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    int team = 1; // threads a pass may use
    std::size_t Bytes() const { return stride * static_cast<std::size_t>(height); }
};

inline BYTE Median3(BYTE a, BYTE b, BYTE c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

/// Box mean of half-size e along one line of n samples: full windows as min(255, (sum + e + 1) / n),
/// short ones truncated.
class BoxDivider {
public:
    explicit BoxDivider(int e) : m_e(e), m_n(2LL * e + 1)
    {
        // A full window's sum is at most 255 n: up to a few hundred thousand sums, every quotient
        // is looked up, counted out once instead of divided for each sample.
        if (m_n > kTableWindow)
            return;
        m_table.resize(static_cast<std::size_t>(255 * m_n + 1));
        std::int64_t q = (m_e + 1) / m_n, rest = (m_e + 1) % m_n;
        for (BYTE& entry : m_table) {
            entry = static_cast<BYTE>(std::min<std::int64_t>(255, q));
            if (++rest == m_n) {
                rest = 0;
                ++q;
            }
        }
    }
    // Sums and counts are far below 2^45, where a double quotient truncates exactly as the integer
    // one does, and costs a fraction of a 64-bit division.
    BYTE operator()(std::int64_t sum, std::int64_t count) const
    {
        if (count == m_n)
            return m_table.empty() ? static_cast<BYTE>(std::min<std::int64_t>(
                                         255, static_cast<std::int64_t>(static_cast<double>(sum + m_e + 1) /
                                                                        static_cast<double>(m_n))))
                                   : m_table[static_cast<std::size_t>(sum)];
        return static_cast<BYTE>(static_cast<std::int64_t>(static_cast<double>(sum) / static_cast<double>(count)));
    }

    /// The quotients of full windows by their sum, or null for windows too wide for a table.
    const BYTE* FullTable() const { return m_table.empty() ? nullptr : m_table.data(); }
    std::int64_t Window() const { return m_n; }

    /// The same division for a whole row of sums of one count, as one expression the vectoriser takes.
    struct RowDivision {
        double add, count, top;
        BYTE operator()(std::int32_t sum) const
        {
            const double q = (static_cast<double>(sum) + add) / count;
            return static_cast<BYTE>(static_cast<std::int32_t>(q < top ? q : top));
        }
    };
    RowDivision ForCount(std::int64_t count) const
    {
        if (count == m_n)
            return {static_cast<double>(m_e + 1), static_cast<double>(m_n), 255.0};
        return {0.0, static_cast<double>(count), 255.0};
    }

private:
    static constexpr std::int64_t kTableWindow = 2049;
    std::int64_t m_e;
    std::int64_t m_n;
    std::vector<BYTE> m_table;
};

// The box means' vector loops, built for each vector width (the arithmetic is the same in each:
// integer sums, single-precision division, truncation).

/// target[x] = (sums[x] + add) / n, truncated, at most 255.
ORQUIL_VECTOR_CLONES void DivideSums(const std::int32_t* sums, BYTE* target, int count, float add, float n)
{
#pragma omp simd
    for (int x = 0; x < count; ++x) {
        const float q = (static_cast<float>(sums[x]) + add) / n;
        target[x] = static_cast<BYTE>(static_cast<std::int32_t>(q < 255.0f ? q : 255.0f));
    }
}

/// out[x] for full windows first <= x < end from the row's prefix sums.
ORQUIL_VECTOR_CLONES void DivideWindows(const std::int32_t* prefix, BYTE* out, int first, int end, int e, float add,
                                        float n)
{
#pragma omp simd
    for (int x = first; x < end; ++x) {
        const float q = (static_cast<float>(prefix[x + e + 1] - prefix[x - e]) + add) / n;
        out[x] = static_cast<BYTE>(static_cast<std::int32_t>(q < 255.0f ? q : 255.0f));
    }
}

/// sums[i + 1] = in[0] + ... + in[i], sums[0] = 0.
ORQUIL_VECTOR_CLONES void PrefixSums(const BYTE* in, std::int32_t* sums, int width)
{
    std::int32_t running = 0;
    sums[0] = 0;
#pragma omp simd reduction(inscan, + : running)
    for (int i = 0; i < width; ++i) {
        running += in[i];
#pragma omp scan inclusive(running)
        sums[i + 1] = running;
    }
}

/// Adds the entering row and takes off the leaving one (either may be absent).
ORQUIL_VECTOR_CLONES void MoveSums(std::int32_t* sums, const BYTE* enter, const BYTE* leave, int count)
{
    if (enter && leave) {
#pragma omp simd
        for (int x = 0; x < count; ++x)
            sums[x] += enter[x] - leave[x];
    } else if (enter) {
#pragma omp simd
        for (int x = 0; x < count; ++x)
            sums[x] += enter[x];
    } else if (leave) {
#pragma omp simd
        for (int x = 0; x < count; ++x)
            sums[x] -= leave[x];
    }
}

/// A row's box means from its prefix sums: the full windows, with sums below 2^24 and counts below
/// 2^12 that single precision holds exactly, divide as one vector loop (see BoxColumns).
void BoxRowByPrefix(const BYTE* in, BYTE* out, int width, int e, const BoxDivider& divide)
{
    thread_local std::vector<std::int32_t> prefix;
    prefix.resize(static_cast<std::size_t>(width) + 1);
    std::int32_t* sums = prefix.data();
    PrefixSums(in, sums, width);
    const int fullFirst = std::min(e, width);
    const int fullEnd = std::max(fullFirst, width - e);
    const auto clipped = [&](int x) {
        const int lo = std::max(0, x - e), hi = std::min(width - 1, x + e);
        out[x] = divide(sums[hi + 1] - sums[lo], hi - lo + 1);
    };
    for (int x = 0; x < fullFirst; ++x)
        clipped(x);
    DivideWindows(sums, out, fullFirst, fullEnd, e, static_cast<float>(e + 1), static_cast<float>(2 * e + 1));
    for (int x = fullEnd; x < width; ++x)
        clipped(x);
}

void BoxRow(const BYTE* in, BYTE* out, int width, int e, const BoxDivider& divide)
{
    // Prefix sums of a row below 2^31 samples' worth: 32 bits hold them.
    if (divide.FullTable() && width < (1 << 23)) {
        BoxRowByPrefix(in, out, width, e, divide);
        return;
    }
    // Running sum over [x - e, x + e] clipped to the row.
    std::int64_t sum = 0;
    const std::int64_t reach = std::min<std::int64_t>(e, width - 1);
    for (std::int64_t x = 0; x <= reach; ++x)
        sum += in[x];
    const auto step = [&](int x) {
        const std::int64_t lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(x) - e);
        const std::int64_t hi = std::min<std::int64_t>(width - 1, static_cast<std::int64_t>(x) + e);
        out[x] = divide(sum, hi - lo + 1);
        const std::int64_t enter = static_cast<std::int64_t>(x) + e + 1;
        if (enter < width)
            sum += in[enter];
        const std::int64_t leave = static_cast<std::int64_t>(x) - e;
        if (leave >= 0)
            sum -= in[leave];
    };
    int x = 0;
    // Windows wholly inside the row, whose next sample also lies inside: no bounds to test.
    const std::int64_t innerEnd = static_cast<std::int64_t>(width) - e - 1;
    const BYTE* table = divide.FullTable();
    for (; x < width && x < e; ++x)
        step(x);
    if (table && x < innerEnd) {
        auto running = static_cast<std::int32_t>(sum);
        const auto end = static_cast<int>(innerEnd);
        for (; x < end; ++x) {
            out[x] = table[running];
            running += in[x + e + 1] - in[x - e];
        }
        sum = running;
    }
    for (; x < width; ++x)
        step(x);
}

/// The vertical box of already boxed rows: columns in blocks shared over the thread team, each block
/// with its own running sums. A column sum is at most 255 times the height, so 32 bits hold it and
/// the rows of a block run as vector loops.
void BoxColumns(const BYTE* in, BYTE* out, const MapGeometry& g, int e, const BoxDivider& divide)
{
    constexpr int kBlock = 512;
    const int blocks = (g.width + kBlock - 1) / kBlock;
    const std::int64_t reach = std::min<std::int64_t>(e, g.height - 1);
    const int team = std::clamp(g.team, 1, blocks);
#pragma omp parallel for schedule(static) num_threads(team)
    for (int b = 0; b < blocks; ++b) {
        const int first = b * kBlock, count = std::min(kBlock, g.width - first);
        std::int32_t sums[kBlock] = {};
        for (std::int64_t y = 0; y <= reach; ++y) {
            const BYTE* row = in + static_cast<std::size_t>(y) * g.stride + first;
#pragma omp simd
            for (int x = 0; x < count; ++x)
                sums[x] += row[x];
        }
        for (int y = 0; y < g.height; ++y) {
            const std::int64_t lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(y) - e);
            const std::int64_t hi = std::min<std::int64_t>(g.height - 1, static_cast<std::int64_t>(y) + e);
            BYTE* target = out + static_cast<std::size_t>(y) * g.stride + first;
            const std::int64_t window = hi - lo + 1;
            if (divide.FullTable()) {
                // Windows of a table's size: sums below 2^24 and counts below 2^12, exact in single
                // precision, whose quotient truncates as the integer one (a non-whole quotient lies at
                // least 1/count below the next whole one), four or more samples a step.
                const bool full = window == divide.Window();
                const float add = full ? static_cast<float>(divide.Window() / 2 + 1) : 0.0f;
                DivideSums(sums, target, count, add, static_cast<float>(window));
            } else {
                const BoxDivider::RowDivision division = divide.ForCount(window);
#pragma omp simd
                for (int x = 0; x < count; ++x)
                    target[x] = division(sums[x]);
            }
            const std::int64_t enter = static_cast<std::int64_t>(y) + e + 1;
            const std::int64_t leave = static_cast<std::int64_t>(y) - e;
            MoveSums(sums, enter < g.height ? in + static_cast<std::size_t>(enter) * g.stride + first : nullptr,
                     leave >= 0 ? in + static_cast<std::size_t>(leave) * g.stride + first : nullptr, count);
        }
    }
}

/// Kind 0: the pixel against the medians of its box-mean neighbours d away in four directions.
int MedianHybridPass(const BYTE* in, BYTE* out, const MapGeometry& g, int r, LocalMinMaxProgress& progress)
{
    const int e = r / 2;
    const int d = r - e;
    const BoxDivider divide(e);
    std::vector<BYTE> boxed(g.Bytes()), mean(g.Bytes());
    for (int y = 0; y < g.height; ++y)
        BoxRow(in + y * g.stride, boxed.data() + y * g.stride, g.width, e, divide);
    BoxColumns(boxed.data(), mean.data(), g, e, divide);
    const auto clampRow = [&](std::int64_t y) { return static_cast<int>(std::clamp<std::int64_t>(y, 0, g.height - 1)); };
    const auto clampColumn = [&](std::int64_t x) { return static_cast<int>(std::clamp<std::int64_t>(x, 0, g.width - 1)); };
    for (int y = 0; y < g.height; ++y) {
        // The lower neighbour stops at the row centred d above the last; with d past the picture
        // that would lie before the first row, so every neighbour is held inside.
        const BYTE* above = mean.data() + clampRow(static_cast<std::int64_t>(y) - d) * g.stride;
        const BYTE* below =
            mean.data() + clampRow(std::min<std::int64_t>(static_cast<std::int64_t>(y) + d, g.height - static_cast<std::int64_t>(d))) * g.stride;
        const BYTE* here = mean.data() + y * g.stride;
        const BYTE* source = in + y * g.stride;
        BYTE* target = out + y * g.stride;
        for (int x = 0; x < g.width; ++x) {
            const int left = clampColumn(static_cast<std::int64_t>(x) - d);
            const int right = clampColumn(static_cast<std::int64_t>(x) + d);
            const BYTE u = source[x];
            const BYTE v = Median3(u, above[x], below[x]);
            const BYTE h = Median3(u, here[left], here[right]);
            const BYTE d1 = Median3(u, above[left], below[right]);
            const BYTE d2 = Median3(u, above[right], below[left]);
            target[x] = Median3(u, Median3(u, h, v), Median3(u, d1, d2));
        }
        if (!progress.Report(y + 1, g.height))
            return 0;
    }
    return 1;
}

struct WeightTable {
    std::array<std::int64_t, 512> w{}; // index k + 256
    std::int64_t centre = 4096;
};

WeightTable BuildWeights(int kind)
{
    WeightTable t;
    const auto centre = [](int tenths) { return static_cast<std::int64_t>(tenths * 0.1 * 4096); };
    if (kind == 1) {
        const int sigma = ReadTuningInt(u"Sigma", u"Sigma", 30, 0, 255);
        for (int k = -256; k < 256; ++k)
            t.w[k + 256] = std::abs(k) <= sigma ? 1 : 0;
        t.centre = centre(ReadTuningInt(u"Sigma", u"10CenterWeight", 10, 1, 1000));
    } else if (kind == 3) {
        const double b = ReadTuningInt(u"SMCM", u"100000e", 271828, 100000, 100000000) * 1e-5;
        const double scale = ReadTuningInt(u"SMCM", u"T", 35, 1, 100000);
        for (int k = -256; k < 256; ++k)
            t.w[k + 256] = static_cast<std::int64_t>(4096.0 * std::pow(b, -(static_cast<double>(k) * k) / (scale * scale)));
        t.centre = centre(ReadTuningInt(u"SMCM", u"10CenterWeight", 10, 1, 1000));
    } else {
        const double divisor = ReadTuningInt(u"GIWO", u"DivFac", 120, 1, 100000000);
        const double q = ReadTuningInt(u"GIWO", u"100000exp", 600000, 0, 10000000) * 1e-5;
        const double p = ReadTuningInt(u"GIWO", u"100000pow", 100000, 0, 1000000) * 1e-5;
        for (int k = -256; k < 256; ++k)
            t.w[k + 256] = k == 0 ? 4096
                                  : static_cast<std::int64_t>(4096.0 * std::pow(1.0 + std::pow(std::abs(k), p) / divisor, -q));
        t.centre = centre(ReadTuningInt(u"GIWO", u"10CenterWeight", 10, 1, 1000));
    }
    return t;
}

/// Kinds 1 to 3: a weighted mean of a sparse grid of box means around the pixel.
int WeightedPass(const BYTE* in, BYTE* out, const MapGeometry& g, int r, int kind, LocalMinMaxProgress& progress)
{
    const int mFactor = ReadTuningInt(u"LocalLevels", u"MFac", 2, 1, 1000);
    const int dFactor = ReadTuningInt(u"LocalLevels", u"DFac", 2, 1, 1000);
    const int e = r / mFactor;
    const int d = r - e;
    const std::int64_t m = 2LL * d + 1;
    // A step that leaves more than 64 samples a side is widened: the grid stays sparse.
    const std::int64_t step = std::max<std::int64_t>({1, m / dFactor, (m + 63) / 64});
    const WeightTable weights = BuildWeights(kind);
    const BoxDivider divide(e);

    std::vector<BYTE> box(g.Bytes());
    const int team = std::max(1, g.team);
    if (e == 0) {
        // One-sample windows: each of the two box passes rounds its sample up by one.
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < g.height; ++y) {
            const BYTE* from = in + y * g.stride;
            BYTE* to = box.data() + y * g.stride;
#pragma omp simd
            for (int x = 0; x < g.width; ++x)
                to[x] = static_cast<BYTE>(from[x] < 253 ? from[x] + 2 : 255);
        }
        if (!progress.Report(0, g.height) || !progress.Report(0, g.height))
            return 0;
    } else {
#pragma omp parallel for schedule(static) num_threads(team)
        for (int y = 0; y < g.height; ++y)
            BoxRow(in + y * g.stride, out + y * g.stride, g.width, e, divide);
        if (!progress.Report(0, g.height))
            return 0;
        BoxColumns(out, box.data(), g, e, divide);
        if (!progress.Report(0, g.height))
            return 0;
    }

    std::vector<int> offsets;
    for (std::int64_t k = 0; k < m; k += step)
        offsets.push_back(static_cast<int>(k - d));
    std::vector<int> columns;
    for (std::int64_t dx = -d; dx <= d; dx += step)
        columns.push_back(static_cast<int>(dx));
    // The grid of the default tuning, -d, 0 and d each way, takes the row kernels of 32-bit sums.
    const bool ofThree = offsets == std::vector<int>{-d, 0, d} && columns == offsets && weights.centre <= 409600 &&
                         std::all_of(weights.w.begin(), weights.w.end(), [](std::int64_t w) { return w >= 0 && w <= 4096; });
    // Padding stays small against the picture; a grid reaching far past it holds its columns.
    const bool padEdges = ofThree && d <= 4 * static_cast<std::int64_t>(g.width) + 64;
    std::array<std::int32_t, 512> narrow{};
    for (std::size_t i = 0; i < narrow.size(); ++i)
        narrow[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(weights.w[i], 0, 4096));
    BYTE lowBytes[256], highBytes[256];
    const bool split =
        ofThree && orquil::imaging::lmm::SplitWeights(narrow.data(), static_cast<std::int32_t>(std::min<std::int64_t>(
                                                                         weights.centre, 409600)),
                                                      lowBytes, highBytes);

    ThrottledReport report{progress, g.height};
#pragma omp parallel num_threads(team)
    {
        std::vector<const BYTE*> rows(offsets.size());
        // For the row kernels the three grid rows are copied with their end samples repeated d
        // times each side, so every pixel takes the kernel, the edges too, with the same bytes as
        // the held columns.
        const std::size_t paddedWidth = static_cast<std::size_t>(g.width) + 2 * static_cast<std::size_t>(d);
        std::vector<BYTE> padded(padEdges ? 3 * paddedWidth : 0);
#pragma omp for schedule(dynamic, 100)
        for (int y = 0; y < g.height; ++y) {
            if (!report.carryOn.load())
                continue;
            const BYTE* source = in + y * g.stride;
            BYTE* target = out + y * g.stride;
            // The grid's rows, held inside the picture, once a row.
            for (std::size_t i = 0; i < offsets.size(); ++i)
                rows[i] = box.data() +
                          std::clamp<std::int64_t>(static_cast<std::int64_t>(y) + offsets[i], 0, g.height - 1) *
                              static_cast<std::int64_t>(g.stride);
            // Columns need holding only where the grid reaches past a side.
            const std::int64_t reach = columns.empty() ? 0 : std::max<std::int64_t>(-columns.front(), columns.back());
            const std::int64_t innerFirst = std::min<std::int64_t>(reach, g.width);
            const std::int64_t innerEnd = std::max<std::int64_t>(innerFirst, g.width - reach);
            const auto finish = [&](int x, std::uint64_t acc, std::uint64_t wsum) {
                // Both far below 2^45: the double quotient truncates exactly as the integer one.
                const auto q = static_cast<std::int64_t>(static_cast<double>(static_cast<std::int64_t>(acc + wsum / 2)) /
                                                         static_cast<double>(static_cast<std::int64_t>(wsum)));
                target[x] = static_cast<BYTE>(std::min<std::int64_t>(255, q));
            };
            const auto held = [&](int x) {
                const int u = source[x];
                std::uint64_t wsum = weights.centre;
                std::uint64_t acc = static_cast<std::uint64_t>(weights.centre) * u;
                for (const BYTE* row : rows)
                    for (int dx : columns) {
                        const int xx =
                            static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(x) + dx, 0, g.width - 1));
                        const int v = row[xx];
                        const std::int64_t w = weights.w[v - u + 256];
                        wsum += w;
                        acc += static_cast<std::uint64_t>(w) * v;
                    }
                finish(x, acc, wsum);
            };
            if (padEdges) {
                orquil::imaging::lmm::WeightedRow kernel;
                kernel.source = source;
                for (std::size_t i = 0; i < 3; ++i) {
                    BYTE* line = padded.data() + i * paddedWidth;
                    std::memset(line, rows[i][0], static_cast<std::size_t>(d));
                    std::memcpy(line + d, rows[i], static_cast<std::size_t>(g.width));
                    std::memset(line + d + g.width, rows[i][g.width - 1], static_cast<std::size_t>(d));
                    kernel.rows[i] = line + d;
                }
                kernel.d = d;
                kernel.weights = narrow.data();
                kernel.centre = static_cast<std::int32_t>(weights.centre);
                if (split) {
                    kernel.lowBytes = lowBytes;
                    kernel.highBytes = highBytes;
                }
                orquil::imaging::lmm::WeightedRowOfThree(kernel, 0, g.width, target);
                report.RowDone();
                continue;
            }
            for (int x = 0; x < innerFirst; ++x)
                held(x);
            if (ofThree) {
                orquil::imaging::lmm::WeightedRow kernel;
                kernel.source = source;
                std::copy(rows.begin(), rows.end(), kernel.rows);
                kernel.d = d;
                kernel.weights = narrow.data();
                kernel.centre = static_cast<std::int32_t>(weights.centre);
                orquil::imaging::lmm::WeightedRowOfThree(kernel, static_cast<int>(innerFirst), static_cast<int>(innerEnd),
                                                         target);
            } else {
                for (auto x = static_cast<int>(innerFirst); x < innerEnd; ++x) {
                    const int u = source[x];
                    const std::int64_t* w = weights.w.data() + 256 - u;
                    std::uint64_t wsum = weights.centre;
                    std::uint64_t acc = static_cast<std::uint64_t>(weights.centre) * u;
                    for (const BYTE* row : rows) {
                        const BYTE* at = row + x;
                        for (int dx : columns) {
                            const int v = at[dx];
                            wsum += w[v];
                            acc += static_cast<std::uint64_t>(w[v]) * v;
                        }
                    }
                    finish(x, acc, wsum);
                }
            }
            for (auto x = static_cast<int>(innerEnd); x < g.width; ++x)
                held(x);
            report.RowDone();
        }
    }
    return report.carryOn.load();
}

int RunPass(const BYTE* in, BYTE* out, const MapGeometry& g, int r, int kind, LocalMinMaxProgress& progress)
{
    LogPass(r);
    return kind == 0 ? MedianHybridPass(in, out, g, r, progress) : WeightedPass(in, out, g, r, kind, progress);
}

/// Runs a ladder from its smallest radius, alternating between the destination and the other
/// buffer (destination first), and leaves the result in the destination.
int RunLadder(const std::vector<int>& ladder, const BYTE* source, BYTE* destination, BYTE* other,
              const MapGeometry& g, int kind, LocalMinMaxProgress& progress)
{
    const BYTE* input = source;
    BYTE* written = nullptr;
    bool toDestination = true;
    for (auto it = ladder.rbegin(); it != ladder.rend(); ++it) {
        BYTE* target = toDestination ? destination : other;
        if (!RunPass(input, target, g, *it, kind, progress))
            return 0;
        ++progress.completed;
        input = target;
        written = target;
        toDestination = !toDestination;
    }
    if (written && written != destination)
        std::memcpy(destination, written, g.Bytes());
    return 1;
}

int WorkerTeam(const MapGeometry& g)
{
    const std::size_t samples = static_cast<std::size_t>(g.width) * g.height;
    return samples < kWorkerTeamSamples ? 1 : std::max(1, orquil::imaging::TeamForSamples(samples) / 2);
}

void WorkerBody(const std::vector<int>& ladder, BYTE* channel, BYTE* destination, const MapGeometry& g, int kind,
                LocalMinMaxProgress& progress, WakeSignal& wake)
{
    RunLadder(ladder, channel, destination, channel, g, kind, progress);
    {
        std::lock_guard guard(wake.lock);
        --wake.running;
        ++wake.events;
    }
    wake.changed.notify_all();
}

} // namespace

std::vector<int> BuildLocalMinMaxLadder(int radius, int smoothingKind)
{
    int divisor = 2, floor = 10;
    if (smoothingKind != 0) {
        divisor = ReadTuningInt(u"LocalLevels", u"IterDivFac", 5, 2, 1000);
        floor = ReadTuningInt(u"LocalLevels", u"IterMinRad", 1, 1, kRadiusCap);
    }
    std::vector<int> ladder;
    int r = std::clamp(radius, 0, kRadiusCap);
    ladder.push_back(r);
    r = (r + 1) / divisor;
    while (r >= floor && ladder.size() < kLadderMax) {
        ladder.push_back(r);
        r = (r + 1) / divisor;
    }
    return ladder;
}

std::vector<int> LocalMinMaxPassLog()
{
    std::lock_guard lock(g_logLock);
    return g_passLog;
}

void ClearLocalMinMaxPassLog()
{
    std::lock_guard lock(g_logLock);
    g_passLog.clear();
}

int LocalMinMaxCallCount() { return g_calls.load(); }

int IP_LocalMinMax(CDIBPtr source, BYTE* minimumMap, BYTE* maximumMap, int minimumRadius, int maximumRadius,
                   int sourceMode, int smoothingKind, ImagingProgress progress, void* user, float rangeStart,
                   float rangeEnd)
{
    g_calls.fetch_add(1);
    if (!source.IsValid() || !minimumMap || !maximumMap || minimumRadius < 0 || maximumRadius < 0)
        return 0;
    const int bits = source->GetBitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 64)
        return 0;
    MapGeometry g;
    g.width = source->GetWidth();
    g.height = source->GetHeight();
    if (g.width <= 0 || g.height <= 0)
        return 0;
    g.stride = (static_cast<std::size_t>(g.width) + 3) & ~static_cast<std::size_t>(3);
    g.team = orquil::imaging::TeamForSamples(static_cast<std::size_t>(g.width) * g.height);
    const CDIBPtr copy = CopyDIBForProcessing(source);
    if (!copy.IsValid())
        return 0;
    const bool colour = bits >= 24;
    const std::vector<int> minLadder = BuildLocalMinMaxLadder(minimumRadius, smoothingKind);

    if (colour && sourceMode == 1) {
        const std::vector<int> maxLadder = BuildLocalMinMaxLadder(maximumRadius, smoothingKind);
        LocalMinMaxProgress main;
        main.callback = progress;
        main.user = user;
        main.rangeStart = rangeStart;
        main.rangeEnd = rangeEnd;
        main.total = static_cast<int>(minLadder.size() + maxLadder.size()) + 1;
        std::vector<BYTE> lows(g.Bytes()), highs(g.Bytes());
        // Each worker's passes wake a team of their own, new with every call: on a small picture
        // starting and waiting for them costs more than the passes. The split takes as many, so no
        // idle team is left spinning beside the workers.
        g.team = WorkerTeam(g);
        {
            const int splitTeam = g.team > 1 ? 2 * g.team : 1;
            ThrottledReport report{main, g.height};
#pragma omp parallel for schedule(dynamic, 100) num_threads(splitTeam) if (splitTeam > 1 && g.height > 100)
            for (int y = 0; y < g.height; ++y) {
                if (!report.carryOn.load())
                    continue;
                const BYTE* row = copy->GetScanLine(y);
                BYTE* lo = lows.data() + y * g.stride;
                BYTE* hi = highs.data() + y * g.stride;
                // Minimum and maximum as selects, one loop per depth, which the vectoriser takes.
                const auto low = [](auto a, auto b) { return b < a ? b : a; };
                const auto high = [](auto a, auto b) { return a < b ? b : a; };
                if (bits == 24) {
                    for (int x = 0; x < g.width; ++x) {
                        const BYTE* p = row + 3 * x;
                        lo[x] = low(low(p[0], p[1]), p[2]);
                        hi[x] = high(high(p[0], p[1]), p[2]);
                    }
                } else {
                    const WORD* words = reinterpret_cast<const WORD*>(row);
                    for (int x = 0; x < g.width; ++x) {
                        const WORD* p = words + 4 * x;
                        lo[x] = static_cast<BYTE>(low(low(p[0], p[1]), p[2]) >> 8);
                        hi[x] = static_cast<BYTE>(high(high(p[0], p[1]), p[2]) >> 8);
                    }
                }
                report.RowDone();
            }
            if (!report.carryOn.load())
                return 0;
        }

        WakeSignal wake;
        LocalMinMaxProgress first, second;
        for (auto [record, length] : {std::pair{&first, minLadder.size()}, std::pair{&second, maxLadder.size()}}) {
            record->wake = &wake;
            record->completed = 1;
            record->total = static_cast<int>(length) + 1;
            record->fraction.store(1.0 / record->total);
            record->rangeStart = rangeStart;
            record->rangeEnd = rangeEnd;
        }
        wake.running = 2;
        // Every pass costs about the same whatever its radius, so the workers' cores go by their
        // ladders' lengths: the longer ladder does not finish alone while the other's cores idle.
        MapGeometry minGeometry = g, maxGeometry = g;
        if (g.team > 1) {
            const int cores = 2 * g.team;
            const int passes = static_cast<int>(minLadder.size() + maxLadder.size());
            minGeometry.team =
                std::clamp((cores * static_cast<int>(minLadder.size()) + passes / 2) / passes, 1, cores - 1);
            maxGeometry.team = cores - minGeometry.team;
        }
        std::thread minWorker(WorkerBody, std::cref(minLadder), lows.data(), minimumMap, std::cref(minGeometry),
                              smoothingKind, std::ref(first), std::ref(wake));
        std::thread maxWorker(WorkerBody, std::cref(maxLadder), highs.data(), maximumMap, std::cref(maxGeometry),
                              smoothingKind, std::ref(second), std::ref(wake));
        // Every report is answered before the loop may end, so the call-back sees the last
        // progress and a stop it asks for always counts.
        int seen = 0;
        for (;;) {
            std::unique_lock guard(wake.lock);
            wake.changed.wait(guard, [&] { return wake.events != seen || wake.running == 0; });
            if (wake.events == seen && wake.running == 0)
                break;
            seen = wake.events;
            guard.unlock();
            if (progress && !first.cancel.load()) {
                const double done = (first.fraction.load() + second.fraction.load()) * 0.5;
                const int percent =
                    static_cast<int>(std::trunc((done * (rangeEnd - rangeStart) + rangeStart) * 100.0 + 0.5));
                if (progress(user, percent, 100) == 0) {
                    first.cancel.store(1);
                    second.cancel.store(1);
                }
            }
        }
        minWorker.join();
        maxWorker.join();
        // A pass that failed without a cancel left its map unfinished: its ladder did not complete.
        const bool complete = first.completed == first.total && second.completed == second.total;
        return complete && !first.cancel.load() && !second.cancel.load() ? 1 : 0;
    }

    const std::vector<int> maxLadder =
        maximumRadius != minimumRadius ? BuildLocalMinMaxLadder(maximumRadius, smoothingKind) : std::vector<int>{};
    LocalMinMaxProgress main;
    main.callback = progress;
    main.user = user;
    main.rangeStart = rangeStart;
    main.rangeEnd = rangeEnd;
    const bool converted = bits != 8;
    main.total = static_cast<int>(minLadder.size() + maxLadder.size()) + (converted ? 1 : 0);

    std::vector<BYTE> own;
    const BYTE* sourceMap = nullptr;
    if (bits == 8) {
        // The working copy's rows are the map as they stand; when its stride differs (it cannot for
        // 8 bits, but the map layout is ours) the rows are copied.
        if (copy->GetStride() == g.stride && copy->GetScanLine(0) + g.stride * (g.height - 1) == copy->GetScanLine(g.height - 1)) {
            sourceMap = copy->GetScanLine(0);
        } else {
            own.resize(g.Bytes());
            for (int y = 0; y < g.height; ++y)
                std::memcpy(own.data() + y * g.stride, copy->GetScanLine(y), static_cast<std::size_t>(g.width));
            sourceMap = own.data();
        }
    } else {
        own.resize(g.Bytes());
        if (bits == 16) {
            for (int y = 0; y < g.height; ++y) {
                const WORD* row = reinterpret_cast<const WORD*>(copy->GetScanLine(y));
                BYTE* target = own.data() + y * g.stride;
                for (int x = 0; x < g.width; ++x)
                    target[x] = static_cast<BYTE>(row[x] >> 8);
                if (!main.Report(y, g.height))
                    return 0;
            }
        } else {
            ThrottledReport report{main, g.height};
#pragma omp parallel for schedule(dynamic, 100) if (g.height > 100)
            for (int y = 0; y < g.height; ++y) {
                const BYTE* row = copy->GetScanLine(y);
                BYTE* target = own.data() + y * g.stride;
                for (int x = 0; x < g.width; ++x) {
                    if (bits == 24) {
                        const BYTE* p = row + 3 * x;
                        target[x] = sourceMode == 0 ? static_cast<BYTE>((299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000)
                                                    : std::max({p[0], p[1], p[2]});
                    } else {
                        const WORD* p = reinterpret_cast<const WORD*>(row) + 4 * x;
                        target[x] = sourceMode == 0
                                        ? static_cast<BYTE>((299u * p[0] + 587u * p[1] + 114u * p[2]) / 256000u)
                                        : static_cast<BYTE>(std::max({p[0], p[1], p[2]}) >> 8);
                    }
                }
                report.RowDone();
            }
        }
        ++main.completed;
        sourceMap = own.data();
    }
    (void)colour;

    if (!RunLadder(minLadder, sourceMap, minimumMap, maximumMap, g, smoothingKind, main))
        return 0;
    if (maxLadder.empty()) {
        std::memcpy(maximumMap, minimumMap, g.Bytes());
        return 1;
    }
    // The second ladder starts from the source map again; for 8-bit grey the source is the
    // caller's picture, so a scratch map takes the other half of the alternation.
    std::vector<BYTE> scratch;
    BYTE* other = nullptr;
    if (bits == 8) {
        scratch.resize(g.Bytes());
        other = scratch.data();
    } else {
        other = own.data();
    }
    return RunLadder(maxLadder, sourceMap, maximumMap, other, g, smoothingKind, main);
}
