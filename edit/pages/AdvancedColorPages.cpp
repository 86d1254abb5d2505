#include "edit/pages/AdvancedColorPages.h"

#include "edit/CEditViewTool.h"
#include "edit/pages/PageSupport.h"
#include "edit/viewtools/CDragTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/filters/effects/CColorCube.h"

#include <QTabBar>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using orquil::pages::PageString;

constexpr int kAdvancedTitleId = 26216;
constexpr int kBandsTitleId = 29480;
constexpr int kBandsDescriptionId = 29481;
constexpr int kSetTextIds[] = {28924, 29482, 28923}; // saturation, brightness, hue
constexpr int kBandNameIds[] = {29483, 29484, 29485, 29486, 29487, 29488, 29489, 29490};
constexpr int kVibranceTextId = 28922;
constexpr int kSaturationTextId = 28924;
constexpr int kAdvancedDragToolKind = 9;

std::u16string BandId(const char16_t* prefix, int band)
{
    std::u16string id(prefix);
    for (char c : std::to_string(band))
        id.push_back(static_cast<char16_t>(c));
    return id;
}

constexpr const char16_t* kSetPrefixes[] = {u"Saturation", u"Brightness", u"Hue"};

double Linearise(BYTE value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

// ---- band arithmetic ------------------------------------------------------------------------

HueBandMatch CAdvancedColorNewDlg::MatchBands(double x)
{
    HueBandMatch match;
    if (!(x >= 0))
        return match;
    const auto centre = [](int k) { return kCentres[static_cast<std::size_t>(k)] / 360.0; };
    int nearest = 0;
    double best = std::min(std::fabs(x - centre(0)), 1.0);
    for (int k = 1; k < 9; ++k) {
        const double distance = std::fabs(x - centre(k));
        if (distance < best) {
            best = distance;
            nearest = k;
        }
    }
    int neighbour = nearest;
    if (x > centre(nearest))
        neighbour = (nearest + 1) % 9;
    else if (x < centre(nearest))
        neighbour = (nearest + 8) % 9;
    match.nearest = nearest % 8;
    match.second = neighbour % 8;
    if (match.nearest == match.second) {
        match.second = -1;
        match.weight = 1;
        return match;
    }
    match.weight = std::fabs((centre(neighbour) - x) / (centre(neighbour) - centre(nearest)));
    match.secondWeight = std::max(0.0, 1.0 - match.weight);
    return match;
}

double CAdvancedColorNewDlg::HueOfColor(BYTE red, BYTE green, BYTE blue)
{
    const double r = Linearise(red), g = Linearise(green), b = Linearise(blue);
    // XYZ stays on the 0..1 scale against a white of 100: the band centres are placed for it.
    cmsCIEXYZ xyz{0.4124 * r + 0.3576 * g + 0.1805 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
                  0.0193 * r + 0.1192 * g + 0.9505 * b};
    cmsViewingConditions conditions{};
    conditions.whitePoint = cmsCIEXYZ{95.047, 100.0, 108.883};
    conditions.Yb = 20.0;
    conditions.La = 4.0;
    conditions.surround = AVG_SURROUND;
    conditions.D_value = D_CALCULATE;
    cmsHANDLE model = cmsCIECAM02Init(nullptr, &conditions);
    if (!model)
        return 0.0;
    cmsJCh jch{};
    cmsCIECAM02Forward(model, &xyz, &jch);
    cmsCIECAM02Done(model);
    const double turned = (jch.h + 328.0) / 360.0;
    return turned - std::floor(turned);
}

POINT CAdvancedColorNewDlg::PickedPixel(int width, int height, double x, double y)
{
    // A fraction of 1 is the far edge: the last column or row, never one past it.
    const auto pick = [](int size, double fraction) {
        const double at = std::floor(size * fraction + 0.5);
        return static_cast<LONG>(std::clamp(at, 0.0, static_cast<double>(std::max(0, size - 1))));
    };
    return POINT{pick(width, x), pick(height, y)};
}

// ---- the band page --------------------------------------------------------------------------

CAdvancedColorNewDlg::CAdvancedColorNewDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

CAdvancedColorNewDlg::~CAdvancedColorNewDlg() = default;

BOOL CAdvancedColorNewDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x20147, 5);
}

std::u16string CAdvancedColorNewDlg::GetPageTitle() const
{
    return PageString(kBandsTitleId);
}

std::u16string CAdvancedColorNewDlg::GetPageDescription() const
{
    return PageString(kBandsDescriptionId);
}

CSafeFancySlider& CAdvancedColorNewDlg::BandSlider(int set, int band)
{
    return m_bands[static_cast<std::size_t>(std::clamp(set, 0, 2) * kBands + std::clamp(band, 0, kBands - 1))];
}

