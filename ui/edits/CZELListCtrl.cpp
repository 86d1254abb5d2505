/*
 * Gives a QTreeWidget the look of a flat report list and item calls in the Windows manner. Drawing
 * is split: the proxy style suppresses Qt's row panel and focus frame, the delegate paints the
 * cells from the list's own colour fields, and event() takes over the list's paint to draw the
 * flat border. Rows are top-level items whose column 0 also carries an image index, resolved
 * through SmallImage at paint time. A change to cell colours must repaint the viewport, a change
 * to the border the list itself.
 */
#include "ui/edits/CZELListCtrl.h"

#include "platform/window/WindowMessages.h"
#include "ui/edits/EditsCommon.h"

#include "platform/gdi/GdiPaint.h"
#include "ui/ColorSchemes.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>

namespace {

// The cells draw everything of a row: no row panel, no focus frame over them.
class CZELListStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect || element == PE_PanelItemViewRow)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

constexpr int ListImageRole = Qt::UserRole + 1;

// Every cell drawn as the list's custom drawing does: background, 5-pixel margins, the icon of
// column 0, and the highlight only behind the text of a selected cell.
class CZELListCellDelegate : public QStyledItemDelegate {
public:
    explicit CZELListCellDelegate(CZELListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using orquil::edits::ToQColor;
        // Font and pen are changed below; the painter is shared with the cells drawn next.
        painter->save();
        QRect r = option.rect;
        painter->fillRect(r, ToQColor(m_list->GetBkColor()));
        r.adjust(5, 0, -5, 0);
        if (index.column() == 0 && m_list->m_firstColumnIcons) {
            const QModelIndex first = index.siblingAtColumn(0);
            const QVariant image = first.data(ListImageRole);
            if (const QPixmap* pixmap = image.isValid() ? m_list->SmallImage(image.toInt()) : nullptr)
                painter->drawPixmap(r.topLeft(), *pixmap);
            // Applied even when the row has no image, so the texts of column 0 line up. In a cell
            // 100 pixels wide starting at 0, the icon sits at 5 and the text gets 26 to 94.
            r.setLeft(r.left() + 21);
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics metrics(option.font);
        // Asked for the row, not taken from the cell's own state, so the columns of a row agree.
        const bool selected =
            m_list->selectionModel() && m_list->selectionModel()->isRowSelected(index.row(), index.parent());
        QColor textColor = ToQColor(m_list->GetTextColor());
        if (selected) {
            // The highlight reaches two pixels past the text on both sides: 40 pixels of text at
            // 26 fill 24 to 67. The cap keeps a long text's highlight inside the cell's 5-pixel
            // margins.
            const int w = std::min(metrics.horizontalAdvance(text), r.width());
            painter->fillRect(QRect(r.left() - 2, r.top(), w + 4, r.height()), ToQColor(m_list->GetHighlightColor()));
            textColor = ToQColor(m_list->GetHighlightTextColor());
        }
        painter->setFont(option.font);
        painter->setPen(textColor);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, r.width()));
        painter->restore();
    }

private:
    CZELListCtrl* m_list;
};

} // namespace

CZELListCtrl::CZELListCtrl(QWidget* parent, int id)
    : QTreeWidget(parent), m_highlightTextColor(GetSysColor(orquil::edits::ColorHighlightText)),
      m_highlightColor(GetSysColor(COLOR_HIGHLIGHT)), m_backColor(GetSysColor(COLOR_WINDOW)),
      m_textColor(GetSysColor(COLOR_WINDOWTEXT))
{
    orquil::edits::SetControlId(this, id);
    setRootIsDecorated(false);
    // With no indentation and no branch marks, column 0 starts at the cell's left edge like the
    // others.
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    // A new QTreeWidget already has one column; clearing it lets InsertColumn count from 0.
    setColumnCount(0);
    header()->setStretchLastSection(false);
    // Two pixels of frame: the border line and a ring in the list's background colour.
    setFrameStyle(QFrame::Panel | QFrame::Plain);
    setLineWidth(2);
    setItemDelegate(new CZELListCellDelegate(this));
    auto* listStyle = new CZELListStyle;
    // setStyle takes no ownership, so the list as parent has to delete the style.
    listStyle->setParent(this);
    setStyle(listStyle);
    CreateHandle({}, {}, this);
}

CZELListCtrl::~CZELListCtrl()
{
    DestroyHandle();
}

void CZELListCtrl::SetFlatBorder(BOOL flat)
{
    m_flatBorder = flat;
    if (flat) {
        setFrameStyle(QFrame::Panel | QFrame::Plain);
        setLineWidth(2);
    } else {
        // With the flag off, event() no longer intercepts the paint and Qt draws this frame
        // itself.
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }
    update();
}

