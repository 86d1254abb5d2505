// The detail preview of the Detail tab.

#include "develop/page/CDevelopPreviewGroup.h"

#include "core/CColorManager.h"
#include "core/CMultiMonitorColorManager.h"
#include "develop/page/DevelopTexts.h"
#include "edit/viewtools/CSetPreviewLocationTool.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Fills in the name alone: the group has no sliders and no develop settings, and its parameter
// overrides in the class are empty.
DevelopGroupPlan PreviewPlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Detail Preview";
    return plan;
}

} // namespace

CDevelopPreviewView::CDevelopPreviewView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::OpenHandCursor);
}

// Keeps the picture as a QImage that paintEvent only has to draw, so the colour conversion runs
// once per image and not at each repaint.
void CDevelopPreviewView::SetImage(const CDIBPtr& image, CColorManager* display)
{
    CDIBPtr shown = image;
    // A copy: the detail image stays as the render gave it.
    if (shown.IsValid() && display)
        display->TransformDIB(shown, image, FALSE);
    // An invalid image becomes a null QImage, the one state that makes paintEvent write its text
    // and mousePressEvent refuse a drag.
    m_image = shown.IsValid() ? DibToQImage(shown->GetBitmapInfo(), shown->GetBits()) : QImage();
    update();
}

void CDevelopPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    painter.fillRect(rect(), background);
    if (m_image.isNull()) {
        QColor text = palette().color(QPalette::WindowText);
        text.setAlpha(128);
        painter.setPen(text);
        painter.drawText(rect(), Qt::AlignCenter, DevelopQText(26132, u"No preview"));
    } else {
        // Halving each size by itself centres the picture in whole pixels: 238 wide in a view of
        // 240 gives 120 - 119 = 1, which leaves one pixel at each side for the frame.
        painter.drawImage(width() / 2 - m_image.width() / 2, height() / 2 - m_image.height() / 2, m_image);
    }
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is
    // made smaller by one to keep them inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CDevelopPreviewView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_image.isNull())
        return;
    m_dragging = true;
    m_last = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void CDevelopPreviewView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint now = event->position().toPoint();
    const QPoint delta = now - m_last;
    // Updated at each move, so onDragged gets the step since the last event and the receiver can
    // simply add the steps up.
    m_last = now;
    if (onDragged && !delta.isNull())
        onDragged(delta);
}

void CDevelopPreviewView::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (onDragEnded)
        onDragEnded();
}

CDevelopPreviewGroup::CDevelopPreviewGroup(QWidget* parent) : CDevelopGroup(PreviewPlan(), parent) {}

// The base builds its part first, then NextRow gives the place for the view. The view is a child
// of the group, so Qt deletes it with the group; until this has run m_view is null.
void CDevelopPreviewGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const int top = NextRow(CDevelopPreviewView::kHeight);
    m_view = new CDevelopPreviewView(this);
    m_view->move(4, top);
    FinishLayout();
    m_view->onDragged = [this](QPoint delta) { MoveBy(delta); };
}

BOOL CDevelopPreviewGroup::GetPreviewRect(SIZE developed, RECT& out) const
{
    if (developed.cx < 1 || developed.cy < 1)
        return FALSE;
    // Two pixels less than the view leave room for its frame. ActivateTool gives the tool's box
    // the same size, and the two must stay equal for the box to mark what the preview shows.
    const int rw = std::min<int>(CDevelopPreviewView::kWidth - 2, developed.cx);
    const int rh = std::min<int>(CDevelopPreviewView::kHeight - 2, developed.cy);
    // Halves away from zero, then kept inside the picture.
    int left = static_cast<int>(std::lround(developed.cx * m_centreX - 0.5 * rw));
    int top = static_cast<int>(std::lround(developed.cy * m_centreY - 0.5 * rh));
    // The size was limited to the picture above, so the upper bound is never negative. For a width
    // of 4000, centre 0.5 gives 2000 - 119 = 1881; centre 0 gives -119, kept at 0; centre 1 gives
    // 3881, kept at 3762.
    left = std::clamp(left, 0, static_cast<int>(developed.cx) - rw);
    top = std::clamp(top, 0, static_cast<int>(developed.cy) - rh);
    out = RECT{left, top, left + rw, top + rh};
    return TRUE;
}

