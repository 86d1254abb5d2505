/*
 * Keeps a tree of folder nodes in step with the file model and tells observers of each change
 * through TreeUT updates. Lazily started workers do the slow work: one lists folders from a fill
 * queue, one finds out which nodes have subfolders, one refreshes the tree, and a separate thread
 * per request expands the path to an entry that has no node yet. They share the nodes under the
 * recursive m_lock, and the usual pattern is to copy what is needed under the lock, ask the disk
 * without it, then lock again and check that the node is still in the tree. CFolderTreeNodeRef
 * keeps a node's memory alive over that gap. Quit tokens stop the workers, and the destructor
 * waits until m_runningWorkers is back at zero.
 */
#include "browser/CFolderTree.h"

#include "browser/FolderOperations.h"
#include "browser/FolderTreeEntries.h"
#include "core/ThreadLib.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/FolderServices.h"
#include "platform/base/DebugOutput.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {


constexpr int kPriorityBelowNormal = 1;
constexpr int kPriorityNormal = 2;
constexpr int kPriorityAboveNormal = 3;

std::mutex g_hookLock;
std::function<void(const DirEntryRefCountPtr&)> g_listingHook;

void RunListingHook(const DirEntryRefCountPtr& entry)
{
    // The hook is copied under the lock and called after it is released, so a slow hook blocks
    // nobody and a hook may itself call SetListingHook without a deadlock.
    std::function<void(const DirEntryRefCountPtr&)> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_listingHook;
    }
    if (hook)
        hook(entry);
}

CThreadStore::QuitThreadPtr NewToken() { return CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread()); }

// Two null entries do not match, so a node without an entry is never found by searching for a null
// one. Different objects still match when IsSameEntry says so.
bool SameEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    return !a.IsNull() && !b.IsNull() && (a == b || a->IsSameEntry(b));
}

void DebugOut(const std::u16string& text) { OutputDebugStringW(reinterpret_cast<LPCWSTR>(text.c_str())); }

/// What a new node needs from its entry, read before the model lock is taken.
struct Candidate {
    DirEntryRefCountPtr entry;
    std::u16string name;
    int icon = -1;
    bool shortcut = false;
};

// Reads the entry's name, icon and shortcut flag, which may go to the disk, so callers outside
// LinkChild run it without m_lock. The entry must not be null.
Candidate Prepare(const DirEntryRefCountPtr& entry)
{
    Candidate c;
    c.entry = entry;
    c.name = orquil::trees::GetTreeDisplayName(entry);
    c.icon = orquil::trees::GetTreeIconIndex(entry);
    c.shortcut = entry->IsShortcut();
    return c;
}

/// Runs work(from, to) over shares of count items: a large batch on up to four threads, the
/// calling one taking the first share, as the folder listing reads its items. Reading the
/// entries of a listed folder is most of a fill's time and each entry's reads are its own.
/// False when a helper ran out of memory.
template <class Work> bool RunFolderTreeShares(std::size_t count, Work work)
{
    constexpr std::size_t kItemsPerShare = 512;
    // hardware_concurrency may return 0 when the number is not known; the clamp turns that into
    // one share.
    const std::size_t most = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    const std::size_t shares = std::clamp<std::size_t>(count / kItemsPerShare, 1, most);
    // Rounded up so that the shares cover every item. With 2000 items and at least three
    // processors, 2000 / 512 gives 3 shares of 667: 0 to 667, 667 to 1334 and 1334 to 2000, the
    // last cut by min. Below 1024 items there is a single share and no helper thread; with 0 items
    // work(0, 0) runs and does nothing.
    const std::size_t each = (count + shares - 1) / shares;
    std::atomic<bool> lacked{false};
    std::vector<std::thread> helpers;
    std::vector<std::size_t> unstarted;
    for (std::size_t r = 1; r < shares; ++r) {
        const std::size_t from = std::min(count, r * each);
        const std::size_t to = std::min(count, from + each);
        try {
            helpers.emplace_back([&work, &lacked, from, to] {
                // An exception that leaves a thread's function ends the program, so running out of
                // memory is turned into a flag that the caller reads after the join.
                try {
                    work(from, to);
                } catch (const std::bad_alloc&) {
                    lacked = true;
                }
            });
        } catch (const std::system_error&) {
            unstarted.push_back(r); // no thread to be had: done here
        }
    }
    work(0, std::min(count, each));
    for (std::size_t r : unstarted)
        work(std::min(count, r * each), std::min(count, r * each + each));
    // The helpers use work and lacked from this frame by reference, so they must be finished
    // before it returns. The join also makes their results visible to the calling thread.
    for (std::thread& helper : helpers)
        helper.join();
    return !lacked.load();
}

} // namespace

// Node references.

CFolderTreeNodeRef::CFolderTreeNodeRef(CFolderTreeNode* node) : m_node(node)
{
    if (m_node)
        m_node->AddRef();
}
CFolderTreeNodeRef::CFolderTreeNodeRef(const CFolderTreeNodeRef& other) : CFolderTreeNodeRef(other.m_node) {}
CFolderTreeNodeRef::CFolderTreeNodeRef(CFolderTreeNodeRef&& other) noexcept : m_node(std::exchange(other.m_node, nullptr))
{
}
CFolderTreeNodeRef& CFolderTreeNodeRef::operator=(const CFolderTreeNodeRef& other)
{
    // The copy takes its reference before the old node is given up, and the old node is released
    // when copy goes out of scope with the swapped pointer.
    if (this != &other) {
        CFolderTreeNodeRef copy(other);
        std::swap(m_node, copy.m_node);
    }
    return *this;
}
CFolderTreeNodeRef& CFolderTreeNodeRef::operator=(CFolderTreeNodeRef&& other) noexcept
{
    if (this != &other) {
        // The old pointer moves into gone and is released at the end of the block, after m_node
        // holds the new one. A node destroyed by that release therefore never sees this reference
        // half assigned.
        CFolderTreeNodeRef gone(std::move(*this));
        m_node = std::exchange(other.m_node, nullptr);
    }
    return *this;
}
CFolderTreeNodeRef::~CFolderTreeNodeRef()
{
    if (m_node)
        m_node->Release();
}
// A reference keeps the memory, not the place in the tree. Code that comes back to a node after
// giving up m_lock has to ask this, under the lock, before it changes the node.
bool CFolderTreeNodeRef::IsLive() const { return m_node && m_node->IsInTree(); }

// Takes the node out of use by marking it and then dropping one reference. If a CFolderTreeNodeRef
// still holds it, the object lives on with IsInTree false, and the last Release deletes it.
void CFolderTreeNode::Dispose()
{
    MarkRemoved();
    Release();
}

void CFolderTreeNode::Release()
{
    // fetch_sub returns the value before the subtraction, so 1 means this was the last reference.
    // The acquire and release ordering makes what other threads wrote to the node visible before
    // it is deleted.
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Fill queue.

void FillRequestQueue::Open()
{
    std::lock_guard guard(m_lock);
    m_open = true;
}

void FillRequestQueue::Push(Request request)
{
    std::lock_guard guard(m_lock);
    // Requests that come before Open or after Close are dropped without a word, so a late
    // QueueFill cannot put work into a tree that is being destroyed.
    if (!m_open)
        return;
    m_items.push_back(std::move(request));
    m_wake.notify_one();
}

bool FillRequestQueue::Pop(Request& out)
{
    std::unique_lock guard(m_lock);
    // The predicate covers false wakeups as well as a request pushed before the wait began.
    // Closing wins over waiting items: Pop returns false even if some were left.
    m_wake.wait(guard, [&] { return !m_open || !m_items.empty(); });
    if (!m_open)
        return false;
    out = std::move(m_items.front());
    m_items.pop_front();
    return true;
}

void FillRequestQueue::Clear()
{
    // Declared before the guard, so it is destroyed after it: the node references in the dropped
    // requests are released with the queue's lock already free.
    std::deque<Request> gone;
    std::lock_guard guard(m_lock);
    if (m_open)
        gone.swap(m_items);
}

void FillRequestQueue::Close()
{
    std::deque<Request> gone;
    {
        std::lock_guard guard(m_lock);
        if (!m_open)
            return;
        // The flag changes under the lock that Pop's predicate reads it under. Otherwise a worker
        // could test it, miss the wakeup and sleep on.
        m_open = false;
        gone.swap(m_items);
    }
    m_wake.notify_all();
}

int FillRequestQueue::GetCount()
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_items.size());
}

