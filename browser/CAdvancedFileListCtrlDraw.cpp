// Painting of the browser's file list window: rows in the six views, group headers, the details
// grid, the empty-list message and the owner-drawn column header.

#include "browser/CAdvancedFileListCtrl.h"

#include "browser/CFileListControllerBase.h"
#include "browser/IAFLThumnailController.h"
#include "browser/RatingScopes.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/IconFile.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QColor>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Where the list's named colours live in the scheme tables.
constexpr int kAflHeaderColorA = 49;
constexpr int kAflHeaderColorB = 54;
constexpr int kAflHeaderText = 51;
constexpr int kAflHeaderLine = 52;
constexpr int kAflBaseColor = 56;
constexpr int kAflFocusedSelBack = 57;
constexpr int kAflFocusedSelText = 59;
constexpr int kAflUnfocusedSelBack = 60;
constexpr int kAflUnfocusedSelText = 61;
constexpr int kAflSortShade = 48;
constexpr int kAflGridColor = 50;
constexpr int kAflLabelFixedColor = 232;
constexpr int kAflTintColor = 214;
constexpr int kAflHotColor = 62;
// A size in pixels, unlike the scheme indices above it: DrawEmptyText uses it for the icon beside
// the message.
constexpr int kAflSystemIconSize = 32;

// A COLORREF keeps red in its lowest byte and Qt's packed colours keep blue there, so the channels
// are taken out one by one instead of passing the number on.
QColor AflColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A RECT's right and bottom lie one past the last pixel, while QRect::right() and bottom() are the
// last pixel itself. RECT{0, 0, 10, 5} becomes a QRect whose right() is 9, which is why the
// drawing code below often adds 1 to right().
QRect AflRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

/// Fills printf-style %d and %s places in order with the arguments.
std::u16string AflFormat(const std::u16string& pattern, std::initializer_list<std::u16string> args)
{
    std::u16string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only the exact pairs %d and %s count as places. Anything else after a percent sign is
        // copied as it stands, so "%%" stays two characters. Inserted text goes straight to the
        // output and is not searched for places again.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'd' || pattern[i + 1] == u's')) {
            // A place with no argument left disappears from the result, and arguments beyond the
            // last place are ignored.
            if (next != args.end())
                out += *next++;
            // Steps onto the letter; the loop's own increment then passes it.
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

std::u16string AflNumber(int n)
{
    return QString::number(n).toStdU16String();
}

// Halves each channel separately and rounds down: 255 and 0 give 127. The byte values widen to int
// before the addition, so the sum cannot overflow.
COLORREF AflAverage(COLORREF a, COLORREF b)
{
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

} // namespace

// Looks for an exact match and scales nothing: the first 32-bit image of the asked size wins. A
// file that cannot be opened or holds no such image gives a null QImage, which callers test before
// drawing.
QImage AflLoadIcon(UINT id, int size)
{
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(id)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const BYTE*>(bytes.constData());
    for (const orquil::ui::IconEntry& entry :
         orquil::ui::ReadIconDirectory(std::span<const BYTE>(data, static_cast<std::size_t>(bytes.size())))) {
        const BITMAPINFOHEADER& h = entry.header;
        // An icon's bitmap header counts the colour rows and the mask rows together, so a 32 pixel
        // icon states a height of 64.
        if (h.biBitCount != 32 || h.biWidth != size || h.biHeight / 2 != size)
            continue;
        // Rows of 32-bit pixels are whole multiples of four bytes, so no padding has to be added.
        const std::size_t stride = static_cast<std::size_t>(size) * 4;
        // The copy below reads size rows straight after the header. An entry too short for that is
        // passed over and the next one is tried.
        if (entry.image.size() < h.biSize + stride * static_cast<std::size_t>(size))
            continue;
        const BYTE* bits = entry.image.data() + h.biSize;
        QImage image(size, size, QImage::Format_ARGB32);
        // The bitmap stores its bottom row first, so stored row 0 goes to the last scan line.
        // Copying in the same order would turn the icon upside down.
        for (int y = 0; y < size; ++y)
            std::memcpy(image.scanLine(size - 1 - y), bits + stride * static_cast<std::size_t>(y), stride);
        return image;
    }
    return {};
}

// Text that fits is returned unchanged. The result depends on the metrics given, so the caller has
// to pass those of the font it draws with, as DrawGroupHeader does with the bold one.
QString AflShortenCaption(const QString& caption, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(caption) <= width)
        return caption;
    // The search starts at index 1 so that a leading slash does not count as the end of the first
    // part. "/home/ann/pics/2020" has its first slash at 5 and its last at 14, which gives
    // "/home/.../2020".
    const qsizetype firstSlash = caption.indexOf(u'/', 1);
    const qsizetype lastSlash = caption.lastIndexOf(u'/');
    // Two different slashes are needed to have a middle to leave out. In "/home/pics" both
    // searches find index 5, so that caption is shortened at its end like plain text.
    if (firstSlash > 0 && lastSlash > firstSlash) {
        const QString path = caption.left(firstSlash + 1) + QStringLiteral("...") + caption.mid(lastSlash);
        if (metrics.horizontalAdvance(path) <= width)
            return path;
        return metrics.elidedText(path, Qt::ElideRight, width);
    }
    return metrics.elidedText(caption, Qt::ElideRight, width);
}

// DrawEmptyText and NormalBackground start from the same controller colour, so the empty window,
// unmarked rows and the space around them match. Without a controller the grouped list's own
// colour applies.
COLORREF CAdvancedFileListCtrl::GetBkColor() const
{
    return m_pController ? m_pController->GetBackgroundColor() : CGroupingListCtrl::GetBkColor();
}

// The drawing code here looks its scheme colours up at each paint. The grouped list's own colours
// and its buttons are handed over instead, so after a scheme change this has to run for them to
// follow.
void CAdvancedFileListCtrl::ApplyColorScheme()
{
    SetColors(GetSchemeColor(kAflFocusedSelText), GetSchemeColor(kAflUnfocusedSelText), GetSchemeColor(kAflHotColor),
              GetSchemeColor(kAflFocusedSelBack));
    ApplySchemeToGroupButtons();
    SetContentsButtonColors(GetSchemeColor(kAflHeaderText), GetSchemeColor(kAflHeaderColorB),
                            GetSchemeColor(kAflHeaderLine), GetSchemeColor(kAflFocusedSelText),
                            GetSchemeColor(kAflFocusedSelBack), GetSchemeColor(kAflBaseColor));
}

// Painting entry points -----------------------------------------------------------------------------------

void CAdvancedFileListCtrl::OnPaint(CDC* dc)
{
    // With no rows the message fills the whole client area itself, and the grouped list's painting
    // is left out.
    if (m_rowCount == 0) {
        DrawEmptyText(dc);
        return;
    }
    // DrawEmptyText sets the flag. It is cleared before the invalidation, so the extra repaint is
    // asked for once and does not ask for another.
    if (m_emptyTextDrawn) {
        // The message may reach below the rows' first line: clear that band once more.
        m_emptyTextDrawn = 0;
        const RECT band{0, 0, width(), m_emptyTextBottom + 30};
        InvalidateRect(&band, TRUE);
    }
    CGroupingListCtrl::OnPaint(dc);
}

