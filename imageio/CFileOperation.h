#pragma once
// The entries of one copy, move or delete, each with the companion files that go with it (its
// thumbnail file, XMP sidecar, kept original with that original's sidecar, and developed
// version), and the bookkeeping of the paths that the operation creates or changes. The data
// manager runs the operation itself on this object.

#include "imageio/SaverServices.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// An entry and its companion entries.
struct FileOperationGroup {
    SaverEntryPtr entry;
    std::vector<SaverEntryPtr> companions;
};

/// Paths compared without case, as the companion rules compare them.
using CompanionPathSet = std::unordered_set<std::u16string>;

class CFileOperation {
public:
    enum Kind : std::int32_t { Copy = 0, Move = 1, Collect = 2, Delete_ = 3, WithCompanions = 4 };
    static constexpr std::uint32_t kSilentFlags = 31;

    /// dataManager runs Delete and Execute; null takes the first group entry's.
    explicit CFileOperation(ISaverDataManager* dataManager = nullptr) : m_dataManager(dataManager) {}
    ~CFileOperation();
    CFileOperation(const CFileOperation&) = delete;
    CFileOperation& operator=(const CFileOperation&) = delete;

    HWND ownerWindow = nullptr;
    std::uint32_t flags = 0;
    std::int32_t kind = Copy;
    /// Copies: 1 gives companions to every entry, 0 only to entries that no encoder writes.
    std::int32_t companionsForEncodable = 1;
    void* callback = nullptr;
    void* userData = nullptr;
    std::u16string destination;

    void AddEntry(const SaverEntryPtr& entry);
    void AddGroup(const FileOperationGroup& group);
    void AddEntries(const std::vector<SaverEntryPtr>& entries);
    void ClearGroups();
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    /// Null when out of range.
    const FileOperationGroup* GetGroup(int index) const;
    bool CompanionsExpanded() const { return m_companionsExpanded != 0; }

    /// Fills the companion tables once per set of groups.
    void ExpandCompanions();
    void RefreshAll();
    void AddExtraEntry(const SaverEntryPtr& entry);
    void GetExtraEntries(std::vector<SaverEntryPtr>& entries) const { entries = m_extraEntries; }

    /// Deletes the entries (kind 3 only; -6 otherwise), expanding companions first when asked; 0 on success.
    int Delete(bool expandCompanions);
    /// Runs a copy or a move with the companions; 0 on success.
    int Execute();

    // Path bookkeeping of the operation code.
    void NotePathSeen(const std::u16string& path);
    bool IsPathKnown(const std::u16string& path) const;
    void RecordPathChange(const std::u16string& path, ISaverDataManager* dataManager);
    void ForgetEntry(const SaverEntryPtr& entry);
    const std::vector<std::u16string>& NewPaths() const { return m_newPaths; }
    const std::vector<std::u16string>& ChangedPaths() const { return m_changedPaths; }

private:
    struct EntryState {
        SaverEntryPtr entry;
        int state = 0;
    };
    ISaverDataManager* DataManager() const;

    ISaverDataManager* m_dataManager;
    std::vector<std::u16string> m_newPaths;
    std::vector<std::u16string> m_changedPaths;
    std::vector<std::u16string> m_otherPaths;
    std::unordered_map<std::u16string, int> m_pathStates; // 1 seen, 2 changed without an entry
    std::unordered_map<std::u16string, EntryState> m_entryStates;
    std::vector<FileOperationGroup> m_groups;
    std::int32_t m_companionsExpanded = 0;
    std::vector<SaverEntryPtr> m_extraEntries;
};

/// Fills every group's companions (skipping entries that an encoder writes when asked).
void ExpandGroupCompanions(std::vector<FileOperationGroup>& groups, bool skipEncodable);
/// Adds the existing companion files of the entry that the path set does not hold yet.
void AddCompanionFiles(const SaverEntryPtr& entry, std::vector<SaverEntryPtr>& companions, CompanionPathSet& paths,
                       const std::u16string& originalsName, const std::u16string& developedName);
/// Adds the entry of path when it exists and the set does not hold it yet; true when added.
bool AddCompanionIfExists(const std::u16string& path, CompanionPathSet& paths, std::vector<SaverEntryPtr>& companions,
                          ISaverDataManager* dataManager);
/// True when any entry has at least one companion file.
bool HasCompanionFiles(const std::vector<SaverEntryPtr>& entries);
