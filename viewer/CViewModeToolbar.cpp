/*
 * Builds the viewer's bottom bar, lays its children out from the right edge inwards and passes the
 * zoom between slider and frame. A slider move arrives in WindowProc and goes to the frame as a
 * message; the frame's zoom comes back through SetZoomDisplay, and m_nLastZoomPercent keeps one
 * from echoing the other. SetView attaches the view whose scroll range decides whether the
 * navigator button shows. Pressing that button opens the overview, which m_hSurveyWnd holds until
 * CloseNavigator. The controls exist only once Create has run, so the methods that use them test
 * the pointers first.
 */
#include "viewer/CViewModeToolbar.h"

#include "imageview/ImageView.h"
#include "imageview/SurveyWindow.h"
#include "imaging/CDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/sliders/CZoomSlider.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSliderWidth = 170;
constexpr int kSliderHeight = 21;
constexpr int kBoxEntry = 173;
constexpr int kBoxTextEntry = 174;
constexpr int kNavigatorSide = 20;
constexpr UINT kNavigatorTip = 26973;
constexpr UINT kShowOriginalCaption = 27414;
constexpr UINT kShowOriginalTip = 22146;
constexpr UINT kShowOriginalMessage = 0x0400 + 195;

// Falls back to the UTF-8 text when LoadString gives an empty one, so a control is not left
// without its caption.
QString BundleText(UINT id, const char* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? QString::fromUtf8(fallback) : QString::fromStdU16String(text);
}

} // namespace

CViewModeToolbar::CViewModeToolbar(QWidget* parent) : CWnd(parent) {}

CViewModeToolbar::~CViewModeToolbar()
{
    // The bar can go while the navigator button is held, so the overview is closed first, while
    // this object and the button are still there.
    CloseSurveyPopup(m_hSurveyWnd, this, m_btnSurvey);
    DestroyHandle();
}

BOOL CViewModeToolbar::Create(QWidget* frame, HWND frameWindow, const std::vector<Button>& mainButtons,
                              const std::vector<Button>& zoomButtons, const std::function<void(WORD)>& run)
{
    m_frameWindow = frameWindow;
    if (!CWnd::Create(u"", RECT{0, 0, 600, 30}, frame, 21964))
        return FALSE;
    setObjectName(QStringLiteral("Bottom Toolbar"));
    m_wndMainToolBar = new COrquilToolBar(this);
    m_wndMainToolBar->setProperty("controlId", kMainToolBarId);
    AddButtons(m_wndMainToolBar, mainButtons, run);
    m_wndZoomToolBar = new COrquilToolBar(this);
    m_wndZoomToolBar->setProperty("controlId", kZoomToolBarId);
    AddButtons(m_wndZoomToolBar, zoomButtons, run);
    m_wndZoomSlider = new CZoomSlider(FALSE, this);
    m_wndZoomSlider->SetLogarithmic(true);
    m_wndZoomSlider->SetRange(2, 10000, 100);
    if (!m_wndZoomSlider->Create(u"ThumbSizeCtrl", RECT{400, 0, 400 + kSliderWidth, kSliderHeight}, this,
                                 kZoomSliderId))
        return FALSE;
    // The slider's scale is logarithmic: its value of 100 % is a position on that scale.
    m_wndZoomSlider->SetPos(m_wndZoomSlider->ZoomToPosition(100));
    // Read back from the slider so that it is the very figure WindowProc compares with: a first
    // notice that reports the starting zoom is not sent on as a choice.
    m_nLastZoomPercent = m_wndZoomSlider->GetZoom();
    m_btnShowOriginal = new QToolButton(this);
    m_btnShowOriginal->setProperty("controlId", kShowOriginalId);
    m_btnShowOriginal->setText(BundleText(kShowOriginalCaption, "Before"));
    m_btnShowOriginal->setToolTip(BundleText(kShowOriginalTip, "Hold down to show the original picture"));
    // OnSize keeps this width free even while the button is hidden. A caption 38 pixels wide gives
    // 48. The height of 16 set next is replaced when OnSize runs at the end of Create.
    m_nShowOriginalWidth = m_btnShowOriginal->fontMetrics().horizontalAdvance(m_btnShowOriginal->text()) + 10;
    m_btnShowOriginal->resize(m_nShowOriginalWidth, 16);
    m_btnShowOriginal->hide();
    QObject::connect(m_btnShowOriginal, &QToolButton::pressed, this, [this] {
        if (m_frameWindow)
            SendMessageW(m_frameWindow, kShowOriginalMessage, 0, 1);
    });
    QObject::connect(m_btnShowOriginal, &QToolButton::released, this, [this] {
        if (m_frameWindow)
            SendMessageW(m_frameWindow, kShowOriginalMessage, 0, 0);
    });
    // Shown by the first picture larger than the view.
    m_btnSurvey = new QToolButton(this);
    m_btnSurvey->setProperty("controlId", kNavigatorButtonId);
    m_btnSurvey->setAutoRaise(true);
    m_btnSurvey->setText(QStringLiteral("\u2725"));
    const std::u16string tip = orquil::lang::LoadString(kNavigatorTip);
    m_btnSurvey->setToolTip(tip.empty() ? QStringLiteral("Navigator: hold down and drag to move around the picture")
                                        : QString::fromStdU16String(tip));
    m_btnSurvey->setFixedSize(kNavigatorSide, kNavigatorSide);
    m_btnSurvey->hide();
    // Once open, the overview can hold the mouse, so the release may reach it and not this button;
    // eventFilter covers that case.
    QObject::connect(m_btnSurvey, &QToolButton::pressed, this, [this] { OpenNavigator(); });
    QObject::connect(m_btnSurvey, &QToolButton::released, this, [this] { CloseNavigator(); });
    ApplySchemeColours();
    OnSize(width(), height());
    return TRUE;
}

