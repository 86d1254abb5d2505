/*
 * Turns a number of quarter turns plus a fine tilt, or a pair of mirror flags, into a rendered
 * picture and into parameter text. On the rotate page a slider move, a radio click, a finished
 * straighten line or loaded text ends up in m_quarterTurns and m_fineAngle; the controls are
 * brought in line, a preview is requested, and RenderFilteredImage reads the same two fields.
 * Exact quarter turns take a short path there, while other angles go through m_rotate and, in crop
 * mode, a cut. State must be set before UpdateQuarterRadios runs, because that call already
 * requests the preview. The flip page funnels its changes through SetFlips.
 */
#include "edit/pages/geometry/RotatePages.h"

#include "edit/CEditViewTool.h"
#include "edit/CFilterGrid.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/RotateDIB.h"
#include "platform/registry/Registry.h"
#include "ui/sliders/ColorPicker.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <cmath>

namespace {

constexpr int kTitleId = 26628;
constexpr int kDescriptionId = 26749;
constexpr int kPositiveFormatId = 26064;
constexpr int kNegativeFormatId = 26065;
constexpr int kZeroFormatId = 26066;
constexpr int kPreset90Id = 26687;
constexpr int kPreset180Id = 26688;
constexpr int kPreset270Id = 27202;
constexpr int kQuarterTextIds[4] = {28600, 28601, 28602, 28603};
constexpr int kCropTextId = 28604;
constexpr int kFillTextId = 28605;
constexpr int kVerticalTextId = 28606;
constexpr int kHorizontalTextId = 28607;
constexpr int kGridTextId = 28608;
constexpr int kFlipTitleId = 26647;
constexpr int kFlipPresetId = 26690;
constexpr int kFlipVerticalTextId = 28609;
constexpr int kFlipHorizontalTextId = 28610;
constexpr int kRotateSliderStyle = 36;
constexpr DWORD kPickerSetColor = WM_USER + 10;
constexpr DWORD kPickerGetColor = WM_USER + 11;
constexpr DWORD kPickerChanged = WM_USER + 112;
constexpr const char16_t* kRotateKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Rotate/Flip";

// The grid counts as shown unless a readable REG_DWORD says otherwise: a missing key, a missing
// value or a value of another type leaves the default 1. Any non-zero number is folded to 1, so
// callers see just 0 or 1.
int ReadShowGrid()
{
    HKEY key = nullptr;
    DWORD value = 1;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRotateKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = sizeof value;
        DWORD stored = 0;
        if (RegQueryValueExW(key, u"ShowGrid", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD)
            value = stored ? 1 : 0;
        RegCloseKey(key);
    }
    return static_cast<int>(value);
}

// Creates the key when it does not exist yet. A failure is dropped silently, and the next page
// then starts from whatever was stored before.
void WriteShowGrid(int show)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRotateKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = show ? 1 : 0;
    RegSetValueExW(key, u"ShowGrid", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

/// Tenths of a degree, half away from zero, held to the slider's range of ints.
int ToTenths(double angle)
{
    const double tenths = std::round(angle * 10.0);
    // The clamp has to come before the cast, since converting a double outside the range of int is
    // undefined. As an example, 12.34 degrees becomes 123.4, rounds to 123 and passes the clamp
    // unchanged.
    return static_cast<int>(std::clamp(tenths, -1e6, 1e6));
}

// Shared by the current settings and the presets, so both use the same command and parameter
// names. The presets pass withGrid as false, which leaves Grid out of their text altogether.
std::u16string RotateText(double angle, COLORREF color, int autoCrop, int grid, bool withGrid)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"AngleRotate");
    parser.WriteFloat(u"Angle", angle);
    parser.WriteInt(u"Color", static_cast<std::int32_t>(color));
    parser.WriteInt(u"AutoCrop", autoCrop);
    if (withGrid)
        parser.WriteInt(u"Grid", grid);
    return orquil::geometry::WriteParameters(parser);
}

} // namespace

// ---- rotate ----

CRotateAngleDlg::CRotateAngleDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    RegisterColorPickerClasses(nullptr);
    m_showGrid = ReadShowGrid();
}

CRotateAngleDlg::~CRotateAngleDlg()
{
    // The grid choice is kept in m_showGrid while the page lives and reaches the registry here,
    // not at each toggle.
    WriteShowGrid(m_showGrid);
}

BOOL CRotateAngleDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x2007, 0x1A5);
}