void CDevelopPreviewGroup::SetDetailImage(const CDIBPtr& image)
{
    // Stored before the view is looked for, so GetDetailImage answers with the image even when
    // CreateGroup has not run.
    m_detail = image;
    if (!m_view)
        return;
    // The same colours as the edit view beside it: the managers of this window's monitor.
    const std::shared_ptr<CMultiMonitorColorManager> managers =
        m_callback ? m_callback->GetDisplayColorManager() : nullptr;
    // The local display holds the manager while SetImage works with the plain pointer taken from
    // it.
    const ColorManagerPtr display = managers ? managers->GetManagerForWindow(GetSafeHwnd()) : ColorManagerPtr();
    m_view->SetImage(image, display.Get());
}

// Turns a step in pixels into a fraction of the developed picture, as the preview is at 1:1. With
// a width of 4000, a drag of 40 to the right takes the centre from 0.5 to 0.49.
void CDevelopPreviewGroup::MoveBy(QPoint delta)
{
    const SIZE developed = m_callback ? m_callback->GetDevelopedImageSize() : SIZE{};
    if (developed.cx < 1 || developed.cy < 1)
        return;
    // The picture follows the pointer: the region moves the other way.
    m_centreX = std::clamp(m_centreX - static_cast<double>(delta.x()) / developed.cx, 0.0, 1.0);
    m_centreY = std::clamp(m_centreY - static_cast<double>(delta.y()) / developed.cy, 0.0, 1.0);
    // The box on the picture follows; its report renders the region.
    if (CSetPreviewLocationTool* tool = Tool()) {
        // The tool's report comes back through OnNotify, which asks for the render; returning here
        // avoids asking for it twice.
        tool->SetCenter(m_centreX, m_centreY);
        return;
    }
    if (m_callback)
        m_callback->UpdateDetailPreview();
}

// Null without a callback and also when a tool of another type is on the view, so callers never
// touch a tool that is not theirs.
CSetPreviewLocationTool* CDevelopPreviewGroup::Tool() const
{
    return m_callback ? dynamic_cast<CSetPreviewLocationTool*>(m_callback->GetViewTool()) : nullptr;
}

CSetPreviewLocationTool* CDevelopPreviewGroup::ActivateTool(bool on)
{
    if (!m_callback)
        return nullptr;
    CSetPreviewLocationTool* current = Tool();
    const bool wanted = on && isVisible();
    // Nothing to do when the view is already as wanted. This also covers off with another tool on
    // the view: current is null, so that tool is not cleared.
    if (wanted == (current != nullptr))
        return current;
    if (!wanted) {
        current->Detach(this);
        m_callback->ClearViewTool();
        return nullptr;
    }
    auto* tool = dynamic_cast<CSetPreviewLocationTool*>(m_callback->SetViewTool(kLocationToolKind));
    if (!tool)
        return nullptr;
    // Attached before SetCenter below, since the report of the centre has to reach OnNotify of
    // this group.
    tool->Attach(this);
    tool->SetBoxSize(CDevelopPreviewView::kWidth - 2, CDevelopPreviewView::kHeight - 2);
    tool->fullSize = m_callback->GetDevelopedImageSize();
    // Reports the centre, which renders the region.
    tool->SetCenter(m_centreX, m_centreY);
    return tool;
}

void CDevelopPreviewGroup::RefreshTool()
{
    // The box is drawn from it with the next picture the view shows.
    if (CSetPreviewLocationTool* tool = Tool(); tool && m_callback)
        tool->fullSize = m_callback->GetDevelopedImageSize();
}

// The data is two doubles, x then y, as fractions of the picture. The centre is only stored here
// and not sent back to the tool, which would report it again.
void CDevelopPreviewGroup::OnNotify(int code, void* data)
{
    if (code != CSetPreviewLocationTool::kCentreMoved || !data)
        return;
    const auto* centre = static_cast<const double*>(data);
    m_centreX = std::clamp(centre[0], 0.0, 1.0);
    m_centreY = std::clamp(centre[1], 0.0, 1.0);
    if (m_callback)
        m_callback->UpdateDetailPreview();
}

void CDevelopPreviewGroup::OnImageLoaded()
{
    m_centreX = m_centreY = 0.5;
    if (CSetPreviewLocationTool* tool = Tool())
        tool->ResetCenter();
}

void CDevelopPreviewGroup::OnImageUnloaded()
{
    // Done while the tool is still on the view; after ActivateTool(false) Tool() would no longer
    // find it.
    if (CSetPreviewLocationTool* tool = Tool())
        tool->ResetCenter();
    ActivateTool(false);
    m_centreX = m_centreY = 0.5;
    SetDetailImage(CDIBPtr());
}