// The entry tree.

CDirEntryTree::~CDirEntryTree() = default;

DirEntryRefCountPtr CDirEntryTree::GetNodeEntry(CTree::Node* node) const
{
    auto* n = static_cast<CDirEntryTreeNode*>(node);
    return n ? n->entry : DirEntryRefCountPtr();
}

bool CDirEntryTree::CanDeleteItem(CTree::Node* node)
{
    DirEntryRefCountPtr entry = GetNodeEntry(node);
    return !entry.IsNull() && entry->CanDelete();
}

bool CDirEntryTree::CanRenameItem(CTree::Node* node)
{
    DirEntryRefCountPtr entry = GetNodeEntry(node);
    return !entry.IsNull() && entry->CanRename();
}

bool CDirEntryTree::CanCopyItem(CTree::Node*)
{
    OutputDebugStringW(reinterpret_cast<LPCWSTR>(u"CDirEntryTree::CanCopyItem - implement me!\n"));
    return true;
}

bool CDirEntryTree::CanCutItem(CTree::Node*)
{
    OutputDebugStringW(reinterpret_cast<LPCWSTR>(u"CDirEntryTree::CanCutItem - implement me!\n"));
    return true;
}

bool CDirEntryTree::CanPasteItem(CTree::Node* node)
{
    DirEntryRefCountPtr entry = GetNodeEntry(node);
    return !entry.IsNull() && entry->CanAddItems();
}

void CDirEntryTree::DeleteNode(CFolderTreeNode* node)
{
    // The root stays for the life of the tree. For other nodes observers are told first, while the
    // node and its links are still whole, and the removal follows.
    if (!node || node == GetRoot())
        return;
    TreeUT update(UpdateCode::TreeNodeRemoving);
    update.m_node = node;
    NotifyObservers(&update);
    Remove(node);
}

void CDirEntryTree::CreateFolder()
{
    OutputDebugStringW(reinterpret_cast<LPCWSTR>(u"CDirEntryTree::CreateFolder - implement me!\n"));
}

// Translates the notices of the file model into changes of the tree. The code alone decides the
// cast, so each case must name the type that is sent with that code. The result is true for
// notices dealt with here and false for a null hint, an unknown code or a history notice.
bool CDirEntryTree::Update(Observable*, void* hint)
{
    auto* update = static_cast<UpdateType*>(hint);
    if (!update)
        return false;
    switch (update->GetCode()) {
    case UpdateCode::EntriesAdded: {
        auto* added = static_cast<DirEntriesAddedUT*>(update);
        OnEntriesAdded(added->GetFolder(), added->GetEntries());
        return true;
    }
    case UpdateCode::EntriesDeleted:
        OnEntriesDeleted(static_cast<DirEntriesDeletedUT*>(update)->GetEntries());
        return true;
    case UpdateCode::EntriesUpdated:
    case UpdateCode::EntriesChanged:
        OnEntriesChanged(static_cast<DirEntriesChangedUT*>(update)->GetEntries());
        return true;
    case UpdateCode::FoldersUpdated: {
        auto* folders = static_cast<FoldersUpdatedUT*>(update);
        // The first value says whether to add to the selection, the second whether to clear it
        // beforehand, and the last argument asks for the focus to move.
        SelectFolders(folders->GetFolders(), folders->GetFirst(), folders->GetSecond(), 1);
        return true;
    }
    case UpdateCode::HistoryInvoked: {
        // The restored scope's folders are selected; other observers hear of it too.
        const auto* history = static_cast<HistoryInvokedUT*>(update);
        if (const CDirRefTable* folders = history->GetFolders())
            SelectFolders(*folders, history->GetFlag(), 0, 1);
        return false;
    }
    default:
        return false;
    }
}

// The folder tree.

CFolderTree::CFolderTree(DirEntryRefCountPtr rootEntry, std::int32_t showArchives, std::int32_t acceptAnyEntry,
                         std::int32_t showHidden, std::int32_t useStoredChildState)
    : CDirEntryTree(std::make_unique<CFolderTreeNode>()), m_checkQuit(NewToken()), m_fillQuit(NewToken()),
      m_refreshQuit(NewToken()), m_useStoredChildState(useStoredChildState), m_showArchives(showArchives),
      m_showHidden(showHidden), m_acceptAnyEntry(acceptAnyEntry)
{
    CFolderTreeNode* root = GetRootNode();
    root->entry = rootEntry;
    root->displayName = orquil::trees::GetTreeDisplayName(rootEntry);
    root->iconIndex = orquil::trees::GetTreeIconIndex(rootEntry);
    // Push drops requests while the queue is closed, so it is opened before anyone can ask for a
    // fill.
    m_fillQueue.Open();
    // Compared with the names of the root's children: the child with this name gets
    // followShortcuts, and nodes below it inherit it.
    m_favouritesName = orquil::lang::LoadString(17159);
}

CFolderTree::~CFolderTree()
{
    // Closing the queue wakes a fill worker waiting in Pop, which then ends.
    m_fillQueue.Close();
    m_expandJobs.QuitAllThreads(false);
    {
        std::lock_guard start(m_startLock);
        // The flags are set under m_startLock, the lock under which the queueing methods start
        // their workers. Once they are set, no new check, fill or refresh worker comes up.
        m_checkQuit->SetQuit(1);
        m_fillQuit->SetQuit(1);
        m_refreshQuit->SetQuit(1);
        for (DWORD id : {m_checkThread, m_fillThread, m_refreshThread})
            if (id)
                ThreadLib::SetThreadPriority(id, kPriorityAboveNormal);
        std::lock_guard guard(m_lock);
        // The fill under way has a token of its own. Without this a long listing would run to its
        // end before the worker looked at m_fillQuit.
        if (m_fillJobQuit)
            m_fillJobQuit->SetQuit(1);
    }
    // Raising the two counts signals the events on which the check and refresh workers wait, so
    // they wake up, see their quit flags and leave.
    m_checkCount.Increment();
    m_refreshCount.Increment();
    m_checkThread = 0;
    m_fillThread = 0;
    // The workers and expand jobs use this object until they count themselves off, so the members
    // must stay alive until the count is zero. m_lock is not held here, because a worker may need
    // it to finish.
    WaitForSingleObject(m_runningWorkers.GetZeroEvent(), INFINITE);
    std::lock_guard guard(m_checkLock);
    m_checkQueue.clear();
}

void CFolderTree::SetListingHook(std::function<void(const DirEntryRefCountPtr&)> hook)
{
    std::lock_guard guard(g_hookLock);
    g_listingHook = std::move(hook);
}

void CFolderTree::Notify(TreeUT& update) { NotifyObservers(&update); }

// Queries.

CFolderTree::CFolderTreeNode* CFolderTree::GetNodeForEntry(const DirEntryRefCountPtr& entry)
{
    // Gives the first match in tree order. A folder can have several nodes, for example one
    // reached through a shortcut; CollectNodesForEntry finds all that share the asset.
    return FindNode(entry, GetRootNode());
}

CFolderTree::CFolderTreeNode* CFolderTree::FindNode(const DirEntryRefCountPtr& entry, CFolderTreeNode* start)
{
    if (entry.IsNull() || !start)
        return nullptr;
    std::lock_guard guard(m_lock);
    // Pre-order without recursion: a deep tree cannot exhaust the stack.
    for (CFolderTreeNode* node = start; node;) {
        if (SameEntry(node->entry, entry))
            return node;
        if (CFolderTreeNode* child = node->FirstChild()) {
            node = child;
            continue;
        }
        // Climbs from a finished branch until a node with a next sibling turns up, but never above
        // start. The test for start comes before its sibling is used, so the search stays inside
        // the subtree even when start has siblings of its own.
        while (node && node != start && !node->NextSibling())
            node = node->Parent();
        if (!node || node == start)
            return nullptr;
        node = node->NextSibling();
    }
    return nullptr;
}

