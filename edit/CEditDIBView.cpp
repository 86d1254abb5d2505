/*
 * Shows one picture on a scrolling canvas, fitted or at a set zoom, and shares out its mouse
 * input. A press is offered in turn to the hand of pan mode, the view tool behind its gate, the
 * layer stack's controller and the drawing callback, and what none of them takes can start a
 * scroll drag. Painting either goes to the tool whole or composes the back buffer, with
 * DrawOverPicture adding the mask or preview, and then lays grid, guide and overlays on top.
 * Layout is lazy: m_laidOut holds the size last laid out, and code that depends on zoom or scroll
 * calls EnsureLayout first.
 */
#include "edit/CEditDIBView.h"

#include "core/CColorManager.h"
#include "edit/CEditMgr.h"
#include "edit/CEditViewTool.h"
#include "edit/CFilterGrid.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "platform/window/WindowMessages.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Gives a null QImage when there is no bitmap or it has no bits; the paint code tests isNull() to
// tell that there is nothing to draw.
QImage ToQImage(const CDIBPtr& dib)
{
    if (!dib.IsValid() || !dib->GetBits())
        return {};
    return DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
}

// Key and button flags of mouse messages, and the client-area hit code of a cursor query.
constexpr UINT kMkLButton = 0x0001;
constexpr UINT kMkRButton = 0x0002;
constexpr UINT kMkShift = 0x0004;
constexpr UINT kMkControl = 0x0008;
constexpr UINT kHitClient = 1;
constexpr UINT kRButtonDblClk = 0x0206;

constexpr UINT kMkMButton = 0x0010;
constexpr UINT kMButtonDown = 0x0207;
constexpr UINT kMButtonUp = 0x0208;
constexpr UINT kMButtonDblClk = 0x0209;
constexpr UINT kCaptureChanged = 0x0215;

// Packs Qt's state into message flags: the left button with Shift gives 0x0001 | 0x0004 = 0x0005.
// Alt has no flag here, so the tool gate asks for it separately.
UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::MiddleButton)
        flags |= kMkMButton;
    if (buttons & Qt::LeftButton)
        flags |= kMkLButton;
    if (buttons & Qt::RightButton)
        flags |= kMkRButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= kMkShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kMkControl;
    return flags;
}

POINT ToPoint(QPointF p)
{
    return POINT{static_cast<LONG>(std::floor(p.x())), static_cast<LONG>(std::floor(p.y()))};
}

} // namespace

void DrawThirdsGuide(QPainter& painter, const RECT& area)
{
    // The first line is measured from the left or top and the second from the right or bottom, so
    // the rounding remainder falls in the middle band: a width of 100 gives w3 = 33 and lines at
    // 33 and 67.
    const LONG w3 = (area.right - area.left) / 3;
    const LONG h3 = (area.bottom - area.top) / 3;
    auto lines = [&](QColor colour, int width, int shift) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(area.left, area.top + h3 + shift), QPointF(area.right - 1, area.top + h3 + shift));
        painter.drawLine(QPointF(area.left, area.bottom - h3 + shift),
                         QPointF(area.right - 1, area.bottom - h3 + shift));
        painter.drawLine(QPointF(area.left + w3 + shift, area.top), QPointF(area.left + w3 + shift, area.bottom - 1));
        painter.drawLine(QPointF(area.right - w3 + shift, area.top),
                         QPointF(area.right - w3 + shift, area.bottom - 1));
    };
    // The dark pass comes first, wider and shifted by one, so that the light line drawn after it
    // lies on top and leaves a dark edge showing.
    lines(QColor(0, 0, 0, 0x32), 2, 1);
    lines(QColor(255, 255, 255, 0x64), 1, 0);
}

CEditDIBView::CEditDIBView(QWidget* parent) : CLayerView(parent)
{
    setObjectName(QStringLiteral("EditDIBView"));
    setMinimumSize(64, 64);
    // The canvas's timers (the ants) need its handle; the size is the parent's until it follows it.
    const QSize size = parent ? parent->size() : QSize(64, 64);
    Create(u"", RECT{0, 0, std::max(64, size.width()), std::max(64, size.height())}, parent, 0);
    LayerViewOptions options;
    // The options are read, changed and written back, so the ones not named here keep the canvas's
    // values.
    GetDisplayOptions(&options);
    options.background = RGB(48, 48, 48);
    SetDisplayOptions(&options);
    // A fitted picture is mostly shown smaller: each screen pixel averages the pixels under it.
    SetSmoothShrink(TRUE);
}

