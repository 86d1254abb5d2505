#pragma once
// The folder tree model behind every folder tree: one node per folder-like entry below a root,
// listed on background workers, following the frame's entry notifications, and reporting every
// change as TreeUT notifications to the one control that shows it.
//
// Nodes are counted: the tree holds one reference for each node linked in it, and whoever keeps
// a node past a notification (a posted message, a queued request) holds one of its own
// (CFolderTreeNodeRef). A node that leaves the tree is marked and unlinked; it is freed by the
// last holder, so a message still queued for it finds it marked and skips it.
//
// Locking: the model lock (re-entrant) guards the links and the node fields. Workers list folders
// and ask the disk without it and merge what they found under it, so no thread waits on the lock
// while another reads a disk or the network. Notifications are sent while the lock may be held:
// an observer copies and posts, never sends to another thread.

#include "browser/UpdateTypes.h"
#include "core/InterlockedType.h"
#include "core/Observable.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "metadata/CTree.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CDataManager;
class IFolderOperation;
class CFolderTreeNode;

/// A counted hold on a node.
class CFolderTreeNodeRef {
public:
    CFolderTreeNodeRef() = default;
    explicit CFolderTreeNodeRef(CFolderTreeNode* node);
    CFolderTreeNodeRef(const CFolderTreeNodeRef& other);
    CFolderTreeNodeRef(CFolderTreeNodeRef&& other) noexcept;
    CFolderTreeNodeRef& operator=(const CFolderTreeNodeRef& other);
    CFolderTreeNodeRef& operator=(CFolderTreeNodeRef&& other) noexcept;
    ~CFolderTreeNodeRef();

    CFolderTreeNode* Get() const { return m_node; }
    CFolderTreeNode* operator->() const { return m_node; }
    explicit operator bool() const { return m_node != nullptr; }
    /// Still linked in its model's tree.
    bool IsLive() const;

private:
    CFolderTreeNode* m_node = nullptr;
};

/// The entry tree: nodes holding entries, the observer and observable plumbing.
class CDirEntryTree : public CTree, public Observer, public Observable {
public:
    class CDirEntryTreeNode : public CTree::Node {
    public:
        DirEntryRefCountPtr entry;
    };

    explicit CDirEntryTree(std::unique_ptr<CTree::Node> root) : CTree(std::move(root)) {}
    ~CDirEntryTree() override;

    virtual DirEntryRefCountPtr GetNodeEntry(CTree::Node* node) const;
    virtual bool CanDeleteItem(CTree::Node* node);
    virtual bool CanRenameItem(CTree::Node* node);
    virtual bool CanCopyItem(CTree::Node* node);
    virtual bool CanCutItem(CTree::Node* node);
    virtual bool CanPasteItem(CTree::Node* node);
    virtual CFolderTreeNode* InsertChild(CFolderTreeNode* parent, DirEntryRefCountPtr entry, int notify,
                                         int parentFollowsShortcuts, int requireLoaded) = 0;
    virtual void QueueFill(CFolderTreeNode* node, int expand) = 0;
    virtual std::uint32_t QueueChildCheck(CFolderTreeNode* node) = 0;
    virtual void SelectFolders(const CDirRefTable& folders, int addToSelection, int clearFirst, int moveFocus) = 0;
    virtual void ExpandToEntry(DirEntryRefCountPtr entry, int addToSelection) = 0;
    virtual void OnEntriesAdded(DirEntryRefCountPtr parentEntry, const CDirRefTable& entries) = 0;
    virtual void OnEntriesDeleted(const CDirRefTable& entries) = 0;
    virtual void OnEntriesChanged(const CDirRefTable& entries) = 0;
    /// Code 4 for the node, then the node leaves the tree with its subtree.
    virtual void DeleteNode(CFolderTreeNode* node);
    virtual void CreateFolder();
    virtual void DumpTree(CFolderTreeNode* node, int depth) { (void)node, (void)depth; }

    bool Update(Observable* observable, void* hint) override;
};

/// A folder of the tree.
class CFolderTreeNode : public CDirEntryTree::CDirEntryTreeNode {
public:
    CFolderTreeNode() = default;
    ~CFolderTreeNode() override = default;