CFolderTree::CFolderTreeNode* CFolderTree::FindChildNode(CFolderTreeNode* parent, const DirEntryRefCountPtr& entry,
                                                         bool deep)
{
    if (!parent || entry.IsNull())
        return nullptr;
    std::lock_guard guard(m_lock);
    for (CFolderTreeNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
        if (deep) {
            // FindNode tests the child itself before its descendants, so a deep search includes
            // the direct children too. Taking m_lock again inside it works because the mutex is
            // recursive.
            if (CFolderTreeNode* found = FindNode(entry, child))
                return found;
        } else if (SameEntry(child->entry, entry)) {
            return child;
        }
    }
    return nullptr;
}

void CFolderTree::CollectNodesForEntry(const DirEntryRefCountPtr& entry, CFolderTreeNode* start,
                                       std::vector<CFolderTreeNode*>& out)
{
    if (entry.IsNull() || !start)
        return;
    std::lock_guard guard(m_lock);
    std::vector<CFolderTreeNode*> stack{start};
    while (!stack.empty()) {
        CFolderTreeNode* node = stack.back();
        stack.pop_back();
        if (orquil::trees::IsSameAssetEntry(node->entry, entry))
            out.push_back(node);
        std::vector<CFolderTreeNode*> children;
        for (CFolderTreeNode* child = node->FirstChild(); child; child = child->NextSibling())
            children.push_back(child);
        // Children are pushed in reverse, so the first is popped first and out ends up with
        // parents before their descendants. OnEntriesDeleted relies on this when it walks the list
        // backwards.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

DirEntryRefCountPtr CFolderTree::GetNodeEntry(CTree::Node* node) const
{
    if (!node)
        return {};
    // The entry is copied under the lock, so the caller holds its own reference even if the node
    // goes away afterwards. The cast is there because the method is const and locking changes the
    // mutex.
    std::lock_guard guard(const_cast<CFolderTree*>(this)->m_lock);
    return static_cast<CFolderTreeNode*>(node)->entry;
}

bool CFolderTree::IsLoaded(CFolderTreeNode* node)
{
    std::lock_guard guard(m_lock);
    return node && node->loaded != 0;
}

void CFolderTree::SetLoaded(CFolderTreeNode* node, std::int32_t value)
{
    std::lock_guard guard(m_lock);
    if (node)
        node->loaded = value;
}

bool CFolderTree::FollowsShortcuts(CFolderTreeNode* node)
{
    std::lock_guard guard(m_lock);
    return node && node->followShortcuts != 0;
}

bool CFolderTree::HasChildren(CFolderTreeNode* node)
{
    std::lock_guard guard(m_lock);
    return node && node->hasChildren != 0;
}

int CFolderTree::GetNodeIconIndex(CFolderTreeNode* node)
{
    std::lock_guard guard(m_lock);
    return node ? node->iconIndex : -1;
}

std::u16string CFolderTree::GetNodeDisplayName(CFolderTreeNode* node)
{
    std::lock_guard guard(m_lock);
    return node && !node->entry.IsNull() ? node->displayName : std::u16string();
}

// Insertion and removal.

bool CFolderTree::Accepts(const DirEntryRefCountPtr& entry, bool parentFollowsShortcuts)
{
    if (entry.IsNull())
        return false;
    // Archives pass if they are shown in general or if the parent follows shortcuts. The hidden
    // test below makes an exception for root paths, so a drive marked hidden keeps its node.
    if (!parentFollowsShortcuts && !m_showArchives.load() && entry->IsArchive(true))
        return false;
    if (!m_showHidden.load() && !entry->IsRootPath() && entry->IsHidden())
        return false;
    return true;
}

CFolderTree::CFolderTreeNode* CFolderTree::LinkChild(CFolderTreeNode* parent, const DirEntryRefCountPtr& entry,
                                                     bool notify)
{
    Candidate prepared = Prepare(entry);
    std::lock_guard guard(m_lock);
    // Preparing the entry happens before the guard, and the parent may have been removed in the
    // meantime. A caller must therefore expect null here.
    if (!parent->IsInTree())
        return nullptr;
    auto* node = new CFolderTreeNode();
    node->entry = prepared.entry;
    node->displayName = prepared.name;
    node->iconIndex = prepared.icon;
    node->hasChildren = prepared.shortcut ? 0 : 1;
    // Directly under the root the name decides whether shortcuts are followed; further down the
    // parent's setting is inherited.
    if (parent == GetRootNode())
        node->followShortcuts = prepared.name == m_favouritesName ? 1 : 0;
    else
        node->followShortcuts = parent->followShortcuts;
    AppendChild(parent, node);
    if (notify) {
        TreeUT update(UpdateCode::TreeNodeInserted);
        update.m_parent = parent;
        update.m_node = node;
        Notify(update);
    }
    return node;
}

// Adds one entry below parent and returns the new node. Null means the entry is filtered out, no
// folder, already there, or the parent is gone. If requireLoaded is set and the parent was never
// listed, the whole folder is filled instead, and null comes back even though the entry may now
// have a node.
CFolderTree::CFolderTreeNode* CFolderTree::InsertChild(CFolderTreeNode* parent, DirEntryRefCountPtr entry, int notify,
                                                       int parentFollowsShortcuts, int requireLoaded)
{
    if (!parent || entry.IsNull() || !Accepts(entry, parentFollowsShortcuts != 0))
        return nullptr;
    // Asked before the lock is taken, since finding out whether an entry is a folder may read the
    // disk. m_acceptAnyEntry skips the question.
    const bool isFolder = m_acceptAnyEntry || entry->IsFolder(0, true, true);
    {
        std::unique_lock guard(m_lock);
        if (!parent->IsInTree())
            return nullptr;
        if (parent->loaded || !requireLoaded) {
            if (!isFolder)
                return nullptr;
            // A folder is shown once under one parent, whoever reported it first.
            for (CFolderTreeNode* child = parent->FirstChild(); child; child = child->NextSibling())
                if (SameEntry(child->entry, entry))
                    return nullptr;
            return LinkChild(parent, entry, notify != 0);
        }
    }
    // Reached with the lock released, so the listing does not block the threads that read nodes.
    FillChildren(parent, 0, NewToken());
    return nullptr;
}

void CFolderTree::DeleteNode(CFolderTreeNode* node)
{
    std::lock_guard guard(m_lock);
    if (!node || !node->IsInTree())
        return;
    CDirEntryTree::DeleteNode(node);
}

// Listing.

void CFolderTree::AnnounceLoaded(CFolderTreeNode* node, int expand)
{
    // Used when the children are already there: each is announced again and the loaded notice
    // follows, so an observer that asked for a fill gets its answer without a new listing. The
    // caller holds m_lock.
    for (CFolderTreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        TreeUT update(UpdateCode::TreeNodeAnnounced);
        update.m_parent = node;
        update.m_node = child;
        Notify(update);
    }
    TreeUT loaded(UpdateCode::TreeChildrenLoaded);
    loaded.m_node = node;
    loaded.m_expandFlag = expand;
    Notify(loaded);
}

// Lists a folder and merges its subfolders into the tree in two phases: everything that touches
// the disk runs without m_lock, then the new nodes are linked in one go under it. True means the
// node is loaded at the end. False covers a null or removed node, a cancelled job and an
// incomplete listing, and after those node->loaded is not set here.
bool CFolderTree::FillChildren(CFolderTreeNode* node, int expand, const CThreadStore::QuitThreadPtr& quit)
{
    if (!node)
        return false;
    // The raw pointer is used again after the lock was given up, so this reference must keep the
    // node from being deleted while the disk is read.
    CFolderTreeNodeRef hold(node);
    DirEntryRefCountPtr entry;
    bool follow = false;
    {
        std::lock_guard guard(m_lock);
        if (!node->IsInTree())
            return false;
        if (node->loaded) {
            AnnounceLoaded(node, expand);
            return true;
        }
        entry = node->entry;
        follow = node->followShortcuts != 0;
    }
    if (entry.IsNull())
        return false;
    const int icon = orquil::trees::GetTreeIconIndex(entry);
    if (follow && entry->IsShortcut() && entry->GetShortcutTarget().IsNull())
        return false;
    RunListingHook(entry);
    CDirRefTable listed;
    const bool listedAll = orquil::trees::ListChildFolders(entry, listed, quit, m_showArchives.load() != 0, follow);
    // A cancelled listing may be partial. Leaving before the merge keeps it from marking the node
    // as loaded with folders missing.
    if (quit && quit->IsQuitRequested())
        return false;
    // Everything that reads an entry happens here, before the lock.
    std::vector<DirEntryRefCountPtr> unique;
    unique.reserve(static_cast<size_t>(listed.GetCount()));
    {
        std::unordered_set<std::int32_t> seen;
        // The first entry with a given unique ID wins. The list must be free of duplicates and
        // nulls before it is divided, since the threads do not compare their shares.
        for (const DirEntryRefCountPtr& child : listed)
            if (!child.IsNull() && seen.insert(child->GetUniqueID()).second)
                unique.push_back(child);
    }
    std::vector<Candidate> prepared(unique.size());
    // One char for each item, not vector<bool>: that packs several flags into one byte, and
    // threads writing neighbouring flags would then race. With prepared and kept sized beforehand,
    // each thread writes just its own slots, with no lock.
    std::vector<char> kept(unique.size(), 0);
    const bool whole = RunFolderTreeShares(unique.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (quit && quit->IsQuitRequested())
                return;
            const DirEntryRefCountPtr& child = unique[i];
            if (!Accepts(child, follow))
                continue;
            if (!m_acceptAnyEntry && !child->IsFolder(0, true, true))
                continue;
            prepared[i] = Prepare(child);
            kept[i] = 1;
        }
    });
    // A share that ran out of memory would look like folders that do not exist, so the failure is
    // raised instead of merging an incomplete list.
    if (!whole)
        throw std::bad_alloc();
    if (quit && quit->IsQuitRequested())
        return false;
    std::vector<Candidate> candidates;
    candidates.reserve(unique.size());
    // Collected by index, so the order of the listing survives no matter which thread finished
    // first.
    for (std::size_t i = 0; i < unique.size(); ++i)
        if (kept[i])
            candidates.push_back(std::move(prepared[i]));
    std::lock_guard guard(m_lock);
    // The node may have been removed while the disk was read. Linking children under it would then
    // build a branch that nobody reaches.
    if (!node->IsInTree())
        return false;
    node->iconIndex = icon;
    if (node->loaded) { // another fill merged first
        AnnounceLoaded(node, expand);
        return true;
    }
    // loaded stays 0 here. The expander remains if children made earlier are present, and the
    // loaded notice still goes out so that an observer waiting for the fill is not left hanging.
    if (!listedAll) {
        // Unreadable or gone: nothing new, and the next expansion asks again.
        node->hasChildren = node->FirstChild() ? 1 : 0;
        TreeUT loaded(UpdateCode::TreeChildrenLoaded);
        loaded.m_node = node;
        loaded.m_expandFlag = expand;
        Notify(loaded);
        return false;
    }
    node->loaded = 1;
    // Holds the IDs of the node and of everything already below it. SelectFolders can have made
    // parts of a path ahead of this listing; those nodes stay as they are and get no double. An
    // entry that appears deeper in the subtree is skipped too.
    std::unordered_set<std::int32_t> present;
    {
        std::vector<CFolderTreeNode*> stack;
        for (CFolderTreeNode* child = node->FirstChild(); child; child = child->NextSibling())
            stack.push_back(child);
        while (!stack.empty()) {
            CFolderTreeNode* n = stack.back();
            stack.pop_back();
            if (!n->entry.IsNull())
                present.insert(n->entry->GetUniqueID());
            for (CFolderTreeNode* c = n->FirstChild(); c; c = c->NextSibling())
                stack.push_back(c);
        }
        if (!node->entry.IsNull())
            present.insert(node->entry->GetUniqueID());
    }
    TreeUT added(UpdateCode::TreeChildrenAdded);
    added.m_parent = node;
    added.m_nodes.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        if (!present.insert(c.entry->GetUniqueID()).second)
            continue;
        auto* child = new CFolderTreeNode();
        child->entry = c.entry;
        child->displayName = c.name;
        child->iconIndex = c.icon;
        // A shortcut gets an expander only where shortcuts are followed. For other folders 1 is a
        // first guess, which a child check or a fill corrects.
        child->hasChildren = c.shortcut && !follow ? 0 : 1;
        child->followShortcuts = node == GetRootNode() ? (c.name == m_favouritesName ? 1 : 0) : node->followShortcuts;
        AppendChild(node, child);
        added.m_nodes.push_back(child);
    }
    node->hasChildren = node->FirstChild() ? 1 : 0;
    // All new children go out in a single update instead of one each, followed by the loaded
    // notice, so observers know the children before they are told to expand the node.
    Notify(added);
    TreeUT loaded(UpdateCode::TreeChildrenLoaded);
    loaded.m_node = node;
    loaded.m_expandFlag = expand;
    Notify(loaded);
    return true;
}

