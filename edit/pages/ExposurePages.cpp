/*
 * Turns the settings of two exposure pages into corrected pictures: one finds levels or colour
 * limits automatically from a strength, the other shifts brightness, contrast and fill light by
 * hand. Slider messages, button commands and preset text change the page's settings and then call
 * RefreshPreview; RenderFilteredImage reads those settings when it runs and hands back a new
 * picture. Both pages write their settings as XML text and share ExposureClipWarning for marking
 * clipped pixels. Settings can change before BuildControls has made the widgets, so code outside
 * BuildControls checks the radio and button pointers before using them.
 */
#include "edit/pages/ExposurePages.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/HistogramSet.h"
#include "imaging/ToneOperations.h"
#include "imaging/filters/effects/CAutoColor.h"
#include "ui/sliders/CFancySlider.h"

#include <QAbstractButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kAutoTitleId = 26633;
constexpr int kAutoDescriptionId = 26741;
constexpr int kStrengthCaptionId = 26746;
constexpr int kAutoPresetNameId = 26674;
constexpr int kBrightnessTitleId = 26632;
constexpr int kBrightnessDescriptionId = 26753;
constexpr int kBrightnessCaptionId = 27018;
constexpr int kContrastCaptionId = 26799;
constexpr int kFillLightCaptionId = 27216;
constexpr int kBrightPresetFillId = 26671;
// Same text id as kAutoPresetNameId: rewording that string renames a preset on both pages.
constexpr int kBrightPresetContrastId = 26674;
constexpr int kLevelsMethodTextId = 28901;
constexpr int kContrastMethodTextId = 28902;
constexpr int kColorMethodTextId = 28903;
constexpr int kResetTextId = 28904;
constexpr int kWarningTextId = 28905;
constexpr int kAutoExposureTextId = 28906;
constexpr int kAutoExposureTipId = 27215;
constexpr int kSliderStyle = 36;
constexpr int kPlainSliderStyle = 0;

/// One level set for all channels from the histogram's luminance.
CDIBPtr AutoContrastFromHistogram(const CDIBPtr& source, double clip, const Histogram& histogram,
                                  ImagingProgress progress, void* context, int warning)
{
    LevelsSettings record;
    // The white point starts at the top of the channel range, 65535 for 64-bit pixels and 255 for
    // the rest, and FindLevelsFromHistogram may then move it through the pointer.
    record.white = source->GetBitCount() == 64 ? 65535 : 255;
    // The same clip is used at the dark and the bright end. On failure the empty pointer travels
    // back to RenderFilteredImage, which answers FALSE.
    if (!FindLevelsFromHistogram(source, &record.black, &record.white, histogram, clip, clip, progress, context))
        return {};
    return ApplyLevels(source, record, progress, context, warning);
}

} // namespace

namespace orquil::pages {

// Maps the strength slider to the clip value of the levels and contrast methods. Up to 51 it rises
// in a straight line, above that exponentially, as 0.5 * 25^p - 0.24. Strength 1 gives 0.01, 20
// gives 0.105, 51 gives 0.26 and 100 about 2.18. Both branches give 0.26 at p = 0, so the slider
// has no jump there; a change to one branch has to keep that meeting point.
double StrengthToClip(int strength)
{
    const double p = (strength - 51) / 100.0;
    if (p >= 0)
        return 0.5 * std::pow(10.0, p) / std::pow(0.4, p) - 0.24;
    return 0.5 * (p + 1) - 0.24;
}

// Decides whether clipped pixels are marked. The page switch and the request's flag are combined
// as an exclusive or, so either one alone turns the marking on and both together cancel out: 1 and
// 0 give 1, 1 and 1 give 0.
int ExposureClipWarning(const RenderRequest& request, int pageSwitch)
{
    // Marks belong to the preview only; without this test they would be rendered into the final
    // picture.
    if (!request.preview)
        return 0;
    return ((pageSwitch != 0) != (request.clippingWarning != 0)) ? 1 : 0;
}

} // namespace orquil::pages

