/*
 * Keeps a list of eyes to correct and applies the red-eye filter to them. An eye is spread over
 * four parallel vectors (square, radius, strength, centre) that share one index, so additions and
 * removals must touch all four. The view tool reports clicks, moves, selection and wheel turns
 * through OnToolNotify, and the sliders arrive through OnPageMessage; both paths update the lists
 * and ask for a new preview. RenderFilteredImage then hands the lists to the filter. The tool is
 * attached while the page is active and must be detached before the page goes.
 */
#include "edit/pages/geometry/RedEyePage.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "imaging/CDIB.h"
#include "imaging/develop/corrections/CDevelopRedEye.h"
#include "imaging/params/DevelopFilterParams.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <cmath>

namespace {

constexpr int kRedEyeTitleId = 28670;
constexpr int kRedEyeStrengthCaptionId = 28671;
constexpr int kRedEyeRadiusCaptionId = 28672;
constexpr int kRedEyeShowTextId = 28673;
constexpr int kRedEyeSliderStyle = 35;

} // namespace

CRedeyeDlg::CRedeyeDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    m_strength.SetValue(50);
    m_radius.SetValue(25);
}

// The tool was given this page as its listener and point observer in OpenTool; without the detach
// it would keep pointers to a destroyed page.
CRedeyeDlg::~CRedeyeDlg()
{
    if (CDMMultiRedEyeTool* tool = Tool()) {
        tool->Detach(this);
        tool->SetPointObserver(nullptr);
    }
}

BOOL CRedeyeDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x2084;
    info.kind = 7;
    orquil::geometry::CopyTitle(info, GetPageTitle());
    LearnImageSize();
    return TRUE;
}

// Without a host or a valid picture the last known size stays, which is 0 x 0 at first and makes
// SquareOf return an empty square.
void CRedeyeDlg::LearnImageSize()
{
    if (!GetHost())
        return;
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    if (image.IsValid())
        SetImageSize(image->GetWidth(), image->GetHeight());
}

std::u16string CRedeyeDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kRedEyeTitleId);
}

int CRedeyeDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    CFancySlider* strength = m_strength.Create(surface, kStrengthSliderId, 7, 4, PageString(kRedEyeStrengthCaptionId),
                                               0, 100, kRedEyeSliderStyle);
    FitSlider(strength);
    int y = strength->geometry().bottom() + 6;
    CFancySlider* radius = m_radius.Create(surface, kRadiusSliderId, 7, y, PageString(kRedEyeRadiusCaptionId), 1, 100,
                                           kRedEyeSliderStyle);
    FitSlider(radius);
    y = radius->geometry().bottom() + 8;
    auto* check = new QCheckBox(QString::fromStdU16String(PageString(kRedEyeShowTextId)), surface);
    check->setProperty("controlId", kShowCirclesId);
    check->move(12, y);
    check->adjustSize();
    check->setChecked(m_showCircles);
    m_showCheck = check;
    return y + 28;
}

// Null when there is no host or when the view holds a tool of another class, so callers must test
// the result before use.
CDMMultiRedEyeTool* CRedeyeDlg::Tool() const
{
    return GetHost() ? dynamic_cast<CDMMultiRedEyeTool*>(GetHost()->GetViewTool()) : nullptr;
}

void CRedeyeDlg::OpenTool()
{
    if (!GetHost())
        return;
    if (auto* tool = dynamic_cast<CDMMultiRedEyeTool*>(GetHost()->SetViewTool(kRedEyeTool))) {
        tool->Attach(this);
        tool->SetPointObserver(this);
        tool->ShowPoints(m_showCircles ? 1 : 0);
    }
}

void CRedeyeDlg::ClearEyes()
{
    m_squares.clear();
    m_radii.clear();
    m_strengths.clear();
    m_centres.clear();
}

// Each activation starts with an empty list. The reset comes before OpenTool, so the tool opens
// with its circles shown.
void CRedeyeDlg::OnPageActivate()
{
    ResetToDefaults();
    ClearEyes();
    OpenTool();
}

void CRedeyeDlg::OnPageDeactivate()
{
    if (CDMMultiRedEyeTool* tool = Tool()) {
        tool->Detach(this);
        tool->SetPointObserver(nullptr);
    }
    CTabFilterPage::OnPageDeactivate();
}

void CRedeyeDlg::ResetToDefaults()
{
    m_strength.SetValue(50);
    m_radius.SetValue(25);
    SetShowCircles(true);
}

