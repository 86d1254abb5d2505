// The asset's extended fields: the field-set rows of a new catalogue (made in a fixed order, so their
// IDs are the same in every catalogue), the five metadata sub-tables, and the typed values read from
// and written to the Asset row, the sub-table rows and the lookup-value rows.

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/xbase/Code4.h"

#include <algorithm>
#include <cmath>

namespace {

namespace text = orquil::text;

enum class Store { Asset, Sub, None };

/// One field-set row of the creation sequence.
struct FieldDef {
    // Goes into CLIENT_ID. Zero is not unique: FOLDER_ID, HASEXIFSCN and LMTSCNCMPL all carry it,
    // so a row cannot be told apart by this number alone.
    int client;
    int type;
    int nameText;
    // Recorded as SIZE; for a sub-table string column it also sets the width, which DeclareColumn
    // doubles: 32 here gives a column 64 wide.
    int size = 0;
    // Recorded as IS_FULLTXT. CDBSubTableBase::WriteValue and the list methods consult that flag
    // before they touch the asset's search words.
    bool fullText = false;
    const char* column = nullptr; ///< Asset columns only; sub-table columns are named after the ID
    // For a sub-table field this also adds an index tag. For an Asset column the creation sequence
    // just records the flag in the field-set row, since no column is declared for it here.
    bool indexed = false;
};

/// A run of field-set rows: rows numbered sequentially with client numbers and name texts counting
/// up from the first (all memos), as the not-stored rows are made.
struct UnstoredRun {
    // Both numbers belong to the run's first row and grow by one with each further row: {21, 196,
    // 40185} covers client numbers 196-216 and name texts 40185-40205.
    int count, client, nameText;
};

// Rows 1-40: the Asset table's own columns.
const FieldDef kAssetFields[] = {
    {0, 1, 40128, 8, false, "FOLDER_ID"},   {1, 1, 40129, 8, false, "FILE_TP_ID"},
    {8, 2, 40136, 0, false, "SIZE"},        {45, 0, 40138, 0, false, "WIDTH"},
    {42, 0, 40137, 0, false, "HEIGHT"},     {40, 0, 40139, 0, false, "BPP"},
    {44, 8, 40155, 0, false, "IMAGE_TYPE", true}, {43, 0, 40140, 0, false, "NUM_PAGES"},
    {13, 3, 40141, 0, false, "ISREADONLY"}, {14, 3, 40142, 0, false, "ISHIDDEN"},
    {15, 3, 40153, 0, false, "HASASAUDIO"}, {16, 3, 40160, 0, false, "HASEMCPROF"},
    {0, 3, 40250, 0, false, "HASEXIFSCN"},  {2, 0, 40131, 0, false, "SORT_ORDER", true},
    {19, 6, 40143, 0, true, "CAPTION"},     {21, 0, 40146, 0, false, "RATING", true},
    {20, 6, 40144, 0, true, "NOTES"},       {17, 6, 40145, 0, true, "AUTHOR"},
    {10, 4, 40147, 0, false, "FTMODIFIED", true}, {11, 4, 40150, 0, false, "FTCREATED", true},
    {12, 4, 40151, 0, false, "FTACCESSED", true}, {18, 4, 40148, 0, false, "ZELDATE", true},
    {83, 4, 40149, 0, false, "EXIFDATE", true},   {0, 4, 40247, 0, false, "LMTSCNCMPL"},
    {0, 4, 40253, 0, false, "RECCREDATE", true},  {3, 0, 40130, 0, false, "CRC"},
    {41, 0, 40152, 0, false, "ATTRS"},      {22, 11, 40154, 0, true, "KEYWORDS"},
    {25, 6, 40458, 0, false, "RPP"},        {29, 4, 40459, 0, false, "RAWDATE"},
    {30, 3, 40460, 0, false, "RPPUSED"},    {32, 3, 41539, 0, false, "ISTHMBROT"},
    {24, 3, 41515, 0, false, "TAGGED"},     {33, 3, 41540, 0, false, "RSVDBOOL1"},
    {34, 3, 41541, 0, false, "RSVDBOOL2"},  {35, 3, 41542, 0, false, "RSVDBOOL3"},
    {36, 6, 41543, 0, false, "RSVDMEMO1"},  {37, 0, 41544, 0, false, "RSVDINT1"},
    {38, 0, 41545, 0, false, "RSVDINT2"},   {39, 0, 41546, 0, false, "RSVDINT3"},
};
// Rows 367-373: the Asset table's flag columns.
const FieldDef kAssetFlagFields[] = {
    {26, 3, 41590, 0, false, "ZELDBUPOFF"}, {0, 3, 41591, 0, false, "HASZELDBSC"}, {27, 3, 41547, 0, false, "IMGEDITED"},
    {28, 3, 41548, 0, false, "DEVELOPED"},  {0, 3, 41592, 0, false, "ZELONLINE"},  {0, 4, 41608, 0, false, "ZELDBLMT"},
    {0, 1, 41609, 0, false, "MDDIRTY"},
};
// Row 389 on its own, made between rows 386-388 and 390-401. It belongs to the Asset table itself,
// so it names its column as the tables of rows 1-40 and 367-373 do.
const FieldDef kLabelField = {31, 6, 41610, 0, true, "LABEL"};

// Rows 41-59.
const FieldDef kAssetExif[] = {
    {50, 6, 40157},  {51, 6, 40158},  {52, 6, 40159}, {53, 6, 40161}, {55, 6, 40015},  {56, 6, 40016}, {57, 8, 40017},
    {58, 10, 40018}, {59, 10, 40019}, {60, 8, 40020}, {61, 6, 40021}, {65, 6, 40025},  {66, 6, 40026}, {67, 8, 40027},
    {68, 6, 40028},  {82, 6, 40036},  {97, 6, 40051}, {103, 6, 40056}, {117, 8, 40070},
};
// Rows 403-405.
const FieldDef kMoreAssetExif[] = {{98, 7, 41632}, {480, 6, 41633}, {481, 6, 41634}};
// Rows 60-116.
const FieldDef kExifImage[] = {
    {54, 6, 40014},   {63, 6, 40023},   {64, 6, 40024},   {69, 6, 40029},   {70, 10, 40030},  {71, 10, 40031},
    {72, 8, 40032},   {73, 6, 40033},   {74, 0, 40034},   {75, 6, 40035},   {62, 4, 40022},   {84, 4, 40038},
    {85, 5, 40039, 5}, {86, 10, 40040}, {87, 10, 40041},  {88, 10, 40042, 8}, {89, 10, 40043}, {90, 10, 40044, 8},
    {91, 10, 40045, 8}, {92, 10, 40046}, {93, 8, 40047},  {94, 8, 40048},   {95, 8, 40049},   {96, 10, 40050},
    {99, 6, 40052},   {100, 6, 40053},  {101, 6, 40054},  {102, 6, 40055},  {104, 8, 40057},  {105, 0, 40058},
    {106, 0, 40059},  {107, 6, 40060},  {108, 0, 40061},  {109, 10, 40062}, {110, 6, 40063},  {111, 10, 40064, 8},
    {112, 10, 40065, 8}, {113, 8, 40066}, {114, 6, 40067}, {115, 10, 40068}, {116, 8, 40069}, {118, 8, 40071},
    {119, 6, 40072},  {120, 6, 40073},  {121, 8, 40074},  {122, 8, 40075},  {123, 8, 40076},  {124, 10, 40077},
    {125, 0, 40078},  {126, 8, 40079},  {127, 8, 40080},  {128, 8, 40081},  {129, 8, 40082},  {130, 8, 40083},
    {131, 6, 40084},  {132, 8, 40085},  {133, 6, 40086},
};
// Rows 390-401.
const FieldDef kMoreExifImage[] = {
    {134, 6, 41611}, {135, 6, 41612}, {136, 6, 41613}, {137, 6, 41614}, {138, 6, 41615}, {139, 6, 41616},
    {76, 8, 41617},  {77, 6, 41618},  {78, 6, 41619},  {79, 6, 41620},  {80, 6, 41621},  {81, 6, 41622},
};
// Rows 117-147: client numbers 140-170 and name texts 40087-40117 in step; only the types differ.
const int kExifGPSTypes[] = {6, 8, 6, 8, 6, 8, 10, 6, 6, 8, 8, 10, 8, 10, 8, 10,
                             8, 10, 6, 8, 6, 8, 6, 8, 10, 8, 10, 6, 6, 6, 6};
// Row 402.
const FieldDef kMoreExifGPS[] = {{171, 10, 41631}};
// Rows 148-171: client numbers 172-195; the first is the media type (its own list).
const int kAssetMediaTypes[] = {8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Rows 172-340, in eight definition groups.
const std::vector<std::vector<UnstoredRun>> kUnstoredGroups = {
    {{21, 196, 40185}},
    {{12, 219, 40206}},
    {{6, 231, 40218}},
    {{8, 237, 40224}, {8, 245, 40254}, {7, 253, 41508}, {1, 260, 41607}, {1, 261, 41576}},
    {{15, 263, 40232}},
    {{39, 278, 40461}, {8, 317, 41500}},
    {{17, 325, 41522}},
    {{26, 454, 41549}},
};
// Rows 386-388.
const std::vector<UnstoredRun> kMoreUnstored = {{1, 217, 41605}, {1, 342, 41606}, {1, 262, 41575}};
// Rows 341-366.
const FieldDef kAssetIPTC[] = {
    {482, 6, 40263, 0, true}, {483, 5, 40264, 32}, {484, 8, 40265},  {485, 8, 40266},           {486, 11, 40267},
    {487, 5, 40268, 16},      {488, 11, 40269, 0, true},            {489, 4, 40270},           {490, 6, 40271, 0, true},
    {491, 4, 40272},          {492, 5, 40273, 16}, {493, 8, 40274},  {494, 11, 40275, 0, true}, {495, 11, 40276},
    {496, 6, 40277, 0, true}, {497, 6, 40278, 0, true},             {498, 6, 40279, 0, true},  {499, 5, 40280, 2},
    {500, 6, 40281, 0, true}, {501, 6, 40282}, {502, 6, 40283, 0, true}, {503, 6, 40284},     {504, 6, 40285},
    {505, 6, 40286},          {506, 6, 40288, 0, true},             {507, 11, 40287},
};
// Rows 374-385.
const FieldDef kMoreAssetIPTC[] = {
    {508, 6, 41594}, {509, 11, 41604}, {510, 11, 41603}, {511, 6, 41593}, {512, 6, 41595}, {513, 6, 41596},
    {514, 6, 41597}, {515, 6, 41598},  {516, 6, 41599},  {517, 6, 41600}, {518, 6, 41601}, {519, 6, 41602},
};

// The order carries meaning twice: RegisterSubTables adds the tables in this order, and SubIndex
// values index this array. It also has to agree with the order of schema::AssetSubTables(), which
// CreateSubTables walks by the same index.
const char16_t* const kSubTableNames[] = {u"AssetExif", u"ExifImage", u"ExifGPS", u"AssetMedia", u"AssetIPTC"};
// Positions in kSubTableNames, subFields, subTags and schema::AssetSubTables(); moving one means
// moving it in all four.
enum SubIndex { kExif = 0, kImage = 1, kGPS = 2, kMedia = 3, kIPTC = 4 };

/// The display name of a field: the language text of its number, or a stable stand-in without one.
std::u16string FieldNameText(int nameText)
{
    // The result also names the lookup lists that SubGroup makes, so a list is called after the
    // language loaded while the catalogue was created.
    std::u16string name = orquil::lang::LoadString(UINT(nameText));
    // With no text for 40128 the name becomes "Field 40128", so a row does not end up with an
    // empty display name.
    if (name.empty())
        name = text::Utf8ToUtf16("Field " + std::to_string(nameText));
    return name;
}

/// Declares the column(s) of a field by data type.
void DeclareColumn(std::vector<Field4Info>& fields, const std::string& name, int type, int size, int decimals)
{
    // The column types chosen here have to suit ReadColumnValue and WriteColumnValue, which pick
    // their accessors by the same data types. AddFieldSetColumns also comes through here for most
    // of its kinds.
    switch (type) {
    case kFieldInteger:
    case kFieldBoolean: fields.push_back({name, 'I', 4}); break;
    case kFieldID:
    case kFieldSingleLookup: fields.push_back({name, 'B', 8, 0}); break;
    case kFieldDouble: fields.push_back({name, 'B', 8, decimals}); break;
    case kFieldDateTime: fields.push_back({name, '7', 8}); break;
    // Two units of width per character. The lower limit of 1 keeps a size of 0 from declaring a
    // column of no width.
    case kFieldString: fields.push_back({name, 'C', std::max(1, 2 * size)}); break;
    case kFieldMemo: fields.push_back({name, 'M', 4}); break;
    case kFieldBinaryMemo: fields.push_back({name, 'X', 4}); break;
    // A rational takes three columns: the quotient under the plain name, then numerator and
    // denominator with the suffixes -N and -D. Reading, writing and RemoveFieldSetColumns all
    // build the same suffixes, so they must change together.
    case kFieldRational:
        fields.push_back({name, 'B', 8, 6});
        fields.push_back({name + "-N", 'I', 4});
        fields.push_back({name + "-D", 'I', 4});
        break;
    // The two list types land here and get no column: their items are kept as lookup-value rows,
    // found by asset ID and field ID.
    default: break;
    }
}

// Client number and name text both follow the index: entry 0 becomes client 140 with text 40087,
// entry 30 becomes client 170 with text 40117. The range must stay inside kExifGPSTypes, as no
// bound is tested.
std::vector<FieldDef> GPSDefs(int first, int count)
{
    std::vector<FieldDef> defs;
    for (int i = first; i < first + count; ++i)
        defs.push_back({140 + i, kExifGPSTypes[i], 40087 + i});
    return defs;
}

std::vector<FieldDef> MediaDefs()
{
    std::vector<FieldDef> defs;
    // The first name text breaks the sequence: entry 0 uses 40156, entry 1 uses 40162 and entry 23
    // uses 40184. The bound of 24 is the length of kAssetMediaTypes and has to follow it.
    for (int i = 0; i < 24; ++i)
        defs.push_back({172 + i, kAssetMediaTypes[i], i == 0 ? 40156 : 40161 + i});
    return defs;
}

/// Builds the field-set rows of a new catalogue in their fixed order.
class FieldSetBuilder {
public:
    // Holds references into the manager, which therefore has to outlive the builder.
    // CreateAssetTables opens the four tables before it calls a step.
    FieldSetBuilder(CDBTableManager& manager)
        : m_fields(static_cast<CDBFieldSetFieldTable&>(manager.GetTable(DBTable::FieldSetField))),
          m_tables(static_cast<CDBFieldSetTableTable&>(manager.GetTable(DBTable::FieldSetTable))),
          m_lists(static_cast<CDBLookupListTable&>(manager.GetTable(DBTable::LookupList))),
          m_items(manager.GetLookupListItemTable())
    {
    }

    // Columns gathered per sub-table while its rows are defined. Several groups may feed one
    // entry: AssetExif gets 19 definitions from rows 41-59 and 3 more from rows 403-405, so the
    // files can be created only after the last group.
    std::vector<Field4Info> subFields[5];
    // Index tags gathered alongside subFields, under the same index.
    std::vector<Tag4Info> subTags[5];

    // Has to run before the first SubGroup call, which looks up a table's ID by the name
    // registered here. The ID returned at this point is not kept.
    int RegisterSubTables()
    {
        for (const char16_t* name : kSubTableNames) {
            std::int64_t id = 0;
            const int rc = m_tables.AddFieldSetTable(name, id);
            if (rc != kDBSuccess)
                return rc;
        }
        return kDBSuccess;
    }

    // Defines fields that live in the Asset table, marked by table ID 0. The index -1 passed on
    // means no column is collected: the Asset columns come from the table's declared schema.
    int AssetGroup(const FieldDef* defs, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const FieldDef& d = defs[i];
            std::int64_t list = 0;
            int rc = kDBSuccess;
            // A std::string cannot be built from a null pointer, so each definition passed to this
            // method needs a column name.
            const std::string column = d.column;
            // Three columns are tied to a lookup list of their own. The list is made before the
            // field row because its ID goes into that row's LUL_ID; for other columns it stays 0.
            if (column == "IMAGE_TYPE")
                rc = m_lists.AddImageTypeList(list);
            else if (column == "RATING")
                rc = m_lists.AddRatingList(m_items, list);
            else if (column == "KEYWORDS")
                rc = m_lists.AddKeywordList(list);
            if (rc == kDBSuccess)
                rc = DefineFieldSetField(d, 0, list, column, -1);
            if (rc != kDBSuccess)
                return rc;
        }
        return kDBSuccess;
    }

    // Defines fields of one sub-table: it finds the table's ID by name, makes a lookup list where
    // the type needs one, adds the row and collects the column. It may be called again for the
    // same index, which appends to what was collected.
    int SubGroup(int index, const FieldDef* defs, std::size_t count)
    {
        std::int64_t tableId = 0;
        int rc = m_tables.GetFieldSetTableID(kSubTableNames[index], tableId);
        // The condition tests rc before the first pass too, so a failed table lookup defines
        // nothing.
        for (std::size_t i = 0; i < count && rc == kDBSuccess; ++i) {
            const FieldDef& d = defs[i];
            std::int64_t list = 0;
            // The media type gets its dedicated list. Other single lookups and string lists get a
            // list named after the field; the last argument says whether it is a string list.
            if (index == kMedia && d.client == 172)
                rc = m_lists.AddMediaTypeList(list);
            else if (d.type == kFieldSingleLookup || d.type == kFieldMultiStringList)
                rc = m_lists.AddNamedList(FieldNameText(d.nameText), list, d.type == kFieldMultiStringList);
            // The empty column name leaves the naming to AddField; DefineFieldSetField reads the
            // name back from the record afterwards.
            if (rc == kDBSuccess)
                rc = DefineFieldSetField(d, tableId, list, {}, index);
        }
        return rc;
    }

    // Gives the rows table ID -1, the mark for a field without storage: no column is declared, and
    // WriteFieldValues and ReadFieldValues pass over such fields.
    int Unstored(const std::vector<UnstoredRun>& runs)
    {
        for (const UnstoredRun& run : runs) {
            for (int i = 0; i < run.count; ++i) {
                const int rc = DefineFieldSetField({run.client + i, kFieldMemo, run.nameText + i}, -1, 0, {}, -1);
                if (rc != kDBSuccess)
                    return rc;
            }
        }
        return kDBSuccess;
    }

    /// Rows 1-40.
    int DefineAssetFields() { return AssetGroup(kAssetFields, std::size(kAssetFields)); }
    /// Rows 367-373.
    int DefineAssetFlagFields() { return AssetGroup(kAssetFlagFields, std::size(kAssetFlagFields)); }
    /// Rows 41-366: AssetExif, ExifImage, ExifGPS, AssetMedia, the not-stored groups, AssetIPTC. Each
    /// failure ends the creation: a skipped group would shift every later field ID.
    int DefineSubTableFields()
    {
        // The groups hold 19 + 57 + 31 + 24 + 169 + 26 = 326 rows, which is 41 to 366. One more
        // entry in any of them would push all later rows up by one, so a further field fits only
        // at the very end of the whole sequence.
        int rc = SubGroup(kExif, kAssetExif, std::size(kAssetExif));
        if (rc == kDBSuccess)
            rc = SubGroup(kImage, kExifImage, std::size(kExifImage));
        if (rc == kDBSuccess) {
            const std::vector<FieldDef> gps = GPSDefs(0, int(std::size(kExifGPSTypes)));
            rc = SubGroup(kGPS, gps.data(), gps.size());
        }
        if (rc == kDBSuccess) {
            const std::vector<FieldDef> media = MediaDefs();
            rc = SubGroup(kMedia, media.data(), media.size());
        }
        // After a failure the loop still runs through the remaining groups, but defines nothing
        // and leaves rc as it was.
        for (const auto& group : kUnstoredGroups) {
            if (rc == kDBSuccess)
                rc = Unstored(group);
        }
        if (rc == kDBSuccess)
            rc = SubGroup(kIPTC, kAssetIPTC, std::size(kAssetIPTC));
        return rc;
    }
    // These later groups return to sub-tables that already have fields. Their columns are appended
    // behind the earlier ones, which is why the rows of one sub-table are not contiguous:
    // AssetIPTC has rows 341-366 and 374-385.
    int DefineMoreAssetIPTCFields() { return SubGroup(kIPTC, kMoreAssetIPTC, std::size(kMoreAssetIPTC)); }
    int DefineMoreUnstoredFields() { return Unstored(kMoreUnstored); }
    int DefineLabelField() { return AssetGroup(&kLabelField, 1); }
    int DefineMoreExifImageFields() { return SubGroup(kImage, kMoreExifImage, std::size(kMoreExifImage)); }
    int DefineMoreExifGPSFields() { return SubGroup(kGPS, kMoreExifGPS, std::size(kMoreExifGPS)); }
    int DefineMoreAssetExifFields() { return SubGroup(kExif, kMoreAssetExif, std::size(kMoreAssetExif)); }

    /// The five sub-table files with the columns defined for them; the first failure stops.
    int CreateSubTables(CDBConnectionCore& core)
    {
        int rc = kDBSuccess;
        for (int i = 0; i < 5 && rc == kDBSuccess; ++i) {
            // The declared schema supplies the file name and the base columns. The table object
            // lives for one pass and serves just to make the files; the objects used for reading
            // and writing are made by OpenSubTables.
            TableSchema sub = schema::AssetSubTables()[std::size_t(i)];
            CDBSubTableBase table(core, sub);
            rc = table.DefineAndCreate(subFields[i], subTags[i]);
        }
        return rc;
    }

private:
    // The single place where a field-set row is made. tableId is 0 for the Asset table, -1 for a
    // field without storage, otherwise the sub-table's ID; subIndex is -1 unless a sub-table
    // column has to be collected as well.
    int DefineFieldSetField(const FieldDef& d, std::int64_t tableId, std::int64_t list, const std::string& column,
                            int subIndex)
    {
        if (const auto& hook = CDBAssetTable::FieldDefinitionHook()) {
            // The hook sees the number of the row about to be made, counting from 1. A result
            // other than kDBSuccess is returned as this step's failure, before the row is added.
            const int injected = hook(++m_count);
            if (injected != kDBSuccess)
                return injected;
        }
        CDBFieldSetFieldRec record;
        record.CLIENT_ID = d.client;
        record.DATA_TYPE = d.type;
        record.DISP_NAME = FieldNameText(d.nameText);
        record.COL_NAME = column;
        record.FS_TABL_ID = tableId;
        record.LUL_ID = list;
        record.SIZE = d.size;
        // The same six decimals that DeclareColumn gives the quotient column of a rational, so the
        // row describes the column as it is created.
        record.DECIMALS = d.type == kFieldRational ? 6 : 0;
        // Flags in these rows use 1 for yes and 255 for no. Code that reads them has to compare
        // with 1, since a plain non-zero test would take 255 for yes.
        record.IS_INDEXED = d.indexed ? 1 : 255;
        record.IS_FULLTXT = d.fullText ? 1 : 255;
        const int rc = m_fields.AddField(record, column.empty());
        // Asset columns and fields without storage are finished once their row exists; what
        // follows concerns sub-table columns.
        if (rc != kDBSuccess || tableId == -1 || subIndex < 0)
            return rc;
        // Uses record.COL_NAME and not the argument, which is empty for sub-table fields: the name
        // is the one AddField left in the record.
        DeclareColumn(subFields[subIndex], record.COL_NAME, d.type, d.size, record.DECIMALS);
        if (d.indexed)
            subTags[subIndex].push_back({record.COL_NAME, record.COL_NAME});
        return kDBSuccess;
    }

    CDBFieldSetFieldTable& m_fields;
    CDBFieldSetTableTable& m_tables;
    CDBLookupListTable& m_lists;
    CDBLookupListItemTable& m_items;
    // Rows announced to the hook. It advances only while a hook is set, as the increment sits
    // inside that branch.
    int m_count = 0;
};

/// Opens the tables the creation writes into for its duration, closing again those it opened.
/// The tables the field-set rows go to, open for a creation; those it opened are closed after. On an
/// exclusive connection their hundreds of appends are buffered: each table's changed pages reach its
/// files once, at Flush, instead of with every row. Nobody else can open them meanwhile, and a
/// creation cut short leaves no catalogue.
class OpenedForCreation {
public:
    // A constructor has no result to return, so the first failure is kept for Result(), which has
    // to be asked before the tables are used. The tables opened up to then are still closed by the
    // destructor.
    OpenedForCreation(CDBTableManager& manager, CDBConnectionCore& core, std::initializer_list<DBTable> tables)
        : m_core(core)
    {
        for (DBTable table : tables) {
            CDBTableBase& object = manager.GetTable(table);
            // A table that was open before is left alone altogether: it is neither buffered here
            // nor closed afterwards.
            if (object.IsOpen())
                continue;
            if ((m_rc = object.OpenTable()) != kDBSuccess)
                return;
            m_opened.push_back(&object);
        }
        Code4* engine = core.GetEngine();
        // Without exclusive access, or when the engine is already buffering, the tables are used
        // as they are. In the second case the buffering belongs to someone else and must not be
        // suspended here.
        if (!engine || engine->accessMode != orquil::xbase::OPEN4DENY_RW || engine->Optimizing())
            return;
        m_engine = engine;
        engine->OptStart();
        for (CDBTableBase* table : m_opened) {
            // Entered in the list before the start is attempted, so Flush also ends the buffering
            // of a table whose start failed halfway.
            m_buffered.push_back(table);
            if ((m_rc = table->StartOptimization(false)) != kDBSuccess)
                return;
        }
    }
    ~OpenedForCreation()
    {
        // Covers the early exits. After an explicit Flush this one finds an empty list and no
        // engine and does nothing. It has to come before the closing, while the tables can still
        // write their pages.
        Flush();
        for (CDBTableBase* table : m_opened)
            table->CloseTable();
    }
    int Result() const { return m_rc; }
    /// Writes what the buffered tables hold and ends the buffering: the first failure, if any.
    int Flush()
    {
        // Goes through all buffered tables even after a failure, so none stays in buffered mode;
        // the first failure of a flush is what is returned.
        int rc = kDBSuccess;
        for (CDBTableBase* table : m_buffered) {
            const int flushed = table->FlushTable();
            table->EndOptimization();
            if (rc == kDBSuccess)
                rc = flushed;
        }
        m_buffered.clear();
        // Set only if this object started the engine's buffering. Clearing it makes a second Flush
        // harmless.
        if (m_engine) {
            const int suspended = m_engine->OptSuspend();
            m_engine = nullptr;
            if (rc == kDBSuccess && suspended < 0)
                rc = m_core.ReportEngineError(suspended);
        }
        return rc;
    }

private:
    // The tables this object opened itself and therefore closes; the manager owns them.
    std::vector<CDBTableBase*> m_opened;
    std::vector<CDBTableBase*> m_buffered;
    CDBConnectionCore& m_core;
    // Not null exactly while the buffering started by this object is still to be suspended.
    Code4* m_engine = nullptr;
    int m_rc = kDBSuccess;
};

/// Stores the item IDs of a list value, whichever of the two list classes it is.
void SetListItemIDs(CDBFieldValueBase& value, std::vector<std::int64_t> ids)
{
    // The value has to be of one of the two list types: anything that is not a string list is cast
    // to the lookup list class without a further test. Callers test the type first.
    if (value.GetDataType() == kFieldMultiStringList)
        static_cast<CDBFieldValueMultiStringList&>(value).SetValue(std::move(ids));
    else
        static_cast<CDBFieldValueMultiLookupList&>(value).SetValue(std::move(ids));
}

} // namespace

