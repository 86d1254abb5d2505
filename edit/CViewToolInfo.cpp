/*
 * Shows the active tool as an icon and title drawn into a cached pixmap, which painting blends
 * over the panel background. A new tool's data is stored at once, but the old pixmap stays while
 * it fades out; at zero the fade callback redraws it and starts the fade-in. A resize redraws it
 * directly. The layout pass also settles the tip text, because it finds out whether the title
 * fits.
 */
#include "edit/CViewToolInfo.h"

#include "ui/ColorSchemes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

QColor InfoSchemeColour(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The edit panel's background and text entries of the colour scheme.
QColor InfoBackColour()
{
    return InfoSchemeColour(21);
}

QColor InfoTextColour()
{
    return InfoSchemeColour(117);
}

} // namespace

CViewToolInfo::CViewToolInfo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Tool Info"));
    setProperty("controlId", IDC_TOOL_INFO);
    setMinimumHeight(18);
    m_fader.SetCallback(&CViewToolInfo::OnFade, this);
}

CViewToolInfo::~CViewToolInfo()
{
    // The fader's callback holds a raw pointer to this object, so it is stopped before the members
    // go away.
    m_fader.Stop();
}

void CViewToolInfo::SetToolInfo(const QPixmap& icon, const QString& name, const QString& description)
{
    if (icon.cacheKey() == m_icon.cacheKey() && name == m_title)
        return;
    m_icon = icon;
    m_title = name;
    m_description = description;
    m_tipText = description;
    m_fadingOut = true;
    // When the fade does not start, the zero step is run by hand so that the new content is still
    // rendered.
    if (!m_fader.Start(0.25, 0.03, 255, 0))
        OnFade(this, 0);
}

void CViewToolInfo::OnFade(void* self, double value)
{
    auto* pane = static_cast<CViewToolInfo*>(self);
    pane->m_alpha = static_cast<int>(value);
    pane->update();
    // The cast drops fractions, so 0.6 already counts as zero. The flag limits the swap to one per
    // change.
    if (pane->m_fadingOut && pane->m_alpha == 0) {
        pane->m_fadingOut = false;
        pane->RenderToolInfo();
        pane->m_fader.Start(0.25, 0.03, 1, 255);
    }
}

void CViewToolInfo::RenderToolInfo()
{
    if (width() <= 0 || height() <= 0)
        return;
    m_content = QPixmap(size());
    m_content.fill(InfoBackColour());
    QPainter painter(&m_content);
    painter.setPen(InfoTextColour());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int contentWidth = metrics.horizontalAdvance(m_title) + (m_icon.isNull() ? 0 : 20);
    // With an icon, a 40-pixel title needs 60 pixels. A pane 100 wide puts the icon at 20 and the
    // text at 40; a pane 50 wide starts at 0 and cuts the title to 30.
    if (width() < contentWidth) {
        m_tipText = m_title + QStringLiteral("\r\n") + m_description;
        contentWidth = width();
    } else {
        m_tipText = m_description;
    }
    int x = (width() - contentWidth) / 2;
    if (!m_icon.isNull()) {
        painter.drawPixmap(QRect(x, (height() - 16) / 2, 16, 16), m_icon);
        x += 20;
    }
    // Below 20 pixels of width the icon's advance would make the remaining space negative, hence
    // the clamp.
    m_shownTitle = metrics.elidedText(m_title, Qt::ElideRight, std::max(0, width() - x));
    if (!m_title.isEmpty())
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         m_shownTitle);
}

void CViewToolInfo::paintEvent(QPaintEvent*)
{
    if (m_content.isNull())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), InfoBackColour());
    painter.setOpacity(m_alpha / 255.0);
    painter.drawPixmap(0, 0, m_content);
}

void CViewToolInfo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RenderToolInfo();
}

bool CViewToolInfo::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (m_tipText.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(),
                               QString(m_tipText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
        return true;
    }
    return QWidget::event(event);
}
