/*
 * Reads and changes the catalog tables that hold field definitions, lookup lists and their items,
 * the values assets take from them, indexed words, and the joins from assets to words, categories
 * and keywords. Methods return a kDB result code and hand data back through reference parameters.
 * Reads mostly walk one index tag by number or by a zero-padded key, while new rows go through
 * AppendRow with a callback that sets the columns. Tables reach each other through Sibling, so
 * word joins need the word table open beside them. The field definitions and the word table also
 * keep rows in memory, and those copies must be dropped whenever the rows beneath them may change.
 */
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

namespace text = orquil::text;

// Gives the form in which table names are compared: blanks at both ends are dropped, inner ones
// stay, and letters go to upper case, so "  Iso size " becomes "ISO SIZE". Only the space
// character is trimmed, not tabs. A value of blanks alone becomes an empty string.
std::u16string TrimmedUpper(std::u16string_view value)
{
    const auto first = value.find_first_not_of(u' ');
    if (first == std::u16string_view::npos)
        return {};
    const auto last = value.find_last_not_of(u' ');
    return text::ToUpper(value.substr(first, last - first + 1));
}

/// Locks the current row, runs change, writes and unlocks.
int RewriteCurrentRow(CDBTableBase& table, const std::function<int()>& change)
{
    int rc = LockCurrentRow(table);
    if (rc != kDBSuccess)
        return rc;
    rc = change();
    if (rc == kDBSuccess)
        rc = table.WriteRecord();
    // The unlock also runs when change or the write failed. The earlier result is passed in, and
    // what UnlockTable makes of it is what the caller gets.
    return table.UnlockTable(rc);
}

// Delete only marks the row, so the mark still needs the lock and the write that RewriteCurrentRow
// puts around it. The caller must already stand on the row to be removed.
int DeleteCurrentRow(CDBTableBase& table)
{
    return RewriteCurrentRow(table, [&] {
        table.GetDataHandle()->Delete();
        return kDBSuccess;
    });
}

} // namespace

// ---------------------------------------------------------------- FieldSetField

int CDBFieldSetFieldTable::CloseTable()
{
    // The cache goes with the open table. The count of -1 matches no real record count, so the
    // next LoadCache after a reopening reads the rows afresh.
    m_cache.clear();
    m_cachedCount = -1;
    return CDBDeclaredTable::CloseTable();
}

// Copies the row the table stands on and does not move. LoadCache calls it once per live row to
// fill the cache.
void CDBFieldSetFieldTable::ReadRow(CDBFieldSetFieldRec& record)
{
    record.FLD_SET_ID = GetInt64("FLD_SET_ID");
    record.COL_NAME = text::Utf16ToUtf8(GetString("COL_NAME"));
    record.DISP_NAME = GetString("DISP_NAME");
    record.DATA_TYPE = GetInt("DATA_TYPE");
    record.CLIENT_ID = GetInt("CLIENT_ID");
    record.LUL_ID = GetInt64("LUL_ID");
    record.REL_ID = GetInt64("REL_ID");
    record.FS_TABL_ID = GetInt64("FS_TABL_ID");
    record.SIZE = GetInt("SIZE");
    record.DECIMALS = GetInt("DECIMALS");
    record.ATTRS = GetInt("ATTRS");
    // Flags are kept as 1 for yes and 255 for no. Whatever else the column holds, a blank read as
    // 0 included, comes back as 255, so callers can test for 1 alone.
    record.IS_INDEXED = GetInt("IS_INDEXED") == 1 ? 1 : 255;
    record.IS_FULLTXT = GetInt("IS_FULLTXT") == 1 ? 1 : 255;
    GetDateTime(nullptr, record.TS);
}

// Appends a field definition and completes record with the new ID, the column name and the time
// stamp. With nameColumn the name is built from the ID, so ID 42 gives COL00042; five digits is
// the least width, and ID 123456 gives COL123456. Without nameColumn, record.COL_NAME is stored as
// the caller set it.
int CDBFieldSetFieldTable::AddField(CDBFieldSetFieldRec& record, bool nameColumn)
{
    // The column is named after the identifier the engine gives the row. When no one else can
    // append, that is the table's next number, and the name goes in with the row; otherwise it is
    // written once the row has its identifier.
    std::string expectedName;
    if (nameColumn && IsOpen() && GetDataHandle()->Owned()) {
        // A next number of zero or less gives no forecast. expectedName then stays empty, the
        // append leaves COL_NAME unset, and the name is written in a second step.
        if (const std::int64_t next = GetDataHandle()->AutoIncrementNext(); next > 0)
            expectedName = DBPrintf("COL%05lld", static_cast<long long>(next));
    }
    std::int64_t id = 0;
    int rc = AppendRow(
        [&] {
            int set = kDBSuccess;
            for (const auto& [name, value] :
                 {std::pair{"DATA_TYPE", record.DATA_TYPE}, std::pair{"CLIENT_ID", record.CLIENT_ID},
                  std::pair{"SIZE", record.SIZE}, std::pair{"DECIMALS", record.DECIMALS},
                  std::pair{"ATTRS", record.ATTRS}}) {
                if ((set = SetInt(name, value)) != kDBSuccess)
                    return set;
            }
            for (const auto& [name, value] : {std::pair{"LUL_ID", record.LUL_ID}, std::pair{"REL_ID", record.REL_ID},
                                              std::pair{"FS_TABL_ID", record.FS_TABL_ID}}) {
                if ((set = SetInt64(name, value)) != kDBSuccess)
                    return set;
            }
            if ((set = SetFlag("IS_INDEXED", record.IS_INDEXED)) != kDBSuccess ||
                (set = SetFlag("IS_FULLTXT", record.IS_FULLTXT)) != kDBSuccess)
                return set;
            if ((set = SetText("DISP_NAME", record.DISP_NAME)) != kDBSuccess)
                return set;
            if (nameColumn && expectedName.empty())
                return kDBSuccess;
            return SetText("COL_NAME", text::Utf8ToUtf16(nameColumn ? expectedName : record.COL_NAME));
        },
        &id);
    // Dropped before the result is looked at, so a failed append clears the cache too. An empty
    // cache makes LoadCache read again whatever the record count says.
    m_cache.clear();
    if (rc != kDBSuccess)
        return rc;
    record.FLD_SET_ID = id;
    if (nameColumn) {
        record.COL_NAME = DBPrintf("COL%05lld", static_cast<long long>(id));
        // One test covers both cases that need a second write: no name was forecast, or the row
        // received another ID than the forecast one. When the forecast held, the row is already
        // complete and is not written again.
        if (record.COL_NAME != expectedName) {
            // RewriteCurrentRow works on whatever row the table stands on, so the new row is
            // sought by its ID first.
            if ((rc = SeekRowByID(*this, id)) != kDBSuccess)
                return rc;
            rc = RewriteCurrentRow(*this,
                                   [&] { return SetText("COL_NAME", text::Utf8ToUtf16(record.COL_NAME)); });
            if (rc != kDBSuccess)
                return rc;
        }
    }
    GetDateTime(nullptr, record.TS);
    return kDBSuccess;
}

