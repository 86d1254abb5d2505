/*
 * Builds a tab strip over three image views and, on request, a zoom bar, and shows the view of one
 * tab at a time. Tab position and view number are separate things: m_tabViews maps one to the
 * other and has to change together with the strip. Clicks on the strip, the compare button and the
 * tab switches end in SelectViewTab, which carries zoom and scroll position from the old view to
 * the new one. Zoom requests run through SetViewsZoom, which reaches the first two views.
 * Initialize makes the controls, and calls that need them return early before it.
 */
#include "edit/CBatchViewTabManager.h"

#include "edit/CEditDIBView.h"
#include "edit/CTabCtrlSetColors.h"
#include "edit/EditPanelStrings.h"
#include "edit/ViewTabShared.h"
#include "imaging/CDIB.h"
#include "platform/window/WindowFunctions.h"
#include "imageview/SurveyWindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>

#include <algorithm>
#include <cmath>

// Static, so every manager shares them: ResetTabIndices, run by Initialize, UseTwoTabs and
// UseOneTab, sets them back for all instances at once.
int BatchViewTabIndices::first = 0;
int BatchViewTabIndices::second = 1;
int BatchViewTabIndices::third = 2;

namespace {

constexpr int kSliderSteps = 1000;
constexpr int kSliderWidth = 120;
constexpr int kButtonSide = 20;
// Both tables are indexed by view number, not by tab position. They differ for view 1, whose tab
// and accessible name use different texts.
constexpr int kTabLabels[3] = {kOriginalTabText, kResultTabText, kPreviewTabText};
constexpr int kViewCaptions[3] = {kOriginalTabText, kEditedTabText, kPreviewTabText};

void ResetTabIndices()
{
    BatchViewTabIndices::first = 0;
    BatchViewTabIndices::second = 1;
    BatchViewTabIndices::third = 2;
}

} // namespace

CSurveyButtonEx::CSurveyButtonEx(QWidget* parent) : QPushButton(parent) {}

void CSurveyButtonEx::mousePressEvent(QMouseEvent* event)
{
    // Stored before the base call, because that one emits pressed(), which opens the navigator;
    // GetPressPoint is then already up to date. The point is in the button's own coordinates.
    m_pressPoint = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

CPushButtonEx::CPushButtonEx(QWidget* parent) : QPushButton(parent) {}

void CPushButtonEx::Switch()
{
    // Does nothing until Attach has set a manager. Press and release each come here, so holding
    // the button on the first tab shows the second, and letting go returns to the first.
    if (m_manager && isEnabled())
        m_manager->ShowOtherOfFirstTwo();
}

void CPushButtonEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Switch();
    QPushButton::mousePressEvent(event);
}

void CPushButtonEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Switch();
    QPushButton::mouseReleaseEvent(event);
}

CBatchViewTabManager::CBatchViewTabManager(QWidget* parent) : CWnd(parent)
{
    setObjectName(QStringLiteral("BatchViewTabManager"));
    setAutoFillBackground(true);
}

CBatchViewTabManager::~CBatchViewTabManager()
{
    // Done in the body, while the child widgets still exist: CloseNavigator hands on m_navigator,
    // which the base destructor deletes later.
    CloseNavigator();
}

QPushButton* CBatchViewTabManager::MakeButton(DWORD id, const QString& glyph)
{
    auto* button = new QPushButton(glyph, this);
    button->setProperty("controlId", static_cast<int>(id));
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setToolTip(TipText(static_cast<int>(id)));
    return button;
}

