/*
 * Remaps the tones of a bitmap through lookup tables, and derives black points, white points and
 * exposure from histograms. The two apply functions check the bitmaps and settings, build a table
 * over the possible input levels, and hand a per-row lambda to MapRowsInChunks, which runs it on a
 * thread team and reports progress between chunks. The clip-point functions turn a percentage into
 * a pixel count and walk the bins from either end until that count is exceeded. No state survives
 * a call. The public functions that return int give 0 on unusable input, failure or cancel, and
 * write their result pointers only on success.
 */
#include "imaging/Levels.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/RGBHistogram.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// trunc(t + 0.5) clamped to 0 .. max; NaN and values beyond 32 bits count as negative.
int ToLevel(double t, int max)
{
    // Halves go up: 12.5 becomes 13, while -0.7 becomes -0.2 and truncates to 0.
    const double v = t + 0.5;
    // The test is negated so that NaN, which fails both comparisons, also takes this branch.
    // Casting NaN or an out-of-range double to int would be undefined behaviour.
    if (!(v >= -2147483648.0 && v < 2147483648.0))
        return 0;
    return std::clamp(static_cast<int>(std::trunc(v)), 0, max);
}

// The row mappers walk both bitmaps with the input's width and bit count, so a smaller or
// shallower output would be written past the end of its rows. Validity is tested first because the
// remaining terms dereference the pointers.
bool SameGeometry(const CDIBPtr& a, const CDIBPtr& b)
{
    return a.IsValid() && b.IsValid() && a->GetBitCount() == b->GetBitCount() && a->GetWidth() == b->GetWidth() &&
           a->GetHeight() == b->GetHeight();
}

// Calls the callback each time the whole percentage of rows done grows; false on a cancel.
bool ReportRow(ImagingProgress progress, void* user, int row, int height)
{
    if (!progress || height <= 0)
        return true;
    // With 1000 rows, rows 0 to 8 stay at 0 percent and row 9 gives 10 * 100 / 1000 = 1, the first
    // call. With 3 rows the calls carry 33, 66 and 100. The 64-bit product keeps tall images from
    // overflowing.
    const int now = static_cast<int>((static_cast<std::int64_t>(row) + 1) * 100 / height);
    const int before = static_cast<int>(static_cast<std::int64_t>(row) * 100 / height);
    return now <= before || progress(user, now, 100) != 0;
}

