#include "viewer/input/ViewerInputRouter.h"

#include "browser/ScreenMessage.h"
#include "core/CFeatureTable.h"
#include "edit/CEditDIBView.h"
#include "edit/CViewTabManager.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "viewer/CViewModeToolbar.h"
#include "viewer/Viewer.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"
#include "panes/CSurveyBar.h"
#include "platform/kernel/Timing.h"
#include "platform/window/WindowFunctions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcutEvent>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kExposureWarningFeature = 10;

bool IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

/// -1 for the keys that go back (Left, Up), +1 for those that go on (Right, Down), 0 otherwise.
int ArrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: return -1;
    case Qt::Key_Right:
    case Qt::Key_Down: return 1;
    default: return 0;
    }
}

bool IsDescendant(const QObject* object, const QObject* ancestor)
{
    for (; object; object = object->parent())
        if (object == ancestor)
            return true;
    return false;
}

} // namespace

ViewerInputRouter::ViewerInputRouter(Viewer* frame) : m_frame(frame)
{
    m_panTimer.setInterval(kPanPeriodMs);
    QObject::connect(&m_panTimer, &QTimer::timeout, this, [this] { PanStep(); });
    if (qApp)
        qApp->installEventFilter(this);
}

ViewerInputRouter::~ViewerInputRouter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ViewerInputRouter::IsFramesEvent(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget)
        return widget->window() == m_frame;
    // Shortcuts and actions of the frame.
    return IsDescendant(watched, m_frame);
}

bool ViewerInputRouter::IsEditFocused() const
{
    // The frame's own focus child: it holds the keyboard whenever the frame is active.
    QWidget* focus = m_frame->focusWidget();
    if (!focus)
        return false;
    // An editable combo box (the zoom box) hands its focus to its line edit and back.
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
}

bool ViewerInputRouter::IsFrameKeyTarget() const
{
    QWidget* focus = m_frame->focusWidget();
    if (!focus || focus == m_frame)
        return true;
    // The picture's own windows take no keys of their own.
    return m_frame->m_wndImageView && IsDescendant(focus, m_frame->m_wndImageView);
}

bool ViewerInputRouter::IsShowOriginalKeyTarget() const
{
    if (IsFrameKeyTarget())
        return true;
    QWidget* focus = m_frame->focusWidget();
    return (m_frame->m_wndFilmstrip && IsDescendant(focus, m_frame->m_wndFilmstrip)) ||
           (m_frame->m_wndToolBar && IsDescendant(focus, m_frame->m_wndToolBar));
}

bool ViewerInputRouter::CanScroll() const
{
    ImageView* view = m_frame->m_wndImageView ? m_frame->m_wndImageView->GetView() : nullptr;
    if (!view)
        return false;
    const POINT range = view->GetMaxScroll();
    return range.x > 0 || range.y > 0;
}

bool ViewerInputRouter::ClaimsShortcut(QKeyEvent* key) const
{
    if (IsEditFocused())
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // No accelerator of the frame while one of its modal dialogs is open.
    if (m_frame->m_bInModalDialog)
        return true;
    // A key that lets a shown original go does nothing else, an accelerator neither.
    if (!m_frame->m_inEditMode && key->key() != Qt::Key_Shift &&
        (m_frame->m_nOriginalButtonState || m_frame->m_bShowingOriginal))
        return true;
    // Ctrl+Z with the button held would take back a stroke still being drawn.
    if (key->key() == Qt::Key_Z && modifiers == Qt::ControlModifier &&
        (GetKeyState(VK_LBUTTON) & 0x8000))
        return true;
    // A plain arrow is never an accelerator: the frame steps or pans with it, or the control
    // with the focus (the filmstrip, a list) moves its own selection.
    if (IsArrow(key->key()) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return true;
    if (IsArrow(key->key()) && m_frame->m_inEditMode)
        return IsFrameKeyTarget() && !IsSessionControlFocused();
    return false;
}

bool ViewerInputRouter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        if (!IsFramesEvent(watched) || !m_frame->isVisible())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (ClaimsShortcut(key)) {
            // The key comes as a key press to this filter instead of firing an accelerator.
            key->accept();
            return true;
        }
        return false;
    }
    case QEvent::Shortcut:
        // A modal dialog of the frame keeps every accelerator of the frame from firing.
        return m_frame->m_bInModalDialog && IsDescendant(watched, m_frame);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!IsFramesEvent(watched) || !m_frame->isVisible())
            return false;
        // A key reaches the filter once for each widget it travels up through: take it at the first.
        QWidget* focus = m_frame->focusWidget();
        if (watched != (focus ? focus : static_cast<QWidget*>(m_frame)))
            return false;
        return OnKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
    }
    case QEvent::Wheel:
        if (!IsFramesEvent(watched) || !qobject_cast<QWidget*>(watched))
            return false;
        return OnWheel(watched, static_cast<QWheelEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A click anywhere in the frame lets a shown original go, and only that.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && !m_frame->m_inEditMode &&
            IsFramesEvent(watched) && qobject_cast<QWidget*>(watched) && m_frame->isVisible() && ReleaseOriginal())
            return true;
        if (mouse->button() != Qt::MiddleButton || !m_frame->m_wndImageView ||
            !IsDescendant(watched, m_frame->m_wndImageView))
            return false;
        m_frame->OnViewFullScreen();
        return true;
    }
    case QEvent::WindowDeactivate:
        if (watched == m_frame)
            StopPanning();
        return false;
    case QEvent::FocusOut:
        if (m_frame->m_wndImageView && IsDescendant(watched, m_frame->m_wndImageView) &&
            !IsDescendant(m_frame->focusWidget(), m_frame->m_wndImageView))
            StopPanning();
        return false;
    case QEvent::Hide:
        if (watched == m_frame)
            StopPanning();
        return false;
    case QEvent::WindowStateChange:
        if (watched == m_frame)
            m_frame->OnSizeChanged();
        return false;
    default: return false;
    }
}

