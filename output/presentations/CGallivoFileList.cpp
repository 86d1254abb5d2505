/*
 * Shows picture paths as a grid of thumbnail cells that can be reordered by dragging. Each row
 * holds its path and a flag telling whether its thumbnail was tried. Inserting a row or changing
 * the aspect starts a zero-interval timer, which decodes one picture per tick until no row is
 * pending. A drag of the list's own rows sets m_ownDrag while it runs; the drop merely records a
 * position, and startDrag moves the rows afterwards. Files dropped from elsewhere must pass the
 * picture test and become new rows.
 */
#include "output/presentations/CGallivoFileList.h"

#include "output/slideshow/SlideShowItem.h"

#include "platform/base/Text.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>

namespace orquil::presentations {

namespace {

// A new row has no value here, which reads as false, so it counts as pending. The role must differ
// from kPathRole, which is Qt::UserRole itself.
constexpr int kThumbnailDoneRole = Qt::UserRole + 1;
/// Marks a drag that started in one of these lists.
const char* const kOwnDragFormat = "application/x-orquil-slide-rows";

QString RowText(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::u16string RowNameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool IsFolderRow(const std::u16string& path)
{
    // Through the path's own bytes: names that are not UTF-8 stay what they are.
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // read counts as none and is later tried as a picture.
    return ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QSize GallivoThumbnailSize(double aspect, int width)
{
    // The negated test also catches NaN, along with zero and negative values.
    if (!(aspect > 0))
        aspect = 1.0;
    const double w = width;
    // For width 80, an aspect of 0.75 gives 80 x 60 and 1.5 gives 40 x 80. From 2 on the first
    // side falls to zero or below, which expandedTo lifts to one pixel.
    const QSize size = aspect > 1 ? QSize(static_cast<int>((2 - aspect) * w), width)
                                  : QSize(width, static_cast<int>(aspect * w));
    return size.expandedTo(QSize(1, 1));
}

CGallivoFileList::CGallivoFileList(QWidget* parent, bool allowDrop) : QListWidget(parent), m_allowDrop(allowDrop)
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWrapping(true);
    setSpacing(5);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideMiddle);
    ApplyThumbnailBox();
    // setMovement also sets the drag and drop flags, to off for Static, so these calls have to
    // come after it.
    setDragEnabled(allowDrop);
    setAcceptDrops(allowDrop);
    // Drags arrive at the viewport, the widget under the pointer.
    viewport()->setAcceptDrops(allowDrop);
    setDragDropMode(allowDrop ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    // The list draws its own insertion bar between rows; a drop never goes into a row.
    setDropIndicatorShown(false);
    m_thumbnails = [](const std::u16string& path, QSize box) {
        const orquil::slideshow::CSlideShowItem picture(path);
        return picture.LoadPicture(box, false, 0);
    };
    m_thumbnailTimer = new QTimer(this);
    m_thumbnailTimer->setInterval(0);
    connect(m_thumbnailTimer, &QTimer::timeout, this, [this] {
        if (!DecodeNextThumbnail())
            m_thumbnailTimer->stop();
    });
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OnActivated(item); });
}

void CGallivoFileList::SetThumbnailSource(std::function<QImage(const std::u16string&, QSize)> source)
{
    m_thumbnails = std::move(source);
}

void CGallivoFileList::SetThumbnailAspect(double aspect)
{
    m_aspect = aspect > 0 ? aspect : 1.0;
    ApplyThumbnailBox();
    // Clearing the flag makes the timer decode each row again for the new box; the old icon stays
    // until then.
    for (int row = 0; row < count(); ++row)
        item(row)->setData(kThumbnailDoneRole, false);
    ScheduleThumbnails();
}

void CGallivoFileList::ApplyThumbnailBox()
{
    // Every cell has the thumbnail box and one line of text, so the rows line up.
    const QSize box = GallivoThumbnailSize(m_aspect, kThumbnailWidth);
    setIconSize(box);
    setGridSize(QSize(kThumbnailWidth + 2 * spacing() + 8, box.height() + fontMetrics().height() + 2 * spacing() + 6));
}

void CGallivoFileList::SetEntries(const std::vector<std::u16string>& paths)
{
    if (!m_allowDrop)
        clear();
    for (const std::u16string& path : paths)
        InsertEntry(count(), path);
}

std::vector<std::u16string> CGallivoFileList::Entries() const
{
    std::vector<std::u16string> paths;
    for (int row = 0; row < count(); ++row)
        paths.push_back(PathAt(row));
    return paths;
}

std::u16string CGallivoFileList::PathAt(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(kPathRole).toString().toStdU16String() : std::u16string();
}

void CGallivoFileList::InsertEntry(int position, const std::u16string& path)
{
    // The title is taken once, here: a title function set later does not rename rows already in
    // the list.
    auto* entry = new QListWidgetItem(RowText(m_title ? m_title(path) : RowNameOf(path)));
    entry->setData(kPathRole, RowText(path));
    entry->setToolTip(RowText(path));
    if (IsFolderRow(path))
        entry->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    insertItem(std::clamp(position, 0, count()), entry);
    ScheduleThumbnails();
}

std::vector<int> CGallivoFileList::SelectedRows() const
{
    std::vector<int> rows;
    for (QListWidgetItem* selected : selectedItems())
        rows.push_back(row(selected));
    // selectedItems promises no order, while the callers rely on ascending row numbers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CGallivoFileList::RemoveSelectedEntries()
{
    const std::vector<int> rows = SelectedRows();
    // From the last row up, so a removal does not shift the rows still to be removed. takeItem
    // hands over ownership, hence the delete.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        delete takeItem(*it);
}

bool CGallivoFileList::IsFirstRowSelected() const
{
    return count() > 0 && item(0)->isSelected();
}

bool CGallivoFileList::IsLastRowSelected() const
{
    return count() > 0 && item(count() - 1)->isSelected();
}

// Takes the selected rows out, then puts them back as one block. The position counts rows before
// the removal, so it drops by one for each taken row that lay before it. With A B C D E, rows 1
// and 3 selected and position 4, it falls to 2, and B and D go in after C: A C B D E.
void CGallivoFileList::MoveSelectedTo(int position)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    int at = std::clamp(position, 0, count());
    std::vector<QListWidgetItem*> held;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        held.insert(held.begin(), takeItem(*it));
        if (*it < at)
            --at;
    }
    clearSelection();
    for (QListWidgetItem* entry : held)
        insertItem(at++, entry);
    // The selection belongs to the view's rows, not to the items, so a taken item returns
    // unselected.
    for (QListWidgetItem* entry : held)
        entry->setSelected(true);
    // The first moved row takes the focus; the moved rows stay selected.
    setCurrentItem(held.front(), QItemSelectionModel::NoUpdate);
    scrollToItem(held.front());
}