// Returns one output level per input level or palette index. The order of the steps matters, since
// each works on the result of the last: negative fill light, black and white stretch, contrast and
// brightness, exposure, gamma, positive fill light. Only the final ToLevel clamps, so values
// between steps may lie outside 0 to max. The caller must ensure that black is below white, or the
// stretch divides by zero.
std::vector<int> BuildLevelsTable(const LevelsSettings& s, int entries, int max, const RGBQUAD* palette)
{
    const double cm = max;
    const double fill = s.fillLight;
    // e sets how strongly the fill curves bend. At zero fill it is 1 and L becomes log(1) = 0,
    // which is harmless because both steps that divide by L are then skipped.
    const double e = fill > 0 ? 20 * fill * fill + 1 : (fill == 0 ? 1.0 : 0.01);
    const double L = std::log(e) - std::log(1.0);
    // Contrast 50 gives k = 1, which replaces the level entirely by the S-curve; 0 leaves the
    // level alone. Brightness is a percentage of the full range, so 10 adds 25.5 levels to a table
    // with max 255.
    const double half = cm * 0.5, k = s.contrast * 0.02, bright = s.brightness * cm * 0.01;
    const double m = std::pow(2.0, s.exposure), ig = 1.0 / s.gamma;
    std::vector<int> table(static_cast<std::size_t>(entries));
    // A 16-bit table is 65536 entries of powers, logarithms and sines: for a picture of a few
    // million samples it costs more than the mapping, so its entries are shared over a few threads.
    const int team = entries > 4096 ? std::clamp(omp_get_max_threads(), 1, 4) : 1;
#pragma omp parallel for schedule(dynamic, 2048) num_threads(team) if (team > 1)
    // Each iteration writes only its own entry and otherwise reads shared constants, so the
    // threads need no locking.
    for (int i = 0; i < entries; ++i) {
        // With a palette, the green byte alone supplies the level of the entry.
        const double g = palette ? palette[i].rgbGreen : i;
        double x = g / cm;
        // Blends towards a logarithmic curve that keeps 0 and 1 fixed and darkens what lies
        // between. With fill -1 the weight is 0.3: x = 0.5 has a curve value of about 0.148 and
        // ends near 0.394.
        if (fill < 0)
            x = x + ((std::log((e - 1) * x + 1) - std::log(1.0)) / L - x) * (fill * -0.3);
        // Black 50 and white 200 with max 255 take level 125 to 75 * 255 / 150 = 127.5. Levels
        // below the black point go negative here and levels above the white point exceed max.
        double t = (x * cm - s.black) * cm / (s.white - s.black);
        // The S-curve follows the index, not the palette's level.
        t = t + ((std::sin((i - half) * kPi / cm) + 1) * half - t) * k + bright;
        // This is the curve of ExposureCurve written out, with 0.002004008016032064 standing for 1
        // / 499. Zero exposure gives m = 1 exactly and skips the cost of the powers and
        // logarithms.
        if (m != 1)
            t = cm *
                std::pow(
                    std::log((std::pow(500.0, std::pow(t / cm, 3)) - 1) * 0.002004008016032064 * m * m * m * 499 + 1) /
                        std::log(500.0),
                    0.3333333333333333);
        // Below the black point t is negative, and a negative base with a fractional exponent
        // gives NaN, which ToLevel turns into level 0.
        if (ig != 1)
            t = cm * std::pow(t / cm, ig);
        // Lifts the dark and middle tones while keeping 0 and max in place. Fill 1 gives e = 21,
        // so half of the range moves to log(11) / log(21), about 0.79 of it.
        if (fill > 0)
            t = cm * (std::log((t / cm) * (e - 1) + 1) - std::log(1.0)) / L;
        table[static_cast<std::size_t>(i)] = ToLevel(t, max);
    }
    return table;
}

// Clip warnings: red where a channel was pushed to the maximum, else green where one was pushed to 0.
template <typename Sample> void WarnClipped(Sample* out, const int in[3], const int got[3], int red, int blue, int max)
{
    // Compares levels before and after mapping, so a channel that was already at max or at 0 in
    // the source raises no warning. The arrays run red, green, blue, whereas red and blue are
    // positions in the output pixel; green is position 1 in both layouts.
    bool high = false, low = false;
    for (int c = 0; c < 3; ++c) {
        high = high || (got[c] == max && in[c] != max);
        low = low || (got[c] == 0 && in[c] != 0);
    }
    if (!high && !low)
        return;
    // The high warning wins when a pixel has both kinds of clipping. Pixels with neither have
    // returned above and keep their mapped colour.
    out[red] = static_cast<Sample>(high ? max : 0);
    out[1] = static_cast<Sample>(high ? 0 : max);
    out[blue] = 0;
}

// Adds up bins from one end until the total exceeds count, then returns the neighbouring level
// further in. With bins 5, 3, 10 from the bottom and count 6, the totals are 5 and 8, so the walk
// stops at level 1 and returns 2. The bins array must hold at least one level.
int ChannelIndexBins(const std::int32_t* bins, int levels, std::int64_t count, bool fromTop)
{
    std::int64_t total = 0;
    int level = fromTop ? levels - 1 : 0;
    for (;;) {
        total += bins[level];
        if (total > count)
            break;
        // Ends the walk on the last level when the total never exceeds count, as with empty bins,
        // before an index outside the array is read.
        if (fromTop ? level == 0 : level == levels - 1)
            break;
        level += fromTop ? -1 : 1;
    }
    // A clip count above every pixel would leave the level range; keep the point inside it.
    return std::clamp(fromTop ? level - 1 : level + 1, 0, levels - 1);
}

// Rounds to the nearest pixel: 0.5 percent of 1000 by 667 pixels is 3335. The absolute values are
// needed because a top-down bitmap has a negative biHeight, and the product is formed in double to
// avoid int overflow.
std::int64_t ClipCount(double percent, const BITMAPINFOHEADER* header)
{
    const double pixels = static_cast<double>(std::abs(header->biWidth)) * std::abs(header->biHeight);
    return static_cast<std::int64_t>(percent * 0.01 * pixels + 0.5);
}

