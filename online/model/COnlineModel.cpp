/*
 * Holds the parts of the online model that need no service: child lookups go through whichever
 * tree the derived class returns from GetDataTree, and the pending new folder sits in an
 * OnlinePendingSelection. That class keeps a name and a folder as one pair under its mutex, and an
 * empty name means that nothing is pending.
 */
#include "online/model/COnlineModel.h"

#include "online/model/COnlineEntry.h"

COnlineModelStandIn::COnlineModelStandIn() : m_tree(COnlineEntry::Make(kOnlineStorageRoot, true)) {}

bool COnlineModel::HasChildFolderNamed(const OnlineNodePtr& folder, const std::u16string& name)
{
    if (!folder || name.empty())
        return false;
    const OnlineNodePtr child = GetDataTree().FindChildByName(folder, name);
    // A file of that name answers false here, while ChildExists counts it.
    return child && child->IsFolder();
}

bool COnlineModel::ChildExists(const OnlineNodePtr& folder, const std::u16string& name)
{
    return folder && !name.empty() && GetDataTree().FindChildByName(folder, name);
}

void COnlineModel::SetPendingNewFolder(const std::u16string& name, const OnlineNodePtr& parent)
{
    m_pendingNewFolder.Set(name, parent);
}

void COnlineModel::ClearPendingNewFolder()
{
    m_pendingNewFolder.Clear();
}

bool COnlineModel::IsPendingParent(const OnlineNodePtr& node) const
{
    // Without the null test, a null node would match a name that was set with a null parent.
    return node && m_pendingNewFolder.IsFolder(node);
}

bool COnlineModel::GetPendingNewFolder(std::u16string& name, OnlineNodePtr& parent) const
{
    return m_pendingNewFolder.Get(name, parent);
}

std::u16string MakeOnlineShareLink(const std::u16string& profileId, const OnlineNodePtr& folder)
{
    // Profile "ab" and folder id 42 give "?profileid=ab&folderid=42"; a null folder or the root
    // gives "?profileid=ab".
    std::u16string link = u"?profileid=" + profileId;
    if (folder && !folder->IsRoot()) {
        const std::string id = std::to_string(folder->GetFolderId());
        link += u"&folderid=";
        link.append(id.begin(), id.end());
    }
    return link;
}

void OnlinePendingSelection::Set(const std::u16string& name, const OnlineNodePtr& folder)
{
    std::lock_guard lock(m_lock);
    m_name = name;
    m_folder = folder;
}

void OnlinePendingSelection::Clear()
{
    std::lock_guard lock(m_lock);
    m_name.clear();
    m_folder = {};
}

bool OnlinePendingSelection::HasName() const
{
    std::lock_guard lock(m_lock);
    return !m_name.empty();
}

bool OnlinePendingSelection::Is(const std::u16string& name, const OnlineNodePtr& folder) const
{
    std::lock_guard lock(m_lock);
    // Folders are compared by pointer, so another node object for the same folder does not match.
    return !m_name.empty() && m_name == name && m_folder.Get() == folder.Get();
}

bool OnlinePendingSelection::IsFolder(const OnlineNodePtr& folder) const
{
    std::lock_guard lock(m_lock);
    return !m_name.empty() && m_folder.Get() == folder.Get();
}

bool OnlinePendingSelection::Get(std::u16string& name, OnlineNodePtr& folder) const
{
    std::lock_guard lock(m_lock);
    // Both outputs stay untouched when nothing is pending.
    if (m_name.empty())
        return false;
    name = m_name;
    folder = m_folder;
    return true;
}

OnlineNodePtr OnlinePendingSelection::GetFolder() const
{
    std::lock_guard lock(m_lock);
    return m_folder;
}
