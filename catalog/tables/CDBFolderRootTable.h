#pragma once
// The FolderRoot table: one row per storage place under which folders are catalogued, known by a
// database path derived from its type and identity ("Local/<disc id>", "Remote/<server>/<share>").

#include "catalog/interface/CDBRecords.h"
#include "catalog/tables/CDBDeclaredTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CDBFolderTable;
class CDBTempIDTable;
class CDBProgress;
class CXMLZELDatabase;

class CDBFolderRootTable : public CDBDeclaredTable {
public:
    explicit CDBFolderRootTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::FolderRoot()) {}

    /// The database path of a root: "<type>/<disc id>" for local, removable, disc, catalogued-disc and
    /// unmarked roots, "Remote/<name without its leading //>" for shares, empty for other types.
    static std::u16string DerivedDBPath(const CDBFolderRootRec& record);

    int AddRecord(CDBFolderRootRec& record);
    int AddRecordDirect(const CDBFolderRootRec& record);
    /// 1031 when the row changed since the record was read.
    int EditRecord(CDBFolderRootRec& record);
    int GetRecord(CDBFolderRootRec& record);
    int AddFolderRoot(CDBFolderTable* folders, CDBFolderRootRec* record, std::int64_t* topFolderId);
    int GetFolderRootList(std::vector<CDBFolderRootRec>& roots, bool removableOnly);
    /// The first root whose database path matches (case-insensitive); 1013 with the record untouched when none.
    int GetFolderRootByDBPath(const std::u16string& dbPath, CDBFolderRootRec& record);
    int GetVaultrineRootByName(const std::u16string& name, CDBFolderRootRec& record);
    int FindRootByName(const std::u16string& name, std::int64_t& id);
    int FindRootByDBPath(const std::u16string& dbPath, std::int64_t& id);
    /// The root whose name is the longest leading folder of path ("/media/disk" for "/media/disk/a/b").
    int FindRootForPath(const std::u16string& path, std::int64_t& id, std::u16string& below);
    bool IsLocalRoot(std::int64_t id);
    int CollectRootsNotOfTypes(CDBTempIDTable& ids, const std::vector<std::u16string>& types);

    virtual int MergeRoots(CDBTableBase& source, int flags, CDBFolderRootRec* pending,
                           std::map<std::u16string, std::int64_t>* pathMap, CDBProgress* progress);
    int MatchMergeRecord(CDBTableBase& source, bool& found, std::int64_t& sourceId, std::int64_t& existingId) override;
    int UpdateMergedRecord(CDBTableBase& source, std::int64_t existingId, int flags) override;
    int AppendMergedRecord(CDBTableBase& source, std::int64_t& newId, int flags) override;
    int IncludeInMerge(CDBTableBase& source, bool& include) override;
    int AppendRebuiltRecord(CDBTableBase& source, std::int64_t& newId) override;

    /// Finds or creates a root for every root element; map gets database path to root ID.
    int ImportRootsFromXML(CDBProgress* progress, const CXMLZELDatabase& document,
                           std::map<std::u16string, std::int64_t>& map);
    /// The document's "Local" roots, numbered 1, 2, 3.
    static int GetImportLocalRoots(const CXMLZELDatabase& document, std::vector<CDBFolderRootRec>& roots);

    /// Reads the current row.
    void ReadRow(CDBFolderRootRec& record);

private:
    int WriteColumns(const CDBFolderRootRec& record);
    /// The first live row passing filter; 1017 when none.
    int FindByFilter(const std::string& filter, std::int64_t& id);

    CDBFolderRootRec* m_pending = nullptr;
    std::map<std::u16string, std::int64_t>* m_pathMap = nullptr;
};
