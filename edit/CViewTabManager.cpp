/*
 * Stacks three picture views under a tab strip and keeps them at one shared zoom and position, so
 * changing tabs compares the same part of the picture. A change of tab ends in OnTabChanged, which
 * raises the view, carries the position over from the view shown before, and brings the zoom
 * controls and the histogram up to date. Zoom commands meet in SetZoom or ZoomToFit, which act on
 * all three views; the former can hold back a slow tool's preview until a timer fires. Tab numbers
 * are looked up in the static ViewTabIndices, which must change together with the strip whenever
 * the original tab comes or goes. Targeting, navigator, outline, blend row and histogram are side
 * controls hung on the same widget.
 */
#include "edit/CViewTabManager.h"

#include "edit/CBlendRow.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/IHostAppCB.h"
#include "edit/CTabCtrlSetColors.h"
#include "edit/CViewToolInfo.h"
#include "edit/EditPanelStrings.h"
#include "edit/ViewTabShared.h"
#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"
#include "ui/sliders/HistogramDisplay.h"
#include "imageview/SurveyWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <QEvent>
#include <QFrame>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>
#include <utility>

namespace {

/// Feature word B of a tool: its preview re-renders on every zoom, even one set by hand.
constexpr std::uint32_t kCapsRerendersOnZoom = 0x800;

/// 1 when the session's open tool re-renders on every zoom change.
int RerendersOnZoom(const CEditMgr& session)
{
    // Without an open sheet the capabilities are not read and the answer is 0.
    return session.GetSheet() && (session.GetCaps().b & kCapsRerendersOnZoom) ? 1 : 0;
}

} // namespace

// Shared by the whole program rather than kept per manager; the constructor and ShowOriginalTab
// write them, and ViewOfTab reads them to turn a tab number into a view.
int ViewTabIndices::original = 0;
int ViewTabIndices::edited = 1;
int ViewTabIndices::preview = 2;

