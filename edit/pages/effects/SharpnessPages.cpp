/*
 * Turns slider, button and preset values into sharpening, unsharp mask and blur renders, with one
 * page class for each. A change made by the user is stored in the controls and followed by
 * RefreshPreview; RenderFilteredImage then reads the controls afresh and scales pixel-based values
 * by numerator over denominator. Presets take the same route as XML text that is read back into
 * the controls within their ranges. The unsharp and blur pages also listen to a point tool and
 * keep an engine between renders, whose cache is kept only while the render key stays the same and
 * is dropped on a new picture.
 */
#include "edit/pages/effects/SharpnessPages.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/PageSupport.h"
#include "edit/pages/effects/DetailPreviewBox.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ToneOperations.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/filters/blur/CRadialBlur.h"
#include "imaging/filters/blur/CSpread.h"
#include "imaging/filters/blur/CZoomBlur.h"
#include "imaging/filters/effects/ApertureBitmaps.h"
#include "imaging/filters/effects/CLensBlur.h"
#include "imaging/filters/effects/CSmartBlur.h"
#include "imaging/filters/effects/ScanLineEffects.h"
#include "platform/gdi/CDC.h"
#include "ui/buttons/CZELGroupBox.h"
#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CFancySlider.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

using orquil::pages::PageString;

namespace {

constexpr int kSharpStyle = 36;

// Gives the fallback both when the value is missing and when it cannot be read, whatever the
// parser left in the variable.
int ReadSharpInt(CEITCCXMLParser& parser, std::u16string_view id, int fallback)
{
    std::int32_t value = fallback;
    if (!parser.ReadInt(id, value))
        return fallback;
    return value;
}

// The C++ remainder keeps the sign of the left side, so negative results are moved up by a full
// turn: -90 gives 270, -360 gives 0 and 450 gives 90.
int NormaliseBlurAngle(int degrees)
{
    const int a = degrees % 360;
    return a < 0 ? a + 360 : a;
}

// 27597 holds another text in the bundle: the smart type shows 26987.
constexpr int kTypeTitles[7] = {26607, 26644, 26643, 26645, 26646, 26987, 27687};
// Fills the combo box in order, so an item's index is the blur type; a new entry must keep this
// order in step with every table and switch indexed by type.
constexpr int kTypeNames[7] = {26980, 26981, 26982, 26983, 26984, 28964, 28963};
// ResetToDefaults holds the same numbers once more in the remembered order, so a change here has
// to be made there too.
constexpr int kBlurDefaults[7] = {10, 30, 10, 300, 150, 20, 20}; // by type index

} // namespace

namespace orquil::effects {

// Scales the strength to the size being rendered: 50 at 1:4 is 12.5, plus 0.5, cut to 13. A zero
// denominator counts as 1.
int SimpleSharpenAmount(int strength, int numerator, int denominator)
{
    const double d = denominator ? denominator : 1;
    return static_cast<int>(strength * static_cast<double>(numerator) / d + 0.5);
}

// Turns the control values into what the filters take, with the scaling for a reduced preview done
// in this one place. Only types 0 and 1 measure strength in pixels and are scaled; angles and
// shares of the picture mean the same at any size. A type outside 0 to 6 returns the record as
// constructed, and fields that a type does not use keep their initial values.
BlurRecord MakeBlurRecord(const BlurControls& c, int numerator, int denominator, int quality)
{
    BlurRecord r;
    if (c.type < 0 || c.type > 6)
        return r;
    r.type = c.type;
    const double scale = static_cast<double>(numerator) / (denominator ? denominator : 1);
    // Rounds to the nearest pixel but not below 1, so a weak blur does not vanish from a small
    // preview: 30 at 1:4 gives 8, and 1 at 1:4 would round to 0 but stays 1.
    auto pixels = [&](int value) { return std::max(1, static_cast<int>(value * scale + 0.5)); };
    switch (c.type) {
    case 0: r.strength = pixels(c.strength); break;
    case 1:
        // The length is in pixels too: a reduced preview with the full length would blur more.
        r.strength = pixels(c.strength);
        r.angle = NormaliseBlurAngle(c.angle);
        break;
    case 2:
        r.strength = c.strength; // an arc in degrees
        r.centerX = c.horizontal;
        r.centerY = c.vertical;
        r.direction = c.spinClockwise;
        break;
    case 3: r.strength = c.strength; break; // shares of the diagonal
    case 4:
        r.strength = c.strength; // a share of the diagonal
        r.centerX = c.horizontal;
        r.centerY = c.vertical;
        r.direction = c.zoomIn;
        break;
    case 5:
        r.strength = c.strength; // a share of the diagonal
        r.threshold = c.threshold;
        break;
    case 6:
        // The slider's 1 to 100 becomes a fraction, 20 giving 0.2. The quality passed by the
        // caller reaches the record only for this type.
        r.strength = c.strength / 100.0;
        r.bokehType = c.bokehType;
        r.bokehBrightness = c.bokehBrightness;
        r.bokehFrequency = c.bokehFrequency;
        r.quality = quality;
        break;
    }
    return r;
}

} // namespace orquil::effects

// ---- simple sharpen and soften ----

CSharpnessSimpleDlg::CSharpnessSimpleDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

BOOL CSharpnessSimpleDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x107;
    info.kind = 7;
    orquil::pages::CopyTitle(info, PageString(26626));
    return TRUE;
}