std::u16string CRotateAngleDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kTitleId);
}

std::u16string CRotateAngleDlg::GetPageDescription() const
{
    return orquil::pages::PageString(kDescriptionId);
}

// Lays the controls out from top to bottom with y as the running offset and returns the height
// used. SyncControls comes last because it copies the page's state into controls that must exist
// by then.
int CRotateAngleDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    int y = 4;
    for (int i = 0; i < 4; ++i) {
        m_quarterRadios[i] = MakePageRadio(surface, kQuarterIds[i], PageString(kQuarterTextIds[i]), 12 + 60 * i, y);
    }
    y += 26;
    // The slider works in tenths of a degree, so -450 to 450 stands for -45.0 to 45.0 degrees,
    // enough to reach every angle between two quarter turns.
    CFancySlider* slider = m_slider.Create(surface, kSliderId, 7, y, u"", -450, 450, kRotateSliderStyle);
    FitSlider(slider);
    y = slider->geometry().bottom() + 8;
    m_cropRadio = MakePageRadio(surface, kCropRadioId, PageString(kCropTextId), 12, y);
    m_fillRadio = MakePageRadio(surface, kFillRadioId, PageString(kFillTextId), 12, y + 22);
    // The picker needs a CWnd as its owner. On any other surface m_picker stays null, which is why
    // its later uses test it first.
    if (auto* owner = dynamic_cast<CWnd*>(surface)) {
        m_picker = new ColorPicker(surface);
        m_picker->Create(u"ColorPicker", RECT{160, y + 20, 210, y + 42}, owner, kColorPickerId);
    }
    y += 52;
    m_straighten[0] = MakePageButton(surface, kVerticalButtonId, PageString(kVerticalTextId), 12, y, true);
    m_straighten[1] = MakePageButton(surface, kHorizontalButtonId, PageString(kHorizontalTextId), 12, y + 30, true);
    y += 62;
    auto* grid = new QCheckBox(QString::fromStdU16String(PageString(kGridTextId)), surface);
    grid->setProperty("controlId", kGridCheckId);
    grid->move(12, y);
    grid->adjustSize();
    m_gridCheck = grid;
    y += 26;
    SyncControls();
    return y;
}

// Pushes the whole state into the controls without requesting a preview; callers that change the
// picture do that themselves. The null tests let it run before BuildControls has made the buttons.
void CRotateAngleDlg::SyncControls()
{
    for (int i = 0; i < 4; ++i)
        if (m_quarterRadios[i])
            m_quarterRadios[i]->setChecked(i == m_quarterTurns);
    if (m_cropRadio)
        m_cropRadio->setChecked(m_cropMode);
    if (m_fillRadio)
        m_fillRadio->setChecked(!m_cropMode);
    if (m_picker) {
        SendMessageW(m_picker->GetSafeHwnd(), kPickerSetColor, 0, static_cast<LPARAM>(m_fillColor));
        // The fill colour matters just when corners are filled, so the picker is disabled in crop
        // mode.
        SendMessageW(m_picker->GetSafeHwnd(), CPM_ENABLE, 0, m_cropMode ? 0 : 1);
    }
    if (m_gridCheck)
        m_gridCheck->setChecked(m_showGrid != 0);
    m_slider.SetValue(ToTenths(m_fineAngle));
    UpdateAngleLabel();
}

std::u16string CRotateAngleDlg::GetAngleCaption() const
{
    // The sign is carried by the chosen text, not by the number: -3.5 picks the negative format
    // and hands it "3.5".
    const int format = m_fineAngle > 0 ? kPositiveFormatId : m_fineAngle < 0 ? kNegativeFormatId : kZeroFormatId;
    return orquil::pages::FormatPageString(format, orquil::geometry::FormatText("%.1f", std::fabs(m_fineAngle)));
}

void CRotateAngleDlg::UpdateAngleLabel()
{
    m_slider.SetCaptionText(GetAngleCaption());
}

// Out-of-range counts are clamped, not wrapped, so 4 becomes 3. The fine angle is left as it is,
// and the two add up in the render.
void CRotateAngleDlg::SetQuarterTurns(int turns)
{
    m_quarterTurns = std::clamp(turns, 0, 3);
    UpdateQuarterRadios();
}

