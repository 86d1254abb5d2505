/*
 * Builds three looks by chaining filters and adding a little pixel arithmetic. Granite is a row
 * worker run by fx::RunEffect: it embosses a cached clouds texture and adds that relief to a
 * flattened copy of the picture. Orton and Lomo reset output, check their block and pass
 * intermediate pictures along, returning null if a step fails. Lomo also keeps its curve tables as
 * members, which every run rewrites, so one object must not run on two threads at once.
 */
#include "imaging/filters/effects/LookEffects.h"

#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/filters/adjust/CVignette.h"
#include "imaging/filters/blur/CEmboss.h"
#include "imaging/filters/effects/EffectFrame.h"
#include "imaging/filters/effects/ToneCurvePresets.h"
#include "imaging/params/ToneParams.h"

#include <cmath>
#include <numeric>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

CGranite::CGranite() = default;
CGranite::~CGranite() = default;
COrton::COrton() = default;
COrton::~COrton() = default;

bool GraniteRows(CGranite& effect, const CDIBPtr& output, const CDIBPtr& input, const CGraniteParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    CCloudParams clouds;
    clouds.octaves = 7;
    clouds.persistence = 0.56;
    clouds.frequency = 0.033;
    clouds.cover = 103;
    clouds.sharpness = 0.91;
    clouds.unread = {0, 0};
    clouds.color1 = 0;
    clouds.color2 = 0x00FFFFFF;
    clouds.progress = params.progress;
    clouds.progressUser = params.progressUser;
    CDIBPtr texture;
    // The clouds come from the effect's own cache, which is why this worker uses its effect
    // argument.
    if (!effect.GetCachedClouds(texture, clouds))
        return false;
    CEmbossParams emboss;
    emboss.Azimuth = params.relief;
    emboss.Elevation = 15;
    emboss.Depth = 4;
    emboss.RestoreFormat = 1;
    CEmboss embosser;
    CDIBPtr relief;
    // The return value is not looked at; the check below judges the step by relief itself. Its
    // size must match too, because the loop reads it at the input's coordinates.
    embosser.Apply(relief, texture, emboss);
    const int width = input->GetWidth(), height = input->GetHeight();
    if (!relief || relief->GetWidth() != width || relief->GetHeight() != height || relief->GetBitCount() < 8)
        return false;
    // The relief is grey: its value is the first byte of each of its pixels, whatever its depth.
    const int step = relief->GetBitCount() / 8;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        const BYTE* r = relief->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // A relief value of 128 is level ground and changes nothing; higher values lighten the
            // pixel and lower ones darken it.
            const int lift = r[step * x] - 128;
            for (int c = 0; c < 3; ++c) {
                const int v = in[3 * x + c];
                // Pulls each level toward 100, which narrows 0..255 to 39..194. For v = 200 the
                // shift gives -10000 >> 8 = -40, so 160; a relief of 160 then lifts it by 32 to
                // 192. The sum can still leave the byte range, hence the clamp.
                const int grey = v + ((100 * (100 - v)) >> 8);
                out[3 * x + c] = fx::ClampByte(grey + lift);
            }
        }
        if (!fx::Step(params, y, height))
            return false;
    }
    return true;
}

CDIBPtr CGranite::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CGraniteParams>(*this, m_currentSource, output, input, params, GraniteRows);
}

CDIBPtr AdjustToneContrast(const CDIBPtr& source, int contrast)
{
    if (!source || source->GetBitCount() != 24)
        return CDIBPtr();
    CDIBPtr result = NewOutputLike(source);
    if (!result)
        return result;
    // Contrast 50 gives a share of 1, the full S-curve. Larger values go beyond the curve, so the
    // table entries need clamping.
    const double share = contrast * 2 / 100.0;
    BYTE table[256];
    for (int v = 0; v < 256; ++v) {
        // The curve keeps 0 and 255 in place, darkens the lower half and lightens the upper. At
        // contrast 25, level 64 has a curve value of about 37.6 and ends at 51, halfway and
        // rounded.
        const double curve = 127.5 - 127.5 * std::cos(3.14159265358979 * v / 255.0);
        table[v] = fx::ClampByte(fx::TruncToInt(v + (curve - v) * share + 0.5));
    }
    const int width = source->GetWidth();
    for (int y = 0; y < source->GetHeight(); ++y) {
        const BYTE* in = source->GetScanLine(y);
        BYTE* out = result->GetScanLine(y);
        for (int i = 0; i < 3 * width; ++i)
            out[i] = table[in[i]];
    }
    return result;
}