void CBatchViewTabManager::Initialize(bool extras, int minPercent, int maxPercent)
{
    // m_tabs doubles as the mark that the controls exist, so a second call changes nothing, not
    // even the zoom range.
    if (m_tabs)
        return;
    m_extras = extras;
    // Keeps 1 <= minimum < maximum, since the slider formulas divide by the minimum and by the
    // logarithm of maximum / minimum. A range of 0 to 0 becomes 1 to 2.
    m_minPercent = std::max(1, minPercent);
    m_maxPercent = std::max(m_minPercent + 1, maxPercent);
    ResetTabIndices();
    // Made here, not from a dialog, so its tabs are drawn as buttons.
    auto* strip = new CTabCtrlSetColors(this);
    strip->SetButtonStyle(true);
    m_tabs = strip;
    m_tabs->setProperty("controlId", static_cast<int>(IDC_TABS));
    m_tabs->setGeometry(0, 0, 10, 10);
    if (extras) {
        m_zoomText = new QLabel(this);
        m_zoomText->setProperty("controlId", static_cast<int>(IDC_ZOOM_TEXT));
        m_slider = new QSlider(Qt::Horizontal, this);
        m_slider->setObjectName(QStringLiteral("ThumbSizeCtrl"));
        m_slider->setProperty("controlId", static_cast<int>(IDC_ZOOM_SLIDER));
        m_slider->setRange(0, kSliderSteps);
        // Equal slider steps multiply the zoom by equal factors. With 5 to 800 percent, position 0
        // gives 5, position 500 gives 5 * sqrt(160), rounded to 63, and position 1000 gives 800.
        // ApplyZoom holds the inverse, so the two formulas must change together.
        connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
            const double f = static_cast<double>(position) / kSliderSteps;
            OnSliderZoom(static_cast<int>(std::lround(m_minPercent * std::pow(double(m_maxPercent) / m_minPercent, f))));
        });
        m_fit = MakeButton(IDC_FIT, QStringLiteral("\u2922"));
        m_actual = MakeButton(IDC_ACTUAL, QStringLiteral("1:1"));
        m_navigator = new CSurveyButtonEx(this);
        m_navigator->setText(QStringLiteral("\u2725"));
        m_navigator->setProperty("controlId", static_cast<int>(IDC_NAVIGATOR));
        m_navigator->setFixedSize(kButtonSide, kButtonSide);
        m_navigator->setToolTip(TipText(IDC_NAVIGATOR));
        m_previous = MakeButton(IDC_PREVIOUS, QStringLiteral("\u25C0"));
        // There is no way back until the owner calls EnablePrevious; the next button starts
        // enabled.
        m_previous->setEnabled(false);
        m_next = MakeButton(IDC_NEXT, QStringLiteral("\u25B6"));
        m_compare = new CPushButtonEx(this);
        m_compare->setText(QStringLiteral("\u25D1"));
        m_compare->setProperty("controlId", static_cast<int>(IDC_COMPARE));
        m_compare->setFixedSize(kButtonSide, kButtonSide);
        m_compare->setToolTip(TipText(IDC_COMPARE));
        m_compare->Attach(this);
        connect(m_fit, &QPushButton::clicked, this, [this] { ZoomToFit(); });
        connect(m_actual, &QPushButton::clicked, this, [this] { ZoomToActualSize(); });
        connect(m_navigator, &QPushButton::pressed, this, [this] { OpenNavigator(); });
        connect(m_navigator, &QPushButton::released, this, [this] { CloseNavigator(); });
        connect(m_previous, &QPushButton::clicked, this, [this] { PostToParent(WM_BATCH_PREVIOUS); });
        connect(m_next, &QPushButton::clicked, this, [this] { PostToParent(WM_BATCH_NEXT); });
    }
    for (int number = 0; number < 3; ++number) {
        auto* view = new CEditDIBView(this);
        view->setProperty("controlId", static_cast<int>(IDC_VIEW));
        view->setAccessibleName(EditPanelText(kViewCaptions[number]));
        view->hide();
        m_views[number] = view;
        InsertTab(number, number, EditPanelText(kTabLabels[number]));
    }
    // Connected once all views and tabs are in place. SelectViewTab blocks the strip's signals
    // when it sets the index itself, so this handler answers only changes that start at the strip.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // A click or an arrow key on the strip: the same steps as choosing the tab here.
        if (index != m_previousTab)
            SelectViewTab(index, true);
    });
    // Set before the first selection, so SelectViewTab finds the old and the new view equal and
    // copies neither zoom nor scroll position.
    m_current = m_views[2];
    SelectViewTab(BatchViewTabIndices::third, true);
    UpdateZoomText();
    Layout();
}

