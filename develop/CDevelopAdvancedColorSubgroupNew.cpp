/*
 * Builds three tabs of eight colour-band sliders, moves their values to and from the develop
 * settings, and lets a drag on the picture move the sliders of the picked colour. CreateSubgroup
 * has to succeed first, since saving, loading and highlighting use the sliders without a null
 * test. A drag event arrives in OnNotify, which reads the pixel's hue, fixes two bands at the
 * start and then sets both sliders from their start values. Changes by hand or by drag end in
 * WindowProc, which informs the host unless m_loading is set.
 */
#include "develop/CDevelopAdvancedColorSubgroupNew.h"

#include "edit/CTabCtrlSetColors.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/PixelFormatConverters.h"
#include "imaging/CDevelopParams.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/ColourBandBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBandsSliderStyle = 36;
constexpr int kBandsRowPitch = 27;
constexpr int kBandsSliderWidth = 262;
constexpr int kBandsSliderHeight = 24;
// One first id per property, in the order saturation, brightness, hue; the band is added to it, so
// hue band 7 has id 3677. The tab texts below follow the same order, because the tab index serves
// as the property index.
constexpr std::array<int, 3> kBandsFirstSliderIds{3650, 3660, 3670};
constexpr std::array<UINT, 3> kBandsTabTextIds{26796, 26737, 26795};
constexpr UINT kBandsFirstBandCaption = 27622;

QString Text(UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CDevelopAdvancedColorSubgroupNew::CDevelopAdvancedColorSubgroupNew(IDevelopSubgroupHost& host, QWidget* parent)
    : CWnd(parent), m_host(host)
{
}

CDevelopAdvancedColorSubgroupNew::~CDevelopAdvancedColorSubgroupNew() = default;

BOOL CDevelopAdvancedColorSubgroupNew::CreateSubgroup(QWidget* parent)
{
    if (!Create(u"CDevelopAdvancedColorSubgroupNew", RECT{0, 0, kBandsSliderWidth, 40}, parent, kTemplate))
        return FALSE;
    m_tabs = new CTabCtrlSetGroupColors(this);
    for (UINT id : kBandsTabTextIds)
        m_tabs->addTab(Text(id));
    m_tabs->adjustSize();
    m_tabs->move(std::max(0, (kBandsSliderWidth - m_tabs->width()) / 2), 0);
    // Connected only after the tabs are added, because QTabBar already emits currentChanged for
    // the first one; ShowTab(0) at the end sets the starting state instead.
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });
    int y = m_tabs->height() + 1;
    for (int band = 0; band < kBands; ++band, y += kBandsRowPitch) {
        // The three properties of a band get the same rectangle; ShowTab leaves just one of them
        // visible.
        for (int property = 0; property < kProperties; ++property) {
            auto* slider = new CFancySlider(this);
            slider->Create(u"CFancySlider", RECT{0, y, kBandsSliderWidth, y + kBandsSliderHeight}, this,
                           kBandsFirstSliderIds[static_cast<std::size_t>(property)] + band);
            slider->SetLabelAndRange(orquil::lang::LoadString(kBandsFirstBandCaption + static_cast<UINT>(band)), -100.0f,
                                     100.0f, 0.0f, 0);
            slider->ApplyStyle(kBandsSliderStyle);
            const QImage track = CreateBandSliderTrack(property, band);
            slider->GetBitmapSlider()->SetBitmapChannel(&track, &track, FALSE, 0, QPoint());
            slider->setGeometry(0, y, kBandsSliderWidth, kBandsSliderHeight);
            m_sliders[static_cast<std::size_t>(property)][static_cast<std::size_t>(band)] = slider;
        }
    }
    // After the loop y is one pitch past the last row, so that pitch is taken back before the
    // slider height and a margin of 3 are added.
    resize(kBandsSliderWidth, y - kBandsRowPitch + kBandsSliderHeight + 3);
    ShowTab(0);
    return TRUE;
}

// Gives null for an index out of range and, as m_sliders starts out empty, also before
// CreateSubgroup has filled it. OnNotify relies on this and tests the result.
CFancySlider* CDevelopAdvancedColorSubgroupNew::Slider(int property, int band) const
{
    if (property < 0 || property >= kProperties || band < 0 || band >= kBands)
        return nullptr;
    return m_sliders[static_cast<std::size_t>(property)][static_cast<std::size_t>(band)];
}