// Must be called with lock held, as it reads the node first. A loaded node answers from its
// children; otherwise the entry is copied and asked after unlocking.
bool CFolderTree::ComputeHasChildFolders(CFolderTreeNode* node, std::unique_lock<std::recursive_mutex>& lock)
{
    // The lock is released on every way out: callers take it again to store the answer.
    if (node->loaded) {
        const bool answer = node->FirstChild() != nullptr;
        lock.unlock();
        return answer;
    }
    DirEntryRefCountPtr entry = node->entry;
    const bool follow = node->followShortcuts != 0;
    lock.unlock();
    return AskHasChildFolders(std::move(entry), follow);
}

bool CFolderTree::AskHasChildFolders(DirEntryRefCountPtr entry, bool follow)
{
    if (entry.IsNull())
        return false;
    if (entry->IsShortcut())
        entry->GetShortcutTarget(true);
    // An entry without a parent is answered with no before anything is listed.
    if (entry->GetParent(follow).IsNull())
        return false;
    if (!entry->IsFolder(follow ? 0 : 1, follow, true))
        return false;
    // An archive counts as having subfolders without being opened, which would cost too much just
    // to draw an expander.
    if (entry->IsArchive(true))
        return true;
    DirEntryRefCountPtr subject = entry;
    if (follow && entry->IsShortcut()) {
        DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (!target.IsNull())
            subject = target;
    }
    const int drive = subject->GetDriveType();
    // Roots on these drive types get a yes without being read. The type comes from the shortcut's
    // target where there is one, while the root test looks at the entry itself.
    if ((drive == 2 || drive == 4 || drive == 5) && entry->IsRootPath())
        return true;
    if (follow && entry->IsShortcut()) {
        std::error_code error;
        // Asks whether the target directory holds anything at all, a file being enough. The error
        // code keeps an unreadable path from throwing; it then counts as empty.
        std::filesystem::directory_iterator it(std::filesystem::path(subject->GetPath(false)), error);
        return !error && it != std::filesystem::directory_iterator();
    }
    return orquil::trees::HasChildFolders(entry, m_showArchives.load() != 0, m_showHidden.load() != 0,
                                          m_useStoredChildState == 1);
}

// Workers.

void CFolderTree::StartWorker(DWORD (*function)(void*), void* data, DWORD& id, int priority)
{
    // Counted before the thread exists, so that the worker's own count down cannot come first and
    // the destructor cannot see zero in between. If no thread could be made, the count is taken
    // back and id stays 0, which lets the next request try again.
    m_runningWorkers.Increment();
    id = ThreadLib::CreateThread(function, data);
    if (id == 0) {
        m_runningWorkers.Decrement();
        return;
    }
    ThreadLib::SetThreadPriority(id, priority);
    ThreadLib::ResumeThread(id);
}