std::u16string CSharpnessSimpleDlg::GetPageTitle() const
{
    return GetPageTitle(0);
}

// Variant 0 is the fixed title of the page. Any other variant names the operation by the sign of
// the strength: below zero it shares the blur page's title, otherwise the unsharp page's.
std::u16string CSharpnessSimpleDlg::GetPageTitle(int variant) const
{
    if (variant == 0)
        return PageString(26626);
    return PageString(GetStrength() < 0 ? 26639 : 26640);
}

// Returns the lower edge of the last control plus a margin, so the caller learns the height used.
int CSharpnessSimpleDlg::BuildControls(QWidget* surface)
{
    CFancySlider* slider =
        orquil::pages::MakeCaptionedSlider(m_strength, surface, kStrengthId, 4, 26746, -100, 100, 35);
    auto* reset = new QPushButton(QString::fromStdU16String(PageString(28904)), surface);
    reset->setProperty("controlId", kResetId);
    reset->move(7, slider->geometry().bottom() + 8);
    reset->adjustSize();
    return reset->geometry().bottom() + 6;
}

bool CSharpnessSimpleDlg::OnCommand(int id, int code)
{
    if (id == kResetId) {
        ResetAfterApply();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CSharpnessSimpleDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

// One slider covers two operations: a negative strength softens by the positive amount, zero and
// above sharpen. The cap of 100 matters when the scale is above 1, as a strength of 80 at 2:1
// gives 160.
BOOL CSharpnessSimpleDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int numerator,
                                              int denominator, ImagingProgress progress, void* context,
                                              RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    const int s = GetStrength();
    const int a = orquil::effects::SimpleSharpenAmount(s, numerator, denominator);
    output = s < 0 ? SoftenDIB(source, std::min(-a, 100), progress, context)
                   : SharpenDIB(source, std::min(a, 100), progress, context);
    return output.IsValid() ? TRUE : FALSE;
}

// Text that does not parse leaves the strength as it was; parsed text without the value sets it to
// 0. The preview is refreshed in both cases.
void CSharpnessSimpleDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text))
        SetStrength(ReadSharpInt(parser, u"Strength", 0));
    RefreshPreview();
}

void CSharpnessSimpleDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"SharpSimple");
    parser.WriteInt(u"Strength", GetStrength());
    parser.Write(text);
}

BOOL CSharpnessSimpleDlg::StoreParameters(IDefaultConfigListSet& list)
{
    // The first preset sharpens and the second softens, as the sign of the strength decides in
    // RenderFilteredImage.
    for (const auto& [nameId, strength] : {std::pair{26682, 80}, std::pair{26683, -80}}) {
        CEITCCXMLParser parser;
        parser.CreateCommand(u"SharpSimple");
        parser.WriteInt(u"Strength", strength);
        orquil::pages::HandPreset(list, nameId, parser);
    }
    return TRUE;
}

void CSharpnessSimpleDlg::ResetAfterApply()
{
    m_strength.SetValue(0);
    RefreshPreview();
}

// ---- unsharp mask ----

CSharpnessUnsharpMaskDlg::CSharpnessUnsharpMaskDlg(QWidget* parent)
    : CTabFilterPage(kTemplateId, parent), m_engine(std::make_unique<CUnsharpMask>())
{
    // The starting values, which ResetToDefaults repeats; keep the two calls alike.
    SetValues(30, 2, 0, 50, 1);
}

CSharpnessUnsharpMaskDlg::~CSharpnessUnsharpMaskDlg()
{
    // The box and its engine go before the controls they sit among.
    m_detailBox.reset();
}

// Holds the values to the same ranges that BuildControls gives the sliders, so presets cannot push
// them outside. It does not refresh anything: callers set all five values first and then render
// once. Mind the order, where the mask amount comes before detail and the threshold is last.
void CSharpnessUnsharpMaskDlg::SetValues(int amount, int radius, int maskAmount, int detail, int threshold)
{
    m_amount.SetValue(std::clamp(amount, 1, 100));
    m_radius.SetValue(std::clamp(radius, 1, 20));
    m_maskAmount.SetValue(std::clamp(maskAmount, 0, 100));
    m_detail.SetValue(std::clamp(detail, 0, 100));
    m_threshold.SetValue(std::clamp(threshold, 1, 50));
}

BOOL CSharpnessUnsharpMaskDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x107;
    info.kind = 7;
    orquil::pages::CopyTitle(info, PageString(26630));
    return TRUE;
}

std::u16string CSharpnessUnsharpMaskDlg::GetPageTitle() const
{
    return PageString(26640);
}

std::u16string CSharpnessUnsharpMaskDlg::GetPageDescription() const
{
    return PageString(26975);
}

int CSharpnessUnsharpMaskDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    // The mask amount has to stay last in this table: its control is created, hidden and its
    // height taken back from y, so the sample box moves up into its place.
    for (auto [slider, id, caption, lo, hi] :
         {std::tuple{&m_amount, 26363, 26723, 1, 100}, std::tuple{&m_radius, 26364, 26724, 1, 20},
          std::tuple{&m_threshold, 26365, 26725, 1, 50}, std::tuple{&m_detail, 26367, 26988, 0, 100},
          std::tuple{&m_maskAmount, 26366, 26989, 0, 100}}) {
        CFancySlider* control =
            orquil::pages::MakeCaptionedSlider(*slider, surface, id, y, caption, lo, hi, kSharpStyle);
        y += control->height() + 8;
        // The edge mask is behind a switch that is off: its slider stays hidden.
        if (slider == &m_maskAmount) {
            control->SetAltNotify(1);
            control->hide();
            y -= control->height() + 8;
        }
    }
    // The detail sample: a square box at full resolution, framed by the group box.
    auto* group = new CZELGroupBox(surface);
    group->Create(PageString(26096), RECT{7, y, 7 + 232, y + 232}, surface, kDetailGroupId);
    m_detailBox = std::make_unique<CDetailPreviewBox>();
    // The box gets an engine of its own, so rendering the sample does not disturb the cache that
    // m_engine keeps for the preview.
    m_detailBox->Init(surface, group, std::make_unique<CUnsharpMask>());
    m_detailBox->SetDisplayColorSource(
        [this] { return GetHost() ? GetHost()->GetDisplayColorManager() : ColorManagerPtr(); });
    y += 232 + 6 + 40 + 8; // the hint sits below the frame
    return y;
}

// A host without page tools leaves the page usable, only without a picker. The page is attached
// before PickCentre, since the pick made there can reach OnToolNotify only once the page is
// observing.
void CSharpnessUnsharpMaskDlg::OnPageActivate()
{
    IPageToolHost* tools = PageToolHostOf(GetHost());
    if (!tools)
        return;
    if (CEditViewTool* tool = tools->SetPageTool(2)) {
        tool->Attach(this);
        // The box starts with the middle of the view.
        if (auto* points = dynamic_cast<CPointSelectTool*>(tool))
            points->PickCentre();
    }
}

// Takes a pair of doubles, fractions of the picture's width and height, and moves the detail
// sample there. The vertical fraction counts from the bottom while rows count from the top, hence
// 1 - v: in a 4000 by 3000 picture, (0.25, 0.75) becomes column 1000, row 750.
void CSharpnessUnsharpMaskDlg::OnToolNotify(int code, void* data)
{
    if (code != CPointSelectTool::kPicked || !data || !m_detailBox || !GetHost())
        return;
    const auto* point = static_cast<const double*>(data);
    // std::clamp lets a NaN through, and converting that to an integer is undefined, so it has to
    // be turned away before the arithmetic.
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]))
        return;
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    if (!image.IsValid())
        return;
    const double u = std::clamp(point[0], 0.0, 1.0), v = std::clamp(point[1], 0.0, 1.0);
    const POINT at{static_cast<LONG>(image->GetWidth() * u), static_cast<LONG>(image->GetHeight() * (1 - v))};
    m_detailBox->SetSamplePoint(image, at);
    RenderDetailSample();
}

// Uses the same parameters as the real render, so the sample shows the current settings. The
// amount is the slider value times 3, 30 giving 90.
void CSharpnessUnsharpMaskDlg::RenderDetailSample()
{
    if (!m_detailBox)
        return;
    // Full resolution: the radius is not scaled.
    CUnsharpMaskParams params;
    params.Amount = GetAmount() * 3;
    params.Radius = static_cast<float>(GetRadius());
    params.Threshold = GetThreshold();
    params.Detail = GetDetail();
    params.MaskAmount = GetMaskAmount();
    params.ShowMask = 0;
    m_detailBox->Render(params);
}

bool CSharpnessUnsharpMaskDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged || message == WM_USER + 52) {
        // Alt on the mask slider would show the edge mask: the scaled preview must render anew.
        if (GetHost())
            GetHost()->SetPreviewOption(m_maskAmount.IsAltPreviewActive() ? 0 : 1);
        RefreshPreview();
        RenderDetailSample();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CSharpnessUnsharpMaskDlg::OnPageDeactivate()
{
    // The page may be left while the Alt preview is active, so the option goes back to 1 before
    // the base class finishes.
    if (GetHost())
        GetHost()->SetPreviewOption(1);
    CTabFilterPage::OnPageDeactivate();
}

// The text stores the amount at three times the slider value, so it is divided on the way in: 120
// becomes 40, and 275 becomes 91. Missing values mostly read as 0, which SetValues lifts to the
// lowest allowed; detail falls back to its default of 50.
void CSharpnessUnsharpMaskDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        const int amount = ReadSharpInt(parser, u"Amount", 0);
        const int radius = ReadSharpInt(parser, u"Radius", 0);
        const int mask = ReadSharpInt(parser, u"MaskAmount", 0);
        const int detail = ReadSharpInt(parser, u"Detail", 50);
        const int threshold = ReadSharpInt(parser, u"Threshold", 0);
        SetValues(amount / 3, radius, mask, detail, threshold);
    }
    RefreshPreview();
    RenderDetailSample();
}

// Writes the amount times 3 to match what the reader divides. ShowMask is written as 0 whatever
// the Alt preview is doing, so a temporary view does not enter a preset.
void CSharpnessUnsharpMaskDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Unsharp");
    parser.WriteInt(u"Amount", GetAmount() * 3);
    parser.WriteInt(u"Radius", GetRadius());
    parser.WriteInt(u"MaskAmount", GetMaskAmount());
    parser.WriteInt(u"Detail", GetDetail());
    parser.WriteInt(u"Threshold", GetThreshold());
    parser.WriteInt(u"ShowMask", 0);
    parser.Write(text);
}