// The order matters in places: selecting the first tab near the end already runs OnTabChanged,
// which touches the stack, the slider, the zoom text and the navigator button, so these must exist
// by then. The histogram pane is made later still, which is why IsHistogramShown accepts a null
// pane.
CViewTabManager::CViewTabManager(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ViewTabManager"));
    setProperty("controlId", 9456);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made here, not from a dialog, so its tabs are drawn as buttons.
    auto* strip = new CTabCtrlSetColors(this);
    strip->SetButtonStyle(true);
    m_tabs = strip;
    m_tabs->setProperty("controlId", IDC_TABS);
    m_stack = new QStackedWidget(this);
    m_original = new CEditDIBView(m_stack);
    m_edited = new CEditDIBView(m_stack);
    m_preview = new CEditDIBView(m_stack);
    m_stack->addWidget(m_original);
    m_stack->addWidget(m_edited);
    m_stack->addWidget(m_preview);
    m_blendRow = new CBlendRow(this);
    m_blendRow->setFixedHeight(CBlendRow::kHeight);
    m_blendRow->hide();
    layout->addWidget(m_blendRow);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    auto* zoomRow = new QHBoxLayout();
    zoomRow->setContentsMargins(4, 2, 4, 2);
    auto* fit = new QPushButton(EditPanelText(kFitButtonText), this);
    fit->setProperty("controlId", IDC_FIT);
    fit->setToolTip(EditPanelText(kFitTip));
    auto* actual = new QPushButton(QStringLiteral("100%"), this);
    actual->setProperty("controlId", IDC_ACTUAL);
    actual->setToolTip(EditPanelText(kActualSizeTip));
    m_originalButton = new QPushButton(this);
    m_originalButton->setProperty("controlId", IDC_ORIGINAL_BUTTON);
    m_originalButton->setToolTip(EditPanelText(kOriginalButtonTip));
    // Bound to press and release instead of a click, because the comparison lasts only as long as
    // the button is held.
    connect(m_originalButton, &QPushButton::pressed, this, [this] { OnOriginalButton(true); });
    connect(m_originalButton, &QPushButton::released, this, [this] { OnOriginalButton(false); });
    m_histogramButton = new QPushButton(QStringLiteral("\u2581\u2585\u2583"), this);
    m_histogramButton->setProperty("controlId", IDC_HISTOGRAM);
    m_histogramButton->setCheckable(true);
    m_histogramButton->setFixedWidth(32);
    m_histogramButton->setToolTip(EditPanelText(kHistogramTip));
    connect(m_histogramButton, &QPushButton::clicked, this, [this] { ToggleHistogram(); });
    m_zoomSlider = new QSlider(Qt::Horizontal, this);
    m_zoomSlider->setObjectName(QStringLiteral("ThumbSizeCtrl"));
    m_zoomSlider->setProperty("controlId", 5876);
    m_zoomSlider->setRange(5, 800);
    m_zoomSlider->setMaximumWidth(200);
    m_zoomText = new QLabel(this);
    m_zoomText->setMinimumWidth(44);
    m_toolInfo = new CViewToolInfo(this);
    m_targetingButton = new QPushButton(QStringLiteral("Targeting"), this);
    m_targetingButton->setProperty("controlId", IDC_TARGETING);
    m_targetingButton->setCheckable(true);
    m_targetingButton->hide();
    zoomRow->addWidget(m_originalButton);
    zoomRow->addWidget(m_histogramButton);
    zoomRow->addWidget(m_toolInfo, 1);
    zoomRow->addWidget(m_targetingButton);
    m_navigator = new QPushButton(QStringLiteral("\u2725"), this);
    m_navigator->setProperty("controlId", IDC_NAVIGATOR);
    m_navigator->setFixedWidth(24);
    m_navigator->setToolTip(EditPanelText(kNavigatorTip));
    m_navigator->hide();
    connect(m_navigator, &QPushButton::pressed, this, [this] { OpenNavigator(); });
    connect(m_navigator, &QPushButton::released, this, [this] { CloseNavigator(); });
    m_outlineButton = new QPushButton(QStringLiteral("\u2B1A"), this);
    m_outlineButton->setProperty("controlId", IDC_OUTLINE);
    m_outlineButton->setCheckable(true);
    m_outlineButton->setChecked(true);
    m_outlineButton->setFixedWidth(24);
    m_outlineButton->setToolTip(EditPanelText(kHideOutlineTip));
    m_outlineButton->hide();
    // Reacts to toggled, so a change of the check state from code reaches the views as well.
    // Connected after the initial setChecked(true), which therefore does not run it.
    connect(m_outlineButton, &QPushButton::toggled, this, [this](bool on) {
        m_outlineButton->setToolTip(EditPanelText(on ? kHideOutlineTip : kShowOutlineTip));
        m_edited->SetOutlineShown(on);
        m_preview->SetOutlineShown(on);
    });
    zoomRow->addWidget(m_outlineButton);
    zoomRow->addWidget(m_navigator);
    zoomRow->addWidget(m_zoomText);
    zoomRow->addWidget(m_zoomSlider);
    zoomRow->addWidget(actual);
    zoomRow->addWidget(fit);
    layout->addLayout(zoomRow);
    // Only these four follow ShowViewControls; the other buttons in the row have their own rules
    // for being visible.
    m_zoomControls = {m_zoomText, m_zoomSlider, actual, fit};
    connect(fit, &QPushButton::clicked, this, [this] { ZoomToFit(3, 0); });
    connect(m_targetingButton, &QPushButton::clicked, this, [this] { OnTargetingCommand(); });
    connect(actual, &QPushButton::clicked, this, [this] { ZoomByHand(1, 1); });
    // sliderMoved comes from the user's dragging and not from setValue, so SyncZoomControls can
    // move the handle without being taken for a zoom by hand.
    connect(m_zoomSlider, &QSlider::sliderMoved, this, [this](int percent) { ZoomByHand(percent, 100); });
    m_resumePreview = new QTimer(this);
    m_resumePreview->setObjectName(QStringLiteral("ResumePreviewTimer"));
    m_resumePreview->setSingleShot(true);
    m_resumePreview->setInterval(kResumePreviewMs);
    connect(m_resumePreview, &QTimer::timeout, this, [this] { ResumePreview(); });
    // Set again for each manager: the values are static, and an earlier manager may have left them
    // at -1, 0 and 1 after dropping its original tab.
    ViewTabIndices::original = 0;
    ViewTabIndices::edited = 1;
    ViewTabIndices::preview = 2;
    m_tabs->addTab(EditPanelText(kOriginalLabel));
    m_tabs->addTab(EditPanelText(kEditedLabel));
    m_tabs->addTab(EditPanelText(kPreviewLabel));
    // Connected once the tabs are in, so the strip's automatic selection of its first tab goes
    // unnoticed. The setCurrentIndex that follows is the first change OnTabChanged sees.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
    m_tabs->setCurrentIndex(ViewTabIndices::edited);
    m_shownView = GetCurrentView();

    // Kept out of the main layout so it can float over the views; PlaceHistogramPane has to
    // position it by hand.
    m_histogramPane = new QFrame(this);
    m_histogramPane->setObjectName(QStringLiteral("HistogramPane"));
    static_cast<QFrame*>(m_histogramPane)->setFrameShape(QFrame::StyledPanel);
    m_histogramPane->setAutoFillBackground(true);
    auto* paneLayout = new QVBoxLayout(m_histogramPane);
    paneLayout->setContentsMargins(4, 2, 4, 4);
    paneLayout->setSpacing(2);
    m_histogramTitle = new QLabel(m_histogramPane);
    m_histogram = new HistogramDisplay(m_histogramPane);
    m_histogram->setMinimumSize(256, 110);
    m_histogram->SetShownCurves(1, 1, 1, 1);
    m_histogram->EnableSelection(0);
    paneLayout->addWidget(m_histogramTitle);
    paneLayout->addWidget(m_histogram, 1);
    // Wide enough for the 256 pixel display with its 4 pixel margins on both sides, which makes
    // 264.
    m_histogramPane->resize(m_histogramPane->sizeHint().expandedTo(QSize(266, 140)));
    m_histogramPane->hide();
    // Each view reports its new pictures, but only the one on show leads to a recount; the others
    // are counted when their tab is chosen.
    for (CEditDIBView* view : {m_original, m_edited, m_preview})
        view->onImageSet = [this, view] {
            if (view == GetCurrentView())
                ScheduleHistogram();
        };
    UpdateOriginalButton();
}

