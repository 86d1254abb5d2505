/*
 * Drives one settings page whose controls, engine and preset text all come from a catalogue plan
 * looked up by effect number. ConfigureEffect must run first: it copies the plan into sliders,
 * button groups, angle and colour, and until it succeeds most methods return neutral values. That
 * state lives in the members, so it works before BuildControls has made any widgets. User input
 * reaches it through OnPageMessage, OnCommand and OnToolNotify, which then ask for a new preview.
 * RenderFilteredImage gathers the state into an engine record and runs the engine, while the two
 * XML methods write and read the same state as text.
 */
#include "edit/pages/effects/CSliderTabFilterPage.h"

#include "edit/CFilterGrid.h"
#include "edit/pages/PageControls.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/effects/CEffectsBrowserDlg.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/viewtools/CPerspectiveTool.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ClassicRandom.h"
#include "platform/kernel/Timing.h"
#include "ui/buttons/CZELGroupBox.h"
#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/ColorPicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

using orquil::effects::EffectPlan;
using orquil::pages::PageString;

namespace {

constexpr int kEffectSliderStyle = 36;
constexpr int kEffectPlainSliderStyle = 0;
constexpr int kEffectToolPointSelect = 2;
constexpr int kEffectToolPerspective = 7;
constexpr int kEffectDescriptionTextId = 26997;
constexpr int kEffectPointHintTextId = 26996;
constexpr int kEffectPerspectiveHintTextId = 26995;
constexpr int kEffectNewSeedTextId = 26994;
// Entry i names m_corners[i], so the order here must follow the x, y pairs of that array. Presets
// store these ids, so a renamed one would no longer match texts already saved.
constexpr const char16_t* kCornerIds[8] = {u"Corner1X", u"Corner1Y", u"Corner2X", u"Corner2Y",
                                           u"Corner3X", u"Corner3Y", u"Corner4X", u"Corner4Y"};

// Brings an angle into 0..359. The remainder keeps the sign of its operand in C++, hence the
// second step: 725 gives 5 at once, while -90 stays -90 and becomes 270.
int NormaliseEffectAngle(int degrees)
{
    const int a = degrees % 360;
    return a < 0 ? a + 360 : a;
}

/// The text of a string id, or the fixed English text when the bundle lacks it.
std::u16string EffectText(int id)
{
    std::u16string text = PageString(orquil::effects::DisplayStringId(id));
    if (text.empty())
        text = std::u16string(orquil::effects::CaptionText(id));
    return text;
}

// Removes only the space character; other characters, tabs included, stay. A caption such as "Edge
// Width" becomes "EdgeWidth".
std::u16string EffectIdWithoutBlanks(std::u16string_view text)
{
    std::u16string id;
    for (char16_t c : text)
        if (c != u' ')
            id.push_back(c);
    return id;
}

} // namespace

CSliderTabFilterPage::CSliderTabFilterPage(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

CSliderTabFilterPage::~CSliderTabFilterPage() = default;

// Works once per page: after a plan is found, later calls return at once, even if the effect
// number has been changed since. A number without a plan leaves m_plan null, and a later call
// searches again.
void CSliderTabFilterPage::ConfigureEffect()
{
    if (m_plan)
        return;
    m_plan = orquil::effects::FindEffect(m_effect);
    if (!m_plan)
        return;
    for (const orquil::effects::SliderPlan& plan : m_plan->sliders) {
        // Each slider needs a control id of its own from kSliderIds, so the plan's sliders beyond
        // the tenth are dropped. BuildControls relies on this when it indexes that table.
        if (m_sliders.size() == kSliderIds.size())
            break;
        // Held by pointer so that the control keeps its address while the vector grows.
        auto slider = std::make_unique<Slider>();
        slider->plan = plan;
        slider->control.SetValue(plan.defaultValue);
        m_sliders.push_back(std::move(slider));
    }
    for (const orquil::effects::GroupPlan& plan : m_plan->groups) {
        // Same limit as for sliders: kGroupIds holds three ids, and the one-digit group numbers in
        // the XML ids count on it too.
        if (m_groups.size() == kGroupIds.size())
            break;
        Group group;
        group.plan = plan;
        for (std::size_t b = 0; b < plan.buttons.size() && b < 3; ++b)
            group.checks[b] = plan.buttons[b].initial;
        m_groups.push_back(std::move(group));
    }
    m_angle.SetAngle(NormaliseEffectAngle(m_plan->initialAngle), true, true);
    m_color = m_plan->defaultColor;
    m_colorCheck = m_plan->initialCheck;
    m_seed = 1;
    // A plan marked as kept gets one engine that lives as long as the page and can reuse work
    // between renders. Other plans get a fresh engine in each RenderFilteredImage call.
    if (m_plan->kept)
        m_kept = orquil::effects::CreateSliderEngine(m_effect);
}

// The host learns the page's flags and kind here, so ConfigureEffect has to come earlier; without
// a plan both are passed as 0.
BOOL CSliderTabFilterPage::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, m_plan ? m_plan->infoFlags : 0, m_plan ? m_plan->infoKind : 0);
}

