// The rendered-image tune worker and the tables it reads.

#include "imaging/develop/tune/RenderedTunePixelWorker.h"

#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/NumericHelpers.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/develop/tune/TuneMaskRows.h"
#include "imaging/filters/adjust/CIEObserverTable.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns the pixels of a display-encoded image, grey or colour, into their tuned values, row by row
// over several OpenMP threads. TuneRenderedPixels first has Fits reject a job whose sizes or
// tables do not hold, then gives each thread its own RenderedRow with its own histogram blocks, so
// counting needs no lock; the job, its tables and its cancel flag are shared. For each visited
// pixel Row reads the channels, sends them through the fixed chain of steps in Pixel, applies the
// user curve, counts and writes. The remaining functions compute the tables and factors, which
// must be in the job before the run starts.
int Rint(double v)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The value must fit an int, since the cast is undefined beyond it.
    return static_cast<int>(std::nearbyint(v));
}

int Clamp(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

// Settings that are not numbers act as 0; huge ones are held where the tables end anyway.
double Bounded(double v, double limit)
{
    // An infinity is not finite either and gives 0, not the limit.
    return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0;
}

// Mixes e with a logarithmic curve that meets it at both ends, so 0 stays 0 and 1 stays 1 while
// the tones between get darker. With d = 1, e = 0.5 gives 0.5 + 0.3 x (0.148 - 0.5), about 0.394.
double Highlight(double e, double d)
{
    return e + 0.3 * d * (std::log((0.01 - 1.0) * e + 1.0) / std::log(0.01) - e);
}

struct Layout {
    int bytes = 0;
    int channels = 0;
    bool sixteen = false;
};

Layout LayoutOf(int bits)
{
    switch (bits) {
    case 8: return {1, 1, false};
    case 24: return {3, 3, false};
    case 16: return {2, 1, true};
    // The fourth 16-bit word of a pixel belongs to its 8 bytes but is no channel: Read and Write
    // pass over it.
    case 64: return {8, 3, true};
    // Zero bytes marks an unsupported depth. Fits has to refuse it, because Read and Write treat
    // each depth they do not list as 64-bit.
    default: return {};
    }
}

// Channels in the order red, green, blue (grey: one).
void Read(const BYTE* p, int bits, int* v)
{
    switch (bits) {
    case 8: v[0] = p[0]; break;
    // 24-bit pixels are stored blue first, 64-bit ones red first with the low byte leading.
    case 24: v[0] = p[2], v[1] = p[1], v[2] = p[0]; break;
    case 16: v[0] = p[0] | (p[1] << 8); break;
    default:
        for (int c = 0; c < 3; ++c)
            v[c] = p[2 * c] | (p[2 * c + 1] << 8);
    }
}

// The inverse of Read. The casts keep only the low bits, so a level must already lie in 0 to max:
// 256 would be stored as 0 in an 8-bit channel.
void Write(BYTE* p, int bits, const int* v)
{
    switch (bits) {
    case 8: p[0] = static_cast<BYTE>(v[0]); break;
    case 24: p[2] = static_cast<BYTE>(v[0]), p[1] = static_cast<BYTE>(v[1]), p[0] = static_cast<BYTE>(v[2]); break;
    case 16: p[0] = static_cast<BYTE>(v[0]), p[1] = static_cast<BYTE>(v[0] >> 8); break;
    default:
        for (int c = 0; c < 3; ++c)
            p[2 * c] = static_cast<BYTE>(v[c]), p[2 * c + 1] = static_cast<BYTE>(v[c] >> 8);
    }
}

// One worker per thread: it holds the mask rows of the row being visited, so two threads cannot
// share one.
class RenderedRow {
public:
    RenderedRow(RenderedTunePassJob& job, TuneHistogramBlock* a, TuneHistogramBlock* b)
        : j(job), m_histA(a), m_histB(b), m_layout(LayoutOf(job.source->GetBitCount())),
          m_max(m_layout.sixteen ? 65535 : 255), m_shift(m_layout.sixteen ? 8 : 0)
    {
    }
    long long Row(int row);

private:
    void Count(TuneHistogramBlock* h, const int* v) const
    {
        if (!h)
            return;
        const int r = v[0], g = m_layout.channels == 3 ? v[1] : v[0], b = m_layout.channels == 3 ? v[2] : v[0];
        // The weights add up to 1024, so the shift by 10 divides by their sum and 512 rounds. A
        // grey level comes out unchanged, and 65535 x 1024 still fits an int.
        const int luma = (306 * r + 601 * g + 117 * b + 512) >> 10;
        (*h)[Clamp(r >> m_shift, 0, 255)]++;
        (*h)[256 + Clamp(g >> m_shift, 0, 255)]++;
        (*h)[512 + Clamp(b >> m_shift, 0, 255)]++;
        (*h)[768 + Clamp(luma >> m_shift, 0, 255)]++;
    }
    void Pixel(int* v, int column, int xm, const BYTE* mapA, const BYTE* mapB);

    RenderedTunePassJob& j;
    TuneHistogramBlock* m_histA;
    TuneHistogramBlock* m_histB;
    // Must stay declared before m_max and m_shift: members are initialised in declaration order
    // and those two are computed from it.
    Layout m_layout;
    int m_max;
    int m_shift;
    // Refilled by FrameRow for each row that is visited; a sum taken from it holds for that row
    // alone.
    tune::LocalMaskRows m_masks;
};

void RenderedRow::Pixel(int* v, int column, int xm, const BYTE* mapA, const BYTE* mapB)
{
    const int max = m_max, n = m_layout.channels;
    const bool local = j.anyLocal[kLocalExposure] || j.anyLocal[kLocalFill] || j.anyLocal[kLocalContrast] ||
                       j.anyLocal[kLocalSaturation];
    // Exposure.
    if (j.anyLocal[kLocalExposure] && j.localExposureTable) {
        double total = Bounded(j.exposure + (local ? m_masks.Sum(j, kLocalExposure, xm) : 0.0), 100.0);
        // -5 stops is the first column of the table. The upper end needs no limit here, because
        // columns from 255 on read the last entry.
        if (total < -5.0)
            total = -5.0;
        // A column is 0.0390625 stops wide: a total of 0 falls on column 128, and +1 on 153.6,
        // which mixes columns 153 and 154 with a fraction of 0.6.
        const double b = (total + 5.0) / 0.0390625;
        const int k = static_cast<int>(b);
        const double frac = b - k;
        for (int c = 0; c < n; ++c) {
            // The table has 256 level rows, so a 16-bit value picks its row by the high byte and
            // the result is scaled back by 256 below.
            const int level = m_layout.sixteen ? v[c] >> 8 : v[c];
            const std::uint16_t* row = j.localExposureTable + level * 256;
            const double e = k < 255 ? row[k] + (row[k + 1] - row[k]) * frac : row[255];
            v[c] = static_cast<int>(m_layout.sixteen ? e * 256 : e);
        }
    } else if (!j.exposureTable.empty()) {
        for (int c = 0; c < n; ++c)
            v[c] = j.exposureTable[Clamp(v[c], 0, max)];
    }
    // Lighting.
    if (j.lighting && mapA && mapB && j.lightFloat && j.lightBlend) {
        const int widthA = j.lightingMapA->GetWidth(), widthB = j.lightingMapB->GetWidth();
        const int m = mapB[Clamp(column + j.lightingOffsetX, 0, widthB - 1)];
        // Map B picks the row of the lighting table and map A the blend weight. Columns beyond a
        // map reuse its edge.
        const double k = j.lightBlend[mapA[Clamp(column + j.lightingOffsetX, 0, widthA - 1)]];
        for (int c = 0; c < n; ++c) {
            const int at = m_layout.sixteen ? std::min(std::max(v[c], 0), max) >> 8 : std::min(std::max(v[c], 0), 255);
            const double t = j.lightFloat[m * 256 + at];
            // In 16 bits the table entry is a gain on the level, in 8 bits it is the new level
            // itself. A weight k of 0 leads to max in both. The sum may pass max by rounding
            // (255.5 becomes 256), which the clamp after this block takes back.
            v[c] = m_layout.sixteen ? Rint(v[c] * k * t + (1.0 - k) * max + 0.5) : Rint(k * t + (1.0 - k) * max + 0.5);
        }
    }
    for (int c = 0; c < n; ++c)
        v[c] = Clamp(v[c], 0, max);
    // Levels, contrast and fill.
    if (j.anyLocal[kLocalContrast] || j.anyLocal[kLocalFill]) {
        const double fill = Bounded(j.fillAmount + m_masks.Sum(j, kLocalFill, xm), 100.0);
        double t = Bounded(j.contrastAmount + m_masks.Sum(j, kLocalContrast, xm), 1000.0);
        // Positive contrast counts double: +50 becomes 1.0, -50 becomes -0.5.
        t *= t > 0.0 ? 0.02 : 0.01;
        // Local amounts differ from pixel to pixel, so the function behind the table is evaluated
        // directly, levels included, and levelsTable is not used as well.
        for (int c = 0; c < n; ++c)
            v[c] = LevelsContrastFill(v[c], max, j.whitePoint, j.blackPoint, t, fill * fill);
    } else if (!j.levelsTable.empty()) {
        for (int c = 0; c < n; ++c)
            v[c] = j.levelsTable[Clamp(v[c], 0, max)];
    }
    // The steps below mix or compare channels, so a grey pixel is finished here.
    if (n < 3)
        return;
    // White balance.
    if (!j.whiteBalanceWeights.empty()) {
        // Looked up once, before the loop changes the channels, so that all three share the weight
        // of the original luma.
        const int w = j.whiteBalanceWeights[Clamp((306 * v[0] + 601 * v[1] + 117 * v[2] + 512) >> 10, 0, max)];
        // Weights are fractions of 16384, which the shift by 14 divides out. Level 100 with full
        // weight and a factor of 1.2 gives 1966080 >> 14 = 120; with weight 0 it stays 100.
        for (int c = 0; c < 3; ++c)
            v[c] = Clamp((Rint(v[c] * static_cast<double>(w) * j.whiteBalance[c]) + v[c] * (16384 - w)) >> 14, 0, max);
    }
    // Colour, cross process and split tone.
    if (j.colourProcessing && j.colourProcessor) {
        const CAdvancedColorProcessor& cp = *j.colourProcessor;
        if (j.anyLocal[kLocalSaturation]) {
            const double sum = m_masks.Sum(j, kLocalSaturation, xm);
            // Rounds halves away from zero before the cast truncates: 2.5 gives 3 and -2.5 gives
            // -3.
            const int a = static_cast<int>(sum < 0 ? sum - 0.5 : sum + 0.5);
            if (cp.mode != 0)
                cp.ApplyTwoTables(v[0], v[1], v[2], a);
            else
                cp.ApplyHSL(v[0], v[1], v[2], a + cp.saturation);
        } else if (cp.mode != 0) {
            cp.ApplyOneTable(v[0], v[1], v[2]);
        } else {
            cp.ApplyHSL(v[0], v[1], v[2], cp.saturation);
        }
        // The cross-process tables are indexed by these values without a further check.
        for (int c = 0; c < 3; ++c)
            v[c] = Clamp(v[c], 0, max);
    }
    if (j.crossProcess) {
        const double s = j.crossProcessStrength;
        int t[3];
        bool have = true;
        if (m_layout.sixteen && j.crossProcessTable)
            t[0] = j.crossProcessTable[v[0]].red, t[1] = j.crossProcessTable[v[1]].green,
            t[2] = j.crossProcessTable[v[2]].blue;
        else if (!m_layout.sixteen && j.crossProcessTable8)
            t[0] = j.crossProcessTable8[v[0]].red, t[1] = j.crossProcessTable8[v[1]].green,
            t[2] = j.crossProcessTable8[v[2]].blue;
        else
            have = false;
        if (have)
            for (int c = 0; c < 3; ++c)
                v[c] = Clamp(Rint(t[c] * s + v[c] * (1.0 - s)), 0, max);
    }
    // The index below runs up to max, so a shorter balance table switches the step off. The shadow
    // and highlight tables are read at the same index and must reach as far.
    if (j.splitTone && static_cast<int>(j.splitBalance.size()) > max) {
        // The index is the mean of the largest and smallest channel: 200, 100 and 50 give 250 /
        // 510 x 255 = 125.
        const int i =
            Clamp(Rint((std::max({v[0], v[1], v[2]}) + std::min({v[0], v[1], v[2]})) / (2.0 * max) * max), 0, max);
        const double bal = j.splitBalance[i], ks = j.splitShadowWeight, kh = j.splitHighlightWeight;
        for (int c = 0; c < 3; ++c) {
            const double out = bal * (j.splitShadow[i][c] * ks + v[c] * (1.0 - ks)) +
                               (1.0 - bal) * (j.splitHighlight[i][c] * kh + v[c] * (1.0 - kh));
            v[c] = Clamp(Rint(out), 0, max);
        }
    }
}

long long RenderedRow::Row(int row)
{
    tune::RowFrame f;
    if (!tune::FrameRow(j, row, m_masks, 3, 1, f))
        return 0;
    const RECT& pr = j.processRect;
    const RECT& orc = j.outputRect;
    const int d = f.reduction;
    const int bits = j.source->GetBitCount();

    long long samples = 0;
    for (int col = pr.left; col < pr.right; ++col) {
        const bool inOutput = f.inOutputRows && col >= orc.left && col < orc.right;
        // A sampled pixel may lie outside the output rectangle: it is then tuned and counted but
        // not written.
        const bool samplePixel = f.sampledRow && col % d == 0;
        if (!inOutput && !samplePixel)
            continue;
        const int xm = f.local || f.overlayRow ? tune::MaskColumn(j, col) : 0;
        // Outside the active brush the output keeps what it held, and the pixel is not counted.
        if (f.brushRow && tune::MaskByte(f.brushRow, f.brushWidth, xm) == 0)
            continue;
        int v[3] = {0, 0, 0};
        Read(f.source + static_cast<std::size_t>(col - f.sourceColumnOffset) * m_layout.bytes, bits, v);
        Pixel(v, col, xm, f.mapA, f.mapB);
        if (samplePixel) {
            // This histogram shows the levels before the user curve, the second one those after
            // it. The second is filled here only when the row has no reduced copy.
            Count(m_histA, v);
            samples += 3;
        }
        if (j.toneCurve && j.userCurve[0])
            for (int c = 0; c < m_layout.channels; ++c)
                v[c] = j.userCurve[c][Clamp(v[c], 0, m_max)];
        if (samplePixel && !f.reducedRow)
            Count(m_histB, v);
        // Columns are divided by the reduction factor, and the last ones may fall beyond a copy
        // that was rounded down.
        if (samplePixel && f.reducedRow && col / d < f.reducedWidth) {
            BYTE* at = f.reducedRow + static_cast<std::size_t>(col / d) * f.reducedBytes;
            if (f.reducedBytes == 3 && m_layout.channels == 3)
                at[0] = static_cast<BYTE>(v[2] >> m_shift), at[1] = static_cast<BYTE>(v[1] >> m_shift),
                at[2] = static_cast<BYTE>(v[0] >> m_shift);
            else if (f.reducedBytes == 3)
                at[0] = at[1] = at[2] = static_cast<BYTE>(v[0] >> m_shift);
            else
                at[0] = static_cast<BYTE>(v[0] >> m_shift);
        }
        if (!inOutput)
            continue;
        // Comes after the counting and the reduced copy, so the tint reaches the output pixels
        // alone.
        if (m_layout.channels == 3 && j.clipping && !j.effectsFollow)
            TintClippedPixel(v[0], v[1], v[2], m_max, 0, m_max);
        BYTE* o = f.output + static_cast<std::size_t>(col) * m_layout.bytes;
        Write(o, bits, v);
        if (m_layout.channels == 3 && f.overlayRow) {
            const BYTE m = tune::MaskByte(f.overlayRow, f.overlayWidth, xm);
            if (m != 0) {
                if (m_layout.sixteen) {
                    WORD pixel[4];
                    std::memcpy(pixel, o, sizeof pixel);
                    // 38550 is 150 x 257, the same share of 65535 as the 150 of 255 in the 8-bit
                    // branch.
                    BlendPixelByMode16(pixel, j.overlayColour16.data(), static_cast<int>(m / 255.0 * 38550), 0);
                    std::memcpy(o, pixel, sizeof pixel);
                } else {
                    const BYTE colour[3] = {static_cast<BYTE>(j.overlayColour8[0]),
                                            static_cast<BYTE>(j.overlayColour8[1]),
                                            static_cast<BYTE>(j.overlayColour8[2])};
                    BlendPixelByMode(o, colour, static_cast<int>(m / 255.0 * 150), 0);
                }
            }
        }
    }
    return samples;
}

bool Fits(const RenderedTunePassJob& job)
{
    if (!job.source.IsValid() || !job.output.IsValid())
        return false;
    const int bits = job.source->GetBitCount();
    if (LayoutOf(bits).bytes == 0 || job.output->GetBitCount() != bits)
        return false;
    const int max = LayoutOf(bits).sixteen ? 65535 : 255;
    const RECT& r = job.processRect;
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || r.right > job.output->GetWidth() ||
        r.bottom > job.output->GetHeight())
        return false;
    // The source either covers the output's coordinates or only the rectangle: for rows 100 to 200
    // it needs 200 rows in the first case and 100 in the second.
    const int sourceRows = job.sourceRowsMatchOutput ? r.bottom : r.bottom - r.top;
    const int sourceColumns = job.sourceRowsMatchOutput ? r.right : r.right - r.left;
    if (sourceRows > job.source->GetHeight() || sourceColumns > job.source->GetWidth())
        return false;
    // The mask coordinates are divided by this scale. The finite test also catches a value that is
    // not a number, which passes the comparison.
    if (job.maskScale <= 0.0 || !std::isfinite(job.maskScale))
        return false;
    // An empty table is accepted, as it means the step is skipped; one in use needs max + 1
    // entries because levels index it directly.
    auto short_ = [max](const auto& table) { return !table.empty() && static_cast<int>(table.size()) <= max; };
    if (short_(job.exposureTable) || short_(job.levelsTable) || short_(job.whiteBalanceWeights))
        return false;
    return true;
}

} // namespace

