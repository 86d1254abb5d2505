// Asset scan checks, maintenance queries and the calendar's date queries.

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/ReadWalk.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Relate4.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace {

namespace text = orquil::text;
namespace bits = assetbits;

// Drops everything below a millisecond, so two stamps that differ only there compare as equal:
// 12,345,678 and 12,349,999 ticks both give 1234.
std::uint64_t Milliseconds(const FILETIME& time)
{
    return orquil::time::ToTicks(time) / 10000;
}

// Granularity 2 compares days and anything above it compares hours. Lower values go to the table's
// own precision comparison, where 0 means a match.
bool SamePeriod(const FILETIME& a, const FILETIME& b, int granularity)
{
    // A day or an hour is a whole run of ticks: comparing the runs needs no calendar date.
    if (granularity >= 2) {
        const std::uint64_t span = granularity == 2 ? 864'000'000'000ull : 36'000'000'000ull;
        // Whole division numbers the runs from tick zero. With the day span, ticks 863,999,999,999
        // and 864,000,000,000 give runs 0 and 1, so they are different days although one tick
        // apart.
        return orquil::time::ToTicks(a) / span == orquil::time::ToTicks(b) / span;
    }
    return CDBTableBase::CompareByPrecision(a, b, granularity) == 0;
}

} // namespace

// ---------------------------------------------------------------- scan checks