// ---------------------------------------------------------------- value columns

namespace assetfields {

// Fills a value from the table's current row, so the caller must have positioned the table. The
// branch follows the value's own type, not field.DATA_TYPE, and the two have to agree for the
// column accessors to fit.
int ReadColumnValue(CDBTableBase& table, CDBFieldValueBase& value, const CDBFieldSetFieldRec& field)
{
    const std::string& column = field.COL_NAME;
    switch (value.GetDataType()) {
    case kFieldInteger: static_cast<CDBFieldValueInteger&>(value).SetValue(table.GetInt(column)); break;
    case kFieldID: static_cast<CDBFieldValueID&>(value).SetValue(table.GetInt64(column)); break;
    case kFieldSingleLookup: static_cast<CDBFieldValueSingleLookupList&>(value).SetValue(table.GetInt64(column)); break;
    case kFieldDouble: {
        Field4* f = table.GetField(column);
        static_cast<CDBFieldValueDouble&>(value).SetValue(f ? f->Double() : 0.0);
        break;
    }
    case kFieldBoolean:
        // Only a stored 1 reads as yes; whatever else the column holds becomes 255, the value
        // class's no.
        static_cast<CDBFieldValueBoolean&>(value).SetValue(table.GetInt(column) == 1 ? 1 : 255);
        break;
    case kFieldDateTime: {
        // Starts out as zero because the result of GetDateTime is not examined.
        FILETIME time{};
        table.GetDateTime(column, time);
        static_cast<CDBFieldValueDateTime&>(value).SetValue(time);
        break;
    }
    case kFieldString: static_cast<CDBFieldValueString&>(value).SetValue(table.GetString(column)); break;
    case kFieldMemo: static_cast<CDBFieldValueMemo&>(value).SetValue(table.GetMemoString(column)); break;
    case kFieldBinaryMemo: {
        Field4* f = table.GetMemoField(column);
        const std::string bytes = f ? f->Str() : std::string();
        static_cast<CDBFieldValueBinaryMemo&>(value).SetValue(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        break;
    }
    // Reads the three columns separately: the quotient is taken as stored and not computed from
    // numerator and denominator, so a denominator of 0 causes no division here.
    case kFieldRational: {
        auto& rational = static_cast<CDBFieldValueRational&>(value);
        Field4* f = table.GetField(column);
        DBRational r;
        r.quotient = f ? f->Double() : 0.0;
        r.numerator = table.GetInt(column + "-N");
        r.denominator = table.GetInt(column + "-D");
        rational.SetValue(r);
        break;
    }
    default: break;
    }
    // The value now equals the row, so it must not count as an edit: WriteFieldValues writes
    // whatever is flagged as modified.
    value.SetModified(false);
    value.SetLoaded(kFieldValueLoaded);
    return kDBSuccess;
}

// Puts a value into the columns of the current row, but does not store the record;
// CDBSubTableBase::WriteValue does that with WriteRecord afterwards. The list types have no column
// and must be deferred before coming here.
int WriteColumnValue(CDBTableBase& table, CDBFieldValueBase& value, const CDBFieldSetFieldRec& field)
{
    const std::string& column = field.COL_NAME;
    int rc = kDBSuccess;
    switch (value.GetDataType()) {
    case kFieldInteger: rc = table.SetInt(column, static_cast<CDBFieldValueInteger&>(value).GetValue()); break;
    case kFieldID: rc = table.SetInt64(column, static_cast<CDBFieldValueID&>(value).GetValue()); break;
    case kFieldSingleLookup:
        rc = table.SetInt64(column, static_cast<CDBFieldValueSingleLookupList&>(value).GetValue());
        break;
    case kFieldDouble: {
        Field4* f = table.GetField(column);
        rc = f ? table.MapEngineResult(f->AssignDouble(static_cast<CDBFieldValueDouble&>(value).GetValue()))
               : kDBMissingArgument;
        break;
    }
    case kFieldBoolean:
        // No is passed as -1 here, while the value class uses 255. Reading compares with 1 alone,
        // so both come back as 255.
        rc = table.SetFlag(column, static_cast<CDBFieldValueBoolean&>(value).GetValue() == 1 ? 1 : -1);
        break;
    case kFieldDateTime:
        rc = table.SetDateTime(column, static_cast<CDBFieldValueDateTime&>(value).GetValue());
        // A date the column cannot hold is replaced by a zero time, so one odd timestamp does not
        // make the whole save fail.
        if (rc == kDBDateOutOfRange)
            rc = table.SetDateTime(column, FILETIME{});
        break;
    case kFieldString:
        rc = table.SetString(column, static_cast<CDBFieldValueString&>(value).GetValue());
        // Text longer than the column is accepted in its shortened form and does not count as a
        // failure.
        if (rc == kDBTextCut)
            rc = kDBSuccess;
        break;
    case kFieldMemo: rc = table.SetMemoString(column, static_cast<CDBFieldValueMemo&>(value).GetValue()); break;
    case kFieldBinaryMemo: {
        Field4* f = table.GetMemoField(column);
        const auto& bytes = static_cast<CDBFieldValueBinaryMemo&>(value).GetValue();
        rc = f ? table.MapEngineResult(f->Assign(std::string(bytes.begin(), bytes.end()))) : kDBMissingArgument;
        break;
    }
    case kFieldRational: {
        const DBRational& r = static_cast<CDBFieldValueRational&>(value).GetValue();
        Field4* f = table.GetField(column);
        // The three columns are written one after another and the first failure stops the rest.
        rc = f ? table.MapEngineResult(f->AssignDouble(r.quotient)) : kDBMissingArgument;
        if (rc == kDBSuccess)
            rc = table.SetInt(column + "-N", r.numerator);
        if (rc == kDBSuccess)
            rc = table.SetInt(column + "-D", r.denominator);
        break;
    }
    default: break;
    }
    // The flags change only on success: after a failure the value stays modified, and a later save
    // tries it again.
    if (rc == kDBSuccess) {
        value.SetModified(false);
        value.SetLoaded(kFieldValueLoaded);
    }
    return rc;
}

} // namespace assetfields

// The returned pointer belongs to the map and must not be deleted by the caller. Null means that
// no value object was made for the data type.
CDBFieldValueBase* CreateFieldValue(int dataType, std::int64_t fieldId, CDBFieldValueRecMap& map, bool memoAllowed)
{
    std::unique_ptr<CDBFieldValueBase> value = CDBFieldValueBase::Create(dataType, fieldId, memoAllowed);
    if (!value)
        return nullptr;
    // Taken before the move, because the unique_ptr is empty once the map has been offered the
    // value.
    CDBFieldValueBase* raw = value.get();
    // When the map does not take the new value, the caller gets the one already held under this
    // field ID, so asking twice for a field leads to one object.
    if (!map.Add(std::move(value)))
        return map.Find(fieldId);
    return raw;
}

// ---------------------------------------------------------------- sub-tables

int CDBSubTableBase::DefineAndCreate(const std::vector<Field4Info>& fields, const std::vector<Tag4Info>& tags)
{
    // The declared base columns and tags come first, then those collected from the field
    // definitions. Both are copied, so the schema itself stays as declared.
    std::vector<Field4Info> allFields = Schema().fields;
    allFields.insert(allFields.end(), fields.begin(), fields.end());
    std::vector<Tag4Info> allTags = Schema().tags;
    allTags.insert(allTags.end(), tags.begin(), tags.end());
    return CreateTableFiles("ASSET_ID", &allFields, &allTags, TableName().c_str(), Schema().createFlags);
}

// More than a question: a hit leaves the table on the asset's row, and ReadValue and WriteValue go
// on from that position. False stands for a failed search as well as for a missing row.
bool CDBSubTableBase::HasRow(std::int64_t assetId)
{
    bool found = false;
    return FindByID(assetId, found) == kDBSuccess && found;
}

int CDBSubTableBase::ReadValue(std::int64_t assetId, CDBFieldValueBase& value, const CDBFieldSetFieldRec& field)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    // List values are not in this table's row. Their item IDs come from the lookup-value rows of
    // the asset and field, so they can be read even when the asset has no row here.
    if (value.GetDataType() == kFieldMultiLookup || value.GetDataType() == kFieldMultiStringList) {
        auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem));
        if (!lists)
            return kDBTableNotOpen;
        std::vector<std::int64_t> ids;
        const int rc = lists->GetItemIDs(assetId, field.FLD_SET_ID, ids);
        if (rc != kDBSuccess)
            return rc;
        SetListItemIDs(value, std::move(ids));
        value.SetModified(false);
        value.SetLoaded(kFieldValueLoaded);
        return kDBSuccess;
    }
    // A missing row is normal, since it is made with the first value written. The value keeps its
    // content and is marked kFieldValueNoRow, which lets a caller tell it from one that was
    // loaded.
    if (!HasRow(assetId)) {
        value.SetLoaded(kFieldValueNoRow);
        return kDBSuccess;
    }
    return assetfields::ReadColumnValue(*this, value, field);
}