// An index that names no view, such as -1 for an empty strip, leaves the stack as it is, and the
// controls are still refreshed. ShowOriginalTab calls this directly after changing the strip with
// its signals blocked.
void CViewTabManager::OnTabChanged(int index)
{
    if (CEditDIBView* view = ViewOfTab(index)) {
        // The next view shows the same part of the picture at the same zoom (once it has the size
        // it is shown at).
        m_stack->setCurrentWidget(view);
        // The stack has already switched at this point, so the view to copy from has to be
        // remembered in m_shownView. It is null on the first call, when there is nothing to copy.
        if (m_shownView && m_shownView != view)
            CopyPosition(m_shownView, view);
        m_shownView = view;
    }
    SyncZoomControls();
    ScheduleHistogram();
}

// A fitted view passes on the fitting itself rather than its present zoom, so the target goes on
// fitting at whatever size it gets. Otherwise centre and zoom are copied as they stand.
void CViewTabManager::CopyPosition(CEditDIBView* from, CEditDIBView* to)
{
    if (from->IsFitted()) {
        to->SetFitted();
        return;
    }
    int n = 1, d = 1;
    from->GetZoom(n, d);
    to->SetCentre(from->GetCentre());
    to->SetZoom(n, d);
}

// Does nothing for an index without a view or for the view already on show.
void CViewTabManager::SyncViewPosition(int index)
{
    CEditDIBView* view = ViewOfTab(index);
    CEditDIBView* current = GetCurrentView();
    if (view && current && view != current)
        CopyPosition(current, view);
}

// An installed handler replaces the default behaviour entirely. By default a press on tab 2 stores
// 2 and selects tab 0; the release selects 2 again and puts the store back to -1, which marks that
// no press is pending. With the original tab removed, the press shows the edited tab instead.
void CViewTabManager::OnOriginalButton(bool pressed)
{
    if (m_onOriginalButton) {
        m_onOriginalButton(pressed);
        return;
    }
    if (pressed) {
        m_tabBeforePress = GetCurrentTab();
        SelectViewTab(ViewTabIndices::original >= 0 ? ViewTabIndices::original : ViewTabIndices::edited);
    } else if (m_tabBeforePress >= 0) {
        SelectViewTab(m_tabBeforePress);
        m_tabBeforePress = -1;
    }
}

// Turning the mode on also closes an open histogram pane, by way of ShowHistogramButton.
void CViewTabManager::SetDevelopMode(bool on)
{
    m_developMode = on;
    ShowHistogramButton(!on);
    UpdateOriginalButton();
}