CEditDIBView::~CEditDIBView()
{
    // A tool outliving the view only keeps a guarded pointer to it.
    if (m_tool && m_toolCapture)
        SetToolCapture(false);
}

void CEditDIBView::SetImage(const CDIBPtr& image)
{
    // Stored before anything else, because the fitted zoom and the layout below are worked out
    // from m_image.
    m_image = image;
    // While a layer stack shows, the canvas is its composite; the stack's owner rebuilds it.
    if (!GetLayerManager())
        CLayerView::SetImage(image, TRUE, FALSE);
    // A selection of another size cannot mark this picture.
    if (SelectionMask* shown = GetSelectionMask();
        shown && (!image.IsValid() || static_cast<int>(shown->width) != image->GetWidth() ||
                  static_cast<int>(shown->height) != image->GetHeight())) {
        StopOutlineAnimation();
        ReplaceSelectionMask(nullptr);
    }
    // An invalid size never equals the widget's size, so EnsureLayout does its work again although
    // the view itself has not changed size; the new picture may need another fitted zoom.
    m_laidOut = QSize();
    EnsureLayout();
    update();
    if (onImageSet)
        onImageSet();
}

// Turning the ants on with no selection starts nothing here; ShowSelection reads the flag when a
// selection arrives.
void CEditDIBView::SetOutlineShown(bool shown)
{
    if (shown == m_outlineShown)
        return;
    m_outlineShown = shown;
    if (shown && m_selection.IsValid()) {
        EnableOutlineAnimation(TRUE);
    } else if (!shown) {
        EnableOutlineAnimation(FALSE);
        StopOutlineAnimation();
    }
    update();
}

// Builds the outline at the picture's size, so the picture has to be set first: with no valid
// picture the mask is remembered but nothing is marked. The new outline is handed to
// ReplaceSelectionMask and is not deleted here afterwards.
void CEditDIBView::ShowSelection(const CDIBPtr& mask)
{
    m_selection = mask;
    auto* outline = mask.IsValid() && m_image.IsValid()
                        ? new SelectionMask(mask, m_image->GetWidth(), m_image->GetHeight())
                        : nullptr;
    // A mask that selects nothing is treated as no selection, so no animation runs for an outline
    // without any edges.
    if (outline && outline->IsEmpty()) {
        outline->Free();
        delete outline;
        outline = nullptr;
    }
    ReplaceSelectionMask(outline);
    if (outline && m_outlineShown) {
        EnableOutlineAnimation(TRUE);
    } else {
        StopOutlineAnimation();
        EnableOutlineAnimation(FALSE);
    }
    update();
}

// m_image stays as it is. An invalid mask clears m_maskShown, and the next paint shows the picture
// again.
void CEditDIBView::ShowMaskInstead(const CDIBPtr& mask)
{
    m_maskShown = mask.IsValid() ? ToQImage(mask) : QImage();
    update();
}

void CEditDIBView::SetSecondaryImage(const CDIBPtr& image)
{
    m_secondary = image;
    // Converted once here instead of at every paint. The preview still needs a non-empty
    // m_placement before DrawOverPicture draws it, and SetPreviewPlacement asks for no repaint
    // itself.
    m_shownSecondary = ToQImage(image);
    update();
    if (onImageSet)
        onImageSet();
}

LRESULT CEditDIBView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 22 && lParam) {
        const POINT to = *reinterpret_cast<const POINT*>(lParam);
        const POINT now = GetScrollPosition();
        // The requested position is absolute, so it is turned into a distance: from (100, 50) a
        // request for (130, 40) scrolls by (30, -10). Going through ScrollBy also tells onScrolled
        // about the move.
        ScrollBy(to.x - now.x, to.y - now.y);
        update();
        return 0;
    }
    if (message == WM_USER + 26 && lParam) {
        *reinterpret_cast<POINT*>(lParam) = GetScrollPosition();
        return 0;
    }
    return CLayerView::WindowProc(message, wParam, lParam);
}