// Writes one value into the asset's row, making the row if needed, and then renews the search
// words of a full-text field. The sequence is position, lock, change, store, unlock, words; the
// words are touched only after the row has been stored.
int CDBSubTableBase::WriteValue(std::int64_t assetId, CDBFieldValueBase& value, std::vector<std::int64_t>& deferred,
                                const CDBFieldSetFieldRec& field)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    const int type = value.GetDataType();
    if (type == kFieldMultiLookup || type == kFieldMultiStringList) {
        // Only the field ID is noted. The caller hands the collected IDs to AddListFieldValues or
        // UpdateListFieldValues, which write the lookup-value rows.
        deferred.push_back(field.FLD_SET_ID);
        return kDBSuccess;
    }
    int rc = kDBSuccess;
    if (!HasRow(assetId)) {
        rc = AppendRow([&] { return SetInt64("ASSET_ID", assetId); });
        if (rc != kDBSuccess)
            return rc;
        // Searches once more after the append, to confirm the new row and to stand on it before it
        // is locked.
        if (!HasRow(assetId))
            return kDBNotFound;
    }
    if ((rc = LockCurrentRow(*this)) != kDBSuccess)
        return rc;
    rc = assetfields::WriteColumnValue(*this, value, field);
    if (rc == kDBSuccess)
        rc = WriteRecord();
    // Runs after a failed write too, so the lock is not left behind. It takes the result so far
    // and gives back the one to go on with.
    rc = UnlockTable(rc);
    // Words are kept just for string and memo fields flagged as full text; for the rest the stored
    // row is the end of it.
    if (rc != kDBSuccess || field.IS_FULLTXT != 1 || (type != kFieldString && type != kFieldMemo))
        return rc;
    auto* joins = static_cast<CDBJoinAssetFTSSearchWordTable*>(Sibling(DBTable::JoinAssetFTSWordTable));
    if (!joins)
        return kDBTableNotOpen;
    const std::u16string& textValue = type == kFieldString ? static_cast<CDBFieldValueString&>(value).GetValue()
                                                           : static_cast<CDBFieldValueMemo&>(value).GetValue();
    // Stays empty for empty text, so clearing a caption replaces the field's words with none.
    std::vector<std::u16string> words;
    if (!textValue.empty())
        CDBAssetTable::CreateFTSWordList(textValue, words);
    // Only the words that changed are written: an edited caption keeps most of its words.
    return joins->ReplaceJoinRecsOfField(assetId, words, field.FLD_SET_ID);
}

