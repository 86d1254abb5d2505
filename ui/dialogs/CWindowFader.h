#pragma once
// Pop-up windows that hide changes on screen: CWindowFader lays a single-coloured layer over a
// window or its whole monitor and fades it in or out, then tells the owner (WM_USER+1, wParam 1
// after a fade-out, 0 after a fade-in); CWindowFader2 shows a screenshot of the area with the wait
// cursor while the window underneath rebuilds, and can fade it away.

#include "core/CValueAnimator.h"
#include "platform/widgets/CWnd.h"

#include <QPixmap>

/// Sent to the owner when a fade has ended.
inline constexpr UINT WM_FADER_DONE = WM_USER + 1;

/// The rectangle (global coordinates) of the monitor that holds most of the window; the primary
/// monitor when none does.
QRect GetMonitorRect(const QWidget* window);

class CWindowFader : public CWnd {
public:
    /// Creates the layer and starts the fade; the duration is in seconds.
    CWindowFader(QWidget* owner, BOOL wholeMonitor, COLORREF color, BOOL fadeOut, double duration);
    ~CWindowFader() override;

    /// Handles events until the fade is done; at once when no fade runs. Quitting the application
    /// ends it too.
    void RunModalLoop();
    BOOL IsDone() const { return m_done; }
    int GetAlpha() const { return m_alpha; }

private:
    static void OnStep(void* self, double value);

    QWidget* m_owner;
    COLORREF m_color;
    CValueAnimator m_animator;
    BOOL m_done = FALSE;
    int m_alpha = 0;
};

class CWindowFader2 : public CWnd {
public:
    /// Takes the screenshot of the area and shows it on top without taking the focus.
    CWindowFader2(QWidget* owner, BOOL wholeMonitor);
    ~CWindowFader2() override;

    /// Fades the picture from opaque to transparent at 60 steps a second; FALSE when the fade
    /// cannot start.
    BOOL FadeOut(double duration);
    /// Handles events until the fade is done; quitting the application ends it too.
    void WaitDone();
    BOOL IsDone() const { return m_done; }
    const QPixmap& GetScreenshot() const { return m_screenshot; }

protected:
    void OnPaint(CDC* dc) override;

private:
    static void OnStep(void* self, double value);

    CValueAnimator m_animator;
    QPixmap m_screenshot;
    BOOL m_done = FALSE;
};