// While fitted, the zoom is worked out from the widget's current size and not read from the
// canvas. The tighter side decides: a 4000 x 3000 picture in a 1000 x 900 view compares 0.25 with
// 0.3, takes 0.25, and returns 250/1000 reduced to 1/4. Without a picture or a size it answers
// 1/1.
void CEditDIBView::GetZoom(int& numerator, int& denominator) const
{
    numerator = denominator = 1;
    // A set zoom holds without a picture or a size too, so a tab shown later keeps it.
    if (!m_fitted) {
        CLayerView::GetZoom(&numerator, &denominator);
        return;
    }
    if (!m_image.IsValid() || width() <= 0 || height() <= 0)
        return;
    const double scale = std::min({1.0, static_cast<double>(width()) / m_image->GetWidth(),
                                   static_cast<double>(height()) / m_image->GetHeight()});
    // A picture that fits at full size keeps the 1/1 set above, so fitting never enlarges.
    if (scale >= 1.0)
        return;
    // The numerator is at least 1: a picture far larger than the view still has a zoom.
    numerator = std::max(1, static_cast<int>(scale * 1000));
    denominator = 1000;
    const int divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
}

void CEditDIBView::EnsureLayout()
{
    if (m_laidOut == size())
        return;
    // Recorded before the work starts, so a call that comes back here during the layout returns at
    // once instead of recursing.
    m_laidOut = size();
    if (m_fitted)
        ApplyFit();
    else
        RecenterAfterResize();
}

void CEditDIBView::ApplyFit()
{
    m_laidOut = size();
    int n = 1, d = 1;
    GetZoom(n, d);
    // The canvas's own SetZoom is called by name, because this class's SetZoom would clear
    // m_fitted and end the fitting.
    CLayerView::SetZoom(n, d);
    CenterOnImage();
}

// Maps the client area back to image pixels by (client + scroll) * d / n. At zoom 2/1, scrolled by
// 10, in a client 101 wide, the left edge is 10 / 2 = 5 and the right edge is (111 + 1) / 2 = 56.
// The result is kept within the picture.
RECT CEditDIBView::GetVisibleImageRect() const
{
    if (!m_image.IsValid())
        return RECT{0, 0, 0, 0};
    // The method is const for its callers, but a layout that is still due has to run first, or the
    // zoom and scroll read below would belong to the old size.
    const_cast<CEditDIBView*>(this)->EnsureLayout();
    const RECT client = GetClientRect();
    int n = 1, d = 1;
    CLayerView::GetZoom(&n, &d);
    const POINT scroll = GetScrollPosition();
    // Rounded outward, so a partly shown pixel counts as shown.
    const auto inside = [n, d](long long clientEdge, long long scrollPos, bool up) {
        // Computed in 64 bits, since a large scroll position times the denominator could overflow
        // 32.
        const long long scaled = (clientEdge + scrollPos) * d;
        return static_cast<LONG>(up ? (scaled + n - 1) / n : scaled / n);
    };
    // A negative scroll position means the picture starts inside the view. The first client pixel
    // looked at is then the picture's own edge: at scroll -20 it is pixel 20, which maps to image
    // pixel 0.
    RECT visible{inside(std::max(0LL, -static_cast<long long>(scroll.x)), scroll.x, false),
                 inside(std::max(0LL, -static_cast<long long>(scroll.y)), scroll.y, false),
                 inside(client.right, scroll.x, true), inside(client.bottom, scroll.y, true)};
    visible.left = std::clamp<LONG>(visible.left, 0, m_image->GetWidth());
    visible.top = std::clamp<LONG>(visible.top, 0, m_image->GetHeight());
    // The lower bound is the left edge already clamped, so the rectangle can become empty but
    // never inverted.
    visible.right = std::clamp<LONG>(visible.right, visible.left, m_image->GetWidth());
    visible.bottom = std::clamp<LONG>(visible.bottom, visible.top, m_image->GetHeight());
    return visible;
}

// The position is compared before and after, as the canvas may stop at the picture's edge; a
// scroll that moved nothing does not call onScrolled.
void CEditDIBView::ScrollBy(int dx, int dy)
{
    const POINT before = GetScrollPosition();
    CLayerView::ScrollBy(dx, dy);
    const POINT after = GetScrollPosition();
    if ((after.x != before.x || after.y != before.y) && onScrolled)
        onScrolled();
}

void CEditDIBView::SetZoom(int numerator, int denominator)
{
    // A numerator of 0 would divide by zero further on.
    numerator = std::max(1, numerator);
    denominator = std::max(1, denominator);
    const int divisor = std::gcd(numerator, denominator);
    // The order matters: a pending layout runs while the old mode still holds, the centre is read
    // under the old zoom, and only then are mode and zoom changed. Reading the centre later would
    // convert the old scroll position with the new zoom.
    EnsureLayout();
    const QPointF centre = GetCentre();
    m_fitted = false;
    CLayerView::SetZoom(numerator / divisor, denominator / divisor);
    SetCentre(centre);
    if (onViewChanged)
        onViewChanged();
}