BOOL CSharpnessUnsharpMaskDlg::StoreParameters(IDefaultConfigListSet& list)
{
    struct Preset {
        int name, amount, radius, mask, detail, threshold;
    };
    // These amounts are on the stored scale, three times the slider's, so 275 still lands within
    // its range of 1 to 100.
    for (const Preset& p : {Preset{26680, 275, 20, 0, 50, 1}, Preset{26681, 120, 3, 0, 50, 20}}) {
        CEITCCXMLParser parser;
        parser.CreateCommand(u"Unsharp");
        parser.WriteInt(u"Amount", p.amount);
        parser.WriteInt(u"Radius", p.radius);
        parser.WriteInt(u"MaskAmount", p.mask);
        parser.WriteInt(u"Detail", p.detail);
        parser.WriteInt(u"Threshold", p.threshold);
        parser.WriteInt(u"ShowMask", 0);
        orquil::pages::HandPreset(list, p.name, parser);
    }
    return TRUE;
}

void CSharpnessUnsharpMaskDlg::ResetToDefaults()
{
    SetValues(30, 2, 0, 50, 1);
    RefreshPreview();
    RenderDetailSample();
}

void CSharpnessUnsharpMaskDlg::OnImageChanged()
{
    // A new picture can have the same size, scale and format as the last, which gives the same
    // render key. The cache must therefore be dropped here and not left to the key test.
    m_engine->SetKeepCache(0);
    // A new picture: sample the middle of the view again.
    if (IPageToolHost* tools = PageToolHostOf(GetHost()))
        if (auto* points = dynamic_cast<CPointSelectTool*>(tools->GetPageTool())) {
            // Only the page's own tool: another page's picks are not this page's to move.
            const auto& observers = points->GetObservers();
            if (std::find(observers.begin(), observers.end(), static_cast<IObserver*>(this)) != observers.end())
                points->PickCentre();
        }
}

BOOL CSharpnessUnsharpMaskDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect,
                                                   int numerator, int denominator, ImagingProgress progress,
                                                   void* context, RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    const int format = source->GetPixelFormat();
    // The cache may stay only when scale, rectangle and pixel format match the last successful
    // render; changed slider values alone do not discard it.
    m_engine->SetKeepCache(IsSameRenderKey(numerator, denominator, rect, format) ? 1 : 0);
    CUnsharpMaskParams params;
    params.Amount = GetAmount() * 3;
    // The radius is in pixels, so it shrinks with a reduced preview; a zero denominator counts as
    // 1.
    params.Radius = static_cast<float>(GetRadius() * static_cast<double>(numerator) / (denominator ? denominator : 1) +
                                       0.5);
    params.Threshold = GetThreshold();
    params.Detail = GetDetail();
    params.ShowMask = 0;
    params.MaskAmount = GetMaskAmount();
    // These fields tell the engine which part of the full picture the source shows, so a mask
    // taken from the whole picture can be matched to the crop.
    params.MaskCropFlag = request.partialView;
    params.MaskSourceSize = request.fullSize;
    params.MaskTargetSize = request.sourceSize;
    params.MaskCropRect = request.visible;
    // When a partial view is rendered at the picture's own size, the source itself serves as the
    // mask source. In other cases the working image is fetched, and without a host the mask source
    // stays empty.
    if (request.partialView && request.fullSize.cx == request.sourceSize.cx &&
        request.fullSize.cy == request.sourceSize.cy) {
        params.MaskSource = source;
    } else if (GetHost()) {
        GetHost()->GetWorkingImage(&params.MaskSource);
    }
    if (!orquil::pages::ApplyFilter(*m_engine, params, source, output, progress, context))
        return FALSE;
    // Reached only after a successful filter run, so a render that failed is not recorded as the
    // one to match.
    RememberRenderKey(numerator, denominator, rect, format);
    return TRUE;
}

// ---- blur ----

CSharpnessBlurDlg::CSharpnessBlurDlg(QWidget* parent)
    : CTabFilterPage(kTemplateId, parent), m_linear(std::make_unique<CLinearBlur>())
{
    m_strength.SetValue(10);
    m_horizontal.SetValue(500);
    m_vertical.SetValue(500);
    m_bokehFrequency.SetValue(30);
    m_bokehBrightness.SetValue(30);
    m_threshold.SetValue(30);
}

CSharpnessBlurDlg::~CSharpnessBlurDlg() = default;

// The limits differ because the units do: pixels for types 0 and 1, degrees for 2, shares of the
// diagonal for 3, 4 and 5. Only type 5 allows 0. No type at all, -1, gets the range of type 0.
std::pair<int, int> CSharpnessBlurDlg::StrengthRange(int type)
{
    switch (type) {
    case 0: return {1, 250};
    case 1:
    case 2:
    case 6: return {1, 100};
    case 3:
    case 4: return {1, 1000};
    case 5: return {0, 100};
    default: return {1, 250};
    }
}

// Converts a combo index to a position in m_remembered, whose order differs: type 1 is kept at 2
// and type 3 at 1. Returns -1 for an unknown type, so callers test it unless they already know the
// type is valid.
int CSharpnessBlurDlg::RememberedIndex(int type) const
{
    // Remembered in the order Gaussian, spread, linear, radial, zoom, smart, lens.
    static constexpr int kIndex[7] = {0, 2, 3, 1, 4, 5, 6};
    return type >= 0 && type < 7 ? kIndex[type] : -1;
}

