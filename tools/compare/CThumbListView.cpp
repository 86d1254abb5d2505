/*
 * Shows the files of a comparison as icon cells that can be ticked, reordered by dragging,
 * removed, deleted and labelled. The order and ticks live in m_items, while the directory entries
 * sit in m_entries and are matched by unique id. The base list control is told just the number of
 * items, so a change to the length of m_items has to be followed by SetItemCount. Painting drives
 * decoding: DrawItem requests a missing thumbnail, the result comes back as a window message, goes
 * into m_cache and causes a repaint. Ratings, labels and the closing of the comparison belong to
 * the owner window, which is reached through messages.
 */
#include "tools/compare/CThumbListView.h"

#include "browser/DirEntriesDataObject.h"
#include "core/LocaleFormat.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/dataxfer/OleDragDrop.h"
#include "platform/gdi/CDC.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/window/WindowFunctions.h"
#include "tools/compare/ComparisonSession.h"
#include "tools/compare/CompareMessages.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QDropEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

using namespace orquil::compare;

// Context menu commands of the list.
constexpr int kCommandUntick = 23036;
constexpr int kCommandTick = 23037;
constexpr int kCommandPreview = 23066;
constexpr int kCommandRemove = 23067;
constexpr int kCommandShowInView = 23083;
constexpr int kCommandDeleteFile = 23086;

QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

QString ListText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// RECT's right and bottom lie just outside the area, so their differences are the width and
// height: left 10, right 30 gives a QRect 20 wide whose right() is 29.
QRect ToQRect(const RECT& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Folds just the letters A to Z. Paths that differ in the case of other letters, such as an
// accented one, still compare as different.
std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

bool IsPackageExtension(const std::u16string& path)
{
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t slash = path.find_last_of(u"/\\");
    // A dot before the last separator belongs to a folder name, so "set.plp/photo" counts as
    // having no extension.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return false;
    // Compares at most three characters after the dot, in either case, so "a.PLP" matches and so
    // does a longer extension that starts with the same three.
    return Lower(path.substr(dot + 1, 3)) == u"plp";
}

std::u16string FileNameOf(const std::u16string& path)
{
    // Takes either kind of slash. A path without one is returned whole, and one that ends in a
    // slash gives an empty name.
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

CAddFileView::CAddFileView(QWidget* parent) : CListViewControl(parent)
{
    SetViewStyle(LVS_ICON);
    // The line height has to be known before UpdateSpacing, which derives the cell size from the
    // metrics.
    m_metrics.lineHeight = QFontMetrics(font()).height();
    UpdateSpacing();
    if (QWidget* viewport = GetViewport()) {
        viewport->setAcceptDrops(true);
        // Mouse and drop events reach the viewport and not this widget, so they are picked up
        // through a filter.
        viewport->installEventFilter(this);
    }
}

// Reorders the items whose ids appear in the table and returns whether any was found. Entries that
// are not in the list are skipped, so a drop from elsewhere adds nothing.
bool CAddFileView::DropEntries(const CDirRefTable& entries, POINT point)
{
    // A drop less than 25 pixels from the press on both axes counts as a shaky click. After a
    // press at (100, 100), a drop at (120, 110) is refused, while one at (130, 100) goes through.
    if (std::abs(point.x - m_pressPoint.x) < 25 && std::abs(point.y - m_pressPoint.y) < 25)
        return false;
    bool moved = false;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const int from = ItemOfId(entries.GetAt(i)->GetUniqueID());
        if (from < 0)
            continue;
        // The insertion point is worked out anew for each entry, because the move before it has
        // changed which item lies under the point.
        MoveItem(from, InsertionIndex(point));
        moved = true;
    }
    return moved;
}

bool CAddFileView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != GetViewport())
        return CListViewControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Keeps the point for the distance test in DropEntries. The event is not consumed, so the
        // base class still handles the press.
        m_pressPoint = POINT{at.x(), at.y()};
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // The cast recognises the program's own data object. Drags that carry any other kind of
        // data are refused.
        if (dynamic_cast<const DirEntriesDataObject*>(drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto* data = dynamic_cast<const DirEntriesDataObject*>(drop->mimeData());
        const QPoint at = drop->position().toPoint();
        if (data && DropEntries(data->GetDirEntries(), POINT{at.x(), at.y()}))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default: break;
    }
    return CListViewControl::eventFilter(watched, event);
}

CAddFileView::~CAddFileView()
{
    // The decoder's late results find the window gone and free themselves.
    DestroyHandle();
}