void CDevelopAdvancedColorSubgroupNew::ShowTab(int tab)
{
    // Any index other than 1 or 2, such as the -1 of a tab bar without a current tab, shows
    // property 0.
    m_shownTab = tab == 1 || tab == 2 ? tab : 0;
    for (int property = 0; property < kProperties; ++property)
        for (CFancySlider* slider : m_sliders[static_cast<std::size_t>(property)])
            if (slider)
                slider->setVisible(property == m_shownTab);
}

void CDevelopAdvancedColorSubgroupNew::SaveToSettings(CDevelopParams& settings) const
{
    for (int band = 0; band < kBands; ++band) {
        const auto b = static_cast<std::size_t>(band);
        // Slider positions are stored as they are read, without the 1.28 scaling that the curve
        // subgroup applies to the same fields.
        settings.AdvancedHSL.SaturationSliders[b] = m_sliders[0][b]->GetValue();
        settings.AdvancedHSL.BrightnessSliders[b] = m_sliders[1][b]->GetValue();
        settings.AdvancedHSL.HueSliders[b] = m_sliders[2][b]->GetValue();
    }
}

void CDevelopAdvancedColorSubgroupNew::LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask)
{
    // A null mask loads everything; a mask without AdvancedHSL leaves the sliders alone and sends
    // the host no notification.
    if (mask && !mask->AdvancedHSL)
        return;
    m_host.NotifyGroupChange(0);
    // While this is set, WindowProc drops slider reports, so loading neither switches the group on
    // nor counts as a change. It is cleared before the host hears of phase 1.
    m_loading = true;
    for (int band = 0; band < kBands; ++band) {
        const auto b = static_cast<std::size_t>(band);
        m_sliders[0][b]->SetValue(settings.AdvancedHSL.SaturationSliders[b]);
        m_sliders[1][b]->SetValue(settings.AdvancedHSL.BrightnessSliders[b]);
        m_sliders[2][b]->SetValue(settings.AdvancedHSL.HueSliders[b]);
    }
    m_loading = false;
    m_host.NotifyGroupChange(1);
}

int ReadDraggedPixel(const CDIBPtr& image, const DevelopDragRecord& record, BYTE bgr[3])
{
    if (!image.IsValid())
        return -1;
    // A NaN coordinate fails these comparisons too and counts as outside.
    const bool inside =
        record.currentX >= 0.0 && record.currentX <= 1.0 && record.currentY >= 0.0 && record.currentY <= 1.0;
    if (!inside)
        return 0;
    // Fraction 1 lies on the far edge: the last column or row is read, never one past it.
    const POINT at = PickedPixel(image->GetWidth(), image->GetHeight(), record.currentX, record.currentY);
    const int bytes = image->GetBitCount() / 8;
    const BYTE* source = image->GetScanLine(image->GetHeight() - 1 - at.y) + static_cast<std::ptrdiff_t>(bytes) * at.x;
    // Declared outside the branch below because source may come to point into the one-pixel copy,
    // which must live until the bytes are read.
    CDIBPtr pixel = image;
    const int format = image->GetPixelFormat();
    if (format == PF_RGB64 || format == PF_GREY16) {
        // A picture of 16 bits a channel: its pixel is brought to 8 bits as the develop
        // processor brings a picture it hands out in 8 bits.
        if (!CDIBFactory::Acquire())
            CDIBFactory::CreateInstance();
        // Only the picked pixel is copied and reduced, so the view image stays unchanged and the
        // cost does not grow with its size.
        pixel = CDIBFactory::Acquire()->GetDIB(1, 1, image->GetBitCount(), 0, nullptr, nullptr, format == PF_GREY16);
        if (!pixel.IsValid())
            return 0;
        std::memcpy(pixel->GetScanLine(0), source, static_cast<std::size_t>(bytes));
        if (!ReduceTo8BitsPerChannel(pixel, nullptr, nullptr))
            return 0;
        // Until here source points at the 16-bit data; the switch below goes by the bit count of
        // the reduced pixel, so both must refer to the same image.
        source = pixel->GetScanLine(0);
    }
    switch (pixel->GetBitCount()) {
    case 24:
    case 32: std::copy_n(source, 3, bgr); return 1;
    case 8: {
        const RGBQUAD* palette = pixel->GetPalette();
        // An index past the palette's end is used as a grey level: with 10 colours, index 10 gives
        // 10, 10, 10.
        if (palette && pixel->GetNumColors() > *source) {
            bgr[0] = palette[*source].rgbBlue, bgr[1] = palette[*source].rgbGreen, bgr[2] = palette[*source].rgbRed;
        } else {
            bgr[0] = bgr[1] = bgr[2] = *source;
        }
        return 1;
    }
    default: return 0;
    }
}

