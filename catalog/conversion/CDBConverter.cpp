/*
 * Converts the tables of an older catalogue into the current one, through a converter class picked
 * by a version code. ConvertOlderCatalog gets the object from MakeConverter and runs its Convert;
 * the classes defined here then post a status, check the Config table, run their body and post the
 * result. The base class lends them a read-only engine, whole-table copying and progress posts.
 * Newer schemas are mostly copied as files, older ones rebuilt row by row where layout or text
 * encoding changed. Table order matters: earlier steps fill the rows, skip sets and identifier
 * maps that later steps filter by.
 */
#include "catalog/conversion/CDBConverter.h"

#include "catalog/conversion/CDB4XConverter.h"
#include "catalog/conversion/CDB5XConverter.h"
#include "catalog/conversion/RawSettings.h"
#include "catalog/interface/CDBErrorLog.h"
#include "catalog/requests/CAnsiPathWalker.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBResults.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

namespace xb = orquil::xbase;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- base

CDBConverterBase::CDBConverterBase(CDBConnectionCore& target, fs::path oldFolder, CQueryResultQueue* queue)
    : m_target(target), m_oldFolder(std::move(oldFolder)), m_queue(queue),
      m_engine(CDBConnectionCore::MakeEngine(kDBAccessReadOnly))
{
    // The old catalogue is only ever read: its files are opened read-only and nothing is created.
    m_engine->errorMessages = false;
    m_engine->readOnly = true;
}

CDBConverterBase::~CDBConverterBase() = default;

// Keeps two failures apart: kDBNotFound when there is no regular file of that name,
// kDBTableNotOpen when the file is there but the engine refuses it. CountOldRecords depends on the
// difference. The error_code overload makes a file system error read as a missing file instead of
// throwing. On success the caller closes the table.
int CDBConverterBase::OpenOldTable(const std::string& fileName, xb::Data4& table)
{
    std::error_code error;
    const fs::path path = m_oldFolder / fileName;
    if (!fs::is_regular_file(path, error))
        return kDBNotFound;
    return table.Open(path) == 0 ? kDBSuccess : kDBTableNotOpen;
}

// A missing table counts as 0 rows, because an old catalogue need not have every table, while -1
// means that the file exists but cannot be opened or counted. Callers that add up a progress total
// have to test for the negative value before adding it.
long CDBConverterBase::CountOldRecords(const std::string& fileName)
{
    xb::Data4 table(*m_engine);
    const int rc = OpenOldTable(fileName, table);
    if (rc == kDBNotFound)
        return 0;
    if (rc != kDBSuccess)
        return -1;
    const long count = table.RecCount();
    table.Close();
    return count < 0 ? -1 : count;
}

// Replaces the target's table by the old files, so it suits only tables whose old and current
// layouts agree. When the .dbf or the .cdx is missing, the answer is kDBNotFound and the target
// table is still open with the rows it had. Identifiers come over as stored, since no row is
// looked at.
int CDBConverterBase::CopyOldTable(CDBTableBase& table)
{
    const std::string name = table.TableName();
    std::error_code error;
    // Both files must be there before anything of the target is replaced.
    if (!fs::is_regular_file(m_oldFolder / (name + ".dbf"), error) ||
        !fs::is_regular_file(m_oldFolder / (name + ".cdx"), error))
        return kDBNotFound;
    int rc = table.CloseTable();
    if (rc != kDBSuccess)
        return rc;
    rc = m_target.CopyTableFiles(orquil::text::Utf8ToUtf16(m_oldFolder.string()), name, false);
    // The table is reopened whether or not the copy worked, so that later steps do not meet a
    // closed table. If both calls fail, the copy's code is returned, as it is the earlier cause.
    const int reopened = table.OpenTable(name);
    return rc != kDBSuccess ? rc : reopened;
}

// Does nothing until a total has been set, which also keeps the division from meeting zero. The
// percentage is rounded and posted only when it changes: with a total of 160, a first step of 5
// gives 3.125 + 0.5, cut to 3, and the next step gives 6.25 + 0.5, cut to 6. A thousand single
// rows of a large table therefore do not mean a thousand posts.
void CDBConverterBase::AddProgress(std::int64_t count)
{
    if (!m_queue || m_total == 0)
        return;
    m_position += count;
    const int percent = static_cast<int>(double(m_position) / double(m_total) * 100.0 + 0.5);
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        m_queue->Post(nullptr, 0, percent);
    }
}

void CDBConverterBase::PostStatus()
{
    if (m_queue)
        m_queue->Post(new std::u16string(CatalogText(40124, u"Converting the catalogue")), 0, 0);
}

// Progress posts carry 0 as their second argument, so a finished run needs another value there:
// 513 for success, otherwise the error code itself. The percentage is 100 in both cases, so a
// listener's bar ends even when the conversion stopped early.
void CDBConverterBase::PostFinal(int result)
{
    if (m_queue)
        m_queue->Post(nullptr, result == kDBSuccess ? 513 : result, 100);
}

// ---------------------------------------------------------------- version check

namespace {

/// The schema minor number a version code stands for, and whether it must be met exactly.
struct SchemaOfCode {
    // Stays at -1 for a code without a schema, and CheckOldSchema tests for that before it opens
    // anything.
    int minor = -1;
    bool exact = false;
};

// Neighbouring codes can share one schema, as 9 and 10 both stand for 1.5. The numbers for codes 4
// to 17 have to agree with kMinorOfCode in MakeConverter: this table decides whether the old
// catalogue is accepted, the other one which steps are run on it.
SchemaOfCode SchemaOf(int code)
{
    switch (code) {
    case 4: return {0, false};
    case 5: return {2, false};
    case 6:
    case 7: return {3, false};
    case 8: return {4, false};
    case 9:
    case 10: return {5, true};
    case 11:
    case 12: return {6, true};
    case 13:
    case 14: return {7, true};
    case 15: return {8, true};
    case 16:
    case 17: return {9, true};
    case 18:
    case 19: return {10, true};
    case 20: return {11, true};
    default: return {};
    }
}

} // namespace

// Accepts an old catalogue only when its major version is 1 and its minor equals the one expected
// for the code. The exact flag changes just the error: code 8 expects 1.4 and answers
// kDBOlderVersion for 1.3 and kDBNewerVersion for 1.5, while code 9 expects 1.5 exactly and
// answers kDBOlderVersion for either neighbour.
int CheckOldSchema(CDBConverterBase& converter, int code)
{
    const SchemaOfCode schema = SchemaOf(code);
    if (schema.minor < 0)
        return kDBNotCatalog;
    xb::Data4 config(converter.Engine());
    int rc = converter.OpenOldTable("Config.dbf", config);
    if (rc != kDBSuccess)
        return rc;
    // The tests run from left to right: an empty table or a missing version column has to be found
    // before the fields are read by name below. A Config table without a row is an engine error
    // here, not an old version.
    if (config.Top() != 0 || config.Eof() || config.FieldNumber("MAJOR_VER") < 0 || config.FieldNumber("MINOR_VER") < 0) {
        config.Close();
        return kDBEngineError;
    }
    const long major = config.Field("MAJOR_VER").Long();
    const long minor = config.Field("MINOR_VER").Long();
    config.Close();
    if (major <= 0)
        return kDBOlderVersion;
    if (major > 1)
        return kDBNewerVersion;
    if (schema.exact)
        return minor == schema.minor ? kDBSuccess : kDBOlderVersion;
    if (minor < schema.minor)
        return kDBOlderVersion;
    return minor > schema.minor ? kDBNewerVersion : kDBSuccess;
}

// ---------------------------------------------------------------- schemas 1.10 and 1.11

namespace {

/// How a column's value goes across: the target's type, and whether both store it alike.
struct ColumnCopy {
    char type = 0;
    bool binary = false;
    bool nullable = true; // the old column may hold null
};

// Stored bytes may be moved as they are only when type and length agree and the type is one of the
// five listed. Any other pair goes through a value: a C column widened from 20 to 40 is assigned
// as text, and an N column is always read and written as a number.
ColumnCopy CopyKind(xb::Field4 from, xb::Field4 to, bool nullable = true)
{
    const char type = to.Type();
    const bool stored = type == 'B' || type == 'I' || type == 'C' || type == 'T' || type == '7';
    return {type, stored && from.Type() == type && from.Len() == to.Len(), nullable};
}

/// Copies a value between fields of the same name, each read and written as its own type.
int CopyField(xb::Field4 from, xb::Field4 to, ColumnCopy kind)
{
    // A null is not written, so the target field keeps what it has. ConvertAssets blanks each new
    // row first, which turns an old null into an empty value. Columns known to hold no nulls skip
    // the test.
    if (kind.nullable && from.IsNull())
        return 0;
    if (kind.binary)
        return to.AssignStored(from); // the same bytes as through the value, without the conversions
    // The choice follows the target's type, unlike CopyFieldValue, which goes by the old column's
    // type first. B, I, T and 7 get this far only when the old field differs in type or length;
    // with equal ones the stored copy above has already handled them.
    switch (kind.type) {
    case 'N':
    case 'F':
    case 'B':
    case 'Y': return to.AssignDouble(from.Double());
    case 'I': return to.AssignLong(static_cast<long>(from.Long()));
    case 'L': return to.AssignLogical(from.True());
    case 'T':
    case '7': { // their stored bytes are no text
        std::int32_t julian = 0, ms = 0;
        from.DateTime(julian, ms);
        return to.AssignDateTime(julian, ms);
    }
    case 'M':
    case 'X':
    case 'G':
        if (from.IsMemo())
            return to.AssignMemo(from); // the old entry's text, read once into the new one
        return to.Assign(from.Str());
    default: return to.Assign(from.Str());
    }
}

// Works out the kind of copy anew for every value. That suits single fields; a walk over a large
// table should compute the kinds once per column, as CCopyingConverter::ConvertAssets does.
int CopyField(xb::Field4 from, xb::Field4 to)
{
    return CopyField(from, to, CopyKind(from, to));
}

/// A converter whose old tables have the current columns: tables are copied whole, asset rows
/// column by column with their identifiers.
class CCopyingConverter : public CDBConverterBase {
public:
    CCopyingConverter(CDBConnectionCore& target, fs::path oldFolder, CQueryResultQueue* queue, int code)
        : CDBConverterBase(target, std::move(oldFolder), queue), m_code(code)
    {
    }

    // The final post is sent on every path, also when the version check refuses the catalogue, so
    // whoever reads the queue sees an end. The body runs only after a successful check, before
    // which nothing in the target has been touched.
    int Convert() override
    {
        PostStatus();
        int rc = CheckOldSchema(*this, m_code);
        if (rc == kDBSuccess)
            rc = Body();
        PostFinal(rc);
        return rc;
    }

private:
    // Uses the table manager without a test because Body has already returned if there is none.
    // The step counts towards progress even when the copy fails.
    int Copy(DBTable table)
    {
        CDBTableManager& tables = *Target().GetTableManager();
        const int rc = CopyOldTable(tables.GetTable(table));
        AddProgress(5);
        return rc;
    }

