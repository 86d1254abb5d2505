/*
 * Shows one transfer queue as a list of hand-drawn rows and turns mouse input on them into job
 * actions. Each row keeps its own copy of the job's data; a delegate passes painting to the list,
 * which draws from that copy and asks the handler for a thumbnail on the first paint. Clicks, menu
 * picks and owner commands end in RunAction, which reports job ids and an action to the handler
 * and leaves the rows as they are. UpdateTransferButtons tells the handler which actions the
 * selection allows, and painting calls it too. Drawing and hit testing share GetRowPartRect, so
 * pictures and click areas stay together.
 */
#include "online/mode/status/COnlineTransferStatusListBox.h"

#include "online/mode/OnlineTexts.h"
#include "platform/kernel/Timing.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// The delegate gives this height for each row, which setUniformItemSizes in the constructor
// depends on.
constexpr int kRowHeight = 60;

// Colours of the rows; the scheme's light entries.
const QColor kRowBackground(0xFF, 0xFF, 0xFF);
const QColor kSelectedBackground(0xCC, 0xE4, 0xF7);
const QColor kRowText(0x20, 0x20, 0x20);
const QColor kSeparator(0xDD, 0xDD, 0xDD);
const QColor kFilledTop(0x7C, 0xC0, 0x6C), kFilledBottom(0x3C, 0x90, 0x30);
const QColor kEmptyTop(0xF4, 0xF4, 0xF4), kEmptyBottom(0xDC, 0xDC, 0xDC);
const QColor kBorderTopLeft(0x80, 0x80, 0x80), kBorderBottomRight(0xC0, 0xC0, 0xC0);

// A list entry that carries its transfer data by value. The static_casts in GetTransferItem and
// ButtonActionAt rely on each entry of the list being a TransferRow, so rows must be added through
// AddTransferItem.
class TransferRow : public QListWidgetItem {
public:
    explicit TransferRow(const TransferStatusItem& item) : QListWidgetItem(item.name), data(item) {}
    TransferStatusItem data;
};

// Hands painting back to the list, passing on just the rectangle and the row number; the selected
// state is read from the item instead of the style option. The list is its parent and so outlives
// it.
class TransferRowDelegate : public QStyledItemDelegate {
public:
    explicit TransferRowDelegate(COnlineTransferStatusListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->DrawTransferRow(*painter, option.rect, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(100, kRowHeight); }

private:
    COnlineTransferStatusListBox* m_list;
};

// The row pictures, made once (user-interface thread only).
const QPixmap& ButtonIcon(int part)
{
    // Filled on the first call, which needs a running QApplication for its style. The part number
    // is the index, so the order cancel, pause, resume, retry has to match the part constants; the
    // clamp keeps other numbers inside the array.
    static const QPixmap icons[4] = {
        QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16, 16),
        QApplication::style()->standardIcon(QStyle::SP_MediaPause).pixmap(16, 16),
        QApplication::style()->standardIcon(QStyle::SP_MediaPlay).pixmap(16, 16),
        QApplication::style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16),
    };
    return icons[std::clamp(part, 0, 3)];
}

const QPixmap& PlaceholderIcon()
{
    static const QPixmap icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32);
    return icon;
}

QString ToolTipText(int action)
{
    // ButtonActionAt answers 0 where there is no button, and ToolTipAt filters that out first, so
    // the default case stands for retry.
    switch (action) {
    case TRANSFER_ACTION_CANCEL: return OnlineText(277, "Cancel");
    case TRANSFER_ACTION_PAUSE: return OnlineText(275, "Pause");
    case TRANSFER_ACTION_RESUME: return OnlineText(276, "Resume");
    default: return OnlineText(278, "Retry");
    }
}

// The buttons in the order a click or a hover tries them: part, flag, action.
struct ButtonSlot {
    int part;
    // Pointer to the member that says whether the row offers this button. Reading it as data.*flag
    // lets one loop serve all four buttons.
    bool TransferStatusItem::*flag;
    int action;
};
constexpr ButtonSlot kButtons[] = {
    {kPartCancel, &TransferStatusItem::CanCancel, TRANSFER_ACTION_CANCEL},
    {kPartPause, &TransferStatusItem::CanPause, TRANSFER_ACTION_PAUSE},
    {kPartResume, &TransferStatusItem::CanResume, TRANSFER_ACTION_RESUME},
    {kPartRetry, &TransferStatusItem::CanRetry, TRANSFER_ACTION_RETRY},
};

