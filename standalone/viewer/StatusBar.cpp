/*
 * Paints a row of text cells whose widths follow from the current texts and the interface font.
 * The setters only store state and ask for a repaint. No layout is cached: Paint has LayoutParts
 * work out the cells anew, so a changed text, font or bar width shows up at the next paint.
 * LayoutParts may return fewer cells than the stored part count, and Paint draws just those it
 * gets.
 */
#include "standalone/viewer/StatusBar.h"

#include "standalone/viewer/VisualStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace orquil::standalone {

CStatusBar::CStatusBar()
{
    setFocusPolicy(Qt::NoFocus);
}

HWND CStatusBar::Create(HWND parent)
{
    CWinClass barClass(u"VXStatusBar");
    barClass.Register();
    const HWND hwnd = CreateEx(0, u"VXStatusBar", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, 0, nullptr);
    m_partCount = 1;
    for (QString& text : m_texts)
        text.clear();
    return hwnd;
}

void CStatusBar::AutoSize()
{
    // The font has to match the one sizeHint measures; updateGeometry then makes the surrounding
    // layout ask for that height again.
    setFont(GetVisualStyle()->Font());
    updateGeometry();
}

QSize CStatusBar::sizeHint() const
{
    const QFontMetrics metrics(GetVisualStyle()->Font());
    return QSize(0, metrics.height() + 8);
}

void CStatusBar::SetPartCount(int count)
{
    // LayoutParts indexes m_texts up to this count without a check of its own, so the clamp keeps
    // it inside the array. With 0 only the background is painted.
    m_partCount = std::clamp(count, 0, kParts);
    update();
}

void CStatusBar::SetText(int part, const QString& text)
{
    if (part < 0 || part >= kParts)
        return;
    // A text for a part beyond the current count is kept too and appears once the count grows.
    m_texts[static_cast<std::size_t>(part)] = text.left(kTextLength);
    update();
}

QString CStatusBar::GetText(int part) const
{
    return part >= 0 && part < kParts ? m_texts[static_cast<std::size_t>(part)] : QString();
}

bool CStatusBar::ShowsGrip() const
{
    const QWidget* frame = window();
    return frame && !frame->isMaximized() && !frame->isMinimized() && !frame->isFullScreen();
}

std::vector<CStatusBar::PartLayout> CStatusBar::LayoutParts(int width, bool grip) const
{
    std::vector<PartLayout> parts;
    // Edges as right-exclusive pixel columns.
    int right = width - (grip ? 10 : 0) - 3;
    int left = 3;
    const QFontMetrics metrics(GetVisualStyle()->Font());
    // Example with width 200, grip and a first text 40 pixels wide: right is 187, the cell runs
    // from 3 to 53, its text from 5 to 51, and the next cell starts at 57. A cell cut off at the
    // right edge pushes left past right, which ends the loop and drops the parts after it.
    for (int i = 0; i < m_partCount && left <= right; ++i) {
        const bool last = i == m_partCount - 1;
        PartLayout part;
        part.left = left;
        const int wanted = left + metrics.horizontalAdvance(m_texts[static_cast<std::size_t>(i)]) + 10;
        part.right = last ? right : std::min(wanted, right);
        part.textLeft = left + 2;
        part.textRight = part.right - 2;
        part.separator = !last;
        parts.push_back(part);
        left = part.right + 4;
    }
    return parts;
}

void CStatusBar::Paint(QPainter& painter)
{
    const CVisualStyle* style = GetVisualStyle();
    const QRect area = rect();
    painter.fillRect(area, style->Colour(27));
    if (m_partCount == 0)
        return;
    const int right = area.right() + 1, bottom = area.bottom() + 1;
    const bool grip = ShowsGrip();
    if (grip) {
        painter.setPen(style->Colour(31));
        for (const int offset : {3, 6, 9})
            painter.drawLine(right - offset, bottom - 1, right - 1, bottom - offset);
    }
    painter.setFont(style->Font());
    const QFontMetrics metrics(style->Font());
    const std::vector<PartLayout> parts = LayoutParts(area.width(), grip);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PartLayout& part = parts[i];
        // The two lines fill the last two columns of the cell, just where textRight stops, so a
        // text never runs into them.
        if (part.separator) {
            painter.setPen(style->Colour(29));
            painter.drawLine(part.right - 2, 4, part.right - 2, bottom - 5);
            painter.setPen(style->Colour(28));
            painter.drawLine(part.right - 1, 4, part.right - 1, bottom - 5);
        }
        const int textWidth = part.textRight - part.textLeft;
        if (textWidth <= 0)
            continue;
        painter.setPen(style->Colour(30));
        const QString shown = metrics.elidedText(m_texts[i], Qt::ElideRight, textWidth);
        painter.drawText(QRect(part.textLeft, 0, textWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

void CStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter);
}

} // namespace orquil::standalone
