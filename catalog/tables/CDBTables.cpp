/*
 * Appends, walks, finds and deletes rows for tables described by a schema, and builds the small
 * catalogue tables on top of that. New rows go through AppendRow, whose callback sets the fields.
 * Reads go through walks that call a visitor for live rows, over the whole table or over the rows
 * of one key. Callbacks take no row argument: they work on the table's current row, so the
 * position of the table is state shared by walk and visitor. A callback result other than
 * kDBSuccess ends the operation and becomes its result.
 */
#include "catalog/tables/CDBTables.h"

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <cstdio>

int CDBDeclaredTable::DefineAndCreate(const char* fileName, int flags)
{
    // The schema's flags are or-ed in, so a caller can add creation flags but can't switch off one
    // the schema sets.
    return CreateTableFiles(m_schema.idField, &m_schema.fields, &m_schema.tags, fileName, flags | m_schema.createFlags);
}

void CDBDeclaredTable::DescribeTags(std::vector<Tag4Info>& tags, std::string& idFieldName, int& tableFlags) const
{
    // Tags are added behind those already in the vector, while the ID field name and the flags are
    // overwritten.
    tags.insert(tags.end(), m_schema.tags.begin(), m_schema.tags.end());
    idFieldName = m_schema.idField;
    tableFlags = m_schema.createFlags;
}

// The fill callback sets fields in the buffer of the new row before Append writes it. If it fails,
// Append is not reached. An empty callback gives a blank row.
int CDBDeclaredTable::AppendRow(const std::function<int()>& fill, std::int64_t* newId)
{
    Data4* data = GetDataHandle();
    if (!IsOpen())
        return kDBTableNotOpen;
    int rc = MapEngineResult(data->AppendStart(false));
    if (rc != kDBSuccess)
        return rc;
    // Clears what the buffer still holds, so a field that fill doesn't set can't carry a value
    // over from another row.
    data->Blank();
    if (fill && (rc = fill()) != kDBSuccess)
        return rc;
    if ((rc = MapEngineResult(data->Append())) != kDBSuccess)
        return rc;
    // The ID is read back from the row just appended. newId keeps its old value when an earlier
    // step fails or the schema has no ID field.
    if (newId && !m_schema.idField.empty())
        *newId = GetInt64(m_schema.idField);
    return UnlockTable(kDBSuccess);
}

// Makes the row with this ID current under ID_ND_TAG, and saves the seek when the table still
// stands on it.
int CDBDeclaredTable::SelectAppendedRow(std::int64_t id, bool& found)
{
    found = false;
    Data4* data = GetDataHandle();
    if (!IsOpen())
        return kDBTableNotOpen;
    Tag4* tag = GetTag("ID_ND_TAG");
    if (!tag)
        return kDBTagMissing;
    // The append leaves its row current and unchanged; any other row is sought as before.
    if (data->Eof() || data->Changed() || m_schema.idField.empty() || GetInt64(m_schema.idField) != id)
        return FindByID(id, found);
    // Without a seek the tag has to be selected here, so that later moves follow ID order on this
    // path too.
    data->TagSelect(tag);
    found = true;
    return kDBSuccess;
}

int CDBDeclaredTable::ForEachLiveRow(const std::function<int()>& visit)
{
    Data4* data = GetDataHandle();
    if (!IsOpen())
        return kDBTableNotOpen;
    // With no tag selected the walk goes by record number and doesn't depend on any key.
    data->TagSelect(nullptr);
    for (int rc = data->Top(); !data->Eof(); rc = data->Skip(1)) {
        if (rc < 0)
            return MapEngineResult(rc);
        if (data->Deleted())
            continue;
        // The visitor must leave the table on this row, because the next Skip starts from wherever
        // the table stands then.
        const int visited = visit();
        if (visited != kDBSuccess)
            return visited;
    }
    return kDBSuccess;
}