// Guards the raw pointers taken from the vectors afterwards: the bin walk reads up to index levels
// - 1 without a bounds check, so the vector sizes are tested as well as the declared bin count.
bool HasBins(const Histogram& histogram, int levels, bool colours, bool luminance)
{
    const auto size = static_cast<std::size_t>(levels);
    if (histogram.GetBins() < levels)
        return false;
    if (luminance && histogram.luminance.size() < size)
        return false;
    return !colours ||
           (histogram.red.size() >= size && histogram.green.size() >= size && histogram.blue.size() >= size);
}

// Maps the rows on a team of threads sized by the picture (a small one is mapped before a whole team
// would have started), a hundredth of it at a time when progress is followed; 0 when a row could not
// be mapped or the progress stopped the work.
template <typename MapRow>
int MapRowsInChunks(int reportHeight, int width, int height, const MapRow& mapRow, const std::atomic<bool>& missingRow,
                    ImagingProgress progress, void* user)
{
    // With progress, 1000 rows run in chunks of 10, so a cancel takes effect after at most one
    // chunk. The lower bound of 1 keeps the loop step above zero for images of fewer than 100
    // rows.
    const int chunk = progress ? std::max(1, height / 100) : std::max(height, 1);
    const int team =
        orquil::imaging::TeamForSamples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int first = 0; first < height; first += chunk) {
        const int end = std::min(height, first + chunk);
#pragma omp parallel for schedule(static) num_threads(team)
        for (int row = first; row < end; ++row)
            mapRow(row);
        // The parallel loop has finished by now, so the flag covers all rows of the chunk. Rows
        // mapped before a failure or cancel remain in the output.
        if (missingRow)
            return 0;
        for (int row = first; row < end; ++row)
            if (!ReportRow(progress, user, row, reportHeight))
                return 0;
    }
    return 1;
}

} // namespace

