/*
 * Lays the buttons out from left to right, paints them and turns mouse input into commands. Widget
 * events and window messages meet in OnMove, OnPress and OnRelease, which keep the index under the
 * pointer and the index pressed; paintEvent reads both for the highlight. Positions are not
 * stored: painting, hit testing and tips all go through IndexRect, so they agree on where a button
 * lies. ViewerToolPicture stands apart and renders the icons that a caller can put into the
 * buttons.
 */
#include "standalone/viewer/ToolBar.h"

#include "standalone/viewer/PictureView.h"
#include "standalone/viewer/VisualStyle.h"

#include "platform/window/WindowFunctions.h"

#include <QHelpEvent>
#include <QPainterPath>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace orquil::standalone {
namespace {

// The coordinates in DrawToolPicture are written for this size and do not scale with it.
constexpr int kImageSize = 24;
constexpr int kSeparatorWidth = 8;

/// Draws one picture on a 24 x 24 square.
void DrawToolPicture(QPainter& p, int command)
{
    p.setRenderHint(QPainter::Antialiasing);
    const auto magnifier = [&](bool plus) {
        p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
        p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        if (plus)
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    };
    const auto turn = [&](bool right) {
        // Three quarters of a circle with the arrow head where it ends.
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4.5, 5.5, 15, 15), 90);
        arc.arcTo(QRectF(4.5, 5.5, 15, 15), 90, right ? -270 : 270);
        p.drawPath(arc);
        const QPointF tip(12, 5.5);
        const double side = right ? -1 : 1;
        p.drawLine(tip, tip + QPointF(side * 4, -3.5));
        p.drawLine(tip, tip + QPointF(side * 4, 3.5));
    };
    switch (command) {
    case ID_VIEW_ZOOM_IN: magnifier(true); break;
    case ID_VIEW_ZOOM_OUT: magnifier(false); break;
    case ID_VIEW_FIT:
        // A frame with the picture pressed into it from the corners.
        p.drawRect(QRectF(3.5, 5.5, 17, 13));
        for (const QPointF corner : {QPointF(7, 9), QPointF(17, 9), QPointF(7, 15), QPointF(17, 15)}) {
            // Each stroke leads away from the centre at 12, 12: the corner at 7, 9 gets a line to
            // 4.5, 7.
            const QPointF out(corner.x() < 12 ? -2.5 : 2.5, corner.y() < 12 ? -2 : 2);
            p.drawLine(corner, corner + out);
        }
        break;
    case ID_VIEW_ACTUAL_SIZE: {
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.drawRect(QRectF(2.5, 5.5, 19, 13));
        p.drawText(QRectF(2.5, 5.5, 19, 13), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case ID_VIEW_TURN_LEFT: turn(false); break;
    case ID_VIEW_TURN_RIGHT: turn(true); break;
    case ID_VIEW_FULL_SCREEN:
        // Four corners pointing out.
        for (const QPointF corner : {QPointF(3.5, 4.5), QPointF(20.5, 4.5), QPointF(3.5, 19.5), QPointF(20.5, 19.5)}) {
            // The arms run inwards from the corner: 3.5, 4.5 gets one to 8.5, 4.5 and one to 3.5,
            // 8.5.
            const double dx = corner.x() < 12 ? 5 : -5;
            const double dy = corner.y() < 12 ? 4 : -4;
            p.drawLine(corner, corner + QPointF(dx, 0));
            p.drawLine(corner, corner + QPointF(0, dy));
        }
        p.drawRect(QRectF(8.5, 8.5, 7, 7));
        break;
    default: break;
    }
}

} // namespace

