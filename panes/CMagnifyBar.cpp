/*
 * Shows a magnified part of the image view in a docking pane, above a strip that sets power,
 * smoothing and fixed power. The pane builds its contents once, then drives the magnifier through
 * window messages: Update sends the picture and zoom, FollowCursor adds the page point under the
 * mouse, and Layout sends size and colours. An event filter on the view calls FollowCursor for
 * mouse moves and zoom changes. The strip applies each choice to the magnifier and writes it
 * through the pointers in MagnifyStoredSettings, where a null pointer means the value is not kept.
 */
#include "panes/CMagnifyBar.h"

#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/HelpPages.h"
#include "imageview/ImageView.h"
#include "imageview/MagnifyWindow.h"

#include <QCheckBox>
#include <QCursor>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSchemePaneBackground = 198;
constexpr int kSchemePaneText = 199;
constexpr int kSchemeMagnifierTop = 195;
constexpr int kSchemeMagnifierBottom = 196;
constexpr int kSchemeMagnifierFrame = 197;
constexpr UINT kSmoothingText = 716;
constexpr UINT kPowerFormat = 717;
constexpr UINT kCaptionText = 773;
constexpr UINT kFixedText = 817;
// Slider positions, in tenths of the power. The same bounds stop ZoomIn and ZoomOut and limit a
// stored value before it is shown.
constexpr int kMinPower = 10;
constexpr int kMaxPower = 200;

QString MagnifyText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

QColor MagnifyPaneColour(COLORREF colour)
{
    // A COLORREF keeps red in its lowest byte: 0x0080FF gives red 255, green 128, blue 0.
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

template <class T> T* WithControlId(T* control, int id)
{
    // Hands the control back, so the call fits inside a member initialiser.
    control->setProperty("controlId", id);
    return control;
}

} // namespace

// ---- The settings strip ----

CMagnifySettingsWnd::CMagnifySettingsWnd(QWidget* parent)
    : QWidget(parent), m_slider(WithControlId(new QSlider(Qt::Horizontal, this), kPowerSlider)),
      m_smoothing(WithControlId(new QCheckBox(MagnifyText(kSmoothingText), this), kSmoothingBox)),
      m_fixed(WithControlId(new QCheckBox(MagnifyText(kFixedText), this), kFixedBox)),
      m_power(WithControlId(new QLabel(this), kPowerLabel)),
      m_caption(WithControlId(new QLabel(MagnifyText(kCaptionText), this), kCaptionLabel))
{
    setProperty("controlId", 1236);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (QWidget* control : std::initializer_list<QWidget*>{m_slider, m_smoothing, m_fixed, m_power, m_caption})
        control->setFont(font);
    // Set before valueChanged is connected, so the jump from 0 to 10 does not call OnSliderMoved.
    m_slider->setRange(kMinPower, kMaxPower);
    connect(m_slider, &QSlider::valueChanged, this, &CMagnifySettingsWnd::OnSliderMoved);
    // clicked comes from the user and not from setChecked, so filling the boxes in Initialize
    // writes nothing back.
    connect(m_smoothing, &QCheckBox::clicked, this, &CMagnifySettingsWnd::OnSmoothing);
    connect(m_fixed, &QCheckBox::clicked, this, &CMagnifySettingsWnd::OnFixed);
}

void CMagnifySettingsWnd::Initialize(MagnifyWindow* magnifier, CViewerOptions* options)
{
    // Points straight at the option fields, so later choices land there directly; the options must
    // therefore outlive the strip's use of them.
    MagnifyStoredSettings stored;
    if (options) {
        stored.power = &options->MagnifyingGlassPower;
        stored.smoothing = &options->MagnifyingGlassSmoothing;
        stored.fixed = &options->MagnifyingGlassFixed;
    }
    Initialize(magnifier, stored);
    if (!options) {
        // Without options the fixed power is the default.
        m_fixed->setChecked(true);
        // Needed because the other overload sends no such message when there is no stored fixed
        // value; 0 matches the ticked box.
        if (m_magnifier)
            SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_RELATIVE, 0, 0);
    }
}

