/*
 * Turns an effect number and a flat list of doubles into a finished filter run. A numbered switch
 * picks a filter class with its settings block, and one template wraps such a pair so the caller
 * sees the same two calls for each effect. On a run the doubles are poured in order into the
 * settings, the progress callback is attached and the filter is applied to the source. The
 * perspective correction has a wrapper of its own, since it also needs four corner points and a
 * frame. CreateSliderEngine honours a replaced factory, while MakeSliderEffectEngine goes straight
 * to the switch.
 */
#include "edit/pages/effects/SliderEffectEngines.h"

#include "imaging/develop/corrections/CDistortionCorrection.h"
#include "imaging/develop/raw/CEdgeDetect.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/blur/CBlinds.h"
#include "imaging/filters/blur/CBulge.h"
#include "imaging/filters/blur/CCrosshatch.h"
#include "imaging/filters/blur/CDiffuseGlow.h"
#include "imaging/filters/blur/CDauber.h"
#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/CEmboss.h"
#include "imaging/filters/blur/CFurryEdges.h"
#include "imaging/filters/blur/CNegative.h"
#include "imaging/filters/blur/COilPaint.h"
#include "imaging/filters/blur/CPerspectiveCorrection.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CRadialWaves.h"
#include "imaging/filters/blur/CRipple.h"
#include "imaging/filters/blur/CScatteredTiles.h"
#include "imaging/filters/blur/CShear.h"
#include "imaging/filters/blur/CShift.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/CStainedGlass.h"
#include "imaging/filters/blur/CSwirl.h"
#include "imaging/filters/blur/CWeave.h"
#include "imaging/filters/blur/CompositeEffects.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/filters/effects/CClarity.h"
#include "imaging/filters/effects/CCollage.h"
#include "imaging/filters/effects/CWind.h"
#include "imaging/filters/effects/EdgeEffects.h"
#include "imaging/filters/effects/LookEffects.h"
#include "imaging/filters/effects/PixelRemappingEffects.h"
#include "imaging/filters/effects/ScanLineEffects.h"
#include "imaging/filters/effects/WeatherEffects.h"

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace orquil::effects {
namespace {

/// Hands the record's fields to a block's settings in their order; a setting that is not a number
/// (a kernel, a rectangle) ends the filling, as do the fields running out.
class FieldFeeder {
public:
    explicit FieldFeeder(const std::vector<double>& fields) : m_fields(fields) {}

    // Called once per settings member, in order. With the fields {5, 0.5, 7} and members int,
    // double, int, int, the first three are set and the fourth keeps the default it was built
    // with.
    template <class T> void operator()(T& member)
    {
        // The stop is final: a later number must not take a field that was meant for an earlier
        // position.
        if (m_stopped)
            return;
        if constexpr (std::is_arithmetic_v<T>) {
            // Matches fixed-size arrays such as std::array. A std::vector has no tuple_size, so it
            // falls through to the last branch and ends the filling.
            Take(member);
        } else if constexpr (requires { std::tuple_size<T>::value; typename T::value_type; }) {
            if constexpr (std::is_arithmetic_v<typename T::value_type>) {
                // If the fields run out inside the array, the remaining calls write nothing and
                // the tail keeps its defaults.
                for (auto& element : member)
                    Take(element);
            } else {
                m_stopped = true;
            }
        } else {
            m_stopped = true;
        }
    }

private:
    template <class T> void Take(T& member)
    {
        if (m_next >= m_fields.size()) {
            m_stopped = true;
            return;
        }
        const double value = m_fields[m_next++];
        // Integers lose their fraction, so 3.9 becomes 3. Unsigned members go through a signed
        // 64-bit step because converting a negative double straight to unsigned is undefined; this
        // way -1.0 becomes all ones. bool counts as unsigned here, so 1.0 gives true and 0.5 gives
        // false.
        if constexpr (std::is_floating_point_v<T>)
            member = static_cast<T>(value);
        else if constexpr (std::is_unsigned_v<T>)
            member = static_cast<T>(static_cast<std::int64_t>(value));
        else
            member = static_cast<T>(value);
    }

    // Held by reference, so the vector must outlive the feeder; FillParams keeps the feeder within
    // one call.
    const std::vector<double>& m_fields;
    std::size_t m_next = 0;
    bool m_stopped = false;
};

// Unpacks the tuple from Members and visits it with a comma fold. The fold runs strictly left to
// right, which the feeder's running position depends on.
template <class Params> void FillParams(Params& params, const std::vector<double>& fields)
{
    FieldFeeder feed(fields);
    std::apply([&](auto&... members) { (feed(members), ...); }, Params::Members(params));
}

// The filter lives as long as the engine, so what it caches can serve the next run, while the
// settings are built anew each time.
template <class Filter, class Params> class Engine final : public ISliderEffectEngine {
public:
    void SetKeepCache(int keep) override { m_filter.SetKeepCache(keep); }
    CDIBPtr Run(const CDIBPtr& source, const EffectRun& run) override
    {
        // A fresh block per run makes a short record fall back to the defaults, not to the values
        // of the run before.
        Params params;
        // Decided at compile time: a block without Members ignores the record's fields and runs at
        // its defaults.
        if constexpr (requires { Params::Members(params); })
            FillParams(params, run.fields);
        params.progress = run.progress;
        params.progressUser = run.context;
        CDIBPtr output;
        return m_filter.Apply(output, source, params);
    }

private:
    Filter m_filter;
};

// Reads its fields by fixed position instead of through the feeder, because the corners and the
// frame are not plain numbers in the list.
class PerspectiveEngine final : public ISliderEffectEngine {
public:
    void SetKeepCache(int keep) override { m_filter.SetKeepCache(keep); }
    CDIBPtr Run(const CDIBPtr& source, const EffectRun& run) override
    {
        // Exactly four corners and at least four fields are needed, as they are indexed below
        // without further checks. Otherwise the result is null, just as for a failed run; extra
        // fields are ignored.
        if (run.corners.size() != 4 || run.fields.size() < 4)
            return {};
        CPerspectiveCorrectionParams params;
        // Borrows the record's storage, so the pointer is good only while the caller's record
        // lives.
        params.corners = run.corners.data();
        params.keepOutside = static_cast<int>(run.fields[0]);
        params.blendEdges = static_cast<int>(run.fields[1]);
        // Takes the same signed 64-bit step as the feeder: 16711680.0 becomes 0x00FF0000.
        params.fillColor = static_cast<COLORREF>(static_cast<std::int64_t>(run.fields[2]));
        params.interpolation = static_cast<int>(run.fields[3]);
        params.cornerFrame = run.frame;
        params.progress = run.progress;
        params.progressUser = run.context;
        CDIBPtr output;
        return m_filter.Apply(output, source, params);
    }

private:
    CPerspectiveCorrection m_filter;
};

template <class Filter, class Params> std::unique_ptr<ISliderEffectEngine> Make()
{
    return std::make_unique<Engine<Filter, Params>>();
}

// A function-local static is built on first use, so it does not depend on the start-up order of
// other globals. It starts empty, which CreateSliderEngine takes as the built-in engines.
SliderEngineFactory& Factory()
{
    static SliderEngineFactory factory;
    return factory;
}

} // namespace

// Each call makes a new engine with no cache from earlier ones. The numbers have gaps, such as 50,
// 55 and 61, and these give null, so the caller has to test the result.
std::unique_ptr<ISliderEffectEngine> MakeSliderEffectEngine(int effect)
{
    switch (effect) {
    case 22: return Make<CMirror, CMirrorParams>();
    case 23: return Make<CBulge, CBulgeParams>();
    case 24: return Make<CBathroomWindow, CBathroomWindowParams>();
    case 25: return Make<CPixelate, CPixelateParams>();
    case 26: return Make<CRipple, CRippleParams>();
    case 27: return Make<CShift, CShiftParams>();
    case 28: return Make<CSwirl, CSwirlParams>();
    case 29: return Make<CWaves, CWavesParams>();
    case 30: return Make<CRadialWaves, CRadialWavesParams>();
    case 31: return Make<CShear, CShearParams>();
    case 32: return Make<CBlinds, CBlindsParams>();
    case 33: return Make<CCollage, CCollageParams>();
    case 34: return Make<COrton, COrtonParams>();
    case 35: return Make<CLomo, CLomoParams>();
    case 36: return Make<CContours, CContoursParams>();
    case 38: return Make<CEmboss, CEmbossParams>();
    case 40: return Make<CPixelExplosion, CPixelExplosionParams>();
    case 41: return Make<CScatteredTiles, CScatteredTilesParams>();
    case 42: return Make<CSheetMetal, CSheetMetalParams>();
    case 43: return Make<CTopography, CTopographyParams>();
    case 45: return Make<CWeave, CWeaveParams>();
    case 46: return Make<CStainedGlass, CStainedGlassParams>();
    case 47: return Make<CGlowingEdges, CGlowingEdgesParams>();
    case 48: return Make<CThreshold, CThresholdParams>();
    case 49: return Make<CCrosshatch, CCrosshatchParams>();
    case 51: return Make<CDauber, CDauberParams>();
    case 52: return Make<COilPaint, COilPaintParams>();
    case 53: return Make<CPencil, CPencilParams>();
    case 54: return Make<CCrayonDrawing, CCrayonDrawingParams>();
    case 56: return Make<CWater, CWaterParams>();
    case 57: return Make<CWaterDrops, CWaterDropsParams>();
    case 58: return Make<CRain, CRainParams>();
    case 59: return Make<CGranite, CGraniteParams>();
    case 60: return Make<COld, COldParams>();
    case 62: return Make<COutline, COutlineParams>();
    case 63: return Make<CEdgeDetect, CEdgeDetectParams>();
    case 64: return Make<CSobel, CSobelParams>();
    case 66: return Make<CPosterize, CPosterizeParams>();
    case 67: return Make<CSolarize, CSolarizeParams>();
    case 68: return Make<CNegative, CNegativeParams>();
    case 69: return Make<CColorize, CColorizeParams>();
    case 70: return Make<CSunspot, CSunspotParams>();
    case 81: return std::make_unique<PerspectiveEngine>();
    case 82: return Make<CDistortionCorrection, CDistortionCorrectionParams>();
    case 88: return Make<CClarity, CClarityFilterParams>();
    case 91: return Make<CDiffuseGlow, CDiffuseGlowParams>();
    // The effects with pages of their own, run at their defaults by the gallery.
    case 37: return Make<CColoredEdges, CColoredEdgesParams>();
    case 39: return Make<CFurryEdges, CFurryEdgesParams>();
    case 44: return Make<CWind, CWindParams>();
    case 65: return Make<CConvolve, CConvolveParams>();
    default: return nullptr;
    }
}

// Affects only engines created afterwards; those already handed out stay as they are.
void SetSliderEngineFactory(SliderEngineFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<ISliderEffectEngine> CreateSliderEngine(int effect)
{
    // The test is needed because calling an empty std::function throws. A factory that is set has
    // the last word: if it returns null, the switch below is not tried.
    if (Factory())
        return Factory()(effect);
    return MakeSliderEffectEngine(effect);
}

} // namespace orquil::effects
