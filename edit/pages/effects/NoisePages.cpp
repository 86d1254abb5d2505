/*
 * Runs two settings pages, one that takes noise out of a picture and one that adds it. Widgets,
 * presets and setters all end in the page's member values, which RenderFilteredImage turns into
 * engine parameters and the XML methods read and write. Buttons never hold the truth: a click
 * changes the members through OnCommand, and SyncButtons then makes the widgets agree, doing
 * nothing for those not built yet. A change the user makes ends in a preview refresh. On the
 * removal page, Alt held on a slider changes only what a preview shows, never the settings.
 */
#include "edit/pages/effects/NoisePages.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CAddNoise.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ClassicRandom.h"
#include "imaging/filters/adjust/CDespeckle.h"
#include "imaging/filters/adjust/CMedian.h"
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"
#include "platform/kernel/Timing.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/ColorPicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using orquil::pages::PageString;

namespace {

constexpr int kNoiseSliderStyle = 36;

// Callers load value with their fallback before the call, and those that must tell a missing entry
// from a present one test the result.
bool ReadNoiseInt(CEITCCXMLParser& parser, std::u16string_view id, std::int32_t& value)
{
    return parser.ReadInt(id, value) != 0;
}

// Hands back the widget so that BuildControls can stack the next control below it by its height.
CFancySlider* MakeNoiseSlider(CSafeFancySlider& slider, QWidget* surface, int id, int y, int captionId, int lo, int hi)
{
    return orquil::pages::MakeCaptionedSlider(slider, surface, id, y, captionId, lo, hi, kNoiseSliderStyle);
}

} // namespace

// ---- noise removal ----

CNoiseRemoveDlg::CNoiseRemoveDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    // The values go into the slider wrappers before any widget exists; ResetToDefaults repeats the
    // same three numbers, so change both together.
    m_luma.SetValue(50);
    m_lumaStrength.SetValue(100);
    m_color.SetValue(50);
}

BOOL CNoiseRemoveDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x207;
    info.kind = 0x7;
    orquil::pages::CopyTitle(info, PageString(26650));
    return TRUE;
}

std::u16string CNoiseRemoveDlg::GetPageTitle() const
{
    return PageString(26650);
}

// The medians and the reduction keep the page title; despeckle uses the same text as its radio
// button.
std::u16string CNoiseRemoveDlg::GetOperationTitle() const
{
    return m_method == kDespeckle ? PageString(26641) : GetPageTitle();
}

// The stored numbers do not follow the enum order: median B is 2 in the enum but 3 in XML, and
// median C is 3 in the enum but 2 in XML. SetXMLParameterString holds the inverse mapping, so the
// two must change together or saved settings come back as another method.
int CNoiseRemoveDlg::GetXmlType() const
{
    switch (m_method) {
    case kDespeckle: return 0;
    case kMedianA: return 1;
    case kMedianB: return 3;
    case kReduction: return 4;
    default: return 2; // median C
    }
}

void CNoiseRemoveDlg::SetMethod(int method)
{
    // An out of range method is pulled to the nearest end, so 9 becomes 4, the reduction. This
    // keeps the value valid for the five buttons and the render branches.
    m_method = std::clamp(method, 0, 4);
    SyncButtons();
}

void CNoiseRemoveDlg::SyncButtons()
{
    for (int i = 0; i < 5; ++i)
        if (m_buttons[i]) {
            // Without the blocker, setChecked would emit toggled as if the user had clicked.
            const QSignalBlocker quiet(m_buttons[i]);
            m_buttons[i]->setChecked(i == m_method);
        }
    // The three sliders feed only the pyramid reduction, so they are greyed out for despeckle and
    // the medians. Their values are kept and return to use when the reduction is chosen again.
    for (CSafeFancySlider* slider : {&m_luma, &m_lumaStrength, &m_color})
        if (slider->GetSlider())
            slider->GetSlider()->setEnabled(AreSlidersEnabled());
}

int CNoiseRemoveDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    const int texts[5] = {26641, 26958, 26959, 26960, 26961};
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(QString::fromStdU16String(PageString(texts[i])), surface);
        // OnCommand gets the method back by subtracting kFirstMethodId, so the ids must stay
        // consecutive and in the order of the enum.
        radio->setProperty("controlId", kFirstMethodId + i);
        // Qt will not uncheck the checked button of an auto exclusive group, which would hinder
        // SyncButtons. With it off, clicking the selected radio clears it, and the SyncButtons
        // call that follows sets it again.
        radio->setAutoExclusive(false);
        radio->move(12, y);
        radio->adjustSize();
        m_buttons[i] = radio;
        y += 22;
    }
    y += 6;
    y += MakeNoiseSlider(m_luma, surface, 27031, y, 26962, 0, 100)->height() + 8;
    y += MakeNoiseSlider(m_lumaStrength, surface, 27032, y, 26963, 0, 100)->height() + 8;
    CFancySlider* color = MakeNoiseSlider(m_color, surface, 27036, y, 26833, 0, 100);
    // Alt on a focused slider tells the page, which shows that slider's noise.
    for (CSafeFancySlider* slider : {&m_luma, &m_lumaStrength, &m_color})
        if (slider->GetSlider())
            slider->GetSlider()->SetAltNotify(1);
    // The format is looked at only here, so SetPixelFormat has to be called before the controls
    // are built. The hidden slider still exists and keeps its value, but adds nothing to the
    // height returned.
    if (m_pixelFormat & 0x40)
        color->hide(); // a grey picture has no colour noise
    else
        y += color->height() + 8;
    SyncButtons();
    return y;
}

bool CNoiseRemoveDlg::OnCommand(int id, int code)
{
    // Accepts exactly the five radio ids, 26370 to 26374; other commands go to the base page.
    if (id >= kFirstMethodId && id < kFirstMethodId + 5) {
        SetMethod(id - kFirstMethodId);
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CNoiseRemoveDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    if (message == kFancySliderAlt) {
        // Alt went down or up on a slider: the settings are the same, the preview is not.
        if (GetHost()) {
            // The option is 0 while a noise view is active and 1 otherwise. It is set before the
            // preview is requested so that the request runs under the new option.
            GetHost()->SetPreviewOption(ShowsLumaNoise() || ShowsColorNoise() ? 0 : 1);
            GetHost()->RequestPreview(1, 1, 1, 0);
        }
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CNoiseRemoveDlg::OnPageDeactivate()
{
    // Alt may still be down when the page is left, so the option goes back to its normal 1 here
    // without waiting for the key to come up.
    if (GetHost())
        GetHost()->SetPreviewOption(1);
    CTabFilterPage::OnPageDeactivate();
}

bool CNoiseRemoveDlg::ShowsLumaNoise() const
{
    return m_luma.IsAltPreviewActive() || m_lumaStrength.IsAltPreviewActive();
}

bool CNoiseRemoveDlg::ShowsColorNoise() const
{
    return m_color.IsAltPreviewActive();
}

// Picks one of three engines by method. Despeckle and the medians take no slider values; only the
// reduction uses them, along with the preview scale.
BOOL CNoiseRemoveDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int numerator,
                                          int denominator, ImagingProgress progress, void* context,
                                          RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    // The engines work into a local picture, so output is left untouched when one of them yields
    // nothing and FALSE is returned.
    CDIBPtr result;
    if (m_method == kDespeckle) {
        CDespeckle engine;
        CDespeckleParams params;
        params.progress = progress;
        params.progressUser = context;
        result = engine.Apply(result, source, params);
    } else if (m_method == kReduction) {
        CPyramidNLMDenoise engine;
        CPyramidNLMDenoiseParams params;
        // A preview at 1/4 size gives 0.25. A zero denominator is replaced by 1 to avoid dividing
        // by zero.
        params.Scale = static_cast<float>(static_cast<double>(numerator) / (denominator ? denominator : 1));
        // Slider percentages become fractions, so 20 turns into 0.2.
        params.LumaAmount = GetLuma() / 100.0f;
        params.LumaBlend = GetLumaStrength() / 100.0f;
        params.ColorAmount = GetColor() / 100.0f;
        // Only a preview shows the noise; an applied or replayed render is always the result.
        if (request.preview) {
            params.ShowLumaNoise = ShowsLumaNoise() ? 1 : 0;
            params.ShowColorNoise = ShowsColorNoise() ? 1 : 0;
        }
        params.progress = progress;
        params.progressUser = context;
        result = engine.Apply(result, source, params);
    } else {
        CMedian engine;
        CMedianParams params;
        // Median A gives 0, median C gives 1 and median B gives 2, which is neither the enum order
        // nor the XML numbering.
        params.Neighborhood = m_method == kMedianA ? 0 : m_method == kMedianB ? 2 : 1;
        params.progress = progress;
        params.progressUser = context;
        result = engine.Apply(result, source, params);
    }
    if (!result.IsValid())
        return FALSE;
    output = result;
    return TRUE;
}

void CNoiseRemoveDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        std::int32_t type = 0;
        ReadNoiseInt(parser, u"Type", type);
        // Threshold is accepted as another name for Luma and wins when both are present. The -1
        // marks "not found"; if neither entry exists, the clamp below turns it into 0.
        std::int32_t luma = -1;
        ReadNoiseInt(parser, u"Threshold", luma);
        if (luma == -1)
            ReadNoiseInt(parser, u"Luma", luma);
        // A text without LumaStrength means full strength, whereas a missing Color means 0.
        std::int32_t strength = 100;
        ReadNoiseInt(parser, u"LumaStrength", strength);
        std::int32_t color = 0;
        ReadNoiseInt(parser, u"Color", color);
        // Inverse of GetXmlType. Type 3 and any unknown number both end at median B, while a
        // missing Type stays 0 and gives despeckle.
        SetMethod(type == 0 ? kDespeckle : type == 1 ? kMedianA : type == 2 ? kMedianC : type == 4 ? kReduction
                                                                                                   : kMedianB);
        m_luma.SetValue(std::clamp(luma, 0, 100));
        m_lumaStrength.SetValue(std::clamp(strength, 0, 100));
        m_color.SetValue(std::clamp(color, 0, 100));
    }
    // Refreshes even when the text did not parse; the settings are then simply the previous ones.
    RefreshPreview();
}

void CNoiseRemoveDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"NoiseRemove");
    parser.WriteInt(u"Type", GetXmlType());
    parser.WriteInt(u"Luma", GetLuma());
    parser.WriteInt(u"LumaStrength", GetLumaStrength());
    parser.WriteInt(u"Color", GetColor());
    parser.Write(text);
}

// Offers one ready made preset, the reduction (type 4) with luma 20 and color 50. LumaStrength is
// not written, so SetXMLParameterString reads it as 100.
BOOL CNoiseRemoveDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"NoiseRemove");
    parser.WriteInt(u"Type", 4);
    parser.WriteInt(u"Luma", 20);
    parser.WriteInt(u"Color", 50);
    orquil::pages::HandPreset(list, 26990, parser);
    return TRUE;
}

void CNoiseRemoveDlg::ResetToDefaults()
{
    m_luma.SetValue(50);
    m_lumaStrength.SetValue(100);
    m_color.SetValue(50);
    // Comes after the slider values and also updates the radios and enables the sliders, since
    // SetMethod calls SyncButtons.
    SetMethod(kReduction);
    RefreshPreview();
}

// ---- adding noise ----

CNoiseAddDlg::CNoiseAddDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_intensity.SetValue(100);
    m_proximity.SetValue(200);
}

BOOL CNoiseAddDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x7;
    info.kind = 0x1;
    orquil::pages::CopyTitle(info, PageString(26629));
    return TRUE;
}

std::u16string CNoiseAddDlg::GetPageTitle() const
{
    return PageString(26629);
}

void CNoiseAddDlg::SyncButtons()
{
    // Same order as m_buttons. Random colours has no flag of its own: it is on when monochrome and
    // one colour are both 0.
    const int states[4] = {IsRandomColors() ? 1 : 0, m_monochrome, m_oneColor, m_area};
    for (int i = 0; i < 4; ++i)
        if (m_buttons[i]) {
            const QSignalBlocker quiet(m_buttons[i]);
            m_buttons[i]->setChecked(states[i] != 0);
        }
    if (m_areaPicker) {
        // Each picker is given its colour even while disabled, so the colour is already right when
        // its option is switched on.
        m_areaPicker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(m_areaColor));
        m_areaPicker->WindowProc(CPM_ENABLE, 0, m_area);
    }
    if (m_noisePicker) {
        m_noisePicker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(m_noiseColor));
        m_noisePicker->WindowProc(CPM_ENABLE, 0, m_oneColor);
    }
}

int CNoiseAddDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    y += MakeNoiseSlider(m_intensity, surface, 26374, y, 26831, 1, 1000)->height() + 8;
    y += MakeNoiseSlider(m_proximity, surface, 26375, y, 26801, 1, 255)->height() + 8;
    const int ids[4] = {kRandomColorsId, kMonochromeId, kOneColorId, kAreaId};
    const int texts[4] = {26965, 26966, 26967, 26968};
    for (int i = 0; i < 4; ++i) {
        // The first three are radios for one choice; the fourth is a check box because limiting
        // the area is independent of the colour mode.
        QAbstractButton* button = i < 3 ? static_cast<QAbstractButton*>(new QRadioButton(surface))
                                        : static_cast<QAbstractButton*>(new QCheckBox(surface));
        button->setText(QString::fromStdU16String(PageString(texts[i])));
        button->setProperty("controlId", ids[i]);
        if (auto* radio = qobject_cast<QRadioButton*>(button))
            radio->setAutoExclusive(false);
        button->move(12, y);
        button->adjustSize();
        m_buttons[i] = button;
        // Only the one colour and area rows get a picker, placed to the right of the button on the
        // same row.
        if (i == 2 || i == 3) {
            auto* picker = new ColorPicker(surface);
            picker->Create(u"ColorPicker", RECT{170, y, 220, y + 20}, surface, i == 2 ? kNoisePickerId : kAreaPickerId);
            (i == 2 ? m_noisePicker : m_areaPicker) = picker;
        }
        y += 24;
    }
    auto* seed = new QPushButton(QString::fromStdU16String(PageString(26994)), surface);
    seed->setProperty("controlId", kNewSeedId);
    seed->move(12, y + 4);
    seed->adjustSize();
    SyncButtons();
    // The 36 leaves room for the seed button, which starts 4 below y.
    return y + 36;
}

bool CNoiseAddDlg::OnCommand(int id, int code)
{
    switch (id) {
    // The three colour cases set both flags together, which keeps monochrome and one colour from
    // being on at once.
    case kRandomColorsId: m_monochrome = 0; m_oneColor = 0; break;
    case kMonochromeId: m_monochrome = 1; m_oneColor = 0; break;
    case kOneColorId: m_monochrome = 0; m_oneColor = 1; break;
    // Unlike the radios, the check box has already toggled itself, so its state is read rather
    // than set. Without a button the option becomes 0.
    case kAreaId: m_area = m_buttons[3] && m_buttons[3]->isChecked() ? 1 : 0; break;
    // Returns at once because NewSeed refreshes the preview itself and no button state changes.
    case kNewSeedId: NewSeed(); return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
    SyncButtons();
    RefreshPreview();
    return true;
}

bool CNoiseAddDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CPN_COLORCHANGED) {
        // The message is not examined to see which picker sent it, so both colours are read back;
        // the unchanged one just gets its old value.
        if (m_noisePicker)
            m_noiseColor = static_cast<COLORREF>(m_noisePicker->WindowProc(CPM_GETCOLOR, 0, 0));
        if (m_areaPicker)
            m_areaColor = static_cast<COLORREF>(m_areaPicker->WindowProc(CPM_GETCOLOR, 0, 0));
        RefreshPreview();
        return true;
    }
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

// The generator is seeded from the tick count and one draw is scaled down and truncated, so a draw
// of 3280 gives seed 100. The seed is stored and written to XML, which lets a later render use the
// same one.
void CNoiseAddDlg::NewSeed()
{
    orquil::imaging::SeedRandom(static_cast<unsigned>(GetTickCount()));
    m_seed = static_cast<int>(orquil::imaging::Random() / 32.7997997997998);
    RefreshPreview();
}

BOOL CNoiseAddDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                       ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    // Scale and preview state are not used here: the same parameters go to the engine for a
    // preview and for an applied render.
    CAddNoise engine;
    CAddNoiseParams params;
    params.Intensity = GetIntensity();
    params.Proximity = GetProximity();
    params.AdjustColor = m_oneColor;
    params.AdjustArea = m_area;
    params.Monochrome = m_monochrome;
    params.NoiseColor = m_noiseColor;
    params.AreaColor = m_areaColor;
    params.RandomSeed = m_seed;
    return orquil::pages::ApplyFilter(engine, params, source, output, progress, context);
}

void CNoiseAddDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // Missing intensity or proximity stays 0 and is clamped to 1 below, unlike the entries
        // after them, which keep the page's current value when absent.
        std::int32_t intensity = 0, proximity = 0;
        ReadNoiseInt(parser, u"Intensity", intensity);
        ReadNoiseInt(parser, u"Proximity", proximity);
        std::int32_t v = m_seed;
        if (ReadNoiseInt(parser, u"RandomSeed", v))
            m_seed = v;
        v = m_area;
        if (ReadNoiseInt(parser, u"AdjustArea", v))
            m_area = v ? 1 : 0;
        v = m_monochrome;
        if (ReadNoiseInt(parser, u"Monochrome", v))
            m_monochrome = v ? 1 : 0;
        v = m_oneColor;
        if (ReadNoiseInt(parser, u"AdjustColor", v))
            m_oneColor = v ? 1 : 0;
        // Monochrome wins when a text turns on both, restoring the rule that OnCommand keeps.
        if (m_monochrome && m_oneColor)
            m_oneColor = 0; // one of the three colour buttons
        v = static_cast<std::int32_t>(m_noiseColor);
        // Only the low 24 bits, the colour itself, are kept: -16776961 is 0xFF0000FF and becomes
        // 0x0000FF, red.
        if (ReadNoiseInt(parser, u"NoiseColor", v))
            m_noiseColor = static_cast<COLORREF>(v) & 0xFFFFFF;
        v = static_cast<std::int32_t>(m_areaColor);
        if (ReadNoiseInt(parser, u"AreaColor", v))
            m_areaColor = static_cast<COLORREF>(v) & 0xFFFFFF;
        m_intensity.SetValue(std::clamp(intensity, 1, 1000));
        m_proximity.SetValue(std::clamp(proximity, 1, 255));
        SyncButtons();
    }
    RefreshPreview();
}

void CNoiseAddDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"NoiseAdd");
    parser.WriteInt(u"Intensity", GetIntensity());
    parser.WriteInt(u"Proximity", GetProximity());
    parser.WriteInt(u"AdjustColor", m_oneColor);
    parser.WriteInt(u"AdjustArea", m_area);
    parser.WriteInt(u"Monochrome", m_monochrome);
    parser.WriteInt(u"NoiseColor", static_cast<std::int32_t>(m_noiseColor));
    parser.WriteInt(u"AreaColor", static_cast<std::int32_t>(m_areaColor));
    parser.WriteInt(u"RandomSeed", m_seed);
    parser.Write(text);
}

BOOL CNoiseAddDlg::StoreParameters(IDefaultConfigListSet& list)
{
    struct Preset {
        int name, intensity, proximity, color, area, mono;
        COLORREF noise, areaColor;
    };
    // The first preset is monochrome noise without an area limit. The second is strong one colour
    // noise in red (COLORREF keeps red in the low byte), limited by area with white as the area
    // colour. Both fix the seed at 1 rather than taking the page's.
    for (const Preset& p : {Preset{26678, 200, 200, 0, 0, 1, 0, 0}, Preset{26679, 700, 100, 1, 1, 0, 0x0000FF, 0xFFFFFF}}) {
        CEITCCXMLParser parser;
        parser.CreateCommand(u"NoiseAdd");
        parser.WriteInt(u"Intensity", p.intensity);
        parser.WriteInt(u"Proximity", p.proximity);
        parser.WriteInt(u"AdjustColor", p.color);
        parser.WriteInt(u"AdjustArea", p.area);
        parser.WriteInt(u"Monochrome", p.mono);
        parser.WriteInt(u"NoiseColor", static_cast<std::int32_t>(p.noise));
        parser.WriteInt(u"AreaColor", static_cast<std::int32_t>(p.areaColor));
        parser.WriteInt(u"RandomSeed", 1);
        orquil::pages::HandPreset(list, p.name, parser);
    }
    return TRUE;
}

// Restores the seed to 97 as well, so a seed drawn by NewSeed is lost. The flags and colours must
// match the initial values in the class.
void CNoiseAddDlg::ResetToDefaults()
{
    m_intensity.SetValue(100);
    m_proximity.SetValue(200);
    m_monochrome = 1;
    m_oneColor = 0;
    m_area = 0;
    m_noiseColor = 0;
    m_areaColor = 0;
    m_seed = 97;
    SyncButtons();
    RefreshPreview();
}
