/*
 * Holds the red-eye points in an owning list with one selected index and passes mouse input on to
 * single points. A press goes to the first point under it, or adds a new one; moves and releases
 * then go to the selected point. The page answers notifications by calling back, for instance to
 * give a new point its region, so after a notification a point is fetched again by index and never
 * kept as a pointer. Index 0 also stands for "nothing selected", which works because GetPoint
 * returns null on an empty list.
 */
#include "edit/viewtools/CDMMultiRedEyeTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ToolCursors.h"
#include "edit/viewtools/ViewToolInput.h"

CDMMultiRedEyeTool::CDMMultiRedEyeTool() = default;
CDMMultiRedEyeTool::~CDMMultiRedEyeTool() = default;

// A null view, or one without a valid image, keeps the old picture size, but the points go in
// either case.
void CDMMultiRedEyeTool::SetView(CEditDIBView* view)
{
    m_view = view;
    if (view && view->GetImage().IsValid()) {
        m_imageWidth = view->GetImageWidth();
        m_imageHeight = view->GetImageHeight();
    }
    DeleteAllPoints();
}

CDMRedEyeTool* CDMMultiRedEyeTool::GetPoint(int index) const
{
    return index >= 0 && index < GetCount() ? m_points[static_cast<size_t>(index)].get() : nullptr;
}

// The new point borrows the address of m_input and has no valid region until SetRegion gives it
// one, so it is neither hit nor drawn before that. The observer is attached here only:
// SetPointObserver does not reach points that already exist.
int CDMMultiRedEyeTool::AddPoint()
{
    auto point = std::make_unique<CDMRedEyeTool>(&m_input);
    point->SetView(m_view);
    if (m_pointObserver)
        point->Attach(m_pointObserver);
    m_points.push_back(std::move(point));
    return GetCount() - 1;
}

void CDMMultiRedEyeTool::DeleteAllPoints()
{
    m_points.clear();
    m_selected = 0;
}

// Returns 0 both when point 0 is the last valid one and when none is valid, so callers must still
// check the point itself.
int CDMMultiRedEyeTool::LastValidIndex() const
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (m_points[static_cast<size_t>(i)]->IsRegionValid())
            return i;
    return 0;
}

BOOL CDMMultiRedEyeTool::IsOverImage(POINT point) const
{
    if (!m_view)
        return FALSE;
    const RECT r = m_view->ImageToViewRect(RECT{0, 0, m_view->GetImageWidth(), m_view->GetImageHeight()});
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

int CDMMultiRedEyeTool::OnLButtonDown(UINT flags, POINT point)
{
    if (m_active) {
        for (int i = 0; i < GetCount(); ++i) {
            // Where boxes overlap, the lowest index wins.
            if (m_points[static_cast<size_t>(i)]->HitTest(point) == 1) {
                m_selected = i;
                Notify(kSelected, &m_selected);
                if (m_view)
                    m_view->InvalidateClient(nullptr);
                // The observer may have changed the list.
                if (CDMRedEyeTool* hit = GetPoint(i))
                    return hit->OnLButtonDown(flags, point);
                return TRUE;
            }
        }
    }
    // Guards the divisions below against a zero size; IsOverImage is also false without a view, so
    // m_view can be used from here on.
    if (!IsOverImage(point) || m_imageWidth <= 0 || m_imageHeight <= 0)
        return TRUE;
    // The point must be in the list and selected before kAdded goes out, so that the observer can
    // set its region during the call. A click at x 200 in a picture 800 wide is reported as 0.25.
    const int index = AddPoint();
    const POINT p = m_view->ViewToImage(point);
    m_selected = index;
    double fractions[2] = {static_cast<double>(p.x) / m_imageWidth, static_cast<double>(p.y) / m_imageHeight};
    Notify(kAdded, fractions);
    // The same press starts a drag only if the observer has by now given the point a region that
    // lies under the pointer.
    if (CDMRedEyeTool* added = GetPoint(index))
        return added->OnLButtonDown(flags, point);
    return TRUE;
}

int CDMMultiRedEyeTool::OnLButtonUp(UINT flags, POINT point)
{
    if (m_active)
        if (CDMRedEyeTool* selected = GetPoint(m_selected))
            return selected->OnLButtonUp(flags, point);
    return TRUE;
}

int CDMMultiRedEyeTool::OnMouseMove(UINT flags, POINT point)
{
    if (m_active)
        if (CDMRedEyeTool* selected = GetPoint(m_selected))
            return selected->OnMouseMove(flags, point);
    return TRUE;
}

int CDMMultiRedEyeTool::OnMouseWheel(UINT, short delta, POINT)
{
    CDMRedEyeTool* selected = GetPoint(m_selected);
    if (!selected || !selected->IsRegionValid())
        return FALSE;
    // The observer gets the address of this local, which is valid only during the call. The region
    // is not changed here.
    int value = delta;
    Notify(kWheel, &value);
    return TRUE;
}

void CDMMultiRedEyeTool::UpdateCursor(POINT point)
{
    if (!m_view)
        return;
    bool move = false;
    bool dragging = false;
    for (const auto& p : m_points)
        dragging = dragging || p->IsMoving();
    const UINT keys = m_input.Keys();
    // Shift or Ctrl suppresses the move cursor, as it also keeps a drag from moving the box.
    if (!dragging && !(keys & (viewtools::kMkShift | viewtools::kMkControl)) && m_active)
        for (const auto& p : m_points)
            if (p->HitTest(point) == 1) {
                move = true;
                break;
            }
    if (move)
        m_view->setCursor(viewtools::BundleCursorOr(CDMRedEyeTool::kMoveCursor, Qt::SizeAllCursor));
    else
        m_view->setCursor(IsOverImage(point) ? Qt::CrossCursor : Qt::ArrowCursor);
}

int CDMMultiRedEyeTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return FALSE;
    if (m_view)
        UpdateCursor(m_view->GetMessagePos());
    return TRUE;
}

