/*
 * Turns the controls of three edge effects into engine settings, previews and preset texts.
 * Commands and messages from the controls update the page's members or sliders and ask for a new
 * preview; rendering then gathers them in MakeParams and hands the result to the engine through
 * ApplyFilter. Loading a text or resetting runs the other way: members are set first, then Sync
 * copies them into whatever controls exist. The edge choice is held as a position in kEdgeKernels,
 * not as a kernel number, so it has to stay within that array. Furry edges and wind share their
 * colour, seed and command handling, while coloured edges has its own.
 */
#include "edit/pages/effects/EdgePages.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/effects/CEffectsBrowserDlg.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ClassicRandom.h"
#include "imaging/filters/blur/CFurryEdges.h"
#include "imaging/filters/effects/CWind.h"
#include "imaging/filters/effects/EdgeEffects.h"
#include "platform/kernel/Timing.h"
#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/ColorPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using orquil::pages::PageString;

namespace {

constexpr int kEdgeSliderStyle = 36;

// Brings whole turns and negative angles into 0 to 359. The C++ remainder keeps the sign of the
// dividend, hence the correction: -90 gives -90 and then 270, 725 gives 5, and -360 gives 0.
int NormaliseEdgeAngle(int degrees)
{
    const int a = degrees % 360;
    return a < 0 ? a + 360 : a;
}

/// An absent id reads as 0, as stored texts expect.
int EdgeInt(CEITCCXMLParser& parser, std::u16string_view id)
{
    std::int32_t value = 0;
    parser.ReadInt(id, value);
    return value;
}

/// A flag read straight into the page keeps its value when the id is absent.
void EdgeFlag(CEITCCXMLParser& parser, std::u16string_view id, int& flag)
{
    // Starting from the current flag is what preserves it. Non-zero numbers are folded to 1, so a
    // stored 5 is written back as 1.
    std::int32_t value = flag;
    if (parser.ReadInt(id, value))
        flag = value ? 1 : 0;
}

// Leaves the seed alone when the id is absent, where EdgeInt would give 0. The number is taken as
// it stands, with no range check.
void EdgeSeed(CEITCCXMLParser& parser, std::u16string_view id, int& seed)
{
    std::int32_t value = seed;
    if (parser.ReadInt(id, value))
        seed = value;
}

// Callers use the returned slider at once for its height, which decides where the next row starts.
CFancySlider* MakeEdgeSlider(CSafeFancySlider& slider, QWidget* surface, int id, int y, int captionId, int lo, int hi)
{
    return orquil::pages::MakeCaptionedSlider(slider, surface, id, y, captionId, lo, hi, kEdgeSliderStyle);
}

// Restarts the generator from the tick count before drawing, so two calls within the same tick
// give the same seed. The cast drops the fraction: a draw of 100 gives 3.
int NewEdgeSeed()
{
    orquil::imaging::SeedRandom(static_cast<unsigned>(GetTickCount()));
    return static_cast<int>(orquil::imaging::Random() / 32.7997997997998);
}

std::u16string KernelName(int number)
{
    const ConvolutionKernel kernel = NamedKernel(number);
    std::u16string name;
    // Only the part before the first zero belongs in the list; copying the rest would put zero
    // characters into the row's text.
    for (char16_t c : kernel.Name) {
        if (!c)
            break;
        name.push_back(c);
    }
    return name.empty() ? u"Kernel " + std::u16string(1, static_cast<char16_t>(u'0' + number % 10)) : name;
}

} // namespace

namespace orquil::effects {

// The list is not in numeric order, so the position has to be searched for: 3 gives 0, 8 gives 5,
// 25 gives 13 and 16 gives 17. Code that passes a number from a stored text must test for -1
// before using the result as an index.
int EdgeKernelPosition(int number)
{
    const auto it = std::find(kEdgeKernels.begin(), kEdgeKernels.end(), number);
    return it == kEdgeKernels.end() ? -1 : static_cast<int>(it - kEdgeKernels.begin());
}

// Two branches keep the result within 0 to 359 without a negative step: a dial angle of 90 gives
// 0, 45 gives 315, and 0 gives 270.
int FurryEngineAngle(int dialAngle)
{
    const int a = NormaliseEdgeAngle(dialAngle);
    return a >= 90 ? a - 90 : a + 270;
}

} // namespace orquil::effects

// ---- shared ----

