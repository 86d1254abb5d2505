/*
 * Runs a dock widget through window messages: event turns Qt's show and hide into WM_SHOWWINDOW,
 * and WindowProc hands that, the creation, the fade timer and colour changes to their handlers.
 * Messages need the handle that Create makes. The fade lives in m_opacity, which OnFadeTimer moves
 * step by step while the pane floats and which SetFading, OnShowWindow and OnAfterDockOrFloat set
 * to a new starting point. m_initialised records that the first show has run; until then no client
 * border is computed. COrquilPaneExtBar adds a host widget and keeps a foreign window at the
 * host's size.
 */
#include "ui/frame/COrquilDockingControlBar.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/frame/COrquilVisualStyle.h"
#include "ui/frame/CZELTabbedControlBar.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace {

constexpr DWORD kFadeStepPeriod = 30;
constexpr DWORD kFadeRestPeriod = 100;

// Shared by all panes; while these are empty, the real cursor and screens are used.
COrquilDockingControlBar::CursorSource g_cursorSource;
COrquilDockingControlBar::MonitorSource g_monitorSource;

QPoint FadeCursorPos()
{
    return g_cursorSource ? g_cursorSource() : QCursor::pos();
}

// The monitor a window lies on (the one holding its centre, else the first it touches), -1 for none.
int FadeMonitorOf(const QWidget* window)
{
    if (g_monitorSource)
        return g_monitorSource(window);
    if (!window)
        return -1;
    const QRect frame = window->frameGeometry();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i]->geometry().contains(frame.center()))
            return i;
    }
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i]->geometry().intersects(frame))
            return i;
    }
    return -1;
}

void ForwardSysColorChange(QWidget* parent)
{
    for (QWidget* child : parent->findChildren<QWidget*>()) {
        // The comparison below keeps to children that own their handle. A handle that led back to
        // this pane would bring the message into OnSysColorChange again, which calls this
        // function.
        const HWND hwnd = orquil::widgets::HandleFromWidget(child);
        if (hwnd && orquil::widgets::WidgetFromHandle(hwnd) == child)
            SendMessageW(hwnd, WM_SYSCOLORCHANGE, 0, 0);
    }
}

} // namespace

COrquilDockingControlBar::COrquilDockingControlBar(const QString& title, QWidget* parent) : QDockWidget(title, parent)
{
    setMinimumSize(100, 100);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool) { OnAfterDockOrFloat(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea) {
        RecalcClientBorder();
        // A pane the user dropped into a group that does not take it leaves the group again.
        if (CZELTabbedControlBar* groups = CZELTabbedControlBar::Of(m_frame))
            groups->KeepTabRules(this);
    });
    // Only on showing: hiding also happens while the frame is torn down, when its groups are gone.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible)
            return;
        // The tab of a pane whose first show waited has come up.
        if (!m_initialised && FirstShowWaitsForItsTab() && GetSafeHwnd() && isVisible() && !IsBehindAnotherTab())
            RunFirstShow();
        else
            RecalcClientBorder();
    });
}

COrquilDockingControlBar::~COrquilDockingControlBar()
{
    DestroyHandle();
}

void COrquilDockingControlBar::SetCursorSourceForTest(CursorSource source)
{
    g_cursorSource = std::move(source);
}

void COrquilDockingControlBar::SetMonitorSourceForTest(MonitorSource source)
{
    g_monitorSource = std::move(source);
}

BOOL COrquilDockingControlBar::Create(QMainWindow* frame, Qt::DockWidgetArea area)
{
    if (GetSafeHwnd())
        return FALSE;
    // Set before the handle is made, because WM_CREATE runs OnCreate, which attaches the tab
    // groups to m_frame. A show event during addDockWidget finds no handle yet and sends no
    // WM_SHOWWINDOW.
    m_frame = frame;
    if (frame)
        frame->addDockWidget(area, this);
    return CreateHandle({}, windowTitle().toStdU16String(), this) ? TRUE : FALSE;
}