void CBatchViewTabManager::InsertTab(int index, int viewNumber, const QString& caption)
{
    // Inserting a tab can change the current index. Without the block the handler would run while
    // m_tabViews still lags behind the strip.
    const QSignalBlocker block(m_tabs);
    const int at = m_tabs->insertTab(index, caption);
    // Uses the position the strip reports, not the one asked for: Qt appends when the index is out
    // of range, so index 5 on a strip of two tabs gives 2.
    m_tabViews.insert(m_tabViews.begin() + std::clamp<std::ptrdiff_t>(at, 0, std::ssize(m_tabViews)), viewNumber);
}

void CBatchViewTabManager::RemoveTab(int index)
{
    // Accepts -1, so callers can pass the result of TabOfView without testing it.
    if (index < 0 || index >= m_tabs->count())
        return;
    // Removing the current tab makes Qt pick another one silently here. The caller has to bring
    // m_previousTab and m_current back in line.
    const QSignalBlocker block(m_tabs);
    m_tabs->removeTab(index);
    m_tabViews.erase(m_tabViews.begin() + index);
}

// Returns -1 for a view without a tab. With m_tabViews at {0, 2}, view 2 is at tab 1 and view 1
// gives -1.
int CBatchViewTabManager::TabOfView(int viewNumber) const
{
    const auto found = std::find(m_tabViews.begin(), m_tabViews.end(), viewNumber);
    return found == m_tabViews.end() ? -1 : static_cast<int>(found - m_tabViews.begin());
}

// Null for an unknown id, and for the zoom bar's buttons when Initialize ran without extras.
QPushButton* CBatchViewTabManager::GetButton(DWORD id) const
{
    switch (id) {
    case IDC_FIT: return m_fit;
    case IDC_ACTUAL: return m_actual;
    case IDC_NAVIGATOR: return m_navigator;
    case IDC_PREVIOUS: return m_previous;
    case IDC_NEXT: return m_next;
    case IDC_COMPARE: return m_compare;
    default: return nullptr;
    }
}

QString CBatchViewTabManager::TipText(int controlId)
{
    int id = 0;
    switch (controlId) {
    case IDC_COMPARE: id = kOriginalButtonTip; break;
    case IDC_NAVIGATOR: id = kNavigatorTip; break;
    case IDC_ACTUAL: id = kActualSizeTip; break;
    case IDC_FIT: id = kFitTip; break;
    case IDC_NEXT: id = kNextImageTip; break;
    case IDC_PREVIOUS: id = kPreviousImageTip; break;
    default: return {};
    }
    return EditPanelText(id).left(160);
}

void CBatchViewTabManager::SetFirstImage(const CDIBPtr& image)
{
    if (!m_tabs)
        return;
    m_views[0]->SetImage(image);
    // An invalid picture leaves the last valid size in place, and ZoomToFit goes on using it. The
    // second picture has no influence on the fit.
    if (image.IsValid()) {
        m_referenceWidth = image->GetWidth();
        m_referenceHeight = image->GetHeight();
    }
}

void CBatchViewTabManager::SetSecondImage(const CDIBPtr& image)
{
    if (m_tabs)
        m_views[1]->SetImage(image);
}

void CBatchViewTabManager::Relabel(int viewNumber, int label, const QString& text, bool replace)
{
    const int tab = TabOfView(viewNumber);
    if (tab < 0)
        return;
    QString caption = EditPanelText(label);
    // The blank stays in front even when the label is left out. An empty text restores the plain
    // label, whatever replace says.
    if (!text.isEmpty())
        caption = (replace ? QString() : caption) + QLatin1Char(' ') + text;
    m_tabs->setTabText(tab, caption);
}

void CBatchViewTabManager::SetFirstTabText(const QString& text, bool replace)
{
    Relabel(0, kTabLabels[0], text, replace);
}

