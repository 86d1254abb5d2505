/*
 * Blurs a picture with box means whose radius changes from pixel to pixel, taken from an 8-bit
 * mask or, in develop mode, from the Detail adjustments. Run checks and converts the input,
 * allocates the result and repeats the chosen pass; the first pass reads the working picture and
 * later ones read the result of the pass before. A pass treats all rows first and then all
 * columns, because the column step reads what the row step wrote. Prefix sums make the cost of a
 * box independent of its radius. One Shared object links the threads of all passes, carrying the
 * line count and the stop flag. On failure or a stop Run returns an empty pointer and leaves the
 * caller's output as it was.
 */
#include "imaging/repair/CVariableBlur.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/develop/LocalAdjustments.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The blur radius of one pass for each mask value: r is the exact radius and R is r rounded up,
// the half width of the larger box. R is 0 exactly where r is 0, which marks pixels that stay as
// they are.
struct RadiusTable {
    float r[256];
    int R[256];
};

// Radii grow linearly with the mask value. Strength 10 in 2 passes gives k = 3.5, so mask 255 has
// a radius of about 3.5 and R = 4, while mask 128 has about 1.76 and R = 2. passes must be at
// least 1, as it divides; a negative strength counts as 0 and yields a table that blurs nothing.
RadiusTable MakeTable(float strength, int passes)
{
    RadiusTable t{};
    const float k = std::max(strength, 0.0f) * 0.7f / static_cast<float>(passes);
    for (int m = 0; m < 256; ++m) {
        t.r[m] = (static_cast<float>(m) * k) * (1.0f / 255.0f);
        t.R[m] = static_cast<int>(std::ceil(t.r[m]));
    }
    return t;
}

// One object lives through all passes of a run, so done goes on counting from pass to pass. total
// starts at 1 because Report divides by it. params is borrowed and has to outlive the run.
struct Shared {
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    int total = 1;
    const CFilterParams* params = nullptr;
};

// Reports from chunk 0 only; a 0 from the call-back stops every thread at its next line.
void Report(Shared& shared, bool chunkZero)
{
    // Lines of all threads are counted before the early return, so chunk 0 reports the progress of
    // the whole picture and not its own share. One chunk belongs to one thread, so the call-backs
    // from here never overlap.
    const int done = shared.done.fetch_add(1) + 1;
    if (!chunkZero || !shared.params->progress)
        return;
    const double share = static_cast<double>(done) / shared.total;
    // Maps the share into the caller's part of the progress range: with a start of 0.5 and an end
    // of 1, half of the lines done gives 75 percent.
    const int percent = static_cast<int>(
        (share * (shared.params->progressEnd - shared.params->progressStart) + shared.params->progressStart) * 100);
    if (!shared.params->progress(shared.params->progressUser, percent, 100))
        shared.stop = true;
}

// One line (a row or a column) of samples: element i of channel c at base[i * step + c].
template <class T> struct Line {
    std::vector<T*> at; // first channel of each pixel
};

// Exact quotients of the box sums by their widths without a division: q = n * M(d) >> 64 with
// M(d) = ceil(2^64 / d) is floor(n / d) for every n and d below 2^32, since n (M d - 2^64) < 2^64.
__extension__ typedef unsigned __int128 Wide;

// Holds the multipliers for widths up to the largest one given. Divide does no range check, so a
// width must lie between 1 and that largest value.
class Divisors {
public:
    explicit Divisors(int largest) : m_magic(static_cast<std::size_t>(std::max(largest, 1)) + 1, 0)
    {
        // All bits set is 2^64 - 1; its quotient by d plus 1 equals 2^64 / d rounded up, for
        // powers of two as well. For d = 1 the result would be 2^64, which does not fit, so entry
        // 1 stays 0.
        for (std::size_t d = 2; d < m_magic.size(); ++d)
            m_magic[d] = ~std::uint64_t{0} / d + 1;
    }
    unsigned Divide(std::uint32_t n, int d) const
    {
        // Width 1 has no multiplier in the table and is its own quotient. For other widths the
        // high half of the product is the result: 100 divided by 7 gives 14.
        if (d == 1)
            return n;
        return static_cast<unsigned>((static_cast<Wide>(n) * m_magic[static_cast<std::size_t>(d)]) >> 64);
    }

private:
    std::vector<std::uint64_t> m_magic;
};