// Deletes each row found under the asset's ID. An asset without a row gives kDBNotFound, which a
// caller has to expect, because rows exist only for assets with a value written here; an error
// from the walk takes precedence.
int CDBSubTableBase::DeleteAssetRows(std::int64_t assetId)
{
    bool any = false;
    const int rc = ForEachNumberRow("ID_ND_TAG", double(assetId), [&](bool&) {
        any = true;
        return DeleteRecord(assetId);
    });
    return rc == kDBSuccess && !any ? kDBNotFound : rc;
}

// ---------------------------------------------------------------- creation and opening

std::function<int(int)>& CDBAssetTable::FieldDefinitionHook()
{
    // One hook for the whole process, handed out by reference so that it can be assigned. Empty at
    // the start, in which case DefineFieldSetField skips it.
    static std::function<int(int)> hook;
    return hook;
}

CDBAssetTable::CDBAssetTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::Asset()) {}

CDBAssetTable::~CDBAssetTable()
{
    m_subTables.clear();
}

int CDBAssetTable::CreateTable(int flags)
{
    return CreateAssetTables(TableName().c_str(), flags);
}

// Creates the catalogue's field definitions, then the sub-table files, then the Asset table. The
// order of the calls below is the order of the field IDs: 1-40, 41-366, 367-373, 374-385, 386-388,
// 389, 390-401, 402 and 403-405.
int CDBAssetTable::CreateAssetTables(const char* fileName, int flags)
{
    CDBTableManager* manager = GetCore().GetTableManager();
    if (!manager)
        return kDBNoEngine;
    OpenedForCreation opened(*manager, GetCore(),
                             {DBTable::FieldSetTable, DBTable::FieldSetField, DBTable::LookupList,
                              DBTable::LookupListItem});
    if (opened.Result() != kDBSuccess)
        return opened.Result();
    FieldSetBuilder builder(*manager);
    // Every step's failure ends the creation: a skipped group would shift every later field ID.
    int rc = builder.RegisterSubTables();
    if (rc == kDBSuccess)
        rc = builder.DefineAssetFields();
    if (rc == kDBSuccess)
        rc = builder.DefineSubTableFields();
    if (rc == kDBSuccess)
        rc = builder.DefineAssetFlagFields();
    if (rc == kDBSuccess)
        rc = builder.DefineMoreAssetIPTCFields();
    if (rc == kDBSuccess)
        rc = builder.DefineMoreUnstoredFields();
    if (rc == kDBSuccess)
        rc = builder.DefineLabelField();
    if (rc == kDBSuccess)
        rc = builder.DefineMoreExifImageFields();
    if (rc == kDBSuccess)
        rc = builder.DefineMoreExifGPSFields();
    if (rc == kDBSuccess)
        rc = builder.DefineMoreAssetExifFields();
    // Called whether or not the steps succeeded, so the buffering ends in both cases; its own
    // failure counts only if nothing failed before. It comes ahead of the sub-table files, so the
    // rows describing the columns are written first.
    if (const int flushed = opened.Flush(); rc == kDBSuccess)
        rc = flushed;
    // Needs every field group behind it, because a column defined later would be missing from the
    // files.
    if (rc == kDBSuccess)
        rc = builder.CreateSubTables(GetCore());
    if (rc != kDBSuccess)
        return rc;
    // The Asset table comes last, so a failure in any step above returns before its file is made.
    return DefineAndCreate(fileName, flags);
}

