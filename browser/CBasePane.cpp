/*
 * Runs a side pane that can be resized by its grip and, in auto-hide mode, slides between its full
 * width and the bare grip. Mouse messages enter through WindowProc: on the grip they start a width
 * drag, or arm a hover delay when the pane is shut. The slide is a small state machine of four
 * timers, whose steps are in RunSlideTimer. The stored width is the target, while the widget's
 * geometry holds the current step. One static flag is shared by all panes, so automatic slides
 * wait for one already under way.
 */
#include "browser/CBasePane.h"

#include "browser/CWrapperWnd.h"
#include "core/RegistrySettings.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kPaneTopColor = 165;
constexpr int kPaneBottomColor = 166;
constexpr int kGripLeftColor = 167;
constexpr int kGripRightColor = 168;
constexpr int kPaneFrameColor = 86;
constexpr int kGripBitmap = 508;
constexpr QRgb kGripMaskColour = 0xFF00FF;

// The right and bottom edges of a RECT lie outside it, so 10 to 13 is a width of 3.
QRect PaneQRect(const RECT& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool PaneInRect(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The casts to short keep the sign: a low word of 0xFFFF is -1 and not 65535. Under mouse capture,
// points left of or above the pane do arrive.
POINT PanePointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace

// The overlay covers the whole frame, so it has to let mouse events through; otherwise it would
// take the moves that drive the drag.
CDragBarOverlay::CDragBarOverlay(QWidget* frame) : QWidget(frame)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (frame)
        setGeometry(frame->rect());
    hide();
}

// Given the rectangle already shown, it hides the bar; given another, it shows that one instead.
// DrawDragBar relies on this to draw and erase with the same call.
void CDragBarOverlay::Toggle(const RECT& rect)
{
    const bool same = m_shown && m_shown->left == rect.left && m_shown->top == rect.top &&
                      m_shown->right == rect.right && m_shown->bottom == rect.bottom;
    if (same)
        m_shown.reset();
    else
        m_shown = rect;
    // The frame may have changed size since the last call, and the bar is drawn in frame
    // coordinates.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    setVisible(m_shown.has_value());
    raise();
    update();
}

void CDragBarOverlay::paintEvent(QPaintEvent*)
{
    if (!m_shown)
        return;
    QPainter painter(this);
    painter.fillRect(PaneQRect(*m_shown), QBrush(Qt::white, Qt::DiagCrossPattern));
}

/// The grip's dots (3 by 35 pixels), magenta left transparent; null when the bundle has none.
QImage CBasePane::LoadGripImage()
{
    QImage image(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(kGripBitmap)));
    if (image.isNull())
        return image;
    // This format stores each pixel as one QRgb, which the loop writes directly, and has the alpha
    // needed for clear pixels.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == kGripMaskColour)
                line[x] = 0;
    }
    return image;
}

// Shared by all panes. The hover and wait timers hold back while it is set, so it must be cleared
// whenever a slide ends or its pane closes.
bool CBasePane::s_animating = false;

CBasePane::CBasePane(IBrowser* owner, CWnd* content) : m_owner(owner), m_content(content) {}

CBasePane::~CBasePane()
{
    DestroyHandle();
    // The overlay is a child of the frame and not of the pane, so it has to be deleted here.
    if (m_overlay)
        delete m_overlay.data();
}

// Falls back to the pane's top-level window when there is no owner or its frame handle has no
// widget.
QWidget* CBasePane::FrameWidget() const
{
    if (m_owner) {
        if (QWidget* frame = orquil::widgets::WidgetFromHandle(m_owner->GetFrameWindow()))
            return frame;
    }
    return window();
}

// A timer is created on first use and then kept, so starting it again just restarts it with the
// new interval. The pane owns the timers, which keeps the captured this valid while they can fire.
void CBasePane::StartTimer(UINT id, int ms)
{
    auto& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] { OnTimer(id); });
    }
    timer->start(ms);
}

void CBasePane::StopTimer(UINT id)
{
    if (auto found = m_timers.find(id); found != m_timers.end())
        found->second->stop();
}