// Fills the cache unless it already holds rows and the record count equals the one noted at the
// last load. An empty table is walked at each call, since an empty cache never passes for a loaded
// one.
int CDBFieldSetFieldTable::LoadCache()
{
    if (!IsOpen())
        return kDBTableNotOpen;
    // The count is taken before the walk. If a row is appended while the walk runs, the next call
    // sees a higher count than the noted one and loads again.
    const long count = GetDataHandle()->RecCount();
    if (!m_cache.empty() && count == m_cachedCount)
        return kDBSuccess;
    m_cache.clear();
    const int rc = ForEachLiveRow([&] {
        CDBFieldSetFieldRec record;
        ReadRow(record);
        m_cache[record.FLD_SET_ID] = record;
        return kDBSuccess;
    });
    // A half-filled cache must not survive: m_cachedCount still has its earlier value, and if that
    // equals the current count the next call would take the partial rows for the full set.
    if (rc != kDBSuccess) {
        m_cache.clear();
        return rc;
    }
    m_cachedCount = count;
    return kDBSuccess;
}

// With checkCount false, a field already in memory is returned without asking the table for its
// record count, which suits repeated lookups. A miss goes on through LoadCache, so kDBNotFound is
// given only after the cache has been brought up to the current count.
int CDBFieldSetFieldTable::GetFieldByID(std::int64_t id, CDBFieldSetFieldRec& record, bool checkCount)
{
    if (!checkCount && IsOpen()) {
        if (auto kept = m_cache.find(id); kept != m_cache.end()) {
            record = kept->second;
            return kDBSuccess;
        }
    }
    const int rc = LoadCache();
    if (rc != kDBSuccess)
        return rc;
    auto found = m_cache.find(id);
    if (found == m_cache.end())
        return kDBNotFound;
    record = found->second;
    return kDBSuccess;
}

int CDBFieldSetFieldTable::GetFieldByName(const std::u16string& name, CDBFieldSetFieldRec& record)
{
    const int rc = LoadCache();
    if (rc != kDBSuccess)
        return rc;
    // Compares the display name, not COL_NAME, and does so exactly, including case and blanks. If
    // two fields share a display name, the first in the cache's order is returned.
    for (const auto& [id, field] : m_cache) {
        if (field.DISP_NAME == name) {
            record = field;
            return kDBSuccess;
        }
    }
    return kDBNotFound;
}

int CDBFieldSetFieldTable::GetFieldList(std::vector<CDBFieldSetFieldRec>& fields)
{
    // Emptied before the load, so on failure the caller gets an empty list and not the fields of
    // an earlier call.
    fields.clear();
    const int rc = LoadCache();
    if (rc != kDBSuccess)
        return rc;
    fields.reserve(m_cache.size());
    for (const auto& [id, field] : m_cache)
        fields.push_back(field);
    return kDBSuccess;
}

// ---------------------------------------------------------------- FieldSetTable

int CDBFieldSetTableTable::GetFieldSetTables(std::vector<std::pair<std::int64_t, std::u16string>>& tables)
{
    tables.clear();
    const int rc = ForEachLiveRow([&] {
        tables.emplace_back(GetInt64("FS_TABL_ID"), GetString("NAME"));
        return kDBSuccess;
    });
    // Pairs sort by ID first, then by name. GetFieldSetTableID relies on this order to pick the
    // lowest ID among equal names. The sort also runs after a failed walk, when the list holds
    // just the rows read until then.
    std::sort(tables.begin(), tables.end());
    return rc;
}

// Finds a table by name without regard to case or outer blanks. With "Photo" under ID 3 and "PHOTO
// " under ID 8, a search for "photo" gives 3, because the list comes sorted by ID. id is 0
// whenever no match is returned.
int CDBFieldSetTableTable::GetFieldSetTableID(const std::u16string& name, std::int64_t& id)
{
    id = 0;
    std::vector<std::pair<std::int64_t, std::u16string>> tables;
    const int rc = GetFieldSetTables(tables);
    if (rc != kDBSuccess)
        return rc;
    const std::u16string wanted = TrimmedUpper(name);
    for (const auto& [tableId, tableName] : tables) {
        if (TrimmedUpper(tableName) == wanted) {
            id = tableId;
            return kDBSuccess;
        }
    }
    return kDBNotFound;
}

// Adds the name unless one that is equal after trimming and upper-casing exists. In that case the
// result is kDBDuplicate and id already holds the existing row's ID, so the caller can go on with
// it.
int CDBFieldSetTableTable::AddFieldSetTable(const std::u16string& name, std::int64_t& id)
{
    int rc = GetFieldSetTableID(name, id);
    if (rc == kDBSuccess)
        return kDBDuplicate;
    // Only a clear "not found" may lead to an append. After any other failure it is unknown
    // whether the name exists.
    if (rc != kDBNotFound)
        return rc;
    return AppendRow([&] { return SetText("NAME", name); }, &id);
}

// ---------------------------------------------------------------- LookupList and its items

int CDBLookupListTable::AddLookupList(const std::u16string& name, int keyHidden, int keyAutomatic, std::int64_t& id)
{
    // The key and value captions are derived from the list name, so "Rating" gives "RatingKey" and
    // "RatingValue". Each column is set only if the one before succeeded, which makes the first
    // failure the callback's result. The two flags take 1 for yes and 255 for no.
    return AppendRow(
        [&] {
            int rc = SetText("NAME", name);
            if (rc == kDBSuccess)
                rc = SetText("KEY_NAME", name + u"Key");
            if (rc == kDBSuccess)
                rc = SetText("VALUE_NAME", name + u"Value");
            if (rc == kDBSuccess)
                rc = SetFlag("IS_KEY_HD", keyHidden);
            if (rc == kDBSuccess)
                rc = SetFlag("IS_KEY_AT", keyAutomatic);
            return rc;
        },
        &id);
}

int CDBLookupListTable::AddImageTypeList(std::int64_t& id)
{
    return AddLookupList(u"ImageType", 255, 255, id);
}

int CDBLookupListTable::AddMediaTypeList(std::int64_t& id)
{
    return AddLookupList(u"MediaType", 255, 255, id);
}