void CGallivoFileList::MoveSelection(bool up)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // The target is a gap, not a row: passing the next row downwards means last + 2, so row 1 of
    // five goes before row 3. At either end the block stays there, and a scattered selection
    // closes up against it.
    if (up)
        MoveSelectedTo(rows.front() >= 2 ? rows.front() - 1 : 0);
    else
        MoveSelectedTo(std::min(rows.back() + 2, count()));
}

// Answers with a gap from 0 to count(). Over a cell, the half the point lies in decides: left of
// the centre of row 3 gives 3, right of it gives 4. Off the cells two probes look for a neighbour,
// and where both miss, the drop goes to the end.
int CGallivoFileList::InsertPositionAt(QPoint point) const
{
    const bool across = viewMode() == QListView::IconMode;
    auto besideCentre = [&](const QListWidgetItem* entry) {
        const QRect box = visualItemRect(entry);
        const bool past = across ? point.x() > box.center().x() : point.y() > box.center().y();
        return row(entry) + (past ? 1 : 0);
    };
    if (const QListWidgetItem* under = itemAt(point))
        return besideCentre(under);
    // Between two cells: half a cell to the right finds the row the point lies before, half a
    // cell up the row of a short last line.
    const QSize cell = count() > 0 ? visualItemRect(item(0)).size() + QSize(spacing(), spacing()) : QSize();
    if (const QListWidgetItem* right = itemAt(point + QPoint(cell.width() / 2, 0)))
        return row(right);
    if (const QListWidgetItem* above = itemAt(point - QPoint(0, cell.height() / 2)))
        return besideCentre(above);
    return count();
}

bool CGallivoFileList::DropPaths(const std::vector<std::u16string>& paths, int position)
{
    if (!m_allowDrop || paths.empty())
        return false;
    // All paths are tested before the first insertion, so a refusal leaves the list untouched.
    // Without a picture test nothing is accepted.
    for (const std::u16string& path : paths)
        if (!m_isPicture || !m_isPicture(path))
            return false;
    int at = std::clamp(position, 0, count());
    for (const std::u16string& path : paths)
        InsertEntry(at++, path);
    return true;
}

// The flag is set before decoding, so a picture that fails is not tried again and cannot hold up
// the rows after it. True means that a row was dealt with, even a folder or a failed picture, and
// keeps the timer running.
bool CGallivoFileList::DecodeNextThumbnail()
{
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        if (entry->data(kThumbnailDoneRole).toBool())
            continue;
        // One picture per step, so the list answers between them.
        entry->setData(kThumbnailDoneRole, true);
        const std::u16string path = PathAt(row);
        if (m_thumbnails && !IsFolderRow(path)) {
            const QImage thumbnail = m_thumbnails(path, iconSize());
            if (!thumbnail.isNull())
                entry->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
        }
        return true;
    }
    return false;
}

