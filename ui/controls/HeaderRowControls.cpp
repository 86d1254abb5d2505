/*
 * Draws the rating, label and tagging pickers and reports the user's picks to the nearest parent
 * window that has a handle. In the strips, mouse moves set a hot value, a press inside turns it
 * into the chosen value, and SendChange then sends the registered message synchronously. A wParam
 * of 0 means a value was chosen, 1 that the pick was abandoned. The tagging window switches its
 * own state first and then sends its message, so the parent reads the new state.
 */
#include "ui/controls/HeaderRowControls.h"

#include "ui/ColorSchemes.h"
#include "ui/controls/ControlPainting.h"

#include "platform/window/WindowFunctions.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kStripControlId = 100;
constexpr int kSchemeBorderEntry = 86;
constexpr int kSchemeBackgroundEntry = 116;

QColor ColorOf(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

/// The nearest window at or above the widget that has a handle: frames are windows without being CWnds.
HWND ParentWindowOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* window = dynamic_cast<const CWindowBase*>(w); window && window->GetSafeHwnd())
            return window->GetSafeHwnd();
    return nullptr;
}

// One source serves all label strips; as a function-local static it is constructed at first use,
// whatever the order of static initialisation.
std::function<std::u16string(int)>& LabelNameSource()
{
    static std::function<std::u16string(int)> source;
    return source;
}

} // namespace

UINT GetTaggingChangedMessage()
{
    // Registering the same string again yields the same number, so the static only saves repeated
    // calls.
    static const UINT message = RegisterWindowMessageW(u"TAGGING_CHANGED");
    return message;
}

UINT GetRatingChangedMessage()
{
    static const UINT message = RegisterWindowMessageW(u"RATING_CHANGED");
    return message;
}

UINT GetLabelChangedMessage()
{
    static const UINT message = RegisterWindowMessageW(u"LABEL_CHANGED");
    return message;
}

void RegisterHeaderRowMessages()
{
    GetRatingChangedMessage();
    GetLabelChangedMessage();
    GetTaggingChangedMessage();
}

// ---- The strips ----

int CValueStrip::CellValueOfX(int x)
{
    // Integer division truncates toward zero, so without this test x -20 would give cell 0, which
    // means "none", instead of 1.
    if (x < 0)
        return 1;
    if (x >= kWidth - 1)
        return 0;
    // x 15 gives 1, x 16 gives 2, x 79 gives 5 and x 80 gives 6, the "none" cell, returned as 0.
    const int cell = x / kCell + 1;
    // x 96 lies past the sixth cell's 16 pixels but still inside the strip: no value as well.
    return cell >= 6 ? 0 : cell;
}

// The icons of the values 1 to 5 must have consecutive ids starting at firstIcon; the "none" icon
// has its own id and goes into the last slot.
CValueStrip::CValueStrip(QWidget* parent, BOOL capture, const char16_t* windowName, UINT firstIcon, UINT noneIcon,
                         UINT message)
    : CWnd(parent), m_capture(capture != FALSE), m_message(message)
{
    SetDlgCtrlID(kStripControlId);
    setWindowTitle(QString::fromUtf16(windowName));
    setGeometry(0, 0, kWidth, kHeight);
    // Qt does not erase the background under this attribute, so paintEvent has to cover the whole
    // strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only a floating strip takes the focus (Popup gives it): an embedded one never loses it, so
    // it never hides itself.
    setFocusPolicy(m_capture ? Qt::ClickFocus : Qt::NoFocus);
    // Without tracking, Qt delivers moves only while a button is held, and the hot cell could not
    // follow the mouse.
    setMouseTracking(true);
    for (int k = 0; k < 5; ++k)
        m_cells[static_cast<std::size_t>(k)] = orquil::controls::LoadBundleIcon(firstIcon + static_cast<UINT>(k), kCell, kCell);
    m_cells[5] = orquil::controls::LoadBundleIcon(noneIcon, kCell, kCell);
    // An explicit hide keeps Qt from showing the strip together with its parent.
    hide();
}

