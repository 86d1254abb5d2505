/*
 * Draws one line of underlined text that acts as a link, and can put such a window where a dialog
 * had a placeholder item. Registration stores a factory under the class name, and
 * ReplaceWithHyperLink asks for a window by that name, so registration has to come first. Painting
 * and the size hint measure the same shortened text in the same font. The rectangle worked out
 * from it, m_textRect, decides in WindowProc whether the pointer is on the link. A release over
 * the text after a press then either sends a command to the parent or opens the text.
 */
#include "ui/dialogs/HyperLinkWnd.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "platform/gdi/CDC.h"
#include "platform/window/WindowFunctions.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <optional>

namespace {

std::optional<QFont> g_linkFont;

// Built on first use, because QFontDatabase needs the Qt application object to exist. After
// ReleaseHyperLinkFont() the next caller, even a paint, builds it again, so the reference must not
// be kept across that call.
const QFont& LinkFont()
{
    if (!g_linkFont) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setUnderline(true);
        g_linkFont = font;
    }
    return *g_linkFont;
}

/// What the link shows of its text: the first 256 characters.
QString ShownText(const std::u16string& text)
{
    // Only the display is shortened; a click hands the whole m_text to OpenWithShell.
    return orquil::dialogs::ToQString(text.substr(0, std::min<std::size_t>(text.size(), 256)));
}

constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr COLORREF kHotLinkColor = RGB(0, 153, 255);

} // namespace

int RegisterHyperLinkClass(HINSTANCE)
{
    if (!orquil::widgets::IsWindowClassRegistered(kHyperLinkWndClass)) {
        orquil::widgets::RegisterWindowClass(kHyperLinkWndClass, [](QWidget* parent) -> QWidget* {
            auto* link = new CHyperLinkWnd(parent);
            // The window starts with an empty rectangle; ReplaceWithHyperLink gives it a place
            // through the layout or setGeometry().
            link->Create(kHyperLinkWndClass, RECT{0, 0, 0, 0}, parent, 0);
            return link;
        });
    }
    LinkFont();
    return 1;
}

void ReleaseHyperLinkFont()
{
    g_linkFont.reset();
}

CHyperLinkWnd::CHyperLinkWnd(QWidget* parent) : CWnd(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void CHyperLinkWnd::SetWindowText(std::u16string_view text)
{
    m_text = text;
    // Done at once so that a hit test before the next paint already matches the new text;
    // updateGeometry() then makes the layout ask sizeHint() again.
    UpdateTextRect();
    updateGeometry();
    update();
}

void CHyperLinkWnd::UpdateTextRect()
{
    const QFontMetrics metrics(LinkFont());
    const QString text = ShownText(m_text);
    const int clientWidth = width();
    // Capping at the client width keeps left from going negative. In a window 200 wide, a text of
    // 80 runs from 60 to 140 when centred and from 120 to 200 when right-aligned; with both bits
    // set, centring wins.
    const int textWidth = std::min(metrics.horizontalAdvance(text), clientWidth);
    int left = 0;
    if (m_style & HLS_CENTER)
        left = (clientWidth - textWidth) / 2;
    else if (m_style & HLS_RIGHT)
        left = clientWidth - textWidth;
    m_textRect = RECT{left, 0, left + textWidth, std::min(metrics.height(), height())};
}

QSize CHyperLinkWnd::sizeHint() const
{
    const QFontMetrics metrics(LinkFont());
    const QString text = ShownText(m_text);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

bool CHyperLinkWnd::OnText(int x, int y) const
{
    // Right and bottom are exclusive, so an empty rectangle contains no point.
    return x >= m_textRect.left && x < m_textRect.right && y >= m_textRect.top && y < m_textRect.bottom;
}

void CHyperLinkWnd::OnPaint(CDC* dc)
{
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    // Worked out again here because a resize or SetLinkStyle() does not update the rectangle by
    // itself.
    UpdateTextRect();
    const QFontMetrics metrics(LinkFont());
    const QString text = metrics.elidedText(ShownText(m_text),
                                            Qt::ElideRight, width());
    const COLORREF color = m_hot ? kHotLinkColor : kLinkColor;
    painter->setFont(LinkFont());
    painter->setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    painter->drawText(QRect(m_textRect.left, m_textRect.top, m_textRect.right - m_textRect.left,
                            m_textRect.bottom - m_textRect.top),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

LRESULT CHyperLinkWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Client coordinates are signed words: 0xFFFB must read as -5, left of the window, and not as
    // 65531.
    const int x = static_cast<SHORT>(LOWORD(lParam));
    const int y = static_cast<SHORT>(HIWORD(lParam));
    switch (message) {
    case WM_MOUSEMOVE: {
        const bool on = OnText(x, y);
        m_hot = on;
        setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Sliding off the text cancels the press, so coming back and releasing there is no click.
        if (!on)
            m_pressed = false;
        update();
        return 0;
    }
    case WM_LBUTTONDOWN: m_pressed = true; return 0;
    case WM_LBUTTONUP: {
        if (m_pressed && OnText(x, y)) {
            if (m_style & HLS_NOTIFY) {
                // The command goes to the parent itself: a window further up would take a command
                // meant for the dialog or page that holds the link.
                const auto* window = dynamic_cast<const CWnd*>(parentWidget());
                // A parent that is no CWnd and a CWnd without a handle both end in the m_onCommand
                // branch.
                const HWND parent = window ? window->GetSafeHwnd() : nullptr;
                if (parent)
                    SendMessageW(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()),
                                 reinterpret_cast<LPARAM>(GetSafeHwnd()));
                else if (m_onCommand)
                    m_onCommand(GetDlgCtrlID());
            } else {
                orquil::dialogs::OpenWithShell(GetSafeHwnd(), m_text);
                setCursor(Qt::PointingHandCursor);
            }
        }
        m_pressed = false;
        return 0;
    }
    case WM_MOUSELEAVE:
        m_hot = false;
        update();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

CHyperLinkWnd* ReplaceWithHyperLink(QWidget* placeholder, DWORD style, std::u16string_view text,
                                    std::function<void(int)> onCommand)
{
    QWidget* parent = placeholder ? placeholder->parentWidget() : nullptr;
    if (!parent)
        return nullptr;
    auto* link = dynamic_cast<CHyperLinkWnd*>(orquil::widgets::CreateRegisteredWindow(kHyperLinkWndClass, parent));
    if (!link)
        return nullptr;
    link->setProperty(orquil::ui::kControlIdProperty, placeholder->property(orquil::ui::kControlIdProperty));
    // The style goes first, since SetWindowText() computes the text rectangle from it.
    link->SetLinkStyle(style);
    link->SetWindowText(text);
    link->setMinimumSize(placeholder->minimumSize());
    link->SetCommandHandler(std::move(onCommand));
    if (!orquil::ui::ReplaceInLayout(parent->layout(), placeholder, link))
        link->setGeometry(placeholder->geometry());
    // Deleted last, as its properties, size and place are read up to here; the caller's pointer to
    // it is invalid afterwards.
    delete placeholder;
    return link;
}
