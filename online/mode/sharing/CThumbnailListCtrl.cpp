/*
 * Shows a grid of picture thumbnails that two background threads fill while the user-interface
 * thread paints. AddItem and TurnSelected queue a shared item; the request thread passes it to the
 * render queue, and the render thread loads and scales the picture, stores it in the item and
 * posts a repaint. m_queueLock guards both queues, the m_rendering flag and the swapping of
 * positions, while a lock in the item guards its image. Row i of the list widget and m_items[i]
 * must stay the same entry, since painting and selection go from one to the other by index.
 */
#include "online/mode/sharing/CThumbnailListCtrl.h"

#include "core/MimeTypeNames.h"
#include "core/ui/BitmapFunctions.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTransform>

#include <algorithm>
#include <map>

namespace {

// The cell size is tied to the offsets in DrawListItem: 108 - 105 and 83 - 80 leave a margin of 3
// pixels around the 102 by 77 frame.
constexpr int kCellWidth = 108;
constexpr int kCellHeight = 83;
// The largest thumbnail as it is shown, after any turn; the frame around it keeps room for the
// shadow.
constexpr int kBoxWidth = 90;
constexpr int kBoxHeight = 60;

// The side of the system's large icons, drawn centred in a frame without a thumbnail.
constexpr int kTypeIconSide = 32;

std::map<QString, int>& IconIndexes()
{
    static std::map<QString, int> indexes;
    return indexes;
}
// Counts the lookups that the map could not answer; IconLookups hands it out.
int g_iconLookups = 0;

// The index of a file type's icon in the system's large icons, looked up once per extension
// (user-interface thread only); -1 for a type without an icon.
int TypeIconIndex(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    auto& indexes = IconIndexes();
    if (auto it = indexes.find(extension); it != indexes.end())
        return it->second;
    ++g_iconLookups;
    // By the name alone: the file itself is not read.
    const std::u16string name = (QStringLiteral("a.") + extension).toStdU16String();
    HIMAGELIST icons = GetSystemImageList(false);
    const int index = icons ? icons->IndexOfMimeType(orquil::core::MimeTypeOfFileName(name)) : -1;
    // An index whose icon turns out to be null counts as not found, so Draw does not paint an
    // empty icon.
    const int found = index >= 0 && icons && !icons->Icon(index).isNull() ? index : -1;
    // A miss is not stored: a type without an icon is looked up again at the next call.
    if (found >= 0)
        indexes.emplace(extension, found);
    return found;
}

// Positive angles turn clockwise. A quarter turn swaps the sides, so 80 by 60 becomes 60 by 80.
QImage Turned(const QImage& image, int angle)
{
    if (image.isNull() || angle % 360 == 0)
        return image;
    return image.transformed(QTransform().rotate(angle));
}

// Passes the painting of a row back to the list, which holds the pictures and colours; the widget
// entries themselves carry neither.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(CThumbnailListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->DrawListItem(*painter, option.rect, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(kCellWidth, kCellHeight);
    }

private:
    CThumbnailListCtrl* m_list;
};

// The shadow along the right and bottom edges: four bands, darkest beside the picture.
void DrawShadow(QPainter& painter, QColor frame, const QRect& image)
{
    // r and b lie one pixel past the picture, unlike QRect::right() and bottom(), so the first
    // band touches the picture without covering it.
    const int l = image.left(), t = image.top(), r = image.left() + image.width(), b = image.top() + image.height();
    // Step 0 is the dark grey 60 and higher steps approach the frame colour. For a channel of 255
    // the step is 195 / 5 = 39, so k = 0 to 4 gives 60, 99, 138, 177 and 216.
    auto shade = [&](int k) {
        auto channel = [k](int c) { return 60 + k * ((c - 60) / 5); };
        return QColor(channel(frame.red()), channel(frame.green()), channel(frame.blue()));
    };
    for (int e = 0; e <= 3; ++e) {
        // Fades in the upper end of the band, each band starting one pixel lower than the last:
        // band 0 has four points with k = 4 to 1, band 3 a single one with k = 4. The loop further
        // down does the same for the left end of the bottom edge.
        for (int k = 4, y = t + e + 1; y <= t + 4 && k > e; ++y, --k) {
            painter.setPen(shade(k));
            painter.drawPoint(r + e, y);
        }
        painter.setPen(shade(e));
        painter.drawLine(r + e, t + 5, r + e, b + e - 1);
        for (int k = 4, x = l + e + 1; x <= l + 4 && k > e; ++x, --k) {
            painter.setPen(shade(k));
            painter.drawPoint(x, b + e);
        }
        painter.setPen(shade(e));
        painter.drawLine(l + 5, b + e, r + e, b + e);
    }
}