void DrawProgress(QPainter& painter, const QRect& bar, std::int64_t percent)
{
    // One pixel on each side is left for the border. With a bar 102 wide, inner is 100; if 40 of
    // it are filled, the filled part starts at left + 1 and the empty part at left + 41 with a
    // width of 60.
    const int inner = bar.width() - 2;
    const int filled = TransferProgressFill(inner, percent);
    auto gradientFill = [&](const QRect& part, const QColor& top, const QColor& bottom) {
        // At either end of the range one of the two parts has no width, and there is nothing to
        // paint for it.
        if (part.isEmpty())
            return;
        QLinearGradient gradient(part.topLeft(), part.bottomLeft());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(part, gradient);
    };
    gradientFill(QRect(bar.left() + 1, bar.top() + 1, filled, bar.height() - 2), kFilledTop, kFilledBottom);
    gradientFill(QRect(bar.left() + 1 + filled, bar.top() + 1, inner - filled, bar.height() - 2), kEmptyTop,
                 kEmptyBottom);
    painter.setPen(kBorderTopLeft);
    painter.drawLine(bar.topLeft(), bar.topRight());
    painter.drawLine(bar.topLeft(), bar.bottomLeft());
    // Drawn after the top and left lines, so the two corners they share take this lighter colour.
    painter.setPen(kBorderBottomRight);
    painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    painter.drawLine(bar.topRight(), bar.bottomRight());
}

} // namespace

QColor COnlineTransferStatusListBox::RowBackground()
{
    return kRowBackground;
}

QColor COnlineTransferStatusListBox::SelectedBackground()
{
    return kSelectedBackground;
}

COnlineTransferStatusListBox::COnlineTransferStatusListBox(QWidget* parent, bool uploads,
                                                           COnlineTransferStatusListBoxEventHandler* handler)
    : QListWidget(parent), m_upload(uploads), m_handler(handler)
{
    setItemDelegate(new TransferRowDelegate(this));
    setSelectionMode(QAbstractItemView::MultiSelection);
    setUniformItemSizes(true);
    // Without tracking, move events come only while a button is held, and the hand cursor over the
    // row buttons would not follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The menu is opened from mousePressEvent, so Qt's own context menu handling is kept out of
    // this widget.
    setContextMenuPolicy(Qt::NoContextMenu);
}

int COnlineTransferStatusListBox::AddTransferItem(const TransferStatusItem& item)
{
    // The list takes ownership of the new row. Rows are appended, which is why the last index is
    // the answer.
    addItem(new TransferRow(item));
    UpdateTransferButtons(false);
    return count() - 1;
}

TransferStatusItem* COnlineTransferStatusListBox::GetTransferItem(int row) const
{
    // item() gives null for a row out of range, and that null is passed on. The pointer is into
    // the row itself, so it dies with DeleteRow or clear() and must not be kept across them.
    auto* entry = static_cast<TransferRow*>(item(row));
    return entry ? &entry->data : nullptr;
}

int COnlineTransferStatusListBox::FindJobRow(std::int32_t jobId) const
{
    // A linear search that stops at the first match and answers -1 when no row has the id.
    for (int row = 0; row < count(); ++row)
        if (GetTransferItem(row)->job.itemId == jobId)
            return row;
    return -1;
}

void COnlineTransferStatusListBox::DeleteRow(int row)
{
    // takeItem detaches the row without freeing it, hence the delete; for a row out of range it
    // gives null and nothing happens. Later rows move up by one, so several rows must be deleted
    // from the highest index down.
    delete takeItem(row);
}

std::vector<int> COnlineTransferStatusListBox::SelectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    // The selection holds ranges in no fixed order. Ranges 5 to 7 and 1 to 2 become 1, 2, 5, 6, 7,
    // and SelectOnClick relies on the first entry being the lowest row.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int COnlineTransferStatusListBox::SelectedCount() const
{
    // Adds up range heights without building the row list, which keeps it cheap enough to run for
    // each painted row.
    int selected = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        selected += range.height();
    return selected;
}