void CEdgePageBase::SetAngle(int degrees)
{
    // Stored texts can carry any integer, so the angle is wrapped before it reaches the dial: -20
    // is set as 340.
    m_angle.SetAngle(NormaliseEdgeAngle(degrees), true, true);
}

// Row i shows the kernel numbers[i], so the combo's index can be stored directly as a position.
// Sorting or filtering the rows here would make the pages pick the wrong kernel. The array must
// hold at least `count` entries.
QComboBox* CEdgePageBase::MakeKernelCombo(QWidget* surface, int id, int y, const int* numbers, int count, int selected)
{
    auto* combo = new QComboBox(surface);
    combo->setProperty("controlId", id);
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::fromStdU16String(KernelName(numbers[i])));
    combo->setGeometry(7, y, 200, 22);
    combo->setCurrentIndex(selected);
    return combo;
}

// Gives the y of the next row: the dial's rectangle is 48 high and 8 are left free below it, so a
// dial at 100 puts the next row at 156.
int CEdgePageBase::MakeAngle(QWidget* surface, int y)
{
    m_angle.Init(PageString(26782));
    m_angle.Create(surface, RECT{7, y, 207, y + 48}, 26490);
    return y + 56;
}

// The picker is a child of the surface and goes away with it, which is why the pages keep it in a
// QPointer. The colour is sent once the control has been created.
ColorPicker* CEdgePageBase::MakePicker(QWidget* surface, int id, int x, int y, COLORREF color)
{
    auto* picker = new ColorPicker(surface);
    picker->Create(u"ColorPicker", RECT{x, y, x + 50, y + 20}, surface, id);
    picker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(color));
    return picker;
}

QAbstractButton* CEdgePageBase::MakeCheck(QWidget* surface, int id, int textId, int x, int y, int checked)
{
    auto* check = new QCheckBox(QString::fromStdU16String(PageString(textId)), surface);
    check->setProperty("controlId", id);
    check->move(x, y);
    check->adjustSize();
    check->setChecked(checked != 0);
    return check;
}

// Does nothing before the controls are built. The colour is sent even when the picker is being
// disabled, so it still shows the kept colour while it can't be used.
void CEdgePageBase::SetPicker(ColorPicker* picker, COLORREF color, int enabled)
{
    if (!picker)
        return;
    picker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(color));
    picker->WindowProc(CPM_ENABLE, 0, enabled);
}

// Callers pass their current colour as the fallback, so a missing picker leaves the setting as it
// was.
COLORREF CEdgePageBase::PickerColor(ColorPicker* picker, COLORREF fallback)
{
    return picker ? static_cast<COLORREF>(picker->WindowProc(CPM_GETCOLOR, 0, 0)) : fallback;
}

// The message carries the dial's new angle in lParam. False means that the message was not the
// dial's and the caller should go on testing it.
bool CEdgePageBase::HandleAngleMessage(UINT message, LPARAM lParam)
{
    if (message != ACN_ANGLE)
        return false;
    m_angle.OnDialChange(static_cast<int>(lParam));
    RefreshPreview();
    return true;
}

// True means the command belonged to the angle edit, even when OnEditChange reports nothing to
// redraw; the caller must not pass it on in that case.
bool CEdgePageBase::HandleAngleEdit(int id)
{
    if (id != CAngleCtrlWrapper::kEditId || !m_angle.IsCreated())
        return false;
    if (m_angle.OnEditChange())
        RefreshPreview();
    return true;
}

// ---- coloured edges ----

CColoredEdgesDlg::CColoredEdgesDlg(QWidget* parent) : CEdgePageBase(kTemplateId, parent)
{
    // The other starting values come from the member initialisers, and together they match
    // ResetToDefaults: edge position 5 is kernel 8, the blur is on and the colour is black.
    m_intensity.SetValue(20);
}

BOOL CColoredEdgesDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 7, 3);
}

std::u16string CColoredEdgesDlg::GetPageTitle() const
{
    return PageString(26748);
}

