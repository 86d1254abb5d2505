#include "properties/editors/CPropertyListItem.h"

#include "core/LocaleFormat.h"
#include "ui/ColorSchemes.h"
#include "properties/editors/DateClipboard.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QColor SchemeQColor(int entry)
{
    const COLORREF color = GetSchemeColor(entry);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// One line ends with an ellipsis at the cell's bottom; several lines wrap and are cut by the cell.
void DrawCellText(QPainter& painter, const QRect& cell, const std::u16string& text, bool oneLine)
{
    if (text.empty() || cell.width() <= 0)
        return;
    const QString shown = QString::fromStdU16String(text);
    if (oneLine) {
        const QString elided = painter.fontMetrics().elidedText(shown, Qt::ElideRight, cell.width());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, elided);
        return;
    }
    painter.save();
    painter.setClipRect(cell);
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    painter.restore();
}

} // namespace

CPropertyListItem::CPropertyListItem(CPropertyListItemHeader* header, METADATA_TAG tag, std::u16string label,
                                     std::u16string text, bool editable, bool numeric, int group, int textLimit)
    : CMultiValueOwner(tag), m_label(std::move(label)), m_text(std::move(text)), m_editable(editable),
      m_numeric(numeric), m_header(header), m_group(group), m_textLimit(textLimit)
{
}

CPropertyListItem::~CPropertyListItem() = default;

bool CPropertyListItem::IsHidden() const { return m_header && m_header->IsCollapsed(); }

bool CPropertyListItem::PlaceCells(const QRect& row, int labelWidth)
{
    if (IsHidden())
        return false;
    m_labelCell = QRect(QPoint(row.left(), row.top()), QPoint(row.left() + labelWidth - 1, row.bottom()));
    m_valueCell = QRect(QPoint(row.left() + labelWidth + 10, row.top()), row.bottomRight());
    return true;
}

bool CPropertyListItem::Draw(QPainter& painter, const QRect& row, int labelWidth, const QFont& font, const QFont&)
{
    if (IsHidden())
        return false;
    painter.save();
    painter.setFont(font);
    const bool oneLine = GetLineCount() == 1;
    m_labelCell = QRect(QPoint(row.left(), row.top()), QPoint(row.left() + labelWidth - 1, row.bottom()));
    if (m_selected)
        painter.fillRect(m_labelCell, SchemeQColor(kPropSelectedLabel));
    painter.setPen(SchemeQColor(kPropLabelText));
    DrawCellText(painter, m_labelCell.adjusted(5, 0, 0, 0), m_label, oneLine);

    m_valueCell = QRect(QPoint(row.left() + labelWidth + 5, row.top()), row.bottomRight());
    if (m_editable || m_highlighted)
        painter.fillRect(m_valueCell, SchemeQColor(kPropEditableBackground));
    m_valueCell.setLeft(m_valueCell.left() + 5);
    painter.setPen(SchemeQColor(kPropValueText));
    DrawCellText(painter, m_valueCell, GetText(), oneLine);
    painter.restore();
    return true;
}

int CPropertyListItem::HitTest(const QPoint& point, int offset) const
{
    if (IsHidden())
        return kHitOutside;
    const QPoint at = point + QPoint(0, offset);
    if (m_labelCell.contains(at))
        return kHitLabel;
    if (m_valueCell.contains(at))
        return kHitValue;
    return kHitOutside;
}

CPropertyListItemHeader::CPropertyListItemHeader(std::u16string label, int group)
    : CPropertyListItem(nullptr, -1, std::move(label), {}, false, false, group, 0)
{
}

bool CPropertyListItemHeader::PlaceCells(const QRect& row, int)
{
    m_labelCell = row;
    m_valueCell = QRect();
    return true;
}

bool CPropertyListItemHeader::Draw(QPainter& painter, const QRect& row, int, const QFont&, const QFont& bold)
{
    painter.save();
    painter.fillRect(row, SchemeQColor(kPropHeaderBackground));
    const int x = row.left() + 3;
    const int y = row.top() + row.height() / 2 - 4;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(x, y, 8, 8);
    painter.drawLine(x + 2, y + 4, x + 6, y + 4);
    if (m_collapsed)
        painter.drawLine(x + 4, y + 2, x + 4, y + 6);
    painter.setFont(bold);
    painter.setPen(SchemeQColor(kPropHeaderText));
    const QRect textCell = row.adjusted(15, 0, 0, 0);
    const QString label = QString::fromStdU16String(m_label);
    painter.drawText(textCell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    m_labelCell = row;
    m_valueCell = QRect();
    if (m_selected) {
        QRect extent = painter.fontMetrics().boundingRect(textCell, Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.setPen(QPen(SchemeQColor(kPropHeaderText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(extent.adjusted(-1, 0, 1, -1));
    }
    painter.restore();
    return true;
}

int CPropertyListItemHeader::Toggle()
{
    m_collapsed = !m_collapsed;
    return m_collapsed ? 1 : 0;
}

int CPropertyListItemHeader::HitTest(const QPoint& point, int offset) const
{
    return CPropertyListItem::HitTest(point, offset) == kHitLabel ? kHitHeader : kHitOutside;
}

CPropertyListItemDate::CPropertyListItemDate(CPropertyListItemHeader* header, int group, METADATA_TAG tag,
                                             std::u16string label, const SYSTEMTIME& date, bool editable)
    : CPropertyListItem(header, tag, std::move(label), {}, editable, false, group, 0), m_date(date)
{
}

std::u16string CPropertyListItemDate::GetText() const
{
    if (!orquil::editors::IsCompleteSystemTime(m_date))
        return {};
    std::u16string text = FormatDateTimeLocal(m_date, true, true);
    if (text.size() > 500)
        text.resize(500);
    return text;
}

CPropertyListItemSingleLookupList::CPropertyListItemSingleLookupList(CPropertyListItemHeader* header, int group,
                                                                     METADATA_TAG tag, std::u16string label,
                                                                     std::u16string text, bool editable)
    : CPropertyListItem(header, tag, std::move(label), std::move(text), editable, false, group, 0)
{
}

CPropertyListItemCheckBox::CPropertyListItemCheckBox(CPropertyListItemHeader* header, int group, METADATA_TAG tag,
                                                     std::u16string label, std::u16string text, bool editable)
    : CPropertyListItem(header, tag, std::move(label), std::move(text), editable, false, group, 0)
{
}

CPropertyListItemMultiline::CPropertyListItemMultiline(CPropertyListItemHeader* header, int group, METADATA_TAG tag,
                                                       std::u16string label, std::u16string text, bool editable,
                                                       bool multiValue, int textLimit)
    : CPropertyListItem(header, tag, std::move(label), std::move(text), editable, false, group, textLimit),
      m_multiValue(multiValue)
{
}
