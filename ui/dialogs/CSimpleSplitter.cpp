/*
 * Divides a window's length among panes and lets the user drag the bars between them. The
 * proportions, in parts of kWhole, are the lasting state; Layout corrects them for the minimum
 * size and derives the pixel positions, and MovePanes applies those positions to the child
 * widgets. A resize or new proportions run Layout and then MovePanes. A drag goes the other way:
 * it moves only a tracker until the button is released, then changes one position and computes the
 * two neighbouring proportions from it.
 */
#include "ui/dialogs/CSimpleSplitter.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"

#include <QPainter>

#include <algorithm>

namespace {

// Bounds the loop in Layout: raising one pane to the minimum shrinks the others, which can push
// another one below it in the next pass.
constexpr int kMaxLayoutPasses = 64;

} // namespace

// Members are initialised in the order of their declaration, so m_paneCount is already clamped to
// at least 1 when the vectors are sized from it. m_positions has one entry more than there are
// panes, so that pane i can always look at entry i + 1.
CSimpleSplitter::CSimpleSplitter(int paneCount, int orientation, int minimumPaneSize, int barWidth)
    : m_paneCount(std::max(paneCount, 1)), m_orientation(orientation), m_minimumSize(std::max(minimumPaneSize, 0)),
      m_barWidth(std::max(barWidth, 0)), m_panes(static_cast<std::size_t>(m_paneCount), nullptr),
      m_proportions(static_cast<std::size_t>(m_paneCount)), m_positions(static_cast<std::size_t>(m_paneCount) + 1, 0)
{
    // Rounded to nearest, with the last pane taking the remainder so that the sum is exactly
    // kWhole: 3 panes get 10923, 10923 and 10922.
    const std::int32_t share = (m_paneCount / 2 + kWhole) / m_paneCount;
    for (int i = 0; i + 1 < m_paneCount; ++i)
        m_proportions[i] = share;
    m_proportions.back() = kWhole - share * (m_paneCount - 1);
}

BOOL CSimpleSplitter::Create(QWidget* parent, int controlId)
{
    const RECT client = parent ? RECT{0, 0, parent->width(), parent->height()} : RECT{0, 0, 0, 0};
    setCursor(SideBySide() ? Qt::SplitHCursor : Qt::SplitVCursor);
    if (!CWnd::Create(u"", client, parent, controlId))
        return FALSE;
    Layout();
    show();
    return TRUE;
}

void CSimpleSplitter::SetPane(int index, QWidget* pane)
{
    if (index < 0 || index >= m_paneCount)
        return;
    // The splitter keeps a plain pointer. Null empties the slot, and the widget that was there
    // before is left as it is.
    m_panes[index] = pane;
    if (pane && pane->parentWidget() != this)
        pane->setParent(this);
    // Uses the positions of the last Layout. The pane is placed before it is shown, and show() is
    // needed because setParent hides a widget.
    MovePanes();
    if (pane)
        pane->show();
}

// Reads m_paneCount values, so the array must be at least that long. Layout may then raise small
// shares to the minimum size, so GetProportions need not return exactly what was set here.
void CSimpleSplitter::SetProportions(const std::int32_t* values)
{
    if (!values)
        return;
    std::int64_t total = 0;
    for (int i = 0; i < m_paneCount; ++i)
        total += values[i];
    // Nothing to share out: keep what the panes have.
    if (total <= 0)
        return;
    std::int64_t used = 0;
    for (int i = 0; i + 1 < m_paneCount; ++i) {
        // Rounded in 64 bits, as the product can exceed 32 bits. Values 1 and 2 add up to 3 and
        // give 10923 for the first pane; the last takes the remaining 21845.
        m_proportions[i] = static_cast<std::int32_t>((total / 2 + std::int64_t{values[i]} * kWhole) / total);
        used += m_proportions[i];
    }
    m_proportions.back() = static_cast<std::int32_t>(kWhole - used);
    Layout();
    MovePanes();
}

void CSimpleSplitter::GetProportions(std::int32_t* values) const
{
    if (values)
        std::copy(m_proportions.begin(), m_proportions.end(), values);
}