// Turns the integer settings into the flags that the layout functions take. Spacing, painting and
// hit areas all go through here, which keeps them in agreement.
CellSwitches CAddFileView::GetSwitches() const
{
    CellSwitches show;
    show.name = m_settings.showName != 0;
    show.size = m_settings.showSize != 0;
    show.dimensions = m_settings.showDimensions != 0;
    show.type = m_settings.showType != 0;
    show.date = m_settings.showDate != 0;
    show.templateOption = m_settings.templateOption != 0;
    show.captions = m_settings.captions != 0;
    return show;
}

// Must run after a change to the metrics or the switches, or the cells keep their old grid and the
// drawing no longer fits it.
void CAddFileView::UpdateSpacing()
{
    SetIconSpacing(CellSpacing(m_metrics, GetSwitches()));
}

void CAddFileView::SetThumbnailBox(int width, int height, int margin)
{
    // A box of at least 1 by 1 and a margin of at least 0 keep the layout sums and the decoder's
    // box size positive.
    m_metrics.thumbWidth = std::max(width, 1);
    m_metrics.thumbHeight = std::max(height, 1);
    m_metrics.margin = std::max(margin, 0);
    UpdateSpacing();
    update();
}

void CAddFileView::SetLabelSettings(const ThumbnailLabelSettings& settings)
{
    if (settings == m_settings)
        return;
    // The new settings have to be stored first, since the captions below and GetSwitches read
    // them.
    m_settings = settings;
    for (Item& item : m_items)
        item.caption = m_captions && m_settings.captions && !m_settings.templateText.empty() ? m_captions(item.entryId)
                                                                                               : std::u16string();
    // Starts from zero so that the extra height goes away once no item has a caption. With a line
    // height of 16, one caption is enough to make it 2 * 16 + 9 = 41 for the whole list.
    m_metrics.captionHeight = 0;
    for (const Item& item : m_items)
        if (!item.caption.empty())
            m_metrics.captionHeight = std::max(m_metrics.captionHeight, 2 * m_metrics.lineHeight + 9);
    UpdateSpacing();
    update();
}

// Inserts files at the position, or at the end when it is negative or past the count, and returns
// how many were taken. Folders, entries without a path, package files, paths refused by the filter
// and duplicates are left out. m_entries is not touched here, and EntryOf finds nothing for an id
// that is missing from it.
int CAddFileView::AddEntries(const CDirRefTable& entries, int position)
{
    int added = 0;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull() || entry->IsFolder(0))
            continue;
        const std::u16string path = CComparisonSession::DisplayPath(entry);
        if (path.empty() || IsPackageExtension(path) || (m_filter && !m_filter(path)))
            continue;
        const std::u16string key = Lower(path);
        // Items are inserted one by one, so this also catches the same path given twice in a
        // single call.
        if (std::any_of(m_items.begin(), m_items.end(), [&](const Item& item) { return Lower(item.path) == key; }))
            continue;
        Item item{path, entry->GetUniqueID(), false, {}};
        if (m_captions && m_settings.captions && !m_settings.templateText.empty())
            item.caption = m_captions(item.entryId);
        const int at = position < 0 || position > GetCount() ? GetCount() : position;
        m_items.insert(m_items.begin() + at, std::move(item));
        // Moves on past the new item so that the entries keep their order: three files added at 2
        // land at 2, 3 and 4.
        if (position >= 0)
            ++position;
        ++added;
    }
    SetItemCount(GetCount());
    return added;
}

void CAddFileView::DeleteAllItems()
{
    // Clears the items alone. The cache and m_entries stay, and the owner is not notified.
    m_items.clear();
    SetItemCount(0);
}

// The pointer leads into m_items and is good only until the vector next changes. An index out of
// range gives null.
const CAddFileView::Item* CAddFileView::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? &m_items[static_cast<std::size_t>(index)] : nullptr;
}

int CAddFileView::ItemOfId(std::int32_t id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[static_cast<std::size_t>(i)].entryId == id)
            return i;
    return -1;
}

// Goes from the item to its directory entry by id, because m_items is reordered independently of
// m_entries. The result is null for a bad index or an id without an entry, so callers have to test
// it.
DirEntryRefCountPtr CAddFileView::EntryOf(int index) const
{
    const Item* item = GetItem(index);
    if (!item)
        return {};
    for (int i = 0; i < m_entries.GetCount(); ++i)
        if (m_entries.GetAt(i)->GetUniqueID() == item->entryId)
            return m_entries.GetAt(i);
    return {};
}

// Pass redraw as false when changing many items, and repaint once afterwards.
bool CAddFileView::SetItemTicked(int index, bool ticked, bool redraw)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_items[static_cast<std::size_t>(index)].ticked = ticked;
    if (redraw)
        RepaintItem(index);
    return true;
}