QIcon ViewerToolPicture(int command)
{
    // Lets through just the commands DrawToolPicture can draw, so any other gets a null icon and
    // not a blank picture. A new picture needs its command in both switches.
    switch (command) {
    case ID_VIEW_ZOOM_IN:
    case ID_VIEW_ZOOM_OUT:
    case ID_VIEW_FIT:
    case ID_VIEW_ACTUAL_SIZE:
    case ID_VIEW_TURN_LEFT:
    case ID_VIEW_TURN_RIGHT:
    case ID_VIEW_FULL_SCREEN: break;
    default: return {};
    }
    const CVisualStyle* style = GetVisualStyle();
    QIcon icon;
    // Both states are drawn here, so the disabled look comes from the style and not from Qt's own
    // greying. The colours are fixed in the pixmaps; after a change of style the icons have to be
    // made again.
    for (const auto& [mode, colour] : {std::pair{QIcon::Normal, style->Colour(26)}, std::pair{QIcon::Disabled, style->Colour(25)}}) {
        QPixmap picture(kImageSize, kImageSize);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        DrawToolPicture(painter, command);
        // The painter has to let go of the pixmap before the icon takes a copy of it.
        painter.end();
        icon.addPixmap(picture, mode);
    }
    return icon;
}

CToolBar::CToolBar()
{
    // Without tracking, Qt reports moves only while a button is held, and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

HWND CToolBar::Create(HWND parent)
{
    CWinClass barClass(u"VXToolBar");
    barClass.Register();
    return CreateEx(0, u"VXToolBar", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, 0, nullptr);
}

void CToolBar::SetButtons(std::vector<ToolButton> buttons)
{
    m_buttons = std::move(buttons);
    // The width in sizeHint is the sum of the button widths, so a new set of buttons changes it.
    updateGeometry();
    update();
}

// Six pixels of margin on either side, and six between image and text if both are there. An image
// with a text 40 pixels wide takes 24 + 40 + 6 + 12 = 82, an image alone 36. The ampersand is left
// out of the measure because it only marks the mnemonic and is not drawn.
int CToolBar::ButtonWidth(const ToolButton& button) const
{
    if (button.command == 0)
        return kSeparatorWidth;
    const QFontMetrics metrics(GetVisualStyle()->Font());
    const int text = button.text.isEmpty() ? 0 : metrics.horizontalAdvance(QString(button.text).remove(QLatin1Char('&')));
    const int image = button.icon.isNull() ? 0 : kImageSize;
    return image + text + (image && text ? 6 : 0) + 12;
}

// Adds up the widths of the buttons before the index; an index outside the list gives an empty
// rectangle.
QRect CToolBar::IndexRect(int index) const
{
    int x = 0;
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const int w = ButtonWidth(m_buttons[static_cast<std::size_t>(i)]);
        if (i == index)
            return QRect(x, 0, w, GetHeight());
        x += w;
    }
    return {};
}

QRect CToolBar::ButtonRect(int command) const
{
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        // Separators share command 0, so it cannot name a single button and finds nothing.
        if (m_buttons[static_cast<std::size_t>(i)].command == command && command != 0)
            return IndexRect(i);
    }
    return {};
}

int CToolBar::GetWidth() const
{
    int width = 0;
    for (const ToolButton& button : m_buttons)
        width += ButtonWidth(button);
    return width;
}

void CToolBar::EnableButton(int command, bool enabled)
{
    // Goes through the whole list, since a command may sit on more than one button, and repaints
    // only on a real change.
    for (ToolButton& button : m_buttons) {
        if (button.command == command && button.enabled != enabled) {
            button.enabled = enabled;
            update();
        }
    }
}

QIcon CToolBar::ButtonIcon(int command) const
{
    for (const ToolButton& button : m_buttons)
        if (button.command == command && command != 0)
            return button.icon;
    return {};
}

bool CToolBar::IsButtonEnabled(int command) const
{
    for (const ToolButton& button : m_buttons) {
        if (button.command == command)
            return button.enabled;
    }
    return false;
}

// Separators are never hit, but disabled buttons are, so they still show their tips; whoever acts
// on the index has to check the enabled flag.
int CToolBar::IndexAt(const QPoint& point) const
{
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        if (m_buttons[static_cast<std::size_t>(i)].command != 0 && IndexRect(i).contains(point))
            return i;
    }
    return -1;
}

QString CToolBar::TipAt(const QPoint& point) const
{
    const int index = IndexAt(point);
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return {};
    return m_buttons[static_cast<std::size_t>(index)].tip;
}