// Near black this is almost a plain multiplication by g, while bright results are compressed. A
// gain of 1 returns x; x = 1 with gain 2 gives about 1.10, so results can pass 1 and have to be
// limited later.
double DevelopSoftGain(double x, double g)
{
    return std::cbrt(std::log(1.0 + g * g * g * (std::pow(500.0, x * x * x) - 1.0)) / std::log(500.0));
}

// The output must hold 65536 entries. Each level fills its own run of 256, so the threads never
// write to the same place.
void BuildExposureTable(double highlight, const RGBQUAD* palette, int paletteCount, std::uint16_t* out)
{
#pragma omp parallel for schedule(static)
    for (int i = 0; i < 256; ++i) {
        const int level = palette && i < paletteCount ? palette[i].rgbGreen : i;
        for (int j = 0; j < 256; ++j) {
            // Column 128 gives exactly 1, which lets the test below leave out the gain and its
            // rounding errors.
            const double a = std::exp2(-5.0 + 0.0390625 * j);
            double e = level / 256.0;
            if (highlight > 0.0)
                e = Highlight(e, highlight);
            if (a != 1.0)
                e = DevelopSoftGain(e, a);
            const double v = e * 256 + 0.5;
            // The negated comparison also turns a result that is not a number into 0.
            out[i * 256 + j] = static_cast<std::uint16_t>(!(v >= 0.0) ? 0 : v >= 65535.0 ? 65535 : static_cast<int>(v));
        }
    }
}

