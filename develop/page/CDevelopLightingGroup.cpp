// The lighting group: simple lighting or the Tone EQ.

#include "develop/page/CDevelopLightingGroup.h"
#include "develop/page/DevelopTexts.h"

#include "core/RegistrySettings.h"
#include "develop/CDevelopLightingSubgroupAdvanced.h"
#include "develop/CDevelopLightingSubgroupSimple.h"
#include "develop/CLCEToneEQCurveCtl.h"
#include "edit/viewtools/CDragTool.h"
#include "edit/develop/DevelopPresets.h"
#include "platform/registry/Registry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/controls/EditPanelButtons.h"
#include "ui/sliders/CFancySlider.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kToneEQSliderStyle = 36;
constexpr int kLightingMargin = 4;
constexpr int kBandCounts[] = {2, 3, 5, 7, 9};

// Ties the base group to the Lighting block of CDevelopParams: the mask setter marks that block,
// and the two templates are bound to the same member, so all three must name the same block.
DevelopGroupPlan LightingPlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Lighting";
    plan.mask = [](DevelopGroupMask& m) { m.Lighting = 1; };
    plan.active = BlockActive<&CDevelopParams::Lighting>;
    plan.version = BlockVersion<&CDevelopParams::Lighting>;
    return plan;
}

// Returns the fallback when the key cannot be opened, so callers always get a number. They still
// pass it through UsableMode or UsableToneEQBandCount, because a stored value can be out of range.
int ReadDevelopInt(const char16_t* name, int fallback)
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) != ERROR_SUCCESS)
        return fallback;
    return key.ReadInt(name, fallback);
}

void WriteDevelopInt(const char16_t* name, int value)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    key.WriteInt(name, value);
}

constexpr UINT IDS_LIGHTING_SHAPED_BY_HAND = 27203;

/// The modes: 0 simple, 1 Tone EQ, 2 advanced; anything else is simple.
int UsableMode(int mode)
{
    return mode >= 0 && mode <= 2 ? mode : 0;
}

} // namespace

// Accepts any count from 2 to 9, not just those offered in the list: 4 stays 4, while 0, 1 or 12
// become 5.
int UsableToneEQBandCount(int stored)
{
    return stored >= 2 && stored <= 9 ? stored : 5;
}

CDevelopLightingGroup::CDevelopLightingGroup(QWidget* parent) : CDevelopGroup(LightingPlan(), parent)
{
    // The tuning stage fits its curves with perceptual brightening: the bands shown here must fit alike.
    m_curve.SetPerceptual(1);
}

CDevelopLightingGroup::~CDevelopLightingGroup() = default;

// The slider starts at the top of the group with a provisional position; Layout gives it its real
// row. The Qt parent owns it, and m_sliders keeps the id beside the pointer. Layout walks that
// list in order, so the order of the AddSlider calls is the order on screen.
CFancySlider* CDevelopLightingGroup::AddSlider(int id, int minimum, int maximum, const char16_t* caption)
{
    auto* slider = new CFancySlider(this);
    const QSize ideal = CFancySlider::IdealSizeOfStyle(kToneEQSliderStyle);
    slider->Create(u"CFancySlider", RECT{kLightingMargin, 0, kLightingMargin + ideal.width(), ideal.height()}, this, id);
    slider->SetLabelAndRange(caption, static_cast<float>(minimum), static_cast<float>(maximum), 0.0f, 0);
    slider->ApplyStyle(kToneEQSliderStyle);
    slider->SetNotify(1);
    slider->SetValue(0);
    m_sliders.emplace_back(id, slider);
    return slider;
}

void CDevelopLightingGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    m_modes = new QComboBox(this);
    m_modes->addItem(QStringLiteral("Simple"));
    m_modes->addItem(QStringLiteral("Tone EQ"));
    m_modes->addItem(QStringLiteral("Advanced"));
    m_simple = new CDevelopLightingSubgroupSimple(*this, this);
    m_simple->CreateSubgroup(this);
    m_advanced = new CDevelopLightingSubgroupAdvanced(*this, this);
    m_advanced->CreateSubgroup(this);
    m_bandList = new QComboBox(this);
    // The count travels as item data because the index is not the count: index 2 holds 5.
    // SetBandCount is fed from this data.
    for (int bands : kBandCounts)
        m_bandList->addItem(QStringLiteral("%1 bands").arg(bands), bands);
    AddSlider(kBrighteningAmount, 0, 100, u"Brightening");
    AddSlider(kDarkeningAmount, 0, 100, u"Darkening");
    // Sliders for the largest count are made once. Changing the number of bands then only shows,
    // hides and relabels them, and ids stay fixed offsets from the first band of each side.
    for (int i = 0; i < kMaxBands; ++i)
        AddSlider(kFirstBrighteningBand + i, 0, 100, u"");
    // Darkening bands run from -100 to 0 on screen, while m_darkening holds positive values from 0
    // to 1. Code that moves a value between the two has to flip the sign.
    for (int i = 0; i < kMaxBands; ++i)
        AddSlider(kFirstDarkeningBand + i, -100, 0, u"");
    m_toneEQAuto = new CZELButtonST(this);
    m_toneEQAuto->Create(u"Auto", 0, RECT{kLightingMargin, 0, kLightingMargin + 70, 22}, this, kToneEQAutoButton);
    SetupThemedTextButton(m_toneEQAuto, 0, true);
    QObject::connect(m_toneEQAuto, &QAbstractButton::clicked, this, [this] { OnToneEQAuto(); });
    m_eqCurve = new CLCEToneEQCurveCtl(this);
    // The curve control reports to this window, so its drags and suggestions arrive in WindowProc
    // as messages rather than as Qt signals.
    m_eqCurve->SetNotifyWindow(GetSafeHwnd());
    m_target = new QToolButton(this);
    m_target->setText(DevelopQText(27701, u"Targeted adjustment"));
    m_target->setToolTip(DevelopQText(27745, u"Drag up or down on the picture to brighten its tones there; with the "
                                             u"right button or Shift, to darken them"));
    m_target->setCheckable(true);
    QObject::connect(m_target, &QToolButton::toggled, this, [this](bool on) { ActivateTool(on); });
    // Both choices are read before the Layout call below, which uses them to decide what is shown.
    m_bands = UsableToneEQBandCount(ReadDevelopInt(u"ToneEQ.NumPoints", 5));
    m_mode = UsableMode(ReadDevelopInt(u"Lighting.Mode", 0));
    QObject::connect(m_modes, &QComboBox::activated, this, [this](int index) { SelectMode(index); });
    QObject::connect(m_bandList, &QComboBox::activated, this,
                     [this](int index) { SetBandCount(m_bandList->itemData(index).toInt()); });
    Layout();
}

