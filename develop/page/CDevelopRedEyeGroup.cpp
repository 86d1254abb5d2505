// The red-eye group of the Repair tab.

#include "develop/page/CDevelopRedEyeGroup.h"
#include "develop/page/DevelopTexts.h"

#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "imaging/DevelopSettingsText.h"
#include "ui/sliders/CFancySlider.h"

#include <algorithm>
#include <cmath>

namespace {

// Both are slider positions, not stored values: size 25 stands for 0.25 * kFullSize = 0.0125 of
// the diagonal, and darkening 50 for 0.5.
constexpr int kDefaultSize = 25;
constexpr int kDefaultDarkening = 50;

DevelopGroupPlan RedEyePlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Red Eye";
    plan.mask = [](DevelopGroupMask& m) { m.RedEye = 1; };
    plan.active = BlockActive<&CDevelopParams::RedEye>;
    plan.version = BlockVersion<&CDevelopParams::RedEye>;
    // Size starts at 1 and not at 0, so a size taken from the slider is never zero.
    plan.sliders = {
        {CDevelopRedEyeGroup::kDarkeningSlider, u"Darken", 0, 100, nullptr, nullptr},
        {CDevelopRedEyeGroup::kSizeSlider, u"Size", 1, 100, nullptr, nullptr},
    };
    return plan;
}

RedEyeRegion RegionOf(const FractionRect& r)
{
    RedEyeRegion region;
    region.Left = r.left;
    region.Right = r.right;
    region.Top = r.top;
    region.Bottom = r.bottom;
    return region;
}

} // namespace

CDevelopRedEyeGroup::CDevelopRedEyeGroup(QWidget* parent) : CDevelopGroup(RedEyePlan(), parent) {}

// The page takes the tool off the view before its groups go (ReleaseViewTool).
CDevelopRedEyeGroup::~CDevelopRedEyeGroup() = default;

// Sets labels, ranges and defaults with m_recordHistory off, because OnSliderChanged returns at
// once in that state. The old value is put back at the end.
void CDevelopRedEyeGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    if (CFancySlider* slider = GetSlider(kDarkeningSlider))
        slider->SetLabelAndRange(DevelopText(27724, u"Darken"), 0.0f, 100.0f, kDefaultDarkening, 0);
    if (CFancySlider* slider = GetSlider(kSizeSlider))
        slider->SetLabelAndRange(DevelopText(27725, u"Size"), 1.0f, 100.0f, kDefaultSize, 0);
    if (CFancySlider* slider = GetSlider(kDarkeningSlider))
        slider->SetValue(kDefaultDarkening);
    if (CFancySlider* slider = GetSlider(kSizeSlider))
        slider->SetValue(kDefaultSize);
    m_recordHistory = record;
}

// Looked up at each use and not kept, since the view may have changed its tool in between. Null
// without a callback or with a tool of another type.
CDMMultiRedEyeTool* CDevelopRedEyeGroup::Tool() const
{
    return m_callback ? dynamic_cast<CDMMultiRedEyeTool*>(m_callback->GetViewTool()) : nullptr;
}

// An eye is one index into five parallel lists, and code that adds or removes an eye must change
// all five. Counts can differ after SetParameters, which copies the lists of the settings as they
// come; indexing across the lists relies on this test.
bool CDevelopRedEyeGroup::Consistent() const
{
    const std::size_t n = m_positions.size();
    return m_sizes.size() == n && m_darkening.size() == n && m_viewRects.size() == n && m_sourceRects.size() == n;
}

void CDevelopRedEyeGroup::RebuildMapper(const CDevelopParams& settings)
{
    // The mapper is given the address of this member, so the settings are copied here first and
    // not passed from the caller's object, which may be a local. m_mapper is declared after
    // m_mapped and is therefore destroyed before it.
    m_mapped = settings;
    int angle = 0, mirror = 0;
    SIZE full{};
    if (m_callback) {
        m_callback->GetRawOrientation(angle, mirror);
        full = m_callback->GetFullImageSize();
    }
    m_mapper = std::make_unique<DevelopGeometryMapper>(&m_mapped, full, angle, mirror);
    // The sizes are worked out here, before EyeRects or ToSourcePosition use the mapper. Whoever
    // needs rectangles for new geometry calls RebuildMapper first.
    m_mapper->ComputeSizes();
}