int CColoredEdgesDlg::BuildControls(QWidget* surface)
{
    // Holds the top of the next row. Each row is placed at the old value before its height and gap
    // are added, and the final value is returned as the bottom.
    int y = 4;
    y += MakeEdgeSlider(m_intensity, surface, 26470, y, 26831, 1, 100)->height() + 8;
    m_picker = MakePicker(surface, 26303, 7, y, m_color);
    y += 28;
    // The counts 19 and 6 must equal the lengths of the two kernel arrays; SetXMLParameterString
    // checks positions against the same numbers.
    m_edgeCombo = MakeKernelCombo(surface, 26304, y, orquil::effects::kEdgeKernels.data(), 19, m_edgePosition);
    y += 30;
    m_blurCheck = MakeCheck(surface, 26306, 26969, 7, y, m_useBlur);
    y += 24;
    m_blurCombo = MakeKernelCombo(surface, 26305, y, orquil::effects::kBlurKernels.data(), 6, m_blurPosition);
    return y + 30;
}

// Copies the members into the controls. The pointers are null until BuildControls has run and
// again once the surface is gone, yet a preset can be loaded at such a time, hence the tests. The
// intensity is missing here because its slider wrapper holds the value itself.
void CColoredEdgesDlg::Sync()
{
    if (m_picker)
        m_picker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(m_color));
    if (m_blurCheck)
        m_blurCheck->setChecked(m_useBlur != 0);
    if (m_edgeCombo)
        m_edgeCombo->setCurrentIndex(m_edgePosition);
    if (m_blurCombo)
        m_blurCombo->setCurrentIndex(m_blurPosition);
}

bool CColoredEdgesDlg::OnCommand(int id, int code)
{
    if (id == 26306 && m_blurCheck) {
        m_useBlur = m_blurCheck->isChecked() ? 1 : 0;
    } else if (id == 26304 && m_edgeCombo) {
        // A combo without a selection reports -1. MakeParams casts the position to an unsigned
        // index, so a -1 would land far outside the kernel array.
        m_edgePosition = std::max(0, m_edgeCombo->currentIndex());
    } else if (id == 26305 && m_blurCombo) {
        m_blurPosition = std::max(0, m_blurCombo->currentIndex());
    } else {
        // Ids this page does not know, and known ids whose control no longer exists, go to the
        // base without a preview from here.
        return CEdgePageBase::OnCommand(id, code);
    }
    RefreshPreview();
    return true;
}

bool CColoredEdgesDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CPN_COLORCHANGED) {
        // The new colour is read back from the picker, not from the message; this page has a
        // single picker, so the sender need not be checked.
        m_color = PickerColor(m_picker, m_color);
        RefreshPreview();
        return true;
    }
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    return CEdgePageBase::OnPageMessage(message, wParam, lParam);
}

// Turns the two list positions into full kernels. The blur kernel is filled in even when the blur
// is off; useSecondKernel carries that choice to the engine.
CColoredEdgesParams CColoredEdgesDlg::MakeParams() const
{
    CColoredEdgesParams params;
    params.intensity = GetIntensity();
    params.colour = m_color;
    params.kernel = NamedKernel(orquil::effects::kEdgeKernels[static_cast<std::size_t>(m_edgePosition)]);
    params.secondKernel = NamedKernel(orquil::effects::kBlurKernels[static_cast<std::size_t>(m_blurPosition)]);
    params.useSecondKernel = m_useBlur;
    return params;
}

BOOL CColoredEdgesDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                           ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    // The engine lives for one render only, so no state passes from one preview to the next,
    // unlike the engine of furry edges.
    CColoredEdges engine;
    CColoredEdgesParams params = MakeParams();
    // Must be created before the filter runs and stay in scope until it ends, since the notice is
    // meant to stand over the view during the first render.
    const FirstRenderNotice notice(GetHost(), m_renderedOnce != 0);
    if (!orquil::pages::ApplyFilter(engine, params, source, output, progress, context))
        return FALSE;
    // Set only on success: after a failed or stopped first render the next attempt still counts as
    // the first.
    m_renderedOnce = 1;
    return TRUE;
}

// A text that does not parse leaves the settings untouched, though a new preview is still asked
// for.
void CColoredEdgesDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // An absent intensity reads as 0 and is raised to 1; it does not keep the slider's present
        // value.
        m_intensity.SetValue(std::clamp(EdgeInt(parser, u"Intensity"), 1, 100));
        // Keeps the 24 colour bits, so a stored -1 becomes 0xFFFFFF. An absent colour reads as 0,
        // which is black.
        m_color = static_cast<COLORREF>(EdgeInt(parser, u"Color")) & 0xFFFFFF;
        EdgeFlag(parser, u"Use_Blur", m_useBlur);
        // A position outside its list is refused: the selection stays.
        const int edge = EdgeInt(parser, u"Edge_Filters");
        // Position 18 is the last one taken and 19 is refused. An absent id reads as 0, which is
        // in range, so it selects the first row.
        if (edge >= 0 && edge < 19)
            m_edgePosition = edge;
        const int blur = EdgeInt(parser, u"Blur_Filters");
        if (blur >= 0 && blur < 6)
            m_blurPosition = blur;
        // Comes after the last member is set, so the controls show the loaded values and not a
        // mixture.
        Sync();
    }
    RefreshPreview();
}