int CDBAssetTable::GetScanInfo(std::vector<CDBAssetRec*>& records, std::uint64_t readMask,
                               const std::vector<std::int64_t>& fieldIds, bool checkThumbnails, bool checkThumbnail1,
                               bool requireExifScan, bool requireDBScan, int width, int height, int colourTransform,
                               bool rotatedWanted)
{
    // A folder's worth of checks reads rows only: each table read is held once for the whole
    // list instead of locked again for every row of every picture.
    std::deque<ReadWalk> walks;
    std::vector<CDBTableBase*> held;
    const auto hold = [&](CDBTableBase* table) {
        // A missing table is passed over, and a table asked for twice keeps its single walk. That
        // lets the loop below call this for every picture without piling up holds.
        if (!table || std::find(held.begin(), held.end(), table) != held.end())
            return;
        held.push_back(table);
        // A deque leaves its earlier elements where they are as it grows, so no walk is moved
        // while it holds its table. All of them end when the method returns, on any path.
        walks.emplace_back(table);
    };
    CDBTableManager* manager = GetCore().GetTableManager();
    hold(this);
    hold(Sibling(DBTable::JoinCategoryAsset));
    hold(Sibling(DBTable::JoinKeywordAsset));
    hold(Sibling(DBTable::LookupListItem));
    hold(FieldSetFields());
    if (manager && checkThumbnails) {
        hold(manager->GetThumbTable(1));
        hold(manager->GetThumbTable(2));
    }
    for (CDBAssetRec* record : records) {
        if (!record)
            continue;
        if (record->FOLDER_ID <= 0 || record->NAME.empty()) {
            // Status bits are added to whatever the record already carries. A problem with one
            // record only marks that record, and the loop goes on to the next.
            record->ScanStatus |= kScanNoFolderOrName;
            continue;
        }
        // Fills in the record's ASSET_ID, which every later step for this record relies on. Not
        // found is an ordinary finding here; any other failure ends the whole list and leaves the
        // remaining records unchecked.
        int rc = FindAssetByName(record->FOLDER_ID, record->NAME, record->ASSET_ID);
        if (rc == kDBNotFound) {
            record->ScanStatus |= kScanNotCatalogued;
            continue;
        }
        if (rc != kDBSuccess)
            return rc;
        // The tests below read these four columns, so they are fetched whatever the caller's own
        // mask asks for.
        const std::uint64_t mask = readMask | bits::Mask(bits::LMTSCNCMPL) | bits::Mask(bits::HASEXIFSCN) |
                                   bits::Mask(bits::HASZELDBSC) | bits::Mask(bits::ISTHMBROT);
        if ((rc = GetRecord(record->ASSET_ID, mask, fieldIds, *record, true)) != kDBSuccess)
            return rc;
        // The file's time must equal the one noted at the last scan to the millisecond. An older
        // file counts as changed just as a newer one does.
        if (Milliseconds(record->FileModified) != Milliseconds(record->LMTSCNCMPL) ||
            (requireExifScan && record->HASEXIFSCN != 1) || (requireDBScan && record->HASZELDBSC != 1)) {
            // A rescan is already due, so the thumbnail and orientation checks are skipped for
            // this record.
            record->ScanStatus |= kScanRescan;
            continue;
        }
        if (!checkThumbnails) {
            // This is an assignment, not an added bit: with no thumbnails to check the record is
            // up to date, and any status it brought along is cleared.
            record->ScanStatus = 0;
            continue;
        }
        // Both sizes come from the table's current row, so they must be read after GetRecord and
        // before anything moves the table to another row.
        const int imageWidth = GetInt("WIDTH");
        const int imageHeight = GetInt("HEIGHT");
        bool checked = false;
        if (checkThumbnail1) {
            CDBThumbTable* thumbs = manager ? manager->GetThumbTable(1) : nullptr;
            bool found = false, fits = false, embedded = false;
            if (thumbs && thumbs->IsOpen() &&
                (rc = thumbs->CheckThumbnail(record->ASSET_ID, width, height, imageWidth, imageHeight, found, fits,
                                             embedded)) != kDBSuccess)
                return rc;
            // found also stays false when the thumbnail table is missing or closed, so that case
            // asks for a rescan too.
            if (!found)
                record->ScanStatus |= kScanRescan;
            else if (!fits)
                record->ScanStatus |= kScanThumb1TooSmall;
            else if (embedded)
                record->ScanStatus |= kScanThumb1Embedded;
            // A missing or too small first thumbnail settles the matter, and the second table is
            // not consulted. One that fits, embedded or not, goes on to the second check.
            checked = !found || !fits;
        }
        if (!checked) {
            CDBThumbTable* thumbs = manager ? manager->GetThumbTable(2) : nullptr;
            bool found = false, fits = false, embedded = false;
            // Unlike the check of the first table, this one also passes the wanted colour
            // transform.
            if (thumbs && thumbs->IsOpen() &&
                (rc = thumbs->CheckThumbnail(record->ASSET_ID, width, height, imageWidth, imageHeight, found, fits,
                                             embedded, &colourTransform)) != kDBSuccess)
                return rc;
            if (!found)
                record->ScanStatus |= kScanRescan;
            else if (fits)
                record->ScanStatus = 0;
            else
                record->ScanStatus |= kScanThumb2NoFit;
            // Comes after the branch above because that branch may set the status to 0; added
            // earlier, this bit would be lost.
            if (found && embedded)
                record->ScanStatus |= kScanThumb2Embedded;
        }
        if ((rc = SeekAsset(record->ASSET_ID)) != kDBSuccess)
            return rc;
        // Orientation: found by its field ID, whatever language named the field.
        bool upright = true;
        CDBFieldSetFieldTable* fields = FieldSetFields();
        CDBFieldSetFieldRec orientation;
        if (fields && fields->GetFieldByID(kFieldSetExifOrientation, orientation) == kDBSuccess) {
            if (CDBSubTableBase* sub = GetSubTable(orientation.FS_TABL_ID)) {
                // The sub-table is known only once the field definition has been read, so it joins
                // the held tables here. For later pictures the call finds it already held and does
                // nothing.
                hold(sub);
                CDBFieldValueSingleLookupList value(kFieldSetExifOrientation);
                sub->ReadValue(record->ASSET_ID, value, orientation);
                auto* items = static_cast<CDBLookupListItemTable*>(Sibling(DBTable::LookupListItem));
                CDBLookupListItemRec item;
                // The picture counts as turned only when the value, its list item and a non-empty
                // key are all present. If any is missing, upright keeps its starting value of
                // true. Key 1 is the EXIF code for normal orientation.
                if (value.GetLoaded() == kFieldValueLoaded && value.GetValue() > 0 && items &&
                    items->GetItem(value.GetValue(), item) == kDBSuccess && !item.KEY.empty())
                    upright = item.KEY == "1";
            }
        }
        // When rotated thumbnails are wanted, a turned picture without the rotated mark needs a
        // rescan. When they are not wanted, any thumbnail carrying the mark does, whatever the
        // orientation.
        if (rotatedWanted ? (!upright && record->ISTHMBROT != 1) : record->ISTHMBROT == 1)
            record->ScanStatus |= kScanRescan;
    }
    return kDBSuccess;
}

