#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineStorageManager.h"
#include "online/model/COnlineEntry.h"
#include "online/model/OnlineNames.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/OnlinePathForms.h"
#include "online/transfer/OnlineSafeNames.h"
#include "filemodel/CDirRefTable.h"
#include "platform/window/PromptService.h"

namespace {

enum FailureKind : int { kDeleteFailed = 3, kRenameFailed = 4, kCreateFolderFailed = 5, kSharingFailed = 7 };

/// One remote file operation on its way: the part, the node the reply concerns and what an undo needs.
struct FileOperationRecord {
    COnlineFileOperations* part;
    OnlineNodePtr node;
    std::u16string oldName;
    std::vector<OnlineNodePtr> nodes;
    std::int32_t oldPublic = 0;
};

std::u16string ParentPath(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

COnlineStorageManager* StorageOf(COnlineContext* context)
{
    return context->services ? context->services->GetStorageManager() : nullptr;
}

// The entry of an item at another path: what is known of its file (size, picture) goes with it,
// so that the views show it whole before the service lists the folder again.
DirEntryRefCountPtr EntryLike(COnlineDataTree& tree, const OnlineNodePtr& node, const std::u16string& path, bool folder)
{
    DirEntryRefCountPtr entry = COnlineEntry::Make(path, folder);
    DirEntryRefCountPtr from;
    {
        std::lock_guard treeGuard(tree.TreeLock());
        from = node->Entry;
    }
    auto* known = dynamic_cast<COnlineEntry*>(from.GetEntryOrNull());
    auto* made = dynamic_cast<COnlineEntry*>(entry.GetEntryOrNull());
    if (known && made)
        if (const std::optional<OnlineEntryFigures> figures = known->GetKnownFigures())
            made->SetKnownFigures(*figures);
    return entry;
}

// The pictures are kept by item path: an item's goes with it to its new path, a copy gets its own.
void CarryPicture(COnlineContext* context, const std::u16string& from, const std::u16string& to, bool copy)
{
    if (context->folderLoader)
        context->folderLoader->GetThumbnailStore().Carry(from, to, copy);
}

// A renamed folder's children carry paths below the old name: they are listed again instead.
void GiveNodeName(COnlineContext* context, const OnlineNodePtr& node, const std::u16string& path)
{
    COnlineDataTree& tree = context->tree;
    const bool folder = node->IsFolder();
    CarryPicture(context, node->GetPath(), path, false);
    tree.ReplaceNodeEntry(node, EntryLike(tree, node, path, folder));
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

bool COnlineFileOperations::SetFolderPublic(const OnlineNodePtr& node, bool makePublic)
{
    COnlineContext* context = m_context;
    if (!node || !node->Entry || !node->IsFolder())
        return false;
    {
        std::lock_guard guard(context->contextLock);
        if ((node->IsPublic != 0) == makePublic)
            return true;
    }
    COnlineStorageManager* storage = StorageOf(context);
    if (!storage)
        return false;
    if (context->folderLoader && !context->folderLoader->LoadFolderAndWait({}, true))
        return false;
    // Posted under the lock, like the other operations: the reply cannot act before the counters
    // and the notice are out.
    std::lock_guard guard(context->contextLock);
    if (node->BusyKind == 3)
        return false;
    const std::u16string path = node->GetPath();
    const std::int32_t oldPublic = node->IsPublic;
    node->BeginBusy(2, false, true);
    node->IsPublic = makePublic ? 1 : 0;
    auto* record = new FileOperationRecord{this, node, {}, {}, oldPublic};
    context->EnterCallback();
    const DWORD id = storage->SetFolderPublic(ServicePath(path), makePublic ? 1 : 0, &OnSetFolderPublicReply,
                                              reinterpret_cast<std::uintptr_t>(record),
                                              static_cast<DWORD>(context->requestTimeout));
    if (id == 0) {
        delete record;
        context->LeaveCallback();
        node->IsPublic = oldPublic;
        node->EndBusy(false, true, false);
        return false;
    }
    context->operationsOutstanding.fetch_add(1);
    context->fileOperationsOutstanding.fetch_add(1);
    context->notifier.NotifyNodeChanged(node, false, false, true);
    context->folderPageOutdated = 1;
    return true;
}

void COnlineFileOperations::OnSetFolderPublicReply(COSAccessResults* results)
{
    std::unique_ptr<FileOperationRecord> record(reinterpret_cast<FileOperationRecord*>(results ? results->userData : 0));
    if (!record)
        return;
    COnlineContext* context = record->part->m_context;
    {
        std::lock_guard guard(context->contextLock);
        const OnlineNodePtr& node = record->node;
        node->EndBusy(false, true, false);
        if (results->status != 1) {
            node->IsPublic = record->oldPublic;
            if (context->offline.load() == 0)
                context->notifier.NotifyRequestFailed(node, kSharingFailed);
        }
        context->notifier.NotifyNodeChanged(node, false, false, true);
        record->part->FinishOperation();
    }
    context->LeaveCallback();
}

bool COnlineFileOperations::RenameItem(const OnlineNodePtr& node, const std::u16string& newName)
{
    COnlineContext* context = m_context;
    COnlineStorageManager* storage = StorageOf(context);
    if (!storage || !node || !node->Entry || node->IsRoot() || !IsSafeOnlineComponent(newName))
        return false;
    if (context->folderLoader && !context->folderLoader->LoadFolderAndWait({}, true))
        return false;
    std::lock_guard guard(context->contextLock);
    if (node->BusyKind != 0 || !node->Parent)
        return false;
    const OnlineNodePtr parent = node->Parent;
    // The item itself counts: a rename that only changes the case is refused.
    if (context->tree.FindChildByName(parent, newName))
        return false;
    const std::u16string oldName = node->GetName();
    const std::u16string oldPath = node->GetPath();
    const std::u16string newPath = ParentPath(oldPath) + u"/" + newName;
    const bool folder = node->IsFolder();
    GiveNodeName(context, node, newPath);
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
        GiveNodeName(context, node, oldPath);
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
            GiveNodeName(context, node, ParentPath(node->GetPath()) + u"/" + record->oldName);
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
    bool ready = !context->folderLoader || context->folderLoader->LoadFolderAndWait({}, true);
    {
        std::lock_guard guard(context->contextLock);
        for (const OnlineNodePtr& node : nodes)
            ready = ready && node && node->BusyKind == 0 && !node->IsRoot();
    }
    if (!ready) {
        // Said outside the lock: the box runs its own event loop.
        ReportTargetFolderNotReady();
        return false;
    }
    std::vector<DirEntryRefCountPtr> deletedEntries;
    {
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
            if (node->Entry)
                deletedEntries.push_back(node->Entry);
            // A later item of the same name must not show the deleted one's picture.
            node->InvalidateThumbnail();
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
    }
    // Outside the context lock: the data manager takes its own locks and the catalogue's.
    if (context->entryReports)
        for (const DirEntryRefCountPtr& entry : deletedEntries)
            context->entryReports->OnEntryDeleted(entry);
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
    if (context->folderLoader && !context->folderLoader->LoadFolderAndWait({}, true))
        return false;
    std::lock_guard guard(context->contextLock);
    if (parent->BusyKind == 3 || context->tree.FindChildByName(parent, name))
        return false;
    const std::u16string path = parent->GetPath() + u"/" + name;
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

namespace {

enum : int { kCopyFailed = 1, kMoveFailed = 2 };
constexpr UINT kMovedPathTooLongText = 295;

/// A copy or move on its way: the items, their new nodes (copy) and their names before (move).
struct TransferOperationRecord {
    COnlineFileOperations* part;
    OnlineNodePtr sourceFolder;
    OnlineNodePtr destination;
    std::vector<OnlineNodePtr> sources;
    std::vector<OnlineNodePtr> copies;
    std::vector<std::u16string> namesBefore;
};

bool ItemSucceeded(const COSAccessResults& results, std::size_t index)
{
    if (results.status != 1)
        return false;
    if (!results.itemResults || results.itemResults->empty())
        return true;
    return index < results.itemResults->size() && (*results.itemResults)[index] != 0;
}

// A moved or put back folder is listed afresh at its place.
void PlaceNode(COnlineContext* context, const OnlineNodePtr& node, const OnlineNodePtr& folder,
               const std::u16string& name)
{
    COnlineDataTree& tree = context->tree;
    const bool isFolder = node->IsFolder();
    CarryPicture(context, node->GetPath(), folder->GetPath() + u"/" + name, false);
    tree.MoveNode(node, folder);
    if (isFolder) {
        tree.RemoveChildren(node);
        node->SubfolderState = 0;
        node->FileState = 0;
    }
    tree.ReplaceNodeEntry(node, EntryLike(tree, node, folder->GetPath() + u"/" + name, isFolder));
}

// Whether an item moved below a folder of that path would get a path of the longest the service
// keeps or more; what is listed below a moved folder is measured at its new place too.
bool PathTooLongBelow(COnlineDataTree& tree, const std::vector<OnlineNodePtr>& items, std::size_t folderPathLength)
{
    for (const OnlineNodePtr& item : items) {
        const std::size_t length = folderPathLength + 1 + item->GetName().size();
        if (length >= kOnlinePathLimit)
            return true;
        if (item->IsFolder() && PathTooLongBelow(tree, tree.GetChildren(item), length))
            return true;
    }
    return false;
}

} // namespace

std::vector<OnlineNodePtr> COnlineFileOperations::NodesOf(const CDirRefTable& items)
{
    std::vector<OnlineNodePtr> nodes;
    for (int i = 0; i < items.GetSize(); ++i) {
        DirEntryRefCountPtr entry = items.GetAt(i);
        if (!entry)
            continue;
        OnlineNodePtr node = m_context->tree.FindNodeByEntry(entry);
        if (!node)
            node = m_context->tree.FindNodeByPath(entry->GetPath());
        if (node)
            nodes.push_back(node);
    }
    return nodes;
}

bool COnlineFileOperations::MoveItems(const CDirRefTable& items, const DirEntryRefCountPtr& target, int)
{
    OnlineNodePtr destination = target ? m_context->tree.FindNodeByPath(target->GetPath()) : OnlineNodePtr();
    return MoveNodes(NodesOf(items), destination);
}

bool COnlineFileOperations::CopyItems(const CDirRefTable& items, const DirEntryRefCountPtr& target)
{
    OnlineNodePtr destination = target ? m_context->tree.FindNodeByPath(target->GetPath()) : OnlineNodePtr();
    return CopyNodes(NodesOf(items), destination);
}

bool COnlineFileOperations::ReadyForTransfer(const std::vector<OnlineNodePtr>& sources, const OnlineNodePtr& destination)
{
    COnlineContext* context = m_context;
    if (!StorageOf(context) || sources.empty() || !destination || !destination->IsFolder())
        return false;
    if (context->folderLoader && !context->folderLoader->LoadFolderAndWait(destination, true))
        return false;
    bool busy = false;
    {
        std::lock_guard guard(context->contextLock);
        busy = destination->BusyKind == 3;
        for (const OnlineNodePtr& source : sources) {
            if (!source || source->IsRoot() || !source->Parent || source->Parent != sources.front()->Parent)
                return false;
            // A folder never goes into itself or below itself.
            for (OnlineNodePtr up = destination; up; up = up->Parent)
                if (up == source)
                    return false;
            busy = busy || source->BusyKind != 0;
        }
    }
    if (busy) {
        // Said outside the lock: the box runs its own event loop.
        ReportTargetFolderNotReady();
        return false;
    }
    return true;
}

bool COnlineFileOperations::IsMovedPathTooLong(const std::vector<OnlineNodePtr>& sources,
                                               const OnlineNodePtr& destination) const
{
    std::lock_guard guard(m_context->contextLock);
    return PathTooLongBelow(m_context->tree, sources, destination->GetPath().size());
}

bool COnlineFileOperations::CopyNodes(const std::vector<OnlineNodePtr>& selection, const OnlineNodePtr& destination)
{
    COnlineContext* context = m_context;
    if (!ReadyForTransfer(selection, destination))
        return false;
    const int uploadType = GetUploadTypeOption();
    std::vector<OnlineNodePtr> sources;
    if (!ResolveCollisionsLocked(selection, destination, uploadType >= 3 && uploadType <= 5, sources))
        return false;
    COnlineStorageManager* storage = StorageOf(context);
    std::lock_guard guard(context->contextLock);
    const OnlineNodePtr sourceFolder = sources.front()->Parent;
    std::vector<OnlineNodePtr> replaced, created;
    std::vector<std::pair<OnlineNodePtr, OnlineNodePtr>> folderPairs, filePairs;
    for (const OnlineNodePtr& source : sources) {
        std::u16string name = source->GetName();
        if (OnlineNodePtr existing = context->tree.FindChildByName(destination, name)) {
            if (source->IsFolder()) {
                MakeUniqueName(destination, name);
            } else {
                replaced.push_back(existing);
                existing->InvalidateThumbnail();
                context->tree.RemoveNode(existing, false);
            }
        }
        const std::u16string copyPath = destination->GetPath() + u"/" + name;
        OnlineNodePtr copy =
            context->tree.AddChild(destination, EntryLike(context->tree, source, copyPath, source->IsFolder()), -1);
        if (!copy)
            continue;
        CarryPicture(context, source->GetPath(), copyPath, true);
        copy->SetFolderId(-1);
        copy->ThumbnailReady = source->ThumbnailReady == 1 ? 1 : 0;
        created.push_back(copy);
        (source->IsFolder() ? folderPairs : filePairs).emplace_back(source, copy);
        source->BeginBusy(2, true, false);
        copy->BeginBusy(3, true, false);
    }
    if (!replaced.empty())
        context->notifier.NotifyChildrenRemoved(destination, replaced, 0);
    context->notifier.NotifyChildrenAdded(destination, created, 1, 1);
    const DWORD timeout = static_cast<DWORD>(context->requestTimeout);
    auto post = [&](std::vector<std::pair<OnlineNodePtr, OnlineNodePtr>> pairs, bool folder) {
        sourceFolder->BeginBusy(2, false, true);
        destination->BeginBusy(2, false, true);
        auto* record = new TransferOperationRecord{this, sourceFolder, destination, {}, {}, {}};
        std::vector<CString> paths;
        for (auto& [source, copy] : pairs) {
            record->sources.push_back(source);
            record->copies.push_back(copy);
            paths.push_back(ServicePath(source->GetPath()));
        }
        const auto user = reinterpret_cast<std::uintptr_t>(record);
        context->EnterCallback();
        // The request names the folder to copy into, as a move does; the service names the copy.
        // It never overwrites: a folder of that name there keeps what it holds.
        const DWORD id = folder ? storage->CopyOnlineFolder(paths.front(), ServicePath(destination->GetPath()), FALSE,
                                                            &OnCopyReply, user, timeout)
                                : storage->CopyMultiOnlineAssets(paths, ServicePath(destination->GetPath()), TRUE,
                                                                 &OnCopyReply, user, timeout);
        if (id == 0) {
            // Not sent: answered at once as a refusal.
            context->operationsOutstanding.fetch_add(1);
            context->fileOperationsOutstanding.fetch_add(1);
            COSAccessResults refused;
            refused.status = 0;
            refused.userData = user;
            OnCopyReply(&refused);
            return;
        }
        context->operationsOutstanding.fetch_add(1);
        context->fileOperationsOutstanding.fetch_add(1);
    };
    for (const auto& pair : folderPairs)
        post({pair}, true);
    if (!filePairs.empty())
        post(filePairs, false);
    context->folderPageOutdated = 1;
    return true;
}

void COnlineFileOperations::OnCopyReply(COSAccessResults* results)
{
    std::unique_ptr<TransferOperationRecord> record(reinterpret_cast<TransferOperationRecord*>(results ? results->userData : 0));
    if (!record)
        return;
    COnlineContext* context = record->part->m_context;
    {
        std::lock_guard guard(context->contextLock);
        std::vector<OnlineNodePtr> gone;
        for (std::size_t i = 0; i < record->sources.size(); ++i) {
            record->sources[i]->EndBusy(true, false, false);
            record->copies[i]->EndBusy(true, false, false);
            // An item the service did not copy is taken away like a refused request.
            if (!ItemSucceeded(*results, i)) {
                record->copies[i]->InvalidateThumbnail();
                context->tree.RemoveNode(record->copies[i], false);
                gone.push_back(record->copies[i]);
            } else {
                context->notifier.NotifyNodeChanged(record->copies[i], true, false, true);
            }
        }
        record->sourceFolder->EndBusy(false, true, false);
        record->destination->EndBusy(false, true, false);
        if (!gone.empty())
            context->notifier.NotifyChildrenRemoved(record->destination, gone, 0);
        context->notifier.NotifyNodeChanged(record->destination, false, true, true);
        context->notifier.NotifyNodeChanged(record->sourceFolder, false, true, true);
        if (!gone.empty() && context->offline.load() == 0)
            context->notifier.NotifyRequestFailed(record->sourceFolder, kCopyFailed);
        if (gone.size() < record->sources.size() && context->accountProfile)
            context->accountProfile->RefreshProfile(nullptr);
        record->part->FinishOperation();
    }
    context->LeaveCallback();
}

bool COnlineFileOperations::MoveNodes(const std::vector<OnlineNodePtr>& selection, const OnlineNodePtr& destination)
{
    COnlineContext* context = m_context;
    if (!ReadyForTransfer(selection, destination) || selection.front()->Parent == destination)
        return false;
    const int uploadType = GetUploadTypeOption();
    std::vector<OnlineNodePtr> sources;
    if (!ResolveCollisionsLocked(selection, destination, uploadType >= 3 && uploadType <= 5, sources))
        return false;
    if (IsMovedPathTooLong(sources, destination)) {
        TellUser(kMovedPathTooLongText, MB_ICONERROR);
        return false;
    }
    COnlineStorageManager* storage = StorageOf(context);
    std::lock_guard guard(context->contextLock);
    const OnlineNodePtr sourceFolder = sources.front()->Parent;
    std::vector<OnlineNodePtr> folders, files, replaced;
    for (const OnlineNodePtr& source : sources)
        (source->IsFolder() ? folders : files).push_back(source);
    const DWORD timeout = static_cast<DWORD>(context->requestTimeout);
    auto move = [&](std::vector<OnlineNodePtr>& nodes, bool folder) {
        auto* record = new TransferOperationRecord{this, sourceFolder, destination, nodes, {}, {}};
        std::vector<CString> paths, finalNames;
        std::vector<std::u16string> names;
        for (const OnlineNodePtr& node : nodes) {
            paths.push_back(ServicePath(node->GetPath()));
            std::u16string name = node->GetName();
            record->namesBefore.push_back(name);
            if (folder)
                MakeUniqueName(destination, name);
            names.push_back(name);
            finalNames.push_back(CString(name));
        }
        const auto user = reinterpret_cast<std::uintptr_t>(record);
        context->EnterCallback();
        const DWORD id = folder ? storage->MoveMultiOnlineFolders(paths, ServicePath(destination->GetPath()), finalNames,
                                                                  TRUE, &OnMoveReply, user, timeout)
                                : storage->MoveMultiOnlineAssets(paths, ServicePath(destination->GetPath()), TRUE,
                                                                 &OnMoveReply, user, timeout);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (OnlineNodePtr existing = context->tree.FindChildByName(destination, names[i])) {
                replaced.push_back(existing);
                existing->InvalidateThumbnail();
                context->tree.RemoveNode(existing, false);
            }
            PlaceNode(context, nodes[i], destination, names[i]);
            nodes[i]->BeginBusy(3, true, false);
        }
        sourceFolder->BeginBusy(2, false, true);
        destination->BeginBusy(2, false, true);
        context->operationsOutstanding.fetch_add(1);
        context->fileOperationsOutstanding.fetch_add(1);
        if (id == 0) {
            COSAccessResults refused;
            refused.status = 0;
            refused.userData = user;
            OnMoveReply(&refused);
        }
    };
    if (!folders.empty())
        move(folders, true);
    if (!files.empty())
        move(files, false);
    if (!replaced.empty())
        context->notifier.NotifyChildrenRemoved(destination, replaced, 0);
    context->notifier.NotifyChildrenRemoved(sourceFolder, sources, 1);
    context->notifier.NotifyChildrenAdded(destination, sources, 1, 1);
    context->folderPageOutdated = 1;
    return true;
}

void COnlineFileOperations::OnMoveReply(COSAccessResults* results)
{
    std::unique_ptr<TransferOperationRecord> record(reinterpret_cast<TransferOperationRecord*>(results ? results->userData : 0));
    if (!record)
        return;
    COnlineContext* context = record->part->m_context;
    {
        std::lock_guard guard(context->contextLock);
        std::vector<OnlineNodePtr> movedBack;
        for (std::size_t i = 0; i < record->sources.size(); ++i) {
            const OnlineNodePtr& node = record->sources[i];
            if (!ItemSucceeded(*results, i)) {
                movedBack.push_back(node);
                PlaceNode(context, node, record->sourceFolder,
                          node->IsFolder() ? record->namesBefore[i] : node->GetName());
            }
            node->EndBusy(true, false, false);
        }
        record->destination->EndBusy(false, true, false);
        record->sourceFolder->EndBusy(false, true, false);
        if (!movedBack.empty()) {
            context->notifier.NotifyChildrenRemoved(record->destination, movedBack, 0);
            context->notifier.NotifyChildrenAdded(record->sourceFolder, movedBack, 1, 0);
            if (context->offline.load() == 0)
                context->notifier.NotifyRequestFailed(record->sourceFolder, kMoveFailed);
        }
        for (const OnlineNodePtr& node : record->sources)
            context->notifier.NotifyNodeChanged(node, true, false, true);
        context->notifier.NotifyNodeChanged(record->destination, false, true, true);
        context->notifier.NotifyNodeChanged(record->sourceFolder, false, true, true);
        record->part->FinishOperation();
    }
    context->LeaveCallback();
}
