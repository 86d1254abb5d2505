#include "online/model/COnlineModel.h"

#include "online/model/COnlineEntry.h"

COnlineModelStandIn::COnlineModelStandIn() : m_tree(COnlineEntry::Make(kOnlineStorageRoot, true)) {}

bool COnlineModel::HasChildFolderNamed(const OnlineNodePtr& folder, const std::u16string& name)
{
    if (!folder || name.empty())
        return false;
    const OnlineNodePtr child = GetDataTree().FindChildByName(folder, name);
    return child && child->IsFolder();
}

void COnlineModel::SetPendingNewFolder(const std::u16string& name, const OnlineNodePtr& parent)
{
    std::lock_guard lock(m_pendingLock);
    m_pendingName = name;
    m_pendingParent = parent;
}

void COnlineModel::ClearPendingNewFolder()
{
    std::lock_guard lock(m_pendingLock);
    m_pendingName.clear();
    m_pendingParent = OnlineNodePtr();
}

bool COnlineModel::IsPendingParent(const OnlineNodePtr& node) const
{
    std::lock_guard lock(m_pendingLock);
    return !m_pendingName.empty() && node && m_pendingParent.Get() == node.Get();
}

bool COnlineModel::GetPendingNewFolder(std::u16string& name, OnlineNodePtr& parent) const
{
    std::lock_guard lock(m_pendingLock);
    if (m_pendingName.empty())
        return false;
    name = m_pendingName;
    parent = m_pendingParent;
    return true;
}

std::u16string MakeOnlineShareLink(const std::u16string& profileId, const OnlineNodePtr& folder)
{
    std::u16string link = u"?profileid=" + profileId;
    if (folder && !folder->IsRoot()) {
        const std::string id = std::to_string(folder->GetFolderId());
        link += u"&folderid=";
        link.append(id.begin(), id.end());
    }
    return link;
}