// Common entry for each row: it checks the row, sets the default font, and hands headers and items
// to the method for their look. The methods it calls index m_rows and use m_pController without
// checking again, so these tests have to stay in front.
void CAdvancedFileListCtrl::DrawItem(CDC* dc, const RECT& rect, int row)
{
    CRowPainter rowPainter(dc);
    if (!rowPainter.Get() || row < 0 || row >= m_rowCount || !m_pController)
        return;
    QPainter& painter = *rowPainter.Get();
    // DrawListItem and DrawIconsItem measure with the plain font but do not set it on the painter;
    // they rely on this line.
    painter.setFont(m_plainFont);
    const Item_Tag& t = m_rows[row];
    if (t.type == GLC_HEADER) {
        DrawGroupHeader(painter, rect, row);
        return;
    }
    // An entry that went away since the rows were loaded draws nothing until the next load.
    std::u16string name;
    if (!m_pController->GetItemDisplayName(FlatItemIndex(row), name))
        return;
    // These are the controller's view modes, which differ from the layouts the list's own
    // GetViewMode returns. Mode 4 reaches the default branch and is drawn as a tile, while layout
    // 4 in SetItemColors and GetLabelEditRect is a view with columns and a thumbnail box.
    switch (m_pController->GetViewMode()) {
    case 1: DrawDetailsRow(painter, rect, row, false); break;
    case 5: DrawDetailsRow(painter, rect, row, true); break;
    case 2: DrawListItem(painter, rect, row); break;
    case 3: DrawIconsItem(painter, rect, row); break;
    default: DrawThumbnailItem(painter, rect, row); break;
    }
}

// Gathers the row's state into one bit set for the thumbnail painter. It takes both positions:
// `row` indexes m_rows, header rows included, and `flat` is what the controller understands.
unsigned CAdvancedFileListCtrl::StateFlags(int row, int flat) const
{
    unsigned flags = 0;
    if (IsItemSelected(row))
        flags |= kThumbSelected;
    if (row == GetFocusRow())
        flags |= kThumbFocused;
    if (hasFocus())
        flags |= kThumbListFocused;
    // The controller counts entries without header rows. With rows header, item, item, header,
    // item, the item at row 4 has flat index 2.
    if (m_pController->IsFolderItem(flat))
        flags |= kThumbFolder;
    // A row counts as drop target when either the controller names it or its own state bit says
    // so.
    if (m_pController->m_nDropRowShown == row ||
        (row >= 0 && row < m_rowCount && (m_rows[row].state & GLC_STATE_DROPHILITED)))
        flags |= kThumbDropTarget;
    if (row < m_rowCount && (m_rows[row].state & GLC_STATE_HOT))
        flags |= kThumbHot;
    return flags;
}

// Colours ----------------------------------------------------------------------------------------------------

COLORREF CAdvancedFileListCtrl::NormalBackground(int group, int flat) const
{
    (void)group;
    const COLORREF normal = m_pController->GetBackgroundColor();
    const int style = m_pController->GetHighlightStyle();
    const COLORREF label = m_pController->GetItemLabelColor(flat);
    // A label value of 0 stands for no label, and since black is also COLORREF 0, a black label
    // leaves the background unchanged too.
    if (style == 0 || label == 0)
        return normal;
    // Style 1 marks a labelled row with one fixed scheme colour, whatever colour the label has.
    if (style == 1)
        return GetSchemeColor(kAflLabelFixedColor);
    const COLORREF tint = GetSchemeColor(kAflTintColor);
    const QColor labelColor = AflColor(label);
    const double value = AflColor(tint).valueF();
    // The brighter the scheme's tint, the paler the result: a brightness of 0.9 gives a saturation
    // of 0.3, while 0.1 would give 1.1 and is held at 1.
    const double saturation = std::min(1.2 - value, 1.0);
    // Only the hue comes from the label; brightness and saturation follow the scheme, so labels of
    // different strength give equally strong backgrounds. For a grey label hueF() returns -1,
    // which the clamp turns into hue 0.
    const QColor tinted =
        QColor::fromHsvF(std::max(0.0, static_cast<double>(labelColor.hueF())), std::max(0.0, saturation), value);
    return BlendColorRef(RGB(tinted.red(), tinted.green(), tinted.blue()), tint, 0.5);
}

// Works out a cell's two colours, the normal ones first and then either the selection or the sort
// shade over them. Views without columns pass column -1, which keeps the column rules out.
void CAdvancedFileListCtrl::SetItemColors(int row, int column, COLORREF& back, COLORREF& text) const
{
    int group = 0, item = 0;
    GetItemGroupAndIndex(row, group, item);
    back = NormalBackground(group, FlatItemIndex(row));
    text = m_pController->GetTextColor();
    const int layout = GetViewMode();
    // The row under a drag is coloured like a selected one, even when it is not part of the
    // selection.
    bool selected = IsItemSelected(row) || m_pController->m_nDropRowShown == row;
    // Without full-row selection the details view highlights column 0 alone. The test is on the
    // logical column, so the highlight moves with that column when the user reorders the header.
    if (layout == 1 && column > 0 && !m_pController->IsFullRowSelect())
        selected = false;
    if (selected) {
        const bool focused = hasFocus();
        const COLORREF selBack = GetSchemeColor(focused ? kAflFocusedSelBack : kAflUnfocusedSelBack);
        // In this layout the selection colour is mixed with the background found above, so a
        // label's tint still shows through, and the text keeps its normal colour. Elsewhere the
        // selection replaces both colours.
        if (layout == 4) {
            back = BlendColorRef(selBack, back, 0.7);
        } else {
            back = selBack;
            text = GetSchemeColor(focused ? kAflFocusedSelText : kAflUnfocusedSelText);
        }
        // Leaving here keeps the sort shade off selected cells.
        return;
    }
    int sortColumn = -1;
    // GetSortColumn has to come before the comparison, because it fills in sortColumn; until then
    // the variable holds -1.
    if ((layout == 1 || layout == 4) && column >= 0 && m_pController->IsHighlightSortColumn() &&
        m_pController->GetSortColumn(sortColumn) && sortColumn == column)
        back = AflAverage(back, GetSchemeColor(kAflSortShade));
}

// Rows ---------------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::DrawThumbnailItem(QPainter& painter, const RECT& cell, int row)
{
    // Converts the row for the thumbnail painter, which draws picture, label and state in one
    // call. The cell loses GetCellMargin() on each side first, and the overlays get that same
    // reduced cell.
    const int flat = FlatItemIndex(row);
    const int m = GetCellMargin();
    const RECT inner{cell.left + m, cell.top + m, cell.right - m, cell.bottom - m};
    std::u16string name;
    m_pController->GetItemDisplayName(flat, name);
    SIZE box{};
    m_pController->GetThumbnailSize(box);
    // 0 asks the painter for the shortcut mark and -1 for none.
    const int shortcut = m_pController->IsShortcutItem(flat) ? 0 : -1;
    const int mode = m_pController->GetViewMode() == 0 ? CThumbnail::kThumbnailMode : CThumbnail::kTileMode;
    m_thumbnail.DrawItem(painter, mode, flat, box, inner, StateFlags(row, flat), shortcut, name);
    // Comes after the picture, so that the overlays lie on top of it.
    DrawItemOverlays(painter, inner, row);
}