int ApplyLevelsToDIB(const CDIBPtr& input, const CDIBPtr& output, const LevelsSettings& settings,
                     ImagingProgress progress, void* user, int clipWarning)
{
    if (!SameGeometry(input, output))
        return 0;
    const CDIB& in = *input;
    CDIB& out = *output;
    const int bits = in.GetBitCount();
    // Equal black and white points would make the table's stretch divide by zero, so they are
    // refused before any table is built.
    if ((bits != 8 && bits != 24 && bits != 64) || settings.black >= settings.white)
        return 0;
    const int max = bits == 64 ? 65535 : 255;
    const int width = in.GetWidth(), height = in.GetHeight();
    std::vector<int> table;
    if (bits == 8) {
        const int entries = std::min(in.GetNumColors() > 0 ? in.GetNumColors() : 256, 256);
        if (!in.GetPalette())
            return 0;
        table = BuildLevelsTable(settings, entries, max, in.GetPalette());
        // The mapped bytes are levels rather than palette indexes, so the output palette becomes a
        // grey ramp in which index i shows level i.
        if (RGBQUAD* ramp = out.GetPalette()) {
            const int room = std::min(out.GetNumColors(), 256);
            for (int i = 0; i < room; ++i)
                ramp[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        }
    } else {
        table = BuildLevelsTable(settings, max + 1, max, nullptr);
    }
    const double fill = settings.fillLight;
    // Saturation factor that goes with the fill light: 1.4 for fill 1, 1.2 for fill -1, and
    // exactly 1 for fill 0, which skips the colour step.
    const double sf = fill >= 0 ? 1 + 0.4 * fill : 1 - 0.2 * fill;
    // The weights 79, 156 and 21 add up to 256, so together they supply 1 - sf of a weighted
    // brightness in 1/256 units. Adding that to each channel times sf spreads the colours while a
    // grey pixel stays almost unchanged.
    const int wr = static_cast<int>((1 - sf) * 79), wg = static_cast<int>((1 - sf) * 156),
              wb = static_cast<int>((1 - sf) * 21);
    const int lastIndex = static_cast<int>(table.size()) - 1;

    // 64-bit rows without fill light or warnings read a table of words: half the cache of ints.
    const bool plain64 = bits == 64 && sf == 1 && !clipWarning;
    std::vector<WORD> words;
    // Narrowing to WORD loses nothing, because ToLevel has clamped the entries to 0 to 65535.
    if (plain64)
        words.assign(table.begin(), table.end());

    // Rows run in parallel between progress reports, which stay in row order on this thread.
    std::atomic<bool> missingRow{false};
    // Runs on several threads at once. It reads the shared tables, writes only its own output row,
    // and reports a missing row through the atomic flag because it cannot leave the parallel loop
    // early.
    const auto mapRow = [&](int row) {
        const BYTE* from = in.GetScanLine(row);
        BYTE* to = out.GetScanLine(row);
        if (!from || !to) {
            missingRow = true;
            return;
        }
        if (plain64) {
            // Without fill light or warnings each channel is its own lookup; the alpha word stays.
            const WORD* source = reinterpret_cast<const WORD*>(from);
            WORD* result = reinterpret_cast<WORD*>(to);
            for (int x = 0; x < width; ++x) {
                const WORD* p = source + 4 * static_cast<std::size_t>(x);
                WORD* o = result + 4 * static_cast<std::size_t>(x);
                o[0] = words[p[0]];
                o[1] = words[p[1]];
                o[2] = words[p[2]];
            }
        } else if (bits == 8) {
            // Indexes past the colour table take its last entry.
            for (int x = 0; x < width; ++x)
                to[x] = static_cast<BYTE>(table[static_cast<std::size_t>(std::min<int>(from[x], lastIndex))]);
        } else {
            for (int x = 0; x < width; ++x) {
                int v[3], got[3]; // red, green, blue
                if (bits == 24) {
                    const BYTE* p = from + 3 * static_cast<std::size_t>(x);
                    v[0] = p[2];
                    v[1] = p[1];
                    v[2] = p[0];
                } else {
                    WORD w[3];
                    std::memcpy(w, from + 8 * static_cast<std::size_t>(x), sizeof w);
                    v[0] = w[0];
                    v[1] = w[1];
                    v[2] = w[2];
                }
                const int V[3] = {table[v[0]], table[v[1]], table[v[2]]};
                if (sf == 1) {
                    std::copy(V, V + 3, got);
                } else {
                    // Example for 24 bits with fill 1 and mapped levels 200, 100, 100: the weights
                    // are -31, -62 and -8, so d = (-800 - 6200 - 6200 + 127) >> 8 = -52. Red
                    // becomes 280 - 52 = 228, green and blue 140 - 52 = 88. The 64-bit form scales
                    // the weights by another 256 and shifts by 16 instead, with 64-bit products to
                    // hold the larger values.
                    const std::int64_t d =
                        bits == 24
                            ? (static_cast<std::int64_t>(wb) * V[2] + wg * V[1] + wr * V[0] + 127) >> 8
                            : (static_cast<std::int64_t>(wr * 256) * V[0] + static_cast<std::int64_t>(wg * 256) * V[1] +
                               static_cast<std::int64_t>(wb * 256) * V[2] + 32767) >>
                                  16;
                    for (int c = 0; c < 3; ++c)
                        got[c] = ToLevel(V[c] * sf + static_cast<double>(d), max);
                }
                if (bits == 24) {
                    BYTE* p = to + 3 * static_cast<std::size_t>(x);
                    p[2] = static_cast<BYTE>(got[0]);
                    p[1] = static_cast<BYTE>(got[1]);
                    p[0] = static_cast<BYTE>(got[2]);
                    if (clipWarning)
                        WarnClipped(p, v, got, 2, 0, max);
                } else {
                    WORD w[3] = {static_cast<WORD>(got[0]), static_cast<WORD>(got[1]), static_cast<WORD>(got[2])};
                    if (clipWarning)
                        WarnClipped(w, v, got, 0, 2, max);
                    // Only three words are written, so the output's fourth word keeps the value it
                    // already had.
                    std::memcpy(to + 8 * static_cast<std::size_t>(x), w, sizeof w);
                }
            }
        }
    };
    return MapRowsInChunks(std::abs(in.GetHeader()->biHeight), width, height, mapRow, missingRow, progress, user);
}

// Gives each colour channel its own table of stretch and gamma; the other settings are not read.
// Palette images are refused, as one index cannot be mapped separately by channel. Unlike
// ApplyLevelsToDIB, the 64-bit path also copies the fourth word from input to output.
int ApplyChannelLevelsToDIB(const CDIBPtr& input, const CDIBPtr& output, const LevelsSettings& red,
                            const LevelsSettings& green, const LevelsSettings& blue, ImagingProgress progress,
                            void* user, int clipWarning)
{
    if (!SameGeometry(input, output))
        return 0;
    const CDIB& in = *input;
    CDIB& out = *output;
    const int bits = in.GetBitCount();
    if (bits != 24 && bits != 64)
        return 0;
    const LevelsSettings* sets[3] = {&red, &green, &blue};
    for (const LevelsSettings* s : sets)
        if (s->black >= s->white)
            return 0;
    const int max = bits == 64 ? 65535 : 255;
    const double cm = max;
    std::vector<int> tables[3];
    for (int c = 0; c < 3; ++c) {
        const LevelsSettings& s = *sets[c];
        tables[c].resize(static_cast<std::size_t>(max) + 1);
        // With black 0, white 255 and gamma 2, level 64 becomes sqrt(64 / 255) * 255 = 127.75 and
        // is stored as 128. Below the black point the base of the power is negative, and a
        // fractional exponent then yields NaN, stored as 0.
        for (int i = 0; i <= max; ++i)
            tables[c][static_cast<std::size_t>(i)] =
                ToLevel(std::pow((i - s.black) * cm / (s.white - s.black) * (1 / cm), 1 / s.gamma) * cm, max);
    }
    const int width = in.GetWidth(), height = in.GetHeight();
    // Rows run in parallel between progress reports, which stay in row order on this thread.
    std::atomic<bool> missingRow{false};
    const auto mapRow = [&](int row) {
        const BYTE* from = in.GetScanLine(row);
        BYTE* to = out.GetScanLine(row);
        if (!from || !to) {
            missingRow = true;
            return;
        }
        for (int x = 0; x < width; ++x) {
            int v[3];
            WORD fourth = 0;
            if (bits == 24) {
                const BYTE* p = from + 3 * static_cast<std::size_t>(x);
                v[0] = p[2];
                v[1] = p[1];
                v[2] = p[0];
            } else {
                WORD w[4];
                std::memcpy(w, from + 8 * static_cast<std::size_t>(x), sizeof w);
                v[0] = w[0];
                v[1] = w[1];
                v[2] = w[2];
                fourth = w[3];
            }
            int got[3] = {tables[0][v[0]], tables[1][v[1]], tables[2][v[2]]};
            if (clipWarning) {
                // The warning here compares source levels with the channel's own points, not with
                // the mapped result. A level equal to a point is not flagged: with a red white
                // point of 240, 240 passes and 241 turns the pixel red. The white test comes first
                // and so takes precedence.
                if (v[0] > red.white || v[1] > green.white || v[2] > blue.white) {
                    got[0] = max;
                    got[1] = got[2] = 0;
                } else if (v[0] < red.black || v[1] < green.black || v[2] < blue.black) {
                    got[1] = max;
                    got[0] = got[2] = 0;
                }
            }
            if (bits == 24) {
                BYTE* p = to + 3 * static_cast<std::size_t>(x);
                p[2] = static_cast<BYTE>(got[0]);
                p[1] = static_cast<BYTE>(got[1]);
                p[0] = static_cast<BYTE>(got[2]);
            } else {
                const WORD w[4] = {static_cast<WORD>(got[0]), static_cast<WORD>(got[1]), static_cast<WORD>(got[2]),
                                   fourth};
                std::memcpy(to + 8 * static_cast<std::size_t>(x), w, sizeof w);
            }
        }
    };
    return MapRowsInChunks(std::abs(in.GetHeader()->biHeight), width, height, mapRow, missingRow, progress, user);
}

// Null bins skip a channel and a null result pointer skips that one value; whatever is skipped
// keeps its old content. The counts are pixel numbers, as ClipCount produces them, not
// percentages.
void FindHistogramClipPoints(const std::int32_t* red, const std::int32_t* green, const std::int32_t* blue, int levels,
                             std::int64_t darkCount, std::int64_t lightCount, int* redBlack, int* redWhite,
                             int* greenBlack, int* greenWhite, int* blueBlack, int* blueWhite)
{
    if (levels < 1)
        return;
    const std::int32_t* bins[3] = {red, green, blue};
    int* blacks[3] = {redBlack, greenBlack, blueBlack};
    int* whites[3] = {redWhite, greenWhite, blueWhite};
    for (int c = 0; c < 3; ++c) {
        if (!bins[c])
            continue;
        if (blacks[c])
            *blacks[c] = ChannelIndexBins(bins[c], levels, darkCount, false);
        if (whites[c])
            *whites[c] = ChannelIndexBins(bins[c], levels, lightCount, true);
    }
}

// Works from a finished histogram, so no pixels are read; the image supplies only the bit depth
// and the size for the pixel counts. The colour bins must be present too, although only the
// luminance bins are walked.
int FindLevelsClipPoints(const CDIBPtr& image, int* black, int* white, const Histogram& histogram, double darkPercent,
                         double lightPercent, ImagingProgress progress, void* user)
{
    if (!image.IsValid() || !black || !white)
        return 0;
    const int bits = image->GetBitCount();
    if (bits != 8 && bits != 24 && bits != 64)
        return 0;
    const int levels = bits == 64 ? 65536 : 256;
    if (!HasBins(histogram, levels, true, true))
        return 0;
    // A single notification that work has begun. Its return value is ignored, so the callback
    // cannot cancel here.
    if (progress)
        progress(user, 0, 1);
    const BITMAPINFOHEADER* header = image->GetHeader();
    const std::int32_t* bins = histogram.luminance.data();
    *black = ChannelIndexBins(bins, levels, ClipCount(darkPercent, header), false);
    *white = ChannelIndexBins(bins, levels, ClipCount(lightPercent, header), true);
    return 1;
}

// Needs only the header, not an image. The individual result pointers may be null, since
// FindHistogramClipPoints skips those.
int FindChannelClipPoints(const BITMAPINFOHEADER* header, int* redBlack, int* redWhite, int* greenBlack,
                          int* greenWhite, int* blueBlack, int* blueWhite, const Histogram& histogram,
                          double darkPercent, double lightPercent, ImagingProgress progress, void* user)
{
    if (!header)
        return 0;
    const int bits = header->biBitCount;
    if (bits != 8 && bits != 24 && bits != 64)
        return 0;
    const int levels = bits == 64 ? 65536 : 256;
    if (!HasBins(histogram, levels, true, true))
        return 0;
    if (progress)
        progress(user, 0, 1);
    FindHistogramClipPoints(histogram.red.data(), histogram.green.data(), histogram.blue.data(), levels,
                            ClipCount(darkPercent, header), ClipCount(lightPercent, header), redBlack, redWhite,
                            greenBlack, greenWhite, blueBlack, blueWhite);
    return 1;
}

int ComputeLevelsClipPoints(const CDIBPtr& image, int* black, int* white, double darkPercent, double lightPercent,
                            ImagingProgress progress, void* user)
{
    // 64-bit images are refused because the bins below cover 256 levels.
    if (!image.IsValid() || !black || !white || (image->GetBitCount() != 8 && image->GetBitCount() != 24))
        return 0;
    std::vector<std::int32_t> bins(256);
    if (!ComputeIndexHistogram(image, bins.data(), progress, user))
        return 0;
    const BITMAPINFOHEADER* header = image->GetHeader();
    *black = ChannelIndexBins(bins.data(), 256, ClipCount(darkPercent, header), false);
    *white = ChannelIndexBins(bins.data(), 256, ClipCount(lightPercent, header), true);
    return 1;
}

// Counts the pixels itself, then shares the bin walk with FindChannelClipPoints. If the histogram
// fails or is cancelled, the result pointers stay untouched.
int ComputeChannelClipPoints(const CDIBPtr& image, int* redBlack, int* redWhite, int* greenBlack, int* greenWhite,
                             int* blueBlack, int* blueWhite, double darkPercent, double lightPercent,
                             ImagingProgress progress, void* user)
{
    if (!image.IsValid() || (image->GetBitCount() != 8 && image->GetBitCount() != 24))
        return 0;
    std::vector<std::int32_t> red(256), green(256), blue(256);
    if (!ComputeHistograms(image, red.data(), green.data(), blue.data(), nullptr, progress, user))
        return 0;
    const BITMAPINFOHEADER* header = image->GetHeader();
    FindHistogramClipPoints(red.data(), green.data(), blue.data(), 256, ClipCount(darkPercent, header),
                            ClipCount(lightPercent, header), redBlack, redWhite, greenBlack, greenWhite, blueBlack,
                            blueWhite);
    return 1;
}

double ExposureCurveGeneral(double x, double multiplier, double base, double power)
{
    const double a = std::pow(base, std::pow(x, power));
    return std::pow(std::log((a - 1) / (base - 1) * std::pow(multiplier, power) * (base - 1) + 1) / std::log(base),
                    1 / power);
}

// BuildLevelsTable has the same base and power written into its own formula, so changing them here
// does not change the table.
double ExposureCurve(double x, double multiplier)
{
    return ExposureCurveGeneral(x, multiplier, 500, 3);
}

// Finds the brightest level that still has more than clipPercent of the samples above it, and
// returns in stops how far that level lies below full white in linear light. Both result pointers
// may be null; status receives 0 on success and is not written on failure.
int ComputeAutoExposure(const CDIBPtr& image, double* stops, std::int32_t* status, double clipPercent,
                        ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!image.IsValid() || !factory)
        return 0;
    const CDIBPtr copy = factory->CopyDIB(image);
    if (!copy.IsValid())
        return 0;
    RGBHistogram histogram;
    if (!histogram.Compute(copy, progress, user))
        return 0;
    const int levels = copy->Is16BitPerChannel() ? 65536 : 256;
    if (histogram.GetBinCount() < levels)
        return 0;
    const bool grey = copy->IsGreyscale();
    std::vector<double> cdf(static_cast<std::size_t>(levels));
    double total = 0;
    for (int i = 0; i < levels; ++i) {
        // Colour images count three samples per pixel, so the percentage refers to channel
        // samples. The cast on the first term makes the whole sum run in double, where adding
        // three bins cannot overflow.
        total += grey ? histogram.Luminance()[i]
                      : static_cast<double>(histogram.Red()[i]) + histogram.Green()[i] + histogram.Blue()[i];
        cdf[static_cast<std::size_t>(i)] = total;
    }
    if (total <= 0)
        return 0;
    const double d = clipPercent * 0.01;
    int level = levels - 1;
    // One minus the cumulative share is the part strictly above the level. With a clip of 1
    // percent, if 0.5 percent lies above level 128 and 2 percent above level 127, the scan stops
    // at 127.
    while (level >= 0 && !(d < 1 - cdf[static_cast<std::size_t>(level)] / total))
        --level;
    // Nothing above the percentile, or only black there: no exposure would bring it to white.
    if (level <= 0)
        return 0;
    double e = static_cast<double>(level) / levels;
    // Decodes the sRGB curve to linear light, the factors being 1 / 1.055 and 1 / 12.92. Level 127
    // of 256 is 0.496 encoded and about 0.21 linear, which gives log2(1 / 0.21), about 2.25 stops.
    e = e >= 0.04045 ? std::pow((e + 0.055) * 0.9478672985781991, 2.4) : e * 0.07739938080495357;
    const double result = std::log(1 / e) / std::log(2.0);
    if (!std::isfinite(result))
        return 0;
    if (stops)
        *stops = result;
    if (status)
        *status = 0;
    return 1;
}