BOOL CSharpnessBlurDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x4107;
    info.kind = 7;
    orquil::pages::CopyTitle(info, PageString(26639));
    return TRUE;
}

std::u16string CSharpnessBlurDlg::GetPageTitle() const
{
    return GetPageTitle(0);
}

// Variant 0 gives the fixed page title, any other the title of the chosen blur. With no type
// chosen that is empty, and GetOperationTitle then falls back to the page title.
std::u16string CSharpnessBlurDlg::GetPageTitle(int variant) const
{
    if (variant == 0)
        return PageString(26639);
    return m_type >= 0 && m_type < 7 ? PageString(kTypeTitles[m_type]) : std::u16string();
}

std::u16string CSharpnessBlurDlg::GetOperationTitle() const
{
    const std::u16string type = GetPageTitle(1);
    return type.empty() ? GetPageTitle() : type;
}

std::u16string CSharpnessBlurDlg::GetPageDescription() const
{
    return PageString(26757);
}

// Copies the controls into a plain record, so MakeBlurRecord can work without widgets. The angle
// comes straight from the angle control, and MakeBlurRecord brings it into 0 to 359.
orquil::effects::BlurControls CSharpnessBlurDlg::GetControls() const
{
    orquil::effects::BlurControls c;
    c.type = m_type;
    c.strength = GetStrength();
    c.horizontal = GetHorizontal();
    c.vertical = GetVertical();
    c.angle = m_angle.GetAngle(true);
    c.spinClockwise = m_spinClockwise;
    c.zoomIn = m_zoomIn;
    c.threshold = GetThreshold();
    c.bokehType = m_bokehType;
    c.bokehBrightness = m_bokehBrightness.GetValue();
    c.bokehFrequency = m_bokehFrequency.GetValue();
    return c;
}

// Sets the strength within the range of the current type and notes it as that type's own, so it
// returns when the user switches away and back.
void CSharpnessBlurDlg::MoveStrength(int value)
{
    const auto [lo, hi] = StrengthRange(m_type);
    m_strength.SetValue(std::clamp(value, lo, hi));
    if (const int index = RememberedIndex(m_type); index >= 0)
        m_remembered[index] = GetStrength();
    RefreshPreview();
}

void CSharpnessBlurDlg::SetAngle(int degrees)
{
    m_angle.SetAngle(NormaliseBlurAngle(degrees), true, true);
}

// Changes the blur type and everything that depends on it: the strength range, the visible
// controls, the picker and the host's capabilities. The old type's strength needs no saving here,
// because OnPageMessage and MoveStrength note it as it changes. An unknown index becomes -1, which
// hides the type's controls and leaves the strength alone.
void CSharpnessBlurDlg::SelectType(int type)
{
    m_type = type >= 0 && type < 7 ? type : -1;
    if (m_combo) {
        // Without the block, setting the index could come back as a combo command and enter
        // SelectType again.
        const QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(m_type);
    }
    if (m_type >= 0) {
        const auto [lo, hi] = StrengthRange(m_type);
        const int value = std::clamp(m_remembered[RememberedIndex(m_type)], lo, hi);
        // Range and value are set together: a remembered spread of 300 would not fit the old
        // limits when coming from the lens blur, which ends at 100.
        if (CFancySlider* slider = m_strength.GetSlider())
            slider->SetRangeAndValue(static_cast<float>(lo), static_cast<float>(hi), static_cast<float>(value));
        m_strength.SetValue(value);
    }
    ShowTypeControls();
    if (IPageToolHost* tools = PageToolHostOf(GetHost())) {
        // Only the radial and zoom blurs have a centre to pick. For the other types the tool is
        // removed, so a click on the picture no longer picks a point for this page.
        if (m_type == 2 || m_type == 4) {
            if (CEditViewTool* tool = tools->SetPageTool(2)) {
                tool->Attach(this);
                // The centre is picked with the cross over the picture.
                tool->SetEnabled(1);
            }
        } else {
            tools->RemovePageTool();
        }
    }
    if (GetHost()) {
        const std::uint32_t caps[2] = {0x4107, m_type == 6 ? 135u : (m_type == 2 || m_type == 4) ? 5u : 7u};
        GetHost()->SetSheetCapabilities(caps, 0, 0);
    }
    RefreshPreview();
}

// Shows the controls of the current type, hides the rest and sets the checks from the members. It
// tests each control first, since it can run before BuildControls has made them. It does not
// render; callers refresh when a value has changed.
void CSharpnessBlurDlg::ShowTypeControls()
{
    const bool centre = m_type == 2 || m_type == 4;
    for (CSafeFancySlider* slider : {&m_horizontal, &m_vertical})
        if (slider->GetSlider())
            slider->GetSlider()->setVisible(centre);
    if (m_threshold.GetSlider())
        m_threshold.GetSlider()->setVisible(m_type == 5);
    for (CSafeFancySlider* slider : {&m_bokehFrequency, &m_bokehBrightness})
        if (slider->GetSlider())
            slider->GetSlider()->setVisible(m_type == 6);
    m_angle.Show(m_type == 1);
    for (int i = 0; i < 4; ++i)
        if (m_radios[i])
            m_radios[i]->setVisible((i < 2 && m_type == 2) || (i >= 2 && m_type == 4));
    for (auto& button : m_bokehButtons)
        if (button) {
            button->setVisible(m_type == 6);
            // The distance from the start of the array is the button's shape index. A checkable
            // button toggles on a click, so clicking the chosen shape again would clear it without
            // this line.
            button->setChecked(&button - m_bokehButtons.data() == m_bokehType);
        }
    // The four radio buttons are made together, so testing the first one is enough.
    if (m_radios[0]) {
        m_radios[0]->setChecked(m_spinClockwise != 0);
        m_radios[1]->setChecked(m_spinClockwise == 0);
        m_radios[2]->setChecked(m_zoomIn != 0);
        m_radios[3]->setChecked(m_zoomIn == 0);
    }
}