// The blurred value of one channel at x from its prefix sums, the two boxes mixed by the radius' fraction.
inline unsigned BoxMix(const std::uint32_t* P, int x, int n, int F, float r, const Divisors& divisors)
{
    // The outer box covers F pixels on both sides of x and the inner box F - 1. Both are cut at
    // the ends of the line and divided by the width that is left, so borders do not darken. F must
    // be at least 1; then the inner box always holds x itself.
    const int o0 = std::max(x - F, 0), o1 = std::min(x + F + 1, n);
    const int i0 = std::max(x - F + 1, 0), i1 = std::min(x + F, n);
    const unsigned outer = divisors.Divide(P[o1] - P[o0], o1 - o0);
    const unsigned inner = i1 > i0 ? divisors.Divide(P[i1] - P[i0], i1 - i0) : outer;
    // F - r lies from 0 up to but not including 1, so the result stays between the two means and
    // needs no clamp. For r = 2.25 and F = 3 the inner box weighs 0.75: an outer mean of 100 and
    // an inner mean of 120 give 115.
    const float mixed = static_cast<float>(outer) +
                        (static_cast<float>(inner) - static_cast<float>(outer)) * (static_cast<float>(F) - r);
    return static_cast<unsigned>(mixed);
}

// Blurs n pixels of `channels` channels (pixel stride `stride` samples) read through `from` and
// written through `to`, with the mask values of the line; `fourth` is set for 64-bit pixels.
template <class T>
void BlurLine(const std::vector<const T*>& from, const std::vector<T*>& to, const std::vector<BYTE>& mask, int channels,
              const RadiusTable& table, const Divisors& divisors, std::vector<std::uint32_t>& sums, bool fourth)
{
    const int n = static_cast<int>(from.size());
    // n + 1 entries per channel, so that P[b] - P[a] is the sum of pixels a to b - 1 without a
    // special case at the start of the line. The caller's vector is reused from line to line to
    // save allocations.
    sums.resize(static_cast<std::size_t>(channels) * (n + 1));
    for (int c = 0; c < channels; ++c) {
        std::uint32_t* P = sums.data() + static_cast<std::size_t>(c) * (n + 1);
        P[0] = 0;
        // The sums are complete before the first result is written. This lets from and to point at
        // the same row in later passes, since the boxes read the sums and not the pixels already
        // overwritten.
        for (int x = 0; x < n; ++x)
            P[x + 1] = P[x] + from[static_cast<std::size_t>(x)][c];
    }
    for (int x = 0; x < n; ++x) {
        const int m = mask[static_cast<std::size_t>(x)];
        const int F = table.R[m];
        T* out = to[static_cast<std::size_t>(x)];
        // A radius of 0 leaves the pixel alone; its channels are copied just when the line is not
        // blurred in place.
        if (F < 1) {
            if (out != from[static_cast<std::size_t>(x)])
                for (int c = 0; c < channels; ++c)
                    out[c] = from[static_cast<std::size_t>(x)][c];
            continue;
        }
        for (int c = 0; c < channels; ++c)
            out[c] = static_cast<T>(BoxMix(sums.data() + static_cast<std::size_t>(c) * (n + 1), x, n, F, table.r[m],
                                                divisors));
        if (fourth)
            out[3] = 255;
    }
}

// One step's lines 0 .. count - 1 in chunks over the threads: each chunk makes its scratch once,
// the shared stop flag is read before each line, and chunk 0 reports.
template <class MakeScratch, class Body>
void ForEachLine(int chunks, int count, Shared& shared, MakeScratch makeScratch, Body body)
{
#pragma omp parallel for schedule(static) num_threads(chunks)
    // Chunk c takes lines c * count / chunks up to the start of the next chunk, so the ranges meet
    // without gap or overlap: 10 lines in 4 chunks are 0-1, 2-4, 5-6 and 7-9. The product is
    // formed in long long so that it cannot overflow int. With more chunks than lines some ranges
    // are empty.
    for (int c = 0; c < chunks; ++c) {
        // Made inside the chunk, so no two threads write to the same buffers.
        auto scratch = makeScratch();
        for (int line = static_cast<int>(static_cast<long long>(c) * count / chunks);
             line < static_cast<int>(static_cast<long long>(c + 1) * count / chunks); ++line) {
            // The break leaves just this chunk's own lines; the other chunks meet the same flag
            // before their next line.
            if (shared.stop)
                break;
            body(scratch, line);
            Report(shared, c == 0);
        }
    }
}

