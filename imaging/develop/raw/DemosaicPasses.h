#pragma once
// The passes of the demosaic over one 64-bit mosaic buffer (four 16-bit channels, each site holding
// its measured value in the channel of its colour index) and two colour-difference planes. Each pass
// is a plain row rule; the runner around it decides threading and progress. The filter's own path
// runs the passes over tiles of the image, a tile to a thread (RunPassSequenceInTiles); the
// two-strip path runs balance and undo as a team and the rest on the calling thread, and treats
// colour index 3 as a second green.

#include "imaging/Progress.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class CDIB;
class CFilterParams;

namespace demosaic {

/// Colour index of buffer row y, column x for the pattern descriptor (repeats every 8 rows, 2 columns).
inline int ColorIndex(std::uint32_t pattern, int y, int x)
{
    return static_cast<int>((pattern >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3u);
}

inline int Clamp16(int value)
{
    return value < 0 ? 0 : (value > 65535 ? 65535 : value);
}

/// The balance factors: m0..m3 scale, i0..i3 undo. mult3 takes no part in the maximum.
struct BalanceFactors {
    float scale[4]{1.0f, 1.0f, 1.0f, 1.0f};
    float inverse[4]{1.0f, 1.0f, 1.0f, 1.0f};
};
BalanceFactors ComputeBalanceFactors(const double multipliers[4]);

/// value * factor in single precision, rounded to nearest with ties to even, kept in 0..65535
/// (not a number counts as 0).
inline int ScaleSample(int value, float factor)
{
    const float scaled = static_cast<float>(value) * factor;
    // Adding 2^23 rounds a float below 2^23 to a whole number in the current rounding mode, as
    // nearbyint does, and leaves that number in the sum's low bits; a float's bits order as the
    // floats do above zero, and any sum below 2^23 has bits below its. So the range is kept on
    // whole numbers: no float comparison or conversion is left for the vectoriser to branch
    // around (it may trap), and the balance loops vectorise on every processor.
    constexpr float kWhole = 8388608.0f;
    constexpr int kWholeBits = std::bit_cast<int>(kWhole);
    const int bits = std::bit_cast<int>(scaled + kWhole);
    const int kept = std::min(std::max(bits, kWholeBits), kWholeBits + 65535) - kWholeBits;
    const bool notNumber = (bits & 0x7fffffff) > 0x7f800000;
    return notNumber ? 0 : kept;
}

/// The difference planes: D0 (green minus colour 0) and D2 (green minus colour 2) at y * W + x,
/// either two arrays (step 1) or one array of pairs (step 2, D2 right after D0).
struct DifferencePlanes {
    std::int32_t* d0 = nullptr;
    std::int32_t* d2 = nullptr;
    int step = 1;
};

/// One plane's values at image row y, column x; the plane's first site is image row top, column
/// left, and its rows are columns sites long.
struct PlaneView {
    std::int32_t* base = nullptr;
    int columns = 0;
    int step = 1;
    int top = 0;
    int left = 0;
    std::int32_t& operator()(int y, int x) const
    {
        return base[(static_cast<std::size_t>(y - top) * columns + (x - left)) * step];
    }
};

enum class PassVariant { Filter, TwoStrip };

/// Everything a pass works on. Rows and columns are the image's; the strip [first, end) lies inside
/// [0, height). The buffer may hold a tile of the image alone: rows[0] starts at image row top,
/// column left, and a pass computes only the sites whose neighbours the tile holds (all of them at
/// the image's own edges).
struct PassContext {
    std::vector<std::uint16_t*> rows;
    int top = 0;
    int left = 0;
    /// The buffer's width in sites (the image's width for a whole image).
    int columns = 0;
    int width = 0;
    int height = 0;
    std::uint32_t pattern = 0;
    DifferencePlanes planes;
    int first = 0;
    int end = 0;
    PassVariant variant = PassVariant::Filter;
    ImagingProgress progress = nullptr;
    void* progressUser = nullptr;
    double progressStart = 0.0;
    double progressEnd = 1.0;
    /// Two zeroed histograms per thread of the team for the 5 x 5 median (null: the pass makes its
    /// own); the pass leaves them zeroed.
    std::int32_t* medianCounts = nullptr;
    /// The passes run on the calling thread without progress (a tile of a run on the team).
    bool oneThread = false;
    /// Room for a row's intermediate values, 2 x columns for each of rowScratchThreads threads of
    /// the team (the calling thread's alone with oneThread); null: the passes go site by site.
    std::int32_t* rowScratch = nullptr;
    int rowScratchThreads = 0;

    /// One past the last image row the buffer holds.
    int Bottom() const { return top + static_cast<int>(rows.size()); }
    /// One past the last image column the buffer holds.
    int Right() const { return left + columns; }
    PlaneView Plane0() const { return {planes.d0, columns, planes.step, top, left}; }
    PlaneView Plane2() const { return {planes.d2, columns, planes.step, top, left}; }
    std::int32_t& D0(int y, int x) const { return Plane0()(y, x); }
    std::int32_t& D2(int y, int x) const { return Plane2()(y, x); }
    std::uint16_t* Pixel(int y, int x) const
    {
        return rows[static_cast<std::size_t>(y - top)] + 4 * static_cast<std::size_t>(x - left);
    }
    /// The buffer's row of image row y, from its first column (left).
    std::uint16_t* Row(int y) const { return rows[static_cast<std::size_t>(y - top)]; }
    int Index(int y, int x) const { return ColorIndex(pattern, y, x); }
    /// The measured value of a site: the channel of its own colour index.
    int Raw(int y, int x) const { return Pixel(y, x)[Index(y, x)]; }
    bool IsGreen(int index) const { return index == 1 || (index == 3 && variant == PassVariant::TwoStrip); }
};

/// Fills the context's rows, size and pattern from a 64-bit buffer; false when it is not one.
bool BindImage(PassContext& context, const CDIB& image, std::uint32_t pattern);
/// Copies the strip and progress of a parameter block, the strip kept inside the image.
void BindParams(PassContext& context, const CFilterParams& params);

/// Progress position of a pass, in image rows: the pass's offset and the sequence's total.
struct PassProgress {
    double offset = 0.0;
    double total = 1.0;
};

// Each pass returns true, or false once the progress call-back asked to stop.
bool ColorBalance(const PassContext& context, const float factors[4], PassProgress progress);
bool InterpolateGreen(const PassContext& context, PassProgress progress);
bool InterpolateInterpolateRedAtBlueBlueAtRed(const PassContext& context, PassProgress progress);
bool InterpolateRedAndBlueAtGreen(const PassContext& context, PassProgress progress);
bool EnhanceGreen(const PassContext& context, PassProgress progress);
/// The filter's median (3: multistage, 5: 5 x 5 by sliding histograms), planes unchanged; the
/// two-strip median (a x a window, written back in raster order), which Reconstruction follows.
bool Median(const PassContext& context, int size, PassProgress progress);
bool Reconstruction(const PassContext& context, PassProgress progress);
bool InterpolateBorder(const PassContext& context, int border, PassProgress progress);
/// ColorBalance with the inverse factors: channels 0..2 scaled back, channel 3 takes the old channel 1.
bool UndoColorBalance(const PassContext& context, const float inverse[4], PassProgress progress);

/// The whole sequence of passes for a quality (0 quick, 1 full with the 3 median, 2 with the 5
/// median); false for another quality or a cancel.
bool RunPassSequence(const PassContext& context, int quality, bool balance, const BalanceFactors& factors);

/// Sites a tile holds beyond the sites it gives back, on every side, at most: more than the
/// sequence's passes reach through one another at any quality.
inline constexpr int kTileHalo = 12;

/// The halo a quality's sequence needs: each pass leaves the two rows and columns at a tile's edge
/// alone and reads one or two sites into what the pass before it made, so the sites it makes
/// stay right from its own depth in, and the last pass's depth is the halo. The quick passes end
/// 4 deep; the full ones 8 deep with the 3 median, 9 with the 5 median.
inline constexpr int TileHalo(int quality)
{
    return quality == 0 ? 4 : (quality == 1 ? 8 : 9);
}

/// The sequence over a whole image bound by BindImage, in place, with the same pixels as
/// RunPassSequence over it. The image goes in stripes of stripeRows rows, each cut into tiles that
/// the team takes in turn; a tile is copied out with its halo, demosaiced on one thread on planes of
/// its size and given back, straight into the image once the tiles that read its sites raw have
/// copied them, or else through its stripe's results once the stripe is done. So the run holds at
/// most two stripes' results and a tile per thread, never a copy or planes of the whole picture.
/// A strip of the image, or an image of no more than one tile, runs as a whole on planes of its
/// size. False for another quality, no memory, or a cancel (the image then partly demosaiced). A
/// size of 0 takes the run's own: tiles that fill the team evenly, or larger ones on one thread,
/// where fewer halo sites are demosaiced twice.
bool RunPassSequenceInTiles(const PassContext& image, int quality, bool balance, const BalanceFactors& factors,
                            int stripeRows = 0, int tileColumns = 0);

} // namespace demosaic