bool CBasePane::IsTimerRunning(UINT id) const
{
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

// Switching on begins a collapse at once. Switching off stops the hover and wait timers and has
// the content lay itself out again.
void CBasePane::SetAutoHide(int on)
{
    m_autoHide = on;
    if (!on) {
        StopTimer(kHoverTimer);
        StopTimer(kWaitTimer);
        if (m_content && m_content->GetSafeHwnd()) {
            const RECT client = m_content->GetClientRect();
            // The size is unchanged; the message is sent because handling it makes the content
            // redo its layout.
            SendMessageW(m_content->GetSafeHwnd(), WM_SIZE, SIZE_RESTORED,
                         MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        }
        return;
    }
    m_hoverArmed = 0;
    m_expanding = 0;
    m_collapsing = 1;
    // Asks RunSlideTimer to lay out the wrapper's children once the pane is fully shut.
    m_relayoutAfterCollapse = 1;
    m_expanded = 0;
    StartTimer(kCollapseTimer, 50);
}

// Opens without the hover delay, and does nothing unless auto-hide is on and the pane is shut or
// shutting.
void CBasePane::Expand()
{
    if (!m_autoHide || !(m_collapsed || m_collapsing))
        return;
    StopTimer(kHoverTimer);
    m_hoverArmed = 0;
    // A pane caught shutting turns round: left running, the collapse timer would undo each step.
    StopTimer(kCollapseTimer);
    m_collapsing = 0;
    m_expanding = 1;
    m_collapsed = 0;
    s_animating = true;
    StartTimer(kExpandTimer, 40);
}

// The counterpart of Expand: it acts on a pane that is open or still opening, and skips the usual
// wait.
void CBasePane::Collapse()
{
    // Never under a width drag, as the pane's own wait for the pointer.
    if (!m_autoHide || !(m_expanded || m_expanding) || m_dragging)
        return;
    // The open and the wait must not run on, or the pane would widen again under the collapse.
    StopTimer(kHoverTimer);
    StopTimer(kExpandTimer);
    StopTimer(kWaitTimer);
    m_hoverArmed = 0;
    m_expanding = 0;
    m_expanded = 0;
    m_waitingToCollapse = 0;
    m_collapsing = 1;
    s_animating = true;
    StartTimer(kCollapseTimer, 50);
}

// Stores the target width, no smaller than the grip, and leaves the geometry alone. The return
// value is the grip's width, not the width that was stored.
int CBasePane::SetWidth(int width)
{
    m_width = std::max(width, kGripWidth);
    return kGripWidth;
}

// Works as a toggle, so calls must come in pairs with m_dragBarRect unchanged between them: the
// first shows the bar, the second erases it.
void CBasePane::DrawDragBar()
{
    QWidget* frame = FrameWidget();
    if (!frame)
        return;
    if (!m_overlay)
        m_overlay = new CDragBarOverlay(frame);
    m_overlay->Toggle(m_dragBarRect);
}

LRESULT CBasePane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(PanePointOf(lParam)); break;
    case WM_MOUSEMOVE: OnMouseMove(PanePointOf(lParam)); break;
    case WM_LBUTTONUP: OnLButtonUp(); break;
    // Leaving is fully handled here and returns at once; the other mouse messages also go on to
    // the base class.
    case WM_MOUSELEAVE: OnMouseLeave(); return 1;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CBasePane::OnLButtonDown(POINT point)
{
    if (!PaneInRect(m_gripRect, point) || m_dragging)
        return;
    // A press on a shut or shutting pane opens it; the width can be dragged only once the pane is
    // out.
    if (m_autoHide && (m_collapsed || m_collapsing)) {
        Expand();
        return;
    }
    QWidget* frame = FrameWidget();
    if (!frame)
        return;
    m_dragging = 1;
    // The overlay draws in frame coordinates while the grip is kept in the pane's, so the
    // rectangle is mapped through the screen.
    const QPoint topLeft = frame->mapFromGlobal(mapToGlobal(QPoint(m_gripRect.left, m_gripRect.top)));
    m_dragBarRect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + (m_gripRect.right - m_gripRect.left),
                         topLeft.y() + (m_gripRect.bottom - m_gripRect.top)};
    DrawDragBar();
    m_lastDragPoint = point;
}

void CBasePane::OnMouseMove(POINT point)
{
    // Starts as the last accepted point, so a pointer outside the permitted range gives a shift of
    // 0 and the bar stands still.
    POINT used = m_lastDragPoint;
    if (m_content) {
        const QPoint inContent = m_content->mapFromGlobal(mapToGlobal(QPoint(point.x, point.y)));
        const int contentWidth = m_content->width();
        if (inContent.x() >= GetLeftOffset() + kGripWidth && inContent.x() < contentWidth + GetGripWidth())
            used = point;
    }
    if (m_dragging) {
        // Erases the bar at its old place, which must happen before the rectangle moves. A last x
        // of 200 and a new one of 230 shift it by 30.
        DrawDragBar();
        const int shift = used.x - m_lastDragPoint.x;
        m_dragBarRect.left += shift;
        m_dragBarRect.right += shift;
        m_lastDragPoint = used;
        DrawDragBar();
        return;
    }
    if (!PaneInRect(m_gripRect, point)) {
        if (m_savedCursor) {
            setCursor(*m_savedCursor);
            m_savedCursor.reset();
        }
        // Capture is given up only if this pane holds it, so another window's capture is left
        // alone.
        if (GetCapture() == GetSafeHwnd())
            ReleaseCapture();
        return;
    }
    if (m_autoHide && m_collapsed) {
        // Armed once per hover; restarting the timer on every move would keep a moving pointer
        // from ever reaching the 1000 ms.
        if (!m_hoverArmed) {
            StartTimer(kHoverTimer, 1000);
            m_hoverArmed = 1;
        }
        return;
    }
    // The cursor is saved only on first entering the grip, or the resize cursor would replace the
    // one to restore. Capture keeps moves coming after the pointer leaves, which is when the
    // cursor is put back.
    if (!m_savedCursor) {
        m_savedCursor = cursor();
        setCursor(Qt::SizeHorCursor);
        SetCapture(GetSafeHwnd());
    }
}

void CBasePane::OnLButtonUp()
{
    if (!m_dragging)
        return;
    // Erases the bar while its rectangle is still the one last drawn.
    DrawDragBar();
    m_dragging = 0;
    QWidget* frame = FrameWidget();
    const QPoint topLeft =
        frame ? mapFromGlobal(frame->mapToGlobal(QPoint(m_dragBarRect.left, m_dragBarRect.top))) : QPoint();
    m_gripRect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + (m_dragBarRect.right - m_dragBarRect.left),
                      topLeft.y() + (m_dragBarRect.bottom - m_dragBarRect.top)};
    // The grip sits at the pane's right side, so its right edge is the new width: a grip ending at
    // 230 makes the pane 230 wide.
    SetWidth(m_gripRect.right);
    FinishResize();
}

