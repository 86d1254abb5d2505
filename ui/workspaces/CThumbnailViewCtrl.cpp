/*
 * Builds and paints a grid of thumbnails with labels inside a parent window and reports mouse and
 * selection activity back to that window by posted messages. AddEntry fetches name and picture
 * through the access functions and stores them in a list item; the item delegate later hands
 * painting back to DrawItem, which reads only that stored data. RebuildLayout turns the box size,
 * margins and label height into the list's grid, and ThumbnailBox and LabelRect divide an item's
 * rectangle by the same values, so the two must stay in step.
 */
#include "ui/workspaces/CThumbnailViewCtrl.h"

#include "filemodel/CDirEntry.h"
#include "imageio/CImageWrapper.h"
#include "imageio/IImage.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kColorHighlightText = 14;
constexpr int kThumbnailRequestWidth = 85;
constexpr int kThumbnailRequestHeight = 80;

QColor ThumbnailColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// DPI values read once per process.
int ThumbnailDpiX(const QWidget* widget)
{
    // The first widget asked fixes the value for later views; 96 stands in when no positive value
    // is reported.
    static const int dpi = widget->logicalDpiX() > 0 ? widget->logicalDpiX() : 96;
    return dpi;
}

int ThumbnailDpiY(const QWidget* widget)
{
    static const int dpi = widget->logicalDpiY() > 0 ? widget->logicalDpiY() : 96;
    return dpi;
}

// Raised or sunken outer edge: light and dark lines as a soft 3D frame.
void DrawThumbnailEdge(QPainter* painter, const QRect& rect, bool raised)
{
    const QColor light = ThumbnailColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    const QColor dark = ThumbnailColor(GetSysColor(COLOR_BTNSHADOW));
    // The second pair of lines repaints the corners it shares with the first, so bottom left and
    // top right take the second colour.
    painter->setPen(raised ? light : dark);
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(raised ? dark : light);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
}

// A null image stands for both an absent buffer and one without bits; DrawItem then chooses its
// drawing without a picture.
QImage ThumbnailPixels(const CDIBPtr& thumbnail)
{
    CDIB* dib = thumbnail.IsValid();
    if (!dib || !dib->GetBits())
        return {};
    return DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
}

class ThumbnailViewItemDrawer : public QStyledItemDelegate {
public:
    explicit ThumbnailViewItemDrawer(CThumbnailViewCtrl* view) : QStyledItemDelegate(view), m_view(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        // Rows without an object of ours fall back to Qt's own drawing.
        if (!m_view->ItemObject(row)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool focused = (option.state & QStyle::State_HasFocus) != 0;
        m_view->DrawItem(painter, option.rect, row, selected, focused);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The list gets its size from the grid, so RebuildLayout decides it; 1 x 1 serves until a
        // grid is set.
        return m_view->gridSize().isValid() ? m_view->gridSize() : QSize(1, 1);
    }

private:
    CThumbnailViewCtrl* m_view;
};

// Owns the item's object; deleting the item frees it.
class ThumbnailViewItem : public QListWidgetItem {
public:
    explicit ThumbnailViewItem(ThumbnailViewListObject object) : m_object(std::move(object)) {}
    const ThumbnailViewListObject& Object() const { return m_object; }

private:
    ThumbnailViewListObject m_object;
};

} // namespace

ThumbnailEntryAccess ThumbnailEntryAccess::Default()
{
    ThumbnailEntryAccess access;
    access.name = [](IDirEntry* entry) -> std::u16string {
        // An entry of another model class fails the cast and gives an empty name, and below an
        // empty path, instead of an error.
        auto* model = dynamic_cast<CDirEntry*>(entry);
        return model ? model->GetName() : std::u16string();
    };
    access.thumbnail = [](IDirEntry* entry) -> CDIBPtr {
        auto* model = dynamic_cast<CDirEntry*>(entry);
        const std::u16string path = model ? model->GetPath() : std::u16string();
        if (path.empty())
            return {};
        IImage* image = new CImageWrapper(path.c_str());
        // The thumbnail is fetched before the image is released, because it is obtained through
        // that image.
        CDIBPtr thumbnail = DecodeThumbnailForView(image);
        image->Release();
        return thumbnail;
    };
    return access;
}

