// Compiling the advanced colour settings: classic tables are copied, hue bands and black and white
// become 8 x 8 x 8 colour lookup tables (with three local-saturation slices on request).

#include "imaging/develop/tune/CAdvancedColorProcessor.h"

#include "core/DeltaTimer.h"
#include "imaging/develop/tune/Cam02Model.h"
#include "imaging/filters/blur/CHueProtectionTables.h"

#include <lcms2_plugin.h>

#include <algorithm>
#include <cmath>
#include <new>

// Exported by Little CMS, declared only in its private header.
extern "C" {
cmsInterpParams* _cmsComputeInterpParams(cmsContext ContextID, cmsUInt32Number nSamples, cmsUInt32Number InputChan,
                                         cmsUInt32Number OutputChan, const void* Table, cmsUInt32Number dwFlags);
void _cmsFreeInterpParams(cmsInterpParams* p);
}

namespace {

// 512 colours, so a table holds 1536 words.
constexpr int kGridPoints = ColorLookupTable3D::kGrid * ColorLookupTable3D::kGrid * ColorLookupTable3D::kGrid;

float ClampF(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

// The sRGB transfer curve for linear values from 0 to 1, with its straight segment near black.
float SRGBEncode(float x)
{
    return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

// Rounds to the nearest word, so 0.5 becomes 32768, and clamps what lies outside 0 to 1.
std::uint16_t ToWord(float x)
{
    const int v = static_cast<int>(x * 65535.0f + 0.5f);
    return static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
}

// Read-only settings shared by the worker threads. The curves are borrowed 256-entry arrays in the
// frame of SetParameters and must outlive the table loop.
struct TableInputs {
    int mode;
    float saturation, vibrance, tintAmount, tintHue;
    const float* hueCurve;
    const float* saturationCurve;
    const float* brightnessCurve;
};

// One grid colour through the appearance model with the settings and a local offset.
void GridColour(const Cam02Model& model, const TableInputs& in, int i, int j, int k, float offset, std::uint16_t out[3])
{
    // The grid is even in encoded sRGB, with index 7 as full scale, so each coordinate is made
    // linear before the matrix to XYZ.
    const float r = SRGBToLinear(static_cast<float>(i) / 7.0f);
    const float g = SRGBToLinear(static_cast<float>(j) / 7.0f);
    const float b = SRGBToLinear(static_cast<float>(k) / 7.0f);
    const float X = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    const float Y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float Z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    const Cam02Appearance app = Cam02Forward(model, X, Y, Z);
    float J = static_cast<float>(app.J), s = static_cast<float>(app.s), h = static_cast<float>(app.h);

    // Hue as a fraction of the circle, turned so that the model's 32 degrees becomes 0. The
    // weights and the band curves are indexed by this position.
    const float v = std::fmod((h + 328.0f) / 360.0f, 1.0f);
    const float w1 = std::exp(-15.0f * (v - 0.75f) * (v - 0.75f));
    const float w2 = std::exp(-15.0f * (v - 1.0f / 12.0f) * (v - 1.0f / 12.0f));
    // Distance around the circle from position 0.9: it is 0 there, 0.1 at position 0 and 0.5 at
    // 0.4, so this weight continues across the wrap.
    const float d3 = std::fabs(0.5f - std::fabs(v - 0.4f));
    const float w3 = std::exp(-15.0f * d3 * d3);

    // Holds back saturation increases near position 0.75 once s exceeds 50. At the centre, s = 75
    // gives a factor of 0.5. Reductions are not damped.
    const float F = 1.0f - std::max((s - 50.0f) * 0.02f, 0.0f) * w1;
    float D = offset + in.saturation;
    if (D > 0.0f)
        D *= F;

    const int n = std::clamp(static_cast<int>(std::nearbyint(v * 255.0f)), 0, 255);
    float H = 0.0f, I = 0.0f;
    if (in.mode == 1) {
        H = in.hueCurve[n];
        // The square of the saturation keeps greys fixed: s = 0 gives no change in lightness and s
        // = 50 a quarter of the curve's value.
        I = s * s * 1e-4f * in.brightnessCurve[n];
        D += in.saturationCurve[n];
    } else if (in.mode == 2) {
        I = s * s * 1e-4f * in.brightnessCurve[n];
        if (I < 0.0f)
            I *= 2.0f;
        // Must follow the lightness step above, which needs the colour's own saturation. From here
        // on hue and saturation describe the tint; an amount of 0 gives neutral grey.
        s *= in.tintAmount;
        h = in.tintHue + 32.0f;
        D = offset;
    }
    if (I > 0.0f)
        J = std::pow(J * 0.1f, 1.0f - 0.6f * I) * 10.0f * std::pow(2.0f, 1.2f * I);
    else if (I < 0.0f)
        J = std::pow(J * 0.1f, 1.0f - 0.4f * I * J) * 10.0f * std::pow(2.0f, 0.5f * I * J);

    const float V = in.vibrance;
    float dV = 0.0f;
    if (V != 0.0f) {
        // Protection for hues near the two weight centres, capped at 0.9 so that a tenth of a
        // positive vibrance still acts. For negative vibrance it counts for a third.
        const float P = std::min(0.9f * w3 + 0.4f * w2, 0.9f);
        if (V > 0.0f)
            dV = (V * std::max(1.0f - P, 0.0f) * F + 1.0f) * s - s;
        else
            dV = std::max(V * std::max(1.0f - P / 3.0f, 0.0f) * 1.5f + 1.0f, 0.0f) * s - s;
    }
    float dS = 0.0f;
    if (D > 0.0f)
        dS = (std::max(1.0f - (0.2f * w3 + 0.1f * w2), 0.0f) * D * 0.5f + 1.0f) * s - s;
    else if (D < 0.0f)
        dS = std::max(D + 1.0f, 0.0f) * s - s;
    // Two deltas of one sign do not add up: the sum is held between them.
    const float delta = ClampF(dV + dS, std::min(dV, dS), std::max(dV, dS));

    double x = 0, y = 0, z = 0;
    Cam02ReverseJsh(model, J, s + delta, h + 45.0f * H, &x, &y, &z);
    const float X2 = static_cast<float>(x), Y2 = static_cast<float>(y), Z2 = static_cast<float>(z);
    const float ro = SRGBEncode(ClampF(3.2406f * X2 - 1.5372f * Y2 - 0.4986f * Z2, 0.0f, 1.0f));
    const float go = SRGBEncode(ClampF(-0.9689f * X2 + 1.8758f * Y2 + 0.0415f * Z2, 0.0f, 1.0f));
    const float bo = SRGBEncode(ClampF(0.0557f * X2 - 0.2040f * Y2 + 1.0570f * Z2, 0.0f, 1.0f));
    out[0] = ToWord(ro);
    out[1] = ToWord(go);
    out[2] = ToWord(bo);
    // With no saturation left the channels should be equal; copying green removes the small cast
    // that the rounded matrices can leave.
    if (s + delta <= 0.0f)
        out[0] = out[2] = out[1];
}

} // namespace

ColorLookupTable3D::ColorLookupTable3D() : m_samples(new (std::nothrow) std::uint16_t[3 * kGridPoints]())
{
    // The parameters keep a pointer to the samples, so the table can be filled later through
    // Samples, but the array must stay where it is for the object's lifetime. A failed allocation
    // leaves the pointer null, which IsValid reports.
    if (m_samples)
        m_params = _cmsComputeInterpParams(nullptr, kGrid, 3, 3, m_samples.get(), CMS_LERP_FLAGS_16BITS);
}

ColorLookupTable3D::~ColorLookupTable3D()
{
    if (m_params)
        _cmsFreeInterpParams(m_params);
}

// Requires IsValid, as the parameters are used without a check.
void ColorLookupTable3D::Evaluate(const std::uint16_t in[3], std::uint16_t out[3]) const
{
    m_params->Interpolation.Lerp16(in, out, m_params);
}

ColorLookupTable4D::ColorLookupTable4D()
{
    for (auto& slice : m_slices)
        slice.reset(new (std::nothrow) ColorLookupTable3D);
}

bool ColorLookupTable4D::IsValid() const
{
    return std::all_of(m_slices.begin(), m_slices.end(), [](const auto& s) { return s && s->IsValid(); });
}

void ColorLookupTable4D::Evaluate(const std::uint16_t in[4], std::uint16_t out[3]) const
{
    // The first input's position in fixed point over its two intervals, as the four-input
    // evaluator of the colour engine places it; then a linear blend of the two slices.
    const int a = static_cast<int>(in[0]) * (kSlices - 1);
    // Stretches the input so that 0xFFFF lands exactly on the last slice: 131070 becomes 0x20000,
    // slice 2 with no remainder.
    const int fixed = a + ((a + 0x7FFF) / 0xFFFF);
    const int k0 = fixed >> 16;
    const int rest = fixed & 0xFFFF;
    // At full input k0 is already the last slice, and one more would index past the array.
    const int k1 = in[0] == 0xFFFF ? k0 : k0 + 1;
    std::uint16_t low[3], high[3];
    m_slices[k0]->Evaluate(in + 1, low);
    m_slices[k1]->Evaluate(in + 1, high);
    for (int c = 0; c < 3; ++c) {
        const int dif = (static_cast<int>(high[c]) - static_cast<int>(low[c])) * rest + 0x8000;
        out[c] = static_cast<std::uint16_t>((dif >> 16) + low[c]);
    }
}

CAdvancedColorProcessor::CAdvancedColorProcessor() : weightingCurves(new (std::nothrow) CHueProtectionTables) {}

// Defined here because destroying the unique_ptr needs the complete CHueProtectionTables, which
// the header just declares.
CAdvancedColorProcessor::~CAdvancedColorProcessor() = default;

void BuildHueBandCurve(const std::array<float, 8>& values, float out[256])
{
    static constexpr float kBoundaries[8] = {0, 47, 80, 143, 195, 235, 280, 327};
    for (int j = 0; j < 256; ++j) {
        const float d = static_cast<float>(j) * 360.0f / 256.0f;
        float sum = 0.0f;
        // Nine bands for eight values: the first value covers both ends of the hue circle, once
        // below 0 degrees and once up to 360.
        for (int b = 0; b <= 8; ++b) {
            const float value = values[b % 8];
            const float start = b == 0 ? -33.0f : kBoundaries[b - 1] + 10.0f;
            const float end = b == 8 ? 360.0f : kBoundaries[b] - 10.0f;
            // The shoulder falls to about 0.61 at 10 degrees, the distance from a band's edge to
            // its boundary.
            if (d < start)
                sum += value * std::pow(2.7182817f, -0.005f * (start - d) * (start - d));
            else if (d > end)
                sum += value * std::pow(2.7182817f, -0.005f * (d - end) * (d - end));
            else
                sum += value;
        }
        int nearest = 0;
        for (int k = 1; k < 8; ++k)
            if (std::fabs(d - kBoundaries[k]) < std::fabs(d - kBoundaries[nearest]))
                nearest = k;
        const float p = values[nearest], q = values[(nearest + 1) % 8];
        // Midway between two bands of value 1 the shoulders add up to about 1.21; the clamp brings
        // that back to 1.
        out[j] = ClampF(sum, std::min(p, q), std::max(p, q));
    }
}

// Mode 0 copies the classic tables and returns early; the other modes compile lookup tables. The
// mode and flags are stored before anything can fail, so a return of 0 leaves them changed while
// the old table contents remain.
int CAdvancedColorProcessor::SetParameters(const AdvancedColorSettings& settings, int sixteen, int workingSpace,
                                           int wantLocalTable)
{
    (void)workingSpace;
    DeltaTimer timer(u"CAdvancedColorProcessor::SetParameters");
    sixteenBit = sixteen;
    reserved = 0;
    mode = settings.mode;
    localTableWanted = wantLocalTable;

    if (mode == 0) {
        saturation = static_cast<std::int32_t>(settings.saturation * 100.0f + 0.5f);
        vibrance = settings.vibrance;
        channelMax = sixteenBit == 1 ? 65535 : 255;
        if (vibrance != 0.0f) {
            // The weights do not depend on the settings, so one build serves later calls. The size
            // is recorded after success, so a failed build is tried again.
            if (weightSize != 256) {
                if (!weightingCurves || !weightingCurves->Build({50, 50, 85, 85}, 256))
                    return 0;
                weightSize = 256;
                weightSizeAsFloat = 256.0f;
            }
            vibranceWeights = vibrance > 0.0f ? weightingCurves->weights.get() : weightingCurves->weightsThird.get();
        }
        hueTables = settings.hueTables;
        tablesActive = 0;
        for (const auto& table : hueTables)
            if (std::any_of(table.begin(), table.end(), [](std::int32_t v) { return v != 0; }))
                tablesActive = 1;
        return 1;
    }

    if (!m_colorTable) {
        // Checked as a local before it becomes the member, so the member is either null or usable.
        // Later calls refill the same object, and a pointer from GetLookupTable then sees the new
        // contents.
        auto table = std::unique_ptr<ColorLookupTable3D>(new (std::nothrow) ColorLookupTable3D);
        if (!table || !table->IsValid())
            return 0;
        m_colorTable = std::move(table);
    }
    // Once made, this table is kept, but a call that does not want it leaves its old contents in
    // place; localTableWanted records which case applies.
    if (wantLocalTable && !m_localColorTable) {
        auto table = std::unique_ptr<ColorLookupTable4D>(new (std::nothrow) ColorLookupTable4D);
        if (!table || !table->IsValid())
            return 0;
        m_localColorTable = std::move(table);
    }

    const Cam02ViewingConditions conditions{0.95047f * 100.0, 1.0f * 100.0, 1.08883f * 100.0, 20.0, 4.0, 1, 1.0};
    // Created after the tables, so their early returns have no model to release.
    Cam02Model* model = Cam02Init(conditions);
    if (!model)
        return 0;
    float hueCurve[256], saturationCurve[256], brightnessCurve[256];
    BuildHueBandCurve(settings.hueSliders, hueCurve);
    BuildHueBandCurve(settings.saturationSliders, saturationCurve);
    BuildHueBandCurve(settings.brightnessSliders, brightnessCurve);
    const TableInputs inputs{mode,     settings.saturation, settings.vibrance, settings.tintAmount, settings.tintHue,
                             hueCurve, saturationCurve,     brightnessCurve};

    const int slices = wantLocalTable ? ColorLookupTable4D::kSlices : 1;
    std::uint16_t* flat = m_colorTable->Samples();
#pragma omp parallel for schedule(static)
    // Each thread takes whole red planes and writes separate cells; the model and inputs are
    // shared as constants.
    for (int i = 0; i < ColorLookupTable3D::kGrid; ++i)
        for (int j = 0; j < ColorLookupTable3D::kGrid; ++j)
            for (int k = 0; k < ColorLookupTable3D::kGrid; ++k)
                for (int l = 0; l < slices; ++l) {
                    // Slices 0, 1 and 2 stand for offsets -1, 0 and +1.
                    const float offset = wantLocalTable ? static_cast<float>((l - 1) * 100) / 100.0f : 0.0f;
                    std::uint16_t rgb[3];
                    GridColour(*model, inputs, i, j, k, offset, rgb);
                    // Red varies slowest and blue fastest, the order the interpolation expects:
                    // grid point 1, 2, 3 starts at word 249.
                    const int at = 3 * (64 * i + 8 * j + k);
                    // The middle slice has an offset of exactly 0 and equals the plain table, so
                    // one calculation fills both.
                    if (offset == 0.0f)
                        std::copy(rgb, rgb + 3, flat + at);
                    if (wantLocalTable)
                        std::copy(rgb, rgb + 3, m_localColorTable->Slice(l).Samples() + at);
                }
    Cam02Done(model);
    return 1;
}