void CSimpleSplitter::SetActivePane(int index)
{
    if (index >= 0 && index < m_paneCount && m_panes[index])
        m_panes[index]->setFocus();
}

int CSimpleSplitter::AxisExtent() const
{
    return SideBySide() ? width() : height();
}

int CSimpleSplitter::AcrossExtent() const
{
    return SideBySide() ? height() : width();
}

// Turns proportions into positions over L, the length left after the n - 1 bars. Panes at or below
// the minimum are pinned, and the others share what remains in their old ratio, repeated until no
// pane had to be raised. With L = 200, a minimum of 50 and proportions 3277 and 29491, the first
// pane would get 20 pixels; it is raised to 8192 and the second falls to 24576, which gives 50 and
// 150.
void CSimpleSplitter::Layout()
{
    const std::int64_t n = m_paneCount;
    const std::int64_t L = AxisExtent() - (n - 1) * m_barWidth;
    const std::int64_t minimum = m_minimumSize;
    std::vector<bool> pinned(static_cast<std::size_t>(n));
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        bool changed = false;
        std::int64_t free = kWhole;
        std::int64_t old = kWhole;
        for (std::size_t i = 0; i < pinned.size(); ++i) {
            const std::int64_t size = L > 0 ? (L * m_proportions[i] + kWhole / 2) / kWhole : 0;
            pinned[i] = size <= minimum;
            if (!pinned[i])
                continue;
            const std::int32_t before = m_proportions[i];
            if (size < minimum) {
                m_proportions[i] = L < minimum ? kWhole : static_cast<std::int32_t>((minimum * kWhole + L / 2) / L);
                changed = true;
            }
            free -= m_proportions[i];
            old -= before;
        }
        // With L = 100, a minimum of 40 and three panes, share is 13107: the first two panes get
        // it and the third the remaining 6554, or 40, 40 and 20 pixels.
        if (free <= 0) {
            // Not every pane can have the minimum: the first ones get it while space is left.
            const std::int64_t share = L > 0 ? (L / 2 + minimum * kWhole) / L : 0;
            std::int64_t left = kWhole;
            for (auto& proportion : m_proportions) {
                proportion = static_cast<std::int32_t>(std::min(share, left));
                left -= proportion;
            }
            break;
        }
        // old is the sum the unpinned panes had before this pass; it is the divisor below and so
        // must be above 0.
        if (free < kWhole && old > 0) {
            for (std::size_t i = 0; i < pinned.size(); ++i) {
                if (!pinned[i])
                    m_proportions[i] = static_cast<std::int32_t>((free * m_proportions[i] + old / 2) / old);
            }
        }
        if (!changed)
            break;
    }
    m_positions[0] = 0;
    for (std::size_t i = 0; i + 1 < m_positions.size(); ++i) {
        const std::int64_t size = L > 0 ? (L * m_proportions[i] + kWhole / 2) / kWhole : 0;
        m_positions[i + 1] = static_cast<std::int32_t>(size + m_positions[i] + m_barWidth);
    }
    // Set from L directly, so rounding of the single sizes does not add up at the far edge. It
    // lies one bar beyond the window: an extent of 204 with two panes and a bar of 4 gives 0, 104
    // and 208.
    m_positions[n] = static_cast<std::int32_t>(L + n * m_barWidth);
}

void CSimpleSplitter::MovePanes()
{
    const int across = AcrossExtent();
    for (int i = 0; i < m_paneCount; ++i) {
        QWidget* pane = m_panes[i];
        if (!pane)
            continue;
        const int start = m_positions[i];
        const int length = std::max(m_positions[i + 1] - m_barWidth - start, 0);
        if (SideBySide())
            pane->setGeometry(start, 0, length, across);
        else
            pane->setGeometry(0, start, across, length);
    }
}

