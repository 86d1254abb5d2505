/*
 * Turns requests that name tree nodes into calls on the online model. Delete, rename, create and
 * share requests pass the nodes on after simple checks, while move, copy and the general upload
 * path first exchange nodes for their directory entries, read under the data tree's lock. An empty
 * list or a null target is answered with false before the model is asked to change anything.
 */
#include "online/mode/browserview/OnlineModelListRequests.h"

#include "online/model/COnlineEntry.h"
#include "online/model/COnlineModel.h"
#include "online/transfer/COnlineManager.h"

#include <filesystem>
#include <mutex>
#include <system_error>

// The result is copied while the lock is still held, because the return value is built before the
// guard is destroyed. A null node gives a null entry without touching the lock.
DirEntryRefCountPtr COnlineModelListRequests::EntryOf(const OnlineNodePtr& node)
{
    if (!node)
        return {};
    std::lock_guard lock(m_model.GetDataTree().TreeLock());
    return node->Entry;
}

// Nodes without an entry are left out, so the table can be shorter than the list, or empty. The
// lock is taken anew for each node, not once for the whole list.
CDirRefTable COnlineModelListRequests::EntriesOf(const std::vector<OnlineNodePtr>& nodes)
{
    CDirRefTable table;
    for (const OnlineNodePtr& node : nodes) {
        if (DirEntryRefCountPtr entry = EntryOf(node))
            table.Add(entry);
    }
    return table;
}

bool COnlineModelListRequests::DeleteNodes(const std::vector<OnlineNodePtr>& nodes)
{
    if (nodes.empty())
        return false;
    // The true that follows means the request was handed over; DeleteFolders reports nothing back
    // here.
    m_model.DeleteFolders(nodes);
    return true;
}

bool COnlineModelListRequests::RenameNode(const OnlineNodePtr& node, const std::u16string& newName)
{
    return node && !newName.empty() && m_model.RenameFolder(node, newName);
}

bool COnlineModelListRequests::CreateFolder(const std::u16string& name, const OnlineNodePtr& parent)
{
    return parent && !name.empty() && m_model.CreateFolder(name, parent);
}

bool COnlineModelListRequests::MoveNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target)
{
    const CDirRefTable items = EntriesOf(nodes);
    const DirEntryRefCountPtr folder = EntryOf(target);
    // A partial selection still goes: of three nodes with one lacking an entry, two are moved.
    return items.GetCount() > 0 && folder && m_model.MoveItems(items, folder, 0);
}

bool COnlineModelListRequests::CopyNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target)
{
    const CDirRefTable items = EntriesOf(nodes);
    const DirEntryRefCountPtr folder = EntryOf(target);
    return items.GetCount() > 0 && folder && m_model.CopyItems(items, folder);
}

bool COnlineModelListRequests::UploadLocal(const std::vector<std::u16string>& paths, const OnlineNodePtr& target)
{
    if (paths.empty() || !target)
        return false;
    // The transfers take paths at once; another model gets entries of the paths.
    if (auto* manager = dynamic_cast<COnlineManager*>(&m_model))
        return manager->StartUploads(paths, target, 0) != 0;
    CDirRefTable items;
    for (const std::u16string& path : paths) {
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined is added
        // as a file.
        const bool folder = std::filesystem::is_directory(std::filesystem::path(path), error);
        items.Add(COnlineEntry::Make(path, folder && !error));
    }
    const DirEntryRefCountPtr folder = EntryOf(target);
    if (!folder)
        return false;
    m_model.UploadLocalItems(items, folder);
    return true;
}

bool COnlineModelListRequests::SetShareState(const OnlineNodePtr& folder, int state)
{
    if (!folder || (state != 1 && state != 2))
        return false;
    // State 2 makes the folder public and state 1 makes it private; other values were refused
    // above.
    m_model.SetFolderPublic(folder, state == 2);
    return true;
}

bool COnlineModelListRequests::GetShareLink(const OnlineNodePtr& folder, std::u16string& link)
{
    // The output is overwritten on failure too, so no earlier link survives in it.
    link = folder ? m_model.GetShareLink(folder) : std::u16string();
    return !link.empty();
}

bool COnlineModelListRequests::IsShared(const OnlineNodePtr& folder)
{
    return folder && folder->IsPublic != 0;
}
