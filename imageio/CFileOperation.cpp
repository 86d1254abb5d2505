#include "imageio/CFileOperation.h"

#include "core/SidecarPath.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaverPaths.h"

#include <algorithm>

using namespace orquil::saving;

CFileOperation::~CFileOperation()
{
    ClearGroups();
}

void CFileOperation::AddEntry(const SaverEntryPtr& entry)
{
    if (!entry)
        return;
    m_groups.push_back(FileOperationGroup{entry, {}});
    m_companionsExpanded = 0;
}

void CFileOperation::AddGroup(const FileOperationGroup& group)
{
    m_groups.push_back(group);
    m_companionsExpanded = 1;
}

void CFileOperation::AddEntries(const std::vector<SaverEntryPtr>& entries)
{
    ClearGroups();
    for (const SaverEntryPtr& entry : entries) {
        if (entry)
            m_groups.push_back(FileOperationGroup{entry, {}});
    }
    m_companionsExpanded = 0;
}

void CFileOperation::ClearGroups()
{
    m_groups.clear();
}

const FileOperationGroup* CFileOperation::GetGroup(int index) const
{
    if (index < 0 || index >= GetGroupCount())
        return nullptr;
    return &m_groups[static_cast<std::size_t>(index)];
}

void CFileOperation::ExpandCompanions()
{
    if (m_companionsExpanded)
        return;
    switch (kind) {
    case Copy: ExpandGroupCompanions(m_groups, companionsForEncodable == 0); break;
    case Move:
    case Delete_:
    case WithCompanions: ExpandGroupCompanions(m_groups, false); break;
    default: break;
    }
    m_companionsExpanded = 1;
}

void CFileOperation::RefreshAll()
{
    for (const FileOperationGroup& group : m_groups) {
        group.entry->Refresh();
        for (const SaverEntryPtr& companion : group.companions)
            companion->Refresh();
    }
}

void CFileOperation::AddExtraEntry(const SaverEntryPtr& entry)
{
    if (entry)
        m_extraEntries.push_back(entry);
}

ISaverDataManager* CFileOperation::DataManager() const
{
    if (m_dataManager != nullptr)
        return m_dataManager;
    for (const FileOperationGroup& group : m_groups) {
        if (ISaverDataManager* manager = group.entry->GetDataManager())
            return manager;
    }
    return nullptr;
}

int CFileOperation::Delete(bool expandCompanions)
{
    if (kind != Delete_)
        return -6;
    ISaverDataManager* manager = DataManager();
    if (manager == nullptr)
        return -1;
    return manager->DeleteFileOperation(*this, expandCompanions);
}

int CFileOperation::Execute()
{
    ISaverDataManager* manager = DataManager();
    if (manager == nullptr)
        return -1;
    return manager->ExecuteFileOperation(*this);
}

void CFileOperation::NotePathSeen(const std::u16string& path)
{
    if (!IsPathKnown(path))
        m_pathStates[path] = 1;
}

bool CFileOperation::IsPathKnown(const std::u16string& path) const
{
    return m_pathStates.contains(path) || m_entryStates.contains(path);
}

void CFileOperation::RecordPathChange(const std::u16string& path, ISaverDataManager* dataManager)
{
    if (const auto known = m_entryStates.find(path); known != m_entryStates.end()) {
        known->second.state = 2;
        return;
    }
    const auto seen = m_pathStates.find(path);
    if (seen == m_pathStates.end()) {
        m_newPaths.push_back(path);
        return;
    }
    if (seen->second != 1)
        return;
    SaverEntryPtr entry = dataManager != nullptr ? dataManager->GetDirEntryFromPath(path) : nullptr;
    if (entry) {
        dataManager->OnEntryChanged(entry);
        m_entryStates[path] = EntryState{entry, 2};
        m_pathStates.erase(seen);
    } else {
        m_changedPaths.push_back(path);
        seen->second = 2;
    }
}

