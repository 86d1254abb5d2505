// The advanced way of the lighting group.

#include "develop/CDevelopLightingSubgroupAdvanced.h"

#include "develop/CLCEToneEQCurveCtl.h"
#include "develop/LightingValues.h"
#include "imaging/CDevelopParams.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/controls/EditPanelButtons.h"
#include "ui/sliders/CFancySlider.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAdvancedLeftMargin = 13;
constexpr int kAdvancedRowGap = 4;
constexpr int kAdvancedSliderStyle = 36;
/// How much of the picture a curve may clip: brightening, darkening.
constexpr double kBrighteningTolerance = 0.005;
constexpr double kDarkeningTolerance = 0.02;
/// The slider ids in the array's order, with their captions.
constexpr std::array<int, 4> kAdvancedSliderIds{27166, 27167, 27168, 27169};
constexpr std::array<const char16_t*, 4> kAdvancedCaptions{u"Brightening", u"Brightening amplitude", u"Darkening",
                                                         u"Darkening amplitude"};
/// The caption of a compression whose curve was shaped by hand.
constexpr UINT kShapedByHand = 27203;

// The language text for the id, or the given English text when the bundle returns an empty one, so
// a missing text does not leave a control blank.
std::u16string Caption(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

} // namespace

CDevelopLightingSubgroupAdvanced::CDevelopLightingSubgroupAdvanced(IDevelopSubgroupHost& host, QWidget* parent)
    : CWnd(parent), m_host(host)
{
    m_curve.SetPerceptual(1); // as the tuning stage fits the curves it renders with
}

// Null for an id outside the four, and also for a known id until CreateSubgroup has filled
// m_sliders.
CFancySlider* CDevelopLightingSubgroupAdvanced::Slider(int id) const
{
    for (std::size_t i = 0; i < kAdvancedSliderIds.size(); ++i)
        if (kAdvancedSliderIds[i] == id)
            return m_sliders[i];
    return nullptr;
}

// Stacks the curve view, the four sliders and the auto button, with y moving down by each row's
// height. It has to run before settings are loaded or saved, since both use m_sliders unchecked.
BOOL CDevelopLightingSubgroupAdvanced::CreateSubgroup(QWidget* parent)
{
    if (!Create(u"CDevelopLightingSubgroupAdvanced", RECT{0, 0, 240, 40}, parent, kTemplate))
        return FALSE;
    int y = 4;
    m_view = new CLCEToneEQCurveCtl(this);
    // The sliders shape the curves; a drag or wheel step in the view bends one at a light level.
    m_view->SetInteractive(true);
    // Level picks and tone events of the view arrive in this window's WindowProc.
    m_view->SetNotifyWindow(GetSafeHwnd());
    m_view->setGeometry(kAdvancedLeftMargin, y, 214, 64);
    y += 64 + kAdvancedRowGap;
    int width = 214;
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        // Odd positions are amplitudes, from 1 to 200 and starting at 100, the slider position for
        // amplitude 1. Even positions are compressions, from 0 to 100 and starting at 0.
        const bool amplitude = i % 2 == 1;
        auto* slider = new CFancySlider(this);
        const QSize ideal = CFancySlider::IdealSizeOfStyle(kAdvancedSliderStyle);
        slider->Create(u"CFancySlider",
                       RECT{kAdvancedLeftMargin, y, kAdvancedLeftMargin + ideal.width(), y + ideal.height()}, this,
                       kAdvancedSliderIds[i]);
        slider->SetLabelAndRange(Caption(static_cast<UINT>(kAdvancedSliderIds[i]), kAdvancedCaptions[i]),
                                 amplitude ? 1.0f : 0.0f, amplitude ? 200.0f : 100.0f, amplitude ? 100.0f : 0.0f, 0);
        slider->ApplyStyle(kAdvancedSliderStyle);
        slider->SetValue(amplitude ? 100 : 0);
        slider->SetNotify(1);
        // The rectangle given to Create was provisional; the size is read again once label and
        // style are set, and the next row and the window width are worked out from it.
        const QSize fitted = slider->GetIdealSize();
        slider->setGeometry(kAdvancedLeftMargin, y, fitted.width(), fitted.height());
        width = std::max(width, fitted.width());
        y += fitted.height() + kAdvancedRowGap;
        m_sliders[i] = slider;
    }
    m_auto = new CZELButtonST(this);
    m_auto->Create(Caption(27304, u"Auto"), 0,
                   RECT{kAdvancedLeftMargin, y, kAdvancedLeftMargin + 70, y + 22}, this, kAutoButton);
    SetupThemedTextButton(m_auto, 0, true);
    QObject::connect(m_auto, &QAbstractButton::clicked, this, [this] { OnAuto(); });
    resize(kAdvancedLeftMargin * 2 + width, y + 22 + kAdvancedRowGap);
    ShowCurves();
    return TRUE;
}