// The title follows the display language, unlike the description, and is cut to 260 UTF-16 units.
std::u16string CSliderTabFilterPage::GetPageTitle() const
{
    if (!m_plan)
        return {};
    std::u16string title = EffectText(m_plan->nameId);
    if (title.size() > 260)
        title.resize(260);
    return title;
}

std::u16string CSliderTabFilterPage::GetPageDescription() const
{
    // The presets key: the fixed command name, so presets survive a change of language.
    return m_plan ? std::u16string(m_plan->command) : std::u16string();
}

int CSliderTabFilterPage::GetTopicId() const
{
    return m_plan ? m_plan->topic : 0;
}

// Bit value 2 of the plan's flags turns presets on. The same flags go to the host in
// AttachManager, so both see one setting.
BOOL CSliderTabFilterPage::UsesPresets() const
{
    return m_plan && (m_plan->infoFlags & 2) ? TRUE : FALSE;
}

// Effect 88 can be applied only while its first slider is away from 0. A missing slider also reads
// as 0 and so blocks it.
BOOL CSliderTabFilterPage::CanApply()
{
    if (m_effect == 88)
        return GetSliderValue(0) != 0 ? TRUE : FALSE;
    return TRUE;
}

int CSliderTabFilterPage::GetSliderValue(int index) const
{
    if (index < 0 || index >= GetSliderCount())
        return 0;
    return m_sliders[index]->control.GetValue();
}

// Clamps into the plan's range, so callers may pass raw values from presets or picked points: 1200
// on a slider of 0..1000 is stored as 1000. An index out of range is ignored. No preview is
// requested; that is left to the caller, which may set several values first.
void CSliderTabFilterPage::SetSliderValue(int index, int value)
{
    if (index < 0 || index >= GetSliderCount())
        return;
    const orquil::effects::SliderPlan& plan = m_sliders[index]->plan;
    m_sliders[index]->control.SetValue(std::clamp(value, plan.minimum, plan.maximum));
}

void CSliderTabFilterPage::SetAngle(int degrees)
{
    m_angle.SetAngle(NormaliseEffectAngle(degrees), true, true);
}

int CSliderTabFilterPage::GetButton(int group, int button) const
{
    if (group < 0 || group >= GetGroupCount() || button < 0 || button > 2)
        return 0;
    return m_groups[group].checks[button];
}

// Sets the stored state first and then copies it to the widgets, if they exist. Buttons the plan
// does not define are ignored.
void CSliderTabFilterPage::SetButton(int group, int button, int checked)
{
    if (group < 0 || group >= GetGroupCount() || button < 0 || button > 2)
        return;
    Group& g = m_groups[group];
    if (button >= static_cast<int>(g.plan.buttons.size()))
        return;
    g.checks[button] = checked ? 1 : 0;
    // Checking a radio button clears the other two. Unchecking one selects no replacement, so a
    // radio group can be left with all its states at 0.
    if (g.plan.radio && checked)
        for (int other = 0; other < 3; ++other)
            if (other != button)
                g.checks[other] = 0;
    for (int b = 0; b < 3; ++b)
        if (g.buttons[b]) {
            // Blocks the button's signals while it is set from code, so this change is not
            // reported as a click by the user.
            const QSignalBlocker quiet(g.buttons[b]);
            g.buttons[b]->setChecked(g.checks[b] != 0);
        }
}

