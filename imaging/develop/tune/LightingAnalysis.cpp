// The lighting analysis: per-thread 512 x 256 counters summed at the end, then the light curve.

#include "imaging/develop/tune/LightingAnalysis.h"

#include "imaging/CDIB.h"
#include "imaging/develop/tune/DevelopRenderTables.h"
#include "imaging/develop/tune/RenderedTunePixelWorker.h"
#include "imaging/filters/adjust/CLCELightCurve.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

namespace {

// Requires one byte per image pixel at equal size, because the counting loop uses each map byte
// directly as a row number 0..255 at the image's own x and y.
bool MapFits(const CDIBPtr& map, const CDIBPtr& image)
{
    return map.IsValid() && map->GetBitCount() == 8 && map->GetWidth() == image->GetWidth() &&
           map->GetHeight() == image->GetHeight();
}

using Block = std::vector<std::uint32_t>; // 512 rows of 256: max channel, then channel

// Levels of the three channels at x of a row of a rendered image.
struct RenderedLevels {
    int bits;
    int max;
    std::vector<int> lut[3];
    const RGBQUAD* palette;
    int paletteCount;

    // Leaves levels 0..255 in red, green, blue order for 24-bit rows, which store blue first,
    // hence the 2 - c. The tables are indexed at full sample depth, and 16-bit results are then
    // cut to their high byte, so 32896 gives 128.
    void At(const BYTE* row, int x, int* ch) const
    {
        switch (bits) {
        case 24:
            for (int c = 0; c < 3; ++c)
                ch[c] = lut[c][row[3 * x + 2 - c]];
            return;
        case 64:
            for (int c = 0; c < 3; ++c)
                ch[c] = lut[c][row[8 * x + 2 * c] | (row[8 * x + 2 * c + 1] << 8)] >> 8;
            return;
        case 16: {
            const int v = row[2 * x] | (row[2 * x + 1] << 8);
            for (int c = 0; c < 3; ++c)
                ch[c] = lut[c][v] >> 8;
            return;
        }
        default: {
            int v = row[x];
            // Only the palette's green is read, so all three channels start from one level; an
            // index past the palette stays as it is.
            if (palette && v < paletteCount)
                v = palette[v].rgbGreen;
            for (int c = 0; c < 3; ++c)
                ch[c] = lut[c][v];
        }
        }
    }
};

} // namespace

// Counts outside 2..9 fall back to 5, which also keeps the divisor in SetUpLightCurve from being
// zero.
int ToneEQPointCount(int stored)
{
    return stored >= 2 && stored <= 9 ? stored : 5;
}