// The result covers the Asset table alone. A sub-table that did not open does not stop the
// catalogue from opening; writing to one of its fields later gives kDBTableNotOpen.
int CDBAssetTable::OpenTable()
{
    const int rc = CDBDeclaredTable::OpenTable();
    if (rc == kDBSuccess)
        OpenSubTables();
    return rc;
}

// The sub-table objects stay in the map after closing, so the next OpenSubTables reopens them
// without reading the table list again, and pointers from GetSubTable remain valid.
int CDBAssetTable::CloseTable()
{
    for (auto& [id, table] : m_subTables)
        table->CloseTable();
    return CDBDeclaredTable::CloseTable();
}

int CDBAssetTable::OpenSubTables()
{
    if (!m_subTables.empty()) {
        for (auto& [id, table] : m_subTables)
            table->OpenTable();
        return kDBSuccess;
    }
    auto* tables = static_cast<CDBFieldSetTableTable*>(Sibling(DBTable::FieldSetTable));
    if (!tables)
        return kDBTableNotOpen;
    const bool wasOpen = tables->IsOpen();
    int rc = wasOpen ? kDBSuccess : tables->OpenTable();
    std::vector<std::pair<std::int64_t, std::u16string>> rows;
    if (rc == kDBSuccess)
        rc = tables->GetFieldSetTables(rows);
    for (const auto& [id, name] : rows) {
        TableSchema sub;
        sub.name = text::Utf16ToUtf8(name);
        sub.idField = "ASSET_ID";
        // A name known to the schema takes its full declaration. Other names keep the minimal one
        // set above, with just a name and ASSET_ID as the ID column, so a sub-table beyond the
        // five can be opened too.
        for (const TableSchema& known : schema::AssetSubTables()) {
            if (known.name == sub.name)
                sub = known;
        }
        auto table = std::make_unique<CDBSubTableBase>(GetCore(), sub);
        table->OpenTable();
        // The key is the ID of the field-set table row, the same number that fields carry in
        // FS_TABL_ID. The object is entered even if it did not open, so users have to ask IsOpen.
        m_subTables[id] = std::move(table);
    }
    return rc;
}

