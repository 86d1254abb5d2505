#include "online/client/COnlineServices.h"
#include "online/client/COnlineStorageManager.h"
#include "online/model/COnlineEntry.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/OnlinePathForms.h"
#include "online/transfer/OnlineSafeNames.h"

namespace {

enum FailureKind : int { kDeleteFailed = 3, kRenameFailed = 4, kCreateFolderFailed = 5 };

/// One remote file operation on its way: the part, the node the reply concerns and what an undo needs.
struct FileOperationRecord {
    COnlineFileOperations* part;
    OnlineNodePtr node;
    std::u16string oldName;
    std::vector<OnlineNodePtr> nodes;
};

std::u16string ParentPath(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

COnlineStorageManager* StorageOf(COnlineContext* context)
{
    return context->services ? context->services->GetStorageManager() : nullptr;
}

// A renamed folder's children carry paths below the old name: they are listed again instead.
void GiveNodeName(COnlineDataTree& tree, const OnlineNodePtr& node, const std::u16string& path)
{
    const bool folder = node->IsFolder();
    tree.ReplaceNodeEntry(node, COnlineEntry::Make(path, folder));
    if (folder) {
        tree.RemoveChildren(node);
        node->SubfolderState = 0;
        node->FileState = 0;
    }
}

} // namespace

void COnlineFileOperations::FinishOperation()
{
    m_context->operationsOutstanding.fetch_sub(1);
    m_context->fileOperationsOutstanding.fetch_sub(1);
}

bool COnlineFileOperations::RenameItem(const OnlineNodePtr& node, const std::u16string& newName)
{
    COnlineContext* context = m_context;
    COnlineStorageManager* storage = StorageOf(context);
    if (!storage || !node || !node->Entry || node->IsRoot() || !IsSafeOnlineComponent(newName))
        return false;
    if (context->folderLoader && !context->folderLoader->WaitForRequests())
        return false;
    if (node->BusyKind != 0 || !node->Parent)
        return false;
    const OnlineNodePtr parent = node->Parent;
    // The item itself counts: a rename that only changes the case is refused.
    if (context->tree.FindChildByName(parent, newName))
        return false;
    std::lock_guard guard(context->contextLock);
    const std::u16string oldName = node->GetName();
    const std::u16string oldPath = node->GetPath();
    const std::u16string newPath = ParentPath(oldPath) + u"\\" + newName;
    const bool folder = node->IsFolder();
    GiveNodeName(context->tree, node, newPath);
    node->BeginBusy(3, false, true);
    auto* record = new FileOperationRecord{this, node, oldName, {}};
    const auto user = reinterpret_cast<std::uintptr_t>(record);
    const DWORD timeout = static_cast<DWORD>(context->requestTimeout);
    context->EnterCallback();
    const DWORD id = folder ? storage->RenameOnlineFolder(ServicePath(oldPath), ServicePath(newPath), &OnRenameReply, user, timeout)
                            : storage->RenameOnlineAsset(ServicePath(oldPath), ServicePath(newPath), &OnRenameReply, user, timeout);
    if (id == 0) {
        // Nothing travels: the change is taken back at once.
        delete record;
        context->LeaveCallback();
        GiveNodeName(context->tree, node, oldPath);
        node->EndBusy(false, true, false);
        return false;
    }
    context->operationsOutstanding.fetch_add(1);
    context->fileOperationsOutstanding.fetch_add(1);
    context->notifier.NotifyChildrenRenamed(parent, {node}, 1);
    context->folderPageOutdated = 1;
    return true;
}

void COnlineFileOperations::OnRenameReply(COSAccessResults* results)
{
    std::unique_ptr<FileOperationRecord> record(reinterpret_cast<FileOperationRecord*>(results ? results->userData : 0));
    if (!record)
        return;
    COnlineContext* context = record->part->m_context;
    {
        std::lock_guard guard(context->contextLock);
        const OnlineNodePtr& node = record->node;
        const OnlineNodePtr parent = node->Parent;
        node->EndBusy(false, true, false);
        if (results->status == 1) {
            context->notifier.NotifyNodeChanged(node, false, true, true);
        } else {
            GiveNodeName(context->tree, node, ParentPath(node->GetPath()) + u"\\" + record->oldName);
            if (parent)
                context->notifier.NotifyChildrenRenamed(parent, {node}, 0);
            context->notifier.NotifyNodeChanged(node, false, true, false);
            if (context->offline.load() == 0)
                context->notifier.NotifyRequestFailed(parent ? parent : node, kRenameFailed);
        }
        record->part->FinishOperation();
    }
    context->LeaveCallback();
}

bool COnlineFileOperations::DeleteItems(const std::vector<OnlineNodePtr>& nodes)
{
    COnlineContext* context = m_context;
    COnlineStorageManager* storage = StorageOf(context);
    if (!storage || nodes.empty() || !nodes.front() || !nodes.front()->Parent)
        return false;
    bool ready = !context->folderLoader || context->folderLoader->WaitForRequests();
    for (const OnlineNodePtr& node : nodes)
        ready = ready && node && node->BusyKind == 0 && !node->IsRoot();
    if (!ready)
        return false;
    std::lock_guard guard(context->contextLock);
    const OnlineNodePtr parent = nodes.front()->Parent;
    context->notifier.NotifyChildrenRemoved(parent, nodes, 1);
    std::vector<OnlineNodePtr> folderNodes, fileNodes;
    std::vector<CString> folderPaths, filePaths;
    for (const OnlineNodePtr& node : nodes) {
        if (node->Parent != parent)
            continue;
        (node->IsFolder() ? folderNodes : fileNodes).push_back(node);
        (node->IsFolder() ? folderPaths : filePaths).push_back(ServicePath(node->GetPath()));
        context->tree.RemoveNode(node, false);
    }
    const DWORD timeout = static_cast<DWORD>(context->requestTimeout);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<OnlineNodePtr>& list = pass == 0 ? folderNodes : fileNodes;
        const std::vector<CString>& paths = pass == 0 ? folderPaths : filePaths;
        if (list.empty())
            continue;
        parent->BeginBusy(2, false, true);
        auto* record = new FileOperationRecord{this, parent, {}, list};
        const auto user = reinterpret_cast<std::uintptr_t>(record);
        context->EnterCallback();
        const DWORD id = pass == 0 ? storage->DeleteMultiOnlineFolders(paths, &OnDeleteReply, user, timeout)
                                   : storage->DeleteMultiOnlineAssets(paths, &OnDeleteReply, user, timeout);
        if (id == 0) {
            delete record;
            context->LeaveCallback();
            parent->EndBusy(false, true, false);
            parent->SubfolderState = 0;
            parent->FileState = 0;
            continue;
        }
        context->operationsOutstanding.fetch_add(1);
        context->fileOperationsOutstanding.fetch_add(1);
    }
    context->folderPageOutdated = 1;
    return true;
}

