/*
 * Edits saturation, brightness and hue through one shared curve control, with eight band sliders
 * and an offset slider for each channel. Each entry of m_channels keeps a channel's nodes, samples
 * and combined curve, while the control holds only the channel named by m_shown. User changes
 * reach WindowProc and drags on the picture reach OnNotify; both call RecomputeChannel, which
 * reads control and sliders back into the channel, and then Changed, which informs the host.
 * ShowChannel goes the other way and puts a stored channel into the control. CreateSubgroup must
 * have succeeded before sliders are read or set.
 */
#include "develop/CDevelopAdvancedColorSubgroupOld.h"

#include "develop/AdvancedColorCurves.h"
#include "edit/CTabCtrlSetColors.h"
#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/FastScaling.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CurveControl.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// First slider id of each channel; the band index is added, so brightness band 2 has id 3662.
constexpr std::array<int, 3> kCurveBandIds{3650, 3660, 3670};
constexpr std::array<int, 3> kCurveOffsetIds{7560, 7561, 7562};
constexpr std::array<int, 3> kCurveOffsetStyles{27, 28, 29};
constexpr std::array<UINT, 3> kCurveTabTextIds{26796, 26737, 26795};
// The curve control's colour backgrounds: saturation, brightness, hue.
constexpr std::array<int, 3> kCurveBackgrounds{1, 2, 3};
constexpr int kCurveLeft = 26;

int CurveBandStyle(int channel, int band)
{
    // Saturation bands use styles 10 to 17; brightness and hue share 19 to 26.
    return (channel == 0 ? 10 : 19) + band;
}

QString CurveTabText(UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The channel's fields of the settings.
struct CurveChannelFields {
    std::array<std::int32_t, 256>* curve;
    std::array<std::int32_t, 8>* sliders;
    std::int32_t* count;
    std::array<double, 256>* x;
    std::array<double, 256>* y;
    std::int32_t* vertical;
};

// Maps a channel index to its settings fields so that saving and loading need one loop; an index
// other than 1 or 2 means saturation. The pointers refer into s and are valid only as long as it
// lives. As s is not const, callers with const settings work on a copy.
CurveChannelFields CurveFields(CDevelopParams& s, int channel)
{
    auto& a = s.AdvancedHSL;
    switch (channel) {
    case 1: return {&a.BrightnessCurve, &a.BrightnessSliders, &a.iNumBrightnessNodes, &a.BrightnessNodesX, &a.BrightnessNodesY, &a.VerticalBrightness};
    case 2: return {&a.HueCurve, &a.HueSliders, &a.iNumHueNodes, &a.HueNodesX, &a.HueNodesY, &a.VerticalHue};
    default: return {&a.SaturationCurve, &a.SaturationSliders, &a.NumSaturationNodes, &a.SaturationNodesX, &a.SaturationNodesY, &a.VerticalSaturation};
    }
}

int CurveSliderValue(const CFancySlider* slider)
{
    return SliderValueOfPosition(const_cast<CFancySlider*>(slider)->GetValue());
}

void SetCurveSliderValue(CFancySlider* slider, int value)
{
    // Clamped before the conversion, so a value of 300 in the settings lands on position 100 and
    // not past the slider's end.
    slider->SetValue(SliderPositionOfValue(std::clamp(value, -128, 128)));
}

} // namespace

CDevelopAdvancedColorSubgroupOld::CDevelopAdvancedColorSubgroupOld(IDevelopSubgroupHost& host, QWidget* parent)
    : CWnd(parent), m_host(host)
{
    // 128 is the neutral level, which StoredCurveEntry turns into 0.
    for (Channel& channel : m_channels)
        channel.combined.fill(128.0f);
}

CDevelopAdvancedColorSubgroupOld::~CDevelopAdvancedColorSubgroupOld() = default;

