#include "ui/bars/CModeBar.h"

#include "core/ui/DialogTemplates.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/BarDrawing.h"

#include <QPainter>

namespace {

constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 24;
constexpr int kModeCount = 5;

} // namespace

CModeBar::CModeBar(QWidget* parent) : QWidget(parent)
{
    setProperty(orquil::ui::kControlIdProperty, kControlId);
    const RECT size = GetRequiredSize();
    setFixedSize(size.right, size.bottom);
    RebuildColors();
    m_rebuilds = 0;
}

RECT CModeBar::GetRequiredSize() const
{
    return RECT{0, 0, kButtonWidth * kModeCount, kButtonHeight};
}

QSize CModeBar::sizeHint() const
{
    const RECT size = GetRequiredSize();
    return QSize(size.right - size.left, size.bottom - size.top);
}

void CModeBar::SelectMode(int mode)
{
    m_mode = mode;
    update();
}

void CModeBar::RebuildColors()
{
    m_colors.clear();
    for (int entry = kFirstColorEntry; entry <= kLastColorEntry; ++entry)
        m_colors.push_back(GetSchemeColor(entry));
    ++m_rebuilds;
    update();
}

void CModeBar::paintEvent(QPaintEvent*)
{
    if (m_colors.size() < 4)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), orquil::ui::bars::ToQColor(m_colors[0]));
    for (int i = 0; i < kModeCount; ++i) {
        const QRect cell(i * kButtonWidth, 0, kButtonWidth, kButtonHeight);
        painter.fillRect(cell.adjusted(2, 2, -2, -2), orquil::ui::bars::ToQColor(m_colors[i == m_mode ? 2 : 1]));
    }
}