bool CAddFileView::IsItemTicked(int index) const
{
    const Item* item = GetItem(index);
    return item && item->ticked;
}

bool CAddFileView::IsIdTicked(std::int32_t id) const
{
    // An unknown id becomes index -1, which IsItemTicked answers with false.
    return IsItemTicked(ItemOfId(id));
}

void CAddFileView::TickAll()
{
    for (int i = 0; i < GetCount(); ++i)
        SetItemTicked(i, true, true);
}

void CAddFileView::UntickAll()
{
    for (int i = 0; i < GetCount(); ++i)
        SetItemTicked(i, false, true);
}

int CAddFileView::GetFirstSelected() const
{
    const std::vector<int> selected = GetSelectedItems();
    // Takes the smallest index, so the result does not depend on the order in which the selection
    // is reported.
    return selected.empty() ? -1 : *std::min_element(selected.begin(), selected.end());
}

void CAddFileView::SelectItem(int index)
{
    // An index out of range leaves the selection as it was, which makes the call harmless on an
    // empty list, where callers may pass -1.
    if (index < 0 || index >= GetCount())
        return;
    DeselectAllItems();
    SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(index);
}

LRESULT CAddFileView::AskOwner(UINT message, WPARAM wParam) const
{
    // Waits for the answer. Without an owner the result is 0, which the callers read as no rating,
    // label or indicator.
    return m_owner ? SendMessage(m_owner, message, wParam, 0) : 0;
}

// Removes one item with its cached thumbnail and its entry, then tells the owner. The index must
// be valid, as it is not checked, and the caller has to call SetItemCount afterwards. The flag is
// passed on to the owner: 1 after the file was deleted, 0 for a plain removal or a failed decode.
void CAddFileView::RemoveAt(int index, int flag)
{
    // The path and id are copied before the erase, since the cache, the entry table and the
    // message still need them.
    RemovedCompareItem removed{m_items[static_cast<std::size_t>(index)].path,
                               m_items[static_cast<std::size_t>(index)].entryId};
    m_items.erase(m_items.begin() + index);
    m_cache.Remove(removed.path);
    for (int i = 0; i < m_entries.GetCount(); ++i)
        if (m_entries.GetAt(i)->GetUniqueID() == removed.entryId) {
            m_entries.DeleteAt(i);
            break;
        }
    // The message carries the address of a local variable, so it has to be sent and not posted.
    // The owner must copy what it wants to keep.
    if (m_owner)
        SendMessage(m_owner, WM_COMPARE_ITEM_REMOVED, reinterpret_cast<WPARAM>(&removed), flag);
}

void CAddFileView::RemoveSelected(int flag)
{
    std::vector<int> selected = GetSelectedItems();
    if (selected.empty())
        return;
    // Descending order means that an erase does not shift the indices still to come.
    std::sort(selected.rbegin(), selected.rend());
    const int last = selected.front();
    SetRedraw(FALSE);
    for (const int index : selected)
        if (index < GetCount())
            RemoveAt(index, flag);
    SetItemCount(GetCount());
    SetRedraw(TRUE);
    // Selects the item that followed the last removed one. Removing 1 and 3 out of six gives 3 - 2
    // + 1 = 2, where the former item 4 now stands; if nothing followed, the new last item is
    // taken.
    if (GetCount() > 0)
        SelectItem(std::min(last - static_cast<int>(selected.size()) + 1, GetCount() - 1));
    update();
}

// Gives the number of cells in a row, at least 1, for the steps to the next and previous item. A
// viewport 500 wide with cells of 120 holds 4, and a list that flows in one row has as many
// columns as items.
int CAddFileView::GetColumnCount() const
{
    const SIZE spacing = GetIconSpacing();
    const int width = GetViewport() ? GetViewport()->width() : this->width();
    if (spacing.cx <= 0)
        return 1;
    if (FlowsInOneRow(GetViewport() ? GetViewport()->height() : height(), spacing.cy))
        return std::max(GetCount(), 1);
    return std::max(width / spacing.cx, 1);
}

int CAddFileView::GetNextInLayout(int index) const
{
    return NextInLayout(index, GetCount(), GetColumnCount());
}

int CAddFileView::GetPreviousInLayout(int index) const
{
    return PreviousInLayout(index, GetCount(), GetColumnCount());
}

