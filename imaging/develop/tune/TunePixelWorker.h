#pragma once
// The RAW tune stage's per-pixel work: linear camera RGB (16 bits a channel) to developed RGB, in
// two passes over each visited row. Pass 1 holds exposure and the linear steps, pass 2 the
// adjustments and the output conversion. The tune stage driver fills one TunePassJob and runs
// TuneRawPixels; rows are split statically among the threads.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "imaging/develop/tune/DevelopRenderTables.h"
#include "platform/gdi/WinGdi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CAdvancedColorProcessor;

/// The entries of one local group that carry a stroke mask, for one setting: their 8-bit masks
/// (bottom-up rows) and amounts. The local amount of a pixel is the sum of mask / 255 x amount.
struct TuneMaskList {
    static constexpr int kEntries = 7;
    int count = 0;
    std::array<CDIBPtr, kEntries> masks;
    std::array<double, kEntries> amounts{};
};

/// Per-thread histogram counters: red, green, blue and luma, 256 bins each.
using TuneHistogramBlock = std::array<std::uint32_t, 4 * 256>;

/// The local lists of one setting of the three tuning groups (brushes, gradients, radial gradients).
enum TuneLocalSetting { kLocalExposure, kLocalFill, kLocalContrast, kLocalSaturation, kLocalSettings };

struct TunePassJob {
    // Images. Rows are bottom-up; the source and output hold four 16-bit values a pixel.
    CDIBPtr source;
    CDIBPtr output;
    CDIBPtr reduced; ///< optional reduced copy (64 or 24 bits a pixel)
    int reductionFactor = 1;
    CDIBPtr lightingMapA, lightingMapB; ///< 8-bit local-brightness images
    CDIBPtr edgeMask;                   ///< 8-bit, for defringing
    CDIBPtr overlayMask;                ///< 8-bit, with its 16-bit colour
    std::array<WORD, 4> overlayColour16{};
    CDIBPtr activeBrushMask; ///< the one active brush entry's stroke mask (incremental updates)

    // Rectangles, in memory rows of the output and columns.
    RECT processRect{0, 0, 0, 0};
    RECT outputRect{0, 0, 0, 0};
    int lightingOffsetX = 0, lightingOffsetY = 0;
    int maskOffsetX = 0, maskOffsetY = 0;
    int maskWidth = 0, maskHeight = 0;
    double maskScale = 1.0; ///< image pixels per mask pixel

    // Phase switches.
    int skipExposure = 0;
    int linearPhase = 1;
    int adjustmentPhase = 1;
    int sourceRowsMatchOutput = 1;

    // Feature switches.
    int sample = 0;
    int reducedWanted = 0;
    std::array<int, kLocalSettings> anyLocal{};
    int highlightRecovery = 0, fillLight = 0, contrast = 0, colourProcessing = 0, defringe = 0;
    int lighting = 0, lightingGainMode = 0;
    int crossProcess = 0, splitTone = 0, toneCurve = 0, clipping = 0, effectsFollow = 0;
    int colourCamera = 1, brushPainting = 0, singlePrecision = 0;
    int earlyHistogram = 0, cameraCurve = 0, useLegacyCameraCurve = 0;
    int incrementalUpdate = 0; ///< the output is the previous output, updated where the brush paints
    int activeBrushIndex = -1;

    // Values.
    double exposure = 1.0; ///< the multiplier without local exposure, else EV
    double baseline = 1.0;
    double fillAmount = 0.0;
    double contrastAmount = 0.0;
    int saturationAmount = 0;
    float defringeStrength = 0.0f;
    float hueCentre = 0.8f;
    double splitShadowWeight = 0.0, splitHighlightWeight = 0.0;
    double crossProcessStrength = 0.0;
    double inverseHighlightCompression = 1.0;
    int max = 65535;

    // Tables.
    const DevelopRenderTables* tables = nullptr;
    std::array<float, 256> defringeWeight{};
    std::vector<double> splitBalance;                         ///< max + 1
    std::vector<std::array<std::uint16_t, 3>> splitShadow;    ///< max + 1
    std::vector<std::array<std::uint16_t, 3>> splitHighlight; ///< max + 1
    const CrossProcessEntry16* crossProcessTable = nullptr;   ///< max + 1 entries
    std::array<const std::uint16_t*, 3> userCurve{};          ///< 65536 each
    const double* lightFloat = nullptr;                       ///< 256 x 256: map B row, level column
    const double* lightBlend = nullptr;                       ///< 256, by map A

    // Local lists, by group (brushes, gradients, radial gradients) and setting.
    std::array<std::array<TuneMaskList, kLocalSettings>, 3> local;

    // Shared.
    std::vector<TuneHistogramBlock> histogramA, histogramB; ///< per thread; B may stay empty
    std::atomic<int> rowsDone{0};
    std::atomic<int> cancel{0};
    ImagingProgress progress = nullptr;
    void* progressUser = nullptr;
    double progressStart = 0.0, progressEnd = 1.0;
    const CAdvancedColorProcessor* colourProcessor = nullptr;
};

/// The defringe weights: exp(-(i - 128)^2 / 128).
void FillDefringeWeights(std::array<float, 256>& weights);
/// The weight of a hue at the defringe colour's hue centre (which reaches 1.05; grey has hue -1):
/// an index outside the table weighs 0.
float DefringeWeightAt(const std::array<float, 256>& weights, float hue, float hueCentre);

/// Runs the job over its processing rectangle. Returns the sample counter summed over the
/// threads (3 a sample pixel), or -1 when the job cannot run (missing image or tables, a size
/// that does not fit); a cancelled run sets the job's cancel flag.
long long TuneRawPixels(TunePassJob& job);
