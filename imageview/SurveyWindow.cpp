/*
 * Shows a whole picture scaled to a small window, marks the part a view shows with a frame, and
 * turns drags of that frame into scroll messages to the view. State arrives as messages through
 * WindowProc. A new source starts a worker thread, which leaves its bitmap in m_result under
 * m_resultLock and posts a timer message; TakeResult then moves it to m_display on the window's
 * own thread. ComputeFrame needs the view's size, so the view's handle has to be set before the
 * scroll messages. StopReduction must join the old worker before StartReduction assigns a new one.
 */
#include "imageview/SurveyWindow.h"

#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "platform/gdi/CDC.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kInitialSize = 200;

QColor SurveyColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF GreyText()
{
    return RGB(109, 109, 109);
}

// Progress callback of the resampler, called on the worker thread: it answers 0 as soon as
// StopReduction has cleared the flag, which is how a running reduction learns that it should end.
int KeepReducing(void* user, int, int)
{
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// Each half is sign-extended, since a grabbed mouse can lie left of or above the window: a low
// half of 0xFFFE is x = -2, not 65534.
QPoint PointOf(LPARAM lParam)
{
    return QPoint(static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF));
}

QImage ImageOf(const CDIBPtr& dib)
{
    if (!dib.IsValid() || !dib->GetBits())
        return {};
    return DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
}

} // namespace

// A pop-up gets no Qt parent even when one is passed, so no parent will delete it;
// CloseSurveyPopup is what lets it go.
SurveyWindow* CreateSurveyWindow(HINSTANCE, QWidget* parent, bool child)
{
    auto* window = new SurveyWindow(parent, child);
    window->Create(u"SurveyWindow", RECT{0, 0, kInitialSize, kInitialSize}, child ? parent : nullptr, 0);
    window->setWindowTitle(QStringLiteral("ZEL Survey Window"));
    return window;
}