bool ViewerInputRouter::OnKey(QKeyEvent* key, bool press)
{
    // Edit boxes keep their keys: an E or an O typed into the zoom box is a letter.
    if (IsEditFocused())
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Shift or Ctrl pressed or let go while an arrow pans sizes the steps that follow.
    m_panModifiers = modifiers;
    if (key->key() == Qt::Key_Shift)
        m_panModifiers.setFlag(Qt::ShiftModifier, press);
    if (key->key() == Qt::Key_Control)
        m_panModifiers.setFlag(Qt::ControlModifier, press);
    if (m_frame->m_bInModalDialog)
        return false;
    if (key->key() == Qt::Key_Z && modifiers == Qt::ControlModifier &&
        (GetKeyState(VK_LBUTTON) & 0x8000))
        return true;
    if (m_frame->m_inEditMode)
        return OnSessionKey(key, press);
    // E held shows the opposite of the exposure-warning option; auto-repeat changes nothing.
    if (key->key() == Qt::Key_E && !(modifiers & (Qt::AltModifier | Qt::ControlModifier)) && !key->isAutoRepeat() &&
        IsFeatureEnabled(kExposureWarningFeature)) {
        bool option = false;
        if (COptions* options = m_frame->GetOptions()) {
            auto guard = options->GetViewerOptions().GetGuard();
            if (CViewerOptions* viewer = guard.Lock())
                option = viewer->ViewerShowExposureWarning != 0;
        }
        const bool shown = press ? !option : option;
        if (ImageView* view = m_frame->m_wndImageView ? m_frame->m_wndImageView->GetView() : nullptr)
            view->SetExposureWarnings(shown ? 1 : 0, shown ? 1 : 0);
        return false;
    }
    // O held shows the original, as the tool bar's button does, wherever the frame's own keys go:
    // the picture, the filmstrip or the tool bar. Its auto-repeat changes nothing.
    if (key->key() == Qt::Key_O && !(modifiers & (Qt::AltModifier | Qt::ControlModifier)) &&
        IsFeatureEnabled(kExposureWarningFeature) && IsShowOriginalKeyTarget()) {
        if (!key->isAutoRepeat())
            SendMessageW(m_frame->GetSafeHwnd(), WM_VIEWER_SHOW_ORIGINAL, 0, press ? 1 : 0);
        return true;
    }
    // While the original is shown or asked for, any other key lets it go and does nothing else, so
    // a release that went to another window cannot leave it up. Shift only sizes the pan.
    if (key->key() != Qt::Key_Shift && ReleaseOriginal())
        return true;
    if (!IsFrameKeyTarget())
        return false;
    // Shift held reads the pixel under the cursor into the status bar; let go, its own texts return.
    if (key->key() == Qt::Key_Shift && !key->isAutoRepeat()) {
        if (press)
            m_frame->UpdatePixelReadout();
        else
            m_frame->UpdateStatusBar();
        return false;
    }
    if (IsArrow(key->key()) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const int direction = ArrowDirection(key->key());
        BOOL* flag = key->key() == Qt::Key_Left    ? &m_frame->m_bKeyLeft
                     : key->key() == Qt::Key_Right ? &m_frame->m_bKeyRight
                     : key->key() == Qt::Key_Up    ? &m_frame->m_bKeyUp
                                                   : &m_frame->m_bKeyDown;
        if (!press) {
            if (!key->isAutoRepeat())
                *flag = FALSE;
            if (!IsPanning())
                PanStep();
            return true;
        }
        // A picture that fits steps; a zoomed one pans while the key is held.
        if (!CanScroll() || m_frame->m_bArrowsNavigate) {
            if (direction < 0)
                m_frame->OnPrevious();
            else
                m_frame->OnNext();
            return true;
        }
        *flag = TRUE;
        if (!m_panTimer.isActive()) {
            PanStep();
            m_panTimer.start();
        }
        return true;
    }
    if (press && key->key() == Qt::Key_L && modifiers == Qt::NoModifier && !key->isAutoRepeat()) {
        m_frame->RunCommand(VIEWER_PANLOCK);
        return true;
    }
    return false;
}

