/*
 * Builds a stack of ever halved pictures, turns all but the coarsest into differences from their
 * enlarged coarser neighbour, and adds them up again. PyramidReduce makes the next level and
 * PyramidExpandCombine takes the enlarged one away or adds it back, both sharing rows over
 * threads. The levels live in m_levels, finest first, as integers wider than the picture's
 * samples, and pictures are made only on request. A caller can collapse step by step, changing a
 * level through GetLevel and SetLevel in between. A pyramid built from a picture object keeps it
 * in m_picture, and collapsing writes the result into that same picture.
 */
#include "imaging/filters/adjust/ImagePyramid.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The taps sum to 20, so the 5 x 5 product sums to 400, the divisor in PyramidReduce. The even
// taps 1, 8, 1 and the odd taps 5, 5 each sum to 10 and return as the weights for enlarging.
constexpr int kTaps[5] = {1, 5, 8, 5, 1};

/// Rows of a step shared over the threads; thread 0 reports, a zero answer stops the rows not begun.
struct RowProgress {
    ImagingProgress progress;
    void* user;
    // Fractions of the whole job that this step covers: from 0.5 to 1, 30 of 60 rows report 75.
    double start, end;
    int rows;
    std::atomic<int> done{0};
    std::atomic<int> carryOn{1};
    // Runs on the worker threads, hence the atomics; the callback itself is called only on thread
    // 0, the one that entered the parallel loop.
    void RowDone()
    {
        const int n = done.fetch_add(1) + 1;
        if (omp_get_thread_num() == 0 && progress &&
            progress(user, static_cast<int>(100 * (start + static_cast<double>(n) / rows * (end - start))), 100) == 0)
            carryOn.store(0);
    }
};

// Rows are taken in the order they lie in memory, whatever the sign of the height, and 8-bit
// samples are used as they are, without a palette.
bool ReadPicture(const BITMAPINFO* header, const BYTE* pixels, PyramidLevel& level, int& bits)
{
    if (!header || !pixels)
        return false;
    bits = header->bmiHeader.biBitCount;
    if (bits != 8 && bits != 16)
        return false;
    level.width = std::abs(header->bmiHeader.biWidth);
    level.height = std::abs(header->bmiHeader.biHeight);
    if (level.width <= 0 || level.height <= 0)
        return false;
    // Rows are padded to whole groups of four bytes: five 8-bit samples occupy 8 bytes.
    const std::size_t stride = (static_cast<std::size_t>(level.width) * bits + 31) / 32 * 4;
    level.samples.resize(static_cast<std::size_t>(level.width) * level.height);
    for (int y = 0; y < level.height; ++y) {
        const BYTE* row = pixels + stride * y;
        for (int x = 0; x < level.width; ++x)
            level.At(x, y) = bits == 8 ? row[x] : reinterpret_cast<const WORD*>(row)[x];
    }
    return true;
}

void WriteLevel(const PyramidLevel& level, const CDIBPtr& dib, int bits)
{
    const int top = bits == 16 ? 65535 : 255;
    for (int y = 0; y < level.height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < level.width; ++x) {
            // Levels can hold values outside the picture's range, such as negative differences;
            // they are cut off here, in the written copy only.
            const int v = std::clamp(level.At(x, y), 0, top);
            if (bits == 8)
                row[x] = static_cast<BYTE>(v);
            else
                reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(v);
        }
    }
}

} // namespace

// Halves each side, rounding up, and refuses a side below 2. A 5 x 3 picture gives 3 x 2, then 2 x
// 1, and no further. The result is assigned only at the end, so a stop leaves it untouched.
bool PyramidReduce(const PyramidLevel& level, PyramidLevel& result, ImagingProgress progress, void* user, double start,
                   double end)
{
    const int w = level.width, h = level.height;
    if (w < 2 || h < 2)
        return false;
    PyramidLevel out;
    out.width = (w + 1) / 2;
    out.height = (h + 1) / 2;
    out.samples.resize(static_cast<std::size_t>(out.width) * out.height);
    RowProgress rows{progress, user, start, end, out.height};
    const int team = orquil::imaging::TeamForSamples(out.samples.size());
#pragma omp parallel for schedule(static) num_threads(team)
    for (int i = 0; i < out.height; ++i) {
        if (!rows.carryOn.load())
            continue;
        for (int j = 0; j < out.width; ++j) {
            std::int64_t sum = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                // Coarse sample i sits on fine sample 2i. Past the border the edge sample repeats,
                // so the weights still sum to 400 and a flat area keeps its value.
                const int yy = std::clamp(2 * i + dy, 0, h - 1);
                for (int dx = -2; dx <= 2; ++dx)
                    sum += kTaps[dy + 2] * kTaps[dx + 2] * static_cast<std::int64_t>(level.At(std::clamp(2 * j + dx, 0, w - 1), yy));
            }
            out.At(j, i) = static_cast<std::int32_t>((sum + 200) / 400);
        }
        rows.RowDone();
    }
    if (!rows.carryOn.load())
        return false;
    result = std::move(out);
    return true;
}