// Buffers one chunk keeps from line to line. Pass fills all of them, while DevelopLine works with
// the sums and, in the column step, the column buffer.
template <class T> struct LineScratch {
    std::vector<std::uint32_t> sums;
    std::vector<T> column;
    std::vector<const T*> from;
    std::vector<T*> to;
    std::vector<BYTE> m;
};

template <class T>
bool Pass(const CDIBPtr& source, const CDIBPtr& output, const CDIBPtr& mask, int channels, int pixelSamples,
          const RadiusTable& table, const Divisors& divisors, int threads, Shared& shared)
{
    const int w = output->GetWidth(), h = output->GetHeight();
    const bool fourth = pixelSamples == 4;
    // Each row's start is looked up once: a column reads a pixel of every row.
    std::vector<const T*> sourceRows(static_cast<std::size_t>(h));
    std::vector<T*> outputRows(static_cast<std::size_t>(h));
    std::vector<const BYTE*> maskRows(static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row) {
        sourceRows[static_cast<std::size_t>(row)] = reinterpret_cast<const T*>(source->GetScanLine(row));
        outputRows[static_cast<std::size_t>(row)] = reinterpret_cast<T*>(output->GetScanLine(row));
        maskRows[static_cast<std::size_t>(row)] = mask->GetScanLine(row);
    }
    const int chunks = std::max(1, threads);
    const auto scratchOf = [](int n, int columnSamples) {
        // The sizes are captured by value, as the returned factory runs later inside the chunks.
        // The row step passes 0 column samples, because it reads its pixels straight from the
        // source rows.
        return [n, columnSamples] {
            LineScratch<T> s;
            s.column.resize(static_cast<std::size_t>(n) * columnSamples);
            s.from.resize(static_cast<std::size_t>(n));
            s.to.resize(static_cast<std::size_t>(n));
            s.m.resize(static_cast<std::size_t>(n));
            return s;
        };
    };
    // Horizontal step: rows of the source into the output.
    ForEachLine(chunks, h, shared, scratchOf(w, 0), [&](LineScratch<T>& s, int row) {
        bool any = false;
        const T* sourceRow = sourceRows[static_cast<std::size_t>(row)];
        T* outputRow = outputRows[static_cast<std::size_t>(row)];
        const BYTE* maskRow = maskRows[static_cast<std::size_t>(row)];
        for (int x = 0; x < w; ++x) {
            s.m[static_cast<std::size_t>(x)] = maskRow[x];
            any = any || maskRow[x] != 0;
            s.from[static_cast<std::size_t>(x)] = sourceRow + static_cast<std::size_t>(x) * pixelSamples;
            s.to[static_cast<std::size_t>(x)] = outputRow + static_cast<std::size_t>(x) * pixelSamples;
        }
        // A row without any mask value needs no sums. It still has to be copied in the first pass,
        // since the column step reads the output picture; in later passes source and output are
        // the same picture and the row is already in place.
        if (!any) {
            if (source != output)
                std::memcpy(outputRow, sourceRow, static_cast<std::size_t>(w) * pixelSamples * sizeof(T));
        } else {
            BlurLine<T>(s.from, s.to, s.m, channels, table, divisors, s.sums, fourth);
        }
    });
    // The column step must not start on rows that were never written, so a stop ends the pass
    // here.
    if (shared.stop)
        return false;
    // Vertical step: columns of the output in place.
    ForEachLine(chunks, w, shared, scratchOf(h, pixelSamples), [&](LineScratch<T>& s, int x) {
        bool any = false;
        // Rows from the top, so the boxes run down the picture.
        for (int y = 0; y < h; ++y) {
            // Row 0 is stored at the bottom: with h = 5, y = 0 is stored row 4. Mask and picture
            // use the same flipped index, so they stay aligned.
            const int row = h - 1 - y;
            s.m[static_cast<std::size_t>(y)] = maskRows[static_cast<std::size_t>(row)][x];
            any = any || s.m[static_cast<std::size_t>(y)] != 0;
            T* p = outputRows[static_cast<std::size_t>(row)] + static_cast<std::size_t>(x) * pixelSamples;
            // Gathers the column into adjacent memory, so the sums are read from the scratch copy
            // while results go directly to the output rows.
            std::memcpy(s.column.data() + static_cast<std::size_t>(y) * pixelSamples, p, pixelSamples * sizeof(T));
            s.from[static_cast<std::size_t>(y)] = s.column.data() + static_cast<std::size_t>(y) * pixelSamples;
            s.to[static_cast<std::size_t>(y)] = p;
        }
        // A column whose mask is zero throughout keeps the result of the row step, so nothing is
        // written back.
        if (any)
            BlurLine<T>(s.from, s.to, s.m, channels, table, divisors, s.sums, fourth);
    });
    return !shared.stop;
}