// Writes slider values, automatic flags and both curve tables; Mode is not written here, although
// LoadFromSettings asks for Mode 2 before it takes the tables back.
void CDevelopLightingSubgroupAdvanced::SaveToSettings(CDevelopParams& settings) const
{
    auto& l = settings.Lighting;
    l.AdvancedBrighteningComp = StoredCompression(m_sliders[0]->GetValue());
    l.AdvancedBrighteningAmp = StoredBrighteningAmplitude(m_sliders[1]->GetValue());
    l.AdvancedDarkeningComp = StoredCompression(m_sliders[2]->GetValue());
    l.AdvancedDarkeningAmp = StoredDarkeningAmplitude(m_sliders[3]->GetValue());
    l.AdvancedIsAutoBrightenCurve = m_autoBrightening ? 1 : 0;
    l.AdvancedIsAutoDarkenCurve = m_autoDarkening ? 1 : 0;
    // The tables go along with the slider values because a curve shaped by hand cannot be rebuilt
    // from its sliders.
    m_curve.CopyFirstCurveTable(l.BrighteningCurve.data());
    m_curve.CopySecondCurveTable(l.DarkeningCurve.data());
    l.curvesValid = 1;
}

// A null mask loads the group; a mask without Lighting leaves sliders, flags and curves untouched.
void CDevelopLightingSubgroupAdvanced::LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask)
{
    if (mask && !mask->Lighting)
        return;
    const auto& l = settings.Lighting;
    // While this counter is above zero OnSliderChanged returns at once, so the SetValue calls
    // below cannot rebuild curves from half-loaded sliders or switch the group on. It is a counter
    // because such sections nest, as when OnLevelPicked calls AmplitudesFromCurves.
    ++m_loading;
    m_sliders[0]->SetValue(CompressionSlider(l.AdvancedBrighteningComp));
    // The clamp keeps a stored amplitude within the slider's range of 1 to 200.
    m_sliders[1]->SetValue(std::clamp(BrighteningAmplitudeSlider(l.AdvancedBrighteningAmp), 1, 200));
    m_sliders[2]->SetValue(CompressionSlider(l.AdvancedDarkeningComp));
    m_sliders[3]->SetValue(std::clamp(DarkeningAmplitudeSlider(l.AdvancedDarkeningAmp), 1, 200));
    m_autoBrightening = l.AdvancedIsAutoBrightenCurve != 0;
    m_autoDarkening = l.AdvancedIsAutoDarkenCurve != 0;
    // Curves shaped in the advanced way come back as they were; others start flat.
    if (l.curvesValid && l.Mode == 2) {
        m_curve.SetBrighteningCurve(l.BrighteningCurve.data());
        m_curve.SetDarkeningCurve(l.DarkeningCurve.data());
    } else {
        m_curve.ResetBrighteningCurve();
        m_curve.ResetDarkeningCurve();
    }
    // Comes after the sliders and tables are set: the rebuild reads the sliders and replaces the
    // loaded table, and if there are no statistics that table is what remains.
    if (m_autoBrightening)
        RebuildBrightening();
    if (m_autoDarkening)
        RebuildDarkening();
    --m_loading;
    UpdateCaptions();
    ShowCurves();
}

void CDevelopLightingSubgroupAdvanced::RefreshFromImage(const std::uint32_t* white, const std::uint32_t* black)
{
    // With both null the earlier statistics stay. Nothing is rebuilt or redrawn here; an automatic
    // curve takes up the new statistics at its next rebuild, for instance on a slider move.
    if (white || black)
        m_curve.SetData(white, black);
}

// The sliders and the automatic flags keep their state, so the sliders may show a compression
// while the curves are flat, until the next rebuild.
void CDevelopLightingSubgroupAdvanced::ReleaseCaches()
{
    m_curve.Reset();
    ShowCurves();
}

void CDevelopLightingSubgroupAdvanced::RebuildBrightening()
{
    // Without statistics the curve stays as it is.
    m_curve.SetAdvancedBrightening(StoredCompression(m_sliders[0]->GetValue()), kBrighteningTolerance,
                                   StoredBrighteningAmplitude(m_sliders[1]->GetValue()));
}

