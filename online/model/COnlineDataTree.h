#pragma once
// The program's mirror of the part of the online storage it has seen: one node per online folder or
// file, linked to its parent and siblings, with an index from entries to nodes. Worker threads and
// the user-interface thread use it at once: links are guarded by the tree lock, the index by the
// index lock (tree lock first when both are needed). Both are re-entrant, which the recursive
// searches use. A removed node stays valid, with its links cleared, for whoever still holds it.

#include "filemodel/DirEntryRefCountPtr.h"
#include "online/model/OnlineChangeParms.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class COnlineDataTree;

class COnlineDataTreeNode {
public:
    COnlineDataTreeNode(COnlineDataTree* tree, DirEntryRefCountPtr entry, std::int32_t serial);
    virtual ~COnlineDataTreeNode();
    COnlineDataTreeNode(const COnlineDataTreeNode&) = delete;
    COnlineDataTreeNode& operator=(const COnlineDataTreeNode&) = delete;

    bool IsFolder() const;
    std::u16string GetName() const;
    std::u16string GetPath() const;
    bool IsRoot() const { return IsRootFlag != 0; }

    /// Kind 2 marks ancestors of a pending request, 3 the object of one (or overlapping kinds).
    void BeginBusy(std::int32_t kind, bool withChildren, bool withAncestors);
    void EndBusy(bool withChildren, bool withAncestors, bool keepKind);
    /// The item's picture leaves the thumbnail cache and is fetched again when next wanted.
    void InvalidateThumbnail();

    /// 0 not fetched, 1 requested, 2 fetched.
    std::int32_t SubfolderState = 0;
    std::int32_t FileState = 0;
    /// The folder's identifier on the online service; setting it keeps the tree's id index.
    std::int32_t GetFolderId() const { return m_folderId; }
    void SetFolderId(std::int32_t id);
    std::int32_t Uploaded = 0;
    DirEntryRefCountPtr Entry;
    DirEntryRefCountPtr LocalEntry;
    COnlineDataTree* Tree;
    std::int32_t Serial;
    std::int32_t ThumbnailReady = 0;
    std::int32_t BusyKind = 0;
    std::int32_t BusyCount = 0;
    std::int32_t IsRootFlag = 0;
    /// Non-zero when the folder is shared publicly.
    std::int32_t IsPublic = 0;
    OnlineNodePtr Parent;
    OnlineNodePtr FirstChild;
    OnlineNodePtr LastChild;
    OnlineNodePtr PrevSibling;
    OnlineNodePtr NextSibling;

private:
    friend class COnlineDataTree;
    std::int32_t m_folderId = 0;
};

class COnlineDataTree {
    friend class COnlineDataTreeNode;

public:
    explicit COnlineDataTree(DirEntryRefCountPtr rootEntry);
    ~COnlineDataTree();
    COnlineDataTree(const COnlineDataTree&) = delete;
    COnlineDataTree& operator=(const COnlineDataTree&) = delete;

    OnlineNodePtr GetRoot() const;
    /// For callers that walk the links themselves.
    void Lock() { m_treeLock.lock(); }
    void Unlock() { m_treeLock.unlock(); }
    std::recursive_mutex& TreeLock() { return m_treeLock; }

    /// A new node, neither linked nor indexed.
    OnlineNodePtr CreateNode(const DirEntryRefCountPtr& entry);
    OnlineNodePtr AddChild(const OnlineNodePtr& parent, const DirEntryRefCountPtr& entry, int position);
    /// Position -1 appends, 0 puts first, N inserts after the N-th child (or last when fewer).
    void InsertChild(const OnlineNodePtr& parent, const OnlineNodePtr& child, int position);
    void MoveNode(const OnlineNodePtr& node, const OnlineNodePtr& newParent);
    /// With childrenOnly the node keeps its place but leaves the index until ReplaceNodeEntry.
    void RemoveNode(const OnlineNodePtr& node, bool childrenOnly);
    void RemoveChildren(const OnlineNodePtr& node);
    void ReplaceNodeEntry(const OnlineNodePtr& node, const DirEntryRefCountPtr& entry);
    void ResetRoot(const DirEntryRefCountPtr& rootEntry);
    void ClearBelowRoot();

    OnlineNodePtr FindNodeByEntry(const DirEntryRefCountPtr& entry);
    OnlineNodePtr FindNodeById(std::int32_t id, const OnlineNodePtr& start = OnlineNodePtr());
    /// Case-blind, descending only into children whose path is a prefix of the wanted one.
    OnlineNodePtr FindNodeByPath(const std::u16string& path, const OnlineNodePtr& start = OnlineNodePtr());
    OnlineNodePtr FindChildByName(const OnlineNodePtr& node, const std::u16string& name);
    /// The children in order (a copy taken under the tree lock).
    std::vector<OnlineNodePtr> GetChildren(const OnlineNodePtr& node);

    /// The thumbnail cache of the family (not owned); null for none.
    void SetThumbnailCache(class IOnlineThumbnailCache* cache) { m_thumbnailCache = cache; }
    /// The item's picture (dimmed on request), else its local file's; when neither has one the node
    /// waits on the pending stack (a node may wait there more than once).
    bool GetNodeThumbnail(const OnlineNodePtr& node, QSize box, QImage& out, bool dim);

    void PushPendingThumbnail(const OnlineNodePtr& node);
    OnlineNodePtr PopPendingThumbnail();

private:
    void Index(const OnlineNodePtr& node);
    void Unindex(const OnlineNodePtr& node);
    void Detach(const OnlineNodePtr& node);
    void Unlink(const OnlineNodePtr& node);
    OnlineNodePtr FindByIdLocked(std::int32_t id, const OnlineNodePtr& node);
    /// Whether the node hangs below start (or is start) through folders.
    static bool IsBelow(const OnlineNodePtr& node, const OnlineNodePtr& start);
    void IndexId(const OnlineNodePtr& node);
    void UnindexId(const OnlineNodePtr& node);
    OnlineNodePtr FindByPathLocked(const std::u16string& lowerPath, const OnlineNodePtr& node);

    class IOnlineThumbnailCache* m_thumbnailCache = nullptr;
    std::int32_t m_nextSerial = 0;
    std::vector<OnlineNodePtr> m_pendingThumbnails;
    std::map<std::int32_t, OnlineNodePtr> m_entryIndex;
    // Fast paths of the look-ups by path and by folder id; the walks stay the fallback.
    std::unordered_map<std::u16string, std::vector<OnlineNodePtr>> m_pathIndex;
    std::unordered_map<std::int32_t, std::vector<OnlineNodePtr>> m_idIndex;
    std::recursive_mutex m_indexLock;
    std::recursive_mutex m_treeLock;
    OnlineNodePtr m_root;
};

/// Lower case for the case-blind comparisons of online paths and names.
std::u16string OnlineLower(std::u16string_view text);
