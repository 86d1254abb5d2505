/*
 * Builds a grey cloud texture by summing octaves of smoothed lattice noise and turning each sum
 * into a density byte. RenderClouds fills in a CPerlinNoise2D and must call Init before Noise,
 * because Init builds the frequencies, amplitudes and lattices that the noise methods index
 * without checks. Noise then goes through InterpolatedNoise and SmoothedNoise for each octave.
 * After Init the object is only read, which lets the row threads share it without locks. Run takes
 * only the size and format from the input.
 */
#include "imaging/filters/blur/CClouds.h"

#include "core/DebugPrint.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <omp.h>

using namespace orquil::imaging;

namespace {

// Beyond this many octaves the first frequency would have to be tiny: the squares grow past 15 long
// before, so the cap only bounds a setting read from outside.
constexpr int kMaxOctaves = 64;
// The lattice of a baseFrequency near 0 would need an unbounded margin.
constexpr double kMaxBorder = 4096.0;
// Smaller pictures cost less than waking the thread team.
constexpr int kSmallPicture = 65536;

} // namespace

// Starts by clearing the tables, so it can be called again after the settings change. It may lower
// octaves, and Noise relies on the lowered count matching the table lengths.
int CPerlinNoise2D::Init()
{
    amplitudes.clear();
    frequencies.clear();
    grids.clear();
    if (octaves > kMaxOctaves)
        octaves = kMaxOctaves;
    if (octaves < 0)
        octaves = 0;
    for (int i = 0; i < octaves; ++i) {
        // Frequencies grow with the square of the octave number. A baseFrequency of 1 gives 1, 4
        // and 9; the next, 16, is over the limit, so octaves becomes 3.
        const float f = static_cast<float>((i + 1) * (i + 1)) * baseFrequency;
        if (f > 15.0f || !(f == f)) {
            octaves = i;
            break;
        }
        frequencies.push_back(f);
    }
    float amplitude = persistence;
    for (int i = 0; i < octaves; ++i) {
        // Octave i weighs persistence to the power i + 1: 0.5 gives 0.5, 0.25, 0.125.
        amplitudes.push_back(amplitude);
        amplitude *= persistence;
    }
    DebugPrintf(u"%d Frequencies\n", octaves);
    for (int i = 0; i < octaves; ++i)
        DebugPrintf(u"Frequency=%f, Amplitude=%f\n", static_cast<double>(frequencies[i]),
                    static_cast<double>(amplitudes[i]));
    DebugPrintf(u"\n");

    if (width <= 0 || height <= 0)
        return 0;
    // Without a positive frequency no scaled point lies inside the image: no lattice is ever read.
    if (octaves == 0 || !(baseFrequency > 0.0f))
        return 1;
    // A baseFrequency of 0.25 gives 2 + 4 = 6 and one above 1 gives 2. The minimum of 2 is needed:
    // interpolation plus smoothing reads up to index width + border + 1, which must stay below
    // width + 2 * border.
    const double margin = 2.0 - std::trunc(-1.0 / static_cast<double>(baseFrequency));
    if (!(margin <= kMaxBorder))
        return 0;
    border = static_cast<int>(margin);
    gridWidth = width + 2 * border;
    gridHeight = height + 2 * border;
    // Multiplied in 64 bits so that an oversized lattice is refused here instead of wrapping in
    // gridSize.
    const std::int64_t cells = static_cast<std::int64_t>(gridWidth) * gridHeight;
    if (cells > 0x7FFFFFFF)
        return 0;
    gridSize = static_cast<int>(cells);
    try {
        for (int o = 0; o < octaves; ++o) {
            // The allocation stays outside the parallel loop, since an exception must not leave an
            // OpenMP region; here the catch below can take it.
            grids.emplace_back(static_cast<std::size_t>(gridSize));
            std::vector<float>& grid = grids.back();
#pragma omp parallel for schedule(static) if (gridSize > kSmallPicture)
            for (int i = 0; i < gridHeight; ++i)
                for (int j = 0; j < gridWidth; ++j)
                    grid[static_cast<std::size_t>(i) * gridWidth + j] = IntegerNoise(j, i, o);
        }
    } catch (const std::bad_alloc&) {
        grids.clear();
        return 0;
    }
    return 1;
}

// A hash of the lattice position, from -1 to 1, so equal positions give equal values in every run.
// The octave is ignored: all lattices hold the same numbers, and octaves differ only in frequency
// and amplitude. Unsigned arithmetic keeps the wrapping defined. Position (57, 0) hashes like (0,
// 1), so each row repeats the one before it shifted by 57 cells.
float CPerlinNoise2D::IntegerNoise(int ix, int iy, int) const
{
    std::uint32_t n = static_cast<std::uint32_t>(ix) + 57u * static_cast<std::uint32_t>(iy);
    n ^= n << 13;
    const std::uint32_t v = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<float>(1.0 - static_cast<double>(v) / 1073741824.0);
}

// Takes lattice indices with the border already added, and needs a neighbour on every side. The
// weights, 1/4 for the centre, 4 times 1/8 and 4 times 1/16, add up to 1, so the range of the
// noise is kept.
float CPerlinNoise2D::SmoothedNoise(int ix, int iy, int octave) const
{
    const float* g = grids[static_cast<std::size_t>(octave)].data();
    const auto at = [&](int x, int y) { return g[static_cast<std::size_t>(y) * gridWidth + x]; };
    const float corners = at(ix - 1, iy - 1) + at(ix + 1, iy - 1) + at(ix - 1, iy + 1) + at(ix + 1, iy + 1);
    const float sides = at(ix - 1, iy) + at(ix + 1, iy) + at(ix, iy - 1) + at(ix, iy + 1);
    return at(ix, iy) * 0.25f + sides * 0.125f + corners * 0.0625f;
}

