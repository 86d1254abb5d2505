/*
 * Describes the layout of the catalogue's tables as constant data: column names with type and
 * width, index expressions with their filters, and the flags for creating the files. Small helpers
 * build single fields and tags, and a macro wraps each description in a function that builds it on
 * the first call and then hands out the same object. The braces fill TableSchema by position, so
 * the order there is name, identifier field, fields, tags, flags and the recreate mark. No table
 * file is opened here; code that creates or copies tables reads these descriptions, as the restore
 * of backed-up assets does with Asset().
 */
#include "catalog/storage/CatalogSchema.h"

#include "catalog/storage/CDBTableBase.h"

namespace {

using F = orquil::xbase::Field4Info;
using T = orquil::xbase::Tag4Info;

// The one field helper that takes a width, because text columns differ from table to table:
// C("NAME", 40) gives {"NAME", 'C', 40}. The others tie the type code to its fixed width, so the
// pair cannot drift apart between tables. Field and tag names in this file keep to ten characters,
// the classic xBase limit for field names; a new one should do so too.
F C(const char* name, int width)
{
    return {name, 'C', width};
}
// Columns that refer to rows of another table, such as PRNT_ID, FOLDER_ID and ASSET_ID, are
// declared with this type. Calling code reads and writes them through GetInt64 and SetInt64.
F B(const char* name)
{
    return {name, 'B', 8};
}
// There is no helper for yes/no columns: flags such as IS_EXCLUDE or ISREADONLY take a whole
// four-byte integer and are set to 0 or 1.
F I(const char* name)
{
    return {name, 'I', 4};
}
// The '7' is a type code like the letters in the other helpers, not a width; the width is the 8
// after it.
F DT(const char* name)
{
    return {name, '7', 8};
}
// Has the same width as DT but a different type code, so the two are not interchangeable.
// DATEINFDTE in DateInfo is the column that uses it.
F D(const char* name)
{
    return {name, 'D', 8};
}
// The 4 is the size of the reference kept in the row. The text itself lies outside the row, as
// xBase memos do, so this width sets no limit on its length.
F M(const char* name)
{
    return {name, 'M', 4};
}
// Takes the same room in the row as M under another type code. Both columns declared with it,
// THUMBNAIL and SYNC_RULES, have an integer column for the size in the same table.
F X(const char* name)
{
    return {name, 'X', 4};
}

// Deleting an xBase record only marks it, and the row stays in the file. A tag with this filter
// has no entry for a marked row, so walking or seeking through it meets live rows only. Code that
// uses a tag without the filter has to test for deletion itself.
constexpr const char* kLive = ".NOT. DELETED()";

// When a filter and unique are given together, as for D_NAME_TAG, uniqueness covers just the rows
// that pass the filter: a deleted row does not block its name from being used again.
T Tag(const char* name, const std::string& expression, const char* filter = "", bool unique = false)
{
    return {name, expression, filter, unique};
}
// Builds the key expression for a tag over two numbers. Padding with zeros makes text order agree
// with number order for non-negative values: 9 becomes 0000000009 and sorts before 0000000010,
// where plain "9" would sort after "10". The first column leads, so entries with the same first
// number lie together.
std::string Pair(const char* a, const char* b, int digits)
{
    const std::string n = std::to_string(digits);
    // Pair("ACT_ID", "ASSET_ID", 17) gives STRZERO(ACT_ID,17)+STRZERO(ASSET_ID,17), while width 10
    // gives STRZERO(CAT_ID, 10) + STRZERO(ASSET_ID, 10). The branches differ in blanks, which
    // changes the text of the expression but not the key. A key built elsewhere for a seek must
    // use the same width as the tag.
    return digits == 10 ? "STRZERO(" + std::string(a) + ", 10) + STRZERO(" + b + ", 10)"
                        : "STRZERO(" + std::string(a) + "," + n + ")+STRZERO(" + b + "," + n + ")";
}

} // namespace