// Works as RebuildBrightening does, but from sliders 2 and 3 and with a tolerance of 0.02 against
// 0.005, so darkening may clip four times as much of the picture.
void CDevelopLightingSubgroupAdvanced::RebuildDarkening()
{
    m_curve.SetAdvancedDarkening(StoredCompression(m_sliders[2]->GetValue()), kDarkeningTolerance,
                                 StoredDarkeningAmplitude(m_sliders[3]->GetValue()));
}

void CDevelopLightingSubgroupAdvanced::ShowCurves()
{
    // ReleaseCaches may be called before CreateSubgroup has made the view.
    if (!m_view)
        return;
    std::array<double, 256> brightening{}, darkening{};
    m_curve.CopyFirstCurveTable(brightening.data());
    m_curve.CopySecondCurveTable(darkening.data());
    m_view->SetCurves(brightening.data(), darkening.data());
}

// Shows on each compression slider whether its curve is automatic or shaped by hand. Side 0 is
// brightening and side 1 darkening, so side * 2 picks sliders 0 and 2; both must exist.
void CDevelopLightingSubgroupAdvanced::UpdateCaptions()
{
    const std::array<bool, 2> automatic{m_autoBrightening, m_autoDarkening};
    for (std::size_t side = 0; side < 2; ++side) {
        CFancySlider* slider = m_sliders[side * 2];
        const std::u16string text = automatic[side]
                                        ? Caption(static_cast<UINT>(kAdvancedSliderIds[side * 2]), kAdvancedCaptions[side * 2])
                                        : Caption(kShapedByHand, u"Custom");
        // Only a changed text is passed on, together with the slider's present value so that it
        // does not move. The remembered texts start empty, so the first call sets both captions.
        if (m_shownCaptions[side] != text) {
            m_shownCaptions[side] = text;
            slider->SetRangeAndValue(0.0f, 100.0f, static_cast<float>(slider->GetValue()), &text);
        }
    }
}

// Brings the curve in line with the slider that moved, then refreshes captions and view and tells
// the host. NudgeAmplitude also calls it directly, after setting the slider from code.
void CDevelopLightingSubgroupAdvanced::OnSliderChanged(int id)
{
    if (m_loading > 0)
        return;
    // Setting an amplitude to 100 below may be reported as another slider change; the raised
    // counter stops that from re-entering.
    ++m_loading;
    if (id == kBrighteningCompression) {
        // A compression set by hand makes its curve automatic again, at amplitude 1.
        if (!m_autoBrightening)
            m_sliders[1]->SetValue(100);
        m_autoBrightening = true;
        RebuildBrightening();
    } else if (id == kDarkeningCompression) {
        if (!m_autoDarkening)
            m_sliders[3]->SetValue(100);
        m_autoDarkening = true;
        RebuildDarkening();
    } else if (id == kBrighteningAmplitude) {
        // A curve shaped by hand keeps its shape: only its strength follows the amplitude.
        if (m_autoBrightening)
            RebuildBrightening();
        else
            m_curve.CompressBrighteningCurve(1, 1, kBrighteningTolerance,
                                             StoredBrighteningAmplitude(m_sliders[1]->GetValue()));
    } else if (id == kDarkeningAmplitude) {
        // The same split as for brightening: an automatic curve is rebuilt from both sliders, one
        // shaped by hand is only rescaled.
        if (m_autoDarkening)
            RebuildDarkening();
        else
            m_curve.CompressDarkeningCurve(1, 1, kDarkeningTolerance,
                                           StoredDarkeningAmplitude(m_sliders[3]->GetValue()));
    }
    --m_loading;
    // While the host is loading the group is not switched on, but the change is still announced
    // below.
    if (!m_host.IsLoading())
        m_host.SetGroupOn(true);
    UpdateCaptions();
    ShowCurves();
    m_host.NotifyGroupChange(0);
}

void CDevelopLightingSubgroupAdvanced::OnAuto()
{
    // Keeps the four SetValue calls from running OnSliderChanged, which would rebuild the curves
    // in between; the host is told once, at the end.
    ++m_loading;
    m_sliders[1]->SetValue(100);
    m_sliders[3]->SetValue(100);
    const double brightening = m_curve.GetAutomaticBrighteningCompression(kBrighteningTolerance);
    const double darkening = m_curve.GetAutomaticDarkeningCompression(kDarkeningTolerance);
    m_sliders[0]->SetValue(CompressionSlider(brightening));
    m_sliders[2]->SetValue(CompressionSlider(darkening));
    // The curves take the compressions as calculated, while the sliders hold whole numbers, so a
    // later rebuild from the sliders can differ by the rounding.
    m_curve.SetAdvancedBrightening(brightening, kBrighteningTolerance, 1.0);
    m_curve.SetAdvancedDarkening(darkening, kDarkeningTolerance, 1.0);
    m_autoBrightening = m_autoDarkening = true;
    --m_loading;
    m_host.SetGroupOn(true);
    UpdateCaptions();
    ShowCurves();
    m_host.NotifyGroupChange(0);
}