// Keeps the pointer, not a copy: the map must outlive its use here, until ClearImageTypeMap or
// another call replaces it. Null switches the lookup off.
int CDBAssetTable::SetImageTypeMap(const std::map<std::u16string, int>* map)
{
    m_imageTypes = map;
    return kDBSuccess;
}

int CDBAssetTable::GetImageTypeByExtension(const std::u16string& name, std::int64_t& itemId)
{
    // Success with an ID of 0 is the answer for a type that is not known: no map set, no
    // extension, an extension not in the map, or one mapped to 0.
    itemId = 0;
    // Only the part after the last dot counts: "a.tar.gz" is looked up as "gz", and "photo." has
    // no extension.
    const auto dot = name.rfind(u'.');
    if (!m_imageTypes || dot == std::u16string::npos || dot + 1 >= name.size())
        return kDBSuccess;
    auto found = m_imageTypes->find(text::ToLower(name.substr(dot + 1)));
    // The lower-case form is tried first, then the extension as written, so a map key holding
    // capitals is still found when the name spells it the same way.
    if (found == m_imageTypes->end())
        found = m_imageTypes->find(name.substr(dot + 1));
    if (found == m_imageTypes->end() || found->second == 0)
        return kDBSuccess;
    auto* items = static_cast<CDBLookupListItemTable*>(Sibling(DBTable::LookupListItem));
    if (!items || !items->IsOpen())
        return kDBTableNotOpen;
    // The mapped number is turned into text because the list's items are looked up by a string
    // key.
    return items->FindItemID(kImageTypeListId, std::to_string(found->second), itemId);
}