// NAME and EXT_LIST are taken from the record, and FILE_TP_ID is filled in with the new row's ID.
int CDBFileTypeTable::AddRecord(CDBFileTypeRec& record)
{
    return AppendRow(
        [&] {
            const int rc = SetText("NAME", record.NAME);
            return rc == kDBSuccess ? SetText("EXT_LIST", record.EXT_LIST) : rc;
        },
        &record.FILE_TP_ID);
}

int CDBAssetTypeTable::AddRecord(CDBAssetTypeRec& record)
{
    return AppendRow(
        [&] {
            const int rc = SetText("NAME", record.NAME);
            return rc == kDBSuccess ? SetText("DESCR", record.DESCR) : rc;
        },
        &record.ASST_TP_ID);
}

int CDBJoinAssetTypeFileTypeTable::AddJoin(std::int64_t fileTypeId, std::int64_t assetTypeId)
{
    return AppendRow([&] {
        const int rc = SetInt64("FILE_TP_ID", fileTypeId);
        return rc != kDBSuccess ? rc : SetInt64("ASST_TP_ID", assetTypeId);
    });
}

int CDBConfigTable::InitializeNewTable()
{
    return AppendRow([&] {
        FILETIME now{};
        // This is UTC, not local time.
        GetSystemTimeAsFileTime(&now);
        for (const auto& [name, value] : {std::pair{"MAJOR_VER", kCatalogMajor}, std::pair{"MINOR_VER", kCatalogMinor},
                                          std::pair{"PATCH_VER", kCatalogPatch}, std::pair{"ATTRS", 0},
                                          std::pair{"BKUP_N_DYS", 120}, std::pair{"BKUP_I_CNT", 0}}) {
            // The first field that can't be set ends the fill, so no partly filled row is
            // appended.
            const int rc = SetInt(name, value);
            if (rc != kDBSuccess)
                return rc;
        }
        return SetDateTime("BKUP_N_DT", now);
    });
}

int CDBConfigTable::GetConfigRecord(CDBConfigRec& record)
{
    Data4* data = GetDataHandle();
    if (!IsOpen())
        return kDBTableNotOpen;
    data->TagSelect(nullptr);
    // Without a tag this is the row with the highest record number, so the last one counts if
    // there are several.
    const int rc = data->Bottom();
    if (rc < 0)
        return MapEngineResult(rc);
    if (data->Eof() || data->RecCount() == 0)
        return kDBNotFound;
    record.CONF_ID = GetInt64("CONF_ID");
    record.MAJOR_VER = GetInt("MAJOR_VER");
    record.MINOR_VER = GetInt("MINOR_VER");
    record.PATCH_VER = GetInt("PATCH_VER");
    record.ATTRS = GetInt("ATTRS");
    GetDateTime("BKUP_N_DT", record.BKUP_N_DT);
    record.BKUP_N_DYS = GetInt("BKUP_N_DYS");
    record.BKUP_I_CNT = GetInt("BKUP_I_CNT");
    return kDBSuccess;
}

std::string CDBConfigTable::GetVersionText()
{
    CDBConfigRec record;
    if (GetConfigRecord(record) != kDBSuccess)
        return {};
    // Three ints of at most 11 characters, two dots and the terminator need 36 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%d.%d.%d", record.MAJOR_VER, record.MINOR_VER, record.PATCH_VER);
    return text;
}

int CDBConfigTable::ClassifyVersion(int major, int minor)
{
    // Within major 1, 1.11 is current, 1.10 is older and 1.12 is newer.
    if (major == 1)
        return minor == 11 ? kVersionCurrent : minor <= 10 ? kVersionOlder : kVersionNewer;
    if (major <= 0)
        return kVersionOlder;
    return minor <= 10 ? kVersionOlder : kVersionNewer;
}

int CDBConfigTable::CheckVersion()
{
    CDBConfigRec record;
    // An empty table counts as unreadable too, since GetConfigRecord returns kDBNotFound for it.
    if (GetConfigRecord(record) != kDBSuccess)
        return kVersionUnreadable;
    return ClassifyVersion(record.MAJOR_VER, record.MINOR_VER);
}