// The size is fixed and does not follow SetThumbnailSize: enlarging the box later adds space
// around the picture, not detail.
ImageDecodeRequest MakeThumbnailViewRequest()
{
    ImageDecodeRequest request;
    request.width = kThumbnailRequestWidth;
    request.height = kThumbnailRequestHeight;
    request.bitsPerPixel = 24;
    request.paletteMode = 1;
    request.gamma = 1.0;
    request.topDown = 0;
    request.alternativeScaling = 0;
    request.grey = 1;
    request.allPages = 0;
    request.rasteriseVectorPages = 1;
    request.pluginOption = 1;
    request.pixelBudget = 1;
    return request;
}

CDIBPtr DecodeThumbnailForView(IImage* image)
{
    if (!image || !image->Decode(MakeThumbnailViewRequest()))
        return {};
    return image->GetPageDIB(-1);
}

CThumbnailViewCtrl* CThumbnailViewCtrl::CreateForComponent(HWND parent, ThumbnailEntryAccess access)
{
    QWidget* host = orquil::widgets::WidgetFromHandle(parent);
    if (!host)
        return nullptr;
    // The host becomes the Qt parent, which frees the view if Destroy has not done so earlier, and
    // its handle becomes the target of the posted messages.
    auto* view = new CThumbnailViewCtrl(host, parent, std::move(access));
    view->setProperty("controlId", 1);
    view->setGeometry(host->rect());
    view->hide();
    return view;
}

CThumbnailViewCtrl::CThumbnailViewCtrl(QWidget* parent, HWND notify, ThumbnailEntryAccess access)
    : QListWidget(parent), m_notify(notify), m_access(std::move(access)), m_textBackground(GetSysColor(COLOR_BTNFACE)),
      m_selectedText(GetSysColor(kColorHighlightText)), m_selectedLabel(GetSysColor(COLOR_HIGHLIGHT)),
      m_labelText(GetSysColor(COLOR_WINDOWTEXT)), m_background(GetSysColor(COLOR_WINDOW)),
      m_cell(GetSysColor(COLOR_BTNFACE)), m_selectedCell(GetSysColor(COLOR_HIGHLIGHT))
{
    // Icon view, arranged automatically, the selection shown always, whatever the creator asked.
    setViewMode(QListView::IconMode);
    // Icon mode lets the user drag items about by default; Static keeps them in the grid, and
    // Adjust lays them out again on resize.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new ThumbnailViewItemDrawer(this));
    CreateHandle({}, {}, this);

    // Integer scaling: at 120 dpi 85 * 120 / 96 gives 106.
    m_thumbWidth = kThumbnailRequestWidth * ThumbnailDpiX(this) / 96;
    m_thumbHeight = kThumbnailRequestHeight;
    // Must precede RebuildLayout, since the height starts at 0 and the grid would have no room for
    // the label.
    m_labelHeight = fontMetrics().height();
    RebuildLayout();
    // The list takes the background colours once, here.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ThumbnailColor(m_background));
    colours.setColor(QPalette::Window, ThumbnailColor(m_textBackground));
    setPalette(colours);
    clear();

    // A click can change the current row, the selection or both, so both signals lead to one
    // handler, which drops the repeats.
    QObject::connect(this, &QListWidget::currentRowChanged, this, [this] { OnCurrentOrSelectionChanged(); });
    QObject::connect(this, &QListWidget::itemSelectionChanged, this, [this] { OnCurrentOrSelectionChanged(); });
}

CThumbnailViewCtrl::~CThumbnailViewCtrl()
{
    // Items (and their objects) from the last to the first.
    for (int row = count() - 1; row >= 0; --row)
        delete takeItem(row);
    DestroyHandle();
}

void CThumbnailViewCtrl::Destroy()
{
    // The view must have been created with new, and no pointer to it may be used afterwards. The
    // interface's destructor is protected, so components end the view through this call.
    delete this;
}

