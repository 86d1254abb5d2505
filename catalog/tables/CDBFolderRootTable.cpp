/*
 * Stores the roots under which folders are catalogued and finds the root that a path or database
 * path belongs to. Adds go through AppendRow, edits through seek, lock, timestamp check, write and
 * unlock; both fill the columns in WriteColumns, which also stores the path computed by
 * DerivedDBPath. Lookups either walk the list from GetFolderRootList or run a filter expression
 * through FindByFilter, which leaves the table on the row it found. For a merge, MergeRoots lends
 * two pointers to the overrides that include, match and append source roots while MergeFrom runs.
 */
#include "catalog/tables/CDBFolderRootTable.h"

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"
#include "platform/base/Text.h"
#include "platform/xbase/Relate4.h"

#include <memory>

namespace {

namespace text = orquil::text;

/// "<name> = PADR(<quoted upper-cased value>, width)" for a case-insensitive whole-value match.
std::string UpperMatch(const char* column, const std::u16string& value, int width)
{
    // Both sides are upper-cased and the value is padded to width, so "Disk" matches "DISK" but
    // not "disk2".
    std::string quoted;
    CDBTableBase::QuoteString(text::ToUpper(value), quoted);
    return DBPrintf("(UPPER(%s) = PADR(%s,%d))", column, quoted.c_str(), width);
}

} // namespace

// The type is recognised without regard to case but copied as the record spells it: type "local"
// with disc "12" gives "local/12". GetFolderRootByDBPath and FindRootByDBPath ignore case when
// they compare such paths.
std::u16string CDBFolderRootTable::DerivedDBPath(const CDBFolderRootRec& record)
{
    const std::u16string& type = record.ROOT_TYPE;
    for (std::u16string_view known : {u"Local", u"Removable", u"Vaultrine", u"Unmarked", u"CD/DVD"}) {
        if (text::EqualsNoCase(type, known))
            return type + u"/" + record.DISC_ID;
    }
    if (text::EqualsNoCase(type, u"Remote")) {
        // The share's name without the separators before it ("//server/share", or a mount point).
        const auto start = record.NAME.find_first_not_of(u"/\\");
        // "//server/share" becomes "Remote/server/share"; a name made of separators alone gives
        // "Remote/".
        return type + u"/" + (start == std::u16string::npos ? std::u16string() : record.NAME.substr(start));
    }
    return {};
}

// The caller must have placed the table on the wanted row first, by a seek, a walk or a filter.
// The null column name asks for the row's own timestamp, which EditRecord later compares.
void CDBFolderRootTable::ReadRow(CDBFolderRootRec& record)
{
    record.FOLD_RT_ID = GetInt64("FOLD_RT_ID");
    record.NAME = GetString("NAME");
    record.DISC_ID = GetString("DISC_ID");
    record.ROOT_TYPE = GetString("ROOT_TYPE");
    record.SYS_PATH = GetString("SYS_PATH");
    record.VOL_NAME = GetString("VOL_NAME");
    record.FS_TYPE = GetString("FS_TYPE");
    GetDateTime(nullptr, record.TS);
}

// Fills the columns of the current row, stopping at the first one that fails, and leaves the
// identifier to the callers. Nothing is written out here: EditRecord follows with WriteRecord, the
// adds run this inside AppendRow.
int CDBFolderRootTable::WriteColumns(const CDBFolderRootRec& record)
{
    int rc = kDBSuccess;
    for (const auto& [name, value] :
         {std::pair{"NAME", &record.NAME}, std::pair{"DISC_ID", &record.DISC_ID},
          std::pair{"ROOT_TYPE", &record.ROOT_TYPE}, std::pair{"SYS_PATH", &record.SYS_PATH},
          std::pair{"VOL_NAME", &record.VOL_NAME}, std::pair{"FS_TYPE", &record.FS_TYPE}}) {
        if ((rc = SetText(name, *value)) != kDBSuccess)
            return rc;
    }
    // Derived again on each write, so the stored path follows a changed type, disc or name and
    // FindRootByDBPath can search the column.
    return SetText("DB_RT_PATH", DerivedDBPath(record));
}