void CViewTabManager::UpdateOriginalButton()
{
    // Develop mode takes precedence over an open tool.
    const int label = m_developMode ? kDevelopOriginalButtonText
                      : m_toolOpen  ? kBeforeToolButtonText
                                    : kOriginalButtonText;
    m_originalButton->setText(EditPanelText(label));
    // The width is fixed to the text plus 16 pixels, so it must be worked out again after each
    // change of label.
    m_originalButton->setFixedWidth(m_originalButton->fontMetrics().horizontalAdvance(m_originalButton->text()) + 16);
}

// The pane is closed along with its button, since the user would have no button left to close it
// with.
void CViewTabManager::ShowHistogramButton(bool show)
{
    m_histogramButton->setVisible(show);
    if (!show && IsHistogramShown())
        ToggleHistogram();
}

bool CViewTabManager::IsHistogramShown() const
{
    // Asks isHidden and not isVisible: a pane that was switched on still counts as shown while the
    // window around it is not on screen. The null test covers the tab change made inside the
    // constructor.
    return m_histogramPane && !m_histogramPane->isHidden();
}

// A click has already flipped the checkable button, while a call from code has not. Setting the
// check state from the pane's new state makes the two agree in both cases. On opening, the picture
// is counted at once instead of being queued, so the pane does not appear with old curves.
bool CViewTabManager::ToggleHistogram()
{
    const bool show = !IsHistogramShown();
    m_histogramPane->setVisible(show);
    {
        const QSignalBlocker block(m_histogramButton);
        m_histogramButton->setChecked(show);
    }
    if (show) {
        PlaceHistogramPane();
        m_histogramPane->raise();
        RefreshHistogram();
    }
    return show;
}

// At most one recount waits in the event queue: m_histogramPending turns further requests away
// until it has run. If RefreshHistogram is called directly in the meantime it clears the flag, and
// the queued call then does nothing.
void CViewTabManager::ScheduleHistogram()
{
    // A render puts pictures in quickly: they are counted once the events settle.
    if (!IsHistogramShown() || m_histogramPending)
        return;
    m_histogramPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_histogramPending)
                RefreshHistogram();
        },
        Qt::QueuedConnection);
}

void CViewTabManager::RefreshHistogram()
{
    // Cleared before the test for a hidden pane; if it stayed set after the pane was closed,
    // ScheduleHistogram would refuse later requests.
    m_histogramPending = false;
    if (!IsHistogramShown())
        return;
    CEditDIBView* view = GetCurrentView();
    const int label = view == m_original ? kOriginalLabel : view == m_preview ? kPreviewLabel : kEditedLabel;
    m_histogramTitle->setText(EditPanelText(kHistogramTitle) + QStringLiteral(": ") + EditPanelText(label));
    // What the view shows: a tool's preview over the picture when there is one.
    CDIBPtr image = view ? view->GetSecondaryImage() : CDIBPtr();
    if (!image.IsValid() && view)
        image = view->GetImage();
    if (image.IsValid() && image->GetWidth() > 0 && image->GetHeight() > 0) {
        // The shape of the histogram needs no more than a small copy.
        const int longer = std::max(image->GetWidth(), image->GetHeight());
        if (longer > kHistogramSide) {
            // A 4000 x 3000 picture gives f = 0.0625 and a copy of 250 x 188, as 187.5 rounds up.
            // The lower limit of 1 matters for thin pictures: at 5000 x 4 the height would round
            // to 0.
            const double f = static_cast<double>(kHistogramSide) / longer;
            const SIZE size{std::max(1, static_cast<int>(image->GetWidth() * f + 0.5)),
                            std::max(1, static_cast<int>(image->GetHeight() * f + 0.5))};
            image = ResizeDIB(image, size, 3, nullptr, nullptr);
        }
    }
    // No picture, or no memory for the copy: the display says it has no histogram.
    m_histogram->SetImage(image.IsValid() ? image : CDIBPtr());
}

// Puts the pane 8 pixels in from the top right corner of the views. With views from 0 to 799 and a
// pane 266 wide, its left edge lands at 525. When the views are narrower than the pane, it starts
// at their left edge and its title stays in sight.
void CViewTabManager::PlaceHistogramPane()
{
    const QSize size = m_histogramPane->size();
    const QRect views = m_stack->geometry();
    m_histogramPane->move(std::max(views.left(), views.right() - size.width() - 8), views.top() + 8);
}