void CDMMultiRedEyeTool::OnImageChanged()
{
    if (!m_view)
        return;
    m_imageWidth = m_view->GetImageWidth();
    m_imageHeight = m_view->GetImageHeight();
    // Regions are fractions, so only the pixel size has to follow: a left side of 0.25 is pixel
    // 200 at width 801 and pixel 100 at width 401.
    for (const auto& p : m_points)
        p->SetImageSize(m_imageWidth, m_imageHeight);
}

void CDMMultiRedEyeTool::DrawOverlay(CDC* dc)
{
    if (!m_active || !m_shown)
        return;
    for (int i = 0; i < GetCount(); ++i)
        m_points[static_cast<size_t>(i)]->DrawRegion(dc, i == m_selected);
}

BOOL CDMMultiRedEyeTool::DeleteSelected()
{
    CDMRedEyeTool* selected = GetPoint(m_selected);
    if (!selected || !selected->IsRegionValid())
        return FALSE;
    // Copied because m_selected is reassigned before the notification, which must carry the old
    // index. With three valid points and index 1 selected, the page hears that 1 was deleted, then
    // that 1, the former third point, is selected.
    int removed = m_selected;
    m_points.erase(m_points.begin() + removed);
    m_selected = LastValidIndex();
    if (m_view)
        m_view->InvalidateClient(nullptr);
    Notify(kDeleted, &removed);
    if (!m_points.empty())
        Notify(kSelected, &m_selected);
    return TRUE;
}

void CDMMultiRedEyeTool::SetRegions(std::vector<RedEyeRegion> regions, BOOL redraw)
{
    DeleteAllPoints();
    // Every region gets a point, even an invalid one, so that indices match the caller's vector
    // and GetRegions returns the same order. No kAdded is sent.
    for (const RedEyeRegion& region : regions) {
        const int index = AddPoint();
        m_points[static_cast<size_t>(index)]->SetRegion(region, redraw);
    }
    m_selected = LastValidIndex();
}

std::vector<RedEyeRegion> CDMMultiRedEyeTool::GetRegions() const
{
    std::vector<RedEyeRegion> regions;
    regions.reserve(m_points.size());
    for (const auto& p : m_points)
        regions.push_back(p->GetRegion());
    return regions;
}

void CDMMultiRedEyeTool::SetRegion(const RedEyeRegion& region, int index, BOOL redraw)
{
    if (CDMRedEyeTool* point = GetPoint(index))
        point->SetRegion(region, redraw);
}

void CDMMultiRedEyeTool::ShowPoints(int on)
{
    // Affects drawing only; hit testing goes by m_active.
    m_shown = on;
    if (m_view)
        m_view->InvalidateClient(nullptr);
}