// On success the record takes the identifier and timestamp of the new row, so it can go straight
// into EditRecord. On failure it stays as it was.
int CDBFolderRootTable::AddRecord(CDBFolderRootRec& record)
{
    std::int64_t id = 0;
    const int rc = AppendRow(
        [&] {
            const int written = WriteColumns(record);
            // An engine that numbers the rows overrides this; one that does not keeps the record's ID.
            if (written != kDBSuccess || record.FOLD_RT_ID <= 0)
                return written;
            return SetInt64("FOLD_RT_ID", record.FOLD_RT_ID);
        },
        &id);
    if (rc == kDBSuccess) {
        record.FOLD_RT_ID = id;
        GetDateTime(nullptr, record.TS);
    }
    return rc;
}

// Writes the same columns as AddRecord but leaves the record alone, so the caller does not learn
// the new identifier or timestamp.
int CDBFolderRootTable::AddRecordDirect(const CDBFolderRootRec& record)
{
    return AppendRow([&] {
        const int written = WriteColumns(record);
        if (written != kDBSuccess || record.FOLD_RT_ID <= 0)
            return written;
        return SetInt64("FOLD_RT_ID", record.FOLD_RT_ID);
    });
}

// FOLD_RT_ID is the input; the other fields are overwritten once the row is found and stay
// untouched otherwise.
int CDBFolderRootTable::GetRecord(CDBFolderRootRec& record)
{
    if (const int rc = SeekRowByID(*this, record.FOLD_RT_ID); rc != kDBSuccess)
        return rc;
    ReadRow(record);
    return kDBSuccess;
}

int CDBFolderRootTable::EditRecord(CDBFolderRootRec& record)
{
    int rc = SeekRowByID(*this, record.FOLD_RT_ID);
    if (rc != kDBSuccess)
        return rc;
    if ((rc = LockCurrentRow(*this)) != kDBSuccess)
        return rc;
    // Compared under the lock, so no writer slips in between the check and the write.
    if (CompareTimestamp(record.TS) != 0)
        return UnlockTable(kDBRowChanged);
    rc = WriteColumns(record);
    if (rc == kDBSuccess)
        rc = WriteRecord();
    // Reached after a failed write too, so the lock is released on both outcomes; the result so
    // far is handed through.
    rc = UnlockTable(rc);
    // The write gives the row a new timestamp. Without reading it back, a second edit with the
    // same record would end in kDBRowChanged.
    if (rc == kDBSuccess)
        GetDateTime(nullptr, record.TS);
    return rc;
}

// The root goes in first because its top folder row carries the root's identifier, which AddRecord
// puts into the record.
int CDBFolderRootTable::AddFolderRoot(CDBFolderTable* folders, CDBFolderRootRec* record, std::int64_t* topFolderId)
{
    if (!folders || !record || !topFolderId)
        return kDBMissingArgument;
    const int rc = AddRecord(*record);
    if (rc != kDBSuccess)
        return rc;
    return folders->AddTopFolder(record->FOLD_RT_ID, *topFolderId);
}

int CDBFolderRootTable::GetFolderRootList(std::vector<CDBFolderRootRec>& roots, bool removableOnly)
{
    roots.clear();
    if (!IsOpen())
        return kDBTableNotOpen;
    Data4* data = GetDataHandle();
    data->TagSelect(GetTag("ID_ND_TAG"));
    // ReadRow takes its values from the row the walk stands on, so nothing in the loop body may
    // move this table.
    for (int rc = data->Top(); !data->Eof(); rc = data->Skip(1)) {
        if (rc < 0)
            return MapEngineResult(rc);
        CDBFolderRootRec record;
        ReadRow(record);
        if (removableOnly && !text::EqualsNoCase(record.ROOT_TYPE, u"Removable") &&
            !text::EqualsNoCase(record.ROOT_TYPE, u"Vaultrine") && !text::EqualsNoCase(record.ROOT_TYPE, u"CD/DVD"))
            continue;
        roots.push_back(std::move(record));
    }
    return kDBSuccess;
}

// Compares freshly derived paths, not the stored column, so it reads the whole list. kDBSuccess
// comes back with or without a match; a caller tells them apart by what it put into record
// beforehand.
int CDBFolderRootTable::GetFolderRootByDBPath(const std::u16string& dbPath, CDBFolderRootRec& record)
{
    std::vector<CDBFolderRootRec> roots;
    const int rc = GetFolderRootList(roots, false);
    if (rc != kDBSuccess)
        return rc;
    for (const CDBFolderRootRec& root : roots) {
        if (text::EqualsNoCase(DerivedDBPath(root), dbPath)) {
            record = root;
            break;
        }
    }
    return kDBSuccess;
}

