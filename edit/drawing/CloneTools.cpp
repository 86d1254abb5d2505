/*
 * Runs a source-brush stroke from button down to button up, for cloning and for healing. Button
 * down opens a working image and an empty coverage mask, each accepted move paints one segment
 * into both, and button up either commits the painted pixels or discards them and heals the base
 * picture along the same path. Both outcomes depend on one offset, source minus anchor, which
 * stays fixed from the first segment after a right click until the next right click. The stroke
 * state must outlive Finish, so it is released only afterwards.
 */
#include "edit/drawing/CloneTools.h"

#include "edit/drawing/CAirBrushTool.h"
#include "edit/drawing/DIBSurface.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CompositeDIB.h"
#include "imaging/params/RepairParams.h"
#include "imaging/repair/RepairBrush.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr unsigned IDS_CLONE_STROKE = 26898;
constexpr unsigned IDS_REPAIR_STROKE = 8828;
// Centre of the crosshair mask, counted from its edge: the mask is 2 * 15 + 1 = 31 pixels square,
// and subtracting 15 from a position puts the middle pixel exactly on it.
constexpr int kCrossReach = 15;

CDIBFactoryRef CloneFactory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

// The corners are the points themselves, so a single point gives a rectangle of zero size; callers
// must add the nib and one more pixel on the right and bottom.
RECT Spanned(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/// Inserts points so that consecutive points are at most one step apart on each axis.
std::vector<POINT> EightConnected(const std::vector<POINT>& points)
{
    std::vector<POINT> path;
    for (const POINT& p : points) {
        while (!path.empty()) {
            const POINT last = path.back();
            const double dx = static_cast<double>(p.x) - last.x;
            const double dy = static_cast<double>(p.y) - last.y;
            // The limit lies between a diagonal step (about 1.41) and a gap of two pixels. From
            // (0,0) to (3,1) the loop adds (1,1) and (2,1), then stops one step short and the
            // point itself follows.
            if (std::hypot(dx, dy) <= 1.5)
                break;
            path.push_back(POINT{last.x + (dx > 0) - (dx < 0), last.y + (dy > 0) - (dy < 0)});
        }
        path.push_back(p);
    }
    return path;
}

/// The picture the heal runs on: a copy at 16 bits a channel for such a picture, else 24-bit.
} // namespace

CSourceBrushTool::CSourceBrushTool(IDrawingToolHostApp* host, int toolType, bool repair)
    : CDrawingTool(host, toolType), m_repair(repair)
{
    // The crosshair: two lines of 21 pixels and a disc of 10 around the source, XORed in.
    m_cross = drawing::NewMask(2 * kCrossReach + 1, 2 * kCrossReach + 1);
    // Without a mask the tool still paints; ToggleCrosshair then does nothing.
    if (!m_cross.isNull()) {
        QPainter painter(&m_cross);
        drawing::PreparePainter(painter);
        painter.setPen(QPen(QColor(255, 255, 255), 1));
        painter.setBrush(QColor(255, 255, 255));
        const int c = kCrossReach;
        painter.drawLine(c - 10, c, c + 10, c);
        painter.drawLine(c, c - 10, c, c + 10);
        painter.drawEllipse(QRect(c - 5, c - 5, 10, 10));
    }
}

CSourceBrushTool::~CSourceBrushTool()
{
    if (m_active)
        DiscardDraw();
}

bool CSourceBrushTool::Inside(POINT point)
{
    const CDIBPtr image = GetViewImage();
    return image.IsValid() && point.x >= 0 && point.y >= 0 && point.x < image->GetWidth() &&
           point.y < image->GetHeight();
}

// XOR undoes itself, so a second call at the same position removes the cross. Calls must therefore
// come in pairs with equal positions, which m_crossShown and m_crossAt keep track of.
void CSourceBrushTool::ToggleCrosshair(POINT at)
{
    if (m_cross.isNull())
        return;
    XorFeedback(m_cross, at.x - kCrossReach, at.y - kCrossReach);
}