void COnlineTransferStatusListBox::DrawTransferRow(QPainter& painter, const QRect& rect, int row)
{
    TransferStatusItem* data = GetTransferItem(row);
    if (!data)
        return;
    painter.save();
    const bool selected = item(row)->isSelected();
    painter.fillRect(rect, selected ? kSelectedBackground : kRowBackground);
    painter.setPen(kSeparator);
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.setPen(kRowText);

    // The thumbnail is fetched when the row is first painted, so rows that are not scrolled into
    // view cost nothing. The flag is set even if no picture came back; otherwise each later paint
    // would ask again.
    if (data->thumbnail.isNull() && !data->ThumbnailRequested) {
        if (m_handler)
            m_handler->RequestTransferThumbnail(*data, data->thumbnail);
        data->ThumbnailRequested = true;
    }
    const QRect box = GetRowPartRect(rect, kPartThumbnail).ToQRect();
    if (!data->thumbnail.isNull()) {
        QRect place(QPoint(0, 0), data->thumbnail.size());
        place.moveCenter(box.center());
        painter.drawImage(place, data->thumbnail);
    } else {
        QRect place(0, 0, 32, 32);
        place.moveCenter(box.center());
        painter.drawPixmap(place, PlaceholderIcon());
    }

    const QRect nameRect = GetRowPartRect(rect, kPartName).ToQRect();
    const QFontMetrics metrics(font());
    const QString size = TransferSizeText(data->job.size);
    const int sizeWidth = metrics.horizontalAdvance(size) + 2;
    // The size text keeps its room and the name gives way. With a size 40 wide, sizeWidth is 42;
    // in a rectangle of 230 a name wider than 188 is shortened with an ellipsis and the size is
    // set at the right edge. A shorter name is followed directly by its size.
    if (metrics.horizontalAdvance(data->name) > nameRect.width() - sizeWidth) {
        const QRect cut = nameRect.adjusted(0, 0, -sizeWidth, 0);
        painter.drawText(cut, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(data->name, Qt::ElideRight, cut.width()));
        painter.drawText(nameRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, size);
    } else {
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, data->name + size);
    }

    const QRect statusRect = GetRowPartRect(rect, kPartStatus).ToQRect();
    painter.drawText(statusRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(TransferStatusLine(data->job), Qt::ElideRight, statusRect.width()));
    // A row with a progress bar shows the cancel, pause and resume pictures its flags allow; a row
    // without one can show just retry.
    if (TransferShowsProgress(data->job.state)) {
        DrawProgress(painter, GetRowPartRect(rect, kPartProgress).ToQRect(),
                     TransferPercent(data->job.bytesDone, data->job.size));
        for (const ButtonSlot& button : kButtons)
            if (button.part != kPartRetry && data->*button.flag)
                painter.drawPixmap(GetRowPartRect(rect, button.part).left, GetRowPartRect(rect, button.part).top,
                                   ButtonIcon(button.part));
    } else if (data->CanRetry) {
        const TransferRowRect retry = GetRowPartRect(rect, kPartRetry);
        painter.drawPixmap(retry.left, retry.top, ButtonIcon(kPartRetry));
    }
    painter.restore();
    // Refreshed flags of a row reach the owner's buttons through its repaint. The time check in
    // UpdateTransferButtons keeps a paint of many rows from recomputing them each time.
    UpdateTransferButtons(false);
}

int COnlineTransferStatusListBox::ButtonActionAt(QPoint point, int* rowOut) const
{
    QListWidgetItem* entry = itemAt(point);
    if (!entry)
        return 0;
    const int row = this->row(entry);
    const QRect rect = visualItemRect(entry);
    // The point and the row rectangle are both in viewport coordinates, which is also what the
    // mouse and tooltip events deliver.
    if (!rect.contains(point))
        return 0;
    const TransferStatusItem& data = static_cast<TransferRow*>(entry)->data;
    for (const ButtonSlot& button : kButtons) {
        // The first match in kButtons wins where two button areas share an edge. rowOut is written
        // just on a hit, so callers must test the answer before using the row.
        if (data.*button.flag && GetRowPartRect(rect, button.part).HitsWithEdges(point)) {
            if (rowOut)
                *rowOut = row;
            return button.action;
        }
    }
    return 0;
}