// id is zero unless a row passed. The query moves the table itself, which is why the identifier
// can be read with GetInt64 and why GetVaultrineRootByName can go on to read the whole row.
int CDBFolderRootTable::FindByFilter(const std::string& filter, std::int64_t& id)
{
    id = 0;
    if (!IsOpen())
        return kDBTableNotOpen;
    orquil::xbase::Relate4 query(*GetDataHandle());
    int rc = query.QuerySet(filter);
    if (rc < 0)
        return MapEngineResult(rc);
    rc = query.Top();
    if (rc < 0)
        return MapEngineResult(rc);
    if (query.Eof())
        return kDBNotFound;
    id = GetInt64("FOLD_RT_ID");
    return kDBSuccess;
}

int CDBFolderRootTable::GetVaultrineRootByName(const std::u16string& name, CDBFolderRootRec& record)
{
    // Cleared first, so a failed search leaves an identifier of zero in the record, not the one
    // the caller passed in.
    record.FOLD_RT_ID = 0;
    std::int64_t id = 0;
    const std::string filter = UpperMatch("NAME", name, 1040) + " .AND. " +
                               UpperMatch("ROOT_TYPE", u"Vaultrine", 255) + " .AND. .NOT. DELETED()";
    const int rc = FindByFilter(filter, id);
    if (rc != kDBSuccess)
        return rc;
    ReadRow(record);
    return kDBSuccess;
}

int CDBFolderRootTable::FindRootByName(const std::u16string& name, std::int64_t& id)
{
    return FindByFilter(UpperMatch("NAME", name, 1040) + " .AND. .NOT. DELETED()", id);
}

int CDBFolderRootTable::FindRootByDBPath(const std::u16string& dbPath, std::int64_t& id)
{
    return FindByFilter(UpperMatch("DB_RT_PATH", dbPath, 600) + " .AND. .NOT. DELETED()", id);
}

int CDBFolderRootTable::FindRootForPath(const std::u16string& path, std::int64_t& id, std::u16string& below)
{
    id = 0;
    below.clear();
    std::vector<CDBFolderRootRec> roots;
    const int rc = GetFolderRootList(roots, false);
    if (rc != kDBSuccess)
        return rc;
    std::size_t best = 0;
    for (const CDBFolderRootRec& root : roots) {
        std::u16string name = root.NAME;
        // Trailing slashes go so that "/media/disk/" and "/media/disk" compare alike; the size
        // test keeps the root "/" from becoming empty.
        while (name.size() > 1 && name.back() == u'/')
            name.pop_back();
        if (name.empty() || path.compare(0, name.size(), name) != 0)
            continue;
        // Whole folder names only: "/media/disk" is not a root of "/media/disk2".
        if (name != u"/" && path.size() > name.size() && path[name.size()] != u'/')
            continue;
        // The longest name wins. For "/media/disk/a" the root "/" scores 2 and "/media/disk"
        // scores 12, so the second is taken and below is "/a". With equal lengths the root listed
        // first stays.
        if (name.size() + 1 > best) {
            best = name.size() + 1;
            id = root.FOLD_RT_ID;
            below = path.substr(std::min(path.size(), name.size()));
        }
    }
    return id ? kDBSuccess : kDBNotFound;
}

bool CDBFolderRootTable::IsLocalRoot(std::int64_t id)
{
    if (!IsOpen())
        return false;
    Data4* data = GetDataHandle();
    data->TagSelect(GetTag("ID_TAG"));
    // Any answer but zero means there is no exact match; the row the table then stands on must not
    // be read as this root.
    if (data->SeekDouble(double(id)) != 0)
        return false;
    return GetString("ROOT_TYPE") == u"Local";
}

int CDBFolderRootTable::CollectRootsNotOfTypes(CDBTempIDTable& ids, const std::vector<std::u16string>& types)
{
    int rc = ids.CreateTemporary();
    if (rc != kDBSuccess)
        return rc;
    std::vector<CDBFolderRootRec> roots;
    if ((rc = GetFolderRootList(roots, false)) != kDBSuccess)
        return rc;
    for (const CDBFolderRootRec& root : roots) {
        for (const std::u16string& type : types) {
            if (root.ROOT_TYPE != type && (rc = ids.AddID(root.FOLD_RT_ID)) != kDBSuccess)
                return rc;
        }
    }
    return kDBSuccess;
}

