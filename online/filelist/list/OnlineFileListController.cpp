/*
 * Keeps the rows of the online list sorted and in step with the model's current folder.
 * Notifications enter through Update, which only posts them to the window as messages; the
 * handlers for those messages then change the rows and tell the view. m_items owns the items in
 * row order and m_byNode finds them by node, so the two must change together. Sort field and
 * direction live in the options and are read again for each row search, so they are written before
 * the rows are sorted. A pending selection kept by the model lets a newly created folder be
 * selected once it is reported.
 */
#include "online/filelist/list/OnlineFileListController.h"

#include "browser/UpdateTypes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/DirEntryMetadataView.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CMetadataSorter.h"
#include "online/filelist/list/OnlineFileItem.h"
#include "online/model/COnlineModel.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <numeric>
#include <string>

namespace {

constexpr int kStepSize = 20;
/// From this many children on, a notification is sorted in once instead of inserted one by one.
constexpr std::size_t kBatchInsert = 64;
// An options notice counts when it carries at least one of these bits: 0x400 alone passes, 0x800
// alone does not.
constexpr DWORD kViewOptionFlags = 0x400 | 0x2000;

// Widens char by char, which is right for ASCII only; the callers here pass the digits of
// std::to_string.
std::u16string ToU16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

/// Items compared by their entries; an item without an entry goes last.
int CompareItems(IOnlineFileListItem& first, IOnlineFileListItem& second, const SortRule& rule)
{
    // These references keep the entries alive while the readers work on the raw pointers.
    DirEntryRefCountPtr a = first.GetEntry();
    DirEntryRefCountPtr b = second.GetEntry();
    // The rule is not consulted here, so an item without an entry stays last in descending order
    // too. Two such items compare equal.
    if (!a || !b)
        return a ? -1 : b ? 1 : 0;
    DirEntryMetadataReader readerA(a.GetEntryOrNull());
    DirEntryMetadataReader readerB(b.GetEntryOrNull());
    return CMetadataSorter::CompareEntries(readerA, readerB, rule);
}

} // namespace

OnlineFileListController::OnlineFileListController(COnlineModel& model, COptions& options,
                                                   IOnlineListRequests* requests, Observable* secondObservable,
                                                   IOnlineThumbSizer* sizer)
    : m_model(model), m_options(options), m_listOptions(options.GetOnlineFileListOptions()),
      m_secondObservable(secondObservable), m_sizer(sizer)
{
    // The items hold a pointer to this context, not a copy, so it has to outlive them all.
    m_context.Model = &model;
    m_context.Requests = requests;
    m_context.Pending = &m_model.GetPendingSelection();
    m_model.GetNotifier().AddObserver(this);
    if (m_secondObservable)
        m_secondObservable->AddObserver(this);
}

OnlineFileListController::~OnlineFileListController()
{
    // The observers go first, so that no new notification is sent here while the items are being
    // destroyed.
    m_model.GetNotifier().RemoveObserver(this);
    if (m_secondObservable)
        m_secondObservable->RemoveObserver(this);
    ClearItems();
    m_currentFolder.reset();
}

void OnlineFileListController::SetListView(IOnlineFileListView* view)
{
    // Update posts under the same lock. Once a call with null returns, no notification is still
    // using the former view.
    std::lock_guard lock(m_viewLock);
    m_view = view;
}

// Falls back to the file name when the options cannot be locked, so there is always a field to
// sort by.
int OnlineFileListController::CurrentSortField() const
{
    auto guard = m_listOptions.GetGuard();
    const COnlineFileListOptions* options = guard.Lock();
    return options ? static_cast<int>(options->OflSortField) : kSortKeyFileName;
}

bool OnlineFileListController::CurrentDescending() const
{
    auto guard = m_listOptions.GetGuard();
    const COnlineFileListOptions* options = guard.Lock();
    // The option stores ascending order as true, hence the negation: a stored true gives false
    // here.
    return options ? !options->OflSortOrder : false;
}