BOOL CDevelopAdvancedColorSubgroupOld::CreateSubgroup(QWidget* parent)
{
    if (!Create(u"CDevelopAdvancedColorSubgroupOld", RECT{0, 0, 250, 40}, parent, kTemplate))
        return FALSE;
    m_loading = true; // setting up is no change
    m_tabs = new CTabCtrlSetGroupColors(this);
    for (UINT id : kCurveTabTextIds)
        m_tabs->addTab(CurveTabText(id));
    m_tabs->adjustSize();
    m_tabs->move(std::max(0, (250 - m_tabs->width()) / 2), 0);
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        ShowChannel(tab);
        update();
    });

    // A square curve of an even height, so that its middle is a whole pixel.
    const int w = kCurveWidth;
    const int h = w % 2 != 0 ? w + 1 : w;
    const int top = m_tabs->height() + 2;
    m_curve = new CurveControl(this);
    m_curve->Create(u"CurveControl", RECT{kCurveLeft, top, kCurveLeft + w, top + h}, this, kCurve);
    m_curve->setGeometry(kCurveLeft, top, w, h);
    const int middle = top + h / 2;
    for (int c = 0; c < kChannels; ++c) {
        auto* offset = new CFancySlider(this);
        offset->Create(u"CFancySlider", RECT{0, middle - 99, 24, middle + 117}, this, kCurveOffsetIds[static_cast<std::size_t>(c)]);
        offset->SetLabelAndRange(u"", -100.0f, 100.0f, 0.0f, 0);
        offset->ApplyStyle(kCurveOffsetStyles[static_cast<std::size_t>(c)]);
        offset->setGeometry(0, middle - 99, 24, 216);
        m_offsets[static_cast<std::size_t>(c)] = offset;
    }
    // A sixteenth of the width is the middle of the first eighth, and 12 is half a slider, so each
    // slider sits centred under its part of the curve. For a width of 216 that is 13.5 - 12,
    // rounded to 2.
    const int left = kCurveLeft + static_cast<int>(std::lround(w * 0.0625 - 12));
    const int bandTop = top + h + 2;
    for (int b = 0; b < kBands; ++b)
        for (int c = 0; c < kChannels; ++c) {
            auto* slider = new CFancySlider(this);
            // Multiplying before dividing keeps the rounding from adding up: with a width of 220,
            // band 7 starts 192 pixels along, not 7 * 27 = 189.
            const int x = left + b * w / kBands;
            slider->Create(u"CFancySlider", RECT{x, bandTop, x + 24, bandTop + 101}, this,
                           kCurveBandIds[static_cast<std::size_t>(c)] + b);
            slider->SetLabelAndRange(u"", -100.0f, 100.0f, 0.0f, 0);
            slider->ApplyStyle(CurveBandStyle(c, b));
            slider->setGeometry(x, bandTop, 24, 101);
            m_bands[static_cast<std::size_t>(c)][static_cast<std::size_t>(b)] = slider;
        }
    m_curve->WindowProc(CCM_SHOWHISTOGRAM, 0, 0);
    m_curve->WindowProc(CCM_SETINTERPOLATION, 0, 1);
    m_curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, 0);
    m_curve->WindowProc(CCM_SETBACKGROUND, 0, 1);
    m_curve->WindowProc(CCM_SHOWMARKER, 0, 1);
    m_curve->WindowProc(CCM_SHOWREFERENCE, 1, 1);
    // The reset precedes the loop below, which copies the control's nodes into all the channels.
    m_curve->WindowProc(CCM_RESET, 0, 0);
    for (int c = 0; c < kChannels; ++c) {
        // Every channel starts from the control's two end nodes.
        std::int32_t count = 0;
        // The first call passes no buffer and only asks for the count; the second fills the array,
        // which holds an x and a y for each node.
        m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
        Channel& channel = m_channels[static_cast<std::size_t>(c)];
        channel.nodes.assign(static_cast<std::size_t>(std::clamp(count, 0, 256)) * 2, 0);
        m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(channel.nodes.data()));
        channel.samples.fill(128.0f);
    }
    ShowChannel(0);
    resize(250, bandTop + 101 + 3);
    m_loading = false;
    return TRUE;
}

CFancySlider* CDevelopAdvancedColorSubgroupOld::BandSlider(int channel, int band) const
{
    if (channel < 0 || channel >= kChannels || band < 0 || band >= kBands)
        return nullptr;
    return m_bands[static_cast<std::size_t>(channel)][static_cast<std::size_t>(band)];
}

CFancySlider* CDevelopAdvancedColorSubgroupOld::OffsetSlider(int channel) const
{
    return channel >= 0 && channel < kChannels ? m_offsets[static_cast<std::size_t>(channel)] : nullptr;
}

const std::array<float, 256>& CDevelopAdvancedColorSubgroupOld::GetCombined(int channel) const
{
    // The clamp keeps the returned reference valid for any index: channel 5 gives hue, channel -1
    // saturation.
    return m_channels[static_cast<std::size_t>(std::clamp(channel, 0, kChannels - 1))].combined;
}

// Sends the shown channel's combined curve to the control, rounded to whole numbers. The curve
// control must exist; RecomputeChannel and ShowChannel return early without it.
void CDevelopAdvancedColorSubgroupOld::SendOverlay()
{
    std::array<std::int32_t, 256> overlay{};
    const Channel& channel = m_channels[static_cast<std::size_t>(m_shown)];
    for (std::size_t k = 0; k < 256; ++k)
        overlay[k] = static_cast<std::int32_t>(channel.combined[k] + 0.5f);
    m_curve->WindowProc(CCM_SETREFERENCE, 0, reinterpret_cast<LPARAM>(overlay.data()));
}