void DrawVeil(QPainter& painter, const QRect& image)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // The pattern leaves gaps between its grey dots, through which the picture still shows.
    painter.setBrush(QBrush(QColor(0x80, 0x80, 0x80), Qt::Dense4Pattern));
    painter.drawRect(image);
    painter.restore();
}

} // namespace

QImage ReadFileThumbnail(const QString& path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size comes from the header where the format gives one, so a large picture can be scaled
    // while decoding: 4000 by 3000 asked for at 180 by 120 is read as 160 by 120. With no valid
    // size, or a picture that already fits, it is read unscaled, so callers must accept other
    // sizes than they asked for.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

// Grows the size until it covers the 90 by 60 box, then shrinks it to fit inside, so small
// pictures are enlarged too. A turned 60 by 90 becomes 90 by 135 and then 40 by 60.
QSize FitTurnedThumbnail(QSize size)
{
    long long w = std::max(size.width(), 1);
    long long h = std::max(size.height(), 1);
    if (w < kBoxWidth) {
        h = h * kBoxWidth / w;
        w = kBoxWidth;
    }
    if (h < kBoxHeight) {
        w = w * kBoxHeight / std::max(h, 1LL);
        h = kBoxHeight;
    }
    // Taken down in proportion to the size reached, not step by step: truncating every step
    // would lose the aspect and end far too small (or at no height at all).
    if (w > kBoxWidth || h > kBoxHeight) {
        if (w * kBoxHeight > h * kBoxWidth) {
            h = h * kBoxWidth / w;
            w = kBoxWidth;
        } else {
            w = w * kBoxHeight / h;
            h = kBoxHeight;
        }
    }
    // A very flat picture can reach a height of 0 by integer division: 1000 by 1 grows to 60000 by
    // 60 and comes down to 90 by 0, which is raised to 90 by 1 here.
    return QSize(static_cast<int>(std::max(w, 1LL)), static_cast<int>(std::max(h, 1LL)));
}

CThumbnailItem::CThumbnailItem(QString path, std::int64_t value, QColor frame, QColor selectedFrame)
    : m_path(std::move(path)), m_value(value), m_frame(frame), m_selectedFrame(selectedFrame)
{
}

// The angle moves in quarter turns between -270 and 270, and a fourth turn the same way gives 0.
// It keeps its sign, so -90 and 270 are different values for the same view.
int CThumbnailItem::TurnRight()
{
    const int angle = m_angle.load();
    m_angle = angle == 270 ? 0 : angle + 90;
    return m_angle.load();
}

int CThumbnailItem::TurnLeft()
{
    const int angle = m_angle.load();
    m_angle = angle == -270 ? 0 : angle - 90;
    return m_angle.load();
}

// Hands out a QImage that shares its pixels, so the caller can paint or turn it without holding
// the lock against the render thread.
QImage CThumbnailItem::GetThumbnail() const
{
    std::lock_guard guard(m_lock);
    return m_thumbnail;
}

void CThumbnailItem::SetThumbnail(QImage thumbnail)
{
    std::lock_guard guard(m_lock);
    m_thumbnail = std::move(thumbnail);
}

void CThumbnailItem::Draw(QPainter& painter, const QRect& rect, QColor frame)
{
    const QImage thumbnail = GetThumbnail();
    if (thumbnail.isNull()) {
        // The icon index is kept in the item once found, so later paints skip the lookup.
        if (m_iconIndex < 0)
            m_iconIndex = TypeIconIndex(m_path);
        if (m_iconIndex >= 0) {
            const QRect place(rect.left() + (rect.width() - kTypeIconSide) / 2,
                              rect.top() + (rect.height() - kTypeIconSide) / 2, kTypeIconSide, kTypeIconSide);
            GetSystemImageList(false)->Icon(m_iconIndex).paint(&painter, place);
        }
        return;
    }
    const QSize size = thumbnail.size();
    // One pixel up and left of the centre, as the shadow adds four pixels on the right and below.
    // A 90 by 60 thumbnail in the 102 by 77 frame starts at 5, 7, and its shadow ends at 98, 70.
    QRect place(rect.left() + (rect.width() - size.width()) / 2 - 1, rect.top() + (rect.height() - size.height()) / 2 - 1,
                size.width(), size.height());
    painter.drawImage(place, thumbnail);
    DrawShadow(painter, frame, place);
    if (m_veiled)
        DrawVeil(painter, place);
}

CThumbnailListCtrl::CThumbnailListCtrl(QWidget* parent, ThumbnailSource source)
    : QListWidget(parent), m_source(std::move(source))
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setGridSize(QSize(kCellWidth, kCellHeight));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new ThumbnailDelegate(this));
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    // The threads start last, when the members they use are built. The render thread calls
    // m_source, so a source must be able to run outside the user-interface thread.
    m_renderThread = std::thread([this] { RenderLoop(); });
    m_requestThread = std::thread([this] { RequestLoop(); });
}

