#include "edit/pages/LightingPages.h"

#include "core/CFeatureTable.h"
#include "edit/pages/PageRegistry.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/adjust/CLocalContrastEnhancement.h"

#include <QAbstractButton>
#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using orquil::pages::PageString;

constexpr int kLightingSheetTitleId = 29465;
constexpr int kSimpleTitleId = 27198;
constexpr int kSimplePresetIds[] = {27170, 27171, 27180};
constexpr int kToneEQTitleId = 27222;
constexpr int kToneEQInfoTitleId = 27253;
constexpr int kByHandId = 27203;
constexpr int kBandsTextId = 29464;
constexpr int kAutomaticTipId = 27215;
constexpr int kAutomaticTextId = 28921;
constexpr int kBandCounts[] = {2, 3, 5, 7, 9};
constexpr int kBandStyle = 31;
constexpr int kBandPitch = 26;
constexpr char16_t kLightingKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\LCE";
constexpr char16_t kBandCountValue[] = u"ToneEQ-NumPoints";

/// Half away from zero, as the sliders take a fraction.
int RoundAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value), -1e6, 1e6));
}

/// Half up; the band values are never negative.
int RoundHalfUp(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::floor(value + 0.5), -1e6, 1e6));
}

double ReadFloatOr(CEITCCXMLParser& parser, std::u16string_view id, double fallback)
{
    double value = fallback;
    parser.ReadFloat(id, value);
    return std::isfinite(value) ? value : fallback;
}

std::u16string Numbered(std::u16string_view prefix, int index)
{
    std::u16string id(prefix);
    for (char c : std::to_string(index))
        id.push_back(static_cast<char16_t>(c));
    return id;
}

} // namespace

// ---- shared base ----------------------------------------------------------------------------

CLightingPageBase::CLightingPageBase(int templateId, QWidget* parent)
    : CTabFilterPage(templateId, parent), m_preview(std::make_unique<CLocalContrastEnhancement>()),
      m_output(std::make_unique<CLocalContrastEnhancement>())
{
    m_preview->SetBuildHistograms(1);
    m_model.SetPerceptual(1);
}

CLightingPageBase::~CLightingPageBase() = default;

int CLightingPageBase::ClippingDisplay(const RenderRequest& request) const
{
    return request.preview ? ((GetViewOption() != 0) != (request.clippingWarning != 0) ? 1 : 0) : 0;
}

CLocalContrastEnhancement& CLightingPageBase::Engine(const RenderRequest& request)
{
    return request.output ? *m_output : *m_preview;
}

bool CLightingPageBase::Analyse(const CDIBPtr& source, bool always, ImagingProgress progress, void* context,
                                float end)
{
    if (m_analysed && !always)
        return true;
    const int radius = std::min(source->GetWidth(), source->GetHeight()) / 2;
    m_analysedWidth = source->GetWidth();
    m_analysedHeight = source->GetHeight();
    m_preview->SetKeepCache(1);
    int ok = 0;
    try {
        ok = m_preview->CreateMinMaxDIBs(source, radius, radius, 1, 2, 0, progress, context, 0.0f, end, nullptr);
    } catch (...) {
        ok = 0;
    }
    if (!ok)
        return false;
    m_model.SetData(m_preview->GetWhiteHistogram(), m_preview->GetBlackHistogram());
    m_analysed = true;
    EnableAutomatic();
    return true;
}

void CLightingPageBase::EnableAutomatic()
{
    if (m_automatic)
        m_automatic->setEnabled(true);
}

BOOL CLightingPageBase::RenderCurves(const CDIBPtr& source, CDIBPtr& output, const RenderRequest& request, int mix,
                                     int fillLight, int contrast, ImagingProgress progress, void* context)
{
    std::array<double, 256> brightening{}, darkening{};
    m_model.CopyFirstCurveTable(brightening.data());
    m_model.CopySecondCurveTable(darkening.data());
    const int radius = std::min(source->GetWidth(), source->GetHeight()) / 2;
    CLCEParams params;
    params.BrighteningCurve = brightening.data();
    params.DarkeningCurve = darkening.data();
    params.MaxMapRadius = radius;
    params.MinMapRadius = radius;
    params.ColorBoost = mix;
    params.LogToneCurve = 1;
    params.SineToneCurve = 1;
    params.PerceptualBrightening = 1;
    params.ColorPriority = 1;
    params.DarkenFirst = 1;
    params.LocalMinMaxMethod = 2;
    params.FillLight = std::clamp(fillLight, 0, 100);
    params.Contrast = contrast;
    params.ShowClipping = request.output ? 0 : ClippingDisplay(request);
    CLocalContrastEnhancement& engine = Engine(request);
    if (!orquil::pages::ApplyFilter(engine, params, source, output, progress, context))
        return FALSE;
    EnableAutomatic();
    return TRUE;
}