void CValueStrip::MoveTo(int x, int y) { setGeometry(x, y, kWidth, kHeight); }

void CValueStrip::ShowInsideParent(bool giveFocus)
{
    show();
    if (QWidget* parent = parentWidget()) {
        const QRect client = parent->rect();
        QRect strip = geometry();
        bool shifted = false;
        // Only the right and bottom edges are corrected.
        if (strip.right() > client.right()) {
            // In a parent 200 wide, a strip at x 150 ends at 247 while the client ends at 199, so
            // it moves 48 left to 102. In a parent narrower than the strip, the left edge becomes
            // negative.
            strip.moveLeft(strip.left() - (strip.right() - client.right()));
            shifted = true;
        }
        if (strip.bottom() > client.bottom()) {
            strip.moveTop(strip.top() - (strip.bottom() - client.bottom()));
            shifted = true;
        }
        if (shifted)
            MoveTo(strip.left(), strip.top());
    }
    if (giveFocus)
        setFocus(Qt::PopupFocusReason);
}

void CValueStrip::SendChange(WPARAM wParam)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const HWND target = ParentWindowOf(parent);
    if (!target)
        return;
    // The receiver copies the handle during the call; the copy lives only as long.
    DirEntryRefCountPtr copy = m_target;
    // The message carries the address of a local copy, which works only because the send is
    // synchronous. If the receiver hides the strip while handling it, hideEvent clears m_target
    // but the copy keeps the item.
    SendMessageW(target, m_message, wParam, reinterpret_cast<LPARAM>(&copy));
}

void CValueStrip::paintEvent(QPaintEvent*)
{
    m_painted = true;
    QImage buffer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&buffer);
        const COLORREF background =
            m_background == kSchemeBackground ? GetSchemeColor(kSchemeBackgroundEntry) : m_background;
        painter.fillRect(0, 0, kWidth, kHeight, ColorOf(background));
        if (m_border) {
            painter.setPen(ColorOf(GetSchemeColor(kSchemeBorderEntry)));
            painter.drawRect(0, 0, kWidth - 1, kHeight - 1);
        }
        for (int k = 1; k <= 6; ++k) {
            const QImage& image = m_cells[static_cast<std::size_t>(k - 1)];
            if (image.isNull())
                continue;
            // The sixth cell stands for value 0; the initial hot value -1 matches no cell, so all
            // are drawn dim.
            const bool hot = k <= 5 ? m_hotValue == k : m_hotValue == 0;
            painter.setOpacity((hot ? 255 : GetDimAlpha()) / 255.0);
            painter.drawImage(1 + kCell * (k - 1), 1, image);
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void CValueStrip::mouseMoveEvent(QMouseEvent* event)
{
    // Until the first paint after showing, moves are ignored, so a strip opening under the mouse
    // keeps the value given by SetValue.
    if (m_painted && m_hoverTracking) {
        const int value = CellValueOfX(event->position().toPoint().x());
        if (value != m_hotValue) {
            m_hotValue = value;
            update();
        }
    }
    CWnd::mouseMoveEvent(event);
}

void CValueStrip::mousePressEvent(QMouseEvent* event)
{
    CWnd::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // Without hover tracking no move has updated the hot value, so it is taken from the press
    // position.
    if (!m_hoverTracking) {
        const int value = CellValueOfX(point.x());
        if (value != m_hotValue) {
            m_hotValue = value;
            update();
        }
    }
    WPARAM wParam = 1;
    // While the mouse is grabbed, presses outside the strip arrive here too. They leave the chosen
    // value untouched and send 1.
    if (rect().contains(point)) {
        m_chosenValue = m_hotValue;
        wParam = 0;
    }
    SendChange(wParam);
}

void CValueStrip::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape only reports the abandoned pick; the strip does not hide itself here.
        SendChange(1);
        event->accept();
        return;
    }
    CWnd::keyPressEvent(event);
}

void CValueStrip::showEvent(QShowEvent* event)
{
    CWnd::showEvent(event);
    if (m_capture)
        grabMouse();
    // The hot cell does not follow the mouse before the first paint.
    m_painted = false;
}