// Controls of different types share the space below the strength slider, starting at centreTop.
// They overlap on purpose, and the ShowTypeControls call at the end leaves only those of the
// current type visible.
int CSharpnessBlurDlg::BuildControls(QWidget* surface)
{
    auto* combo = new QComboBox(surface);
    combo->setProperty("controlId", kTypeComboId);
    for (int name : kTypeNames)
        combo->addItem(QString::fromStdU16String(PageString(name)));
    combo->setGeometry(7, 4, 180, 22);
    m_combo = combo;
    int y = 34;
    // The type can be -1 before one is chosen; the slider then starts with the range of type 0.
    const auto [lo, hi] = StrengthRange(std::max(m_type, 0));
    y += orquil::pages::MakeCaptionedSlider(m_strength, surface, 26351, y, 26723, lo, hi, kSharpStyle)->height() + 6;
    const int centreTop = y;
    y += orquil::pages::MakeCaptionedSlider(m_horizontal, surface, 26353, y, 26735, 0, 1000, kSharpStyle)->height() + 6;
    y += orquil::pages::MakeCaptionedSlider(m_vertical, surface, 26355, y, 26736, 0, 1000, kSharpStyle)->height() + 6;
    int typeY = centreTop;
    orquil::pages::MakeCaptionedSlider(m_threshold, surface, 26365, typeY, 26725, 1, 100, kSharpStyle);
    // The angle of the linear blur.
    m_angle.Init(PageString(26782));
    m_angle.Create(surface, RECT{7, typeY, 207, typeY + 48}, 27046);
    // The direction buttons lie below the centre sliders, not over them, because the radial and
    // zoom blurs show both.
    const int radioY = y;
    const int radioIds[4] = {kClockwiseId, kCounterClockwiseId, kZoomInId, kZoomOutId};
    const int radioTexts[4] = {26976, 26977, 26978, 26979};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromStdU16String(PageString(radioTexts[i])), surface);
        radio->setProperty("controlId", radioIds[i]);
        // Four radio buttons under one parent would form one group in Qt, and a zoom choice would
        // clear the spin choice. ShowTypeControls sets both pairs from the members instead.
        radio->setAutoExclusive(false);
        radio->move(12, radioY + (i % 2) * 22);
        radio->adjustSize();
        m_radios[i] = radio;
    }
    int bokehY = centreTop;
    bokehY += orquil::pages::MakeCaptionedSlider(m_bokehFrequency, surface, 26356, bokehY, 26227, 0, 100, kSharpStyle)
                  ->height() +
              6;
    bokehY += orquil::pages::MakeCaptionedSlider(m_bokehBrightness, surface, 26357, bokehY, 26228, 1, 100, kSharpStyle)
                  ->height() +
              12;
    // Buttons sit 52 pixels apart. A surface 232 wide gives (232 - 12) / 52 = 4 in a row; a
    // narrower one is treated as 232, and the outer limit keeps the divisor used below above zero.
    const int perRow = std::max(1, (std::max(surface->width(), 232) - 12) / 52);
    for (int j = 0, column = 0, top = bokehY; j < 21; ++j) {
        auto* button = new QPushButton(surface);
        button->setProperty("controlId", kFirstBokehId + j);
        // Each button shows the aperture the lens blur uses for its shape; only a shape the bundle
        // lacks is shown by its number.
        const CDIBPtr aperture = LoadApertureBitmap(ApertureBitmapId(j));
        const QImage picture = aperture.IsValid() && aperture->GetBits()
                                   ? DibToQImage(aperture->GetBitmapInfo(), aperture->GetBits())
                                   : QImage();
        if (!picture.isNull()) {
            button->setIcon(QIcon(QPixmap::fromImage(picture)));
            button->setIconSize(QSize(40, 40));
        } else {
            button->setText(QString::number(j + 1));
        }
        button->setCheckable(true);
        button->setGeometry(52 * column + 4, top, 48, 48);
        m_bokehButtons[j] = button;
        if (++column == perRow) {
            column = 0;
            top += 52;
        }
    }
    ShowTypeControls();
    // The page is as tall as the taller of the two overlapping layouts. The division rounds up: 21
    // shapes at 4 in a row need 6 rows, or 312 pixels.
    return std::max(y + 50, bokehY + 52 * ((21 + perRow - 1) / perRow));
}