namespace schema {

// The initializer is taken as variadic arguments because the preprocessor does not treat braces as
// grouping and would split it at its commas; __VA_ARGS__ puts the pieces together again. The local
// static is built once, even with several threads calling, and does not depend on the order in
// which other files' globals are set up. Callers may keep the reference.
#define ORQUIL_SCHEMA(fn, ...)                                                                                         \
    const TableSchema& fn()                                                                                            \
    {                                                                                                                  \
        static const TableSchema s = __VA_ARGS__;                                                                      \
        return s;                                                                                                      \
    }

// NAME_TAG indexes the first 240 characters of the upper-case name, although the column holds 780.
// Lookups through it therefore ignore case, and two long names that differ only after character
// 240 share one key, so a hit still has to be compared with the full name. FR_IT_TAG has no kLive
// filter and also lists deleted folders, unlike the other three tags.
ORQUIL_SCHEMA(Folder,
              {"Folder",
               "FOLDER_ID",
               {C("NAME", 780), B("FOLD_RT_ID"), B("PRNT_ID"), I("FOLDR_TYPE"), I("IS_EXCLUDE"), DT("LASTSCANDT"),
                DT("LAST_PLUS"), I("ATTRS"), I("SORT"), I("ISSORTREV"), I("GROUPSET"), I("ISGROUPREV"), I("GROUPRES")},
               {Tag("NAME_TAG", "LEFT(UPPER(NAME), 240)", kLive), Tag("FR_IT_TAG", "FOLD_RT_ID"),
                Tag("PRID_TAG", "PRNT_ID", kLive), Tag("FR_PR_TAG", Pair("FOLD_RT_ID", "PRNT_ID", 10), kLive)}})
ORQUIL_SCHEMA(FolderRoot, {"FolderRoot",
                           "FOLD_RT_ID",
                           {C("NAME", 1040), C("DISC_ID", 255), C("ROOT_TYPE", 255), C("SYS_PATH", 1040),
                            C("DB_RT_PATH", 600), C("VOL_NAME", 64), C("FS_TYPE", 32)},
                           {}})
ORQUIL_SCHEMA(Category, {"Category",
                         "CAT_ID",
                         {C("NAME", 255), B("CAT_ROOTID"), B("PRNT_ID"), I("ATTRIBS"), I("IS_EXCLUDE")},
                         {Tag("CR_ID_TAG", "CAT_ROOTID"), Tag("PRID_TAG", "PRNT_ID", kLive),
                          Tag("CR_PR_TAG", Pair("CAT_ROOTID", "PRNT_ID", 10), kLive)}})
ORQUIL_SCHEMA(CategoryRoot, {"CategoryRoot", "CAT_ROOTID", {C("NAME", 255), I("ICON_ID")}, {}})
ORQUIL_SCHEMA(Keyword, {"Keyword",
                        "KW_ID",
                        {C("NAME", 255), B("PRNT_ID"), I("ATTRIBS"), I("IS_EXCLUDE")},
                        {Tag("PRID_TAG", "PRNT_ID", kLive)}})
ORQUIL_SCHEMA(FileType, {"FileType", "FILE_TP_ID", {C("NAME", 40), C("EXT_LIST", 200)}, {}})
ORQUIL_SCHEMA(AssetType, {"AssetType", "ASST_TP_ID", {C("NAME", 20), C("DESCR", 80)}, {Tag("NAME_TAG", "NAME")}})
ORQUIL_SCHEMA(JoinAssetTypeFileType, {"JoinAssetTypeFileType",
                                      "ID",
                                      {B("FILE_TP_ID"), B("ASST_TP_ID")},
                                      {Tag("ATYPID_TAG", "ASST_TP_ID"), Tag("FTYPID_TAG", "FILE_TP_ID")}})
ORQUIL_SCHEMA(ThumbDefn, {"ThumbDefn", "THM_DEF_ID", {I("WIDTH"), I("HEIGHT"), I("QUALITY"), I("DIB_TYPE")}, {}})
ORQUIL_SCHEMA(Thumb, {"Thumb",
                      "THUMB_ID",
                      {B("ASSET_ID"), X("THUMBNAIL"), I("CRC"), I("SIZE"), I("WIDTH"), I("HEIGHT"), I("QUALITY"),
                       I("CLR_TRFM"), I("IS_EMBED")},
                      {Tag("ASS_ID_TAG", "ASSET_ID"), Tag("AID_ND_TAG", "ASSET_ID", kLive)},
                      0,
                      true})
ORQUIL_SCHEMA(JoinCategoryAsset, {"JoinCategoryAsset",
                                  "ID",
                                  {B("CAT_ID"), B("ASSET_ID"), I("SORT_ORDER")},
                                  {Tag("CAT_ID_TAG", "CAT_ID", kLive), Tag("ASS_ID_TAG", "ASSET_ID", kLive),
                                   Tag("CAJ_TAG", Pair("CAT_ID", "ASSET_ID", 10), kLive),
                                   Tag("CAJDELTAG", Pair("CAT_ID", "ASSET_ID", 10), "DELETED()")}})
ORQUIL_SCHEMA(JoinKeywordAsset, {"JoinKeywordAsset",
                                 "ID",
                                 {B("KW_ID"), B("ASSET_ID"), I("SORT_ORDER")},
                                 {Tag("KEY_ID_TAG", "KW_ID", kLive), Tag("ASS_ID_TAG", "ASSET_ID", kLive),
                                  Tag("KAJ_TAG", Pair("KW_ID", "ASSET_ID", 10), kLive),
                                  Tag("KAJDELTAG", Pair("KW_ID", "ASSET_ID", 10), "DELETED()")}})
ORQUIL_SCHEMA(LookupValueItem,
              {"LookupValueItem",
               "LV_ITEM_ID",
               {B("FLD_SET_ID"), B("ASSET_ID"), B("LLITEM_ID"), C("FSF_LLI_CB", 38)},
               {Tag("FSF_ID_TAG", "FLD_SET_ID"), Tag("ASS_ID_TAG", "ASSET_ID"), Tag("LLI_ID_TAG", "LLITEM_ID"),
                Tag("AFSFID_TAG", Pair("ASSET_ID", "FLD_SET_ID", 10), kLive), Tag("AID_ND_TAG", "ASSET_ID", kLive),
                Tag("LLIT_ND_TG", "LLITEM_ID", kLive), Tag("FSF_LLI_TG", "FSF_LLI_CB")}})
ORQUIL_SCHEMA(FieldSetField,
              {"FieldSetField",
               "FLD_SET_ID",
               {C("COL_NAME", 10), C("DISP_NAME", 100), I("DATA_TYPE"), B("LUL_ID"), B("REL_ID"), B("FS_TABL_ID"),
                I("CLIENT_ID"), I("SIZE"), I("DECIMALS"), I("ATTRS"), I("IS_INDEXED"), I("IS_FULLTXT")},
               {Tag("D_NAME_TAG", "DISP_NAME", kLive, true), Tag("LL_ID_TAG", "LUL_ID"), Tag("REL_ID_TAG", "REL_ID"),
                Tag("FSC_ID_TAG", "CLIENT_ID", kLive)}})
ORQUIL_SCHEMA(FieldSetTable, {"FieldSetTable", "FS_TABL_ID", {C("NAME", 240)}, {Tag("NAME_TAG", "NAME", kLive, true)}})
ORQUIL_SCHEMA(LookupList, {"LookupList",
                           "LUL_ID",
                           {C("NAME", 255), C("KEY_NAME", 255), C("VALUE_NAME", 255), I("IS_KEY_HD"), I("IS_KEY_AT")},
                           {}})
ORQUIL_SCHEMA(LookupListItem, {"LookupListItem",
                               "LLITEM_ID",
                               {B("LUL_ID"), C("KEY", 255), C("VALUE", 255)},
                               {Tag("LL_ID_TAG", "LUL_ID")}})
ORQUIL_SCHEMA(Config, {"Config",
                       "CONF_ID",
                       {I("MAJOR_VER"), I("MINOR_VER"), I("PATCH_VER"), I("ATTRS"), DT("BKUP_N_DT"), I("BKUP_N_DYS"),
                        I("BKUP_I_CNT")},
                       {}})
ORQUIL_SCHEMA(SyncDevice, {"SyncDevice",
                           "SYNCDEV_ID",
                           {C("NAME", 80), C("DEV_IDENT", 40), I("IS_PUSH"), I("IS_PULL"), C("LSYNC_INFO", 40),
                            X("SYNC_RULES"), I("SYNC_RSIZE")},
                           {Tag("SYD_IF_TAG", "DEV_IDENT")}})
ORQUIL_SCHEMA(JoinSyncDeviceAsset,
              {"JoinSyncDeviceAsset",
               "ID",
               {B("SYNCDEV_ID"), B("ASSET_ID"), B("FOLDER_ID"), I("IS_DELETED"), M("DEVFILEPTH"), DT("DEVFILEDTE")},
               {Tag("SYD_ID_TAG", "SYNCDEV_ID"), Tag("ASS_ID_TAG", "ASSET_ID"),
                Tag("SAJ_TAG", Pair("SYNCDEV_ID", "ASSET_ID", 17), kLive)}})
ORQUIL_SCHEMA(BackupRoot, {"BackupRoot", "BKR_ID", {M("BKR_NAME"), M("BKR_LOC"), I("BKR_TYPE"), M("BKR_FLDR")}, {}})
ORQUIL_SCHEMA(BackupUnit,
              {"BackupUnit",
               "BKU_ID",
               {B("BKR_ID"), M("BKU_LOC"), DT("BKU_DATE"), I("BKU_TYPE"), M("BKU_LBL"), I("BKU_SRL"), B("BKU_SPAN")},
               {Tag("ROOT_TAG", "BKR_ID", kLive), Tag("DATE_TAG", "BKU_DATE", kLive)}})
ORQUIL_SCHEMA(JoinBackupAsset, {"JoinBackupAsset",
                                "ID",
                                {B("BKU_ID"), B("ASSET_ID"), M("BKJ_LOC")},
                                {Tag("BK_ID_TAG", "BKU_ID", kLive), Tag("ASS_ID_TAG", "ASSET_ID", kLive)}})
ORQUIL_SCHEMA(FTSWordTable,
              {"FTSWordTable", "FTSWORD_ID", {C("FTSWORD", 40)}, {Tag("FTSWORDTAG", "LEFT(FTSWORD, 40)", kLive)}})
ORQUIL_SCHEMA(JoinAssetFTSWordTable,
              {"JoinAssetFTSWordTable",
               "JAFTS_ID",
               {B("FTSWORD_ID"), B("ASSET_ID"), B("FLD_SET_ID")},
               {Tag("FTS_ID_TAG", "FTSWORD_ID", kLive), Tag("ASS_ID_TAG", "ASSET_ID", kLive),
                Tag("JASWFSFTAG", "STRZERO(ASSET_ID,17)+STRZERO(FTSWORD_ID,17)+STRZERO(FLD_SET_ID,17)", kLive)}})
ORQUIL_SCHEMA(DateInfo, {"DateInfo",
                         "DATEINFOID",
                         {D("DATEINFDTE"), C("DESC", 255), B("ASSET_ID")},
                         {Tag("DATE_TAG", "DATEINFDTE", kLive, true), Tag("ASS_ID_TAG", "ASSET_ID")},
                         0,
                         true})
ORQUIL_SCHEMA(Activity,
              {"Activity", "ACT_ID", {I("ACT_TYPE"), C("DESCR", 40), C("ACT_PLUGIN", 255), M("ACT_INFO")}, {}, 0, true})
ORQUIL_SCHEMA(JoinActivityAsset,
              {"JoinActivityAsset",
               "ID",
               {B("ACT_ID"), B("ASSET_ID"), DT("ACT_DATE"), M("ACT_INFO")},
               {Tag("ACT_ID_TAG", "ACT_ID"), Tag("ASS_ID_TAG", "ASSET_ID"), Tag("ACT_DT_TAG", "ACT_DATE", kLive),
                Tag("AAJ_TAG", Pair("ACT_ID", "ASSET_ID", 17), kLive)},
               0,
               true})
ORQUIL_SCHEMA(BackupAsset, {"BackupAsset",
                            "",
                            {B("ASSET_ID"), C("TARGET_LOC", 1040), C("SOURCE_LOC", 1040), B("FOLDER_ID"),
                             B("FOLD_RT_ID"), B("NWASSET_ID")},
                            {Tag("ASS_ID_TAG", "ASSET_ID")},
                            kCreateNoStandardFields})
ORQUIL_SCHEMA(TempID, {"TempID", "ID", {B("TEMPID")}, {Tag("TEMPID_TAG", "TEMPID", "", true)}})

// The asset's columns in their declared order; the field-set rows describing them come with the
// asset's extended fields.
ORQUIL_SCHEMA(Asset,
              {"Asset",
               "ASSET_ID",
               {C("NAME", 781),   B("FOLDER_ID"),   B("FILE_TP_ID"), B("SIZE"),        I("WIDTH"),      I("HEIGHT"),
                I("BPP"),         B("IMAGE_TYPE"),  I("NUM_PAGES"),  I("ISREADONLY"),  I("ISHIDDEN"),   I("HASASAUDIO"),
                I("HASEMCPROF"),  I("HASEXIFSCN"),  I("SORT_ORDER"), M("CAPTION"),     I("RATING"),     M("NOTES"),
                M("AUTHOR"),      DT("FTMODIFIED"), DT("FTCREATED"), DT("FTACCESSED"), DT("ZELDATE"),   DT("EXIFDATE"),
                DT("LMTSCNCMPL"), DT("RECCREDATE"), I("CRC"),        I("ATTRS"),       M("RPP"),        DT("RAWDATE"),
                I("RPPUSED"),     I("ISTHMBROT"),   I("TAGGED"),     I("RSVDBOOL1"),   I("RSVDBOOL2"),  I("RSVDBOOL3"),
                M("RSVDMEMO1"),   I("RSVDINT1"),    I("RSVDINT2"),   I("RSVDINT3"),    I("ZELDBUPOFF"), I("HASZELDBSC"),
                I("IMGEDITED"),   I("DEVELOPED"),   I("ZELONLINE"),  DT("ZELDBLMT"),   B("MDDIRTY"),    M("LABEL")},
               {Tag("NAME_TAG", "LEFT(UPPER(NAME), 240)"), Tag("F_ID_TAG", "FOLDER_ID"),
                Tag("FTYPID_TAG", "FILE_TP_ID"), Tag("IMAGE_TYPE", "IMAGE_TYPE"), Tag("SORT_ORDER", "SORT_ORDER"),
                Tag("RATING", "RATING"), Tag("FTMODIFIED", "FTMODIFIED"), Tag("FTCREATED", "FTCREATED"),
                Tag("FTACCESSED", "FTACCESSED"), Tag("ZELDATE", "ZELDATE"), Tag("EXIFDATE", "EXIFDATE"),
                Tag("RECCREDATE", "RECCREDATE"), Tag("TAGGEDTAG", "TAGGED", "TAGGED>0 .AND. .NOT. DELETED()"),
                Tag("DBUPOFFTAG", "ZELDBUPOFF", kLive), Tag("HASDBSCTAG", "HASZELDBSC", kLive),
                Tag("ONLINE_TAG", "ZELONLINE", "ZELONLINE = 0")},
               kCreateMemoBlock64 | kCreateMemoCompression})

const std::vector<TableSchema>& AssetSubTables()
{
    // Identified by the asset's own identifier: not numbered, standard tags not unique. Their
    // metadata columns are declared with the asset's extended fields.
    static const std::vector<TableSchema> tables = [] {
        std::vector<TableSchema> out;
        // The five tables share one shape and differ in name only, so a further one needs just its
        // name here. Since the rows take the asset's identifier instead of a number of their own,
        // code that copies an asset under a new ID must write that ID into these rows itself, as
        // the restore does.
        for (const char* name : {"AssetExif", "ExifImage", "ExifGPS", "AssetMedia", "AssetIPTC"})
            out.push_back(
                {name,
                 "ASSET_ID",
                 {},
                 {},
                 kCreateIdNotAutomatic | kCreateStandardTagsNotUnique | kCreateMemoBlock64 | kCreateMemoCompression});
        return out;
    }();
    // The vector is filled inside a lambda so that it can be const and still be built with a loop,
    // once, on the first call.
    return tables;
}

#undef ORQUIL_SCHEMA

} // namespace schema