// Null for an ID without a sub-table. The object stays owned by the map.
CDBSubTableBase* CDBAssetTable::GetSubTable(std::int64_t fieldSetTableId) const
{
    auto found = m_subTables.find(fieldSetTableId);
    return found == m_subTables.end() ? nullptr : found->second.get();
}

// Gives null for a closed table as well as for a missing one, so callers need a single test before
// they look up fields.
CDBFieldSetFieldTable* CDBAssetTable::FieldSetFields() const
{
    auto* fields = static_cast<CDBFieldSetFieldTable*>(Sibling(DBTable::FieldSetField));
    return fields && fields->IsOpen() ? fields : nullptr;
}

// ---------------------------------------------------------------- values

int CDBAssetTable::WriteFieldValues(CDBFieldValueRecMap& values, std::vector<std::int64_t>& deferred,
                                    std::int64_t assetId)
{
    // The Asset table has to stand on the asset's row already: its own columns are written
    // straight into the current record, and storing that record is left to the caller. Sub-tables
    // find and store their rows themselves.
    CDBFieldSetFieldTable* fields = FieldSetFields();
    if (!fields)
        return kDBTableNotOpen;
    // Remembers the first sub-table failure, while the loop goes on with the remaining values.
    int first = kDBSuccess;
    for (int i = 0; i < values.GetCount(); ++i) {
        CDBFieldValueBase& value = *values.GetAt(i);
        CDBFieldSetFieldRec field;
        // The table's count is read for the record's first value; its others use the rows kept then.
        const int rc = fields->GetFieldByID(value.GetFieldID(), field, i == 0);
        if (rc != kDBSuccess)
            return rc;
        if (!value.IsModified() || field.FS_TABL_ID == -1)
            continue;
        if (field.FS_TABL_ID != 0) {
            CDBSubTableBase* sub = GetSubTable(field.FS_TABL_ID);
            // A sub-table write does not stop the others, but its failure is not lost.
            const int written = sub && sub->IsOpen() ? sub->WriteValue(assetId, value, deferred, field) : kDBTableNotOpen;
            if (written != kDBSuccess && first == kDBSuccess)
                first = written;
            continue;
        }
        if (value.GetDataType() == kFieldMultiLookup || value.GetDataType() == kFieldMultiStringList) {
            deferred.push_back(field.FLD_SET_ID);
            continue;
        }
        // Unlike a sub-table failure, one in the Asset row ends the call at once, and it is
        // returned in place of an earlier remembered one.
        const int written = assetfields::WriteColumnValue(*this, value, field);
        if (written != kDBSuccess)
            return written;
    }
    return first;
}