// Develop mode: every pixel's radius comes from the Detail adjustments' masks and Sharpness
// values (negative sums blur), the same in every pass.
struct DevelopStrength {
    std::vector<float> rho; // per output pixel, stored rows; 0 where nothing blurs
    bool any = false;
};

// Where an output pixel (x, stored row y) reads a develop mask of wm x hm pixels: scaled from the
// full image and offset to the part of it the input shows, kept inside the mask.
struct MaskMapping {
    // Expects a mask of at least 1 x 1, as the clamps need a valid range; both users check this
    // first. One scale, taken from the widths, serves both axes. With no full width it stays 1,
    // and with an empty area the offsets stay 0.
    double scale = 1.0;
    int mx = 0, my = 0, wm = 1, hm = 1;
    MaskMapping(const CVariableBlurParams& params, int maskWidth, int maskHeight) : wm(maskWidth), hm(maskHeight)
    {
        const int fullWidth = params.FullImageSize.cx;
        scale = fullWidth > 0 ? static_cast<double>(wm) / fullWidth : 1.0;
        const RECT& area = params.AreaRect;
        if (area.right > area.left && area.bottom > area.top) {
            mx = static_cast<int>(area.left * scale);
            // The area is measured from the top and mask rows are stored from the bottom, so the
            // vertical offset is the distance below the area. With a mask 500 wide and 400 high, a
            // full width of 2000 and an area bottom of 1000, the scale is 0.25 and the offset 400
            // - 250 - 1 = 149.
            my = std::max(hm - static_cast<int>(area.bottom * scale) - 1, 0);
        }
    }
    // Clamped, so that rounding at the far border cannot lead outside the mask. With a scale of
    // 0.25 and mx = 100, output column 10 reads mask column 102.
    int Column(int x) const { return std::clamp(static_cast<int>(x * scale) + mx, 0, wm - 1); }
    int Row(int y) const { return std::clamp(static_cast<int>(y * scale) + my, 0, hm - 1); }
};