void CSourceBrushTool::EraseCrosshair()
{
    if (m_crossShown) {
        ToggleCrosshair(m_crossAt);
        m_crossShown = false;
    }
}

int CSourceBrushTool::OnButtonDown(POINT point, UINT flags)
{
    // A second button pressed during a stroke is swallowed, so the source and anchor cannot change
    // halfway through.
    if (m_active)
        return 1;
    if (!IsPreviewTabShown())
        return 0;
    if (flags & MK_RBUTTON) {
        if (m_repair && !Inside(point))
            return 0; // a right click outside the picture is ignored
        m_source = point;
        m_sourceSet = true;
        // Dropping the anchor makes the next stroke set a new one; without this the new source
        // would be combined with the old anchor.
        m_anchored = false;
        ReportCloneSourceSet();
        return 0;
    }
    if (!(flags & MK_LBUTTON))
        return 0;
    if (!m_sourceSet) {
        if (m_pHost)
            m_pHost->ReportNoCloneSource();
        return 0;
    }
    DiscardDraw();
    const CDIBPtr base = GetViewImage();
    if (!base.IsValid() || !BeginDraw(false).IsValid())
        return 0;
    // An allocation that throws is turned into an empty handle, so one check below covers both
    // kinds of failure and the working image is discarded in either case.
    try {
        m_coverage = CloneFactory()->GetGreyDIB(m_pWorking->GetWidth(), m_pWorking->GetHeight());
    } catch (const std::bad_alloc&) {
        m_coverage = {};
    }
    if (!m_coverage.IsValid() || !m_coverage->GetBits()) {
        DiscardDraw();
        return 0; // no surface: nothing is recorded
    }
    std::memset(m_coverage->GetBits(), 0, m_coverage->GetImageSize());
    m_base = base;
    m_active = true;
    m_last = point;
    m_bounds = RECT{point.x, point.y, point.x, point.y};
    m_crossShown = false;
    m_points.clear();
    if (Inside(point))
        m_points.push_back(point);
    // A segment of zero length paints one dab, so a click without movement leaves a mark. The
    // stroke goes on even if this dab is skipped.
    DrawSegment(point, point, false);
    return 1;
}

void CSourceBrushTool::OnMouseMove(POINT point)
{
    if (!m_active || !m_pWorking.IsValid() || !Inside(point))
        return;
    if (m_repair) {
        const POINT d = Offset();
        // A move whose source point falls outside the picture is dropped whole. m_last stays put,
        // so the next accepted move draws from the last good position.
        if (m_anchored && !Inside(POINT{point.x + d.x, point.y + d.y}))
            return;
    }
    // The old cross is removed while m_crossAt still holds the place where it was drawn.
    EraseCrosshair();
    DrawSegment(m_last, point, false);
    const POINT d = Offset();
    m_crossAt = POINT{point.x + d.x, point.y + d.y};
    ToggleCrosshair(m_crossAt);
    m_crossShown = true;
    m_last = point;
    m_bounds = RECT{std::min(m_bounds.left, point.x), std::min(m_bounds.top, point.y),
                    std::max(m_bounds.right, point.x), std::max(m_bounds.bottom, point.y)};
    m_points.push_back(point);
}