void CRedeyeDlg::SetShowCircles(bool show)
{
    m_showCircles = show;
    if (m_showCheck)
        m_showCheck->setChecked(show);
    if (CDMMultiRedEyeTool* tool = Tool())
        tool->ShowPoints(show ? 1 : 0);
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
}

// The radius is a fraction of the picture's diagonal, and the result is square in pixels but not
// in fractions. For 4000 x 3000 the diagonal is 5000, so a radius of 0.0125 is 62.5 pixels: the
// half width is 62.5 / 4000 = 0.015625 and the half height 62.5 / 3000 = 0.0208. The size check
// also keeps the divisions from meeting zero.
CRedeyeDlg::Square CRedeyeDlg::SquareOf(double cx, double cy, double radius) const
{
    if (m_width <= 0 || m_height <= 0)
        return Square{};
    const double r = radius * std::sqrt(static_cast<double>(m_width) * m_width + static_cast<double>(m_height) * m_height);
    return Square{cx - r / m_width, cx + r / m_width, cy - r / m_height, cy + r / m_height};
}

// True when the four vectors have equal lengths and the index is inside them. It rejects -1, which
// stands for no eye here, so a passed check is what allows the unchecked indexing that follows it
// elsewhere.
bool CRedeyeDlg::InStep(int eye) const
{
    const std::size_t n = m_centres.size();
    return m_squares.size() == n && m_radii.size() == n && m_strengths.size() == n && eye >= 0 &&
           static_cast<std::size_t>(eye) < n;
}

namespace {

RedEyeRegion ToRegion(const CRedeyeDlg::Square& s)
{
    RedEyeRegion region;
    region.Left = s.x0;
    region.Right = s.x1;
    region.Top = s.y0;
    region.Bottom = s.y1;
    return region;
}

} // namespace