void CViewTabManager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (IsHistogramShown())
        PlaceHistogramPane();
}

// The handler is cleared before the targeting window is destroyed, so a mask handed on during the
// teardown finds no receiver.
CViewTabManager::~CViewTabManager()
{
    CloseNavigator();
    m_onTargetingMask = nullptr; // the session may be gone before the window
    m_targeting.reset();
}

// An empty maker hides the button again.
void CViewTabManager::SetTargetingMaker(TargetingMaker maker)
{
    m_targetingMaker = std::move(maker);
    m_targetingButton->setVisible(static_cast<bool>(m_targetingMaker));
}

// A visible window is hidden, a hidden one shown again, and without any window one is made if
// there is a maker and a valid picture.
void CViewTabManager::OnTargetingCommand()
{
    if (m_targeting) {
        QWidget* window = m_targeting->GetWindow();
        if (window && window->isVisible()) {
            HideTargetingControls();
        } else if (window) {
            window->show();
            window->raise();
            // Hiding sent an empty mask to the handler, so the last mask has to be handed on again
            // for targeting to take effect.
            m_targeting->PublishMask();
        }
    } else if (m_targetingMaker) {
        // The session's view shows the working picture; the edited view the one it started from.
        CDIBPtr source = m_preview->GetImage();
        if (!source.IsValid())
            source = m_edited->GetImage();
        if (source.IsValid()) {
            // The callback looks m_onTargetingMask up each time it runs, so a handler installed or
            // replaced after the window was made still gets the masks.
            m_targeting = m_targetingMaker(this, source, [this](const CDIBPtr& mask) {
                if (m_onTargetingMask)
                    m_onTargetingMask(mask);
            });
            if (QWidget* window = m_targeting ? m_targeting->GetWindow() : nullptr) {
                window->setProperty("controlId", kTargetingWindowId);
                window->setGeometry(0, m_stack->y(), 825, 300); // over the views, below the rows above them
                window->show();
                window->raise();
            }
        }
    }
    // The click has already toggled the button, whatever came of it. Its state is taken from the
    // window instead, so it pops up again when there was no picture or the maker returned nothing.
    QWidget* window = m_targeting ? m_targeting->GetWindow() : nullptr;
    m_targetingButton->setChecked(window && window->isVisible());
}

// One side sticking out is enough, and an exact fit does not count: a picture 1000 wide at 50/100
// takes 500 pixels and is not larger than a view 500 wide. Without a valid picture the answer is
// false.
bool CViewTabManager::IsPictureLargerThanView() const
{
    CEditDIBView* view = GetCurrentView();
    const CDIBPtr image = view ? view->GetImage() : CDIBPtr();
    if (!image.IsValid())
        return false;
    int n = 1, d = 1;
    view->GetZoom(n, d);
    const double z = d > 0 ? static_cast<double>(n) / d : 1.0;
    return image->GetWidth() * z > view->width() || image->GetHeight() * z > view->height();
}

void CViewTabManager::UpdateNavigatorButton()
{
    m_navigator->setVisible(IsPictureLargerThanView());
}

// A press while an overview is already open is ignored, as is one when the picture has come to fit
// the view.
void CViewTabManager::OpenNavigator()
{
    if (m_survey || !IsPictureLargerThanView())
        return;
    m_survey = OpenViewNavigator(this, GetCurrentView());
}

void CViewTabManager::CloseNavigator()
{
    if (!m_survey)
        return;
    CloseViewNavigator(m_survey, this, m_navigator);
}

// Changes only whether the button is visible; its check state, and with it the outline in the
// views, stays as the user left it.
void CViewTabManager::ShowSelectionOutlineButton(bool show)
{
    m_outlineButton->setVisible(show);
}

bool CViewTabManager::IsSelectionOutlineChecked() const
{
    return m_outlineButton->isChecked();
}

void CViewTabManager::ShowBlendRow(bool show)
{
    m_blendRowShown = show;
    m_blendRow->setVisible(show);
}

void CViewTabManager::ResetBlendRow()
{
    m_blendRow->Reset();
}

CDIBPtr CViewTabManager::GetTargetingMask() const
{
    return m_targeting ? m_targeting->GetShownMask() : CDIBPtr();
}