float CPerlinNoise2D::InterpolatedNoise(float x, float y, int octave) const
{
    constexpr float kPi = 3.1415927410125732f;
    // Truncation equals rounding down only because Noise passes positive coordinates.
    const int tx = static_cast<int>(x), ty = static_cast<int>(y);
    const int ix = tx + border, iy = ty + border;
    const float s1 = SmoothedNoise(ix, iy, octave), s2 = SmoothedNoise(ix + 1, iy, octave);
    const float s3 = SmoothedNoise(ix, iy + 1, octave), s4 = SmoothedNoise(ix + 1, iy + 1, octave);
    // Cosine easing flattens the blend near lattice points, so cell edges don't show as creases: a
    // fraction of 0.5 stays 0.5, but 0.25 becomes about 0.146.
    const float fx = (1.0f - std::cos((x - static_cast<float>(tx)) * kPi)) * 0.5f;
    const float fy = (1.0f - std::cos((y - static_cast<float>(ty)) * kPi)) * 0.5f;
    return (s1 * (1.0f - fx) + s2 * fx) * (1.0f - fy) + (s3 * (1.0f - fx) + s4 * fx) * fy;
}

float CPerlinNoise2D::Noise(float x, float y) const
{
    float sum = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        const float f = frequencies[o];
        const float fx = f * x, fy = f * y;
        // This keeps the lattice reads in bounds. Column 0 and row 0 scale to 0 and so get no
        // noise, and an octave of frequency 4 in a picture 800 wide contributes only where x is
        // below 200.
        if (fx > 0.0f && fx < static_cast<float>(width) && fy > 0.0f && fy < static_cast<float>(height))
            sum += amplitudes[o] * InterpolatedNoise(fx, fy, o);
    }
    return sum;
}

CClouds::CClouds() = default;
CClouds::~CClouds() = default;

int RenderClouds(const CDIBPtr& output, const CCloudParams& params)
{
    if (!output || output->GetBitCount() != 24)
        return 0;
    const int width = output->GetWidth(), height = output->GetHeight();
    CPerlinNoise2D noise;
    noise.octaves = params.octaves;
    noise.baseFrequency = static_cast<float>(params.frequency);
    noise.persistence = static_cast<float>(params.persistence);
    noise.width = width;
    noise.height = height;
    if (!noise.Init())
        return 0;
    // Uses the requested octave count, not the one Init may have lowered. Persistence 0.5 with 3
    // octaves gives 1 + 0.5 + 0.25 = 1.75.
    double normaliser = 1.0;
    for (int i = 1; i < params.octaves && i < kMaxOctaves; ++i)
        normaliser += params.persistence / i;
    // A normaliser of 0 (a persistence that cancels the sum) would divide by zero: treat as 1.
    if (normaliser == 0.0 || !std::isfinite(normaliser))
        normaliser = 1.0;

    std::atomic<int> go{1};
    const bool large = static_cast<long long>(width) * height > kSmallPicture;
#pragma omp parallel for schedule(static) if (large)
    for (int i = 0; i < height; ++i) {
        // An OpenMP loop cannot be left early, so after a cancel the remaining rows are skipped
        // one by one.
        if (!go.load(std::memory_order_relaxed))
            continue;
        BYTE* row = output->GetScanLine(i);
        for (int j = 0; j < width; ++j) {
            const double n = noise.Noise(static_cast<float>(j), static_cast<float>(i));
            // With n = 0 this is -127. A cover of 100 then leaves c = 27, and a sharpness of 0.95
            // gives a density of 191.
            const double v = std::trunc((normaliser * 0.5 + n) * -255.0 / normaliser);
            double c = -static_cast<double>(params.cover) - v;
            // Noise that does not exceed the cover gives c = 0, and the power of 1 then makes the
            // pixel black. NaN ends up here too.
            if (!(c >= 0.0))
                c = 0.0;
            const double density = std::trunc(255.0 - std::pow(params.sharpness, c) * 255.0);
            // The low byte of the integer density, as the texture always took it.
            const std::int64_t whole =
                std::isfinite(density) && std::fabs(density) < 9.0e18 ? static_cast<std::int64_t>(density) : 0;
            const BYTE level = static_cast<BYTE>(whole & 0xFF);
            row[3 * j] = row[3 * j + 1] = row[3 * j + 2] = level;
        }
        // Only thread 0 calls back, so the callback is never entered by two threads at once. With
        // the static schedule it reports just the first share of the rows when a team runs.
        if (omp_get_thread_num() == 0 && params.progress && params.progress(params.progressUser, i, height) == 0)
            go.store(0, std::memory_order_relaxed);
    }
    return go.load() ? 1 : 0;
}

CDIBPtr CClouds::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CCloudParams*>(&params);
    if (!input || !block || input->GetBitCount() != 24)
        return output;
    output = NewOutputLike(input);
    // A cancelled or refused render drops the partly filled buffer.
    if (output && !RenderClouds(output, *block))
        output = CDIBPtr();
    return output;
}