// Takes effect only for a controller that implements IAFLThumnailController, and for rows that
// resolve to a group and an item.
void CAdvancedFileListCtrl::DrawItemOverlays(QPainter& painter, const RECT& cell, int row)
{
    int group = 0, item = 0;
    if (!m_pThumbs || !GetItemGroupAndIndex(row, group, item))
        return;
    // The overlays draw through a device context wrapped around this same painter. Saving and
    // restoring keeps whatever pen, font or clipping they set from reaching the rows painted
    // afterwards.
    painter.save();
    CDC dc(&painter);
    m_pThumbs->DrawOverlays(group, item, &dc, &cell, IsItemSelected(row) != 0,
                            (m_rows[row].state & GLC_STATE_HOT) != 0);
    painter.restore();
}

// Walks the header in visual order, so cells follow columns the user has dragged, and passes on
// the logical number, by which texts and colours are looked up. `left` ends up at the right edge
// of the last shown column.
void CAdvancedFileListCtrl::DrawDetailsRow(QPainter& painter, const RECT& cell, int row, bool withThumbnail)
{
    QHeaderView* header = GetHeader();
    if (!header)
        return;
    int left = cell.left;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const int w = header->sectionSize(column);
        const RECT c{left, cell.top, left + w, cell.bottom};
        left += w;
        if (w > 0 && cell.bottom > cell.top)
            DrawDetailsCell(painter, c, row, column, withThumbnail);
    }
    // The dotted frame stops at the last column or at the cell's edge, whichever comes first. One
    // pixel is taken off width and height because drawRect puts the outline's far sides one pixel
    // beyond the given size.
    if (row == GetFocusRow() && hasFocus()) {
        QPen pen(AflColor(m_pController->GetTextColor()));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRect(cell.left, cell.top, std::min<int>(left, cell.right) - cell.left - 1, cell.bottom - cell.top - 1));
    }
}

// A controller that implements IAFLListHost is asked by group and item, any other by flat index.
// Returns FALSE for a row that has no group and item.
BOOL CAdvancedFileListCtrl::EntryText(int row, int column, std::u16string& text) const
{
    int group = 0, item = 0;
    if (!GetItemGroupAndIndex(row, group, item))
        return FALSE;
    if (m_pHost)
        return m_pHost->GetColumnText(group, item, column, text);
    return m_pController->GetItemText(FlatItemIndex(row), column, text);
}

// Gives a null image when the controller supplies no icons or has none for the row. QIcon may
// return a smaller picture than asked for, so callers either centre it by its real width or draw
// it into a fixed square.
QImage CAdvancedFileListCtrl::ItemIcon(int row, bool large) const
{
    int group = 0, item = 0;
    if (!m_pThumbs || !GetItemGroupAndIndex(row, group, item))
        return {};
    const int size = large ? 32 : m_smallIconWidth;
    const QIcon icon = m_pThumbs->GetItemIcon(group, item, large);
    return icon.isNull() ? QImage() : icon.pixmap(size, size).toImage();
}

void CAdvancedFileListCtrl::DrawDetailsCell(QPainter& painter, const RECT& cell, int row, int column,
                                            bool withThumbnail)
{
    QHeaderView* header = GetHeader();
    auto* model = header ? qobject_cast<QStandardItemModel*>(header->model()) : nullptr;
    // InsertColumns stores 1 under the user role of logical column 0. Reading the mark back finds
    // the name column wherever it has been dragged.
    const bool nameColumn = model && model->headerData(column, Qt::Horizontal, Qt::UserRole).toInt() == 1;
    const int flat = FlatItemIndex(row);
    COLORREF back = 0, text = 0;
    SetItemColors(row, column, back, text);
    int textLeft = cell.left + 10;
    RECT fill = cell;
    // The icon starts 4 pixels in and the background starts behind it, so the selection colour
    // does not run under the icon. With a 16 pixel icon the icon covers 4 to 19, and both fill and
    // text start at 20.
    if (nameColumn && !withThumbnail) {
        textLeft = cell.left + 4;
        fill.left = cell.left + m_smallIconWidth + 4;
    }
    painter.fillRect(AflRect(fill), AflColor(back));
    painter.save();
    // Keeps long text, or a picture wider than its column, from running into the neighbouring
    // column.
    painter.setClipRect(AflRect(cell));
    if (nameColumn && withThumbnail) {
        SIZE box{};
        m_pController->GetThumbnailSize(box);
        SIZE painterCell{};
        GetThumbnailBoxSize(painterCell);
        const int bw = painterCell.cx;
        const RECT thumbCell{cell.left, cell.top, cell.left + bw, cell.bottom};
        painter.fillRect(AflRect(thumbCell), AflColor(back));
        m_thumbnail.DrawReportPicture(painter, flat, box, thumbCell, StateFlags(row, flat),
                                      m_pController->IsShortcutItem(flat) ? 0 : -1, back);
        // The text starts right after the thumbnail box. GetLabelEditRect adds the same box width,
        // so the rename edit lies over the name; change both together.
        textLeft = cell.left + bw;
    } else if (nameColumn) {
        const QImage icon = ItemIcon(row, false);
        if (!icon.isNull())
            painter.drawImage(QRect(textLeft, cell.top + (cell.bottom - cell.top - m_smallIconWidth) / 2,
                                    m_smallIconWidth, m_smallIconWidth),
                              icon);
        // The space is taken even when no icon was drawn, so that names stay in line below each
        // other.
        textLeft += m_smallIconWidth;
    }
    std::u16string value;
    if (EntryText(row, column, value) && !value.empty()) {
        painter.setPen(AflColor(text));
        painter.setFont(m_plainFont);
        const bool right = m_pController->GetColumnAlignment(column) != 0;
        QRect area(textLeft, cell.top, cell.right - textLeft, cell.bottom - cell.top);
        if (right)
            area = QRect(cell.left, cell.top, cell.right - 10 - cell.left, cell.bottom - cell.top);
        const QString s = QString::fromStdU16String(value);
        const QFontMetrics metrics(m_plainFont);
        // Rows with a thumbnail are tall enough for several lines, so the text wraps there; in the
        // plain details view it is cut to one line.
        if (withThumbnail) {
            QRect needed = metrics.boundingRect(area, Qt::TextWordWrap, s);
            // Text that would nearly fill the cell gets an area 3 pixels shorter. In a cell 100
            // high, text needing 98 is more than 97, so the area becomes 97. GetLabelEditRect
            // applies the same limit to the rename edit.
            if (needed.height() > area.height() - 3)
                area.setHeight(area.height() - 3);
            painter.drawText(area, Qt::TextWordWrap | Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft), s);
        } else {
            // In a narrow name column the icon can leave a negative width: a column of 15 pixels
            // with the text starting at 20 gives -5, which is raised to 0 before the text is
            // shortened.
            painter.drawText(area, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft),
                             metrics.elidedText(s, Qt::ElideRight, std::max(0, area.width())));
        }
    }
    painter.restore();
}