// Builds the radius map of an output of w x h pixels; false when no Detail entry has a mask.
bool BuildDevelopStrength(const CVariableBlurParams& params, int w, int h, DevelopStrength& out)
{
    const CDevelopParams& settings = *params.DevelopParams;
    DetailWeights weights;
    for (const AdjustmentLayers* group : {&settings.DetailBrushes, &settings.DetailGradients,
                                          &settings.DetailRadialGradients})
        if (group->HasEffect())
            CollectDetailWeights(*group, weights);
    // Without a mask there is no radius to derive; the false makes Run end with an empty result
    // instead of an unblurred copy.
    if (weights.masks.empty())
        return false;
    const CDIB& first = *weights.masks.front().Get();
    const int wm = first.GetWidth(), hm = first.GetHeight();
    if (wm < 1 || hm < 1)
        return false;
    // Masks that do not have the first one's size, or are no 8-bit masks, cannot be read alike.
    std::vector<const CDIB*> masks;
    // Runs parallel to masks: both grow together, so index i names one adjustment in either of
    // them even when some masks are skipped.
    std::vector<float> sharpness;
    for (std::size_t i = 0; i < weights.masks.size(); ++i) {
        const CDIB* m = weights.masks[i].Get();
        if (m->GetBitCount() == 8 && m->GetWidth() == wm && m->GetHeight() == hm && m->GetScanLine(0)) {
            masks.push_back(m);
            sharpness.push_back(static_cast<float>(weights.sharpness[i]));
        }
    }
    const MaskMapping map(params, wm, hm);
    // A sizeScale that is zero, negative, infinite or not a number counts as 1. Otherwise its
    // inverse stretches the radius: 0.5 gives a zoom of 2 and a factor of 0.4.
    const float zoom = params.sizeScale > 0.0f && std::isfinite(params.sizeScale) ? 1.0f / params.sizeScale : 1.0f;
    const float factor = static_cast<float>(static_cast<double>(zoom) * 0.2);
    // A third of the general sharpening amount is the starting sum, so it counters negative Detail
    // values. Amount 30 gives 10; a Sharpness value of -60 under a full mask makes the sum -50,
    // which at a zoom of 1 is a radius of 10.
    const float base = static_cast<float>(settings.Sharpening.Amount) * 0.33333334f;
    try {
        out.rho.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
    } catch (const std::bad_alloc&) {
        // The map takes one float per output pixel, which can fail on a large picture; this ends
        // the run in an orderly way instead of letting the exception out.
        return false;
    }
    std::vector<int> columns(static_cast<std::size_t>(w));
    // The mask column depends on x alone, so it is worked out once here and not again for every
    // row.
    for (int x = 0; x < w; ++x)
        columns[static_cast<std::size_t>(x)] = map.Column(x);
    for (int y = 0; y < h; ++y) {
        const int row = map.Row(y);
        float* r = out.rho.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            float n = base;
            for (std::size_t i = 0; i < masks.size(); ++i)
                n += sharpness[i] * (static_cast<float>(masks[i]->GetScanLine(row)[columns[static_cast<std::size_t>(x)]]) *
                                     (1.0f / 255.0f));
            // Sums of zero or more leave the radius at 0, so this map never holds a negative
            // value.
            if (n < 0.0f) {
                r[x] = -(n * factor);
                out.any = true;
            }
        }
    }
    return true;
}