void CDevelopRedEyeGroup::EyeRects(std::pair<double, double> p, double s, FractionRect& source,
                                   FractionRect& view) const
{
    // Both results are set even when there is no mapper, so callers can store them without a test
    // and the lists stay equally long.
    source = FractionRect{};
    view = FractionRect{};
    if (!m_mapper)
        return;
    m_mapper->CircleToFractionRect(p.first, p.second, s, &source);
    const SIZE developed = m_callback ? m_callback->GetDevelopedImageSize() : SIZE{};
    RECT pixels{};
    // Only the fractions are kept; the pixel rectangle is an output the call asks for and is
    // dropped.
    m_mapper->MapCircleToOutput(p.first, p.second, s, developed, &view, &pixels);
}

// The way back from EyeRects: a point on the developed picture goes through the geometry to the
// source, where positions are stored. Without a mapper or with an empty picture the point is taken
// as it is; both ways the result is kept within 0 to 1.
std::pair<double, double> CDevelopRedEyeGroup::ToSourcePosition(double fx, double fy) const
{
    const SIZE developed = m_callback ? m_callback->GetDevelopedImageSize() : SIZE{};
    const SIZE full = m_callback ? m_callback->GetFullImageSize() : SIZE{};
    if (!m_mapper || full.cx < 1 || full.cy < 1 || developed.cx < 1 || developed.cy < 1)
        return {std::clamp(fx, 0.0, 1.0), std::clamp(fy, 0.0, 1.0)};
    double sx = fx, sy = fy;
    m_mapper->MapFractionToSource(fx, fy, developed, full, &sx, &sy);
    return {std::clamp(sx, 0.0, 1.0), std::clamp(sy, 0.0, 1.0)};
}

void CDevelopRedEyeGroup::GetParameters(CDevelopParams& out)
{
    out.RedEye.Active = m_enabled;
    out.RedEye.Version = m_version;
    out.RedEye.darkening = m_darkening;
    out.RedEye.sizes = m_sizes;
    out.RedEye.positions = m_positions;
}

void CDevelopRedEyeGroup::GetParameterMask(DevelopGroupMask& mask) const
{
    mask.RedEye = 1;
}

// Takes over the eyes, rebuilds the mapper and both rectangle lists, then brings tool, sliders and
// switch in line. A null mask means all settings. The geometry groups count too, because the view
// rectangles depend on them while the stored positions do not.
void CDevelopRedEyeGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->RedEye && !mask->LensDistortion && !mask->Rotation && !mask->Perspective && !mask->Crop)
        return;
    // A geometry change alone keeps the eyes and only moves them on the developed picture.
    CDevelopParams settings = in;
    // With only geometry in the mask, the eyes in the incoming settings are not meant for this
    // group. They are replaced by those of the current settings, and the rest of the code can
    // treat both cases alike.
    if (mask && !mask->RedEye && m_callback) {
        CDevelopParams current(0);
        m_callback->GetDevelopSettings(current);
        settings.RedEye = current.RedEye;
    }
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    m_version = settings.RedEye.Version;
    m_sizes = settings.RedEye.sizes;
    m_darkening = settings.RedEye.darkening;
    m_positions = settings.RedEye.positions;
    m_viewRects.clear();
    m_sourceRects.clear();
    RebuildMapper(settings);
    // Each rectangle needs both a position and a size. When the counts differ the rectangle lists
    // stay empty, and Consistent() then answers false.
    if (!m_positions.empty() && m_positions.size() == m_sizes.size()) {
        for (std::size_t i = 0; i < m_positions.size(); ++i) {
            FractionRect source, view;
            EyeRects(m_positions[i], m_sizes[i], source, view);
            m_sourceRects.push_back(source);
            m_viewRects.push_back(view);
        }
    }
    // Without the tool the first eye is shown; if there are no eyes, ShowEye finds index 0 out of
    // range and shows the defaults.
    int shown = 0;
    if (CDMMultiRedEyeTool* tool = Tool()) {
        tool->DeleteAllPoints();
        SendRegionsToTool(true);
        // Read after the regions were replaced, as the selection from before belongs to the old
        // eyes.
        shown = tool->GetSelected();
        tool->SetActive(settings.RedEye.Active);
    }
    // Eyes without their boxes (counts that differ) are not shown on the sliders.
    ShowEye(Consistent() ? shown : -1);
    SetEnabledState(settings.RedEye.Active);
    m_recordHistory = record;
    UpdateAtDefaults();
}