void CRedeyeDlg::OnToolNotify(int code, void* data)
{
    CDMMultiRedEyeTool* tool = Tool();
    switch (code) {
    case 24: { // a circle moved or resized
        if (!tool)
            return;
        // The tool's regions are matched to the page's squares by position, so a differing count
        // means the two lists cannot be paired and the notice is dropped.
        const std::vector<RedEyeRegion> regions = tool->GetRegions();
        if (regions.size() != m_squares.size())
            return;
        for (std::size_t i = 0; i < regions.size(); ++i)
            m_squares[i] = Square{regions[i].Left, regions[i].Right, regions[i].Top, regions[i].Bottom};
        const int current = tool->GetSelected();
        if (InStep(current)) {
            const Square& s = m_squares[static_cast<std::size_t>(current)];
            // The filter works from centres, not squares, so the selected eye's centre is
            // recomputed as the middle of its square: edges 0.40 and 0.44 give 0.42.
            m_centres[static_cast<std::size_t>(current)] = {(s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2};
        }
        RefreshPreview();
        return;
    }
    case CDMMultiRedEyeTool::kSelected: {
        const int eye = data ? *static_cast<const int*>(data) : -1;
        if (!InStep(eye))
            return;
        m_strength.SetValue(static_cast<int>(m_strengths[static_cast<std::size_t>(eye)] * 100));
        // Reverses the slider formula: 0.0125 * 100 / 0.05 is 25. The cast cuts off decimals, so
        // the 1e-9 keeps a quotient a hair below a whole number from losing one step.
        m_radius.SetValue(static_cast<int>(m_radii[static_cast<std::size_t>(eye)] * 100 / 0.05 + 1e-9));
        return;
    }
    case CDMMultiRedEyeTool::kAdded: {
        if (!data)
            return;
        const auto* centre = static_cast<const double*>(data);
        // The picture may have been replaced since the page opened (another file, an undo).
        LearnImageSize();
        // The full slider, 100, stands for 0.05 of the diagonal; 25 gives 0.0125.
        const double radius = m_radius.GetValue() / 100.0 * 0.05;
        const Square square = SquareOf(centre[0], centre[1], radius);
        m_radii.push_back(radius);
        m_strengths.push_back(m_strength.GetValue() / 100.0);
        m_centres.emplace_back(centre[0], centre[1]);
        m_squares.push_back(square);
        if (tool)
            tool->SetRegion(ToRegion(square), tool->GetSelected(), TRUE);
        RefreshPreview();
        return;
    }
    case CDMMultiRedEyeTool::kDeleted: {
        const int eye = data ? *static_cast<const int*>(data) : -1;
        if (!InStep(eye))
            return;
        const auto at = static_cast<std::ptrdiff_t>(eye);
        m_squares.erase(m_squares.begin() + at);
        m_radii.erase(m_radii.begin() + at);
        m_strengths.erase(m_strengths.begin() + at);
        m_centres.erase(m_centres.begin() + at);
        RefreshPreview();
        return;
    }
    case CDMMultiRedEyeTool::kWheel: {
        const int delta = data ? *static_cast<const int*>(data) : 0;
        // One wheel notch is 120 units and moves the slider by 3, so a delta of 240 takes 25 to
        // 31. The division drops part notches: a delta below 120 changes nothing.
        const int step = std::max(1, static_cast<int>(100 * 0.03));
        const int notches = delta / 120;
        if (notches != 0)
            MoveRadiusSlider(std::clamp(m_radius.GetValue() + step * notches, 1, 100));
        return;
    }
    default: return;
    }
}

// Changes the slider and, if an eye is selected, that eye's radius and square around its unchanged
// centre. With no selection the new value just serves the next eye added.
void CRedeyeDlg::MoveRadiusSlider(int value)
{
    m_radius.SetValue(std::clamp(value, 1, 100));
    CDMMultiRedEyeTool* tool = Tool();
    const int current = tool ? tool->GetSelected() : -1;
    if (InStep(current)) {
        const auto c = static_cast<std::size_t>(current);
        LearnImageSize();
        m_radii[c] = m_radius.GetValue() / 100.0 * 0.05;
        m_squares[c] = SquareOf(m_centres[c].first, m_centres[c].second, m_radii[c]);
        tool->SetRegion(ToRegion(m_squares[c]), current, TRUE);
    }
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
}

void CRedeyeDlg::MoveStrengthSlider(int value)
{
    m_strength.SetValue(std::clamp(value, 0, 100));
    CDMMultiRedEyeTool* tool = Tool();
    const int current = tool ? tool->GetSelected() : -1;
    if (InStep(current))
        m_strengths[static_cast<std::size_t>(current)] = m_strength.GetValue() / 100.0;
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
}

bool CRedeyeDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageSliderChanged) {
        const void* window = reinterpret_cast<void*>(wParam);
        if (m_radius.IsSlider(window)) {
            MoveRadiusSlider(m_radius.GetValue());
            return true;
        }
        if (m_strength.IsSlider(window)) {
            MoveStrengthSlider(m_strength.GetValue());
            return true;
        }
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

bool CRedeyeDlg::OnCommand(int id, int code)
{
    if (id == kShowCirclesId) {
        SetShowCircles(m_showCheck ? m_showCheck->isChecked() : !m_showCircles);
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

BOOL CRedeyeDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                     ImagingProgress progress, void* context, RenderRequest& request)
{
    output = CDIBPtr();
    // No eyes at all is accepted; with eyes present, InStep(0) serves as the test that the four
    // lists still have equal lengths.
    if (!source.IsValid() || (!m_centres.empty() && !InStep(0)))
        return FALSE;
    CRedEyeParams params;
    params.progress = progress;
    params.progressUser = context;
    params.centres = m_centres;
    params.sizes = m_radii;
    params.darkening = m_strengths;
    const SIZE sourceSize{source->GetWidth(), source->GetHeight()};
    RECT region{0, 0, sourceSize.cx, sourceSize.cy};
    SIZE full = sourceSize;
    // A source that is exactly as large as the visible part is taken as a cut-out of the full
    // picture, so the eyes' fractions are measured on the full size. For a full size of 4000 x
    // 3000 and a visible part of 1000 x 750, a 1000 x 750 source is such a cut-out; a source of
    // another size is treated as the whole picture, scaled or not.
    if (request.partialView && request.fullSize.cx > 0 && request.fullSize.cy > 0 &&
        request.visible.right - request.visible.left == sourceSize.cx &&
        request.visible.bottom - request.visible.top == sourceSize.cy) {
        region = request.visible;
        full = request.fullSize;
    }
    CDevelopRedEye filter;
    filter.SetUp(region, full, sourceSize, nullptr, nullptr);
    CDIBPtr target;
    output = filter.Apply(target, source, params);
    return output.IsValid() ? TRUE : FALSE;
}