// Besides marking the radio that matches m_quarterTurns, this ends any straightening and requests
// a preview, so every field the render reads must be up to date before the call.
void CRotateAngleDlg::UpdateQuarterRadios()
{
    EndStraighten();
    for (int i = 0; i < 4; ++i)
        if (m_quarterRadios[i])
            m_quarterRadios[i]->setChecked(i == m_quarterTurns);
    RefreshPreview();
    update();
}

// Puts the view tool out of action and releases both straighten buttons. The cast guards against
// the host having some other tool active; the page's own flag and buttons are reset even then.
void CRotateAngleDlg::EndStraighten()
{
    if (GetHost())
        if (auto* tool = dynamic_cast<CRotateAngleTool*>(GetHost()->GetViewTool())) {
            tool->m_cursorKind = 3;
            tool->SetEnabled(FALSE);
        }
    m_straightening = false;
    for (QAbstractButton* button : m_straighten)
        if (button)
            button->setChecked(false);
}

void CRotateAngleDlg::SetFineTenths(int tenths)
{
    // Clamping in tenths before dividing keeps the fine angle within 45 degrees either way: 123
    // gives 12.3, and 500 gives 45.0.
    m_fineAngle = std::clamp(tenths, -450, 450) / 10.0;
    m_slider.SetValue(ToTenths(m_fineAngle));
    UpdateAngleLabel();
    RefreshPreview();
}

void CRotateAngleDlg::SetCropMode(bool crop)
{
    m_cropMode = crop;
    if (m_cropRadio)
        m_cropRadio->setChecked(crop);
    if (m_fillRadio)
        m_fillRadio->setChecked(!crop);
    if (m_picker)
        SendMessageW(m_picker->GetSafeHwnd(), CPM_ENABLE, 0, crop ? 0 : 1);
    RefreshPreview();
}

// Does not request a preview. ResetToDefaults relies on the ResetAfterApply that follows it for
// that, and any other caller has to refresh on its own.
void CRotateAngleDlg::SetFillColor(COLORREF color)
{
    m_fillColor = color & 0xFFFFFF;
    if (m_picker)
        SendMessageW(m_picker->GetSafeHwnd(), kPickerSetColor, 0, static_cast<LPARAM>(m_fillColor));
}

void CRotateAngleDlg::SetShowGrid(int show)
{
    m_showGrid = show ? 1 : 0;
    // Lets CanApply accept a grid change even when the picture is not turned at all.
    m_gridToggled = 1;
    if (m_gridCheck)
        m_gridCheck->setChecked(m_showGrid != 0);
    RefreshPreview();
}

// Arms the view tool for drawing a reference line. The kind of line is remembered in
// m_verticalReference because OnToolNotify needs it later to interpret the angle the tool reports.
void CRotateAngleDlg::StartStraighten(int vertical)
{
    m_verticalReference = vertical ? 1 : 0;
    if (IFilterCB* host = GetHost()) {
        // The grid is hidden while the line is being drawn; m_straightening makes renders in the
        // meantime keep it hidden too.
        if (CFilterGrid* grid = host->CreateGrid())
            grid->SetVisible(0);
        if (auto* tool = dynamic_cast<CRotateAngleTool*>(host->GetViewTool())) {
            tool->m_cursorKind = vertical ? 0 : 1;
            tool->SetEnabled(TRUE);
        }
    }
    m_straightening = true;
    m_fineAngle = 0.0;
    m_slider.SetValue(0);
    UpdateAngleLabel();
    if (m_straighten[0])
        m_straighten[0]->setChecked(vertical != 0);
    if (m_straighten[1])
        m_straighten[1]->setChecked(vertical == 0);
}

// Receives the drawn line's angle. The tool's id doubles as the notification code, and data must
// point to a double; other codes, a null pointer and non-finite angles are ignored, leaving
// straightening active.
void CRotateAngleDlg::OnToolNotify(int code, void* data)
{
    if (code != kStraightenTool || !data)
        return;
    const double reported = *static_cast<const double*>(data);
    if (!std::isfinite(reported))
        return;
    const auto a = static_cast<float>(orquil::geometry::StraightenAngle(reported, m_verticalReference));
    // One angle is split into the two parts the page stores, replacing both earlier values. This
    // has to precede UpdateQuarterRadios, which requests the preview and clears m_straightening so
    // that renders may show the grid again.
    m_quarterTurns = orquil::geometry::QuarterTurnsOf(a);
    m_fineAngle = orquil::geometry::FineAngleOf(a);
    m_slider.SetValue(ToTenths(m_fineAngle));
    UpdateAngleLabel();
    UpdateQuarterRadios();
    update();
    if (IFilterCB* host = GetHost())
        if (CFilterGrid* grid = host->CreateGrid())
            grid->SetVisible(m_showGrid);
}

