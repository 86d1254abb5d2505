/*
 * Puts the items of the online folder tree on top of the online model: state questions are
 * answered from the data node an item holds, and folder operations go to the model together with
 * that node. Dropped items first pass a resolver, which yields entries for online paths inside the
 * root and for local paths outside it; the entries then go into one table and the model gets a
 * single move, copy or upload. The sync list queries turn a data tree path into the list's form
 * before they ask.
 */
#include "online/filelist/bars/OnlineFolderNodes.h"

#include "filemodel/CDirEntry.h"
#include "online/model/COnlineEntry.h"
#include "online/model/COnlineModel.h"
#include "options/OnlineSyncList.h"
#include "platform/lang/LanguageBundle.h"

namespace {

// Gives 0, the value for a folder that is not busy, when there is no node. The kind is read under
// the lock of the tree the node belongs to; a node outside a tree has no such lock and is read
// directly.
std::int32_t BusyKindOf(const OnlineNodePtr& node)
{
    if (!node)
        return 0;
    if (!node->Tree)
        return node->BusyKind;
    std::lock_guard lock(node->Tree->TreeLock());
    return node->BusyKind;
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// With the root "/a" and the path "/a/b/c", the path is longer than the root and has its separator
// at index 2, so the result is the text from index 3 on, "b/c". The root's own path, paths outside
// it and calls without a model or root fall through to ToSyncOnlinePath.
std::u16string SyncListPathOf(COnlineModel* model, const std::u16string& path)
{
    if (model) {
        if (const OnlineNodePtr root = model->GetDataTree().GetRoot()) {
            const std::u16string rootPath = root->GetPath();
            if (!rootPath.empty() && path.size() > rootPath.size() && path.compare(0, rootPath.size(), rootPath) == 0 &&
                path[rootPath.size()] == u'/')
                return path.substr(rootPath.size() + 1);
        }
    }
    return ToSyncOnlinePath(path);
}

bool IsInOnlineRoot(const std::u16string& path, const std::u16string& root)
{
    // An empty root contains nothing; without this test each path would begin with it and count as
    // online.
    if (root.empty() || !StartsWith(path, root))
        return false;
    if (path.size() == root.size())
        return true;
    // A sibling name that only begins like the root is outside it; so are empty, "." and ".."
    // steps, which could lead out of it.
    if (path[root.size()] != u'/')
        return false;
    // The rest is walked step by step. For the root "/a" and the path "/a/b/" the steps are "b"
    // and then an empty one, so a trailing separator already makes the path count as outside.
    size_t start = root.size() + 1;
    while (true) {
        const size_t end = path.find(u'/', start);
        const std::u16string_view step(path.data() + start, (end == std::u16string::npos ? path.size() : end) - start);
        if (step.empty() || step == u"." || step == u"..")
            return false;
        if (end == std::u16string::npos)
            return true;
        start = end + 1;
    }
}

DirEntryRefCountPtr OnlineDragItemResolver::GetEntry(const OnlineDragItem& item) const
{
    if (item.Path.empty())
        return {};
    // An online entry is made from the path and the dragged folder flag alone; the data tree is
    // not asked whether the item is there.
    if (item.Online)
        return IsInOnlineRoot(item.Path, m_root) ? COnlineEntry::Make(item.Path, item.IsFolder) : DirEntryRefCountPtr();
    // A local path never claims to be online.
    if (!m_local || IsInOnlineRoot(item.Path, m_root))
        return {};
    return m_local(item.Path);
}

// ---- OnlineFolderNode ----

OnlineFolderNode::OnlineFolderNode(COnlineModel* model, OnlineNodePtr dataNode)
    : m_dataNode(std::move(dataNode)), m_model(model)
{
}

DirEntryRefCountPtr OnlineFolderNode::GetEntry() const
{
    return m_dataNode ? m_dataNode->Entry : DirEntryRefCountPtr();
}

std::u16string OnlineFolderNode::GetDisplayName() const
{
    return m_dataNode && !m_dataNode->Entry.IsNull() ? m_dataNode->Entry->GetName() : std::u16string();
}

std::u16string OnlineFolderNode::GetPath() const
{
    DirEntryRefCountPtr entry = GetEntry();
    return entry.IsNull() ? std::u16string() : entry->GetPath();
}

std::u16string OnlineFolderNode::GetShareLink() const
{
    return m_model && m_dataNode ? m_model->GetShareLink(m_dataNode) : std::u16string();
}

int OnlineFolderNode::GetIconIndex() const
{
    // Online folders have no file system icon of their own; the tree picks its folder icons.
    return m_dataNode && !m_dataNode->Entry.IsNull() ? 0 : -1;
}

bool OnlineFolderNode::Rename(const std::u16string& name)
{
    return m_model && m_dataNode && m_model->RenameFolder(m_dataNode, name);
}

bool OnlineFolderNode::FetchSubfolders()
{
    if (m_model && m_dataNode)
        m_model->BrowseFolder(m_dataNode, false, false, false);
    return true;
}

bool OnlineFolderNode::Browse()
{
    if (m_model && m_dataNode)
        m_model->BrowseFolder(m_dataNode, true, false, true);
    return true;
}

bool OnlineFolderNode::IsBusy() const
{
    return BusyKindOf(m_dataNode) != 0;
}

bool OnlineFolderNode::HasMixedPendingOperations() const
{
    // Kind 3 also counts as busy for IsBusy, so it blocks renaming, moving and deleting as well.
    // It is the one kind that stops new subfolders too; with the other busy kinds they can still
    // be created.
    return BusyKindOf(m_dataNode) == 3;
}

int OnlineFolderNode::GetSharing() const
{
    return m_dataNode && m_dataNode->IsPublic ? 2 : 1;
}

void OnlineFolderNode::SetSharing(int state)
{
    // State 0 means there is nothing to share and changes nothing. Of the others, 2 makes the
    // folder public and any other value makes it private.
    if (state == 0 || !m_model || !m_dataNode)
        return;
    m_model->SetFolderPublic(m_dataNode, state == 2);
}

CDirRefTable OnlineFolderNode::ResolveItems(const std::vector<OnlineDragItem>& items,
                                            const OnlineDragItemResolver& resolver)
{
    CDirRefTable table;
    for (const OnlineDragItem& item : items) {
        DirEntryRefCountPtr entry = resolver.GetEntry(item);
        if (entry.IsNull())
            continue;
        // Online entries are never shortcuts (and have no file behind them to ask).
        if (!item.Online && entry->IsShortcut()) {
            // The shortcut itself is never added: when its target is gone the item drops out,
            // because the continue below skips the plain Add.
            DirEntryRefCountPtr target = entry->GetShortcutTarget();
            if (!target.IsNull() && target->Exists())
                table.Add(target);
            continue;
        }
        table.Add(entry);
    }
    return table;
}

bool OnlineFolderNode::MoveItemsHere(const std::vector<OnlineDragItem>& items, const OnlineDragItemResolver& resolver)
{
    CDirRefTable table = ResolveItems(items, resolver);
    if (m_model && table.GetCount() > 0)
        m_model->MoveItems(table, GetEntry(), 0);
    return true;
}

bool OnlineFolderNode::CopyItemsHere(const std::vector<OnlineDragItem>& items, const OnlineDragItemResolver& resolver)
{
    CDirRefTable table = ResolveItems(items, resolver);
    // GetAt(0) below needs at least one entry, so a drop from which nothing could be resolved ends
    // here.
    if (!m_model || table.GetCount() == 0)
        return true;
    // The first item decides: inside the online storage a copy, from the disc an upload.
    if (IsInOnlineRoot(table.GetAt(0)->GetPath(), resolver.GetRoot()))
        m_model->CopyItems(table, GetEntry());
    else
        m_model->UploadLocalItems(table, GetEntry());
    return true;
}

std::intptr_t OnlineFolderNode::GetDataKey() const
{
    // The key belongs to the folder's data and not to the tree item: two items over the same data
    // node give the same key.
    return reinterpret_cast<std::intptr_t>(m_dataNode.Get());
}

bool OnlineFolderNode::Delete()
{
    // CanDelete is virtual, so a busy folder is refused here and a derived node can refuse in its
    // own way.
    if (!CanDelete())
        return false;
    if (m_model && m_dataNode)
        m_model->DeleteFolders({m_dataNode});
    return true;
}

bool OnlineFolderNode::CreateSubfolder(const std::u16string& name)
{
    if (!CanCreateSubfolder() || !m_model || !m_dataNode)
        return false;
    return m_model->CreateFolder(name, m_dataNode);
}

bool OnlineFolderNode::HasSubfolderNamed(const std::u16string& name) const
{
    // A file takes a name as much as a folder: a new or renamed folder may not share it.
    return m_model && m_dataNode && m_model->ChildExists(m_dataNode, name);
}

std::uint32_t OnlineFolderNode::FindInSyncList(const COnlineSyncList& syncList) const
{
    DirEntryRefCountPtr entry = GetEntry();
    if (entry.IsNull() || !entry->IsFolder(0))
        return 0;
    return syncList.FindByOnlinePath(SyncListPathOf(m_model, entry->GetPath()));
}

bool OnlineFolderNode::IsInSyncList(const COnlineSyncList& syncList) const
{
    // Listed itself, or inside a listed folder.
    DirEntryRefCountPtr entry = GetEntry();
    if (entry.IsNull() || !entry->IsFolder(0))
        return false;
    // The status is asked for instead of an identifier because two results count as true: the
    // folder is listed itself, or it lies inside a listed one.
    const std::int32_t status = OnlineSyncStatusOfPath(SyncListPathOf(m_model, entry->GetPath()), true, &syncList);
    return status == SYNCSTATUS_SYNCFOLDER || status == SYNCSTATUS_INSYNCFOLDER;
}

// ---- the others ----

OnlineRootFolderNode::OnlineRootFolderNode(COnlineModel* model, OnlineNodePtr dataNode, std::u16string name)
    : OnlineFolderNode(model, std::move(dataNode)), m_name(std::move(name))
{
}

bool OnlineRootFolderNode::Rename(const std::u16string& name)
{
    // The caption has changed although the result is false; no request goes to the model.
    m_name = name;
    return false;
}

OnlinePlaceholderChildNode::OnlinePlaceholderChildNode()
    : OnlinePlaceholderChildNode(orquil::lang::LoadString(kPlaceholderTextString))
{
}

OnlinePlaceholderChildNode::OnlinePlaceholderChildNode(std::u16string text) : OnlineSpecialFolderNode(std::move(text))
{
    // Marked as loaded from the start, since nothing can be fetched under a placeholder: its
    // FetchSubfolders just returns false.
    ChildrenLoaded = true;
}

std::unique_ptr<IOnlineFolderNode> MakeOnlineRootFolderNode(COnlineModel* model, const std::u16string& name)
{
    // The root's data node comes out of the model's tree, so without a model there is no root item
    // and the caller gets null.
    if (!model)
        return nullptr;
    return std::make_unique<OnlineRootFolderNode>(model, model->GetDataTree().GetRoot(), name);
}

std::unique_ptr<IOnlineFolderNode> MakeOnlineFolderNode(COnlineModel* model, OnlineNodePtr dataNode)
{
    return std::make_unique<OnlineFolderNode>(model, std::move(dataNode));
}

std::unique_ptr<IOnlineFolderNode> MakePlaceholderChildNode()
{
    return std::make_unique<OnlinePlaceholderChildNode>();
}
