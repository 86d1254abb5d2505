/*
 * Drives the local contrast pages: each turns sliders, presets and gestures on the picture into a
 * brightening and a darkening curve, and the shared base feeds both curves to a
 * CLocalContrastEnhancement engine. Previews use one engine, whose analysis fills the curve model
 * with histograms and answers which tones lie under the pointer; final output uses a second
 * engine. Automatic proposals therefore need a finished preview analysis first. A page changes its
 * sliders, asks for a preview, and the render reads the state back. The sheet at the end owns the
 * pages and picks one for a stored text.
 */
#include "edit/pages/LightingPages.h"

#include "core/CFeatureTable.h"
#include "edit/pages/PageRegistry.h"
#include "edit/pages/PageSupport.h"
#include "edit/viewtools/CDragTool.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/adjust/CLocalContrastEnhancement.h"
#include "imaging/filters/adjust/LCETuning.h"
#include "platform/base/WinMath.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "ui/sliders/CBitmapSlider.h"

#include <QAbstractButton>
#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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
// The order is the item order of the band combo box. SelectBandCountItem maps item numbers back to
// the same counts by hand, so the two must change together.
constexpr int kBandCounts[] = {2, 3, 5, 7, 9};
constexpr int kBandStyle = 31;
constexpr int kBandPitch = 26;
// ReadBandCountSetting and WriteBandCountSetting share this key under HKEY_CURRENT_USER, so the
// chosen band count is kept per user.
constexpr char16_t kLightingKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\LCE";
constexpr char16_t kBandCountValue[] = u"ToneEQ-NumPoints";
constexpr int kLightCurvesTitleId = 27221;
constexpr int kLightCurvesInfoTitleId = 27199;
constexpr int kLightCurvesPresetId = 26926;
// In the caption pairs index 0 is the brightening side and index 1 the darkening side, the same
// order as m_captions and m_shownCaptions.
constexpr int kCompressionCaptionIds[] = {27166, 27168};
constexpr int kAmplitudeCaptionIds[] = {27167, 27169};
constexpr int kScaleCaptionId = 27027;

/// Half away from zero, as the sliders take a fraction.
int RoundAway(double value)
{
    // The test has to come first: std::clamp passes a NaN through, and converting that to int is
    // undefined. The limits of one million keep large finite values inside int as well.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value), -1e6, 1e6));
}

/// Half up; the band values are never negative.
int RoundHalfUp(double value)
{
    // A tie goes upwards, so 12.5 gives 13 but -12.5 would give -12. Callers that need a negative
    // position therefore round the positive value first and negate afterwards.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::floor(value + 0.5), -1e6, 1e6));
}

// The result of ReadFloat is not looked at: value starts as the fallback, so a read that stores
// nothing returns it, and a stored infinity or NaN is replaced by it too.
double ReadFloatOr(CEITCCXMLParser& parser, std::u16string_view id, double fallback)
{
    double value = fallback;
    parser.ReadFloat(id, value);
    return std::isfinite(value) ? value : fallback;
}

// Builds element names such as BrightenBand3 from a prefix and an index. std::to_string yields
// only ASCII characters for an int, so widening them one by one is exact.
std::u16string Numbered(std::u16string_view prefix, int index)
{
    std::u16string id(prefix);
    for (char c : std::to_string(index))
        id.push_back(static_cast<char16_t>(c));
    return id;
}

} // namespace

// ---- shared base ----------------------------------------------------------------------------

namespace {
/// The view tool that reports presses, drags and wheel turns on the picture.
constexpr int kDragToolKind = 9;
} // namespace

// Two engines are kept so that an output render, with its own picture size, does not replace the
// maps of the preview. LevelsAt reads those maps long after the render that made them.
CLightingPageBase::CLightingPageBase(int templateId, QWidget* parent)
    : CTabFilterPage(templateId, parent), m_preview(std::make_unique<CLocalContrastEnhancement>()),
      m_output(std::make_unique<CLocalContrastEnhancement>())
{
    // Only the preview engine builds histograms, because Analyse takes the model's statistics from
    // that engine alone.
    m_preview->SetBuildHistograms(1);
    m_model.SetPerceptual(1);
}

CLightingPageBase::~CLightingPageBase() = default;

// The page's view option and the request's warning flag cancel each other: the display is on when
// exactly one of them is set, and off when both or neither are. Requests that are not previews get
// 0.
int CLightingPageBase::ClippingDisplay(const RenderRequest& request) const
{
    return request.preview ? ((GetViewOption() != 0) != (request.clippingWarning != 0) ? 1 : 0) : 0;
}

CLocalContrastEnhancement& CLightingPageBase::Engine(const RenderRequest& request)
{
    return request.output ? *m_output : *m_preview;
}

// Builds the local minimum and maximum maps in the preview engine and hands their histograms to
// the curve model. With always false a finished analysis is reused at once; with always true the
// engine is asked again. On failure the model keeps the data it had and false is returned, which
// makes the calling render fail.
bool CLightingPageBase::Analyse(const CDIBPtr& source, bool always, ImagingProgress progress, void* context,
                                float end)
{
    if (m_analysed && !always)
        return true;
    // A page that sets no radius gets half the shorter side, so a 600 by 400 picture uses 200.
    // RenderCurves repeats this rule, and the two must agree so that rendering asks for the same
    // maps as the analysis.
    const int radius = m_radius > 0 ? m_radius : std::min(source->GetWidth(), source->GetHeight()) / 2;
    // LevelsAt scales its picture fractions by this size, so it must be that of the picture the
    // maps were made from.
    m_analysedWidth = source->GetWidth();
    m_analysedHeight = source->GetHeight();
    m_preview->SetKeepCache(1);
    int ok = 0;
    // An exception from the engine is treated like a failed analysis and does not leave the render
    // call.
    try {
        ok = m_preview->CreateMinMaxDIBs(source, radius, radius, m_colorPriority, m_minMaxMethod, 0, progress, context, 0.0f,
                                         end, nullptr);
    } catch (...) {
        ok = 0;
    }
    if (!ok)
        return false;
    // The automatic proposals work from these histograms, so the model is filled before m_analysed
    // is set and the Automatic button is enabled.
    GetModel().SetData(m_preview->GetWhiteHistogram(), m_preview->GetBlackHistogram());
    m_analysed = true;
    EnableAutomatic();
    return true;
}

// The button exists only once BuildControls has run, while a render can happen on a page without a
// window, hence the test.
void CLightingPageBase::EnableAutomatic()
{
    if (m_automatic)
        m_automatic->setEnabled(true);
}

// Last step of the render on every page here. The caller must already have put its curves into the
// model; this copies them, fills the parameters and runs the engine that belongs to the request.
// The mix becomes the colour boost: the simple page passes 100, the other two 67.
BOOL CLightingPageBase::RenderCurves(const CDIBPtr& source, CDIBPtr& output, const RenderRequest& request, int mix,
                                     int fillLight, int contrast, ImagingProgress progress, void* context)
{
    // The parameters hold plain pointers to these two tables, so the tables must live until
    // ApplyFilter has returned.
    std::array<double, 256> brightening{}, darkening{};
    GetModel().CopyFirstCurveTable(brightening.data());
    GetModel().CopySecondCurveTable(darkening.data());
    const int radius = m_radius > 0 ? m_radius : std::min(source->GetWidth(), source->GetHeight()) / 2;
    CLCEParams params;
    params.BrighteningCurve = brightening.data();
    params.DarkeningCurve = darkening.data();
    params.MaxMapRadius = radius;
    params.MinMapRadius = radius;
    params.ColorBoost = mix;
    params.LogToneCurve = 1;
    params.SineToneCurve = 1;
    params.PerceptualBrightening = 1;
    params.ColorPriority = m_colorPriority;
    params.DarkenFirst = m_darkenFirst;
    params.LocalMinMaxMethod = m_minMaxMethod;
    params.FillLight = std::clamp(fillLight, 0, 100);
    params.Contrast = contrast;
    // The clipping display is a viewing aid, so an output request gets 0 whatever its other flags
    // say.
    params.ShowClipping = request.output ? 0 : ClippingDisplay(request);
    CLocalContrastEnhancement& engine = Engine(request);
    if (!orquil::pages::ApplyFilter(engine, params, source, output, progress, context))
        return FALSE;
    EnableAutomatic();
    return TRUE;
}