// The member is the value that renders and presets use; the picker only mirrors it. Before the
// picker exists the colour is just stored, and BuildControls hands it over later.
void CSliderTabFilterPage::SetColor(COLORREF color)
{
    m_color = color;
    if (m_picker)
        m_picker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(color));
}

void CSliderTabFilterPage::SetColorCheck(int checked)
{
    m_colorCheck = checked ? 1 : 0;
    if (m_colorCheckBox) {
        const QSignalBlocker quiet(m_colorCheckBox);
        m_colorCheckBox->setChecked(m_colorCheck != 0);
    }
    // Has to follow the change of m_colorCheck, since the picker's enabled state is worked out
    // from it.
    SyncColorEnable();
}

void CSliderTabFilterPage::SyncColorEnable()
{
    // The picker only matters while the pixels outside are not kept from the picture.
    if (m_picker)
        m_picker->WindowProc(CPM_ENABLE, 0, m_colorCheck ? 0 : 1);
}

void CSliderTabFilterPage::NewSeed()
{
    orquil::imaging::SeedRandom(static_cast<unsigned>(GetTickCount()));
    const int r = orquil::imaging::Random();
    // The divisor equals 32767 / 999, which scales a raw value of 0..32767 down to 0..999. A raw
    // 16400, for example, gives 500.003 and is cut to 500.
    m_seed = static_cast<int>(r / 32.7997997997998);
    RefreshPreview();
}

// Built from the fixed caption and not from EffectText, so a preset saved under one display
// language can be read under another. Changing a caption in the catalogue changes the id as well.
std::u16string CSliderTabFilterPage::SliderXmlId(int index) const
{
    if (index < 0 || index >= GetSliderCount())
        return {};
    return EffectIdWithoutBlanks(orquil::effects::CaptionText(m_sliders[index]->plan.captionId));
}

// Writes only what the plan uses, under the ids and in the order that SetXMLParameterString reads.
// Without a plan the result is a command with an empty name and no parameters.
void CSliderTabFilterPage::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(m_plan ? m_plan->command : std::u16string_view(u""));
    if (m_plan) {
        for (int i = 0; i < GetSliderCount(); ++i)
            parser.WriteInt(SliderXmlId(i), GetSliderValue(i));
        if (m_plan->angle)
            parser.WriteInt(u"Angle", m_angle.GetAngle(true));
        for (int g = 0; g < GetGroupCount(); ++g)
            for (int b = 0; b < static_cast<int>(m_groups[g].plan.buttons.size()) && b < 3; ++b) {
                // The first group's buttons are plain Button1 to Button3; later groups add a
                // suffix, so the second button of the second group is Button2Group1. Each number
                // is a single character, which suffices for three groups of three buttons.
                std::u16string id = u"Button" + std::u16string(1, static_cast<char16_t>(u'1' + b));
                if (g > 0)
                    id += u"Group" + std::u16string(1, static_cast<char16_t>(u'0' + g));
                parser.WriteInt(id, m_groups[g].checks[b]);
            }
        if (m_plan->color) {
            parser.WriteInt(u"Color", static_cast<std::int32_t>(m_color));
            if (m_plan->colorCheck)
                parser.WriteInt(u"ColorButton", m_colorCheck);
        }
        if (m_plan->newSeed)
            parser.WriteInt(u"RandomSeed", m_seed);
        if (m_plan->perspective) {
            // The corners too, so a replay or a preset without the perspective tool warps alike.
            for (int i = 0; i < 8; ++i)
                parser.WriteFloat(kCornerIds[i], m_corners[i]);
        }
    }
    parser.Write(text);
}