    void Dispose() override;
    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    bool IsInTree() const { return m_inTree.load(std::memory_order_acquire); }
    void MarkRemoved() { m_inTree.store(false, std::memory_order_release); }

    CFolderTreeNode* Parent() const { return static_cast<CFolderTreeNode*>(GetParent()); }
    CFolderTreeNode* FirstChild() const { return static_cast<CFolderTreeNode*>(GetFirstChild()); }
    CFolderTreeNode* NextSibling() const { return static_cast<CFolderTreeNode*>(GetNextSibling()); }

    std::int32_t loaded = 0;
    std::int32_t followShortcuts = 0;
    std::int32_t hasChildren = 1;
    /// Prepared by the worker that listed the node, so the control reads no disk to draw it.
    std::u16string displayName;
    int iconIndex = -1;

private:
    std::atomic<std::int32_t> m_refs{1};
    std::atomic<bool> m_inTree{true};
};

/// The fill requests waiting for the fill worker, oldest first.
class FillRequestQueue {
public:
    struct Request {
        CFolderTreeNodeRef node;
        int expand = 0;
    };
    void Open();
    void Push(Request request);
    /// Waits while open and empty; false once closed.
    bool Pop(Request& out);
    void Clear();
    void Close();
    int GetCount();

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Request> m_items;
    bool m_open = false;
};

class CFolderTree : public CDirEntryTree {
public:
    using CFolderTreeNode = ::CFolderTreeNode;

    CFolderTree(DirEntryRefCountPtr rootEntry, std::int32_t showArchives, std::int32_t acceptAnyEntry,
                std::int32_t showHidden, std::int32_t useStoredChildState);
    ~CFolderTree() override;

    CFolderTreeNode* GetRootNode() const { return static_cast<CFolderTreeNode*>(GetRoot()); }
    std::recursive_mutex& GetLock() { return m_lock; }

    // Queries.
    CFolderTreeNode* GetNodeForEntry(const DirEntryRefCountPtr& entry);
    CFolderTreeNode* FindNode(const DirEntryRefCountPtr& entry, CFolderTreeNode* start);
    CFolderTreeNode* FindChildNode(CFolderTreeNode* parent, const DirEntryRefCountPtr& entry, bool deep);
    void CollectNodesForEntry(const DirEntryRefCountPtr& entry, CFolderTreeNode* start,
                              std::vector<CFolderTreeNode*>& out);
    DirEntryRefCountPtr GetNodeEntry(CTree::Node* node) const override;
    bool IsLoaded(CFolderTreeNode* node);
    void SetLoaded(CFolderTreeNode* node, std::int32_t value);
    bool FollowsShortcuts(CFolderTreeNode* node);
    bool HasChildren(CFolderTreeNode* node);
    int GetNodeIconIndex(CFolderTreeNode* node);
    std::u16string GetNodeDisplayName(CFolderTreeNode* node);
    const std::u16string& GetFavouritesName() const { return m_favouritesName; }

    // Requests.
    void Refresh(std::int32_t showArchives, std::int32_t showHidden);
    void QueueFill(CFolderTreeNode* node, int expand) override;
    std::uint32_t QueueChildCheck(CFolderTreeNode* node) override;
    void SelectFolder(const DirEntryRefCountPtr& entry);
    void SetFoldersSelected(const CDirRefTable& entries);
    void ExpandFolders(const CDirRefTable& entries);
    void SelectFolders(const CDirRefTable& folders, int addToSelection, int clearFirst, int moveFocus) override;
    void ExpandToEntry(DirEntryRefCountPtr entry, int addToSelection) override;
    bool ReloadPrivateFolderRoot(CDataManager* dataManager);
    void AnnounceSubtree(CFolderTreeNode* node);
    CFolderTreeNode* InsertChild(CFolderTreeNode* parent, DirEntryRefCountPtr entry, int notify,
                                 int parentFollowsShortcuts, int requireLoaded) override;
    void DeleteNode(CFolderTreeNode* node) override;
    void OnEntriesAdded(DirEntryRefCountPtr parentEntry, const CDirRefTable& entries) override;
    void OnEntriesDeleted(const CDirRefTable& entries) override;
    void OnEntriesChanged(const CDirRefTable& entries) override;
    void DumpTree(CFolderTreeNode* node, int depth) override;
    /// Reads the node's label and icon from its entry again (after a rename or a change).
    void RefreshNodeName(CFolderTreeNode* node);
    /// Starts one expand job; the operation is the job's until it reaches an observer.
    void StartExpandJob(const DirEntryRefCountPtr& entry, IFolderOperation* operation);

