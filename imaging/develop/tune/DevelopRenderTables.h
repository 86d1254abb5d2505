#pragma once
// Every lookup table and colour matrix the RAW tune stage reads: white balance and exposure per
// channel, highlight recovery, fill light, contrast, camera and brightness-contrast curves,
// lighting gains, the working and output encodings and the camera-to-working and
// working-to-output matrices. Prepare rebuilds only what changed settings make stale.

#include "imaging/CDevelopParams.h"
#include "platform/dng/dng_camera_profile.h"
#include "platform/dng/dng_matrix.h"

#include <array>
#include <cstdint>
#include <vector>

/// The camera or brightness-contrast curves a RAW decode brings: master, red, green, blue.
struct DevelopCameraCurveRecord {
    struct Curve {
        std::int32_t count = 2;
        std::array<double, 256> x{0.0, 1.0};
        std::array<double, 256> y{0.0, 1.0};
        bool operator==(const Curve&) const = default;
    };
    std::int32_t present = 0;
    std::array<Curve, 4> curves{};
    bool operator==(const DevelopCameraCurveRecord&) const = default;
};

/// What the tables take of the request and its RAW render settings; the tune stage driver fills
/// it from the request it renders.
struct RenderTableInputs {
    std::int32_t isRaw = 1;
    std::int32_t channels = 3;
    double whiteLevel = 65535.0;
    double blackLevel = 0.0;
    double scale = 1.0;
    /// The RAW render parameters' white value; with the legacy camera curve a non-zero one sets
    /// the white level.
    double legacyWhiteValue = 0.0;
    double baselineExposure = 0.0;
    std::array<double, 4> asShotMultipliers{1.0, 1.0, 1.0, 1.0};
    DevelopCameraCurveRecord cameraCurve;
    /// The camera's colour matrices; without usable ones the camera channels are taken as the
    /// working space's.
    const dng_camera_profile* cameraProfile = nullptr;
};

/// White balance from the camera's colour data: the camera colour services fill the multipliers
/// and the camera-to-working matrices. Without one installed, the colour matrices of the inputs'
/// camera profile serve (SolveCameraColour).
struct CameraColourResult {
    std::array<double, 4> multipliers{1.0, 1.0, 1.0, 1.0};
    dng_matrix cameraToWorking;
    dng_matrix asShotCameraToWorking;
};
using CameraColourSolver = bool (*)(const RenderTableInputs& inputs, const CDevelopParams& settings,
                                    const dng_matrix& workingFromPCS, CameraColourResult& out);
void SetCameraColourSolver(CameraColourSolver solver);

/// Nodes of one curve (x and y in 0..1) to count values in 0..count - 1. Installed by the tone
/// curve builder; without one the nodes are joined by straight lines.
using ToneCurveEvaluator = void (*)(const double* x, const double* y, int nodes, int count, double* out);
void SetToneCurveEvaluator(ToneCurveEvaluator evaluator);
/// The nodes through the installed evaluator (or straight lines) into count values.
void EvaluateToneCurve(const double* x, const double* y, int nodes, int count, double* out);

/// The tone-curve table body: out_c[i] = clamp(int(max (M[clamp(C_c[i])] / max)^(1 / (g_c g_M)) + 0.5))
/// for the red, green and blue curves C_c over the master M; the three tables follow each other.
void BuildToneCurveTableBody(const double* const channel[3], const double* master, const double gamma[3],
                             double masterGamma, int count, std::uint16_t* out);

/// Red, green, blue and an unread fourth per entry, for j = 0..count.
struct CrossProcessEntry16 {
    std::uint16_t red, green, blue, unused;
};
/// Blue, green, red and an unread fourth byte per entry.
struct CrossProcessEntry8 {
    std::uint8_t blue, green, red, unused;
};
std::vector<CrossProcessEntry16> BuildCrossProcessTable16(int count);
std::vector<CrossProcessEntry8> BuildCrossProcessTable8(int count);

/// x -> ln(x + 1) ten times.
double HighlightLambda(double x);

class DevelopRenderTables {
public:
    static constexpr int kTableSize = 65536;
    static constexpr int kLocalExposureSteps = 700;
    static constexpr int kHighlightLogSize = 200000;