// During a drag the cursor and the capture are kept, since the pointer may well leave the pane;
// only a pending hover is dropped.
void CBasePane::OnMouseLeave()
{
    if (!m_dragging) {
        if (m_savedCursor) {
            setCursor(*m_savedCursor);
            m_savedCursor.reset();
        }
        if (GetCapture() == GetSafeHwnd())
            ReleaseCapture();
    } else if (m_autoHide && m_hoverArmed) {
        StopTimer(kHoverTimer);
        m_hoverArmed = 0;
    }
}

// In auto-hide mode the pane resizes itself and OnPaneMoved decides whether a layout is due after
// the next collapse. Otherwise the content is sent its own size again and does the layout.
void CBasePane::FinishResize()
{
    if (!m_content || !m_content->GetSafeHwnd())
        return;
    if (m_autoHide) {
        QRect rect = geometry();
        rect.setWidth(m_width);
        m_relayoutAfterCollapse = OnPaneMoved(RECT{rect.left(), rect.top(), rect.left() + rect.width(),
                                                   rect.top() + rect.height()});
        setGeometry(rect);
        update();
        return;
    }
    const RECT client = m_content->GetClientRect();
    SendMessageW(m_content->GetSafeHwnd(), WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
}

// The order matters: background, grip, dots, and the frame last so that the gradients don't cover
// it.
void CBasePane::OnPaint(CDC* dc)
{
    const RECT client = GetClientRect();
    DrawGradientRect(dc, client, GetSchemeColor(kPaneTopColor), GetSchemeColor(kPaneBottomColor), FALSE, FALSE);
    if (m_gripRect.right > m_gripRect.left) {
        DrawGradientRect(dc, m_gripRect, GetSchemeColor(kGripLeftColor), GetSchemeColor(kGripRightColor), TRUE, FALSE);
        if (!m_gripImageLoaded) {
            m_gripImage = LoadGripImage();
            // Set even when loading failed, so a missing bitmap is not looked for on every paint.
            m_gripImageLoaded = true;
        }
        // Centres the 3 by 35 dots: for a grip from 100 to 107 the middle is 103, and the dots
        // cover 102 to 104.
        if (QPainter* painter = dc ? dc->GetPainter() : nullptr; painter && !m_gripImage.isNull())
            painter->drawImage(QPoint((m_gripRect.left + m_gripRect.right) / 2 - 1,
                                      (m_gripRect.top + m_gripRect.bottom) / 2 - 17),
                               m_gripImage);
    }
    DrawFrameRect(dc, client, GetSchemeColor(kPaneFrameColor));
}

// Asks for the pointer's screen position because the timers call this without a mouse message. The
// test uses the pane's current size, so a shut pane counts only its visible strip.
bool CBasePane::CursorInPane() const
{
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    const QRect global(mapToGlobal(QPoint(0, 0)), size());
    return global.contains(QPoint(cursor.x, cursor.y));
}

void CBasePane::RunSlideTimer(UINT id)
{
    constexpr int kSlideStep = 50;
    switch (id) {
    case kHoverTimer:
        // Returning without stopping the timer makes it try again on the next tick, until no slide
        // is running and the pointer is over the pane.
        if (s_animating || !CursorInPane())
            return;
        StopTimer(kHoverTimer);
        m_hoverArmed = 0;
        if (m_autoHide) {
            s_animating = true;
            StartTimer(kExpandTimer, 40);
            m_expanding = 1;
            m_collapsed = 0;
        }
        return;
    case kExpandTimer: {
        QRect rect = geometry();
        // The end is noticed one tick after the last step: that step sets the full width, and this
        // check then closes the slide and starts the wait.
        if (rect.width() >= m_width) {
            StopTimer(kExpandTimer);
            m_expanding = 0;
            m_expanded = 1;
            s_animating = false;
            StartTimer(kWaitTimer, 1200);
            m_waitingToCollapse = 1;
            return;
        }
        // The last step is cut short: from 200 towards 230 it adds 30 and not 50.
        rect.setWidth(rect.width() + std::min(kSlideStep, m_width - rect.width()));
        setGeometry(rect);
        raise();
        update();
        OnSlideStep();
        return;
    }
    case kWaitTimer:
        // While the pointer is inside, a drag is on or a slide is running, the timer goes on and
        // checks again every 1200 ms.
        if (s_animating || CursorInPane() || IsDragging())
            return;
        StopTimer(kWaitTimer);
        m_waitingToCollapse = 0;
        if (m_autoHide) {
            s_animating = true;
            StartTimer(kCollapseTimer, 50);
            m_collapsing = 1;
            m_expanded = 0;
        }
        return;
    case kCollapseTimer: {
        QRect rect = geometry();
        // True once the width is down to the grip. The step below is limited to what exceeds the
        // grip, so the pane can't shrink past it.
        if (rect.width() < kGripWidth + 1) {
            StopTimer(kCollapseTimer);
            m_collapsing = 0;
            m_collapsed = 1;
            s_animating = false;
            // Cleared before the layout call, so the request is served once.
            if (m_relayoutAfterCollapse) {
                m_relayoutAfterCollapse = 0;
                if (auto* wrapper = dynamic_cast<CWrapperWnd*>(m_content.data()))
                    wrapper->LayoutChildren(FALSE);
            }
            return;
        }
        rect.setWidth(rect.width() - std::min(kSlideStep, rect.width() - kGripWidth));
        setGeometry(rect);
        update();
        OnSlideStep();
        return;
    }
    default: return;
    }
}

// Restores width and mode from the registry, with defaultWidth and 0 as fallbacks. A pane in
// auto-hide mode starts out marked as collapsed; the geometry is not changed here.
void CBasePane::LoadPaneState(const std::u16string& registryPath, const char16_t* widthValue,
                              const char16_t* autoHideValue, int defaultWidth)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, registryPath.c_str());
    const int stored = settings.ReadInt(widthValue, defaultWidth);
    SetWidth(std::max(stored, kGripWidth));
    m_autoHide = settings.ReadInt(autoHideValue, 0) ? 1 : 0;
    m_collapsed = m_autoHide;
}

// The timers are stopped on every call, but the settings are written only the first time, which
// the caller's saved flag records.
void CBasePane::ClosePaneState(bool& saved, const std::u16string& registryPath, const char16_t* widthValue,
                               const char16_t* autoHideValue)
{
    for (UINT timer : {kHoverTimer, kExpandTimer, kWaitTimer, kCollapseTimer})
        StopTimer(timer);
    // A slide cut off here won't reach the step that clears the shared flag, and a flag left set
    // would hold back the other panes' hover and wait timers.
    if (m_expanding || m_collapsing)
        s_animating = false;
    if (saved)
        return;
    saved = true;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, registryPath.c_str());
    // Writes the target width, so closing a pane that is shut or mid-slide still keeps its full
    // width for the next start.
    settings.WriteInt(widthValue, m_width);
    settings.WriteInt(autoHideValue, m_autoHide);
}