const CSafeFancySlider& CAdvancedColorNewDlg::BandSlider(int set, int band) const
{
    return m_bands[static_cast<std::size_t>(std::clamp(set, 0, 2) * kBands + std::clamp(band, 0, kBands - 1))];
}

int CAdvancedColorNewDlg::GetBand(int set, int band) const
{
    return BandSlider(set, band).GetValue();
}

void CAdvancedColorNewDlg::SetBand(int set, int band, int value)
{
    BandSlider(set, band).SetValue(std::clamp(value, -100, 100));
}

void CAdvancedColorNewDlg::SetGlobals(int vibrance, int saturation)
{
    m_vibrance.SetValue(std::clamp(vibrance, -100, 100));
    m_saturation.SetValue(std::clamp(saturation, -100, 100));
}

int CAdvancedColorNewDlg::BuildControls(QWidget* surface)
{
    m_tabs = new QTabBar(surface);
    m_tabs->setProperty("controlId", kTabsId);
    for (int id : kSetTextIds)
        m_tabs->addTab(QString::fromStdU16String(PageString(id)));
    m_tabs->setCurrentIndex(m_set);
    int y = 4;
    for (auto [slider, id, caption] : {std::tuple{&m_vibrance, kVibranceId, kVibranceTextId},
                                       std::tuple{&m_saturation, kSaturationId, kSaturationTextId}}) {
        const int value = slider->GetValue();
        CFancySlider* control =
            orquil::pages::MakeCaptionedSlider(*slider, surface, id, y, caption, -100, 100, 36);
        slider->SetValue(value);
        y = control->geometry().bottom() + 6;
    }
    m_tabs->adjustSize();
    m_tabs->move(std::max(7, (260 - m_tabs->width()) / 2), y);
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { SelectSet(index); });
    y += m_tabs->height() + 5;
    for (int set = 0; set < 3; ++set)
        for (int band = 0; band < kBands; ++band) {
            CSafeFancySlider& slider = BandSlider(set, band);
            const int value = slider.GetValue();
            CFancySlider* control = orquil::pages::MakeCaptionedSlider(
                slider, surface, kFirstBandId + set * kBands + band, y + band * 27, kBandNameIds[band], -100, 100, 36);
            slider.SetValue(value);
            control->setVisible(set == m_set);
        }
    return y + kBands * 27 + 4;
}

void CAdvancedColorNewDlg::SelectSet(int set)
{
    m_set = std::clamp(set, 0, 2);
    if (m_tabs && m_tabs->currentIndex() != m_set) {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_set);
    }
    for (int s = 0; s < 3; ++s)
        for (int band = 0; band < kBands; ++band)
            if (CFancySlider* slider = BandSlider(s, band).GetSlider())
                slider->setVisible(s == m_set);
}

bool CAdvancedColorNewDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CAdvancedColorNewDlg::OnPageActivate()
{
    if (!GetHost())
        return;
    if (CEditViewTool* tool = GetHost()->SetViewTool(kAdvancedDragToolKind)) {
        tool->Attach(this);
        if (auto* drag = dynamic_cast<CDragTool*>(tool)) {
            const QCursor cursor(Qt::SizeVerCursor);
            drag->SetCursor(&cursor);
        }
    }
}

void CAdvancedColorNewDlg::OnPageDeactivate()
{
    CloseColourPicker();
    CTabFilterPage::OnPageDeactivate();
}

double CAdvancedColorNewDlg::HueAt(double x, double y) const
{
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1) || !GetHost())
        return 0.0;
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return 0.0;
    const POINT p = PickedPixel(image->GetWidth(), image->GetHeight(), x, y);
    const int bits = image->GetBitCount();
    const BYTE* row = image->GetScanLine(p.y);
    if (!row)
        return 0.0;
    if (bits == 24 || bits == 32) {
        const BYTE* q = row + (bits / 8) * p.x;
        return HueOfColor(q[2], q[1], q[0]);
    }
    if (bits == 48 || bits == 64) {
        const auto* q = reinterpret_cast<const std::uint16_t*>(row) + (bits / 16) * p.x;
        return HueOfColor(static_cast<BYTE>(q[2] >> 8), static_cast<BYTE>(q[1] >> 8), static_cast<BYTE>(q[0] >> 8));
    }
    return 0.0;
}