// Fills the values of the given fields, adding those the map lacks. As in writing, the Asset table
// has to be on the asset's row beforehand, whereas sub-tables search by assetId. Fields without
// storage get no value.
int CDBAssetTable::ReadFieldValues(CDBFieldValueRecMap& values, const std::vector<std::int64_t>& fieldIds,
                                   std::int64_t assetId)
{
    CDBFieldSetFieldTable* fields = FieldSetFields();
    if (!fields)
        return kDBTableNotOpen;
    for (std::int64_t id : fieldIds) {
        CDBFieldSetFieldRec field;
        const int rc = fields->GetFieldByID(id, field);
        if (rc != kDBSuccess)
            return rc;
        if (field.FS_TABL_ID == -1)
            continue;
        // A value already in the map is refilled in place, so pointers to it stay good and an ID
        // given twice is simply read twice.
        CDBFieldValueBase* value = values.Find(id);
        if (!value)
            value = CreateFieldValue(field.DATA_TYPE, id, values, true);
        if (!value)
            continue;
        if (field.FS_TABL_ID != 0) {
            // The result is not passed on; how the read went shows in the value's loaded state,
            // such as kFieldValueNoRow.
            if (CDBSubTableBase* sub = GetSubTable(field.FS_TABL_ID))
                sub->ReadValue(assetId, *value, field);
            continue;
        }
        if (value->GetDataType() == kFieldMultiLookup || value->GetDataType() == kFieldMultiStringList) {
            auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem));
            std::vector<std::int64_t> ids;
            if (lists)
                lists->GetItemIDs(assetId, id, ids);
            SetListItemIDs(*value, std::move(ids));
            value->SetModified(false);
            value->SetLoaded(kFieldValueLoaded);
            continue;
        }
        assetfields::ReadColumnValue(*this, *value, field);
    }
    return kDBSuccess;
}

namespace {

/// The words of the items' values, item by item; with replace the field's joins become theirs,
/// otherwise the joins are added to those the field has.
int AddListWords(CDBTableBase& asset, std::int64_t assetId, const CDBFieldSetFieldRec& field,
                 const std::vector<std::int64_t>& items, bool replace = false)
{
    // The cast is needed to reach Sibling, so the table passed in has to be a CDBDeclaredTable, as
    // the Asset table is.
    auto* owner = static_cast<CDBDeclaredTable*>(&asset);
    auto* itemTable = static_cast<CDBLookupListItemTable*>(owner->Sibling(DBTable::LookupListItem));
    auto* joins = static_cast<CDBJoinAssetFTSSearchWordTable*>(owner->Sibling(DBTable::JoinAssetFTSWordTable));
    if (!itemTable || !joins)
        return kDBTableNotOpen;
    // Filled only when replacing. The words of all items have to go into one replacement, because
    // a replacement per item would drop the words of the items before it.
    std::vector<std::u16string> all;
    for (std::int64_t item : items) {
        CDBLookupListItemRec record;
        int rc = itemTable->GetItem(item, record);
        if (rc != kDBSuccess)
            return rc;
        std::vector<std::u16string> words;
        CDBAssetTable::CreateFTSWordList(record.VALUE, words);
        if (replace) {
            all.insert(all.end(), words.begin(), words.end());
        } else if ((rc = joins->AddJoinRecsByAssetID(assetId, words, field.FLD_SET_ID)) != kDBSuccess) {
            return rc;
        }
    }
    // With no items the collected list is empty, and replacing with it clears the field's words.
    return replace ? joins->ReplaceJoinRecsOfField(assetId, all, field.FLD_SET_ID) : kDBSuccess;
}

// The pointer leads into the value itself and holds as long as the value does. Null covers both a
// missing value and one that is not a list, so callers need one test for the two.
const std::vector<std::int64_t>* ListItems(CDBFieldValueBase* value)
{
    if (!value)
        return nullptr;
    if (value->GetDataType() == kFieldMultiLookup)
        return &static_cast<CDBFieldValueMultiLookupList*>(value)->GetValue();
    if (value->GetDataType() == kFieldMultiStringList)
        return &static_cast<CDBFieldValueMultiStringList*>(value)->GetValue();
    return nullptr;
}

} // namespace

// Writes deferred list fields by adding rows, without looking for rows the asset already has; for
// an asset that has some, UpdateListFieldValues replaces them. It does not ask whether a value was
// modified, as that method does.
int CDBAssetTable::AddListFieldValues(std::int64_t assetId, const std::vector<std::int64_t>& deferred,
                                      CDBFieldValueRecMap& values)
{
    CDBFieldSetFieldTable* fields = FieldSetFields();
    auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem));
    if (!fields || !lists)
        return kDBTableNotOpen;
    int rc = kDBSuccess;
    for (std::int64_t id : deferred) {
        CDBFieldValueBase* value = values.Find(id);
        const std::vector<std::int64_t>* items = ListItems(value);
        CDBFieldSetFieldRec field;
        if ((rc = fields->GetFieldByID(id, field)) != kDBSuccess)
            break;
        if (!items)
            continue;
        for (std::int64_t item : *items) {
            // Item ID 0 stands for no item and gets no row. The break leaves only the inner loop;
            // rc then carries the failure past the word step and out of the outer loop.
            if (item != 0 && (rc = lists->AddRecord(assetId, id, item)) != kDBSuccess)
                break;
        }
        // Words are made for string lists alone; a plain lookup list is never entered in the word
        // joins, whatever its full-text flag says.
        if (rc == kDBSuccess && value->GetDataType() == kFieldMultiStringList && field.IS_FULLTXT == 1 &&
            !items->empty())
            rc = AddListWords(*this, assetId, field, *items);
        if (rc != kDBSuccess)
            break;
        value->SetModified(false);
        value->SetLoaded(kFieldValueLoaded);
    }
    // Takes back the asset's lookup-value rows for all fields, including those of fields that went
    // through before the failing one.
    if (rc != kDBSuccess)
        lists->RemoveAssetValues(assetId);
    return rc;
}

// Brings the lookup-value rows of an existing asset in line with its modified list values. It
// returns at the first failure, and fields done before that keep their new rows and are no longer
// flagged as modified.
int CDBAssetTable::UpdateListFieldValues(std::int64_t assetId, const std::vector<std::int64_t>& deferred,
                                         CDBFieldValueRecMap& values)
{
    CDBFieldSetFieldTable* fields = FieldSetFields();
    auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem));
    auto* joins = static_cast<CDBJoinAssetFTSSearchWordTable*>(Sibling(DBTable::JoinAssetFTSWordTable));
    if (!fields || !lists || !joins)
        return kDBTableNotOpen;
    for (std::int64_t id : deferred) {
        CDBFieldValueBase* value = values.Find(id);
        const std::vector<std::int64_t>* items = ListItems(value);
        if (!items || !value->IsModified())
            continue;
        CDBFieldSetFieldRec field;
        int rc = fields->GetFieldByID(id, field);
        // The same items keep their words: a renamed item rewords every asset holding it.
        bool changed = true;
        // An emptied list deletes the field's rows and leaves changed at true, so the word step
        // below runs and clears the words as well. Otherwise ReplaceItemIDs reports whether the
        // set of items differs.
        if (rc == kDBSuccess)
            rc = items->empty() ? lists->DeleteFieldItems(assetId, id)
                                : lists->ReplaceItemIDs(assetId, id, *items, &changed);
        if (rc == kDBSuccess && changed && value->GetDataType() == kFieldMultiStringList && field.IS_FULLTXT == 1)
            rc = AddListWords(*this, assetId, field, *items, true);
        if (rc != kDBSuccess)
            return rc;
        value->SetModified(false);
        value->SetLoaded(kFieldValueLoaded);
    }
    return kDBSuccess;
}

// Renews the search words of the assets that use a list item, for use after the item's text has
// changed. It reads the text from the item table, so the new text must be stored there first.
int CDBAssetTable::RewordListItem(std::int64_t itemId)
{
    CDBFieldSetFieldTable* fields = FieldSetFields();
    auto* lists = static_cast<CDBLookupValueItemTable*>(Sibling(DBTable::LookupValueItem));
    if (!fields || !lists)
        return kDBTableNotOpen;
    std::vector<std::pair<std::int64_t, std::int64_t>> uses;
    int rc = lists->GetItemUses(itemId, uses);
    for (std::size_t i = 0; i < uses.size() && rc == kDBSuccess; ++i) {
        const auto [assetId, fieldId] = uses[i];
        CDBFieldSetFieldRec field;
        if ((rc = fields->GetFieldByID(fieldId, field)) != kDBSuccess)
            break;
        // Other uses of the item have no words, matching the test made when list values are
        // written.
        if (field.DATA_TYPE != kFieldMultiStringList || field.IS_FULLTXT != 1)
            continue;
        std::vector<std::int64_t> items;
        // Reads all items of the field, not just the changed one, because the replacement covers
        // the field as a whole: for an asset holding items 5 and 9, a change to 9 has to write the
        // words of both.
        if ((rc = lists->GetItemIDs(assetId, fieldId, items)) == kDBSuccess)
            rc = AddListWords(*this, assetId, field, items, true);
    }
    return rc;
}