void CDevelopLightingSubgroupAdvanced::OnCurveEvent(const ToneEQEvent& event)
{
    // Type 0 begins a drag by keeping the curves, type 1 bends them and type 2 drops the kept
    // ones. Type 3 is a single step that does all three in one call; other types are ignored.
    if (event.type == 0) {
        m_curve.SnapshotCurves();
        return;
    }
    if (event.type == 2) {
        m_curve.ClearSnapshot();
        return;
    }
    if (event.type != 1 && event.type != 3)
        return;
    if (event.type == 3)
        m_curve.SnapshotCurves();
    // The chosen curve bends at the level by the drag's height from where it began.
    constexpr double kBendPerStep = 20.0;
    constexpr double kBendSigma = 40.0;
    // The curve tables have 256 entries, so a tone of 300 bends at 255 and a negative one at 0.
    const int level = std::clamp(event.tone, 0, 255);
    // A delta of 3 gives an amount of 60. In a drag the delta counts from its start and the bend
    // is laid on the kept curves, so successive steps replace each other and do not add up.
    const double amount = event.delta * kBendPerStep;
    const bool darkening = event.darkening != 0;
    // AddBandBump takes a level and an amount for each side, brightening first; the side not
    // chosen gets an amount of 0.
    if (darkening)
        m_curve.AddBandBump(0, 0.0, level, amount, kBendSigma);
    else
        m_curve.AddBandBump(level, amount, 0, 0.0, kBendSigma);
    if (event.type == 3)
        m_curve.ClearSnapshot();
    (darkening ? m_autoDarkening : m_autoBrightening) = false;
    // Must follow the clearing of the automatic flag, because AmplitudesFromCurves passes over a
    // side that is still automatic.
    AmplitudesFromCurves();
    if (!m_host.IsLoading())
        m_host.SetGroupOn(true);
    UpdateCaptions();
    ShowCurves();
    m_host.NotifyGroupChange(0);
}

void CDevelopLightingSubgroupAdvanced::NudgeAmplitude(bool darkening, int pixels)
{
    if (pixels == 0)
        return;
    // The drag's kept curves would take the slider's change back at the next bend.
    m_curve.ClearSnapshot();
    CFancySlider* slider = m_sliders[darkening ? 3 : 1];
    // Ten pixels up take a brightening amplitude from 100 to 110, but a darkening one from 100 to
    // 90.
    slider->SetValue(slider->GetValue() + (darkening ? -pixels : pixels));
    OnSliderChanged(darkening ? kDarkeningAmplitude : kBrighteningAmplitude);
    // The rescaled curves become the new starting point, so the next bend of a running drag builds
    // on them.
    m_curve.SnapshotCurves();
}

void CDevelopLightingSubgroupAdvanced::AmplitudesFromCurves()
{
    // The amplitude slider of a curve shaped by hand shows its strength against the fit to the
    // statistics, so that moving it afterwards scales the shape from where it stands. An automatic
    // curve is built from its slider and keeps it. Without statistics the sliders stay.
    ++m_loading;
    // An automatic side is given 0, which fails the test below and leaves its slider alone.
    const double brightening = m_autoBrightening ? 0.0 : m_curve.GetBrighteningHeadroom(kBrighteningTolerance);
    if (brightening > 0)
        m_sliders[1]->SetValue(std::clamp(BrighteningAmplitudeSlider(brightening), 1, 200));
    const double darkening = m_autoDarkening ? 0.0 : m_curve.GetDarkeningHeadroom(kDarkeningTolerance);
    if (darkening > 0)
        m_sliders[3]->SetValue(std::clamp(DarkeningAmplitudeSlider(darkening), 1, 200));
    --m_loading;
}