// Stacks the visible controls from the top, each NextRow call reserving the next strip. Run it
// again after a change of m_mode or m_bands, since visibility, rows and band labels all come from
// those two.
void CDevelopLightingGroup::Layout()
{
    // SetParameters can run before CreateGroup has made the controls; there is nothing to place
    // then.
    if (!m_modes)
        return;
    m_bottom = kLightingMargin;
    // The returned position is dropped on purpose: this call only keeps the first row free, so the
    // mode list starts on the second.
    NextRow(22);
    m_modes->setGeometry(kLightingMargin, NextRow(22), 120, 22);
    {
        const QSignalBlocker quiet(m_modes);
        m_modes->setCurrentIndex(m_mode);
    }
    const bool eq = m_mode == kToneEQ;
    m_simple->setVisible(m_mode == kSimple);
    if (m_mode == kSimple)
        m_simple->move(0, NextRow(m_simple->height()));
    m_advanced->setVisible(m_mode == kAdvanced);
    if (m_mode == kAdvanced)
        m_advanced->move(0, NextRow(m_advanced->height()));
    m_bandList->setVisible(eq);
    if (eq) {
        m_bandList->setGeometry(kLightingMargin, NextRow(22), 100, 22);
        const QSignalBlocker quiet(m_bandList);
        // The lookup goes by item data. For a count that is not in the list, such as 4, findData
        // gives -1 and the box shows no selection, while m_bands stays 4.
        m_bandList->setCurrentIndex(m_bandList->findData(m_bands));
    }
    m_toneEQAuto->setVisible(eq);
    if (eq)
        m_toneEQAuto->move(kLightingMargin + 110, m_bandList->y());
    // The simple way has no drags on the picture.
    m_target->setVisible(m_mode != kSimple);
    // When the simple mode is chosen with the button still down, unchecking it fires toggled, and
    // that runs ActivateTool(false), so the picture tool does not outlive its button.
    if (m_mode != kSimple)
        m_target->setGeometry(kLightingMargin, NextRow(22), 160, 22);
    else if (m_target->isChecked())
        m_target->setChecked(false);
    m_eqCurve->setVisible(eq);
    if (eq) {
        m_eqCurve->setGeometry(kLightingMargin, NextRow(72), kWidth - 2 * kLightingMargin, 72);
        RefreshCurve();
    }
    for (const auto& [id, slider] : m_sliders) {
        // The two amount sliders match neither range and keep -1, which is below every band count,
        // so they show whenever the Tone EQ does. With five bands, offsets 0 to 4 are shown and
        // the rest hidden.
        int band = -1;
        if (id >= kFirstBrighteningBand && id < kFirstBrighteningBand + kMaxBands)
            band = id - kFirstBrighteningBand;
        else if (id >= kFirstDarkeningBand && id < kFirstDarkeningBand + kMaxBands)
            band = id - kFirstDarkeningBand;
        const bool shown = eq && band < m_bands;
        slider->setVisible(shown);
        if (!shown)
            continue;
        // Only band sliders are relabelled. Comparing with kFirstDarkeningBand tells the sides
        // apart, which relies on the darkening ids lying above all brightening ids.
        if (band >= 0)
            slider->SetLabelAndRange(QStringLiteral("Band %1").arg(band + 1).toStdU16String(),
                                     id < kFirstDarkeningBand ? 0.0f : -100.0f,
                                     id < kFirstDarkeningBand ? 100.0f : 0.0f, kFancySliderKeepDefault, 0);
        slider->move(kLightingMargin, NextRow(slider->height()));
    }
    FinishLayout();
}

// The choice is stored as the user's last one, which SetParameters falls back on when settings
// carry no usable mode. The change is announced after the layout fits the new mode.
void CDevelopLightingGroup::SelectMode(int mode)
{
    m_mode = UsableMode(mode);
    WriteDevelopInt(u"Lighting.Mode", m_mode);
    Layout();
    NotifyChanged(0);
}

void CDevelopLightingGroup::SetBandCount(int bands)
{
    const int count = UsableToneEQBandCount(bands);
    // Choosing the current count again must not go on, because the code below clears the bands.
    if (count == m_bands)
        return;
    m_bands = count;
    // The old bands stood for other tones: the new ones start flat, and an automatic side spreads
    // its amount over them again.
    for (int i = 0; i < m_bands; ++i) {
        const auto band = static_cast<std::size_t>(i);
        m_brightening[band] = m_darkening[band] = m_brighteningAnchors[band] = m_darkeningAnchors[band] = 0.0;
    }
    // Layout and ShowBands touch the sliders. While the counter is above zero OnSliderChanged
    // ignores their reports, which would otherwise count as the user's own moves and mark sides as
    // shaped by hand.
    ++m_updating;
    Layout();
    ShowBands(false);
    ShowBands(true);
    SetBandsAutomatically(m_autoBrightening, m_autoDarkening);
    RefreshCurve();
    --m_updating;
    UpdateAmountCaptions();
    WriteDevelopInt(u"ToneEQ.NumPoints", m_bands);
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
}

// Drops what belonged to the picture: a running drag, the advanced subgroup's caches and the tone
// statistics. Without statistics the automatic functions return early, but the band values and
// amounts stay.
void CDevelopLightingGroup::OnImageUnloaded()
{
    m_pictureDrag = false;
    if (m_advanced)
        m_advanced->ReleaseCaches();
    m_curve.Reset();
    m_haveStatistics = false;
}

// Takes the two tone histograms of the picture and hands them on to both subgroups. If either
// pointer is null, the statistics count as missing. Bands are not spread here; an automatic side
// takes up the new data at the next SetBandsAutomatically call.
void CDevelopLightingGroup::SetLightStatistics(const std::uint32_t* white, const std::uint32_t* black)
{
    if (!white || !black) {
        m_haveStatistics = false;
        return;
    }
    m_curve.SetData(white, black);
    m_curve.ComputeStatistics();
    m_haveStatistics = true;
    if (m_simple)
        m_simple->RefreshFromImage(white, black);
    if (m_advanced)
        m_advanced->RefreshFromImage(white, black);
}