int RenderedExposureLevel(int v, int max, double highlight, double multiplier)
{
    double h = static_cast<double>(v) / max;
    if (highlight > 0.0)
        h = Highlight(h, highlight);
    if (multiplier != 1.0)
        h = DevelopSoftGain(h, multiplier);
    if (!(h >= 0.0))
        return 0;
    // Limited only so that the cast is defined, not to max: level 255 with multiplier 2 gives 281.
    // Pixel clamps after the lookup.
    return h * max + 0.5 >= 1073741824.0 ? 1073741824 : static_cast<int>(h * max + 0.5);
}

int LevelsContrastFill(int v, int max, double white, double black, double t, double f)
{
    const double mid = max * 0.5;
    double x = static_cast<double>(v) / max;
    // Equal points would divide by zero, so they leave the level as it is.
    if (white != black)
        x = (x - black) / (white - black);
    // Moves x towards an S-curve of the incoming level v by the share t. Without levels, 0.75 of
    // max goes to 0.854 at t = 1; a negative t moves away from the curve and flattens the tones.
    if (t != 0.0)
        x = std::clamp(x + ((std::sin((v - mid) * M_PI / max) + 1.0) * 0.5 - x) * t, 0.0, 1.0);
    if (f != 0.0) {
        // The logarithm keeps 0 and 1 in place and lifts what lies between: x = 0.5 with f = 1
        // gives ln 11 / ln 21, about 0.79.
        const double h = 20.0 * f + 1.0;
        // A level below the black point has no logarithm: it stays black.
        x = x > 0.0 ? std::log((h - 1.0) * x + 1.0) / std::log(h) : x;
    }
    // A curve that leaves 0..1 (or the numbers) ends at its limits.
    if (!(x >= 0.0))
        return 0;
    return x >= 1.0 ? max : std::clamp(static_cast<int>(x * max + 0.5), 0, max);
}