// ---- automatic exposure ----

CExposureAutoDlg::CExposureAutoDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    // The same start value as in ResetToDefaults; keep the two equal. The preset written by
    // StoreParameters uses 40 instead.
    m_strength.SetValue(20);
}

BOOL CExposureAutoDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x20007, 4421);
}

std::u16string CExposureAutoDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kAutoTitleId);
}

std::u16string CExposureAutoDlg::GetPageDescription() const
{
    return orquil::pages::PageString(kAutoDescriptionId);
}

int CExposureAutoDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    CFancySlider* slider = m_strength.Create(surface, kStrengthId, 7, 4, PageString(kStrengthCaptionId), 1, 100,
                                             UsesSchemeColors() ? kSliderStyle : kPlainSliderStyle);
    FitSlider(slider);
    int y = slider->geometry().bottom() + 8;
    m_radios[0] = MakePageRadio(surface, kLevelsRadioId, PageString(kLevelsMethodTextId), 12, y);
    m_radios[1] = MakePageRadio(surface, kContrastRadioId, PageString(kContrastMethodTextId), 12, y + 22);
    m_radios[2] = MakePageRadio(surface, kColorRadioId, PageString(kColorMethodTextId), 12, y + 44);
    y += 70;
    m_reset = MakePageButton(surface, kResetId, PageString(kResetTextId), 12, y, false);
    m_warning = MakePageButton(surface, kWarningId, PageString(kWarningTextId), 100, y, true);
    // The buttons are built in either case and merely hidden, so the pointers are set even without
    // the extended controls. The height returned below leaves out their 30-pixel row when it is
    // hidden.
    m_reset->setVisible(GetExtendedControls() != 0);
    m_warning->setVisible(GetExtendedControls() != 0);
    SyncRadios();
    return y + (GetExtendedControls() ? 30 : 0) + 4;
}

BOOL CExposureAutoDlg::OnInitDialog()
{
    CTabFilterPage::OnInitDialog();
    RefreshPreview();
    OnImageChanged();
    return TRUE;
}

// Brings the radio buttons in line with m_method and m_colorEnabled. It may run before
// BuildControls, hence the null checks; BuildControls calls it again once the buttons exist.
void CExposureAutoDlg::SyncRadios()
{
    for (int i = 0; i < 3; ++i) {
        if (!m_radios[i])
            continue;
        // Radio order on the page: levels (1), contrast (0), colour (2).
        const int method = i == 0 ? 1 : i == 1 ? 0 : 2;
        m_radios[i]->setChecked(m_method == method);
    }
    if (m_radios[2])
        m_radios[2]->setEnabled(m_colorEnabled);
}

// Values other than 0 and 1 become 2, so a preset holding 7 or -1 selects the colour method. The
// preview is not refreshed here; the callers do that after their last change.
void CExposureAutoDlg::SetMethod(int method)
{
    m_method = method == 0 || method == 1 ? method : 2;
    SyncRadios();
}

// With extended controls the page's own toggle decides, and counts as off until it is built;
// otherwise the view option does.
int CExposureAutoDlg::PageSwitch() const
{
    if (GetExtendedControls())
        return m_warning && m_warning->isChecked() ? 1 : 0;
    return GetViewOption();
}

void CExposureAutoDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // A missing Strength reads as 0 and is lifted to 1, the lowest slider position. Text that
        // does not parse leaves both settings as they were.
        m_strength.SetValue(std::clamp(orquil::pages::ReadIntOr(parser, u"Strength", 0), 1, 100));
        SetMethod(orquil::pages::ReadIntOr(parser, u"Levels", 0));
    }
    RefreshPreview();
}

void CExposureAutoDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ExposureAuto");
    parser.WriteInt(u"Strength", m_strength.GetValue());
    parser.WriteInt(u"Levels", m_method);
    parser.WriteInt(u"Warning", GetViewOption());
    text = orquil::pages::WriteParameters(parser);
}