int CDBThumbDefnTable::InitializeNewTable()
{
    // Definition 1 serves the browser's thumbnails, definition 2 the larger previews.
    struct Definition {
        int width, height, quality, pixelType;
    };
    for (const Definition& d : {Definition{160, 160, 85, 24}, Definition{320, 320, 85, 24}}) {
        const int rc = AppendRow([&] {
            for (const auto& [name, value] : {std::pair{"WIDTH", d.width}, std::pair{"HEIGHT", d.height},
                                              std::pair{"QUALITY", d.quality}, std::pair{"DIB_TYPE", d.pixelType}}) {
                const int set = SetInt(name, value);
                if (set != kDBSuccess)
                    return set;
            }
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBThumbDefnTable::LoadDefinitions(CDBThumbDefnCollection& definitions)
{
    definitions.RemoveAll();
    return ForEachLiveRow([&] {
        auto record = std::make_unique<CDBThumbDefnRec>();
        record->THM_DEF_ID = GetInt64("THM_DEF_ID");
        record->WIDTH = GetInt("WIDTH");
        record->HEIGHT = GetInt("HEIGHT");
        record->QUALITY = GetInt("QUALITY");
        record->DIB_TYPE = GetInt("DIB_TYPE");
        GetDateTime(nullptr, record->TS);
        const std::int64_t id = record->THM_DEF_ID;
        // The collection owns the record once Add succeeds, hence the release below. If Add
        // refuses it, the unique_ptr still frees it, and the load ends with the earlier
        // definitions left in the collection.
        if (!definitions.Add(id, record.get()))
            return kDBNotUnique;
        record.release();
        return kDBSuccess;
    });
}

int CDBThumbTable::CompactTable(int step, CDBProgress* progress)
{
    const int rc = PackTable(step, progress);
    // The memo is compressed only after the pack has succeeded.
    return rc == kDBSuccess ? CompressMemo(step, progress) : rc;
}

CDBTableBase* CDBDeclaredTable::Sibling(DBTable table) const
{
    CDBTableManager* manager = GetCore().GetTableManager();
    // Null when the core has no table manager, so callers must check.
    return manager ? &manager->GetTable(table) : nullptr;
}

namespace {

/// Live rows of the tag from where seek stands to where seekNext runs out, for the key walks below.
template <typename Seek, typename SeekNext>
int VisitLiveTagRows(CDBDeclaredTable& table, const char* tagName, Seek seek, SeekNext seekNext,
                     const std::function<int(bool& stop)>& visit)
{
    Data4* data = table.GetDataHandle();
    if (!table.IsOpen())
        return kDBTableNotOpen;
    Tag4* tag = table.GetTag(tagName);
    if (!tag)
        return kDBTagMissing;
    data->TagSelect(tag);
    int rc = seek(*data);
    // Zero means a row with the key was found. A positive result ends the walk as success, so a
    // key without rows is no error.
    while (rc == 0) {
        const long recno = data->RecNo();
        if (!data->Deleted()) {
            bool stop = false;
            const int visited = visit(stop);
            // After a stop or a failure the table stays where the visitor left it.
            if (visited != kDBSuccess || stop)
                return visited;
            // The visitor may have moved the table; stand on the row again before the next seek.
            data->TagSelect(tag);
            if (data->RecNo() != recno && data->Go(recno) < 0)
                return table.MapEngineResult(data->Go(recno));
        }
        rc = seekNext(*data);
    }
    return rc < 0 ? table.MapEngineResult(rc) : kDBSuccess;
}

} // namespace

int CDBDeclaredTable::ForEachKeyRow(const char* tagName, const std::string& key,
                                    const std::function<int(bool& stop)>& visit)
{
    return VisitLiveTagRows(
        *this, tagName, [&](Data4& data) { return data.Seek(key); }, [&](Data4& data) { return data.SeekNext(key); },
        visit);
}

int CDBDeclaredTable::ForEachNumberRow(const char* tagName, double key, const std::function<int(bool& stop)>& visit)
{
    return VisitLiveTagRows(
        *this, tagName, [&](Data4& data) { return data.SeekDouble(key); },
        [&](Data4& data) { return data.SeekNextDouble(key); }, visit);
}

// Works in two passes: matching record numbers are collected first, then each row is locked,
// tested again and marked. The which callback can run twice for a row, so it must not rely on
// being called once. Rows marked before a failure stay marked, and any reports them.
int CDBDeclaredTable::DeleteNumberRows(const char* tagName, const char* keyField, std::int64_t key,
                                       const std::function<bool()>& which, bool* any)
{
    if (any)
        *any = false;
    Data4* data = GetDataHandle();
    if (!IsOpen())
        return kDBTableNotOpen;
    std::vector<long> picked;
    {
        // The walk sees one state of the table and pays for the lock once; most walks delete nothing.
        Data4::ReadHold hold(*data);
        // A double holds whole numbers exactly only up to 2^53; the second pass compares the key
        // again as an integer.
        const int rc = ForEachNumberRow(tagName, double(key), [&](bool&) {
            if (which())
                picked.push_back(data->RecNo());
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    for (long recno : picked) {
        // Locked before it is read again: what is checked is what is written back, marked.
        int rc = LockRecord(recno);
        if (rc != kDBSuccess)
            return rc;
        const int moved = data->Go(recno);
        if (moved < 0)
            return UnlockTable(MapEngineResult(moved));
        // The row may have changed between the passes. If record 12 was picked for key 7 and now
        // holds key 9, it is unlocked and skipped without an error.
        if (moved != 0 || data->Deleted() || GetInt64(keyField) != key || !which()) {
            if ((rc = UnlockTable(kDBSuccess)) != kDBSuccess)
                return rc;
            continue;
        }
        data->Delete();
        // UnlockTable is called with the result of the write, so the lock is given up after a
        // failed write as well.
        if ((rc = UnlockTable(WriteRecord())) != kDBSuccess)
            return rc;
        if (any)
            *any = true;
    }
    return kDBSuccess;
}

// Judges the first live row of the asset. With no such row the call succeeds and all three outputs
// stay false.
int CDBThumbTable::CheckThumbnail(std::int64_t assetId, int width, int height, int imageWidth, int imageHeight,
                                  bool& found, bool& fits, bool& embedded, const int* colourTransform)
{
    found = fits = embedded = false;
    if (!GetTag("AID_ND_TAG"))
        return kDBTagMissing;
    // The size a fitting thumbnail has: the image scaled into the box, never enlarged.
    int wantWidth = width;
    int wantHeight = height;
    // If the image size isn't known, the box itself is the size wanted.
    if (imageWidth > 0 && imageHeight > 0) {
        // A 640x480 image in a 160x160 box gives min(1, 0.25, 0.333) = 0.25, so 160x120 is wanted.
        // A 100x50 image keeps scale 1 and its own size.
        const double scale =
            std::min({1.0, double(width) / double(imageWidth), double(height) / double(imageHeight)});
        wantWidth = int(double(imageWidth) * scale);
        wantHeight = int(double(imageHeight) * scale);
    }
    return ForEachNumberRow("AID_ND_TAG", double(assetId), [&](bool& stop) {
        found = stop = true;
        // For a wanted 160x120, a stored 159x119 passes and 158x119 doesn't; a larger one passes
        // as well.
        const int storedWidth = GetInt("WIDTH");
        const int storedHeight = GetInt("HEIGHT");
        // One pixel of rounding either way is the same size.
        fits = storedWidth + 1 >= wantWidth && storedHeight + 1 >= wantHeight;
        // A null colourTransform leaves the transform out of the test. A mismatch clears fits but
        // not found.
        if (colourTransform && GetInt("CLR_TRFM") != *colourTransform)
            fits = false;
        embedded = GetInt("IS_EMBED") == 1;
        return kDBSuccess;
    });
}