// Installs the tool whose reports arrive in OnToolNotify. Without a host there is no view to put a
// tool on, and the page then works from its controls alone.
void CLightingPageBase::OnPageActivate()
{
    if (!GetHost())
        return;
    if (CEditViewTool* tool = GetHost()->SetViewTool(kDragToolKind)) {
        tool->Attach(this);
        // Attach works on the general tool type, but the cursor call needs a CDragTool, so the
        // cross is set only if the host really returned one.
        if (auto* drag = dynamic_cast<CDragTool*>(tool)) {
            const QCursor cross(Qt::CrossCursor);
            drag->SetCursor(&cross);
        }
    }
}

// Drops what was derived from the previous picture. Clearing m_analysed makes LevelsAt refuse
// pointer positions until a new analysis is done, and forgetting the render key stops the next
// preview from being taken for a repeat of the last one.
void CLightingPageBase::OnImageChanged()
{
    // The engines reuse their maps for any picture of the same size while they keep their cache.
    m_preview->ClearCachedMaps();
    m_output->ClearCachedMaps();
    m_analysed = false;
    ForgetRenderKey();
}

void CLightingPageBase::OnPageDeactivate()
{
    CloseColourPicker();
    CTabFilterPage::OnPageDeactivate();
}

// The data pointer is read as a DragEvent only for the report code; other codes may carry
// something else, so the code is tested before the cast.
void CLightingPageBase::OnToolNotify(int code, void* data)
{
    if (code == CDragTool::kReport && data)
        OnDragEvent(*static_cast<const DragEvent*>(data));
}