void CEditDIBView::SetFitted()
{
    // Set before ApplyFit, because GetZoom uses this flag to choose between the fitted zoom and
    // the stored one.
    m_fitted = true;
    ApplyFit();
    update();
    if (onViewChanged)
        onViewChanged();
}

QPointF CEditDIBView::GetCentre() const
{
    if (!m_image.IsValid())
        return {};
    int n = 1, d = 1;
    CLayerView::GetZoom(&n, &d);
    const RECT client = GetClientRect();
    const POINT scroll = GetScrollPosition();
    // Half the client plus the scroll position, taken back through the zoom: 800 wide, scrolled by
    // 100, at 1/2, gives (400 + 100) * 2 / 1 = 1000. Doubles keep the half pixel of an odd width.
    const double x = (client.right / 2.0 + scroll.x) * d / n;
    const double y = (client.bottom / 2.0 + scroll.y) * d / n;
    return QPointF(std::clamp(x, 0.0, static_cast<double>(m_image->GetWidth())),
                   std::clamp(y, 0.0, static_cast<double>(m_image->GetHeight())));
}

void CEditDIBView::SetCentre(QPointF centre)
{
    if (!m_image.IsValid())
        return;
    EnsureLayout();
    const auto clampTo = [](double value, int extent) {
        // A NaN or infinite coordinate falls back to the middle of the picture, as it cannot be
        // rounded to a pixel; finite ones are held within the picture first.
        return std::isfinite(value) ? static_cast<LONG>(std::lround(std::clamp(value, 0.0, static_cast<double>(extent))))
                                    : extent / 2;
    };
    const POINT point{clampTo(centre.x(), m_image->GetWidth()), clampTo(centre.y(), m_image->GetHeight())};
    CenterOn(&point, TRUE);
    update();
}

void CEditDIBView::SetTool(CEditViewTool* tool)
{
    // The pointer held for the old tool is let go before m_tool changes, so the new tool does not
    // start with a capture it never asked for.
    if (m_tool && m_toolCapture)
        SetToolCapture(false);
    m_tool = tool;
    EnsureLayout();
    unsetCursor();
    // Called last, when the view already names this tool and is laid out, so a tool that asks for
    // coordinates from SetView gets current ones.
    if (tool)
        tool->SetView(this);
    update();
}