SurveyWindow::SurveyWindow(QWidget* parent, bool child)
    : CWnd(child ? parent : nullptr, child ? Qt::Widget : Qt::Window), m_topColour(GreyText()),
      m_bottomColour(GreyText()), m_child(child)
{
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

// The worker uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so the join has to come before the members go.
SurveyWindow::~SurveyWindow()
{
    StopReduction();
}

// The join alone does not change m_display: the finished bitmap still waits in m_result until the
// posted timer message is handled.
void SurveyWindow::WaitForReduction()
{
    if (m_thread.joinable())
        m_thread.join();
}

// A worker that has finished is still joinable and must be joined before m_thread can be assigned
// again. Only one that is still running counts as aborted.
void SurveyWindow::StopReduction()
{
    if (!m_thread.joinable())
        return;
    if (m_running.load())
        ++m_aborted;
    m_keepGoing = false;
    m_thread.join();
}

void SurveyWindow::StartReduction(const CDIBPtr& source, SIZE target)
{
    m_keepGoing = true;
    m_running = true;
    ++m_reductions;
    // The handle is read here, on the window's thread, so that the worker needs no call on the
    // widget, only the value.
    const HWND window = GetSafeHwnd();
    m_thread = std::thread([this, source, target, window] {
        CResample resample;
        CResampleParams params;
        params.targetSize = target;
        params.filterId = 5;
        params.progress = &KeepReducing;
        params.progressUser = &m_keepGoing;
        CDIBPtr output;
        CDIBPtr result = resample.Apply(output, source, params);
        // The flag is tested again because a stop can come after the last progress call; such a
        // result is dropped.
        if (result.IsValid() && m_keepGoing.load()) {
            {
                std::lock_guard lock(m_resultLock);
                m_result = result;
            }
            // The window takes its own result on its own thread.
            PostMessage(window, WM_TIMER, kSurveyResultTimer, 0);
        }
        m_running = false;
    });
}

// Does nothing when no result waits, so a timer message left over from an earlier source is
// harmless. The lock covers the hand-over from the worker; m_display itself is touched only on the
// window's thread.
void SurveyWindow::TakeResult()
{
    std::lock_guard lock(m_resultLock);
    if (!m_result.IsValid())
        return;
    m_display = m_result;
    m_result = CDIBPtr();
    update();
}

// Drops all that belongs to the old source before a new reduction starts. A null or invalid source
// leaves the window without a reduced picture, but keeps the last image size.
void SurveyWindow::OnNewSource(const CDIBPtr* source)
{
    m_source = source ? *source : CDIBPtr();
    StopReduction();
    {
        // The old worker may have stored its bitmap just before it was joined, with its message
        // still in the queue. Clearing the result after the join keeps that message from showing
        // the old picture.
        std::lock_guard lock(m_resultLock);
        m_result = CDIBPtr();
    }
    m_display = CDIBPtr();
    if (m_source.IsValid()) {
        m_imageWidth = m_source->GetWidth();
        m_imageHeight = m_source->GetHeight();
        // The target is the window's size at this moment, at least 1 by 1. A later resize starts
        // no new reduction; paintEvent stretches the bitmap instead.
        const SIZE target{std::max(1, width()), std::max(1, height())};
        StartReduction(m_source, target);
    }
    update();
}

// Takes the content as the view's size plus its largest scroll position. A view 400 wide with a
// largest scroll of 600 has a content of 1000; scrolled to 300, its frame runs from 0.3 to 0.7.
// Without an image size the old frame stays; without a content the frame covers everything.
void SurveyWindow::ComputeFrame()
{
    if (m_imageWidth <= 0 || m_imageHeight <= 0)
        return;
    const QWidget* view = orquil::widgets::WidgetFromHandle(m_view);
    const double w = view ? view->width() : 0;
    const double h = view ? view->height() : 0;
    const double contentWidth = m_viewMaxScroll.x + w;
    const double contentHeight = m_viewMaxScroll.y + h;
    if (contentWidth <= 0 || contentHeight <= 0) {
        m_frame = Frame{};
        return;
    }
    m_frame.left = m_viewScroll.x / contentWidth;
    m_frame.right = w / contentWidth + m_frame.left;
    m_frame.top = m_viewScroll.y / contentHeight;
    m_frame.bottom = h / contentHeight + m_frame.top;
}

// Both corners belong to the QRect, so its width is one more than their distance: 0.3 to 0.7 of a
// window 200 wide gives 60 to 140, a width of 81.
QRect SurveyWindow::FrameRect() const
{
    const int cw = width();
    const int ch = height();
    return QRect(QPoint(static_cast<int>(cw * m_frame.left), static_cast<int>(ch * m_frame.top)),
                 QPoint(static_cast<int>(cw * m_frame.right), static_cast<int>(ch * m_frame.bottom)));
}

// Centres the frame on the point and scrolls the view to match, the reverse of ComputeFrame. With
// that frame of 81 pixels and a point at x = 100, the left edge is 100 - 40 = 60, and 60 / 200 of
// the content of 1000 is scroll position 300.
void SurveyWindow::MoveFrameTo(QPoint point)
{
    const int cw = std::max(1, width());
    const int ch = std::max(1, height());
    const QRect frame = FrameRect();
    const int x = std::max(0, point.x() - frame.width() / 2);
    const int y = std::max(0, point.y() - frame.height() / 2);
    const QWidget* view = orquil::widgets::WidgetFromHandle(m_view);
    const double vw = view ? view->width() : 0;
    const double vh = view ? view->height() : 0;
    POINT position{static_cast<LONG>(static_cast<double>(x) / cw * (vw + m_viewMaxScroll.x)),
                   static_cast<LONG>(static_cast<double>(y) / ch * (vh + m_viewMaxScroll.y))};
    if (m_scrollView && m_view) {
        SendMessage(m_view, WM_SURVEY_SCROLL_TO, 0, reinterpret_cast<LPARAM>(&position));
        // The view is asked for its position after the scroll, in the same variable, so the frame
        // follows what the view reports rather than what was asked for.
        SendMessage(m_view, WM_SURVEY_GET_SCROLL, 0, reinterpret_cast<LPARAM>(&position));
    }
    m_viewScroll = position;
    ComputeFrame();
    update();
}

// Shortens one side and never lengthens the other: for a picture of 400 by 200, a size of 200 by
// 200 becomes 200 by 100.
void SurveyWindow::KeepAspect(QSize& size)
{
    if (m_imageHeight <= 0 || size.height() <= 0)
        return;
    const double f = static_cast<double>(m_imageWidth) / m_imageHeight;
    if (static_cast<double>(size.width()) / size.height() > f)
        size.setWidth(static_cast<int>(size.height() * f));
    else
        size.setHeight(static_cast<int>(size.width() / f));
}

LRESULT SurveyWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SURVEY_METAFILE:
        // No decoder here makes metafile pages: a metafile only clears the bitmap.
        if (lParam) {
            OnNewSource(nullptr);
            m_imageWidth = m_imageHeight = 0;
        }
        return 0;
    case WM_SURVEY_IMAGE_SIZE:
        if (const auto* size = reinterpret_cast<const SIZE*>(lParam)) {
            m_imageWidth = size->cx;
            m_imageHeight = size->cy;
        }
        return 0;
    case WM_SURVEY_VIEW: m_view = reinterpret_cast<HWND>(lParam); return 0;
    case WM_SURVEY_ZOOM:
        if (const auto* zoom = reinterpret_cast<const double*>(lParam))
            m_viewZoom = *zoom;
        return 0;
    // Both values feed the same fractions, so the frame is computed again after either one;
    // between the two messages it rests on one old value.
    case WM_SURVEY_SCROLL:
    case WM_SURVEY_MAX_SCROLL:
        if (const auto* point = reinterpret_cast<const POINT*>(lParam)) {
            (message == WM_SURVEY_SCROLL ? m_viewScroll : m_viewMaxScroll) = *point;
            ComputeFrame();
            update();
        }
        return 0;
    // This picture is painted as it is, without a worker, but only while there is no reduced one:
    // paintEvent prefers m_display.
    case WM_SURVEY_DIRECT: {
        const auto* dib = reinterpret_cast<const CDIBPtr*>(lParam);
        m_direct = dib ? *dib : CDIBPtr();
        if (m_direct.IsValid()) {
            m_imageWidth = m_direct->GetWidth();
            m_imageHeight = m_direct->GetHeight();
            if (!m_child) {
                // A pop-up takes the picture's shape at its longer side.
                const int longer = std::max(width(), height());
                QSize size(longer, longer);
                KeepAspect(size);
                resize(size);
            }
        } else {
            m_imageWidth = m_imageHeight = 0;
        }
        update();
        return 0;
    }
    case WM_SURVEY_SCROLL_VIEW: m_scrollView = static_cast<int>(lParam); return 0;
    case WM_SURVEY_RESERVED_BELOW: m_reservedBelow = static_cast<int>(lParam); return 0;
    case WM_SURVEY_STOP: StopReduction(); return 0;
    case WM_SURVEY_SOURCE: OnNewSource(reinterpret_cast<const CDIBPtr*>(lParam)); return 0;
    case WM_SURVEY_COLOURS:
        m_topColour = static_cast<COLORREF>(wParam);
        m_bottomColour = static_cast<COLORREF>(lParam);
        update();
        return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(PointOf(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_MOUSEWHEEL:
        // The wheel belongs to whoever holds the window.
        if (parentWidget())
            SendMessage(orquil::widgets::HandleFromWidget(parentWidget()), message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        // Keys are the view's: the window hands the focus back instead of keeping it.
        if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        return 0;
    // The worker posts this message itself; no timer runs for it. Other timer ids go on to the
    // base class.
    case WM_TIMER:
        if (wParam == kSurveyResultTimer) {
            TakeResult();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void SurveyWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CDIBPtr& shown = m_display.IsValid() ? m_display : m_direct;
    const QImage image = ImageOf(shown);
    if (image.isNull()) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, SurveyColour(m_topColour));
        gradient.setColorAt(1, SurveyColour(m_bottomColour));
        painter.fillRect(rect(), gradient);
        return;
    }
    painter.drawImage(rect(), image);
    if (m_imageWidth <= 0 || m_imageHeight <= 0)
        return;
    // White combined by XOR inverts the pixels beneath, so the outline comes out light on dark
    // parts and dark on light ones.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(FrameRect());
}

// The view hears of the drag's beginning before the first scroll, because the press itself already
// centres the frame on the point.
void SurveyWindow::OnLButtonDown(QPoint point)
{
    grabMouse();
    m_dragging = true;
    if (m_view && SendMessage(m_view, WM_SURVEY_MAY_DRAG, 0, 0) != 0) {
        m_dragNotified = true;
        SendMessage(m_view, WM_SURVEY_DRAG_BEGIN, 0, 0);
    }
    MoveFrameTo(point);
}

void SurveyWindow::OnMouseMove(QPoint point)
{
    if (FrameRect().contains(point))
        setCursor(m_dragging ? Qt::PointingHandCursor : Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
    if (m_dragging)
        MoveFrameTo(point);
}

// Also works without a press before it, as CloseSurveyPopup may cause: the view gets an end
// message only if it was sent a beginning.
void SurveyWindow::OnLButtonUp()
{
    if (m_dragNotified) {
        SendMessage(m_view, WM_SURVEY_DRAG_END, 0, 0);
        m_dragNotified = false;
    }
    releaseMouse();
    m_dragging = false;
}

void SurveyWindow::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    // Rounding can ask for one pixel less each time: at 3:2, a size of 200 by 133 becomes 199 by
    // 133, and that would become 199 by 132. The m_adjusting flag stops a resize event raised by
    // our own resize from going on like this.
    if (!m_child && !m_adjusting && m_imageHeight > 0) {
        QSize size = this->size();
        KeepAspect(size);
        if (size != this->size()) {
            m_adjusting = true;
            resize(size);
            m_adjusting = false;
        }
    }
}

SurveyWindow* OpenSurveyPopup(QWidget* owner, const CDIBPtr& picture, HWND view, double zoom, POINT scroll,
                              POINT maxScroll)
{
    if (!picture.IsValid() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return nullptr;
    SurveyWindow* survey = CreateSurveyWindow(nullptr, owner, false);
    if (!survey)
        return nullptr;
    // The overview keeps the picture's shape within 200 pixels.
    const double f = static_cast<double>(kInitialSize) / std::max(picture->GetWidth(), picture->GetHeight());
    const QSize size(std::max(16, static_cast<int>(picture->GetWidth() * f)),
                     std::max(16, static_cast<int>(picture->GetHeight() * f)));
    // The size has to be set before the source is sent, since the reduction takes its target from
    // the window.
    survey->resize(size);
    const HWND handle = survey->GetSafeHwnd();
    const SIZE pictureSize{picture->GetWidth(), picture->GetHeight()};
    SendMessage(handle, WM_SURVEY_IMAGE_SIZE, 0, reinterpret_cast<LPARAM>(&pictureSize));
    SendMessage(handle, WM_SURVEY_SOURCE, 0, reinterpret_cast<LPARAM>(&picture));
    SendMessage(handle, WM_SURVEY_VIEW, 0, reinterpret_cast<LPARAM>(view));
    const POINT limit{std::max<LONG>(0, maxScroll.x), std::max<LONG>(0, maxScroll.y)};
    SendMessage(handle, WM_SURVEY_ZOOM, 0, reinterpret_cast<LPARAM>(&zoom));
    SendMessage(handle, WM_SURVEY_SCROLL, 0, reinterpret_cast<LPARAM>(&scroll));
    SendMessage(handle, WM_SURVEY_MAX_SCROLL, 0, reinterpret_cast<LPARAM>(&limit));
    // The frame of the shown part comes to lie under the mouse, the window kept on the screen.
    const QPoint centre = survey->FrameRect().center();
    const QPoint cursor = QCursor::pos();
    QPoint topLeft = cursor - centre;
    if (const QScreen* screen = QGuiApplication::screenAt(cursor)) {
        const QRect area = screen->availableGeometry();
        // The inner maximum keeps the bounds in order when the window is wider than the screen, as
        // std::clamp requires. With an area ending at 1919, a window 200 wide and a wanted left of
        // 1800, the window goes to 1719.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    survey->move(topLeft);
    survey->show();
    survey->raise();
    // A window moved off the mouse takes the mouse along: the drag starts on the frame's centre.
    if (topLeft + centre != cursor)
        QCursor::setPos(topLeft + centre);
    // A made-up press starts the drag. It follows show() because Qt lets only visible widgets grab
    // the mouse.
    SendMessage(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x(), centre.y()));
    survey->installEventFilter(owner);
    return survey;
}

void CloseSurveyPopup(SurveyWindow*& shown, QWidget* owner, QAbstractButton* button)
{
    if (!shown)
        return;
    SurveyWindow* survey = shown;
    shown = nullptr;
    survey->removeEventFilter(owner);
    SendMessage(survey->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
    survey->hide();
    // The call may come from an event of this very window, so deletion waits for the event loop.
    // The destructor then ends any worker still running.
    survey->deleteLater();
    if (button && button->isDown())
        button->setDown(false);
}