void CFolderTree::Refresh(std::int32_t showArchives, std::int32_t showHidden)
{
    {
        std::lock_guard start(m_startLock);
        if (m_refreshThread == 0 && !m_refreshQuit->IsQuitRequested()) {
            m_refreshCount.Set(0);
            StartWorker(&CFolderTree::RefreshWorker, this, m_refreshThread, kPriorityNormal);
        }
    }
    // The newest values win; a pass that is only waiting takes them, one that is running is
    // followed by one more.
    std::lock_guard guard(m_lock);
    m_showArchives.store(showArchives);
    m_showHidden.store(showHidden);
    ++m_refreshRequests;
    // The count is used as a signal, not a tally: it goes from 0 to 1 and stays there, while
    // m_refreshRequests does the counting. Three calls before the worker wakes give one pass that
    // reports 3.
    if (m_refreshCount.Get() == 0)
        m_refreshCount.Increment();
}

DWORD CFolderTree::RefreshWorkerBody(void* self)
{
    auto* model = static_cast<CFolderTree*>(self);
    for (;;) {
        WaitForSingleObject(model->m_refreshCount.GetNonZeroEvent(), INFINITE);
        if (model->m_refreshQuit->IsQuitRequested())
            break;
        std::uint32_t answered = 0;
        {
            std::lock_guard guard(model->m_lock);
            // Taking the requests and resetting the signal happen under one lock, the same as in
            // Refresh. A call made during the pass therefore raises the signal again and gets a
            // pass of its own.
            answered = std::exchange(model->m_refreshRequests, 0);
            model->m_refreshCount.Set(0);
        }
        model->RefreshSubtree(model->GetRootNode(), model->m_refreshQuit);
        if (model->m_refreshQuit->IsQuitRequested())
            break;
        std::lock_guard guard(model->m_lock);
        TreeUT done(UpdateCode::TreeRefreshFinished);
        // Tells the observers how many calls of Refresh this pass answered, so they can match
        // finished passes with their requests.
        done.m_reserved = static_cast<std::int32_t>(answered);
        model->Notify(done);
    }
    model->m_refreshCount.Set(0);
    {
        TreeUT done(UpdateCode::TreeRefreshFinished);
        model->Notify(done);
    }
    CThreadStore::QuitThreadPtr token = model->m_refreshQuit;
    token->Unregister();
    // After this the destructor may go on and the model may be gone, so it must remain the last
    // use of model. The token was copied into a local so that it can outlive the model's member.
    // The other workers end the same way.
    model->m_runningWorkers.Decrement();
    return 0;
}

// Compares the children of one node with the disk, then goes down into those that were loaded. The
// state is copied under the lock and the disk asked without it, so each return to a node checks
// IsInTree again and skips it if it went. Children that were never loaded just get their expander
// corrected.
void CFolderTree::RefreshSubtree(CFolderTreeNode* node, const CThreadStore::QuitThreadPtr& quit)
{
    struct Child {
        CFolderTreeNodeRef node;
        DirEntryRefCountPtr entry;
        bool loaded = false;
        bool follow = false;
    };
    std::vector<Child> children;
    {
        std::lock_guard guard(m_lock);
        if (!node->IsInTree())
            return;
        // With no child nodes there is nothing to go through, so the expander is taken away and
        // the recursion ends.
        if (!node->FirstChild()) {
            node->hasChildren = 0;
            return;
        }
        for (CFolderTreeNode* child = node->FirstChild(); child; child = child->NextSibling())
            children.push_back({CFolderTreeNodeRef(child), child->entry, child->loaded != 0, child->followShortcuts != 0});
    }
    const bool showHidden = m_showHidden.load() != 0;
    const bool showArchives = m_showArchives.load() != 0;
    for (Child& k : children) {
        if (quit->IsQuitRequested())
            return;
        if (!k.entry.IsNull()) {
            const int drive = k.entry->GetDriveType();
            // These children are not read at all: they keep an expander and their existing nodes,
            // so one slow drive or network does not hold up the whole pass.
            if (drive == 2 || drive == 4 || k.entry->IsNetworkRoot() || (k.entry->IsArchive(false) && !k.entry->IsShortcut())) {
                std::lock_guard guard(m_lock);
                k.node->hasChildren = 1;
                continue;
            }
        }
        CDirRefTable listed;
        bool hasChildren = false;
        bool listedAll = false;
        if (k.loaded && !k.entry.IsNull()) {
            RunListingHook(k.entry);
            listedAll = orquil::trees::ListChildFolders(k.entry, listed, quit, showArchives, k.follow);
            for (const DirEntryRefCountPtr& e : listed)
                if (!e.IsNull() && (showHidden || e->IsRootPath() || !e->IsHidden())) {
                    hasChildren = true;
                    break;
                }
        } else {
            std::unique_lock lock(m_lock);
            if (!k.node->IsInTree())
                continue;
            hasChildren = ComputeHasChildFolders(k.node.Get(), lock);
        }
        if (quit->IsQuitRequested())
            return;
        if (!k.loaded) {
            std::lock_guard guard(m_lock);
            if (k.node->IsInTree())
                k.node->hasChildren = hasChildren ? 1 : 0;
            continue;
        }
        // Which existing children go, decided from their entries without the lock.
        std::vector<std::pair<CFolderTreeNodeRef, DirEntryRefCountPtr>> grandchildren;
        {
            std::lock_guard guard(m_lock);
            if (!k.node->IsInTree())
                continue;
            k.node->hasChildren = hasChildren ? 1 : 0;
            for (CFolderTreeNode* g = k.node->FirstChild(); g; g = g->NextSibling())
                grandchildren.emplace_back(CFolderTreeNodeRef(g), g->entry);
        }
        // A private folder root whose contents cannot be listed loses all its child nodes,
        // whatever the tests on each entry would say.
        const bool lockedPrivate = !k.entry.IsNull() && k.entry->IsPrivateFolderRoot() && !k.entry->CanListContents();
        std::vector<CFolderTreeNodeRef> prune;
        for (auto& [g, e] : grandchildren) {
            bool drop = e.IsNull() || lockedPrivate;
            if (!drop) {
                const bool archive = e->IsArchive(true);
                // Each existing child is judged by itself rather than by its absence from the
                // listing, so a listing that failed halfway does not remove folders that are still
                // there.
                drop = (archive && !showArchives) || (!showHidden && e->IsHidden()) || !e->Exists(true);
            }
            if (drop)
                prune.push_back(g);
        }
        std::vector<Candidate> candidates;
        // New folders are taken from a complete listing alone. The removals above do not depend on
        // it.
        if (listedAll)
            for (const DirEntryRefCountPtr& e : listed)
                if (!e.IsNull() && Accepts(e, k.follow))
                    candidates.push_back(Prepare(e));
        {
            std::lock_guard guard(m_lock);
            if (!k.node->IsInTree())
                continue;
            for (CFolderTreeNodeRef& g : prune)
                DeleteNode(g.Get());
            TreeUT added(UpdateCode::TreeChildrenAdded);
            added.m_parent = k.node.Get();
            for (const Candidate& c : candidates) {
                // Searches the whole subtree of the child, not just one level, so a folder that
                // already has a node further down is not added twice.
                if (FindNode(c.entry, k.node.Get()))
                    continue;
                // Linked without a notice of its own, because the new nodes go out together in the
                // one update below.
                if (CFolderTreeNode* made = LinkChild(k.node.Get(), c.entry, false))
                    added.m_nodes.push_back(made);
            }
            if (!added.m_nodes.empty())
                Notify(added);
        }
        RefreshSubtree(k.node.Get(), quit);
    }
}

// Asks for the expander state of a node to be worked out in the background and returns the number
// of checks now pending. A null node queues nothing and just returns that number.
std::uint32_t CFolderTree::QueueChildCheck(CFolderTreeNode* node)
{
    if (!node)
        return m_checkCount.Get();
    {
        std::lock_guard start(m_startLock);
        if (m_checkThread == 0 && !m_checkQuit->IsQuitRequested()) {
            m_checkCount.Set(0);
            StartWorker(&CFolderTree::CheckWorker, this, m_checkThread, kPriorityBelowNormal);
        }
    }
    {
        std::lock_guard guard(m_checkLock);
        m_checkQueue.emplace_back(node);
    }
    return ++m_checkCount;
}