bool CToolBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = TipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The rectangle ties the tip to its button: Qt hides it once the pointer leaves that
            // area.
            QToolTip::showText(help->globalPos(), tip, this, IndexRect(IndexAt(help->pos())));
        }
        return true;
    }
    return CWin::event(event);
}

void CToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CVisualStyle* style = GetVisualStyle();
    GradientRect(painter, rect(), style->Colour(19), style->Colour(20), false);
    painter.setFont(style->Font());
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const ToolButton& button = m_buttons[static_cast<std::size_t>(i)];
        const QRect r = IndexRect(i);
        if (button.command == 0) {
            painter.setPen(style->Colour(23));
            painter.drawLine(r.center().x(), r.top() + 6, r.center().x(), r.bottom() - 6);
            continue;
        }
        // The pressed button stays lit while the pointer is off it, until the release; a disabled
        // one is never lit.
        const bool hot = button.enabled && (i == m_hot || i == m_pressed);
        if (hot) {
            GradientRect(painter, r.adjusted(1, 2, -1, -2), style->Colour(21), style->Colour(22), false);
            painter.setPen(style->Colour(23));
            // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width
            // and height, so it is one smaller than the filled area and lies on its edge.
            painter.drawRect(r.adjusted(1, 2, -2, -3));
        }
        int x = r.left() + 6;
        if (!button.icon.isNull()) {
            const QRect image(x, r.top() + (r.height() - kImageSize) / 2, kImageSize, kImageSize);
            button.icon.paint(&painter, image, Qt::AlignCenter, button.enabled ? QIcon::Normal : QIcon::Disabled);
            x += kImageSize + 6;
        }
        if (!button.text.isEmpty()) {
            painter.setPen(!button.enabled ? style->Colour(25) : hot ? style->Colour(24) : style->Colour(26));
            // The width matches ButtonWidth: in the button of 82 pixels at 0 the text starts at
            // 36, and 81 - 36 - 5 leaves the 40 it measured.
            painter.drawText(QRect(x, r.top(), r.right() - x - 5, r.height()), Qt::AlignVCenter | Qt::TextShowMnemonic,
                             button.text);
        }
    }
}

LRESULT CToolBar::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The coordinates are signed 16-bit values. Without the cast to short a point just left of the
    // bar would arrive as 65535 and not as -1.
    const QPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    switch (message) {
    case WM_MOUSEMOVE: OnMove(point); return 0;
    case WM_LBUTTONDOWN: OnPress(point); return 0;
    case WM_LBUTTONUP: OnRelease(point); return 0;
    default: return CWin::WndProc(hwnd, message, wParam, lParam);
    }
}

void CToolBar::mouseMoveEvent(QMouseEvent* event)
{
    OnMove(event->position().toPoint());
}

void CToolBar::OnMove(const QPoint& point)
{
    const int index = IndexAt(point);
    // Repaints only when the pointer crosses to another button or off the buttons, not on each
    // move.
    if (index != m_hot) {
        m_hot = index;
        update();
    }
}

void CToolBar::mousePressEvent(QMouseEvent* event)
{
    OnPress(event->position().toPoint());
}

void CToolBar::OnPress(const QPoint& point)
{
    m_pressed = IndexAt(point);
    update();
}

void CToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    OnRelease(event->position().toPoint());
}

void CToolBar::OnRelease(const QPoint& point)
{
    const int index = IndexAt(point);
    // A click counts only if press and release hit the same button; pressing one and letting go
    // over another posts nothing, and -1 for both is no match. The enabled flag is read here, so a
    // button disabled in between stays silent. The command is posted, not sent, so it is handled
    // after the pressed state below is cleared.
    if (index >= 0 && index == m_pressed) {
        const ToolButton& button = m_buttons[static_cast<std::size_t>(index)];
        if (button.enabled)
            PostMessageW(GetParentHwnd(), WM_COMMAND, static_cast<WPARAM>(button.command), 0);
    }
    m_pressed = -1;
    update();
}

void CToolBar::leaveEvent(QEvent*)
{
    // Only the highlight under the pointer goes; m_pressed stays until the release, so a press can
    // leave the bar and come back.
    m_hot = -1;
    update();
}

} // namespace orquil::standalone
