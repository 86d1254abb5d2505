/*
 * Turns the edit view's mouse messages into tool strokes and selection masks. A message enters
 * through the callback set by AttachView and reaches OnMouse, which hands it to the current tool
 * or, for rectangle and freehand selections, to the drag code that ends in FinishSelection. These
 * paths share the held buttons, the last point and the drag points, so a lost capture, a tool
 * change or a replaced picture can end a stroke through EndStroke. SelectDrawingTool closes the
 * old tool before making the next one.
 */
#include "edit/drawing/DrawingToolController.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CSubject.h"
#include "edit/canvas/MaskRaster.h"
#include "edit/drawing/DrawingToolFactory.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/window/WindowMessages.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr UINT kMButtonDown = 0x0207;
constexpr UINT kMButtonUp = 0x0208;
constexpr UINT kRButtonDblClk = 0x0206;
constexpr UINT kCaptureChanged = 0x0215;

UINT ButtonOf(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return MK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case kRButtonDblClk: return MK_RBUTTON;
    case kMButtonDown:
    case kMButtonUp: return MK_MBUTTON;
    default: return 0;
    }
}

/// While a message is handled the tools read the keys and buttons it carried.
class ScopedKeyState {
public:
    explicit ScopedKeyState(UINT flags) : m_previous(CDrawingTool::GetKeyStateSource())
    {
        CDrawingTool::SetKeyStateSource([flags](int key) {
            switch (key) {
            case VK_SHIFT: return (flags & MK_SHIFT) != 0;
            case VK_CONTROL: return (flags & MK_CONTROL) != 0;
            case VK_LBUTTON: return (flags & MK_LBUTTON) != 0;
            case VK_RBUTTON: return (flags & MK_RBUTTON) != 0;
            default: return false;
            }
        });
    }
    // Putting back the saved source lets scopes nest: EndStroke opens one of its own inside that
    // of OnMouse.
    ~ScopedKeyState() { CDrawingTool::SetKeyStateSource(std::move(m_previous)); }
    ScopedKeyState(const ScopedKeyState&) = delete;
    ScopedKeyState& operator=(const ScopedKeyState&) = delete;

private:
    CDrawingTool::KeyState m_previous;
};

} // namespace

CDrawingToolController::CDrawingToolController(IDrawingToolHostApp* frame) : m_frame(frame) {}

CDrawingToolController::~CDrawingToolController()
{
    // The frame ends held strokes (CloseTool) while it still stands; one still held now is dropped.
    m_strokeButtons = 0;
    m_selection.clear();
    if (m_tool && m_observer)
        m_tool->Detach(m_observer);
    m_tool.reset();
    for (const QPointer<CEditDIBView>& view : m_views)
        if (view) {
            // Both callbacks capture this, and a view may outlive the controller, so they are
            // emptied in the views that are still alive.
            view->drawingInput = nullptr;
            view->drawingOverlay = nullptr;
        }
}

void CDrawingToolController::AttachView(CEditDIBView* view)
{
    if (!view)
        return;
    m_views.emplace_back(view);
    QPointer<CEditDIBView> guarded(view);
    // The view is held by a QPointer, so a deleted view reads as null instead of dangling. m_view
    // is set before the message is handled, because the overlay is drawn only in the view that
    // spoke last.
    view->drawingInput = [this, guarded](UINT message, UINT flags, POINT point) {
        m_view = guarded;
        return OnMouse(message, flags, point);
    };
    view->drawingOverlay = [this, guarded](QPainter& painter) {
        if (guarded == m_view)
            DrawOverlay(painter);
    };
}

// Ends pending work first, then retires the tool, and only then clears the kind: EndStroke and
// FinishSelection read m_kind to tell a selection drag from a tool stroke. The callback comes
// last, when GetDrawingToolKind already gives kNoTool.
void CDrawingToolController::CloseTool()
{
    if (m_tool || !m_selection.empty()) {
        // A stroke that is still held ends as a release where it was last.
        if (m_strokeButtons)
            EndStroke(m_last, true);
        else if (m_tool && !m_tool->IsIdle())
            m_tool->FinishShape();
    }
    if (m_tool && m_observer)
        m_tool->Detach(m_observer);
    Retire();
    m_selection.clear();
    m_strokeButtons = 0;
    const bool changed = m_kind != kNoTool;
    m_kind = kNoTool;
    Repaint();
    if (changed && onToolChanged)
        onToolChanged(kNoTool);
}

void CDrawingToolController::PictureReplaced()
{
    if (m_strokeButtons)
        EndStroke(m_last, true);
    if (m_tool)
        m_tool->OnHostCommand(1, nullptr);
}