// Works in three steps: crop the source pixels, draw the segment as a soft mask of the same size,
// and blend the crop through that mask at the brush position. The coverage is raised last, so a
// segment that fails earlier leaves it untouched.
bool CSourceBrushTool::DrawSegment(POINT a, POINT b, bool clip)
{
    if (!m_pWorking.IsValid())
        return false;
    // Set once per source, even if this segment is then skipped, and kept for later strokes. With
    // source (50,60) and anchor (200,100) the offset is (-150,-40), so painting at (210,100) reads
    // from (60,60).
    if (!m_anchored) {
        m_anchor = a;
        m_anchored = true;
    }
    const DrawingToolSettings* settings = GetSettings();
    const int nib = std::max(1, settings->Width);
    // Half the nib, rounded: 3 for a width of 5, 2 for a width of 4. For a dab at (100,100) with
    // width 5, feather 2 and offset (20,0), the source area runs from 115 to 126 across, 11 pixels
    // with the nib in the middle.
    const int k = static_cast<int>(nib * 0.5 + 0.5);
    const int f = std::max(0, settings->CloneFeather);
    const int width = m_pWorking->GetWidth();
    const int height = m_pWorking->GetHeight();
    const RECT r = Spanned(a, b);
    const POINT d = Offset();
    // The source area: the segment with its feather, moved to the source, with the nib around it.
    const RECT s{r.left - f + d.x - k, r.top - f + d.y - k, r.right + f + d.x + k + 1, r.bottom + f + d.y + k + 1};
    const RECT inside{std::max<LONG>(s.left, 0), std::max<LONG>(s.top, 0), std::min<LONG>(s.right, width),
                      std::min<LONG>(s.bottom, height)};
    if (inside.right <= inside.left || inside.bottom <= inside.top)
        return false;
    const bool whole = inside.left == s.left && inside.top == s.top && inside.right == s.right && inside.bottom == s.bottom;
    if (!whole && !clip)
        return false; // the source leaves the picture: the segment is skipped
    CCrop cutter;
    CCropParams crop;
    crop.rect = inside;
    CDIBPtr cropped;
    // The crop comes from the working image, not the base, so pixels painted earlier in this
    // stroke can be cloned again.
    const CDIBPtr patch = cutter.Apply(cropped, m_pWorking, crop);
    if (!patch.IsValid())
        return false;

    // The brush's path in the source area's coordinates, cut to the part inside the picture.
    const int sw = s.right - s.left;
    const int sh = s.bottom - s.top;
    QImage line = drawing::NewMask(sw, sh);
    if (line.isNull())
        return false;
    {
        QPainter painter(&line);
        drawing::PreparePainter(painter);
        painter.setPen(drawing::RoundPen(nib, 0xFFFFFF));
        const QPoint from(a.x - r.left + f + k, a.y - r.top + f + k);
        const QPoint to(b.x - r.left + f + k, b.y - r.top + f + k);
        painter.drawPoint(from);
        painter.drawLine(from, to);
    }
    // Cut to the same rectangle as the patch, so both have the same size and one placement serves
    // them.
    const CDIBPtr mask = drawing::SoftMaskToDIB(
        line.copy(inside.left - s.left, inside.top - s.top, inside.right - inside.left, inside.bottom - inside.top), f);
    if (!mask.IsValid())
        return false;
    LayerBlendParams place;
    place.X = r.left - k - f + (inside.left - s.left);
    place.Y = r.top - k - f + (inside.top - s.top);
    place.Mode = settings->BlendMode;
    place.Opacity = std::clamp(settings->Opacity, 0, 100);
    if (!BlendLayerDIB(m_pWorking, CDIBPtr(), patch, mask, &place, nullptr, nullptr))
        return false;
    // The coverage rises through the same mask.
    if (m_coverage.IsValid()) {
        const int mw = mask->GetWidth();
        const int mh = mask->GetHeight();
        for (int y = 0; y < mh; ++y) {
            const int cy = place.Y + y;
            if (cy < 0 || cy >= height)
                continue;
            // Scan lines count from the bottom, so the top-down row is flipped in both images,
            // each by its own height.
            const BYTE* m = mask->GetScanLine(mh - 1 - y);
            BYTE* c = m_coverage->GetScanLine(height - 1 - cy);
            for (int x = 0; x < mw; ++x) {
                const int cx = place.X + x;
                // Moves the value towards 255 by the mask's share of what is left, so repeated
                // passes build up without overflow: 128 under a mask of 128 becomes 128 + 127 *
                // 128 / 255 = 191.
                if (cx >= 0 && cx < width && m[x])
                    c[cx] = static_cast<BYTE>(c[cx] + (255 - c[cx]) * m[x] / 255);
            }
        }
    }
    InvalidateImageRect(RECT{r.left - f - nib, r.top - f - nib, r.right + f + nib, r.bottom + f + nib}, false);
    return true;
}