void CFileOperation::ForgetEntry(const SaverEntryPtr& entry)
{
    if (!entry)
        return;
    const std::u16string path = entry->GetPath();
    if (const auto seen = m_pathStates.find(path); seen != m_pathStates.end() && seen->second == 2) {
        for (auto it = m_changedPaths.rbegin(); it != m_changedPaths.rend();) {
            if (*it == path)
                it = std::reverse_iterator(m_changedPaths.erase(std::next(it).base()));
            else
                ++it;
        }
    }
    m_pathStates.erase(path);
    m_entryStates.erase(path);
}

void ExpandGroupCompanions(std::vector<FileOperationGroup>& groups, bool skipEncodable)
{
    CompanionPathSet paths;
    for (FileOperationGroup& group : groups) {
        paths.insert(PathKey(group.entry->GetPath()));
        group.companions.clear();
    }
    const std::u16string originalsName = GetOriginalsFolderName();
    const std::u16string developedName = GetDevelopedFolderName();
    for (FileOperationGroup& group : groups) {
        if (skipEncodable && group.entry->CanEncode())
            continue;
        AddCompanionFiles(group.entry, group.companions, paths, originalsName, developedName);
    }
}

bool AddCompanionIfExists(const std::u16string& path, CompanionPathSet& paths, std::vector<SaverEntryPtr>& companions,
                          ISaverDataManager* dataManager)
{
    if (path.empty() || dataManager == nullptr || paths.contains(PathKey(path)))
        return false;
    SaverEntryPtr entry = dataManager->GetDirEntryFromPath(path);
    if (!entry || !entry->Exists())
        return false;
    paths.insert(PathKey(path));
    companions.push_back(std::move(entry));
    return true;
}

void AddCompanionFiles(const SaverEntryPtr& entry, std::vector<SaverEntryPtr>& companions, CompanionPathSet& paths,
                       const std::u16string& originalsName, const std::u16string& developedName)
{
    if (!entry)
        return;
    const std::u16string path = entry->GetPath();
    const std::u16string extension = orquil::text::ToLower(ExtensionOf(path));
    if (extension == u"xmp")
        return;
    ISaverDataManager* manager = entry->GetDataManager();
    if (extension == u"crw" || extension == u"avi" || extension == u"mov" || extension == u"mp4")
        AddCompanionIfExists(ReplaceExtensionOf(path, u".thm"), paths, companions, manager);
    AddCompanionIfExists(GetSidecarPath(path, entry->IsRawFile()), paths, companions, manager);

    const std::u16string folder = FolderOf(path);
    const std::u16string name = NameOf(path);
    if (!originalsName.empty()) {
        const std::u16string originals = JoinPath(folder, originalsName);
        if (PathExists(originals) && !paths.contains(PathKey(originals))) {
            const std::u16string original = JoinPath(originals, name);
            AddCompanionIfExists(original, paths, companions, manager);
            AddCompanionIfExists(GetSidecarPath(original, entry->IsRawFile()), paths, companions, manager);
        }
    }
    if (!developedName.empty()) {
        const std::u16string developed = JoinPath(folder, developedName);
        if (PathExists(developed) && !paths.contains(PathKey(developed)))
            AddCompanionIfExists(JoinPath(developed, name + u".jpg"), paths, companions, manager);
    }
}

bool HasCompanionFiles(const std::vector<SaverEntryPtr>& entries)
{
    const std::u16string originalsName = GetOriginalsFolderName();
    const std::u16string developedName = GetDevelopedFolderName();
    for (const SaverEntryPtr& entry : entries) {
        if (!entry)
            continue;
        CompanionPathSet paths{PathKey(entry->GetPath())};
        std::vector<SaverEntryPtr> companions;
        AddCompanionFiles(entry, companions, paths, originalsName, developedName);
        if (!companions.empty())
            return true;
    }
    return false;
}