// Copies one side's band values to its sliders, negated for darkening. The guard is a counter, not
// a flag, so this can be called from functions that already hold it.
void CDevelopLightingGroup::ShowBands(bool darkening)
{
    const auto& values = darkening ? m_darkening : m_brightening;
    const int first = darkening ? kFirstDarkeningBand : kFirstBrighteningBand;
    ++m_updating;
    for (int i = 0; i < m_bands; ++i)
        if (CFancySlider* slider = GetSlider(first + i)) {
            const int position = DevelopPosition(values[static_cast<std::size_t>(i)], 100.0);
            slider->SetValue(darkening ? -position : position);
        }
    --m_updating;
}

std::u16string CDevelopLightingGroup::AmountCaption(bool darkening) const
{
    std::u16string caption = darkening ? u"Darkening" : u"Brightening";
    // An automatic side has the plain name; otherwise the caption reads, for example, "Darkening
    // (by hand)", with the fixed English words used when the language bundle returns an empty
    // string.
    if (darkening ? m_autoDarkening : m_autoBrightening)
        return caption;
    std::u16string byHand = orquil::lang::LoadString(IDS_LIGHTING_SHAPED_BY_HAND);
    if (byHand.empty())
        byHand = u"by hand";
    return caption + u" (" + byHand + u")";
}

void CDevelopLightingGroup::UpdateAmountCaptions()
{
    for (const bool darkening : {false, true}) {
        CFancySlider* slider = GetSlider(darkening ? kDarkeningAmount : kBrighteningAmount);
        if (!slider)
            continue;
        const std::u16string caption = AmountCaption(darkening);
        auto& shown = m_shownAmountCaptions[darkening ? 1 : 0];
        // The last caption of each side is remembered, so the slider is set again only when the
        // wording changes, not on every step of a drag. The current value is passed back in to
        // keep the position.
        if (shown == caption)
            continue;
        shown = caption;
        slider->SetRangeAndValue(0.0f, 100.0f, static_cast<float>(slider->GetValue()), &caption);
    }
}

// Spreads the amounts of the requested sides over their bands. The amounts are read from the
// sliders, so callers must set those first. It returns false without statistics or when a
// requested side could not be built; such a side keeps its old bands, and the other is still done.
bool CDevelopLightingGroup::SetBandsAutomatically(bool brightening, bool darkening)
{
    if (!m_haveStatistics)
        return false;
    bool done = true;
    for (const bool side : {false, true}) {
        if (side ? !darkening : !brightening)
            continue;
        const double position = GetSliderPosition(side ? kDarkeningAmount : kBrighteningAmount) / 100.0;
        // The slider works on a square-root scale: position 50 gives 0.5 and so an amount of 0.25,
        // which leaves finer steps at the low end. GetParameters squares in the same way.
        const double amount = position * position;
        std::array<double, 256> weights{}, curve{};
        const int ok = side ? m_curve.BuildAutoDarkeningEQ(amount, 0.02, 1.0, m_bands, weights.data(), curve.data())
                            : m_curve.BuildAutoBrighteningEQ(amount, 0.005, 1.0, m_bands, weights.data(), curve.data());
        if (!ok) {
            done = false;
            continue;
        }
        auto& values = side ? m_darkening : m_brightening;
        for (int i = 0; i < m_bands; ++i) {
            // A weight that is not finite becomes 0, since std::clamp would let a NaN through into
            // the bands and the curves made from them.
            const double w = weights[static_cast<std::size_t>(i)];
            values[static_cast<std::size_t>(i)] = std::isfinite(w) ? std::clamp(w, 0.0, 1.0) : 0.0;
        }
        ShowBands(side);
    }
    RefreshCurve();
    return done;
}