// Translates a position, given as fractions of the picture, into tones: the local maximum there is
// the level for brightening, the local minimum the level for darkening. On false the two results
// are left unwritten, so callers set them beforehand and test the return value.
bool CLightingPageBase::LevelsAt(double x, double y, int& brightening, int& darkening) const
{
    if (!m_analysed || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // Adding one half before the later truncation rounds to the nearest pixel: with a width of
    // 800, x = 0.25 gives 200.5 and so column 200. At x = 1.0 the result is 800.5, which the range
    // test below refuses.
    const double px = m_analysedWidth * x + 0.5, py = m_analysedHeight * y + 0.5;
    if (px < 0 || py < 0 || px > m_analysedWidth || py > m_analysedHeight)
        return false;
    BYTE maximum = 0, minimum = 0;
    if (!m_preview->GetLocalMinMax(static_cast<int>(px), static_cast<int>(py), &maximum, &minimum))
        return false;
    brightening = maximum;
    darkening = minimum;
    return true;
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

// Stacks the sliders by taking each one's real bottom edge as the start of the next, and returns
// the height used. The button starts enabled only if an analysis has already run; otherwise
// Analyse enables it later.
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

// Limits the values here because presets and proposals of the model can lie outside the slider
// range. Callers ask for the preview themselves.
void CLCESimple2Dlg::SetValues(int shadows, int midtones, int highlights)
{
    m_shadows.SetValue(std::clamp(shadows, -100, 100));
    m_midtones.SetValue(std::clamp(midtones, -100, 100));
    m_highlights.SetValue(std::clamp(highlights, -100, 100));
}

// It does not matter which slider moved: the render reads all three positions again, so a new
// preview is enough.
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

// Asks the model for settings that suit the given tones, starting from the present slider values,
// which are passed in and overwritten. A level of -1 marks the side the gesture does not address.
// Note that darkening comes first here, whereas LevelsAt returns brightening first.
void CLCESimple2Dlg::ProposeForLevels(int darkening, int brightening)
{
    if (!IsAnalysed())
        return;
    double s = GetShadows() / 100.0, m = GetMidtones() / 100.0, h = GetHighlights() / 100.0;
    m_model.GetSimpleSettingsForLevels(darkening, brightening, &s, &m, &h);
    // Rounding is needed because the products are not exact: 0.29 * 100 comes out just below 29,
    // and plain truncation would move the slider to 28 without any change by the user.
    SetValues(RoundAway(s * 100), RoundAway(m * 100), RoundAway(h * 100));
    RefreshPreview();
}

// The left button sets the brightening tone under the pointer, the right button the darkening
// tone, and a double click both at once. With both buttons held two proposals run in turn, the
// second starting from the sliders the first one set.
void CLCESimple2Dlg::OnDragEvent(const DragEvent& event)
{
    int brightening = 0, darkening = 0;
    if (!LevelsAt(event.x, event.y, brightening, darkening))
        return;
    if (event.kind == Dragging || event.kind == ButtonPressed) {
        if (event.keyFlags & MK_LBUTTON)
            ProposeForLevels(-1, brightening);
        if (event.keyFlags & MK_RBUTTON)
            ProposeForLevels(darkening, -1);
    } else if (event.kind == DoubleClicked) {
        ProposeForLevels(darkening, brightening);
    }
}

// Unlike ProposeForLevels this starts from zero, not from the present sliders. If the model has
// nothing to propose, the sliders stay as they are and false is returned.
bool CLCESimple2Dlg::ProposeAutomatic()
{
    double s = 0, m = 0, h = 0;
    if (!m_model.GetAutoSimpleSettings(&s, &m, &h))
        return false;
    SetValues(RoundAway(s * 100), RoundAway(m * 100), RoundAway(h * 100));
    RefreshPreview();
    return true;
}

// A preview analyses the picture only if that has not been done yet, so moving a slider does not
// repeat the work. Output skips the analysis and uses the other engine. The curves are set from
// the sliders on each render, so the model need not be kept up to date in between.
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

// Reads the fractions written by GetXMLParameterString, so 0.3 becomes slider position 30, and an
// absent element counts as 0. Text that cannot be parsed leaves the sliders alone, but a preview
// is still requested.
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
    // Rows follow the order of kSimplePresetIds; columns are shadows, midtones and highlights as
    // fractions, so the first row stands for slider positions 30, 20 and 0.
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
    // The graph is the page's curve model, so it exists without the page's window too.
    m_graph = new CLCEToneEQCurveCtl(this);
    // Stays hidden until BuildControls places it on the page's surface.
    m_graph->hide();
    m_graph->SetPerceptual(1);
    m_graph->SetMaxFactors(3.5, 1.5);
    // If the setting is absent or cannot be read, m_bands keeps the value it was initialised with.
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

// The stored number goes through UsableBandCount because it may have been changed outside the
// program, while the band arrays hold nine entries and the layout divides by the count minus one.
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

// Creates the key when it does not exist yet. If that fails the method returns quietly: the choice
// holds for this page but is not remembered.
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

// Creates the controls from top to bottom and leaves the placing of the band sliders to Layout,
// which also puts the current band values on them. Returns the height the page needs.
int CLCEToneEQDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    CFancySlider* b = orquil::pages::MakeCaptionedSlider(m_masterBrightening, surface, kBrighteningId, y,
                                                         kBrighteningId, 0, 100, 36);
    y = b->geometry().bottom() + 6;
    CFancySlider* d = orquil::pages::MakeCaptionedSlider(m_masterDarkening, surface, kDarkeningId, y, kDarkeningId,
                                                         0, 100, 36);
    y = d->geometry().bottom() + 6;
    // m_captions keeps the plain text and m_shownCaptions what the slider displays now.
    // UpdateCaptions compares against the latter to see whether a slider needs a new label.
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
    // The activated signal comes only from a choice by the user, so Layout can set the current
    // item without ending up in SelectBandCountItem.
    QObject::connect(m_bandBox, &QComboBox::activated, this, [this](int item) { SelectBandCountItem(item); });
    m_automatic = MakePageButton(surface, kAutomaticId, PageString(kAutomaticTextId), 140, y, false);
    m_automatic->setToolTip(QString::fromStdU16String(PageString(kAutomaticTipId)));
    m_automatic->setEnabled(m_analysed);
    y += 32;
    auto* placeholder = new QWidget(surface);
    placeholder->setGeometry(7, y, 256, 140);
    m_graph->CreateFromPlaceholder(placeholder, kCurveId);
    m_graph->SetInteractive(1);
    m_graph->ApplySchemeColors();
    m_graph->SetBrighteningScale(4.0);
    m_graph->SetDarkeningScale(2.8);
    y += 148;

    CFancySlider* contrast =
        orquil::pages::MakeCaptionedSlider(m_contrast, surface, kContrastId, y, kContrastId, -50, 50, 36);
    y = contrast->geometry().bottom() + 6;
    CFancySlider* fill =
        orquil::pages::MakeCaptionedSlider(m_fillLight, surface, kFillLightId, y, kFillLightId, 0, 100, 36);
    y = fill->geometry().bottom() + 8;

    // The bands last, as many rows as there are bands: the brightening bands from the shadows to
    // the highlights, then the darkening bands.
    m_bandsTop = y;
    // Sliders are made for the full nine bands whatever the present count is. A later change of
    // count then only moves, shows or hides them.
    for (int i = 0; i < kMaxBands; ++i) {
        m_brighteningSliders[static_cast<std::size_t>(i)].Create(surface, kFirstBrighteningBandId + i, 7, y, u"", 0,
                                                                 100, kBandStyle);
        // Darkening sliders run from -100 to 0, while m_darkening holds the amounts as 0 to 1. The
        // sign is turned in Layout and turned back in OnPageMessage.
        m_darkeningSliders[static_cast<std::size_t>(i)].Create(surface, kFirstDarkeningBandId + i, 7, y, u"", -100,
                                                               0, kBandStyle);
    }
    // Room is kept for both sets at nine bands, 2 * 9 * 26 + 8 = 476 pixels, so the returned
    // height stays right when the count grows.
    y += 2 * kMaxBands * kBandPitch + 8;
    Layout();
    return y;
}

// Copies the band arrays to the sliders and arranges them for the present count. The arrays are
// the master copy here, so m_updating is raised to keep slider notices from being read back as
// edits. The old guard value is restored instead of zero because callers such as RunAutomatic are
// often still inside their own guarded section.
void CLCEToneEQDlg::Layout()
{
    const int guard = m_updating;
    m_updating = 1;
    if (m_bandBox) {
        const QSignalBlocker quiet(m_bandBox);
        const auto* at = std::find(std::begin(kBandCounts), std::end(kBandCounts), m_bands);
        // A preset may bring a count the box does not offer, such as 4. Index -1 then leaves the
        // box without a selection, and the page still works with four bands.
        m_bandBox->setCurrentIndex(at == std::end(kBandCounts) ? -1 : static_cast<int>(at - std::begin(kBandCounts)));
    }
    const QSize size = CFancySlider::IdealSizeOfStyle(kBandStyle);
    for (int i = 0; i < kMaxBands; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const bool used = i < m_bands;
        m_brighteningSliders[index].SetValue(used ? RoundHalfUp(100 * m_brightening[index]) : 0);
        // The amount is rounded while positive and then negated: 0.125 gives 13 and shows as -13,
        // matching the brightening side.
        m_darkeningSliders[index].SetValue(used ? -RoundHalfUp(100 * m_darkening[index]) : 0);
        for (CFancySlider* slider : {m_brighteningSliders[index].GetSlider(), m_darkeningSliders[index].GetSlider()}) {
            // Without the page's window there are no slider controls to place, and Layout is
            // called in that state too.
            if (!slider)
                continue;
            const bool darkening = slider == m_darkeningSliders[index].GetSlider();
            // Darkening rows follow directly after the used brightening rows. With five bands,
            // darkening band 2 is row 7 and sits 26 * 7 + 8 = 190 pixels below m_bandsTop, the 8
            // being the gap between the two sets.
            const int row = darkening ? m_bands + i : i;
            slider->setGeometry(7, m_bandsTop + kBandPitch * row + (darkening ? 8 : 0), size.width(), size.height());
            slider->setVisible(used);
        }
    }
    m_updating = guard;
}

// Item 2 and any unexpected item number give five bands. A new count clears the bands and their
// snapshots, because each band stands for another tone once the count differs. Choosing the
// present count again keeps the edits and merely stores the setting.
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

// Turns the master slider into band values through the model and marks the curve as automatic. If
// the model declines, the bands stay as they were. The guard covers Layout, whose slider movements
// would otherwise come back as hand edits and clear the automatic flag.
void CLCEToneEQDlg::DeriveBrightening()
{
    const int guard = m_updating;
    m_updating = 1;
    // The slider is squared to get the compression, which gives finer control near zero: position
    // 50 means 0.25 and position 10 means 0.01. RunAutomatic and HandleRecord take the square root
    // for the way back.
    const double s = m_masterBrightening.GetValue() / 100.0;
    if (GetModel().SetAutoBrighteningEQ(s * s, 0.005, 1.0, m_bands, m_brightening.data())) {
        for (int i = 0; i < m_bands; ++i)
            m_brightening[static_cast<std::size_t>(i)] = std::clamp(m_brightening[static_cast<std::size_t>(i)], 0.0, 1.0);
        Layout();
    }
    m_autoBrightening = 1;
    m_updating = guard;
    RefreshPreview();
}

// Same path as DeriveBrightening for the other curve, with 0.02 in place of 0.005. The amounts
// stay positive in m_darkening; only the sliders show them as negative.
void CLCEToneEQDlg::DeriveDarkening()
{
    const int guard = m_updating;
    m_updating = 1;
    const double s = m_masterDarkening.GetValue() / 100.0;
    if (GetModel().SetAutoDarkeningEQ(s * s, 0.02, 1.0, m_bands, m_darkening.data())) {
        for (int i = 0; i < m_bands; ++i)
            m_darkening[static_cast<std::size_t>(i)] = std::clamp(m_darkening[static_cast<std::size_t>(i)], 0.0, 1.0);
        Layout();
    }
    m_autoDarkening = 1;
    m_updating = guard;
    RefreshPreview();
}

// Sets both master sliders from the model's statistics and then derives the bands from those
// sliders. The outer guard stays up across both derivations because each one restores the value it
// found. The last preview request comes after the guard is restored, with both curves in place.
void CLCEToneEQDlg::RunAutomatic()
{
    const int guard = m_updating;
    m_updating = 1;
    const double a = std::max(GetModel().GetAutomaticBrighteningCompression(0.005), 0.0);
    // The darkening proposal is halved before use. For 0.16 it becomes 0.08, whose root puts the
    // slider at 28; DeriveDarkening then works with 0.28 squared, 0.0784. The lower limit of 0
    // keeps the square roots defined.
    const double c = std::max(0.5 * GetModel().GetAutomaticDarkeningCompression(0.02), 0.0);
    m_masterBrightening.SetValue(std::clamp(RoundHalfUp(100 * std::sqrt(a)), 0, 100));
    m_masterDarkening.SetValue(std::clamp(RoundHalfUp(100 * std::sqrt(c)), 0, 100));
    DeriveBrightening();
    DeriveDarkening();
    Layout();
    m_updating = guard;
    RefreshPreview();
}

// Moves only the master sliders. The bands do not follow until DeriveBrightening or
// DeriveDarkening is called.
void CLCEToneEQDlg::SetMasters(int brightening, int darkening)
{
    m_masterBrightening.SetValue(std::clamp(brightening, 0, 100));
    m_masterDarkening.SetValue(std::clamp(darkening, 0, 100));
}

// Moves a band from code along the same path as a user's edit: wParam is 0 and lParam names the
// control, so OnPageMessage reads the slider and updates the flags. Bands beyond the present count
// are ignored.
void CLCEToneEQDlg::MoveBandSlider(bool darkening, int band, int position)
{
    if (band < 0 || band >= m_bands)
        return;
    auto& sliders = darkening ? m_darkeningSliders : m_brighteningSliders;
    sliders[static_cast<std::size_t>(band)].SetValue(position);
    OnPageMessage(kPageSliderChanged, 0, static_cast<LPARAM>(darkening ? kFirstDarkeningBandId + band
                                                                       : kFirstBrighteningBandId + band));
}

// Applies one edit, whether it comes from the graph or from a gesture on the picture. Kinds 0 and
// 2 open and close a drag, 1 is a drag movement, 3 a wheel step and 4 a return to the automatic
// curve at a tone. A curve of 0 means brightening, anything else darkening.
void CLCEToneEQDlg::HandleRecord(const ToneEQEditRecord& record)
{
    const bool darkening = record.curve != 0;
    auto& current = darkening ? m_darkening : m_brightening;
    auto& snapshot = darkening ? m_darkeningSnapshot : m_brighteningSnapshot;
    switch (record.kind) {
    case 0:
    case 2:
        // Drag movements are measured from these snapshots, not from the last result, so dragging
        // out and back returns the bands to their starting values.
        m_brighteningSnapshot = m_brightening;
        m_darkeningSnapshot = m_darkening;
        return;
    // Asks the model which compression suits the clicked tone, places the master slider at its
    // square root and derives all bands again, so hand edits on that curve are replaced.
    case 4: {
        const int guard = m_updating;
        m_updating = 1;
        const int level = std::clamp(static_cast<int>(record.level), 0, 255);
        const double x = darkening ? GetModel().GetAutoDarkeningAtLevel(m_bands, level)
                                   : GetModel().GetAutoBrighteningAtLevel(m_bands, level);
        const int position = std::clamp(RoundHalfUp(100 * std::sqrt(std::max(x, 0.0))), 0, 100);
        (darkening ? m_masterDarkening : m_masterBrightening).SetValue(position);
        if (darkening)
            DeriveDarkening();
        else
            DeriveBrightening();
        m_updating = guard;
        RefreshPreview();
        return;
    }
    case 1:
    case 3: {
        const int guard = m_updating;
        m_updating = 1;
        // A wheel step has no opening record, so it takes its own snapshot and starts from the
        // present bands.
        if (record.kind == 3) {
            m_brighteningSnapshot = m_brightening;
            m_darkeningSnapshot = m_darkening;
        }
        // Holds one weight for each of the 256 tones. It is not initialised here, so every way
        // through the test below must fill it completely.
        std::array<double, 256> profile;
        // With A held every band moves alike; otherwise the bands near the tone move most.
        if (GetKeyState('A') & 0x8000)
            profile.fill(1.0);
        else
            BuildGaussianBump(std::clamp(static_cast<int>(record.level), 0, 255), 0, 1, 30, profile.data());
        for (int i = 0; i < m_bands; ++i) {
            const auto index = static_cast<std::size_t>(i);
            // Spreads the bands evenly over the tones: five bands sit at 0, 64, 128, 191 and 255.
            // The division relies on m_bands being at least 2.
            const int at = RoundHalfUp(i * 255.0 / (m_bands - 1));
            // The delta counts in percent. With a weight of 0.5 a delta of 20 takes a band from
            // 0.30 to 0.40, and results are kept between 0 and 1.
            const double value =
                std::clamp(snapshot[index] + record.delta * profile[static_cast<std::size_t>(at)] / 100.0, 0.0, 1.0);
            current[index] = value;
            if (record.kind == 3)
                snapshot[index] = value;
        }
        Layout();
        (darkening ? m_autoDarkening : m_autoBrightening) = 0;
        m_updating = guard;
        RefreshPreview();
        return;
    }
    default: return;
    }
}

// Translates gestures on the picture into the records HandleRecord takes. The right button or
// Shift selects the darkening curve. A drag keeps editing the tone under the press point even when
// the pointer has moved to other tones; wheel and hover use the tone under the pointer.
void CLCEToneEQDlg::OnDragEvent(const DragEvent& event)
{
    const bool darkening = (event.keyFlags & (MK_RBUTTON | MK_SHIFT)) != 0;
    int atB = 0, atD = 0, nowB = 0, nowD = 0;
    const bool anchor = LevelsAt(event.pressX, event.pressY, atB, atD);
    const bool current = LevelsAt(event.x, event.y, nowB, nowD);
    switch (event.kind) {
    case DragStarted: HandleRecord({0, 0, 0, 0}); break;
    case Dragging:
        if (!anchor)
            break;
        if (m_graph)
            m_graph->SetHoverLevels(atB, atD);
        if (event.keyFlags & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT)) {
            // Screen y grows downwards, so moving up gives a positive delta: from y 200 to 170 is
            // 30. Brightening then rises by up to 30 percent, while for darkening the sign is
            // turned and the amount falls.
            const int delta = event.pressPoint.y - event.point.y;
            HandleRecord({1, darkening ? 1 : 0, darkening ? atD : atB, darkening ? -delta : delta});
        }
        break;
    case DragReleased: HandleRecord({2, 0, 0, 0}); break;
    case MovedWithoutDrag:
        if (m_graph) {
            if (current)
                m_graph->SetHoverLevels(nowB, nowD);
            else
                m_graph->ClearHover();
        }
        // Bands may have been changed by sliders or the graph since the last drag, so the
        // snapshots are brought up to date while no drag is running.
        m_brighteningSnapshot = m_brightening;
        m_darkeningSnapshot = m_darkening;
        break;
    case WheelTurned:
        if (current) {
            const bool shift = (event.keyFlags & MK_SHIFT) != 0;
            // Only the direction of the wheel counts: each report moves the bands by at most one
            // percent, however large its delta is.
            const int forward = event.wheelDelta > 0 ? 1 : -1;
            HandleRecord({3, shift ? 1 : 0, shift ? nowD : nowB, shift ? -forward : forward});
        }
        break;
    case DoubleClicked:
        if (anchor)
            HandleRecord({4, darkening ? 1 : 0, darkening ? atD : atB, 0});
        break;
    default: break;
    }
}