// ---------------------------------------------------------------- merge

int CDBFolderRootTable::MergeRoots(CDBTableBase& source, int flags, CDBFolderRootRec* pending,
                                   std::map<std::u16string, std::int64_t>* pathMap, CDBProgress* progress)
{
    // MergeFolders keeps the first pair it finds for a source folder, so pairs left from an
    // earlier merge would send folders to the wrong place.
    if (CDBTableBase* folders = Sibling(DBTable::Folder))
        folders->IdMap().clear();
    // Both pointers are borrowed from the caller and may be null. They are reset after MergeFrom
    // so a later merge cannot reach objects that are gone.
    m_pending = pending;
    m_pathMap = pathMap;
    const int rc = MergeFrom(source, flags, progress);
    m_pending = nullptr;
    m_pathMap = nullptr;
    return rc;
}

// A root is taken when the source catalogue has a top folder for it. A failed lookup also leaves
// it out, and kDBSuccess is returned so that the merge goes on with the next root.
int CDBFolderRootTable::IncludeInMerge(CDBTableBase& source, bool& include)
{
    include = false;
    CDBTableManager* sourceManager = source.GetCore().GetTableManager();
    if (!sourceManager)
        return kDBSuccess;
    auto& sourceFolders = static_cast<CDBFolderTable&>(sourceManager->GetTable(DBTable::Folder));
    std::int64_t top = 0;
    const int rc = sourceFolders.GetRootFolderID(source.GetInt64("FOLD_RT_ID"), top);
    include = rc == kDBSuccess && top != 0;
    return kDBSuccess;
}

// Matches by database path, since identifiers of two catalogues have nothing in common. The
// caller's path map is asked before the table, so it can direct a source root to a chosen root
// here; its keys must match exactly, case included.
int CDBFolderRootTable::MatchMergeRecord(CDBTableBase& source, bool& found, std::int64_t& sourceId,
                                         std::int64_t& existingId)
{
    found = false;
    existingId = 0;
    sourceId = source.GetInt64("FOLD_RT_ID");
    std::u16string key = source.GetString("DB_RT_PATH");
    if (key.empty() && m_pending)
        key = DerivedDBPath(*m_pending);
    if (m_pathMap) {
        auto hit = m_pathMap->find(key);
        if (hit != m_pathMap->end()) {
            found = true;
            existingId = hit->second;
            return kDBSuccess;
        }
    }
    // The foreign path goes into the filter quoted, so its quotes cannot change the expression.
    const int rc = FindRootByDBPath(key, existingId);
    if (rc == kDBSuccess) {
        found = true;
        return kDBSuccess;
    }
    existingId = 0;
    // No such root is an ordinary answer: found stays false with success. Other errors are passed
    // on.
    return rc == kDBNotFound ? kDBSuccess : rc;
}

// A matched root keeps its own row as it is; nothing is taken over from the source.
int CDBFolderRootTable::UpdateMergedRecord(CDBTableBase&, std::int64_t, int)
{
    return kDBSuccess;
}

int CDBFolderRootTable::AppendMergedRecord(CDBTableBase& source, std::int64_t& newId, int)
{
    CDBFolderRootRec record;
    // A pending record replaces the source row as a whole; no column of the two is mixed.
    if (m_pending) {
        record = *m_pending;
    } else {
        record.FOLD_RT_ID = source.GetInt64("FOLD_RT_ID");
        record.NAME = source.GetString("NAME");
        record.DISC_ID = source.GetString("DISC_ID");
        record.ROOT_TYPE = source.GetString("ROOT_TYPE");
        record.SYS_PATH = source.GetString("SYS_PATH");
        record.VOL_NAME = source.GetString("VOL_NAME");
        record.FS_TYPE = source.GetString("FS_TYPE");
        source.GetDateTime(nullptr, record.TS);
    }
    const int rc = AddRecord(record);
    // Holds the new identifier only when rc is kDBSuccess, because AddRecord leaves the record
    // unchanged on failure.
    newId = record.FOLD_RT_ID;
    return rc;
}

int CDBFolderRootTable::AppendRebuiltRecord(CDBTableBase& source, std::int64_t& newId)
{
    const int rc = source.AppendCopyTo(*this);
    // After the copy this table stands on the new row, so its identifier is read from here and not
    // from source.
    newId = rc == kDBSuccess ? GetInt64("FOLD_RT_ID") : 0;
    return rc;
}