// Builds the rule that sorting, inserting and row look-up all share; if they used different rules,
// the binary searches would miss their rows.
SortRule OnlineFileListController::MakeSortRule(int field, bool descending) const
{
    int valueType = field == kSortKeyFileName ? kFieldTypeString
                    : m_handler               ? m_handler->GetFieldType(field)
                                              : kFieldTypeString;
    // Field 9 is sorted by the values of field 8 taken as doubles, whatever type the handler gave
    // for 9.
    if (field == 9) {
        field = 8;
        valueType = kFieldTypeDouble;
    }
    // No grouping, folders first, logical name order.
    return SortRule(field, descending ? 1 : 0, 0, 0, 0, 1, 1, valueType, 3);
}

IOnlineFileListItem* OnlineFileListController::GetItem(ItemPosition position)
{
    // IsValid rules out only -1, so other negative indexes need the test of their own.
    if (!position.IsValid() || position.Index < 0 || position.Index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(position.Index)].get();
}

// A null node finds nothing, because null is never stored as a key.
IOnlineFileListItem* OnlineFileListController::FindItemByNode(const COnlineDataTreeNode* node) const
{
    const auto found = m_byNode.find(node);
    return found == m_byNode.end() ? nullptr : found->second;
}

// Two binary searches narrow the list to the run of items with an equal key, and the pointer then
// picks the right one. With keys a, b, b, c and the second b wanted, the run is rows 1 and 2 and
// the answer is 2.
int OnlineFileListController::GetRowOf(const IOnlineFileListItem* item) const
{
    if (!item)
        return -1;
    const SortRule rule = MakeSortRule(CurrentSortField(), CurrentDescending());
    // The sorted place first; a key that changed since the last sort falls back to a scan.
    auto* key = const_cast<IOnlineFileListItem*>(item);
    const auto first = std::lower_bound(m_items.begin(), m_items.end(), key,
                                        [&rule](const std::unique_ptr<IOnlineFileListItem>& a,
                                                IOnlineFileListItem* b) { return CompareItems(*a, *b, rule) < 0; });
    const auto last = std::upper_bound(first, m_items.end(), key,
                                       [&rule](IOnlineFileListItem* a, const std::unique_ptr<IOnlineFileListItem>& b) {
                                           return CompareItems(*a, *b, rule) < 0;
                                       });
    for (auto it = first; it != last; ++it) {
        if (it->get() == item)
            return static_cast<int>(it - m_items.begin());
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

// Takes ownership in every case: an item that is refused with -1 is destroyed on return, so the
// caller must not use its raw pointer then.
int OnlineFileListController::InsertItem(std::unique_ptr<IOnlineFileListItem> item)
{
    if (!item)
        return -1;
    COnlineDataTreeNode* node = item->GetNode();
    // One row per node: a second item for a listed node is refused, equal keys are kept.
    if (node && m_byNode.count(node))
        return -1;
    const SortRule rule = MakeSortRule(CurrentSortField(), CurrentDescending());
    // upper_bound places the new item behind those with an equal key: a second b added to a, b, c
    // becomes row 2.
    auto place = std::upper_bound(m_items.begin(), m_items.end(), item,
                                  [&rule](const std::unique_ptr<IOnlineFileListItem>& a,
                                          const std::unique_ptr<IOnlineFileListItem>& b) {
                                      return CompareItems(*a, *b, rule) < 0;
                                  });
    const int index = static_cast<int>(place - m_items.begin());
    // The raw pointer is taken before the move below empties the unique_ptr.
    if (node)
        m_byNode[node] = item.get();
    m_items.insert(place, std::move(item));
    return index;
}

// Destroys the item; the pointer passed in is dangling after any result but -1. The node is
// therefore read, and its index entry dropped, before the erase.
int OnlineFileListController::RemoveItem(IOnlineFileListItem* item)
{
    const int index = GetRowOf(item);
    if (index < 0)
        return -1;
    if (COnlineDataTreeNode* node = item->GetNode()) {
        const auto found = m_byNode.find(node);
        if (found != m_byNode.end() && found->second == item)
            m_byNode.erase(found);
    }
    m_items.erase(m_items.begin() + index);
    return index;
}

void OnlineFileListController::ClearItems()
{
    // Both containers are cleared together, as the index holds raw pointers into the items.
    m_items.clear();
    m_byNode.clear();
}

// Items change places but not addresses: only the unique_ptrs move, so raw item pointers held by
// callers or by m_byNode stay valid.
void OnlineFileListController::SortItems(int field, bool descending)
{
    const SortRule rule = MakeSortRule(field, descending);
    std::vector<DirEntryMetadataReader> readers;
    std::vector<IMetadataEntry*> entries;
    std::vector<std::unique_ptr<IOnlineFileListItem>> withoutEntry;
    std::vector<std::unique_ptr<IOnlineFileListItem>> withEntry;
    for (auto& item : m_items) {
        if (item->GetEntry())
            withEntry.push_back(std::move(item));
        else
            withoutEntry.push_back(std::move(item));
    }
    readers.reserve(withEntry.size());
    // Holds a reference to each entry for as long as the readers and the sorter use the raw
    // pointers.
    std::vector<DirEntryRefCountPtr> held;
    held.reserve(withEntry.size());
    for (auto& item : withEntry) {
        held.push_back(item->GetEntry());
        readers.emplace_back(held.back().GetEntryOrNull());
    }
    // Pointers to the readers are collected only once that vector is complete, since growing it
    // could move the readers.
    entries.reserve(readers.size());
    for (auto& reader : readers)
        entries.push_back(&reader);
    // The sorter returns positions in withEntry, not the items: an order of 2, 0, 1 makes the
    // third item the first row.
    const std::vector<std::uint32_t> order = SortedEntryOrder(entries, rule);
    m_items.clear();
    m_items.reserve(order.size() + withoutEntry.size());
    for (std::uint32_t index : order)
        m_items.push_back(std::move(withEntry[index]));
    // Items without an entry follow in their former order, matching CompareItems, which also puts
    // them last.
    for (auto& item : withoutEntry)
        m_items.push_back(std::move(item));
    // The index maps nodes to items, not to rows: a new order leaves it as it was.
}

// The options must already hold this field and direction, because GetRowOf searches by the stored
// ones.
void OnlineFileListController::SortKeepingSelection(int field, bool descending)
{
    std::vector<IOnlineFileListItem*> selected;
    if (m_view) {
        // Rows are turned into items before the sort; afterwards the same numbers would stand for
        // other items.
        for (int row : m_view->GetSelectedRows()) {
            if (IOnlineFileListItem* item = GetItem({0, row}))
                selected.push_back(item);
        }
    }
    SortItems(field, descending);
    if (!m_view || selected.empty())
        return;
    // The rows select items: after the new order they must select the same ones.
    m_view->ClearSelection();
    for (IOnlineFileListItem* item : selected) {
        const int row = GetRowOf(item);
        if (row >= 0)
            m_view->SelectItem(row);
    }
}

// Asked when the message is handled, not when it was posted, so a late message about a folder the
// user has left is dropped. Without a current folder nothing matches.
bool OnlineFileListController::ConcernsCurrentFolder(const OnlineChangeRecord& record) const
{
    const OnlineNodePtr current = m_model.GetCurrentFolder();
    return current && record.Folder.Get() == current.Get();
}

bool OnlineFileListController::Update(Observable*, void* hint)
{
    if (!hint)
        return false;
    // Held until the message is posted, so that SetListView cannot take the view away in between.
    std::lock_guard lock(m_viewLock);
    const auto* type = static_cast<const UpdateType*>(hint);
    if (type->GetCode() == static_cast<std::int32_t>(UpdateCode::OptionsUpdated)) {
        const auto* options = dynamic_cast<const OptionsUpdatedUT*>(type);
        if (!options || !(options->GetFlags() & kViewOptionFlags) || !m_view)
            return false;
        // Notifiers may call from any thread: the window applies the options when it gets this.
        m_view->PostViewMessage(OFLM_APPLYVIEWOPTIONS, nullptr);
        return true;
    }
    const COnlineChangeParms* change = AsOnlineChange(hint);
    if (!change || !m_view)
        return false;
    UINT message = 0;
    switch (change->GetCode()) {
    case OCP_CHILDRENADDED: message = OFLM_ITEMSADDED; break;
    case OCP_CHILDRENREMOVED: message = OFLM_ITEMSREMOVED; break;
    case OCP_CHILDRENRENAMED: message = OFLM_ITEMSREORDERED; break;
    case OCP_NODECHANGED: message = OFLM_ITEMSCHANGED; break;
    case OCP_THUMBNAILSREADY: message = OFLM_ITEMSUPDATED; break;
    case OCP_CURRENTFOLDERCHANGED: message = OFLM_CURRENTFOLDERCHANGED; break;
    case OCP_REQUESTFAILED: message = OFLM_REQUESTERROR; break;
    case OCP_ROOTREPLACED: message = OFLM_SIGNINRESULT; break;
    default: return false;
    }
    // The record has its own node references, so the posted message does not depend on the change
    // object, which belongs to the notifier.
    auto record = std::make_unique<OnlineChangeRecord>();
    record->Folder = change->Node;
    record->Nodes = change->Nodes;
    record->ErrorKind = change->ErrorKind;
    m_view->PostViewMessage(message, std::move(record));
    return true;
}

bool OnlineFileListController::OnCurrentFolderChanged()
{
    // Renaming is ended while the items still exist.
    if (m_view)
        m_view->CancelRename();
    ClearItems();
    m_currentFolder.reset();
    if (OnlineNodePtr current = m_model.GetCurrentFolder())
        m_currentFolder = CreateOnlineFileItem(&m_context, current);
    if (m_currentFolder) {
        // The folder just asked for is listed by the notification that reports it.
        const std::u16string name = m_currentFolder->GetDisplayName();
        COnlineDataTreeNode* node = m_currentFolder->GetNode();
        if (!name.empty() && node && GetPendingSelection().Is(name, node->Parent))
            m_currentFolder->Flag = 1;
    }
    if (m_view) {
        m_view->SetStatusText(nullptr, false);
        m_view->ResetItems();
    }
    // A flag already set means the pending folder was recognised above, and the busy display is
    // then not switched on. Otherwise it stays on until OnItemsAdded reports this folder, even
    // with no nodes.
    if (m_currentFolder && !m_currentFolder->Flag) {
        if (m_view)
            m_view->ShowBusy(true);
        m_currentFolder->Flag = 1;
    }
    const OnlineNodePtr pendingFolder = GetPendingSelection().GetFolder();
    // A pending name is only of use in the folder it was set for; once another folder is current
    // it is forgotten.
    if (GetPendingSelection().HasName() && pendingFolder.Get() != m_model.GetCurrentFolder().Get())
        GetPendingSelection().Clear();
    return true;
}

bool OnlineFileListController::OnItemsAdded(std::unique_ptr<OnlineChangeRecord> record)
{
    if (!record || !ConcernsCurrentFolder(*record))
        return false;
    // Done before the test for an empty list, so that the busy display also ends for a folder
    // without children.
    if (m_view)
        m_view->ShowBusy(false);
    if (record->Nodes.empty())
        return false;
    std::vector<int> rows;
    std::vector<IOnlineFileListItem*> inserted;
    // Inserting one by one shifts the tail of the list for each node; from 64 nodes on they are
    // appended and sorted once.
    if (record->Nodes.size() >= kBatchInsert) {
        // A whole listing: one sort, and the new rows reported in ascending order, each at its
        // final place (so every index is right when the view inserts it).
        const std::size_t before = m_items.size();
        m_byNode.reserve(m_byNode.size() + record->Nodes.size());
        m_items.reserve(before + record->Nodes.size());
        for (const OnlineNodePtr& node : record->Nodes) {
            if (!node)
                continue;
            // One look-up both detects and reserves the place. A node already listed, or repeated
            // within the record, is skipped; for a new one the null is replaced at once.
            const auto [place, isNew] = m_byNode.try_emplace(node.Get(), nullptr);
            if (!isNew)
                continue;
            auto item = CreateOnlineFileItem(&m_context, node);
            place->second = item.get();
            inserted.push_back(item.get());
            m_items.push_back(std::move(item));
        }
        SortItems(CurrentSortField(), CurrentDescending());
        // With an empty list before, every row is new and no search is needed.
        if (before == 0) {
            rows.resize(m_items.size());
            std::iota(rows.begin(), rows.end(), 0);
        } else {
            // The new items' pointers are sorted so that each row can be tested by binary search.
            // With 100 old rows and 64 new ones, this yields 64 ascending indexes between 0 and
            // 163.
            std::vector<const IOnlineFileListItem*> added(inserted.begin(), inserted.end());
            std::sort(added.begin(), added.end());
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                if (std::binary_search(added.begin(), added.end(), m_items[i].get()))
                    rows.push_back(static_cast<int>(i));
            }
        }
    } else {
        for (const OnlineNodePtr& node : record->Nodes) {
            if (!node)
                continue;
            auto item = CreateOnlineFileItem(&m_context, node);
            IOnlineFileListItem* raw = item.get();
            const int row = InsertItem(std::move(item));
            if (row < 0)
                continue;
            // Each row is the index at the moment of its insertion and holds only if the rows are
            // applied in this order: b, then a, put into an empty list gives 0, 0.
            rows.push_back(row);
            inserted.push_back(raw);
        }
    }
    IOnlineFileListItem* toSelect = nullptr;
    // Looks for the folder that CreateNewFolder or another holder of the pending selection is
    // waiting for; files of the same name do not count.
    if (GetPendingSelection().HasName()) {
        const OnlineNodePtr current = m_model.GetCurrentFolder();
        for (IOnlineFileListItem* item : inserted) {
            if (item->IsFolder() && GetPendingSelection().Is(item->GetDisplayName(), current))
                toSelect = item;
        }
    }
    if (m_view) {
        // The view learns of the rows first, as the selection below refers to a row it must
        // already have.
        m_view->OnItemsInserted(rows);
        if (toSelect)
            SelectItem(toSelect);
    }
    return true;
}

bool OnlineFileListController::OnItemsRemoved(std::unique_ptr<OnlineChangeRecord> record)
{
    if (!record || !ConcernsCurrentFolder(*record))
        return false;
    const OnlineNodePtr current = m_model.GetCurrentFolder();
    std::vector<int> rows;
    for (const OnlineNodePtr& node : record->Nodes) {
        IOnlineFileListItem* item = FindItemByNode(node.Get());
        if (!item)
            continue;
        if (item->IsFolder() && GetPendingSelection().HasName() && !GetPendingSelection().Is(item->GetDisplayName(), current))
            GetPendingSelection().Clear();
        // Each index counts after the removals before it: taking a and b out of a, b, c gives 0,
        // 0. The rows are meaningful only in that order.
        const int row = RemoveItem(item);
        if (row >= 0)
            rows.push_back(row);
    }
    if (m_view)
        m_view->OnItemsRemoved(rows);
    return true;
}

bool OnlineFileListController::OnItemsReordered(std::unique_ptr<OnlineChangeRecord> record)
{
    if (!record || !ConcernsCurrentFolder(*record))
        return false;
    // A rename can change the sort key, so the rows are sorted again before they are redrawn.
    SortKeepingSelection(CurrentSortField(), CurrentDescending());
    if (m_view)
        m_view->RedrawAll();
    return true;
}

bool OnlineFileListController::OnItemsChanged(std::unique_ptr<OnlineChangeRecord> record)
{
    if (!record || !ConcernsCurrentFolder(*record))
        return false;
    if (!m_view)
        return true;
    // An empty node list here means the whole folder may have changed; in OnItemsUpdated it
    // redraws nothing.
    if (record->Nodes.empty()) {
        m_view->RedrawAll();
        return true;
    }
    for (const OnlineNodePtr& node : record->Nodes) {
        if (IOnlineFileListItem* item = FindItemByNode(node.Get()))
            m_view->RedrawItem(GetRowOf(item));
    }
    return true;
}

bool OnlineFileListController::OnItemsUpdated(std::unique_ptr<OnlineChangeRecord> record)
{
    if (!record || !ConcernsCurrentFolder(*record))
        return false;
    if (!m_view)
        return true;
    for (const OnlineNodePtr& node : record->Nodes) {
        if (IOnlineFileListItem* item = FindItemByNode(node.Get()))
            m_view->RedrawItem(GetRowOf(item));
    }
    return true;
}

// Known kinds have a text of their own; any other kind goes into a general text with a number.
// Kind 7 replaces "%d" with "7", or appends " 7" when the text has no such mark.
bool OnlineFileListController::OnRequestError(int errorKind)
{
    UINT id = 0;
    switch (errorKind) {
    case 2: id = 243; break;
    case 3: id = 242; break;
    case 4: id = 241; break;
    case 5: id = 244; break;
    case 6: id = 269; break;
    default: break;
    }
    std::u16string text;
    if (id) {
        text = orquil::lang::LoadString(id);
    } else {
        text = orquil::lang::LoadString(21907);
        const std::size_t at = text.find(u"%d");
        const std::u16string number = ToU16(std::to_string(errorKind));
        if (at == std::u16string::npos)
            text += u" " + number;
        else
            text.replace(at, 2, number);
    }
    if (!m_view)
        return true;
    // Kind 6 also stays visible in the list as its status text, besides the warning.
    if (errorKind == 6)
        m_view->SetStatusText(&text, true);
    m_view->ShowWarning(text, nullptr);
    return true;
}

// Choosing a new field starts in ascending order; choosing the current one changes nothing, its
// direction included.
void OnlineFileListController::SetSortField(int field)
{
    {
        // The block gives the guard back before sorting, because the row look-ups there take it
        // again.
        auto guard = m_listOptions.GetGuard();
        COnlineFileListOptions* options = guard.Lock();
        if (!options || static_cast<int>(options->OflSortField) == field)
            return;
        options->OflSortField = static_cast<DWORD>(field);
        options->OflSortOrder = true;
    }
    SortKeepingSelection(field, false);
    if (m_view)
        m_view->ShowSortColumn(field, false);
}

void OnlineFileListController::SetSortDescending(bool descending)
{
    int field = kSortKeyFileName;
    {
        auto guard = m_listOptions.GetGuard();
        COnlineFileListOptions* options = guard.Lock();
        // Compares the negated option with the wish: a stored true (ascending) and a request for
        // descending false are equal, so nothing is done.
        if (!options || !options->OflSortOrder == descending)
            return;
        options->OflSortOrder = !descending;
        field = static_cast<int>(options->OflSortField);
    }
    SortKeepingSelection(field, descending);
    if (m_view)
        m_view->ShowSortColumn(field, descending);
}

void OnlineFileListController::DeleteItems(const std::vector<ItemPosition>& positions)
{
    std::vector<IOnlineFileListItem*> items;
    // Positions are resolved to items first; those out of range are dropped.
    for (ItemPosition position : positions) {
        if (IOnlineFileListItem* item = GetItem(position))
            items.push_back(item);
    }
    DeleteOnlineItems(&m_context, items);
}

bool OnlineFileListController::CanCreateFolder()
{
    return m_currentFolder && m_currentFolder->CanCreateSubfolder();
}

bool OnlineFileListController::HasChildNamed(const std::u16string& name)
{
    return m_currentFolder && m_currentFolder->HasChildNamed(name);
}

// Tries the base name, then the base with 1, 2 and so on: if the base and "base 1" exist, the
// result is "base 2". The long long counter can pass INT_MAX without overflow, which ends the
// search with no name.
std::optional<std::u16string> OnlineFileListController::MakeUniqueFolderName()
{
    const std::u16string base = orquil::lang::LoadString(21802);
    std::u16string name = base;
    long long counter = 1;
    while (HasChildNamed(name)) {
        if (counter > INT_MAX)
            return std::nullopt;
        name = base + u" " + ToU16(std::to_string(counter));
        ++counter;
    }
    return name;
}

// At most 100 characters, less when the folder's path is long: a path of 1900 gives 100, one of
// 2000 gives 47, and from 2047 on the result is 0, which CreateNewFolder treats as no room.
int OnlineFileListController::GetNewFolderNameLimit() const
{
    if (!m_currentFolder)
        return 0;
    const int length = static_cast<int>(m_currentFolder->GetPath().size());
    if (length >= 2047)
        return 0;
    return std::min(100, 2047 - length);
}

bool OnlineFileListController::CreateNewFolder()
{
    if (!m_currentFolder || !m_view)
        return false;
    const int limit = GetNewFolderNameLimit();
    if (limit <= 0) {
        m_view->ShowQuietMessage(orquil::lang::LoadString(22114), nullptr, 1);
        return false;
    }
    std::optional<std::u16string> proposal = MakeUniqueFolderName();
    if (!proposal)
        return false;
    // A proposal over the limit is emptied rather than cut, since a cut name might no longer be
    // unique.
    if (static_cast<int>(proposal->size()) > limit)
        proposal->clear();
    IOnlineFileListItem* folder = m_currentFolder.get();
    const std::optional<std::u16string> name =
        m_view->AskFolderName(*proposal, limit, [folder](const std::u16string& candidate) {
            return !folder->HasChildNamed(candidate);
        });
    if (!name || !m_currentFolder->CreateSubfolder(*name))
        return false;
    // The row does not exist yet. The name is remembered together with its folder, and
    // OnItemsAdded selects the row when the model reports it.
    GetPendingSelection().Set(*name, m_model.GetCurrentFolder());
    return true;
}

void OnlineFileListController::StepThumbnailSize(bool grow)
{
    if (!m_sizer)
        return;
    if (grow)
        m_sizer->Grow(kStepSize);
    else
        m_sizer->Shrink(kStepSize);
}

void OnlineFileListController::SelectItem(IOnlineFileListItem* item)
{
    const int row = GetRowOf(item);
    if (row < 0 || !m_view)
        return;
    item->Flag = 1;
    // Clearing gives the list the keyboard focus: whoever had it (the folder tree, the address bar)
    // gets it back once the row is selected.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    m_view->ClearSelection();
    m_view->SelectItem(row);
    if (focus && QApplication::focusWidget() != focus.data())
        focus->setFocus(Qt::OtherFocusReason);
}

bool OnlineFileListController::DropItems(const std::vector<OnlineDragItem>& items, ItemPosition position, bool move)
{
    // An invalid position means the drop goes to the shown folder; a valid one past the last row
    // finds no item and the drop is refused.
    IOnlineFileListItem* target = position.IsValid() ? GetItem(position) : m_currentFolder.get();
    if (!target || !m_view)
        return false;
    const std::u16string path = target->GetPath();
    // The user is asked first, and && keeps the request from being made when the answer is no.
    if (move)
        return m_view->ConfirmMove(items, path) && target->MoveItemsHere(items);
    return m_view->ConfirmTransfer(items, path) && target->CopyItemsHere(items);
}

bool OnlineFileListController::MoveItemsInto(const std::vector<OnlineDragItem>& items, ItemPosition position)
{
    return DropItems(items, position, true);
}

bool OnlineFileListController::CopyItemsInto(const std::vector<OnlineDragItem>& items, ItemPosition position)
{
    return DropItems(items, position, false);
}

// The mode is stored even without a view; the guard is released before the view is told.
void OnlineFileListController::SetViewMode(int mode)
{
    {
        auto guard = m_listOptions.GetGuard();
        if (COnlineFileListOptions* options = guard.Lock())
            options->OflViewMode = static_cast<DWORD>(mode);
    }
    if (m_view)
        m_view->SetViewMode(mode);
}

void OnlineFileListController::Refresh()
{
    // Browses the current folder again, with the two last switches on that opening a folder from a
    // row leaves off.
    if (OnlineNodePtr current = m_model.GetCurrentFolder())
        m_model.BrowseFolder(current, true, true, true);
}

void OnlineFileListController::SelectAll()
{
    if (m_view)
        m_view->SelectAll();
}

void OnlineFileListController::ClearSelection()
{
    if (m_view)
        m_view->ClearSelection();
}

void OnlineFileListController::InvertSelection()
{
    if (m_view)
        m_view->InvertSelection();
}

void OnlineFileListController::OnThumbnailSizeChanged(int size)
{
    if (m_view)
        m_view->SetThumbnailSize(size);
}
