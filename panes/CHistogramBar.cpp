/*
 * Builds the pane's client, display and strip on demand, stacks them, and runs the pane's
 * behaviour through one WindowProc. An event filter turns wheel turns and key releases from the Qt
 * widgets into window messages for it; the wheel goes on to the owner and F1 opens help. A click
 * in the strip redraws the display and writes the option, and showing the pane reads the same
 * options back. The options have to be attached before the contents are built, because the strip
 * takes the pointer when it is initialised.
 */
#include "panes/CHistogramBar.h"

#include "options/ViewerOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/sliders/HistogramDisplay.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <string>

namespace {

constexpr int kSchemeHistogramTop = 195;
constexpr int kSchemeHistogramBottom = 196;
constexpr int kSchemeHistogramText = 197;
constexpr int kSchemeStripBackground = 198;
constexpr int kSchemeStripText = 199;
constexpr UINT kFirstBoxCaption = 12072;
constexpr int kBoxWidth = 40;

// Holds the replacement opener; while it is empty, OpenHelpContext goes to the help pages instead.
CHistogramBar::HelpOpener& HelpOpenerSlot()
{
    static CHistogramBar::HelpOpener opener;
    return opener;
}

void OpenHelpContext(int context)
{
    if (const auto& opener = HelpOpenerSlot()) {
        opener(context);
        return;
    }
    const std::string topic = std::to_string(context);
    // The topic is the number in decimal digits, which are ASCII, so widening them one by one
    // gives valid UTF-16: 11510 becomes u"11510".
    orquil::dialogs::ShowHelpTopic(nullptr, std::u16string(topic.begin(), topic.end()));
}

QColor HistogramColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Returns the address of the option so that one lookup serves both reading and writing. Ids
// outside the four boxes give null, which OnChannelClicked tests; Initialize passes only 1000 to
// 1003 and dereferences directly.
DWORD* ChannelOption(CViewerOptions& options, int id)
{
    switch (id) {
    case CHistogramSettingsWnd::kRedBox: return &options.HistRed;
    case CHistogramSettingsWnd::kGreenBox: return &options.HistGreen;
    case CHistogramSettingsWnd::kBlueBox: return &options.HistBlue;
    case CHistogramSettingsWnd::kGreyBox: return &options.HistGrey;
    default: return nullptr;
    }
}

} // namespace

int HistogramRampCode(bool red, bool green, bool blue, bool grey)
{
    // The bools add up as integers: red and green make 2 and no box makes 0, so both give 3, as
    // does red with grey. Blue alone passes the test and gives 1.
    if (grey || red + green + blue != 1)
        return 3;
    return red ? 0 : blue ? 1 : 2;
}

int HistogramStripIndent(int width)
{
    // 160 is four boxes of 40. A strip 240 wide is held to 16, one of 170 starts at 10, and 160 or
    // less starts at 0.
    return std::clamp(width - 160, 0, 16);
}

// ---- The strip ----

bool CHistogramSettingsWnd::Initialize(HistogramDisplay* display, CViewerOptions* options)
{
    m_display = display;
    m_options = options;
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (int i = 0; i < 4; ++i) {
        QCheckBox*& box = m_boxes[static_cast<std::size_t>(i)];
        // Existing boxes are kept, so a repeated call only renews the pointers, colours, check
        // marks and positions.
        if (box)
            continue;
        box = new QCheckBox(QString::fromStdU16String(orquil::lang::LoadString(kFirstBoxCaption + i)), this);
        const int id = kRedBox + i;
        box->setProperty("controlId", id);
        box->setFont(font);
        box->show();
        // Uses clicked rather than toggled, because setChecked below does not emit clicked and so
        // filling the boxes cannot write back to the options.
        connect(box, &QCheckBox::clicked, this, [this, id] { OnChannelClicked(id); });
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Window, HistogramColour(GetSchemeColor(kSchemeStripBackground)));
    colours.setColor(QPalette::WindowText, HistogramColour(GetSchemeColor(kSchemeStripText)));
    for (QCheckBox* box : m_boxes)
        box->setPalette(colours);
    if (m_options)
        for (int i = 0; i < 4; ++i)
            m_boxes[static_cast<std::size_t>(i)]->setChecked(*ChannelOption(*m_options, kRedBox + i) != 0);
    OnSize(width(), height());
    return true;
}

