/*
 * Maintains the folder tree of each root as rows linked by PRNT_ID, with a top folder whose parent
 * is 0. Lookups seek by identifier or walk a tag, and most hold a ReadWalk meanwhile; they move
 * the current row, so code that writes seeks its row again first. Paths are resolved part by part
 * from a root's top folder, and missing parts can be created under a process-wide lock.
 * MergeFolders copies the trees of another catalogue and needs the root pairs that the root
 * table's merge has left in its IdMap.
 */
#include "catalog/tables/CDBFolderTable.h"

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/NameTagKey.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/tables/ReadWalk.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"
#include "core/IniFile.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

namespace text = orquil::text;

/// Serialises the creation of missing folders among every folder table of the process.
std::recursive_mutex& FolderCreationLock()
{
    // Built on first use, which the language makes thread-safe. It is recursive, so a thread
    // already holding it may enter again.
    static std::recursive_mutex lock;
    return lock;
}

// Builds the key of FR_PR_TAG: two numbers padded to ten digits. Root 7 with parent 0 gives
// "00000000070000000000". The fixed width keeps root 7 from matching root 70 in a walk that
// compares only the start of a key.
std::string RootParentKey(std::int64_t rootId, std::int64_t parentId)
{
    std::string key;
    AppendZeroPadded(key, rootId, 10);
    AppendZeroPadded(key, parentId, 10);
    return key;
}

} // namespace