// Selects the straighten tool and attaches the page to it, but leaves straightening off until one
// of the two buttons is pressed.
void CRotateAngleDlg::OnPageActivate()
{
    if (IFilterCB* host = GetHost())
        if (CEditViewTool* tool = host->SetViewTool(kStraightenTool))
            tool->Attach(this);
    m_straightening = false;
    for (QAbstractButton* button : m_straighten)
        if (button)
            button->setChecked(false);
}

void CRotateAngleDlg::OnPageDeactivate()
{
    // The page detaches from the tool before the base class does its own deactivation, so the tool
    // no longer holds the page by then.
    if (IFilterCB* host = GetHost())
        if (CEditViewTool* tool = host->GetViewTool())
            tool->Detach(this);
    CTabFilterPage::OnPageDeactivate();
}

bool CRotateAngleDlg::OnCommand(int id, int code)
{
    for (int i = 0; i < 4; ++i)
        if (id == kQuarterIds[i]) {
            // The position in kQuarterIds is itself the number of quarter turns.
            SetQuarterTurns(i);
            return true;
        }
    switch (id) {
    case kCropRadioId: SetCropMode(true); return true;
    case kFillRadioId: SetCropMode(false); return true;
    // A clicked check box has already changed its state, so that state is taken over as it is;
    // without a box the stored value is inverted.
    case kGridCheckId: SetShowGrid(m_gridCheck ? m_gridCheck->isChecked() : !m_showGrid); return true;
    case kVerticalButtonId: StartStraighten(1); return true;
    case kHorizontalButtonId: StartStraighten(0); return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

bool CRotateAngleDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged && m_slider.IsSlider(reinterpret_cast<void*>(wParam))) {
        SetFineTenths(m_slider.GetValue());
        return true;
    }
    if (message == kPickerChanged && m_picker) {
        // The colour is fetched from the picker and stored directly. Going through SetFillColor
        // would send the same colour back to the picker that has just reported it.
        m_fillColor = static_cast<COLORREF>(SendMessageW(m_picker->GetSafeHwnd(), kPickerGetColor, 0, 0)) & 0xFFFFFF;
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

// The render angle runs opposite to the page's total: a total of 90 gives 270, and a total of 0
// gives 360.
double CRotateAngleDlg::RenderAngle() const
{
    return 360.0 - orquil::geometry::TotalAngle(m_quarterTurns, m_fineAngle);
}

// Produces the turned picture in up to four steps: an optional quarter turn, a conversion to a
// format the rotator takes, the free rotation with conversion back, and the cut. Output is emptied
// first, so each failing exit leaves it empty, and the render key is remembered on success alone.
BOOL CRotateAngleDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int a, int b,
                                          ImagingProgress progress, void* context, RenderRequest& request)
{
    using namespace orquil::geometry;
    output = CDIBPtr();
    if (!source.IsValid())
        return FALSE;
    CDIBPtr work = source;
    const int sourceFormat = source->GetPixelFormat();
    // The rotator may reuse its cache when scale, rectangle and source format match the last
    // successful render, as they do while the slider moves over one preview.
    m_rotate.SetKeepCache(IsSameRenderKey(a, b, rect, sourceFormat) ? 1 : 0);
    if (IFilterCB* host = GetHost())
        if (CFilterGrid* grid = host->CreateGrid())
            grid->SetVisible(m_showGrid && !m_straightening ? 1 : 0);

    double d = RenderAngle();
    const double rest = std::fmod(d, 90.0);
    // Within a hundredth of a degree of a quarter turn the pixels are just rearranged: no
    // resampling, and no corners to fill or cut. For d = 270 the turn is 360 - 270 = 90; for d =
    // 360 it is 0.
    if (rest > -0.01 && rest < 0.01) {
        const int turn = static_cast<int>(360 - std::trunc(d));
        output = RotateDIB90(work, turn % 360, progress, context, 0.0, 1.0);
        if (!output.IsValid())
            return FALSE;
        RememberRenderKey(a, b, rect, sourceFormat);
        return TRUE;
    }
    // For a crop on a picture lying mostly on its side, a quarter turn is taken out first. With d
    // = 100 the picture is turned by 270, which equals 90 in terms of d, and 10 degrees remain.
    // From here on work's width and height are the swapped ones, which AutoCropRect must be given.
    if (m_cropMode && ((d > 45 && d < 135) || (d > 225 && d < 315))) {
        work = RotateDIB90(work, 270, progress, context, 0.0, 1.0);
        if (!work.IsValid())
            return FALSE;
        d -= 90;
    }
    const int format = work->GetPixelFormat();
    // These four formats go to the rotator as they are; everything else is converted to 24 bits
    // first.
    const bool direct = format == 40 || format == 48 || format == 72 || format == 80;
    CDIBPtr input = direct ? work : ConvertDIBPixelFormat(work, 40, progress, context, nullptr, 0);
    if (!input.IsValid())
        return FALSE;
    CFreeAngleRotateParams params;
    params.Angle = FilterAngle(d);
    params.Interpolation = request.highQuality ? 2 : 0;
    params.FillColor = m_fillColor;
    // Border smoothing is switched off under the same condition that leads to the cut below, which
    // is meant to remove the border anyway.
    params.SmoothBorder = m_cropMode && !IsMultipleOf90(d) ? 0 : 1;
    params.progress = progress;
    params.progressUser = context;
    CDIBPtr target;
    CDIBPtr turned = m_rotate.Apply(target, input, params);
    if (!turned.IsValid())
        return FALSE;
    // 32-bit pictures have no way back from 24 bits; they keep the turned 24-bit result.
    if (!direct && format != 296) {
        turned = ConvertDIBPixelFormat(turned, format, progress, context, nullptr, 0);
        if (!turned.IsValid())
            return FALSE;
    }
    if (m_cropMode && !IsMultipleOf90(d)) {
        // The rectangle is worked out from the size before and after the free rotation. If it
        // fails the validity test, the whole turned picture is delivered uncut.
        const RECT cut = AutoCropRect(work->GetWidth(), work->GetHeight(), turned->GetWidth(), turned->GetHeight(), d);
        if (IsValidAutoCrop(cut, turned->GetWidth(), turned->GetHeight())) {
            CCrop crop;
            CCropParams cropParams;
            cropParams.rect = cut;
            cropParams.progress = progress;
            cropParams.progressUser = context;
            CDIBPtr cropTarget;
            turned = crop.Apply(cropTarget, turned, cropParams);
            if (!turned.IsValid())
                return FALSE;
        }
    }
    output = turned;
    RememberRenderKey(a, b, rect, sourceFormat);
    return TRUE;
}

// Loads an angle, crop mode and colour from text. Missing entries fall back to crop mode and
// white. Text that does not parse keeps the current state, but the controls and preview are still
// refreshed.
void CRotateAngleDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        double angle = 0.0;
        parser.ReadFloat(u"Angle", angle);
        // Far-off or broken angles from old texts are taken modulo a turn.
        angle = std::isfinite(angle) ? std::fmod(angle, 360.0) : 0.0;
        const int autoCrop = orquil::geometry::ReadIntOr(parser, u"AutoCrop", 1);
        m_cropMode = autoCrop == 1;
        m_fillColor = static_cast<COLORREF>(orquil::geometry::ReadIntOr(parser, u"Color", 0xFFFFFF)) & 0xFFFFFF;
        const auto a = static_cast<float>(angle);
        m_quarterTurns = orquil::geometry::QuarterTurnsOf(a);
        // The remainder after the quarter turns can be off by a full turn. If 350 is split with 0
        // quarter turns, 350 is left and becomes -10; if -90 is split with 3, then -360 is left
        // and becomes 0.
        double fine = a - 90.0 * m_quarterTurns;
        if (fine <= -360)
            fine += 360;
        if (fine > 180)
            fine -= 360;
        m_fineAngle = fine;
        SyncControls();
    }
    UpdateQuarterRadios();
    m_slider.SetValue(ToTenths(m_fineAngle));
    UpdateAngleLabel();
}