    DevelopRenderTables();

    /// The whole refresh before a tune pass. The two curves (256 values each, or null) come from
    /// the local contrast engine's light curve.
    void Prepare(const CDevelopParams& settings, const RenderTableInputs& inputs, const double* gainCurve,
                 const double* blendCurve, int max = 65535, int tableSize = kTableSize);

    /// The highlight recovery curve at a (0..65535 and beyond) for strength g.
    double HighlightCurve(double a, double g) const;
    static double BaselineFactor(const CDevelopParams& settings, const RenderTableInputs& inputs);
    static double WhiteLevel(const CDevelopParams& settings, const RenderTableInputs& inputs);

    bool HasLocalExposure() const { return m_localExposure; }
    /// Whether the curve tables shape the tone (active brightness-contrast curves or the camera's).
    bool HasCurves() const { return m_prepared && m_curveSource != CurveSource::Identity; }

    std::int32_t valid = 0;
    std::array<std::vector<std::uint16_t>, 4> exposureLut;
    std::array<std::vector<std::uint16_t>, 4> localExposureLut; ///< 700 x 256 each
    std::array<double, 4> cachedMultipliers{};
    double cachedBaseline = 0.0, cachedNormalisation = 0.0, cachedHighlight = 0.0;
    std::vector<std::int32_t> workingEncodeLut;
    std::vector<std::int32_t> workingDecodeLut;
    std::vector<std::int32_t> outputEncodeLut;
    std::array<std::int32_t, 256> gainA{}, gainB{}, offsetB{};
    std::vector<std::int32_t> contrastLut;
    std::vector<std::int32_t> localContrastLut; ///< 256 rows of 256
    std::vector<std::uint16_t> fillLut;
    std::vector<std::uint16_t> localFillLut; ///< 257 rows of 256
    std::vector<double> highlightLogTable;
    std::vector<std::int32_t> highlightLut;
    std::int32_t gainCurveUsed = 0, blendCurveUsed = 0;
    std::array<double, 4> multipliers{1.0, 1.0, 1.0, 1.0};
    dng_matrix cameraToWorking;
    dng_matrix workingToOutput;
    std::array<std::vector<std::uint16_t>, 3> curveLut;
    DevelopCameraCurveRecord cachedCameraCurve;
    CDevelopParams settings;
    std::int32_t workingDecodeType = 1;
    std::int32_t outputEncodeType = 0;
    /// The highlight compression of the last prepare (HR(max, g) / max; 1 without recovery).
    double highlightCompression = 1.0;

private:
    void PrepareExposure(const CDevelopParams& s, const RenderTableInputs& in, int max);
    void PrepareCurves(const CDevelopParams& s, const RenderTableInputs& in, int count);
    void PrepareFill(const CDevelopParams& s, int max);
    void PrepareLighting(const CDevelopParams& s, const double* gainCurve, const double* blendCurve);
    void PrepareContrast(const CDevelopParams& s, int max);
    void PrepareOutput(const CDevelopParams& s, const RenderTableInputs& in, int count);
    void PrepareWorking(const CDevelopParams& s, const RenderTableInputs& in, int count);

    enum class CurveSource { None, Identity, Group, Camera };
    CurveSource m_curveSource = CurveSource::None;
    bool m_localExposure = false;
    bool m_prepared = false;
};

/// The tune stage's colour set-up of a RAW render: the render tables refreshed for the settings.
void SetUpRawColor(DevelopRenderTables& tables, const CDevelopParams& settings, const RenderTableInputs& inputs,
                   const double* gainCurve, const double* blendCurve, int max = 65535);
/// The value the maximum maps to under highlight recovery of that amount (the maximum without).
double RecoveryWhitePoint(int max, double amount);
/// The cross-process table of a render: 16-bit entries for 16-bit images, else 8-bit ones.
struct CrossProcessCurves {
    std::vector<CrossProcessEntry16> wide;
    std::vector<CrossProcessEntry8> narrow;
};
CrossProcessCurves BuildCrossProcessCurves(int max, bool sixteenBit);