// Finds the amount that suits one tone, sets it on the side's slider and makes that side
// automatic. Without statistics, or with a result that is not finite, it returns false and changes
// nothing.
bool CDevelopLightingGroup::SuggestAmount(bool darkening, int tone)
{
    if (!m_haveStatistics)
        return false;
    const int level = std::clamp(tone, 0, 255);
    const double amount = darkening ? m_curve.GetAutoDarkeningAtLevel(m_bands, level)
                                    : m_curve.GetAutoBrighteningAtLevel(m_bands, level);
    if (!std::isfinite(amount))
        return false;
    // The root undoes the squaring in SetBandsAutomatically: an amount of 0.25 goes to position
    // 50, which is read back as 0.25. The slider therefore has to be set before the bands are
    // spread.
    ++m_updating;
    if (CFancySlider* slider = GetSlider(darkening ? kDarkeningAmount : kBrighteningAmount))
        slider->SetValue(std::clamp(DevelopPosition(std::sqrt(std::max(amount, 0.0)), 100.0), 0, 100));
    (darkening ? m_autoDarkening : m_autoBrightening) = true;
    SetBandsAutomatically(!darkening, darkening);
    --m_updating;
    UpdateAmountCaptions();
    // Changes made by the user switch the group on. While SetParameters runs, m_recordHistory is
    // off, so loading leaves the stored state to decide.
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
    return true;
}

// Sets both amounts from the picture's statistics and makes both sides automatic, replacing bands
// shaped by hand. The compression values go to the sliders as positions without a root, with the
// darkening one halved; one that is not finite counts as 0.
void CDevelopLightingGroup::OnToneEQAuto()
{
    if (!m_haveStatistics)
        return;
    const double b = m_curve.GetAutomaticBrighteningCompression(0.005);
    const double d = m_curve.GetAutomaticDarkeningCompression(0.02);
    ++m_updating;
    if (CFancySlider* slider = GetSlider(kBrighteningAmount))
        slider->SetValue(std::clamp(DevelopPosition(std::isfinite(b) ? std::fabs(b) : 0.0, 100.0), 0, 100));
    if (CFancySlider* slider = GetSlider(kDarkeningAmount))
        slider->SetValue(std::clamp(DevelopPosition(std::isfinite(d) ? std::fabs(d * 0.5) : 0.0, 100.0), 0, 100));
    m_autoBrightening = m_autoDarkening = true;
    SetBandsAutomatically(true, true);
    --m_updating;
    UpdateAmountCaptions();
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
}

// Switching the tool off also ends a running drag, so later move or release reports are not passed
// on as tone events.
CEditViewTool* CDevelopLightingGroup::ActivateTool(bool on)
{
    if (!on && m_callback)
        m_pictureDrag = false;
    return ActivatePictureDragTool(on, kDragToolKind, this, m_target && m_target->isChecked());
}