void COnlineFileOperations::OnDeleteReply(COSAccessResults* results)
{
    std::unique_ptr<FileOperationRecord> record(reinterpret_cast<FileOperationRecord*>(results ? results->userData : 0));
    if (!record)
        return;
    COnlineContext* context = record->part->m_context;
    {
        std::lock_guard guard(context->contextLock);
        const OnlineNodePtr& parent = record->node;
        parent->EndBusy(false, true, false);
        // An item the service kept counts as a refusal: the folder is listed again to show it.
        bool ok = results->status == 1;
        if (ok && results->itemResults)
            for (std::int32_t result : *results->itemResults)
                ok = ok && result == 1;
        context->notifier.NotifyNodeChanged(parent, false, true, true);
        if (ok) {
            parent->ThumbnailReady = 0;
            if (context->accountProfile)
                context->accountProfile->RefreshProfile(nullptr);
        } else {
            parent->SubfolderState = 0;
            parent->FileState = 0;
            if (context->offline.load() == 0)
                context->notifier.NotifyRequestFailed(parent, kDeleteFailed);
        }
        record->part->FinishOperation();
    }
    context->LeaveCallback();
}

bool COnlineFileOperations::CreateFolder(const std::u16string& name, const OnlineNodePtr& parent)
{
    COnlineContext* context = m_context;
    COnlineStorageManager* storage = StorageOf(context);
    if (!storage || !parent || !parent->IsFolder() || !IsSafeOnlineComponent(name))
        return false;
    if (context->folderLoader && !context->folderLoader->WaitForRequests())
        return false;
    if (parent->BusyKind == 3 || context->tree.FindChildByName(parent, name))
        return false;
    std::lock_guard guard(context->contextLock);
    const std::u16string path = parent->GetPath() + u"\\" + name;
    OnlineNodePtr node = context->tree.AddChild(parent, COnlineEntry::Make(path, true), -1);
    if (!node)
        return false;
    node->SetFolderId(-1);
    node->SubfolderState = 2;
    node->FileState = 2;
    node->BeginBusy(3, false, true);
    auto* record = new FileOperationRecord{this, node, {}, {}};
    context->EnterCallback();
    const DWORD id = storage->CreateOnlineFolder(ServicePath(path), &OnCreateFolderReply,
                                                 reinterpret_cast<std::uintptr_t>(record),
                                                 static_cast<DWORD>(context->requestTimeout));
    if (id == 0) {
        delete record;
        context->LeaveCallback();
        node->EndBusy(false, true, false);
        context->tree.RemoveNode(node, false);
        return false;
    }
    context->operationsOutstanding.fetch_add(1);
    context->fileOperationsOutstanding.fetch_add(1);
    context->notifier.NotifyChildrenAdded(parent, {node}, 1, 0);
    context->folderPageOutdated = 1;
    return true;
}

void COnlineFileOperations::OnCreateFolderReply(COSAccessResults* results)
{
    std::unique_ptr<FileOperationRecord> record(reinterpret_cast<FileOperationRecord*>(results ? results->userData : 0));
    if (!record)
        return;
    COnlineContext* context = record->part->m_context;
    {
        std::lock_guard guard(context->contextLock);
        const OnlineNodePtr& node = record->node;
        const OnlineNodePtr parent = node->Parent;
        node->EndBusy(false, true, false);
        if (results->status == 1) {
            node->SetFolderId(results->newFolderId);
            context->notifier.NotifyNodeChanged(node, false, true, true);
            if (context->accountProfile)
                context->accountProfile->RefreshProfile(nullptr);
        } else {
            context->tree.RemoveNode(node, false);
            if (parent)
                context->notifier.NotifyChildrenRemoved(parent, {node}, 0);
            context->notifier.NotifyNodeChanged(node, false, true, false);
            if (context->offline.load() == 0 && parent)
                context->notifier.NotifyRequestFailed(parent, kCreateFolderFailed);
        }
        record->part->FinishOperation();
    }
    context->LeaveCallback();
}