// ---- simple page ----------------------------------------------------------------------------

CLCESimple2Dlg::CLCESimple2Dlg(QWidget* parent) : CLightingPageBase(kTemplateId, parent) {}

BOOL CLCESimple2Dlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    AttachPage(info, host, 0x20107, 4101);
    orquil::pages::CopyTitle(info, PageString(kSimpleTitleId));
    return TRUE;
}

std::u16string CLCESimple2Dlg::GetPageTitle() const
{
    return PageString(kLightingSheetTitleId);
}

int CLCESimple2Dlg::BuildControls(QWidget* surface)
{
    int y = 4;
    for (auto [slider, id] : {std::pair{&m_shadows, kShadowsId}, std::pair{&m_midtones, kMidtonesId},
                              std::pair{&m_highlights, kHighlightsId}}) {
        CFancySlider* control = orquil::pages::MakeCaptionedSlider(*slider, surface, id, y, id, -100, 100, 36);
        y = control->geometry().bottom() + 6;
    }
    m_automatic = MakePageButton(surface, kAutomaticId, PageString(kAutomaticTextId), 7, y + 4, false);
    m_automatic->setToolTip(QString::fromStdU16String(PageString(kAutomaticTipId)));
    m_automatic->setEnabled(m_analysed);
    return y + 36;
}

void CLCESimple2Dlg::SetValues(int shadows, int midtones, int highlights)
{
    m_shadows.SetValue(std::clamp(shadows, -100, 100));
    m_midtones.SetValue(std::clamp(midtones, -100, 100));
    m_highlights.SetValue(std::clamp(highlights, -100, 100));
}

bool CLCESimple2Dlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

bool CLCESimple2Dlg::OnCommand(int id, int code)
{
    if (id == kAutomaticId) {
        ProposeAutomatic();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CLCESimple2Dlg::ProposeAutomatic()
{
    double s = 0, m = 0, h = 0;
    if (!m_model.GetAutoSimpleSettings(&s, &m, &h))
        return false;
    SetValues(RoundAway(s * 100), RoundAway(m * 100), RoundAway(h * 100));
    RefreshPreview();
    return true;
}

BOOL CLCESimple2Dlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                         int denominator, ImagingProgress progress, void* context,
                                         RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    if (request.output) {
        m_output->SetKeepCache(1);
    } else {
        if (!Analyse(source, false, progress, context, 1.0f))
            return FALSE;
        RememberRenderKey(numerator, denominator, rect, source->GetBitCount());
    }
    m_model.SetSimpleCurves(GetShadows() / 100.0, GetMidtones() / 100.0, GetHighlights() / 100.0);
    return RenderCurves(source, output, request, 100, 0, 0, progress, context);
}

void CLCESimple2Dlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        auto position = [&](std::u16string_view id) { return RoundAway(ReadFloatOr(parser, id, 0) * 100); };
        SetValues(position(u"Shadows"), position(u"Midtones"), position(u"Highlights"));
    }
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
}

void CLCESimple2Dlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"LCE");
    parser.WriteFloat(u"Shadows", GetShadows() / 100.0);
    parser.WriteFloat(u"Midtones", GetMidtones() / 100.0);
    parser.WriteFloat(u"Highlights", GetHighlights() / 100.0);
    parser.WriteInt(u"Warning", GetViewOption());
    parser.Write(text);
}

BOOL CLCESimple2Dlg::StoreParameters(IDefaultConfigListSet& list)
{
    const double rows[3][3] = {{0.3, 0.2, 0.0}, {0.0, -0.0, -0.3}, {0.3, 0.2, -0.3}};
    for (int i = 0; i < 3; ++i) {
        CEITCCXMLParser parser;
        parser.CreateCommand(u"LCE");
        parser.WriteFloat(u"Shadows", rows[i][0]);
        parser.WriteFloat(u"Midtones", rows[i][1]);
        parser.WriteFloat(u"Highlights", rows[i][2]);
        orquil::pages::HandPreset(list, kSimplePresetIds[i], parser);
    }
    return TRUE;
}