// Rebuilds the channel m_shown from what the control and that channel's band sliders hold now. The
// control must therefore be showing the curve meant for m_shown; otherwise another channel's nodes
// are written into this one.
void CDevelopAdvancedColorSubgroupOld::RecomputeChannel()
{
    if (!m_curve)
        return;
    Channel& channel = m_channels[static_cast<std::size_t>(m_shown)];
    std::array<std::int32_t, 256> samples{};
    m_curve->WindowProc(CCM_SAMPLE, 256, reinterpret_cast<LPARAM>(samples.data()));
    for (std::size_t k = 0; k < 256; ++k)
        channel.samples[k] = static_cast<float>(samples[k]);
    std::int32_t count = 0;
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
    channel.nodes.assign(static_cast<std::size_t>(std::clamp(count, 0, 256)) * 2, 0);
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(channel.nodes.data()));
    // The sliders give positions, while BuildBandCurve expects values, so position 50 goes in as
    // 64.
    std::array<int, 8> values{};
    for (int b = 0; b < kBands; ++b)
        values[static_cast<std::size_t>(b)] = CurveSliderValue(BandSlider(m_shown, b));
    channel.combined = CombineChannel(channel.samples, BuildBandCurve(values));
    SendOverlay();
}

void CDevelopAdvancedColorSubgroupOld::ShowChannel(int channel)
{
    m_shown = channel == 1 || channel == 2 ? channel : 0;
    if (m_tabs && m_tabs->currentIndex() != m_shown) {
        // Without the blocker, setting the tab would emit currentChanged and enter ShowChannel a
        // second time.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_shown);
    }
    if (!m_curve)
        return;
    // Showing another channel changes no setting.
    const bool loading = m_loading;
    // The former state is put back at the end instead of false, because LoadFromSettings and
    // CreateSubgroup call this while loading, and clearing the flag would end their protection
    // early.
    m_loading = true;
    // A copy, because a change report from the control makes WindowProc call RecomputeChannel even
    // while loading, and that reassigns the channel's nodes while their array is being passed.
    const Channel shown = m_channels[static_cast<std::size_t>(m_shown)];
    m_curve->WindowProc(CCM_SETPOINTS, static_cast<WPARAM>(shown.nodes.size() / 2), reinterpret_cast<LPARAM>(shown.nodes.data()));
    m_curve->WindowProc(CCM_SETBACKGROUND, 0, kCurveBackgrounds[static_cast<std::size_t>(m_shown)]);
    m_curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, m_shown);
    for (int c = 0; c < kChannels; ++c) {
        for (CFancySlider* slider : m_bands[static_cast<std::size_t>(c)])
            slider->setVisible(c == m_shown);
        m_offsets[static_cast<std::size_t>(c)]->setVisible(c == m_shown);
    }
    // The stored nodes already lie where the offset put them, so the offset is passed with
    // CCM_STOREOFFSET and not with CCM_SETOFFSET, which WindowProc uses to move them.
    m_curve->WindowProc(CCM_STOREOFFSET, 0, CurveSliderValue(m_offsets[static_cast<std::size_t>(m_shown)]));
    SendOverlay();
    m_loading = loading;
}

void CDevelopAdvancedColorSubgroupOld::ResetCurves()
{
    m_curve->WindowProc(CCM_RESET, 0, 0);
    // m_shown is set directly, without ShowChannel, which would put the channel's old nodes back
    // into the control. This way each channel takes over the curve just reset.
    for (int c : {2, 1, 0}) {
        m_shown = c;
        RecomputeChannel();
    }
    for (auto& row : m_bands)
        for (CFancySlider* slider : row)
            slider->SetValue(0);
    for (CFancySlider* slider : m_offsets)
        slider->SetValue(0);
    // The loop above leaves m_shown at 0, so the channel is taken from the tab again, then
    // recomputed with its sliders at 0.
    m_shown = m_tabs ? std::clamp(m_tabs->currentIndex(), 0, kChannels - 1) : 0;
    RecomputeChannel();
}