void CSliderTabFilterPage::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    // With no plan or an unreadable text the current values stay as they are and only the preview
    // is refreshed.
    if (!m_plan || !parser.Parse(entry.text)) {
        RefreshPreview();
        return;
    }
    // One value carried from id to id: an id missing from the text takes the previous one's value,
    // as stored texts expect.
    std::int32_t v = 0;
    // The order of reading matters because of the carried value. If slider 0 reads 250 and slider
    // 1 has no entry, slider 1 is given 250 too, clamped to its own range; the clamping does not
    // alter v. A missing first entry yields 0.
    for (int i = 0; i < GetSliderCount(); ++i) {
        parser.ReadInt(SliderXmlId(i), v);
        SetSliderValue(i, v);
    }
    if (m_plan->angle) {
        parser.ReadInt(u"Angle", v);
        SetAngle(v);
    }
    for (int g = 0; g < GetGroupCount(); ++g)
        for (int b = 0; b < static_cast<int>(m_groups[g].plan.buttons.size()) && b < 3; ++b) {
            std::u16string id = u"Button" + std::u16string(1, static_cast<char16_t>(u'1' + b));
            if (g > 0)
                id += u"Group" + std::u16string(1, static_cast<char16_t>(u'0' + g));
            parser.ReadInt(id, v);
            SetButton(g, b, v != 0 ? 1 : 0);
        }
    if (m_plan->color) {
        parser.ReadInt(u"Color", v);
        // Keeps the low 24 bits, the red, green and blue bytes of a COLORREF, and drops whatever
        // the stored number has in its top byte.
        SetColor(static_cast<COLORREF>(v) & 0xFFFFFF);
        if (m_plan->colorCheck) {
            parser.ReadInt(u"ColorButton", v);
            SetColorCheck(v != 0 ? 1 : 0);
        }
    }
    if (m_plan->newSeed) {
        parser.ReadInt(u"RandomSeed", v);
        m_seed = v;
    }
    if (m_plan->perspective) {
        // Read into a copy, so a bad entry halfway cannot leave m_corners half changed.
        std::array<double, 8> corners = m_corners;
        bool all = true;
        for (int i = 0; i < 8; ++i) {
            double value = 0;
            // Corners may lie outside the picture by up to its own width or height, hence -1..2
            // and not 0..1. One missing, non-finite or out-of-range value rejects the whole set,
            // and the corners return to those of the full image.
            if (!parser.ReadFloat(kCornerIds[i], value) || !std::isfinite(value) || value < -1.0 || value > 2.0) {
                all = false;
                break;
            }
            corners[i] = value;
        }
        // Only a whole set of corners replaces the image's own.
        m_corners = all ? corners : std::array<double, 8>{0, 0, 1, 0, 1, 1, 0, 1};
    }
    RefreshPreview();
}

// Parts that the plan does not use are passed as 0, so a leftover member value, such as the
// default seed of 1, does not reach the engine. Quality, scale and sizes are filled in by the
// render call.
orquil::effects::EffectInputs CSliderTabFilterPage::GatherInputs() const
{
    orquil::effects::EffectInputs in;
    for (int i = 0; i < GetSliderCount(); ++i)
        in.sliders[i] = GetSliderValue(i);
    in.angle = m_plan && m_plan->angle ? m_angle.GetAngle(true) : 0;
    for (int g = 0; g < GetGroupCount(); ++g)
        for (int b = 0; b < static_cast<int>(m_groups[g].plan.buttons.size()) && b < 3; ++b)
            in.buttons[g][b] = m_groups[g].checks[b] ? 1 : 0;
    in.color = m_plan && m_plan->color ? static_cast<int>(m_color) : 0;
    in.check = m_plan && m_plan->colorCheck ? m_colorCheck : 0;
    in.seed = m_plan && m_plan->newSeed ? m_seed : 0;
    return in;
}