bool CDevelopAdvancedColorSubgroupNew::PickHue(const DevelopDragRecord& record, double& hue)
{
    BYTE pixel[3] = {};
    const int read = ReadDraggedPixel(m_host.GetViewImage(), record, pixel);
    if (read < 0)
        return false;
    // Outside the image, or for an unreadable format, the hue is 0 and the call still succeeds. A
    // drag that leaves the picture therefore goes on, as it needs only the view positions and the
    // bands kept from its start.
    hue = read > 0 ? HueFractionOfPixel(pixel[2], pixel[1], pixel[0]) : 0.0;
    return true;
}

void CDevelopAdvancedColorSubgroupNew::Highlight(int band)
{
    // Every slider is set, not just the new one, so the former highlight goes out; band -1 matches
    // none and clears them all.
    for (int property = 0; property < kProperties; ++property)
        for (int b = 0; b < kBands; ++b)
            m_sliders[static_cast<std::size_t>(property)][static_cast<std::size_t>(b)]->SetThumbActive(
                property == m_shownTab && b == band ? 1 : 0);
}

CFancySlider* CDevelopAdvancedColorSubgroupNew::HighlightedSlider() const
{
    for (const auto& row : m_sliders)
        for (CFancySlider* slider : row)
            if (slider && slider->IsThumbActive())
                return slider;
    return nullptr;
}

void CDevelopAdvancedColorSubgroupNew::OnNotify(int hint, void* data)
{
    if (hint != kDevelopDragHint || !data)
        return;
    const auto& record = *static_cast<const DevelopDragRecord*>(data);
    double hue = 0.0;
    if (!PickHue(record, hue))
        return;
    const auto slider = [this](int band) { return Slider(m_shownTab, band); };
    switch (record.event) {
    case DevelopDragRecord::Started:
        // The bands are chosen once and kept for the whole drag, whatever colours the pointer
        // crosses later.
        m_bands = FindHueBands(hue);
        if (CFancySlider* s = slider(m_bands.primary))
            m_primaryStart = s->GetValue();
        if (CFancySlider* s = slider(m_bands.secondary))
            m_secondaryStart = s->GetValue();
        break;
    case DevelopDragRecord::Dragging: {
        // Upward movement counts as positive: from y 200 to y 180 is 20. The distance is measured
        // from the start, and applied to the start values, so rounding does not add up from event
        // to event.
        const int drag = record.startView.y - record.currentView.y;
        bool changed = false;
        if (CFancySlider* s = slider(m_bands.primary)) {
            s->SetValue(DraggedBandValue(drag, m_bands.primaryWeight, m_primaryStart));
            changed = true;
        }
        if (CFancySlider* s = slider(m_bands.secondary)) {
            s->SetValue(DraggedBandValue(drag, m_bands.secondaryWeight, m_secondaryStart));
            changed = true;
        }
        // Set from code the sliders do not report; the change reaction runs as for a drag.
        if (changed)
            WindowProc(kFancySliderChanged, 0, 0);
        break;
    }
    case DevelopDragRecord::Moved: {
        const bool inside = record.currentX >= 0.0 && record.currentX <= 1.0 && record.currentY >= 0.0 &&
                            record.currentY <= 1.0;
        // The position is tested again because PickHue reports hue 0 for a point outside, which
        // would otherwise highlight a band there.
        Highlight(inside ? FindHueBands(hue).primary : -1);
        break;
    }
    default: break;
    }
}

LRESULT CDevelopAdvancedColorSubgroupNew::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFancySliderChanged) {
        if (!m_loading) {
            // While the host itself loads, the change is still notified but does not switch the
            // group on.
            if (!m_host.IsLoading())
                m_host.SetGroupOn(true);
            m_host.NotifyGroupChange(0);
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