void CZELListCtrl::SetBorderColor(COLORREF color)
{
    m_borderColor = color;
    update();
}

void CZELListCtrl::SetHighlightColors(COLORREF highlight, COLORREF highlightText)
{
    m_highlightColor = highlight;
    m_highlightTextColor = highlightText;
    viewport()->update();
}

int CZELListCtrl::InsertColumn(int column, std::u16string_view heading, int width)
{
    const int count = columnCount();
    // An index past the end appends: 9 with two columns becomes 2.
    column = std::clamp(column, 0, count);
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << headerItem()->text(i);
    // The headings from this place on move right: X inserted at 1 into A, B gives A, X, B. Texts
    // of existing rows keep their column numbers, so columns belong before rows.
    labels.insert(column, orquil::edits::ToQString(heading));
    setColumnCount(count + 1);
    setHeaderLabels(labels);
    // The width comes last because the column must exist before it can be sized.
    setColumnWidth(column, width);
    return column;
}

int CZELListCtrl::InsertItem(int item, std::u16string_view text, int image)
{
    // An index equal to the count is valid and appends.
    if (item < 0 || item > topLevelItemCount())
        return -1;
    auto* row = new QTreeWidgetItem;
    row->setText(0, orquil::edits::ToQString(text));
    // An index without a picture, such as -1, may be stored; SmallImage answers null for it and
    // the delegate draws no icon.
    row->setData(0, ListImageRole, image);
    // The tree owns the row from here on. Filling it beforehand means the view first sees it
    // complete.
    insertTopLevelItem(item, row);
    return item;
}

BOOL CZELListCtrl::SetItemText(int item, int subItem, std::u16string_view text)
{
    QTreeWidgetItem* row = topLevelItem(item);
    // topLevelItem gives null for an index out of range. The minimum of 1 allows text in column 0
    // before a column has been inserted.
    if (!row || subItem < 0 || subItem >= std::max(columnCount(), 1))
        return FALSE;
    row->setText(subItem, orquil::edits::ToQString(text));
    return TRUE;
}

int CZELListCtrl::GetItemCount() const
{
    return topLevelItemCount();
}

BOOL CZELListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    QTreeWidgetItem* row = topLevelItem(item);
    if (!row)
        return FALSE;
    // Only the selection bit is applied, and only when the mask names it; other bits are ignored
    // and still answer TRUE. An item of -1 finds no row and gives FALSE rather than addressing all
    // rows.
    if ((mask & LVIS_SELECTED) != 0)
        row->setSelected((state & LVIS_SELECTED) != 0);
    return TRUE;
}

void CZELListCtrl::SetBkColor(COLORREF color)
{
    m_backColor = color;
    QPalette pal = palette();
    // The delegate fills the cells from m_backColor, while the view paints the area below the last
    // row from the palette, so both must change.
    pal.setColor(QPalette::Base, orquil::edits::ToQColor(color));
    setPalette(pal);
    viewport()->update();
}

void CZELListCtrl::SetTextColor(COLORREF color)
{
    m_textColor = color;
    viewport()->update();
}

const QPixmap* CZELListCtrl::SmallImage(int index) const
{
    // The pointer leads into m_smallImages and holds only until that container changes; the
    // delegate uses it at once.
    return index >= 0 && index < static_cast<int>(m_smallImages.size()) ? &m_smallImages[index] : nullptr;
}

bool CZELListCtrl::event(QEvent* e)
{
    // The list's own paint events draw only the frame; the cells are the viewport's.
    if (e->type() == QEvent::Paint && m_flatBorder) {
        PaintBorder();
        return true;
    }
    return QTreeWidget::event(e);
}

void CZELListCtrl::PaintBorder()
{
    // Asked anew at each paint, so the blended border follows the parent's colours.
    const orquil::edits::CtlColorAnswer colors = orquil::edits::AskParentColors(this, GetSafeHwnd(), WM_CTLCOLORDLG);
    const COLORREF border = m_borderColor != orquil::edits::NoColor
                                ? m_borderColor
                                : BlendColorRef(colors.textColor, colors.backColor, 0.75);
    QPainter painter(this);
    auto frame = [&](const QRect& r, COLORREF c) {
        const QColor color = orquil::edits::ToQColor(c);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
    };
    // The corner between the two scroll bars, when both show, belongs to the frame's area too.
    painter.fillRect(rect(), orquil::edits::ToQColor(m_backColor));
    frame(rect(), border);
    // Together with the outer line this fills the two pixels of frame width set for the flat
    // style: in a list 200 pixels wide, columns 0 and 199 carry the border, 1 and 198 the ring.
    // The viewport and scroll bars are child widgets and paint over the fill inside.
    frame(rect().adjusted(1, 1, -1, -1), m_backColor);
}