// Unlike the image and media type lists, which pass 255 twice, this one has both key flags on.
int CDBLookupListTable::AddKeywordList(std::int64_t& id)
{
    return AddLookupList(u"Keyword", 1, 1, id);
}

// Creates the rating list and its items 0 to 5, each with the same text as key and value. The
// automatic-key flag is off because the keys are supplied here. The loop ends at the first
// failure, and the list row and the items added before it stay in place.
int CDBLookupListTable::AddRatingList(CDBLookupListItemTable& items, std::int64_t& id)
{
    int rc = AddLookupList(u"Rating", 1, 255, id);
    for (int rating = 0; rating <= 5 && rc == kDBSuccess; ++rating) {
        std::int64_t itemId = 0;
        const std::string key = std::to_string(rating);
        rc = items.AddItem(id, key, text::Utf8ToUtf16(key), itemId);
    }
    return rc;
}

int CDBLookupListTable::AddNamedList(const std::u16string& name, std::int64_t& id, bool keyAutomatic)
{
    return AddLookupList(name, 1, keyAutomatic ? 1 : 255, id);
}

int CDBLookupListItemTable::AddItem(std::int64_t listId, const std::string& key, const std::u16string& value,
                                    std::int64_t& id)
{
    return AppendRow(
        [&] {
            int rc = SetInt64("LUL_ID", listId);
            if (rc == kDBSuccess)
                rc = SetText("KEY", text::Utf8ToUtf16(key));
            if (rc == kDBSuccess)
                rc = SetText("VALUE", value);
            return rc;
        },
        &id);
}