// Changes fine in place. What is added or removed depends only on coarse and bias, so adding
// restores fine exactly if both are the same as when it was taken away. With both levels at 200
// and a bias of 128, 72 is taken away, leaving 128, and adding 72 gives 200 again. A stop leaves
// finished and untouched rows mixed.
bool PyramidExpandCombine(const PyramidLevel& coarse, PyramidLevel& fine, bool add, int bias, ImagingProgress progress,
                          void* user, double start, double end)
{
    if (coarse.width <= 0 || coarse.height <= 0 || fine.width <= 0 || fine.height <= 0)
        return false;
    RowProgress rows{progress, user, start, end, fine.height};
    const int team = orquil::imaging::TeamForSamples(static_cast<std::size_t>(fine.width) * fine.height);
#pragma omp parallel for schedule(static) num_threads(team)
    for (int y = 0; y < fine.height; ++y) {
        if (!rows.carryOn.load())
            continue;
        const int g = y / 2;
        int vRows[3], vWeights[3], vn;
        // An even row lies on coarse row g and leans on it with 8 of 10; an odd row lies half-way
        // between g and g + 1 and takes 5 of each. Row 5 uses coarse rows 2 and 3.
        if (y % 2 == 0) {
            vRows[0] = g - 1, vRows[1] = g, vRows[2] = g + 1;
            vWeights[0] = 1, vWeights[1] = 8, vWeights[2] = 1;
            vn = 3;
        } else {
            vRows[0] = g, vRows[1] = g + 1;
            vWeights[0] = 5, vWeights[1] = 5;
            vn = 2;
        }
        // Neighbours past the border fall back on the edge row and keep their weight, so each
        // direction still sums to 10 and the divisor below stays 100.
        for (int i = 0; i < vn; ++i)
            vRows[i] = std::clamp(vRows[i], 0, coarse.height - 1);
        for (int x = 0; x < fine.width; ++x) {
            const int k = x / 2;
            int hCols[3], hWeights[3], hn;
            if (x % 2 == 0) {
                hCols[0] = k - 1, hCols[1] = k, hCols[2] = k + 1;
                hWeights[0] = 1, hWeights[1] = 8, hWeights[2] = 1;
                hn = 3;
            } else {
                hCols[0] = k, hCols[1] = k + 1;
                hWeights[0] = 5, hWeights[1] = 5;
                hn = 2;
            }
            std::int64_t sum = 0;
            for (int a = 0; a < vn; ++a)
                for (int b = 0; b < hn; ++b)
                    sum += static_cast<std::int64_t>(vWeights[a]) * hWeights[b] *
                           (coarse.At(std::clamp(hCols[b], 0, coarse.width - 1), vRows[a]) - bias);
            const auto e = static_cast<std::int32_t>((sum + 50) / 100); // truncates toward zero
            // Wide samples: no clamping here, so adding back what was taken away is exact.
            fine.At(x, y) = add ? fine.At(x, y) + e : fine.At(x, y) - e;
        }
        rows.RowDone();
    }
    return rows.carryOn.load() != 0;
}

void ImagePyramid::Init()
{
    m_levels.clear();
    m_picture = CDIBPtr();
    m_bits = 0;
}

void ImagePyramid::Clear() { Init(); }

int ImagePyramid::BuildGaussian(const BITMAPINFO* header, const BYTE* pixels, int n, ImagingProgress progress,
                                void* user, double start, double end)
{
    // These arguments are checked before Clear, so a bad count or depth leaves an earlier pyramid
    // standing.
    if (n < 1 || !header || (header->bmiHeader.biBitCount != 8 && header->bmiHeader.biBitCount != 16))
        return 0;
    Clear();
    PyramidLevel first;
    int bits = 0;
    if (!ReadPicture(header, pixels, first, bits))
        return 0;
    m_bits = bits;
    m_levels.push_back(std::move(first));
    // Each reduction gets an equal share of the progress span, 0.25 each for five levels over 0 to
    // 1. A single level has no reductions and would divide by zero.
    const double d = n > 1 ? (end - start) / (n - 1) : 0.0;
    for (int i = 1; i < n; ++i) {
        PyramidLevel next;
        // Asking for more levels than the size allows fails as a whole; no shorter pyramid is
        // kept.
        if (!PyramidReduce(m_levels.back(), next, progress, user, start + (i - 1) * d, start + i * d)) {
            Clear();
            return 0;
        }
        m_levels.push_back(std::move(next));
    }
    return 1;
}

int ImagePyramid::BuildGaussian(const CDIBPtr& picture, int n, ImagingProgress progress, void* user, double start,
                                double end)
{
    if (!picture.IsValid() || !picture->GetBits())
        return 0;
    if (!BuildGaussian(picture->GetBitmapInfo(), picture->GetBits(), n, progress, user, start, end))
        return 0;
    // Set only now, because the build above clears it. A pyramid built from bare header and pixels
    // has no picture, so its collapse returns a new one.
    m_picture = picture;
    return 1;
}

int ImagePyramid::BuildLaplacian(const BITMAPINFO* header, const BYTE* pixels, int n, ImagingProgress progress,
                                 void* user, double start, double end)
{
    const double mid = start + (end - start) * 0.5;
    return BuildGaussian(header, pixels, n, progress, user, start, mid) &&
           GaussianToLaplacian(progress, user, mid, end);
}