// Receives records from the graph and notices from the sliders. Master sliders derive the bands,
// band sliders write them directly, and the remaining sliders only need a new preview because the
// render reads them itself.
bool CLCEToneEQDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kLightCurveEdited) {
        // The graph's plain notice carries no record: the records are what edit the bands.
        if (lParam)
            HandleRecord(*reinterpret_cast<const ToneEQEditRecord*>(lParam));
        return true;
    }
    if (message == kLightCurveResetBrightening || message == kLightCurveResetDarkening) {
        HandleRecord({4, message == kLightCurveResetDarkening ? 1 : 0, static_cast<std::int32_t>(wParam), 0});
        return true;
    }
    if (message != kPageSliderChanged)
        return CTabFilterPage::OnPageMessage(message, wParam, lParam);
    // While code is moving sliders their notices are swallowed here. Otherwise the bands would be
    // read back from whole slider positions and the curve marked as edited by hand.
    if (m_updating)
        return true;
    // The slider's window names it; a call from code names the control id instead.
    int id = static_cast<int>(lParam);
    const void* window = reinterpret_cast<const void*>(wParam);
    if (window) {
        // Clearing the id first means that a window matching none of the sliders tested, such as
        // contrast or fill light, falls through to the plain preview request.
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
    // One range test covers both sets and depends on the brightening ids lying below the darkening
    // ids.
    if (id >= kFirstBrighteningBandId && id < kFirstDarkeningBandId + kMaxBands) {
        // All used bands are read again, not only the one that moved. A derived value such as
        // 0.123 therefore becomes 0.12 as soon as any band slider is touched.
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

// The page counts as changed if any control differs from its neutral position. Bands are rounded
// as they are for the stored text, so a derived amount of 0.004 counts as nothing.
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

// The band count is a lasting setting and is kept. Layout runs after the arrays are cleared, since
// it copies them to the sliders.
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

// Adds the by-hand note to a master slider whose curve no longer follows it. It runs on every
// render, so the text is compared first and an unchanged label costs no redraw. The stored caption
// is updated even without a window, which is what GetMasterCaption reports.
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
                // The position is read before the relabelling and set again afterwards, so a
                // change of caption cannot move the slider.
                const int value = sliders[i]->GetValue();
                slider->SetLabelAndRange(wanted, kFancySliderKeepDefault, kFancySliderKeepDefault,
                                         kFancySliderKeepDefault, 0);
                sliders[i]->SetValue(value);
                slider->update();
            }
        }
    }
}

// A preview goes through Analyse each time, then sets both curves, then renders. The curves go
// into the model even for output, because RenderCurves copies them from there.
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
        // The preview maps may be reused only if scale, section and bit depth equal those of the
        // last finished preview; otherwise the cache is switched off and the maps are built again.
        m_preview->SetKeepCache(IsSameRenderKey(numerator, denominator, rect, source->GetBitCount()) ? 1 : 0);
        // The analysis reports progress only up to 0.9, which leaves the last tenth for the
        // rendering after it.
        if (!Analyse(source, true, progress, context, 0.9f))
            return FALSE;
    }
    GetModel().SetBrighteningEQ(m_bands, m_brightening.data());
    GetModel().SetDarkeningEQ(m_bands, m_darkening.data());
    if (!RenderCurves(source, output, request, 67, m_fillLight.GetValue(), m_contrast.GetValue(), progress, context))
        return FALSE;
    // The key is stored only after the whole preview succeeded, so a cancelled or failed render is
    // not taken as a basis for reuse.
    if (!request.output)
        RememberRenderKey(numerator, denominator, rect, source->GetBitCount());
    return TRUE;
}

// Bands are numbered from 1 and stored as whole percentages, both sides positive. Fewer bands
// simply write fewer elements, and NumToneBands tells the reader how many to expect.
void CLCEToneEQDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"LCE");
    parser.WriteInt(u"NumToneBands", m_bands);
    for (int i = 0; i < m_bands; ++i) {
        parser.WriteInt(Numbered(u"BrightenBand", i + 1), RoundHalfUp(100 * m_brightening[static_cast<std::size_t>(i)]));
        parser.WriteInt(Numbered(u"DarkenBand", i + 1), RoundHalfUp(100 * m_darkening[static_cast<std::size_t>(i)]));
    }
    // SetXMLParameterString looks for exactly this spelling, so the two names must stay identical
    // for the flag to be read back.
    parser.WriteInt(u"AutoBrigthening", m_autoBrightening);
    parser.WriteInt(u"AutoDarkening", m_autoDarkening);
    parser.WriteInt(u"Brightening", m_masterBrightening.GetValue());
    parser.WriteInt(u"Darkening", m_masterDarkening.GetValue());
    parser.WriteInt(u"Contrast", m_contrast.GetValue());
    parser.WriteInt(u"FillLight", m_fillLight.GetValue());
    parser.WriteInt(u"Warning", GetViewOption());
    parser.Write(text);
}

