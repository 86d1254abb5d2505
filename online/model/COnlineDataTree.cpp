#include "online/model/COnlineDataTree.h"

#include "filemodel/CDirEntry.h"
#include "online/model/OnlineThumbnail.h"
#include "platform/base/Text.h"

std::u16string OnlineLower(std::u16string_view text)
{
    return orquil::text::ToLower(text);
}

COnlineDataTreeNode::COnlineDataTreeNode(COnlineDataTree* tree, DirEntryRefCountPtr entry, std::int32_t serial)
    : Entry(std::move(entry)), Tree(tree), Serial(serial)
{
}

COnlineDataTreeNode::~COnlineDataTreeNode()
{
    // Links first, so that a chain of nodes is not released recursively through them.
    OnlineNodePtr links[] = {std::move(Parent), std::move(FirstChild), std::move(LastChild), std::move(PrevSibling),
                             std::move(NextSibling)};
    for (OnlineNodePtr& link : links)
        link.Release();
}

bool COnlineDataTreeNode::IsFolder() const
{
    return Entry && Entry->IsFolder(0);
}

std::u16string COnlineDataTreeNode::GetName() const
{
    return Entry ? Entry->GetName() : std::u16string();
}

std::u16string COnlineDataTreeNode::GetPath() const
{
    return Entry ? Entry->GetPath() : std::u16string();
}

void COnlineDataTreeNode::SetFolderId(std::int32_t id)
{
    std::lock_guard lock(Tree->TreeLock());
    OnlineNodePtr self = Tree->FindNodeByEntry(Entry);
    const bool indexed = self && self.Get() == this;
    std::lock_guard indexLock(Tree->m_indexLock);
    if (indexed)
        Tree->UnindexId(self);
    m_folderId = id;
    if (indexed)
        Tree->IndexId(self);
}

void COnlineDataTreeNode::BeginBusy(std::int32_t kind, bool withChildren, bool withAncestors)
{
    std::lock_guard lock(Tree->TreeLock());
    if (BusyCount <= 0 || kind == BusyKind)
        BusyKind = kind;
    else
        BusyKind = 3;
    ++BusyCount;
    if (withChildren) {
        for (OnlineNodePtr child = FirstChild; child; child = child->NextSibling)
            child->BeginBusy(kind, true, false);
    }
    if (withAncestors) {
        for (OnlineNodePtr up = Parent; up; up = up->Parent)
            up->BeginBusy(2, false, false);
    }
}

void COnlineDataTreeNode::EndBusy(bool withChildren, bool withAncestors, bool keepKind)
{
    std::lock_guard lock(Tree->TreeLock());
    if (BusyCount > 0) {
        --BusyCount;
        if (BusyCount == 0)
            BusyKind = 0;
        else if (keepKind)
            BusyKind = 2;
    }
    if (withChildren) {
        for (OnlineNodePtr child = FirstChild; child; child = child->NextSibling)
            child->EndBusy(true, false, keepKind);
    }
    if (withAncestors) {
        for (OnlineNodePtr up = Parent; up; up = up->Parent)
            up->EndBusy(false, false, keepKind);
    }
}

void COnlineDataTreeNode::InvalidateThumbnail()
{
    DirEntryRefCountPtr entry;
    {
        std::lock_guard lock(Tree->TreeLock());
        entry = Entry;
    }
    if (entry && Tree->m_thumbnailCache)
        Tree->m_thumbnailCache->RemoveEntry(entry);
    ThumbnailReady = 0;
}

COnlineDataTree::COnlineDataTree(DirEntryRefCountPtr rootEntry)
{
    m_root = CreateNode(rootEntry);
    m_root->IsRootFlag = 1;
    Index(m_root);
}

COnlineDataTree::~COnlineDataTree()
{
    std::lock_guard lock(m_treeLock);
    RemoveChildren(m_root);
    Detach(m_root);
}