// Decoding happens here, during the call, and is not repeated when painting. A null entry still
// adds an item, with neither name nor picture, which is drawn as a plain cell.
void CThumbnailViewCtrl::AddEntry(CIDirEntryRefCountPtr entry)
{
    ThumbnailViewListObject object;
    object.entry = entry;
    IDirEntry* model = entry.GetEntryOrNull();
    if (model && m_access.thumbnail)
        object.thumbnail = m_access.thumbnail(model);
    if (model && m_access.name)
        object.name = m_access.name(model);
    // New entries go to the top, so existing rows move down by one and row numbers posted earlier
    // no longer match. The list owns the item from here on.
    insertItem(0, new ThumbnailViewItem(std::move(object)));
}

void CThumbnailViewCtrl::ReleaseEntry(CIDirEntryRefCountPtr entry)
{
    // Gives up only the reference passed in; no item is looked up or removed.
    entry.Release();
}

void CThumbnailViewCtrl::RemoveSelected()
{
    if (selectedItems().isEmpty())
        return;
    // Going upwards keeps the rows still to be visited in place: with 1 and 3 selected, taking 3
    // first leaves 1 where it was.
    for (int row = count() - 1; row >= 0; --row) {
        if (item(row)->isSelected())
            delete takeItem(row);
    }
    RebuildLayout();
}

void CThumbnailViewCtrl::SetThumbnailSize(int width, int height)
{
    m_thumbWidth = width;
    m_thumbHeight = height;
    RebuildLayout();
}

// The single setters for width, height, left, top and label height only store their value; the
// grid follows at the next call of this method.
void CThumbnailViewCtrl::RebuildLayout()
{
    const int labelHeight = m_labelHeight * ThumbnailDpiY(this) / 96;
    setIconSize(QSize(std::max(m_thumbWidth, 1), std::max(m_thumbHeight, 1)));
    // With the default box and margins and a scaled label height of 16 the cell is 87 x 98: 85 + 2
    // wide, 2 + 16 + 80 high. The lower limit of 1 matters because Qt switches grid layout off for
    // an empty size.
    setGridSize(QSize(std::max(m_thumbWidth + m_thumbLeft, 1), std::max(m_thumbTop + labelHeight + m_thumbHeight, 1)));
    doItemsLayout();
}

// Null for a row outside the list as well as for a foreign item. The pointer belongs to the item
// and ends with it.
const ThumbnailViewListObject* CThumbnailViewCtrl::ItemObject(int row) const
{
    const auto* entry = dynamic_cast<const ThumbnailViewItem*>(item(row));
    return entry ? &entry->Object() : nullptr;
}

QRect CThumbnailViewCtrl::ThumbnailBox(const QRect& itemRect) const
{
    return QRect(itemRect.left() + m_thumbLeft, itemRect.top() + m_thumbTop, m_thumbWidth, m_thumbHeight);
}

QRect CThumbnailViewCtrl::LabelRect(const QRect& itemRect) const
{
    const QRect box = ThumbnailBox(itemRect);
    // QRect's bottom is its last row inside, hence the + 1. For an item of 87 x 98 at 0,0 the box
    // covers rows 2 to 81 and the label rows 82 to 97.
    return QRect(QPoint(box.left(), box.bottom() + 1), QPoint(box.right(), itemRect.bottom()));
}