// Moves an item to the gap before the index "insertion", counted as the list stands before the
// move. A negative or too large value means the end. The moved item becomes the selected one.
void CAddFileView::MoveItem(int from, int insertion)
{
    if (from < 0 || from >= GetCount())
        return;
    int to = insertion < 0 || insertion > GetCount() ? GetCount() : insertion;
    // Taking the item out shifts the later ones down by one. Moving item 1 to gap 4 puts it at 3,
    // and for item 3 both gap 3 and gap 4 mean that it stays.
    if (to > from)
        --to;
    if (to == from)
        return;
    Item item = std::move(m_items[static_cast<std::size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    SetItemCount(GetCount());
    SelectItem(to);
}

// Finds the gap for a drop. Over an item the left half means before it and the right half after
// it: with edges at 100 and 200, x = 160 gives hit + 1 and x = 150 gives hit.
int CAddFileView::InsertionIndex(POINT point) const
{
    const int hit = HitTest(point);
    if (hit >= 0) {
        const RECT rect = GetItemRect(hit);
        return point.x > (rect.left + rect.right) / 2 ? hit + 1 : hit;
    }
    const SIZE spacing = GetIconSpacing();
    // Between cells, looks half a cell to the right first, so that a drop in the space before an
    // item goes in front of that item.
    if (const int right = HitTest(POINT{point.x + spacing.cx / 2, point.y}); right >= 0)
        return right;
    // Then looks half a cell up, for a drop just below a row.
    if (const int above = HitTest(POINT{point.x, point.y - spacing.cy / 2}); above >= 0) {
        const RECT rect = GetItemRect(above);
        return point.x > (rect.left + rect.right) / 2 ? above + 1 : above;
    }
    // Nothing is near. MoveItem takes -1 as the end of the list.
    return -1;
}

RECT CAddFileView::GetIconRect(int index) const
{
    return IconRect(GetItemRect(index), m_metrics, GetSwitches());
}

// Flips the tick of the item whose badge area holds the point, and returns whether there was one.
// The area comes from the icon rectangle, so it follows the margin and the switches.
bool CAddFileView::ClickBadge(POINT point)
{
    const int hit = HitTest(point);
    if (hit < 0)
        return false;
    if (!Contains(TickClickSquare(GetIconRect(hit), m_metrics.margin), point))
        return false;
    SetItemTicked(hit, !IsItemTicked(hit), true);
    return true;
}

// Leaves exactly this item ticked and asks the owner to finish. An index out of range does
// nothing.
void CAddFileView::FinishWith(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    for (int i = 0; i < GetCount(); ++i)
        m_items[static_cast<std::size_t>(i)].ticked = i == index;
    update();
    // Posted and not sent, so that the mouse or key handler that led here returns before the owner
    // acts.
    if (m_owner)
        PostMessage(m_owner, WM_COMPARE_FINISH, 0, 0);
}

BOOL CAddFileView::OnListLButtonDown(UINT, POINT point)
{
    return ClickBadge(point) ? TRUE : FALSE;
}

void CAddFileView::OnListItemDoubleClick(int item, POINT point)
{
    // Quick clicks on the badge arrive as a double click too, and they must not finish the
    // comparison.
    if (Contains(TickClickSquare(GetIconRect(item), m_metrics.margin), point))
        return;
    FinishWith(item);
}

void CAddFileView::OnListReturn()
{
    // Falls back to the selection when no item has the focus. With neither, FinishWith gets -1 and
    // ignores it.
    FinishWith(GetFocusedItem() >= 0 ? GetFocusedItem() : GetFirstSelected());
}

BOOL CAddFileView::OnListKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_DELETE) {
        DeleteSelectedFile();
        return TRUE;
    }
    if (key == 'A' && (QApplication::keyboardModifiers() & Qt::ControlModifier)) {
        // One item may be selected: the last one stays.
        SelectItem(GetCount() - 1);
        return TRUE;
    }
    return FALSE;
}

// Deletes the file of the first selected item, and takes the item out of the list only once the
// deletion has succeeded.
void CAddFileView::DeleteSelectedFile(orquil::compare::DeleteKeys keys)
{
    const int index = GetFirstSelected();
    if (!GetItem(index))
        return;
    const DirEntryRefCountPtr entry = EntryOf(index);
    if (!orquil::compare::DeleteEntryFile(entry, m_dataManager, m_options, GetSafeHwnd(), keys))
        return;
    // Narrows the selection to the deleted file. RemoveSelected would otherwise drop the other
    // selected items too, although their files still exist.
    SelectItem(index);
    RemoveSelected(1);
}