// Fails when there is no tool host, when the current tool is of another kind or when it has no
// corners. The frame is filled by the caller beforehand; demanding a positive width and height
// here lets the caller divide by them.
bool CSliderTabFilterPage::ReadToolCorners(std::vector<POINT>& corners, RECT& frame)
{
    IPageToolHost* tools = PageToolHostOf(GetHost());
    auto* tool = tools ? dynamic_cast<CPerspectiveTool*>(tools->GetPageTool()) : nullptr;
    if (!tool)
        return false;
    const POINT* points = tool->GetCorners();
    if (!points)
        return false;
    corners.assign(points, points + 4);
    return frame.right > 0 && frame.bottom > 0;
}

BOOL CSliderTabFilterPage::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect,
                                               int numerator, int denominator, ImagingProgress progress,
                                               void* context, RenderRequest& request)
{
    if (!m_plan || !source.IsValid())
        return FALSE;
    const int format = source->GetPixelFormat();
    // Compared before the run, against the key left by the last successful render, because
    // RememberRenderKey overwrites that key further down.
    const bool same = IsSameRenderKey(numerator, denominator, rect, format);

    std::unique_ptr<orquil::effects::ISliderEffectEngine> temporary;
    orquil::effects::ISliderEffectEngine* engine = m_kept.get();
    // The local pointer owns a one-off engine until the method returns; a kept engine stays owned
    // by the page.
    if (!m_plan->kept) {
        temporary = orquil::effects::CreateSliderEngine(m_effect);
        engine = temporary.get();
    }
    if (!engine)
        return FALSE;
    // Must be set before Run. The engine may keep its cache only when scale, rectangle and pixel
    // format all match the previous render.
    if (m_plan->caching)
        engine->SetKeepCache(same ? 1 : 0);

    orquil::effects::EffectInputs in = GatherInputs();
    in.quality = request.highQuality;
    in.numerator = numerator;
    // A zero or negative denominator becomes 1, so the scale handed to the engine can be divided
    // by it.
    in.denominator = denominator > 0 ? denominator : 1;
    in.requestSize = request.sourceSize;
    in.sourceSize = source->GetSize();

    orquil::effects::EffectRun run;
    run.fields = orquil::effects::BuildEngineRecord(m_effect, in);
    run.progress = progress;
    run.context = context;

    if (m_plan->grid) {
        // The button that shows the grid is the first one of group 0 for effect 81 and of group 1
        // for other effects. If that group is absent, GetButton returns 0 and the grid is hidden.
        const int gridGroup = m_effect == 81 ? 0 : 1;
        if (IPageToolHost* tools = PageToolHostOf(GetHost()))
            if (CFilterGrid* grid = tools->GetPageGrid(false))
                grid->SetVisible(GetButton(gridGroup, 0));
    }

    // Two-way link between pixels and fractions. With the tool present its corners win and are
    // saved as fractions, so x = 320 in a 640 wide image is stored as 0.5. Without it the
    // fractions are scaled back, 0.25 giving 160. Storing fractions lets a preset fit an image of
    // another size.
    if (m_effect == 81) {
        // The corners belong to the working image; without the tool the stored fractions of it.
        CDIBPtr working;
        if (GetHost())
            GetHost()->GetWorkingImage(&working);
        const SIZE size = working.IsValid() ? working->GetSize() : source->GetSize();
        run.frame = RECT{0, 0, size.cx, size.cy};
        if (ReadToolCorners(run.corners, run.frame)) {
            for (int i = 0; i < 4; ++i) {
                m_corners[2 * i] = static_cast<double>(run.corners[i].x) / size.cx;
                m_corners[2 * i + 1] = static_cast<double>(run.corners[i].y) / size.cy;
            }
        } else {
            // Sets the size to four whatever ReadToolCorners left behind, since it can fill the
            // list and still return false.
            run.corners.resize(4);
            for (int i = 0; i < 4; ++i)
                run.corners[i] = POINT{static_cast<LONG>(std::lround(m_corners[2 * i] * size.cx)),
                                       static_cast<LONG>(std::lround(m_corners[2 * i + 1] * size.cy))};
        }
    }

    CDIBPtr result;
    {
        // The inner block ends the notice's life as soon as the engine returns, on failure as well
        // as on success.
        const FirstRenderNotice notice(GetHost(), m_renderedOnce != 0);
        result = engine->Run(source, run);
    }
    if (!result.IsValid())
        return FALSE;
    output = result;
    // Reached only with a valid result, so a failed run changes neither the output, the remembered
    // key nor m_renderedOnce.
    RememberRenderKey(numerator, denominator, rect, format);
    m_renderedOnce = 1;
    return TRUE;
}