// Writes list positions, not kernel numbers: with kernel 8 chosen, Edge_Filters is 5. Reordering
// either kernel array would therefore change what stored texts of this effect mean.
void CColoredEdgesDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ColoredEdges");
    parser.WriteInt(u"Intensity", GetIntensity());
    parser.WriteInt(u"Color", static_cast<std::int32_t>(m_color));
    parser.WriteInt(u"Use_Blur", m_useBlur);
    parser.WriteInt(u"Blur_Filters", m_blurPosition);
    parser.WriteInt(u"Edge_Filters", m_edgePosition);
    parser.Write(text);
}

// Builds the preset text from fixed values under the ids SetXMLParameterString reads; the page's
// own settings are neither used nor changed.
BOOL CColoredEdgesDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"ColoredEdges");
    parser.WriteInt(u"Intensity", 20);
    parser.WriteInt(u"Color", 0);
    parser.WriteInt(u"Use_Blur", 1);
    parser.WriteInt(u"Blur_Filters", 0);
    parser.WriteInt(u"Edge_Filters", 8);
    orquil::pages::HandPreset(list, 26747, parser);
    return TRUE;
}

void CColoredEdgesDlg::ResetToDefaults()
{
    m_intensity.SetValue(20);
    m_useBlur = 1;
    // Looks the position up from the kernel number, so the default stays kernel 8 if the list is
    // reordered. The result is used unchecked, so that kernel must remain in the list.
    m_edgePosition = orquil::effects::EdgeKernelPosition(8);
    m_blurPosition = 0;
    m_color = 0;
    Sync();
    RefreshPreview();
}

// ---- furry edges and wind ----

CSeededEdgePage::CSeededEdgePage(int templateId, QWidget* parent, const ControlIds& ids, COLORREF background,
                                 COLORREF streak, int seed)
    : CEdgePageBase(templateId, parent), m_ids(ids), m_background(background), m_streak(streak), m_seed(seed)
{
}

// Each check box shares its row with the picker it governs. The starting rows come from the
// members, so these must be set before the controls are built.
int CSeededEdgePage::BuildSeededRows(QWidget* surface, int y)
{
    m_edgeCombo =
        MakeKernelCombo(surface, m_ids.edgeCombo, y, orquil::effects::kEdgeKernels.data(), 19, m_edgePosition);
    y += 30;
    m_backgroundCheck = MakeCheck(surface, m_ids.backgroundCheck, 26970, 7, y, m_useOriginalBackground);
    m_backgroundPicker = MakePicker(surface, m_ids.backgroundPicker, 180, y, m_background);
    y += 26;
    m_streakCheck = MakeCheck(surface, m_ids.streakCheck, m_ids.streakText, 7, y, m_useOriginalStreak);
    m_streakPicker = MakePicker(surface, m_ids.streakPicker, 180, y, m_streak);
    y += 28;
    // The button is not kept in a member because it has no state to show; OnCommand recognises it
    // by its id.
    auto* seed = new QPushButton(QString::fromStdU16String(PageString(26994)), surface);
    seed->setProperty("controlId", m_ids.seedButton);
    seed->move(7, y);
    seed->adjustSize();
    // MakePicker sets only the colour. This call also disables the picker of a row that uses the
    // original colour, which by default is the background row.
    Sync();
    return y + 32;
}

// A picker is enabled exactly when its "use original" flag is 0. Code that changes either flag has
// to call this, or the picker stays in its former state.
void CSeededEdgePage::Sync()
{
    if (m_backgroundCheck)
        m_backgroundCheck->setChecked(m_useOriginalBackground != 0);
    if (m_streakCheck)
        m_streakCheck->setChecked(m_useOriginalStreak != 0);
    SetPicker(m_backgroundPicker, m_background, m_useOriginalBackground ? 0 : 1);
    SetPicker(m_streakPicker, m_streak, m_useOriginalStreak ? 0 : 1);
    if (m_edgeCombo)
        m_edgeCombo->setCurrentIndex(m_edgePosition);
}