void CMagnifySettingsWnd::Initialize(MagnifyWindow* magnifier, const MagnifyStoredSettings& stored)
{
    m_magnifier = magnifier;
    m_stored = stored;
    const DWORD power = stored.power ? *stored.power : 4;
    // With signals on, showing the value would call OnSliderMoved and overwrite a stored 4 with 10
    // before the user chose anything. A stored 500 is cut to 200 while still unsigned, so a huge
    // value cannot turn negative in the cast.
    m_slider->blockSignals(true);
    // The slider keeps the value in its range: the stored default 4 shows as 10.
    m_slider->setValue(static_cast<int>(std::min<DWORD>(power, kMaxPower)));
    m_slider->blockSignals(false);
    // The blocked signal applied nothing, so the power is sent by hand, from the slider's limited
    // value and not the stored one.
    ApplyPower(m_slider->value() / 10.0);
    // Without a stored value smoothing starts ticked, unlike the fixed box.
    m_smoothing->setChecked(!stored.smoothing || *stored.smoothing != 0);
    if (m_magnifier) {
        SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_SMOOTHING, 0, m_smoothing->isChecked() ? 1 : 0);
        m_magnifier->update();
    }
    // The message carries the opposite of the box: ticked sends 0, unticked sends 1.
    m_fixed->setChecked(stored.fixed && *stored.fixed != 0);
    if (m_magnifier && stored.fixed)
        SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_RELATIVE, 0, m_fixed->isChecked() ? 0 : 1);
}

void CMagnifySettingsWnd::ApplyPower(double power)
{
    if (m_magnifier) {
        // The message carries the address of the parameter, which is valid only until this method
        // returns.
        SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_POWER, 0, reinterpret_cast<LPARAM>(&power));
        m_magnifier->update();
    }
    QString format = MagnifyText(kPowerFormat);
    if (format.isEmpty())
        format = QStringLiteral("%.1fx");
    // Longer text is cut at 63 bytes. With the fallback format a power of 2.5 reads "2.5x".
    char text[64];
    std::snprintf(text, sizeof text, format.toUtf8().constData(), power);
    m_power->setText(QString::fromUtf8(text));
}

void CMagnifySettingsWnd::OnSliderMoved(int position)
{
    // Position 25 becomes 2.5 for the magnifier, while the stored value stays in tenths, 25.
    ApplyPower(position / 10.0);
    if (m_stored.power)
        *m_stored.power = static_cast<DWORD>(position);
}

void CMagnifySettingsWnd::OnSmoothing()
{
    if (m_magnifier) {
        SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_SMOOTHING, 0, m_smoothing->isChecked() ? 1 : 0);
        m_magnifier->update();
    }
    if (m_stored.smoothing)
        *m_stored.smoothing = m_smoothing->isChecked() ? 1 : 0;
}

void CMagnifySettingsWnd::OnFixed()
{
    if (m_magnifier)
        SendMessage(m_magnifier->GetSafeHwnd(), WM_MAGNIFY_RELATIVE, 0, m_fixed->isChecked() ? 0 : 1);
    if (m_stored.fixed)
        *m_stored.fixed = m_fixed->isChecked() ? 1 : 0;
    // Sends the smoothing choice again and, with it, asks for the repaint that the message above
    // leaves out.
    OnSmoothing();
}

void CMagnifySettingsWnd::ZoomIn()
{
    // setValue emits valueChanged, so OnSliderMoved applies and stores the step just as it does
    // for a drag.
    if (m_slider->value() < kMaxPower)
        m_slider->setValue(m_slider->value() + 1);
}

void CMagnifySettingsWnd::ZoomOut()
{
    if (m_slider->value() > kMinPower)
        m_slider->setValue(m_slider->value() - 1);
}

void CMagnifySettingsWnd::resizeEvent(QResizeEvent*)
{
    // The right 125 pixels hold the power label (50) and the boxes (75); the slider gets the rest,
    // 115 at a width of 240. The max calls keep a narrow strip from producing negative widths.
    const int w = width();
    const int h = height();
    m_slider->setGeometry(0, h - 30, std::max(0, w - 125), 30);
    m_power->setGeometry(w - 125, h - 30, 50, 30);
    m_smoothing->setGeometry(w - 75, h - 26, 75, 30);
    m_fixed->setGeometry(w - 75, 0, 75, 30);
    m_caption->setGeometry(7, 0, std::max(0, w - 7), 20);
}

void CMagnifySettingsWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), MagnifyPaneColour(GetSchemeColor(kSchemePaneBackground)));
}

void CMagnifySettingsWnd::showEvent(QShowEvent* event)
{
    // Repeated at each show, so a scheme changed while the strip was hidden is picked up.
    ApplyColours();
    QWidget::showEvent(event);
}

void CMagnifySettingsWnd::ApplyColours()
{
    const QColor text = MagnifyPaneColour(GetSchemeColor(kSchemePaneText));
    for (QWidget* control : std::initializer_list<QWidget*>{m_smoothing, m_fixed, m_power, m_caption}) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::ButtonText, text);
        control->setPalette(palette);
    }
}

// ---- The pane ----

class MagnifyBarClient : public QWidget {
public:
    explicit MagnifyBarClient(CMagnifyBar* bar) : QWidget(bar), m_bar(bar) {}
    // Wide enough for the strip's controls when the pane first docks.
    QSize sizeHint() const override { return QSize(240, 280); }

protected:
    // A resize can arrive while EnsureContents is still building; Layout then returns at once.
    void resizeEvent(QResizeEvent*) override { m_bar->Layout(); }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        // Forwarded as a window message, so F1 has one handler: the WM_KEYUP case of the bar.
        if (event->key() == Qt::Key_F1)
            m_bar->WindowProc(WM_KEYUP, VK_F1, 0);
    }

private:
    CMagnifyBar* m_bar;
};

CMagnifyBar::CMagnifyBar(const QString& title, QWidget* parent) : COrquilDockingControlBar(title, parent) {}

CMagnifyBar::~CMagnifyBar() = default;

void CMagnifyBar::SetView(ImageView* view)
{
    // The old view has to lose the filter first, or its events would go on passing through this
    // pane.
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    m_watchedView = view;
    if (m_view) {
        // Without tracking, Qt sends mouse moves only while a button is held down.
        m_view->setMouseTracking(true);
        m_view->installEventFilter(this);
    }
}

void CMagnifyBar::EnsureContents()
{
    // m_client marks the contents as built, so the first show and later WM_SHOWWINDOW messages can
    // all call this.
    if (m_client)
        return;
    m_client = new MagnifyBarClient(this);
    setWidget(m_client);
    m_magnifier = CreateMagnifyWindow(nullptr, m_client);
    // The view's picture at each paint: the frame frees pictures the view no longer shows.
    m_magnifier->SetImageSource([this] { return m_view ? m_view->GetImage() : nullptr; });
    // Docked in the pane: rectangular, smoothed, a 300-pixel square to start with.
    const HWND magnifier = m_magnifier->GetSafeHwnd();
    SendMessage(magnifier, WM_MAGNIFY_DOCKED, 0, 1);
    const SIZE size{kMagnifierPaneSize, kMagnifierPaneSize};
    SendMessage(magnifier, WM_MAGNIFY_SIZE, 0, reinterpret_cast<LPARAM>(&size));
    SendMessage(magnifier, WM_MAGNIFY_ROUND, 0, 0);
    // A start value: the strip's Initialize runs later and replaces it with the stored choice.
    SendMessage(magnifier, WM_MAGNIFY_SMOOTHING, 0, 1);
    m_magnifier->show();
    m_settings = new CMagnifySettingsWnd(m_client);
    m_settings->Initialize(m_magnifier, m_options);
    m_settings->show();
    Update();
    Layout();
}

void CMagnifyBar::Layout()
{
    if (!m_client || !m_magnifier || !m_settings)
        return;
    const int cx = m_client->width();
    // The strip keeps its 50 pixels at the bottom: a client height of 280 leaves 230 for the
    // magnifier, and one below 50 leaves 0.
    const int cy = std::max(0, m_client->height() - kMagnifySettingsHeight);
    const HWND magnifier = m_magnifier->GetSafeHwnd();
    const SIZE size{cx, cy};
    SendMessage(magnifier, WM_MAGNIFY_SIZE, 0, reinterpret_cast<LPARAM>(&size));
    SendMessage(magnifier, WM_MAGNIFY_ROUND, 0, 0);
    SendMessage(magnifier, WM_MAGNIFY_COLOURS, GetSchemeColor(kSchemeMagnifierTop),
                GetSchemeColor(kSchemeMagnifierBottom));
    SendMessage(magnifier, WM_MAGNIFY_FRAME_COLOUR, GetSchemeColor(kSchemeMagnifierFrame), 0);
    m_magnifier->setGeometry(0, 0, cx, cy);
    m_settings->setGeometry(0, cy, cx, kMagnifySettingsHeight);
}