// Undoes the grab of showEvent. As the target is dropped here, SetTargetEntry has to be called
// again for each opening that concerns a single item.
void CValueStrip::hideEvent(QHideEvent* event)
{
    CWnd::hideEvent(event);
    if (m_capture)
        releaseMouse();
    // A strip reopened for the selection never applies to a stale item.
    m_target = DirEntryRefCountPtr();
}

void CValueStrip::focusOutEvent(QFocusEvent* event)
{
    CWnd::focusOutEvent(event);
    if (m_capture)
        hide();
}

// Icons 2115 to 2119 show the ratings 1 to 5, and 2114 shows "none".
CRatingPopup::CRatingPopup(QWidget* parent, BOOL capture)
    : CValueStrip(parent, capture, u"Rating", 2115, 2114, GetRatingChangedMessage())
{
}

BYTE CRatingPopup::GetDimAlpha() const
{
    return GetBackgroundColor() == kSchemeBackground && GetColorScheme() == SchemeMedium ? 100 : 50;
}

CLabelPopup::CLabelPopup(QWidget* parent, BOOL capture)
    : CValueStrip(parent, capture, u"Label", 22324, 22323, GetLabelChangedMessage())
{
}

int CLabelPopup::ToolOfX(int x)
{
    // x 80 and beyond belongs to the "none" cell and the right edge, which have no label name.
    if (x < 1 || x > 79)
        return -1;
    return x / kCell + 1;
}

void CLabelPopup::SetLabelNameSource(std::function<std::u16string(int label)> source)
{
    // Replaces the source for every label strip at once; an empty function turns the tooltips off.
    LabelNameSource() = std::move(source);
}

std::u16string CLabelPopup::GetToolText(int x) const
{
    const int tool = ToolOfX(x);
    if (tool < 0 || !LabelNameSource())
        return {};
    return LabelNameSource()(tool);
}

bool CLabelPopup::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::u16string text = GetToolText(help->pos().x());
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this);
        // The event counts as handled even without a text, so the base class does not show a
        // tooltip of its own.
        return true;
    }
    return CValueStrip::event(event);
}

// ---- The tagging window ----

CTaggingWnd::CTaggingWnd(QWidget* parent) : CWnd(parent)
{
    GetTaggingChangedMessage();
    SetDlgCtrlID(kStripControlId);
    setWindowTitle(QStringLiteral("Tagging"));
    setGeometry(0, 0, kSize, kSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_images[kUntagged] = orquil::controls::LoadBundleIcon(10657, kSize, kSize);
    m_images[kTagged] = orquil::controls::LoadBundleIcon(10658, kSize, kSize);
    m_images[kMixed] = orquil::controls::LoadBundleIcon(10825, kSize, kSize);
}

void CTaggingWnd::MoveTo(int x, int y) { setGeometry(x, y, kSize, kSize); }

void CTaggingWnd::paintEvent(QPaintEvent*)
{
    QImage buffer(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&buffer);
        painter.fillRect(0, 0, kSize, kSize, ColorOf(m_background));
        // SetState accepts any number, so a value outside the three states is mapped to the
        // untagged image before it indexes the array.
        const int state = m_state >= kUntagged && m_state <= kMixed ? m_state : kUntagged;
        if (!m_images[static_cast<std::size_t>(state)].isNull()) {
            painter.setOpacity(GetStateAlpha() / 255.0);
            painter.drawImage(0, 0, m_images[static_cast<std::size_t>(state)]);
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void CTaggingWnd::mousePressEvent(QMouseEvent* event)
{
    CWnd::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Mixed becomes tagged.
    m_state = m_state == kTagged ? kUntagged : kTagged;
    // The state is already switched when the parent is told, and the repaint comes last, so it
    // also shows a state the parent sets while handling the message.
    if (QWidget* parent = parentWidget())
        if (const HWND target = ParentWindowOf(parent))
            SendMessageW(target, GetTaggingChangedMessage(), 0, 0);
    update();
}