// Both slashes separate, and empty parts are dropped: "/a//b\c/" gives a, b, c. A path of
// separators alone gives no parts, which GetFolderIDByPath resolves to the top folder.
std::vector<std::u16string> SplitFolderPath(const std::u16string& path)
{
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : path) {
        if (c == u'/' || c == u'\\') {
            if (!part.empty())
                parts.push_back(std::move(part));
            // Needed after the move as well: a moved-from string has an unspecified value and must
            // be emptied before it is filled again.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

CDBFolderTable::CDBFolderTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::Folder()) {}

CDBFolderTable::~CDBFolderTable() = default;

int CDBFolderTable::OpenTable()
{
    return CDBDeclaredTable::OpenTable();
}

int CDBFolderTable::SeekFolder(std::int64_t folderId)
{
    return SeekRowByID(*this, folderId);
}

// Reads the row the table stands on, so the caller has to seek or walk to it first. The null
// column name fetches the row's timestamp, which EditFolder compares.
void CDBFolderTable::ReadFolder(CDBFolderRec& record)
{
    record.FOLDER_ID = GetInt64("FOLDER_ID");
    record.FOLD_RT_ID = GetInt64("FOLD_RT_ID");
    record.PRNT_ID = GetInt64("PRNT_ID");
    record.NAME = GetString("NAME");
    record.FOLDR_TYPE = GetInt("FOLDR_TYPE");
    record.SORT = GetInt("SORT");
    record.ISSORTREV = std::int8_t(GetInt("ISSORTREV"));
    record.IS_EXCLUDE = std::int8_t(GetInt("IS_EXCLUDE"));
    record.ATTRS = GetInt("ATTRS");
    GetDateTime("LASTSCANDT", record.LASTSCANDT);
    GetDateTime("LAST_PLUS", record.LAST_PLUS);
    record.GROUPSET = GetInt("GROUPSET");
    record.ISGROUPREV = GetInt("ISGROUPREV");
    record.GROUPRES = GetInt("GROUPRES");
    GetDateTime(nullptr, record.TS);
}

int CDBFolderTable::GetFolder(CDBFolderRec& record)
{
    const int rc = SeekFolder(record.FOLDER_ID);
    if (rc == kDBSuccess)
        ReadFolder(record);
    return rc;
}

// The top folder is the row of this root with parent 0; the walk stops at the first one. folderId
// is zero whenever the result is not kDBSuccess.
int CDBFolderTable::GetRootFolderID(std::int64_t rootId, std::int64_t& folderId)
{
    folderId = 0;
    ReadWalk walk(*this);
    const int rc = ForEachKeyRow("FR_PR_TAG", RootParentKey(rootId, 0), [&](bool& stop) {
        folderId = GetInt64("FOLDER_ID");
        stop = true;
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    return folderId ? kDBSuccess : kDBNotFound;
}

int CDBFolderTable::GetParentFolder(std::int64_t folderId, CDBFolderRec& parent)
{
    ReadWalk walk(*this);
    int rc = SeekFolder(folderId);
    if (rc != kDBSuccess)
        return rc;
    const std::int64_t parentId = GetInt64("PRNT_ID");
    // A top folder has no parent: success with FOLDER_ID 0, while the other fields of parent keep
    // their old values.
    if (parentId == 0) {
        parent.FOLDER_ID = 0;
        return kDBSuccess;
    }
    parent.FOLDER_ID = parentId;
    return GetFolder(parent);
}

// Climbs from the folder to the top, putting each name in front of what was gathered. For b in a
// this gives "a/b/", always with a closing slash; the top folder adds nothing. The result is
// appended to path, so a caller may pass a prefix, but a failure clears path including that
// prefix.
int CDBFolderTable::GetFolderPath(std::int64_t folderId, std::u16string& path)
{
    std::u16string below;
    std::int64_t current = folderId;
    ReadWalk walk(*this);
    // A chain longer than the table has rows is a loop in damaged data.
    long guard = IsOpen() ? GetDataHandle()->RecCount() + 1 : 0;
    while (current != 0) {
        // A missing row and a used-up guard end alike in kDBNotFound, so a parent link that leads
        // nowhere does not yield half a path.
        if (SeekFolder(current) != kDBSuccess || guard-- <= 0) {
            path.clear();
            return kDBNotFound;
        }
        const std::u16string name = GetString("NAME");
        if (name != kTopFolderName)
            below = name + u"/" + below;
        current = GetInt64("PRNT_ID");
    }
    path += below;
    return kDBSuccess;
}

// Success with folderId 0 means there is no such child, so callers must test both the result and
// the identifier.
int CDBFolderTable::FindChild(std::int64_t parentId, const std::u16string& name, std::int64_t& folderId)
{
    folderId = 0;
    ReadWalk walk(*this);
    // Through the name's index, not the parent's: a folder among thousands of siblings is then
    // found without reading them all. The name itself decides, so "a" and "A" stay two folders.
    return ForEachKeyRow("NAME_TAG", NameTagKey(name, true), [&](bool& stop) {
        // The tag can offer rows of other parents, other case or longer names that begin alike;
        // parent and exact name are therefore checked on the row itself.
        if (GetInt64("PRNT_ID") == parentId && GetString("NAME") == name) {
            folderId = GetInt64("FOLDER_ID");
            stop = true;
        }
        return kDBSuccess;
    });
}

int CDBFolderTable::HasChildren(std::int64_t folderId, bool& has)
{
    has = false;
    ReadWalk walk(*this);
    return ForEachNumberRow("PRID_TAG", double(folderId), [&](bool& stop) {
        // One row is enough, so the walk ends at the first child.
        has = stop = true;
        return kDBSuccess;
    });
}

int CDBFolderTable::GetChildList(std::int64_t parentId, std::vector<CDBFolderRec>& children)
{
    children.clear();
    ReadWalk walk(*this);
    return ForEachNumberRow("PRID_TAG", double(parentId), [&](bool&) {
        // Reading the row is all that may happen here: a seek inside the visit would move the
        // table away from the walk's position.
        CDBFolderRec record;
        ReadFolder(record);
        children.push_back(std::move(record));
        return kDBSuccess;
    });
}

// The folder itself is the first entry. For a folder 1 with children 2 and 3, and 4 below 2, the
// order is 1, 2, 3, 4. DeleteFolder, GetExclusionPaths and MergeFolders depend on parents coming
// before their children.
int CDBFolderTable::GetFolderTree(std::int64_t folderId, std::vector<CDBFolderRec>& tree)
{
    tree.clear();
    ReadWalk walk(*this);
    CDBFolderRec top;
    top.FOLDER_ID = folderId;
    int rc = GetFolder(top);
    if (rc != kDBSuccess)
        return rc;
    tree.push_back(top);
    // Breadth first: parents always come before their children.
    for (std::size_t next = 0; next < tree.size(); ++next) {
        // The children are gathered in their own vector because the tree grows below, and adding
        // to it may move its elements. The outer loop uses an index for the same reason.
        std::vector<CDBFolderRec> children;
        if ((rc = GetChildList(tree[next].FOLDER_ID, children)) != kDBSuccess)
            return rc;
        for (CDBFolderRec& child : children) {
            // A folder already in the tree is not added again. Without this a parent loop in
            // damaged data would keep the walk going for ever.
            if (std::none_of(tree.begin(), tree.end(),
                             [&](const CDBFolderRec& seen) { return seen.FOLDER_ID == child.FOLDER_ID; }))
                tree.push_back(std::move(child));
        }
    }
    return kDBSuccess;
}

int CDBFolderTable::CollectSubtree(std::int64_t folderId, std::vector<std::int64_t>& ids)
{
    std::vector<CDBFolderRec> tree;
    const int rc = GetFolderTree(folderId, tree);
    // Appends to ids without clearing them, and does so even when the tree was cut short by an
    // error; rc tells whether the list is whole.
    for (const CDBFolderRec& folder : tree)
        ids.push_back(folder.FOLDER_ID);
    return rc;
}

int CDBFolderTable::FindFoldersByName(const std::u16string& name, std::vector<std::int64_t>& ids)
{
    ids.clear();
    ReadWalk walk(*this);
    // The walk accepts keys that start with this text, so a search for "foto" also lists a folder
    // named "Fotos 2020", in any case and under any parent.
    const std::string key = text::Utf16ToUtf8(text::ToUpper(name));
    return ForEachKeyRow("NAME_TAG", key, [&](bool&) {
        ids.push_back(GetInt64("FOLDER_ID"));
        return kDBSuccess;
    });
}

// Sets the columns shared by the adds and leaves PRNT_ID and FOLDER_ID to the caller. After the
// name, each step runs only if the one before succeeded, so rc holds the first error.
int CDBFolderTable::WriteSettings(const CDBFolderRec& record, bool direct)
{
    int rc = SetString("NAME", record.NAME);
    // A name too long for the column is stored shortened and does not fail the add.
    if (rc == kDBTextCut)
        rc = kDBSuccess;
    for (const auto& [name, value] :
         {std::pair{"FOLDR_TYPE", record.FOLDR_TYPE}, std::pair{"SORT", record.SORT},
          std::pair{"GROUPSET", record.GROUPSET}, std::pair{"ISGROUPREV", record.ISGROUPREV},
          std::pair{"GROUPRES", record.GROUPRES}, std::pair{"ATTRS", direct ? 0 : record.ATTRS}}) {
        // With direct set, ATTRS is stored as 0 whatever the record holds.
        if (rc == kDBSuccess)
            rc = SetInt(name, value);
    }
    if (rc == kDBSuccess)
        rc = SetFlag("IS_EXCLUDE", record.IS_EXCLUDE);
    if (rc == kDBSuccess)
        rc = SetFlag("ISSORTREV", record.ISSORTREV);
    if (rc == kDBSuccess)
        rc = SetInt64("FOLD_RT_ID", record.FOLD_RT_ID);
    if (rc == kDBSuccess)
        rc = SetDateTime("LASTSCANDT", record.LASTSCANDT);
    if (rc == kDBSuccess)
        rc = SetDateTime("LAST_PLUS", record.LAST_PLUS);
    return rc;
}

int CDBFolderTable::AddFolder(std::int64_t parentId, CDBFolderRec& record)
{
    // Parent 0 is refused because it marks a top folder; those are made by AddTopFolder.
    if (parentId < 1 || record.FOLD_RT_ID < 1)
        return kDBMissingArgument;
    std::int64_t existing = 0;
    int rc = FindChild(parentId, record.NAME, existing);
    if (rc != kDBSuccess)
        return rc;
    // FindChild compares exactly, so "Docs" can be added beside "docs" but not beside another
    // "Docs".
    if (existing != 0)
        return kDBDuplicate;
    std::int64_t id = 0;
    rc = AppendRow(
        [&] {
            int set = WriteSettings(record, false);
            if (set == kDBSuccess)
                set = SetInt64("PRNT_ID", parentId);
            // An identifier above zero is offered to the engine; 0 leaves the numbering to it. In
            // both cases the one reported by AppendRow goes into the record.
            if (set == kDBSuccess && record.FOLDER_ID > 0)
                set = SetInt64("FOLDER_ID", record.FOLDER_ID);
            return set;
        },
        &id);
    if (rc != kDBSuccess)
        return rc;
    record.PRNT_ID = parentId;
    record.FOLDER_ID = id;
    GetDateTime(nullptr, record.TS);
    return kDBSuccess;
}

// A folder can also appear as an asset of its parent, made here before the folder row. With assets
// null this is a plain AddFolder.
int CDBFolderTable::AddFolderWithAsset(CDBAssetTable* assets, std::int64_t parentId, CDBFolderRec& record)
{
    std::int64_t pseudoId = 0;
    if (assets) {
        CDBAssetRec pseudo;
        pseudo.NAME = record.NAME;
        pseudo.FOLDER_ID = parentId;
        pseudo.FILE_TP_ID = kPseudoAssetFileType;
        pseudo.m_setMask = assetbits::Mask(assetbits::FILE_TP_ID) | assetbits::Mask(assetbits::FOLDER_ID) |
                           assetbits::Mask(assetbits::NAME);
        // A folder first catalogued as an item of its parent already has its asset there: the
        // folder row is added beside it, and a failure leaves that asset alone.
        const int rc = assets->AddRecord(pseudo);
        // pseudoId is set just for an asset made by this call. It stays 0 for one that existed
        // before, and so the clean-up below cannot delete that one.
        if (rc == kDBSuccess)
            pseudoId = pseudo.ASSET_ID;
        else if (rc != kDBDuplicate)
            return rc;
    }
    const int rc = AddFolder(parentId, record);
    if (rc != kDBSuccess && pseudoId != 0)
        assets->DeleteAssetRecord(pseudoId, true);
    return rc;
}

// Takes the record's parent as it is, without looking for the parent or for a folder of the same
// name, and does not hand back the new identifier.
int CDBFolderTable::AddFolderDirect(const CDBFolderRec& record)
{
    return AppendRow([&] {
        int set = WriteSettings(record, true);
        if (set == kDBSuccess)
            set = SetInt64("PRNT_ID", record.PRNT_ID);
        if (set == kDBSuccess && record.FOLDER_ID > 0)
            set = SetInt64("FOLDER_ID", record.FOLDER_ID);
        return set;
    });
}

// Does not look for an existing top folder, so callers ask GetRootFolderID first or have just made
// the root, as AddFolderRoot does.
int CDBFolderTable::AddTopFolder(std::int64_t rootId, std::int64_t& folderId)
{
    CDBFolderRec top;
    top.NAME = kTopFolderName;
    top.FOLD_RT_ID = rootId;
    // The flag uses 1 for yes and -1 for no. IsExcluded tests for 1, and a test for non-zero would
    // take this folder as excluded.
    top.IS_EXCLUDE = -1;
    return AppendRow(
        [&] {
            int set = WriteSettings(top, true);
            if (set == kDBSuccess)
                set = SetInt64("PRNT_ID", 0);
            return set;
        },
        &folderId);
}

// Looks without the lock first, so the common case of an existing folder does not wait for others.
// With create off, a missing folder is kDBNotFound.
int CDBFolderTable::GetOrAddChild(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                                  bool excluded, bool& created, std::int64_t& folderId)
{
    created = false;
    int rc = FindChild(parentId, name, folderId);
    if (rc != kDBSuccess || folderId != 0)
        return rc;
    if (!create)
        return kDBNotFound;
    std::lock_guard lock(FolderCreationLock());
    // Another connection may have made it while this one waited.
    if ((rc = FindChild(parentId, name, folderId)) != kDBSuccess || folderId != 0)
        return rc;
    rc = AddFolderLocked(rootId, parentId, name, excluded, folderId, nullptr);
    created = rc == kDBSuccess;
    return rc;
}

// Callers hold FolderCreationLock and have looked for the name again under it. folderId is 0 on
// failure.
int CDBFolderTable::AddFolderLocked(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                                    bool excluded, std::int64_t& folderId, CDBAssetTable* assets)
{
    CDBFolderRec record;
    record.NAME = name;
    record.FOLD_RT_ID = rootId;
    record.IS_EXCLUDE = excluded ? 1 : -1;
    const int rc = AddFolderWithAsset(assets, parentId, record);
    folderId = rc == kDBSuccess ? record.FOLDER_ID : 0;
    return rc;
}

// Follows the parts of path from the top folder of the root; an empty path is the top folder
// itself. With "a/b/c" where only a exists, a is found, then b and c are created and created
// becomes true. folderId is set at the very end, so a failure on c leaves it 0 while b stays in
// the table.
int CDBFolderTable::GetFolderIDByPath(std::int64_t rootId, const std::u16string& path, bool create,
                                      bool knownExcluded, bool& created, std::int64_t& folderId, CDBAssetTable* assets)
{
    created = false;
    folderId = 0;
    // A walk that may add folders writes: then each lookup holds its own.
    std::optional<ReadWalk> walk;
    if (!create)
        walk.emplace(*this);
    std::int64_t current = 0;
    int rc = GetRootFolderID(rootId, current);
    if (rc != kDBSuccess)
        return rc;
    bool excluded = knownExcluded;
    bool exclusionKnown = knownExcluded;
    // Not taken yet: a path that exists in full never locks. Once a part is missing the lock is
    // held until the return, so the remaining parts are created under it as well.
    std::unique_lock<std::recursive_mutex> lock(FolderCreationLock(), std::defer_lock);
    for (const std::u16string& part : SplitFolderPath(path)) {
        std::int64_t child = 0;
        if ((rc = FindChild(current, part, child)) != kDBSuccess)
            return rc;
        if (child == 0 && create) {
            if (!lock.owns_lock())
                lock.lock();
            // Another thread may have added the part between the first look and the lock; without
            // this second look the add would fail as a duplicate.
            if ((rc = FindChild(current, part, child)) != kDBSuccess)
                return rc;
            if (child == 0) {
                if ((rc = AddFolderLocked(rootId, current, part, excluded, child, assets)) != kDBSuccess)
                    return rc;
                created = true;
                // A folder just made already carries the exclusion passed in, so the check further
                // down is skipped.
                current = child;
                continue;
            }
        }
        if (child == 0)
            return kDBNotFound;
        // Exclusion is inherited: after the first excluded folder on the way, folders created
        // further down are marked excluded too, and no more rows are read for it.
        if (!exclusionKnown && IsExcluded(child))
            excluded = exclusionKnown = true;
        current = child;
    }
    folderId = current;
    return kDBSuccess;
}

// Accepts a database path in angle brackets or a path of the file system. "<Local/12>/a/b"
// searches the root "Local/12" and resolves "a/b/" below it; "/media/disk/a" goes to the root with
// the longest matching name.
int CDBFolderTable::GetFolderIDByFullPath(const std::u16string& pathIn, bool create, bool knownExcluded,
                                          bool& created, std::int64_t& folderId, CDBAssetTable* assets)
{
    created = false;
    folderId = 0;
    if (pathIn.empty())
        return kDBMissingArgument;
    auto* roots = static_cast<CDBFolderRootTable*>(Sibling(DBTable::FolderRoot));
    if (!roots)
        return kDBTableNotOpen;
    std::u16string path = pathIn;
    // The closing slash lets "<Local/12>" alone contain the ">/" searched for below, with nothing
    // left after it. SplitFolderPath ignores the extra separator.
    if (path.back() != u'/')
        path += u'/';
    std::int64_t rootId = 0;
    std::u16string below;
    const auto marker = path.find(u">/");
    int rc = kDBSuccess;
    if (path.front() == u'<' && marker != std::u16string::npos) {
        rc = roots->FindRootByDBPath(path.substr(1, marker - 1), rootId);
        below = path.substr(marker + 2);
    } else {
        rc = roots->FindRootForPath(path, rootId, below);
    }
    if (rc != kDBSuccess)
        return rc;
    return GetFolderIDByPath(rootId, below, create, knownExcluded, created, folderId, assets);
}

// Changes settings, name and dates but not the parent or the root; those are the work of
// MoveFolderTree. The record must hold the timestamp it was read with, and gets the new one on
// success.
int CDBFolderTable::EditFolder(CDBFolderRec& record)
{
    int rc = SeekFolder(record.FOLDER_ID);
    if (rc != kDBSuccess)
        return rc;
    // Lock first, then compare: a writer between the two would otherwise be overwritten.
    if ((rc = LockCurrentRow(*this)) != kDBSuccess)
        return rc;
    if (CompareTimestamp(record.TS) != 0)
        return UnlockTable(kDBRowChanged);
    for (const auto& [name, value] :
         {std::pair{"FOLDR_TYPE", record.FOLDR_TYPE}, std::pair{"SORT", record.SORT},
          std::pair{"GROUPSET", record.GROUPSET}, std::pair{"ISGROUPREV", record.ISGROUPREV},
          std::pair{"GROUPRES", record.GROUPRES}, std::pair{"ATTRS", record.ATTRS}}) {
        if (rc == kDBSuccess)
            rc = SetInt(name, value);
    }
    if (rc == kDBSuccess)
        rc = SetFlag("IS_EXCLUDE", record.IS_EXCLUDE);
    if (rc == kDBSuccess)
        rc = SetFlag("ISSORTREV", record.ISSORTREV);
    // A shortened name counts as written, as in the add.
    if (rc == kDBSuccess && (rc = SetString("NAME", record.NAME)) == kDBTextCut)
        rc = kDBSuccess;
    // Dates the column cannot hold are left out, as everywhere but in the add.
    if (rc == kDBSuccess && (rc = SetDateTime("LASTSCANDT", record.LASTSCANDT)) == kDBDateOutOfRange)
        rc = kDBSuccess;
    if (rc == kDBSuccess && (rc = SetDateTime("LAST_PLUS", record.LAST_PLUS)) == kDBDateOutOfRange)
        rc = kDBSuccess;
    if (rc == kDBSuccess)
        rc = WriteRecord();
    // Also reached when a step above failed, so the lock never outlives the edit.
    rc = UnlockTable(rc);
    if (rc == kDBSuccess)
        GetDateTime(nullptr, record.TS);
    return rc;
}

int CDBFolderTable::DeleteFolder(std::int64_t folderId, bool force)
{
    bool has = false;
    int rc = HasChildren(folderId, has);
    if (rc != kDBSuccess)
        return rc;
    if (has && !force)
        return kDBHasChildren;
    // The list starts with the folder itself, so it is never empty here, even for a folder without
    // children.
    std::vector<std::int64_t> subtree;
    if ((rc = CollectSubtree(folderId, subtree)) != kDBSuccess)
        return rc;
    // Children first, so a failure leaves no row without its parent.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        if ((rc = DeleteRecord(*it)) != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Only the moved folder gets a new parent; its descendants refer to each other by identifiers that
// do not change. They are rewritten just when the root differs, because each row stores its root.
int CDBFolderTable::MoveFolderTree(std::int64_t folderId, std::int64_t newRootId, std::int64_t newParentId)
{
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    int rc = GetFolder(folder);
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> subtree;
    // Gathered before the first write, while the tree still hangs together as it was. Under the
    // same root the list stays empty and the loop at the end does nothing.
    if (folder.FOLD_RT_ID != newRootId && (rc = CollectSubtree(folderId, subtree)) != kDBSuccess)
        return rc;
    // Collecting the subtree has moved the table, so the folder is sought again before its row is
    // locked.
    if ((rc = SeekFolder(folderId)) != kDBSuccess || (rc = LockCurrentRow(*this)) != kDBSuccess)
        return rc;
    rc = SetInt64("PRNT_ID", newParentId);
    if (rc == kDBSuccess)
        rc = SetInt64("FOLD_RT_ID", newRootId);
    if (rc == kDBSuccess)
        rc = WriteRecord();
    if ((rc = UnlockTable(rc)) != kDBSuccess)
        return rc;
    for (std::int64_t id : subtree) {
        if (id == folderId)
            continue;
        // Each row is locked and released by itself. A failure stops here, with the rows handled
        // so far already under the new root.
        if ((rc = SeekFolder(id)) != kDBSuccess || (rc = LockCurrentRow(*this)) != kDBSuccess)
            return rc;
        rc = SetInt64("FOLD_RT_ID", newRootId);
        if (rc == kDBSuccess)
            rc = WriteRecord();
        if ((rc = UnlockTable(rc)) != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

bool CDBFolderTable::IsExcluded(std::int64_t folderId)
{
    return SeekFolder(folderId) == kDBSuccess && GetInt("IS_EXCLUDE") == 1;
}

bool CDBFolderTable::IsOnLocalRoot(std::int64_t folderId)
{
    if (SeekFolder(folderId) != kDBSuccess)
        return false;
    // A folder row stores its root directly, so no climb through the parents is needed. Without a
    // root table the answer is false.
    const std::int64_t rootId = GetInt64("FOLD_RT_ID");
    auto* roots = static_cast<CDBFolderRootTable*>(Sibling(DBTable::FolderRoot));
    return roots && roots->IsLocalRoot(rootId);
}

int CDBFolderTable::GetExclusionPaths(std::int64_t folderId, std::vector<std::u16string>& paths)
{
    std::vector<CDBFolderRec> tree;
    int rc = GetFolderTree(folderId, tree);
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> excluded;
    for (const CDBFolderRec& folder : tree) {
        // The starting folder is left out even if excluded, and it is not noted as an excluded
        // parent, so its excluded children still get their paths.
        if (folder.IS_EXCLUDE != 1 || folder.FOLDER_ID == folderId)
            continue;
        // Only the topmost excluded folder of a branch.
        if (std::find(excluded.begin(), excluded.end(), folder.PRNT_ID) != excluded.end()) {
            // Noted without a path, so that its own excluded children are recognised in turn. With
            // a, a/b and a/b/c all excluded, only "a/" is listed. This works because the tree
            // gives parents first.
            excluded.push_back(folder.FOLDER_ID);
            continue;
        }
        excluded.push_back(folder.FOLDER_ID);
        std::u16string path;
        if ((rc = GetFolderPath(folder.FOLDER_ID, path)) != kDBSuccess)
            return rc;
        paths.push_back(path);
    }
    return kDBSuccess;
}

int CDBFolderTable::AppendRebuiltRecord(CDBTableBase& source, std::int64_t& newId)
{
    const int rc = source.AppendCopyTo(*this);
    // Read from this table, which stands on the copied row after a successful copy.
    newId = rc == kDBSuccess ? GetInt64("FOLDER_ID") : 0;
    return rc;
}

// Walks the source tree of each merged root, finds or creates the matching folder here, and
// records source and own identifier in IdMap. Roots have to be merged before, since their IdMap
// says which own root takes which tree.
int CDBFolderTable::MergeFolders(CDBFolderTable& source, const std::u16string& myDocuments,
                                 const std::u16string& desktop, CDBProgress* progress)
{
    if (progress && !progress->Report(text::Utf8ToUtf16(TableName()), 1))
        return kDBCancelled;
    auto* roots = static_cast<CDBFolderRootTable*>(Sibling(DBTable::FolderRoot));
    if (!roots || !IsOpen() || !source.IsOpen())
        return kDBTableNotOpen;
    // Answers 0 for an empty, unknown or failing location. The comparisons below then treat the
    // special folder as absent, and the merge goes on.
    auto resolve = [](CDBFolderTable& table, const std::u16string& location, bool create) {
        bool created = false;
        std::int64_t id = 0;
        if (location.empty() || table.GetFolderIDByFullPath(location, create, false, created, id, nullptr) != kDBSuccess)
            return std::int64_t{0};
        return id;
    };
    // Created here if missing, so the special folders of the source have a target. Lookups in the
    // source pass false for create and add nothing to it.
    const std::int64_t ownDocuments = resolve(*this, myDocuments, true);
    const std::int64_t ownDesktop = resolve(*this, desktop, true);
    const std::u16string ini = source.GetCore().GetCatalogFolder() + u"ExportInfo.ini";
    auto exported = [&](const char16_t* key) {
        std::u16string value = orquil::ini::ReadString(u"ExportInfo", key, ini).value_or(u"");
        if (value.size() > 260)
            value.resize(260);
        return resolve(source, value, false);
    };
    const std::int64_t sourceDocuments = exported(u"MyDocuments");
    const std::int64_t sourceDesktop = exported(u"Desktop");

    int rc = kDBSuccess;
    const std::map<std::int64_t, std::int64_t> rootPairs = roots->IdMap();
    for (const auto& [sourceRoot, ownRoot] : rootPairs) {
        // A source root without a partner here is passed over together with its folders.
        if (ownRoot < 1)
            continue;
        std::int64_t sourceTop = 0;
        if (source.GetRootFolderID(sourceRoot, sourceTop) != kDBSuccess)
            continue;
        std::vector<CDBFolderRec> tree;
        if ((rc = source.GetFolderTree(sourceTop, tree)) != kDBSuccess)
            return rc;
        for (const CDBFolderRec& folder : tree) {
            // Parents come first in the tree, so the parent's pair is already recorded. If source
            // folder 20 became 50, a child "a" of 20 is looked for under 50.
            auto mappedParent = IdMap().find(folder.PRNT_ID);
            const bool hasParent = folder.FOLDER_ID != sourceTop && mappedParent != IdMap().end() &&
                                   mappedParent->second > 0;
            std::int64_t own = 0;
            // These two folders go to their counterparts here whatever their name or parent, and
            // their children follow through IdMap.
            if (folder.FOLDER_ID == sourceDocuments && ownDocuments)
                own = ownDocuments;
            else if (folder.FOLDER_ID == sourceDesktop && ownDesktop)
                own = ownDesktop;
            else if (hasParent)
                rc = FindChild(mappedParent->second, folder.NAME, own);
            else
                rc = GetRootFolderID(ownRoot, own) == kDBSuccess ? kDBSuccess : (own = 0, kDBSuccess);
            if (rc != kDBSuccess)
                return rc;
            if (own == 0) {
                if (hasParent) {
                    CDBFolderRec added = folder;
                    // The source's number may belong to a different folder here, so it is cleared
                    // and the engine assigns one.
                    added.FOLDER_ID = 0;
                    added.FOLD_RT_ID = ownRoot;
                    rc = AddFolder(mappedParent->second, added);
                    own = added.FOLDER_ID;
                } else {
                    rc = AddTopFolder(ownRoot, own);
                }
                if (rc != kDBSuccess)
                    return rc;
            }
            // A usable pair that is already there is kept; a missing one, or one below 1, is set.
            auto known = IdMap().find(folder.FOLDER_ID);
            if (known == IdMap().end() || known->second < 1)
                IdMap()[folder.FOLDER_ID] = own;
        }
    }
    return kDBSuccess;
}