QString COnlineTransferStatusListBox::ToolTipAt(QPoint point) const
{
    const int action = ButtonActionAt(point);
    return action ? ToolTipText(action) : QString();
}

void COnlineTransferStatusListBox::SelectOnClick(int row, Qt::KeyboardModifiers modifiers)
{
    // Read before clearSelection below, since the Shift branch needs the old selection as its
    // starting point.
    const std::vector<int> selected = SelectedRows();
    if (modifiers & Qt::ControlModifier) {
        item(row)->setSelected(!item(row)->isSelected());
    } else if ((modifiers & Qt::ShiftModifier) && !selected.empty()) {
        // Shift spans from the lowest selected row to the clicked one. With rows 3 and 8 selected,
        // a click on 5 selects 3 to 5 and a click on 1 selects 1 to 3.
        const int from = std::min(selected.front(), row);
        const int to = std::max(selected.front(), row);
        clearSelection();
        for (int r = from; r <= to; ++r)
            item(r)->setSelected(true);
    } else {
        clearSelection();
        item(row)->setSelected(true);
    }
    // NoUpdate moves the current row without touching the selection just made.
    setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

void COnlineTransferStatusListBox::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so Qt's own multi-selection toggling does not run on top of
    // SelectOnClick. A left click below the last row leaves the selection alone.
    QListWidgetItem* entry = itemAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        OpenContextMenuAt(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || !entry)
        return;
    SelectOnClick(row(entry), event->modifiers());
    UpdateTransferButtons(true);
}

void COnlineTransferStatusListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press, so it is treated as one; two quick
    // Ctrl clicks thus toggle the row twice.
    mousePressEvent(event);
}

void COnlineTransferStatusListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int row = -1;
    const int action = ButtonActionAt(event->position().toPoint(), &row);
    if (action) {
        // Acts on the one job under the pointer, whatever else is selected. A non-zero action
        // means ButtonActionAt has set the row.
        RunAction(action, {GetTransferItem(row)->job.itemId});
        return;
    }
    UpdateTransferButtons(false);
}

void COnlineTransferStatusListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (ButtonActionAt(event->position().toPoint()))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

bool COnlineTransferStatusListBox::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Answering true ends the event here, so the base class does not bring up an item tooltip
        // of its own.
        return true;
    }
    return QListWidget::viewportEvent(event);
}

COnlineTransferStatusListBox::Flags COnlineTransferStatusListBox::SelectionFlags() const
{
    Flags flags;
    // A flag is set as soon as one selected row allows the action, so a mixed selection can offer
    // actions that suit just some of its jobs. With nothing selected all four stay false.
    for (int row : SelectedRows()) {
        const TransferStatusItem* data = GetTransferItem(row);
        flags.pause |= data->CanPause;
        flags.resume |= data->CanResume;
        flags.retry |= data->CanRetry;
        flags.cancel |= data->CanCancel;
    }
    return flags;
}

std::vector<TransferMenuEntry> COnlineTransferStatusListBox::BuildContextMenu() const
{
    const Flags flags = SelectionFlags();
    std::vector<TransferMenuEntry> menu;
    if (flags.pause)
        menu.push_back({kTransferMenuPause, OnlineText(245, "Pause"), true});
    if (flags.resume)
        menu.push_back({kTransferMenuResume, OnlineText(246, "Resume"), true});
    if (flags.cancel)
        menu.push_back({kTransferMenuCancel, OnlineText(247, "Cancel"), true});
    // Retry is offered when neither pause nor resume is. If one selected job can resume and
    // another can retry, the menu has Resume but no Retry. The empty entry with command 0 is the
    // separator before Select all, left out when nothing precedes it.
    if (flags.retry && !flags.pause && !flags.resume) {
        menu.push_back({kTransferMenuRetry, OnlineText(248, "Retry"), true});
        menu.push_back({0, {}, true});
    } else if (!menu.empty()) {
        menu.push_back({0, {}, true});
    }
    const int selected = SelectedCount();
    menu.push_back({kTransferMenuSelectAll, OnlineText(296, "Select all"), count() > 0 && selected < count()});
    return menu;
}