DWORD CFolderTree::CheckWorkerBody(void* self)
{
    auto* model = static_cast<CFolderTree*>(self);
    // What a check needs of its node, read for the whole batch under one hold of the lock; the
    // disk is asked without it and the answers stored a run at a time, so the window's thread,
    // which reads the nodes to draw them, seldom waits.
    struct Asked {
        DirEntryRefCountPtr entry;
        bool live = false;
        bool known = false;
        bool follow = false;
        bool answer = false;
        bool excluded = false;
    };
    constexpr std::size_t kStoredRun = 64;
    std::vector<Asked> asked;
    std::vector<CFolderTreeNodeRef> batch;
    for (;;) {
        WaitForSingleObject(model->m_checkCount.GetNonZeroEvent(), INFINITE);
        if (model->m_checkQuit->IsQuitRequested()) {
            model->m_checkCount.Decrement();
            break;
        }
        // Every request counted is taken at once (a request is queued before it is counted, so
        // the count never runs ahead of the queue); a large batch is shared out between threads.
        // Each is counted off once answered, so no pending checks means every answer is in.
        batch.clear();
        {
            std::lock_guard guard(model->m_checkLock);
            // Takes no more than were counted. If four nodes are queued but the fourth is not
            // counted yet, the count is 3 and the fourth stays for the next round, when its count
            // arrives.
            const std::size_t ready = std::min<std::size_t>(std::max<std::uint32_t>(model->m_checkCount.Get(), 1),
                                                            model->m_checkQueue.size());
            for (std::size_t i = 0; i < ready; ++i) {
                batch.push_back(std::move(model->m_checkQueue.front()));
                model->m_checkQueue.pop_front();
            }
        }
        // A count without a request to match, such as one left behind by a share that ran out of
        // memory, is worked off here one at a time; otherwise the event would stay set and the
        // pending number would never reach zero.
        if (batch.empty()) {
            model->m_checkCount.Decrement();
            continue;
        }
        asked.assign(batch.size(), Asked{});
        {
            std::lock_guard guard(model->m_lock);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                CFolderTreeNode* node = batch[i].Get();
                Asked& a = asked[i];
                a.live = batch[i].IsLive();
                if (!a.live)
                    continue;
                a.entry = node->entry;
                a.follow = node->followShortcuts != 0;
                // A listed folder's answer is its children.
                a.known = node->loaded != 0;
                a.answer = a.known && node->FirstChild() != nullptr;
            }
        }
        const auto store = [&](std::size_t from, std::size_t to) {
            {
                std::lock_guard guard(model->m_lock);
                for (std::size_t i = from; i < to; ++i) {
                    // The node may have left the tree while the disk was asked: the answer is dropped then.
                    const Asked& a = asked[i];
                    if (!a.live || !batch[i].IsLive())
                        continue;
                    batch[i]->hasChildren = a.answer ? 1 : 0;
                    // A plain yes is stored without a notice, because most nodes are made with an
                    // expander already. A no takes it away and an excluded folder looks different,
                    // so observers must hear of those.
                    if (!a.answer || a.excluded) {
                        TreeUT update(UpdateCode::TreeChildStateChanged);
                        update.m_node = batch[i].Get();
                        model->Notify(update);
                    }
                }
            }
            // Counted down after the answers are stored and m_lock is free, so whoever sees zero
            // pending checks can read finished states.
            for (std::size_t i = from; i < to; ++i)
                model->m_checkCount.Decrement();
        };
        // A helper out of memory leaves its nodes as they were: shown with an expander, which
        // their first expansion corrects.
        RunFolderTreeShares(batch.size(), [&](std::size_t from, std::size_t to) {
            std::size_t stored = from;
            for (std::size_t i = from; i < to; ++i) {
                if (model->m_checkQuit->IsQuitRequested())
                    return;
                Asked& a = asked[i];
                if (a.live) {
                    if (!a.known)
                        a.answer = model->AskHasChildFolders(a.entry, a.follow);
                    if (model->m_checkQuit->IsQuitRequested())
                        return;
                    // A folder without subfolders is announced either way: its exclusion is not asked.
                    a.excluded = a.answer && orquil::trees::IsExcludedEntry(a.entry, false, true);
                }
                // Stores every 64 answers and once more at the end of the share. A share of 150 is
                // stored as 0 to 64, 64 to 128 and 128 to 150, which keeps each hold of m_lock
                // short and lets the first expanders settle early.
                if (i + 1 - stored >= kStoredRun || i + 1 == to) {
                    store(stored, i + 1);
                    stored = i + 1;
                }
            }
        });
        asked.clear();
        batch.clear();
        if (model->m_checkQuit->IsQuitRequested())
            break;
    }
    {
        std::lock_guard guard(model->m_checkLock);
        model->m_checkQueue.clear();
    }
    CThreadStore::QuitThreadPtr token = model->m_checkQuit;
    token->Unregister();
    model->m_runningWorkers.Decrement();
    return 0;
}

void CFolderTree::QueueFill(CFolderTreeNode* node, int expand)
{
    if (!node)
        return;
    {
        std::lock_guard start(m_startLock);
        if (m_fillThread == 0 && !m_fillQuit->IsQuitRequested())
            StartWorker(&CFolderTree::FillWorker, this, m_fillThread, kPriorityBelowNormal);
    }
    // The request holds a reference, so the node may be removed while it waits. FillChildren then
    // finds it out of the tree and returns.
    m_fillQueue.Push({CFolderTreeNodeRef(node), expand});
}

DWORD CFolderTree::FillWorkerBody(void* self)
{
    auto* model = static_cast<CFolderTree*>(self);
    FillRequestQueue::Request request;
    while (model->m_fillQueue.Pop(request)) {
        if (model->m_fillQuit->IsQuitRequested())
            break;
        CThreadStore::QuitThreadPtr job = NewToken();
        {
            std::lock_guard guard(model->m_lock);
            // Published under m_lock so that ExpandToEntry and the destructor can cancel this one
            // fill without ending the worker. It is null between fills, which is how ExpandToEntry
            // tells whether one is running.
            model->m_fillJobQuit = job;
        }
        model->FillChildren(request.node.Get(), request.expand, job);
        {
            std::lock_guard guard(model->m_lock);
            model->m_fillJobQuit = CThreadStore::QuitThreadPtr();
        }
        if (model->m_fillQuit->IsQuitRequested())
            break;
        // Gives up the node before Pop blocks again. Otherwise a removed node would stay in memory
        // for as long as the worker has nothing to do.
        request = {};
    }
    request = {};
    CThreadStore::QuitThreadPtr token = model->m_fillQuit;
    token->Unregister();
    model->m_runningWorkers.Decrement();
    return 0;
}

// Navigation.

struct CFolderTree::ExpandJob {
    CFolderTree* model = nullptr;
    DirEntryRefCountPtr entry;
    // Owned by the job until an observer takes it. delivered records that change of owner and
    // decides whether the thread deletes it.
    IFolderOperation* operation = nullptr;
    CThreadStore::QuitThreadPtr quit;
    bool delivered = false;
};

void CFolderTree::StartExpandJob(const DirEntryRefCountPtr& entry, IFolderOperation* operation)
{
    auto* job = new ExpandJob{this, entry, operation, NewToken(), false};
    std::lock_guard guard(m_lock);
    m_runningWorkers.Increment();
    const DWORD id = ThreadLib::CreateThread(&CFolderTree::ExpandJobThread, job);
    if (id == 0) {
        // No thread will run to free the record, so both the operation and the job are deleted
        // here.
        delete job->operation;
        delete job;
        m_runningWorkers.Decrement();
        return;
    }
    // The token is registered before the thread is let go, since the job unregisters it at its
    // end. After ResumeThread the thread owns job and may already have deleted it, so nothing here
    // may touch it any more.
    m_expandJobs.AddThread(job->quit, id);
    ThreadLib::SetThreadPriority(id, kPriorityAboveNormal);
    ThreadLib::ResumeThread(id);
}

DWORD CFolderTree::ExpandJobThreadBody(void* record)
{
    auto* job = static_cast<ExpandJob*>(record);
    CFolderTree* model = job->model;
    model->ExpandToEntryJob(*job);
    // An operation that reached no observer is the job's to free.
    if (!job->delivered)
        delete job->operation;
    job->quit->Unregister();
    delete job;
    model->m_runningWorkers.Decrement();
    return 0;
}