// The develop arithmetic of one line of n pixels, each `samples` values apart, `channels` of them
// blurred: from holds the line's source values, to receives the results. `vertical` selects the
// vertical step's rules. The largest channel value clamps what the edge boxes extrapolate.
template <class T>
void DevelopLine(const T* from, T* to, const float* rho, std::size_t rhoStep, int n, int channels, int samples,
                 bool vertical, bool fourth, std::vector<std::uint32_t>& sums)
{
    sums.resize(static_cast<std::size_t>(channels) * (n + 1));
    for (int c = 0; c < channels; ++c) {
        std::uint32_t* P = sums.data() + static_cast<std::size_t>(c) * (n + 1);
        P[0] = 0;
        for (int x = 0; x < n; ++x)
            P[x + 1] = P[x] + from[static_cast<std::size_t>(x) * samples + c];
    }
    // Mean of pixels a to b - 1 of one channel, cut to the line and rounded down. Dividing by the
    // remaining width keeps the borders at their brightness.
    const auto mean = [&](int c, int a, int b) {
        a = std::max(a, 0);
        b = std::min(b, n);
        const std::uint32_t* P = sums.data() + static_cast<std::size_t>(c) * (n + 1);
        return b > a ? (P[b] - P[a]) / static_cast<unsigned>(b - a) : from[static_cast<std::size_t>(a) * samples + c];
    };
    constexpr float top = static_cast<float>(sizeof(T) == 1 ? 255 : 65535);
    for (int x = 0; x < n; ++x) {
        const float r = rho[static_cast<std::size_t>(x) * rhoStep];
        const T* in = from + static_cast<std::size_t>(x) * samples;
        T* out = to + static_cast<std::size_t>(x) * samples;
        // The first and last pixel lack a neighbour on one side, so they must take a box branch,
        // which cuts its range; the three-sample mix below would read outside the line.
        const bool edge = x == 0 || x == n - 1;
        bool box = false;
        if (!vertical && static_cast<double>(r) < 0.01) {
            for (int c = 0; c < channels; ++c)
                out[c] = in[c];
            continue;
        }
        if (vertical && r <= 0.0f) {
            for (int c = 0; c < channels; ++c)
                out[c] = in[c];
            continue;
        }
        if (!vertical && (static_cast<double>(r) >= 2.0 || edge)) {
            int P = static_cast<int>(r);
            if (P == 0)
                P = 1;
            for (int c = 0; c < channels; ++c) {
                const float outer = static_cast<float>(mean(c, x - P, x + P + 1));
                const float inner = static_cast<float>(mean(c, x - P + 1, x + P));
                // Below radius 1 the weight is negative and the edge pixels would extrapolate.
                const float v = std::clamp(outer + (inner - outer) * (r - static_cast<float>(P)), 0.0f, top);
                out[c] = static_cast<T>(v);
            }
            box = true;
        } else if (vertical && (r > 1.99f || edge)) {
            // The vertical step uses a single box of whole radius instead of mixing two. nearbyint
            // follows the rounding mode, by default to even at a tie, so 2.5 becomes 2. An edge
            // pixel with radius 0.3 gets P = 0 and keeps its value.
            const int P = static_cast<int>(std::nearbyint(r));
            for (int c = 0; c < channels; ++c)
                out[c] = static_cast<T>(mean(c, x - P, x + P + 1));
            box = true;
        } else {
            // Small radii mix the pixel with the mean of its two neighbours. The branches above
            // leave just radii below 2 here, so q stays below 1 and the result within the sample
            // range. With r = 1, a pixel of 100 between neighbours averaging 40 becomes 70.
            const float q = r * 0.5f;
            const T* left = in - samples;
            const T* right = in + samples;
            for (int c = 0; c < channels; ++c) {
                const unsigned side = (static_cast<unsigned>(left[c]) + right[c]) / 2;
                out[c] = static_cast<T>(static_cast<float>(side) * q + static_cast<float>(in[c]) * (1.0f - q));
            }
        }
        if (fourth && box)
            out[3] = 255;
        else if (fourth)
            out[3] = in[3];
    }
}

template <class T>
bool DevelopPass(const CDIBPtr& source, const CDIBPtr& output, int samples, const DevelopStrength& strength,
                 int threads, Shared& shared)
{
    const int w = output->GetWidth(), h = output->GetHeight();
    const bool fourth = samples == 4;
    const int chunks = std::max(1, threads);
    ForEachLine(chunks, h, shared, [] { return LineScratch<T>(); }, [&](LineScratch<T>& s, int row) {
        DevelopLine<T>(reinterpret_cast<const T*>(source->GetScanLine(row)),
                       reinterpret_cast<T*>(output->GetScanLine(row)),
                       strength.rho.data() + static_cast<std::size_t>(row) * w, 1, w, 3, samples, false, fourth,
                       s.sums);
    });
    if (shared.stop)
        return false;
    // The column's source values and its results apart, as the step works in place.
    const auto scratch = [h, samples] {
        LineScratch<T> s;
        // Twice the column's height: the first half takes the values read, the second the results.
        // The small-radius mix looks at the previous pixel after that pixel has been computed, so
        // it must not find a result there.
        s.column.resize(2 * static_cast<std::size_t>(h) * samples);
        return s;
    };
    ForEachLine(chunks, w, shared, scratch, [&](LineScratch<T>& s, int x) {
        T* in = s.column.data();
        T* out = in + static_cast<std::size_t>(h) * samples;
        for (int row = 0; row < h; ++row)
            std::memcpy(in + static_cast<std::size_t>(row) * samples,
                        reinterpret_cast<const T*>(output->GetScanLine(row)) + static_cast<std::size_t>(x) * samples,
                        samples * sizeof(T));
        // Starting at x with a step of w walks down one column of the radius map. The rows are
        // gathered in stored order, the order of the map, so no flip is needed.
        DevelopLine<T>(in, out, strength.rho.data() + x, static_cast<std::size_t>(w), h, 3, samples, true, fourth,
                       s.sums);
        for (int row = 0; row < h; ++row)
            std::memcpy(reinterpret_cast<T*>(output->GetScanLine(row)) + static_cast<std::size_t>(x) * samples,
                        out + static_cast<std::size_t>(row) * samples, samples * sizeof(T));
    });
    return !shared.stop;
}