int ImagePyramid::BuildLaplacian(const CDIBPtr& picture, int n, ImagingProgress progress, void* user, double start,
                                 double end)
{
    const double mid = start + (end - start) * 0.5;
    return BuildGaussian(picture, n, progress, user, start, mid) && GaussianToLaplacian(progress, user, mid, end);
}

// Works from fine to coarse, because level i + 1 must still be the reduced picture when it is
// taken from level i. The coarsest level stays a picture, from which collapsing starts. A single
// level is already finished and counts as success.
int ImagePyramid::GaussianToLaplacian(ImagingProgress progress, void* user, double start, double end)
{
    const int count = GetCount();
    if (count < 2)
        return 1;
    const double c = (end - start) / (count - 1);
    for (int i = 0; i + 1 < count; ++i)
        if (!PyramidExpandCombine(m_levels[i + 1], m_levels[i], false, Bias(), progress, user, start + i * c,
                                  start + (i + 1) * c)) {
            // A half-converted pyramid cannot be collapsed, so it is dropped whole.
            Clear();
            return 0;
        }
    return 1;
}

void ImagePyramid::WriteBackLevel0()
{
    if (m_picture.IsValid() && !m_levels.empty())
        WriteLevel(m_levels[0], m_picture, m_bits);
}

// Adds the coarsest level into the next finer one and removes it. The return value is a copy of
// the new coarsest level, except at level 0 of a pyramid with a picture, where it is that picture
// itself, overwritten. With fewer than two levels nothing is done and the result is null.
CDIBPtr ImagePyramid::CollapseStep(ImagingProgress progress, void* user, double start, double end)
{
    const int count = GetCount();
    if (count < 2)
        return {};
    if (!PyramidExpandCombine(m_levels[count - 1], m_levels[count - 2], true, Bias(), progress, user, start, end))
        return {};
    m_levels.pop_back();
    if (GetCount() == 1 && m_picture.IsValid()) {
        WriteBackLevel0();
        return m_picture;
    }
    return GetLevel(GetCount() - 1);
}

CDIBPtr ImagePyramid::Collapse(ImagingProgress progress, void* user, double start, double end)
{
    const int count = GetCount();
    if (count == 0)
        return {};
    if (count >= 2) {
        // The share is fixed before the loop, since every step shortens the list; i counts the
        // steps taken.
        const double c = (end - start) / (count - 1);
        for (int i = 0; GetCount() > 1; ++i)
            if (!CollapseStep(progress, user, start + i * c, start + (i + 1) * c).IsValid()) {
                Clear();
                return {};
            }
    }
    // Also serves a pyramid of one level, which had no step to run.
    if (m_picture.IsValid()) {
        WriteBackLevel0();
        return m_picture;
    }
    return GetLevel(0);
}

// Grows the pyramid by one level: the coarsest picture is reduced, then becomes a difference from
// the new one. Starting from a one-level build, repeated calls give the same levels as
// BuildLaplacian, and each new picture can be changed through SetLevel before the next call. Null
// when the coarsest level has a side below 2.
CDIBPtr ImagePyramid::PushCoarserLevel(ImagingProgress progress, void* user, double start, double end)
{
    if (m_levels.empty())
        return {};
    const double mid = start + (end - start) * 0.5;
    PyramidLevel next;
    if (!PyramidReduce(m_levels.back(), next, progress, user, start, mid))
        return {};
    m_levels.push_back(std::move(next));
    const int count = GetCount();
    if (!PyramidExpandCombine(m_levels[count - 1], m_levels[count - 2], false, Bias(), progress, user, mid, end)) {
        m_levels.pop_back();
        return {};
    }
    return GetLevel(count - 1);
}

// Hands out a copy at the picture's depth, so changes reach the pyramid only through SetLevel.
CDIBPtr ImagePyramid::GetLevel(int i) const
{
    if (i < 0 || i >= GetCount())
        return {};
    const PyramidLevel& level = m_levels[i];
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr dib = factory->GetDIB(level.width, level.height, m_bits, m_bits == 8 ? 256 : 0, nullptr, nullptr,
                                  m_bits == 16, 0);
    if (!dib.IsValid())
        return {};
    WriteLevel(level, dib, m_bits);
    return dib;
}

// Size and depth must match the level exactly, otherwise nothing is written and 0 is returned.
// Putting back a copy from GetLevel also puts back its cut-off values: a sample of -5 returns as
// 0.
int ImagePyramid::SetLevel(int i, const CDIBPtr& dib)
{
    if (i < 0 || i >= GetCount() || !dib.IsValid() || dib->GetBitCount() != m_bits)
        return 0;
    PyramidLevel& level = m_levels[i];
    if (dib->GetWidth() != level.width || dib->GetHeight() != level.height)
        return 0;
    for (int y = 0; y < level.height; ++y) {
        const BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < level.width; ++x)
            level.At(x, y) = m_bits == 8 ? row[x] : reinterpret_cast<const WORD*>(row)[x];
    }
    return 1;
}