std::array<double, 3> GetWhiteBalanceFactors(const CDevelopParams& s)
{
    const auto& wb = s.WhiteBalance;
    if (!wb.Active || wb.AsShot || (wb.Temperature == 0 && wb.Tint == 0))
        return {1.0, 1.0, 1.0};
    static const CIEObserverTable observer;
    const COLORREF c = observer.TemperatureToColor(wb.Temperature);
    const int cr = c & 0xFF, cg = (c >> 8) & 0xFF, cb = (c >> 16) & 0xFF;
    const RGBTRIPLE n = ColorShiftToSwatch(wb.Tint);
    int lc = (306 * cr + 601 * cg + 117 * cb) >> 10;
    int ln = (306 * n.rgbtRed + 601 * n.rgbtGreen + 117 * n.rgbtBlue) >> 10;
    // A luma of 0 would be a divisor below.
    lc = lc == 0 ? 1 : lc;
    ln = ln == 0 ? 1 : ln;
    const double ch[3] = {static_cast<double>(cr), static_cast<double>(cg), static_cast<double>(cb)};
    const double nh[3] = {static_cast<double>(n.rgbtRed), static_cast<double>(n.rgbtGreen),
                          static_cast<double>(n.rgbtBlue)};
    std::array<double, 3> m{};
    for (int k = 0; k < 3; ++k) {
        // The channel-to-luma ratios describe a colour cast, and the factor is its reciprocal, so
        // it cancels the cast. A combined ratio of 1.25 gives 0.8 at strength 100 and 1 / 1.125 at
        // strength 50.
        const double denominator = (ch[k] / lc * nh[k] / ln - 1.0) * wb.Strength * 0.01 + 1.0;
        m[k] = denominator > 0.0 ? 1.0 / denominator : 1.0;
    }
    return m;
}