// The shown Detail mask over the result in its overlay colour, at most 150 of 255 strong.
void DrawDevelopOverlay(const CVariableBlurParams& params, const CDIBPtr& output)
{
    const CDevelopParams& settings = *params.DevelopParams;
    MaskOverlayColour colour;
    const CDIBPtr shown = PickDetailMask(settings, settings.DetailBrushes.HasEffect(), settings.DetailGradients.HasEffect(),
                                         settings.DetailRadialGradients.HasEffect(), &colour);
    const CDIB* mask = shown.IsValid();
    if (!mask || mask->GetBitCount() != 8 || mask->GetWidth() < 1 || mask->GetHeight() < 1)
        return;
    const int wm = mask->GetWidth(), hm = mask->GetHeight();
    // Built from the same parameters as in the radius map, so the overlay lies where the mask took
    // effect.
    const MaskMapping map(params, wm, hm);
    const bool deep = output->GetBitCount() == 64;
    for (int y = 0; y < output->GetHeight(); ++y) {
        const BYTE* m = mask->GetScanLine(map.Row(y));
        BYTE* row = output->GetScanLine(y);
        for (int x = 0; x < output->GetWidth(); ++x) {
            // Scales the mask to 0 to 150: 255 gives 150 and 128 gives 75, while a mask value of 1
            // rounds down to 0 and is skipped.
            const int a = m[map.Column(x)] * 150 / 255;
            if (a == 0)
                continue;
            if (deep) {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * static_cast<std::size_t>(x);
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint16_t>(p[c] + ((a * (colour.wide[static_cast<std::size_t>(c)] - p[c])) >> 8));
            } else {
                // Three bytes a pixel holds here because develop mode lets just 24-bit and 64-bit
                // pictures through. The shift divides by 256, so full strength is about 59
                // percent: a sample of 100 under a colour of 200 becomes 158.
                BYTE* p = row + 3 * static_cast<std::size_t>(x);
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<BYTE>(p[c] + ((a * (colour.bytes[static_cast<std::size_t>(c)] - p[c])) >> 8));
            }
        }
    }
}

} // namespace

// Gives the radius of a single pass from the same table Run uses, so both agree. Fewer than 1 pass
// yields 0 before the table would divide by it, and mask values outside 0 to 255 are clamped: 300
// reads the entry for 255.
float VariableBlurRadius(float strength, int passes, int maskValue)
{
    if (passes < 1)
        return 0.0f;
    return MakeTable(strength, passes).r[std::clamp(maskValue, 0, 255)];
}

CVariableBlur::CVariableBlur()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64, PF_GREY8, PF_GREY16};
}