// The window is gone before the handler hears of it, so GetTargetingMask already returns an empty
// mask when the handler asks.
void CViewTabManager::DestroyTargetingControls()
{
    if (!m_targeting)
        return;
    m_targeting.reset();
    m_targetingButton->setChecked(false);
    if (m_onTargetingMask)
        m_onTargetingMask({});
}

// Unlike DestroyTargetingControls this keeps the window and its mask. The handler is told that
// targeting has ended, yet GetTargetingMask still asks the hidden window for its mask.
void CViewTabManager::HideTargetingControls()
{
    if (!m_targeting)
        return;
    if (QWidget* window = m_targeting->GetWindow())
        window->hide();
    m_targetingButton->setChecked(false);
    if (m_onTargetingMask)
        m_onTargetingMask({});
}

CEditDIBView* CViewTabManager::ViewOfTab(int index) const
{
    // Must come before the comparisons: ViewTabIndices::original is -1 while that tab is removed,
    // so an index of -1 would otherwise be taken for the original view.
    if (index < 0)
        return nullptr;
    if (index == ViewTabIndices::original)
        return m_original;
    if (index == ViewTabIndices::edited)
        return m_edited;
    if (index == ViewTabIndices::preview)
        return m_preview;
    return nullptr;
}

CEditDIBView* CViewTabManager::GetCurrentView() const
{
    // The cast holds because the constructor puts nothing but the three CEditDIBView widgets into
    // the stack; keep it so when adding pages.
    return static_cast<CEditDIBView*>(m_stack->currentWidget());
}

void CViewTabManager::ShowViewControls(bool show)
{
    m_viewControlsShown = show;
    m_tabs->setVisible(show);
    for (QWidget* control : m_zoomControls)
        control->setVisible(show);
}

// Switching the flag off only records it; the views keep the zoom they have.
void CViewTabManager::SetViewFlag(bool on)
{
    m_viewFlag = on;
    // The views fit each picture they get, the scaled previews of a tool included, so one that
    // grows (a border added) still shows whole.
    if (on)
        ZoomToFit(3, 0);
}

// The ratio falls back to 1.0 for an empty picture or a reference width of 0 or less, which is
// what ClearImages relies on.
void CViewTabManager::SetTabImage(const CDIBPtr& image, int referenceWidth)
{
    m_edited->SetImage(image);
    // Shown width over the picture's: 0.5 for a half-size copy.
    m_displayRatio =
        image.IsValid() && referenceWidth > 0 ? static_cast<double>(image->GetWidth()) / referenceWidth : 1.0;
}

int CViewTabManager::GetCurrentTab()
{
    return m_tabs->currentIndex();
}

// A nonzero alternative drops the text and leaves the plain label; otherwise a non-empty text
// follows it in brackets.
void CViewTabManager::SetTabText(const std::u16string& text, int alternative)
{
    QString label = EditPanelText(kEditedLabel);
    if (!alternative && !text.empty())
        label += QStringLiteral(" (") + QString::fromStdU16String(text) + QStringLiteral(")");
    Relabel(ViewTabIndices::edited, label);
}

// Doubles as the notice that a tool has opened or closed: an empty text means no tool. The
// original button is relabelled only when that state changes, not for each new name.
void CViewTabManager::SetPreviewTabText(const std::u16string& text)
{
    // The tool's name comes with the tool and goes with it.
    if (m_toolOpen != !text.empty()) {
        m_toolOpen = !text.empty();
        UpdateOriginalButton();
    }
    QString label = EditPanelText(kPreviewLabel);
    if (!text.empty())
        label += QStringLiteral(": ") + QString::fromStdU16String(text);
    Relabel(ViewTabIndices::preview, label);
}

void CViewTabManager::Relabel(int index, const QString& label)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setTabText(index, label);
}

// Clearing the picture also removes the secondary image laid over it; setting a new picture leaves
// the secondary image alone.
void CViewTabManager::SetOriginalImage(const CDIBPtr& image)
{
    m_original->SetImage(image);
    if (!image.IsValid())
        m_original->SetSecondaryImage({});
}

void CViewTabManager::SetPreviewViewImage(const CDIBPtr& image)
{
    m_preview->SetImage(image);
}

void CViewTabManager::ClearImages()
{
    SetOriginalImage({});
    SetTabImage({}, 0);
    m_preview->SetImage({});
    m_preview->SetSecondaryImage({});
}