    int Body()
    {
        CDBTableManager* tables = Target().GetTableManager();
        if (!tables)
            return kDBTableNotOpen;
        SetProgressTotal(160);
        int rc = kDBSuccess;
        // These schemas keep their keywords in tables of their own, copied like the rest.
        for (DBTable table : {DBTable::DateInfo, DBTable::AssetType, DBTable::FileType, DBTable::JoinAssetTypeFileType,
                              DBTable::LookupList, DBTable::LookupListItem, DBTable::CategoryRoot, DBTable::Category,
                              DBTable::Keyword, DBTable::FolderRoot, DBTable::Folder, DBTable::JoinCategoryAsset,
                              DBTable::JoinKeywordAsset}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        if ((rc = ConvertAssets(*tables)) != kDBSuccess)
            return rc;
        AddProgress(5);
        // Only the .dbf decides whether a sub-table counts as present. If it is there without its
        // .cdx, CopyOldTable answers kDBNotFound and the run stops; it is not treated like a
        // sub-table the old catalogue lacked.
        for (const auto& [id, sub] : tables->GetAssetTable().SubTables()) {
            std::error_code error;
            if (!fs::exists(OldFolder() / (sub->TableName() + ".dbf"), error))
                continue; // a sub-table the old catalogue did not have stays empty
            if ((rc = CopyOldTable(*sub)) != kDBSuccess)
                return rc;
            AddProgress(5);
        }
        for (std::int64_t definition : {1, 2}) {
            // A thumbnail size the target has no table for is passed over, yet its share of the
            // progress is still counted. Where the target does have the table, a missing old one
            // ends the run.
            if (CDBThumbTable* thumbs = tables->GetThumbTable(definition)) {
                if ((rc = CopyOldTable(*thumbs)) != kDBSuccess)
                    return rc;
            }
            AddProgress(5);
        }
        for (DBTable table : {DBTable::SyncDevice, DBTable::JoinSyncDeviceAsset, DBTable::LookupValueItem}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        AddProgress(5);
        return kDBSuccess;
    }

    /// The old asset rows, each column into the current column of its name; the identifiers are kept.
    int ConvertAssets(CDBTableManager& tables)
    {
        xb::Data4 old(Engine());
        int rc = OpenOldTable("Asset.dbf", old);
        if (rc != kDBSuccess)
            return rc;
        CDBAssetTable& assets = tables.GetAssetTable();
        xb::Data4* target = assets.GetDataHandle();
        if (!assets.IsOpen() || !target) {
            old.Close();
            return kDBTableNotOpen;
        }
        std::vector<std::tuple<int, int, ColumnCopy>> columns; // old index, current index, how
        std::vector<std::pair<int, int>> storedColumns;         // the same stored bytes: copied as they are
        const std::vector<xb::Field4Info> oldColumns = old.FieldInfo();
        // The loop goes over the current columns and looks each up by name in the old table.
        // Columns may therefore have moved; one that is new has no source and stays blank, and an
        // old column with no current namesake is dropped without notice. Matching once here spares
        // the name lookups for each row.
        for (int i = 0; i < target->NumFields(); ++i) {
            const int from = old.FieldNumber(target->Field(i).Name());
            if (from < 0)
                continue;
            const ColumnCopy kind =
                CopyKind(old.Field(from), target->Field(i), oldColumns[std::size_t(from)].nullable);
            if (kind.binary)
                storedColumns.emplace_back(from, i);
            else
                columns.emplace_back(from, i, kind);
        }
        const int idColumn = target->FieldNumber("ASSET_ID");
        const int modifiedColumn = target->FieldNumber("FTMODIFIED");
        std::int64_t highest = 0;
        std::pair<std::int32_t, std::int32_t> convertedAt{0, 0}; // julian day and milliseconds
        // With automatic numbering off, the old ASSET_ID values are stored as they are, which the
        // joins, sub-tables and thumbnails copied by identifier depend on. It is switched on again
        // after the walk, and the counter is then moved past the highest identifier copied.
        target->SetAutoIncrement(false);
        target->TagSelect(nullptr);
        // The current catalogue's asset table starts empty: its tags are built once, not row by row.
        target->DeferIndex(true);
        xb::StoredColumnPairs storedPairs;
        if (target->PrepareStoredColumns(old, storedColumns, storedPairs) != 0)
            rc = kDBEngineError;
        {
            // One look at the old table for the whole walk: its rows are read a block at a time.
            xb::Data4::ReadHold hold(old);
            for (int step = old.Top(); rc == kDBSuccess && !old.Eof(); step = old.Skip(1)) {
                if (step < 0) {
                    rc = kDBEngineError;
                    break;
                }
                // Counted before the test for deleted rows, so a table with many of them still
                // moves the bar along.
                AddProgress(1);
                if (old.Deleted())
                    continue;
                // A row is built in a fixed order: start it, blank it, copy the stored columns in
                // one go, convert the others, mend the modification time, then append. A failed
                // start has to end the step before any assignment, since without a new row the
                // values would go into whatever record is current.
                if (target->AppendStart(false) != 0) {
                    rc = kDBEngineError;
                    break;
                }
                target->Blank();
                if (target->AssignStoredColumns(old, storedPairs) != 0) {
                    rc = kDBEngineError;
                    break;
                }
                for (const auto& [from, to, kind] : columns)
                    CopyField(old.Field(from), target->Field(to), kind);
                // Comes after the column copies because it judges the value that actually arrived
                // in the row. Of three rows without a time, the first takes the clock and is read
                // back into convertedAt; the second and third are given exactly that stored value,
                // so all three are equal to the millisecond.
                if (modifiedColumn >= 0) {
                    xb::Field4 modified = target->Field(modifiedColumn);
                    std::int32_t julian = 0, ms = 0;
                    modified.DateTime(julian, ms);
                    if (julian == 0 && convertedAt.first != 0) {
                        modified.AssignDateTime(convertedAt.first, convertedAt.second);
                    } else if (julian == 0) {
                        // A row without a modification time gets the time of the conversion: the
                        // first such row's, as it was stored, for all of them.
                        FILETIME now{};
                        GetSystemTimeAsFileTime(&now);
                        assets.SetDateTime(now, &modified, false);
                        modified.DateTime(convertedAt.first, convertedAt.second);
                    }
                }
                if (idColumn >= 0)
                    highest = std::max(highest, target->Field(idColumn).Int64());
                if (target->Append() != 0)
                    rc = kDBEngineError;
            }
        }
        // The inner block has ended here, so the ReadHold on the old table is gone before the
        // table is closed.
        old.Close();
        // Has to run even after a failed walk, because the index was put off above and is taken up
        // again only by this call. Its own failure is reported just when nothing failed earlier,
        // so that the first error is the one returned.
        if (target->DeferIndex(false) != 0 && rc == kDBSuccess)
            rc = kDBEngineError;
        target->SetAutoIncrement(true);
        // The next automatic identifier must lie above every copied one, or a later asset could
        // get a number already in use. With 57 as the highest and a counter at 12 it becomes 58; a
        // counter already at 90 stays there.
        if (highest > 0)
            target->SetAutoIncrementNext(std::max(highest + 1, target->AutoIncrementNext()));
        assets.UnlockTable(kDBSuccess);
        return rc;
    }

    int m_code;
};

// ---------------------------------------------------------------- schemas 1.5 to 1.9

} // namespace

// Compares names exactly and returns the first list that fits, or 0 when there is none. The walk
// goes on to the end, but the test on id keeps a second list of the same name from replacing the
// first.
std::int64_t LookupListIdByName(CDBTableManager& tables, const std::u16string& name)
{
    auto& lists = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::LookupList));
    std::int64_t id = 0;
    lists.ForEachLiveRow([&] {
        if (id == 0 && lists.GetString("NAME") == name)
            id = lists.GetInt64("LUL_ID");
        return kDBSuccess;
    });
    return id;
}

// Plain ASCII is returned unchanged, which lets callers see cheaply that nothing needs rewriting.
// Other text goes through the system's legacy code page, and if that fails each high byte is taken
// as the code point of the same number. Byte E9 then gives C0 | 3 = C3 and 80 | 29 = A9, the UTF-8
// form of U+00E9.
std::string LegacyToUtf8(const std::string& bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return bytes;
    std::string out;
    // The walker is given a C string, so it sees nothing after a zero byte. Text that contains one
    // goes to the loop below, which keeps its full length.
    if (CAnsiPathWalker(bytes.c_str()).ToUtf8(out) && bytes.find('\0') == std::string::npos)
        return out;
    // The failed attempt may have left part of a result in the buffer; without this the loop would
    // append to it.
    out.clear();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

namespace {

// Old character fields are padded with blanks to their width, so values have to be trimmed before
// they are compared or stored. Only the end is cut: leading blanks are part of the value.
std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' ||
                             text.back() == '\0'))
        text.pop_back();
    return text;
}

// Decides which columns ConvertTableText may re-encode. Memo-like types outside this list, such as
// G and X, are left alone, because a change of code page would damage bytes that are not text.
bool IsTextField(xb::Field4 field)
{
    const char type = field.Type();
    return type == 'C' || type == 'M' || type == 'V';
}

/// 1, -1, or 0 for every other value of an old flag column.
std::int8_t ReadFlagField(xb::Field4 field)
{
    // The asset converters hand in an empty field for a column their schema did not have; it reads
    // as 0, the same as a value that is neither 1 nor -1.
    if (!field)
        return 0;
    const long value = field.Long();
    return value == 1 ? 1 : value == -1 ? -1 : 0;
}

/// The part of the path that may not be a keyword name's character becomes an underscore.
std::u16string CleanKeywordPath(std::u16string path)
{
    // The bar is not in the replaced set because ConvertKeywordList splits the path at it
    // afterwards. The value "Trips/2004|Sea" becomes "Trips_2004|Sea" and still yields two names.
    for (char16_t& c : path)
        if (std::u16string_view(u"\\/:*?\"<>").find(c) != std::u16string_view::npos)
            c = u'_';
    return path;
}

/// The converters of schemas 1.0 to 1.9: tables copied whole or row by row (up to 1.5 also re-encoded from the legacy
/// code page), asset rows rebuilt with the columns those schemas lacked, the metadata sub-tables
/// whose layouts changed moved column by column, and the keyword lookup list turned into keywords.
class CKeyedSchemaConverter : public CDBConverterBase {
public:
    // The two numbers serve different ends. The code goes to the version check, and the minor
    // selects the steps and the text encoding. Codes 6 and 7 both mean schema 1.3, so the code is
    // also needed later to tell these two apart.
    CKeyedSchemaConverter(CDBConnectionCore& target, fs::path oldFolder, CQueryResultQueue* queue, int code, int minor)
        : CDBConverterBase(target, std::move(oldFolder), queue), m_code(code), m_minor(minor)
    {
    }

    // CheckVersion and Body are the two steps a derived class may replace; the posts around them
    // stay the same. A refused version ends here with its own final post, before a row of the
    // target is changed.
    int Convert() override
    {
        PostStatus();
        const int checked = CheckVersion();
        if (checked != kDBSuccess) {
            PostFinal(checked);
            return checked;
        }
        const int rc = Body();
        PostFinal(rc);
        return rc;
    }

    /// The rows of the old asset table that could not be added (the first failure is the result).
    long RowsLeftOut() const { return m_rowsLeftOut; }

protected:
    virtual int Body();
    virtual int CheckVersion() { return CheckOldSchema(*this, m_code); }
    // True for the schemas whose text is in the legacy code page; from 1.6 on it is UTF-8 already
    // and must not be converted again. The version 6 converter passes 0 as its minor and so counts
    // as legacy too.
    bool Legacy() const { return m_minor <= 5; }

    // The text is re-encoded in the target after the files were copied, since the old catalogue is
    // open for reading only. A failed copy skips that step, so the text of the table's previous
    // rows is not converted by mistake.
    int Copy(CDBTableBase& table, bool text)
    {
        int rc = CopyOldTable(table);
        if (rc == kDBSuccess && text)
            rc = ConvertTableText(table);
        AddProgress(5);
        return rc;
    }
    // Converts text only for legacy schemas. CopyPlain below never does and is for tables such as
    // the joins, where there is no text to convert and a walk over the rows would be wasted.
    int Copy(DBTable which) { return Copy(Target().GetTableManager()->GetTable(which), Legacy()); }
    int CopyPlain(DBTable which) { return Copy(Target().GetTableManager()->GetTable(which), false); }

    // Adds fixed shares to the row counts of two tables: 40 folders and 1000 assets give 60 + 40 +
    // 1000 + 90 = 1190. Both counts are tested before the sum because -1 stands for a table that
    // cannot be read and would otherwise pass as a small error in the total.
    int CountRecords()
    {
        const long folders = CountOldRecords("Folder.dbf");
        const long assets = CountOldRecords("Asset.dbf");
        if (folders < 0 || assets < 0)
            return kDBTableNotOpen;
        SetProgressTotal(60 + folders + assets + 90);
        return kDBSuccess;
    }