bool CAddFileView::IsMenuCommandEnabled(int command) const
{
    const int selected = GetFirstSelected();
    switch (command) {
    case kCommandRemove:
    case kCommandDeleteFile:
    // These commands need a second item, so that the menu cannot empty the comparison.
    case kCommandShowInView: return selected >= 0 && GetCount() > 1;
    case kCommandUntick: return selected >= 0 && IsItemTicked(selected);
    case kCommandTick: return selected >= 0 && !IsItemTicked(selected);
    case kCommandPreview: return GetCount() > 0;
    default: break;
    }
    // Ratings and labels need an entry inside the catalog. Without a selection EntryOf(-1) is
    // null, and the command is disabled.
    if ((command >= kRatingFirst && command <= kRatingLast) || (command >= kLabelFirst && command <= kLabelLast)) {
        const DirEntryRefCountPtr entry = EntryOf(selected);
        return !entry.IsNull() && !entry->IsOutsideCatalog(0, true);
    }
    return false;
}

void CAddFileView::RunMenuCommand(int command, POINT point)
{
    const int selected = GetFirstSelected();
    // Commands from 8000 to 9502 pass even where IsMenuCommandEnabled says no. Those without a
    // branch of their own below go on to the owner.
    if (!IsMenuCommandEnabled(command) && !(command >= 8000 && command <= 9502))
        return;
    if (command >= kRatingFirst && command <= kRatingLast) {
        AskOwner(WM_COMPARE_SET_RATING, static_cast<WPARAM>(command));
    } else if (command >= kLabelFirst && command <= kLabelLast) {
        AskOwner(WM_COMPARE_SET_LABEL, static_cast<WPARAM>(command));
    } else if (command == kCommandUntick || command == kCommandTick) {
        // The items are changed without a redraw each, and a single update follows.
        for (const int index : GetSelectedItems())
            SetItemTicked(index, command == kCommandTick, false);
        update();
    } else if (command == kCommandRemove) {
        RemoveSelected(0);
    } else if (command == kCommandShowInView) {
        // Prefers the item under the point where the menu was opened, and takes the selected one
        // if that spot is empty.
        const int hit = HitTest(point) >= 0 ? HitTest(point) : selected;
        if (const Item* item = GetItem(hit); item && m_owner)
            SendMessage(m_owner, WM_COMPARE_SHOW_IMAGE, reinterpret_cast<WPARAM>(&item->path), static_cast<LPARAM>(-1));
    } else if (command == kCommandDeleteFile) {
        DeleteSelectedFile();
    } else if (command == kCommandPreview) {
        AskOwner(WM_COMPARE_OTHER_COMMAND, static_cast<WPARAM>(kCommandPreview));
    } else {
        AskOwner(WM_COMPARE_OTHER_COMMAND, static_cast<WPARAM>(command));
    }
}

void CAddFileView::OnListContextMenu(POINT point, BOOL)
{
    // The menu lives on the stack and runs modally, so the chosen command is carried out before
    // this method returns.
    QMenu menu(this);
    const auto add = [&](QMenu& into, int command, const QString& text, bool checkable = false, bool checked = false) {
        QAction* action = into.addAction(text);
        action->setData(command);
        action->setEnabled(IsMenuCommandEnabled(command));
        action->setCheckable(checkable);
        action->setChecked(checked);
    };
    // The number of each of these commands is also the id of its text.
    add(menu, kCommandShowInView, ListText(23083));
    add(menu, kCommandPreview, ListText(23066));
    menu.addSeparator();
    add(menu, kCommandTick, ListText(23037));
    add(menu, kCommandUntick, ListText(23036));
    add(menu, kCommandRemove, ListText(23067));
    add(menu, kCommandDeleteFile, ListText(23086));
    menu.addSeparator();
    const int selected = GetFirstSelected();
    // Asks with -1 in place of an index, whereas DrawItem passes the index of the cell.
    const int rating = selected >= 0 ? static_cast<int>(AskOwner(WM_COMPARE_GET_RATING, static_cast<WPARAM>(-1))) : 0;
    QMenu* ratings = menu.addMenu(ListText(23087));
    ratings->setEnabled(selected >= 0);
    // Entry 0 carries a text and no check mark. The others show their value as stars, so 3 gives
    // three of them.
    for (int r = 0; r <= 5; ++r)
        add(*ratings, kRatingFirst + r, r == 0 ? ListText(23007) : QString(r, QChar(0x2605)), r != 0,
            r != 0 && r == rating);
    const int label = selected >= 0 ? static_cast<int>(AskOwner(WM_COMPARE_GET_LABEL, static_cast<WPARAM>(-1))) : 0;
    QMenu* labels = menu.addMenu(ListText(23002));
    labels->setEnabled(selected >= 0);
    for (int l = 0; l <= 5; ++l) {
        // A label without a name of its own gets the general text with its number put in for "%d".
        QString name = QString::fromStdU16String(GetColorLabelMapper().GetLabelName(l));
        if (l == 0)
            name = ListText(23008);
        else if (name.isEmpty())
            name = ListText(23009).replace(QStringLiteral("%d"), QString::number(l));
        add(*labels, kLabelFirst + l, name, l != 0, l != 0 && l == label);
    }
    if (m_owner)
        if (auto* categories = reinterpret_cast<QMenu*>(SendMessage(m_owner, WM_COMPARE_CATEGORY_MENU, 0, 0))) {
            categories->setTitle(ListText(23088));
            categories->setEnabled(selected >= 0);
            // Adding an existing menu does not hand over its ownership, so the owner's menu
            // outlives this local one.
            menu.addMenu(categories);
        }
    const QPoint global = GetViewport() ? GetViewport()->mapToGlobal(QPoint(point.x, point.y)) : QCursor::pos();
    if (QAction* chosen = menu.exec(global))
        RunMenuCommand(chosen->data().toInt(), point);
}