bool CSeededEdgePage::OnCommand(int id, int code)
{
    // Tested first, since the angle edit's id is not among m_ids and would otherwise fall through
    // to the base.
    if (HandleAngleEdit(id))
        return true;
    if (id == m_ids.backgroundCheck && m_backgroundCheck) {
        m_useOriginalBackground = m_backgroundCheck->isChecked() ? 1 : 0;
        // Needed although the box already shows its new state: the picker beside it has to be
        // enabled or disabled to match.
        Sync();
    } else if (id == m_ids.streakCheck && m_streakCheck) {
        m_useOriginalStreak = m_streakCheck->isChecked() ? 1 : 0;
        Sync();
    } else if (id == m_ids.edgeCombo && m_edgeCombo) {
        m_edgePosition = std::max(0, m_edgeCombo->currentIndex());
    } else if (id == m_ids.seedButton) {
        // NewSeed asks for the preview itself, so returning here avoids a second request.
        NewSeed();
        return true;
    } else {
        return CEdgePageBase::OnCommand(id, code);
    }
    RefreshPreview();
    return true;
}

bool CSeededEdgePage::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CPN_COLORCHANGED) {
        // Both colours are read again without asking which picker changed; the other one simply
        // gives back the colour it already had.
        m_background = PickerColor(m_backgroundPicker, m_background);
        m_streak = PickerColor(m_streakPicker, m_streak);
        RefreshPreview();
        return true;
    }
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    if (HandleAngleMessage(message, lParam))
        return true;
    // A spin step is tried after the dial's own message, and here the preview is requested by this
    // method, whereas HandleAngleMessage requests its own.
    if (m_angle.OnSpinStep(message, lParam)) {
        RefreshPreview();
        return true;
    }
    return CEdgePageBase::OnPageMessage(message, wParam, lParam);
}

// Changes the seed and nothing else. As the seed is written into the preset text, a result found
// this way can be brought back later.
void CSeededEdgePage::NewSeed()
{
    m_seed = NewEdgeSeed();
    RefreshPreview();
}

// ---- furry edges ----

CFurryEdgesDlg::CFurryEdgesDlg(QWidget* parent)
    : CSeededEdgePage(kTemplateId, parent, {26482, 26488, 26483, 26487, 26971, 26484, 26485}, 0xFFFFFF, 0, 1),
      m_engine(std::make_unique<CFurryEdges>())
{
    // These values are repeated in ResetToDefaults and have to be changed in both places. The edge
    // position is left at the base's 5, kernel 8.
    m_frequency.SetValue(200);
    m_threshold.SetValue(60);
    m_furLength.SetValue(150);
    m_variance.SetValue(30);
    m_angle.SetAngle(90, true, true);
}

// Defined here because the header only declares CFurryEdges, and the unique_ptr needs the complete
// type to delete the engine.
CFurryEdgesDlg::~CFurryEdgesDlg() = default;

BOOL CFurryEdgesDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 7, 5);
}

std::u16string CFurryEdgesDlg::GetPageTitle() const
{
    return PageString(26766);
}

int CFurryEdgesDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    // The slider ranges here are the same as the clamps in SetXMLParameterString; widening one
    // without the other would make stored values come back altered.
    y += MakeEdgeSlider(m_frequency, surface, 26475, y, 26832, 1, 1000)->height() + 8;
    y += MakeEdgeSlider(m_threshold, surface, 26489, y, 26725, 1, 255)->height() + 8;
    y += MakeEdgeSlider(m_furLength, surface, 26477, y, 26866, 1, 1000)->height() + 8;
    y += MakeEdgeSlider(m_variance, surface, 26479, y, 26867, 1, 359)->height() + 8;
    y = MakeAngle(surface, y);
    return BuildSeededRows(surface, y);
}

CFurryEdgesParams CFurryEdgesDlg::MakeParams() const
{
    CFurryEdgesParams params;
    params.Frequency = m_frequency.GetValue();
    params.Threshold = m_threshold.GetValue();
    params.FurLength = m_furLength.GetValue();
    params.EdgeDetectFilter = NamedKernel(orquil::effects::kEdgeKernels[static_cast<std::size_t>(m_edgePosition)]);
    params.UseOriginalFurryEdgesColor = m_useOriginalStreak;
    params.FurryEdgesColor = m_streak;
    params.UseOriginalBGColor = m_useOriginalBackground;
    params.BGColor = m_background;
    // Only the engine gets the turned angle. The dial and the stored text keep the unturned one,
    // so the default of 90 reaches the engine as 0.
    params.Angle = orquil::effects::FurryEngineAngle(GetAngle());
    params.Variance = m_variance.GetValue();
    params.RandomSeed = m_seed;
    return params;
}