void CBatchViewTabManager::SetSecondTabText(const QString& text, bool replace)
{
    Relabel(1, kTabLabels[1], text, replace);
}

void CBatchViewTabManager::ShowThirdTab(bool show)
{
    if (!m_tabs)
        return;
    const int tab = TabOfView(2);
    const bool wasShown = tab >= 0 && m_tabs->currentIndex() == tab;
    // Removing first keeps repeated calls from adding a second preview tab.
    RemoveTab(tab);
    if (show)
        InsertTab(m_tabs->count(), 2, EditPanelText(kTabLabels[2]));
    // The view shown goes with its tab: the first tab takes over.
    if (wasShown && !show)
        SelectViewTab(BatchViewTabIndices::first, true);
    else
        m_previousTab = m_tabs->currentIndex();
}

void CBatchViewTabManager::ShowTabStrip(bool show)
{
    // Kept even before Initialize, whose own Layout call then applies it.
    m_stripShown = show;
    Layout();
}

void CBatchViewTabManager::SelectViewTab(int index, bool force)
{
    if (!m_tabs || index < 0 || index >= m_tabs->count())
        return;
    // After a click the strip already reports the new index while m_previousTab still holds the
    // old one. Testing both keeps such a request from passing for a repeat.
    if (!force && index == m_tabs->currentIndex() && index == m_previousTab)
        return;
    CEditDIBView* old = m_current;
    int n = 1, d = 1;
    // Zoom and scroll position are read before anything changes, because the fit and full size
    // branches below may rezoom the old view too.
    if (old)
        old->GetZoom(n, d);
    const POINT oldScroll = old ? old->GetScrollPosition() : POINT{0, 0};
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_previousTab = index;
    // The tab index becomes a view number here: with m_tabViews at {0, 2}, tab 1 shows view 2.
    CEditDIBView* view = m_views[std::clamp(m_tabViews[index], 0, 2)];
    m_current = view;
    for (CEditDIBView* each : m_views)
        each->hide();
    // Must come after m_current is set and before the zoom, since FitZoomFor measures the current
    // view's width and height.
    Layout();
    if (m_zoomMode == 1) {
        ZoomToFit();
    } else if (m_zoomMode == 2) {
        ZoomToActualSize();
    } else if (old && old != view) {
        int vn = 1, vd = 1;
        view->GetZoom(vn, vd);
        // Compares the fractions by cross multiplication, in long long to avoid overflow: 1/2
        // against 50/100 gives 100 on both sides, so the view is left alone.
        if (static_cast<long long>(vn) * d != static_cast<long long>(n) * vd)
            view->SetZoom(n, d);
    }
    if (old && old != view) {
        // Read after the zoom, so any shift it caused is counted in. An old position of (40, 30)
        // and a new one of (10, 0) scroll by (30, 30).
        const POINT now = view->GetScrollPosition();
        view->ScrollBy(oldScroll.x - now.x, oldScroll.y - now.y);
    }
    view->show();
    UpdateZoomText();
}

void CBatchViewTabManager::ShowOtherOfFirstTwo()
{
    if (!m_tabs)
        return;
    const int first = BatchViewTabIndices::first;
    // With a single tab on the strip the second index is out of range, and SelectViewTab ignores
    // the request.
    SelectViewTab(m_tabs->currentIndex() == first ? BatchViewTabIndices::second : first, false);
}

void CBatchViewTabManager::SetViewsZoom(int percent, int base)
{
    if (!m_tabs)
        return;
    for (CEditDIBView* view : {m_views[0], m_views[1]})
        view->SetZoom(std::max(1, percent), std::max(1, base));
    UpdateZoomText();
}

int CBatchViewTabManager::GetZoomPercent() const
{
    if (!m_current)
        return 100;
    int n = 1, d = 1;
    m_current->GetZoom(n, d);
    // Rounds to the nearest percent: 2/3 gives 67 and 1/3 gives 33. A denominator below 1 counts
    // as 1, which rules out a division by zero.
    return static_cast<int>(std::floor(static_cast<double>(n) / std::max(1, d) * 100 + 0.5));
}