void COnlineTransferStatusListBox::OpenContextMenuAt(QPoint point)
{
    QListWidgetItem* entry = itemAt(point);
    // A right click on an unselected row selects that row alone; on a selected row, or beside the
    // rows, the selection stays and the menu covers all of it.
    if (entry && !entry->isSelected()) {
        clearSelection();
        entry->setSelected(true);
        UpdateTransferButtons(true);
    }
    const std::vector<TransferMenuEntry> entries = BuildContextMenu();
    int chosen = 0;
    if (m_menuRunner) {
        chosen = m_menuRunner(entries, point);
    } else {
        QMenu menu(this);
        for (const TransferMenuEntry& e : entries) {
            if (e.command == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(e.text);
            action->setData(e.command);
            action->setEnabled(e.enabled);
        }
        // exec runs its own event loop, so rows may change while the menu is open. RunCommand
        // reads the selection again afterwards; a dismissed menu leaves chosen at 0.
        if (QAction* picked = menu.exec(viewport()->mapToGlobal(point)))
            chosen = picked->data().toInt();
    }
    if (chosen)
        RunCommand(chosen);
}

void COnlineTransferStatusListBox::RunAction(int action, const std::vector<std::int32_t>& jobIds)
{
    if (!m_handler)
        return;
    // The handler may serve two lists, so the direction picks the callback. An empty id list is
    // passed on as it is.
    if (m_upload)
        m_handler->OnUploadListAction(jobIds, action);
    else
        m_handler->OnDownloadListAction(jobIds, action);
}

void COnlineTransferStatusListBox::RunActionOnSelection(int action)
{
    std::vector<std::int32_t> ids;
    for (int row : SelectedRows())
        ids.push_back(GetTransferItem(row)->job.itemId);
    RunAction(action, ids);
}

bool COnlineTransferStatusListBox::RunCommand(int command)
{
    // Menu and owner numbers lead to the same actions. True means the command is known, even if
    // the selection was empty and no job was touched.
    switch (command) {
    case kTransferCmdCancel:
    case kTransferMenuCancel: RunActionOnSelection(TRANSFER_ACTION_CANCEL); return true;
    case kTransferCmdResume:
    case kTransferMenuResume: RunActionOnSelection(TRANSFER_ACTION_RESUME); return true;
    case kTransferCmdRetry:
    case kTransferMenuRetry: RunActionOnSelection(TRANSFER_ACTION_RETRY); return true;
    case kTransferCmdPause:
    case kTransferMenuPause: RunActionOnSelection(TRANSFER_ACTION_PAUSE); return true;
    case kTransferCmdSelectAll:
    case kTransferMenuSelectAll:
        selectAll();
        UpdateTransferButtons(true);
        return true;
    default: return false;
    }
}

void COnlineTransferStatusListBox::UpdateTransferButtons(bool force)
{
    const DWORD now = GetTickCount();
    const int selected = SelectedCount();
    const DWORD previousTick = m_lastUpdateTick;
    const int previousCount = m_lastSelectedCount;
    // Stored on each call, also on one that returns early below, so the 250 ms count from the last
    // call and not from the last refresh.
    m_lastUpdateTick = now;
    m_lastSelectedCount = selected;
    // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives
    // 32. Moving the selection from one row to another leaves the count at 1, which is why
    // selection changes pass force.
    if (!force && now - previousTick < 250 && selected == previousCount)
        return;
    if (!m_handler)
        return;
    const Flags flags = SelectionFlags();
    m_handler->EnablePauseButton(flags.pause);
    m_handler->EnableResumeButton(flags.resume);
    m_handler->EnableRetryButton(flags.retry);
    m_handler->EnableCancelButton(flags.cancel);
    m_handler->EnableSelectAllButton(count() > 0);
}