void CAdvancedColorNewDlg::OnToolNotify(int code, void* data)
{
    if (code != CDragTool::kReport || !data)
        return;
    const auto& event = *static_cast<const DragEvent*>(data);
    const bool inside = event.x >= 0 && event.x <= 1 && event.y >= 0 && event.y <= 1;
    switch (event.kind) {
    case DragStarted:
        m_drag = MatchBands(HueAt(event.x, event.y));
        m_startNearest = m_drag.nearest >= 0 ? GetBand(m_set, m_drag.nearest) : 0;
        m_startSecond = m_drag.second >= 0 ? GetBand(m_set, m_drag.second) : 0;
        break;
    case Dragging: {
        if (m_drag.nearest < 0)
            break;
        const int d = event.pressPoint.y - event.point.y;
        SetBand(m_set, m_drag.nearest, DraggedValue(d, m_drag.weight, m_startNearest));
        if (m_drag.second >= 0)
            SetBand(m_set, m_drag.second, DraggedValue(d, m_drag.secondWeight, m_startSecond));
        RefreshPreview();
        break;
    }
    case MovedWithoutDrag:
        m_highlight = inside ? MatchBands(HueAt(event.x, event.y)).nearest : -1;
        break;
    default: break;
    }
}

BOOL CAdvancedColorNewDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect,
                                               int numerator, int denominator, ImagingProgress progress,
                                               void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    AdvancedColorSettings settings;
    settings.mode = 1;
    settings.saturation = GetSaturation() / 100.0f;
    settings.vibrance = GetVibrance() / 100.0f;
    for (int band = 0; band < kBands; ++band) {
        const auto i = static_cast<std::size_t>(band);
        settings.hueSliders[i] = GetBand(HueSet, band) / 100.0f;
        settings.saturationSliders[i] = GetBand(SaturationSet, band) / 100.0f;
        settings.brightnessSliders[i] = GetBand(BrightnessSet, band) / 100.0f;
    }
    const int bits = source->GetBitCount();
    CAdvancedColorProcessor processor;
    if (!processor.SetParameters(settings, bits == 48 || bits == 64 ? 1 : 0, 0, 0))
        return FALSE;
    const ColorLookupTable3D* table = processor.GetLookupTable();
    if (!table || !table->IsValid())
        return FALSE;
    constexpr int points = ColorLookupTable3D::kGrid;
    const std::vector<std::uint16_t> samples(table->Samples(), table->Samples() + 3 * points * points * points);
    const ColorCubeHolder cube(points, samples);
    if (!cube.IsValid())
        return FALSE;
    CColorCubeParams params;
    params.cube = &cube;
    CColorCube filter;
    // The result counts only when the filter made one.
    if (!orquil::pages::ApplyFilter(filter, params, source, output, progress, context))
        return FALSE;
    RememberRenderKey(numerator, denominator, rect, bits);
    return TRUE;
}

void CAdvancedColorNewDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Advanced Color - Standard");
    parser.WriteInt(u"Vibrance", GetVibrance());
    parser.WriteInt(u"Saturation", GetSaturation());
    for (int set : {SaturationSet, BrightnessSet, HueSet})
        for (int band = 0; band < kBands; ++band)
            parser.WriteInt(BandId(kSetPrefixes[set], band), GetBand(set, band));
    parser.Write(text);
}

void CAdvancedColorNewDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        using orquil::pages::ReadIntOr;
        // A value the text lacks is 0, as every text the page writes carries them all.
        SetGlobals(ReadIntOr(parser, u"Vibrance", 0), ReadIntOr(parser, u"Saturation", 0));
        for (int band = 0; band < kBands; ++band)
            for (int set : {SaturationSet, BrightnessSet, HueSet})
                SetBand(set, band, ReadIntOr(parser, BandId(kSetPrefixes[set], band), 0));
    }
    RefreshPreview();
}

void CAdvancedColorNewDlg::ResetToDefaults()
{
    SetGlobals(0, 0);
    for (CSafeFancySlider& slider : m_bands)
        slider.SetValue(0);
    RefreshPreview();
}

BOOL CAdvancedColorNewDlg::CanApply()
{
    if (GetVibrance() != 0 || GetSaturation() != 0)
        return TRUE;
    for (const CSafeFancySlider& slider : m_bands)
        if (slider.GetValue() != 0)
            return TRUE;
    return FALSE;
}

// ---- sheet ----------------------------------------------------------------------------------

CAdvancedColorDlg::CAdvancedColorDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"Advanced Color", pixelFormat)
{
    (void)pageChoice; // both pages always
    m_bands = new CAdvancedColorNewDlg();
    m_owned.emplace_back(m_bands);
    AddPage(m_bands);
}

std::u16string CAdvancedColorDlg::GetSheetTitle() const
{
    return PageString(kAdvancedTitleId);
}