// Regions go over in the order of m_viewRects, so an index reported by the tool is also the index
// into the lists here. Keep that order when changing either side.
void CDevelopRedEyeGroup::SendRegionsToTool(bool redraw)
{
    CDMMultiRedEyeTool* tool = Tool();
    if (!tool)
        return;
    std::vector<RedEyeRegion> regions;
    regions.reserve(m_viewRects.size());
    for (const FractionRect& r : m_viewRects)
        regions.push_back(RegionOf(r));
    tool->SetRegions(std::move(regions), redraw ? TRUE : FALSE);
}

// Puts the values of one eye on the sliders, or the defaults for an index outside the lists, such
// as -1. A stored size of 0.02 shows as 0.02 * 100 / 0.05 = 40, and a darkening of 0.7 as 70.
void CDevelopRedEyeGroup::ShowEye(int index)
{
    int size = kDefaultSize;
    int darkening = kDefaultDarkening;
    if (index >= 0 && static_cast<std::size_t>(index) < m_sizes.size() &&
        static_cast<std::size_t>(index) < m_darkening.size()) {
        size = static_cast<int>(std::lround(m_sizes[static_cast<std::size_t>(index)] * 100.0 / kFullSize));
        darkening = static_cast<int>(std::lround(m_darkening[static_cast<std::size_t>(index)] * 100.0));
    }
    // With the flag off the sliders do not write back. A size of 0.06 would be position 120 and
    // shows as 100, but the eye keeps its 0.06.
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    if (CFancySlider* slider = GetSlider(kSizeSlider))
        slider->SetValue(std::clamp(size, 1, 100));
    if (CFancySlider* slider = GetSlider(kDarkeningSlider))
        slider->SetValue(std::clamp(darkening, 0, 100));
    m_recordHistory = record;
}

// Puts the present geometry into the settings to go back to, so that a revert of the eyes does not
// also undo the turn, lens, perspective and crop.
void CDevelopRedEyeGroup::KeepOnRevert(CDevelopParams& initial) const
{
    if (!m_callback)
        return;
    // The eyes sit on the source; the view shows them through the current turn, lens and crop.
    CDevelopParams current(0);
    m_callback->GetDevelopSettings(current);
    DevelopGroupMask geometry;
    geometry.LensDistortion = geometry.Rotation = geometry.Perspective = geometry.Crop = 1;
    CopyDevelopGroups(current, initial, geometry);
}

// The tool is switched before the base class acts. SwitchOn is the variant for changes that start
// in this group: it only sets the state, and its callers send NotifyChanged themselves.
void CDevelopRedEyeGroup::SetEnabled(BOOL on)
{
    if (CDMMultiRedEyeTool* tool = Tool())
        tool->SetActive(on ? 1 : 0);
    CDevelopGroup::SetEnabled(on);
}

// All five lists are emptied together, which keeps them consistent at zero eyes; rectangles left
// behind would belong to the old picture.
void CDevelopRedEyeGroup::OnImageUnloaded()
{
    m_viewRects.clear();
    m_sourceRects.clear();
    m_sizes.clear();
    m_darkening.clear();
    m_positions.clear();
}