bool CSharpnessBlurDlg::OnCommand(int id, int code)
{
    if (id == kTypeComboId && m_combo) {
        SelectType(m_combo->currentIndex());
        return true;
    }
    if (id == kClockwiseId || id == kCounterClockwiseId) {
        // The member is changed first, because ShowTypeControls checks one button of the pair and
        // clears the other from it.
        m_spinClockwise = id == kClockwiseId ? 1 : 0;
        ShowTypeControls();
        RefreshPreview();
        return true;
    }
    if (id == kZoomInId || id == kZoomOutId) {
        m_zoomIn = id == kZoomInId ? 1 : 0;
        ShowTypeControls();
        RefreshPreview();
        return true;
    }
    // The distance from the first id is the shape's index, 0 to 20, as BuildControls assigned it.
    if (id >= kFirstBokehId && id < kFirstBokehId + 21) {
        m_bokehType = id - kFirstBokehId;
        ShowTypeControls();
        RefreshPreview();
        return true;
    }
    if (id == kAngleEditId && m_angle.IsCreated()) {
        // The command counts as handled in any case, but the preview is rendered only when the
        // control reports that the text changed the angle.
        if (m_angle.OnEditChange())
            RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CSharpnessBlurDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        // The message does not say here which slider moved, so the strength is noted each time;
        // when another slider moved, the same number is written again.
        if (const int index = RememberedIndex(m_type); index >= 0)
            m_remembered[index] = GetStrength();
        RefreshPreview();
        return true;
    }
    // The angle control decides itself whether the message is a step of its spin buttons, and the
    // page refreshes only when it says so.
    if (m_angle.OnSpinStep(message, lParam)) {
        RefreshPreview();
        return true;
    }
    if (message == ACN_ANGLE) {
        m_angle.OnDialChange(static_cast<int>(lParam));
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

// Ignores picks unless the current type has a centre. Fractions become thousandths, the sliders'
// unit: 0.25 gives 250. Unlike the unsharp page's sample point, the vertical value is not turned
// over here.
void CSharpnessBlurDlg::OnToolNotify(int code, void* data)
{
    if (code != CPointSelectTool::kPicked || !data || (m_type != 2 && m_type != 4))
        return;
    const auto* point = static_cast<const double*>(data);
    // Converting NaN or infinity to int is undefined, and the clamp comes only after the
    // conversion.
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]))
        return;
    m_horizontal.SetValue(std::clamp(static_cast<int>(point[0] * 1000), 0, 1000));
    m_vertical.SetValue(std::clamp(static_cast<int>(point[1] * 1000), 0, 1000));
    RefreshPreview();
}

// Reads all values first and applies them after the type is known. Text that does not parse
// changes nothing but still refreshes. Missing numbers read as 0 and are then lifted into range,
// so a missing threshold becomes 1; the two directions instead keep their present setting.
void CSharpnessBlurDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(entry.text)) {
        RefreshPreview();
        return;
    }
    const int strength = ReadSharpInt(parser, u"Strength", 0);
    const int horizontal = ReadSharpInt(parser, u"Horizontal", 0);
    const int vertical = ReadSharpInt(parser, u"Vertical", 0);
    const int type = ReadSharpInt(parser, u"Type", 0);
    const int angle = ReadSharpInt(parser, u"Angle", 0);
    const int threshold = ReadSharpInt(parser, u"Threshold", 0);
    const int frequency = ReadSharpInt(parser, u"BokehFrequency", 0);
    const int brightness = ReadSharpInt(parser, u"BokehBrightness", 0);
    const int bokeh = ReadSharpInt(parser, u"BokehType", 0);
    m_spinClockwise = ReadSharpInt(parser, u"SpinCW", m_spinClockwise) ? 1 : 0;
    m_zoomIn = ReadSharpInt(parser, u"ZoomIn", m_zoomIn) ? 1 : 0;
    // A type or a bokeh shape outside the lists is refused: the page keeps its own.
    if (type >= 0 && type < 7)
        SelectType(type);
    // Taken from m_type, not from the text, so a refused type still gives the range of the type
    // that stays in use.
    const auto [lo, hi] = StrengthRange(m_type);
    m_strength.SetValue(std::clamp(strength, lo, hi));
    m_horizontal.SetValue(std::clamp(horizontal, 0, 1000));
    m_vertical.SetValue(std::clamp(vertical, 0, 1000));
    m_threshold.SetValue(std::clamp(threshold, 1, 100));
    m_bokehFrequency.SetValue(std::clamp(frequency, 0, 100));
    m_bokehBrightness.SetValue(std::clamp(brightness, 1, 100));
    if (bokeh >= 0 && bokeh <= 20)
        m_bokehType = bokeh;
    // SelectType updated the checks before the bokeh shape was taken over, and it does not run at
    // all for a refused type, so the controls are brought into line again.
    ShowTypeControls();
    SetAngle(angle);
    RefreshPreview();
}

void CSharpnessBlurDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"SharpBlur");
    parser.WriteInt(u"Strength", GetStrength());
    parser.WriteInt(u"Horizontal", GetHorizontal());
    parser.WriteInt(u"Vertical", GetVertical());
    parser.WriteInt(u"Type", m_type);
    parser.WriteInt(u"Angle", m_angle.GetAngle(true));
    parser.WriteInt(u"SpinCW", m_spinClockwise);
    parser.WriteInt(u"ZoomIn", m_zoomIn);
    parser.WriteInt(u"Threshold", GetThreshold());
    parser.WriteInt(u"BokehFrequency", m_bokehFrequency.GetValue());
    parser.WriteInt(u"BokehBrightness", m_bokehBrightness.GetValue());
    parser.WriteInt(u"BokehType", m_bokehType);
    parser.Write(text);
}