// One line per entry: the background covers the whole cell, icon included, then come icon and
// shortened name. The font is the one DrawItem has set.
void CAdvancedFileListCtrl::DrawListItem(QPainter& painter, const RECT& cell, int row)
{
    COLORREF back = 0, text = 0;
    SetItemColors(row, -1, back, text);
    painter.fillRect(AflRect(cell), AflColor(back));
    const QImage icon = ItemIcon(row, false);
    if (!icon.isNull())
        painter.drawImage(QRect(cell.left, cell.top, m_smallIconWidth, m_smallIconWidth), icon);
    std::u16string name;
    m_pController->GetItemDisplayName(FlatItemIndex(row), name);
    const QRect area(cell.left + m_smallIconWidth, cell.top, cell.right - cell.left - m_smallIconWidth,
                     cell.bottom - cell.top);
    painter.setPen(AflColor(text));
    painter.drawText(
        area, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(m_plainFont).elidedText(QString::fromStdU16String(name), Qt::ElideRight, area.width()));
    // The frame follows the focus row alone; whether the window has the keyboard focus plays no
    // part here, unlike in the details and icon views.
    if (row == GetFocusRow()) {
        QPen pen(AflColor(text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(AflRect(cell).adjusted(0, 0, -1, -1));
    }
}

// Draws the large icon with the name below it. A row without the focus shows its name on one
// shortened line; the focus row shows the full name, over several lines if needed, while the list
// has the keyboard focus.
void CAdvancedFileListCtrl::DrawIconsItem(QPainter& painter, const RECT& cell, int row)
{
    const int m = 5;
    const RECT r{cell.left + m, cell.top + m, cell.right - m, cell.bottom - m};
    COLORREF back = 0, text = 0;
    SetItemColors(row, -1, back, text);
    const bool selected = IsItemSelected(row);
    const QImage icon = ItemIcon(row, true);
    if (!icon.isNull()) {
        // Centred by the width of the icon received, which can be less than 32.
        const int x = r.left + (r.right - r.left - icon.width()) / 2;
        painter.drawImage(x, r.top + 2, icon);
        // The selection shows on the icon as a half-transparent layer, so the picture stays
        // recognisable.
        if (selected && hasFocus()) {
            painter.save();
            painter.setOpacity(0.5);
            painter.fillRect(QRect(x, r.top + 2, icon.width(), icon.height()),
                             AflColor(GetSchemeColor(kAflFocusedSelBack)));
            painter.restore();
        }
    }
    std::u16string name;
    m_pController->GetItemDisplayName(FlatItemIndex(row), name);
    const QString s = QString::fromStdU16String(name);
    const QFontMetrics metrics(m_plainFont);
    // The icon starts 2 pixels down and is up to 32 high, and 4 pixels stay free below it: 2 + 32
    // + 4 = 38.
    RECT label{r.left, r.top + 38, r.right, r.bottom};
    painter.setPen(AflColor(text));
    if (row != GetFocusRow() || !hasFocus()) {
        int w = std::min(metrics.horizontalAdvance(s), static_cast<int>(label.right - label.left));
        // Adds 2 pixels of air when there is room. In a label 100 wide, a text of 60 gets 62,
        // while one of 97 keeps 97 because it leaves less than 4 to spare.
        if (w < label.right - label.left - 4)
            w += 2;
        const QRect area(label.left + (label.right - label.left - w) / 2, label.top, w, metrics.height());
        // The background hugs the text, so it is painted only for a selected row; otherwise the
        // label lies on what is already there.
        if (selected)
            painter.fillRect(area, AflColor(back));
        painter.drawText(area, Qt::AlignCenter, metrics.elidedText(s, Qt::ElideRight, w));
        return;
    }
    RECT fit = label;
    // FitLabel enlarges `fit` when the name needs several lines, so frame and background are taken
    // from `fit` afterwards and can reach below the cell's normal label area.
    const BOOL several = FitLabel(fit, name, 5);
    const QRect area = AflRect(fit).adjusted(-1, -1, 1, 1);
    painter.fillRect(area, AflColor(back));
    if (several) {
        // Line by line: the longest leading part narrower than the label less 10 pixels.
        QString rest = s;
        int y = fit.top;
        const int room = fit.right - fit.left - 10;
        while (!rest.isEmpty()) {
            // Each line takes at least one character, so the loop ends even when `room` is too
            // small for any. Lines break between characters, not words.
            int n = 1;
            while (n < rest.size() && metrics.horizontalAdvance(rest.left(n + 1)) < room)
                ++n;
            painter.drawText(QRect(fit.left, y, fit.right - fit.left, metrics.height()), Qt::AlignCenter, rest.left(n));
            y += metrics.height();
            rest = rest.mid(n);
        }
    } else {
        painter.drawText(AflRect(fit), Qt::AlignCenter, s);
    }
    QPen pen(AflColor(text));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

// Group headers ----------------------------------------------------------------------------------------------

std::u16string CAdvancedFileListCtrl::GroupCountText(const Item_Tag& header) const
{
    using orquil::lang::LoadString;
    // Four strings cover the cases: one item or several, with or without a selection. Five items
    // with two selected use string 187 with 5 and then 2; a single selected item uses string 188
    // with 1.
    if (header.groupSelected == 0)
        return header.groupSize == 1 ? LoadString(190) : AflFormat(LoadString(189), {AflNumber(header.groupSize)});
    if (header.groupSize == 1)
        return AflFormat(LoadString(188), {AflNumber(header.groupSelected)});
    // AflFormat fills places strictly in order, so string 187 has to name the group's size before
    // the number selected, in every language.
    return AflFormat(LoadString(187), {AflNumber(header.groupSize), AflNumber(header.groupSelected)});
}

// Paints the band first, then button, separator, caption and count from left to right, and the
// hover and focus marks last, over the finished header. The caption gives way when space runs out;
// the count keeps its full width.
void CAdvancedFileListCtrl::DrawGroupHeader(QPainter& painter, const RECT& cell, int row)
{
    const Item_Tag& t = m_rows[row];
    const QColor colorA = AflColor(GetSchemeColor(kAflHeaderColorA));
    const QColor colorB = AflColor(GetSchemeColor(kAflHeaderColorB));
    const QColor textColor = AflColor(GetSchemeColor(kAflHeaderText));
    // List rows are one text line high: the band takes the whole line there.
    const bool oneLine = GetViewMode() == 2;
    const QRect band = oneLine ? AflRect(cell).adjusted(5, 0, -5, 0) : AflRect(cell).adjusted(5, 2, -5, -2);
    // The insets take 10 pixels off the width, so a very narrow window leaves no band to draw.
    if (band.width() <= 0 || band.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath outer;
    outer.addRoundedRect(band, 3, 3);
    // The outer shape is filled completely and the inner one, a pixel smaller on each side, covers
    // it; what remains visible is a one pixel border.
    painter.fillPath(outer, colorA);
    const QRect innerBand = band.adjusted(1, 1, -1, -1);
    QPainterPath inner;
    inner.addRoundedRect(innerBand, 3, 3);
    QLinearGradient gradient(innerBand.topLeft(), innerBand.bottomLeft());
    gradient.setColorAt(0, colorA);
    gradient.setColorAt(1, colorB);
    painter.fillPath(inner, gradient);

    // Collapse button with two chevrons.
    const QRect button(band.left() + 5, band.top(), 20, std::min(20, band.height()));
    painter.setPen(QPen(textColor, 1));
    const int cx = button.left() + button.width() / 2, cy = button.top() + button.height() / 2;
    for (int k = 0; k < 2; ++k) {
        const int y = cy - 3 + k * 4;
        for (int s = 0; s < 3; ++s) {
            const int dy = t.expanded ? s : -s;
            const int base = t.expanded ? y : y + 2;
            painter.drawLine(cx - 3 + s, base + dy, cx - 3 + s, base + dy);
            painter.drawLine(cx + 3 - s, base + dy, cx + 3 - s, base + dy);
        }
        painter.drawPoint(cx, t.expanded ? y - 1 : y + 3);
    }

    // Raised separator.
    const int sepX = button.right() + 1 + 3;
    painter.setPen(AflColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
    painter.drawLine(sepX, band.top() + 1, sepX, button.bottom());
    painter.setPen(AflColor(GetSysColor(COLOR_BTNSHADOW)));
    painter.drawLine(sepX + 1, band.top() + 1, sepX + 1, button.bottom());

    // Caption and count.
    std::u16string caption;
    const_cast<CAdvancedFileListCtrl*>(this)->GetGroupName(t.groupRef, caption);
    const QString count = QString::fromStdU16String(GroupCountText(t));
    const QFontMetrics bold(m_boldFont), plain(m_plainFont);
    const int captionLeft = sepX + 2 + 3;
    // Both widths carry 10 pixels more than their text; the caption's share is taken off again
    // before it is shortened.
    const int countWidth = plain.horizontalAdvance(count) + 10;
    int captionWidth = bold.horizontalAdvance(QString::fromStdU16String(caption)) + 10;
    QString captionText = QString::fromStdU16String(caption);
    const int room = band.right() + 1 - captionLeft;
    // With room for 300, a caption of 250 and a count of 80, the sum with the gap is 340. The
    // caption's area then becomes 300 - 10 - 80 = 210 and its text is shortened to 200.
    if (captionWidth + 10 + countWidth > room) {
        captionWidth = std::max(0, room - 10 - countWidth);
        captionText = AflShortenCaption(captionText, bold, std::max(0, captionWidth - 10));
    }
    painter.setPen(textColor);
    painter.setFont(m_boldFont);
    painter.drawText(QRect(captionLeft, band.top(), captionWidth, band.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     captionText);
    painter.setFont(m_plainFont);
    // The count follows directly behind the caption rather than standing at the band's right end.
    const QRect countArea(captionLeft + captionWidth + 10, band.top(), countWidth, band.height());
    painter.drawText(countArea, Qt::AlignVCenter | Qt::AlignLeft, count);

    // Hover: the button part or the caption part lightened.
    if (row == m_hotHeaderRow) {
        POINT p = m_hotPoint;
        // The hot point is compared with the rectangle being painted, so SetHotHeaderRow needs a
        // point in the same coordinates as the cell.
        const bool onButton =
            p.x >= button.left() && p.x <= button.right() && p.y >= button.top() && p.y <= button.bottom();
        // The two parts meet at the separator, so exactly one of them is lightened.
        const QRect part = onButton ? QRect(band.left(), band.top(), sepX - band.left(), band.height())
                                    : QRect(sepX, band.top(), band.right() + 1 - sepX, band.height());
        painter.fillRect(part, QColor(255, 255, 255, 50));
    }
    if (row == GetFocusRow()) {
        QPen pen(textColor);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRect(captionLeft - 2, band.top() + 2, countArea.right() - captionLeft + 2, band.height() - 5));
    }
    painter.restore();
}

// Details grid -----------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::DrawOverlay(CDC* dc)
{
    // The grid goes first, so that whatever the grouped list puts on top is not crossed by grid
    // lines.
    DrawDetailsGrid(dc);
    CGroupingListCtrl::DrawOverlay(dc);
}

void CAdvancedFileListCtrl::DrawDetailsGrid(CDC* dc)
{
    if (!dc || GetViewMode() != 1 || !m_pController || !m_pController->ShowGridLines() || m_rowCount == 0)
        return;
    QHeaderView* header = GetHeader();
    if (!header)
        return;
    std::vector<int> edges;
    // Starts left of the window by the scroll distance. Scrolled by 50 with columns of 100 and 80,
    // x becomes 50 and then 130, and the lines stand at 49 and 129, on the last pixel of each
    // column.
    int x = -GetHorzPosition();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        x += header->sectionSize(column);
        // An edge scrolled out to the left is dropped, but x keeps counting, so the later columns
        // stay in place.
        if (x - 1 >= 0)
            edges.push_back(x - 1);
    }
    // The first item row sets the spacing for the whole grid, which relies on item rows being
    // equally high in this view. A list that has only headers gets no grid.
    int rowHeight = 0;
    for (int r = 0; r < m_rowCount && rowHeight == 0; ++r)
        if (m_rows[r].type == GLC_ITEM)
            rowHeight = m_rows[r].rc.bottom - m_rows[r].rc.top;
    if (rowHeight <= 0)
        return;
    const int clientBottom = ClientHeight();
    const int viewTop = header->isVisibleTo(this) ? HeaderHeight : 0;
    CRowPainter gridPainter(dc);
    if (!gridPainter.Get())
        return;
    QPainter& painter = *gridPainter.Get();
    painter.setPen(QPen(AflColor(GetSchemeColor(kAflGridColor)), 1));
    // The horizontal lines end at the last column, not at the window's edge.
    const int right = x;
    // Draws the grid for one stretch of rows. The top is cut to the visible area, but the
    // horizontal lines still count from firstLine and are skipped while above it, so they keep to
    // the row boundaries when scrolled.
    auto drawSpan = [&](int top, int bottom, int firstLine) {
        top = std::max(top, viewTop);
        if (bottom <= top)
            return;
        for (int e : edges)
            painter.drawLine(e, top, e, bottom - 1);
        for (int y = firstLine; y < bottom; y += rowHeight)
            if (y >= top)
                painter.drawLine(0, y, right - 1, y);
    };
    if (!m_grouped) {
        const int contentTop = m_rows[0].rc.top - GetVertPosition();
        // Finds the first row boundary below the column header. With content starting at -50, rows
        // of 20 and the view starting at 20, the steps are -30, -10, 10 and 30, and 30 is used.
        int first = contentTop + rowHeight;
        while (first <= viewTop)
            first += rowHeight;
        // Runs to the bottom of the window, so the grid continues below the last entry.
        drawSpan(viewTop, clientBottom, first);
        return;
    }
    const int firstVisible = std::max(0, GetFirstVisibleRow());
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_rows[r].type != GLC_HEADER)
            continue;
        // A group's items follow its header directly, so this is the row of its last item.
        const int end = r + m_rows[r].groupSize;
        // The group ends above the first visible row, so nothing of it can be seen.
        if (end < firstVisible)
            continue;
        if (r > GetLastVisibleRow())
            break;
        // A collapsed, hidden or empty group has no item area to rule.
        if (!m_rows[r].expanded || !m_rows[r].visible || m_rows[r].groupSize == 0)
            continue;
        RECT headerRect;
        GetItemRect(r, &headerRect, TRUE);
        // The stretch ends at the next visible header, or at the window's bottom when none
        // follows. Hidden headers are passed over, so that their rectangles do not cut it short.
        int bottom = clientBottom;
        for (int n = end + 1; n < m_rowCount; ++n) {
            if (m_rows[n].type == GLC_HEADER && m_rows[n].visible) {
                RECT next;
                GetItemRect(n, &next, TRUE);
                bottom = std::min(clientBottom, static_cast<int>(next.top));
                break;
            }
        }
        // The first line lies one row below the header, under the first item, because the header's
        // own edge already closes the top.
        drawSpan(headerRect.bottom, bottom, headerRect.bottom + rowHeight);
    }
}

// Empty list ------------------------------------------------------------------------------------------------------

std::u16string CAdvancedFileListCtrl::GetEmptyText()
{
    using orquil::lang::LoadString;
    // The parameter's meaning depends on the text's id: a category for 212, a rating scope for
    // 12280, and the id of a second string for the rest. With -1 the text is returned as loaded,
    // without filling in places or adding a full stop.
    if (m_emptyTextParameter == -1)
        return LoadString(static_cast<UINT>(m_emptyTextId));
    if (m_emptyTextId == 212) {
        std::u16string name;
        if (m_pHost && m_pHost->GetCategoryName(m_emptyTextParameter, name))
            return AflFormat(LoadString(212), {name}) + u".";
        return LoadString(212);
    }
    if (m_emptyTextId == 12280) {
        const int scope = m_emptyTextParameter;
        // A scope outside the colour label range gives an empty message, so only the background is
        // painted.
        if (!IsColourLabelScope(scope))
            return {};
        // A scope with a colour label shows the name the label mapper holds for it. A label of 0
        // goes on to string 208 with the scope's own name.
        if (const int label = RatingScopeLabel(scope))
            return AflFormat(LoadString(12280), {GetColorLabelMapper().GetLabelName(label)}) + u".";
        return AflFormat(LoadString(208), {LoadString(RatingScopeNameId(scope))}) + u".";
    }
    return AflFormat(LoadString(static_cast<UINT>(m_emptyTextId)),
                     {LoadString(static_cast<UINT>(m_emptyTextParameter))}) +
           u".";
}

// Paints the background, the message and, if asked for, an icon beside or above the text. It also
// records how far down the message reached, which OnPaint needs to clear it once rows appear.
void CAdvancedFileListCtrl::DrawEmptyText(CDC* dc)
{
    QPainter* target = dc ? dc->GetPainter() : nullptr;
    QImage* image = dc ? dc->GetImage() : nullptr;
    std::unique_ptr<QPainter> own;
    // A device context may carry a painter or just an image. A painter of its own is opened only
    // in the second case, because an image accepts one active painter at a time; it closes when
    // the method returns.
    if (!target && image) {
        own = std::make_unique<QPainter>(image);
        target = own.get();
    }
    if (!target || !m_pController)
        return;
    QPainter& painter = *target;
    const QRect client(0, 0, width(), height());
    painter.fillRect(client, AflColor(m_pController->GetBackgroundColor()));
    const bool headerShown = GetHeader() && GetHeader()->isVisibleTo(this);
    QRect area = client.adjusted(0, headerShown ? HeaderHeight : 0, 0, 0);
    const QString text = QString::fromStdU16String(GetEmptyText());
    const QFont font = QApplication::font();
    painter.setFont(font);
    painter.setPen(AflColor(m_pController->GetTextColor()));
    const QFontMetrics metrics(font);
    const int lineWidth = metrics.horizontalAdvance(text);
    area.adjust(0, 8, 0, 0);
    if (m_emptyTextIcon) {
        const QImage icon = AflLoadIcon(2899, kAflSystemIconSize);
        // Icon and text stand side by side if both fit, otherwise the icon goes above. With a text
        // of 200, a window of 220 is below 232 and stacks them; one of 500 starts the block at
        // (500 - 200 - 32 - 4) / 2 = 132 and the text at 168.
        if (client.width() < lineWidth + kAflSystemIconSize) {
            if (!icon.isNull())
                painter.drawImage((client.width() - kAflSystemIconSize) / 2, area.top(), icon);
            // The space is left free even when the icon could not be loaded, so the text's
            // position does not depend on the resource.
            area.adjust(0, kAflSystemIconSize + 4, 0, 0);
        } else {
            const int blockLeft = (client.width() - lineWidth - kAflSystemIconSize - 4) / 2;
            if (!icon.isNull())
                painter.drawImage(blockLeft, area.top(), icon);
            area = QRect(blockLeft + kAflSystemIconSize + 4, area.top() + kAflSystemIconSize / 4, lineWidth + 1,
                         area.height());
            painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            // One line's height is enough here, because this branch is taken when the text fits on
            // a single line.
            m_emptyTextBottom = area.top() + metrics.height();
            m_emptyTextDrawn = 1;
            return;
        }
    }
    // Measured with the same flags as the drawing, so a wrapped message reports its real lower
    // edge.
    const QRect used = painter.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    m_emptyTextBottom = used.bottom();
    m_emptyTextDrawn = 1;
}

// Column header ----------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::InsertColumns()
{
    QHeaderView* header = GetHeader();
    auto* model = header ? qobject_cast<QStandardItemModel*>(header->model()) : nullptr;
    if (!model || !m_pController)
        return;
    // A negative count from the controller is treated as no columns.
    const int count = std::max(0, m_pController->GetColumnCount());
    // The columns have to exist before titles, marks and widths can be set on them.
    model->setColumnCount(count);
    // Rebuilding drops the sort marks; UpdateHeaderItems has to run afterwards to show the arrow
    // again.
    m_headerSortImage.assign(static_cast<std::size_t>(count), -1);
    for (int c = 0; c < count; ++c) {
        std::u16string title;
        m_pController->GetColumnTitle(c, title);
        model->setHeaderData(c, Qt::Horizontal, QString::fromStdU16String(title), Qt::DisplayRole);
        // Marks logical column 0 as the name column; DrawDetailsCell finds it by this value.
        model->setHeaderData(c, Qt::Horizontal, c == 0 ? 1 : 0, Qt::UserRole);
        // 1 means right, 2 centred and anything else left. DrawHeaderItem turns the stored Qt
        // flags back into these numbers.
        const int align = m_pController->GetColumnAlignment(c);
        model->setHeaderData(c, Qt::Horizontal,
                             static_cast<int>(Qt::AlignVCenter | (align == 1   ? Qt::AlignRight
                                                                  : align == 2 ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft)),
                             Qt::TextAlignmentRole);
        header->resizeSection(c, std::max(0, m_pController->GetColumnWidth(c)));
    }
    // The grouped list learns of the new widths first, because the header's geometry and the
    // layout below build on them. The call names the base class, so this class's own WindowProc is
    // not run.
    CGroupingListCtrl::WindowProc(GLM_HEADERWIDTHCHANGED, 0, 0);
    // The header is at least as wide as the window, so no bare strip is left beside the last
    // column.
    header->setGeometry(0, 0, std::max(GetHeaderWidth(), width()), HeaderHeight);
    OnHScroll(SB_LEFT, 0);
    Relayout(width(), ClientHeight(), TRUE);
}

// The sort marks go together with the columns, so GetHeaderSortImage answers -1 until columns are
// inserted again.
void CAdvancedFileListCtrl::DeleteAllColumns()
{
    QHeaderView* header = GetHeader();
    auto* model = header ? qobject_cast<QStandardItemModel*>(header->model()) : nullptr;
    if (!model)
        return;
    model->setColumnCount(0);
    m_headerSortImage.clear();
}

void CAdvancedFileListCtrl::UpdateHeaderItems()
{
    QHeaderView* header = GetHeader();
    if (!header || !m_pController)
        return;
    const int count = header->count();
    m_headerSortImage.assign(static_cast<std::size_t>(count), -1);
    int sortColumn = -1;
    // When the browser hides the sort arrow, the header is treated as unsorted, although the rows
    // keep their order.
    const bool sorted = m_pController->GetSortColumn(sortColumn) &&
                        !(m_pController->GetBrowser() && m_pController->GetBrowser()->HidesSortArrow());
    const int mode = m_pController->GetViewMode();
    // The arrow images serve the header's own drawing; the owner drawing paints its triangle.
    if (auto* model = qobject_cast<QStandardItemModel*>(header->model())) {
        // Clears every column first, so the previous sort column does not keep its arrow.
        for (int c = 0; c < count; ++c)
            model->setHeaderData(c, Qt::Horizontal, QVariant(), Qt::DecorationRole);
        if (sorted && sortColumn >= 0 && sortColumn < count) {
            const QImage& arrow = m_sortArrows[m_pController->IsSortDescending() ? 1 : 0];
            if (!arrow.isNull())
                model->setHeaderData(sortColumn, Qt::Horizontal, QPixmap::fromImage(arrow), Qt::DecorationRole);
        }
    }
    // The controller's sort column may lie outside the header's present columns, so it is checked
    // before it is used as an index.
    if (sorted && sortColumn >= 0 && sortColumn < count) {
        m_headerSortImage[static_cast<std::size_t>(sortColumn)] = m_pController->IsSortDescending() ? 1 : 0;
        // Modes 1 and 5 are the ones that show columns; there the sort column returns to the width
        // the controller holds for it.
        if (mode == 1 || mode == 5)
            header->resizeSection(sortColumn, std::max(0, m_pController->GetColumnWidth(sortColumn)));
    }
    // The drawn triangle depends on m_headerSortImage, a plain vector whose changes the header
    // cannot notice, so the repaint is requested here.
    header->viewport()->update();
}

int CAdvancedFileListCtrl::GetHeaderSortImage(int column) const
{
    // Also covers the time before any columns exist, when the vector is empty.
    if (column < 0 || column >= static_cast<int>(m_headerSortImage.size()))
        return -1;
    return m_headerSortImage[static_cast<std::size_t>(column)];
}

// Draws from the header's model and m_headerSortImage, so InsertColumns and UpdateHeaderItems have
// to have run for title and triangle to be current. Like DrawEmptyText, it works with a painter or
// with a bare image.
void CAdvancedFileListCtrl::DrawHeaderItem(CDC* dc, const RECT& rect, int column, bool pressed)
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    std::unique_ptr<QPainter> own;
    if (!painter && dc && dc->GetImage()) {
        own = std::make_unique<QPainter>(dc->GetImage());
        painter = own.get();
    }
    if (!painter)
        return;
    const COLORREF base = GetSchemeColor(kAflBaseColor);
    COLORREF a = GetSchemeColor(kAflHeaderColorA), b = GetSchemeColor(kAflHeaderColorB);
    if (pressed) {
        a = BlendColorRef(a, base, 0.9);
        b = BlendColorRef(b, base, 0.9);
    }
    const QRect r = AflRect(rect);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, AflColor(a));
    gradient.setColorAt(1, AflColor(b));
    painter->save();
    painter->fillRect(r, gradient);
    // A negative column asks for the background alone, without separator, title or triangle.
    if (column < 0) {
        painter->restore();
        return;
    }
    painter->setPen(AflColor(GetSchemeColor(kAflHeaderLine)));
    painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
    const int image = GetHeaderSortImage(column);
    QRect textArea = r.adjusted(4, 0, -4, 0);
    if (pressed)
        textArea.translate(1, 1);
    // Keeps 32 pixels at the right free for the triangle, so a long title is shortened before it
    // reaches it.
    if (image >= 0)
        textArea.setRight(textArea.right() - 32);
    QHeaderView* header = GetHeader();
    QString title;
    int align = 0;
    if (header && header->model()) {
        title = header->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int flags = header->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        align = (flags & Qt::AlignRight) ? 1 : (flags & Qt::AlignHCenter) ? 2 : 0;
    }
    painter->setFont(m_plainFont);
    painter->setPen(AflColor(GetSchemeColor(kAflHeaderText)));
    const QFontMetrics metrics(m_plainFont);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0, textArea.width()));
    const Qt::Alignment horizontal = align == 1 ? Qt::AlignRight : align == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter->drawText(textArea, Qt::AlignVCenter | horizontal, shown);
    if (image >= 0) {
        int centre = 0;
        if (align != 0)
            centre = r.right() + 1 - 24;
        else
            centre = std::min(textArea.left() + metrics.horizontalAdvance(shown) + 20, r.right() + 1 - 20);
        const QColor arrow = AflColor(BlendColorRef(GetSchemeColor(kAflHeaderText), base, 0.4));
        const int top = r.top() + 7;
        QPolygon triangle;
        // 1 is descending and points down; 0 is ascending and points up.
        if (image == 1)
            triangle << QPoint(centre - 4, top) << QPoint(centre + 4, top) << QPoint(centre, top + 4);
        else
            triangle << QPoint(centre, top) << QPoint(centre + 4, top + 4) << QPoint(centre - 4, top + 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(arrow);
        painter->drawPolygon(triangle);
    }
    painter->restore();
}