void CLCESimple2Dlg::ResetToDefaults()
{
    SetValues(0, 0, 0);
    RefreshPreview();
}

// ---- tone equaliser -------------------------------------------------------------------------

CLCEToneEQDlg::CLCEToneEQDlg(QWidget* parent) : CLightingPageBase(kTemplateId, parent)
{
    ReadBandCountSetting();
}

BOOL CLCEToneEQDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    AttachPage(info, host, 0x20103, 4101);
    orquil::pages::CopyTitle(info, PageString(kToneEQInfoTitleId));
    return TRUE;
}

std::u16string CLCEToneEQDlg::GetPageTitle() const
{
    return PageString(kToneEQTitleId);
}

void CLCEToneEQDlg::ReadBandCountSetting()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLightingKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD value = 0;
    if (ReadPageDword(key, kBandCountValue, value))
        m_bands = UsableBandCount(static_cast<int>(value));
    RegCloseKey(key);
}

void CLCEToneEQDlg::WriteBandCountSetting() const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kLightingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const DWORD value = static_cast<DWORD>(m_bands);
    RegSetValueExW(key, kBandCountValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

int CLCEToneEQDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    CFancySlider* b = orquil::pages::MakeCaptionedSlider(m_masterBrightening, surface, kBrighteningId, y,
                                                         kBrighteningId, 0, 100, 36);
    y = b->geometry().bottom() + 6;
    CFancySlider* d = orquil::pages::MakeCaptionedSlider(m_masterDarkening, surface, kDarkeningId, y, kDarkeningId,
                                                         0, 100, 36);
    y = d->geometry().bottom() + 6;
    m_captions[0] = m_shownCaptions[0] = PageString(kBrighteningId);
    m_captions[1] = m_shownCaptions[1] = PageString(kDarkeningId);

    m_bandBox = new QComboBox(surface);
    m_bandBox->setProperty("controlId", kBandCountId);
    for (int count : kBandCounts) {
        std::u16string number;
        for (char c : std::to_string(count))
            number.push_back(static_cast<char16_t>(c));
        m_bandBox->addItem(QString::fromStdU16String(orquil::pages::FormatPageString(kBandsTextId, number)));
    }
    m_bandBox->setGeometry(7, y, 120, 24);
    QObject::connect(m_bandBox, &QComboBox::activated, this, [this](int item) { SelectBandCountItem(item); });
    m_automatic = MakePageButton(surface, kAutomaticId, PageString(kAutomaticTextId), 140, y, false);
    m_automatic->setToolTip(QString::fromStdU16String(PageString(kAutomaticTipId)));
    m_automatic->setEnabled(m_analysed);
    y += 32;

    CFancySlider* contrast =
        orquil::pages::MakeCaptionedSlider(m_contrast, surface, kContrastId, y, kContrastId, -50, 50, 36);
    y = contrast->geometry().bottom() + 6;
    CFancySlider* fill =
        orquil::pages::MakeCaptionedSlider(m_fillLight, surface, kFillLightId, y, kFillLightId, 0, 100, 36);
    y = fill->geometry().bottom() + 8;

    // The bands last, as many rows as there are bands: the brightening bands from the shadows to
    // the highlights, then the darkening bands.
    m_bandsTop = y;
    for (int i = 0; i < kMaxBands; ++i) {
        m_brighteningSliders[static_cast<std::size_t>(i)].Create(surface, kFirstBrighteningBandId + i, 7, y, u"", 0,
                                                                 100, kBandStyle);
        m_darkeningSliders[static_cast<std::size_t>(i)].Create(surface, kFirstDarkeningBandId + i, 7, y, u"", -100,
                                                               0, kBandStyle);
    }
    y += 2 * kMaxBands * kBandPitch + 8;
    Layout();
    return y;
}