CDrawingToolController::CallScope::CallScope(CDrawingToolController& owner) : m_owner(owner)
{
    ++m_owner.m_callDepth;
}

CDrawingToolController::CallScope::~CallScope()
{
    // Only the outermost scope empties the list: a tool retired in a nested call may still have a
    // method of the outer call running.
    if (--m_owner.m_callDepth == 0)
        m_owner.m_retired.clear();
}

bool CDrawingToolController::RelayFrameNotification(int notification, int value)
{
    int code = 0;
    switch (notification) {
    case 14: code = 0; break;
    case 21: code = 2; break;
    case 22: code = 3; break;
    default: return false;
    }
    if (m_tool) {
        const CallScope scope(*this);
        m_tool->OnHostCommand(code, &value);
    }
    return true;
}

void CDrawingToolController::SelectDrawingTool(int kind, int variant)
{
    // Choosing the same kind and variant again leaves a stroke in progress alone. A new variant of
    // the same kind goes through a full close and rebuild, so going from rectangle to ellipse also
    // ends a held drag.
    if (kind == m_kind && variant == m_variant && (m_tool || kind == kNoTool))
        return;
    // CloseTool reports kNoTool itself, so going from kind 5 to 6 calls onToolChanged with 0 and
    // then with 6. If no tool can be made, m_kind stays kNoTool and the second call is left out.
    CloseTool();
    m_variant = variant;
    // kNoTool is sorted out here because CreateDrawingTool would answer it with a plain
    // CDrawingTool, and m_tool has to be null when no tool is chosen.
    std::unique_ptr<CDrawingTool> tool =
        kind == kNoTool ? nullptr : (makeTool ? makeTool(kind, this) : CreateDrawingTool(kind, this));
    if (!tool)
        return; // a kind without a tool here: the view keeps panning
    m_kind = kind;
    m_tool = std::move(tool);
    // The brushes open at full strength; the repair brush's preview at 80 %.
    if (kind == kAirBrushTool || kind == kCloneTool || kind == kDodgeAndBurnTool)
        m_settings.Opacity = 100;
    else if (kind == kRepairTool)
        m_settings.Opacity = 80;
    if (m_observer)
        m_tool->Attach(m_observer);
    if (onToolChanged)
        onToolChanged(kind);
}

void CDrawingToolController::SetMagicWand(int threshold, int global, int mode)
{
    m_settings.Tolerance = std::clamp(threshold, 0, 255);
    m_settings.WandFlag = global ? 1 : 0;
    m_settings.WandParam = std::clamp(mode, 0, 2);
}

void CDrawingToolController::ApplyDrawingToolSettings()
{
    // The tools read the settings at every stroke; the rubber bands may change width.
    Repaint();
}

void CDrawingToolController::SetBrushSize(double width, double feather)
{
    // Fractions of the largest nib: a quarter of the picture's diagonal.
    CEditMgr* session = GetEditManager();
    const CDIBPtr image = session ? session->GetImage() : CDIBPtr();
    // NaN has to be refused here: std::clamp would let it through and std::lround has no defined
    // result for it. Without a picture the old size stays.
    if (!image.IsValid() || !std::isfinite(width) || !std::isfinite(feather))
        return;
    const double diagonal = std::hypot(static_cast<double>(image->GetWidth()), static_cast<double>(image->GetHeight()));
    const int largest = std::max(1, static_cast<int>(diagonal) / 4);
    // For a 4000 x 3000 picture the diagonal is 5000 and the largest nib 1250; a width of 0.1
    // gives 125 pixels and a feather of 0.5 then gives 63, since the feather is a fraction of the
    // chosen width and not of the largest nib.
    m_settings.Width = std::clamp(static_cast<int>(std::lround(std::clamp(width, 0.0, 1.0) * largest)), 1, largest);
    m_settings.Feather = static_cast<int>(std::lround(std::clamp(feather, 0.0, 1.0) * m_settings.Width));
}

void CDrawingToolController::SetToolObserver(IObserver* observer)
{
    if (m_tool && m_observer)
        m_tool->Detach(m_observer);
    m_observer = observer;
    if (m_tool && m_observer)
        m_tool->Attach(m_observer);
}

void CDrawingToolController::SetSelectionMask(const CDIBPtr& mask, const std::u16string& operationName)
{
    if (m_frame)
        m_frame->SetSelectionMask(mask, operationName);
}

void CDrawingToolController::ImageChanged(const CDIBPtr& image)
{
    if (m_frame)
        m_frame->ImageChanged(image);
}

// During a tool call the object must not be deleted under its own running method, so ownership
// moves to m_retired and ~CallScope deletes it. Either way m_tool is null afterwards.
void CDrawingToolController::Retire()
{
    if (!m_tool)
        return;
    if (m_callDepth > 0)
        m_retired.push_back(std::move(m_tool));
    m_tool.reset();
}