// Fits the column to the widest of its title and its entries' texts. It does nothing in views
// without columns.
void CAdvancedFileListCtrl::AutoSizeColumn(int column)
{
    QHeaderView* header = GetHeader();
    if (!header || !m_pController || column < 0 || column >= header->count())
        return;
    const int mode = m_pController->GetViewMode();
    if (mode != 1 && mode != 5)
        return;
    const QFontMetrics metrics(m_itemFont);
    int widest = metrics.horizontalAdvance(header->model()->headerData(column, Qt::Horizontal).toString());
    // Room for the sort triangle beside the title.
    if (GetHeaderSortImage(column) >= 0)
        widest += 30;
    // Stays zero except for column 0 of mode 5, where the thumbnail box stands before the name, so
    // the sum below needs no further case.
    SIZE box{};
    if (mode == 5 && column == 0)
        GetThumbnailBoxSize(box);
    // Reads the text of every entry, those in collapsed groups included, so the time grows with
    // the list; AutoSizeAllColumns shows a wait cursor for that reason.
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_rows[r].type != GLC_ITEM)
            continue;
        std::u16string text;
        EntryText(r, column, text);
        widest =
            std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(text)) + static_cast<int>(box.cx));
    }
    header->resizeSection(column, widest);
}

void CAdvancedFileListCtrl::AutoSizeAllColumns()
{
    if (!m_pController)
        return;
    // Override cursors are stacked, so each one set needs its restore; a return added between the
    // two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int c = 0; c < m_pController->GetColumnCount(); ++c)
        AutoSizeColumn(c);
    QApplication::restoreOverrideCursor();
    // The rows are laid out once, after all the widths are known.
    Relayout(width(), ClientHeight(), TRUE);
}

