#pragma once
// The Folder table: the catalogued folder tree, one row per level naming its parent and its root.
// A root's tree starts at a top row named "/" whose parent is 0; every other folder also has a
// pseudo-asset (file type 1) in its parent folder.

#include "catalog/interface/CDBRecords.h"
#include "catalog/tables/CDBDeclaredTable.h"

#include <cstdint>
#include <string>
#include <vector>

class CDBAssetTable;
class CDBProgress;

/// The name of a root's top folder row.
inline constexpr char16_t kTopFolderName[] = u"/";

class CDBFolderTable : public CDBDeclaredTable {
public:
    explicit CDBFolderTable(CDBConnectionCore& core);
    ~CDBFolderTable() override;

    using CDBDeclaredTable::OpenTable;
    int OpenTable() override;

    int GetRootFolderID(std::int64_t rootId, std::int64_t& folderId);
    int GetFolder(CDBFolderRec& record);
    void ReadFolder(CDBFolderRec& record);
    int GetParentFolder(std::int64_t folderId, CDBFolderRec& parent);
    /// Appends "a/b/c/" (the path below the root) to path; empties it and answers 1017 for a broken chain.
    int GetFolderPath(std::int64_t folderId, std::u16string& path);
    /// The child of that name (names compare exactly), or 0; 1013 either way.
    int FindChild(std::int64_t parentId, const std::u16string& name, std::int64_t& folderId);
    int HasChildren(std::int64_t folderId, bool& has);
    int GetChildList(std::int64_t parentId, std::vector<CDBFolderRec>& children);
    int GetFolderTree(std::int64_t folderId, std::vector<CDBFolderRec>& tree);
    int CollectSubtree(std::int64_t folderId, std::vector<std::int64_t>& ids);
    /// Folders whose upper-cased name begins with the upper-cased text.
    int FindFoldersByName(const std::u16string& name, std::vector<std::int64_t>& ids);

    int AddFolder(std::int64_t parentId, CDBFolderRec& record);
    int AddFolderWithAsset(CDBAssetTable* assets, std::int64_t parentId, CDBFolderRec& record);
    int AddFolderDirect(const CDBFolderRec& record);
    int AddTopFolder(std::int64_t rootId, std::int64_t& folderId);
    int GetOrAddChild(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                      bool excluded, bool& created, std::int64_t& folderId);
    /// Finds or creates each level of path ("a/b/c", "\" accepted from foreign input) below the root.
    int GetFolderIDByPath(std::int64_t rootId, const std::u16string& path, bool create, bool knownExcluded,
                          bool& created, std::int64_t& folderId, CDBAssetTable* assets);
    /// "<db path>/rest" or a full file-system path under a root's name.
    int GetFolderIDByFullPath(const std::u16string& path, bool create, bool knownExcluded, bool& created,
                              std::int64_t& folderId, CDBAssetTable* assets);
    /// 1031 when the row changed since the record was read.
    int EditFolder(CDBFolderRec& record);
    /// 1018 for a folder with children unless force.
    int DeleteFolder(std::int64_t folderId, bool force);
    int MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId);
    bool IsExcluded(std::int64_t folderId);
    bool IsOnLocalRoot(std::int64_t folderId);
    int GetExclusionPaths(std::int64_t folderId, std::vector<std::u16string>& paths);

    int AppendRebuiltRecord(CDBTableBase& source, std::int64_t& newId) override;
    /// Merges another catalogue's folders below the roots the root merge paired (the root table's ID map);
    /// the source's Documents and Desktop folders (from its "ExportInfo.ini") land on this catalogue's,
    /// given as locations. Fills this table's ID map from source folder to folder here.
    virtual int MergeFolders(CDBFolderTable& source, const std::u16string& myDocuments, const std::u16string& desktop,
                             CDBProgress* progress);

private:
    int SeekFolder(std::int64_t folderId);
    int WriteSettings(const CDBFolderRec& record, bool direct);
    int AddFolderLocked(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool excluded,
                        std::int64_t& folderId, CDBAssetTable* assets);
};

/// Splits a stored or foreign folder path into its names ("\" and "/" both separate, empty parts skipped).
std::vector<std::u16string> SplitFolderPath(const std::u16string& path);
