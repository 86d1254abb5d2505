#pragma once
// The base of the program's docking panes: a dock widget with a handle whose floating window fades in
// while the mouse is over it and fades out to a minimum opacity (with its frame cut away) when the mouse
// leaves, a one-pixel client border while docked, colour changes forwarded to every descendant, an
// optional centred caption, and the program's tab groups for panes docked together. The pane extension
// bar hosts the window of a pane-extension plug-in.

#include "platform/widgets/CWnd.h"

#include <QDockWidget>
#include <QPointer>

#include <functional>

class QMainWindow;

inline constexpr UINT_PTR kFadeTimerId = 100;

class COrquilDockingControlBar : public QDockWidget, public CWindowBase {
public:
    explicit COrquilDockingControlBar(const QString& title = {}, QWidget* parent = nullptr);
    ~COrquilDockingControlBar() override;

    /// Gives the pane its handle (WM_CREATE); answers FALSE when it has one already.
    BOOL Create(QMainWindow* frame, Qt::DockWidgetArea area = Qt::RightDockWidgetArea);

    BOOL SetFading(BOOL enable);
    BOOL IsFadingEnabled() const { return m_fading; }
    /// 0 without a window or while floating; 1 when visible; else 0.
    BOOL IsShownInFrame() const;

    void SetCaptionCentred(BOOL centred);
    BOOL IsCaptionCentred() const { return m_centredCaption; }

    int GetOpacity() const { return m_opacity; }
    /// The fade timer's period in milliseconds while it runs; 0 when it is stopped.
    UINT GetFadeTimerPeriod() const { return m_fadeTimerPeriod; }
    /// Whether the floating window is cut down to its client area.
    bool IsClientOnlyRegion() const { return m_clientOnly; }
    QSize minimumSizeHint() const override { return QSize(100, 100); }

    /// Whether the pane sits in a tab group of two or more panes.
    bool IsInTabGroupOfTwoOrMore() const;
    /// Whether another pane may be docked into this one as a tab; every pane may, unless its pane
    /// class says otherwise.
    virtual BOOL CanAcceptBar(const QDockWidget* bar) const;
    /// Recomputes the one-pixel client border (left, right and bottom) after the pane moved.
    void RecalcClientBorder();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Where the fade looks for the cursor and the monitors; replaceable in tests.
    using CursorSource = std::function<QPoint()>;
    /// The monitor of a window as an index into the screens, -1 when it lies on none.
    using MonitorSource = std::function<int(const QWidget*)>;
    static void SetCursorSourceForTest(CursorSource source);
    static void SetMonitorSourceForTest(MonitorSource source);

protected:
    /// Runs once, at the first WM_SHOWWINDOW; subclasses prepare their contents here.
    virtual void OnFirstShow() {}
    /// Whether OnFirstShow may wait, while the docked pane is shown behind another tab of its
    /// group, until its own tab comes up: for panes whose contents are costly to make.
    virtual bool FirstShowWaitsForItsTab() const { return false; }
    /// After the pane was docked or floated.
    virtual void OnAfterDockOrFloat();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int OnCreate();
    void OnShowWindow(bool show);
    void RunFirstShow();
    /// Docked and laid out off the frame, as a group lays out the panes behind its current tab.
    bool IsBehindAnotherTab() const;
    void OnFadeTimer();
    void OnSysColorChange();
    void ApplyOpacity();
    void SetClientOnlyRegion(bool clientOnly);
    void StartFadeTimer(UINT period);
    void StopFadeTimer();
    QWidget* RootWindow() const;

    int m_initialised = 0;
    BOOL m_fading = FALSE;
    int m_startOpacity = 0;
    int m_minOpacity = 128;
    int m_maxOpacity = 255;
    int m_fadeOutStep = 50;
    int m_fadeInStep = 20;
    int m_opacity = 255;
    int m_lastVisible = -1;
    BOOL m_centredCaption = FALSE;
    UINT m_fadeTimerPeriod = 0;
    bool m_clientOnly = false;
    QMainWindow* m_frame = nullptr;
};

/// The docking pane of the browser frame that hosts a pane extension's window.
class COrquilPaneExtBar : public COrquilDockingControlBar {
public:
    explicit COrquilPaneExtBar(QWidget* browserFrame, const QString& title = {});
    ~COrquilPaneExtBar() override;

    /// Makes the window a child of the bar filling its client area; a null window is ignored. The bar
    /// never deletes the hosted window's object.
    void SetHostedWindow(QWidget* window);
    QWidget* GetHostedWindow() const { return m_hosted; }
    QWidget* GetBrowserFrame() const { return m_browserFrame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutHostedWindow();

    QWidget* m_browserFrame;
    // The plug-in may destroy its window while the bar stays.
    QPointer<QWidget> m_hosted;
    QWidget* m_host;
};