void CAdvancedFileListCtrl::SaveColumnOrder()
{
    QHeaderView* header = GetHeader();
    // A header without columns is not saved, so the order the controller holds is not replaced by
    // an empty one.
    if (!header || !m_pController || header->count() == 0)
        return;
    std::vector<std::int32_t> order;
    // The position in the array is the visual place and the value is the logical column. With
    // column 2 dragged to the front of three, the result is {2, 0, 1}, the form
    // SetColumnOrderArray takes.
    for (int visual = 0; visual < header->count(); ++visual)
        order.push_back(header->logicalIndex(visual));
    m_pController->SetColumnOrder(order);
}

void CAdvancedFileListCtrl::SetColumnOrderArray(const std::vector<int>& order)
{
    QHeaderView* header = GetHeader();
    if (!header || static_cast<int>(order.size()) != header->count())
        return;
    // The sorted copy has to read 0, 1, 2 and so on. {2, 0, 1} passes; {0, 0, 2} has a duplicate
    // and is refused before any column has moved.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < static_cast<int>(sorted.size()); ++i)
        if (sorted[static_cast<std::size_t>(i)] != i)
            return;
    // The moves below would otherwise announce each intermediate order to whoever listens to the
    // header.
    const QSignalBlocker blocker(header);
    // Places are filled from left to right, and a move shifts only columns at or right of the
    // place being filled, so finished ones stay put.
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        const int logical = order[static_cast<std::size_t>(visual)];
        // The column's present place is looked up on each turn, because earlier moves may have
        // shifted it.
        header->moveSection(header->visualIndex(logical), visual);
    }
}