// Walks the items of one list and compares keys exactly, stopping at the first match. ID 0 serves
// as the mark for "nothing found", which is why id is reset first and tested after the walk.
int CDBLookupListItemTable::FindItemID(std::int64_t listId, const std::string& key, std::int64_t& id)
{
    id = 0;
    const std::u16string wanted = text::Utf8ToUtf16(key);
    const int rc = ForEachNumberRow("LL_ID_TAG", double(listId), [&](bool& stop) {
        if (GetString("KEY") == wanted) {
            id = GetInt64("LLITEM_ID");
            stop = true;
        }
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    return id ? kDBSuccess : kDBNotFound;
}

// Moves the table to the item's row and copies it. The key is turned back into UTF-8, the reverse
// of what AddItem does when storing it. If the seek fails, record is left untouched.
int CDBLookupListItemTable::GetItem(std::int64_t id, CDBLookupListItemRec& record)
{
    if (const int rc = SeekRowByID(*this, id); rc != kDBSuccess)
        return rc;
    record.LLITEM_ID = id;
    record.LUL_ID = GetInt64("LUL_ID");
    record.KEY = text::Utf16ToUtf8(GetString("KEY"));
    record.VALUE = GetString("VALUE");
    GetDateTime(nullptr, record.TS);
    return kDBSuccess;
}

// ---------------------------------------------------------------- LookupValueItem

int CDBLookupValueItemTable::AddRecord(std::int64_t assetId, std::int64_t fieldId, std::int64_t itemId)
{
    // The field ID is checked against the field definitions when that table can be reached as a
    // sibling; without it the row is added unchecked. The asset and item IDs are stored as given.
    if (CDBTableBase* fields = Sibling(DBTable::FieldSetField)) {
        const int rc = fields->RequireID("CDBLookupValueItemTable::AddRecord", "FLD_SET_ID", fieldId);
        if (rc != kDBSuccess)
            return rc;
    }
    return AppendRow([&] {
        int rc = SetInt64("ASSET_ID", assetId);
        if (rc == kDBSuccess)
            rc = SetInt64("FLD_SET_ID", fieldId);
        if (rc == kDBSuccess)
            rc = SetInt64("LLITEM_ID", itemId);
        // The combined column joins field and item as two numbers of 19 digits: field 7 and item
        // 12 give eighteen zeros and a 7, then seventeen zeros and 12, 38 characters in all.
        // Nineteen digits hold the largest 64-bit value, so for IDs that are not negative the
        // parts keep their places and the text sorts as the numbers do.
        if (rc == kDBSuccess)
            rc = SetText("FSF_LLI_CB",
                         text::Utf8ToUtf16(DBPrintf("%019lld%019lld", static_cast<long long>(fieldId),
                                                    static_cast<long long>(itemId))));
        return rc;
    });
}

// Lists the items an asset holds in one field. The key is the asset and then the field, ten digits
// each: asset 12 and field 7 give 00000000120000000007. The order and width of the parts must
// match what AFSFID_TAG is built on, or the walk finds nothing.
int CDBLookupValueItemTable::GetItemIDs(std::int64_t assetId, std::int64_t fieldId, std::vector<std::int64_t>& ids)
{
    ids.clear();
    std::string key;
    AppendZeroPadded(key, assetId, 10);
    AppendZeroPadded(key, fieldId, 10);
    return ForEachKeyRow("AFSFID_TAG", key, [&](bool&) {
        ids.push_back(GetInt64("LLITEM_ID"));
        return kDBSuccess;
    });
}

int CDBLookupValueItemTable::HasAssetFieldValue(std::int64_t assetId, std::int64_t fieldId, bool& found)
{
    std::vector<std::int64_t> ids;
    const int rc = GetItemIDs(assetId, fieldId, ids);
    // Set whether or not the walk succeeded, so the returned code has to be checked before found
    // is relied on.
    found = !ids.empty();
    return rc;
}

// Deletes those rows of the asset for which which returns true. which takes no arguments and reads
// the columns of the row the table stands on. any reports whether something was deleted, which the
// callers use or ignore.
int CDBLookupValueItemTable::DeleteRows(std::int64_t assetId, const std::function<bool()>& which, bool& any)
{
    return DeleteNumberRows("AID_ND_TAG", "ASSET_ID", assetId, which, &any);
}

int CDBLookupValueItemTable::DeleteFieldItems(std::int64_t assetId, std::int64_t fieldId)
{
    bool any = false;
    return DeleteRows(assetId, [&] { return GetInt64("FLD_SET_ID") == fieldId; }, any);
}

// Makes the asset's items in the field equal to ids, leaving out zeros. Order counts: stored {3,
// 5} against a wanted {5, 3} is a change, while {3, 0, 5} is not. An empty list, or one of zeros,
// clears the field.
int CDBLookupValueItemTable::ReplaceItemIDs(std::int64_t assetId, std::int64_t fieldId,
                                            const std::vector<std::int64_t>& ids, bool* changed)
{
    if (changed)
        *changed = false;
    // The same items in the same order are left as they are: written again they would read the same.
    std::vector<std::int64_t> wanted;
    for (std::int64_t id : ids)
        if (id != 0)
            wanted.push_back(id);
    std::vector<std::int64_t> stored;
    // If the stored items cannot be read, they are treated as different and the rows are
    // rewritten.
    if (GetItemIDs(assetId, fieldId, stored) == kDBSuccess && stored == wanted)
        return kDBSuccess;
    // Set before the first row is touched, so changed is also true when the deletion or one of the
    // additions fails and the field is left partly rewritten.
    if (changed)
        *changed = true;
    int rc = DeleteFieldItems(assetId, fieldId);
    for (std::int64_t id : ids) {
        if (rc != kDBSuccess)
            break;
        if (id != 0)
            rc = AddRecord(assetId, fieldId, id);
    }
    return rc;
}

// Lists each pair of asset and field that uses the item once, in the order met. Several rows for
// the same pair count as one use.
int CDBLookupValueItemTable::GetItemUses(std::int64_t itemId, std::vector<std::pair<std::int64_t, std::int64_t>>& uses)
{
    uses.clear();
    return ForEachNumberRow("LLIT_ND_TG", double(itemId), [&](bool&) {
        const std::pair<std::int64_t, std::int64_t> use{GetInt64("ASSET_ID"), GetInt64("FLD_SET_ID")};
        if (std::find(uses.begin(), uses.end(), use) == uses.end())
            uses.push_back(use);
        return kDBSuccess;
    });
}

int CDBLookupValueItemTable::RemoveAssetValues(std::int64_t assetId)
{
    bool any = false;
    const int rc = DeleteRows(assetId, [] { return true; }, any);
    // An asset without values gives kDBNotFound, but an error from the walk takes precedence.
    // RemoveAssetValuesExceptField differs here: finding nothing to delete is no failure there.
    return rc == kDBSuccess && !any ? kDBNotFound : rc;
}

int CDBLookupValueItemTable::RemoveAssetValuesExceptField(std::int64_t assetId, std::int64_t keep)
{
    bool any = false;
    return DeleteRows(assetId, [&] { return GetInt64("FLD_SET_ID") != keep; }, any);
}

// ---------------------------------------------------------------- temporary IDs

CDBTempIDTable::~CDBTempIDTable()
{
    CloseTable();
}

int CDBTempIDTable::CreateTemporary()
{
    return DefineAndCreate(nullptr, 0);
}

// Treats the table as a set: an ID already present is a success and adds no second row. The tag
// has to be selected before the seek, since the seek searches the selected tag, and a result of 0
// means an exact hit.
int CDBTempIDTable::AddID(std::int64_t id)
{
    Data4* data = GetDataHandle();
    if (!IsOpen())
        return kDBTableNotOpen;
    data->TagSelect(GetTag("TEMPID_TAG"));
    if (data->SeekDouble(double(id)) == 0)
        return kDBSuccess;
    return AppendRow([&] { return SetInt64("TEMPID", id); });
}

int CDBTempIDTable::AddIDs(const std::vector<std::int64_t>& ids)
{
    for (std::int64_t id : ids) {
        const int rc = AddID(id);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Returns the IDs in the order of TEMPID_TAG, not in the order they were added.
int CDBTempIDTable::GetIDs(std::vector<std::int64_t>& ids)
{
    ids.clear();
    Data4* data = GetDataHandle();
    if (!IsOpen())
        return kDBTableNotOpen;
    data->TagSelect(GetTag("TEMPID_TAG"));
    // The result of each move is tested at the top of the next pass. Moving past the last row sets
    // the end state and ends the loop normally, while a negative engine result on the way is
    // mapped and returned with the IDs read so far still in the list.
    for (int rc = data->Top(); !data->Eof(); rc = data->Skip(1)) {
        if (rc < 0)
            return MapEngineResult(rc);
        ids.push_back(GetInt64("TEMPID"));
    }
    return kDBSuccess;
}

// ---------------------------------------------------------------- words

std::string CDBFTSSearchWordTable::StoredWord(const std::u16string& word)
{
    // Builds the exact content of the word column: lower-case UTF-8 of 40 bytes, padded with
    // blanks. The limit counts bytes, not characters, and words that agree in their first 40 bytes
    // share one row.
    std::string utf8 = text::Utf16ToUtf8(text::ToLower(word));
    if (utf8.size() > 40) {
        std::size_t cut = 40;
        // Steps back while the first byte to be cut off is a UTF-8 continuation byte, so no
        // character is split. With 39 ASCII letters and then é, two bytes long, byte 40 is the
        // second half of é; cut falls to 39, the é is dropped whole and one blank fills the gap.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.resize(cut);
    }
    utf8.resize(40, ' ');
    return utf8;
}

int CDBFTSSearchWordTable::GetSearchWordID(const std::u16string& word, std::int64_t& id)
{
    std::string stored;
    return LookUpWord(word, id, stored);
}

// Looks first among the words remembered in the batch, then in the index. stored stays empty when
// the batch answers, but is always filled when the result is kDBNotFound, which is what lets the
// callers hand it straight to AppendWord.
int CDBFTSSearchWordTable::LookUpWord(const std::u16string& word, std::int64_t& id, std::string& stored)
{
    id = 0;
    stored.clear();
    if (m_inBatch) {
        // The batch is keyed by the word as passed, before lower-casing. "Cat" and "cat" therefore
        // get an entry each, both with the same ID.
        if (auto found = m_batchWords.find(word); found != m_batchWords.end()) {
            id = found->second;
            return kDBSuccess;
        }
    }
    stored = StoredWord(word);
    const int rc = ForEachKeyRow("FTSWORDTAG", stored, [&](bool& stop) {
        id = GetInt64("FTSWORD_ID");
        stop = true;
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    if (!id)
        return kDBNotFound;
    Remember(word, id);
    return kDBSuccess;
}

// stored must be the padded form made by StoredWord, as its bytes are assigned to the column
// unchanged. The word is remembered only after the append succeeded, so the batch never holds an
// ID without a row.
int CDBFTSSearchWordTable::AppendWord(const std::u16string& word, const std::string& stored, std::int64_t& id)
{
    const int rc = AppendRow([&] { return MapEngineResult(GetField("FTSWORD")->Assign(stored)); }, &id);
    if (rc == kDBSuccess)
        Remember(word, id);
    return rc;
}

// A known word gives kDBDuplicate, yet id is filled with its ID all the same. FindOrAddWord treats
// that same case as a success.
int CDBFTSSearchWordTable::AddRecord(const std::u16string& word, std::int64_t& id)
{
    std::string stored;
    const int rc = LookUpWord(word, id, stored);
    if (rc == kDBSuccess)
        return kDBDuplicate;
    return rc == kDBNotFound ? AppendWord(word, stored, id) : rc;
}

int CDBFTSSearchWordTable::FindOrAddWord(const std::u16string& word, std::int64_t& id)
{
    // The look that missed is not made a second time before the append.
    std::string stored;
    const int rc = LookUpWord(word, id, stored);
    return rc == kDBNotFound ? AppendWord(word, stored, id) : rc;
}

void CDBFTSSearchWordTable::Remember(const std::u16string& word, std::int64_t id)
{
    if (m_inBatch)
        m_batchWords.emplace(word, id);
}

// Starts remembering words so that repeated ones need no further seek. False means a batch is
// already running; such a caller must not call EndWordBatch, because that would end the batch of
// whoever started it.
bool CDBFTSSearchWordTable::BeginWordBatch()
{
    if (m_inBatch)
        return false;
    m_batchWords.clear();
    m_inBatch = true;
    return true;
}

void CDBFTSSearchWordTable::EndWordBatch()
{
    m_inBatch = false;
    m_batchWords.clear();
}

int CDBFTSSearchWordTable::DeleteRecord(std::int64_t id)
{
    // The remembered words may include the deleted row's, and a later lookup would hand out its
    // ID. The batch itself goes on and fills again from the table.
    m_batchWords.clear();
    return CDBDeclaredTable::DeleteRecord(id);
}

int CDBFTSSearchWordTable::RecallRecord(std::int64_t id)
{
    // A recalled row can stand before a remembered one of the same word.
    m_batchWords.clear();
    return CDBDeclaredTable::RecallRecord(id);
}

int CDBFTSSearchWordTable::CloseTable()
{
    // Closing ends the batch as well, not just its words, so after a reopening a new
    // BeginWordBatch is needed.
    EndWordBatch();
    return CDBDeclaredTable::CloseTable();
}

// Remembered IDs are dropped before the rows are replaced, since they may no longer match
// afterwards. Merging, packing and reindexing below follow the same rule, and in each case a
// running batch stays on.
int CDBFTSSearchWordTable::RebuildFrom(CDBTableBase& source, int step, CDBProgress* progress)
{
    m_batchWords.clear();
    return CDBDeclaredTable::RebuildFrom(source, step, progress);
}

int CDBFTSSearchWordTable::MergeFrom(CDBTableBase& source, int flags, CDBProgress* progress)
{
    m_batchWords.clear();
    return CDBDeclaredTable::MergeFrom(source, flags, progress);
}

int CDBFTSSearchWordTable::PackTable(int step, CDBProgress* progress)
{
    m_batchWords.clear();
    return CDBDeclaredTable::PackTable(step, progress);
}

int CDBFTSSearchWordTable::ReindexTable(int step, CDBProgress* progress)
{
    m_batchWords.clear();
    return CDBDeclaredTable::ReindexTable(step, progress);
}

// Turns words into distinct word IDs in the order first met, adding words the table lacks. Words
// that share a stored form, such as "Cat" and "cat", yield a single ID. A failure ends the loop,
// but the words added until then remain in the word table.
int CDBJoinAssetFTSSearchWordTable::WordIDs(const std::vector<std::u16string>& words, std::vector<std::int64_t>& ids)
{
    ids.clear();
    auto* wordTable = static_cast<CDBFTSSearchWordTable*>(Sibling(DBTable::FTSWordTable));
    if (!wordTable || !wordTable->IsOpen() || !IsOpen())
        return kDBTableNotOpen;
    for (const std::u16string& word : words) {
        std::int64_t wordId = 0;
        if (const int rc = WordID(*wordTable, word, wordId); rc != kDBSuccess)
            return rc;
        if (std::find(ids.begin(), ids.end(), wordId) == ids.end())
            ids.push_back(wordId);
    }
    return kDBSuccess;
}

int CDBJoinAssetFTSSearchWordTable::WordID(CDBFTSSearchWordTable& wordTable, const std::u16string& word,
                                           std::int64_t& wordId)
{
    return wordTable.FindOrAddWord(word, wordId);
}

// Adds a join for each word that has none yet for this asset and field. The key is made of asset,
// word and field in that order, 17 digits each, hence the 51 reserved; it must match the make-up
// of JASWFSFTAG.
int CDBJoinAssetFTSSearchWordTable::AddMissingJoins(std::int64_t assetId, const std::vector<std::int64_t>& wordIds,
                                                    std::int64_t fieldId)
{
    for (std::int64_t wordId : wordIds) {
        std::string key;
        key.reserve(51);
        for (std::int64_t part : {assetId, wordId, fieldId})
            AppendZeroPadded(key, part, 17);
        Data4* data = GetDataHandle();
        // Selected again for each word, so that the seek does not depend on which tag the append
        // before it left selected.
        data->TagSelect(GetTag("JASWFSFTAG"));
        if (data->Seek(key) == 0)
            continue;
        if (const int rc = AppendJoin(assetId, wordId, fieldId); rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

namespace {

/// A word join's three columns, looked up once for a run of appends.
struct JoinColumns {
    // The pointers belong to the table and are only borrowed. One may be null if the table lacks
    // the column; AppendJoinRow checks for that before it writes.
    explicit JoinColumns(CDBTableBase& table)
        : word(table.GetField("FTSWORD_ID")), asset(table.GetField("ASSET_ID")), field(table.GetField("FLD_SET_ID"))
    {
    }
    Field4* word;
    Field4* asset;
    Field4* field;
};

int AppendJoinRow(CDBDeclaredTable& table, const JoinColumns& columns, std::int64_t assetId, std::int64_t wordId,
                  std::int64_t fieldId)
{
    // The row's values reached through one pointer: the writer fits in the function's own space.
    const std::pair<Field4*, std::int64_t> values[] = {{columns.word, wordId}, {columns.asset, assetId},
                                                       {columns.field, fieldId}};
    struct Row {
        CDBDeclaredTable& table;
        const std::pair<Field4*, std::int64_t> (&values)[3];
    } row{table, values};
    // The lambda captures a single reference, small enough for std::function to keep without an
    // allocation of its own. The row struct lives until AppendRow returns, so the reference stays
    // valid throughout the call.
    return table.AppendRow([&row] {
        int set = kDBSuccess;
        for (const auto& [column, value] : row.values) {
            // A missing column ends in kDBMissingArgument instead of a null access, and after the
            // first failure the remaining columns are passed over. IDs go in as doubles, which are
            // exact up to 2 to the 53rd.
            if (set == kDBSuccess)
                set = column ? row.table.MapEngineResult(column->AssignDouble(double(value))) : kDBMissingArgument;
        }
        return set;
    });
}

} // namespace

int CDBJoinAssetFTSSearchWordTable::AppendJoin(std::int64_t assetId, std::int64_t wordId, std::int64_t fieldId)
{
    return AppendJoinRow(*this, JoinColumns(*this), assetId, wordId, fieldId);
}

// Joins an asset to words in one field, creating words as needed. With noJoinsYet the caller
// vouches that the asset has no joins, as NoJoinsOf can tell, and the index seek for each word is
// replaced by a look in joined. If that promise does not hold, joins already present are added a
// second time.
int CDBJoinAssetFTSSearchWordTable::AddJoinRecsByAssetID(std::int64_t assetId, const std::vector<std::u16string>& words,
                                                         std::int64_t fieldId, bool noJoinsYet)
{
    auto* wordTable = static_cast<CDBFTSSearchWordTable*>(Sibling(DBTable::FTSWordTable));
    if (!wordTable || !wordTable->IsOpen() || !IsOpen())
        return kDBTableNotOpen;
    // The words this call joined: of an asset that had none, the only joins the field can hold.
    std::vector<std::int64_t> joined;
    joined.reserve(words.size());
    const JoinColumns columns(*this);
    // Word by word, so that the joins made before a failure stay.
    for (const std::u16string& word : words) {
        std::int64_t wordId = 0;
        int rc = WordID(*wordTable, word, wordId);
        if (rc == kDBSuccess && !noJoinsYet)
            rc = AddMissingJoins(assetId, {wordId}, fieldId);
        else if (rc == kDBSuccess && std::find(joined.begin(), joined.end(), wordId) == joined.end()) {
            // The word is noted only after its row was written. "Cat" followed by "cat" gives the
            // same ID twice, and the second is skipped.
            if ((rc = AppendJoinRow(*this, columns, assetId, wordId, fieldId)) == kDBSuccess)
                joined.push_back(wordId);
        }
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// True only if the walk succeeded and met no row. A closed table, a missing tag or a failed walk
// gives false, which sends the caller to the checked way of adding joins.
bool CDBJoinAssetFTSSearchWordTable::NoJoinsOf(std::int64_t assetId)
{
    if (!IsOpen() || !GetTag("ASS_ID_TAG"))
        return false;
    bool found = false;
    const int rc = ForEachNumberRow("ASS_ID_TAG", double(assetId), [&](bool& stop) {
        found = stop = true;
        return kDBSuccess;
    });
    return rc == kDBSuccess && !found;
}

// Makes the field's joins match words with as few row changes as possible. Say words 5 and 8 are
// wanted and the rows hold 5, 6 and 7: row 5 is kept, 6 and 7 are spare, and 8 is missing. The row
// of 6 is rewritten to 8, and the row of 7 is deleted. With more missing words than spare rows,
// the rest are appended.
int CDBJoinAssetFTSSearchWordTable::ReplaceJoinRecsOfField(std::int64_t assetId,
                                                           const std::vector<std::u16string>& words,
                                                           std::int64_t fieldId)
{
    // A field emptied needs no word table: its joins only go.
    std::vector<std::int64_t> wanted;
    int rc = words.empty() ? kDBSuccess : WordIDs(words, wanted);
    if (rc != kDBSuccess)
        return rc;
    Data4* data = GetDataHandle();
    // The first join of each word that stays is kept; any other join of the field is spare.
    std::unordered_set<std::int64_t> kept;
    std::vector<std::pair<long, std::int64_t>> spare; // record, word
    {
        // The read hold covers the walk alone. Rows are merely noted here and changed after the
        // hold has ended, so the index is not altered under the walk.
        Data4::ReadHold hold(*data);
        rc = ForEachNumberRow("ASS_ID_TAG", double(assetId), [&](bool&) {
            if (GetInt64("FLD_SET_ID") != fieldId)
                return kDBSuccess;
            const std::int64_t word = GetInt64("FTSWORD_ID");
            // The order of the two tests matters: insert runs only for wanted words, so kept never
            // gains an unwanted one. insert reports false for a word already kept, which makes a
            // second join of that word spare.
            if (std::find(wanted.begin(), wanted.end(), word) == wanted.end() || !kept.insert(word).second)
                spare.emplace_back(data->RecNo(), word);
            return kDBSuccess;
        });
    }
    if (rc != kDBSuccess)
        return rc;
    // The walk met every join of the asset: a wanted word it did not keep has none.
    std::vector<std::int64_t> missing;
    for (std::int64_t word : wanted)
        if (!kept.contains(word))
            missing.push_back(word);
    // A spare join takes a missing word in place, where a removal and an append would each change
    // every index of the table and leave a dead row behind; the spares left over go.
    for (const auto& [recno, word] : spare) {
        // Rows are locked one at a time by record number, and each pass that got its lock ends in
        // an unlock, whether the row was changed, skipped or failed.
        if ((rc = LockRecord(recno)) != kDBSuccess)
            return rc;
        const int moved = data->Go(recno);
        if (moved < 0)
            return UnlockTable(MapEngineResult(moved));
        // Locked before it is read again: a row another writer changed meanwhile is left alone.
        if (moved != 0 || data->Deleted() || GetInt64("ASSET_ID") != assetId || GetInt64("FLD_SET_ID") != fieldId ||
            GetInt64("FTSWORD_ID") != word) {
            // A skipped row takes no missing word, so that word is left for a later spare or for
            // the append at the end.
            if ((rc = UnlockTable(kDBSuccess)) != kDBSuccess)
                return rc;
            continue;
        }
        if (missing.empty()) {
            data->Delete();
            rc = WriteRecord();
        } else if ((rc = SetInt64("FTSWORD_ID", missing.back())) == kDBSuccess && (rc = WriteRecord()) == kDBSuccess) {
            // The word leaves the list only when its row has been written. missing running empty
            // is also what turns the remaining spares into deletions.
            missing.pop_back();
        }
        if ((rc = UnlockTable(rc)) != kDBSuccess)
            return rc;
    }
    for (std::int64_t word : missing) {
        if (rc = AppendJoin(assetId, word, fieldId); rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Removes the asset's word joins in the given fields. An empty fieldIds means every field, so a
// caller with no fields to clear must not call this.
int CDBJoinAssetFTSSearchWordTable::RemoveJoinRecsByAssetID(std::int64_t assetId,
                                                            const std::vector<std::int64_t>& fieldIds)
{
    return DeleteNumberRows("ASS_ID_TAG", "ASSET_ID", assetId, [&] {
        return fieldIds.empty() ||
               std::find(fieldIds.begin(), fieldIds.end(), GetInt64("FLD_SET_ID")) != fieldIds.end();
    });
}

int CDBJoinAssetFTSSearchWordTable::GetAssetJoins(std::int64_t assetId,
                                                  std::vector<std::pair<std::int64_t, std::int64_t>>& joins)
{
    joins.clear();
    return ForEachNumberRow("ASS_ID_TAG", double(assetId), [&](bool&) {
        // Each pair is the word first, then the field.
        joins.emplace_back(GetInt64("FTSWORD_ID"), GetInt64("FLD_SET_ID"));
        return kDBSuccess;
    });
}

// A word can be joined to one asset through several fields, so seen lets each asset into the list
// once, in the order met.
int CDBJoinAssetFTSSearchWordTable::GetWordAssets(std::int64_t wordId, std::vector<std::int64_t>& assetIds)
{
    assetIds.clear();
    std::unordered_set<std::int64_t> seen;
    return ForEachNumberRow("FTS_ID_TAG", double(wordId), [&](bool&) {
        const std::int64_t asset = GetInt64("ASSET_ID");
        if (seen.insert(asset).second)
            assetIds.push_back(asset);
        return kDBSuccess;
    });
}

// ---------------------------------------------------------------- category and keyword joins

std::string CDBJoinOwnerAssetTable::PairKey(std::int64_t owner, std::int64_t asset)
{
    // The owner comes first, then the asset, ten digits each: owner 3 and asset 250 give
    // 00000000030000000250. Swapping the parts would look up a different pair.
    std::string key;
    AppendZeroPadded(key, owner, 10);
    AppendZeroPadded(key, asset, 10);
    return key;
}

int CDBJoinOwnerAssetTable::FindJoin(std::int64_t owner, std::int64_t asset, bool& exists)
{
    exists = false;
    if (!IsOpen())
        return kDBTableNotOpen;
    Tag4* tag = GetTag(m_pairTag);
    // A table without the pair tag reports no join and success, so AddJoin goes ahead.
    // FindDeletedJoin answers a missing tag with kDBTagMissing instead.
    if (!tag)
        return kDBSuccess;
    GetDataHandle()->TagSelect(tag);
    exists = GetDataHandle()->Seek(PairKey(owner, asset)) == 0;
    return kDBSuccess;
}

// Looks for the pair under the table's second pair tag, using the same key as FindJoin, and gives
// the row's ID.
int CDBJoinOwnerAssetTable::FindDeletedJoin(std::int64_t owner, std::int64_t asset, bool& found, std::int64_t& id)
{
    found = false;
    id = 0;
    if (!IsOpen())
        return kDBTableNotOpen;
    Tag4* tag = GetTag(m_deletedPairTag);
    if (!tag)
        return kDBTagMissing;
    GetDataHandle()->TagSelect(tag);
    const int rc = GetDataHandle()->Seek(PairKey(owner, asset));
    if (rc == 0) {
        found = true;
        id = GetInt64("ID");
        return kDBSuccess;
    }
    // A seek that merely misses is a success with found false and id 0; only a negative engine
    // result is an error.
    return rc < 0 ? MapEngineResult(rc) : kDBSuccess;
}

int CDBJoinOwnerAssetTable::HasOwnerJoins(std::int64_t owner, bool& found)
{
    found = false;
    return ForEachNumberRow(m_ownerTag, double(owner), [&](bool& stop) {
        found = stop = true;
        return kDBSuccess;
    });
}

int CDBJoinOwnerAssetTable::HasAssetJoins(std::int64_t asset, bool& found)
{
    found = false;
    // The tag is checked only on an open table, so a closed one is left to the walk to report and
    // is not mistaken for a missing tag.
    if (IsOpen() && !GetTag("ASS_ID_TAG"))
        return kDBTagMissing;
    return ForEachNumberRow("ASS_ID_TAG", double(asset), [&](bool& stop) {
        found = stop = true;
        return kDBSuccess;
    });
}

int CDBJoinOwnerAssetTable::GetAssetJoins(std::int64_t asset, std::vector<CDBJoinCategoryAssetRec>& joins)
{
    joins.clear();
    return ForEachNumberRow("ASS_ID_TAG", double(asset), [&](bool&) {
        CDBJoinCategoryAssetRec record;
        record.ID = GetInt64("ID");
        record.ASSET_ID = asset;
        // CAT_ID carries the owner whatever the table calls its column, so for keyword joins it
        // holds the keyword's ID.
        record.CAT_ID = GetInt64(m_ownerField);
        record.SORT_ORDER = GetInt("SORT_ORDER");
        joins.push_back(record);
        return kDBSuccess;
    });
}

// Adds to holders, for each owner, how many of the listed assets it is joined to. For {4, 9, 4},
// with asset 4 joined to owners 1 and 2 and asset 9 to owner 1, owner 1 gains 3 and owner 2 gains
// 2, since a repeated asset counts each time. holders is not cleared, so several lists can be
// summed by repeated calls.
int CDBJoinOwnerAssetTable::CountAssetsPerOwner(const std::int64_t* assetIds, int count,
                                                std::map<std::int64_t, int>& holders)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    // One read lock and one look at the files for the whole list instead of one per seek.
    Data4::ReadHold hold(*GetDataHandle());
    if (hold.rc() < 0)
        return MapEngineResult(hold.rc());
    Tag4* tag = GetTag("ASS_ID_TAG");
    if (!tag)
        return kDBTagMissing;
    Data4& data = *GetDataHandle();
    data.TagSelect(tag);
    // The assets in key order: one walk along the index reads them all, seeking again only where
    // rows of other assets lie between two of them, instead of a seek from the top for each.
    std::vector<std::int64_t> wanted(assetIds, assetIds + std::max(count, 0));
    std::sort(wanted.begin(), wanted.end());
    bool placed = false;
    bool atEnd = false;
    std::int64_t rowAsset = 0;
    // Notes where a seek or skip has landed. Negative results go back to the caller, the end of
    // file sets atEnd, and in other cases the row's asset is read. A seek that misses and stops on
    // a larger asset is therefore no failure.
    auto stand = [&](int rc) {
        if (rc < 0)
            return rc;
        atEnd = rc == orquil::xbase::r4eof;
        if (!atEnd)
            rowAsset = GetInt64("ASSET_ID");
        return kDBSuccess;
    };
    std::vector<std::int64_t> owners;
    // The list is sorted, so once the walk is at the end no later asset can have rows and the loop
    // may stop. i is moved on by the inner loop that counts repeats.
    for (std::size_t i = 0; i < wanted.size() && !atEnd;) {
        const std::int64_t asset = wanted[i];
        std::size_t times = 0;
        for (; i < wanted.size() && wanted[i] == asset; ++i)
            ++times;
        // The walk stands on the first row past the asset before: on a smaller one a seek skips
        // the rows between, on a larger one the asset has no rows.
        if (!placed || rowAsset < asset) {
            if (const int rc = stand(data.SeekDouble(double(asset))); rc < 0)
                return MapEngineResult(rc);
            placed = true;
        }
        owners.clear();
        while (!atEnd && rowAsset == asset) {
            // Deleted rows can still be met through the index, so they are left out here while the
            // walk moves on past them.
            if (!data.Deleted())
                owners.push_back(GetInt64(m_ownerField));
            if (const int rc = stand(data.Skip(1)); rc < 0)
                return MapEngineResult(rc);
        }
        std::sort(owners.begin(), owners.end());
        // unique removes neighbours only, hence the sort before it. Two rows joining the same
        // owner and asset then count as one.
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
        for (const std::int64_t owner : owners)
            holders[owner] += static_cast<int>(times);
    }
    return kDBSuccess;
}

int CDBJoinOwnerAssetTable::RemoveAssetJoins(std::int64_t asset)
{
    bool any = false;
    const int rc = ForEachNumberRow("ASS_ID_TAG", double(asset), [&](bool&) {
        any = true;
        return DeleteCurrentRow(*this);
    });
    // An asset without joins gives kDBNotFound, which a caller that does not mind must accept; an
    // error from the walk comes through as it is.
    return rc == kDBSuccess && !any ? kDBNotFound : rc;
}

// Checks in turn that the pair is new, that the asset and owner tables can be reached, and that
// both IDs exist, and only then appends. Nothing is written if a check fails. CAT_ID is the
// owner's ID in whichever table ownerTable names, and record.ID is filled by the append.
int CDBJoinOwnerAssetTable::AddJoin(CDBJoinCategoryAssetRec& record, DBTable ownerTable)
{
    bool exists = false;
    int rc = FindJoin(record.CAT_ID, record.ASSET_ID, exists);
    if (rc != kDBSuccess)
        return rc;
    if (exists)
        return kDBDuplicate;
    CDBTableBase* assets = Sibling(DBTable::Asset);
    CDBTableBase* owners = Sibling(ownerTable);
    if (!assets || !owners)
        return kDBTableNotOpen;
    if ((rc = assets->RequireID("CDBJoinOwnerAssetTable::AddJoin", "ASSET_ID", record.ASSET_ID)) != kDBSuccess)
        return rc;
    if ((rc = owners->RequireID("CDBJoinOwnerAssetTable::AddJoin", m_ownerField, record.CAT_ID)) != kDBSuccess)
        return rc;
    return AppendRow(
        [&] {
            int set = SetInt64(m_ownerField, record.CAT_ID);
            if (set == kDBSuccess)
                set = SetInt64("ASSET_ID", record.ASSET_ID);
            if (set == kDBSuccess)
                set = SetInt("SORT_ORDER", record.SORT_ORDER);
            return set;
        },
        &record.ID);
}

int CDBJoinCategoryAssetTable::AddRecord(CDBJoinCategoryAssetRec& record, bool notify)
{
    const int rc = AddJoin(record, DBTable::Category);
    // The manager is told only of a join that was really added, and only if the core has a
    // manager.
    if (rc == kDBSuccess && notify) {
        if (CDBTableManager* manager = GetCore().GetTableManager())
            manager->NotifyUpdate(32, 1);
    }
    return rc;
}

namespace {

/// Joins the owner to each asset in turn through add, stopping at the first refusal.
template <typename Add>
int AddOwnerJoins(std::int64_t ownerId, const std::vector<std::int64_t>& assetIds, Add add)
{
    // A pair that already exists counts as a refusal too. For assets 5, 6 and 7 with 6 already
    // joined, 5 is added, kDBDuplicate is returned and 7 is not tried; the join of 5 stays.
    for (std::int64_t asset : assetIds) {
        CDBJoinCategoryAssetRec record;
        record.CAT_ID = ownerId;
        record.ASSET_ID = asset;
        const int rc = add(record);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

} // namespace

int CDBJoinCategoryAssetTable::AddRecord(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds)
{
    // Passes notify as false, so adding a list sends no update to the table manager.
    return AddOwnerJoins(categoryId, assetIds,
                         [this](CDBJoinCategoryAssetRec& record) { return AddRecord(record, false); });
}

int CDBJoinKeywordAssetTable::AddJoins(std::int64_t keywordId, const std::vector<std::int64_t>& assetIds)
{
    // Calls AddJoin directly with the keyword table as owner, so the keyword ID is checked there
    // and no notification is involved.
    return AddOwnerJoins(keywordId, assetIds,
                         [this](CDBJoinCategoryAssetRec& record) { return AddJoin(record, DBTable::Keyword); });
}

// ---------------------------------------------------------------- categories and keywords by name

int CDBNamedItemTable::GetItemText(std::int64_t id, std::u16string& text)
{
    // Cleared first, so a failed seek leaves an empty text and not the caller's earlier one.
    text.clear();
    if (const int rc = SeekRowByID(*this, id); rc != kDBSuccess)
        return rc;
    text = GetString("NAME");
    return kDBSuccess;
}

// Finds a row by its exact name or, if create is set, adds one. Case and blanks count, unlike in
// GetFieldSetTableID. The ID column's name comes from the schema, which lets tables with different
// ID columns share this method.
int CDBNamedItemTable::FindOrAddItem(const std::u16string& name, bool create, std::int64_t& id)
{
    id = 0;
    const std::string& idField = Schema().idField;
    int rc = ForEachLiveRow([&] {
        // The test for id == 0 keeps the first match, as the walk goes on over the remaining rows.
        if (id == 0 && GetString("NAME") == name)
            id = GetInt64(idField);
        return kDBSuccess;
    });
    if (rc != kDBSuccess || id != 0)
        return rc;
    if (!create)
        return kDBNotFound;
    return AppendRow(
        [&] {
            int set = SetText("NAME", name);
            if (set == kDBSuccess)
                set = SetFlag("IS_EXCLUDE", 255);
            // FillNewRow adds the columns a particular table needs within the same append, so the
            // row does not have to be written a second time.
            return set == kDBSuccess ? FillNewRow() : set;
        },
        &id);
}

int CDBCategoryTable::FindOrAddCategory(const std::u16string& name, bool create, int callerFlag, std::int64_t& id)
{
    // Must be set before FindOrAddItem, because FillNewRow reads it during the append. A category
    // that already exists keeps its own attributes, and callerFlag then has no effect on it.
    m_newAttributes = callerFlag;
    return FindOrAddItem(name, create, id);
}

int CDBCategoryTable::FillNewRow()
{
    return SetInt("ATTRIBS", m_newAttributes);
}