// With m_toolInput set the tool needs no key; otherwise Alt must be down. The keyboard is queried
// live, because this is also asked during painting, when no key event is at hand. A true result
// also guarantees that m_tool is not null.
bool CEditDIBView::ToolGateOpen() const
{
    if (!m_tool || !m_tool->TakesInput())
        return false;
    if (m_toolInput)
        return true;
    return altKeyState ? altKeyState() : (QApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
}

void CEditDIBView::SetComparisonView(bool developed)
{
    // The member holds the opposite of the argument, so equality with !developed means that
    // nothing changes.
    if (m_comparison == !developed)
        return;
    m_comparison = !developed;
    update();
}

void CEditDIBView::SetPanMode(bool on)
{
    if (m_panMode == on)
        return;
    m_panMode = on;
    if (on) {
        // The tool lets go of what it was showing under the pointer.
        RouteToolMouse(WM_MOUSELEAVE, 0, m_messagePos);
        ShowPanCursor();
    } else if (!m_dragging) {
        // If the hand is let go in the middle of a drag, the closed hand stays, and
        // mouseReleaseEvent picks the tool's cursor when the drag ends.
        UpdateToolCursor();
    }
}

bool CEditDIBView::OnPanKey(bool down)
{
    if (!down) {
        SetPanMode(false);
        return true;
    }
    // The pointer's place counts only for switching the hand on. A repeated press while it is
    // already on returns true wherever the pointer has gone.
    if (!m_panMode && rect().contains(mapFromGlobal(QCursor::pos())))
        SetPanMode(true);
    return m_panMode;
}

void CEditDIBView::ShowPanCursor()
{
    setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void CEditDIBView::ToggleViewGuide()
{
    m_viewGuide = !m_viewGuide;
    update();
}

// The hand goes before a capture, and a capture before the gate. Past the gate check m_tool is
// known to be set.
void CEditDIBView::UpdateToolCursor()
{
    if (m_panMode) {
        ShowPanCursor();
        return;
    }
    if (m_toolCapture)
        return; // a tool that holds the pointer keeps its cursor
    if (!ToolGateOpen()) {
        unsetCursor();
        return;
    }
    if (m_tool->OnSetCursor(nullptr, kHitClient, WM_MOUSEMOVE) == 0)
        setCursor(Qt::ArrowCursor);
}

int CEditDIBView::RouteToolMouse(UINT message, UINT flags, POINT point)
{
    EnsureLayout();
    // A leave message carries no position of its own, so the last real one is kept for
    // GetMessagePos and for the leave handling.
    if (message != WM_MOUSELEAVE)
        m_messagePos = point;
    if (!ToolGateOpen()) {
        // A move that the gate stops can still make a tool drop what it was showing, if the tool
        // agrees to be reset while idle.
        if (message == WM_MOUSEMOVE && m_tool && m_tool->CanResetWhenIdle())
            m_tool->Reset();
        return 0;
    }
    // The tool may close itself from any hook (a page answering a notification), so nothing of it
    // is touched after the call.
    CEditViewTool* tool = m_tool;
    switch (message) {
    case WM_LBUTTONDOWN:
        return tool->OnLButtonDown(flags, point);
    case WM_LBUTTONUP:
        return tool->OnLButtonUp(flags, point);
    case WM_RBUTTONDOWN:
        return tool->OnRButtonDown(flags, point);
    case WM_RBUTTONUP:
        return tool->OnRButtonUp(flags, point);
    case WM_LBUTTONDBLCLK:
        return tool->OnLButtonDblClk(flags, point);
    case kRButtonDblClk:
        return tool->OnRButtonDblClk(flags, point);
    case WM_MOUSEMOVE:
        // A moving pointer is where the cursor is asked for, before the move itself; a tool that
        // holds the pointer keeps its cursor.
        if (!m_toolCapture && tool->OnSetCursor(nullptr, kHitClient, WM_MOUSEMOVE) == 0)
            setCursor(Qt::ArrowCursor);
        // OnSetCursor may have closed or replaced the tool. The move is then reported as handled,
        // so the callers do not pass it further.
        if (m_tool != tool)
            return 1;
        return tool->OnMouseMove(flags, point);
    case WM_MOUSEWHEEL:
        // Takes apart what wheelEvent packed: the low word holds the keys and the high word the
        // signed delta. The cast to short restores the sign, so 0xFF88 reads as -120.
        return tool->OnMouseWheel(flags & 0xFFFF, static_cast<short>(flags >> 16), point);
    case WM_MOUSELEAVE:
        return tool->OnMouseLeave();
    default:
        return 0;
    }
}

// True means the message was passed to the canvas's handlers, not that an overlay was hit. While a
// controller exists, left-button messages and moves therefore stop here and do not reach the
// drawing tools; right and middle buttons still can.
bool CEditDIBView::RouteLayerMouse(UINT message, UINT flags, POINT point)
{
    if (!GetLayerController())
        return false;
    EnsureLayout();
    m_messagePos = point;
    switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(flags, point); return true;
    case WM_LBUTTONUP: OnLButtonUp(flags, point); return true;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, point); return true;
    case WM_MOUSEMOVE: OnMouseMove(flags, point); return true;
    default: return false;
    }
}

int CEditDIBView::GetImageWidth() const
{
    return m_image.IsValid() ? m_image->GetWidth() : 0;
}

int CEditDIBView::GetImageHeight() const
{
    return m_image.IsValid() ? m_image->GetHeight() : 0;
}

// The rectangle of the whole picture, not of the part in view: at a high zoom it reaches past the
// client area, and its left and top can be negative.
RECT CEditDIBView::GetImageClientRect() const
{
    if (!m_image.IsValid())
        return RECT{0, 0, 0, 0};
    return ImageToViewRect(RECT{0, 0, m_image->GetWidth(), m_image->GetHeight()});
}

void CEditDIBView::ScrollByEx(int dx, int dy, bool sync)
{
    (void)sync;
    // The canvas holds the scroll position at the picture's edges, so a scroll past the end
    // leaves no debt; a fitted picture does not scroll.
    if (!m_image.IsValid() || m_fitted)
        return;
    EnsureLayout();
    ScrollBy(dx, dy);
}

void CEditDIBView::InvalidateClient(const RECT* area)
{
    // Null repaints the whole view, while an empty or inverted rectangle repaints nothing.
    if (!area)
        update();
    else if (area->right > area->left && area->bottom > area->top)
        update(QRect(area->left, area->top, area->right - area->left, area->bottom - area->top));
}

