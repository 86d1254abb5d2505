/*
 * Shows a survey of the image view above a zoom strip and keeps both in step with that view.
 * EnsureContents builds the parts once, Update hands the survey the picture, the view's handle and
 * the colours and starts a timer, and each tick runs FollowView, which sends zoom and scroll state
 * only after a change. Slider moves go the other way, through the setter given to SetView. A flag
 * in the strip keeps a zoom that is merely being shown from going back to the view as a new one.
 */
#include "panes/CSurveyBar.h"

#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/HelpPages.h"
#include "imageview/ImageView.h"
#include "imageview/SurveyWindow.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>

namespace {

constexpr int kSchemeSurveyTop = 200;
constexpr int kSchemeSurveyBottom = 201;
constexpr int kLabelWidth = 40;
// Milliseconds between two looks at the view, so the survey trails it by about a tenth of a second
// at most.
constexpr int kFollowPeriod = 100;

QColor SurveyPaneColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace

// ---- The strip ----

CSurveyWindowControls::CSurveyWindowControls(QWidget* parent)
    : QWidget(parent), m_slider(new QSlider(Qt::Horizontal, this)), m_label(new QLabel(this))
{
    setProperty("controlId", kSurveyControlsId);
    m_slider->setProperty("controlId", kSliderId);
    m_label->setProperty("controlId", kLabelId);
    // A position is a tenth of the percentage: 25 reads "250%" and is sent as the factor 2.5.
    m_slider->setRange(1, 200);
    m_label->setAlignment(Qt::AlignCenter);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_slider->setFont(font);
    m_label->setFont(font);
    // Every move of the slider sets the zoom: a drag, a click on the track or a key.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // The label follows every change of value, but the zoom goes out only when SetZoomPercent
        // is not the cause.
        UpdateLabel();
        if (zoomSetter && !m_showingZoom)
            zoomSetter(position / 10.0);
    });
    // setRange has already moved the value from 0 to 1, before the connection existed, so the
    // first text must be set here.
    UpdateLabel();
}

void CSurveyWindowControls::UpdateLabel()
{
    m_label->setText(QStringLiteral("%1%").arg(m_slider->value() * 10));
}

// Percentages between two steps are rounded down and the slider's range limits the rest: 105 shows
// as 100%, 5 as 10%, 3200 as 2000%. The view keeps its exact zoom.
void CSurveyWindowControls::SetZoomPercent(int percent)
{
    // The view's own zoom is shown, not sent back.
    m_showingZoom = true;
    // setValue emits valueChanged before it returns, so the flag covers the handler. Without it a
    // view at 105% would be pushed to 100%.
    m_slider->setValue(percent / 10);
    m_showingZoom = false;
    UpdateLabel();
}

void CSurveyWindowControls::resizeEvent(QResizeEvent*)
{
    const int h = height();
    // The slider gets what the label leaves over; in a strip narrower than the label its width
    // stops at 0.
    m_slider->setGeometry(0, h - kSurveyControlsHeight, std::max(0, width() - kLabelWidth), kSurveyControlsHeight);
    m_label->setGeometry(width() - kLabelWidth, h - kSurveyControlsHeight, kLabelWidth, kSurveyControlsHeight);
}

// ---- The pane ----

class SurveyBarClient : public QWidget {
public:
    explicit SurveyBarClient(CSurveyBar* bar) : QWidget(bar), m_bar(bar) {}
    // Wide enough for the strip's controls when the pane first docks.
    QSize sizeHint() const override { return QSize(240, 200); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, SurveyPaneColour(GetSchemeColor(kSchemeSurveyTop)));
        gradient.setColorAt(1, SurveyPaneColour(GetSchemeColor(kSchemeSurveyBottom)));
        painter.fillRect(rect(), gradient);
    }
    // A resize may come while EnsureContents is still creating the parts; Layout returns until all
    // of them exist.
    void resizeEvent(QResizeEvent*) override { m_bar->Layout(); }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        // Passed on as a window message, so the help topic is opened in one place, WindowProc.
        if (event->key() == Qt::Key_F1)
            m_bar->WindowProc(WM_KEYUP, VK_F1, 0);
    }

private:
    CSurveyBar* m_bar;
};

CSurveyBar::CSurveyBar(const QString& title, QWidget* parent) : COrquilDockingControlBar(title, parent)
{
    m_follow.setInterval(kFollowPeriod);
    connect(&m_follow, &QTimer::timeout, this, [this] { FollowView(); });
}

CSurveyBar::~CSurveyBar() = default;

// May be called before the contents exist: the setter is kept and EnsureContents gives it to the
// strip later. The picture changes only with the next Update.
void CSurveyBar::SetView(ImageView* view, std::function<void(double)> zoomSetter)
{
    m_view = view;
    m_zoomSetter = std::move(zoomSetter);
    if (m_controls)
        m_controls->zoomSetter = m_zoomSetter;
}

// Reached from the first show and from every Update; m_client marks the work as done.
void CSurveyBar::EnsureContents()
{
    if (m_client)
        return;
    m_client = new SurveyBarClient(this);
    setWidget(m_client);
    m_survey = CreateSurveyWindow(nullptr, m_client, true);
    m_survey->show();
    m_controls = new CSurveyWindowControls(m_client);
    m_controls->zoomSetter = m_zoomSetter;
    m_controls->show();
    // An event filter sees only the events of the object it is installed on, so each part needs
    // it, down to the slider and the label.
    for (QWidget* part : {m_client, static_cast<QWidget*>(m_survey), static_cast<QWidget*>(m_controls),
                          static_cast<QWidget*>(m_controls->Slider()), static_cast<QWidget*>(m_controls->Label())})
        part->installEventFilter(this);
    Layout();
}