OnlineNodePtr COnlineDataTree::GetRoot() const
{
    std::lock_guard lock(const_cast<std::recursive_mutex&>(m_treeLock));
    return m_root;
}

OnlineNodePtr COnlineDataTree::CreateNode(const DirEntryRefCountPtr& entry)
{
    std::lock_guard lock(m_treeLock);
    return OnlineNodePtr(new COnlineDataTreeNode(this, entry, m_nextSerial++));
}

OnlineNodePtr COnlineDataTree::AddChild(const OnlineNodePtr& parent, const DirEntryRefCountPtr& entry, int position)
{
    std::lock_guard lock(m_treeLock);
    OnlineNodePtr child = CreateNode(entry);
    InsertChild(parent, child, position);
    return child;
}

namespace {

void RemoveFrom(std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& node)
{
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (*it == node) {
            nodes.erase(it);
            return;
        }
    }
}

} // namespace

void COnlineDataTree::IndexId(const OnlineNodePtr& node)
{
    if (node->m_folderId != 0)
        m_idIndex[node->m_folderId].push_back(node);
}

void COnlineDataTree::UnindexId(const OnlineNodePtr& node)
{
    const auto it = m_idIndex.find(node->m_folderId);
    if (it == m_idIndex.end())
        return;
    RemoveFrom(it->second, node);
    if (it->second.empty())
        m_idIndex.erase(it);
}

void COnlineDataTree::Index(const OnlineNodePtr& node)
{
    if (!node || !node->Entry)
        return;
    std::lock_guard lock(m_indexLock);
    OnlineNodePtr& slot = m_entryIndex[node->Entry->GetUniqueID()];
    if (slot == node)
        return;
    if (slot) {
        // Another node of the same entry leaves the fast paths with it.
        if (const auto path = m_pathIndex.find(OnlineLower(slot->GetPath())); path != m_pathIndex.end())
            RemoveFrom(path->second, slot);
        UnindexId(slot);
    }
    slot = node;
    m_pathIndex[OnlineLower(node->GetPath())].push_back(node);
    IndexId(node);
}

void COnlineDataTree::Unindex(const OnlineNodePtr& node)
{
    if (!node || !node->Entry)
        return;
    std::lock_guard lock(m_indexLock);
    const auto it = m_entryIndex.find(node->Entry->GetUniqueID());
    if (it == m_entryIndex.end() || !(it->second == node))
        return;
    m_entryIndex.erase(it);
    if (const auto path = m_pathIndex.find(OnlineLower(node->GetPath())); path != m_pathIndex.end()) {
        RemoveFrom(path->second, node);
        if (path->second.empty())
            m_pathIndex.erase(path);
    }
    UnindexId(node);
}

bool COnlineDataTree::IsBelow(const OnlineNodePtr& node, const OnlineNodePtr& start)
{
    if (node == start)
        return true;
    if (!node->IsFolder())
        return false;
    for (OnlineNodePtr up = node->Parent; up; up = up->Parent) {
        if (up == start)
            return true;
    }
    return false;
}

void COnlineDataTree::InsertChild(const OnlineNodePtr& parent, const OnlineNodePtr& child, int position)
{
    if (!parent || !child)
        return;
    std::lock_guard lock(m_treeLock);
    Index(child);
    child->Parent = parent;
    OnlineNodePtr after; // the child goes after this one; none: first
    if (position < 0 || !parent->FirstChild) {
        after = parent->LastChild;
    } else if (position > 0) {
        after = parent->FirstChild;
        for (int n = 1; n < position && after->NextSibling; ++n)
            after = after->NextSibling;
    }
    if (after) {
        child->PrevSibling = after;
        child->NextSibling = after->NextSibling;
        if (after->NextSibling)
            after->NextSibling->PrevSibling = child;
        else
            parent->LastChild = child;
        after->NextSibling = child;
    } else {
        child->PrevSibling = OnlineNodePtr();
        child->NextSibling = parent->FirstChild;
        if (parent->FirstChild)
            parent->FirstChild->PrevSibling = child;
        else
            parent->LastChild = child;
        parent->FirstChild = child;
    }
}