void CEditDIBView::SetToolCapture(bool capture)
{
    // A repeated request ends here, so a tool may ask twice without the mouse being grabbed or
    // released a second time.
    if (capture == m_toolCapture)
        return;
    m_toolCapture = capture;
    // A view that is not on screen cannot hold the pointer; the flag alone records the drag.
    if (isVisible()) {
        if (capture)
            grabMouse();
        else
            releaseMouse();
    }
}

COLORREF CEditDIBView::GetBackgroundColor() const
{
    // The same colour the constructor puts into the canvas's display options; change both
    // together, or tools that paint their own background will not match the canvas.
    return RGB(48, 48, 48);
}

// Keys are offered to the open tool's page first, before the brush shortcuts and before Qt's own
// handling. Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of
// triggering a shortcut, so that event type is checked along with press and release.
bool CEditDIBView::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
        // With the focus on the picture, the open tool's page still has its keys (Space, Delete).
        IFilterBase* sheet = m_editMgr ? m_editMgr->GetSheet() : nullptr;
        if (sheet && sheet->OfferViewKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        // B and G choose the brush and the linear gradient over the picture as in the tool's panel.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_editMgr && (key->key() == Qt::Key_B || key->key() == Qt::Key_G) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) &&
            m_editMgr->IsMaskableImage()) {
            // One stroke of the key brings an override, a press, perhaps repeats, and a release.
            // All are accepted, but only the first press toggles, or holding the key would flip
            // the tool on and off.
            if (type == QEvent::KeyPress && !key->isAutoRepeat())
                m_editMgr->ToggleMaskTool(key->key() == Qt::Key_B ? 2 : 3);
            event->accept();
            return true;
        }
    }
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // The tool's gate and the drawing tools take the mouse first (with the middle button, which
        // the canvas's messages do not carry); panning stays the view's own.
        return QWidget::event(event);
    case QEvent::Leave:
        // The canvas hears of the leave as a window message; the QWidget call after it leads to
        // leaveEvent, which tells the tool and the drawing callback.
        WindowProc(WM_MOUSELEAVE, 0, 0);
        return QWidget::event(event);
    case QEvent::KeyPress:
        // Keys reach the canvas only for a layer stack's controller; else they go on to the frame.
        if (!GetLayerController())
            return QWidget::event(event);
        return CLayerView::event(event);
    default: return CLayerView::event(event);
    }
}

// An open tool may paint the view itself: a nonzero OnPaint ends the event. Otherwise the layers
// go from bottom to top: back buffer, grid, guide, the tool's overlay, the drawing overlay.
void CEditDIBView::paintEvent(QPaintEvent* event)
{
    EnsureLayout();
    if (ToolGateOpen()) {
        // This painter lives in the inner block, because Qt allows one active painter on a widget
        // at a time and another is opened below.
        QPainter painter(this);
        m_paintPainter = &painter;
        m_paintArea = event->rect();
        const int handled = m_tool->OnPaint();
        // Cleared as soon as the tool returns, since the pointer refers to a local painter that
        // ends with this block.
        m_paintPainter = nullptr;
        m_paintArea = QRect();
        if (handled)
            return;
    }
    // The picture, the preview over it, the ants and the frame, into the canvas's back buffer.
    const QRect area = event->rect();
    // QRect's right() and bottom() are the last pixels inside, while a RECT ends one past them: an
    // area of 100 pixels from 0 has right() = 99 and needs 100 here.
    PaintInto(RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    QPainter painter(this);
    painter.drawImage(area.topLeft(), GetBackBuffer(), area);
    // Around the scroll bars' corner the back buffer does not reach.
    const RECT client = GetClientRect();
    if (client.right < width() && client.bottom < height())
        painter.fillRect(QRect(client.right, client.bottom, width() - client.right, height() - client.bottom),
                         palette().window());
    // The clip keeps the grid, the guide and both overlays off the scroll bars.
    painter.setClipRect(QRect(0, 0, client.right, client.bottom));
    CDC dc(&painter);
    if (m_grid)
        m_grid->Draw(&dc, &client);
    if (m_viewGuide) {
        const RECT picture = GetImageClientRect();
        if (picture.right > picture.left && picture.bottom > picture.top)
            DrawThirdsGuide(painter, picture);
    }
    // The gate is asked again, because OnPaint ran tool code that may have closed the tool in the
    // meantime.
    if (ToolGateOpen())
        m_tool->DrawOverlay(&dc);
    if (drawingOverlay)
        drawingOverlay(painter);
}

// Chooses at most one image to lay over the picture. A mask wins and covers the whole picture; the
// preview is drawn only outside the comparison view, without a layer stack and with a non-empty
// placement.
void CEditDIBView::DrawOverPicture(QImage& target, const RECT& paintRect)
{
    if (!m_image.IsValid() || m_image->GetWidth() <= 0 || m_image->GetHeight() <= 0)
        return;
    const QImage* over = nullptr;
    RECT place{0, 0, m_image->GetWidth(), m_image->GetHeight()};
    if (!m_maskShown.isNull()) {
        over = &m_maskShown;
    } else if (!m_comparison && !GetLayerManager() && !m_shownSecondary.isNull() && m_placement.right > m_placement.left &&
               m_placement.bottom > m_placement.top) {
        over = &m_shownSecondary;
        place = m_placement;
    }
    if (!over)
        return;
    const RECT v = ImageToViewRect(place);
    QPainter painter(&target);
    painter.setClipRect(QRect(paintRect.left, paintRect.top, paintRect.right - paintRect.left,
                              paintRect.bottom - paintRect.top));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(v.left, v.top, v.right - v.left, v.bottom - v.top), *over);
    painter.end();
    // The preview is of the picture under it: it goes through the monitor's transform as that does.
    if (over != &m_shownSecondary || target.format() != QImage::Format_BGR888)
        return;
    const ColorManagerPtr transform = GetDisplayColorManager();
    if (!transform)
        return;
    // Limited to what was just painted and lies inside the target, because the transform below
    // works on raw memory and does no clipping.
    const QRect area = QRect(v.left, v.top, v.right - v.left, v.bottom - v.top)
                           .intersected(QRect(paintRect.left, paintRect.top, paintRect.right - paintRect.left,
                                              paintRect.bottom - paintRect.top))
                           .intersected(target.rect());
    if (area.isEmpty())
        return;
    const qsizetype stride = target.bytesPerLine();
    // Three bytes a pixel, as the format check above ensures. For an area at left 10, top 2 and a
    // stride of 300 the first byte is 2 * 300 + 3 * 10 = 630.
    transform->TransformRowsInPlace(target.bits() + area.top() * stride + 3 * area.left(), area.height(), area.width(),
                                    static_cast<int>(stride));
}