bool ViewerInputRouter::ReleaseOriginal()
{
    if (!m_frame->m_nOriginalButtonState && !m_frame->m_bShowingOriginal)
        return false;
    HideScreenMessage(kOriginalWaitMessage);
    SendMessageW(m_frame->GetSafeHwnd(), WM_VIEWER_SHOW_ORIGINAL, 0, 0);
    return true;
}

bool ViewerInputRouter::IsSessionControlFocused() const
{
    // The view tabs' own controls (the zoom slider, the tabs) keep their keys; their views do not.
    QWidget* focus = m_frame->focusWidget();
    CViewTabManager* tabs = m_frame->m_viewTabs;
    if (!focus || !tabs || !IsDescendant(focus, tabs))
        return false;
    for (QWidget* widget = focus; widget && widget != tabs; widget = widget->parentWidget())
        if (dynamic_cast<CEditDIBView*>(widget))
            return false;
    return true;
}

bool ViewerInputRouter::OnSessionKey(QKeyEvent* key, bool press)
{
    if (!press || !IsArrow(key->key()) || !IsFrameKeyTarget() || IsSessionControlFocused())
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool modified = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    const int direction = ArrowDirection(key->key());
    // The session shows its picture in the view tabs' views: their scroll range decides, and they
    // scroll; the image view behind them keeps the zoom it had in View mode.
    CViewTabManager* tabs = m_frame->m_viewTabs;
    CEditDIBView* current = tabs && tabs->isVisible() ? tabs->GetCurrentView() : nullptr;
    bool canScroll = CanScroll();
    if (current) {
        POINT minimum{0, 0};
        POINT maximum{0, 0};
        current->GetScrollLimits(&minimum, &maximum);
        canScroll = maximum.x > minimum.x || maximum.y > minimum.y;
    }
    if (!canScroll || m_frame->m_bArrowsNavigate) {
        // Shift or Ctrl with an arrow belongs to the session's tools.
        if (modified)
            return false;
        if (direction < 0)
            m_frame->OnPrevious();
        else
            m_frame->OnNext();
        return true;
    }
    const SIZE area = m_frame->GetViewArea();
    int sx = area.cx / 10 + 1;
    int sy = area.cy / 10 + 1;
    if (modifiers & Qt::ShiftModifier) {
        sx /= 16;
        sy /= 16;
    }
    if (!(modifiers & Qt::ControlModifier)) {
        sx /= 4;
        sy /= 4;
    }
    sx = std::clamp(sx, 1, 1000);
    sy = std::clamp(sy, 1, 1000);
    int dx = 0;
    int dy = 0;
    switch (key->key()) {
    case Qt::Key_Left: dx = -sx; break;
    case Qt::Key_Right: dx = sx; break;
    case Qt::Key_Up: dy = -sy; break;
    default: dy = sy; break;
    }
    if (current) {
        // The other views of the tabs keep the same part of the picture in view.
        current->ScrollBy(dx, dy);
        for (CEditDIBView* view : {tabs->GetOriginalView(), tabs->GetEditedView(), tabs->GetPreviewView()})
            if (view && view != current)
                view->ScrollBy(dx, dy);
        return true;
    }
    if (ImageView* view = m_frame->m_wndImageView ? m_frame->m_wndImageView->GetView() : nullptr) {
        POINT applied{0, 0};
        view->ScrollBy(&applied, dx, dy);
    }
    return true;
}