void CMagnifyBar::Update()
{
    // m_sentZoom is left alone here, so the view's next paint after a zoom still moves the centre
    // through FollowCursor.
    if (!m_magnifier || !m_view)
        return;
    const HWND magnifier = m_magnifier->GetSafeHwnd();
    SendMessage(magnifier, WM_MAGNIFY_IMAGE, 0, reinterpret_cast<LPARAM>(m_view->GetImage()));
    const double zoom = m_view->GetZoom();
    SendMessage(magnifier, WM_MAGNIFY_VIEW_ZOOM, 0, reinterpret_cast<LPARAM>(&zoom));
    m_magnifier->update();
}

void CMagnifyBar::ZoomIn()
{
    if (m_settings)
        m_settings->ZoomIn();
}

void CMagnifyBar::ZoomOut()
{
    if (m_settings)
        m_settings->ZoomOut();
}

void CMagnifyBar::FollowCursor(QPoint point)
{
    if (!m_magnifier || !m_view || !isVisible())
        return;
    const double zoom = m_view->GetZoom();
    // The divisions below need a positive zoom.
    if (zoom <= 0)
        return;
    const POINT scroll = m_view->GetScrollPosition();
    // From window to page pixels; the scroll position counts zoomed pixels too. At zoom 2 and a
    // scroll of 100, x = 200 gives 200 / 2 + 100 / 2 = 150.
    const POINT centre{static_cast<LONG>(point.x() / zoom + scroll.x / zoom),
                       static_cast<LONG>(point.y() / zoom + scroll.y / zoom)};
    const HWND magnifier = m_magnifier->GetSafeHwnd();
    // Recorded after the early returns: while the pane is hidden the old value stays, so a view
    // paint after it reappears still sends the new zoom.
    m_sentZoom = zoom;
    SendMessage(magnifier, WM_MAGNIFY_IMAGE, 0, reinterpret_cast<LPARAM>(m_view->GetImage()));
    SendMessage(magnifier, WM_MAGNIFY_VIEW_ZOOM, 0, reinterpret_cast<LPARAM>(&zoom));
    SendMessage(magnifier, WM_MAGNIFY_CENTRE, 0, reinterpret_cast<LPARAM>(&centre));
}

bool CMagnifyBar::eventFilter(QObject* watched, QEvent* event)
{
    // The view as a plain object: while it is being destroyed it is no longer an image view.
    if (event->type() == QEvent::MouseMove && watched == static_cast<QObject*>(m_watchedView))
        FollowCursor(static_cast<QMouseEvent*>(event)->position().toPoint());
    // A zoom without a mouse move (keys, toolbar) repaints the view: the magnifier follows the
    // new zoom and the page point now under the cursor.
    else if (event->type() == QEvent::Paint && watched == static_cast<QObject*>(m_watchedView) && m_view &&
             m_magnifier && m_view->GetZoom() != m_sentZoom) {
        // FollowCursor records the zoom it sends, which keeps later paints at the same zoom from
        // coming here. A paint event has no mouse position, so the cursor is looked up.
        FollowCursor(m_view->mapFromGlobal(QCursor::pos()));
        m_magnifier->update();
    }
    return COrquilDockingControlBar::eventFilter(watched, event);
}

LRESULT CMagnifyBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW: {
        // The base class handles the message first. The contents are then built before Update and
        // Layout, which do nothing without them.
        const LRESULT result = COrquilDockingControlBar::WindowProc(message, wParam, lParam);
        if (wParam) {
            EnsureContents();
            Update();
            Layout();
        }
        return result;
    }
    case WM_KEYUP:
        // Key releases end here, F1 or not, without going on to the base class.
        if (wParam == VK_F1)
            orquil::dialogs::ShowHelpTopic(nullptr, u"11520");
        return 0;
    default: return COrquilDockingControlBar::WindowProc(message, wParam, lParam);
    }
}