// Drags one entry, the first selected, even when more are selected. An entry without a path cannot
// be dragged.
void CAddFileView::OnListBeginDrag()
{
    const DirEntryRefCountPtr entry = EntryOf(GetFirstSelected());
    if (entry.IsNull() || CComparisonSession::DisplayPath(entry).empty())
        return;
    CDirRefTable table;
    table.Add(entry);
    auto* data = new DirEntriesDataObject();
    if (data->SetDirEntries(table, true) == 0) {
        // The object has not been handed to the drag yet, so it has to be freed here.
        delete data;
        return;
    }
    data->SetSourceWindow(this);
    // Copy is added because eventFilter accepts drags over this list as a copy, so reordering
    // depends on that effect being allowed.
    DoDragDrop(this, data, data->GetAllowedEffects() | DROPEFFECT_COPY);
}

// Collects the texts of the information lines. It reads the file size from disk at each call,
// which DrawItem makes for each cell it paints with such lines shown.
CAddFileView::ItemTexts CAddFileView::GetItemTexts(int index) const
{
    ItemTexts texts;
    const Item* item = GetItem(index);
    if (!item)
        return texts;
    // With an error code a missing file gives size 0 here instead of throwing in the middle of
    // painting.
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(item->path), error);
    // Rounds up to whole units of 1024 bytes: 1 byte gives 1, 1024 gives 1 and 1025 gives 2.
    texts.size = FormatNumberGrouped(static_cast<std::int64_t>(error ? 0 : (size + 1023) / 1024)) + u" " +
                 orquil::lang::LoadString(23096);
    ImageInfo* record = nullptr;
    // The dimensions are known only once the image has been decoded. Until then the text is empty
    // and its line is left out.
    if (m_cache.Lookup(item->path, &record) && record && record->image)
        texts.dimensions = orquil::text::Utf8ToUtf16(std::to_string(record->image->GetNativeWidth(-1)) + " x " +
                                                    std::to_string(record->image->GetNativeHeight(-1)) + " x " +
                                                    std::to_string(record->image->GetBitsPerPixel(-1)));
    if (const DirEntryRefCountPtr entry = EntryOf(index); !entry.IsNull()) {
        FILETIME time{};
        if (entry->GetModifiedTime(time, 0)) {
            const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
            // Ticks of 100 ns since 1601; a date before 1900 counts as none.
            constexpr std::uint64_t k1900 = 94354848000000000ull;
            constexpr std::uint64_t k1970 = 116444736000000000ull;
            if (ticks >= k1900) {
                texts.hasDate = true;
                texts.fileTime = time;
                // The subtraction is signed because dates before 1970 are allowed: the 1900 limit
                // gives -2208988800 seconds, which unsigned numbers would turn into a huge value.
                texts.when = static_cast<std::time_t>((static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(k1970)) /
                                                      10000000);
            }
        }
        texts.type = entry->GetTypeName();
    }
    std::tm local{};
    const std::time_t when = texts.hasDate ? texts.when : 0;
    char buffer[64] = {};
    // A text of 40 bytes or more is dropped, which leaves the date empty and its line unpainted.
    if (localtime_r(&when, &local) && std::strftime(buffer, sizeof buffer, "%c", &local) > 0 && std::strlen(buffer) < 40)
        texts.date = orquil::text::Utf8ToUtf16(buffer);
    return texts;
}