// Restores the bands first and then, for a curve marked automatic, derives it again from its
// master slider, so that the preset adapts to the present picture. If the model cannot derive, the
// stored bands remain in use. Text that cannot be parsed changes nothing, though a preview is
// requested.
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
        // The snapshots must match the restored bands, since a following drag adds its movement to
        // them.
        m_brighteningSnapshot = m_brightening;
        m_darkeningSnapshot = m_darkening;
        const int autoBrightening = ReadIntOr(parser, u"AutoBrigthening", 0) != 0 ? 1 : 0;
        const int autoDarkening = ReadIntOr(parser, u"AutoDarkening", 0) != 0 ? 1 : 0;
        m_contrast.SetValue(std::clamp(ReadIntOr(parser, u"Contrast", 0), -50, 50));
        m_fillLight.SetValue(std::clamp(ReadIntOr(parser, u"FillLight", 0), 0, 100));
        m_autoBrightening = autoBrightening;
        m_autoDarkening = autoDarkening;
        const int guard = m_updating;
        // Both derivations call Layout, so the guard keeps their slider movements from being
        // treated as edits by hand.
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

// ---- light curves ---------------------------------------------------------------------------

CLCELightCurveDlg::CLCELightCurveDlg(QWidget* parent) : CLightingPageBase(kTemplateId, parent)
{
    // Amplitude 100 means a factor of 1. These positions are set before any window exists, and
    // BuildControls carries them over to the real controls.
    m_brighteningAmplitude.SetValue(100);
    m_darkeningAmplitude.SetValue(100);
    m_scale.SetValue(10);
    // The graph is the page's curve model, so it exists without the page's window too.
    m_curve = new CLCELightCurveCtl(this);
    m_curve->hide();
    m_curve->SetPerceptual(1);
    m_curve->SetMaxFactors(3.5, 1.5);
}

CLCELightCurveDlg::~CLCELightCurveDlg() = default;

// Gives the slider position for a compression as its square root in percent, so 0.25 is shown at
// 50. Negative input counts as 0. The upper end is not limited here; callers that may exceed 100
// clamp the result.
int CLCELightCurveDlg::CompressionPosition(double compression)
{
    return RoundHalfUp(100 * std::sqrt(std::max(compression, 0.0)));
}

// Up to 100 the position is a plain percentage; above it the factor rises four times as fast.
// Position 50 gives 0.5, 100 gives 1, 150 gives 3 and 200 gives 5, without a jump at 100.
double CLCELightCurveDlg::BrighteningAmplitude(int position)
{
    const double s = position / 100.0;
    return position <= 100 ? s : (s - 1) * 4 + 1;
}

// Above 100 this follows a cube, so it leaves 1 slowly and climbs steeply at the end: 150 gives
// 0.125 * 5 + 1 = 1.625 and 200 gives 6.
double CLCELightCurveDlg::DarkeningAmplitude(int position)
{
    const double s = position / 100.0;
    return position <= 100 ? s : (s - 1) * (s - 1) * (s - 1) * 5 + 1;
}

// Inverse of BrighteningAmplitude: a factor of 3 returns to (3 - 1) / 4 + 1 = 1.5, position 150.
// The limits are the slider's own range, so factors above 5 all show as 200. A change to either
// formula needs the matching change in the other.
int CLCELightCurveDlg::BrighteningAmplitudePosition(double f)
{
    return std::clamp(f > 1 ? RoundHalfUp(100 * ((f - 1) / 4 + 1)) : RoundHalfUp(100 * f), 1, 200);
}

// Inverse of DarkeningAmplitude, with the cube root undoing the cube: 1.625 gives cbrt(0.125) + 1
// = 1.5, position 150.
int CLCELightCurveDlg::DarkeningAmplitudePosition(double g)
{
    return std::clamp(g > 1 ? RoundHalfUp(100 * (std::cbrt((g - 1) / 5) + 1)) : RoundHalfUp(100 * g), 1, 200);
}

// Scales the radius with the square of the setting. For a 1000 by 600 picture, scale 10 gives e =
// 100 and the full half side of 300, scale 5 gives e = 60 and 108, scale 1 gives e = 28 and 24.
// MulDiv rounds and forms the product in 64 bits, and the lower limit keeps tiny pictures at a
// radius of 1.
int CLCELightCurveDlg::AnalysisRadius(int scale, int width, int height)
{
    const int e = 8 * std::clamp(scale, 1, 10) + 20;
    return std::max(1, MulDiv(e * e, std::min(width, height) / 2, 10000));
}

BOOL CLCELightCurveDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    AttachPage(info, host, 0x20103, 4101);
    orquil::pages::CopyTitle(info, PageString(kLightCurvesInfoTitleId));
    return TRUE;
}

std::u16string CLCELightCurveDlg::GetPageTitle() const
{
    return PageString(kLightCurvesTitleId);
}

// Ties control ids to sliders in one place; OnPageMessage, MoveSlider and the gestures all go
// through it. Unknown ids give a null pointer.
CSafeFancySlider* CLCELightCurveDlg::SliderOf(int id)
{
    switch (id) {
    case kBrighteningCompressionId: return &m_brighteningCompression;
    case kDarkeningCompressionId: return &m_darkeningCompression;
    case kBrighteningAmplitudeId: return &m_brighteningAmplitude;
    case kDarkeningAmplitudeId: return &m_darkeningAmplitude;
    case kScaleId: return &m_scale;
    case kContrastId: return &m_contrast;
    case kFillLightId: return &m_fillLight;
    default: return nullptr;
    }
}

// The const_cast only serves to share SliderOf, which hands out a changeable pointer; nothing is
// modified here.
int CLCELightCurveDlg::GetSliderValue(int id) const
{
    const CSafeFancySlider* slider = const_cast<CLCELightCurveDlg*>(this)->SliderOf(id);
    return slider ? slider->GetValue() : 0;
}

// Sets a position and then sends the same notice a user's movement would, with wParam 0 and the
// control named by its id, so that the curves follow.
void CLCELightCurveDlg::MoveSlider(int id, int value)
{
    if (CSafeFancySlider* slider = SliderOf(id)) {
        slider->SetValue(value);
        OnPageMessage(kPageSliderChanged, 0, id);
    }
}

int CLCELightCurveDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    struct Row {
        CSafeFancySlider* slider;
        int id, caption, minimum, maximum, style;
    };
    const Row top[] = {
        {&m_brighteningCompression, kBrighteningCompressionId, kCompressionCaptionIds[0], 0, 100, 36},
        {&m_brighteningAmplitude, kBrighteningAmplitudeId, kAmplitudeCaptionIds[0], 1, 200, 36},
        {&m_darkeningCompression, kDarkeningCompressionId, kCompressionCaptionIds[1], 0, 100, 36},
        {&m_darkeningAmplitude, kDarkeningAmplitudeId, kAmplitudeCaptionIds[1], 1, 200, 36},
    };
    for (const Row& row : top) {
        // The position may have been set before the control existed, by the constructor or a
        // preset, so it is saved across the creation and put back.
        const int value = row.slider->GetValue();
        CFancySlider* control = orquil::pages::MakeCaptionedSlider(*row.slider, surface, row.id, y, row.caption,
                                                                   row.minimum, row.maximum, row.style);
        row.slider->SetValue(value);
        // Page Up/Down steps a tenth of the compression range, whatever the range of the amplitude.
        if (CBitmapSlider* inner = control->GetBitmapSlider())
            inner->SetPageSize(10);
        y = control->geometry().bottom() + 4;
    }
    m_captions[0] = m_shownCaptions[0] = PageString(kCompressionCaptionIds[0]);
    m_captions[1] = m_shownCaptions[1] = PageString(kCompressionCaptionIds[1]);

    auto* placeholder = new QWidget(surface);
    placeholder->setGeometry(7, y + 4, 256, 160);
    m_curve->CreateFromPlaceholder(placeholder, kCurveId);
    m_curve->SetInteractive(1);
    m_curve->ApplySchemeColors();
    y += 172;

    const Row bottom[] = {
        {&m_scale, kScaleId, kScaleCaptionId, 1, 10, 36},
        {&m_contrast, kContrastId, kContrastId, -50, 50, 36},
        {&m_fillLight, kFillLightId, kFillLightId, 0, 100, 36},
    };
    for (const Row& row : bottom) {
        const int value = row.slider->GetValue();
        CFancySlider* control = orquil::pages::MakeCaptionedSlider(*row.slider, surface, row.id, y, row.caption,
                                                                   row.minimum, row.maximum, row.style);
        row.slider->SetValue(value);
        // The scale has only ten positions: Page Up/Down moves it by one, not by none.
        if (row.slider == &m_scale)
            if (CBitmapSlider* inner = control->GetBitmapSlider())
                inner->SetPageSize(1);
        y = control->geometry().bottom() + 4;
    }
    m_automatic = MakePageButton(surface, kAutomaticId, PageString(kAutomaticTextId), 7, y + 2, false);
    m_automatic->setToolTip(QString::fromStdU16String(PageString(kAutomaticTipId)));
    // Until the first render has analysed the picture nothing automatic can work.
    m_automatic->setEnabled(false);
    // The curve and scale sliders wait for the first successful render as well, because what they
    // do depends on the picture's statistics. Contrast and fill light do not need the analysis and
    // stay usable.
    for (CSafeFancySlider* slider : {&m_brighteningCompression, &m_darkeningCompression, &m_brighteningAmplitude,
                                     &m_darkeningAmplitude, &m_scale})
        if (slider->GetSlider())
            slider->GetSlider()->setEnabled(false);
    // Makes the coming preview analyse the picture and post kFirstAnalysisDone. It must be set
    // before the request in the next line.
    m_firstRenderPending = 1;
    RefreshPreview();
    return y + 34;
}