LRESULT COrquilDockingControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate();
    case WM_SHOWWINDOW:
        OnShowWindow(wParam != 0);
        return 0;
    case WM_TIMER:
        // Other timer ids end here without reaching the base class, so a subclass with a timer of
        // its own has to handle it before passing WM_TIMER on.
        if (wParam == kFadeTimerId)
            OnFadeTimer();
        return 0;
    case WM_SYSCOLORCHANGE:
        OnSysColorChange();
        return 0;
    default:
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

int COrquilDockingControlBar::OnCreate()
{
    // Panes the user docks together become tabs of the program's own groups.
    if (m_frame)
        CZELTabbedControlBar::AttachTo(m_frame);
    // SetFading may have been called before there was a handle, when StartFadeTimer does nothing;
    // a floating pane gets its timer here instead.
    if (m_fading && isFloating())
        StartFadeTimer(kFadeRestPeriod);
    return 0;
}

// While the pane floats this is the pane itself; docked, it is the main window. Whoever changes
// opacity or mask through it must therefore check isFloating first, or restore the full state as
// OnAfterDockOrFloat does with 255.
QWidget* COrquilDockingControlBar::RootWindow() const
{
    return const_cast<COrquilDockingControlBar*>(this)->window();
}

void COrquilDockingControlBar::ApplyOpacity()
{
    if (QWidget* root = RootWindow(); root && root->isWindow())
        root->setWindowOpacity(m_opacity / 255.0);
}

void COrquilDockingControlBar::SetClientOnlyRegion(bool clientOnly)
{
    QWidget* root = RootWindow();
    if (!root)
        return;
    m_clientOnly = clientOnly;
    if (clientOnly)
        root->setMask(QRegion(widget() ? widget()->geometry() : root->contentsRect()));
    else
        root->clearMask();
}

void COrquilDockingControlBar::StartFadeTimer(UINT period)
{
    if (GetSafeHwnd() && SetTimer(GetSafeHwnd(), kFadeTimerId, period))
        m_fadeTimerPeriod = period;
}

void COrquilDockingControlBar::StopFadeTimer()
{
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kFadeTimerId);
    m_fadeTimerPeriod = 0;
}

BOOL COrquilDockingControlBar::SetFading(BOOL enable)
{
    const BOOL wasFading = m_fading;
    m_fading = enable ? TRUE : FALSE;
    m_startOpacity = 0;
    m_minOpacity = 64;
    m_maxOpacity = 255;
    m_fadeOutStep = 10;
    m_fadeInStep = 25;
    if (!m_fading) {
        SetClientOnlyRegion(false);
        StopFadeTimer();
        if (isFloating()) {
            m_opacity = 255;
            ApplyOpacity();
        }
        return TRUE;
    }
    StartFadeTimer(kFadeRestPeriod);
    if (isFloating() && RootWindow()) {
        // A visible pane that was not fading yet starts opaque and is taken down by the timer; in
        // the other cases the opacity jumps straight to the end that the cursor's place calls for.
        if (isVisible() && !wasFading)
            m_opacity = 255;
        else if (RootWindow()->frameGeometry().contains(FadeCursorPos()))
            m_opacity = m_maxOpacity;
        else
            m_opacity = m_minOpacity;
        ApplyOpacity();
    }
    return TRUE;
}

BOOL COrquilDockingControlBar::IsShownInFrame() const
{
    if (!GetSafeHwnd() || isFloating())
        return FALSE;
    return isVisible() ? TRUE : FALSE;
}

void COrquilDockingControlBar::SetCaptionCentred(BOOL centred)
{
    m_centredCaption = centred ? TRUE : FALSE;
    setProperty("centredCaption", m_centredCaption != FALSE);
    update();
}

void COrquilDockingControlBar::OnAfterDockOrFloat()
{
    if (m_fading) {
        m_opacity = 255;
        if (!isFloating())
            SetClientOnlyRegion(false);
        ApplyOpacity();
        // The timer also runs for a docked pane, where OnFadeTimer returns at once.
        StartFadeTimer(kFadeStepPeriod);
    }
    RecalcClientBorder();
}

// A pane 200 wide placed at x = -300 has its right edge at -101 and counts as hidden; one that is
// merely partly off the frame does not.
bool COrquilDockingControlBar::IsBehindAnotherTab() const
{
    // The dock layout moves the panes behind a group's current tab above and left of the frame.
    return !isFloating() && (geometry().right() < 0 || geometry().bottom() < 0);
}