void CThumbnailViewCtrl::DrawItem(QPainter* painter, const QRect& itemRect, int row, bool selected, bool focused) const
{
    const ThumbnailViewListObject* object = ItemObject(row);
    if (!object || !itemRect.intersects(viewport()->rect()))
        return;
    // Pen, brush and render hint changes must not reach the next item; the early return above
    // comes before the save, so the pair stays balanced.
    painter->save();
    const QRect box = ThumbnailBox(itemRect);
    const QRect label = LabelRect(itemRect);
    // With the highlight switched off a selected item is painted in the normal colours throughout,
    // as the lambdas below read this variable.
    selected = selected && m_selectionHighlight != 0;
    // Only the sign of the style counts: at zero or below, the cell fill and all edges are left
    // out.
    const bool framed = m_frameStyle > 0;
    const QImage pixels = ThumbnailPixels(object->thumbnail);

    auto drawCell = [&](bool asSelected) {
        if (!framed)
            return;
        painter->fillRect(box, ThumbnailColor(asSelected ? m_selectedCell : m_cell));
        DrawThumbnailEdge(painter, box, true);
    };
    auto drawLabel = [&] {
        painter->fillRect(label, ThumbnailColor(selected ? m_selectedLabel : m_textBackground));
        painter->setPen(ThumbnailColor(selected ? m_selectedText : m_labelText));
        const QString name = QString::fromStdU16String(object->name);
        painter->drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, label.width()));
        if (framed)
            DrawThumbnailEdge(painter, label, false);
    };

    if (pixels.isNull()) {
        if (object->name.empty()) {
            drawCell(false); // nothing to show: the plain cell, even when selected
        } else {
            drawCell(selected);
            drawLabel();
        }
    } else {
        drawCell(selected);
        // Fitted into the box, never enlarged, centred.
        const double scale = std::min({static_cast<double>(box.width()) / pixels.width(),
                                       static_cast<double>(box.height()) / pixels.height(), 1.0});
        const int width = static_cast<int>(std::lround(pixels.width() * scale));
        const int height = static_cast<int>(std::lround(pixels.height() * scale));
        const QPoint centre(box.left() + box.width() / 2, box.top() + box.height() / 2);
        const QRect drawn(centre.x() - width / 2, centre.y() - height / 2, width, height);
        if (framed)
            DrawThumbnailEdge(painter, drawn.adjusted(-1, -1, 1, 1), false);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(drawn, pixels);
        drawLabel();
    }
    // Comes last, as the label's fill would otherwise erase it; without a brush the name stays
    // readable.
    if (focused && m_focusRectangle != 0) {
        QPen dotted(ThumbnailColor(m_labelText));
        dotted.setStyle(Qt::DotLine);
        painter->setPen(dotted);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(QPoint(box.left(), label.top()), QPoint(box.right(), label.bottom())));
    }
    painter->restore();
}

void CThumbnailViewCtrl::mousePressEvent(QMouseEvent* event)
{
    // The base class updates current row and selection first, so a focused-selection message is
    // posted ahead of the click.
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        PostMouse(kThumbnailViewClick, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        PostMouse(kThumbnailViewRightClick, event->position().toPoint());
}

void CThumbnailViewCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so the parent has already received one click
    // message for the first press.
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        PostMouse(kThumbnailViewDoubleClick, event->position().toPoint());
}

void CThumbnailViewCtrl::PostMouse(unsigned message, const QPoint& position)
{
    const QListWidgetItem* hit = itemAt(position);
    if (!hit) {
        // Over empty space both parameters are -1, so the parent still learns of the click.
        PostMessageW(m_notify, message, static_cast<WPARAM>(-1), -1);
        return;
    }
    // The click's screen position, packed as the message position is.
    const QPoint screen = viewport()->mapToGlobal(position);
    const auto packed =
        static_cast<DWORD>((static_cast<DWORD>(screen.y()) & 0xFFFF) << 16 | (static_cast<DWORD>(screen.x()) & 0xFFFF));
    PostMessageW(m_notify, message, static_cast<WPARAM>(row(hit)), static_cast<LPARAM>(packed));
}

void CThumbnailViewCtrl::OnCurrentOrSelectionChanged()
{
    const QListWidgetItem* current = currentItem();
    const int currentRow = current ? row(current) : -1;
    if (!current || !current->isSelected()) {
        // Forgetting the row lets the same item be reported again once it is reselected.
        m_notifiedRow = -1;
        return;
    }
    // Extending the selection while the current row stays the same posts nothing.
    if (currentRow == m_notifiedRow)
        return;
    m_notifiedRow = currentRow;
    PostMessageW(m_notify, kThumbnailViewFocusedSelection, static_cast<WPARAM>(currentRow), -1);
}