// Called after each successful render and harmless when repeated. The tests cover a page rendered
// without its window.
void CLCELightCurveDlg::EnableControls()
{
    EnableAutomatic();
    for (CSafeFancySlider* slider : {&m_brighteningCompression, &m_darkeningCompression, &m_brighteningAmplitude,
                                     &m_darkeningAmplitude, &m_scale})
        if (slider->GetSlider())
            slider->GetSlider()->setEnabled(true);
}

// Puts a fresh automatic curve into the model from the compression and amplitude sliders,
// replacing any curve drawn by hand. The null pointer says that no band values are wanted, since
// this page has no band sliders.
void CLCELightCurveDlg::RebuildBrightening()
{
    GetModel().SetAutoBrighteningEQ(Compression(m_brighteningCompression.GetValue()), 0.005,
                                    BrighteningAmplitude(m_brighteningAmplitude.GetValue()), 5, nullptr);
}

void CLCELightCurveDlg::RebuildDarkening()
{
    GetModel().SetAutoDarkeningEQ(Compression(m_darkeningCompression.GetValue()), 0.02,
                                  DarkeningAmplitude(m_darkeningAmplitude.GetValue()), 5, nullptr);
}

// Keeps curves and amplitude sliders in agreement, in one of two directions. With Ctrl held the
// sliders stay put and both curves are compressed to fit them. Without it the curves stand and the
// sliders move to show the headroom the model reports.
void CLCELightCurveDlg::FollowAmplitudes(bool control)
{
    CLCELightCurve& model = GetModel();
    if (control) {
        model.CompressBrighteningCurve(1, 1, 0.005, BrighteningAmplitude(m_brighteningAmplitude.GetValue()));
        model.CompressDarkeningCurve(1, 1, 0.02, DarkeningAmplitude(m_darkeningAmplitude.GetValue()));
        return;
    }
    const double f = model.GetBrighteningHeadroom(0.005);
    const double g = model.GetDarkeningHeadroom(0.02);
    // Without the picture's statistics there is no clip scale to show.
    if (f > 0 && std::isfinite(f))
        m_brighteningAmplitude.SetValue(BrighteningAmplitudePosition(f));
    if (g > 0 && std::isfinite(g))
        m_darkeningAmplitude.SetValue(DarkeningAmplitudePosition(g));
}