CDIBPtr CVariableBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& baseParams)
{
    auto* params = dynamic_cast<CVariableBlurParams*>(&baseParams);
    if (!params || !input.IsValid())
        return {};
    // Shares the input picture until a conversion replaces it. The passes write to a separate
    // result, so the caller's input is not changed.
    CDIBPtr working = input;
    if (input->GetPixelFormat() == PF_GREY16) {
        // 16-bit grey is blurred as 64-bit colour to keep its depth; if that conversion yields
        // nothing, 24-bit colour is tried at the price of depth.
        working = ConvertDIBPixelFormat(input, PF_RGB64, params->progress, params->progressUser, nullptr, 0);
        if (!working.IsValid())
            working = ConvertDIBPixelFormat(input, PF_RGB24, params->progress, params->progressUser, nullptr, 0);
    }
    const bool develop = params->DevelopParams != nullptr;
    // The develop passes handle three colour channels, so 8-bit grey is widened first and turned
    // back at the end.
    if (develop && input->GetPixelFormat() == PF_GREY8)
        working = ConvertDIBPixelFormat(input, PF_RGB24, params->progress, params->progressUser, nullptr, 0);
    // Develop mode may come without a Mask, but one that is given has to be 8-bit in either mode.
    // At least one pass is required, because MakeTable divides by the number and the result would
    // otherwise never be filled.
    if (!working.IsValid() || params->Passes < 1 || (params->Mask.IsValid() && params->Mask->GetBitCount() != 8))
        return {};
    // Outside develop mode the mask is read with the picture's own coordinates, so its size has to
    // match exactly.
    if (!develop && (!params->Mask.IsValid() || params->Mask->GetWidth() != working->GetWidth() ||
                     params->Mask->GetHeight() != working->GetHeight()))
        return {};
    const int bits = working->GetBitCount();
    if (bits != 8 && bits != 24 && bits != 64)
        return {};
    if (develop && bits == 8)
        return {};
    if (bits == 64 && (working->GetWidth() > 65535 || working->GetHeight() > 65535))
        return {}; // the running sums of 16-bit samples fit 32 bits only up to that size
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr out = factory->GetDIB(working->GetWidth(), working->GetHeight(), bits, working->GetNumColors(),
                                  working->GetPalette(), nullptr, false, 0);
    if (!out.IsValid())
        return {};
    m_currentSource = working;
    ProgressDone = 0;
    // One count for each row and each column of a pass: 800 x 600 in 2 passes makes 2800 lines,
    // which matches the calls of Report when nothing stops the run.
    ProgressTotal = (working->GetWidth() + working->GetHeight()) * params->Passes;
    Shared shared;
    shared.total = std::max(1, ProgressTotal);
    shared.params = params;
    const RadiusTable table = MakeTable(params->Strength, params->Passes);
    // A box is never wider than 2 R + 1 pixels, nor than its line.
    const Divisors divisors(static_cast<int>(
        std::min(2LL * table.R[255] + 1, static_cast<long long>(std::max(working->GetWidth(), working->GetHeight())))));
    const int threads = GetThreadCount();
    DevelopStrength strength;
    if (develop && !BuildDevelopStrength(*params, working->GetWidth(), working->GetHeight(), strength)) {
        m_currentSource = CDIBPtr();
        return {};
    }
    bool ok = true;
    for (int pass = 0; pass < params->Passes && ok; ++pass) {
        // From the second pass on, source and result are one picture and the blur runs in place;
        // repeated box blurs come closer to a smooth bell shape.
        const CDIBPtr& source = pass == 0 ? working : out;
        if (develop && bits == 24)
            ok = DevelopPass<BYTE>(source, out, 3, strength, threads, shared);
        else if (develop)
            ok = DevelopPass<std::uint16_t>(source, out, 4, strength, threads, shared);
        else if (bits == 8)
            ok = Pass<BYTE>(source, out, params->Mask, 1, 1, table, divisors, threads, shared);
        else if (bits == 24)
            ok = Pass<BYTE>(source, out, params->Mask, 3, 3, table, divisors, threads, shared);
        else
            ok = Pass<std::uint16_t>(source, out, params->Mask, 3, 4, table, divisors, threads, shared);
    }
    ProgressDone = shared.done;
    // The member is released on the way out of both failed and finished runs, so the filter does
    // not keep a large picture alive.
    m_currentSource = CDIBPtr();
    if (!ok)
        return {};
    // Drawn after the last pass, so the overlay itself is not blurred, and before the conversion
    // back, which turns its colour to grey for grey input.
    if (develop && params->OverlayEnabled)
        DrawDevelopOverlay(*params, out);
    if (out->GetPixelFormat() != input->GetPixelFormat()) {
        out = ConvertDIBPixelFormat(out, input->GetPixelFormat(), params->progress, params->progressUser, nullptr, 0);
        if (!out.IsValid())
            return {};
    }
    // The caller's pointer changes just here, after the last step that can fail.
    output = out;
    return out;
}