BOOL CFurryEdgesDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                         int denominator, ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    const int format = source->GetPixelFormat();
    // The key is made of the scale, the rectangle and the pixel format. The page's settings are
    // not passed in, so moving a slider does not by itself stop the cache from being kept.
    m_lastKeep = IsSameRenderKey(numerator, denominator, rect, format) ? 1 : 0;
    // The engine is a member so that its cache can outlive one render. This must be set before
    // ApplyFilter, which is the run it applies to.
    m_engine->SetKeepCache(m_lastKeep);
    CFurryEdgesParams params = MakeParams();
    if (!orquil::pages::ApplyFilter(*m_engine, params, source, output, progress, context))
        return FALSE;
    // Recorded only after a successful run, so the key of a failed render is not the one the next
    // render is compared with.
    RememberRenderKey(numerator, denominator, rect, format);
    return TRUE;
}

// Numbers missing from the text end at the lower limit of their slider and a missing angle at 0,
// while missing flags and a missing seed keep their present values.
void CFurryEdgesDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        m_frequency.SetValue(std::clamp(EdgeInt(parser, u"Frequency"), 1, 1000));
        m_threshold.SetValue(std::clamp(EdgeInt(parser, u"Threshold"), 1, 255));
        m_furLength.SetValue(std::clamp(EdgeInt(parser, u"FurLength"), 1, 1000));
        m_variance.SetValue(std::clamp(EdgeInt(parser, u"Variance"), 1, 359));
        SetAngle(EdgeInt(parser, u"Angle"));
        EdgeFlag(parser, u"UseOriginalFurryEdgesColor", m_useOriginalStreak);
        m_streak = static_cast<COLORREF>(EdgeInt(parser, u"FurryEdgesColor")) & 0xFFFFFF;
        EdgeFlag(parser, u"UseOriginalBGColor", m_useOriginalBackground);
        m_background = static_cast<COLORREF>(EdgeInt(parser, u"BGColor")) & 0xFFFFFF;
        // A kernel the list does not hold is refused: the selection stays.
        const int position = orquil::effects::EdgeKernelPosition(EdgeInt(parser, u"EdgeDetectFilter"));
        // An absent id reads as 0, a kernel the list does not hold, so here the selection stays;
        // coloured edges would go to its first row.
        if (position >= 0)
            m_edgePosition = position;
        EdgeSeed(parser, u"RandomSeed", m_seed);
        Sync();
    }
    RefreshPreview();
}

// Stores the dial angle and the kernel's number, not its position, so these texts keep their
// meaning if the edge list is reordered.
void CFurryEdgesDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"FurryEdges");
    parser.WriteInt(u"Frequency", m_frequency.GetValue());
    parser.WriteInt(u"Threshold", m_threshold.GetValue());
    parser.WriteInt(u"FurryEdgesColor", static_cast<std::int32_t>(m_streak));
    parser.WriteInt(u"FurLength", m_furLength.GetValue());
    parser.WriteInt(u"Variance", m_variance.GetValue());
    parser.WriteInt(u"Angle", GetAngle());
    parser.WriteInt(u"UseOriginalFurryEdgesColor", m_useOriginalStreak);
    parser.WriteInt(u"UseOriginalBGColor", m_useOriginalBackground);
    parser.WriteInt(u"BGColor", static_cast<std::int32_t>(m_background));
    parser.WriteInt(u"EdgeDetectFilter", orquil::effects::kEdgeKernels[static_cast<std::size_t>(m_edgePosition)]);
    parser.WriteInt(u"RandomSeed", m_seed);
    parser.Write(text);
}

BOOL CFurryEdgesDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"FurryEdges");
    // The first entry spells out the pair type and the braced ones after it rely on that; without
    // it the element type could not be deduced.
    for (const auto& [id, value] :
         {std::pair<std::u16string_view, int>{u"Frequency", 345}, {u"Threshold", 38}, {u"FurryEdgesColor", 0},
          {u"FurLength", 302}, {u"Variance", 100}, {u"Angle", 0}, {u"UseOriginalFurryEdgesColor", 0},
          {u"UseOriginalBGColor", 1}, {u"BGColor", 0}, {u"EdgeDetectFilter", 8}, {u"RandomSeed", 1}})
        parser.WriteInt(id, value);
    orquil::pages::HandPreset(list, 26767, parser);
    return TRUE;
}