// Returns 1 when the counters are ready and 0 when the input is refused. A set done flag returns
// at once without looking at the image, the settings or the curve, so it must be cleared before
// new input can count.
int AnalyzeLighting(LightingAnalysis& a, const CDIBPtr& image, const CDIBPtr& mapA, const CDIBPtr& mapB,
                    const CDevelopParams& s, bool raw, const DevelopRenderTables* tables,
                    const RenderTableInputs* inputs, CLCELightCurve* curve)
{
    if (a.done)
        return 1;
    if (!image.IsValid() || !MapFits(mapA, image) || !MapFits(mapB, image))
        return 0;
    const int bits = image->GetBitCount();
    if (raw && (bits != 64 || !tables || !inputs || tables->exposureLut[0].size() < 65536))
        return 0;
    if (!raw && bits != 8 && bits != 16 && bits != 24 && bits != 64)
        return 0;

    RenderedLevels levels{bits, bits == 16 || bits == 64 ? 65535 : 255, {}, nullptr, 0};
    dng_matrix matrix;
    int clip = 0;
    if (raw) {
        matrix = tables->cameraToWorking;
        // Zeroing the fourth column of the local copy keeps the unused fourth sample out of the
        // sums; the shared tables stay unchanged.
        if (inputs->channels == 3 && matrix.Cols() == 4)
            for (int r = 0; r < 3; ++r)
                matrix(r, 3) = 0.0;
        // The white level moves with exposure, so every channel is capped at the same level before
        // the matrix mixes them. With white level 65535, baseline factor 1 and exposure -1, clip
        // is 32767.
        const double e = (s.Exposure.Active ? std::exp2(s.Exposure.Exposure) : 1.0) *
                         DevelopRenderTables::BaselineFactor(s, *inputs);
        clip = static_cast<int>(DevelopRenderTables::WhiteLevel(s, *inputs) * e);
    } else {
        const auto wb = GetWhiteBalanceFactors(s);
        const double m = s.Exposure.Active ? std::exp2(s.Exposure.Exposure) : 1.0;
        for (int c = 0; c < 3; ++c) {
            levels.lut[c].resize(static_cast<std::size_t>(levels.max) + 1);
            for (int u = 0; u <= levels.max; ++u) {
                double x = static_cast<double>(u) / levels.max;
                if (m != 1.0)
                    x = DevelopSoftGain(x, m);
                // Gain and white balance are baked in per channel, so the pixel loop only looks
                // values up. At max 255 without gain, a factor of 1.5 takes 128 to 192, and 200 to
                // 300, clamped to 255.
                levels.lut[c][u] = std::clamp(static_cast<int>(levels.max * x * wb[c] + 0.5), 0, levels.max);
            }
        }
        if (bits == 8 && image->GetNumColors() > 0) {
            levels.palette = image->GetPalette();
            levels.paletteCount = image->GetNumColors();
        }
    }

    // The merge at the end adds to these counters, so they must start at zero.
    std::fill(a.maxChannel.begin(), a.maxChannel.end(), 0u);
    std::fill(a.channel.begin(), a.channel.end(), 0u);
    const int threads = omp_get_max_threads();
    // Each thread counts into its own block, which spares the pixel loop any locking.
    std::vector<Block> blocks(static_cast<std::size_t>(threads), Block(512 * 256, 0u));
    const int w = image->GetWidth(), h = image->GetHeight();
    const bool oneChannel = raw && inputs->channels == 1;
    const bool encode = raw && !tables->workingEncodeLut.empty() && !s.BrightnessContrastCurves.UseLegacyCameraCurve;
    const bool curves = raw && !tables->curveLut[0].empty();

#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        Block& block = blocks[omp_get_thread_num()];
        const BYTE* row = image->GetScanLine(y);
        const BYTE* fa = mapA->GetScanLine(y);
        const BYTE* kb = mapB->GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            int ch[3];
            if (!raw) {
                levels.At(row, x, ch);
            } else {
                const auto* px = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
                if (oneChannel) {
                    // Single-channel raw takes the high byte of the first sample and bypasses
                    // exposure, matrix, encoding and curves.
                    ch[0] = ch[1] = ch[2] = px[0] >> 8;
                } else {
                    double v[4];
                    for (int c = 0; c < 4; ++c)
                        v[c] = std::min(clip, static_cast<int>(tables->exposureLut[c][px[c]]));
                    for (int r = 0; r < 3; ++r) {
                        double sum = 0.0;
                        for (std::uint32_t c = 0; c < matrix.Cols() && c < 4; ++c)
                            sum += matrix(r, c) * v[c];
                        // Matrix sums can fall below 0 or above 65535, and the result indexes the
                        // tables that follow, so it is rounded and clamped first. Encoding comes
                        // before the curve, and the cut to 8 bits comes last.
                        int o = std::clamp(static_cast<int>(std::nearbyint(sum)), 0, 65535);
                        if (encode)
                            o = std::clamp(tables->workingEncodeLut[o], 0, 65535);
                        if (curves)
                            o = tables->curveLut[r][o];
                        ch[r] = o >> 8;
                    }
                }
            }
            const int top = std::max({ch[0], ch[1], ch[2]});
            // Map A picks the row and the brightest channel the column: map value 2 with level 200
            // lands at 712. A rendered pixel weighs 3 here, matching the three counts it adds
            // below; a raw pixel weighs 1.
            block[fa[x] * 256 + std::clamp(top, 0, 255)] += raw ? 1 : 3;
            // Map B picks a row in the second half: map value 1 with level 10 lands at 257 * 256 +
            // 10 = 65802.
            for (int c = 0; c < 3; ++c)
                block[(256 + kb[x]) * 256 + std::clamp(ch[c], 0, 255)] += 1;
        }
    }
    for (const Block& b : blocks)
        for (int i = 0; i < 256 * 256; ++i) {
            a.maxChannel[i] += b[i];
            a.channel[i] += b[256 * 256 + i];
        }
    if (curve)
        curve->SetData(a.maxChannel.data(), a.channel.data());
    // The settings are kept beside the counts they produced, and done is set only after the counts
    // are complete.
    a.settings = s;
    a.done = 1;
    return 1;
}

// Stored curves take precedence over the mode, and only mode 2 runs the analysis. An unknown mode
// or a failed analysis returns 0.
int SetUpLightCurve(CLCELightCurve& curve, const CDevelopParams& s, const std::function<int()>& analyze)
{
    const auto& l = s.Lighting;
    if (l.curvesValid) {
        curve.SetBrighteningCurve(l.BrighteningCurve.data());
        curve.SetDarkeningCurve(l.DarkeningCurve.data());
        return 1;
    }
    switch (l.Mode) {
    case 0: curve.SetSimpleCurves(l.SimpleShadows, l.SimpleMidtones, l.SimpleHighlights); return 1;
    case 1: {
        // A stored count of 0 would space the points infinitely far apart.
        const int points = ToneEQPointCount(l.ToneEQNumEQPoints);
        curve.ResetBrighteningCurve();
        curve.ResetDarkeningCurve();
        // The spacing shrinks as points are added, 30 for 5 points and 75 for 2, so points times
        // spacing stays 150.
        curve.SetToneEQCurves(points, l.ToneEQBrighteningEQPoints.data(), l.ToneEQDarkeningEQPoints.data(),
                              150.0 / points, 3.5, 1.5);
        return 1;
    }
    case 2:
        // The analysis must succeed before the amounts are set; an empty function counts as
        // failure.
        if (!analyze || !analyze())
            return 0;
        curve.SetAdvancedBrightening(l.AdvancedBrighteningComp, 0.001, l.AdvancedBrighteningAmp);
        curve.SetAdvancedDarkening(l.AdvancedDarkeningComp, 0.01, l.AdvancedDarkeningAmp);
        return 1;
    default: return 0;
    }
}
