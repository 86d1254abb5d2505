/*
 * Covers a window or monitor with a top-level overlay and animates its opacity. CWindowFader
 * starts its colour fade in the constructor and reports the end to its owner, while CWindowFader2
 * shows a screenshot at once and fades only when FadeOut is called. In both, the animator calls a
 * static OnStep with the object as context, and the last step sets m_done. RunModalLoop and
 * WaitDone run a nested event loop that watches this flag.
 */
#include "ui/dialogs/CWindowFader.h"

#include "platform/gdi/CDC.h"
#include "platform/window/WindowFunctions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

constexpr double kFadeInterval = 1.0 / 60.0;

QRect OverlayRect(const QWidget* owner, BOOL wholeMonitor)
{
    if (wholeMonitor || !owner)
        return GetMonitorRect(owner);
    const QWidget* window = owner;
    // The origin and size are those of the widget without its window frame, so a title bar stays
    // uncovered.
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

// Pumps events until the flag is set, the fade stops without setting it, or the application quits.
void WaitForFlag(const BOOL& done, const CValueAnimator& animator)
{
    // Without a running fade the flag could never change, and without an application object there
    // is no event processing to wait in.
    if (done || !animator.IsRunning() || !QCoreApplication::instance())
        return;
    QEventLoop loop;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    QTimer poll;
    // The flag and the animator are read by reference on every tick, so the fader must not be
    // destroyed by an event handled in this loop.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done || !animator.IsRunning())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
}

} // namespace

QRect GetMonitorRect(const QWidget* window)
{
    QScreen* best = nullptr;
    if (window) {
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        long long bestOverlap = 0;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect overlap = screen->geometry().intersected(area);
            const long long size = static_cast<long long>(overlap.width()) * overlap.height();
            // The strict comparison keeps the first screen on a tie. A window with 300 x 600
            // pixels on one screen and 500 x 600 on another belongs to the second.
            if (!overlap.isEmpty() && size > bestOverlap) {
                best = screen;
                bestOverlap = size;
            }
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->geometry() : QRect();
}

CWindowFader::CWindowFader(QWidget* owner, BOOL wholeMonitor, COLORREF color, BOOL fadeOut, double duration)
    : CWnd(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_owner(owner), m_color(color)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    setPalette(palette);
    setCursor(Qt::ArrowCursor);
    const QRect area = OverlayRect(owner, wholeMonitor);
    // The right and bottom edges are computed from the size because QRect::right() is one less
    // than left + width: for left 100 and width 50 it gives 149, where the RECT needs 150. If
    // creation fails, no fade starts and RunModalLoop returns at once.
    if (!Create(u"", RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()}, nullptr,
                0))
        return;
    // Neither start value is 0 or 255, since OnStep takes those as the end of the fade.
    const int start = fadeOut ? 254 : 1;
    m_alpha = start;
    setWindowOpacity(start / 255.0);
    show();
    m_animator.SetCallback(&CWindowFader::OnStep, this);
    m_animator.Start(duration, kFadeInterval, start, fadeOut ? 0 : 255);
}

CWindowFader::~CWindowFader()
{
    // The animator holds a raw pointer to this object as its callback context, so it is stopped
    // before anything is torn down.
    m_animator.Stop();
    DestroyHandle();
}

void CWindowFader::OnStep(void* self, double value)
{
    auto* fader = static_cast<CWindowFader*>(self);
    fader->m_alpha = static_cast<int>(value);
    fader->setWindowOpacity(fader->m_alpha / 255.0);
    // The animator delivers the end value exactly on its last step.
    if (value == 0.0 || value == 255.0) {
        // Set before the message is sent: SendMessageW returns only after the owner has handled
        // it, and IsDone must already be TRUE in that handler. m_owner is a plain pointer and must
        // still be valid here.
        fader->m_done = TRUE;
        if (const HWND owner = orquil::widgets::HandleFromWidget(fader->m_owner))
            SendMessageW(owner, WM_FADER_DONE, value == 0.0 ? 1 : 0, 0);
    }
}

void CWindowFader::RunModalLoop()
{
    WaitForFlag(m_done, m_animator);
}

CWindowFader2::CWindowFader2(QWidget* owner, BOOL wholeMonitor)
    : CWnd(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // OnPaint covers the window with the picture, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::WaitCursor);
    const QRect area = OverlayRect(owner, wholeMonitor);
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect geometry = screen->geometry();
        // Taken before the window is created and shown, or the overlay could appear in its own
        // picture. The coordinates are relative to the screen: an area at 2020 on a screen that
        // starts at 1920 is grabbed from 100.
        m_screenshot = screen->grabWindow(0, area.left() - geometry.left(), area.top() - geometry.top(), area.width(),
                                          area.height());
    }
    if (!Create(u"", RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()}, nullptr,
                0))
        return;
    show();
}

CWindowFader2::~CWindowFader2()
{
    m_animator.Stop();
    DestroyHandle();
}

BOOL CWindowFader2::FadeOut(double duration)
{
    setWindowOpacity(1.0);
    m_animator.SetCallback(&CWindowFader2::OnStep, this);
    return m_animator.Start(duration, kFadeInterval, 255, 0) ? TRUE : FALSE;
}

void CWindowFader2::OnStep(void* self, double value)
{
    auto* fader = static_cast<CWindowFader2*>(self);
    fader->setWindowOpacity(static_cast<int>(value) / 255.0);
    // Only 0 ends this fade, so the start value of 255 is not mistaken for the end. No message
    // goes to the owner here; callers use IsDone or WaitDone.
    if (value == 0.0)
        fader->m_done = TRUE;
}

// Returns at once if FadeOut was not called or could not start.
void CWindowFader2::WaitDone()
{
    WaitForFlag(m_done, m_animator);
}

void CWindowFader2::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc->GetPainter())
        painter->drawPixmap(0, 0, m_screenshot);
}