void CBatchViewTabManager::EnableZoomControls(bool enable)
{
    // These pointers are null without the zoom bar, hence the test. Compare, previous and next are
    // switched separately.
    for (QWidget* control : std::initializer_list<QWidget*>{m_zoomText, m_slider, m_actual, m_fit, m_navigator})
        if (control)
            control->setEnabled(enable);
}

void CBatchViewTabManager::EnableCompare(bool enable)
{
    if (m_compare)
        m_compare->setEnabled(enable);
}

void CBatchViewTabManager::EnablePrevious(bool enable)
{
    if (m_previous)
        m_previous->setEnabled(enable);
}

void CBatchViewTabManager::EnableNext(bool enable)
{
    if (m_next)
        m_next->setEnabled(enable);
}

int CBatchViewTabManager::FitZoomFor(int width, int height) const
{
    if (width <= 0 || height <= 0 || !m_extras || !m_slider || !m_current)
        return 100;
    // The cast drops the fraction, so a factor of 0.678 gives 67 and not 68. A result of 0 for a
    // huge picture is raised to 1 in SetViewsZoom.
    return static_cast<int>(FitZoomFactor(m_current->width(), m_current->height(), width, height, 3) * 100);
}

void CBatchViewTabManager::ApplyZoom(int percent)
{
    if (m_slider) {
        // Unblocked, the slider would call OnSliderZoom, which resets m_zoomMode to 0 and replaces
        // the percentage by the slider's rounded one.
        const QSignalBlocker block(m_slider);
        // Only the slider is held to the range; the views get the percentage as passed. With 5 to
        // 800, 100 percent puts the slider at 590, while 2 percent puts it at 0 and still zooms
        // the views to 2.
        const double clamped = std::clamp(percent, m_minPercent, m_maxPercent);
        m_slider->setValue(static_cast<int>(
            std::lround(kSliderSteps * std::log(clamped / m_minPercent) / std::log(double(m_maxPercent) / m_minPercent))));
    }
    SetViewsZoom(percent, 100);
}

void CBatchViewTabManager::ZoomToFit()
{
    if (!m_extras || !m_slider)
        return;
    m_zoomMode = 1;
    // Without a first picture there is nothing to fit: full size.
    ApplyZoom(FitZoomFor(m_referenceWidth, m_referenceHeight));
}

void CBatchViewTabManager::ZoomToActualSize()
{
    if (!m_extras || !m_slider)
        return;
    m_zoomMode = 2;
    ApplyZoom(100);
}

void CBatchViewTabManager::OnSliderZoom(int percent)
{
    // Moving the slider ends the fit or full size mode, so the next tab change carries the zoom
    // over instead of working it out again.
    m_zoomMode = 0;
    SetViewsZoom(percent, 100);
}

void CBatchViewTabManager::UpdateZoomText()
{
    if (!m_zoomText)
        return;
    QString text = EditPanelText(kZoomPercentFormat);
    // Fills a printf-style format by hand: "%d%%" at 50 percent becomes "50%%" and then "50%".
    text.replace(QStringLiteral("%d"), QString::number(GetZoomPercent()));
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    m_zoomText->setText(text);
}

void CBatchViewTabManager::UseTwoTabs()
{
    // Judged by the second tab, so a third tab shown beside them changes nothing.
    if (!m_tabs || (TabOfView(0) >= 0 && TabOfView(1) >= 0))
        return;
    ResetTabIndices();
    // Noted before the loop empties m_tabViews. The rebuilt tabs carry their plain labels, so
    // texts set earlier are gone.
    const bool third = TabOfView(2) >= 0;
    while (m_tabs->count() > 0)
        RemoveTab(0);
    InsertTab(0, 0, EditPanelText(kTabLabels[0]));
    InsertTab(1, 1, EditPanelText(kTabLabels[1]));
    if (third)
        InsertTab(2, 2, EditPanelText(kTabLabels[2]));
    SelectViewTab(BatchViewTabIndices::second, true);
}

