#pragma once
// The tune stage of rendered (not RAW) images, 8 or 16 bits a channel, colour or grey: tables in
// display encoding and the per-pixel pass over the rows. Scheduling, pixel selection, the local
// lists and their mask coordinates work as in the RAW worker.

#include "imaging/develop/tune/TunePixelWorker.h"

#include <array>
#include <vector>

struct RenderedTunePassJob : TunePassJob {
    std::vector<int> exposureTable;                    ///< J: per input level (max + 1)
    const std::uint16_t* localExposureTable = nullptr; ///< 256 levels x 256 exposure steps
    std::vector<int> levelsTable;                      ///< K: per input level
    double blackPoint = 0.0, whitePoint = 1.0;         ///< settings values / 255
    std::array<double, 3> whiteBalance{1.0, 1.0, 1.0};
    std::vector<int> whiteBalanceWeights; ///< max + 1 entries; empty: no white balance step
    const CrossProcessEntry8* crossProcessTable8 = nullptr;
    std::array<std::uint16_t, 4> overlayColour8{}; ///< blue, green, red bytes in the low bytes
};

/// x -> (ln(1 + g^3 (500^(x^3) - 1)) / ln 500)^(1/3): the soft gain curve of base 500, power 3.
double DevelopSoftGain(double x, double g);

/// The rendered exposure table body: 256 levels (the green byte of the palette entry for palette
/// images) by 256 exposure steps of -5 + 0.0390625 j stops, with the highlight amount.
void BuildExposureTable(double highlight, const RGBQUAD* palette, int paletteCount, std::uint16_t* out);
/// The exposure and highlight function of one level.
int RenderedExposureLevel(int v, int max, double highlight, double multiplier);
/// The levels, contrast and fill function.
int LevelsContrastFill(int v, int max, double white, double black, double contrast, double fill);
/// The white-balance multipliers of a rendered image from temperature, tint and strength.
std::array<double, 3> GetWhiteBalanceFactors(const CDevelopParams& settings);
/// wbWeight[i] = round((1 - (i / max)^8) x 16384).
std::vector<int> BuildWhiteBalanceWeights(int max);

/// Runs the job; the source and output are 8-bit grey, 24-bit, 16-bit grey or 64-bit of one
/// layout. Returns the sample counter sum, or -1 when the job cannot run.
long long TuneRenderedPixels(RenderedTunePassJob& job);