// Besides passing the message on, this keeps m_drawingDrag, which focusOutEvent needs to know
// whether a stroke is still open. A press that was not taken starts no drag.
bool CEditDIBView::RouteDrawingMouse(UINT message, QMouseEvent* event)
{
    if (!drawingInput || !m_image.IsValid())
        return false;
    const POINT client = ToPoint(event->position());
    m_messagePos = client;
    const bool taken = drawingInput(message, MouseFlags(event->buttons(), event->modifiers()), ViewToImage(client));
    if (taken && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == kMButtonDown))
        m_drawingDrag = true;
    else if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == kMButtonUp)
        m_drawingDrag = event->buttons() != Qt::NoButton && m_drawingDrag;
    return taken;
}

void CEditDIBView::resizeEvent(QResizeEvent* event)
{
    CLayerView::resizeEvent(event);
    // Forces the layout even if a lazy EnsureLayout has already recorded this same size before the
    // event arrived.
    m_laidOut = QSize();
    EnsureLayout();
    if (onViewChanged)
        onViewChanged();
}

void CEditDIBView::FollowParent()
{
    if (QWidget* parent = parentWidget()) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool CEditDIBView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched, not consumed, so the parent still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CEditDIBView::mousePressEvent(QMouseEvent* event)
{
    if (m_panMode) {
        // Only the hand acts: the left button takes hold of the picture.
        if (event->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragFrom = event->pos();
            ShowPanCursor();
        }
        event->accept();
        return;
    }
    // Anything but the right button gets the left-button message here, so the calls below check
    // the button first and the middle one is given its own message.
    const UINT message = event->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        RouteToolMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (event->button() == Qt::LeftButton &&
        RouteLayerMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (RouteDrawingMouse(event->button() == Qt::MiddleButton ? kMButtonDown : message, event))
        return;
    // The view's own drag needs a set zoom and a picture larger than the view; otherwise there is
    // nothing to scroll.
    if (event->button() == Qt::LeftButton && !m_fitted && IsImageLargerThanView()) {
        m_dragging = true;
        m_dragFrom = event->pos();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void CEditDIBView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panMode && !m_dragging) {
        event->accept();
        return;
    }
    // While the picture is being dragged, the tool, the layers and the drawing callback are passed
    // over, so a scroll cannot also paint or move something.
    if (!m_dragging &&
        RouteToolMouse(WM_MOUSEMOVE, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (!m_dragging &&
        RouteLayerMouse(WM_MOUSEMOVE, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (!m_dragging && RouteDrawingMouse(WM_MOUSEMOVE, event))
        return;
    if (m_dragging) {
        const QPoint moved = event->pos() - m_dragFrom;
        m_dragFrom = event->pos();
        // The scroll runs against the pointer, so the picture follows it: 5 pixels to the right
        // scrolls by -5. The start point was moved on just before, so each event adds only its own
        // step.
        ScrollBy(-moved.x(), -moved.y());
    }
    QWidget::mouseMoveEvent(event);
}

void CEditDIBView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panMode && !m_dragging) {
        event->accept();
        return;
    }
    const UINT message = event->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP;
    if (!m_dragging && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        RouteToolMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (!m_dragging && event->button() == Qt::LeftButton &&
        RouteLayerMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (!m_dragging && RouteDrawingMouse(event->button() == Qt::MiddleButton ? kMButtonUp : message, event))
        return;
    // In pan mode only the left button ends the drag, as it alone began it. If the hand was
    // switched off during the drag, the release of any button ends it.
    if (m_dragging && (!m_panMode || event->button() == Qt::LeftButton)) {
        m_dragging = false;
        if (m_panMode)
            ShowPanCursor();
        else
            UpdateToolCursor();
        // Reported once when the drag ends; the steps in between were already announced by
        // ScrollBy through onScrolled.
        if (onViewChanged)
            onViewChanged();
    }
    QWidget::mouseReleaseEvent(event);
}

void CEditDIBView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_panMode) {
        event->accept();
        return;
    }
    const UINT message = event->button() == Qt::RightButton ? kRButtonDblClk : WM_LBUTTONDBLCLK;
    if (RouteToolMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (event->button() == Qt::LeftButton &&
        RouteLayerMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (RouteDrawingMouse(event->button() == Qt::MiddleButton ? kMButtonDblClk : message, event))
        return;
    // Qt's default passes an untaken double click to mousePressEvent, so a quick second press can
    // still start a drag.
    QWidget::mouseDoubleClickEvent(event);
}

void CEditDIBView::wheelEvent(QWheelEvent* event)
{
    // Through the gate the wheel belongs to the tool alone.
    if (ToolGateOpen()) {
        // Held to 16 bits because the delta travels in the high word of the flags: -120 becomes
        // 0xFF88 there, and RouteToolMouse turns it back.
        const auto delta = static_cast<short>(std::clamp(event->angleDelta().y(), -32768, 32767));
        const UINT flags = MouseFlags(event->buttons(), event->modifiers()) |
                           (static_cast<UINT>(static_cast<std::uint16_t>(delta)) << 16);
        RouteToolMouse(WM_MOUSEWHEEL, flags, ToPoint(event->position()));
        // Accepted whatever the tool answered, so a wheel turn meant for the tool does not scroll
        // something behind the view.
        event->accept();
        return;
    }
    if (brushWheel && event->buttons() == Qt::NoButton && !(event->modifiers() & Qt::ControlModifier) &&
        event->angleDelta().y() != 0) {
        const RECT picture = GetImageClientRect();
        const QPointF at = event->position();
        // The picture's rectangle can be smaller than the view, so a turn over the margin is not
        // offered to the brush and goes on as an ordinary wheel event.
        if (at.x() >= picture.left && at.x() < picture.right && at.y() >= picture.top && at.y() < picture.bottom &&
            brushWheel(std::clamp(event->angleDelta().y(), -32768, 32767))) {
            event->accept();
            return;
        }
    }
    QWidget::wheelEvent(event);
}

void CEditDIBView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The last routed point stands in for the missing position. The drawing callback is then
    // called directly, so a drag in progress stays recorded.
    RouteToolMouse(WM_MOUSELEAVE, 0, m_messagePos);
    if (drawingInput && m_image.IsValid())
        drawingInput(WM_MOUSELEAVE, 0, ViewToImage(m_messagePos));
}

void CEditDIBView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (ToolGateOpen())
        m_tool->OnKillFocus(nullptr);
    // A stroke whose pointer went elsewhere ends now, once.
    if (m_drawingDrag && drawingInput) {
        // Cleared before the callback, so that if the callback moves the focus again the stroke is
        // not ended a second time.
        m_drawingDrag = false;
        drawingInput(kCaptureChanged, 0, ViewToImage(m_messagePos));
    }
}