void CHistogramSettingsWnd::OnChannelClicked(int id)
{
    // The display takes all four channels at once, so every box is read, but only the option of
    // the clicked box is written.
    bool checked[4];
    for (int i = 0; i < 4; ++i)
        checked[i] = m_boxes[static_cast<std::size_t>(i)] && m_boxes[static_cast<std::size_t>(i)]->isChecked();
    const int code = HistogramRampCode(checked[0], checked[1], checked[2], checked[3]);
    if (m_display)
        m_display->SetDisplay(code, checked[0], checked[1], checked[2], checked[3], nullptr, 1);
    if (m_options)
        if (DWORD* value = ChannelOption(*m_options, id))
            *value = checked[id - kRedBox] ? 1 : 0;
}

void CHistogramSettingsWnd::OnSize(int cx, int)
{
    // For a width of 240 the boxes start at 16, 56, 96 and 136. The null checks let this run
    // before Initialize has made them.
    int x = HistogramStripIndent(cx);
    for (int i = 0; i < 3; ++i) {
        if (QCheckBox* box = m_boxes[static_cast<std::size_t>(i)]) {
            box->setGeometry(x, 0, kBoxWidth, kHistogramStripHeight);
            x += kBoxWidth;
        }
    }
    if (QCheckBox* grey = m_boxes[3])
        grey->setGeometry(x, 0, cx, kHistogramStripHeight);
}

void CHistogramSettingsWnd::OnPaint(CDC* dc)
{
    const RECT client = GetClientRect();
    FillSolidRect(dc, client, GetSchemeColor(kSchemeStripBackground));
}

// ---- The pane's client: background, layout, and the wheel and keys that the pane handles ----

class HistogramBarClient : public QWidget {
public:
    explicit HistogramBarClient(CHistogramBar* bar) : QWidget(bar), m_bar(bar) {}
    // Wide enough for the strip's controls when the pane first docks.
    QSize sizeHint() const override { return QSize(240, 200); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, HistogramColour(GetSchemeColor(kSchemeHistogramTop)));
        gradient.setColorAt(1, HistogramColour(GetSchemeColor(kSchemeHistogramBottom)));
        painter.fillRect(rect(), gradient);
    }
    void resizeEvent(QResizeEvent*) override { m_bar->Layout(); }

private:
    CHistogramBar* m_bar;
};

namespace {

// Wheel turns and released keys anywhere in the pane reach the pane's own message handling.
class HistogramBarInput : public QObject {
public:
    // The pane is the parent, so it deletes the filter and EnsureContents can find it among its
    // children.
    explicit HistogramBarInput(CHistogramBar* bar) : QObject(bar), m_bar(bar) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint at = wheel->globalPosition().toPoint();
            // The signed delta sits in the high word, so -120 is stored there as 0xFF88; the low
            // word, for keys held down, stays 0. The position is in screen coordinates, as
            // WM_MOUSEWHEEL expects.
            const WPARAM wParam = MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(wheel->angleDelta().y())));
            m_bar->WindowProc(WM_MOUSEWHEEL, wParam, MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y())));
            // Consuming the wheel event keeps it from propagating to the client, whose filter
            // would forward the same turn again.
            return true;
        }
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            m_bar->WindowProc(WM_KEYUP, key->key() == Qt::Key_F1 ? VK_F1 : 0, 0);
        }
        return false;
    }

private:
    CHistogramBar* m_bar;
};

} // namespace

// ---- The pane ----

CHistogramBar::CHistogramBar(int createAtOnce, const QString& title, QWidget* parent)
    : COrquilDockingControlBar(title, parent), m_createAtOnce(createAtOnce)
{
}

CHistogramBar::~CHistogramBar() = default;

void CHistogramBar::SetHelpOpenerForTest(HelpOpener opener)
{
    HelpOpenerSlot() = std::move(opener);
}

// SetDIB may have built the contents already without setting the flag; the first call here then
// just runs EnsureContents once more, which adds nothing twice.
void CHistogramBar::CreateContents()
{
    if (m_contentsCreated)
        return;
    EnsureContents();
    m_contentsCreated = true;
}