BOOL CExposureAutoDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ExposureAuto");
    parser.WriteInt(u"Strength", 40);
    parser.WriteInt(u"Levels", 0);
    parser.WriteInt(u"Warning", 0);
    orquil::pages::HandPreset(list, kAutoPresetNameId, orquil::pages::WriteParameters(parser));
    return TRUE;
}

void CExposureAutoDlg::OnImageChanged()
{
    CDIBPtr image;
    if (GetHost())
        GetHost()->GetDisplayImage(&image, 0);
    // Without a host or a picture the colour button keeps its last state.
    if (!image.IsValid())
        return;
    m_colorEnabled = !image->IsGreyscale();
    SyncRadios();
}

void CExposureAutoDlg::ResetToDefaults()
{
    m_strength.SetValue(20);
    SetMethod(1);
    RefreshPreview();
}

bool CExposureAutoDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == kPageSliderChanged && m_strength.IsSlider(reinterpret_cast<const void*>(wParam))) {
        RefreshPreview();
        return true;
    }
    return false;
}

bool CExposureAutoDlg::OnCommand(int id, int code)
{
    switch (id) {
    case kLevelsRadioId: SetMethod(1); break;
    case kContrastRadioId: SetMethod(0); break;
    case kColorRadioId: SetMethod(2); break;
    case kWarningId: break;
    // Returns at once because ResetToDefaults has already refreshed the preview; the cases that
    // break share the refresh below.
    case kResetId: ResetToDefaults(); return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
    RefreshPreview();
    return true;
}

BOOL CExposureAutoDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                           ImagingProgress progress, void* context, RenderRequest& request)
{
    if (!GetHost() || !source.IsValid())
        return FALSE;
    // The histogram is required for every method, even for colour, which computes its own set
    // below.
    const Histogram* histogram = GetHost()->GetHistogram(source);
    if (!histogram)
        return FALSE;
    const int warning = orquil::pages::ExposureClipWarning(request, PageSwitch());
    const int strength = m_strength.GetValue();
    CDIBPtr result;
    if (m_method == 2) {
        // The parameters hold only a pointer to this set, so it has to stay alive until Apply has
        // returned.
        HistogramSet histograms;
        if (!histograms.ComputeFromDIB(source))
            return FALSE;
        CAutoColorParams params;
        // Colour uses the strength linearly, not through StrengthToClip: 20 gives 0.2 here but
        // 0.105 for the other two methods.
        params.lowClipPercent = strength / 100.0;
        params.highClipPercent = strength / 100.0;
        params.histograms = &histograms;
        params.showClipping = warning;
        params.progress = progress;
        params.progressUser = context;
        CAutoColor filter;
        CDIBPtr out;
        result = filter.Apply(out, source, params);
    } else {
        const double clip = orquil::pages::StrengthToClip(strength);
        // The calls for this pixel format take neither the host's histogram nor the warning flag.
        if (source->GetPixelFormat() == 72)
            result = m_method == 1 ? AutoLevels(source, clip, clip, progress, context)
                                   : AutoLevelsGrey(source, clip, clip, progress, context);
        else if (m_method == 1)
            result = AutoLevelsFromHistogram(source, clip, clip, *histogram, progress, context, warning);
        else
            result = AutoContrastFromHistogram(source, clip, *histogram, progress, context, warning);
    }
    if (!result.IsValid())
        return FALSE;
    // Written only on success, so a failed render leaves the caller's picture alone.
    output = result;
    return TRUE;
}

// ---- brightness, contrast and fill light ----

CExposureBrightnessDlg::CExposureBrightnessDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

BOOL CExposureBrightnessDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x20047, 4421);
}

std::u16string CExposureBrightnessDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kBrightnessTitleId);
}

std::u16string CExposureBrightnessDlg::GetPageDescription() const
{
    return orquil::pages::PageString(kBrightnessDescriptionId);
}

int CExposureBrightnessDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    const int style = UsesSchemeColors() ? kSliderStyle : kPlainSliderStyle;
    int y = 4;
    struct Row {
        CSafeFancySlider* slider;
        int id;
        int caption;
    } rows[] = {{&m_brightness, kBrightnessId, kBrightnessCaptionId},
                {&m_contrast, kContrastId, kContrastCaptionId},
                {&m_fillLight, kFillLightId, kFillLightCaptionId}};
    for (const Row& row : rows) {
        CFancySlider* slider = row.slider->Create(surface, row.id, 7, y, PageString(row.caption), -100, 100, style);
        // FitSlider comes before the geometry is read, since the next row is placed below the
        // slider's final bottom edge.
        FitSlider(slider);
        y = slider->geometry().bottom() + 6;
    }
    m_auto = MakePageButton(surface, kAutoId, PageString(kAutoExposureTextId), 12, y, false);
    m_auto->setToolTip(QString::fromStdU16String(PageString(kAutoExposureTipId)));
    m_auto->setEnabled(HasAutoValues());
    y += 30;
    // Reset and the clipping toggle as on the automatic page, only with the extended controls.
    m_reset = MakePageButton(surface, kResetId, PageString(kResetTextId), 12, y, false);
    m_warning = MakePageButton(surface, kWarningId, PageString(kWarningTextId), 100, y, true);
    m_reset->setVisible(GetExtendedControls() != 0);
    m_warning->setVisible(GetExtendedControls() != 0);
    // Create was given the plain caption; this adds the exposure value to it.
    UpdateCaption();
    return y + (GetExtendedControls() ? 30 : 0) + 4;
}

BOOL CExposureBrightnessDlg::OnInitDialog()
{
    CTabFilterPage::OnInitDialog();
    // The first render finds the automatic values that enable the automatic button.
    RefreshPreview();
    return TRUE;
}

int CExposureBrightnessDlg::PageSwitch() const
{
    if (GetExtendedControls())
        return m_warning && m_warning->isChecked() ? 1 : 0;
    return GetViewOption();
}

// Shows the slider position as exposure, with 100 steps for 3 eV and the sign always printed: 25
// gives " = +0.75 eV", -100 gives " = -3.00 eV". The factor has to match the one in
// RenderFilteredImage, or the caption would state a different exposure from the one applied.
std::u16string CExposureBrightnessDlg::BrightnessCaption() const
{
    char number[64];
    std::snprintf(number, sizeof number, " = %+.02f eV", m_brightness.GetValue() * 3 / 100.0);
    std::u16string text = orquil::pages::PageString(kBrightnessCaptionId);
    for (const char* p = number; *p; ++p)
        text.push_back(static_cast<char16_t>(*p));
    return text;
}

void CExposureBrightnessDlg::UpdateCaption()
{
    m_brightness.SetCaptionText(BrightnessCaption());
}

// Clamps all three values to the slider range, so preset text may hold any integer. Refreshing the
// preview is left to the caller.
void CExposureBrightnessDlg::SetValues(int brightness, int contrast, int fillLight)
{
    m_brightness.SetValue(std::clamp(brightness, -100, 100));
    m_contrast.SetValue(std::clamp(contrast, -100, 100));
    m_fillLight.SetValue(std::clamp(fillLight, -100, 100));
    UpdateCaption();
}

void CExposureBrightnessDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text))
        SetValues(orquil::pages::ReadIntOr(parser, u"Brightness", 0), orquil::pages::ReadIntOr(parser, u"Contrast", 0),
                  orquil::pages::ReadIntOr(parser, u"FillLight", 0));
    RefreshPreview();
}

void CExposureBrightnessDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ExposureBrightness");
    parser.WriteInt(u"Brightness", m_brightness.GetValue());
    parser.WriteInt(u"Contrast", m_contrast.GetValue());
    parser.WriteInt(u"FillLight", m_fillLight.GetValue());
    parser.WriteInt(u"Warning", GetViewOption());
    text = orquil::pages::WriteParameters(parser);
}