bool CFolderTree::ExpandToEntryJob(ExpandJob& job)
{
    if (job.quit->IsQuitRequested())
        return false;
    auto deliver = [&](CFolderTreeNode* node) {
        // An observer that carries the operation out takes it; else it stays the job's to free
        // (a frame without its tree control, or a control that went first).
        BrowseFinishedTreeUT update(node, job.operation);
        NotifyObservers(&update);
        job.delivered = update.GetOperation() == nullptr;
    };
    {
        // Finding the node and delivering it share one hold of the lock, so the node cannot be
        // removed before the observers have seen it.
        std::lock_guard guard(m_lock);
        if (CFolderTreeNode* node = GetNodeForEntry(job.entry)) {
            deliver(node);
            return true;
        }
    }
    std::vector<DirEntryRefCountPtr> path{job.entry};
    CFolderTreeNodeRef last;
    // Up to the nearest ancestor in the tree; a chain of parents is finite, and a link to an
    // ancestor is never followed upwards (parents are the entries', not the links').
    for (int guardSteps = 0; !job.quit->IsQuitRequested() && guardSteps < 4096; ++guardSteps) {
        DirEntryRefCountPtr parent = path.back()->GetParent(false);
        if (parent.IsNull())
            return false;
        CFolderTreeNodeRef ancestor;
        {
            std::lock_guard guard(m_lock);
            ancestor = CFolderTreeNodeRef(GetNodeForEntry(parent));
            // Clearing the flag makes the fill below list the folder again. The entry was not in
            // the tree, so the earlier listing may be out of date; children already there are kept
            // by the merge.
            if (ancestor)
                ancestor->loaded = 0;
        }
        if (!ancestor) {
            path.push_back(parent);
            continue;
        }
        FillChildren(ancestor.Get(), 0, job.quit);
        last = ancestor;
        // Goes down again from the ancestor, each fill making the next node appear. For a target
        // a/b/c with a in the tree, path is c, b: filling a yields b, filling b yields c, and c is
        // filled last. If a step has no node after its parent was filled, the target cannot be
        // reached and the job gives up.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (job.quit->IsQuitRequested())
                return false;
            CFolderTreeNodeRef node;
            {
                std::lock_guard guard(m_lock);
                node = CFolderTreeNodeRef(GetNodeForEntry(*it));
            }
            if (!node)
                return false;
            FillChildren(node.Get(), 0, job.quit);
            last = node;
        }
        break;
    }
    if (job.quit->IsQuitRequested() || !last)
        return false;
    std::lock_guard guard(m_lock);
    // If the last node was removed in the meantime, null is delivered, so the observers still
    // learn that the search is over.
    deliver(last.IsLive() ? FindNode(job.entry, last.Get()) : nullptr);
    return true;
}

// Selects the folders that have nodes in one update at the end. Network folders without a node get
// their path made on the spot; the others, and those where that failed, go to an expand job that
// selects them later by its operation.
void CFolderTree::SelectFolders(const CDirRefTable& folders, int addToSelection, int clearFirst, int moveFocus)
{
    std::lock_guard guard(m_lock);
    if (clearFirst) {
        TreeUT clear(UpdateCode::TreeSelectNodes);
        Notify(clear);
    }
    TreeUT result(UpdateCode::TreeSelectNodes);
    result.m_addToSelection = addToSelection;
    result.m_moveFocus = moveFocus;
    for (const DirEntryRefCountPtr& folder : folders) {
        if (folder.IsNull())
            continue;
        if (CFolderTreeNode* node = GetNodeForEntry(folder)) {
            result.m_nodes.push_back(node);
            continue;
        }
        if (orquil::trees::IsInNetwork(folder)) {
            // The path is made level by level from the nearest ancestor in the tree, without
            // listing the network.
            std::vector<DirEntryRefCountPtr> missing{folder};
            CFolderTreeNode* ancestor = nullptr;
            for (DirEntryRefCountPtr up = folder->GetParent(false); !up.IsNull(); up = up->GetParent(false)) {
                if ((ancestor = GetNodeForEntry(up)))
                    break;
                missing.push_back(up);
            }
            CFolderTreeNode* made = nullptr;
            if (ancestor) {
                CFolderTreeNode* parent = ancestor;
                for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
                    // requireLoaded is 0, so the node goes in although its parent was never
                    // listed, and no listing is started here. Null also comes back for a level
                    // that is filtered out or no folder; the loop then stops and an expand job
                    // takes over.
                    CFolderTreeNode* next = InsertChild(parent, *it, 0, 0, 0);
                    if (next) {
                        TreeUT added(UpdateCode::TreeChildrenAdded);
                        added.m_parent = parent;
                        added.m_nodes.push_back(next);
                        Notify(added);
                        // Just the parent of the wanted folder is reported as loaded, once the
                        // last node of the path exists.
                        if (it + 1 == missing.rend()) {
                            TreeUT loaded(UpdateCode::TreeChildrenLoaded);
                            loaded.m_node = parent;
                            Notify(loaded);
                        }
                    }
                    // The siblings of the new node are listed later by the worker. The merge in
                    // FillChildren recognises the node made here by its ID and does not add it
                    // again.
                    QueueFill(parent, 0);
                    if (!next)
                        break;
                    parent = next;
                    if (it + 1 == missing.rend())
                        made = next;
                }
            }
            if (made) {
                result.m_nodes.push_back(made);
                continue;
            }
        }
        StartExpandJob(folder, new EasySelectFolderOperation(addToSelection, moveFocus));
    }
    Notify(result);
}

void CFolderTree::SelectFolder(const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(m_lock);
    if (CFolderTreeNode* node = GetNodeForEntry(entry)) {
        TreeUT update(UpdateCode::TreeSelectNode);
        update.m_node = node;
        Notify(update);
        return;
    }
    StartExpandJob(entry, new SelectFolderItemOperation());
}

// Known nodes are reported at once in one update, and each missing folder follows by its own job
// when its path has been expanded. Null entries are skipped, and with no known node no update is
// sent. ExpandFolders works the same way.
void CFolderTree::SetFoldersSelected(const CDirRefTable& entries)
{
    std::lock_guard guard(m_lock);
    TreeUT update(UpdateCode::TreeSetNodesSelected);
    for (const DirEntryRefCountPtr& entry : entries) {
        if (CFolderTreeNode* node = GetNodeForEntry(entry))
            update.m_nodes.push_back(node);
        else if (!entry.IsNull())
            StartExpandJob(entry, new SetFolderItemSelectedOperation());
    }
    if (!update.m_nodes.empty())
        Notify(update);
}

void CFolderTree::ExpandFolders(const CDirRefTable& entries)
{
    std::lock_guard guard(m_lock);
    TreeUT update(UpdateCode::TreeExpandNodes);
    for (const DirEntryRefCountPtr& entry : entries) {
        if (CFolderTreeNode* node = GetNodeForEntry(entry))
            update.m_nodes.push_back(node);
        else if (!entry.IsNull())
            StartExpandJob(entry, new ExpandFolderOperation());
    }
    if (!update.m_nodes.empty())
        Notify(update);
}

void CFolderTree::ExpandToEntry(DirEntryRefCountPtr entry, int addToSelection)
{
    // A new target that replaces the selection makes older work pointless: the running fill, the
    // requests waiting behind it and earlier expand jobs are told to stop. With addToSelection set
    // they all go on, because their results are still wanted.
    if (!addToSelection) {
        std::lock_guard guard(m_lock);
        if (m_fillJobQuit) {
            m_fillQueue.Clear();
            m_fillJobQuit->SetQuit(1);
            std::lock_guard start(m_startLock);
            // With a higher priority the cancelled fill reaches its next quit test sooner.
            if (m_fillThread)
                ThreadLib::SetThreadPriority(m_fillThread, kPriorityAboveNormal);
        }
        m_expandJobs.QuitAllThreads(false);
    }
    StartExpandJob(entry, new EasySelectFolderOperation(addToSelection, 1));
}