std::u16string CAddFileView::GetListInfoTip(int index, POINT)
{
    const Item* item = GetItem(index);
    if (!item)
        return {};
    std::u16string tip = item->path;
    ImageInfo* record = nullptr;
    // Before the image is decoded the tip consists of the path alone.
    if (m_cache.Lookup(item->path, &record) && record && record->image) {
        const ItemTexts texts = GetItemTexts(index);
        // The tip gives the date in the user's formats; the cell keeps its short C-library form.
        const std::u16string date = texts.hasDate ? FormatFileTimeLocal(texts.fileTime, true, true) : std::u16string();
        tip += u"\n" + texts.size + u"\n" + texts.dimensions + u"\n" +
               (date.empty() ? orquil::lang::LoadString(23040) : date);
    }
    return tip.substr(0, 511);
}

// Starts the decoding of one item, whose index must be valid. Does nothing without a decoder, or
// when the cache already knows the path, be it with a thumbnail or as a placeholder.
void CAddFileView::RequestThumbnail(int index)
{
    const Item& item = m_items[static_cast<std::size_t>(index)];
    if (!m_decoder || m_cache.Lookup(item.path))
        return;
    // The placeholder keeps the path from being asked for twice.
    m_cache.Add(item.path, nullptr);
    ThumbnailRequest request;
    request.image = std::make_unique<Image>(item.path.c_str(), 0);
    request.boxWidth = m_metrics.thumbWidth;
    request.boxHeight = m_metrics.thumbHeight;
    request.gamma = m_gamma;
    request.notifyWindow = GetSafeHwnd();
    // The path travels along because items may be moved or removed while the decoder works. The
    // result is matched by it and not by the index.
    request.tag = std::make_unique<ThumbnailRequestTag>(ThumbnailRequestTag{index, item.path});
    m_decoder->Request(std::move(request));
}

void CAddFileView::OnThumbnailDecoded(LPARAM lParam)
{
    // Takes over the object that the message carries, so it is freed on each way out unless the
    // cache receives it.
    std::unique_ptr<ImageInfo> info = orquil::window::TakeOwnedPayload<ImageInfo>(lParam);
    if (!info || !info->tag)
        return;
    // The tag is moved out first, since its path is still needed once info has gone to the cache.
    const std::unique_ptr<ThumbnailRequestTag> tag = std::move(info->tag);
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.path == tag->path; });
    if (info->thumbnail.IsNull()) {
        // A file that cannot be decoded leaves the comparison, as its remove command would.
        if (found != m_items.end()) {
            const int index = static_cast<int>(found - m_items.begin());
            // Also clears the placeholder from the cache, so the file can be decoded again if it
            // is added later.
            RemoveAt(index, 0);
            SetItemCount(GetCount());
        }
        return;
    }
    // Stored even if the item has left the list in the meantime. Only the repaint depends on
    // finding it.
    m_cache.Add(tag->path, std::move(info));
    if (found != m_items.end())
        RepaintItem(static_cast<int>(found - m_items.begin()));
}

LRESULT CAddFileView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_THUMBNAIL_DECODED) {
        OnThumbnailDecoded(lParam);
        return 0;
    }
    return CListViewControl::WindowProc(message, wParam, lParam);
}

void CAddFileView::resizeEvent(QResizeEvent* event)
{
    CListViewControl::resizeEvent(event);
    UpdateSpacing();
}