BOOL CExposureBrightnessDlg::StoreParameters(IDefaultConfigListSet& list)
{
    struct Preset {
        int name, brightness, contrast, fillLight;
    } presets[] = {{kBrightPresetFillId, 25, 0, 50}, {kBrightPresetContrastId, 0, 25, 0}};
    for (const Preset& preset : presets) {
        // A new parser for each preset keeps the values of one out of the text of the next.
        CEITCCXMLParser parser;
        parser.CreateCommand(u"ExposureBrightness");
        parser.WriteInt(u"Brightness", preset.brightness);
        parser.WriteInt(u"Contrast", preset.contrast);
        parser.WriteInt(u"FillLight", preset.fillLight);
        parser.WriteInt(u"Warning", 0);
        orquil::pages::HandPreset(list, preset.name, orquil::pages::WriteParameters(parser));
    }
    return TRUE;
}

void CExposureBrightnessDlg::ResetAfterApply()
{
    // With all three at zero, CanApply answers FALSE until a slider is moved again.
    SetValues(0, 0, 0);
    RefreshPreview();
}

BOOL CExposureBrightnessDlg::CanApply()
{
    return m_brightness.GetValue() != 0 || m_contrast.GetValue() != 0 || m_fillLight.GetValue() != 0;
}

void CExposureBrightnessDlg::ApplyAutoExposure()
{
    if (!HasAutoValues())
        return;
    // The inverse of the exposure formula in RenderFilteredImage, cut towards zero: 0.5 stops give
    // 16.67, so the slider goes to 16, which renders as 0.48. Results beyond 3 stops either way
    // stop at the slider's end. Fill light keeps its value.
    m_brightness.SetValue(std::clamp(static_cast<int>(std::trunc(m_autoExposure * 100.0 / 3.0)), -100, 100));
    m_contrast.SetValue(std::clamp(m_autoContrast, -100, 100));
    UpdateCaption();
    RefreshPreview();
}

bool CExposureBrightnessDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != kPageSliderChanged)
        return false;
    const void* window = reinterpret_cast<const void*>(wParam);
    if (!m_brightness.IsSlider(window) && !m_contrast.IsSlider(window) && !m_fillLight.IsSlider(window))
        return false;
    // The caption carries the brightness value, so it is rebuilt along with the preview.
    UpdateCaption();
    RefreshPreview();
    return true;
}

bool CExposureBrightnessDlg::OnCommand(int id, int code)
{
    switch (id) {
    case kAutoId: ApplyAutoExposure(); return true;
    case kResetId: ResetToDefaults(); return true;
    // Nothing to store: PageSwitch reads the toggle's state during the render.
    case kWarningId: RefreshPreview(); return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

BOOL CExposureBrightnessDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                                 ImagingProgress progress, void* context, RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    // The automatic values are found as a by-product of rendering, while none are held yet. A
    // failure here does not stop the render; the automatic button just stays as it is.
    if (!HasAutoValues()) {
        // The analysis works on a copy, which keeps it away from the source that ApplyLevels reads
        // below.
        CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(source);
        double stops = 0.0;
        std::int32_t status = 0;
        if (copy.IsValid() && ComputeAutoExposure(copy, &stops, &status, 0.1, progress, context)) {
            m_autoExposure = stops;
            m_autoContrast = 0;
            if (m_auto)
                m_auto->setEnabled(true);
        }
    }
    LevelsSettings levels;
    levels.black = 0;
    levels.white = source->GetBitCount() == 64 ? 65535 : 255;
    levels.contrast = m_contrast.GetValue();
    // Dividing by 100.0 keeps the fraction: brightness 25 gives 0.75 stops, and the ends of the
    // slider give -3 and 3. Fill light is scaled to the range -1 to 1, so 50 becomes 0.5.
    levels.exposure = m_brightness.GetValue() * 3 / 100.0;
    levels.gamma = 1.0;
    levels.fillLight = m_fillLight.GetValue() / 100.0;
    const int warning = orquil::pages::ExposureClipWarning(request, PageSwitch());
    CDIBPtr result = ApplyLevels(source, levels, progress, context, warning);
    if (!result.IsValid())
        return FALSE;
    output = result;
    return TRUE;
}
