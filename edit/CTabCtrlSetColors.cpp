#include "edit/CTabCtrlSetColors.h"

#include "ui/ColorSchemes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

QColor TabSchemeColour(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QColor BlendTabColour(const QColor& a, const QColor& b, double weightOfA)
{
    return QColor(static_cast<int>(a.red() * weightOfA + b.red() * (1 - weightOfA)),
                  static_cast<int>(a.green() * weightOfA + b.green() * (1 - weightOfA)),
                  static_cast<int>(a.blue() * weightOfA + b.blue() * (1 - weightOfA)));
}

} // namespace

EditTabColors EditTabColors::FromCurrentScheme()
{
    EditTabColors colors;
    colors.panel = TabSchemeColour(21);
    colors.text = TabSchemeColour(117);
    // The tabs stand a little lighter than the panel, the inactive ones between the two.
    colors.tab = colors.panel.lighter(135);
    colors.inactive = BlendTabColour(colors.panel, colors.tab, 0.5);
    colors.line = colors.panel.lighter(180);
    colors.accent = QColor(0x33, 0x99, 0xFF);
    colors.group = colors.tab;
    return colors;
}

CTabCtrlSetColors::CTabCtrlSetColors(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
}

void CTabCtrlSetColors::SetUseColors(bool use)
{
    m_useColors = use;
    update();
}

void CTabCtrlSetColors::SetButtonStyle(bool buttons)
{
    m_buttonStyle = buttons;
    update();
}

QColor CTabCtrlSetColors::GetTabColor() const
{
    return EditTabColors::FromCurrentScheme().tab;
}

QColor CTabCtrlTitle::GetTabColor() const
{
    return EditTabColors::FromCurrentScheme().panel;
}

void CTabCtrlSetColors::SetTabTextColor(int index, const QColor& color)
{
    setTabData(index, color);
    update();
}

void CTabCtrlSetColors::paintEvent(QPaintEvent* event)
{
    if (!m_useColors) {
        QTabBar::paintEvent(event);
        return;
    }
    const EditTabColors colors = EditTabColors::FromCurrentScheme();
    const QColor tabColour = GetTabColor();
    QPainter painter(this);
    painter.fillRect(rect(), colors.panel);
    const bool single = count() == 1 && tabRect(0).width() >= width();
    const QColor selectedFill = single ? colors.panel : m_buttonStyle ? colors.inactive : tabColour;
    const QColor otherFill = m_buttonStyle ? tabColour : colors.inactive;
    const QColor otherText = BlendTabColour(colors.text, colors.inactive, 0.5);
    painter.setFont(font());
    for (int index = 0; index < count(); ++index) {
        QRect box = tabRect(index).adjusted(-1, 0, -1, 0);
        const bool selected = index == currentIndex();
        if (selected && !m_buttonStyle)
            box.adjust(0, 0, 0, 1);
        painter.fillRect(box, selected ? selectedFill : otherFill);
        painter.setPen(colors.line);
        painter.drawLine(box.bottomLeft(), box.topLeft());
        painter.drawLine(box.topLeft(), box.topRight());
        if (m_buttonStyle) {
            const int bottom = box.bottom() - 1;
            painter.drawLine(box.topRight(), QPoint(box.right(), bottom));
            painter.drawLine(QPoint(box.right(), bottom), QPoint(box.left(), bottom));
        } else {
            painter.drawLine(box.topRight(), box.bottomRight());
        }
        QColor textColour = selected ? colors.text : otherText;
        const QVariant own = tabData(index);
        if (own.canConvert<QColor>() && own.value<QColor>().isValid())
            textColour = own.value<QColor>();
        const QIcon image = tabIcon(index);
        if (!image.isNull()) {
            const QSize size = iconSize();
            image.paint(&painter, QRect(QPoint(box.left() + 3, box.top() + (box.height() - size.height()) / 2), size));
        }
        painter.setPen(textColour);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, tabText(index));
    }
    if (count() > 0 && !m_buttonStyle) {
        painter.setPen(colors.line);
        const int bottom = tabRect(0).bottom();
        painter.drawLine(0, bottom, width(), bottom);
    }
}

CTabCtrlSetGroupColors::CTabCtrlSetGroupColors(QWidget* parent) : CTabCtrlSetColors(parent)
{
    setMouseTracking(true);
}

void CTabCtrlSetGroupColors::paintEvent(QPaintEvent*)
{
    const EditTabColors scheme = EditTabColors::FromCurrentScheme();
    const QPalette system = palette();
    const bool own = UsesColors();
    const QColor group = own ? scheme.group : system.color(QPalette::Button);
    const QColor text = own ? scheme.text : system.color(QPalette::ButtonText);
    const QColor line = own ? scheme.line : system.color(QPalette::Dark);
    const QColor accent = own ? scheme.accent : system.color(QPalette::ButtonText);
    const QColor dim = BlendTabColour(text, group, 0.5);
    const QColor etch = own ? BlendTabColour(dim, line, 0.75) : system.color(QPalette::Light);
    QPainter painter(this);
    painter.fillRect(rect(), group);
    painter.setFont(font());
    for (int index = 0; index < count(); ++index) {
        const QRect box = tabRect(index).adjusted(-1, 0, -1, 0);
        painter.fillRect(box, group);
        if (index > 0) {
            painter.setPen(etch);
            painter.drawLine(box.topLeft(), box.bottomLeft());
        }
        if (index < count() - 1) {
            painter.setPen(line);
            painter.drawLine(box.topRight(), box.bottomRight());
        }
        painter.setPen(index == currentIndex() ? text : index == m_hovered ? accent : dim);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, tabText(index));
    }
}

void CTabCtrlSetGroupColors::mouseMoveEvent(QMouseEvent* event)
{
    const int hovered = tabAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
    CTabCtrlSetColors::mouseMoveEvent(event);
}

void CTabCtrlSetGroupColors::leaveEvent(QEvent* event)
{
    m_hovered = -1;
    update();
    CTabCtrlSetColors::leaveEvent(event);
}

void CTabCtrlSetColors::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    AdoptSpinControl();
}

void CTabCtrlSetColors::AdoptSpinControl()
{
    if (m_spinAdopted)
        return;
    // The arrows are tool buttons laid over the strip; the cursor on them is not on a tab.
    const QList<QToolButton*> arrows = findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    if (arrows.isEmpty())
        return;
    for (QToolButton* arrow : arrows)
        arrow->installEventFilter(this);
    m_spinAdopted = true;
}

bool CTabCtrlSetColors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter && qobject_cast<QToolButton*>(watched) && watched->parent() == this)
        OnSpinEntered();
    return QTabBar::eventFilter(watched, event);
}

void CTabCtrlSetGroupColors::OnSpinEntered()
{
    if (m_hovered != -1) {
        m_hovered = -1;
        update();
    }
}