void CRotateAngleDlg::GetXMLParameterString(std::u16string& text)
{
    const double angle = orquil::geometry::StoredAngle(orquil::geometry::TotalAngle(m_quarterTurns, m_fineAngle));
    text = RotateText(angle, m_fillColor, m_cropMode ? 1 : 0, m_showGrid, true);
}

// Offers the three quarter turns as presets, each with cropping on and a white fill.
BOOL CRotateAngleDlg::StoreParameters(IDefaultConfigListSet& list)
{
    orquil::geometry::HandPreset(list, kPreset90Id, RotateText(90.0, 0xFFFFFF, 1, 0, false));
    orquil::geometry::HandPreset(list, kPreset180Id, RotateText(180.0, 0xFFFFFF, 1, 0, false));
    orquil::geometry::HandPreset(list, kPreset270Id, RotateText(270.0, 0xFFFFFF, 1, 0, false));
    return TRUE;
}

// Clears the turn so it is not applied twice, and returns to crop mode. Fill colour and grid
// choice survive; ResetToDefaults also resets the colour.
void CRotateAngleDlg::ResetAfterApply()
{
    m_quarterTurns = 0;
    m_fineAngle = 0.0;
    m_cropMode = true;
    SyncControls();
    RefreshPreview();
}

// Has a side effect: it consumes the grid toggle. After toggling the grid on an unturned picture
// the first call returns TRUE and the next one FALSE, so it should not be called just to look.
BOOL CRotateAngleDlg::CanApply()
{
    if (m_quarterTurns == 0 && std::fabs(m_fineAngle) < 0.01 && !m_gridToggled)
        return FALSE;
    m_gridToggled = 0;
    return TRUE;
}