// The order matters: the client is the parent of the other two, and the strip needs the display
// for Initialize. The parts start with empty or narrow rectangles and get their real places from
// Layout at the end.
void CHistogramBar::EnsureContents()
{
    if (!m_client) {
        m_client = new HistogramBarClient(this);
        m_client->installEventFilter(new HistogramBarInput(this));
        setWidget(m_client);
    }
    if (!m_display) {
        m_display = new HistogramDisplay(m_client);
        m_display->Create({}, RECT{0, 0, 0, 0}, m_client, kHistogramDisplayId);
        m_display->EnableSelection(0);
        m_display->SetMargins(5, 5, 5, 2);
        m_display->show();
    }
    ApplyColours();
    if (!m_strip) {
        m_strip = new CHistogramSettingsWnd;
        m_strip->Create({}, RECT{0, 0, 0, kHistogramStripHeight}, m_client, kHistogramStripId);
        m_strip->setFixedHeight(kHistogramStripHeight);
        m_strip->Initialize(m_display, m_options);
        m_strip->show();
    }
    // No member holds the filter, so it is looked up here. Installing the same filter again does
    // not make it run twice, since Qt keeps one entry per filter object.
    for (QObject* filter : children())
        if (auto* input = dynamic_cast<HistogramBarInput*>(filter)) {
            m_display->installEventFilter(input);
            m_strip->installEventFilter(input);
        }
    Layout();
}

void CHistogramBar::ApplyColours()
{
    if (!m_display)
        return;
    m_display->SetBackgroundColors(GetSchemeColor(kSchemeHistogramTop), GetSchemeColor(kSchemeHistogramBottom));
    m_display->SetTextColor(GetSchemeColor(kSchemeHistogramText));
}

void CHistogramBar::SetDIB(const CDIBPtr& dib)
{
    // Lets an image arrive before the pane was first shown.
    EnsureContents();
    m_display->SetImage(dib);
}

void CHistogramBar::Layout()
{
    // The client's resize event can come before the display and the strip exist.
    if (!m_display || !m_strip || !m_client)
        return;
    const int cx = m_client->width();
    const int cy = m_client->height();
    const int h = m_strip->height();
    // With a client 200 high and a strip of 17, the display gets 183 and the strip starts at 183.
    // With only 10 the display has no height and the strip starts at -7, so its lower part stays
    // visible.
    m_display->setGeometry(0, 0, cx, std::max(0, cy - h));
    m_strip->setGeometry(0, cy - h, cx, h);
}

HWND CHistogramBar::OwnerHandle() const
{
    // The viewer's frame is a main window with a handle of its own rather than a CWnd, which the
    // parent walk would pass over.
    if (auto* window = dynamic_cast<CWindowBase*>(m_owner.data()); window && window->GetSafeHwnd())
        return window->GetSafeHwnd();
    return orquil::widgets::HandleFromWidget(m_owner);
}

void CHistogramBar::OnShow(bool shown)
{
    if (!m_display)
        return;
    m_display->setVisible(shown);
    if (m_owner)
        SendMessage(OwnerHandle(), WM_HISTOGRAM_BAR_SHOWN, shown ? 1 : 0, 0);
    // Without options all four channels are drawn.
    if (shown) {
        // The ramp is neutral on show whatever the boxes say; the next click recomputes it.
        if (m_options)
            m_display->SetDisplay(3, m_options->HistRed, m_options->HistGreen, m_options->HistBlue, m_options->HistGrey,
                                  nullptr, 1);
        else
            m_display->SetDisplay(3, 1, 1, 1, 1, nullptr, 1);
    }
    Layout();
}

LRESULT CHistogramBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = COrquilDockingControlBar::WindowProc(message, wParam, lParam);
        // A result of -1 means that the window was not created, so no contents are built for it.
        if (result == -1)
            return -1;
        if (m_createAtOnce)
            CreateContents();
        return result;
    }
    case WM_SHOWWINDOW: {
        const LRESULT result = COrquilDockingControlBar::WindowProc(message, wParam, lParam);
        OnShow(wParam != 0);
        return result;
    }
    case WM_MOUSEWHEEL:
        // The owner's answer is returned as the pane's own. The QPointer turns null when the owner
        // is destroyed, so the turn is then dropped.
        if (m_owner)
            return SendMessage(OwnerHandle(), message, wParam, lParam);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_F1)
            OpenHelpContext(kHistogramHelpContext);
        return 0;
    case WM_SYSCOLORCHANGE:
        ApplyColours();
        // The client reads the scheme on each paint and needs only a repaint, while the display
        // and the strip hold colours that must be set again. Initialize also sets the check marks
        // from the options once more.
        if (m_client)
            m_client->update();
        if (m_strip)
            m_strip->Initialize(m_display, m_options);
        return COrquilDockingControlBar::WindowProc(message, wParam, lParam);
    default: return COrquilDockingControlBar::WindowProc(message, wParam, lParam);
    }
}