void CBatchViewTabManager::UseOneTab()
{
    if (!m_tabs || (TabOfView(0) >= 0 && TabOfView(1) < 0))
        return;
    ResetTabIndices();
    // A preview tab survives: m_tabViews goes from {0, 1, 2} to {0, 2}, then {2}, and the
    // insertion below makes it {0, 2}.
    RemoveTab(TabOfView(1));
    RemoveTab(TabOfView(0));
    InsertTab(0, 0, EditPanelText(kTabLabels[0]));
    SelectViewTab(BatchViewTabIndices::first, true);
}

void CBatchViewTabManager::PostToParent(UINT message)
{
    // Posted rather than sent, so the button's click handler finishes before the parent acts on
    // the message.
    if (const HWND parent = orquil::widgets::HandleFromWidget(parentWidget()))
        PostMessage(parent, message, 0, 0);
}

void CBatchViewTabManager::OpenNavigator()
{
    if (!m_extras || m_survey)
        return;
    m_survey = OpenViewNavigator(this, m_current);
}

void CBatchViewTabManager::CloseNavigator()
{
    if (!m_survey)
        return;
    CloseViewNavigator(m_survey, this, m_navigator);
    if (QWidget* parent = parentWidget())
        parent->setFocus();
}

// The close is queued because closing the overview inside the filter could destroy the watched
// object while Qt is still delivering its event. The event itself is passed on.
bool CBatchViewTabManager::eventFilter(QObject* watched, QEvent* event)
{
    // The drag ends with the button: the overview goes.
    if (m_survey && watched == m_survey && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, [this] { CloseNavigator(); }, Qt::QueuedConnection);
    return CWnd::eventFilter(watched, event);
}

void CBatchViewTabManager::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    Layout();
}

QSize CBatchViewTabManager::minimumSizeHint() const
{
    // The last button of the zoom bar ends at the slider's width + 204.
    const int width = m_extras ? kSliderWidth + 184 + kButtonSide : 60;
    // With the zoom bar the width is 120 + 184 + 20 = 324. The height of 200 leaves the view 120
    // pixels under a visible strip, so it has to follow the sums in Layout.
    return QSize(width, kHeader + 10 + 120 + 20 + 20);
}

void CBatchViewTabManager::Layout()
{
    // A resize can arrive before Initialize has made the controls.
    if (!m_tabs || !m_current)
        return;
    const int w = width();
    const int h = height();
    const int header = m_stripShown ? kHeader : 0;
    m_tabs->setVisible(m_stripShown);
    // The strip holds only its tabs (a tab bar centres them in its height): the header row.
    m_tabs->setGeometry(0, 0, w, std::min(kHeader, std::max(0, h - 30)));
    for (CEditDIBView* view : m_views) {
        // At 400 x 300 with the strip shown the view sits at (15, 40) and measures 370 x 220,
        // ending 20 pixels above the zoom bar. Sizes stop at 0 in a very small window.
        view->setGeometry(15, header + 10, std::max(0, w - 30), std::max(0, h - 30 - header - 20));
        view->raise();
        view->setVisible(view == m_current);
    }
    if (!m_extras)
        return;
    const int y = h - 20;
    m_compare->move(0, y);
    m_zoomText->setGeometry(25, h - 17, 74, 17);
    const int sliderHeight = std::max(1, m_slider->sizeHint().height() - 1);
    m_slider->setGeometry(99, y, kSliderWidth, sliderHeight);
    // The offsets assume buttons 20 pixels wide, so a change of kButtonSide has to be repeated
    // here and in minimumSizeHint.
    m_fit->move(kSliderWidth + 99, y);
    m_actual->move(kSliderWidth + 119, y);
    m_navigator->move(kSliderWidth + 139, y);
    m_previous->move(kSliderWidth + 164, y);
    m_next->move(kSliderWidth + 184, y);
}