void CLCEToneEQDlg::Layout()
{
    const int guard = m_updating;
    m_updating = 1;
    if (m_bandBox) {
        const QSignalBlocker quiet(m_bandBox);
        const auto* at = std::find(std::begin(kBandCounts), std::end(kBandCounts), m_bands);
        m_bandBox->setCurrentIndex(at == std::end(kBandCounts) ? -1 : static_cast<int>(at - std::begin(kBandCounts)));
    }
    const QSize size = CFancySlider::IdealSizeOfStyle(kBandStyle);
    for (int i = 0; i < kMaxBands; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const bool used = i < m_bands;
        m_brighteningSliders[index].SetValue(used ? RoundHalfUp(100 * m_brightening[index]) : 0);
        m_darkeningSliders[index].SetValue(used ? -RoundHalfUp(100 * m_darkening[index]) : 0);
        for (CFancySlider* slider : {m_brighteningSliders[index].GetSlider(), m_darkeningSliders[index].GetSlider()}) {
            if (!slider)
                continue;
            const bool darkening = slider == m_darkeningSliders[index].GetSlider();
            const int row = darkening ? m_bands + i : i;
            slider->setGeometry(7, m_bandsTop + kBandPitch * row + (darkening ? 8 : 0), size.width(), size.height());
            slider->setVisible(used);
        }
    }
    m_updating = guard;
}

void CLCEToneEQDlg::SelectBandCountItem(int item)
{
    const int count = item == 0 ? 2 : item == 1 ? 3 : item == 3 ? 7 : item == 4 ? 9 : 5;
    if (count != m_bands) {
        m_bands = count;
        for (int i = 0; i < m_bands; ++i) {
            const auto index = static_cast<std::size_t>(i);
            m_brightening[index] = m_darkening[index] = 0;
            m_brighteningSnapshot[index] = m_darkeningSnapshot[index] = 0;
        }
        Layout();
        RefreshPreview();
    }
    WriteBandCountSetting();
}

void CLCEToneEQDlg::DeriveBrightening()
{
    const int guard = m_updating;
    m_updating = 1;
    const double s = m_masterBrightening.GetValue() / 100.0;
    if (m_model.SetAutoBrighteningEQ(s * s, 0.005, 1.0, m_bands, m_brightening.data())) {
        for (int i = 0; i < m_bands; ++i)
            m_brightening[static_cast<std::size_t>(i)] = std::clamp(m_brightening[static_cast<std::size_t>(i)], 0.0, 1.0);
        Layout();
    }
    m_autoBrightening = 1;
    m_updating = guard;
    RefreshPreview();
}

void CLCEToneEQDlg::DeriveDarkening()
{
    const int guard = m_updating;
    m_updating = 1;
    const double s = m_masterDarkening.GetValue() / 100.0;
    if (m_model.SetAutoDarkeningEQ(s * s, 0.02, 1.0, m_bands, m_darkening.data())) {
        for (int i = 0; i < m_bands; ++i)
            m_darkening[static_cast<std::size_t>(i)] = std::clamp(m_darkening[static_cast<std::size_t>(i)], 0.0, 1.0);
        Layout();
    }
    m_autoDarkening = 1;
    m_updating = guard;
    RefreshPreview();
}

void CLCEToneEQDlg::RunAutomatic()
{
    const int guard = m_updating;
    m_updating = 1;
    const double a = std::max(m_model.GetAutomaticBrighteningCompression(0.005), 0.0);
    const double c = std::max(0.5 * m_model.GetAutomaticDarkeningCompression(0.02), 0.0);
    m_masterBrightening.SetValue(std::clamp(RoundHalfUp(100 * std::sqrt(a)), 0, 100));
    m_masterDarkening.SetValue(std::clamp(RoundHalfUp(100 * std::sqrt(c)), 0, 100));
    DeriveBrightening();
    DeriveDarkening();
    Layout();
    m_updating = guard;
    RefreshPreview();
}

void CLCEToneEQDlg::SetMasters(int brightening, int darkening)
{
    m_masterBrightening.SetValue(std::clamp(brightening, 0, 100));
    m_masterDarkening.SetValue(std::clamp(darkening, 0, 100));
}

void CLCEToneEQDlg::MoveBandSlider(bool darkening, int band, int position)
{
    if (band < 0 || band >= m_bands)
        return;
    auto& sliders = darkening ? m_darkeningSliders : m_brighteningSliders;
    sliders[static_cast<std::size_t>(band)].SetValue(position);
    OnPageMessage(kPageSliderChanged, 0, static_cast<LPARAM>(darkening ? kFirstDarkeningBandId + band
                                                                       : kFirstBrighteningBandId + band));
}