bool CDrawingToolController::OnMouse(UINT message, UINT flags, POINT point)
{
    if (message == WM_MOUSELEAVE) {
        m_hovering = false;
        Repaint();
        return false;
    }
    // Selection drags come before the test for m_tool because they work on m_selection and send
    // nothing to the tool object.
    if (IsSelectionDrag())
        return OnSelectionMouse(message, flags, point);
    if (!m_tool)
        return false;
    // Declared before the key state, so it is destroyed after it: the key source is put back first
    // and retired tools are deleted last.
    const CallScope scope(*this);
    CDrawingTool* tool = m_tool.get();
    const ScopedKeyState keys(flags);
    const UINT button = ButtonOf(message);
    // The tool may be replaced from inside its own call (a page answering its notification): it
    // stays alive until the call has returned.
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the second press of a double click
    case WM_RBUTTONDOWN:
    case kRButtonDblClk:
    case kMButtonDown:
        if (m_strokeButtons & button)
            return true; // a second press without its release
        m_strokeButtons |= button;
        m_last = point;
        tool->OnButtonDown(point, flags | button);
        return true;
    case WM_MOUSEMOVE:
        m_last = point;
        tool->OnMouseMove(point);
        if (IsBrushKind(m_kind)) {
            m_hover = point;
            m_hovering = true;
            Repaint(); // the brush outline follows the pointer
        }
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case kMButtonUp:
        if (!(m_strokeButtons & button))
            return true; // a release whose press went elsewhere
        // The bit is cleared before the tool is called, so a CloseTool from inside that call does
        // not release the same button a second time.
        m_strokeButtons &= ~button;
        m_last = point;
        tool->OnButtonUp(point, flags);
        return true;
    case kCaptureChanged:
        if (m_strokeButtons)
            EndStroke(m_last, true);
        return true;
    default:
        return true;
    }
}

void CDrawingToolController::EndStroke(POINT point, bool commit)
{
    // The buttons are copied and cleared at once, so a nested CloseTool or PictureReplaced finds
    // no stroke to end again.
    const UINT buttons = m_strokeButtons;
    m_strokeButtons = 0;
    if (IsSelectionDrag()) {
        if (commit && !m_selection.empty())
            FinishSelection(m_flags);
        m_selection.clear();
        Repaint();
        return;
    }
    if (!m_tool || !buttons)
        return;
    const ScopedKeyState keys(0);
    for (const UINT button : {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON})
        if ((buttons & button) && m_tool)
            m_tool->OnButtonUp(point, 0);
}

bool CDrawingToolController::OnSelectionMouse(UINT message, UINT flags, POINT point)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        m_strokeButtons = MK_LBUTTON;
        m_flags = flags; // Shift and Ctrl as the drag began
        m_selection.assign(1, point);
        m_last = point;
        Repaint();
        return true;
    case WM_MOUSEMOVE:
        if (!m_strokeButtons)
            return true;
        m_last = point;
        if (m_kind == kFreeSelectTool) {
            if (m_selection.empty() || m_selection.back().x != point.x || m_selection.back().y != point.y)
                m_selection.push_back(point);
        } else {
            // Keeps the starting corner and replaces the other one, so the list holds exactly two
            // points however many moves arrive.
            m_selection.resize(1);
            m_selection.push_back(point);
        }
        Repaint();
        return true;
    case WM_LBUTTONUP:
        if (!m_strokeButtons)
            return true;
        m_last = point;
        // The release point is added even if it equals the last one. A plain click therefore ends
        // with two points, still under the three FinishSelection asks for, and counts as empty.
        if (m_kind == kFreeSelectTool)
            m_selection.push_back(point);
        else {
            m_selection.resize(1);
            m_selection.push_back(point);
        }
        EndStroke(point, true);
        return true;
    case kCaptureChanged:
        if (m_strokeButtons)
            EndStroke(m_last, true);
        return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case kMButtonDown:
    case kMButtonUp:
    default:
        return true;
    }
}