BOOL CAddFileView::DrawItem(QPainter& painter, const QRect& rect, int index, int column, UINT state)
{
    (void)column;
    if (index < 0 || index >= GetCount())
        return TRUE;
    const Item& item = m_items[static_cast<std::size_t>(index)];
    const CellSwitches show = GetSwitches();
    // QRect's right() and bottom() are the last pixels inside, so 1 is added for RECT: a cell at 0
    // that is 100 wide has right() 99 and becomes 100.
    const RECT itemRect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    const RECT icon = IconRect(itemRect, m_metrics, show);
    const RECT cell = CellRect(icon, m_metrics);
    const bool selected = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    const QPalette& colours = palette();
    painter.save();
    painter.fillRect(ToQRect(cell), selected ? colours.highlight() : colours.button());
    if (m_metrics.margin > 0) {
        painter.setPen(colours.color(QPalette::Mid));
        // A one pixel pen draws the right and bottom edges just outside the rectangle, hence the
        // smaller size that keeps the frame inside the cell.
        painter.drawRect(ToQRect(cell).adjusted(0, 0, -1, -1));
    }
    const RECT area = ThumbnailArea(cell, m_metrics, show);
    ImageInfo* record = nullptr;
    // Tells three cases apart: a path the cache does not know is requested below, a known one
    // without a thumbnail is still being decoded and stays blank, and one with a thumbnail is
    // drawn.
    const bool known = m_cache.Lookup(item.path, &record);
    if (record && !record->thumbnail.IsNull()) {
        const CDIBPtr& dib = record->thumbnail;
        const QImage picture = DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
        const RECT drawn = DrawnThumbnail(area, m_metrics, dib->GetWidth(), dib->GetHeight());
        if (m_metrics.margin > 3) {
            painter.setPen(colours.color(QPalette::Mid));
            painter.drawRect(ToQRect(drawn).adjusted(-1, -1, 0, 0));
        }
        painter.drawImage(ToQRect(drawn), picture);
    } else if (!known) {
        RequestThumbnail(index);
    }
    // The information lines under the thumbnail: size, date, dimensions and type, as shown.
    if (InfoLineCount(show) > 0) {
        const ItemTexts texts = GetItemTexts(index);
        // The lines are set 4 pixels closer than the font's height, so a height of 16 gives steps
        // of 12. A line that is off or empty takes no space, and the next one moves up.
        const int step = m_metrics.lineHeight - 4;
        int y = area.bottom - m_metrics.margin / 2 - 4;
        painter.setPen(selected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text));
        for (const auto& [on, text] : {std::pair{show.size, &texts.size}, std::pair{show.date, &texts.date},
                                       std::pair{show.dimensions, &texts.dimensions}, std::pair{show.type, &texts.type}}) {
            if (!on || text->empty())
                continue;
            const QRect line(cell.left, y, cell.right - cell.left, m_metrics.lineHeight);
            painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(QString::fromStdU16String(*text), Qt::ElideRight, line.width()));
            y += step;
        }
    }
    // The name box under the cell.
    if (show.name || (show.captions && !m_settings.templateText.empty())) {
        QString text = show.name ? QString::fromStdU16String(FileNameOf(item.path)) : QString();
        // The caption goes on a line of its own below the name. With the name switched off it
        // stands alone.
        if (!item.caption.empty())
            text = (text.isEmpty() ? QString() : text + QLatin1Char('\n')) + QString::fromStdU16String(item.caption);
        const int boxHeight = m_metrics.captionHeight > 0 ? m_metrics.captionHeight : m_metrics.lineHeight + 2;
        const QRect box(cell.left, icon.bottom + 2, cell.right - cell.left, boxHeight);
        painter.fillRect(box.adjusted(-1, -3, 2, -2), colours.base());
        painter.setPen(colours.color(QPalette::Text));
        // Only a bare name is shortened with an ellipsis. Text with a caption is wrapped within
        // the box.
        const QString shown = item.caption.empty() ? painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width())
                                                   : text;
        painter.drawText(box, Qt::AlignCenter | (item.caption.empty() ? 0 : Qt::TextWordWrap), shown);
    }
    // The tick badge: a box, filled and checked when ticked.
    const QRect tick = ToQRect(TickBadgeRect(cell, m_metrics.margin));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(item.ticked ? QColor(40, 160, 60) : QColor(255, 255, 255, 200));
    painter.drawRoundedRect(tick.adjusted(1, 1, -1, -1), 3, 3);
    if (item.ticked) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(tick.left() + 4, tick.center().y(), tick.left() + 7, tick.bottom() - 4);
        painter.drawLine(tick.left() + 7, tick.bottom() - 4, tick.right() - 3, tick.top() + 4);
    }
    // This and the two questions below are sent for each painted cell, so the owner has to answer
    // them quickly and without changing the list.
    const int rating = static_cast<int>(AskOwner(WM_COMPARE_GET_RATING, static_cast<WPARAM>(index)));
    if (rating >= 1 && rating <= 5) {
        const QRect badge = ToQRect(RatingBadgeRect(cell, m_metrics.margin));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(250, 200, 40));
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(badge, Qt::AlignCenter, QString::number(rating));
    }
    if (AskOwner(WM_COMPARE_GET_INDICATOR, static_cast<WPARAM>(index)) != 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 60, 60));
        painter.drawEllipse(ToQRect(IndicatorBadgeRect(cell, m_metrics.margin)).adjusted(4, 4, -4, -4));
    }
    // Smoothing was for the round badges. The label bar and the dotted focus frame need sharp
    // edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int label = static_cast<int>(AskOwner(WM_COMPARE_GET_LABEL, static_cast<WPARAM>(index)));
    if (label != 0)
        painter.fillRect(ToQRect(LabelBarRect(cell)), ToQColor(LabelColor(label)));
    if ((state & LVIS_FOCUSED) && hasFocus()) {
        painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ToQRect(cell).adjusted(0, 0, -1, -1));
    }
    painter.restore();
    return TRUE;
}