// Rename edit placement ----------------------------------------------------------------------------------------------

BOOL CAdvancedFileListCtrl::GetLabelEditRect(RECT& rect, const std::u16string& text, int row)
{
    RECT cell;
    // The row is checked before GetItemRect is called. Group headers have no name to edit and are
    // refused.
    if (!m_pController || row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM ||
        !GetItemRect(row, &cell, TRUE))
        return FALSE;
    const QString name = QString::fromStdU16String(text);
    const QFontMetrics metrics(m_plainFont);
    const int mode = m_pController->GetViewMode();
    const int layout = GetViewMode();
    if (layout == 1 || layout == 4) {
        // Columns are placed in the header's coordinates, so the horizontal scroll distance is
        // taken off both sides.
        const RECT column = HeaderItemRect(0);
        int left = column.left - GetHorzPosition();
        if (layout == 1) {
            // The same offset at which DrawDetailsCell starts the name behind the small icon.
            left += 4 + m_smallIconWidth;
        } else {
            SIZE box{};
            GetThumbnailBoxSize(box);
            left += box.cx;
        }
        const int right = column.right - GetHorzPosition();
        // Measures the wrapped name in a space 10000 high, so the height is not limited. The width
        // is at least 1, because a column narrower than its icon would give a negative one.
        const int height =
            metrics.boundingRect(QRect(0, 0, std::max(1, right - left), 10000), Qt::TextWordWrap, name).height();
        const int cellHeight = cell.bottom - cell.top;
        // A name that fits is centred: 30 high in a cell of 100 runs from 35 to 65. One needing 98
        // takes the cell from its top to 3 pixels above its bottom.
        if (height > cellHeight - 3)
            rect = RECT{left, cell.top, right, cell.bottom - 3};
        else
            rect =
                RECT{left, cell.top + (cellHeight - height) / 2, right, cell.top + (cellHeight - height) / 2 + height};
        return TRUE;
    }
    if (layout == 2) {
        rect = RECT{cell.left + m_smallIconWidth, cell.top, cell.right + 10, cell.bottom};
        return TRUE;
    }
    if (layout == 3) {
        const int height =
            metrics.boundingRect(QRect(0, 0, std::max<int>(1, cell.right - cell.left), 10000), Qt::TextWordWrap, name)
                .height();
        // Grows downwards with the wrapped name, plus 4 pixels, and may reach below the cell.
        rect = RECT{cell.left, cell.top + 38, cell.right, cell.top + 38 + height + 4};
        return TRUE;
    }
    // The remaining layouts take their geometry from the thumbnail painter, which is asked for
    // these three modes only.
    if (mode != 0 && mode != 4 && mode != 5)
        return FALSE;
    SIZE box{};
    m_pController->GetThumbnailSize(box);
    const int form = mode == 4   ? CThumbnail::kTileMode
                     : mode == 5 ? CThumbnail::kPictureOnly
                                 : CThumbnail::kThumbnailMode;
    const RECT label = m_thumbnail.GetLabelRect(box, form);
    RECT thumbCell = m_thumbnail.GetCellRect(box, form);
    // With labels shown the drawn block includes the label. The cell is extended to cover it, or
    // the spare height below would come out too large and push the edit down.
    if (form == CThumbnail::kThumbnailMode && m_pController->AreLabelsShown())
        thumbCell.bottom = std::max(thumbCell.bottom, label.bottom);
    RECT thumb = cell;
    if (mode != 5) {
        // Finds where the drawn block lies in a larger cell. A spare width of 20 moves the left
        // side in by 10 - 5 = 5 and the right side by 15, so the block sits left of centre; spare
        // height is split evenly.
        const int dw = (cell.right - cell.left) - (thumbCell.right - thumbCell.left);
        const int dh = (cell.bottom - cell.top) - (thumbCell.bottom - thumbCell.top);
        thumb =
            RECT{cell.left + dw / 2 - dw / 4, cell.top + dh / 2, cell.right - dw / 2 - dw / 4, cell.bottom - dh / 2};
    }
    const int shift = GetCellMargin() / 2;
    // The label's rectangle is relative to the thumbnail, so the thumbnail's corner is added. Half
    // the cell margin shifts it sideways only.
    rect = RECT{thumb.left + label.left + shift, thumb.top + label.top, thumb.left + label.right + shift,
                thumb.top + label.bottom};
    return TRUE;
}