bool CSurveyBar::eventFilter(QObject* watched, QEvent* event)
{
    // Once the button comes up the keys are the viewer's again (next picture, zoom keys).
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // If the parent is not a main window the focus stays where it is. The release itself still
        // goes on to the base class.
        if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
            frame->setFocus(Qt::MouseFocusReason);
    }
    return COrquilDockingControlBar::eventFilter(watched, event);
}

void CSurveyBar::Layout()
{
    if (!m_client || !m_survey || !m_controls)
        return;
    const int cx = m_client->width();
    const int cy = std::max(0, m_client->height() - kSurveyControlsHeight);
    // The picture keeps its shape, centred in the space above the strip.
    QSize size(cx, cy);
    const SIZE image = m_survey->GetImageSize();
    // Without a known image size, or without any height left, the survey takes the whole space;
    // the test also keeps cy from being a zero divisor.
    if (image.cx > 0 && image.cy > 0 && cy > 0) {
        const double f = static_cast<double>(image.cx) / image.cy;
        // In a 240 x 200 space a 4000 x 2000 image (f = 2) keeps the width and gets height 120, at
        // top 40; a 1000 x 2000 image (f = 0.5) keeps the height and gets width 100, at left 70.
        if (static_cast<double>(cx) / cy > f)
            size.setWidth(static_cast<int>(cy * f));
        else
            size.setHeight(static_cast<int>(cx / f));
    }
    m_survey->setGeometry((cx - size.width()) / 2, (cy - size.height()) / 2, size.width(), size.height());
    m_controls->setGeometry(0, cy, cx, kSurveyControlsHeight);
}

void CSurveyBar::Update()
{
    if (!isVisible() || !m_view)
        return;
    EnsureContents();
    Image* image = m_view->GetImage();
    CDIBPtr page = image ? image->GetPageDIB(-1) : CDIBPtr();
    const HWND survey = m_survey->GetSafeHwnd();
    SendMessage(survey, WM_SURVEY_RESERVED_BELOW, 0, kSurveyControlsHeight);
    // What IsValid returns is kept in m_lastPicture as the picture's identity, so repeated updates
    // of the same picture do not hand it over again.
    const bool newPicture = page.IsValid() && page.IsValid() != m_lastPicture;
    if (newPicture || !page.IsValid()) {
        m_lastPicture = page.IsValid();
        if (page.IsValid()) {
            const SIZE size{page->GetWidth(), page->GetHeight()};
            // The size goes out before Layout, which asks the survey for its image size.
            // SendMessage returns only after the message is handled, so a pointer to a local is
            // good for the call.
            SendMessage(survey, WM_SURVEY_IMAGE_SIZE, 0, reinterpret_cast<LPARAM>(&size));
            Layout();
        }
        // Without a page the source is cleared; m_lastPicture is then null too, so the next valid
        // page counts as new.
        SendMessage(survey, WM_SURVEY_SOURCE, 0, page.IsValid() ? reinterpret_cast<LPARAM>(&page) : 0);
    }
    SendMessage(survey, WM_SURVEY_VIEW, 0, reinterpret_cast<LPARAM>(m_view->GetSafeHwnd()));
    SendMessage(survey, WM_SURVEY_COLOURS, GetSchemeColor(kSchemeSurveyTop), GetSchemeColor(kSchemeSurveyBottom));
    // No zoom of the view equals -1, so FollowView sends everything even if nothing has moved.
    m_lastZoom = -1;
    FollowView();
    m_controls->SetZoomPercent(static_cast<int>(m_view->GetZoom() * 100 + 0.5));
    if (!m_follow.isActive())
        m_follow.start();
}

void CSurveyBar::FollowView()
{
    if (!m_view || !m_survey)
        return;
    // The timer stops itself once the pane is hidden; the next Update that finds it visible starts
    // it again.
    if (!isVisible()) {
        m_follow.stop();
        return;
    }
    const double zoom = m_view->GetZoom();
    const POINT scroll = m_view->GetScrollPosition();
    const POINT max = m_view->GetMaxScroll();
    // Exact comparison is enough, as the values are only checked for being the same as at the last
    // sending. One difference sends all three.
    if (zoom == m_lastZoom && scroll.x == m_lastScroll.x && scroll.y == m_lastScroll.y && max.x == m_lastMax.x &&
        max.y == m_lastMax.y)
        return;
    const HWND survey = m_survey->GetSafeHwnd();
    SendMessage(survey, WM_SURVEY_SCROLL, 0, reinterpret_cast<LPARAM>(&scroll));
    SendMessage(survey, WM_SURVEY_MAX_SCROLL, 0, reinterpret_cast<LPARAM>(&max));
    SendMessage(survey, WM_SURVEY_ZOOM, 0, reinterpret_cast<LPARAM>(&zoom));
    // The 0.5 rounds to the nearest percent: 2.3 * 100 falls just below 230 in a double, and
    // cutting it off would put the slider at 22 instead of 23.
    if (zoom != m_lastZoom && m_controls)
        m_controls->SetZoomPercent(static_cast<int>(zoom * 100 + 0.5));
    m_lastZoom = zoom;
    m_lastScroll = scroll;
    m_lastMax = max;
    m_survey->update();
}

LRESULT CSurveyBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW: {
        // The base class handles the message before Update, which does nothing unless the pane is
        // visible.
        const LRESULT result = COrquilDockingControlBar::WindowProc(message, wParam, lParam);
        if (wParam)
            Update();
        else
            m_follow.stop();
        return result;
    }
    case WM_KEYUP:
        if (wParam == VK_F1)
            orquil::dialogs::ShowHelpTopic(nullptr, u"11530");
        return 0;
    default: return COrquilDockingControlBar::WindowProc(message, wParam, lParam);
    }
}