CEditViewTool* CDevelopRedEyeGroup::ActivateTool(bool on)
{
    if (!m_callback)
        return nullptr;
    // The eyes and the retouch brush never share the view.
    m_callback->SetRepairBrushTool(FALSE, 12, nullptr, nullptr);
    CDevelopParams settings(0);
    m_callback->GetDevelopSettings(settings);
    // Done before the early return below, so the mapper follows the current geometry even when the
    // tool is already on the view.
    RebuildMapper(settings);
    CDMMultiRedEyeTool* current = Tool();
    // Already as wanted: the tool stays with its eyes, or, for off, null is returned and a tool of
    // another type is left in place.
    if ((current != nullptr) == on)
        return current;
    if (!on) {
        // Undoes both registrations made when the tool was set, Attach and SetPointObserver, while
        // the tool is still on the view. Afterwards it no longer reports to this group.
        current->Detach(this);
        current->SetPointObserver(nullptr);
        m_callback->ClearViewTool();
        return nullptr;
    }
    auto* tool = dynamic_cast<CDMMultiRedEyeTool*>(m_callback->SetViewTool(kRedEyeToolKind));
    if (!tool)
        return nullptr;
    tool->Attach(this);
    tool->SetPointObserver(this);
    // The rectangles may date from an earlier geometry, so they are worked out again from the
    // stored positions with the fresh mapper before they go to the tool.
    if (!m_positions.empty() && m_positions.size() == m_sizes.size()) {
        m_viewRects.clear();
        m_sourceRects.clear();
        for (std::size_t i = 0; i < m_positions.size(); ++i) {
            FractionRect source, view;
            EyeRects(m_positions[i], m_sizes[i], source, view);
            m_sourceRects.push_back(source);
            m_viewRects.push_back(view);
        }
    }
    SendRegionsToTool(false);
    tool->SetActive(settings.RedEye.Active);
    return tool;
}

void CDevelopRedEyeGroup::SwitchOn(bool on)
{
    if (CDMMultiRedEyeTool* tool = Tool())
        tool->SetActive(on ? 1 : 0);
    SetEnabledState(on ? 1 : 0);
}

void CDevelopRedEyeGroup::OnSliderChanged(int id)
{
    // Sliders set from the eyes themselves change nothing.
    if (!m_recordHistory)
        return;
    CDMMultiRedEyeTool* tool = Tool();
    const int selected = tool ? tool->GetSelected() : -1;
    // For -1 this becomes a very large number, so each use below tests selected >= 0 or the range
    // of the index first.
    const auto index = static_cast<std::size_t>(selected);
    if (id == kSizeSlider && Consistent() && selected >= 0 && index < m_positions.size()) {
        // The reverse of ShowEye: position 40 becomes 40 / 100 * 0.05 = 0.02 of the diagonal.
        const double s = GetSliderPosition(kSizeSlider) / 100.0 * kFullSize;
        // Writes straight into the lists, as the next line sends the new view rectangle to the
        // tool. The centre stays, only the size changes.
        EyeRects(m_positions[index], s, m_sourceRects[index], m_viewRects[index]);
        tool->SetRegion(RegionOf(m_viewRects[index]), selected, TRUE);
        m_sizes[index] = s;
    }
    if (id == kDarkeningSlider && selected >= 0 && index < m_darkening.size())
        m_darkening[index] = GetSliderPosition(kDarkeningSlider) / 100.0;
    // Without a chosen eye the sliders only set the next eye's values.
    if (selected < 0 || index >= m_positions.size())
        return;
    // Changing an eye turns the group on, so that the change shows in the picture.
    if (Consistent() && !m_positions.empty())
        SwitchOn(true);
    NotifyChanged(0);
}