// The presets leave out the threshold and the bokeh values, which then load as the lowest allowed.
// None of the five uses a type that reads them.
BOOL CSharpnessBlurDlg::StoreParameters(IDefaultConfigListSet& list)
{
    struct Preset {
        int name, strength, horizontal, vertical, type, angle, spin, zoom;
    };
    for (const Preset& p : {Preset{26691, 50, 0, 0, 1, 180, 0, 0}, Preset{26692, 10, 0, 0, 0, 0, 0, 0},
                            Preset{26693, 70, 500, 500, 2, 0, 0, 0}, Preset{26694, 100, 500, 500, 4, 0, 0, 1},
                            Preset{26695, 200, 0, 0, 3, 0, 0, 0}}) {
        CEITCCXMLParser parser;
        parser.CreateCommand(u"SharpBlur");
        parser.WriteInt(u"Strength", p.strength);
        parser.WriteInt(u"Horizontal", p.horizontal);
        parser.WriteInt(u"Vertical", p.vertical);
        parser.WriteInt(u"Type", p.type);
        parser.WriteInt(u"Angle", p.angle);
        parser.WriteInt(u"SpinCW", p.spin);
        parser.WriteInt(u"ZoomIn", p.zoom);
        orquil::pages::HandPreset(list, p.name, parser);
    }
    return TRUE;
}

// Resets the values but keeps the blur type. The strengths remembered for the other types are
// reset as well, so switching later does not bring back an old one. The threshold returns to 30
// only while the smart blur is chosen.
void CSharpnessBlurDlg::ResetToDefaults()
{
    // In the order of RememberedIndex, not of the types: type 1 finds its 30 at position 2, the
    // same as kBlurDefaults[1].
    m_remembered = {10, 300, 30, 10, 150, 20, 20};
    if (m_type >= 0) {
        m_strength.SetValue(kBlurDefaults[m_type]);
        if (m_type == 5)
            m_threshold.SetValue(30);
    }
    m_bokehFrequency.SetValue(30);
    m_bokehBrightness.SetValue(30);
    m_horizontal.SetValue(500);
    m_vertical.SetValue(500);
    m_spinClockwise = 1;
    m_zoomIn = 1;
    ShowTypeControls();
    SetAngle(0);
    RefreshPreview();
}

void CSharpnessBlurDlg::OnImageChanged()
{
    // The render key holds no trace of which picture was rendered, so a new one of equal size
    // could otherwise meet the old cache.
    m_linear->SetKeepCache(0);
}

// Builds one record from the controls, runs the engine for its type and hands over the result.
// Output and render key are set only on success, so a failed run leaves the caller's picture as it
// was.
BOOL CSharpnessBlurDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                            int denominator, ImagingProgress progress, void* context,
                                            RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    const int format = source->GetPixelFormat();
    m_linear->SetKeepCache(IsSameRenderKey(numerator, denominator, rect, format) ? 1 : 0);
    const orquil::effects::BlurRecord r = orquil::effects::MakeBlurRecord(GetControls(), numerator, denominator,
                                                                          request.highQuality);
    CDIBPtr result;
    // Shared by all cases, so that each engine gets the progress callback and its context. It
    // writes to the local result, which is checked once after the switch.
    auto run = [&](CImageFilter& engine, CFilterParams& params) {
        params.progress = progress;
        params.progressUser = context;
        result = engine.Apply(result, source, params);
    };
    switch (r.type) {
    case 0: {
        CGaussianBlur engine;
        CGaussianBlurParams params;
        params.Radius = static_cast<float>(r.strength);
        params.IntegerKernel = 1;
        run(engine, params);
        break;
    }
    case 1: {
        CLinearBlurParams params;
        params.angle = r.angle;
        params.length = static_cast<int>(r.strength);
        // The one engine that outlives a render, because its cache can be used again; the others
        // are made for a single run and hold nothing over.
        run(*m_linear, params);
        break;
    }
    case 2: {
        CRadialBlur engine;
        CRadialBlurParams params;
        params.centerX = r.centerX;
        params.centerY = r.centerY;
        params.angle = static_cast<int>(r.strength);
        params.direction = r.direction;
        run(engine, params);
        break;
    }
    case 3: {
        CSpread engine;
        CSpreadParams params;
        // Both directions get the same spread, and each render passes the same seed.
        params.HorizontalSpread = static_cast<int>(r.strength);
        params.VerticalSpread = static_cast<int>(r.strength);
        params.RandomSeed = 0;
        run(engine, params);
        break;
    }
    case 4: {
        CZoomBlur engine;
        CZoomBlurParams params;
        params.centerX = r.centerX;
        params.centerY = r.centerY;
        params.length = static_cast<int>(r.strength);
        params.direction = r.direction;
        run(engine, params);
        break;
    }
    case 5: {
        CSmartBlur engine;
        CSmartBlurParams params;
        params.radius = static_cast<int>(r.strength);
        params.threshold = r.threshold;
        run(engine, params);
        break;
    }
    case 6: {
        CLensBlur engine;
        CLensBlurParams params;
        params.bokehType = r.bokehType;
        // Already a fraction from MakeBlurRecord, so it is passed without the cast to int that the
        // other types use.
        params.strength = r.strength;
        params.bokehBrightness = r.bokehBrightness;
        params.bokehFrequency = r.bokehFrequency;
        params.quality = r.quality;
        run(engine, params);
        break;
    }
    default: return FALSE;
    }
    if (!result.IsValid())
        return FALSE;
    output = result;
    RememberRenderKey(numerator, denominator, rect, format);
    return TRUE;
}