// Indices outside the strip are ignored, which includes the -1 of a removed original tab.
// Selecting the tab already in front sends no signal, so OnTabChanged does not run.
void CViewTabManager::SelectViewTab(int index)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

// Asking for the state already in force changes nothing. In both directions the strip's signals
// are blocked and OnTabChanged is called once by hand, when strip and indices agree again. With
// the preview in front, removal moves it from tab 2 to tab 1, where the new index finds it; with
// the original in front, the edited tab takes its place at 0.
void CViewTabManager::ShowOriginalTab(bool show)
{
    if (show) {
        if (!m_originalRemoved)
            return;
        m_originalRemoved = false;
        ViewTabIndices::original = 0;
        ViewTabIndices::edited = 1;
        ViewTabIndices::preview = 2;
        {
            const QSignalBlocker block(m_tabs);
            m_tabs->insertTab(0, EditPanelText(kOriginalLabel));
        }
        OnTabChanged(m_tabs->currentIndex());
        return;
    }
    if (m_originalRemoved || ViewTabIndices::original < 0)
        return;
    const int removed = ViewTabIndices::original;
    m_originalRemoved = true;
    ViewTabIndices::original = -1;
    ViewTabIndices::edited = 0;
    ViewTabIndices::preview = 1;
    // The indices move first, so the tab that comes to the front names its own view.
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->removeTab(removed);
    }
    OnTabChanged(m_tabs->currentIndex());
}