// Central point for changes to this page's curves; gestures and code also send their messages
// here. The automatic flags decide how a curve reacts: an automatic one is rebuilt from its
// sliders, one drawn by hand is only compressed. Scale, contrast and fill light need nothing but a
// preview, as the render reads them.
bool CLCELightCurveDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (message == kPageSliderChanged) {
        int id = static_cast<int>(lParam);
        if (const void* window = reinterpret_cast<const void*>(wParam)) {
            id = 0;
            for (int candidate : {kBrighteningCompressionId, kDarkeningCompressionId, kBrighteningAmplitudeId,
                                  kDarkeningAmplitudeId, kScaleId, kContrastId, kFillLightId})
                if (SliderOf(candidate)->IsSlider(window))
                    id = candidate;
        }
        CLCELightCurve& model = GetModel();
        if (id == kBrighteningCompressionId) {
            RebuildBrightening();
            m_autoBrightening = 1;
        } else if (id == kBrighteningAmplitudeId) {
            // Rebuilding would throw away a hand-made curve, so in that case the amplitude is
            // applied to the existing curve.
            if (m_autoBrightening)
                RebuildBrightening();
            else
                model.CompressBrighteningCurve(1, 1, 0.005, BrighteningAmplitude(m_brighteningAmplitude.GetValue()));
        } else if (id == kDarkeningCompressionId) {
            RebuildDarkening();
            m_autoDarkening = 1;
        } else if (id == kDarkeningAmplitudeId) {
            if (m_autoDarkening)
                RebuildDarkening();
            else
                model.CompressDarkeningCurve(1, 1, 0.02, DarkeningAmplitude(m_darkeningAmplitude.GetValue()));
        }
        RefreshPreview();
        return true;
    }
    if (message == kLightCurveEdited) {
        RefreshPreview();
        FollowAmplitudes(control);
        // For this notice a non-zero wParam names the darkening curve. The edited curve no longer
        // follows its compression slider, which UpdateCaptions then shows.
        if (wParam)
            m_autoDarkening = 0;
        else
            m_autoBrightening = 0;
        return true;
    }
    if (message == kLightCurveResetBrightening || message == kLightCurveResetDarkening) {
        const bool darkening = message == kLightCurveResetDarkening;
        const int level = std::clamp(static_cast<int>(wParam), 0, 255);
        CLCELightCurve& model = GetModel();
        // With Ctrl held a bump is added at the tone, so the curve counts as hand-made and the
        // amplitude sliders follow it. Without Ctrl the compression that suits the tone is looked
        // up, shown on the slider and used for a fresh automatic curve.
        if (control) {
            if (darkening)
                model.AddDarkeningBump(level, 0.02);
            else
                model.AddBrighteningBump(level, 0.005);
            FollowAmplitudes(false);
            (darkening ? m_autoDarkening : m_autoBrightening) = 0;
        } else {
            const double c = darkening
                                 ? model.FindDarkeningOffset(level, 0.02, DarkeningAmplitude(m_darkeningAmplitude.GetValue()))
                                 : model.FindBrighteningOffset(level, 0.005,
                                                               BrighteningAmplitude(m_brighteningAmplitude.GetValue()));
            // Before the first analysis there is no compression to find: nothing changes.
            if (c < 0)
                return true;
            (darkening ? m_darkeningCompression : m_brighteningCompression).SetValue(CompressionPosition(c));
            if (darkening)
                RebuildDarkening();
            else
                RebuildBrightening();
            (darkening ? m_autoDarkening : m_autoBrightening) = 1;
        }
        RefreshPreview();
        return true;
    }
    // Posted by the first preview render. Only now does the model have the statistics to build
    // automatic curves from, so both are built and shown by a second preview.
    if (message == kFirstAnalysisDone) {
        RebuildBrightening();
        RebuildDarkening();
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

// Dragging and the wheel edit the curve at the tone in the picture, or move the whole compression
// slider while A is held. The right button or Shift selects darkening for drags and double clicks;
// the wheel looks at Shift alone.
void CLCELightCurveDlg::OnDragEvent(const DragEvent& event)
{
    const bool darkening = (event.keyFlags & (MK_RBUTTON | MK_SHIFT)) != 0;
    const bool holdA = (GetKeyState('A') & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    int atB = 0, atD = 0, nowB = 0, nowD = 0;
    const bool anchor = LevelsAt(event.pressX, event.pressY, atB, atD);
    const bool current = LevelsAt(event.x, event.y, nowB, nowD);
    CLCELightCurveCtl& graph = *m_curve;
    switch (event.kind) {
    case DragStarted: graph.SnapshotCurves(); break;
    case Dragging:
        if (!anchor)
            break;
        graph.SetHoverLevels(atB, atD);
        if (!holdA) {
            // The distance is taken from the press point and multiplied by 20, so 30 pixels up
            // passes 600. It is a total for the drag, measured against the curves saved when the
            // drag began.
            graph.EditAt(darkening ? 1 : 0, darkening ? atD : atB, (event.pressPoint.y - event.point.y) * 20);
            FollowAmplitudes(control);
            RefreshPreview();
            (darkening ? m_autoDarkening : m_autoBrightening) = 0;
        } else {
            // Moving the compression slider rebuilds the curve, so the old snapshot no longer
            // applies. A new one is taken afterwards, from which an ordinary drag can go on if A
            // is released.
            graph.ClearSnapshot();
            const int id = darkening ? kDarkeningCompressionId : kBrighteningCompressionId;
            // Here the step is the distance since the last event, because the slider itself keeps
            // the running total. Moving up raises brightening, moving down raises darkening.
            const int step = darkening ? event.point.y - m_lastPoint.y : m_lastPoint.y - event.point.y;
            SliderOf(id)->SetValue(std::clamp(SliderOf(id)->GetValue() + step, 0, 100));
            OnPageMessage(kPageSliderChanged, 0, id);
            graph.SnapshotCurves();
        }
        break;
    case DragReleased: graph.ClearSnapshot(); break;
    case MovedWithoutDrag:
        if (current)
            graph.SetHoverLevels(nowB, nowD);
        else
            graph.ClearHover();
        break;
    case WheelTurned:
        if (current) {
            const bool shift = (event.keyFlags & MK_SHIFT) != 0;
            if (holdA) {
                const int id = shift ? kDarkeningCompressionId : kBrighteningCompressionId;
                SliderOf(id)->SetValue(std::clamp(SliderOf(id)->GetValue() + (event.wheelDelta > 0 ? 1 : -1), 0, 100));
                OnPageMessage(kPageSliderChanged, 0, id);
            } else {
                graph.EditAt(shift ? 1 : 0, shift ? nowD : nowB, event.wheelDelta);
                (shift ? m_autoDarkening : m_autoBrightening) = 0;
                FollowAmplitudes(control);
                RefreshPreview();
            }
        }
        break;
    case DoubleClicked:
        if (anchor) {
            // Uses the same messages as a reset from the graph, so the handling of Ctrl applies
            // here too.
            if (darkening)
                OnPageMessage(kLightCurveResetDarkening, static_cast<WPARAM>(atD), 0);
            else
                OnPageMessage(kLightCurveResetBrightening, static_cast<WPARAM>(atB), 0);
        }
        break;
    default: break;
    }
    // Updated after every event, even one that changed nothing, so that the next step with A held
    // covers only the latest movement.
    m_lastPoint = event.point;
}

bool CLCELightCurveDlg::OnCommand(int id, int code)
{
    if (id == kAutomaticId) {
        RunAutomatic();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

// Brightens automatically and leaves darkening at zero compression, with both amplitudes back at a
// factor of 1. The model receives the exact compression while the slider shows its rounded
// position. Nine bands are used here, against five in RebuildBrightening, so moving the slider
// afterwards builds a somewhat different curve.
void CLCELightCurveDlg::RunAutomatic()
{
    CLCELightCurve& model = GetModel();
    m_brighteningAmplitude.SetValue(100);
    m_darkeningAmplitude.SetValue(100);
    const double c = std::max(model.GetAutomaticBrighteningCompression(0.005), 0.0);
    m_brighteningCompression.SetValue(CompressionPosition(c));
    model.SetAutoBrighteningEQ(c, 0.005, 1, 9, nullptr);
    m_autoBrightening = 1;
    m_darkeningCompression.SetValue(0);
    model.SetAutoDarkeningEQ(0, 0.02, 1, 9, nullptr);
    m_autoDarkening = 1;
    RefreshPreview();
}

// For a hand-made curve the by-hand text replaces the whole caption and the number is hidden,
// because the compression position no longer describes the curve. Both return once the curve is
// automatic again.
void CLCELightCurveDlg::UpdateCaptions()
{
    const int automatic[2] = {m_autoBrightening, m_autoDarkening};
    CSafeFancySlider* sliders[2] = {&m_brighteningCompression, &m_darkeningCompression};
    for (int i = 0; i < 2; ++i) {
        const std::u16string base = m_captions[i].empty() ? PageString(kCompressionCaptionIds[i]) : m_captions[i];
        const std::u16string wanted = automatic[i] ? base : PageString(kByHandId);
        if (wanted == m_shownCaptions[i])
            continue;
        m_shownCaptions[i] = wanted;
        if (CFancySlider* slider = sliders[i]->GetSlider()) {
            const int value = sliders[i]->GetValue();
            slider->SetLabelAndRange(wanted, kFancySliderKeepDefault, kFancySliderKeepDefault, kFancySliderKeepDefault,
                                     0);
            if (CBitmapSlider* inner = slider->GetBitmapSlider())
                inner->SetShowValue(automatic[i] ? TRUE : FALSE);
            sliders[i]->SetValue(value);
            slider->update();
        }
    }
}

// Analyses only on the first preview or after a change of scale, since other sliders do not alter
// the maps. The radius and tuning values must be set before Analyse and RenderCurves, which read
// them from the members.
BOOL CLCELightCurveDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                            int denominator, ImagingProgress progress, void* context,
                                            RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    UpdateCaptions();
    m_radius = AnalysisRadius(m_scale.GetValue(), source->GetWidth(), source->GetHeight());
    const bool scaleChanged = m_scale.GetValue() != m_analysedScale;
    m_minMaxMethod = orquil::lce::ReadTuningInt(u"LCE", u"LocalMinMaxMethod", 2, 0, 3);
    m_colorPriority = orquil::lce::ReadTuningInt(u"LCE", u"ColorPriority", 1, 0, 2);
    m_darkenFirst = orquil::lce::ReadTuningInt(u"LCE", u"DarkenFirst", 1, 0, 1);
    if (request.output) {
        m_output->SetKeepCache(1);
    } else {
        m_preview->SetKeepCache(1);
        if (m_firstRenderPending || scaleChanged) {
            if (!Analyse(source, true, progress, context, 1.0f))
                return FALSE;
            // Stored only after the analysis succeeded, so a cancelled one is tried again on the
            // next preview.
            m_analysedScale = m_scale.GetValue();
            if (m_firstRenderPending) {
                // Cleared before the message is posted, so that the preview it triggers does not
                // post another one.
                m_firstRenderPending = 0;
                // Both curves become automatic once this render is shown.
                if (const HWND surface = orquil::widgets::HandleFromWidget(GetSurface()))
                    PostMessageW(surface, kFirstAnalysisDone, 0, 0);
            } else {
                // A new scale brings new histograms, so both curves are fitted again: automatic
                // ones are rebuilt, hand-made ones keep their drawing and are compressed to the
                // present amplitude.
                CLCELightCurve& model = GetModel();
                if (m_autoBrightening)
                    RebuildBrightening();
                else
                    model.CompressBrighteningCurve(1, 1, 0.005, BrighteningAmplitude(m_brighteningAmplitude.GetValue()));
                if (m_autoDarkening)
                    RebuildDarkening();
                else
                    model.CompressDarkeningCurve(1, 1, 0.02, DarkeningAmplitude(m_darkeningAmplitude.GetValue()));
            }
        }
        RememberRenderKey(numerator, denominator, rect, source->GetBitCount());
    }
    if (!RenderCurves(source, output, request, 67, m_fillLight.GetValue(), m_contrast.GetValue(), progress, context))
        return FALSE;
    // Reached only after a successful render, so the controls stay disabled for as long as the
    // first analysis keeps failing.
    EnableControls();
    return TRUE;
}

// Stores the compressions as amounts, not as slider positions, and the automatic flags inverted as
// custom flags. Both curves are written in full even when automatic, so the text also holds the
// gains that were in use.
void CLCELightCurveDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Light Curves");
    parser.WriteInt(u"Warning", GetViewOption());
    parser.WriteInt(u"Scale", m_scale.GetValue());
    parser.WriteInt(u"Contrast", m_contrast.GetValue());
    parser.WriteInt(u"FillLight", m_fillLight.GetValue());
    parser.WriteInt(u"BrighteningCompression", RoundHalfUp(100 * Compression(m_brighteningCompression.GetValue())));
    parser.WriteInt(u"DarkeningCompression", RoundHalfUp(100 * Compression(m_darkeningCompression.GetValue())));
    parser.WriteInt(u"BrighteningAmplitude", m_brighteningAmplitude.GetValue());
    parser.WriteInt(u"DarkeningAmplitude", m_darkeningAmplitude.GetValue());
    parser.WriteInt(u"CustomBrighteningCurve", 1 - m_autoBrightening);
    parser.WriteInt(u"CustomDarkeningCurve", 1 - m_autoDarkening);
    std::array<double, 256> curve{};
    GetModel().CopyFirstCurveTable(curve.data());
    parser.WriteFloatArray(u"BrighteningCurve", curve.data(), curve.size());
    // The table is reused for the second curve, which works because the first has already been
    // written out.
    GetModel().CopySecondCurveTable(curve.data());
    parser.WriteFloatArray(u"DarkeningCurve", curve.data(), curve.size());
    parser.Write(text);
}

// Reads everything into locals, loads both stored curves into the model, then sets the sliders,
// and finally rebuilds the curves marked automatic. That order lets hand-made curves survive while
// automatic ones are fitted to the present picture.
void CLCELightCurveDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(entry.text)) {
        RefreshPreview();
        return;
    }
    using orquil::pages::ReadIntOr;
    const int scale = std::clamp(ReadIntOr(parser, u"Scale", 10), 1, 10);
    const int contrast = std::clamp(ReadIntOr(parser, u"Contrast", 0), -50, 50);
    const int fill = std::clamp(ReadIntOr(parser, u"FillLight", 0), 0, 100);
    // Not limited to 0 and above like the values around it, because -1 carries a meaning of its
    // own further down.
    const int brighteningCompression = ReadIntOr(parser, u"BrighteningCompression", 0);
    const int darkeningCompression = ReadIntOr(parser, u"DarkeningCompression", 0);
    const int brighteningAmplitude = std::clamp(ReadIntOr(parser, u"BrighteningAmplitude", 100), 1, 200);
    const int darkeningAmplitude = std::clamp(ReadIntOr(parser, u"DarkeningAmplitude", 100), 1, 200);
    m_autoBrightening = ReadIntOr(parser, u"CustomBrighteningCurve", 0) != 0 ? 0 : 1;
    m_autoDarkening = ReadIntOr(parser, u"CustomDarkeningCurve", 0) != 0 ? 0 : 1;
    // At most 256 gains are read; the rest of the table stays 1, and a gain is never below 1.
    auto readCurve = [&](std::u16string_view id) {
        std::array<double, 256> curve;
        curve.fill(1.0);
        std::vector<double> values;
        if (parser.ReadFloatVector(id, values, std::numeric_limits<std::int32_t>::max()))
            for (std::size_t i = 0; i < std::min<std::size_t>(values.size(), 256); ++i)
                curve[i] = std::isfinite(values[i]) ? std::clamp(values[i], 1.0, 1e6) : 1.0;
        return curve;
    };
    const std::array<double, 256> brightening = readCurve(u"BrighteningCurve");
    const std::array<double, 256> darkening = readCurve(u"DarkeningCurve");
    CLCELightCurve& model = GetModel();
    model.SetBrighteningCurve(brightening.data());
    model.SetDarkeningCurve(darkening.data());
    m_scale.SetValue(scale);
    m_analysedScale = scale;
    m_contrast.SetValue(contrast);
    m_fillLight.SetValue(fill);
    // A compression of -1 asks for the automatic one; it has no slider position of its own.
    m_brighteningCompression.SetValue(
        brighteningCompression < 0 ? 0 : std::clamp(CompressionPosition(brighteningCompression / 100.0), 0, 100));
    m_darkeningCompression.SetValue(
        darkeningCompression < 0 ? 0 : std::clamp(CompressionPosition(darkeningCompression / 100.0), 0, 100));
    // Moves both amplitude sliders to the headroom of the loaded curves. For an automatic curve
    // the stored amplitude replaces that position just below.
    FollowAmplitudes(false);
    if (m_autoBrightening) {
        m_brighteningAmplitude.SetValue(brighteningAmplitude);
        // Only exactly -1 asks for the model's proposal. A stored 25 has already become position
        // 50 above, and any other negative number has become position 0.
        const double c = brighteningCompression == -1 ? std::max(model.GetAutomaticBrighteningCompression(0.005), 0.0)
                                                       : Compression(m_brighteningCompression.GetValue());
        // Matters for the -1 case, where the slider was left at 0 and now has to show the
        // compression the model chose.
        m_brighteningCompression.SetValue(std::clamp(CompressionPosition(c), 0, 100));
        model.SetAutoBrighteningEQ(c, 0.005, BrighteningAmplitude(brighteningAmplitude), 5, nullptr);
    }
    if (m_autoDarkening) {
        m_darkeningAmplitude.SetValue(darkeningAmplitude);
        const double c = darkeningCompression == -1 ? std::max(model.GetAutomaticDarkeningCompression(0.02), 0.0)
                                                    : Compression(m_darkeningCompression.GetValue());
        m_darkeningCompression.SetValue(std::clamp(CompressionPosition(c), 0, 100));
        model.SetAutoDarkeningEQ(c, 0.02, DarkeningAmplitude(darkeningAmplitude), 5, nullptr);
    }
    RefreshPreview();
}