void CDrawingToolController::FinishSelection(UINT flags)
{
    CEditMgr* session = GetEditManager();
    const CDIBPtr image = session ? session->GetImage() : CDIBPtr();
    if (!image.IsValid() || m_selection.empty())
        return;
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    const CDIBPtr current = session->GetMask();
    // The current mask can only be combined with when it is 8-bit and as large as the picture.
    // Otherwise a Shift or Ctrl drag builds a new mask, just as without a key.
    const bool hasCurrent =
        current.IsValid() && current->GetBitCount() == 8 && current->GetWidth() == w && current->GetHeight() == h;
    // Shift adds, else Ctrl takes away, else the shape replaces the selection.
    const int combine = !hasCurrent ? 0 : (flags & MK_SHIFT) ? 1 : (flags & MK_CONTROL) ? 2 : 0;

    bool empty = true;
    RECT rect{0, 0, 0, 0};
    std::vector<POINT> polygon;
    if (m_kind == kFreeSelectTool) {
        polygon = m_selection;
        empty = polygon.size() < 3;
    } else {
        const POINT a = m_selection.front();
        const POINT b = m_selection.back();
        // The corners may come in any order and lie off the picture. On a 100 x 100 picture a drag
        // from (120, 80) to (40, -10) becomes left 40, top 0, right 100, bottom 80; one wholly
        // outside collapses and counts as empty.
        rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        rect.left = std::clamp<LONG>(rect.left, 0, w);
        rect.right = std::clamp<LONG>(rect.right, 0, w);
        rect.top = std::clamp<LONG>(rect.top, 0, h);
        rect.bottom = std::clamp<LONG>(rect.bottom, 0, h);
        empty = rect.right <= rect.left || rect.bottom <= rect.top;
    }
    if (empty) {
        // A click without a shape clears the selection; with Shift or Ctrl it changes nothing.
        if (combine == 0 && !(flags & (MK_SHIFT | MK_CONTROL)))
            SetSelectionMask(CDIBPtr(), std::u16string());
        return;
    }
    CDIBPtr mask;
    try {
        if (!CDIBFactory::Acquire())
            CDIBFactory::CreateInstance();
        mask = combine != 0 ? CDIBFactory::Acquire()->CopyDIB(current) : CDIBFactory::Acquire()->GetGreyDIB(w, h);
    } catch (const std::bad_alloc&) {
        mask = {};
    }
    if (!mask.IsValid() || !mask->GetBits())
        return;
    // The fill functions are given only the shape, so the pixels around it have to be 0,
    // unselected, beforehand.
    if (combine == 0)
        std::memset(mask->GetBits(), 0, mask->GetImageSize());
    // Ctrl writes 0 into the copied mask and so cuts the shape out; in the other cases 255 marks
    // it as selected.
    const BYTE value = combine == 2 ? 0 : 255;
    if (m_kind == kFreeSelectTool)
        orquil::canvas::FillMaskPolygon(mask, polygon, value);
    else if (m_variant == 1)
        orquil::canvas::FillMaskEllipse(mask, rect, value);
    else
        orquil::canvas::FillMaskRect(mask, rect, value);
    SetSelectionMask(mask, std::u16string());
}

void CDrawingToolController::DrawOverlay(QPainter& painter)
{
    // The zoom is a fraction of screen pixels per picture pixel: at 1:2 a nib of 40 gets a radius
    // of 10, and at 4:1 one of 80.
    int numerator = 1, denominator = 1;
    if (m_view)
        m_view->GetZoom(numerator, denominator);
    if (m_view && m_hovering && m_tool && IsBrushKind(m_kind) &&
        IsOutlineLarge(m_settings.Width, numerator, denominator)) {
        // The brush's nib as a circle around the pointer, in both colours so it shows on any picture.
        const double radius = std::max(1.0, m_settings.Width / 2.0 * numerator / std::max(1, denominator));
        const POINT c = m_view->ImageToView(m_hover);
        // Half a zoomed pixel is added so that the circle is centred on the middle of the picture
        // pixel and not on its corner; at 4:1 that is 2 screen pixels.
        const QPointF centre(c.x + 0.5 * numerator / std::max(1, denominator), c.y + 0.5 * numerator / std::max(1, denominator));
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawEllipse(centre, radius + 1, radius + 1);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawEllipse(centre, radius, radius);
        painter.restore();
    }
    if (!m_view || !IsSelectionDrag() || m_selection.size() < 2 || !m_strokeButtons)
        return;
    painter.save();
    QPen pen(Qt::white, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (m_kind == kFreeSelectTool) {
        QPolygon line;
        for (const POINT& p : m_selection) {
            const POINT c = m_view->ImageToView(p);
            line << QPoint(c.x, c.y);
        }
        painter.drawPolyline(line);
    } else {
        const POINT a = m_view->ImageToView(m_selection.front());
        const POINT b = m_view->ImageToView(m_selection.back());
        const QRect band = QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized();
        if (m_variant == 1)
            painter.drawEllipse(band);
        else
            painter.drawRect(band);
    }
    painter.restore();
}

void CDrawingToolController::Repaint()
{
    for (const QPointer<CEditDIBView>& view : m_views)
        if (view)
            view->update();
}