void CGallivoFileList::ScheduleThumbnails()
{
    if (m_thumbnailTimer && !m_thumbnailTimer->isActive())
        m_thumbnailTimer->start();
}

std::vector<std::u16string> CGallivoFileList::DraggedPaths(const QMimeData* data) const
{
    std::vector<std::u16string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Only local files can become pictures of the list.
        if (!url.isLocalFile())
            return {};
        paths.push_back(url.toLocalFile().toStdU16String());
    }
    return paths;
}

bool CGallivoFileList::AcceptsDrag(const QMimeData* data) const
{
    if (!m_allowDrop || !data)
        return false;
    // Both conditions count. Another list of this class sends the same format, but this list's
    // flag is then off, so those rows are judged by their files and copied. Rows of this list skip
    // the picture test, so folders can be moved too.
    if (m_ownDrag && data->hasFormat(QString::fromLatin1(kOwnDragFormat)))
        return true;
    const std::vector<std::u16string> paths = DraggedPaths(data);
    if (paths.empty() || !m_isPicture)
        return false;
    return std::all_of(paths.begin(), paths.end(), [this](const std::u16string& path) { return m_isPicture(path); });
}

void CGallivoFileList::ShowInsertBar(int position)
{
    if (position == m_shownPosition)
        return;
    m_shownPosition = position;
    viewport()->update();
}

void CGallivoFileList::dragEnterEvent(QDragEnterEvent* event)
{
    if (!AcceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(m_ownDrag ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void CGallivoFileList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!AcceptsDrag(event->mimeData())) {
        ShowInsertBar(-1);
        event->ignore();
        return;
    }
    m_insertPosition = InsertPositionAt(event->position().toPoint());
    ShowInsertBar(m_insertPosition);
    event->setDropAction(m_ownDrag ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void CGallivoFileList::dragLeaveEvent(QDragLeaveEvent* event)
{
    ShowInsertBar(-1);
    // With no position left, a drag of own rows released outside the list moves nothing.
    m_insertPosition = -1;
    event->accept();
}

void CGallivoFileList::dropEvent(QDropEvent* event)
{
    ShowInsertBar(-1);
    if (!AcceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const int position = InsertPositionAt(event->position().toPoint());
    if (m_ownDrag) {
        // The drag's own end moves the rows.
        m_insertPosition = position;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    m_insertPosition = -1;
    if (DropPaths(DraggedPaths(event->mimeData()), position)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Runs the whole drag. The base method is not called, because it would remove the selected rows
// after a move; here MoveSelectedTo puts them elsewhere. exec blocks until the drag is over, and
// meanwhile the drag events above fill m_insertPosition.
void CGallivoFileList::startDrag(Qt::DropActions actions)
{
    (void)actions;
    if (!m_allowDrop || selectedItems().isEmpty())
        return;
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (int row : SelectedRows())
        urls.push_back(QUrl::fromLocalFile(RowText(PathAt(row))));
    data->setUrls(urls);
    data->setData(QString::fromLatin1(kOwnDragFormat), QByteArray("1"));
    m_ownDrag = true;
    m_insertPosition = -1;
    m_shownPosition = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QListWidgetItem* first = currentItem(); first && !first->icon().isNull())
        drag->setPixmap(first->icon().pixmap(iconSize()));
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    // Read before the reset below; -1 means that no drop landed in this list. m_ownDrag has to go
    // off, or the next drag from elsewhere would be offered as a move.
    const int position = m_insertPosition;
    m_ownDrag = false;
    m_insertPosition = -1;
    ShowInsertBar(-1);
    if (position >= 0)
        MoveSelectedTo(position);
}

void CGallivoFileList::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (m_shownPosition < 0 || count() == 0)
        return;
    // The bar stands before the row, or after the last one.
    const bool after = m_shownPosition >= count();
    const QRect box = visualItemRect(item(after ? count() - 1 : m_shownPosition));
    // With a spacing of 5 the bar stands 3 pixels outside the cell's edge on either side.
    const int x = after ? box.right() + spacing() / 2 + 1 : box.left() - spacing() / 2 - 1;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(QPoint(x, box.top()), QPoint(x, box.bottom()));
}

void CGallivoFileList::OnActivated(QListWidgetItem* entry)
{
    if (!entry || selectedItems().size() != 1 || !m_openFolder)
        return;
    const std::u16string path = entry->data(kPathRole).toString().toStdU16String();
    if (IsFolderRow(path))
        m_openFolder(path);
}

} // namespace orquil::presentations