bool ViewerInputRouter::OnWheel(QObject* watched, QWheelEvent* wheel)
{
    // The filmstrip and the panes scroll themselves.
    auto* widget = static_cast<QWidget*>(watched);
    const bool overView =
        widget == m_frame || (m_frame->m_wndImageView && IsDescendant(widget, m_frame->m_wndImageView));
    if (!overView)
        return false;
    // In Edit mode the edit views see the wheel first (a view tool, a brush page's size); what they
    // leave comes back here through their parent.
    if (m_frame->m_inEditMode && dynamic_cast<CEditDIBView*>(widget))
        return false;
    const int delta = wheel->angleDelta().y();
    if (delta == 0)
        return true;
    const bool towardsUser = delta < 0;
    const Qt::KeyboardModifiers modifiers = wheel->modifiers();
    if ((modifiers & Qt::ControlModifier) && !m_frame->IsPlugInViewShown()) {
        m_frame->RunCommand(towardsUser ? VIEWER_ZOOM_OUT : VIEWER_ZOOM_IN);
        return true;
    }
    if ((modifiers & Qt::ShiftModifier) && !m_frame->IsPlugInViewShown()) {
        m_frame->RunCommand(towardsUser ? VIEWER_VIEW_PAGENEXT : VIEWER_VIEW_PAGEPREV);
        return true;
    }
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier))
        return true;
    if (!m_frame->m_inEditMode && m_frame->isEnabled()) {
        m_frame->m_bStatusUpdates = FALSE;
        if (towardsUser)
            m_frame->OnNext();
        else
            m_frame->OnPrevious();
        m_frame->m_bStatusUpdates = TRUE;
        m_frame->UpdateStatusBar();
    }
    return true;
}

bool ViewerInputRouter::IsPanning() const
{
    return m_frame->m_bKeyLeft || m_frame->m_bKeyRight || m_frame->m_bKeyUp || m_frame->m_bKeyDown;
}

void ViewerInputRouter::StopPanning()
{
    m_frame->m_bKeyLeft = m_frame->m_bKeyRight = m_frame->m_bKeyUp = m_frame->m_bKeyDown = FALSE;
    m_panTimer.stop();
    m_dwLastPanTick = 0;
    m_nPanInterval = 0;
}

void ViewerInputRouter::PanStep()
{
    if (!IsPanning())
        m_panTimer.stop();
    const int dx = (m_frame->m_bKeyRight ? 1 : 0) - (m_frame->m_bKeyLeft ? 1 : 0);
    const int dy = (m_frame->m_bKeyDown ? 1 : 0) - (m_frame->m_bKeyUp ? 1 : 0);
    if (dx == 0 && dy == 0) {
        // No key, or opposite ones: the next pan starts slowly again.
        m_dwLastPanTick = 0;
        m_nPanInterval = 0;
        return;
    }
    ImageView* view = m_frame->m_wndImageView ? m_frame->m_wndImageView->GetView() : nullptr;
    if (!view)
        return;
    // The step grows with the time since the last one, so the picture moves as fast however often
    // the steps come; a tenth of the window per 50 ms.
    const DWORD now = GetTickCount();
    m_nPanInterval =
        m_dwLastPanTick != 0
            ? static_cast<int>((static_cast<std::int64_t>(m_nPanInterval) * 7 + (now - m_dwLastPanTick)) / 8)
            : 2;
    m_dwLastPanTick = now;
    int sx = m_frame->width() / 10 + 1;
    int sy = m_frame->height() / 10 + 1;
    if (m_panModifiers & Qt::ShiftModifier) {
        sx /= 16;
        sy /= 16;
    }
    if (m_panModifiers & Qt::ControlModifier) {
        sx *= 4;
        sy *= 4;
    }
    // Limited before it narrows: after a long stall the product outgrows an int.
    const auto speed = [this](int step) {
        return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{step} * m_nPanInterval / 50, 1, 1000));
    };
    const int vx = speed(sx);
    const int vy = speed(sy);
    POINT applied{0, 0};
    view->ScrollBy(&applied, dx * vx, dy * vy);
    if (m_frame->m_wndSurveyBar && m_frame->m_wndSurveyBar->isVisible())
        m_frame->m_wndSurveyBar->Update();
}