void CRotateAngleDlg::ResetToDefaults()
{
    SetFillColor(0xFFFFFF);
    ResetAfterApply();
}

// ---- flip ----

CFlipDlg::CFlipDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

BOOL CFlipDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x2007, 0x25);
}

std::u16string CFlipDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kFlipTitleId);
}

std::u16string CFlipDlg::GetPageDescription() const
{
    return GetPageTitle();
}

// Box 0 is the vertical flip and box 1 the horizontal one, while SetFlips takes horizontal first.
int CFlipDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    m_boxes[0] = MakePageRadio(surface, kVerticalId, PageString(kFlipVerticalTextId), 12, 6);
    m_boxes[1] = MakePageRadio(surface, kHorizontalId, PageString(kFlipHorizontalTextId), 12, 30);
    m_boxes[0]->setChecked(m_vertical);
    m_boxes[1]->setChecked(m_horizontal);
    return 56;
}

void CFlipDlg::SetFlips(bool horizontal, bool vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    if (m_boxes[0])
        m_boxes[0]->setChecked(vertical);
    if (m_boxes[1])
        m_boxes[1]->setChecked(horizontal);
    RefreshPreview();
}

bool CFlipDlg::OnCommand(int id, int code)
{
    if (id == kVerticalId || id == kHorizontalId) {
        // Either control leads to both being read, so the two flips can be combined and the flags
        // follow what is shown.
        SetFlips(m_boxes[1] ? m_boxes[1]->isChecked() : m_horizontal, m_boxes[0] ? m_boxes[0]->isChecked() : m_vertical);
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

BOOL CFlipDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                   ImagingProgress progress, void* context, RenderRequest&)
{
    // With neither flag set the source still goes through FlipDIB. An invalid source gives an
    // empty output and FALSE.
    output = source.IsValid() ? FlipDIB(source, m_horizontal, m_vertical, progress, context, 0.0, 1.0) : CDIBPtr();
    return output.IsValid() ? TRUE : FALSE;
}

void CFlipDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        m_vertical = orquil::geometry::ReadIntOr(parser, u"Vertical", 0) != 0;
        m_horizontal = orquil::geometry::ReadIntOr(parser, u"Horizontal", 0) != 0;
    }
    // Runs even when parsing failed, which then merely shows the unchanged flags again and
    // requests a preview. A flag missing from valid text counts as off.
    SetFlips(m_horizontal, m_vertical);
}

void CFlipDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Flip");
    parser.WriteInt(u"Vertical", m_vertical ? 1 : 0);
    parser.WriteInt(u"Horizontal", m_horizontal ? 1 : 0);
    text = orquil::geometry::WriteParameters(parser);
}

// Offers one preset, the horizontal flip alone.
BOOL CFlipDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Flip");
    parser.WriteInt(u"Vertical", 0);
    parser.WriteInt(u"Horizontal", 1);
    orquil::geometry::HandPreset(list, kFlipPresetId, orquil::geometry::WriteParameters(parser));
    return TRUE;
}

void CFlipDlg::ResetAfterApply()
{
    SetFlips(false, false);
}