    // Schema 1.0 goes to FirstBody and 1.2 to 1.4 go to EarlyBody; the steps written out here
    // serve 1.5 to 1.9. Within them only 1.5 is legacy, which decides how progress is counted,
    // whether text is re-encoded and when the category joins are copied.
    int KeyedBody()
    {
        CDBTableManager* tables = Target().GetTableManager();
        if (!tables)
            return kDBTableNotOpen;
        if (m_minor == 0)
            return FirstBody(*tables);
        if (m_minor < 5)
            return EarlyBody(*tables);
        int rc = kDBSuccess;
        if (Legacy()) {
            if ((rc = CountRecords()) != kDBSuccess)
                return rc;
        } else {
            SetProgressTotal(160);
        }
        for (DBTable table : {DBTable::DateInfo, DBTable::AssetType, DBTable::FileType}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        if ((rc = CopyPlain(DBTable::JoinAssetTypeFileType)) != kDBSuccess)
            return rc;
        for (DBTable table : {DBTable::LookupList, DBTable::LookupListItem, DBTable::CategoryRoot, DBTable::Category,
                              DBTable::FolderRoot, DBTable::Folder}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        // From 1.6 the category joins come before the assets, so that the assets can see them.
        if (!Legacy() && (rc = CopyPlain(DBTable::JoinCategoryAsset)) != kDBSuccess)
            return rc;
        // ConvertAssetRecords tries every row but returns its first failure, so for these schemas
        // one refused asset ends the run at this point. The assets that could be added are in the
        // target by then.
        if ((rc = ConvertAssetRecords(tables->GetAssetTable())) != kDBSuccess)
            return rc;
        if (m_minor >= 7)
            AddProgress(5);
        if ((rc = ConvertSubTables(tables->GetAssetTable())) != kDBSuccess)
            return rc;
        for (std::int64_t definition : {1, 2}) {
            if (CDBThumbTable* thumbs = tables->GetThumbTable(definition)) {
                if ((rc = CopyOldTable(*thumbs)) != kDBSuccess)
                    return rc;
            }
            AddProgress(5);
        }
        for (DBTable table : {DBTable::SyncDevice, DBTable::JoinSyncDeviceAsset}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        if (Legacy() && (rc = CopyPlain(DBTable::JoinCategoryAsset)) != kDBSuccess)
            return rc;
        if ((rc = CopyPlain(DBTable::LookupValueItem)) != kDBSuccess)
            return rc;
        // Comes after the lookup lists, items and values are in place, because it reads all three
        // in the target and removes the ones it turns into keywords. Copying one of those tables
        // later would bring the removed rows back.
        rc = ConvertKeywordList(*tables);
        AddProgress(5);
        return rc;
    }



    // ------------------------------------------------ schema 1.0

    int FirstBody(CDBTableManager& tables)
    {
        std::int64_t total = 0;
        for (const char* name : {"Thumb1.dbf", "FolderRoot.dbf", "Folder.dbf", "FileType.dbf", "AssetType.dbf",
                                 "Asset.dbf", "JoinFieldSetFileType.dbf", "JoinAssetTypeFileType.dbf",
                                 "LookupListItem.dbf", "LookupValueItem.dbf", "CategoryRoot.dbf", "Category.dbf",
                                 "JoinCategoryAsset.dbf", "SyncDevice.dbf", "JoinSyncDeviceAsset.dbf"}) {
            // The sum of all row counts is the progress total, so each table is opened once in
            // advance. A table that cannot be read stops the run before anything is converted;
            // Thumb1.dbf is the exception, as its pictures are optional and it counts as 0.
            const long count = CountOldRecords(name);
            if (count < 0 && std::string_view(name) != "Thumb1.dbf")
                return kDBTableNotOpen;
            if (std::string_view(name) == "Thumb1.dbf")
                m_thumbRecords = std::max(0L, count);
            total += std::max(0L, count);
        }
        SetProgressTotal(total);
        // The filter lets every root through and is used here to note the identifiers of the
        // "Vaultrine" roots on the way. ConvertDiscThumbnails needs that list at the end, and
        // returns at once when it is empty.
        int rc = ConvertRows("FolderRoot.dbf", tables.GetTable(DBTable::FolderRoot), false,
                             {"FOLD_RT_ID", "NAME", "DISC_ID", "ROOT_TYPE", "SYS_PATH"}, [&](xb::Data4& old) {
                                 if (TrimRight(old.Field("ROOT_TYPE").Text()) == "Vaultrine")
                                     m_discRoots.push_back(old.Field("FOLD_RT_ID").Int64());
                                 return true;
                             });
        if (rc == kDBSuccess)
            rc = ConvertRows("Folder.dbf", tables.GetTable(DBTable::Folder), false,
                             {"FOLDER_ID", "NAME", "FOLD_RT_ID", "PRNT_ID", "FOLDR_TYPE", "IS_EXCLUDE"});
        if (rc == kDBSuccess)
            rc = ConvertRows("FileType.dbf", tables.GetTable(DBTable::FileType), true, {"FILE_TP_ID", "NAME", "EXT_LIST"});
        if (rc == kDBSuccess)
            rc = ConvertRows("AssetType.dbf", tables.GetTable(DBTable::AssetType), true, {"ASST_TP_ID", "NAME", "DESCR"});
        if (rc == kDBSuccess)
            rc = ConvertRows("LookupListItem.dbf", tables.GetTable(DBTable::LookupListItem), true,
                             {"LLITEM_ID", "LUL_ID", "KEY", "VALUE"});
        // Folders and file types have to be in the target by now: rows of this schema go through
        // AddCheckedAsset, which refuses an asset whose folder or file type is not there.
        if (rc == kDBSuccess)
            rc = ConvertAssetRecords(tables.GetAssetTable());
        if (rc == kDBSuccess)
            rc = ConvertRows("JoinAssetTypeFileType.dbf", tables.GetTable(DBTable::JoinAssetTypeFileType), true,
                             {"ID", "FILE_TP_ID", "ASST_TP_ID"});
        if (rc == kDBSuccess)
            rc = ConvertFirstLookupValues(tables);
        // Must run before the categories are converted. It empties the category table as well as
        // the roots, and it sets m_skippedRoot, by which the next step leaves out the categories
        // of a root that did not come over.
        if (rc == kDBSuccess)
            rc = ConvertCategoryRoots(tables);
        if (rc == kDBSuccess)
            rc = ConvertRows("Category.dbf", tables.GetTable(DBTable::Category), false,
                             {"CAT_ID", "CAT_ROOTID", "PRNT_ID", "NAME", "ATTRIBS"},
                             [&](xb::Data4& old) { return m_skippedRoot == 0 || old.Field("CAT_ROOTID").Int64() != m_skippedRoot; });
        // Filled from the target's category table, not the old one, so it holds just what really
        // arrived. The joins below are checked against it.
        std::set<std::int64_t> categories;
        if (rc == kDBSuccess) {
            auto& table = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Category));
            rc = table.ForEachLiveRow([&] {
                categories.insert(table.GetInt64("CAT_ID"));
                return kDBSuccess;
            });
        }
        // Joins to categories that did not come over are dropped.
        if (rc == kDBSuccess)
            rc = ConvertRows("JoinCategoryAsset.dbf", tables.GetTable(DBTable::JoinCategoryAsset), false,
                             {"ID", "CAT_ID", "ASSET_ID", "SORT_ORDER"},
                             [&](xb::Data4& old) { return categories.count(old.Field("CAT_ID").Int64()) > 0; });
        if (rc == kDBSuccess)
            rc = ConvertRows(
                "SyncDevice.dbf", tables.GetTable(DBTable::SyncDevice), false,
                {"SYNCDEV_ID", "DEV_IDENT", "NAME", "IS_PUSH", "IS_PULL", "LSYNC_INFO"},
                [](xb::Data4& old) { return TrimRight(old.Field("DEV_IDENT").Text()) != "0"; },
                [](xb::Data4& old, xb::Data4& target) {
                    // The rules are the first SYNC_RSIZE bytes of the memo, never more than it holds.
                    const int rules = old.FieldNumber("SYNC_RULES"), size = old.FieldNumber("SYNC_RSIZE");
                    if (rules < 0 || size < 0 || target.FieldNumber("SYNC_RULES") < 0)
                        return;
                    // The rules are handled here and not in the list of names because
                    // CopyFieldValue would trim the memo's end and re-encode its high bytes, which
                    // would alter them. A size of 500 on a memo of 120 bytes gives 120, a negative
                    // one gives 0, and the size written back is the number of bytes really stored.
                    std::string bytes = old.Field(rules).Str();
                    const long wanted = old.Field(size).Long();
                    bytes.resize(static_cast<std::size_t>(std::clamp<long>(wanted, 0, static_cast<long>(bytes.size()))));
                    target.Field("SYNC_RULES").Assign(bytes);
                    target.Field("SYNC_RSIZE").AssignLong(static_cast<long>(bytes.size()));
                });
        if (rc == kDBSuccess)
            rc = ConvertRows("JoinSyncDeviceAsset.dbf", tables.GetTable(DBTable::JoinSyncDeviceAsset), false,
                             {"ID", "SYNCDEV_ID", "ASSET_ID", "IS_DELETED", "DEVFILEPTH", "DEVFILEDTE"});
        if (rc != kDBSuccess)
            return rc;
        // Needs the converted asset rows as well as the disc roots, so it cannot run earlier. It
        // returns nothing, and the keywords are converted whatever became of the pictures.
        ConvertDiscThumbnails(tables);
        return ConvertKeywordList(tables);
    }

    /// The field that takes the old keyword values: the one the catalogue's text names, else the
    /// field of today's keyword list.
    std::int64_t KeywordField(CDBTableManager& tables)
    {
        // Both searches keep the first live row that fits. The result is 0 when neither finds a
        // field, and the callers then drop the old keyword values, having no field to store them
        // under.
        auto& lists = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::LookupList));
        std::int64_t keywordList = 0;
        lists.ForEachLiveRow([&] {
            if (keywordList == 0 && lists.GetString("NAME") == u"Keyword")
                keywordList = lists.GetInt64("LUL_ID");
            return kDBSuccess;
        });
        const std::u16string name = CatalogText(40154, u"");
        std::int64_t named = 0, ofList = 0;
        auto& fields = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::FieldSetField));
        fields.ForEachLiveRow([&] {
            // The test for an empty name matters: without it, a field that has no display name
            // would count as a match and keyword values would land in it.
            if (named == 0 && !name.empty() && fields.GetString("DISP_NAME") == name)
                named = fields.GetInt64("FLD_SET_ID");
            if (ofList == 0 && keywordList != 0 && fields.GetInt64("LUL_ID") == keywordList)
                ofList = fields.GetInt64("FLD_SET_ID");
            return kDBSuccess;
        });
        return named != 0 ? named : ofList;
    }

    /// Lookup values of schema 1.0: the field 20 is the field named by the catalogue's text, 0 is
    /// dropped, every other field stays.
    int ConvertFirstLookupValues(CDBTableManager& tables)
    {
        const std::int64_t named = KeywordField(tables);
        auto& values = static_cast<CDBLookupValueItemTable&>(tables.GetTable(DBTable::LookupValueItem));
        // Guards against repeated assignments after the renumbering. If the keyword field is 55,
        // the old rows (7, 20, 3) and (7, 55, 3) both become (7, 55, 3), and only the first is
        // added. It starts empty, so rows already in the target are not considered.
        std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> present;
        xb::Data4 old(Engine());
        int rc = OpenOldTable("LookupValueItem.dbf", old);
        if (rc != kDBSuccess)
            return rc;
        for (int step = old.Top(); !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                rc = kDBEngineError;
                break;
            }
            AddProgress(1);
            if (old.Deleted())
                continue;
            std::int64_t field = old.Field("FLD_SET_ID").Int64();
            // The change from 20 comes before the test for 0, so keyword values are dropped too
            // when no keyword field was found.
            if (field == 20)
                field = named;
            if (field == 0)
                continue;
            const std::int64_t asset = old.Field("ASSET_ID").Int64(), item = old.Field("LLITEM_ID").Int64();
            if (present.emplace(asset, field, item).second)
                values.AddRecord(asset, field, item);
        }
        old.Close();
        return rc;
    }

    /// The image type of a schema 1.0 asset: its live lookup value of field 14.
    static std::int64_t OldImageType(xb::Data4& values, std::int64_t assetId)
    {
        // Searches the table from the top for every asset and takes the first live row that fits,
        // or 0 if there is none. The search moves the handle's position, which is why the callers
        // open a handle for it apart from any walk of their own. The item number is read as a
        // double and cut to a whole number.
        for (int step = values.Top(); step >= 0 && !values.Eof(); step = values.Skip(1)) {
            if (!values.Deleted() && values.Field("ASSET_ID").Int64() == assetId && values.Field("FLD_SET_ID").Int64() == 14)
                return static_cast<std::int64_t>(std::trunc(values.Field("LLITEM_ID").Double()));
        }
        return 0;
    }

    /// Thumbnails of the assets on offline discs, into both thumbnail sizes; a failure here never
    /// stops the conversion.
    void ConvertDiscThumbnails(CDBTableManager& tables, const char* thumbFile = "Thumb1.dbf")
    {
        if (m_discRoots.empty())
            return;
        xb::Data4 folders(Engine()), thumbs(Engine());
        if (OpenOldTable("Folder.dbf", folders) != kDBSuccess)
            return;
        if (OpenOldTable(thumbFile, thumbs) != kDBSuccess) {
            folders.Close();
            return;
        }
        // Works down a chain: disc roots give their folders, the folders give their assets, and
        // the assets select the thumbnails. Folders are read from the old table but assets from
        // the target, so a picture is added only for an asset that came over.
        std::set<std::int64_t> discFolders;
        const std::set<std::int64_t> roots(m_discRoots.begin(), m_discRoots.end());
        for (int step = folders.Top(); step >= 0 && !folders.Eof(); step = folders.Skip(1))
            if (!folders.Deleted() && roots.count(folders.Field("FOLD_RT_ID").Int64()))
                discFolders.insert(folders.Field("FOLDER_ID").Int64());
        folders.Close();
        std::set<std::int64_t> assetsOnDiscs;
        auto& assets = tables.GetAssetTable();
        if (xb::Data4* data = assets.GetDataHandle()) {
            data->TagSelect(nullptr);
            for (int step = data->Top(); step >= 0 && !data->Eof(); step = data->Skip(1))
                if (!data->Deleted() && discFolders.count(data->Field("FOLDER_ID").Int64()))
                    assetsOnDiscs.insert(data->Field("ASSET_ID").Int64());
        }
        std::set<std::int64_t> done;
        for (int step = thumbs.Top(); step >= 0 && !thumbs.Eof(); step = thumbs.Skip(1)) {
            if (thumbs.Deleted())
                continue;
            const std::int64_t asset = thumbs.Field("ASSET_ID").Int64();
            // The first live thumbnail of an asset is used and later ones are ignored. The second
            // test also does the marking, and because of the order it marks only assets that lie
            // on discs.
            if (!assetsOnDiscs.count(asset) || !done.insert(asset).second)
                continue;
            std::string bytes = thumbs.Field("THUMBNAIL").Str();
            const long size = thumbs.Field("SIZE").Long();
            // A stored size beyond the memo takes what the memo holds.
            bytes.resize(static_cast<std::size_t>(std::clamp<long>(size, 0, static_cast<long>(bytes.size()))));
            for (std::int64_t definition : {1, 2}) {
                CDBThumbTable* table = tables.GetThumbTable(definition);
                if (!table)
                    continue;
                // The same picture goes into the tables of both sizes. ASSET_ID is set first, and
                // if that fails nothing else is assigned and the error goes back to AppendRow.
                // SIZE is the length after the cut above, so it agrees with the bytes stored.
                table->AppendRow([&] {
                    int set = table->SetInt64("ASSET_ID", asset);
                    xb::Data4& data = *table->GetDataHandle();
                    if (set == kDBSuccess) {
                        data.Field("THUMBNAIL").Assign(bytes);
                        data.Field("CRC").AssignLong(thumbs.Field("CRC").Long());
                        data.Field("SIZE").AssignLong(static_cast<long>(bytes.size()));
                        data.Field("WIDTH").AssignLong(thumbs.Field("WIDTH").Long());
                        data.Field("HEIGHT").AssignLong(thumbs.Field("HEIGHT").Long());
                        data.Field("QUALITY").AssignLong(-1);
                        data.Field("IS_EMBED").AssignLong(1);
                    }
                    return set;
                });
            }
        }
        thumbs.Close();
        AddProgress(1);
    }

    std::vector<std::int64_t> m_discRoots;
    long m_thumbRecords = 0;

    // ------------------------------------------------ schemas 1.2 to 1.4

    /// Progress total of the early schemas; a table that exists but cannot be opened stops the run.
    int CountEarlyRecords(CDBAssetTable& assets)
    {
        // Which tables are counted depends on the schema; the sub-tables are counted for each of
        // them, because CopySubTableByName advances the progress by one for every row. The fixed
        // part added at the end stands for the steps that report 5 at a time.
        std::int64_t total = 0;
        std::vector<std::string> counted;
        if (m_minor == 2)
            counted = {"CategoryRoot.dbf", "Folder.dbf", "Asset.dbf"};
        else if (m_minor == 3)
            counted = {"Folder.dbf"};
        else
            counted = {"DateInfo.dbf"};
        for (const auto& [id, sub] : assets.SubTables())
            counted.push_back(sub->TableName() + ".dbf");
        for (const std::string& name : counted) {
            const long count = CountOldRecords(name);
            if (count < 0)
                return kDBTableNotOpen;
            total += count;
        }
        total += m_minor == 2 ? 70 : m_minor == 3 ? 80 : 80;
        SetProgressTotal(total);
        return kDBSuccess;
    }

    // The target's own rows are replaced table by table, assets before everything that refers to
    // them through the asset table: raw settings, sub-tables that ask for a new scan, and lookup
    // values. Date information is converted only for schema 1.4, and first of all.
    int EarlyBody(CDBTableManager& tables)
    {
        int rc = CountEarlyRecords(tables.GetAssetTable());
        if (rc != kDBSuccess)
            return rc;
        if (m_minor == 4 && (rc = ConvertDateInfo(tables)) != kDBSuccess)
            return rc;
        for (DBTable table : {DBTable::AssetType, DBTable::FileType}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        if ((rc = CopyPlain(DBTable::JoinAssetTypeFileType)) != kDBSuccess ||
            (rc = Copy(DBTable::LookupList)) != kDBSuccess)
            return rc;
        if (m_minor == 2) {
            if ((rc = Copy(DBTable::LookupListItem)) != kDBSuccess)
                return rc;
            // ConvertCategoryRoots deletes all current categories along with the roots, so the old
            // category table has to be copied after it. In the other order the categories just
            // copied would be lost.
            if ((rc = ConvertCategoryRoots(tables)) != kDBSuccess)
                return rc;
            if ((rc = Copy(DBTable::Category)) != kDBSuccess)
                return rc;
        } else {
            ConvertRows("LookupListItem.dbf", tables.GetTable(DBTable::LookupListItem), true,
                        {"LLITEM_ID", "LUL_ID", "KEY", "VALUE"});
            AddProgress(5);
            if ((rc = Copy(DBTable::CategoryRoot)) != kDBSuccess)
                return rc;
            ConvertRows("Category.dbf", tables.GetTable(DBTable::Category), false,
                        {"CAT_ID", "CAT_ROOTID", "PRNT_ID", "NAME", "ATTRIBS"});
            if (m_minor == 3)
                AddProgress(5);
        }
        if ((rc = Copy(DBTable::FolderRoot)) != kDBSuccess)
            return rc;
        if (m_minor == 4) {
            if ((rc = Copy(DBTable::Folder)) != kDBSuccess)
                return rc;
        } else if ((rc = ConvertRows("Folder.dbf", tables.GetTable(DBTable::Folder), false,
                                     {"FOLDER_ID", "NAME", "FOLD_RT_ID", "PRNT_ID", "FOLDR_TYPE", "IS_EXCLUDE", "ATTRS"})) !=
                   kDBSuccess) {
            return rc;
        }
        rc = ConvertAssetRecords(tables.GetAssetTable());
        // The schema 1.4 run goes on past assets it could not add (they are logged).
        if (m_minor == 4)
            rc = kDBSuccess;
        if (rc != kDBSuccess)
            return rc;
        if (m_minor >= 3)
            AddProgress(5);
        // Code 7 moves the RAW settings of schema 1.3 to the newer engine's scale.
        if (m_minor == 3 && m_code == 7 && (rc = MigrateRawSettings(tables.GetAssetTable())) != kDBSuccess)
            return rc;
        for (const auto& [id, sub] : tables.GetAssetTable().SubTables()) {
            if ((rc = CopySubTableByName(*sub, tables.GetAssetTable())) != kDBSuccess)
                return rc;
        }
        for (std::int64_t definition : {1, 2}) {
            if (CDBThumbTable* thumbs = tables.GetThumbTable(definition)) {
                if ((rc = CopyOldTable(*thumbs)) != kDBSuccess)
                    return rc;
            }
            AddProgress(5);
        }
        for (DBTable table : {DBTable::SyncDevice, DBTable::JoinSyncDeviceAsset}) {
            if ((rc = Copy(table)) != kDBSuccess)
                return rc;
        }
        if ((rc = CopyPlain(DBTable::JoinCategoryAsset)) != kDBSuccess)
            return rc;
        if ((rc = ConvertShiftedLookupValues(tables)) != kDBSuccess)
            return rc;
        rc = ConvertKeywordList(tables);
        AddProgress(5);
        return rc;
    }

    /// Rewrites the RAW settings of every asset that has them; a text that does not change is not written.
    int MigrateRawSettings(CDBAssetTable& assets)
    {
        xb::Data4* data = assets.GetDataHandle();
        if (!assets.IsOpen() || !data)
            return kDBTableNotOpen;
        // The identifiers are collected before the first change, so that no record is read or
        // rewritten while the table is still being walked.
        std::vector<std::int64_t> ids;
        data->TagSelect(nullptr);
        for (int step = data->Top(); step >= 0 && !data->Eof(); step = data->Skip(1))
            if (!data->Deleted())
                ids.push_back(data->Field("ASSET_ID").Int64());
        for (const std::int64_t id : ids) {
            CDBAssetRec record;
            int rc = assets.GetRecord(id, assetbits::Mask(assetbits::RPP), {}, record, true);
            AddProgress(1);
            if (rc != kDBSuccess)
                return rc;
            if (record.RPP.empty())
                continue;
            const std::u16string migrated = ConvertRawSettings(record.RPP);
            if (migrated == record.RPP)
                continue;
            record.RPP = migrated;
            // The record was read with its RPP only and its other members hold defaults. Limiting
            // the mask to RPP keeps the update from writing those defaults over the asset's real
            // values.
            record.m_setMask = assetbits::Mask(assetbits::RPP);
            if ((rc = assets.UpdateRecord(record, false)) != kDBSuccess)
                return rc;
        }
        return kDBSuccess;
    }

    /// Copies a value between an old and a current column: text re-encoded from the legacy code
    /// page and trimmed, dates raw, numbers by the old column's type.
    int CopyFieldValue(xb::Field4 from, xb::Field4 to) const
    {
        // Returns 0, meaning no error, whenever there is nothing to copy: a missing column on
        // either side, a null, and below also an empty text or an empty date. The target field is
        // not touched then, so a new row has to be blanked beforehand.
        if (!from || !to || from.IsNull())
            return 0;
        switch (from.Type()) {
        case 'C':
        case 'M': {
            const std::string text = TrimRight(from.Str());
            // Re-encoding belongs to the copy itself here, so a table filled through this method
            // must not go through ConvertTableText as well: its UTF-8 bytes would be taken for
            // legacy text and converted a second time.
            return text.empty() ? 0 : to.Assign(Legacy() ? LegacyToUtf8(text) : text);
        }
        case 'T':
        case '7': {
            std::int32_t julian = 0, ms = 0;
            from.DateTime(julian, ms);
            return julian == 0 ? 0 : to.AssignDateTime(julian, ms);
        }
        case 'B': return to.AssignDouble(from.Double());
        case 'I': return to.AssignLong(from.Long());
        default: return CopyField(from, to);
        }
    }

    /// Old rows into new rows of the current table with their identifiers, column by column of
    /// the same name (the first name is the identifier). emptyFirst removes the current rows first.
    int ConvertRows(const std::string& file, CDBTableBase& table, bool emptyFirst, std::vector<std::string> names,
                    const std::function<bool(xb::Data4&)>& keep = {},
                    const std::function<void(xb::Data4& old, xb::Data4& target)>& adjust = {})
    {
        // The old table is opened before anything else, so a missing one leaves the current rows
        // alone even when emptyFirst is set. Without emptyFirst the old rows are added to those
        // already in the target.
        xb::Data4 old(Engine());
        int rc = OpenOldTable(file, old);
        if (rc != kDBSuccess)
            return rc;
        xb::Data4* target = table.GetDataHandle();
        if (!table.IsOpen() || !target) {
            old.Close();
            return kDBTableNotOpen;
        }
        if (emptyFirst && (rc = table.DeleteAllRecords()) != kDBSuccess) {
            old.Close();
            return rc;
        }
        std::vector<std::pair<int, int>> columns;
        // Names found in only one of the two tables are skipped silently. One list of names can
        // therefore serve several schemas, and a column the old table lacks is simply blank in the
        // new row.
        for (const std::string& name : names) {
            const int from = old.FieldNumber(name), to = target->FieldNumber(name);
            if (from >= 0 && to >= 0)
                columns.emplace_back(from, to);
        }
        const int idColumn = target->FieldNumber(names.front());
        std::int64_t highest = 0;
        // The first name's column keeps its old value only while automatic numbering is off; other
        // tables refer to these rows by that value. Numbering is restored after the loop on every
        // path that gets this far.
        target->SetAutoIncrement(false);
        target->TagSelect(nullptr);
        for (int step = old.Top(); !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                rc = kDBEngineError;
                break;
            }
            AddProgress(1);
            // The filter is called once for each live row, in file order, and before a new row is
            // started. Several callers rely on this to collect identifiers or record numbers while
            // they decide.
            if (old.Deleted() || (keep && !keep(old)))
                continue;
            if (target->AppendStart(false) != 0)
                continue; // nothing is written without a new row
            target->Blank();
            for (const auto& [from, to] : columns)
                CopyFieldValue(old.Field(from), target->Field(to));
            // Runs after the columns were copied and before the row is appended, so it can replace
            // a copied value or fill a column the list of names leaves out, such as a parent
            // worked out elsewhere.
            if (adjust)
                adjust(old, *target);
            if (target->Append() == 0 && idColumn >= 0)
                highest = std::max(highest, target->Field(idColumn).Int64());
        }
        old.Close();
        target->SetAutoIncrement(true);
        // Only rows really appended count towards the highest identifier. After copying up to 300
        // the counter goes to 301, unless it was already beyond that; when no row was appended it
        // stays as it is.
        if (highest > 0)
            target->SetAutoIncrementNext(std::max(highest + 1, target->AutoIncrementNext()));
        table.UnlockTable(kDBSuccess);
        return rc;
    }

    /// Category roots of schema 1.2, with their identifiers; the categories go with them. A root
    /// whose name begins with the prefix of automatic roots is left out (and its identifier kept).
    int ConvertCategoryRoots(CDBTableManager& tables)
    {
        CDBTableBase& roots = tables.GetTable(DBTable::CategoryRoot);
        int rc = roots.DeleteAllRecords();
        if (rc == kDBSuccess)
            rc = tables.GetTable(DBTable::Category).DeleteAllRecords();
        if (rc != kDBSuccess)
            return rc;
        const std::string prefix = orquil::text::Utf16ToUtf8(CatalogText(40456, u""));
        // Only schema 1.0 gets the shift of the icon number, so an old 3 is stored as 16874 there
        // and as 3 for schema 1.2. It runs after the plain copy of ICON_ID and overwrites it.
        const auto shiftIcon = [this](xb::Data4& old, xb::Data4& target) {
            if (m_minor == 0 && target.FieldNumber("ICON_ID") >= 0 && old.FieldNumber("ICON_ID") >= 0)
                target.Field("ICON_ID").AssignLong(old.Field("ICON_ID").Long() + 16871);
        };
        rc = ConvertRows("CategoryRoot.dbf", roots, false, {"CAT_ROOTID", "NAME", "ICON_ID"}, [&](xb::Data4& old) {
            if (prefix.empty())
                return true;
            // The prefix is UTF-8, so the old name has to be converted first; compared as legacy
            // bytes, a prefix with an accented letter would not be recognised.
            const std::string name = Legacy() ? LegacyToUtf8(old.Field("NAME").Text()) : old.Field("NAME").Text();
            if (name.compare(0, prefix.size(), prefix) != 0)
                return true;
            // The identifier is kept for FirstBody, which uses it to leave out the categories
            // below this root. In the target nothing would hold them.
            m_skippedRoot = old.Field("CAT_ROOTID").Int64();
            return false;
        }, shiftIcon);
        return rc;
    }

    /// Date information of schema 1.4: each date once, updated where the current table has it.
    /// One row per day: the first row of a day adds it, a later row of the same day rewrites that
    /// row's description (the row keeps its identifier), so the last description wins.
    int ConvertDateInfo(CDBTableManager& tables)
    {
        auto& dates = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::DateInfo));
        // Starts with the days the target already has, so an old row for one of them counts as a
        // later row and rewrites the description instead of adding a second row for that day.
        std::set<std::string> present;
        int rc = dates.ForEachLiveRow([&] {
            present.insert(dates.GetDataHandle()->Field("DATEINFDTE").Str());
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        std::vector<long> later;
        // Splits the old rows in one pass: the first row of a new day is copied, others leave just
        // their record number. With the days A, B, A, rows 1 and 2 are added and 3 goes into the
        // list. The number is still valid in the second pass, because the old file is not changed
        // in between.
        rc = ConvertRows("DateInfo.dbf", dates, false, {"DATEINFOID", "DATEINFDTE", "DESC"}, [&](xb::Data4& old) {
            if (present.insert(old.Field("DATEINFDTE").Str()).second)
                return true;
            later.push_back(old.RecNo());
            return false;
        });
        if (rc != kDBSuccess || later.empty())
            return rc;
        return RewriteDayDescriptions(dates, later);
    }

    /// Writes the description of each of the old rows into the current row of its day.
    int RewriteDayDescriptions(CDBDeclaredTable& dates, const std::vector<long>& oldRows)
    {
        xb::Data4* target = dates.GetDataHandle();
        if (!dates.IsOpen() || !target)
            return kDBTableNotOpen;
        // Maps each day to its record number in the target, taking the first live row if a day
        // occurs twice. Dates are compared as stored bytes on both sides, the same key that
        // ConvertDateInfo uses.
        std::map<std::string, long> rowOfDay;
        target->TagSelect(nullptr);
        for (int step = target->Top(); !target->Eof(); step = target->Skip(1)) {
            if (step < 0)
                return dates.MapEngineResult(step);
            if (!target->Deleted())
                rowOfDay.emplace(target->Field("DATEINFDTE").Str(), target->RecNo());
        }
        xb::Data4 old(Engine());
        int rc = OpenOldTable("DateInfo.dbf", old);
        if (rc != kDBSuccess)
            return rc;
        for (const long row : oldRows) {
            if (old.Go(row) != 0)
                continue;
            const auto day = rowOfDay.find(old.Field("DATEINFDTE").Str());
            if (day == rowOfDay.end() || target->Go(day->second) != 0)
                continue;
            // The rows come in file order, so each description replaces the one before it.
            // CopyFieldValue writes nothing for an empty text, so a later row without a
            // description leaves the earlier one standing.
            CopyFieldValue(old.Field("DESC"), target->Field("DESC"));
            if (xb::Field4 asset = target->Field("ASSET_ID"))
                asset.AssignInt64(0);
            if ((rc = dates.MapEngineResult(target->Write())) != kDBSuccess)
                break;
        }
        old.Close();
        return dates.UnlockTable(rc);
    }

    /// Lookup values of schemas 1.2 to 1.4: field identifiers from 234 on moved up by two; a value
    /// the current table holds already is not added again.
    int ConvertShiftedLookupValues(CDBTableManager& tables)
    {
        auto& values = static_cast<CDBLookupValueItemTable&>(tables.GetTable(DBTable::LookupValueItem));
        std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> present;
        int rc = values.ForEachLiveRow([&] {
            present.emplace(values.GetInt64("ASSET_ID"), values.GetInt64("FLD_SET_ID"), values.GetInt64("LLITEM_ID"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        xb::Data4 old(Engine());
        if ((rc = OpenOldTable("LookupValueItem.dbf", old)) != kDBSuccess)
            return rc;
        for (int step = old.Top(); !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                rc = kDBEngineError;
                break;
            }
            if (old.Deleted())
                continue;
            std::int64_t field = old.Field("FLD_SET_ID").Int64();
            // The shift starts at 234 itself: 233 stays 233, 234 becomes 236 and 300 becomes 302.
            // It is done before the check for duplicates, which has to compare in the current
            // numbering because the set was filled from the target.
            if (field >= 234)
                field += 2;
            const std::int64_t asset = old.Field("ASSET_ID").Int64(), item = old.Field("LLITEM_ID").Int64();
            if (present.emplace(asset, field, item).second)
                values.AddRecord(asset, field, item);
        }
        old.Close();
        return rc;
    }

    /// A metadata sub-table of schemas 1.2 to 1.4: columns before the old identifier by position,
    /// the identifier by name, text re-encoded. A missing old table is skipped.
    int CopySubTableByName(CDBTableBase& sub, CDBAssetTable& assets)
    {
        xb::Data4 old(Engine());
        if (OpenOldTable(sub.TableName() + ".dbf", old) != kDBSuccess)
            return kDBSuccess;
        xb::Data4* target = sub.GetDataHandle();
        if (!sub.IsOpen() || !target) {
            old.Close();
            return kDBTableNotOpen;
        }
        // An old layout with fewer columns means that the current one has metadata the old rows
        // cannot supply. Their assets are noted and marked for a new scan once the rows are in.
        const bool fewer = old.NumFields() < target->NumFields();
        const int oldId = old.FieldNumber("ASSET_ID"), currentId = target->FieldNumber("ASSET_ID");
        std::vector<std::int64_t> flagged;
        int rc = kDBSuccess;
        target->SetAutoIncrement(false);
        for (int step = old.Top(); rc == kDBSuccess && !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                rc = kDBEngineError;
                break;
            }
            AddProgress(1);
            if (old.Deleted())
                continue;
            if (target->AppendStart(false) != 0)
                continue; // nothing is written without a new row
            target->Blank();
            // The identifier is copied by name because its position differs between the layouts.
            // With old columns A, B, ASSET_ID and current ones A, B, C, ASSET_ID, the loop below
            // copies A and B by position, stops at the old identifier, and leaves C blank.
            if (oldId >= 0 && currentId >= 0)
                CopyFieldValue(old.Field(oldId), target->Field(currentId));
            for (int i = 0; i < old.NumFields() && i < target->NumFields(); ++i) {
                if (i == oldId)
                    break;
                CopyFieldValue(old.Field(i), target->Field(i));
            }
            rc = sub.MapEngineResult(target->Append());
            if (rc == kDBSuccess && fewer)
                flagged.push_back(sub.GetInt64("ASSET_ID"));
        }
        old.Close();
        target->SetAutoIncrement(true);
        sub.UnlockTable(kDBSuccess);
        // Marking waits until the sub-table is finished and unlocked, and is skipped if the walk
        // failed. An asset record that cannot be read or updated ends the step with that error.
        for (const std::int64_t asset : flagged) {
            if (rc != kDBSuccess)
                break;
            rc = MarkForExifScan(assets, asset);
        }
        return rc;
    }

    // The category root left out by ConvertCategoryRoots; 0 while none was.
    std::int64_t m_skippedRoot = 0;

    /// Rewrites every character and memo value of the table's live rows from the legacy code page
    /// to UTF-8 (trailing blanks trimmed; empty values left alone).
    int ConvertTableText(CDBTableBase& table)
    {
        xb::Data4* data = table.GetDataHandle();
        if (!table.IsOpen() || !data)
            return kDBTableNotOpen;
        std::vector<int> textFields;
        for (int i = 0; i < data->NumFields(); ++i)
            if (IsTextField(data->Field(i)))
                textFields.push_back(i);
        if (textFields.empty())
            return kDBSuccess;
        // Rows are visited in record order. With an index tag selected, rewriting a text that is
        // part of its key could move the row within the order, and the walk might miss rows or
        // meet one twice.
        data->TagSelect(nullptr);
        int rc = kDBSuccess;
        for (int step = data->Top(); !data->Eof(); step = data->Skip(1)) {
            if (step < 0)
                return table.UnlockTable(table.MapEngineResult(step));
            if (data->Deleted())
                continue;
            bool changed = false;
            for (const int i : textFields) {
                xb::Field4 field = data->Field(i);
                const std::string old = TrimRight(field.Str());
                if (old.empty())
                    continue;
                // Meant to run once per table. A legacy E9 becomes C3 A9, and a second pass would
                // take those two bytes for two legacy characters. Pure ASCII comes back equal, so
                // rows holding nothing else are not written at all.
                const std::string converted = LegacyToUtf8(old);
                if (converted == old)
                    continue;
                field.Assign(converted);
                changed = true;
            }
            if (changed && (rc = table.MapEngineResult(data->Write())) != kDBSuccess)
                break;
        }
        return table.UnlockTable(rc);
    }

    std::u16string OldText(xb::Field4 field) const
    {
        if (!field)
            return {};
        const std::string bytes = field.IsMemo() ? field.Str() : field.Text();
        return orquil::text::Utf8ToUtf16(Legacy() ? LegacyToUtf8(bytes) : bytes);
    }

    // The current asset table only lends its date decoding; the field read is the old table's. A
    // column the old schema lacks gives a zero time, which later tests take as empty.
    FILETIME OldDate(CDBTableBase& reader, xb::Data4& old, const char* name) const
    {
        FILETIME time{};
        const int index = old.FieldNumber(name);
        if (index >= 0) {
            xb::Field4 field = old.Field(index);
            reader.GetDateTime(&field, time);
        }
        return time;
    }

    /// The old asset rows as asset records, each with its identifier; columns a schema lacked are
    /// derived. Every row is tried: the first failure is the result (schemas 1.0 and 1.2: success
    /// once the walk is through), the rows left out are counted.
    int ConvertAssetRecords(CDBAssetTable& assets)
    {
        xb::Data4 old(Engine());
        int rc = OpenOldTable("Asset.dbf", old);
        if (rc != kDBSuccess)
            return rc;
        xb::Data4* target = assets.GetDataHandle();
        if (!assets.IsOpen() || !target) {
            old.Close();
            return kDBTableNotOpen;
        }
        // SIZE is used below without a fallback, so an asset table that lacks it is refused at the
        // start. Other columns may be missing.
        if (old.FieldNumber("SIZE") < 0) {
            old.Close();
            return kDBEngineError;
        }
        xb::Data4 lookupValues(Engine());
        // Only schema 1.0 keeps the image type among the lookup values, so just that schema opens
        // the table, and for it a table that cannot be opened ends the step. For the others the
        // handle stays closed, which the tests below allow for.
        if (m_minor == 0 && (rc = OpenOldTable("LookupValueItem.dbf", lookupValues)) != kDBSuccess) {
            old.Close();
            return rc;
        }
        // An empty field stands for a column the schema did not have. The helpers built on it then
        // give 0 or an empty text, so the record can be filled with one list of assignments for
        // all schemas.
        auto field = [&](const char* name) {
            const int index = old.FieldNumber(name);
            return index >= 0 ? old.Field(index) : xb::Field4();
        };
        auto id = [&](const char* name) -> std::int64_t {
            xb::Field4 f = field(name);
            return f ? static_cast<std::int64_t>(std::trunc(f.Double())) : 0;
        };
        auto whole = [&](const char* name) -> std::int32_t {
            xb::Field4 f = field(name);
            return f ? static_cast<std::int32_t>(f.Long()) : 0;
        };
        int firstFailure = kDBSuccess;
        bool walked = true;
        std::int64_t highest = 0;
        target->SetAutoIncrement(false);
        for (int step = old.Top(); !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                firstFailure = kDBEngineError;
                walked = false;
                break;
            }
            AddProgress(1);
            if (old.Deleted())
                continue;
            CDBAssetRec record;
            record.ASSET_ID = id("ASSET_ID");
            record.FOLDER_ID = id("FOLDER_ID");
            record.FILE_TP_ID = id("FILE_TP_ID");
            record.IMAGE_TYPE = id("IMAGE_TYPE");
            record.NAME = orquil::text::Utf8ToUtf16(TrimRight(orquil::text::Utf16ToUtf8(OldText(field("NAME")))));
            record.CRC = whole("CRC");
            // A missing column gives -1 and not the usual 0, which would be an actual position.
            record.SORT_ORDER = field("SORT_ORDER") ? whole("SORT_ORDER") : -1;
            record.SIZE = static_cast<std::int64_t>(field("SIZE").Double());
            record.WIDTH = whole("WIDTH");
            record.HEIGHT = whole("HEIGHT");
            record.BPP = whole("BPP");
            record.NUM_PAGES = whole("NUM_PAGES");
            record.RATING = whole("RATING");
            record.ATTRS = whole("ATTRS");
            record.CAPTION = OldText(field("CAPTION"));
            record.NOTES = OldText(field("NOTES"));
            record.AUTHOR = OldText(field("AUTHOR"));
            record.RPP = OldText(field("RPP"));
            record.ISREADONLY = ReadFlagField(field("ISREADONLY"));
            record.ISHIDDEN = ReadFlagField(field("ISHIDDEN"));
            record.HASASAUDIO = ReadFlagField(field("HASASAUDIO"));
            record.HASEMCPROF = ReadFlagField(field("HASEMCPROF"));
            record.HASEXIFSCN = ReadFlagField(field("HASEXIFSCN"));
            record.TAGGED = ReadFlagField(field("TAGGED"));
            record.RPPUSED = ReadFlagField(field("RPPUSED"));
            record.ISTHMBROT = ReadFlagField(field("ISTHMBROT"));
            // These assignments come after the general reading and replace it: the image type is
            // looked up by asset, and the three others are set to 0 whatever the old row held.
            if (m_minor == 0) {
                record.IMAGE_TYPE = lookupValues.IsOpen() ? OldImageType(lookupValues, record.ASSET_ID) : 0;
                record.HASASAUDIO = 0;
                record.HASEMCPROF = 0;
                record.ATTRS = 0;
            }
            if (m_minor < 3) {
                // Schemas up to 1.2 knew nothing of these: they start as not known.
                record.HASEXIFSCN = 0;
                record.TAGGED = -1;
                record.RPPUSED = -1;
                record.ISTHMBROT = -1;
                record.RPP.clear();
            }
            record.FTMODIFIED = OldDate(assets, old, "FTMODIFIED");
            record.FTCREATED = OldDate(assets, old, "FTCREATED");
            record.FTACCESSED = OldDate(assets, old, "FTACCESSED");
            record.ZELDATE = OldDate(assets, old, "ZELDATE");
            record.EXIFDATE = OldDate(assets, old, "EXIFDATE");
            record.LMTSCNCMPL = OldDate(assets, old, "LMTSCNCMPL");
            record.RAWDATE = OldDate(assets, old, "RAWDATE");
            // An empty time is replaced before ZELDBUPOFF is derived, because HasCatalogInfo
            // compares ZELDATE with this value. Each such row takes the clock anew.
            if (IsFileTimeEmpty(record.FTMODIFIED))
                GetSystemTimeAsFileTime(&record.FTMODIFIED);
            // Read after the raw settings of schemas 1.0 and 1.2 were cleared above, so assets of
            // those schemas are never marked as developed.
            const bool developedByText = !record.RPP.empty();
            if (m_minor < 3) {
                record.LMTSCNCMPL = {};
                record.RAWDATE = {};
            }
            if (m_minor >= 6) {
                record.ZELDBUPOFF = ReadFlagField(field("ZELDBUPOFF"));
                record.HASZELDBSC = ReadFlagField(field("HASZELDBSC"));
            } else {
                // Has to come before TAGGED is reduced to 1 or 0 further down. HasCatalogInfo
                // counts every value but 0, also the -1 set above for schemas 1.0 and 1.2, so each
                // of their assets gets 1 here.
                record.ZELDBUPOFF = HasCatalogInfo(record);
            }
            if (m_minor >= 7)
                record.ZELONLINE = ReadFlagField(field("ZELONLINE"));
            // Just these two schemas supply both flags from columns. In the others, 1.9 included,
            // DEVELOPED follows from whether the row has raw settings text, and IMGEDITED keeps
            // the record's default.
            if (m_minor == 7 || m_minor == 8) {
                record.IMGEDITED = ReadFlagField(field("IMGEDITED"));
                record.DEVELOPED = ReadFlagField(field("DEVELOPED"));
            } else {
                record.DEVELOPED = developedByText ? 1 : 0;
            }
            if (m_minor >= 9)
                record.LABEL = OldText(field("LABEL"));
            record.TAGGED = record.TAGGED == 1 ? 1 : 0;
            record.MDDIRTY = 0;
            // Rows without a positive identifier are refused before either add is tried, since
            // nothing could refer to them. Schema 1.0 takes the checked way because its rows may
            // clash by name or lack a folder; the others are added as they are.
            const int added = record.ASSET_ID <= 0 ? kDBMissingArgument
                              : m_minor == 0   ? AddCheckedAsset(assets, record)
                                               : assets.AddRecordDirect(record);
            if (added == kDBSuccess) {
                highest = std::max(highest, record.ASSET_ID);
            } else {
                ++m_rowsLeftOut;
                // The first failure is kept and later ones only counted. It becomes the result for
                // most schemas and is also the code named in the log line.
                if (firstFailure == kDBSuccess)
                    firstFailure = added;
            }
        }
        old.Close();
        if (lookupValues.IsOpen())
            lookupValues.Close();
        target->SetAutoIncrement(true);
        if (highest > 0)
            target->SetAutoIncrementNext(std::max(highest + 1, target->AutoIncrementNext()));
        assets.UnlockTable(kDBSuccess);
        if (m_rowsLeftOut > 0)
            WriteDBErrorLog(firstFailure, kDBLogWarning,
                            "Catalogue conversion: " + std::to_string(m_rowsLeftOut) +
                                " asset rows of the old catalogue were left out, the first with code " +
                                std::to_string(firstFailure));
        // Schemas 1.0 and 1.2 always went on without the rows they could not add.
        if (walked && (m_minor == 0 || m_minor == 2))
            return kDBSuccess;
        return firstFailure;
    }

    /// Schema 1.0 rows go through the ordinary add: a row without a name, of a folder or file type
    /// the catalogue lacks, or of a name its folder already holds is refused, and the texts reach
    /// the full-text words (that schema kept none of its own).
    static int AddCheckedAsset(CDBAssetTable& assets, CDBAssetRec& record)
    {
        if (record.NAME.empty())
            return kDBMissingArgument;
        // Marks all fields of the record as set, so that the ordinary add takes over the empty
        // ones too.
        record.m_setMask = ~std::uint64_t{0};
        return assets.AddRecord(record);
    }

    /// 1 when the asset carries anything the catalogue alone knows of, else -1.
    static std::int8_t HasCatalogInfo(const CDBAssetRec& record)
    {
        // FILETIME counts units of 100 ns, so dividing by 10000 gives milliseconds, the precision
        // the table's date fields hold. A difference below that must not count as a change.
        // ZELDATE counts as information only if it is set and differs from both the file's time
        // and the EXIF date.
        const auto ms = [](const FILETIME& time) { return orquil::time::ToTicks(time) / 10000u; };
        const bool dated = ms(record.ZELDATE) != 0 && ms(record.ZELDATE) != ms(record.FTMODIFIED) &&
                           ms(record.ZELDATE) != ms(record.EXIFDATE);
        return !record.CAPTION.empty() || !record.AUTHOR.empty() || dated || !record.NOTES.empty() ||
                       record.RATING != 0 || record.TAGGED != 0
                   ? 1
                   : -1;
    }

    /// The sub-tables whose layouts changed in the schema, moved column by column.
    bool MovedByColumns(const std::string& alias) const
    {
        // The lists shrink as the schemas approach the current one: four tables up to 1.7, three
        // for 1.8 and one for 1.9. The table's name is compared in upper case, so its spelling in
        // the target does not matter. A table not named here is copied as files, which requires
        // the same layout.
        std::vector<std::string> names;
        if (m_minor <= 7)
            names = {"ASSETIPTC", "EXIFGPS", "EXIFIMAGE", "ASSETEXIF"};
        else if (m_minor == 8)
            names = {"EXIFIMAGE", "EXIFGPS", "ASSETEXIF"};
        else
            names = {"ASSETEXIF"};
        std::string upper = alias;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return std::find(names.begin(), names.end(), upper) != names.end();
    }

    int ConvertSubTables(CDBAssetTable& assets)
    {
        for (const auto& [id, sub] : assets.SubTables()) {
            const std::string name = sub->TableName();
            int rc = kDBSuccess;
            // The two ways treat a missing file differently. A table moved by columns must exist,
            // or its kDBNotFound ends the run; one copied whole may be absent.
            if (MovedByColumns(name)) {
                rc = ConvertAssetSubTable(name, *sub, assets);
            } else {
                std::error_code error;
                // A sub-table the old catalogue did not have stays empty.
                if (fs::exists(OldFolder() / (name + ".dbf"), error))
                    rc = CopyOldTable(*sub);
            }
            // Needed after both ways for legacy schemas, because ConvertAssetSubTable assigns the
            // old text as it stands and leaves the encoding to this step.
            if (rc == kDBSuccess && Legacy())
                rc = ConvertTableText(*sub);
            if (m_minor != 9)
                AddProgress(5);
            if (rc != kDBSuccess)
                return rc;
        }
        return kDBSuccess;
    }

    /// Old rows by column position; the last two old columns keep their place at the end of a
    /// widened table. An asset whose metadata changed its layout is marked for a new EXIF scan.
    int ConvertAssetSubTable(const std::string& name, CDBTableBase& sub, CDBAssetTable& assets)
    {
        xb::Data4 old(Engine());
        int rc = OpenOldTable(name + ".dbf", old);
        if (rc != kDBSuccess)
            return rc;
        xb::Data4* target = sub.GetDataHandle();
        if (!sub.IsOpen() || !target) {
            old.Close();
            return kDBTableNotOpen;
        }
        // A positive difference is the number of columns the current layout has gained, a negative
        // one the number it has lost. Any difference marks the assets of the copied rows for a new
        // scan.
        const int oldCount = old.NumFields();
        const int currentCount = target->NumFields();
        const int difference = currentCount - oldCount;
        std::vector<std::int64_t> flagged;
        target->SetAutoIncrement(false);
        for (int step = old.Top(); rc == kDBSuccess && !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                rc = kDBEngineError;
                break;
            }
            if (old.Deleted())
                continue;
            // Nothing may be written unless a new row was really started.
            if (target->AppendStart(false) != 0) {
                rc = kDBEngineError;
                break;
            }
            target->Blank();
            for (int i = 0; i < oldCount; ++i) {
                int to = i;
                // New columns are taken to sit just before the last two. With 10 old and 13
                // current columns the difference is 3: columns 0 to 7 keep their place, 8 goes to
                // 11 and 9 to 12, and 8 to 10 stay blank in the new row.
                if (difference > 0 && i >= oldCount - 2)
                    to = i + difference;
                if (to >= currentCount)
                    continue; // columns the current layout has no place for are dropped
                xb::Field4 from = old.Field(i);
                xb::Field4 into = target->Field(to);
                switch (from.Type()) {
                case 'T':
                case '7': {
                    std::int32_t julian = 0, ms = 0;
                    from.DateTime(julian, ms);
                    if (julian != 0)
                        into.AssignDateTime(julian, ms);
                    break;
                }
                case 'B': into.AssignDouble(from.Double()); break;
                case 'I': into.AssignLong(from.Long()); break;
                default:
                    if (!from.IsNull())
                        into.Assign(from.IsMemo() ? from.Str() : from.Str());
                    break;
                }
            }
            if (target->Append() != 0) {
                rc = kDBEngineError;
                break;
            }
            if (difference != 0)
                flagged.push_back(sub.GetInt64("ASSET_ID"));
        }
        old.Close();
        target->SetAutoIncrement(true);
        sub.UnlockTable(kDBSuccess);
        sub.FlushTable();
        // The marks are set after the sub-table has been written and flushed, and only if all its
        // rows went in.
        for (const std::int64_t asset : flagged) {
            if (rc != kDBSuccess)
                break;
            rc = MarkForExifScan(assets, asset);
        }
        return rc;
    }

    static int MarkForExifScan(CDBAssetTable& assets, std::int64_t assetId)
    {
        // Reads and writes a single flag: both masks name HASEXIFSCN alone, so the asset's other
        // values are not touched. The -1 replaces whatever the flag held.
        CDBAssetRec record;
        int rc = assets.GetRecord(assetId, assetbits::Mask(assetbits::HASEXIFSCN), {}, record, true);
        if (rc != kDBSuccess)
            return rc;
        record.HASEXIFSCN = -1;
        record.m_setMask = assetbits::Mask(assetbits::HASEXIFSCN);
        return assets.UpdateRecord(record, false);
    }

    /// The items of the lookup list "Keyword" become keywords: each value a path of names split by
    /// "|", the tree made as needed; assets holding an item join its last keyword, and the item
    /// and its values go.
    int ConvertKeywordList(CDBTableManager& tables)
    {
        auto& lists = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::LookupList));
        auto& items = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::LookupListItem));
        auto& values = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::LookupValueItem));
        auto& keywords = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Keyword));
        auto& joins = static_cast<CDBJoinKeywordAssetTable&>(tables.GetTable(DBTable::JoinKeywordAsset));
        std::int64_t listId = 0;
        int rc = lists.ForEachLiveRow([&] {
            if (listId == 0 && lists.GetString("NAME") == u"Keyword")
                listId = lists.GetInt64("LUL_ID");
            return kDBSuccess;
        });
        // A catalogue without the list has no keywords to bring over.
        if (rc != kDBSuccess || listId == 0)
            return rc;
        // Items are gathered first and changed later, so that no row is deleted from a table while
        // it is being walked.
        std::vector<std::pair<std::int64_t, std::u16string>> listed;
        rc = items.ForEachLiveRow([&] {
            if (items.GetInt64("LUL_ID") == listId)
                listed.emplace_back(items.GetInt64("LLITEM_ID"), items.GetString("VALUE"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        // The keyword tree as it stands: (parent, name) to identifier.
        std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> tree;
        rc = keywords.ForEachLiveRow([&] {
            tree.emplace(std::make_pair(keywords.GetInt64("PRNT_ID"), keywords.GetString("NAME")),
                         keywords.GetInt64("KW_ID"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        std::map<std::int64_t, std::int64_t> keywordOfItem;
        for (const auto& [item, value] : listed) {
            // A parent of 0 is the top of the tree. For the value "Travel| Italy||Rome" the loop
            // finds or makes "Travel" under 0, " Italy" under it and "Rome" under that; the empty
            // part is passed over. Only the first name loses its outer blanks, so " Italy" keeps
            // its leading one.
            std::int64_t parent = 0;
            std::u16string path = CleanKeywordPath(value);
            std::size_t start = 0;
            bool first = true;
            // The last name ends at the end of the path, where start then moves one past the size
            // and the loop stops. An empty path goes round once, gives one empty part and leaves
            // parent at 0.
            while (start <= path.size()) {
                const std::size_t bar = std::min(path.find(u'|', start), path.size());
                std::u16string part = path.substr(start, bar - start);
                start = bar + 1;
                if (first) {
                    const auto a = part.find_first_not_of(u' ');
                    const auto b = part.find_last_not_of(u' ');
                    part = a == std::u16string::npos ? std::u16string() : part.substr(a, b - a + 1);
                    first = false;
                }
                if (part.empty())
                    continue;
                const auto key = std::make_pair(parent, part);
                // The key joins parent and name, so equal names under different parents stay
                // separate keywords. New ones are put into the map at once, and the next value
                // that shares the beginning of the path uses them again.
                auto found = tree.find(key);
                if (found == tree.end()) {
                    std::int64_t id = 0;
                    rc = keywords.AppendRow(
                        [&] {
                            int set = keywords.SetText("NAME", part);
                            if (set == kDBSuccess)
                                set = keywords.SetInt64("PRNT_ID", parent);
                            if (set == kDBSuccess)
                                set = keywords.SetFlag("IS_EXCLUDE", 255);
                            return set;
                        },
                        &id);
                    if (rc != kDBSuccess)
                        return rc;
                    found = tree.emplace(key, id).first;
                }
                parent = found->second;
            }
            // A value made up only of blanks and bars yields no keyword. Its item is then not in
            // the map, and it keeps its place in the lookup list together with its values.
            if (parent != 0)
                keywordOfItem[item] = parent;
        }
        // One pass over the values: the assets and value rows of every converted item.
        std::map<std::int64_t, std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>> held;
        rc = values.ForEachLiveRow([&] {
            const auto found = keywordOfItem.find(values.GetInt64("LLITEM_ID"));
            if (found != keywordOfItem.end()) {
                auto& [assetIds, valueIds] = held[found->first];
                assetIds.push_back(values.GetInt64("ASSET_ID"));
                valueIds.push_back(values.GetInt64("LV_ITEM_ID"));
            }
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        for (const auto& [item, keyword] : keywordOfItem) {
            if (item == 0 || keyword == 0)
                return kDBEngineError;
            if (const auto found = held.find(item); found != held.end()) {
                // The order protects the assignments: the assets are joined to the keyword first,
                // then the value rows go, and the item last. An error in between leaves old rows
                // behind rather than an asset that has lost its keyword.
                if ((rc = joins.AddJoins(keyword, found->second.first)) != kDBSuccess)
                    return rc;
                for (const std::int64_t value : found->second.second)
                    if ((rc = values.DeleteRecord(value)) != kDBSuccess)
                        return rc;
            }
            if ((rc = items.DeleteRecord(item)) != kDBSuccess)
                return rc;
        }
        return kDBSuccess;
    }

    int m_code;
    int m_minor;
    long m_rowsLeftOut = 0;
};

int CKeyedSchemaConverter::Body()
{
    return KeyedBody();
}


// ---------------------------------------------------------------- version 6

/// Version 6 kept its trees as nested sets and most asset values in numbered columns; folders on
/// removable media and discs other than offline ones are left out with everything under them.
class CDB6XConverter : public CKeyedSchemaConverter {
public:
    // The code 3 has no schema in SchemaOf, which is why CheckVersion is replaced below. The minor
    // 0 makes the inherited helpers treat all text as legacy.
    CDB6XConverter(CDBConnectionCore& target, fs::path oldFolder, CQueryResultQueue* queue)
        : CKeyedSchemaConverter(target, std::move(oldFolder), queue, 3, 0)
    {
    }

protected:
    // Only the major version counts, and it has to be 0; the minor is not read. A first row must
    // exist, and an empty Config table is an engine error.
    int CheckVersion() override
    {
        xb::Data4 config(Engine());
        int rc = OpenOldTable("Config.dbf", config);
        if (rc != kDBSuccess)
            return rc;
        if (config.Top() != 0 || config.Eof() || config.FieldNumber("MAJOR_VER") < 0) {
            config.Close();
            return kDBEngineError;
        }
        const long major = config.Field("MAJOR_VER").Long();
        config.Close();
        return major < 0 ? kDBOlderVersion : major > 0 ? kDBNewerVersion : kDBSuccess;
    }

    // The steps feed one another. Roots fill the set by which folders are dropped, folders the one
    // for assets, and assets the one for lookup values and category joins. Lookup items must
    // precede lookup values, which need the map of duplicates. The thumbnails and keywords work on
    // what has reached the target.
    int Body() override
    {
        CDBTableManager* tables = Target().GetTableManager();
        if (!tables)
            return kDBTableNotOpen;
        std::int64_t total = 0;
        for (const char* name : {"Thumb.dbf", "FolderRoot.dbf", "Folder.dbf", "FileType.dbf", "AssetType.dbf", "Asset.dbf",
                                 "JoinFieldSetFileType.dbf", "JoinAssetTypeFileType.dbf", "LookupListItem.dbf",
                                 "LookupValueItem.dbf", "CategoryRoot.dbf", "Category.dbf", "JoinCategoryAsset.dbf"}) {
            const long count = CountOldRecords(name);
            if (count < 0 && std::string_view(name) != "Thumb.dbf")
                return kDBTableNotOpen;
            total += std::max(0L, count);
        }
        SetProgressTotal(total);
        int rc = ConvertRows("FolderRoot.dbf", tables->GetTable(DBTable::FolderRoot), false,
                             {"FOLD_RT_ID", "NAME", "DISC_ID", "ROOT_TYPE", "SYS_PATH"}, [&](xb::Data4& old) {
                                 const std::string type = TrimRight(old.Field("ROOT_TYPE").Text());
                                 const std::int64_t id = old.Field("FOLD_RT_ID").Int64();
                                 if (type == "Vaultrine")
                                     m_discRoots.push_back(id);
                                 // Roots of these two types do not come over; their identifiers
                                 // are kept so that ConvertFolders can drop the folders under
                                 // them. The names are compared after trimming, as the field is
                                 // padded.
                                 if (type == "CD/DVD" || type == "Removable") {
                                     m_skippedRoots.insert(id);
                                     return false;
                                 }
                                 return true;
                             });
        if (rc == kDBSuccess)
            rc = ConvertFolders(*tables);
        if (rc == kDBSuccess)
            rc = ConvertRows("FileType.dbf", tables->GetTable(DBTable::FileType), true, {"FILE_TP_ID", "NAME", "EXT_LIST"});
        if (rc == kDBSuccess)
            rc = ConvertRows("AssetType.dbf", tables->GetTable(DBTable::AssetType), true, {"ASST_TP_ID", "NAME", "DESCR"});
        if (rc == kDBSuccess)
            rc = ConvertLookupItems(*tables);
        if (rc == kDBSuccess)
            rc = ConvertAssets(tables->GetAssetTable());
        if (rc == kDBSuccess)
            rc = ConvertRows("JoinAssetTypeFileType.dbf", tables->GetTable(DBTable::JoinAssetTypeFileType), true,
                             {"ID", "FILE_TP_ID", "ASST_TP_ID"});
        if (rc == kDBSuccess)
            rc = ConvertLookupValues(*tables);
        if (rc == kDBSuccess)
            rc = ConvertCategoryTree(*tables);
        std::set<std::int64_t> categories;
        if (rc == kDBSuccess) {
            auto& table = static_cast<CDBDeclaredTable&>(tables->GetTable(DBTable::Category));
            rc = table.ForEachLiveRow([&] {
                categories.insert(table.GetInt64("CAT_ID"));
                return kDBSuccess;
            });
        }
        if (rc == kDBSuccess)
            rc = ConvertRows("JoinCategoryAsset.dbf", tables->GetTable(DBTable::JoinCategoryAsset), false,
                             {"ID", "CAT_ID", "ASSET_ID", "SORT_ORDER"}, [&](xb::Data4& old) {
                                 return !m_skippedAssets.count(old.Field("ASSET_ID").Int64()) &&
                                        categories.count(old.Field("CAT_ID").Int64()) > 0;
                             });
        if (rc != kDBSuccess)
            return rc;
        ConvertDiscThumbnails(*tables, "Thumb.dbf");
        return ConvertKeywordList(*tables);
    }

private:
    struct Node {
        // LEFT_WALK and RIGHT_WALK span an interval that encloses the intervals of everything
        // below the node. Walks are compared only within a group, which is the root the row
        // belongs to.
        std::int64_t id = 0, group = 0, left = 0, right = 0;
    };

    /// The live nodes of a nested-set table, and for each the innermost node of its group whose
    /// interval encloses it (0 for none). Intervals are compared, never followed, so bad walks
    /// cannot loop.
    std::map<std::int64_t, std::int64_t> NestedParents(const std::string& file, const char* idName, const char* groupName,
                                                       int& rc)
    {
        std::map<std::int64_t, std::int64_t> parents;
        xb::Data4 old(Engine());
        if ((rc = OpenOldTable(file, old)) != kDBSuccess)
            return parents;
        std::map<std::int64_t, std::vector<Node>> groups;
        for (int step = old.Top(); step >= 0 && !old.Eof(); step = old.Skip(1)) {
            if (old.Deleted())
                continue;
            Node node{old.Field(idName).Int64(), old.Field(groupName).Int64(), old.Field("LEFT_WALK").Int64(),
                      old.Field("RIGHT_WALK").Int64()};
            groups[node.group].push_back(node);
        }
        old.Close();
        for (auto& [group, nodes] : groups) {
            // Sorted by the right end: the first enclosing node met is the innermost.
            std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.right < b.right; });
            // Take A with walks 1 to 10, B with 2 to 7 and C with 3 to 4. Sorted by the right end
            // they stand as C, B, A. For C the first node that encloses it is B, for B it is A,
            // and A has none and gets 0. Without the sort, C could be given A.
            for (const Node& node : nodes) {
                std::int64_t parent = 0;
                for (const Node& other : nodes) {
                    if (other.right > node.right && other.left < node.left) {
                        parent = other.id;
                        break;
                    }
                }
                parents[node.id] = parent;
            }
        }
        return parents;
    }

    int ConvertFolders(CDBTableManager& tables)
    {
        int rc = kDBSuccess;
        const auto parents = NestedParents("Folder.dbf", "FOLDER_ID", "FOLD_RT_ID", rc);
        if (rc != kDBSuccess)
            return rc;
        return ConvertRows(
            "Folder.dbf", tables.GetTable(DBTable::Folder), false, {"FOLDER_ID", "NAME", "FOLD_RT_ID", "FOLDR_TYPE"},
            [&](xb::Data4& old) {
                const std::int64_t id = old.Field("FOLDER_ID").Int64();
                const auto parent = parents.find(id);
                // A left walk below 2 marks the first folder of a root. It has no enclosing node,
                // so its 0 is right, whereas a 0 for any other folder means that its walks fit
                // nowhere.
                const bool top = old.Field("LEFT_WALK").Int64() < 2;
                // A folder that lies in no other one of its root and is no top folder has lost its place.
                if (m_skippedRoots.count(old.Field("FOLD_RT_ID").Int64()) || parent == parents.end() ||
                    (!top && parent->second == 0)) {
                    // ConvertAssets uses this set to leave out the files of the folder.
                    m_skippedFolders.insert(id);
                    return false;
                }
                return true;
            },
            [&](xb::Data4& old, xb::Data4& target) {
                const std::int64_t id = old.Field("FOLDER_ID").Int64();
                const bool top = old.Field("LEFT_WALK").Int64() < 2;
                // The at() cannot fail: the filter above runs first for each row and has refused
                // every folder without an entry in the map.
                target.Field("PRNT_ID").AssignInt64(top ? 0 : parents.at(id));
                // A false flag is stored as 255 and not as 0, the value new keywords are also
                // given for IS_EXCLUDE.
                target.Field("IS_EXCLUDE").AssignLong(old.Field("IS_EXCLUDE").True() ? 1 : 255);
            });
    }

    /// The items of old list 2 go to today's image-type list; keyword values that differ only by
    /// separators become one item, the later ones remembered as its duplicates.
    int ConvertLookupItems(CDBTableManager& tables)
    {
        // Both identifiers come from the current lookup lists in the target and are 0 when a list
        // is missing. The keyword list is then not recognised and its items pass unchanged, or
        // list 2 keeps its old number.
        const std::int64_t keywordList = LookupListIdByName(tables, u"Keyword");
        const std::int64_t itemList = LookupListIdByName(tables, u"ImageType");
        std::map<std::string, std::int64_t> firstOfValue;
        return ConvertRows(
            "LookupListItem.dbf", tables.GetTable(DBTable::LookupListItem), true, {"LLITEM_ID", "LUL_ID", "KEY", "VALUE"},
            [&](xb::Data4& old) {
                const std::int64_t list = old.Field("LUL_ID").Int64();
                if (list < 2)
                    return false;
                if (list == 2 || keywordList == 0 || list != keywordList)
                    return true;
                const std::string value = NormalisedKeyword(old.Field("VALUE").Text());
                const std::int64_t item = old.Field("LLITEM_ID").Int64();
                // If items 5 and 9 hold "New York" and "New_York", both read as "New_York". Item 5
                // is kept, 9 is dropped and recorded as a duplicate of 5, and ConvertLookupValues
                // later moves the assets of 9 over to 5.
                const auto [found, fresh] = firstOfValue.emplace(value, item);
                if (!fresh)
                    m_duplicateItems[item] = found->second;
                return fresh;
            },
            [&](xb::Data4& old, xb::Data4& target) {
                const std::int64_t list = old.Field("LUL_ID").Int64();
                if (list == 2 && itemList != 0)
                    target.Field("LUL_ID").AssignInt64(itemList);
                else if (list == keywordList && keywordList != 0)
                    target.Field("VALUE").Assign(LegacyToUtf8(NormalisedKeyword(old.Field("VALUE").Text())));
            });
    }

    // Trimming has to come first, otherwise the field's padding would turn into a tail of
    // underscores. "Red;Blue" followed by blanks gives "Red_Blue".
    static std::string NormalisedKeyword(std::string value)
    {
        value = TrimRight(std::move(value));
        for (char& c : value)
            if (c == ';' || c == ',' || c == ' ')
                c = '_';
        return value;
    }

    /// Old field 20 holds keywords: it goes to the keyword field, duplicates to their first item.
    int ConvertLookupValues(CDBTableManager& tables)
    {
        const std::int64_t named = KeywordField(tables);
        auto& values = static_cast<CDBLookupValueItemTable&>(tables.GetTable(DBTable::LookupValueItem));
        std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> present;
        xb::Data4 old(Engine());
        int rc = OpenOldTable("LookupValueItem.dbf", old);
        if (rc != kDBSuccess)
            return rc;
        for (int step = old.Top(); !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                rc = kDBEngineError;
                break;
            }
            AddProgress(1);
            if (old.Deleted())
                continue;
            std::int64_t field = old.Field("FLD_SET_ID").Int64();
            std::int64_t item = old.Field("LLITEM_ID").Int64();
            const std::int64_t asset = old.Field("ASSET_ID").Int64();
            // Duplicates are replaced for field 20 alone, as only keyword items were merged.
            // Values of other fields keep both their field and their item.
            if (field == 20) {
                if (const auto first = m_duplicateItems.find(item); first != m_duplicateItems.end())
                    item = first->second;
                field = named;
                if (field == 0)
                    continue;
            }
            if (m_skippedAssets.count(asset))
                continue;
            // Checked after the replacement: an asset that held items 5 and 9, now the same item,
            // gets one value and not two.
            if (present.emplace(asset, field, item).second)
                values.AddRecord(asset, field, item);
        }
        old.Close();
        return rc;
    }

    int ConvertAssets(CDBAssetTable& assets)
    {
        // The lookup values are opened beside the asset table because OldImageType runs through
        // them for each asset and must not disturb the walk.
        xb::Data4 old(Engine()), values(Engine());
        int rc = OpenOldTable("Asset.dbf", old);
        if (rc != kDBSuccess)
            return rc;
        if ((rc = OpenOldTable("LookupValueItem.dbf", values)) != kDBSuccess) {
            old.Close();
            return rc;
        }
        xb::Data4* target = assets.GetDataHandle();
        if (old.FieldNumber("COL0000001") < 0 || !target) {
            old.Close();
            values.Close();
            return target ? kDBEngineError : kDBTableNotOpen;
        }
        auto field = [&](const char* name) {
            const int index = old.FieldNumber(name);
            return index >= 0 ? old.Field(index) : xb::Field4();
        };
        auto whole = [&](const char* name) -> std::int32_t {
            xb::Field4 f = field(name);
            return f ? static_cast<std::int32_t>(f.Long()) : 0;
        };
        // Three answers: 1 for a stored yes, -1 for a no, and 0 for anything else, including a
        // column that is not there. The text is read instead of the truth value, since that would
        // merge "no" with "unset".
        auto logical = [&](const char* name) -> std::int8_t {
            xb::Field4 f = field(name);
            if (!f)
                return 0;
            const std::string text = TrimRight(f.Str());
            return text == "T" || text == "t" || text == "Y" ? 1 : text == "F" || text == "f" || text == "N" ? -1 : 0;
        };
        auto date = [&](const char* name) { return OldDate(assets, old, name); };
        std::int64_t highest = 0;
        int firstFailure = kDBSuccess;
        target->SetAutoIncrement(false);
        for (int step = old.Top(); !old.Eof(); step = old.Skip(1)) {
            if (step < 0) {
                firstFailure = kDBEngineError;
                break;
            }
            AddProgress(1);
            if (old.Deleted())
                continue;
            CDBAssetRec record;
            record.ASSET_ID = static_cast<std::int64_t>(std::trunc(field("ASSET_ID").Double()));
            record.FOLDER_ID = field("FOLDER_ID").Int64();
            if (m_skippedFolders.count(record.FOLDER_ID)) {
                // Noted here so that the joins and lookup values of this asset are left out as
                // well.
                m_skippedAssets.insert(record.ASSET_ID);
                continue;
            }
            record.FILE_TP_ID = field("FILE_TP_ID").Int64();
            record.NAME = orquil::text::Utf8ToUtf16(TrimRight(orquil::text::Utf16ToUtf8(OldText(field("DISPNAME")))));
            record.CRC = whole("CRC");
            record.SORT_ORDER = field("SORT_ORDER") ? whole("SORT_ORDER") : -1;
            record.SIZE = static_cast<std::int64_t>(field("COL0000001").Double());
            record.FTMODIFIED = date("COL0000002");
            if (orquil::time::ToTicks(record.FTMODIFIED) == 0)
                GetSystemTimeAsFileTime(&record.FTMODIFIED);
            record.LMTSCNCMPL = record.FTMODIFIED;
            record.FTCREATED = date("COL0000003");
            record.FTACCESSED = date("COL0000004");
            record.ISREADONLY = logical("COL0000005");
            record.ISHIDDEN = logical("COL0000006");
            record.WIDTH = whole("COL0000008");
            record.HEIGHT = whole("COL0000009");
            record.BPP = whole("COL0000010");
            record.NUM_PAGES = whole("COL0000011");
            record.ZELDATE = date("COL0000015");
            record.CAPTION = OldText(field("COL0000016"));
            record.NOTES = OldText(field("COL0000017"));
            record.AUTHOR = OldText(field("COL0000018"));
            record.RATING = whole("COL0000019");
            record.EXIFDATE = date("COL0000047");
            record.IMAGE_TYPE = OldImageType(values, record.ASSET_ID);
            // The -1 stands only while HasCatalogInfo runs. It counts every TAGGED value but 0, so
            // the result is 1 for each asset of this version; the 0 set next is what gets stored.
            record.TAGGED = -1;
            record.ZELDBUPOFF = HasCatalogInfo(record);
            record.TAGGED = 0;
            record.MDDIRTY = 0;
            // A row without identifier or name is refused like the ordinary add refuses it.
            const int added = record.ASSET_ID <= 0 || record.NAME.empty() ? kDBMissingArgument : assets.AddRecordDirect(record);
            if (added == kDBSuccess) {
                highest = std::max(highest, record.ASSET_ID);
            } else {
                // A refused asset is treated like a skipped one, so that no join or lookup value
                // refers to an asset the target does not have.
                m_skippedAssets.insert(record.ASSET_ID);
                ++m_leftOut;
                if (firstFailure == kDBSuccess)
                    firstFailure = added;
            }
        }
        old.Close();
        values.Close();
        target->SetAutoIncrement(true);
        if (highest > 0)
            target->SetAutoIncrementNext(std::max(highest + 1, target->AutoIncrementNext()));
        assets.UnlockTable(kDBSuccess);
        if (m_leftOut > 0)
            WriteDBErrorLog(firstFailure, kDBLogWarning,
                            "Catalogue conversion: " + std::to_string(m_leftOut) +
                                " asset rows of the old catalogue were left out, the first with code " +
                                std::to_string(firstFailure));
        // The ordinary add of this version went on past refused rows.
        return kDBSuccess;
    }

    /// Category roots take the icon of their first category; categories find their parents in
    /// the nested sets (none: a top category).
    int ConvertCategoryTree(CDBTableManager& tables)
    {
        CDBTableBase& roots = tables.GetTable(DBTable::CategoryRoot);
        int rc = roots.DeleteAllRecords();
        if (rc == kDBSuccess)
            rc = tables.GetTable(DBTable::Category).DeleteAllRecords();
        if (rc != kDBSuccess)
            return rc;
        // Gathered before any category is converted, because the root's row needs the icon of a
        // category. Of several categories with the same root, the first in file order counts,
        // since emplace keeps the entry it has.
        std::map<std::int64_t, long> iconOfRoot;
        {
            xb::Data4 old(Engine());
            if ((rc = OpenOldTable("Category.dbf", old)) != kDBSuccess)
                return rc;
            for (int step = old.Top(); step >= 0 && !old.Eof(); step = old.Skip(1))
                if (!old.Deleted() && old.FieldNumber("ICON_ID") >= 0)
                    iconOfRoot.emplace(old.Field("CAT_ROOTID").Int64(), old.Field("ICON_ID").Long());
            old.Close();
        }
        const std::string prefix = orquil::text::Utf16ToUtf8(CatalogText(40456, u""));
        rc = ConvertRows(
            "CategoryRoot.dbf", roots, false, {"CAT_ROOTID", "NAME"},
            [&](xb::Data4& old) {
                const std::string name = LegacyToUtf8(old.Field("NAME").Text());
                if (prefix.empty() || name.compare(0, prefix.size(), prefix) != 0)
                    return true;
                m_skippedCategoryRoot = old.Field("CAT_ROOTID").Int64();
                return false;
            },
            [&](xb::Data4& old, xb::Data4& target) {
                const auto icon = iconOfRoot.find(old.Field("CAT_ROOTID").Int64());
                target.Field("ICON_ID").AssignLong(icon == iconOfRoot.end() ? 0 : icon->second);
            });
        if (rc != kDBSuccess)
            return rc;
        // Parents are sought within each category root separately. A category the map lacks, or
        // one that nothing encloses, becomes a top category; unlike a folder, it is not dropped
        // for that.
        const auto parents = NestedParents("Category.dbf", "CAT_ID", "CAT_ROOTID", rc);
        if (rc != kDBSuccess)
            return rc;
        return ConvertRows(
            "Category.dbf", tables.GetTable(DBTable::Category), false, {"CAT_ID", "NAME", "CAT_ROOTID", "ATTRIBS"},
            [&](xb::Data4& old) {
                const std::int64_t root = old.Field("CAT_ROOTID").Int64();
                // Reads m_skippedCategoryRoot, which is set while the roots are converted, so the
                // roots must come first.
                return root > 0 && root != m_skippedCategoryRoot;
            },
            [&](xb::Data4& old, xb::Data4& target) {
                const auto parent = parents.find(old.Field("CAT_ID").Int64());
                target.Field("PRNT_ID").AssignInt64(parent == parents.end() ? 0 : parent->second);
            });
    }

    // What was left out, level by level: roots, then folders, then assets. Each set is filled by
    // one step and read by later ones, so an object of this class serves one run.
    std::set<std::int64_t> m_skippedRoots, m_skippedFolders, m_skippedAssets;
    // From the identifier of a dropped keyword item to the one that stands for it.
    std::map<std::int64_t, std::int64_t> m_duplicateItems;
    std::int64_t m_skippedCategoryRoot = 0;
    long m_leftOut = 0;
};

std::filesystem::path NativePath(const std::u16string& folder)
{
    return fs::path(orquil::text::Utf16ToUtf8(folder));
}

} // namespace

// Tries the exact name first and searches the folder only when that fails. If nothing fits, or the
// folder cannot be read, it returns the exact path, which does not exist; the caller then finds
// out when it opens or tests it.
fs::path FindNameNoCase(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    const fs::path exact = folder / name;
    if (fs::exists(exact, error))
        return exact;
    const std::u16string wanted = orquil::text::Utf8ToUtf16(name);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (orquil::text::EqualsNoCase(orquil::text::Utf8ToUtf16(it->path().filename().string()), wanted))
            return it->path();
    return exact;
}

// Codes 1 and 2 go to the image database converters, 3 to version 6, 4 to 17 to the keyed schemas,
// and 18 to 20 to plain copying. Any other code gives a null pointer, which the caller must test.
std::unique_ptr<CDBConverterBase> MakeConverter(int code, CDBConnectionCore& target, const fs::path& oldFolder,
                                                CQueryResultQueue* queue)
{
    if (code < 1 || code > 20)
        return nullptr;
    if (code >= 18)
        return std::make_unique<CCopyingConverter>(target, oldFolder, queue, code);
    if (code == 3)
        return std::make_unique<CDB6XConverter>(target, oldFolder, queue);
    if (code >= 4) {
        // Indexed by code less 4, with one entry for each code from 4 to 17: code 8 reads entry 4
        // and gets minor 4, code 17 reads entry 13 and gets 9. A new code needs its entry here,
        // its line in SchemaOf and the right bounds in the tests above.
        static constexpr int kMinorOfCode[] = {0, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7, 8, 9, 9};
        return std::make_unique<CKeyedSchemaConverter>(target, oldFolder, queue, code, kMinorOfCode[code - 4]);
    }
    // Versions 4 and 5 name their image database file; version 5 keeps its tables beside it, and
    // without them its catalogue is the image database alone.
    std::error_code error;
    // For these codes oldFolder is the path of the database file, so its parent is the folder to
    // search. The letter case of the name found there does not matter.
    const fs::path tables = FindNameNoCase(oldFolder.parent_path(), "ExtendedDB");
    if (code == 2 && fs::is_directory(tables, error))
        return std::make_unique<CDB5XConverter>(target, oldFolder, tables, queue);
    return std::make_unique<CDB4XConverter>(target, oldFolder, queue);
}

int ConvertOlderCatalog(CDBConnectionCore& target, int code, const std::u16string& oldFolder, CQueryResultQueue* queue)
{
    const std::unique_ptr<CDBConverterBase> converter = MakeConverter(code, target, NativePath(oldFolder), queue);
    if (!converter) {
        // Without a converter nobody else would send the final post, so it is done here with the
        // same 100 that PostFinal uses.
        if (queue)
            queue->Post(nullptr, kDBNotCatalog, 100);
        return kDBNotCatalog;
    }
    return converter->Convert();
}

// Hands the maintenance interface the functions for converting a catalogue, listing old roots and
// converting one disc. It has to run before these are asked for, as nothing else here registers
// them.
void InstallCatalogConverters()
{
    CDBMaintenanceInterface::SetConverter(&ConvertOlderCatalog);
    CDBMaintenanceInterface::SetOldRootLister([](const std::u16string& database, std::vector<CDBFolderRootRec>& roots) {
        return ListOldImageDBLocalRoots(NativePath(database), roots);
    });
    CDBMaintenanceInterface::SetDiscConverter([](CDBConnectionCore& target, const std::u16string& discId,
                                                 const std::u16string& discName, const std::u16string& database,
                                                 CQueryResultQueue* queue) {
        return CDB4XConverter(target, NativePath(database), queue).ConvertDisc(discId, discName);
    });
}