std::vector<int> BuildWhiteBalanceWeights(int max)
{
    std::vector<int> w(static_cast<std::size_t>(max) + 1);
    // The balance fades out towards white: half of max still has 16320 of 16384, max itself has 0.
    for (int i = 0; i <= max; ++i)
        w[i] = static_cast<int>(std::nearbyint((1.0 - std::pow(static_cast<double>(i) / max, 8)) * 16384));
    return w;
}

long long TuneRenderedPixels(RenderedTunePassJob& job)
{
    if (!Fits(job))
        return -1;
    const int threads = omp_get_max_threads();
    // Blocks are only added, never cleared, so counts already in the job are carried on.
    if (static_cast<int>(job.histogramA.size()) < threads)
        job.histogramA.resize(threads, TuneHistogramBlock{});
    const bool withB = !job.histogramB.empty();
    if (withB && static_cast<int>(job.histogramB.size()) < threads)
        job.histogramB.resize(threads, TuneHistogramBlock{});
    const int top = job.processRect.top, bottom = job.processRect.bottom;
    const int rectHeight = bottom - top;
    long long samples = 0;
    const auto report = [&](int done) {
        const float percent = static_cast<float>(
            (static_cast<double>(done) / rectHeight * (job.progressEnd - job.progressStart) + job.progressStart) *
            100.0);
        // The callback answers 0 to stop the run.
        if (job.progress(job.progressUser, static_cast<int>(std::nearbyint(percent)), 100) == 0)
            job.cancel.store(1);
    };
    // Read and written by the calling thread alone.
    bool asked = false;
#pragma omp parallel reduction(+ : samples)
    {
        const int thread = omp_get_thread_num();
        RenderedRow worker(job, &job.histogramA[thread], withB ? &job.histogramB[thread] : nullptr);
        // Rows in small chunks, handed out as threads come free: a core taken by other work holds
        // up only its chunk. Each row stands alone and the histograms only count.
#pragma omp for schedule(dynamic, 16)
        for (int row = top; row < bottom; ++row) {
            // An OpenMP loop cannot be left early, so after a cancel the remaining rows are passed
            // over. The sum returned then covers only the rows that were done.
            if (job.cancel.load(std::memory_order_relaxed))
                continue;
            samples += worker.Row(row);
            const int done = job.rowsDone.fetch_add(1) + 1;
            if (thread == 0 && job.progress) {
                asked = true;
                report(done);
            }
        }
    }
    // A small picture may be done before the calling thread took a row: it still hears of it.
    if (!asked && job.progress && rectHeight > 0 && !job.cancel.load())
        report(job.rowsDone.load());
    return samples;
}