// Turns mouse reports from the picture into the same tone events the curve control sends, so both
// inputs share OnToneEvent. For a drag report, data must point to a DragEvent.
void CDevelopLightingGroup::OnNotify(int code, void* data)
{
    if (code != CDragTool::kReport || !data || !m_callback || m_mode == kSimple)
        return;
    const auto& event = *static_cast<const DragEvent*>(data);
    const bool darkening = (event.keyFlags & (MK_RBUTTON | MK_SHIFT)) != 0;
    // The callback fills in a level for each side, and the one for the event's own side is kept.
    // On failure level stays untouched and the caller drops the event.
    auto levelAt = [&](double x, double y, int& level) {
        int brightening = 0, darkeningLevel = 0;
        if (!m_callback->SampleToneEQMaps(x, y, brightening, darkeningLevel))
            return false;
        level = darkening ? darkeningLevel : brightening;
        return true;
    };
    // The side comes from m_pictureDragDarkening rather than from the current keys, so pressing or
    // releasing Shift during a drag does not switch sides. Callers must set that member before
    // sending.
    auto send = [&](int type, int tone, int delta) {
        const ToneEQEvent tone_event{type, m_pictureDragDarkening ? 1 : 0, tone, delta};
        if (m_mode == kToneEQ)
            OnToneEvent(tone_event);
        else if (m_advanced)
            m_advanced->OnCurveEvent(tone_event);
    };
    switch (event.kind) {
    case DragStarted:
        m_pictureDrag = levelAt(event.pressX, event.pressY, m_pictureDragLevel);
        m_pictureDragDarkening = darkening;
        m_pictureDragLastY = static_cast<int>(event.pressPoint.y);
        if (m_pictureDrag)
            send(0, m_pictureDragLevel, 0);
        break;
    // The bands get the whole distance from the press: pressed at 300 and now at 260 gives 40,
    // however many reports came between. The amplitude gets only the step since the last report,
    // so the last height is updated on both routes and pressing A midway causes no jump.
    case Dragging:
        // Up moves the side's bands (or curve) at the level; the amount follows the drag's height.
        // In the advanced way A held moves the side's amplitude instead, a unit a pixel.
        if (m_pictureDrag && m_mode == kAdvanced && m_advanced && (GetKeyState('A') & 0x8000))
            m_advanced->NudgeAmplitude(m_pictureDragDarkening, m_pictureDragLastY - static_cast<int>(event.point.y));
        else if (m_pictureDrag)
            send(1, m_pictureDragLevel, static_cast<int>(event.pressPoint.y - event.point.y));
        m_pictureDragLastY = static_cast<int>(event.point.y);
        break;
    case DragReleased:
        if (m_pictureDrag)
            send(2, m_pictureDragLevel, 0);
        m_pictureDrag = false;
        break;
    // A wheel notch is 120, and the division drops anything smaller: 60 does nothing, 240 gives
    // two steps.
    case WheelTurned: {
        int level = 0;
        if (event.wheelDelta / 120 != 0 && levelAt(event.x, event.y, level)) {
            m_pictureDragDarkening = darkening;
            send(3, level, event.wheelDelta / 120);
        }
        break;
    }
    // A double click asks for the side's amount at the clicked tone; in the advanced mode the
    // subgroup gets the level, and is told whether Ctrl was held.
    case DoubleClicked: {
        int level = 0;
        if (!levelAt(event.pressX, event.pressY, level))
            break;
        if (m_mode == kToneEQ)
            SuggestAmount(darkening, level);
        else if (m_advanced)
            m_advanced->OnLevelPicked(darkening, level, (event.keyFlags & MK_CONTROL) != 0);
        break;
    }
    default: break;
    }
}

// Only phase 0 is passed on as a change; any other phase is dropped here.
void CDevelopLightingGroup::NotifyGroupChange(int phase)
{
    if (phase == 0)
        NotifyChanged(0);
}

// Rebuilds both curves from the current bands and redraws them. Call it after changing band values
// or m_bands, or the control keeps showing the old curves.
void CDevelopLightingGroup::RefreshCurve()
{
    m_curve.SetBrighteningEQ(m_bands, m_brightening.data());
    m_curve.SetDarkeningEQ(m_bands, m_darkening.data());
    ShowCurveTables();
}

void CDevelopLightingGroup::ShowCurveTables()
{
    if (m_eqCurve) {
        std::array<double, 256> brightening{}, darkening{};
        m_curve.CopyFirstCurveTable(brightening.data());
        m_curve.CopySecondCurveTable(darkening.data());
        m_eqCurve->SetCurves(brightening.data(), darkening.data());
    }
}

void CDevelopLightingGroup::OnToneEvent(const ToneEQEvent& event)
{
    // Type 0 starts a drag and type 2 ends one. Both take the present bands as anchors, the state
    // from which MoveToneEQBands works, because a drag's delta is counted from its press and not
    // from the last step.
    if (event.type == 0 || event.type == 2) {
        m_brighteningAnchors = m_brightening;
        m_darkeningAnchors = m_darkening;
        return;
    }
    if (event.type == 4) {
        SuggestAmount(event.darkening != 0, event.tone);
        return;
    }
    if (event.type != 1 && event.type != 3)
        return;
    const bool darkening = event.darkening != 0;
    auto& values = darkening ? m_darkening : m_brightening;
    auto& anchors = darkening ? m_darkeningAnchors : m_brighteningAnchors;
    // Holding A moves every band of the side alike.
    const bool everyBand = (GetKeyState('A') & 0x8000) != 0;
    // Moving bands by hand ends the side's automatic state, so its amount no longer overwrites
    // them when the picture or the band count changes.
    MoveToneEQBands(event, everyBand, m_bands, anchors, values);
    (darkening ? m_autoDarkening : m_autoBrightening) = false;
    UpdateAmountCaptions();
    ++m_updating;
    const int first = darkening ? kFirstDarkeningBand : kFirstBrighteningBand;
    for (int i = 0; i < m_bands; ++i)
        if (CFancySlider* slider = GetSlider(first + i)) {
            const int position = DevelopPosition(values[static_cast<std::size_t>(i)], 100.0);
            slider->SetValue(darkening ? -position : position);
        }
    --m_updating;
    RefreshCurve();
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
}