void CSliderTabFilterPage::OnImageChanged()
{
    if (m_plan && m_plan->caching && m_kept)
        m_kept->SetKeepCache(0);
    RefreshPreview();
}

// Goes through the setters so that existing widgets follow the stored values, and asks for a
// single preview at the end.
void CSliderTabFilterPage::ResetToDefaults()
{
    if (!m_plan)
        return;
    for (int i = 0; i < GetSliderCount(); ++i)
        SetSliderValue(i, m_sliders[i]->plan.defaultValue);
    SetAngle(m_plan->initialAngle);
    SetColorCheck(m_plan->initialCheck);
    SetColor(m_plan->defaultColor);
    for (int g = 0; g < GetGroupCount(); ++g)
        for (int b = 0; b < static_cast<int>(m_groups[g].plan.buttons.size()) && b < 3; ++b)
            SetButton(g, b, m_groups[g].plan.buttons[b].initial);
    m_seed = 1;
    if (m_plan->perspective) {
        m_corners = {0, 0, 1, 0, 1, 1, 0, 1};
        // The tool's own corners must be reset too, because a render prefers them to m_corners and
        // would otherwise bring the old warp back.
        if (IPageToolHost* tools = PageToolHostOf(GetHost()))
            if (auto* tool = dynamic_cast<CPerspectiveTool*>(tools->GetPageTool()))
                tool->Reset();
    }
    RefreshPreview();
}

// A plan gets at most one tool, and point picking takes precedence over perspective. Attaching
// this page is what makes the tool report to OnToolNotify.
void CSliderTabFilterPage::OnPageActivate()
{
    if (!m_plan)
        return;
    IPageToolHost* tools = PageToolHostOf(GetHost());
    if (!tools)
        return;
    if (m_plan->pickX >= 0) {
        if (CEditViewTool* tool = tools->SetPageTool(kEffectToolPointSelect)) {
            tool->Attach(this);
            tool->SetEnabled(1);
        }
    } else if (m_plan->perspective) {
        if (CEditViewTool* tool = tools->SetPageTool(kEffectToolPerspective))
            tool->Attach(this);
    }
    if (m_plan->grid)
        tools->GetPageGrid(true);
    else
        tools->RemovePageGrid();
}

// Undoes OnPageActivate. The page detaches from the tool before the tool is removed, while the
// pointer is still valid, and the base class is called last.
void CSliderTabFilterPage::OnPageDeactivate()
{
    if (IPageToolHost* tools = PageToolHostOf(GetHost())) {
        if (CEditViewTool* tool = tools->GetPageTool()) {
            tool->Detach(this);
            if (m_plan && (m_plan->pickX >= 0 || m_plan->perspective))
                tools->RemovePageTool();
        }
        if (m_plan && m_plan->grid)
            tools->RemovePageGrid();
    }
    CTabFilterPage::OnPageDeactivate();
}

// Turns a position given as fractions of the image into slider values in thousandths, cutting off
// the rest: 0.4567 becomes 456. Non-finite values are refused first, since clamping does not
// remove a NaN and converting one to int is undefined.
void CSliderTabFilterPage::HandlePickedPoint(double x, double y)
{
    if (!m_plan)
        return;
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    // With the first button off, effect 22 has a horizontal axis, so y goes into the slider that
    // normally takes x.
    if (m_effect == 22 && GetGroupCount() > 0 && !GetButton(0, 0)) {
        // Mirrored top to bottom: the position is the picked row.
        if (m_plan->pickX >= 0)
            SetSliderValue(m_plan->pickX, static_cast<int>(y * 1000));
    } else {
        if (m_plan->pickX >= 0)
            SetSliderValue(m_plan->pickX, static_cast<int>(x * 1000));
        if (m_plan->pickY >= 0)
            SetSliderValue(m_plan->pickY, static_cast<int>(y * 1000));
    }
    RefreshPreview();
}