// Takes the parent's size once straight away, as the event filter only hears of later changes.
void CViewTabManager::FollowParent()
{
    if (QWidget* parent = parentWidget()) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

// Serves two watched objects, the overview window and the parent. Events are passed on to the base
// class and not swallowed. The overview is closed through the queue, so it is not taken down while
// its own release event is still being delivered.
bool CViewTabManager::eventFilter(QObject* watched, QEvent* event)
{
    // The drag ends with the button: the overview goes.
    if (m_survey && watched == m_survey && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(
            this, [this] { CloseNavigator(); }, Qt::QueuedConnection);
    // The zoom is read back through the queue, after the views have had the chance to take their
    // new size; a fitted view's zoom depends on it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        QMetaObject::invokeMethod(
            this, [this] { SyncZoomControls(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void CViewTabManager::SetZoom(int numerator, int denominator, int refresh)
{
    // A tool whose preview is slow shows the unfiltered picture at the new zoom at once after a
    // zoom by hand, and renders once the user has paused; otherwise the preview view asks its
    // session for a new preview as its zoom changes.
    CEditMgr* session = m_preview->GetEditMgr();
    // Zooming on while the unfiltered picture shows keeps the preview waiting for the pause.
    const bool deferring = GetCurrentView() == m_preview || m_resumePreview->isActive();
    // Waiting needs all of this together: a refresh asked for, a session on the preview view, the
    // preview on show or already waiting, a zoom recorded as set by hand, and a tool that does not
    // re-render on zoom.
    const bool defer =
        refresh && session && deferring && m_host && m_host->IsManualZoom() && !RerendersOnZoom(*session);
    std::function<void()> onChanged;
    // The preview view's change handler is taken out for the loop below, so the new centre and
    // zoom do not ask the session for the very render that is being put off. It goes back in right
    // after the loop.
    if (defer)
        onChanged = std::exchange(m_preview->onViewChanged, nullptr);
    for (CEditDIBView* view : {m_original, m_edited, m_preview}) {
        // All views take the centre of the one on show, so they keep looking at the same spot.
        const QPointF centre = GetCurrentView() ? GetCurrentView()->GetCentre() : view->GetCentre();
        view->SetCentre(centre);
        view->SetZoom(numerator, denominator);
    }
    if (defer) {
        m_preview->onViewChanged = std::move(onChanged);
        session->SuspendPreview(1);
        m_preview->SetSecondaryImage({});
        SelectViewTab(ViewTabIndices::edited);
        // Starting a running timer sets it back to the full interval, so several zooms in quick
        // succession lead to one render, counted from the last of them.
        m_resumePreview->start();
    }
    SyncZoomControls();
}

// The frame must be told first: SetZoom asks it whether the zoom was made by hand when deciding to
// put the preview off.
void CViewTabManager::ZoomByHand(int numerator, int denominator)
{
    if (m_host)
        m_host->SetManualZoom(1);
    SetZoom(numerator, denominator);
}

void CViewTabManager::ResumePreview()
{
    m_resumePreview->stop();
    // The session suspended is the preview view's, whichever view shows now.
    if (CEditMgr* session = m_preview->GetEditMgr()) {
        // The suspension is lifted before the new preview is requested.
        session->SuspendPreview(0);
        session->SchedulePreview(1, 0, 1);
    }
}

// The factor comes from the current view and its picture, then applies to all views. Without a
// usable picture nothing changes, not even the frame's record of a zoom by hand.
void CViewTabManager::ZoomToFit(int mode, int allowEnlarge)
{
    CEditDIBView* view = GetCurrentView();
    const CDIBPtr image = view ? view->GetImage() : CDIBPtr();
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    if (m_host)
        m_host->SetManualZoom(0);
    const int iw = image->GetWidth(), ih = image->GetHeight();
    double f = FitZoomFactor(view->width(), view->height(), iw, ih, mode);
    // Tested with mode 3 whatever mode was asked for: if the whole picture fits with room to
    // spare, it shows at 100 %. A 400 x 300 picture in an 800 x 600 view would fit at 2, so f
    // becomes 1.
    if (!allowEnlarge && FitZoomFactor(view->width(), view->height(), iw, ih, 3) > 1)
        f = 1;
    if (mode == 3 && !allowEnlarge) {
        // The whole picture, never enlarged: the views keep fitting it as the window changes.
        for (CEditDIBView* each : {m_original, m_edited, m_preview})
            each->SetFitted();
    } else {
        // The factor becomes a fraction over 10000, cut off rather than rounded, so the picture
        // never comes out larger than the fit: two thirds gives 6666/10000.
        SetZoom(static_cast<int>(f * 10000), 10000);
    }
    SyncZoomControls();
}

// The comparison is strict, so a percentage that is itself a step moves on: from 100 the result is
// 150 inwards and 75 outwards. Past the ends, the last or first step is returned.
int CViewTabManager::NextZoomPercent(int percent, bool in)
{
    static constexpr int kLadder[] = {5, 10, 15, 20, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400, 600, 800};
    if (in) {
        for (const int step : kLadder)
            if (step > percent)
                return step;
        return kLadder[std::size(kLadder) - 1];
    }
    for (auto it = std::rbegin(kLadder); it != std::rend(kLadder); ++it)
        if (*it < percent)
            return *it;
    return kLadder[0];
}

// Does nothing without a picture. The step goes through ZoomByHand, so it counts as the user's own
// zoom and can put a slow preview off.
void CViewTabManager::ZoomStep(bool in)
{
    CEditDIBView* view = GetCurrentView();
    if (!view || !view->GetImage().IsValid())
        return;
    int n = 1, d = 1;
    view->GetZoom(n, d);
    // Compared in tenths of a percent, so a fitted 49.96 % steps to 50 % and not past it.
    const double now = d > 0 ? static_cast<double>(n) / d * 100 : 100;
    const int from = static_cast<int>(in ? std::floor(now + 0.05) : std::ceil(now - 0.05));
    ZoomByHand(NextZoomPercent(from, in), 100);
}

int CViewTabManager::GetZoomPercent() const
{
    CEditDIBView* view = GetCurrentView();
    if (!view)
        return 100;
    int n = 1, d = 1;
    view->GetZoom(n, d);
    // Rounded to the nearest whole percent: a zoom of 2/3 reads as 67.
    return static_cast<int>(static_cast<double>(n) / d * 100 + 0.5);
}

// Slider and text are set from the same percentage, but the slider's range of 5 to 800 limits its
// handle: at 2 % the text says 2 % while the handle rests at 5. The navigator button is updated
// here too, since any change of zoom or size can decide whether the picture still fits.
void CViewTabManager::SyncZoomControls()
{
    const int percent = GetZoomPercent();
    if (m_zoomSlider->value() != percent) {
        const QSignalBlocker block(m_zoomSlider);
        m_zoomSlider->setValue(percent);
    }
    m_zoomText->setText(QString::number(percent) + QLatin1Char('%'));
    UpdateNavigatorButton();
}

void CViewTabManager::SetToolInfo(const QString& name, const QString& description)
{
    m_toolInfo->SetToolInfo(QPixmap(), name, description);
}