bool CFolderTree::ReloadPrivateFolderRoot(CDataManager* dataManager)
{
    if (!dataManager)
        return false;
    DirEntryRefCountPtr root = dataManager->GetPrivateFolderRoot();
    CFolderTreeNode* node = GetNodeForEntry(root);
    // A null root finds no node, so the test stops before root is used.
    if (!node || !root->CanListContents())
        return false;
    // A listing made while the folder could not be read may have left the node marked as loaded.
    // FillChildren would then just announce the old children, so the flag is cleared first.
    SetLoaded(node, 0);
    return FillChildren(node, 0, NewToken());
}

// Reports the existing nodes again without changing the tree, for an observer that has to build
// its view from scratch. A parent is announced before its children; with A and B under the root
// and A1 under A, the order is A, B, A1. Null means the whole tree.
void CFolderTree::AnnounceSubtree(CFolderTreeNode* node)
{
    std::lock_guard guard(m_lock);
    CFolderTreeNode* start = node ? node : GetRootNode();
    std::vector<CFolderTreeNode*> stack{start};
    while (!stack.empty()) {
        CFolderTreeNode* parent = stack.back();
        stack.pop_back();
        std::vector<CFolderTreeNode*> children;
        for (CFolderTreeNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
            TreeUT update(UpdateCode::TreeNodeAnnounced);
            update.m_parent = parent;
            update.m_node = child;
            Notify(update);
            children.push_back(child);
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// Entry notifications.

void CFolderTree::OnEntriesAdded(DirEntryRefCountPtr parentEntry, const CDirRefTable& entries)
{
    std::vector<CFolderTreeNodeRef> nodes;
    {
        std::vector<CFolderTreeNode*> found;
        // The folder may be shown in several places, and each of its nodes gets the new entries.
        // The raw pointers are turned into references because the loop below reads the disk.
        CollectNodesForEntry(parentEntry, GetRootNode(), found);
        for (CFolderTreeNode* n : found)
            nodes.emplace_back(n);
    }
    for (CFolderTreeNodeRef& n : nodes) {
        bool loaded = false;
        bool follow = false;
        DirEntryRefCountPtr folder;
        {
            std::lock_guard guard(m_lock);
            if (!n.IsLive())
                continue;
            loaded = n->loaded != 0;
            follow = n->followShortcuts != 0;
            folder = n->entry;
        }
        if (!loaded) {
            FillChildren(n.Get(), 0, NewToken());
            // A fill already under way may have merged first, from a listing made before these
            // entries were: they join as they would join a loaded node.
            std::lock_guard guard(m_lock);
            if (!n.IsLive() || !n->loaded)
                continue;
        }
        for (const DirEntryRefCountPtr& added : entries) {
            if (added.IsNull() || !(follow || added->IsFolder(1, follow, true)))
                continue;
            DirEntryRefCountPtr entry = added;
            DirEntryRefCountPtr parent = entry->GetParent(false);
            // An entry made under another parent object of the same folder is made again under
            // this node's, so its path in the tree leads through this node.
            if (orquil::trees::IsSameAssetEntry(parent, folder) && !SameEntry(parent, folder)) {
                if (auto* manager = dynamic_cast<IFolderDataManager*>(folder->GetDataManager())) {
                    DirEntryRefCountPtr remade = manager->GetDirEntryFromPathString(entry->GetPath(false), folder);
                    if (!remade.IsNull())
                        entry = remade;
                }
            }
            if (FindChildNode(n.Get(), entry, false))
                continue;
            // Null can mean that the folder is filtered out or that another thread added it after
            // the search above. In both cases hasChildren stays as it is.
            if (CFolderTreeNode* made = InsertChild(n.Get(), entry, 1, follow, 1)) {
                (void)made;
                std::lock_guard guard(m_lock);
                n->hasChildren = 1;
            }
        }
    }
}

void CFolderTree::OnEntriesDeleted(const CDirRefTable& entries)
{
    std::vector<DirEntryRefCountPtr> folders;
    for (const DirEntryRefCountPtr& entry : entries)
        if (!entry.IsNull()) // a deleted folder may no longer say it is one; only folders have nodes
            folders.push_back(entry);
    std::lock_guard guard(m_lock);
    for (const DirEntryRefCountPtr& entry : folders) {
        std::vector<CFolderTreeNode*> nodes;
        CollectNodesForEntry(entry, GetRootNode(), nodes);
        // Deepest first, so a node inside another one's subtree is not touched after it went.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            CFolderTreeNode* x = *it;
            if (!x->IsInTree() || x == GetRootNode())
                continue;
            CFolderTreeNode* parent = x->Parent();
            // x is the only child, so the parent loses its expander, and clearing loaded makes the
            // next fill list the folder again. This must be read before Remove unlinks x.
            if (parent->FirstChild() == x && !x->NextSibling()) {
                parent->hasChildren = 0;
                parent->loaded = 0;
            } else {
                parent->hasChildren = 1;
            }
            TreeUT update(UpdateCode::TreeNodeRemoving);
            update.m_node = x;
            Notify(update);
            Remove(x);
        }
    }
}

void CFolderTree::RefreshNodeName(CFolderTreeNode* node)
{
    DirEntryRefCountPtr entry = GetNodeEntry(node);
    if (entry.IsNull())
        return;
    // Reads the name and icon without the lock, then stores them if the node is still in the tree.
    // The entry itself stays the same.
    const Candidate fresh = Prepare(entry);
    std::lock_guard guard(m_lock);
    if (!node->IsInTree())
        return;
    node->displayName = fresh.name;
    node->iconIndex = fresh.icon;
}

void CFolderTree::OnEntriesChanged(const CDirRefTable& entries)
{
    std::vector<CFolderTreeNodeRef> nodes;
    for (const DirEntryRefCountPtr& entry : entries)
        if (CFolderTreeNode* node = GetNodeForEntry(entry))
            nodes.emplace_back(node);
    // The refresh goes first and takes the lock for each node by itself. The single notice comes
    // after it, so observers that redraw on it read the new names, and nodes removed in between
    // are left out.
    for (CFolderTreeNodeRef& node : nodes)
        RefreshNodeName(node.Get());
    std::lock_guard guard(m_lock);
    TreeUT update(UpdateCode::TreeNodesChanged);
    for (CFolderTreeNodeRef& node : nodes)
        if (node.IsLive())
            update.m_nodes.push_back(node.Get());
    Notify(update);
}

void CFolderTree::DumpTree(CFolderTreeNode* node, int depth)
{
    std::lock_guard guard(m_lock);
    if (!node) {
        char line[64];
        std::snprintf(line, sizeof line, "-----------Tree Root  %u-----------\r\n",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFFFFu));
        OutputDebugStringA(line);
        // For a null node the header line stands in for the root, which is not printed itself; its
        // children follow one level deeper, with depth + 1 tabs.
        node = GetRootNode();
    } else if (!node->entry.IsNull()) {
        std::u16string text(static_cast<size_t>(depth), u'\t');
        text += node->entry->GetPath(false);
        char tail[96];
        std::snprintf(tail, sizeof tail, " || DirEntry UniqueID: %d Asset UniqueID: %d\r\n",
                      node->entry->GetUniqueID(), static_cast<int>(node->entry->GetAssetUniqueID()));
        for (const char* p = tail; *p; ++p)
            text.push_back(static_cast<char16_t>(*p));
        DebugOut(text);
    }
    for (CFolderTreeNode* child = node->FirstChild(); child; child = child->NextSibling())
        DumpTree(child, depth + 1);
}

// A worker that meets an exception still ends as a worker: its count must fall, or the
// destructor would wait for it for ever.
namespace {
template <class Body> DWORD RunWorker(Body body, const char* name)
{
    try {
        return body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        OutputDebugStringA(error.what());
    }
    return 0;
}
} // namespace

DWORD CFolderTree::RefreshWorker(void* self) { return RunWorker([&] { return RefreshWorkerBody(self); }, "refresh"); }
DWORD CFolderTree::CheckWorker(void* self) { return RunWorker([&] { return CheckWorkerBody(self); }, "check"); }
DWORD CFolderTree::FillWorker(void* self) { return RunWorker([&] { return FillWorkerBody(self); }, "fill"); }
DWORD CFolderTree::ExpandJobThread(void* record)
{
    return RunWorker([&] { return ExpandJobThreadBody(record); }, "expand");
}