LRESULT CSimpleSplitter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The cast to SHORT keeps the sign, since the captured mouse can be left of or above the
    // window.
    const int x = static_cast<SHORT>(LOWORD(lParam));
    const int y = static_cast<SHORT>(HIWORD(lParam));
    const int along = SideBySide() ? x : y;
    switch (message) {
    case WM_SIZE:
        Layout();
        MovePanes();
        return 0;
    case WM_LBUTTONDOWN: OnButtonDown(along); return 0;
    case WM_MOUSEMOVE: OnMouseMove(along); return 0;
    case WM_LBUTTONUP: OnButtonUp(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CSimpleSplitter::OnButtonDown(int along)
{
    if (m_paneCount < 2)
        return;
    SetCapture(GetSafeHwnd());
    int bar = 1;
    // m_positions[bar] is the far edge of that bar, so the search stops at the first bar that does
    // not end before the mouse; the last bar is taken if none is found.
    while (bar < m_paneCount - 1 && m_positions[bar] < along)
        ++bar;
    m_draggedBar = bar;
    m_trackerPosition = m_positions[bar];
    // Keeps the bar at the same distance from the mouse: grabbed at 102 with its edge at 104, the
    // offset is -2, and a move to 150 puts the edge at 152.
    m_grabOffset = along - m_positions[bar];
    m_trackerLength = AcrossExtent();
    m_trackerShown = true;
    update();
}

void CSimpleSplitter::OnMouseMove(int along)
{
    if (m_draggedBar == 0)
        return;
    const int i = m_draggedBar;
    int position = along - m_grabOffset;
    // Both limits leave the minimum size to the pane on either side. With positions 0, 104 and
    // 208, a bar of 4 and a minimum of 50, the edge stays between 54 and 154. The lower limit is
    // applied last and wins if the two cross.
    position = std::min(position, m_positions[i + 1] - m_minimumSize - m_barWidth);
    position = std::max(position, m_positions[i - 1] + m_minimumSize + m_barWidth);
    m_trackerPosition = position;
    update();
}

void CSimpleSplitter::OnButtonUp()
{
    if (m_draggedBar == 0)
        return;
    const int i = m_draggedBar;
    m_draggedBar = 0;
    m_trackerShown = false;
    ReleaseCapture();
    m_positions[i] = m_trackerPosition;
    const std::int64_t L = AxisExtent() - std::int64_t{m_paneCount - 1} * m_barWidth;
    // Without free space there is nothing to share: the proportions stay as they were.
    if (L > 0) {
        // Only the two panes beside the bar change, so the others keep their sizes. With L = 200
        // and the edge dropped at 154 between 0 and 208, the panes of 150 and 50 pixels get 24576
        // and 8192.
        m_proportions[i - 1] = static_cast<std::int32_t>(
            ((std::int64_t{m_positions[i]} - m_positions[i - 1] - m_barWidth) * kWhole + L / 2) / L);
        m_proportions[i] = static_cast<std::int32_t>(
            ((std::int64_t{m_positions[i + 1]} - m_positions[i] - m_barWidth) * kWhole + L / 2) / L);
    }
    MovePanes();
    update();
}

void CSimpleSplitter::OnPaint(CDC* dc)
{
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    // The button face as the colour scheme gives it to every window, not the fixed system one.
    const QColor color = palette().color(QPalette::Button);
    const int across = AcrossExtent();
    for (int i = 1; i < m_paneCount; ++i) {
        // A position is the start of the pane after the bar, so the bar is painted in the
        // m_barWidth pixels before it.
        const int end = m_positions[i];
        if (SideBySide())
            painter->fillRect(end - m_barWidth, 0, m_barWidth, across, color);
        else
            painter->fillRect(0, end - m_barWidth, across, m_barWidth, color);
    }
    if (m_trackerShown) {
        // The half-tone band of the bar being dragged, inverted over what lies beneath.
        painter->save();
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QBrush band(Qt::white, Qt::Dense4Pattern);
        if (SideBySide())
            painter->fillRect(m_trackerPosition - m_barWidth, 0, m_barWidth, m_trackerLength, band);
        else
            painter->fillRect(0, m_trackerPosition - m_barWidth, m_trackerLength, m_barWidth, band);
        painter->restore();
    }
}