// Returns the seed to 1 as well, so the page gives up a drawn seed and goes back to its starting
// pattern.
void CFurryEdgesDlg::ResetToDefaults()
{
    m_frequency.SetValue(200);
    m_threshold.SetValue(60);
    m_furLength.SetValue(150);
    m_variance.SetValue(30);
    m_edgePosition = orquil::effects::EdgeKernelPosition(8);
    m_background = 0xFFFFFF;
    m_streak = 0;
    m_seed = 1;
    m_useOriginalStreak = 0;
    m_useOriginalBackground = 1;
    SetAngle(90);
    Sync();
    RefreshPreview();
}

// ---- wind ----

CWindDlg::CWindDlg(QWidget* parent)
    : CSeededEdgePage(kTemplateId, parent, {26474, 26300, 26302, 26506, 26972, 26505, 26476}, 0, 0xFFFFFF, 0)
{
    m_strength.SetValue(20);
    m_threshold.SetValue(60);
    m_chance.SetValue(50);
    m_angle.SetAngle(160, true, true);
    // Replaces the base's starting position 5 with that of kernel 3, which is 0. BuildControls
    // reads it, so it must be set by then.
    m_edgePosition = orquil::effects::EdgeKernelPosition(3);
}

BOOL CWindDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 7, 5);
}

std::u16string CWindDlg::GetPageTitle() const
{
    return PageString(26752);
}

int CWindDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    y += MakeEdgeSlider(m_strength, surface, 26473, y, 26746, 1, 100)->height() + 8;
    y += MakeEdgeSlider(m_threshold, surface, 26472, y, 26725, 1, 255)->height() + 8;
    y += MakeEdgeSlider(m_chance, surface, 26471, y, 26920, 1, 100)->height() + 8;
    y = MakeAngle(surface, y);
    return BuildSeededRows(surface, y);
}

// The angle goes to the engine as the dial shows it, without the turn furry edges needs. The
// strength slider becomes the length and the chance slider the density.
CWindParams CWindDlg::MakeParams() const
{
    CWindParams params;
    params.angle = GetAngle();
    params.length = m_strength.GetValue();
    params.threshold = m_threshold.GetValue();
    params.windColour = m_streak;
    params.density = m_chance.GetValue();
    params.useSourceColour = m_useOriginalStreak;
    params.keepPicture = m_useOriginalBackground;
    params.backgroundColour = m_background;
    params.kernel = NamedKernel(orquil::effects::kEdgeKernels[static_cast<std::size_t>(m_edgePosition)]);
    params.seed = m_seed;
    return params;
}

BOOL CWindDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                   ImagingProgress progress, void* context, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    // As in coloured edges, the engine is new for each render and the first-render notice is given
    // up only after a success.
    CWind engine;
    CWindParams params = MakeParams();
    const FirstRenderNotice notice(GetHost(), m_renderedOnce != 0);
    if (!orquil::pages::ApplyFilter(engine, params, source, output, progress, context))
        return FALSE;
    m_renderedOnce = 1;
    return TRUE;
}

void CWindDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        // SetAngle wraps the number where the sliders clamp theirs: a stored 380 becomes 20, while
        // a strength of 380 becomes 100.
        SetAngle(EdgeInt(parser, u"Angle"));
        m_strength.SetValue(std::clamp(EdgeInt(parser, u"Strength"), 1, 100));
        m_threshold.SetValue(std::clamp(EdgeInt(parser, u"Threshold"), 1, 255));
        m_chance.SetValue(std::clamp(EdgeInt(parser, u"ChanceOfWind"), 1, 100));
        EdgeFlag(parser, u"UseOriginalWindColor", m_useOriginalStreak);
        m_streak = static_cast<COLORREF>(EdgeInt(parser, u"WindColor")) & 0xFFFFFF;
        EdgeFlag(parser, u"UseOriginalBGColor", m_useOriginalBackground);
        m_background = static_cast<COLORREF>(EdgeInt(parser, u"BGColor")) & 0xFFFFFF;
        const int position = orquil::effects::EdgeKernelPosition(EdgeInt(parser, u"EdgeDetectFilter"));
        // A kernel number outside the list gives -1 and leaves the selection alone; stored
        // unchecked, it would break the indexing in MakeParams.
        if (position >= 0)
            m_edgePosition = position;
        EdgeSeed(parser, u"RandomSeed", m_seed);
        Sync();
    }
    RefreshPreview();
}

void CWindDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Wind");
    parser.WriteInt(u"Angle", GetAngle());
    parser.WriteInt(u"Strength", m_strength.GetValue());
    parser.WriteInt(u"Threshold", m_threshold.GetValue());
    parser.WriteInt(u"WindColor", static_cast<std::int32_t>(m_streak));
    parser.WriteInt(u"ChanceOfWind", m_chance.GetValue());
    parser.WriteInt(u"UseOriginalWindColor", m_useOriginalStreak);
    parser.WriteInt(u"UseOriginalBGColor", m_useOriginalBackground);
    parser.WriteInt(u"BGColor", static_cast<std::int32_t>(m_background));
    // Written as the kernel's number, which SetXMLParameterString turns back into a position:
    // position 15 is stored as 27.
    parser.WriteInt(u"EdgeDetectFilter", orquil::effects::kEdgeKernels[static_cast<std::size_t>(m_edgePosition)]);
    parser.WriteInt(u"RandomSeed", m_seed);
    parser.Write(text);
}

BOOL CWindDlg::StoreParameters(IDefaultConfigListSet& list)
{
    // The rows below are filled by position, so the order of these fields must match the order of
    // the columns.
    struct Preset {
        int name, angle, strength, threshold;
        COLORREF wind;
        int chance, originalWind, originalBackground;
        COLORREF background;
        int kernel;
    };
    // Colours are COLORREF values with red in the lowest byte: 0x226AE1 is red 225, green 106,
    // blue 34. The last column holds kernel numbers, which must be in kEdgeKernels, or loading the
    // preset would keep whatever edge was selected.
    const Preset presets[] = {
        {26763, 20, 50, 45, 0xFFFFFF, 50, 0, 1, 0, 5},        {26762, 108, 80, 40, 0x226AE1, 90, 0, 0, 0, 8},
        {26761, 130, 50, 50, 0x3970E1, 80, 1, 0, 0xFFFFFF, 3}, {26759, 20, 70, 45, 0x3970E1, 86, 1, 1, 0xFFFFFF, 10},
        {26758, 20, 70, 45, 0xFFFFFF, 86, 0, 0, 0, 12},       {26756, 20, 70, 45, 0, 86, 0, 0, 0xFFFFFF, 12},
        {26754, 20, 50, 34, 0, 86, 1, 0, 0, 27},              {26750, 20, 14, 84, 0, 86, 1, 0, 0, 28},
    };
    for (const Preset& p : presets) {
        // A new parser for each row keeps the text of one preset out of the next.
        CEITCCXMLParser parser;
        parser.CreateCommand(u"Wind");
        parser.WriteInt(u"Angle", p.angle);
        parser.WriteInt(u"Strength", p.strength);
        parser.WriteInt(u"Threshold", p.threshold);
        parser.WriteInt(u"WindColor", static_cast<std::int32_t>(p.wind));
        parser.WriteInt(u"ChanceOfWind", p.chance);
        parser.WriteInt(u"UseOriginalWindColor", p.originalWind);
        parser.WriteInt(u"UseOriginalBGColor", p.originalBackground);
        parser.WriteInt(u"BGColor", static_cast<std::int32_t>(p.background));
        parser.WriteInt(u"EdgeDetectFilter", p.kernel);
        // The fixed seed replaces the one on the page when a preset is loaded, so a preset does
        // not depend on an earlier draw.
        parser.WriteInt(u"RandomSeed", 1);
        orquil::pages::HandPreset(list, p.name, parser);
    }
    return TRUE;
}

// Repeats the starting values of the constructor and the member initialisers; a changed default
// has to be changed there too. Sync follows the last member so that the background picker ends up
// disabled again.
void CWindDlg::ResetToDefaults()
{
    m_strength.SetValue(20);
    m_threshold.SetValue(60);
    m_chance.SetValue(50);
    m_edgePosition = orquil::effects::EdgeKernelPosition(3);
    m_background = 0;
    m_streak = 0xFFFFFF;
    m_seed = 0;
    m_useOriginalStreak = 0;
    m_useOriginalBackground = 1;
    SetAngle(160);
    Sync();
    RefreshPreview();
}