bool CLCEToneEQDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kPageSliderChanged)
        return CTabFilterPage::OnPageMessage(message, wParam, lParam);
    if (m_updating)
        return true;
    // The slider's window names it; a call from code names the control id instead.
    int id = static_cast<int>(lParam);
    const void* window = reinterpret_cast<const void*>(wParam);
    if (window) {
        id = 0;
        if (m_masterBrightening.IsSlider(window))
            id = kBrighteningId;
        else if (m_masterDarkening.IsSlider(window))
            id = kDarkeningId;
        for (int i = 0; i < kMaxBands && id == 0; ++i) {
            if (m_brighteningSliders[static_cast<std::size_t>(i)].IsSlider(window))
                id = kFirstBrighteningBandId + i;
            else if (m_darkeningSliders[static_cast<std::size_t>(i)].IsSlider(window))
                id = kFirstDarkeningBandId + i;
        }
    }
    if (id == kBrighteningId) {
        DeriveBrightening();
        return true;
    }
    if (id == kDarkeningId) {
        DeriveDarkening();
        return true;
    }
    if (id >= kFirstBrighteningBandId && id < kFirstDarkeningBandId + kMaxBands) {
        for (int i = 0; i < m_bands; ++i) {
            const auto index = static_cast<std::size_t>(i);
            m_brightening[index] = std::clamp(m_brighteningSliders[index].GetValue() / 100.0, 0.0, 1.0);
            m_darkening[index] = std::clamp(m_darkeningSliders[index].GetValue() / -100.0, 0.0, 1.0);
        }
        if (id < kFirstDarkeningBandId)
            m_autoBrightening = 0;
        else
            m_autoDarkening = 0;
    }
    RefreshPreview();
    return true;
}

bool CLCEToneEQDlg::OnCommand(int id, int code)
{
    if (id == kAutomaticId) {
        RunAutomatic();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

BOOL CLCEToneEQDlg::CanApply()
{
    if (m_masterBrightening.GetValue() != 0 || m_masterDarkening.GetValue() != 0 || m_contrast.GetValue() != 0 ||
        m_fillLight.GetValue() != 0)
        return TRUE;
    for (int i = 0; i < m_bands; ++i)
        if (RoundHalfUp(100 * m_brightening[static_cast<std::size_t>(i)]) != 0 ||
            RoundHalfUp(100 * m_darkening[static_cast<std::size_t>(i)]) != 0)
            return TRUE;
    return FALSE;
}

void CLCEToneEQDlg::ResetToDefaults()
{
    m_brightening.fill(0);
    m_darkening.fill(0);
    m_brighteningSnapshot.fill(0);
    m_darkeningSnapshot.fill(0);
    SetMasters(0, 0);
    m_contrast.SetValue(0);
    m_fillLight.SetValue(0);
    m_autoBrightening = m_autoDarkening = 1;
    Layout();
    RefreshPreview();
}

std::u16string CLCEToneEQDlg::GetMasterCaption(bool darkening) const
{
    return m_shownCaptions[darkening ? 1 : 0];
}

void CLCEToneEQDlg::UpdateCaptions()
{
    const int automatic[2] = {m_autoBrightening, m_autoDarkening};
    CSafeFancySlider* sliders[2] = {&m_masterBrightening, &m_masterDarkening};
    for (int i = 0; i < 2; ++i) {
        const std::u16string base = m_captions[i].empty() ? PageString(i ? kDarkeningId : kBrighteningId) : m_captions[i];
        const std::u16string wanted = automatic[i] ? base : base + u" (" + PageString(kByHandId) + u")";
        if (wanted != m_shownCaptions[i]) {
            m_shownCaptions[i] = wanted;
            if (CFancySlider* slider = sliders[i]->GetSlider()) {
                const int value = sliders[i]->GetValue();
                slider->SetLabelAndRange(wanted, kFancySliderKeepDefault, kFancySliderKeepDefault,
                                         kFancySliderKeepDefault, 0);
                sliders[i]->SetValue(value);
                slider->update();
            }
        }
    }
}

BOOL CLCEToneEQDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                        int denominator, ImagingProgress progress, void* context,
                                        RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    UpdateCaptions();
    if (request.output) {
        m_output->SetKeepCache(1);
    } else {
        m_preview->SetKeepCache(IsSameRenderKey(numerator, denominator, rect, source->GetBitCount()) ? 1 : 0);
        if (!Analyse(source, true, progress, context, 0.9f))
            return FALSE;
    }
    m_model.SetBrighteningEQ(m_bands, m_brightening.data());
    m_model.SetDarkeningEQ(m_bands, m_darkening.data());
    if (!RenderCurves(source, output, request, 67, m_fillLight.GetValue(), m_contrast.GetValue(), progress, context))
        return FALSE;
    if (!request.output)
        RememberRenderKey(numerator, denominator, rect, source->GetBitCount());
    return TRUE;
}

void CLCEToneEQDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"LCE");
    parser.WriteInt(u"NumToneBands", m_bands);
    for (int i = 0; i < m_bands; ++i) {
        parser.WriteInt(Numbered(u"BrightenBand", i + 1), RoundHalfUp(100 * m_brightening[static_cast<std::size_t>(i)]));
        parser.WriteInt(Numbered(u"DarkenBand", i + 1), RoundHalfUp(100 * m_darkening[static_cast<std::size_t>(i)]));
    }
    parser.WriteInt(u"AutoBrigthening", m_autoBrightening);
    parser.WriteInt(u"AutoDarkening", m_autoDarkening);
    parser.WriteInt(u"Brightening", m_masterBrightening.GetValue());
    parser.WriteInt(u"Darkening", m_masterDarkening.GetValue());
    parser.WriteInt(u"Contrast", m_contrast.GetValue());
    parser.WriteInt(u"FillLight", m_fillLight.GetValue());
    parser.WriteInt(u"Warning", GetViewOption());
    parser.Write(text);
}

void CLCEToneEQDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        using orquil::pages::ReadIntOr;
        m_autoBrightening = m_autoDarkening = 0;
        SetMasters(ReadIntOr(parser, u"Brightening", 0), ReadIntOr(parser, u"Darkening", 0));
        // The bands are arrays of nine and their layout divides by n - 1: a count outside 2..9 is 7.
        m_bands = UsableBandCount(ReadIntOr(parser, u"NumToneBands", 7));
        m_brightening.fill(0);
        m_darkening.fill(0);
        for (int i = 0; i < m_bands; ++i) {
            const auto index = static_cast<std::size_t>(i);
            m_brightening[index] = std::clamp(ReadIntOr(parser, Numbered(u"BrightenBand", i + 1), 0) / 100.0, 0.0, 1.0);
            m_darkening[index] = std::clamp(ReadIntOr(parser, Numbered(u"DarkenBand", i + 1), 0) / 100.0, 0.0, 1.0);
        }
        m_brighteningSnapshot = m_brightening;
        m_darkeningSnapshot = m_darkening;
        const int autoBrightening = ReadIntOr(parser, u"AutoBrigthening", 0) != 0 ? 1 : 0;
        const int autoDarkening = ReadIntOr(parser, u"AutoDarkening", 0) != 0 ? 1 : 0;
        m_contrast.SetValue(std::clamp(ReadIntOr(parser, u"Contrast", 0), -50, 50));
        m_fillLight.SetValue(std::clamp(ReadIntOr(parser, u"FillLight", 0), 0, 100));
        m_autoBrightening = autoBrightening;
        m_autoDarkening = autoDarkening;
        const int guard = m_updating;
        m_updating = 1;
        if (autoBrightening)
            DeriveBrightening();
        if (autoDarkening)
            DeriveDarkening();
        m_updating = guard;
        Layout();
    }
    RefreshPreview();
}

// ---- sheet ----------------------------------------------------------------------------------

CLCEDlg::CLCEDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"LCE", pixelFormat)
{
    (void)pageChoice; // the lighting sheet always holds all its pages
    m_simple = new CLCESimple2Dlg();
    m_owned.emplace_back(m_simple);
    m_toneEQ = new CLCEToneEQDlg();
    m_owned.emplace_back(m_toneEQ);
    AddPage(m_simple);
    if (IsFeatureEnabled(69))
        AddPage(m_toneEQ);
}

std::u16string CLCEDlg::GetSheetTitle() const
{
    return PageString(kLightingSheetTitleId);
}

int CLCEDlg::PageForText(const std::u16string& text) const
{
    // Both pages write "LCE"; only the equaliser's text has bands.
    if (CommandNameOf(text) != u"LCE")
        return -1;
    CEITCCXMLParser parser;
    std::int32_t bands = 0;
    if (!parser.Parse(text) || !parser.ReadInt(u"NumToneBands", bands))
        return -1;
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i) == m_toneEQ)
            return i;
    return -1;
}