// Works in two passes: the first only notes the numbers of the rows to reset, the second locks and
// rewrites them one at a time. No row is therefore changed while the table is being walked.
int CDBAssetTable::ResetRipInfo(int& count)
{
    count = 0;
    std::vector<long> rows;
    int rc = ForEachLiveRow([&] {
        FILETIME raw{};
        GetDateTime("RAWDATE", raw);
        // Either mark is enough to select a row: the flag set to 1, or any raw date at all.
        if (GetInt("RPPUSED") == 1 || orquil::time::ToTicks(raw) != 0)
            rows.push_back(GetDataHandle()->RecNo());
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < rows.size() && rc == kDBSuccess; ++i) {
        // Locked before it is read, so a change made to the row meanwhile is written back with it.
        if ((rc = LockRecord(rows[i])) != kDBSuccess)
            break;
        if ((rc = MapEngineResult(GetDataHandle()->Go(rows[i]))) != kDBSuccess) {
            // UnlockTable is handed the failure and its answer is returned, so the lock is
            // released on this path as well.
            rc = UnlockTable(rc);
            break;
        }
        rc = SetDateTime("RAWDATE", FILETIME{});
        if (rc == kDBSuccess)
            rc = SetFlag("RPPUSED", -1);
        if (rc == kDBSuccess)
            rc = WriteRecord();
        // A row counts only once it has been written and unlocked. On a failure the loop ends, and
        // count tells how many rows were completed before it.
        if ((rc = UnlockTable(rc)) == kDBSuccess)
            ++count;
    }
    return rc;
}

// Gathers the non-blank values of a text column, sorts them without regard to case and keeps one
// spelling of each. It moves the position of the table it reads.
int CDBAssetTable::GetDistinctFieldValues(const CDBFieldSetFieldRec& field, std::vector<std::u16string>& values)
{
    values.clear();
    // Other data types give an empty list and success, not an error.
    if (field.DATA_TYPE != kFieldString && field.DATA_TYPE != kFieldMemo)
        return kDBSuccess;
    // A field with sub-table ID 0 has its column in the asset table itself.
    CDBTableBase* table = field.FS_TABL_ID != 0 ? static_cast<CDBTableBase*>(GetSubTable(field.FS_TABL_ID)) : this;
    if (!table || !table->IsOpen())
        return kDBTableNotOpen;
    std::vector<std::u16string> all;
    Data4* data = table->GetDataHandle();
    // With no tag selected the rows come in file order, which also decides the spelling that is
    // kept below.
    data->TagSelect(nullptr);
    for (int rc = data->Top(); !data->Eof(); rc = data->Skip(1)) {
        if (rc < 0)
            return table->MapEngineResult(rc);
        if (data->Deleted())
            continue;
        std::u16string value = field.DATA_TYPE == kFieldMemo ? table->GetMemoString(field.COL_NAME)
                                                             : table->GetString(field.COL_NAME);
        // Trailing spaces are cut from string columns, while memo text keeps its own. For an
        // all-blank value the search gives npos, and npos + 1 wraps to 0, so the whole string is
        // erased.
        if (field.DATA_TYPE == kFieldString)
            value.erase(value.find_last_not_of(u' ') + 1);
        if (value.find_first_not_of(u' ') != std::u16string::npos)
            all.push_back(std::move(value));
    }
    // A stable sort keeps values that differ only in case in file order, and the loop below takes
    // the first of them: rows "Paris", "PARIS", "Oslo" give "Oslo", "Paris".
    std::stable_sort(all.begin(), all.end(),
                     [](const std::u16string& a, const std::u16string& b) { return text::ToUpper(a) < text::ToUpper(b); });
    std::u16string previous;
    for (const std::u16string& value : all) {
        std::u16string upper = text::ToUpper(value);
        // The test for an empty result keeps the first value from being compared with a previous
        // one that does not exist yet.
        if (!values.empty() && upper == previous)
            continue;
        previous = std::move(upper);
        values.push_back(value);
    }
    return kDBSuccess;
}

// Answers the listed assets and, for each folder's pseudo-asset among them, the assets of that
// folder's subtree. The result is not made unique: an asset listed itself and also lying below a
// listed folder appears twice.
int CDBAssetTable::ExpandFolderAssets(const std::vector<std::int64_t>& ids, std::vector<std::int64_t>& out)
{
    out.clear();
    auto* folders = static_cast<CDBFolderTable*>(Sibling(DBTable::Folder));
    if (!folders)
        return kDBTableNotOpen;
    std::vector<std::int64_t> subtree;
    for (std::int64_t id : ids) {
        // An ID that cannot be found is left out without failing the call.
        if (SeekAsset(id) != kDBSuccess)
            continue;
        out.push_back(id);
        if (GetInt64("FILE_TP_ID") != kPseudoAssetFileType)
            continue;
        const std::u16string name = GetString("NAME");
        std::int64_t folder = 0;
        // The pseudo-asset lies in the parent folder and bears its folder's name, so the real
        // folder is the child of that name under FOLDER_ID.
        int rc = folders->FindChild(GetInt64("FOLDER_ID"), name, folder);
        if (rc == kDBSuccess && folder != 0)
            rc = folders->CollectSubtree(folder, subtree);
        if (rc != kDBSuccess)
            return rc;
    }
    // Runs after all IDs are resolved, because this walk moves the asset table from row to row
    // through the folder tag.
    for (std::int64_t folder : subtree) {
        const int rc = ForEachNumberRow("F_ID_TAG", double(folder), [&](bool&) {
            out.push_back(GetInt64("ASSET_ID"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

bool CDBAssetTable::HasSubTableRow(std::int64_t assetId, std::int64_t fieldSetTableId)
{
    CDBSubTableBase* sub = GetSubTable(fieldSetTableId);
    return sub && sub->HasRow(assetId);
}

int CDBAssetTable::AppendRebuiltRecord(CDBTableBase& source, std::int64_t& newId)
{
    const int rc = source.AppendCopyTo(*this);
    // Relies on the appended copy being this table's current row, from which its ID is read. On
    // failure the ID is 0.
    newId = rc == kDBSuccess ? GetInt64("ASSET_ID") : 0;
    return rc;
}

// ---------------------------------------------------------------- date queries

int CDBAssetTable::SeekDate(const std::string& column, const FILETIME& start)
{
    // The tag is looked up under the column's own name, so a date column without such a tag cannot
    // be queried. The tag stays selected afterwards, and the callers' Skip and Bottom calls depend
    // on that to move in date order.
    Tag4* tag = GetTag(column);
    if (!tag)
        return kDBTagMissing;
    Data4* data = GetDataHandle();
    data->TagSelect(tag);
    int rc = 0;
    // A zero start means no lower bound, so the walk begins at the first entry.
    if (orquil::time::ToTicks(start) == 0) {
        rc = data->Top();
    } else {
        std::string key;
        if (FormatDateTime(start, key) != kDBSuccess)
            return kDBDateOutOfRange;
        rc = data->Seek(key);
    }
    // Only negative answers are failures. A start date that no row holds exactly is fine, since
    // the callers work from the position reached; the end of the table means nothing lies at or
    // after it.
    if (rc < 0)
        return MapEngineResult(rc);
    return data->Eof() ? kDBNotFound : kDBSuccess;
}

// Tests the current row. The date is written before the later tests run, so it means something to
// the caller only when the answer is true.
bool CDBAssetTable::PassesDateFilter(const std::string& column, const std::string& filterColumn, bool filterFlag,
                                     const std::vector<std::int64_t>& assetTypes, bool testOnline, FILETIME& date)
{
    Data4* data = GetDataHandle();
    if (data->Deleted() || GetInt64("FILE_TP_ID") == kPseudoAssetFileType)
        return false;
    GetDateTime(column, date);
    if (orquil::time::ToTicks(date) == 0)
        return false;
    // The flag names the rows to drop: with true, rows whose filter column is 1 are refused; with
    // false, only those rows pass.
    if (!filterColumn.empty() && (GetInt(filterColumn) == 1) == filterFlag)
        return false;
    if (testOnline && GetInt("ZELONLINE") == 1)
        return false;
    // An empty list means no restriction by type. Otherwise the row's file type must be joined to
    // at least one of the wanted asset types.
    if (!assetTypes.empty()) {
        auto* joins = static_cast<CDBDeclaredTable*>(Sibling(DBTable::JoinAssetTypeFileType));
        if (!joins)
            return false;
        bool member = false;
        const long recno = data->RecNo();
        joins->ForEachNumberRow("FTYPID_TAG", double(GetInt64("FILE_TP_ID")), [&](bool& stop) {
            const std::int64_t type = joins->GetInt64("ASST_TP_ID");
            // Sets both variables at once, so the walk over the joins ends at the first match.
            member = stop = std::find(assetTypes.begin(), assetTypes.end(), type) != assetTypes.end();
            return kDBSuccess;
        });
        (void)recno;
        if (!member)
            return false;
    }
    return true;
}

// Tests the current row first and moves only when it fails, leaving the table on the row it
// answers. A caller wanting the next one must step off that row itself, or it gets the same row
// again.
int CDBAssetTable::SkipToNextDated(const std::string& column, const std::string& filterColumn, bool filterFlag,
                                   int direction, const std::vector<std::int64_t>& assetTypes, bool testOnline,
                                   FILETIME& date)
{
    Data4* data = GetDataHandle();
    while (!data->Eof() && !data->Bof()) {
        if (PassesDateFilter(column, filterColumn, filterFlag, assetTypes, testOnline, date))
            return kDBSuccess;
        const int rc = data->Skip(direction >= 1 ? 1 : -1);
        if (rc < 0)
            return MapEngineResult(rc);
    }
    return kDBNotFound;
}

// Groups are appended to the caller's list, which is not cleared. The work goes in three steps:
// take the row numbers from the tag, read the rows in file order, then group them in date order.
int CDBAssetTable::GetDateCount(const std::string& column, const std::string& filterColumn, bool filterFlag,
                                const FILETIME& from, const FILETIME& to, int granularity,
                                std::vector<CDBDateCountRec>& groups, const std::vector<std::int64_t>& assetTypes)
{
    std::string fromKey, toKey;
    if (FormatDateTime(from, fromKey) != kDBSuccess || FormatDateTime(to, toKey) != kDBSuccess)
        return kDBDateOutOfRange;
    const std::uint64_t limit = orquil::time::ToTicks(to);
    // Zero stands for an open end. Both dates are formatted first for the range check, then the
    // key of an open end is emptied.
    if (orquil::time::ToTicks(from) == 0)
        fromKey.clear();
    if (limit == 0)
        toKey.clear();
    Tag4* tag = GetTag(column);
    if (!tag)
        return kDBTagMissing;
    // A year of days reads every dated row: one read lock for the walk, not one for each row, and
    // the file-type joins the type test looks up held alike.
    ReadWalk walk(this);
    std::optional<ReadWalk> joins;
    if (!assetTypes.empty())
        joins.emplace(Sibling(DBTable::JoinAssetTypeFileType));
    Data4* data = GetDataHandle();
    data->TagSelect(tag);
    // The dated rows are taken from the tag, then read in file order: in date order they lie all
    // over the table, and each would be read from the file on its own.
    std::vector<std::uint32_t> recnos;
    int rc = data->TagRange(fromKey, toKey, recnos);
    if (rc < 0)
        return MapEngineResult(rc);
    // Each row's number above its place in the tag, in file order. A tag names a row once, so
    // where the rows fill much of their stretch of the file, each goes straight to its slot.
    std::vector<std::uint64_t> inFileOrder;
    inFileOrder.reserve(recnos.size());
    if (!recnos.empty()) {
        const auto [low, high] = std::minmax_element(recnos.begin(), recnos.end());
        const std::size_t stretch = std::size_t(*high - *low) + 1;
        // The slot table is used when the stretch is up to about eight times the row count. 100
        // rows between records 1000 and 1499 span 500 slots, and 500 / 8 = 62 is within 100; 10
        // rows over the same stretch are sorted instead.
        if (stretch / 8 <= recnos.size()) {
            std::vector<std::uint32_t> slot(stretch, 0);
            // Places are stored one higher, so that 0 can mark a record number no row uses.
            for (std::size_t i = 0; i < recnos.size(); ++i)
                slot[recnos[i] - *low] = std::uint32_t(i) + 1;
            for (std::size_t at = 0; at < stretch; ++at)
                if (slot[at] != 0)
                    inFileOrder.push_back((std::uint64_t(*low + at) << 32) | (slot[at] - 1));
        }
        // Also true when the slot table was not used, or when a record number came up twice and
        // overwrote its slot. Sorting handles both.
        if (inFileOrder.size() != recnos.size()) {
            inFileOrder.clear();
            // The record number sits in the upper 32 bits and the place in the lower, so sorting
            // the plain numbers orders by record: record 5 at place 2 becomes (5 << 32) + 2.
            for (std::size_t i = 0; i < recnos.size(); ++i)
                inFileOrder.push_back((std::uint64_t(recnos[i]) << 32) | i);
            std::sort(inFileOrder.begin(), inFileOrder.end());
        }
    }
    struct Dated {
        FILETIME date{};
        std::int64_t id = 0;
        bool counted = false;
    };
    // One entry per place in the tag: filled in file order, read back in date order.
    std::vector<Dated> dated(recnos.size());
    for (const std::uint64_t entry : inFileOrder) {
        if ((rc = data->Go(long(entry >> 32))) < 0)
            return MapEngineResult(rc);
        // The cast keeps the lower 32 bits, which are the row's place in the tag.
        Dated& row = dated[std::uint32_t(entry)];
        row.counted = PassesDateFilter(column, filterColumn, filterFlag, assetTypes, true, row.date);
        if (row.counted)
            row.id = GetInt64("ASSET_ID");
    }
    CDBDateCountRec open;
    bool hasOpen = false;
    for (const Dated& row : dated) {
        if (!row.counted)
            continue;
        // Dates rise from here on, so the first one past the limit ends the grouping. A date in
        // the same millisecond as the limit still counts.
        if (limit != 0 && Milliseconds(row.date) > limit / 10000)
            break;
        // Each row is compared with the date that opened the group. This relies on date order,
        // since a period that came up again later would start a second group.
        if (hasOpen && !SamePeriod(open.Date.ToFileTime(), row.date, granularity)) {
            groups.push_back(std::move(open));
            open = CDBDateCountRec{};
            hasOpen = false;
        }
        if (!hasOpen) {
            open.Date = CDBTimestamp(row.date);
            hasOpen = true;
        }
        open.AssetIds.Add(row.id);
    }
    // The loop stores a group only when the next one begins, so the last is stored here.
    if (hasOpen && open.AssetIds.GetCount() > 0)
        groups.push_back(std::move(open));
    return kDBSuccess;
}

int CDBAssetTable::GetDateRange(const std::string& column, const std::string& filterColumn, bool filterFlag,
                                const FILETIME& from, const FILETIME& to, FILETIME& first, FILETIME& last,
                                const std::vector<std::int64_t>& assetTypes)
{
    std::string key;
    // Both conversions serve only as range checks; the key itself is not used afterwards.
    if (FormatDateTime(from, key) != kDBSuccess || FormatDateTime(to, key) != kDBSuccess)
        return kDBDateOutOfRange;
    int rc = SeekDate(column, from);
    if (rc != kDBSuccess)
        return rc;
    if ((rc = SkipToNextDated(column, filterColumn, filterFlag, 1, assetTypes, true, first)) != kDBSuccess)
        return rc;
    const std::uint64_t toMs = Milliseconds(to);
    if (toMs != 0 && Milliseconds(first) >= toMs)
        return kDBNotFound;
    Data4* data = GetDataHandle();
    // Goes to the latest entry of the tag SeekDate selected, to look for the last date from the
    // other end.
    if ((rc = data->Bottom()) < 0)
        return MapEngineResult(rc);
    for (;;) {
        if ((rc = SkipToNextDated(column, filterColumn, filterFlag, -1, assetTypes, true, last)) != kDBSuccess)
            return rc;
        if (toMs == 0 || Milliseconds(last) <= toMs)
            break;
        // The row found lies past the upper bound. Without this step back the search would answer
        // the same row for ever.
        if ((rc = data->Skip(-1)) < 0)
            return MapEngineResult(rc);
    }
    // With a lower bound given, the last date must lie after it. first and last may already be
    // filled in when the answer is not found.
    return Milliseconds(from) == 0 || Milliseconds(last) > Milliseconds(from) ? kDBSuccess : kDBNotFound;
}

int CDBAssetTable::GetNextDate(const std::string& column, const std::string& filterColumn, bool filterFlag,
                               const FILETIME& date, FILETIME& next, const std::vector<std::int64_t>& assetTypes)
{
    std::string key;
    if (FormatDateTime(date, key) != kDBSuccess)
        return kDBDateOutOfRange;
    int rc = SeekDate(column, date);
    if (rc != kDBSuccess)
        return rc;
    Data4* data = GetDataHandle();
    const std::uint64_t after = Milliseconds(date);
    for (;;) {
        if ((rc = SkipToNextDated(column, filterColumn, filterFlag, 1, assetTypes, true, next)) != kDBSuccess)
            return rc;
        // The seek may land on rows holding the given date itself, so equal ones are passed over
        // until one is later by at least a millisecond.
        if (Milliseconds(next) > after)
            return kDBSuccess;
        if ((rc = data->Skip(1)) < 0)
            return MapEngineResult(rc);
    }
}

int CDBAssetTable::GetPreviousDate(const std::string& column, const std::string& filterColumn, bool filterFlag,
                                   const FILETIME& date, FILETIME& previous,
                                   const std::vector<std::int64_t>& assetTypes)
{
    std::string key;
    if (FormatDateTime(date, key) != kDBSuccess)
        return kDBDateOutOfRange;
    int rc = SeekDate(column, date);
    Data4* data = GetDataHandle();
    // No entry at or after the date means every dated row is earlier, so the search starts from
    // the last one. Otherwise the seek stands on the first entry not before the date, and one step
    // back leads to the earlier ones.
    if (rc == kDBNotFound)
        rc = MapEngineResult(data->Bottom());
    else if (rc == kDBSuccess)
        rc = MapEngineResult(data->Skip(-1));
    if (rc != kDBSuccess)
        return rc;
    const std::uint64_t before = Milliseconds(date);
    for (;;) {
        if ((rc = SkipToNextDated(column, filterColumn, filterFlag, -1, assetTypes, true, previous)) != kDBSuccess)
            return rc;
        // Strictly earlier by the millisecond: a row in the same millisecond as the given date is
        // passed over.
        if (Milliseconds(previous) < before)
            return kDBSuccess;
        if ((rc = data->Skip(-1)) < 0)
            return MapEngineResult(rc);
    }
}

int CDBAssetTable::GetAssetsOnDate(const std::string& column, const std::string& filterColumn, bool filterFlag,
                                   const FILETIME& day, const std::vector<std::int64_t>& assetTypes,
                                   std::vector<std::int64_t>& ids)
{
    // The window is 24 hours from the given time, not up to the next midnight.
    const FILETIME end = orquil::time::FromTicks(orquil::time::ToTicks(day) + 864000000000ull);
    std::string key;
    if (FormatDateTime(day, key) != kDBSuccess || FormatDateTime(end, key) != kDBSuccess)
        return kDBDateOutOfRange;
    int rc = SeekDate(column, day);
    // No row from that day on is an empty answer, not a failure. IDs are appended to the caller's
    // list.
    if (rc == kDBNotFound)
        return kDBSuccess;
    if (rc != kDBSuccess)
        return rc;
    Data4* data = GetDataHandle();
    for (;;) {
        FILETIME date{};
        // Passes false for the online test, so rows marked online are listed here, while the other
        // date queries leave them out.
        if (SkipToNextDated(column, filterColumn, filterFlag, 1, assetTypes, false, date) != kDBSuccess)
            break;
        if (Milliseconds(date) >= Milliseconds(end))
            break;
        // Matters when the given time is not midnight: for 18:00, a row at 02:00 the next morning
        // lies within the 24 hours but belongs to another day and is left out.
        if (SamePeriod(date, day, 2))
            ids.push_back(GetInt64("ASSET_ID"));
        if ((rc = data->Skip(1)) < 0)
            return MapEngineResult(rc);
    }
    return kDBSuccess;
}