void CSliderTabFilterPage::OnToolNotify(int code, void* data)
{
    // For a picked point, data must lead to two doubles, x and then y.
    if (code == CPointSelectTool::kPicked && data) {
        const auto* point = static_cast<const double*>(data);
        HandlePickedPoint(point[0], point[1]);
    } else if (code == CPerspectiveTool::kChanged) {
        // Nothing is copied here: the render this asks for reads the new corners from the tool
        // itself.
        if (GetHost())
            GetHost()->RequestPreview(1, 1, 1, 0);
    }
}

bool CSliderTabFilterPage::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        RefreshPreview();
        return true;
    }
    // The dial's messages count only if the plan has an angle; otherwise they fall through to the
    // later tests and finally the base class.
    if ((message == WM_USER + 2 || message == ACN_ANGLE) && m_plan && m_plan->angle) {
        m_angle.OnDialChange(static_cast<int>(lParam));
        RefreshPreview();
        return true;
    }
    if (m_angle.OnSpinStep(message, lParam)) {
        RefreshPreview();
        return true;
    }
    if (message == CPN_COLORCHANGED && m_plan && m_plan->color) {
        // The message serves only as a signal; the new colour is fetched from the picker.
        if (m_picker)
            m_color = static_cast<COLORREF>(m_picker->WindowProc(CPM_GETCOLOR, 0, 0));
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

// The opposite direction to SetButton: the widgets are the source here. Buttons without a widget
// keep their stored state, so nothing is lost when the window has not been built.
void CSliderTabFilterPage::ReadButtonsFromWindow()
{
    for (Group& g : m_groups)
        for (int b = 0; b < 3; ++b)
            if (g.buttons[b])
                g.checks[b] = g.buttons[b]->isChecked() ? 1 : 0;
    if (m_colorCheckBox)
        m_colorCheck = m_colorCheckBox->isChecked() ? 1 : 0;
}

bool CSliderTabFilterPage::OnCommand(int id, int code)
{
    if (id == kNewSeedId) {
        NewSeed();
        return true;
    }
    // Every group uses the same three button ids, so the id does not tell which group was clicked.
    // For that reason all buttons are read again.
    if ((id >= kGroupButtonId && id <= kGroupButtonId + 2) || id == kColorCheckId) {
        ReadButtonsFromWindow();
        SyncColorEnable();
        RefreshPreview();
        return true;
    }
    if (id == kAngleEditId && m_angle.IsCreated()) {
        // The command counts as handled even when no preview follows, which is the case if the
        // plan has no angle or OnEditChange returns false.
        if (m_plan && m_plan->angle && m_angle.OnEditChange())
            RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

// Stacks the controls from top to bottom and returns the first free y below them. Each block adds
// its own height plus the gap s, so a new block has to advance y as well or the next one will
// overlap it.
int CSliderTabFilterPage::BuildControls(QWidget* surface)
{
    if (!m_plan)
        return 10;
    const int dpi = surface->logicalDpiX();
    const int e = dpi <= 100 ? 0 : 2;
    int s = dpi <= 100 ? 14 : 16;
    // Compact plans halve the gap, from 14 to 7 or, above 100 dpi, from 16 to 8.
    if (m_plan->compact)
        s = dpi <= 100 ? 7 : 8;
    int y = 10;
    const int width = std::max(surface->width(), 220);

    // Such a page shows only its text, so none of the blocks below are built.
    if (m_plan->descriptionOnly) {
        auto* text = new QLabel(QString::fromStdU16String(orquil::pages::FormatPageString(kEffectDescriptionTextId, GetPageTitle())),
                                surface);
        text->setObjectName(QStringLiteral("description"));
        text->setWordWrap(true);
        text->setGeometry(7, y + 2 * s, width - 14, 60);
        return y + 2 * s + 60 + s;
    }

    const int style = UsesSchemeColors() ? kEffectSliderStyle : kEffectPlainSliderStyle;
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        Slider& slider = *m_sliders[i];
        CFancySlider* control = slider.control.Create(surface, kSliderIds[i], 7, y, EffectText(slider.plan.captionId),
                                                      slider.plan.minimum, slider.plan.maximum, style);
        FitSlider(control);
        y += control->height() + s;
    }
    if (m_plan->angle) {
        m_angle.Init(EffectText(m_plan->angleCaptionId));
        m_angle.Create(surface, RECT{7, y, 207, y + 48}, kAngleId);
        y += 48 + s;
    }
    if (m_plan->color) {
        auto* caption = new QLabel(QString::fromStdU16String(EffectText(m_plan->colorCaptionId)), surface);
        caption->move(7, y);
        caption->adjustSize();
        m_picker = new ColorPicker(surface);
        m_picker->Create(u"ColorPicker", RECT{7 + caption->width() + 6, y - 2, 7 + caption->width() + 56, y + 18},
                         surface, kColorId);
        m_picker->WindowProc(CPM_SETCOLOR, 0, static_cast<LPARAM>(m_color));
        y += 20 + e;
        if (m_plan->colorCheck) {
            auto* check = new QCheckBox(QString::fromStdU16String(EffectText(m_plan->colorCheckCaptionId)), surface);
            check->setProperty("controlId", kColorCheckId);
            check->move(7, y);
            check->adjustSize();
            check->setChecked(m_colorCheck != 0);
            // The surface owns the widget through Qt's parent rule. The QPointer member turns null
            // when the widget is destroyed, which is why other methods test it before use.
            m_colorCheckBox = check;
            y += 20 + e;
        }
        // Gives the new picker the enabled state that matches the current check value.
        SyncColorEnable();
        y += s;
    }
    const int g = e + 20;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        Group& group = m_groups[i];
        const int count = static_cast<int>(std::min<std::size_t>(group.plan.buttons.size(), 3));
        // One row of g for the first button, one more for a caption and one for each further
        // button. At 96 dpi g is 20, so a captioned group of two is 60 high, with its buttons at
        // 20 and 40.
        const int height = (group.plan.captionId ? 2 * g : g) + (count > 1 ? g : 0) + (count > 2 ? g : 0);
        auto* box = new CZELGroupBox(surface);
        box->Create(group.plan.captionId ? EffectText(group.plan.captionId) : std::u16string(),
                    RECT{7, y, 7 + std::max(160, width - 14), y + height}, surface, CZELGroupBox::kUnnumbered);
        box->setProperty("groupId", kGroupIds[i]);
        int by = group.plan.captionId ? g : 2;
        for (int b = 0; b < count; ++b) {
            const QString text = QString::fromStdU16String(EffectText(group.plan.buttons[b].textId));
            QAbstractButton* button = group.plan.radio ? static_cast<QAbstractButton*>(new QRadioButton(text, box))
                                                       : static_cast<QAbstractButton*>(new QCheckBox(text, box));
            // OnCommand tests for this same range of three ids, so the two have to change
            // together.
            button->setProperty("controlId", kGroupButtonId + b);
            button->move(8, by);
            button->adjustSize();
            button->setChecked(group.checks[b] != 0);
            group.buttons[b] = button;
            by += g;
        }
        y += height + s;
    }
    if (m_plan->newSeed) {
        auto* seed = new QPushButton(QString::fromStdU16String(PageString(kEffectNewSeedTextId)), surface);
        seed->setProperty("controlId", kNewSeedId);
        seed->move(7, y);
        seed->adjustSize();
        m_seedButton = seed;
        y += seed->height() + s;
    }
    if (m_plan->pickX >= 0 || m_plan->perspective) {
        auto* hint = new QLabel(
            QString::fromStdU16String(PageString(m_plan->perspective ? kEffectPerspectiveHintTextId : kEffectPointHintTextId)),
            surface);
        hint->setObjectName(m_plan->perspective ? QStringLiteral("perspectiveHint") : QStringLiteral("pointHint"));
        hint->setWordWrap(true);
        hint->setGeometry(7, y, width - 14, 40);
        y += 40 + s;
    }
    return y;
}