// ---------------------------------------------------------------- structure changes

int CDBAssetTable::ModifyColumns(const std::function<void(std::vector<Field4Info>&, std::vector<Tag4Info>&)>& change)
{
    // Shared by adding and removing columns: closes the table, reopens its data file exclusively,
    // lets the callback edit the column list, has the engine rebuild the file, and opens
    // everything again in the usual mode.
    if (!IsOpen())
        return kDBTableNotOpen;
    Code4* engine = GetEngine();
    // Closes the sub-tables too; the OpenTable at the end brings them back.
    CloseTable();
    // A structure change needs the table to itself: reopen it exclusively for the change.
    const int previousMode = engine->accessMode;
    const bool previousMessages = engine->errorMessages;
    engine->accessMode = orquil::xbase::OPEN4DENY_RW;
    engine->errorMessages = false;
    int opened = OpenData(TablePath(TableName(), ".dbf"));
    // Both engine settings apply to whatever is opened next, so they are put back right after the
    // one open, before its result is looked at.
    engine->accessMode = previousMode;
    engine->errorMessages = previousMessages;
    int rc = kDBSuccess;
    if (opened != 0) {
        // Clears the error left in the engine by the failed open, so that the reopening below
        // starts without it. Any failure to open is reported as kDBLocked.
        engine->ErrorSet(0);
        rc = kDBLocked;
    } else {
        Data4* data = GetDataHandle();
        std::vector<Field4Info> fields = data->FieldInfo();
        // Starts empty, unlike the column list, so the callback adds just the tags that are new.
        std::vector<Tag4Info> tags;
        change(fields, tags);
        const int modified = data->ModifyStructure(fields, tags);
        rc = modified == 0 ? kDBSuccess : modified == orquil::xbase::r4locked ? kDBLocked : MapEngineResult(modified);
        // The base version is enough, as the sub-tables have been closed since the start.
        CDBTableBase::CloseTable();
    }
    // Done after a failure as well, so the caller gets an open table back where possible. A failed
    // change outranks a failed reopening in the result.
    const int reopened = OpenTable();
    return rc != kDBSuccess ? rc : reopened;
}

int CDBAssetTable::AddFieldSetColumns(const std::vector<CDBFieldSetColumnDef>* definitions)
{
    if (!definitions)
        return kDBMissingArgument;
    return ModifyColumns([&](std::vector<Field4Info>& fields, std::vector<Tag4Info>& tags) {
        for (const CDBFieldSetColumnDef& d : *definitions) {
            switch (d.kind) {
            case kFieldInteger: fields.push_back({d.name, 'I', 4}); break;
            case kFieldID:
            case kFieldSingleLookup: fields.push_back({d.name, 'B', 8}); break;
            case kFieldDouble: fields.push_back({d.name, 'B', 8, d.decimals}); break;
            // Other kinds follow DeclareColumn, so a rational again brings its -N and -D columns
            // and a list kind adds none.
            default: DeclareColumn(fields, d.name, d.kind, d.width, d.decimals); break;
            }
            if (d.indexed)
                tags.push_back({d.name, d.name});
        }
    });
}

int CDBAssetTable::RemoveFieldSetColumns(const std::vector<CDBFieldSetColumnDef>* definitions)
{
    if (!definitions)
        return kDBMissingArgument;
    return ModifyColumns([&](std::vector<Field4Info>& fields, std::vector<Tag4Info>&) {
        for (const CDBFieldSetColumnDef& d : *definitions) {
            std::erase_if(fields, [&](const Field4Info& f) {
                // The two companion columns go only with a rational. For other kinds a column that
                // happens to end in -N or -D is left in place.
                return f.name == d.name || (d.kind == kFieldRational && (f.name == d.name + "-N" || f.name == d.name + "-D"));
            });
        }
    });
}

void CDBAssetTable::DescribeTags(std::vector<Tag4Info>& tags, std::string& idFieldName, int& tableFlags) const
{
    CDBDeclaredTable::DescribeTags(tags, idFieldName, tableFlags);
    // Client-defined indexed columns of the Asset table keep their tags through a rebuild.
    if (CDBFieldSetFieldTable* fields = FieldSetFields()) {
        std::vector<CDBFieldSetFieldRec> list;
        if (fields->GetFieldList(list) == kDBSuccess) {
            for (const CDBFieldSetFieldRec& field : list) {
                // FS_TABL_ID 0 selects columns of the Asset table itself; indexed sub-table
                // columns are not tags of this table.
                if (field.IS_INDEXED != 1 || field.FS_TABL_ID != 0 || field.COL_NAME.empty())
                    continue;
                // The built-in indexed columns have field-set rows too, so a name already
                // described is not added a second time.
                if (std::none_of(tags.begin(), tags.end(), [&](const Tag4Info& t) { return t.name == field.COL_NAME; }))
                    tags.push_back({field.COL_NAME, field.COL_NAME});
            }
        }
    }
}

// ---------------------------------------------------------------- whole-table operations with the sub-tables

int CDBAssetTable::StartOptimization(bool lockFile)
{
    // The sub-tables are taken before the Asset table. A failure returns with those taken so far
    // still held; EndOptimization releases them, since it looks at each table's own state.
    for (auto& [id, table] : m_subTables) {
        const int rc = table->StartOptimization(lockFile);
        if (rc != kDBSuccess)
            return rc;
    }
    return CDBDeclaredTable::StartOptimization(lockFile);
}

// For work that touches the Asset table alone. EndOptimization ends this form too, because it
// passes over sub-tables that are not held.
int CDBAssetTable::StartOptimizationWithoutSubTables(bool lockFile)
{
    return CDBDeclaredTable::StartOptimization(lockFile);
}

int CDBAssetTable::EndOptimization()
{
    // Every table held is let go; the first failure is the result.
    int result = kDBSuccess;
    for (auto& [id, table] : m_subTables) {
        // A sub-table may not be held, either after StartOptimizationWithoutSubTables or after a
        // start that failed partway.
        if (!table->IsHeld())
            continue;
        if (const int rc = table->EndOptimization(); rc != kDBSuccess && result == kDBSuccess)
            result = rc;
    }
    const int rc = CDBDeclaredTable::EndOptimization();
    return result == kDBSuccess ? rc : result;
}

void CDBAssetTable::AddToPackSet(std::vector<CDBTableBase*>& set)
{
    // The sub-tables are packed with the asset table as one set.
    set.push_back(this);
    // The set receives plain pointers; the map goes on owning the tables, so the set must not be
    // used after they are gone.
    for (auto& [id, table] : m_subTables)
        set.push_back(table.get());
}

// The Asset table goes first and the sub-tables follow in the order of their IDs; the first
// failure stops the run and leaves the remaining ones uncompressed.
int CDBAssetTable::CompressMemo(int step, CDBProgress* progress)
{
    int rc = CDBDeclaredTable::CompressMemo(step, progress);
    for (auto it = m_subTables.begin(); it != m_subTables.end() && rc == kDBSuccess; ++it)
        rc = it->second->CompressMemo(step, progress);
    return rc;
}

// Same course as CompressMemo: after a failure the sub-tables not yet reached keep their present
// indexes. Each table gets the same step number and progress object.
int CDBAssetTable::ReindexTable(int step, CDBProgress* progress)
{
    int rc = CDBDeclaredTable::ReindexTable(step, progress);
    for (auto it = m_subTables.begin(); it != m_subTables.end() && rc == kDBSuccess; ++it)
        rc = it->second->ReindexTable(step, progress);
    return rc;
}