LRESULT CDevelopLightingGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The event is read through the pointer in lParam during this call, so it must point to a live
    // ToneEQEvent; zero is ignored. The suggestion messages below carry just the tone, in wParam.
    if (message == CLCEToneEQCurveCtl::kToneEventMessage) {
        if (lParam != 0)
            OnToneEvent(*reinterpret_cast<const ToneEQEvent*>(lParam));
        return 0;
    }
    if (message == CLCEToneEQCurveCtl::kSuggestBrighteningMessage ||
        message == CLCEToneEQCurveCtl::kSuggestDarkeningMessage) {
        SuggestAmount(message == CLCEToneEQCurveCtl::kSuggestDarkeningMessage, static_cast<int>(wParam));
        return 0;
    }
    return CDevelopGroup::WindowProc(message, wParam, lParam);
}

void CDevelopLightingGroup::OnSliderChanged(int id)
{
    // Positions set by the code itself end here, so only the user's moves change the automatic
    // flags.
    if (m_updating > 0)
        return;
    const int position = GetSliderPosition(id);
    if (id == kBrighteningAmount || id == kDarkeningAmount) {
        // An amount spreads over its side's bands, which follow it again.
        const bool darkening = id == kDarkeningAmount;
        (darkening ? m_autoDarkening : m_autoBrightening) = true;
        SetBandsAutomatically(!darkening, darkening);
    } else if (id >= kFirstBrighteningBand && id < kFirstBrighteningBand + kMaxBands) {
        m_brightening[static_cast<std::size_t>(id - kFirstBrighteningBand)] = position / 100.0;
        m_autoBrightening = false;
    } else if (id >= kFirstDarkeningBand && id < kFirstDarkeningBand + kMaxBands) {
        // The negation brings the value back to the stored range: position -25 becomes 0.25.
        m_darkening[static_cast<std::size_t>(id - kFirstDarkeningBand)] = -position / 100.0;
        m_autoDarkening = false;
    }
    UpdateAmountCaptions();
    CDevelopGroup::OnSliderChanged(id);
}

// Writes only the fields of the current mode; the simple and advanced subgroups save their own and
// return early. In the Tone EQ mode it also reloads m_curve from the bands, since the tables
// copied out must match the points saved beside them.
void CDevelopLightingGroup::GetParameters(CDevelopParams& out)
{
    auto& lighting = out.Lighting;
    lighting.Active = m_enabled;
    lighting.Version = m_version;
    lighting.Mode = m_mode;
    if (m_mode == kSimple) {
        if (m_simple)
            m_simple->SaveToSettings(out);
        return;
    }
    if (m_mode == kAdvanced) {
        if (m_advanced)
            m_advanced->SaveToSettings(out);
        return;
    }
    const double brighten = GetSliderPosition(kBrighteningAmount) / 100.0;
    const double darken = GetSliderPosition(kDarkeningAmount) / 100.0;
    lighting.ToneEQBrightening = brighten * brighten;
    lighting.ToneEQDarkening = darken * darken;
    lighting.ToneEQNumEQPoints = m_bands;
    // Points past m_bands are left as they were in out, so ToneEQNumEQPoints tells how many count.
    for (int i = 0; i < m_bands; ++i) {
        lighting.ToneEQBrighteningEQPoints[static_cast<std::size_t>(i)] = m_brightening[static_cast<std::size_t>(i)];
        lighting.ToneEQDarkeningEQPoints[static_cast<std::size_t>(i)] = m_darkening[static_cast<std::size_t>(i)];
    }
    lighting.ToneEQIsAutoBrightenCurve = m_autoBrightening ? 1 : 0;
    lighting.ToneEQIsAutoDarkenCurve = m_autoDarkening ? 1 : 0;
    // The bands become the two curves the lighting stage reads.
    m_curve.SetBrighteningEQ(m_bands, m_brightening.data());
    m_curve.SetDarkeningEQ(m_bands, m_darkening.data());
    m_curve.CopyFirstCurveTable(lighting.BrighteningCurve.data());
    m_curve.CopySecondCurveTable(lighting.DarkeningCurve.data());
    lighting.curvesValid = 1;
}

void CDevelopLightingGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    // A mask without Lighting leaves the group wholly unchanged; a null mask means everything is
    // taken.
    if (mask && !mask->Lighting)
        return;
    // The flag is saved and put back rather than simply set to true, so a caller that had
    // recording off finds it still off.
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    const auto& lighting = in.Lighting;
    m_version = lighting.Version;
    if (m_simple)
        m_simple->LoadFromSettings(in, mask);
    if (m_advanced)
        m_advanced->LoadFromSettings(in, mask);
    // Settings carry -1 for "as the user last chose".
    m_mode = lighting.Mode >= 0 && lighting.Mode <= 2 ? UsableMode(lighting.Mode)
                                                      : UsableMode(ReadDevelopInt(u"Lighting.Mode", 0));
    // A count the bands cannot take is the one the user last chose.
    m_bands = lighting.ToneEQNumEQPoints >= 2 && lighting.ToneEQNumEQPoints <= kMaxBands
                  ? lighting.ToneEQNumEQPoints
                  : UsableToneEQBandCount(ReadDevelopInt(u"ToneEQ.NumPoints", 5));
    for (int i = 0; i < kMaxBands; ++i) {
        // A stored count of 0 means there are no points to take: the bands start flat, though
        // m_bands comes from the user's last choice.
        const bool used = i < m_bands && lighting.ToneEQNumEQPoints != 0;
        m_brightening[static_cast<std::size_t>(i)] =
            used ? std::clamp(lighting.ToneEQBrighteningEQPoints[static_cast<std::size_t>(i)], 0.0, 1.0) : 0.0;
        m_darkening[static_cast<std::size_t>(i)] =
            used ? std::clamp(lighting.ToneEQDarkeningEQPoints[static_cast<std::size_t>(i)], 0.0, 1.0) : 0.0;
        if (CFancySlider* slider = GetSlider(kFirstBrighteningBand + i))
            slider->SetValue(DevelopPosition(m_brightening[static_cast<std::size_t>(i)], 100.0));
        if (CFancySlider* slider = GetSlider(kFirstDarkeningBand + i))
            slider->SetValue(-DevelopPosition(m_darkening[static_cast<std::size_t>(i)], 100.0));
    }
    const auto amount = [](double stored) {
        return DevelopPosition(std::sqrt(std::clamp(stored, 0.0, 1.0)), 100.0);
    };
    if (CFancySlider* slider = GetSlider(kBrighteningAmount))
        slider->SetValue(amount(lighting.ToneEQBrightening));
    if (CFancySlider* slider = GetSlider(kDarkeningAmount))
        slider->SetValue(amount(lighting.ToneEQDarkening));
    m_autoBrightening = lighting.ToneEQIsAutoBrightenCurve != 0;
    m_autoDarkening = lighting.ToneEQIsAutoDarkenCurve != 0;
    // An automatic side follows the picture: its bands are spread again from the amount over this
    // picture's statistics (once there are some); a side shaped by hand keeps its bands, from
    // which its curve is made.
    ++m_updating;
    // The hand-shaped flags are honoured only for settings that hold finished Tone EQ curves. For
    // others both sides are spread from their amounts. If that cannot be done, as with no
    // statistics, the curves are made from the bands just loaded.
    const bool stored = lighting.curvesValid && lighting.Mode == kToneEQ;
    if (!SetBandsAutomatically(!stored || m_autoBrightening, !stored || m_autoDarkening))
        RefreshCurve();
    --m_updating;
    UpdateAmountCaptions();
    Layout();
    // The stored state is applied while recording is still off, and after the steps above, so it
    // has the last word on whether the group is on.
    SetEnabledState(lighting.Active);
    m_recordHistory = record;
    UpdateAtDefaults();
}