// Offers a single neutral preset. It holds no curves, contrast or fill light;
// SetXMLParameterString fills those in as gains of 1 and zeros.
BOOL CLCELightCurveDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Light Curves");
    parser.WriteInt(u"Warning", 0);
    parser.WriteInt(u"Scale", 10);
    parser.WriteInt(u"BrighteningCompression", 0);
    parser.WriteInt(u"DarkeningCompression", 0);
    parser.WriteInt(u"BrighteningAmplitude", 100);
    parser.WriteInt(u"DarkeningAmplitude", 100);
    parser.WriteInt(u"CustomBrighteningCurve", 0);
    parser.WriteInt(u"CustomDarkeningCurve", 0);
    orquil::pages::HandPreset(list, kLightCurvesPresetId, parser);
    return TRUE;
}

// The sliders must be set before the two rebuild calls, which take compression and amplitude from
// them.
void CLCELightCurveDlg::ResetToDefaults()
{
    m_brighteningAmplitude.SetValue(100);
    m_darkeningAmplitude.SetValue(100);
    m_brighteningCompression.SetValue(0);
    m_darkeningCompression.SetValue(0);
    m_contrast.SetValue(0);
    m_fillLight.SetValue(0);
    m_scale.SetValue(10);
    GetModel().ResetBrighteningCurve();
    GetModel().ResetDarkeningCurve();
    RebuildBrightening();
    RebuildDarkening();
    RefreshPreview();
}

// ---- sheet ----------------------------------------------------------------------------------

CLCEDlg::CLCEDlg(int pixelFormat, int pageChoice) : CTabFilterSheet(u"LCE", pixelFormat)
{
    (void)pageChoice; // the lighting sheet always holds all its pages
    // The pages are created without a parent and handed to m_owned, which holds them for the
    // sheet, while the plain pointers serve for comparison and direct access.
    m_simple = new CLCESimple2Dlg();
    m_owned.emplace_back(m_simple);
    m_toneEQ = new CLCEToneEQDlg();
    m_owned.emplace_back(m_toneEQ);
    m_lightCurves = new CLCELightCurveDlg();
    m_owned.emplace_back(m_lightCurves);
    AddPage(m_simple);
    // A page whose feature is off is still created and owned but is not part of the sheet, so a
    // valid m_toneEQ pointer does not mean the page can be shown.
    if (IsFeatureEnabled(69))
        AddPage(m_toneEQ);
    if (IsFeatureEnabled(70))
        AddPage(m_lightCurves);
}

std::u16string CLCEDlg::GetSheetTitle() const
{
    return PageString(kLightingSheetTitleId);
}

// The simple page and the tone equaliser both store their settings under the command LCE, so the
// name alone cannot tell them apart. Only the tone equaliser writes NumToneBands; its presence
// decides, and its value does not matter.
bool IsToneEQText(const std::u16string& text)
{
    if (CTabFilterSheet::CommandNameOf(text) != u"LCE")
        return false;
    CEITCCXMLParser parser;
    std::int32_t bands = 0;
    return parser.Parse(text) && parser.ReadInt(u"NumToneBands", bands);
}

// Looks the page up in the sheet because its index depends on which pages were added. The result
// is -1 both for texts of another kind and when the tone equaliser is not in the sheet.
int CLCEDlg::PageForText(const std::u16string& text) const
{
    if (!IsToneEQText(text))
        return -1;
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i) == m_toneEQ)
            return i;
    return -1;
}