void COrquilDockingControlBar::RunFirstShow()
{
    // m_initialised is still 0 while OnFirstShow runs, so a RecalcClientBorder in there returns at
    // once; the border is computed after the flag is set.
    OnFirstShow();
    m_initialised = 1;
    RecalcClientBorder();
}

// For a pane that does not wait for its tab, the first message runs the first show even if it
// announces hiding. A waiting pane needs a real show in front of its group.
void COrquilDockingControlBar::OnShowWindow(bool show)
{
    if (!m_initialised) {
        // A pane behind another tab is not seen: its contents wait for its tab (visibilityChanged).
        if (!FirstShowWaitsForItsTab() || (show && !IsBehindAnotherTab()))
            RunFirstShow();
    }
    if (m_fading && isFloating()) {
        m_opacity = m_startOpacity;
        if (show) {
            ApplyOpacity();
            StartFadeTimer(kFadeStepPeriod);
        } else {
            StopFadeTimer();
        }
    }
}

void COrquilDockingControlBar::OnFadeTimer()
{
    QWidget* root = RootWindow();
    if (!root || !isFloating())
        return;
    const QPoint cursor = FadeCursorPos();
    const QRect rootRect = root->frameGeometry();
    const int visible = isVisible() ? 1 : 0;
    // m_lastVisible starts at -1, so the first tick counts as a change and begins from
    // m_startOpacity. A pane that has just been hidden gets that opacity once, and later ticks
    // leave it alone.
    if (visible != m_lastVisible) {
        m_lastVisible = visible;
        m_opacity = m_startOpacity;
        if (!visible) {
            ApplyOpacity();
            return;
        }
    } else if (!visible) {
        return;
    }

    const bool inside = rootRect.contains(cursor);
    int target = inside ? m_maxOpacity : m_minOpacity;
    const int step = inside ? m_fadeInStep : m_fadeOutStep;
    // A pane just shown has an opacity below the minimum, so it rises at first even with the
    // cursor outside; from the minimum upwards it sinks.
    bool fadingOut = !inside && m_opacity >= m_minOpacity;
    if (inside && m_clientOnly)
        SetClientOnlyRegion(false);

    QWidget* owner = m_frame ? static_cast<QWidget*>(m_frame) : (parentWidget() ? parentWidget()->window() : nullptr);
    // On another monitor than its owner, the pane goes to full opacity wherever the cursor is.
    const bool sameMonitor = FadeMonitorOf(root) == FadeMonitorOf(owner);
    if (!sameMonitor) {
        target = 255;
        fadingOut = false;
    }

    const int old = m_opacity;
    // Moves step percent of the way to the target, rounded, plus 5 in the direction of travel,
    // since the share alone would shrink to nothing near the target. Fading out from 255 to 64 at
    // 10 percent: (640 + 22950 + 50) / 100 = 236, less 5 is 231. Fading in from 64 to 255 at 25
    // percent: (6375 + 4800 + 50) / 100 = 112, plus 5 is 117.
    int value = (target * step + (100 - step) * old + 50) / 100;
    value += fadingOut ? -5 : 5;
    value = std::clamp(value, 0, 255);

    if (sameMonitor) {
        if (value > m_maxOpacity) {
            value = m_maxOpacity;
            StartFadeTimer(kFadeRestPeriod);
        } else if (fadingOut && value < m_minOpacity) {
            // At the minimum the frame is cut away and the timer slows down. The mask does not
            // change frameGeometry, so the cursor over the cut part still counts as inside and
            // brings the frame back.
            SetClientOnlyRegion(true);
            value = m_minOpacity;
            StartFadeTimer(kFadeRestPeriod);
        } else if (value != old) {
            StartFadeTimer(kFadeStepPeriod);
        }
    } else {
        StartFadeTimer(value < 255 ? kFadeStepPeriod : kFadeRestPeriod);
    }
    if (value != old) {
        m_opacity = value;
        ApplyOpacity();
    }
}

void COrquilDockingControlBar::OnSysColorChange()
{
    // The style's colours follow the scheme only through its refresh, which a colour change runs.
    if (COrquilVisualStyle* style = COrquilVisualStyle::Active())
        style->OnUpdateSystemColors();
    ForwardSysColorChange(this);
    QWidget* root = RootWindow();
    root->update();
    for (QWidget* child : root->findChildren<QWidget*>())
        child->update();
}