CThumbnailListCtrl::~CThumbnailListCtrl()
{
    RemoveAll();
    {
        std::lock_guard guard(m_queueLock);
        // Set under the lock, so a thread that has just tested its wait condition cannot miss the
        // wake-up that follows and sleep on through the join.
        m_quit = true;
    }
    m_requestWake.notify_all();
    m_renderWake.notify_all();
    // The render thread looks at the quit flag between items: joining waits for at most one.
    m_requestThread.join();
    m_renderThread.join();
}

int CThumbnailListCtrl::IconLookups()
{
    return g_iconLookups;
}

CThumbnailItem* CThumbnailListCtrl::GetThumbnailItem(int index) const
{
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

// The item goes into m_items before the widget gets its row, so a paint or selection signal for
// the new row finds its item. The position is set before queueing because the render thread orders
// by it.
void CThumbnailListCtrl::AddItem(const QString& path, std::int64_t value)
{
    auto item = std::make_shared<CThumbnailItem>(path, value, m_frame, m_selectedFrame);
    item->position = static_cast<int>(m_items.size());
    m_items.push_back(item);
    auto* entry = new QListWidgetItem(QString());
    entry->setSizeHint(QSize(kCellWidth, kCellHeight));
    addItem(entry);
    Queue(item);
}

void CThumbnailListCtrl::Queue(const std::shared_ptr<CThumbnailItem>& item)
{
    {
        std::lock_guard guard(m_queueLock);
        m_requests.push_back(item);
    }
    m_requestWake.notify_one();
}

// Empties the list once background work has stopped. The null request tells the request thread to
// drop the waiting renders; the call then blocks until a render already under way has ended, so it
// can last as long as one load by the source.
void CThumbnailListCtrl::RemoveAll()
{
    {
        std::lock_guard guard(m_queueLock);
        m_requests.clear();
        m_requests.push_back(nullptr);
    }
    m_requestWake.notify_one();
    {
        std::unique_lock guard(m_queueLock);
        // The request thread takes the clear request into the render queue; then no render is left.
        m_renderIdle.wait(guard, [this] { return m_quit || (m_requests.empty() && m_renders.empty() && !m_rendering); });
    }
    clear();
    m_items.clear();
    // Forgotten with the items, so that selecting the same row in a refilled list is reported as a
    // change.
    m_lastSelected = -1;
}

void CThumbnailListCtrl::RequestLoop()
{
    for (;;) {
        std::shared_ptr<CThumbnailItem> item;
        {
            std::unique_lock guard(m_queueLock);
            m_requestWake.wait(guard, [this] { return m_quit || !m_requests.empty(); });
            if (m_quit)
                return;
            item = m_requests.front();
            m_requests.pop_front();
            // Moved into the render queue under the same lock, so a waiter never sees both
            // queues empty while an item is on its way.
            if (item)
                m_renders.push_back(item);
            else
                m_renders.clear();
        }
        m_renderWake.notify_one();
        // Wakes RemoveAll, which may be waiting for just this clearing of the render queue.
        m_renderIdle.notify_all();
    }
}

void CThumbnailListCtrl::RenderLoop()
{
    for (;;) {
        std::shared_ptr<CThumbnailItem> item;
        {
            std::unique_lock guard(m_queueLock);
            m_renderWake.wait(guard, [this] { return m_quit || !m_renders.empty(); });
            if (m_quit)
                return;
            // The items in view first: the lowest place at or after the first visible one.
            const int first = m_firstVisible.load();
            // With row 10 first in view and positions 3, 12 and 11 waiting, 11 is taken. If the
            // waiting items all lie above the view, the one queued longest is taken.
            auto chosen = m_renders.end();
            for (auto it = m_renders.begin(); it != m_renders.end(); ++it)
                if ((*it)->position >= first && (chosen == m_renders.end() || (*it)->position < (*chosen)->position))
                    chosen = it;
            if (chosen == m_renders.end())
                chosen = m_renders.begin();
            item = *chosen;
            m_renders.erase(chosen);
            // Set under the same lock that takes the item out, so RemoveAll cannot find the queues
            // empty and miss the render about to start.
            m_rendering = true;
        }
        // A quarter turn swaps the sides later, so the picture is fitted to a 60 by 90 box before
        // it. A 4000 by 3000 file at 90 degrees is read as 120 by 90, scaled to 60 by 45 and
        // turned to 45 by 60. The test also holds for negative angles, as -1 % 2 is not 0.
        const bool upright = (item->GetAngle() / 90) % 2 == 0;
        const QSize box = upright ? QSize(kBoxWidth, kBoxHeight) : QSize(kBoxHeight, kBoxWidth);
        // Runs without the queue lock, so adding and moving items need not wait for a slow file.
        // Twice the box size is asked for, which leaves detail for the smooth scaling.
        QImage thumbnail = m_source ? m_source(item->GetPath(), box * 2) : QImage();
        // When the source gives nothing, the item keeps the thumbnail it had, or the type icon if
        // it had none.
        if (!thumbnail.isNull()) {
            const double scale = std::min(double(box.width()) / thumbnail.width(), double(box.height()) / thumbnail.height());
            if (scale < 1)
                thumbnail = thumbnail.scaled(std::max(1, int(thumbnail.width() * scale + 0.5)),
                                             std::max(1, int(thumbnail.height() * scale + 0.5)), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
            item->SetThumbnail(Turned(thumbnail, item->GetAngle()));
            std::weak_ptr<CThumbnailItem> weak = item;
            // Posted: a list gone first drops the call with its queue.
            QMetaObject::invokeMethod(this, [this, weak] {
                auto arrived = weak.lock();
                if (!arrived)
                    return;
                // The row is searched on arrival, as the item may have been moved since it was
                // rendered. One that has left the list is not found, and nothing is repainted.
                for (std::size_t i = 0; i < m_items.size(); ++i) {
                    if (m_items[i] == arrived) {
                        if (QListWidgetItem* entry = this->item(static_cast<int>(i)))
                            viewport()->update(visualItemRect(entry));
                        if (thumbnailArrived)
                            thumbnailArrived(static_cast<int>(i));
                    }
                }
            }, Qt::QueuedConnection);
        }
        {
            std::lock_guard guard(m_queueLock);
            m_rendering = false;
        }
        m_renderIdle.notify_all();
    }
}

// Runs at each paint, so scrolling changes which waiting item is rendered next. With no item at
// that corner, row 0 counts as the first.
void CThumbnailListCtrl::NoteFirstVisible()
{
    const QModelIndex first = indexAt(QPoint(2, 2));
    m_firstVisible = first.isValid() ? first.row() : 0;
}

void CThumbnailListCtrl::paintEvent(QPaintEvent* event)
{
    NoteFirstVisible();
    QListWidget::paintEvent(event);
}

void CThumbnailListCtrl::DrawListItem(QPainter& painter, const QRect& rect, int index)
{
    CThumbnailItem* item = GetThumbnailItem(index);
    if (!item)
        return;
    painter.save();
    const bool selected = this->item(index) && this->item(index)->isSelected();
    const QColor frame = item->FrameColor(selected);
    painter.fillRect(rect, m_background);
    const QRect inner(rect.left() + rect.width() - 105, rect.top() + rect.height() - 80, 102, 77);
    painter.setPen(frame);
    painter.setBrush(frame);
    // A pen draws the outline one pixel beyond the rectangle's width and height, hence the
    // shrinking by one.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
    item->Draw(painter, inner, frame);
    painter.restore();
}

// Turns the selected picture in two stages: the present thumbnail is turned and refitted at once
// as a preview, then the item is queued so that a fresh load replaces it. Without a thumbnail yet,
// only the angle changes before queueing.
void CThumbnailListCtrl::TurnSelected(bool right)
{
    const int index = GetFirstSelectedIndex();
    CThumbnailItem* item = GetThumbnailItem(index);
    if (!item)
        return;
    QImage thumbnail = item->GetThumbnail();
    if (!thumbnail.isNull()) {
        thumbnail = Turned(thumbnail, right ? 90 : -90);
        const QSize fitted = FitTurnedThumbnail(thumbnail.size());
        item->SetThumbnail(thumbnail.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    viewport()->update(visualItemRect(this->item(index)));
    if (right)
        item->TurnRight();
    else
        item->TurnLeft();
    // Queued after the angle has changed, because the render thread reads the angle when it takes
    // the item; the other way round it could still render the old one.
    Queue(m_items[static_cast<std::size_t>(index)]);
}

void CThumbnailListCtrl::SetItemVeiled(int index, bool veiled)
{
    CThumbnailItem* item = GetThumbnailItem(index);
    if (!item || item->IsVeiled() == veiled)
        return;
    item->SetVeiled(veiled);
    viewport()->update(visualItemRect(this->item(index)));
}

void CThumbnailListCtrl::SetItemFrameColors(int index, QColor normal, QColor selected)
{
    CThumbnailItem* item = GetThumbnailItem(index);
    if (!item)
        return;
    item->SetFrameColors(normal, selected);
    viewport()->update(visualItemRect(this->item(index)));
}

void CThumbnailListCtrl::ResetItemFrameColors(int index)
{
    // Takes the list's present colours, which may have changed since the item was added.
    SetItemFrameColors(index, m_frame, m_selectedFrame);
}

void CThumbnailListCtrl::SetBackgroundColor(QColor color)
{
    m_background = color;
    // The space between and after the cells too.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, color);
    viewport()->setPalette(palette);
    viewport()->update();
}

void CThumbnailListCtrl::SetFrameColor(QColor color)
{
    m_frame = color;
    viewport()->update();
}

void CThumbnailListCtrl::SetSelectedFrameColor(QColor color)
{
    m_selectedFrame = color;
    viewport()->update();
}

// The list allows a single selection, so this is the selected row, or -1 without one.
int CThumbnailListCtrl::GetFirstSelectedIndex() const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            return i;
    return -1;
}

// Gives 0 without a selection, which a caller cannot tell from an item whose value is 0.
std::int64_t CThumbnailListCtrl::GetSelectedValue() const
{
    const CThumbnailItem* item = GetThumbnailItem(GetFirstSelectedIndex());
    return item ? item->GetValue() : 0;
}

std::int64_t CThumbnailListCtrl::GetItemValue(int index) const
{
    const CThumbnailItem* item = GetThumbnailItem(index);
    return item ? item->GetValue() : 0;
}

// The index must be a valid row. If a row was selected, clearing reports -1 through
// OnSelectionChanged before the new row is reported, so handlers must cope with that step in
// between.
void CThumbnailListCtrl::SelectOnly(int index)
{
    clearSelection();
    item(index)->setSelected(true);
    // NoUpdate moves the keyboard position alone and leaves the selection just made as it is.
    setCurrentRow(index, QItemSelectionModel::NoUpdate);
    scrollToItem(item(index));
}

// Goes round from the last row to the first, and starts at the first without a selection. The
// result is false on reaching the last row or in an empty list: with three rows, 0 to 1 gives
// true, 1 to 2 false, 2 to 0 true.
bool CThumbnailListCtrl::SelectNext()
{
    if (count() == 0)
        return false;
    const int selected = GetFirstSelectedIndex();
    const int next = selected < 0 || selected == count() - 1 ? 0 : selected + 1;
    SelectOnly(next);
    return next != count() - 1;
}

// The mirror of SelectNext: from the first row, or without a selection, it goes to the last. False
// means that the first row was reached or the list is empty.
bool CThumbnailListCtrl::SelectPrevious()
{
    if (count() == 0)
        return false;
    const int selected = GetFirstSelectedIndex();
    const int previous = selected <= 0 ? count() - 1 : selected - 1;
    SelectOnly(previous);
    return previous != 0;
}

bool CThumbnailListCtrl::IsLastSelected() const
{
    const int selected = GetFirstSelectedIndex();
    // Without the first test an empty list would answer true, as both sides are then -1.
    return selected >= 0 && selected == count() - 1;
}

bool CThumbnailListCtrl::IsFirstSelected() const
{
    return GetFirstSelectedIndex() == 0;
}

// Exchanges the items behind two valid rows; the widget's own entries stay put, being blank. The
// selection therefore stays on its row, and the callers move it after the item with SelectOnly.
void CThumbnailListCtrl::SwapItems(int first, int second)
{
    {
        // The render thread compares positions under this lock, so it must not see the two half
        // exchanged.
        std::lock_guard guard(m_queueLock);
        std::swap(m_items[static_cast<std::size_t>(first)], m_items[static_cast<std::size_t>(second)]);
        m_items[static_cast<std::size_t>(first)]->position = first;
        m_items[static_cast<std::size_t>(second)]->position = second;
    }
    viewport()->update(visualItemRect(item(first)));
    viewport()->update(visualItemRect(item(second)));
}

void CThumbnailListCtrl::MoveSelectedDown()
{
    const int selected = GetFirstSelectedIndex();
    if (selected < 0 || selected >= count() - 1)
        return;
    SwapItems(selected, selected + 1);
    SelectOnly(selected + 1);
}

void CThumbnailListCtrl::MoveSelectedUp()
{
    const int selected = GetFirstSelectedIndex();
    if (selected <= 0)
        return;
    SwapItems(selected, selected - 1);
    SelectOnly(selected - 1);
}

void CThumbnailListCtrl::OnSelectionChanged()
{
    const int selected = GetFirstSelectedIndex();
    // Qt may signal without the row having changed; handlers hear of a row only when it differs
    // from the last one reported.
    if (selected == m_lastSelected)
        return;
    m_lastSelected = selected;
    if (selectionChanged)
        selectionChanged(selected, selected < 0 ? 0 : GetItemValue(selected));
}