CDIBPtr COrton::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<COrtonParams*>(&params);
    if (!block || !input)
        return output;
    // Without a positive contrast the input itself goes on to the blur, with no copy made.
    const CDIBPtr toned = block->contrast > 0 ? AdjustToneContrast(input, block->contrast) : input;
    if (!toned)
        return output;
    const double diagonal = input->GetDiagonal();
    // For a diagonal of 1000 and a strength of 0.5 the radius is 50.
    double radius = diagonal * 0.1 * block->strength;
    // Below 1 (and for a strength that is no number) the glow still blurs by one pixel; past the
    // diagonal a wider blur changes nothing more.
    if (!(radius >= 1.0))
        radius = 1.0;
    // The inner max keeps the upper limit from falling below the lower limit of 1 on a tiny
    // picture.
    radius = std::min(radius, std::max(diagonal, 1.0));
    CGaussianBlurParams blur;
    blur.Radius = static_cast<float>(radius);
    blur.IntegerKernel = 1;
    fx::PassProgress(blur, params);
    CGaussianBlur blurrer;
    CDIBPtr blurred;
    if (!blurrer.Apply(blurred, toned, blur))
        return output;
    // The blend settings hold a pointer to this local, so it must stay alive until CompositeDIB
    // returns.
    int mix = block->blendOption;
    LayerBlendParams place;
    place.X = 0;
    place.Y = 0;
    place.Mode = 17;
    place.Opacity = 100;
    place.ModeParam = &mix;
    // The base layer is the untouched input; the contrast change reaches the result only through
    // the blurred layer.
    return output = CompositeDIB(input, CDIBPtr(), blurred, CDIBPtr(), &place, nullptr, nullptr);
}

CLomo::CLomo()
    : m_master(std::make_unique<Table>()), m_red(std::make_unique<Table>()), m_green(std::make_unique<Table>()),
      m_blue(std::make_unique<Table>())
{
    // The master table is the identity, so only the channel tables change the picture. Those start
    // as zeros and mean nothing until SetChannelCurves has run.
    std::iota(m_master->begin(), m_master->end(), 0);
}

CLomo::~CLomo() = default;

void CLomo::SetChannelCurves(int amount)
{
    BuildContrastCurve(m_red->data(), amount);
    BuildContrastCurve(m_green->data(), amount);
    // Negating INT_MIN would overflow, so it is replaced by INT_MAX.
    BuildContrastCurve(m_blue->data(), amount == INT_MIN ? INT_MAX : -amount);
}

CDIBPtr CLomo::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CLomoParams*>(&params);
    if (!block || !input)
        return output;
    // This must come before the curves are applied, since the block below points straight into the
    // member tables. The halving truncates: contrast 41 gives 20 for red and green and -20 for
    // blue.
    SetChannelCurves(block->contrast / 2);
    CCurvesParams curves;
    curves.Master = m_master->data();
    curves.Red = m_red->data();
    curves.Green = m_green->data();
    curves.Blue = m_blue->data();
    curves.MasterLength = curves.RedLength = curves.GreenLength = curves.BlueLength = 256;
    CCurves curver;
    CDIBPtr curved;
    if (!curver.Apply(curved, input, curves))
        return output;
    CVignetteParams vignette;
    // A vignette of 50 gives 1000 - 150 = 850, so a stronger setting lowers Clear. The sum is done
    // in double and held inside int by TruncToInt.
    vignette.Clear = fx::TruncToInt(1000.0 - 3.0 * block->vignette);
    vignette.Transition = 800;
    fx::PassProgress(vignette, params);
    CVignette vignetter;
    return vignetter.Apply(output, curved, vignette);
}

CDIBPtr ApplyWithDefaults(COrton& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<COrtonParams>(filter, output, input);
}

// Runs on the caller's filter object, so its channel tables hold the default curves afterwards.
CDIBPtr ApplyWithDefaults(CLomo& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CLomoParams>(filter, output, input);
}