void COnlineDataTree::Unlink(const OnlineNodePtr& node)
{
    OnlineNodePtr parent = node->Parent;
    if (node->PrevSibling)
        node->PrevSibling->NextSibling = node->NextSibling;
    else if (parent)
        parent->FirstChild = node->NextSibling;
    if (node->NextSibling)
        node->NextSibling->PrevSibling = node->PrevSibling;
    else if (parent)
        parent->LastChild = node->PrevSibling;
    node->PrevSibling.Release();
    node->NextSibling.Release();
    node->Parent.Release();
}

void COnlineDataTree::MoveNode(const OnlineNodePtr& node, const OnlineNodePtr& newParent)
{
    if (!node || !newParent || node->IsRoot())
        return;
    std::lock_guard lock(m_treeLock);
    Unlink(node);
    Unindex(node);
    InsertChild(newParent, node, -1);
}

void COnlineDataTree::Detach(const OnlineNodePtr& node)
{
    Unindex(node);
    node->Parent.Release();
    node->FirstChild.Release();
    node->LastChild.Release();
    node->PrevSibling.Release();
    node->NextSibling.Release();
}

void COnlineDataTree::RemoveChildren(const OnlineNodePtr& node)
{
    if (!node)
        return;
    std::lock_guard lock(m_treeLock);
    OnlineNodePtr child = node->FirstChild;
    while (child) {
        OnlineNodePtr next = child->NextSibling;
        RemoveChildren(child);
        Detach(child);
        child = next;
    }
    node->FirstChild.Release();
    node->LastChild.Release();
}

void COnlineDataTree::RemoveNode(const OnlineNodePtr& node, bool childrenOnly)
{
    if (!node)
        return;
    std::lock_guard lock(m_treeLock);
    Unindex(node);
    RemoveChildren(node);
    if (childrenOnly || node->IsRoot())
        return;
    Unlink(node);
    Detach(node);
}

void COnlineDataTree::ReplaceNodeEntry(const OnlineNodePtr& node, const DirEntryRefCountPtr& entry)
{
    if (!node)
        return;
    std::lock_guard treeLock(m_treeLock);
    std::lock_guard lock(m_indexLock);
    Unindex(node);
    node->Entry = entry;
    Index(node);
}

void COnlineDataTree::ResetRoot(const DirEntryRefCountPtr& rootEntry)
{
    std::lock_guard lock(m_treeLock);
    RemoveChildren(m_root);
    Detach(m_root);
    m_root = CreateNode(rootEntry);
    m_root->IsRootFlag = 1;
    Index(m_root);
}

void COnlineDataTree::ClearBelowRoot()
{
    std::lock_guard lock(m_treeLock);
    RemoveChildren(m_root);
}

OnlineNodePtr COnlineDataTree::FindNodeByEntry(const DirEntryRefCountPtr& entry)
{
    if (!entry)
        return {};
    std::lock_guard lock(m_indexLock);
    const auto it = m_entryIndex.find(entry->GetUniqueID());
    return it == m_entryIndex.end() ? OnlineNodePtr() : it->second;
}

OnlineNodePtr COnlineDataTree::FindByIdLocked(std::int32_t id, const OnlineNodePtr& node)
{
    if (node->m_folderId == id)
        return node;
    for (OnlineNodePtr child = node->FirstChild; child; child = child->NextSibling) {
        if (!child->IsFolder())
            continue;
        if (OnlineNodePtr found = FindByIdLocked(id, child))
            return found;
    }
    return {};
}