// Keeps the lists in step with what the user does in the tool. What data points to depends on the
// code: two doubles for an added point, one int for chosen, deleted and wheel. The list indices
// equal those of the tool.
void CDevelopRedEyeGroup::OnNotify(int code, void* data)
{
    CDMMultiRedEyeTool* tool = Tool();
    switch (code) {
    case 24: { // the chosen eye's box moved on the view
        SwitchOn(true);
        const int i = tool ? tool->GetSelected() : -1;
        if (tool && Consistent() && i >= 0 && static_cast<std::size_t>(i) < m_positions.size()) {
            const std::vector<RedEyeRegion> boxes = tool->GetRegions();
            // Takes over the boxes of all eyes, not just the chosen one, and stops at the shorter
            // of the two lists.
            for (std::size_t k = 0; k < boxes.size() && k < m_viewRects.size(); ++k)
                m_viewRects[k] = FractionRect{boxes[k].Left, boxes[k].Right, boxes[k].Top, boxes[k].Bottom};
            const FractionRect& box = m_viewRects[static_cast<std::size_t>(i)];
            // The middle of the box is the eye's new place: left 0.4 and right 0.5 give 0.45. It
            // is mapped to the source, because only source positions stay valid when the geometry
            // changes.
            m_positions[static_cast<std::size_t>(i)] =
                ToSourcePosition(box.left + (box.right - box.left) / 2, box.top + (box.bottom - box.top) / 2);
            // This view rectangle is dropped on purpose of the call: m_viewRects already holds the
            // box as the tool has it, and only the source rectangle needs working out again.
            FractionRect view;
            EyeRects(m_positions[static_cast<std::size_t>(i)], m_sizes[static_cast<std::size_t>(i)],
                     m_sourceRects[static_cast<std::size_t>(i)], view);
        }
        NotifyChanged(1);
        break;
    }
    // Choosing an eye only moves the sliders to its values; no setting changes, so there is no
    // NotifyChanged.
    case CDMMultiRedEyeTool::kSelected: {
        const int i = data ? *static_cast<const int*>(data) : -1;
        if (Consistent() && i >= 0 && static_cast<std::size_t>(i) < m_positions.size())
            ShowEye(i);
        break;
    }
    case CDMMultiRedEyeTool::kAdded: {
        if (!data)
            break;
        const auto* point = static_cast<const double*>(data);
        SwitchOn(true);
        const std::pair<double, double> position = ToSourcePosition(point[0], point[1]);
        // A new eye takes its size and darkening from the sliders, which hold the values of the
        // eye shown last or those set since.
        const double size = GetSliderPosition(kSizeSlider) / 100.0 * kFullSize;
        // One entry goes onto each of the five lists before NotifyChanged, so whoever reacts to it
        // finds them equally long.
        m_sizes.push_back(size);
        m_darkening.push_back(GetSliderPosition(kDarkeningSlider) / 100.0);
        m_positions.push_back(position);
        FractionRect source, view;
        EyeRects(position, size, source, view);
        m_sourceRects.push_back(source);
        m_viewRects.push_back(view);
        // The tool knows only the point; this gives it the box as mapped through the geometry for
        // the chosen size.
        if (tool && tool->GetSelected() >= 0)
            tool->SetRegion(RegionOf(view), tool->GetSelected(), TRUE);
        NotifyChanged(1);
        break;
    }
    case CDMMultiRedEyeTool::kDeleted: {
        const int e = data ? *static_cast<const int*>(data) : -1;
        // Tested before any erase, so a bad index or unequal lists leave all five untouched.
        if (!Consistent() || e < 0 || static_cast<std::size_t>(e) >= m_positions.size())
            break;
        const auto at = static_cast<std::ptrdiff_t>(e);
        m_viewRects.erase(m_viewRects.begin() + at);
        m_sourceRects.erase(m_sourceRects.begin() + at);
        m_sizes.erase(m_sizes.begin() + at);
        m_darkening.erase(m_darkening.begin() + at);
        m_positions.erase(m_positions.begin() + at);
        // With the last eye gone the group goes off; adding, moving or resizing an eye switches it
        // on again.
        if (m_positions.empty())
            SwitchOn(false);
        NotifyChanged(1);
        break;
    }
    case CDMMultiRedEyeTool::kWheel: {
        const int delta = data ? *static_cast<const int*>(data) : 0;
        CFancySlider* slider = GetSlider(kSizeSlider);
        if (!slider)
            break;
        const int step = std::max(1, static_cast<int>(100 * 0.03));
        const BOOL record = m_recordHistory;
        m_recordHistory = FALSE; // the eye itself stays; no render
        // One wheel notch is 120 and moves the slider by step, here 3: from 25 to 28, or to 31 for
        // a delta of 240. The result is kept within the slider's range of 1 to 100.
        slider->SetValue(std::clamp(GetSliderPosition(kSizeSlider) + step * (delta / 120), 1, 100));
        m_recordHistory = record;
        break;
    }
    default: break;
    }
}