void CDevelopAdvancedColorSubgroupOld::SaveToSettings(CDevelopParams& settings) const
{
    // Nodes are kept in pixels of the control and saved as fractions of its size: x = 54 in a
    // width of 216 becomes 0.25. The lower limit of 1 rules out a division by zero.
    const double w = m_curve ? std::max(1, m_curve->width()) : 1.0;
    const double h = m_curve ? std::max(1, m_curve->height()) : 1.0;
    for (int c = 0; c < kChannels; ++c) {
        const CurveChannelFields f = CurveFields(settings, c);
        const Channel& channel = m_channels[static_cast<std::size_t>(c)];
        for (std::size_t k = 0; k < 256; ++k)
            (*f.curve)[k] = StoredCurveEntry(channel.combined[k]);
        for (int b = 0; b < kBands; ++b)
            (*f.sliders)[static_cast<std::size_t>(b)] = CurveSliderValue(BandSlider(c, b));
        // nodes holds two numbers per node, so four entries are 2 nodes. The count is capped at
        // the 256 places of the settings arrays, and places beyond it are not written.
        const int count = static_cast<int>(std::min<std::size_t>(channel.nodes.size() / 2, 256));
        *f.count = count;
        for (int i = 0; i < count; ++i) {
            (*f.x)[static_cast<std::size_t>(i)] = channel.nodes[static_cast<std::size_t>(2 * i)] / w;
            (*f.y)[static_cast<std::size_t>(i)] = channel.nodes[static_cast<std::size_t>(2 * i + 1)] / h;
        }
        *f.vertical = CurveSliderValue(m_offsets[static_cast<std::size_t>(c)]);
    }
}

void CDevelopAdvancedColorSubgroupOld::LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask)
{
    if ((mask && !mask->AdvancedHSL) || !m_curve)
        return;
    m_host.NotifyGroupChange(0);
    m_loading = true;
    // Comes after m_loading is set, so that its slider changes are not reported, and before any
    // nodes are read, so that a channel with unusable nodes is left with the reset curve.
    ResetCurves();
    CDevelopParams in = settings;
    const int w = m_curve->width(), h = m_curve->height();
    // Taken after ResetCurves, which has set m_shown from the current tab; the loop then shows
    // each channel in turn and the tab is restored at the end.
    const int remembered = m_shown;
    for (int c : {2, 1, 0}) {
        const CurveChannelFields f = CurveFields(in, c);
        // Set before ShowChannel, which reads this slider and hands its offset to the control.
        SetCurveSliderValue(m_offsets[static_cast<std::size_t>(c)], *f.vertical);
        // Nodes are taken only as a curve: 2 to 256 of them inside the control, left to right;
        // anything else (settings of the colour-band way, damaged values) keeps the two end nodes.
        const int count = *f.count;
        std::vector<std::int32_t> nodes;
        bool usable = count >= 2 && count <= 256;
        for (int i = 0; usable && i < count; ++i) {
            const double x = (*f.x)[static_cast<std::size_t>(i)], y = (*f.y)[static_cast<std::size_t>(i)];
            usable = std::isfinite(x) && std::isfinite(y) && x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0;
            if (!usable)
                break;
            // The casts cut off the fraction, so the order of the nodes is tested in whole pixels.
            // In a width of 216, x = 0.250 and x = 0.252 both fall on column 54, and the whole
            // node list is refused.
            const auto px = static_cast<std::int32_t>(w * x), py = static_cast<std::int32_t>(h * y);
            usable = nodes.empty() || px > nodes[nodes.size() - 2];
            nodes.push_back(px);
            nodes.push_back(py);
        }
        m_shown = c;
        ShowChannel(c);
        if (usable) {
            // Given to both the channel and the control, so that the two agree before
            // RecomputeChannel reads the nodes back.
            m_channels[static_cast<std::size_t>(c)].nodes = nodes;
            m_curve->WindowProc(CCM_SETPOINTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(nodes.data()));
        }
        // The settings' own value is passed here, as the slider rounds: 2 becomes position 2 and
        // reads back as 3. ShowChannel after the loop passes the slider's reading again for the
        // channel it shows.
        m_curve->WindowProc(CCM_STOREOFFSET, 0, *f.vertical);
        for (int b = 0; b < kBands; ++b)
            SetCurveSliderValue(BandSlider(c, b), (*f.sliders)[static_cast<std::size_t>(b)]);
        // Runs after nodes, offset and band sliders are in place, because it samples the control
        // and reads the sliders to build the combined curve.
        RecomputeChannel();
    }
    ShowChannel(remembered);
    m_loading = false;
    m_host.NotifyGroupChange(1);
}