OnlineNodePtr COnlineDataTree::FindNodeById(std::int32_t id, const OnlineNodePtr& start)
{
    std::lock_guard lock(m_treeLock);
    const OnlineNodePtr from = start ? start : m_root;
    if (!from)
        return {};
    if (id != 0) {
        std::lock_guard indexLock(m_indexLock);
        if (const auto it = m_idIndex.find(id); it != m_idIndex.end()) {
            for (const OnlineNodePtr& candidate : it->second) {
                if (IsBelow(candidate, from))
                    return candidate;
            }
        }
    }
    return FindByIdLocked(id, from);
}

OnlineNodePtr COnlineDataTree::FindByPathLocked(const std::u16string& lowerPath, const OnlineNodePtr& node)
{
    if (OnlineLower(node->GetPath()) == lowerPath)
        return node;
    for (OnlineNodePtr child = node->FirstChild; child; child = child->NextSibling) {
        const std::u16string childPath = OnlineLower(child->GetPath());
        if (childPath.empty() || lowerPath.compare(0, childPath.size(), childPath) != 0)
            continue;
        if (OnlineNodePtr found = FindByPathLocked(lowerPath, child))
            return found;
    }
    return {};
}

OnlineNodePtr COnlineDataTree::FindNodeByPath(const std::u16string& path, const OnlineNodePtr& start)
{
    std::lock_guard lock(m_treeLock);
    const OnlineNodePtr from = start ? start : m_root;
    if (!from)
        return {};
    const std::u16string lower = OnlineLower(path);
    {
        std::lock_guard indexLock(m_indexLock);
        if (const auto it = m_pathIndex.find(lower); it != m_pathIndex.end()) {
            for (const OnlineNodePtr& candidate : it->second) {
                if (candidate == from)
                    return candidate;
                for (OnlineNodePtr up = candidate->Parent; up; up = up->Parent) {
                    if (up == from)
                        return candidate;
                }
            }
        }
    }
    return FindByPathLocked(lower, from);
}

OnlineNodePtr COnlineDataTree::FindChildByName(const OnlineNodePtr& node, const std::u16string& name)
{
    if (!node)
        return {};
    std::lock_guard lock(m_treeLock);
    const std::u16string wanted = OnlineLower(name);
    for (OnlineNodePtr child = node->FirstChild; child; child = child->NextSibling) {
        if (OnlineLower(child->GetName()) == wanted)
            return child;
    }
    return {};
}

std::vector<OnlineNodePtr> COnlineDataTree::GetChildren(const OnlineNodePtr& node)
{
    std::vector<OnlineNodePtr> children;
    if (!node)
        return children;
    std::lock_guard lock(m_treeLock);
    for (OnlineNodePtr child = node->FirstChild; child; child = child->NextSibling)
        children.push_back(child);
    return children;
}

bool COnlineDataTree::GetNodeThumbnail(const OnlineNodePtr& node, QSize box, QImage& out, bool dim)
{
    if (!node)
        return false;
    // An upload's package step lets go of the local entry on a transfer thread.
    DirEntryRefCountPtr entry, local;
    {
        std::lock_guard lock(m_treeLock);
        entry = node->Entry;
        local = node->LocalEntry;
    }
    if (!entry)
        return false;
    out = GetOnlineEntryThumbnail(m_thumbnailCache, entry, box, dim);
    if (out.isNull() && local)
        out = GetOnlineEntryThumbnail(m_thumbnailCache, local, box, dim);
    if (!out.isNull())
        return true;
    PushPendingThumbnail(node);
    return false;
}

void COnlineDataTree::PushPendingThumbnail(const OnlineNodePtr& node)
{
    std::lock_guard lock(m_treeLock);
    m_pendingThumbnails.push_back(node);
}

OnlineNodePtr COnlineDataTree::PopPendingThumbnail()
{
    std::lock_guard lock(m_treeLock);
    if (m_pendingThumbnails.empty())
        return {};
    OnlineNodePtr node = std::move(m_pendingThumbnails.back());
    m_pendingThumbnails.pop_back();
    return node;
}