// Finds its answer by building trial curves in m_curve itself and measuring each at the level. The
// level indexes a table of 256, so it must be within 0 to 255 on entry; OnLevelPicked clamps it.
int CDevelopLightingSubgroupAdvanced::SliderForLevel(bool darkening, int level)
{
    // Slider steps of 9: the compression whose curve lifts (or lowers) that level the most, the
    // first of them when several reach the curve's limit.
    std::array<double, 256> kept{};
    // The trials overwrite the current curve, so its table is set aside here and put back before
    // returning.
    darkening ? m_curve.CopySecondCurveTable(kept.data()) : m_curve.CopyFirstCurveTable(kept.data());
    int best = -1;
    double bestEffect = -1.0;
    // Runs through 0, 9, 18 and so on to 99, then 100. The step after 99 would be 108 and miss the
    // end of the range, so 100 is put in by hand.
    for (int slider = 0; slider <= 100; slider = slider == 99 ? 100 : slider + 9) {
        const double compression = StoredCompression(slider);
        if (darkening)
            m_curve.SetAdvancedDarkening(compression, kDarkeningTolerance,
                                         StoredDarkeningAmplitude(m_sliders[3]->GetValue()));
        else
            m_curve.SetAdvancedBrightening(compression, kBrighteningTolerance,
                                           StoredBrighteningAmplitude(m_sliders[1]->GetValue()));
        const auto& curve = darkening ? m_curve.Darkening() : m_curve.Brightening();
        // The effect is the distance from 1.0 in either direction: table values of 1.4 and 0.6
        // both count as 0.4, so one test serves both sides.
        const double effect = std::fabs(curve[static_cast<std::size_t>(level)] - 1.0);
        // The small margin stops rounding noise from letting a later, equal step win. As
        // bestEffect starts below zero, slider 0 is accepted even with an effect of 0.
        if (effect > bestEffect + 1e-9) {
            bestEffect = effect;
            best = slider;
        }
        if (slider == 100)
            break;
    }
    darkening ? m_curve.SetDarkeningCurve(kept.data()) : m_curve.SetBrighteningCurve(kept.data());
    return best;
}

void CDevelopLightingSubgroupAdvanced::OnLevelPicked(bool darkening, int level, bool point)
{
    level = std::clamp(level, 0, 255);
    // Covers the slider changes in both branches; AmplitudesFromCurves raises the counter once
    // more inside.
    ++m_loading;
    if (point) {
        // Ctrl: a point of the curve at the level; the curve is shaped by hand from then on.
        m_curve.SnapshotCurves();
        darkening ? m_curve.AddDarkeningBump(level, kDarkeningTolerance)
                  : m_curve.AddBrighteningBump(level, kBrighteningTolerance);
        m_curve.ClearSnapshot();
        (darkening ? m_autoDarkening : m_autoBrightening) = false;
        // Needs the flag cleared first, or the side would count as automatic and its amplitude
        // slider would not follow the new shape.
        AmplitudesFromCurves();
    } else if (m_curve.StatisticsValid() || m_curve.Total() > 0) {
        // The compression that acts at the level, its curve automatic again.
        const int slider = SliderForLevel(darkening, level);
        if (slider >= 0)
            m_sliders[darkening ? 2 : 0]->SetValue(slider);
        (darkening ? m_autoDarkening : m_autoBrightening) = true;
        darkening ? RebuildDarkening() : RebuildBrightening();
    }
    --m_loading;
    if (!m_host.IsLoading())
        m_host.SetGroupOn(true);
    UpdateCaptions();
    ShowCurves();
    m_host.NotifyGroupChange(0);
}

LRESULT CDevelopLightingSubgroupAdvanced::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CLCEToneEQCurveCtl::kSuggestBrighteningMessage ||
        message == CLCEToneEQCurveCtl::kSuggestDarkeningMessage) {
        // The high bit of GetKeyState is set while the key is down, so Ctrl is judged as the
        // message is handled.
        const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        OnLevelPicked(message == CLCEToneEQCurveCtl::kSuggestDarkeningMessage, static_cast<int>(wParam), control);
        return 0;
    }
    if (message == CLCEToneEQCurveCtl::kToneEventMessage) {
        // lParam carries a pointer to the event, which is read during this call and not kept.
        if (lParam != 0)
            OnCurveEvent(*reinterpret_cast<const ToneEQEvent*>(lParam));
        return 0;
    }
    if (message == kFancySliderChanged) {
        // The sender is found by its window handle. Empty entries are skipped, as a slider may
        // report while CreateSubgroup is still filling the array.
        for (std::size_t i = 0; i < m_sliders.size(); ++i)
            if (m_sliders[i] && reinterpret_cast<WPARAM>(m_sliders[i]->GetSafeHwnd()) == wParam)
                OnSliderChanged(kAdvancedSliderIds[i]);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