void CViewModeToolbar::ApplySchemeColours()
{
    if (!m_wndZoomSlider || !m_wndMainToolBar)
        return;
    // The bar's own colour behind the slider; the zoom box as the tool bars' other boxes.
    m_wndZoomSlider->SetBkColor(m_wndMainToolBar->GetBarSchemeColor());
    m_wndZoomSlider->SetZoomBoxBkColor(GetSchemeColor(kBoxEntry));
    m_wndZoomSlider->SetZoomBoxTextColor(GetSchemeColor(kBoxTextEntry));
    m_wndZoomSlider->update();
}

void CViewModeToolbar::AddButtons(COrquilToolBar* bar, const std::vector<Button>& buttons,
                                  const std::function<void(WORD)>& run)
{
    for (const Button& button : buttons) {
        QAction* action = bar->addAction(button.text);
        if (!button.key.isEmpty()) {
            action->setShortcut(button.key);
            // The key works wherever the focus is in the window, so it must not be given to
            // another shortcut there: Qt treats two equal ones as ambiguous and triggers neither
            // action.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        action->setProperty("commandId", static_cast<int>(button.command));
        const WORD command = button.command;
        // The lambda keeps its own copy of run, so the caller's function object need not outlive
        // Create.
        QObject::connect(action, &QAction::triggered, this, [run, command] { run(command); });
    }
}

// The main bar is searched first, so a command present on both bars answers with the main bar's
// action. Null before Create, or for a command without a button.
QAction* CViewModeToolbar::FindButton(WORD command) const
{
    for (COrquilToolBar* bar : {m_wndMainToolBar, m_wndZoomToolBar}) {
        if (!bar)
            continue;
        for (QAction* action : bar->actions())
            if (action->property("commandId").toInt() == command)
                return action;
    }
    return nullptr;
}

QSize CViewModeToolbar::sizeHint() const
{
    const int main = m_wndMainToolBar ? m_wndMainToolBar->sizeHint().height() : 0;
    // The taller of tool bar and slider plus 4: a main bar 30 high gives 34, and before Create the
    // slider's 21 gives 25.
    return QSize(600, std::max(main, kSliderHeight) + 4);
}

// Each position is worked out from its right-hand neighbour. With cx 900, a zoom bar 90 wide and a
// caption button of 48, the zoom bar starts at 810, the slider at 640, the navigator at 615 and
// the original's button at 562. In a narrow window the positions stop at 0.
void CViewModeToolbar::OnSize(int cx, int cy)
{
    if (!m_wndMainToolBar || !m_wndZoomToolBar || !m_wndZoomSlider)
        return;
    const QSize zoom = m_wndZoomToolBar->sizeHint();
    const QSize main = m_wndMainToolBar->sizeHint();
    const int zoomX = std::max(0, cx - zoom.width());
    m_wndZoomToolBar->setGeometry(zoomX, (cy - zoom.height()) / 2, zoom.width(), zoom.height());
    const int sliderX = std::max(0, zoomX - kSliderWidth);
    m_wndZoomSlider->setGeometry(sliderX, (cy - kSliderHeight) / 2, kSliderWidth, kSliderHeight);
    // The navigator keeps its place whether it shows or not, so the buttons never jump.
    const int navigatorX = std::max(0, sliderX - kNavigatorSide - 5);
    if (m_btnSurvey)
        m_btnSurvey->setGeometry(navigatorX, (cy - kNavigatorSide) / 2, kNavigatorSide, kNavigatorSide);
    // The original's button stands left of the navigator whether shown or not.
    const int mainHeight = main.height();
    if (m_btnShowOriginal)
        m_btnShowOriginal->setGeometry(std::max(0, sliderX - m_nShowOriginalWidth - 30), (cy - mainHeight + 4) / 2,
                                       m_nShowOriginalWidth, std::max(0, mainHeight - 4));
    if (!m_wndMainToolBar->isHidden())
        m_wndMainToolBar->setGeometry(0, (cy - mainHeight) / 2,
                                      std::min(main.width(), std::max(0, sliderX - m_nShowOriginalWidth - 20)),
                                      mainHeight);
}

void CViewModeToolbar::SetView(ImageView* view)
{
    // Both tests are needed: m_viewWidget turns null when the view is destroyed, and a new view
    // may get the old one's address. Comparing m_pView alone would then skip installing the event
    // filter.
    if (m_viewWidget && m_pView == view)
        return;
    if (m_viewWidget)
        m_viewWidget->removeEventFilter(this);
    m_pView = view;
    m_viewWidget = view;
    if (m_viewWidget)
        m_viewWidget->installEventFilter(this);
    UpdateNavigatorButton();
}

void CViewModeToolbar::UpdateNavigatorButton()
{
    if (!m_btnSurvey)
        return;
    // m_viewWidget is tested first because m_pView is a plain pointer that keeps its value after
    // the view is gone.
    const bool larger = m_viewWidget && m_pView->GetImage() && m_pView->IsScrollable();
    // A held button stays until it is let go.
    if (larger || !m_hSurveyWnd)
        m_btnSurvey->setVisible(larger);
}

void CViewModeToolbar::OpenNavigator()
{
    // Nothing opens while an overview is already up, without a live view, or before the view has a
    // picture.
    if (m_hSurveyWnd || !m_viewWidget || !m_pView->GetImage())
        return;
    const CDIBPtr picture = m_pView->GetImage()->GetPageDIB(-1);
    if (!picture.IsValid())
        return;
    m_hSurveyWnd = OpenSurveyPopup(this, picture, m_pView->GetSafeHwnd(), m_pView->GetZoom(),
                                   m_pView->GetScrollPosition(), m_pView->GetMaxScroll());
}

void CViewModeToolbar::CloseNavigator()
{
    CloseSurveyPopup(m_hSurveyWnd, this, m_btnSurvey);
    // While the overview was open the button was kept visible even if the picture came to fit the
    // view; now it can be hidden.
    UpdateNavigatorButton();
}

// Both reactions are queued, so they run after the event has been dealt with. Closing the overview
// here directly would take it away in the middle of its own mouse release.
bool CViewModeToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // The overview holds the mouse while it is dragged: its button coming up ends it.
    if (m_hSurveyWnd && watched == m_hSurveyWnd && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(
            this, [this] { CloseNavigator(); }, Qt::QueuedConnection);
    // The view's scroll range follows its size only once the size has been taken in.
    const bool sized = event->type() == QEvent::Resize || event->type() == QEvent::Show;
    // Compared as plain addresses, with no cast to ImageView, so an event from a view under
    // destruction does no harm to the match.
    if (sized && m_viewWidget && watched == m_viewWidget.data())
        QMetaObject::invokeMethod(
            this, [this] { UpdateNavigatorButton(); }, Qt::QueuedConnection);
    // The events watched here still go on to their receiver unless the base class takes them.
    return CWnd::eventFilter(watched, event);
}

void CViewModeToolbar::SetZoomDisplay(double zoom)
{
    if (!m_wndZoomSlider)
        return;
    // Done before the early return below: another picture at the same zoom may be larger or
    // smaller than the view.
    UpdateNavigatorButton();
    // Rounded to whole percent by adding a half: a zoom of 0.666 gives 67.
    const int position = m_wndZoomSlider->ZoomToPosition(static_cast<int>(zoom * 100 + 0.5));
    if (position == m_wndZoomSlider->GetPos())
        return;
    m_wndZoomSlider->SetPos(position);
    // Stored after the move, so that a later notice with this same percentage counts as known in
    // WindowProc and does not go back to the frame.
    m_nLastZoomPercent = m_wndZoomSlider->GetZoom();
}

LRESULT CViewModeToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Not answered here: after the recolouring the message still reaches the base class.
    if (message == WM_SYSCOLORCHANGE) {
        ApplySchemeColours();
        update();
    }
    if (message == ZSN_ZOOMCHANGED && m_wndZoomSlider) {
        const int percent = m_wndZoomSlider->GetZoom();
        if (percent != m_nLastZoomPercent) {
            // Stored before sending, because SendMessageW runs the frame's handler at once, and
            // that sets the zoom and calls SetZoomDisplay on this bar before returning.
            m_nLastZoomPercent = percent;
            if (m_frameWindow)
                SendMessageW(m_frameWindow, WM_VIEWER_TOOLBAR_ZOOM, static_cast<WPARAM>(percent), 0);
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