namespace {

// Pixel count and channel sums of one brightness bin. The sums are 64-bit because 16-bit samples
// at full level would overflow 32 bits after 65537 pixels.
struct SumBin {
    std::uint64_t count = 0, red = 0, green = 0, blue = 0;
};

std::int64_t ShareOfPixels(double percent, std::int64_t pixels)
{
    const double v = percent * 0.01 * static_cast<double>(pixels) + 0.5;
    // Saturates at both ends, so the result is never negative and the later conversion to an
    // unsigned count cannot wrap to a huge number.
    return v >= 9.0e18 ? INT64_MAX : (v <= 0 ? 0 : static_cast<std::int64_t>(v));
}

// The bin must hold at least one pixel, since count is the divisor; the caller picks only occupied
// bins. Means are rounded to the nearest level, and null pointers are skipped.
void MeanColour(const SumBin& bin, int* red, int* green, int* blue)
{
    const auto mean = [&](std::uint64_t sum) {
        return static_cast<int>(static_cast<double>(sum) / static_cast<double>(bin.count) + 0.5);
    };
    if (red)
        *red = mean(bin.red);
    if (green)
        *green = mean(bin.green);
    if (blue)
        *blue = mean(bin.blue);
}

} // namespace

// Sorts pixels into bins by the sum of their channels, then takes the mean colour of one bin near
// the dark end and one near the light end. The buffer must hold abs(biHeight) rows, each padded to
// four bytes. Row direction does not matter, as only totals are kept.
int FindShadowHighlightColors(const BITMAPINFOHEADER* header, const BYTE* bits, int* darkRed, int* lightRed,
                              int* darkGreen, int* lightGreen, int* darkBlue, int* lightBlue, double darkPercent,
                              double lightPercent)
{
    if (!header || !bits)
        return 0;
    const int depth = header->biBitCount;
    if (depth != 8 && depth != 24 && depth != 64)
        return 0;
    const int width = std::abs(header->biWidth), height = std::abs(header->biHeight);
    // Rounds the row up to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes, and (120 +
    // 31) >> 3 = 18 is masked down to 16.
    const std::size_t stride = ((static_cast<std::size_t>(depth) * width + 31) >> 3) & ~std::size_t(3);
    // One bin for each possible channel sum: 3 * 65535 + 1 = 196606 and 3 * 255 + 1 = 766. An
    // 8-bit image uses its byte directly as the index and fills only the first 256.
    std::vector<SumBin> bins(depth == 64 ? 196606 : 766);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + y * stride;
        for (int x = 0; x < width; ++x) {
            unsigned r, g, b;
            std::size_t index;
            if (depth == 8) {
                r = g = b = row[x];
                index = r;
            } else if (depth == 24) {
                b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
                index = r + g + b;
            } else {
                WORD w[3];
                std::memcpy(w, row + 8 * static_cast<std::size_t>(x), sizeof w);
                r = w[0], g = w[1], b = w[2];
                index = r + g + b;
            }
            // Different hues can share a bin: (30, 0, 0) and (0, 30, 0) both have sum 30, and
            // their mean is (15, 15, 0).
            SumBin& bin = bins[index];
            ++bin.count;
            bin.red += r;
            bin.green += g;
            bin.blue += b;
        }
    }
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    const auto darkCount = static_cast<std::uint64_t>(ShareOfPixels(darkPercent, pixels));
    const auto lightCount = static_cast<std::uint64_t>(ShareOfPixels(lightPercent, pixels));
    const SumBin* dark = nullptr;
    std::uint64_t below = 0;
    for (const SumBin& bin : bins) {
        // Picks the first occupied bin with at least darkCount pixels below it. For counts 4, 7, 5
        // and darkCount 10, the pixels below are 0, 4 and 11, so the third bin is taken. A count
        // of 0 picks the darkest colour present.
        if (bin.count != 0 && below >= darkCount) {
            dark = &bin;
            break;
        }
        below += bin.count;
    }
    const SumBin* light = nullptr;
    std::uint64_t above = 0;
    // The same search from the bright end, with its own running count.
    for (auto it = bins.rbegin(); it != bins.rend(); ++it) {
        if (it->count != 0 && above >= lightCount) {
            light = &*it;
            break;
        }
        above += it->count;
    }
    // Happens for an image without pixels, or when a percentage is so high that no occupied bin
    // has enough pixels beyond it.
    if (!dark || !light)
        return 0;
    MeanColour(*dark, darkRed, darkGreen, darkBlue);
    MeanColour(*light, lightRed, lightGreen, lightBlue);
    return 1;
}