void CDevelopAdvancedColorSubgroupOld::SetResetValues(const CDevelopParams& defaults)
{
    CDevelopParams d = defaults;
    for (int c = 0; c < kChannels; ++c) {
        const CurveChannelFields f = CurveFields(d, c);
        // The defaults hold values while the slider takes positions, so a default of 64 is passed
        // as 50; the clamp keeps it within the range of the slider.
        m_offsets[static_cast<std::size_t>(c)]->SetLabelAndRange(
            u"", -100.0f, 100.0f, static_cast<float>(SliderPositionOfValue(std::clamp(*f.vertical, -128, 128))), 0);
        for (int b = 0; b < kBands; ++b)
            BandSlider(c, b)->SetLabelAndRange(
                u"", -100.0f, 100.0f,
                static_cast<float>(SliderPositionOfValue(std::clamp((*f.sliders)[static_cast<std::size_t>(b)], -128, 128))), 0);
    }
}

void CDevelopAdvancedColorSubgroupOld::Changed()
{
    // Loading, setting up and switching channels set m_loading, so reports they cause stop here.
    // If only the host is loading, it is still notified, but the group is not switched on.
    if (m_loading)
        return;
    if (!m_host.IsLoading())
        m_host.SetGroupOn(true);
    m_host.NotifyGroupChange(0);
}

bool CDevelopAdvancedColorSubgroupOld::PickHue(const DevelopDragRecord& record, float& hue)
{
    BYTE pixel[3] = {};
    const int read = ReadDraggedPixel(m_host.GetViewImage(), record, pixel);
    if (read < 0)
        return false;
    // Hue 0 stands for a point outside the image or an unreadable pixel, and the call still
    // succeeds, so a drag can go on beyond the picture's edge.
    hue = 0.0f;
    float saturation = 0.0f, lightness = 0.0f;
    if (read > 0)
        RGBToHSL(pixel[2], pixel[1], pixel[0], &hue, &saturation, &lightness);
    return true;
}

void CDevelopAdvancedColorSubgroupOld::OnNotify(int hint, void* data)
{
    if (hint != kDevelopDragHint || !data)
        return;
    const auto& record = *static_cast<const DevelopDragRecord*>(data);
    float hue = 0.0f;
    if (!PickHue(record, hue))
        return;
    switch (record.event) {
    case DevelopDragRecord::Started: {
        // Bands, weights and start values are fixed here for the whole drag. A grey pixel, with
        // hue -1, gives weight 0, so dragging from it leaves the sliders at their start values.
        const AdvancedColorBandPick pick = FindAdvancedColorBands(hue);
        m_primary = pick.primary;
        m_secondary = pick.secondary;
        m_primaryWeight = pick.primaryWeight;
        m_secondaryWeight = pick.secondaryWeight;
        if (CFancySlider* s = BandSlider(m_shown, m_primary))
            m_primaryStart = s->GetValue();
        if (CFancySlider* s = BandSlider(m_shown, m_secondary))
            m_secondaryStart = s->GetValue();
        break;
    }
    case DevelopDragRecord::Dragging: {
        // FindAdvancedColorBands returns bands 0 to 7, so a negative band cannot come from a
        // Started event and there is nothing to drag.
        if (m_primary < 0)
            break;
        const int d = record.startView.y - record.currentView.y;
        // One pixel upward is one slider step times the weight, counted from the start: 40 pixels
        // at weight 0.5 from position 10 give 30.
        BandSlider(m_shown, m_primary)->SetValue(static_cast<int>(d * m_primaryWeight + m_primaryStart));
        if (CFancySlider* s = BandSlider(m_shown, m_secondary))
            s->SetValue(static_cast<int>(d * m_secondaryWeight + m_secondaryStart));
        // The combined curve is rebuilt before Changed, because SaveToSettings stores that curve
        // and the host should find the new one when it is notified.
        RecomputeChannel();
        Changed();
        break;
    }
    case DevelopDragRecord::Moved:
        m_curve->WindowProc(CCM_SETMARKER, 0, reinterpret_cast<LPARAM>(&hue));
        break;
    default: break;
    }
}

LRESULT CDevelopAdvancedColorSubgroupOld::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CCN_CHANGED) {
        // This runs even while loading, so the channel follows the control; only the report to the
        // host in Changed is held back.
        RecomputeChannel();
        Changed();
        return 1;
    }
    // The message is not examined for which slider moved, so the offset is passed on for a band
    // slider as well.
    if (message == kFancySliderChanged) {
        // The offset moves the nodes (the control reports the change); a band changes the curve.
        m_curve->WindowProc(CCM_SETOFFSET, 0, CurveSliderValue(m_offsets[static_cast<std::size_t>(m_shown)]));
        // Follows the offset message, because the nodes are read back from the control and must
        // already have moved.
        RecomputeChannel();
        Changed();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