BOOL COrquilDockingControlBar::CanAcceptBar(const QDockWidget*) const
{
    return TRUE;
}

bool COrquilDockingControlBar::IsInTabGroupOfTwoOrMore() const
{
    const CZELTabbedControlBar* groups = CZELTabbedControlBar::Of(m_frame);
    return groups && groups->GetTabCount(this) > 1;
}

void COrquilDockingControlBar::RecalcClientBorder()
{
    if (!m_initialised)
        return;
    // A docked pane on its own draws its border; in a group of two or more the group draws it.
    const bool ownBorder = !isFloating() && !IsInTabGroupOfTwoOrMore();
    const CZELTabbedControlBar* groups = CZELTabbedControlBar::Of(m_frame);
    const bool groupBorder = !isFloating() && groups && groups->HasBorder(this);
    const QMargins margins = (ownBorder || groupBorder) ? QMargins(1, 0, 1, 1) : QMargins();
    setProperty("ownClientBorder", ownBorder);
    // The check avoids a new layout and repaint when nothing changed. The margins are also the
    // signal to paintEvent, which draws the border whenever they are not null.
    if (contentsMargins() != margins) {
        setContentsMargins(margins);
        update();
    }
}

bool COrquilDockingControlBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Sent before QDockWidget sees the event, so OnFirstShow has prepared the contents by the
        // time the base class handles the show.
        if (GetSafeHwnd())
            SendMessageW(GetSafeHwnd(), WM_SHOWWINDOW, TRUE, 0);
        break;
    case QEvent::Hide:
        if (GetSafeHwnd())
            SendMessageW(GetSafeHwnd(), WM_SHOWWINDOW, FALSE, 0);
        break;
    default:
        break;
    }
    return QDockWidget::event(event);
}

void COrquilDockingControlBar::paintEvent(QPaintEvent* event)
{
    QDockWidget::paintEvent(event);
    const QMargins margins = contentsMargins();
    if (margins.isNull())
        return;
    QPainter painter(this);
    CDC dc(&painter);
    const COLORREF color = GetSchemeColor(163);
    const QRect r = rect();
    // RECT ends are exclusive, so in a pane 200 wide the right line covers 199 to 200. The three
    // lines fill the margins of 1 at left, right and bottom; the top has none.
    FillSolidRect(&dc, RECT{0, 0, 1, r.height()}, color);
    FillSolidRect(&dc, RECT{r.width() - 1, 0, r.width(), r.height()}, color);
    FillSolidRect(&dc, RECT{0, r.height() - 1, r.width(), r.height()}, color);
}

COrquilPaneExtBar::COrquilPaneExtBar(QWidget* browserFrame, const QString& title)
    : COrquilDockingControlBar(title, browserFrame), m_browserFrame(browserFrame), m_host(new QWidget(this))
{
    setWidget(m_host);
    // The hosted window is in no layout, so the host's resize events, caught in eventFilter, are
    // what keep it at the right size.
    m_host->installEventFilter(this);
}

COrquilPaneExtBar::~COrquilPaneExtBar()
{
    // The hosted window belongs to its plug-in: hand it back before the bar's children go.
    if (m_hosted && m_hosted->parentWidget() == m_host) {
        m_hosted->hide();
        m_hosted->setParent(nullptr);
    }
}

void COrquilPaneExtBar::SetHostedWindow(QWidget* window)
{
    if (!window)
        return;
    m_hosted = window;
    // setParent hides the window, so it is shown again, after it has been given its size.
    window->setParent(m_host);
    LayoutHostedWindow();
    window->show();
}

bool COrquilPaneExtBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        LayoutHostedWindow();
    return COrquilDockingControlBar::eventFilter(watched, event);
}

void COrquilPaneExtBar::LayoutHostedWindow()
{
    // The pointer turns null when the plug-in destroys its window, and a window that now has
    // another parent is not resized.
    if (m_hosted && m_hosted->parentWidget() == m_host)
        m_hosted->setGeometry(0, 0, m_host->width(), m_host->height());
}