    /// Lists the node's children (code 8s and code 3 when it was listed before). The caller
    /// must not hold the model lock: the listing runs without it.
    bool FillChildren(CFolderTreeNode* node, int expand, const CThreadStore::QuitThreadPtr& quit);

    // For tests and diagnostics.
    std::int32_t GetShowHidden() const { return m_showHidden.load(); }
    std::int32_t GetShowArchives() const { return m_showArchives.load(); }
    std::uint32_t GetRunningWorkers() { return m_runningWorkers.Get(); }
    std::uint32_t GetPendingChecks() { return m_checkCount.Get(); }
    std::uint32_t GetPendingRefreshes() { return m_refreshCount.Get(); }
    /// Runs before each listing of a worker or an entry notification (tests slow it or change the disk).
    static void SetListingHook(std::function<void(const DirEntryRefCountPtr&)> hook);

private:
    struct ExpandJob;
    static DWORD RefreshWorker(void* self);
    static DWORD CheckWorker(void* self);
    static DWORD FillWorker(void* self);
    static DWORD ExpandJobThread(void* record);
    static DWORD RefreshWorkerBody(void* self);
    static DWORD CheckWorkerBody(void* self);
    static DWORD FillWorkerBody(void* self);
    static DWORD ExpandJobThreadBody(void* record);

    void Notify(TreeUT& update);
    CFolderTreeNode* NewNode(const DirEntryRefCountPtr& entry);
    bool Accepts(const DirEntryRefCountPtr& entry, bool parentFollowsShortcuts);
    /// Links the node as the parent's last child and notifies code 1 when asked (lock held).
    CFolderTreeNode* LinkChild(CFolderTreeNode* parent, const DirEntryRefCountPtr& entry, bool notify);
    bool ComputeHasChildFolders(CFolderTreeNode* node, std::unique_lock<std::recursive_mutex>& lock);
    /// The disk's answer for a folder not listed yet, asked without the lock.
    bool AskHasChildFolders(DirEntryRefCountPtr entry, bool follow);
    void RefreshSubtree(CFolderTreeNode* node, const CThreadStore::QuitThreadPtr& quit);
    void AnnounceLoaded(CFolderTreeNode* node, int expand);
    bool ExpandToEntryJob(ExpandJob& job);
    void StartWorker(DWORD (*function)(void*), void* data, DWORD& id, int priority);

    std::recursive_mutex m_lock;
    std::mutex m_checkLock;
    std::deque<CFolderTreeNodeRef> m_checkQueue;
    CWhenZero<std::uint32_t> m_checkCount;
    DWORD m_checkThread = 0;
    CThreadStore::QuitThreadPtr m_checkQuit;
    CThreadStore m_expandJobs;
    FillRequestQueue m_fillQueue;
    DWORD m_fillThread = 0;
    CThreadStore::QuitThreadPtr m_fillQuit;
    CThreadStore::QuitThreadPtr m_fillJobQuit;
    CWhenZero<std::uint32_t> m_refreshCount;
    /// Refresh requests the pending pass answers (a pass started picks up the newest values).
    std::uint32_t m_refreshRequests = 0;
    DWORD m_refreshThread = 0;
    CThreadStore::QuitThreadPtr m_refreshQuit;
    CWhenZero<std::uint32_t> m_runningWorkers;
    std::int32_t m_useStoredChildState;
    std::atomic<std::int32_t> m_showArchives;
    std::atomic<std::int32_t> m_showHidden;
    std::u16string m_favouritesName;
    std::int32_t m_acceptAnyEntry;
    std::mutex m_startLock;
};