void CSourceBrushTool::OnButtonUp(POINT point, UINT /*flags*/)
{
    if (!m_active)
        return;
    m_active = false;
    EraseCrosshair();
    Finish(point);
    m_points.clear();
    m_coverage = {};
    m_base = {};
}

void CSourceBrushTool::Finish(POINT point)
{
    const DrawingToolSettings* settings = GetSettings();
    const int grow = std::max(0, settings->CloneFeather) + std::max(1, settings->Width);
    if (!m_repair) {
        if (m_pWorking.IsValid() && Inside(point)) {
            m_points.push_back(point);
            DrawSegment(m_last, point, false);
        }
        // Only points inside the picture are recorded, so a stroke that never entered it commits
        // nothing.
        if (m_points.empty()) {
            DiscardDraw();
            return;
        }
        CDIBPtr result;
        if (m_base.IsValid() && m_base->GetBitCount() == 64) {
            SetBusyCursor(true);
            result = CloneAtFullDepth(m_base, m_pWorking, m_coverage);
            SetBusyCursor(false);
        } else {
            result = EndDraw();
        }
        // Must follow the step above, since the deep clone still reads the working image.
        DiscardDraw();
        if (!result.IsValid())
            return; // a deep copy that cannot be made: nothing is committed
        RECT bounds{m_bounds.left - grow, m_bounds.top - grow, m_bounds.right + grow, m_bounds.bottom + grow};
        ClampRectToImage(bounds, result->GetWidth(), result->GetHeight());
        CommitStroke(result, bounds, DrawingString(IDS_CLONE_STROKE), nullptr);
        return;
    }
    // This last segment may be clipped at the picture's edge, unlike those drawn while moving. If
    // none of its source area lies inside, the whole repair is dropped.
    if (m_points.empty() || !DrawSegment(m_last, point, true)) {
        DiscardDraw();
        return;
    }
    // The heal works at the picture's own depth: a 16-bit picture stays 16-bit.
    CDIBPtr input = drawing::CopyAtBrushDepth(m_base);
    // The preview goes because the heal starts from the copy of the base; the coverage is a
    // separate member and is still needed below.
    DiscardDraw();
    if (!input.IsValid())
        return;
    const int width = input->GetWidth();
    const int height = input->GetHeight();
    // Right and bottom are the last pixels included, at most 99 in a picture 100 wide; the commit
    // adds one to each to get an exclusive edge.
    RECT bounds{std::max<LONG>(0, m_bounds.left - grow), std::max<LONG>(0, m_bounds.top - grow),
                std::min<LONG>(width - 1, m_bounds.right + grow), std::min<LONG>(height - 1, m_bounds.bottom + grow)};
    std::vector<POINT> path = EightConnected(m_points);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        path[i].x = std::clamp<LONG>(path[i].x, 0, std::max<LONG>(0, bounds.right - 1));
        path[i].y = std::clamp<LONG>(path[i].y, 0, std::max<LONG>(0, bounds.bottom - 1));
    }
    const POINT offset = Offset();
    CRepairBrushParams params;
    params.BrushSize = std::max(1, settings->Width);
    params.Feather = std::max(0, settings->CloneFeather);
    params.StrokeMask = m_coverage;
    // The rectangle and the offset are passed by address, so both locals must live until Apply
    // returns.
    params.StrokeRect = &bounds;
    params.SourceOffset = &offset;
    params.StrokePoints = path;
    SetBusyCursor(true);
    CRepairBrush brush;
    CDIBPtr out;
    const CDIBPtr healed = brush.Apply(out, input, params);
    SetBusyCursor(false);
    if (healed.IsValid())
        CommitStroke(healed, RECT{bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1},
                     DrawingString(IDS_REPAIR_STROKE), nullptr);
}
