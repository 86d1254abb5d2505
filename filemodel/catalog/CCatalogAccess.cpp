/*
 * Gives the file model access to one catalogue by turning its calls into requests to the
 * process-wide request manager; m_database names the catalogue and carries the session token.
 * Going out, an entry's record passes through ToCatalogRecord into an update request, and
 * MarkStored then clears what was written. Coming back, GetAssetInfo feeds TakeCatalogColumns,
 * which spares columns the caller has changed but not stored. Deletes, moves and merges of
 * keywords and categories flag the affected assets before the request, while the joins still lead
 * to them. Lookup items are cached per thread during a write batch and expire through one counter
 * shared by all threads. Disc catalogues are imported by finding their version, converting older
 * ones in a temporary folder and importing the result.
 */
#include "filemodel/catalog/CCatalogAccess.h"

#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CDBFieldValue.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/storage/DBResults.h"
#include "catalog/tables/CDBTables.h"
#include "core/ReplaceFileSafely.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CatalogVersionFiles.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <system_error>

namespace {

// Written to ZELDBUPOFF by FlagEmbedPending; GetEmbedPendingAssets lists the assets that carry the
// flag.
constexpr std::uint64_t CaEmbedPendingValue = 1;
// Passed as the option of an update request when UpdateAssets is called with afterScan; other
// updates pass 0.
constexpr std::uint32_t CaUpdateOptionScan = 1;

// A result array the request layer allocated; freed with the array form of delete.
template <class Record> struct CaResultArray {
    // A request fills both members through their addresses. If it fails without touching them, the
    // destructor deletes a null pointer, which does nothing, and ForEach visits nothing. Keep an
    // instance a local of the calling method: a copy would hold the same pointer, and both
    // destructors would delete it.
    Record* records = nullptr;
    int count = 0;
    ~CaResultArray() { delete[] records; }
    // The visitor gets references into the array itself, so a pointer kept from a visit is good
    // only while this object lives. GetFieldSetFieldIDsOrderByClientID depends on that when it
    // sorts pointers to the rows.
    template <class Visit> void ForEach(Visit visit) const
    {
        for (int i = 0; i < count; ++i)
            visit(records[i]);
    }
};

bool CaEqualsIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    return orquil::text::EqualsNoCase(a, b);
}

std::vector<std::int64_t> CaIds(const CDBIDVector& ids) { return ids.Ids(); }

// Flattens the map into one row for each identifier, in the map's own iteration order. Both status
// list methods assign the result to the caller's list, so earlier rows there are replaced, not
// added to.
std::vector<MetadataIDEntry> CaStatusRows(const CDBStatusMap& statuses)
{
    std::vector<MetadataIDEntry> rows;
    rows.reserve(statuses.size());
    for (const auto& [id, status] : statuses)
        rows.push_back({id, status});
    return rows;
}

// The flags change from signed to unsigned with the same bits: a stored -1 reads as 0xFFFFFFFF
// here, and the cast back in EditKeyword makes it -1 again.
KeywordRecord CaKeyword(const CDBKeywordRec& from)
{
    KeywordRecord record;
    record.KW_ID = from.KW_ID;
    record.PRNT_ID = from.PRNT_ID;
    record.NAME = from.NAME;
    record.ATTRIBS = static_cast<std::uint32_t>(from.FLAGS);
    return record;
}

// The root's icon is not part of the catalogue row, so rootIcon keeps its default here.
// GetCategoryInfo has to save and restore the caller's icon around this conversion for that
// reason.
CategoryRecord CaCategory(const CDBCategoryRec& from)
{
    CategoryRecord record;
    record.CAT_ID = from.CAT_ID;
    record.CAT_ROOTID = from.CAT_ROOTID;
    record.PRNT_ID = from.PRNT_ID;
    record.NAME = from.NAME;
    record.ATTRIBS = static_cast<std::uint32_t>(from.ATTRS);
    return record;
}

// The columns both records carry, with their mask bits (the same numbers in both).
template <class Copy> void CaEachColumn(Copy copy)
{
    // The visitor receives a mask bit and a pair of member pointers, so one table serves both
    // directions: ToCatalogRecord copies from the first member to the second, TakeCatalogColumns
    // the other way and only for bits asked for. The member types differ from line to line, so the
    // visitor must be generic. A new column belongs here once; left out, it would travel in
    // neither direction.
    copy(kFieldFileTypeId, &AssetRecord::FILE_TP_ID, &CDBAssetRec::FILE_TP_ID);
    copy(kFieldFolderId, &AssetRecord::FOLDER_ID, &CDBAssetRec::FOLDER_ID);
    copy(kFieldName, &AssetRecord::NAME, &CDBAssetRec::NAME);
    copy(kFieldCrc, &AssetRecord::CRC, &CDBAssetRec::CRC);
    copy(kFieldSortOrder, &AssetRecord::SORT_ORDER, &CDBAssetRec::SORT_ORDER);
    copy(kFieldIsReadOnly, &AssetRecord::ISREADONLY, &CDBAssetRec::ISREADONLY);
    copy(kFieldIsHidden, &AssetRecord::ISHIDDEN, &CDBAssetRec::ISHIDDEN);
    copy(kFieldHasAsAudio, &AssetRecord::HASASAUDIO, &CDBAssetRec::HASASAUDIO);
    copy(kFieldHasEmCProf, &AssetRecord::HASEMCPROF, &CDBAssetRec::HASEMCPROF);
    copy(kFieldAttrs, &AssetRecord::ATTRS, &CDBAssetRec::ATTRS);
    copy(kFieldFtModified, &AssetRecord::FTMODIFIED, &CDBAssetRec::FTMODIFIED);
    copy(kFieldFtCreated, &AssetRecord::FTCREATED, &CDBAssetRec::FTCREATED);
    copy(kFieldFtAccessed, &AssetRecord::FTACCESSED, &CDBAssetRec::FTACCESSED);
    copy(kFieldZelDate, &AssetRecord::ZELDATE, &CDBAssetRec::ZELDATE);
    copy(kFieldExifDate, &AssetRecord::EXIFDATE, &CDBAssetRec::EXIFDATE);
    copy(kFieldLmtScnCmpl, &AssetRecord::LMTSCNCMPL, &CDBAssetRec::LMTSCNCMPL);
    copy(kFieldSize, &AssetRecord::SIZE, &CDBAssetRec::SIZE);
    copy(kFieldWidth, &AssetRecord::WIDTH, &CDBAssetRec::WIDTH);
    copy(kFieldHeight, &AssetRecord::HEIGHT, &CDBAssetRec::HEIGHT);
    copy(kFieldBpp, &AssetRecord::BPP, &CDBAssetRec::BPP);
    copy(kFieldNumPages, &AssetRecord::NUM_PAGES, &CDBAssetRec::NUM_PAGES);
    copy(kFieldImageType, &AssetRecord::IMAGE_TYPE, &CDBAssetRec::IMAGE_TYPE);
    copy(kFieldCaption, &AssetRecord::CAPTION, &CDBAssetRec::CAPTION);
    copy(kFieldAuthor, &AssetRecord::AUTHOR, &CDBAssetRec::AUTHOR);
    copy(kFieldNotes, &AssetRecord::NOTES, &CDBAssetRec::NOTES);
    copy(kFieldRating, &AssetRecord::RATING, &CDBAssetRec::RATING);
    copy(kFieldHasExifScn, &AssetRecord::HASEXIFSCN, &CDBAssetRec::HASEXIFSCN);
    copy(kFieldPath, &AssetRecord::PATH, &CDBAssetRec::PATH);
    // The assetbits names are bit numbers while the kField names are ready masks, so this one has
    // to be shifted into a mask to fit beside the others.
    copy(std::uint64_t{1} << assetbits::RECCREDATE, &AssetRecord::RECCREDATE, &CDBAssetRec::RECCREDATE);
    copy(kFieldTagged, &AssetRecord::TAGGED, &CDBAssetRec::TAGGED);
    copy(kFieldRawDate, &AssetRecord::RAWDATE, &CDBAssetRec::RAWDATE);
    copy(kFieldRpp, &AssetRecord::RPP, &CDBAssetRec::RPP);
    copy(kFieldRppUsed, &AssetRecord::RPPUSED, &CDBAssetRec::RPPUSED);
    copy(kFieldIsThmbRot, &AssetRecord::ISTHMBROT, &CDBAssetRec::ISTHMBROT);
    copy(kFieldZelDbUpOff, &AssetRecord::ZELDBUPOFF, &CDBAssetRec::ZELDBUPOFF);
    copy(kFieldHasZelDbSc, &AssetRecord::HASZELDBSC, &CDBAssetRec::HASZELDBSC);
    copy(kFieldImgEdited, &AssetRecord::IMGEDITED, &CDBAssetRec::IMGEDITED);
    copy(kFieldDeveloped, &AssetRecord::DEVELOPED, &CDBAssetRec::DEVELOPED);
    copy(kFieldZelOnline, &AssetRecord::ZELONLINE, &CDBAssetRec::ZELONLINE);
    copy(kFieldZelDbLmt, &AssetRecord::ZELDBLMT, &CDBAssetRec::ZELDBLMT);
    copy(kFieldMdDirty, &AssetRecord::MDDIRTY, &CDBAssetRec::MDDIRTY);
    copy(kFieldLabel, &AssetRecord::LABEL, &CDBAssetRec::LABEL);
}

// Columns of the same type on both sides pass through unchanged; the rest go through static_cast,
// which does no range check. A pair of types with no such conversion fails to compile, which shows
// up a wrong pairing in CaEachColumn.
template <class To, class From> To CaConvert(const From& value)
{
    if constexpr (std::is_same_v<To, From>)
        return value;
    else
        return static_cast<To>(value);
}

// The catalogue value of a changed field value; null where the content does not fit its type.
std::unique_ptr<CDBFieldValueBase> CaFieldValueOut(const AssetFieldValue& from)
{
    // Create chooses the concrete class from the type, and each case below casts to the class it
    // expects without a runtime check. A case and its cast must therefore name the same type that
    // Create was given. A type Create does not know ends here with null.
    std::unique_ptr<CDBFieldValueBase> out = CDBFieldValueBase::Create(from.type, from.fieldId);
    if (!out)
        return nullptr;
    // Null when the content holds some other alternative. The integer, identifier, boolean and
    // date cases share it, and each refuses the value when it is null instead of writing a zero
    // that the entry never held.
    const auto* integer = std::get_if<std::int64_t>(&from.content);
    switch (from.type) {
    case kFieldInteger:
        if (!integer)
            return nullptr;
        static_cast<CDBFieldValueInteger&>(*out).SetValue(static_cast<std::int32_t>(*integer));
        break;
    case kFieldID:
        if (!integer)
            return nullptr;
        static_cast<CDBFieldValueID&>(*out).SetValue(*integer);
        break;
    case kFieldBoolean:
        if (!integer)
            return nullptr;
        // Reduces any non-zero number to 1, so -3 is stored as 1. CaFieldValueIn accepts exactly 1
        // as true, so a number stored as it came would read back as false.
        static_cast<CDBFieldValueBoolean&>(*out).SetValue(*integer != 0 ? 1 : 0);
        break;
    case kFieldDouble: {
        const auto* real = std::get_if<double>(&from.content);
        if (!real)
            return nullptr;
        static_cast<CDBFieldValueDouble&>(*out).SetValue(*real);
        break;
    }
    case kFieldDateTime: {
        if (!integer)
            return nullptr;
        FILETIME time;
        // Splits the 64-bit time into the two halves of a FILETIME: 0x0000000180000002 gives low
        // 0x80000002 and high 1. Going through an unsigned type first keeps the shift from copying
        // a sign bit. CaFieldValueIn joins the halves again in the same order.
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(*integer) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(*integer) >> 32);
        static_cast<CDBFieldValueDateTime&>(*out).SetValue(time);
        break;
    }
    case kFieldString:
    case kFieldMemo: {
        const auto* text = std::get_if<std::u16string>(&from.content);
        if (!text)
            return nullptr;
        if (from.type == kFieldString)
            static_cast<CDBFieldValueString&>(*out).SetValue(*text);
        else
            static_cast<CDBFieldValueMemo&>(*out).SetValue(*text);
        break;
    }
    case kFieldBinaryMemo: {
        const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&from.content);
        if (!bytes)
            return nullptr;
        static_cast<CDBFieldValueBinaryMemo&>(*out).SetValue(*bytes);
        break;
    }
    case kFieldSingleLookup: {
        // No item clears the field.
        const auto* item = std::get_if<MetadataLookupItem>(&from.content);
        // The 0 written for a cleared lookup matches the reading side, where CaFieldValueIn turns
        // an identifier of 0 or less into empty content.
        static_cast<CDBFieldValueSingleLookupList&>(*out).SetValue(item ? item->itemId : 0);
        break;
    }
    case kFieldMultiLookup:
    case kFieldMultiStringList: {
        std::vector<std::int64_t> ids;
        if (const auto* held = std::get_if<std::vector<std::int64_t>>(&from.content)) {
            // Repeats are dropped and the first occurrence keeps its place, so {7, 3, 7} is sent
            // as {7, 3}. One identifier of 0 or less rejects the whole value. Content without an
            // identifier list leaves ids empty, and that empty list is still sent as the field's
            // new value.
            for (std::int64_t id : *held) {
                // A value known by its text only (as read from a file) has no item yet: the
                // catalogue's rows stay as they are rather than lose it.
                if (id <= 0)
                    return nullptr;
                if (std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
            }
        }
        if (from.type == kFieldMultiLookup)
            static_cast<CDBFieldValueMultiLookupList&>(*out).SetValue(std::move(ids));
        else
            static_cast<CDBFieldValueMultiStringList&>(*out).SetValue(std::move(ids));
        break;
    }
    case kFieldRational: {
        const auto* rational = std::get_if<Rational>(&from.content);
        if (!rational)
            return nullptr;
        static_cast<CDBFieldValueRational&>(*out).SetRational(rational->GetNumerator(), rational->GetDenominator());
        break;
    }
    default:
        return nullptr;
    }
    // ToCatalogRecord builds these for changed values only, so each one that is returned leaves
    // here marked as modified.
    out->SetModified(true);
    return out;
}

// The entry's field content of a value read from the catalogue.
AssetFieldValue::Content CaFieldValueIn(const CDBFieldValueBase& from)
{
    // The reverse of CaFieldValueOut. The value's own data type selects the cast, so the two must
    // agree. Integers, booleans and dates all come back as 64-bit integers, the alternative the
    // outgoing side looks for. A type not listed gives empty content, which CaHoldsValue counts as
    // no value.
    switch (from.GetDataType()) {
    case kFieldInteger: return std::int64_t{static_cast<const CDBFieldValueInteger&>(from).GetValue()};
    case kFieldID: return static_cast<const CDBFieldValueID&>(from).GetValue();
    // Only a stored 1 is true. Any other number, such as -1, becomes 0, so readers of the content
    // meet just 0 and 1.
    case kFieldBoolean: return std::int64_t{static_cast<const CDBFieldValueBoolean&>(from).GetValue() == 1 ? 1 : 0};
    case kFieldDouble: return static_cast<const CDBFieldValueDouble&>(from).GetValue();
    case kFieldDateTime: {
        const FILETIME time = static_cast<const CDBFieldValueDateTime&>(from).GetValue();
        // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by
        // 32 is undefined. High 1 and low 2 give 4294967298.
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                         time.dwLowDateTime);
    }
    case kFieldString: return static_cast<const CDBFieldValueString&>(from).GetValue();
    case kFieldMemo: return static_cast<const CDBFieldValueMemo&>(from).GetValue();
    case kFieldBinaryMemo: return static_cast<const CDBFieldValueBinaryMemo&>(from).GetValue();
    case kFieldSingleLookup: {
        const std::int64_t id = static_cast<const CDBFieldValueSingleLookupList&>(from).GetValue();
        // Zero or less means that no item is chosen. For a real one only the identifier is filled
        // in; the list, key and text stay at their defaults until GetLookupListItemInfo reads
        // them.
        if (id <= 0)
            return {};
        MetadataLookupItem item;
        item.itemId = id;
        return item;
    }
    case kFieldMultiLookup: return static_cast<const CDBFieldValueMultiLookupList&>(from).GetValue();
    case kFieldMultiStringList: return static_cast<const CDBFieldValueMultiStringList&>(from).GetValue();
    case kFieldRational: {
        const DBRational& rational = static_cast<const CDBFieldValueRational&>(from).GetValue();
        return Rational(rational.numerator, rational.denominator);
    }
    default: return {};
    }
}

// Decides whether content read from the catalogue counts as a value; GetAssetInfo turns the answer
// into the field's status. Empty content must be ruled out before the date test, since std::get
// throws if the variant holds no integer. For a date the content therefore has to be what
// CaFieldValueIn produced for that type.
bool CaHoldsValue(const AssetFieldValue::Content& content, int type)
{
    if (std::holds_alternative<std::monostate>(content))
        return false;
    // FILETIME counts in steps of 100 nanoseconds, so 10000 steps make one millisecond: 9999 is
    // refused and 10000 accepted.
    if (type == kFieldDateTime)
        return std::get<std::int64_t>(content) >= 10000; // below a millisecond is no date
    if (const auto* text = std::get_if<std::u16string>(&content))
        return !text->empty();
    if (const auto* ids = std::get_if<std::vector<std::int64_t>>(&content))
        return !ids->empty();
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&content))
        return !bytes->empty();
    // Numbers, booleans, lookup items and rationals count by being there at all: a stored 0 is a
    // value, unlike an empty text or list.
    return true;
}

// Uses the same test as ToCatalogRecord, changed and with an identifier above 0. The two must stay
// alike: if this one were stricter, the update methods would skip a record that still has a field
// to write; if looser, they would send requests with nothing in them.
bool CaHasChangedFieldValues(const AssetRecord& record)
{
    const AssetFieldValueMap* map = record.fieldValues.Get();
    if (!map)
        return false;
    return std::any_of(map->Values().begin(), map->Values().end(),
                       [](const AssetFieldValue& value) { return value.changed && value.fieldId > 0; });
}

} // namespace

// Copies all the shared columns whether or not they were loaded or changed; the two masks that go
// along say which of them count. The masks can be copied as they are because a bit stands for the
// same column in both records.
CDBAssetRec ToCatalogRecord(const AssetRecord& record)
{
    CDBAssetRec out;
    out.ASSET_ID = record.ASSET_ID;
    CaEachColumn([&](std::uint64_t, auto mine, auto theirs) {
        using Theirs = std::remove_reference_t<decltype(out.*theirs)>;
        out.*theirs = CaConvert<Theirs>(record.*mine);
    });
    out.HasCategories = record.hasCategories != 0;
    out.HasKeywords = record.hasKeywords != 0;
    out.HasText = record.hasCatalogueInfo != 0;
    out.LoadStatus = record.loadStatus;
    out.m_loadedMask = record.loadedMask;
    out.m_setMask = record.changedMask;
    // The changed field values go with the row; fields the catalogue does not hold (no identifier
    // of its own) stay with the entry.
    if (const AssetFieldValueMap* map = record.fieldValues.Get()) {
        for (const AssetFieldValue& value : map->Values()) {
            // Values known only to the entry have no identifier above 0 and are passed over here.
            if (!value.changed || value.fieldId <= 0)
                continue;
            // A value that cannot be converted is left out of the row without failing the record.
            // MarkStored clears the changed flag only for fields it finds in the outgoing row, so
            // such a value stays marked as changed.
            if (std::unique_ptr<CDBFieldValueBase> field = CaFieldValueOut(value))
                out.FieldValues().Add(std::move(field));
        }
    }
    return out;
}

// Copies the columns named in mask into the entry's record and marks each as loaded. Columns
// outside the mask keep their content and their loaded state, which is how GetAssetInfo protects
// unsaved changes. A source identifier of 0 leaves the record's own one alone.
void TakeCatalogColumns(AssetRecord& record, const CDBAssetRec& from, std::uint64_t mask)
{
    if (from.ASSET_ID != 0)
        record.ASSET_ID = from.ASSET_ID;
    CaEachColumn([&](std::uint64_t bit, auto mine, auto theirs) {
        if ((mask & bit) == 0)
            return;
        using Mine = std::remove_reference_t<decltype(record.*mine)>;
        record.*mine = CaConvert<Mine>(from.*theirs);
        record.MarkLoaded(bit);
    });
    // These three flags are handled outside CaEachColumn because they need conversion to 1 or 0,
    // and one goes by another name on the catalogue side: HasText there is hasCatalogueInfo here.
    // ToCatalogRecord does the opposite step by hand too, so a further flag needs adding in both
    // places.
    if (mask & kFieldHasCategories) {
        record.hasCategories = from.HasCategories ? 1 : 0;
        record.MarkLoaded(kFieldHasCategories);
    }
    if (mask & kFieldHasKeywords) {
        record.hasKeywords = from.HasKeywords ? 1 : 0;
        record.MarkLoaded(kFieldHasKeywords);
    }
    if (mask & kFieldHasCatalogueInfo) {
        record.hasCatalogueInfo = from.HasText ? 1 : 0;
        record.MarkLoaded(kFieldHasCatalogueInfo);
    }
}

// Builds an empty catalogue in the ConvDB folder, opens an exclusive session on it and converts
// the source catalogue into it. It returns the code of the first step that failed, or that of the
// conversion. On success the caller owns the folder and has to delete its files once they have
// been imported.
int ConvertCatalogInTempFolder(CProtocols* protocols, const std::u16string& temporaryFolder,
                               const std::u16string& source, std::int32_t code,
                               const std::vector<std::int64_t>& converterIds, std::u16string& outFolder)
{
    // Set before anything can fail, so the caller always learns the folder and can remove whatever
    // a failed conversion left in it.
    outFolder = temporaryFolder;
    // Makes sure that exactly one separator comes before the folder name: both "/tmp" and "/tmp/"
    // lead to "/tmp/ConvDB/".
    if (outFolder.empty() || outFolder.back() != u'/')
        outFolder += u'/';
    outFolder += u"ConvDB/";
    // The folder name is fixed, so files of an earlier conversion may still be there. They have to
    // go before CreateCatalog, which is to start from an empty folder. The fixed name also means
    // that two conversions sharing one temporary folder must not run at the same time.
    DeleteFolderFiles(outFolder);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(std::u16string_view(outFolder)), error);
    auto& requests = CDatabaseRequestManager::Global();
    CLocalDatabase target = protocols ? CLocalDatabase(outFolder, protocols) : CLocalDatabase(outFolder);
    int rc = requests.CreateCatalog(&target);
    if (rc != kRequestSucceeded)
        return rc;
    std::int32_t token = 0;
    rc = requests.BeginExclusiveSession(&target, &token);
    if (rc != kRequestSucceeded)
        return rc;
    // The conversion request is made with this same object, so the token has to be on it before
    // ConvertDatabase is called.
    target.SetSessionToken(token);
    CDBConverterIDs ids;
    // Copies as many identifiers as both sides have room for. Surplus ones are ignored, and places
    // without one keep their default.
    for (std::size_t i = 0; i < converterIds.size() && i < ids.Ids.size(); ++i)
        ids.Ids[i] = converterIds[i];
    // A conversion that stopped half-way leaves a catalogue that must not be imported.
    rc = requests.ConvertDatabase(&target, code, source.c_str(), outFolder.c_str(), &ids);
    // Ends the session after a failed conversion too. Its own result is not kept, so the caller
    // sees what the conversion returned.
    requests.EndExclusiveSession(&target);
    return rc;
}

namespace {

/// Lookup-list items read while a batch of file writes is open on this thread. An apply writes
/// the same few keywords into every file: each is read from the catalogue once a batch, not once
/// a file. An item changed through any access of this process empties the cache; the batch's end
/// empties it too, so a change made elsewhere is seen by the next apply.
struct BatchLookupItems {
    // The access is part of the key because an item identifier means something only within its own
    // catalogue: item 5 of two open catalogues can be two different texts.
    std::map<std::pair<const CCatalogAccess*, std::int64_t>, MetadataLookupItem> items;
    // The value of g_lookupItemGeneration for which the items hold. When the global counter has
    // moved on, the next batched lookup on this thread drops them all.
    std::uint64_t generation = 0;
    // True once the clearing callback has been registered for the open batch, so that many cached
    // items still register just one.
    bool clearQueued = false;
};

// One cache for each thread, so the map needs no lock. A change made on another thread arrives
// through the atomic counter below, never by touching this map.
thread_local BatchLookupItems t_batchLookupItems;
std::atomic<std::uint64_t> g_lookupItemGeneration{0};

// Only raises the counter. No thread's cache is emptied here; each thread notices the new number
// at its next batched lookup and clears its own map then. Call it after the write, since items
// read between an early call and the write would be cached under the new number with their old
// content.
void LookupItemsChanged()
{
    g_lookupItemGeneration.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace

// The path is copied into m_catalogPath and moved into m_database. Members are initialised in the
// order the class declares them, not the order written here, so m_catalogPath has to be declared
// before m_database or it would copy a text already moved from.
CCatalogAccess::CCatalogAccess(std::u16string catalogPath, CProtocols* protocols)
    : m_catalogPath(catalogPath),
      m_database(protocols ? CLocalDatabase(std::move(catalogPath), protocols) : CLocalDatabase(std::move(catalogPath)))
{
    std::error_code error;
    // The overload with an error code is used so that a system without a usable temporary folder
    // gives an empty path here and not an exception out of the constructor.
    m_temporaryFolder = std::filesystem::temp_directory_path(error).u16string();
    LookupItemsChanged(); // a new access in the place of a closed one reads its own items
}

// All accesses of the process share this one manager. What tells their requests apart is the
// m_database passed with each call.
CDatabaseRequestManager& CCatalogAccess::Requests() { return CDatabaseRequestManager::Global(); }

// ---- Sessions ----

bool CCatalogAccess::BeginExclusiveSession()
{
    // A token of 0 counts as none given, and whatever token m_database already holds then stays in
    // place. If the request fails, the token is not touched either.
    std::int32_t token = 0;
    if (Requests().BeginExclusiveSession(&m_database, &token) != kRequestSucceeded)
        return false;
    if (token != 0)
        m_database.SetSessionToken(token);
    return true;
}

bool CCatalogAccess::EndExclusiveSession()
{
    // The token is dropped only once the session has really ended. After a failure it stays, so
    // the session can still be used or ended again.
    if (Requests().EndExclusiveSession(&m_database) != kRequestSucceeded)
        return false;
    m_database.SetSessionToken(0);
    return true;
}

// Works as the exclusive variant does, with flags handed on to the request unchanged. A returned
// token of 0 leaves the held one as it is.
bool CCatalogAccess::BeginSession(std::uint32_t flags)
{
    std::int32_t token = 0;
    if (Requests().BeginSession(&m_database, flags, &token) != kRequestSucceeded)
        return false;
    if (token != 0)
        m_database.SetSessionToken(token);
    return true;
}

bool CCatalogAccess::EndSession()
{
    // Unlike the end of an exclusive session, an engine error also clears the token here, yet the
    // method still returns false. A caller who gets false therefore cannot tell from it alone
    // whether the session is still open.
    const int rc = Requests().EndSession(&m_database);
    // A session whose rows could not be written is over all the same: its token goes with it.
    if (rc == kRequestSucceeded || rc == kDBEngineError)
        m_database.SetSessionToken(0);
    return rc == kRequestSucceeded;
}

// ---- Folders ----

bool CCatalogAccess::FindFolderRecord(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                                bool excluded, FolderRecord& record)
{
    // With no parent the answer is the root's own top folder, found through an empty path. Name,
    // create and excluded play no part then, and a top folder is never made here; EnsureFolderID
    // starts its walk this way.
    if (parentId == 0) {
        // The top folder of a root comes with the root.
        std::int64_t top = 0;
        if (Requests().GetFolderID(&m_database, rootId, u"", &top) != kRequestSucceeded || top == 0)
            return false;
        return ReadFolderRecord(top, record);
    }
    // Two rounds are enough for the race with another caller. The first looks, finds nothing and
    // tries to add; if the row has appeared meanwhile, the second round's look finds it. If the
    // second add is refused as well, the loop ends and the method gives up with false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A result of 1 means found and 0 means surely absent. Only a negative result, where the
        // path could not decide, leads to the costlier listing of all the children.
        const int known = FindChildByPath(rootId, parentId, name, record);
        if (known == 1)
            return true;
        if (known < 0) {
            std::vector<FolderRecord> children;
            if (!GetChildList(parentId, children))
                return false;
            // The listing compares names exactly, including case, and the first match wins.
            for (const FolderRecord& child : children)
                if (child.NAME == name) {
                    record = child;
                    return true;
                }
        }
        // Without create, false stands for "not there" as well as for a failed request. MoveFolder
        // reads it as "the name is free".
        if (!create)
            return false;
        FolderRecord added;
        added.FOLD_RT_ID = rootId;
        added.PRNT_ID = parentId;
        added.NAME = name;
        added.IS_EXCLUDE = excluded ? kExcluded : kNotExcluded;
        const int rc = Requests().AddFolder(&m_database, &added);
        if (rc == kRequestSucceeded) {
            // The stored row carries its stamp, so a later write is not taken for a stale one.
            if (!ReadFolderRecord(added.FOLDER_ID, record))
                record = added;
            return true;
        }
        if (rc != 1016) // another caller added it meanwhile: look again
            return false;
    }
    return false;
}

// Looks for one child by walking a path from the root. Returns 1 with the record filled, 0 when
// the catalogue says that there is no such child, and -1 when the path gives no reliable answer.
// The -1 is not an error for FindFolderRecord, which then lists the children. The record is
// written only when 1 is returned.
int CCatalogAccess::FindChildByPath(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                                    FolderRecord& record)
{
    // The path look-up seeks each level by name; listing the parent's children would read every
    // sibling, for each of them in turn when a large folder is checked.
    if (name.empty() || name.find_first_of(u"/\\") != std::u16string::npos)
        return -1;
    // Callers that do not know the root may pass 0; it is then taken from the parent's row, at the
    // price of one more request.
    if (rootId == 0) {
        FolderRecord parent;
        if (!ReadFolderRecord(parentId, parent))
            return -1;
        rootId = parent.FOLD_RT_ID;
    }
    std::u16string path;
    if (!GetFolderPath(parentId, path))
        return -1;
    // The walk must end on this parent: an ancestor's name with a separator in it, or one found
    // twice among its siblings, would lead it elsewhere.
    std::int64_t reached = 0;
    if (Requests().GetFolderID(&m_database, rootId, path.c_str(), &reached) != kRequestSucceeded ||
        reached != parentId)
        return -1;
    // The name is added directly, with no separator between, so the parent's path has to be empty
    // or end in one: "a/b/" and "c" make "a/b/c".
    path += name;
    std::int64_t id = 0;
    const int rc = Requests().GetFolderID(&m_database, rootId, path.c_str(), &id);
    // This is the only way to get 0. The parent's path has just been shown to lead to the parent,
    // so a miss on the longer path can only concern the last name.
    if (rc == 1017)
        return 0;
    FolderRecord found;
    // The row found must also name this parent. Anything else counts as undecided, so a folder
    // from another place is never returned as the child.
    if (rc != kRequestSucceeded || !ReadFolderRecord(id, found) || found.PRNT_ID != parentId)
        return -1;
    record = std::move(found);
    return 1;
}

// Identifier 0 means no folder and is refused without a request.
bool CCatalogAccess::ReadFolderRecord(std::int64_t folderId, FolderRecord& record)
{
    return folderId != 0 && Requests().GetFolderInfo(&m_database, folderId, &record) == kRequestSucceeded;
}

// The request takes a changeable record, so it gets a copy and the caller's stays as it was, stamp
// included. To write the same folder twice, read the row again in between. The record should come
// from ReadFolderRecord, so that columns the caller does not care about go back unchanged.
bool CCatalogAccess::WriteFolderRecord(const FolderRecord& record)
{
    FolderRecord copy = record;
    return Requests().EditFolder(&m_database, &copy) == kRequestSucceeded;
}

bool CCatalogAccess::SetFolderExcluded(std::int64_t folderId, bool excluded)
{
    return Requests().SetFolderExclusionState(&m_database, folderId, excluded ? 1 : 0) == kRequestSucceeded;
}

bool CCatalogAccess::DeleteFolder(std::int64_t folderId)
{
    return Requests().DeleteFolder(&m_database, folderId) == kRequestSucceeded;
}

// Fills a local text first, so the caller's path is untouched when the request fails.
bool CCatalogAccess::GetFolderPath(std::int64_t folderId, std::u16string& path)
{
    std::u16string text;
    if (Requests().GetFolderPath(&m_database, folderId, &text) != kRequestSucceeded)
        return false;
    path = std::move(text);
    return true;
}

bool CCatalogAccess::GetFolderInfoByPath(const std::u16string& path, FolderRecord& record)
{
    return Requests().GetFolderInfo(&m_database, path.c_str(), &record) == kRequestSucceeded;
}

// Changes the folder's row first and then the asset that stands for the folder in its parent. The
// result follows the row alone: once that is written the method returns true, whether or not an
// asset was found or could be renamed.
bool CCatalogAccess::RenameFolder(std::int64_t folderId, const std::u16string& name)
{
    FolderRecord folder;
    if (name.empty() || !ReadFolderRecord(folderId, folder))
        return false;
    const std::u16string oldName = folder.NAME;
    folder.NAME = name;
    if (!WriteFolderRecord(folder))
        return false;
    // The folder's own asset in its parent goes by the folder's name too.
    std::int64_t pseudo = 0;
    bool found = false;
    // The asset still has the former name at this point, so the search must use oldName. A folder
    // without a parent has no such asset, hence the test on PRNT_ID.
    if (folder.PRNT_ID > 0 && FindAssetID(folder.PRNT_ID, oldName, pseudo, found) && found)
        RenameAsset(pseudo, name);
    return true;
}

// Moves a folder with all below it to another parent, optionally under a new name. The tree is
// moved first, then the asset that stands for the folder, and last the name on the folder's row. A
// failure in the last step returns false although the folder already lies below its new parent.
bool CCatalogAccess::MoveFolder(std::int64_t folderId, std::int64_t parentId, const std::u16string& name)
{
    FolderRecord folder;
    FolderRecord parent;
    FolderRecord taken;
    // All conditions are checked before anything is written. The search for the name uses the root
    // of the new parent, not that of the folder, so the target may lie under another root. Finding
    // a folder there means that the name is taken, and the move is refused.
    if (name.empty() || parentId <= 0 || parentId == folderId || !ReadFolderRecord(folderId, folder) ||
        !ReadFolderRecord(parentId, parent) ||
        FindFolderRecord(parent.FOLD_RT_ID, parentId, name, false, false, taken))
        return false;
    const std::int64_t oldParent = folder.PRNT_ID;
    const std::u16string oldName = folder.NAME;
    if (Requests().MoveFolderTree(&m_database, folderId, parentId) != kRequestSucceeded)
        return false;
    std::int64_t pseudo = 0;
    bool found = false;
    // The asset is looked up under the old parent and old name, then takes its new folder and new
    // name in one step. MoveAsset also removes an asset that already has that name in the target
    // folder.
    if (oldParent > 0 && FindAssetID(oldParent, oldName, pseudo, found) && found)
        MoveAsset(pseudo, parentId, name);
    if (name == oldName)
        return true;
    FolderRecord moved;
    // The copy read at the start still names the old parent. Writing it back would undo the move,
    // so the row is read again before its name is changed.
    if (!ReadFolderRecord(folderId, moved))
        return false;
    moved.NAME = name;
    return WriteFolderRecord(moved);
}

bool CCatalogAccess::GetFolderType(std::int64_t folderId, std::int32_t& type)
{
    FolderRecord folder;
    if (!ReadFolderRecord(folderId, folder))
        return false;
    type = folder.FOLDR_TYPE;
    return true;
}

// The list is cleared only after the request has succeeded, so a failed call leaves the caller's
// earlier content in place.
bool CCatalogAccess::GetChildList(std::int64_t folderId, std::vector<FolderRecord>& children)
{
    CaResultArray<CDBFolderRec> array;
    if (Requests().GetChildList(&m_database, folderId, &array.records, &array.count) != kRequestSucceeded)
        return false;
    children.clear();
    array.ForEach([&](const CDBFolderRec& folder) { children.push_back(folder); });
    return true;
}

// ---- Folder roots ----

bool CCatalogAccess::GetFolderRootRec(std::int64_t rootId, FolderRootRecord& record)
{
    return rootId != 0 && Requests().GetFolderRootRec(&m_database, rootId, &record) == kRequestSucceeded;
}

bool CCatalogAccess::GetFolderRootByDBPath(const std::u16string& key, FolderRootRecord& record)
{
    return !key.empty() && Requests().GetFolderRootByDBPath(&m_database, key.c_str(), &record) == kRequestSucceeded;
}

bool CCatalogAccess::GetVaultrineRootByName(const std::u16string& name, FolderRootRecord& record)
{
    return Requests().GetVaultrineFolderRoot(&m_database, name.c_str(), &record) == kRequestSucceeded;
}

bool CCatalogAccess::AddFolderRoot(FolderRootRecord& record)
{
    return Requests().AddFolderRoot(&m_database, &record) == kRequestSucceeded;
}

// The request works on a copy, as in WriteFolderRecord, so nothing it may write back reaches the
// caller.
bool CCatalogAccess::EditFolderRoot(const FolderRootRecord& record)
{
    FolderRootRecord copy = record;
    return Requests().EditFolderRoot(&m_database, &copy) == kRequestSucceeded;
}

bool CCatalogAccess::GetFolderRootList(std::vector<FolderRootRecord>& roots)
{
    CaResultArray<CDBFolderRootRec> array;
    if (Requests().GetFolderRootList(&m_database, &array.records, &array.count) != kRequestSucceeded)
        return false;
    roots.clear();
    array.ForEach([&](const CDBFolderRootRec& root) { roots.push_back(root); });
    return true;
}

bool CCatalogAccess::GetExclusionPaths(std::int64_t folderId, std::vector<std::u16string>& paths)
{
    paths.clear();
    return Requests().GetExclusionPaths(&m_database, folderId, &paths) == kRequestSucceeded;
}

// Reads all roots and keeps those whose type text matches exactly, case included. The caller's
// list is emptied first, so it is empty after a failure and also when no root has the type; the
// result tells the two apart.
bool CCatalogAccess::GetFolderRootsOfType(const std::u16string& type, std::vector<FolderRootRecord>& roots)
{
    roots.clear();
    std::vector<FolderRootRecord> all;
    if (!GetFolderRootList(all))
        return false;
    for (FolderRootRecord& root : all)
        if (root.ROOT_TYPE == type)
            roots.push_back(std::move(root));
    return true;
}

// Compares disc names without regard to case and takes the first match. False means either that no
// disc has this name or that the list could not be read, and rootId is untouched in both cases.
bool CCatalogAccess::FindVaultrineRoot(const std::u16string& name, std::int64_t& rootId)
{
    std::vector<FolderRootRecord> discs;
    if (!GetFolderRootsOfType(u"Vaultrine", discs))
        return false;
    for (const FolderRootRecord& disc : discs)
        if (CaEqualsIgnoringCase(disc.NAME, name)) {
            rootId = disc.FOLD_RT_ID;
            return true;
        }
    return false;
}

bool CCatalogAccess::GetVaultrineRoots(std::vector<VaultrineRoot>& roots)
{
    std::vector<FolderRootRecord> discs;
    if (!GetFolderRootsOfType(u"Vaultrine", discs))
        return false;
    roots.clear();
    for (const FolderRootRecord& disc : discs)
        roots.push_back({disc.FOLD_RT_ID, disc.NAME, disc.DISC_ID, disc.VOL_NAME});
    return true;
}

bool CCatalogAccess::GetFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId)
{
    return GetFolderIDByRootAndPath(rootId, location, folderId);
}

// There are three outcomes: true with an identifier, true with 0 when the catalogue has no such
// folder, and false when the request failed. Callers must test for 0 even after true.
bool CCatalogAccess::GetFolderIDByRootAndPath(std::int64_t rootId, const std::u16string& location,
                                              std::int64_t& folderId)
{
    // Disc locations start with "/"; the catalogue walks the path below the root.
    std::u16string below = location;
    // Removes all leading separators, so "//a/b" becomes "a/b". A plain "/" becomes an empty path,
    // which stands for the root's top folder.
    while (!below.empty() && below.front() == u'/')
        below.erase(below.begin());
    std::int64_t id = 0;
    const int rc = Requests().GetFolderID(&m_database, rootId, below.c_str(), &id);
    if (rc == 1017) {
        folderId = 0;
        return true;
    }
    if (rc != kRequestSucceeded)
        return false;
    folderId = id;
    return true;
}

bool CCatalogAccess::GetChildFolders(std::int64_t folderId, std::vector<std::u16string>& names)
{
    std::vector<FolderRecord> children;
    if (!GetChildList(folderId, children))
        return false;
    names.clear();
    for (const FolderRecord& child : children)
        names.push_back(child.NAME);
    return true;
}

// Reads the folder's asset identifiers first and then all their rows in a single request. The list
// is cleared between the two steps, so if the second fails the caller is left with an empty list,
// not the earlier one.
bool CCatalogAccess::GetFolderAssets(std::int64_t folderId, std::vector<VaultrineAsset>& assets)
{
    std::vector<std::int64_t> ids;
    if (!GetAssetIDList(folderId, ids))
        return false;
    assets.clear();
    // An empty folder is a success and needs no second request.
    if (ids.empty())
        return true;
    CaResultArray<CDBAssetRec> array;
    if (Requests().GetAssetInfo(&m_database, ids.data(), static_cast<int>(ids.size()), nullptr, &array.records,
                                &array.count) != kRequestSucceeded)
        return false;
    array.ForEach([&](const CDBAssetRec& record) {
        const std::uint64_t modified =
            (std::uint64_t{record.FTMODIFIED.dwHighDateTime} << 32) | record.FTMODIFIED.dwLowDateTime;
        // A negative stored size is raised to 0 before the cast; otherwise -1 would turn into
        // 18446744073709551615 in the unsigned field.
        assets.push_back({record.NAME, static_cast<std::uint64_t>(std::max<std::int64_t>(record.SIZE, 0)), modified});
    });
    return true;
}

bool CCatalogAccess::DeleteFolderRoot(std::int64_t rootId)
{
    return Requests().DeleteFolderRoot(&m_database, rootId) == kRequestSucceeded;
}

// Reads the root's row, changes two columns and writes it back, so its name, path and type stay as
// they are.
bool CCatalogAccess::RebindVaultrineDisc(std::int64_t rootId, const std::u16string& discId, const std::u16string& label)
{
    FolderRootRecord root;
    if (!GetFolderRootRec(rootId, root))
        return false;
    root.DISC_ID = discId;
    root.VOL_NAME = label;
    return EditFolderRoot(root);
}

// Name and system path are set together because the two are kept equal for disc roots:
// AddVaultrineRoot and ImportVaultrineCatalogue write one text into both. The disc's identity and
// label stay. Returns false when no disc has the old name.
bool CCatalogAccess::RebindVaultrineRoot(const std::u16string& oldName, const std::u16string& newName)
{
    std::vector<FolderRootRecord> discs;
    if (!GetFolderRootsOfType(u"Vaultrine", discs))
        return false;
    for (FolderRootRecord& disc : discs)
        if (CaEqualsIgnoringCase(disc.NAME, oldName)) {
            disc.SYS_PATH = newName;
            disc.NAME = newName;
            return EditFolderRoot(disc);
        }
    return false;
}

// ---- Assets ----

bool CCatalogAccess::FindAssetID(std::int64_t folderId, const std::u16string& name, std::int64_t& assetId,
                                 bool& found)
{
    // The result says whether the catalogue answered, found says what it answered. An unknown name
    // is therefore true with found still false, and a caller must check both before using assetId.
    found = false;
    std::int64_t id = 0;
    const int rc = Requests().GetAssetID(&m_database, folderId, name.c_str(), &id);
    if (rc == 1017)
        return true;
    if (rc == kRequestCrashed) {
        // The catalogue's service failed outright: the user learns which file it was asked for.
        const std::u16string text =
            u"Database crash\nError code: COMErrUnknown\nCall: GetAssetID\nFilename: " + name + u"\n";
        // After the message the code falls through to the general test below and returns false, as
        // for any other failure.
        MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
    }
    if (rc != kRequestSucceeded)
        return false;
    assetId = id;
    // An answer with identifier 0 counts as not found too.
    found = id != 0;
    return true;
}

// Returns the request's own code, not a bool, so callers compare it with kRequestSucceeded. It
// asks for no extra fields, and RenameAsset and MoveAsset use the row as the basis for their
// edits.
int CCatalogAccess::GetAssetRecord(std::int64_t assetId, CDBAssetRec& record)
{
    std::uint32_t flags = 0;
    record.ASSET_ID = assetId;
    return Requests().GetAssetInfo(&m_database, assetId, &flags, nullptr, 0, &record);
}

bool CCatalogAccess::GetEmbedPendingAssets(std::vector<std::int64_t>& assetIds)
{
    assetIds.clear();
    CDBIDVector found;
    // Option 0 asks for the assets whose flag is set.
    if (Requests().GetOfflineEditList(&m_database, &found, 0, nullptr, nullptr) != kRequestSucceeded)
        return false;
    assetIds = found.Ids();
    return true;
}

// Reads the columns in mask and the fields in fieldIds into the entry's record. An asset missing
// from the catalogue is a success with kLoadStatusNotFound set, so a caller must look at
// loadStatus and not at the result alone. False means that the request failed or that the record
// gave nothing to identify an asset by.
bool CCatalogAccess::GetAssetInfo(AssetRecord& record, std::uint64_t mask, const std::vector<std::int64_t>& fieldIds)
{
    std::int64_t assetId = record.ASSET_ID;
    // An entry that does not know its identifier yet can be found by folder and name, but both are
    // needed.
    if (assetId == 0 && record.FOLDER_ID != 0 && !record.NAME.empty()) {
        bool found = false;
        if (!FindAssetID(record.FOLDER_ID, record.NAME, assetId, found))
            return false;
        if (!found) {
            record.loadStatus |= kLoadStatusNotFound;
            return true;
        }
    }
    if (assetId == 0) {
        record.loadStatus |= kLoadStatusIncomplete;
        return false;
    }
    CDBAssetRec read;
    std::uint32_t flags = 0;
    read.ASSET_ID = assetId;
    const int rc = Requests().GetAssetInfo(&m_database, assetId, &flags, fieldIds.data(),
                                           static_cast<int>(fieldIds.size()), &read);
    if (rc == 1017) {
        record.loadStatus |= kLoadStatusNotFound;
        return true;
    }
    if (rc != kRequestSucceeded)
        return false;
    // Columns the caller changed and has not written yet stay as the caller has them.
    TakeCatalogColumns(record, read, mask & ~record.changedMask);
    if (const CDBFieldValueRecMap* values = read.GetFieldValues(); values && !fieldIds.empty()) {
        AssetFieldValueMap& map = record.fieldValues.Ensure();
        for (int i = 0; i < values->GetCount(); ++i) {
            const CDBFieldValueBase& value = *values->GetAt(i);
            // The answer may hold fields that were not asked for; they are skipped and get no
            // place in the entry's map.
            if (std::find(fieldIds.begin(), fieldIds.end(), value.GetFieldID()) == fieldIds.end())
                continue;
            AssetFieldValue* mine = map.Find(value.GetFieldID());
            // A changed field value is protected just as a changed column is.
            if (mine && mine->changed)
                continue;
            if (!mine)
                mine = &map.Add(value.GetFieldID(), value.GetDataType());
            // Only a value the catalogue holds counts as one: a missing row, an empty text, list or
            // date leave the field open, so that readers still go on to the file.
            AssetFieldValue::Content content =
                value.GetLoaded() == kFieldValueLoaded ? CaFieldValueIn(value) : AssetFieldValue::Content{};
            // The status is 1 for a value and 0 for an open field, and the content is emptied
            // whenever the status is 0. An empty text from the catalogue thus ends up the same as
            // a missing row.
            mine->status = CaHoldsValue(content, value.GetDataType()) ? 1 : 0;
            mine->content = mine->status == 1 ? std::move(content) : AssetFieldValue::Content{};
        }
    }
    // Keeps the identifier that was found by folder and name, so the next call goes straight to
    // the row.
    record.ASSET_ID = assetId;
    return true;
}

namespace {

// The record as the catalogue now holds it: its row's identifier, nothing left to write.
void MarkStored(AssetRecord& record, const CDBAssetRec& out)
{
    // A row that the request has just added brings its new identifier back in the outgoing record.
    // Taking it over makes the next update change that row instead of adding another.
    if (out.ASSET_ID != 0)
        record.ASSET_ID = out.ASSET_ID;
    record.changedMask = 0;
    AssetFieldValueMap* map = record.fieldValues.Get();
    if (const CDBFieldValueRecMap* written = out.GetFieldValues(); map && written) {
        // Goes through the fields that were sent, not all those of the entry. A value that
        // CaFieldValueOut refused is not among them and stays changed, while the column mask has
        // been cleared as a whole.
        for (int i = 0; i < written->GetCount(); ++i)
            if (AssetFieldValue* value = map->Find(written->GetAt(i)->GetFieldID()))
                value->changed = false;
    }
}

} // namespace

// Writes one record and, when that worked, marks it as stored. On false its changes stay marked,
// so a later call sends them again.
bool CCatalogAccess::UpdateAssets(AssetRecord& record, bool addIfMissing, bool afterScan)
{
    // Nothing to write is a success without a request. A record with identifier 0 goes on even if
    // nothing has changed, because its row may still have to be added.
    if (record.changedMask == 0 && record.ASSET_ID != 0 && !CaHasChangedFieldValues(record))
        return true;
    CDBAssetRec out = ToCatalogRecord(record);
    int notFound = 0;
    const int rc = Requests().UpdateAssets(&m_database, &out, 1, &notFound, addIfMissing ? 1 : 0,
                                           afterScan ? CaUpdateOptionScan : 0);
    // A row that was not found is an error only if the caller did not allow it to be added.
    if (rc != kRequestSucceeded || (notFound != 0 && !addIfMissing))
        return false;
    MarkStored(record, out);
    return true;
}

// One request writes the rows and index pages once for all the records, where one each would
// write them once per record.
void CCatalogAccess::UpdateAssetsTogether(const std::vector<AssetRecord*>& records, bool addIfMissing,
                                          std::vector<bool>& ok)
{
    // Starts with true for all, so records skipped below as unchanged are reported as successes.
    // The vector ends up with one answer for each record, in the caller's order.
    ok.assign(records.size(), true);
    std::vector<std::size_t> sent;
    std::vector<CDBAssetRec> out;
    sent.reserve(records.size());
    out.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        AssetRecord& record = *records[i];
        if (record.changedMask == 0 && record.ASSET_ID != 0 && !CaHasChangedFieldValues(record))
            continue;
        // Links a row to its record, since skipped records make the positions differ: with three
        // records and the middle one unchanged, sent is {0, 2} and out[1] belongs to records[2].
        sent.push_back(i);
        out.push_back(ToCatalogRecord(record));
    }
    if (sent.empty())
        return;
    int notFound = 0;
    // For one record no joint request is made. The failure code put here only steers the code into
    // the loop below, which writes that record by itself.
    const int rc = out.size() == 1 ? kRequestFailed
                                   : Requests().UpdateAssets(&m_database, out.data(), static_cast<int>(out.size()),
                                                             &notFound, addIfMissing ? 1 : 0, 0);
    if (rc != kRequestSucceeded || (notFound != 0 && !addIfMissing)) {
        // One record, or a request that failed part way (which records it stored is not known):
        // each is written on its own, as alone; a row the request added is kept by its identifier.
        for (std::size_t k = 0; k < sent.size(); ++k) {
            AssetRecord& record = *records[sent[k]];
            // The failed joint request may already have added this row. With its identifier taken
            // over, the second write changes that row instead of adding a duplicate.
            if (record.ASSET_ID == 0 && out[k].ASSET_ID != 0)
                record.ASSET_ID = out[k].ASSET_ID;
            ok[sent[k]] = UpdateAssets(record, addIfMissing, false);
        }
        return;
    }
    for (std::size_t k = 0; k < sent.size(); ++k)
        MarkStored(*records[sent[k]], out[k]);
}

bool CCatalogAccess::GetKeywordStatusList(std::int64_t assetId, std::vector<MetadataIDEntry>& rows)
{
    // The vector has to be spelled out. With plain braces around assetId the overload for one
    // asset would match better, and the method would call itself without end. The same holds for
    // the category variant below.
    return GetKeywordStatusList(std::vector<std::int64_t>{assetId}, rows);
}

bool CCatalogAccess::GetCategoryStatusList(std::int64_t assetId, std::vector<MetadataIDEntry>& rows)
{
    return GetCategoryStatusList(std::vector<std::int64_t>{assetId}, rows);
}

// Outside a write batch this is a plain read of the catalogue. Within one, the thread's cache is
// asked first and filled after a successful read. Failed reads are not remembered, so an item
// added later in the batch is found.
bool CCatalogAccess::GetLookupListItemInfo(std::int64_t itemId, MetadataLookupItem& item)
{
    const bool batched = SafeReplaceBatch::IsOpen();
    BatchLookupItems& cache = t_batchLookupItems;
    // The counter is read before the request. If another thread changes an item while the request
    // runs, the content just read is cached under the old number, and the next lookup sees the
    // difference and discards it.
    const std::uint64_t generation = g_lookupItemGeneration.load(std::memory_order_acquire);
    if (batched) {
        if (cache.generation != generation) {
            cache.items.clear();
            cache.generation = generation;
        }
        if (auto found = cache.items.find({this, itemId}); found != cache.items.end()) {
            item = found->second;
            return true;
        }
    }
    CDBLookupListItemRec record;
    if (Requests().GetLookupListItemInfo(&m_database, itemId, &record) != kRequestSucceeded)
        return false;
    item.itemId = record.LLITEM_ID;
    item.lookupListId = record.LUL_ID;
    item.key = record.KEY;
    item.value = record.VALUE;
    if (batched && cache.generation == generation) {
        cache.items[{this, itemId}] = item;
        if (!cache.clearQueued) {
            cache.clearQueued = true;
            // The callback ignores its argument, so the cache is emptied whatever it is told about
            // the batch. It also resets clearQueued, without which the next batch would never
            // register a clearing of its own.
            SafeReplaceBatch::AfterFinish(u"", [](bool) {
                t_batchLookupItems.items.clear();
                t_batchLookupItems.clearQueued = false;
            });
        }
    }
    return true;
}

namespace {

// Leaves the row stamp at its default, since the model's item has none. That will do for adding an
// item; EditLookupListItem must set the stamp itself.
CDBLookupListItemRec CaLookupRecord(const MetadataLookupItem& item)
{
    CDBLookupListItemRec record;
    record.LLITEM_ID = item.itemId;
    record.LUL_ID = item.lookupListId;
    record.KEY = item.key;
    record.VALUE = item.value;
    return record;
}

} // namespace

bool CCatalogAccess::GetFieldSetFieldList(std::vector<FieldSetFieldRecord>& records)
{
    records.clear();
    CaResultArray<CDBFieldSetFieldRec> array;
    if (Requests().GetFieldSetFieldList(&m_database, &array.records, &array.count) != kRequestSucceeded)
        return false;
    array.ForEach([&](const CDBFieldSetFieldRec& row) {
        // Column names are held as UTF-8 in the catalogue and as UTF-16 in the model, hence the
        // conversion.
        records.push_back({row.FLD_SET_ID, row.CLIENT_ID, row.DATA_TYPE, orquil::text::Utf8ToUtf16(row.COL_NAME)});
    });
    return true;
}

// Fills a map from client identifier to field, and a list of the lookup lists that belong to those
// fields. Rows whose client identifier is 0 appear in neither. Both outputs are cleared first and
// stay empty on failure.
bool CCatalogAccess::GetFieldSetFieldIDsOrderByClientID(ClientID2DBFSFMap& fields,
                                                        std::vector<ClientIDLookupListIDPair>& lookups)
{
    fields.clear();
    lookups.clear();
    CaResultArray<CDBFieldSetFieldRec> array;
    if (Requests().GetFieldSetFieldList(&m_database, &array.records, &array.count) != kRequestSucceeded)
        return false;
    // Holds pointers into the result array, which spares copying the rows; the array is declared
    // before it and outlives it.
    std::vector<const CDBFieldSetFieldRec*> rows;
    array.ForEach([&](const CDBFieldSetFieldRec& row) {
        if (row.CLIENT_ID != 0)
            rows.push_back(&row);
    });
    // The sort must be stable because try_emplace keeps the first row for a client identifier. For
    // rows 5/A, 3/B and 5/C the order becomes B, A, C, and 5 maps to A, the one the catalogue
    // listed first. The lookups get a pair for A and for C alike if both have a list.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto* a, const auto* b) { return a->CLIENT_ID < b->CLIENT_ID; });
    for (const CDBFieldSetFieldRec* row : rows) {
        fields.try_emplace(row->CLIENT_ID, FieldSetFieldIDFieldTypePair{row->FLD_SET_ID, row->DATA_TYPE});
        if (row->LUL_ID != 0)
            lookups.push_back({row->CLIENT_ID, row->LUL_ID});
    }
    return true;
}

// The request wants the field's row as well as the new number, so the row is read first. An
// unknown field makes the method return false before anything is written.
bool CCatalogAccess::UpdateClientID(std::int64_t fieldSetFieldId, std::int32_t clientId)
{
    CDBFieldSetFieldRec record;
    if (Requests().GetFieldSetFieldInfo(&m_database, fieldSetFieldId, &record) != kRequestSucceeded)
        return false;
    return Requests().UpdateClientID(&m_database, &record, clientId) == kRequestSucceeded;
}

bool CCatalogAccess::GetLookupListItemList(std::int64_t lookupListId, std::vector<MetadataLookupItem>& items)
{
    items.clear();
    CaResultArray<CDBLookupListItemRec> array;
    if (Requests().GetLookupListItemList(&m_database, lookupListId, &array.records, &array.count) !=
        kRequestSucceeded)
        return false;
    array.ForEach([&](const CDBLookupListItemRec& row) { items.push_back({row.LLITEM_ID, row.LUL_ID, row.KEY, row.VALUE}); });
    return true;
}

// Only the new identifier is taken back into the item. The lookup cache needs no reset here,
// because a new item cannot have been cached and failed lookups are not kept.
bool CCatalogAccess::AddLookupListItem(MetadataLookupItem& item)
{
    CDBLookupListItemRec record = CaLookupRecord(item);
    if (Requests().AddLookupListItem(&m_database, &record) != kRequestSucceeded)
        return false;
    item.itemId = record.LLITEM_ID;
    return true;
}

bool CCatalogAccess::EditLookupListItem(const MetadataLookupItem& item)
{
    // The model's item carries no row stamp: take the row's own, or every edit reads as a clash.
    CDBLookupListItemRec current;
    if (Requests().GetLookupListItemInfo(&m_database, item.itemId, &current) != kRequestSucceeded)
        return false;
    CDBLookupListItemRec record = CaLookupRecord(item);
    record.TS = current.TS;
    const bool edited = Requests().EditLookupListItem(&m_database, &record) == kRequestSucceeded;
    LookupItemsChanged(); // after the write: a value read before it is dropped
    return edited;
}

bool CCatalogAccess::DeleteLookupListItem(std::int64_t itemId)
{
    const bool deleted = Requests().DeleteLookupListItem(&m_database, itemId) == kRequestSucceeded;
    // Called whether or not the delete succeeded: after a failure it costs no more than reading
    // some items again. The same goes for EditLookupListItem.
    LookupItemsChanged();
    return deleted;
}

bool CCatalogAccess::CopyAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name)
{
    std::int64_t id = assetId;
    return CopyAssetRecord(id, folderId, name);
}

// The identifier goes in as the source and comes out as the copy's, and only when the copy
// succeeded. CopyAsset passes a local in, for callers who do not need the new one.
bool CCatalogAccess::CopyAssetRecord(std::int64_t& assetId, std::int64_t folderId, const std::u16string& name)
{
    CDBAssetRec copy;
    if (Requests().CopyAsset(&m_database, assetId, folderId, name.c_str(), &copy) != kRequestSucceeded)
        return false;
    assetId = copy.ASSET_ID;
    return true;
}

// Hands back the request's own code. The callers here set m_setMask beforehand to name the columns
// they mean to write.
int CCatalogAccess::EditAsset(CDBAssetRec& record) { return Requests().EditAsset(&m_database, &record); }

bool CCatalogAccess::DeleteAsset(const std::vector<std::int64_t>& assetIds)
{
    return Requests().DeleteAsset(&m_database, assetIds.data(), static_cast<int>(assetIds.size())) ==
           kRequestSucceeded;
}

// Adds a row with just a name, a folder and a file type. Each column needs its bit set beside its
// value, since the bits tell which columns the record supplies. The identifier is 0 after any
// failure, and an answer of 0 counts as one.
bool CCatalogAccess::AddAsset(const std::u16string& name, std::int64_t folderId, std::int64_t& assetId,
                              std::int64_t fileTypeId)
{
    assetId = 0;
    CDBAssetRec record;
    record.NAME = name;
    record.SetBit(assetbits::NAME);
    record.FOLDER_ID = folderId;
    record.SetBit(assetbits::FOLDER_ID);
    record.FILE_TP_ID = fileTypeId;
    record.SetBit(assetbits::FILE_TP_ID);
    if (Requests().AddAsset(&m_database, &record) != kRequestSucceeded)
        return false;
    assetId = record.ASSET_ID;
    return assetId != 0;
}

bool CCatalogAccess::RenameAsset(std::int64_t assetId, const std::u16string& name)
{
    CDBAssetRec record;
    if (assetId == 0 || GetAssetRecord(assetId, record) != kRequestSucceeded)
        return false;
    record.NAME = name;
    // Assigning the mask, rather than adding to it, drops any bits left from reading the row, so
    // the name is the only column marked for writing.
    record.m_setMask = assetbits::Mask(assetbits::NAME);
    return EditAsset(record) == kRequestSucceeded;
}

// Puts an asset into another folder under a given name, replacing whatever asset already has that
// name there. Identifier 0, a folder of 0 or less and an empty name are refused before anything is
// changed.
bool CCatalogAccess::MoveAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name)
{
    CDBAssetRec record;
    if (assetId == 0 || folderId <= 0 || name.empty() || GetAssetRecord(assetId, record) != kRequestSucceeded)
        return false;
    std::int64_t stale = 0;
    bool found = false;
    // The former holder of the name is deleted before the edit, so two rows never share a folder
    // and name. The comparison with assetId matters when the asset already is where it should go:
    // without it the asset would delete itself. If the delete fails, the move is not attempted.
    if (FindAssetID(folderId, name, stale, found) && found && stale != assetId && !DeleteAsset({stale}))
        return false;
    record.FOLDER_ID = folderId;
    record.NAME = name;
    record.m_setMask = assetbits::Mask(assetbits::FOLDER_ID) | assetbits::Mask(assetbits::NAME);
    return EditAsset(record) == kRequestSucceeded;
}

bool CCatalogAccess::GetAssetIDList(std::int64_t folderId, std::vector<std::int64_t>& assetIds)
{
    CDBIDVector ids;
    if (Requests().GetAssetIDList(&m_database, folderId, &ids) != kRequestSucceeded)
        return false;
    assetIds = CaIds(ids);
    return true;
}

bool CCatalogAccess::GetTaggedAssets(std::vector<std::int64_t>& assetIds)
{
    CDBIDVector ids;
    if (Requests().GetTaggedAssets(&m_database, &ids) != kRequestSucceeded)
        return false;
    assetIds = CaIds(ids);
    return true;
}

bool CCatalogAccess::GetAutoCategoryItems(std::int64_t fieldKey, std::vector<std::u16string>& values)
{
    values.clear();
    return Requests().GetAutoCategoryItems(&m_database, fieldKey, &values) == kRequestSucceeded;
}

// Flags all the given assets with one request. Only the two columns whose bits are set are meant
// to change. It returns nothing, so the callers' own results do not depend on whether the flagging
// worked.
void CCatalogAccess::FlagEmbedPending(const std::vector<std::int64_t>& assetIds)
{
    if (assetIds.empty())
        return;
    // The embed-pending flag is what the writing of catalogue information into files lists; the
    // stamp says the catalogue's information is newer than the file's.
    CDBAssetRec values;
    values.ZELDBUPOFF = CaEmbedPendingValue;
    values.ZELDBLMT = GetCurrentFileTimeUtc();
    values.SetBit(assetbits::ZELDBUPOFF);
    values.SetBit(assetbits::ZELDBLMT);
    Requests().UpdateAssetsAndNotify(&m_database, assetIds.data(), static_cast<int>(assetIds.size()), &values);
}

void CCatalogAccess::FlagCategoryAssets(std::int64_t categoryId)
{
    // The categories below it go with it (a delete, move or merge takes the subtree along).
    std::vector<std::int64_t> categories{categoryId};
    // The tree comes back with the category itself in it, which the comparison below leaves out
    // because it is already in the list. If the tree cannot be read, the assets of the category
    // itself are still flagged.
    std::vector<CategoryRecord> below;
    if (GetCategoryTree(0, categoryId, -1, below))
        for (const CategoryRecord& category : below)
            if (category.CAT_ID != categoryId)
                categories.push_back(category.CAT_ID);
    // A set, because an asset may belong to several of these categories and should be sent just
    // once.
    std::set<std::int64_t> assets;
    for (std::int64_t category : categories) {
        std::vector<std::int64_t> ids;
        if (GetCategoryAssetJoinList(category, ids))
            assets.insert(ids.begin(), ids.end());
    }
    FlagEmbedPending({assets.begin(), assets.end()});
}

void CCatalogAccess::FlagKeywordAssets(std::int64_t keywordId)
{
    // The keyword and the keywords below it go together; their assets are found among all.
    std::vector<std::int64_t> keywords{keywordId};
    std::vector<KeywordRecord> below;
    if (GetKeywordTree(keywordId, -1, below))
        for (const KeywordRecord& keyword : below)
            if (keyword.KW_ID != keywordId)
                keywords.push_back(keyword.KW_ID);
    // A query left at its defaults selects all assets. AreAssetsInKeywords then narrows them down,
    // as no request used here lists a keyword's assets directly.
    CDBAssetListQuery everything;
    CDBIDVector all;
    if (Requests().GetAssetList(&m_database, &everything, &all) != kRequestSucceeded || all.GetCount() == 0)
        return;
    std::vector<std::int64_t> tagged;
    if (AreAssetsInKeywords(all.Ids(), keywords, tagged))
        FlagEmbedPending(tagged);
}

// Covers this keyword alone and not the ones below it, unlike FlagKeywordAssets.
bool CCatalogAccess::GetKeywordAssets(std::int64_t keywordId, std::vector<std::int64_t>& assetIds)
{
    assetIds.clear();
    CDBAssetListQuery everything;
    CDBIDVector all;
    if (Requests().GetAssetList(&m_database, &everything, &all) != kRequestSucceeded)
        return false;
    // A catalogue without assets is a success with an empty list, and the second request is
    // skipped.
    return all.GetCount() == 0 || AreAssetsInKeywords(all.Ids(), {keywordId}, assetIds);
}

// Unlike the two queries above, this one carries the caller's phrases to limit the result.
bool CCatalogAccess::QueryAssets(const std::vector<CDBQueryPhraseRec>& phrases, std::vector<std::int64_t>& assetIds)
{
    assetIds.clear();
    CDBAssetListQuery query;
    query.Phrases = phrases;
    CDBIDVector found;
    if (Requests().GetAssetList(&m_database, &query, &found) != kRequestSucceeded)
        return false;
    assetIds = found.Ids();
    return true;
}

// Returns those of the given assets that are in at least one of the given categories. The
// catalogue is asked first; a second method is used when that request gives kRequestFailed. Any
// other error code ends the call with found empty.
bool CCatalogAccess::AreAssetsInCategories(const std::vector<std::int64_t>& assetIds,
                                           const std::vector<std::int64_t>& categoryIds,
                                           std::vector<std::int64_t>& found)
{
    found.clear();
    CDBIDVector assets;
    assets.AddArray(assetIds.data(), static_cast<int>(assetIds.size()));
    CDBIDVector categories;
    categories.AddArray(categoryIds.data(), static_cast<int>(categoryIds.size()));
    CDBIDVector answer;
    const int rc = Requests().AreAssetsInCategories(&m_database, &assets, &categories, &answer);
    if (rc == kRequestSucceeded) {
        found = answer.Ids();
        return true;
    }
    if (rc != kRequestFailed)
        return false;
    // Without the catalogue's own answer, the categories' joins say it.
    std::set<std::int64_t> joined;
    for (std::int64_t category : categoryIds) {
        std::vector<std::int64_t> ids;
        if (!GetCategoryAssetJoinList(category, ids))
            return false;
        joined.insert(ids.begin(), ids.end());
    }
    // Goes through the caller's list and not the set, so found keeps the caller's order, and
    // assets in the categories that were not asked about stay out.
    for (std::int64_t id : assetIds)
        if (joined.contains(id))
            found.push_back(id);
    return true;
}

// Works like AreAssetsInCategories, but its fallback makes one request for each asset instead of
// one for each category. On a large list that is much slower, and an error part way returns false
// with the assets matched so far in found.
bool CCatalogAccess::AreAssetsInKeywords(const std::vector<std::int64_t>& assetIds,
                                         const std::vector<std::int64_t>& keywordIds,
                                         std::vector<std::int64_t>& found)
{
    found.clear();
    CDBIDVector assets;
    assets.AddArray(assetIds.data(), static_cast<int>(assetIds.size()));
    CDBIDVector keywords;
    keywords.AddArray(keywordIds.data(), static_cast<int>(keywordIds.size()));
    CDBIDVector answer;
    const int rc = Requests().AreAssetsInKeywords(&m_database, &assets, &keywords, &answer);
    if (rc == kRequestSucceeded) {
        found = answer.Ids();
        return true;
    }
    if (rc != kRequestFailed)
        return false;
    // Without the catalogue's own answer, each asset's keyword list says it.
    const std::set<std::int64_t> wanted(keywordIds.begin(), keywordIds.end());
    for (std::int64_t id : assetIds) {
        std::vector<MetadataIDEntry> rows;
        // The vector is spelled out for the same reason as in the overload for one asset: to reach
        // the list variant directly.
        if (!GetKeywordStatusList(std::vector<std::int64_t>{id}, rows))
            return false;
        if (std::any_of(rows.begin(), rows.end(), [&](const MetadataIDEntry& row) { return wanted.contains(row.id); }))
            found.push_back(id);
    }
    return true;
}

// ---- Thumbnails ----

bool CCatalogAccess::GetThumbnail(std::int64_t assetId, CDIBPtr& thumbnail, bool kind2)
{
    // An asset without an identifier cannot have a stored thumbnail, so nothing is requested.
    if (assetId == 0)
        return false;
    CDBThumbnailRec record;
    // The stored kinds are numbered 1 and 2, and kind2 selects the second. A row with no image
    // data counts as having no thumbnail, which keeps the decoder from being given an empty block.
    if (Requests().GetThumbnailInfo(&m_database, kind2 ? 2 : 1, assetId, nullptr, &record) != kRequestSucceeded ||
        record.THUMBNAIL.empty())
        return false;
    return DecodeThumbnailBlob(record.THUMBNAIL.data(), record.THUMBNAIL.size(), thumbnail, m_thumbnailMode);
}

bool CCatalogAccess::GetEntryThumbnail(const DirEntryRefCountPtr& entry, CDIBPtr& thumbnail, int boxWidth,
                                       int boxHeight)
{
    // The null test has to come first, since the second test already uses the entry. Entries
    // outside the catalogue have nothing stored.
    if (entry.IsNull() || entry->IsOutsideCatalog(0, false))
        return false;
    const AssetPtr asset = entry->GetAsset();
    const std::int64_t assetId = asset ? asset->GetAssetID(0) : 0;
    CDIBPtr stored;
    if (assetId == 0 || !GetThumbnail(assetId, stored, false))
        return false;
    CDIBPtr fitted = FitThumbnailInBox(stored, boxWidth, boxHeight);
    if (!fitted.IsValid())
        return false;
    // Assigned only when reading and fitting have both worked, so on false the caller still has
    // the picture it came with.
    thumbnail = fitted;
    return true;
}

// ---- Keywords ----

bool CCatalogAccess::GetAssetIDList(std::vector<AssetNameRecord>& records, bool add)
{
    // Finds the identifiers for a list of names and, with add, creates rows for those missing. An
    // error does not stop the loop: the result turns false and the other records are still
    // handled. Without add, a missing asset is no error and its record is left unchanged. If one
    // name is listed twice, the first adds the row and the second finds it.
    bool all = true;
    for (AssetNameRecord& record : records) {
        bool found = false;
        std::int64_t id = 0;
        if (!FindAssetID(record.folderId, record.name, id, found)) {
            all = false;
            continue;
        }
        if (found) {
            record.assetId = id;
            continue;
        }
        if (add && AddAsset(record.name, record.folderId, id, record.fileTypeId)) {
            record.assetId = id;
            record.added = true;
        } else if (add) {
            all = false;
        }
    }
    return all;
}

bool CCatalogAccess::AddKeyword(std::int64_t parentId, const std::u16string& name, std::int64_t& newId)
{
    CDBKeywordRec record;
    record.PRNT_ID = parentId;
    record.NAME = name;
    if (Requests().AddKeyword(&m_database, parentId, &record) != kRequestSucceeded) {
        newId = 0;
        return false;
    }
    newId = record.KW_ID;
    return true;
}

bool CCatalogAccess::GetKeywordInfo(std::int64_t id, KeywordRecord& record)
{
    CDBKeywordRec read;
    if (Requests().GetKeywordInfo(&m_database, id, &read) != kRequestSucceeded)
        return false;
    record = CaKeyword(read);
    return true;
}

// Reads the stored row and changes only its name and flags, so the parent and the row's other
// columns go back as they were. The assets are flagged after the edit has succeeded, since an
// edit, unlike a delete, leaves them joined to the keyword.
bool CCatalogAccess::EditKeyword(const KeywordRecord& record, bool setEmbedPending)
{
    CDBKeywordRec stored;
    if (Requests().GetKeywordInfo(&m_database, record.KW_ID, &stored) != kRequestSucceeded)
        return false;
    stored.NAME = record.NAME;
    stored.FLAGS = static_cast<std::int32_t>(record.ATTRIBS);
    if (Requests().EditKeyword(&m_database, &stored) != kRequestSucceeded)
        return false;
    if (setEmbedPending)
        FlagKeywordAssets(record.KW_ID);
    return true;
}

bool CCatalogAccess::DeleteKeyword(std::int64_t id, int flag)
{
    // Has to come before the delete: afterwards the keyword's assets could no longer be found
    // through it. The price is that a delete which fails leaves its assets flagged all the same.
    FlagKeywordAssets(id);
    return Requests().DeleteKeyword(&m_database, id, flag) == kRequestSucceeded;
}

bool CCatalogAccess::MoveKeywordTree(std::int64_t id, std::int64_t newParentId)
{
    FlagKeywordAssets(id);
    return Requests().MoveKeywordTree(&m_database, id, newParentId) == kRequestSucceeded;
}

bool CCatalogAccess::CopyKeywordTree(std::int64_t id, std::int64_t newParentId, std::int64_t& newId)
{
    FlagKeywordAssets(id);
    std::int64_t copy = 0;
    if (Requests().CopyKeywordTree(&m_database, id, newParentId, &copy) != kRequestSucceeded)
        return false;
    newId = copy;
    return true;
}

bool CCatalogAccess::MergeKeywords(std::int64_t id, std::int64_t targetId)
{
    // Flagged first for the same reason as in DeleteKeyword: after the merge the assets are to be
    // found under the target and no longer under this keyword.
    FlagKeywordAssets(id);
    return Requests().MergeKeywords(&m_database, id, targetId) == kRequestSucceeded;
}

// Adds to the caller's list without clearing it, as the category root list and both tree methods
// do.
bool CCatalogAccess::GetKeywordRootRecList(std::vector<KeywordRecord>& roots)
{
    CaResultArray<CDBKeywordRec> array;
    if (Requests().GetKeywordRootRecList(&m_database, &array.records, &array.count) != kRequestSucceeded)
        return false;
    array.ForEach([&](const CDBKeywordRec& keyword) { roots.push_back(CaKeyword(keyword)); });
    return true;
}

// Returns the keyword itself followed by those below it, down to depth levels; a negative depth
// means no limit. The result is collected locally and added to the caller's tree at the end, so a
// failure adds nothing.
bool CCatalogAccess::GetKeywordTree(std::int64_t id, int depth, std::vector<KeywordRecord>& tree)
{
    CDBKeywordTree below;
    if (Requests().GetKeywordTree(&m_database, id, 0, &below) != kRequestSucceeded)
        return false;
    std::vector<KeywordRecord> out;
    // The answer may or may not begin with the keyword asked for. When it does not, its record is
    // read separately, so callers can rely on its being in the result.
    if (below.GetCount() == 0 || below.GetAt(0)->KW_ID != id) {
        KeywordRecord self;
        if (!GetKeywordInfo(id, self))
            return false;
        out.push_back(self);
    }
    for (const CDBKeywordRec* keyword : below.Records())
        out.push_back(CaKeyword(*keyword));
    if (depth >= 0) {
        // Keep the levels asked for: an item's level is its parent's plus one.
        std::map<std::int64_t, int> level{{id, 0}};
        // For keyword 10 and depth 1, keyword 11 below it gets level 1 and stays, and 12 below 11
        // gets level 2 and goes. Levels are stored for removed keywords too, so their own children
        // count on from there. A parent must come before its children in the list: one whose
        // parent has not been seen gets depth + 1 and is removed.
        std::erase_if(out, [&](const KeywordRecord& keyword) {
            if (keyword.KW_ID == id)
                return false;
            const auto parent = level.find(keyword.PRNT_ID);
            const int mine = parent == level.end() ? depth + 1 : parent->second + 1;
            level[keyword.KW_ID] = mine;
            return mine > depth;
        });
    }
    tree.insert(tree.end(), out.begin(), out.end());
    return true;
}

bool CCatalogAccess::AddAssetsToKeywords(const std::vector<std::int64_t>& keywordIds,
                                         const std::vector<std::int64_t>& assetIds, bool noFlag)
{
    // Only the identifiers are filled in; the request takes whole keyword records, but these
    // keywords exist already and are just being pointed to.
    std::vector<CDBKeywordRec> keywords(keywordIds.size());
    for (std::size_t i = 0; i < keywordIds.size(); ++i)
        keywords[i].KW_ID = keywordIds[i];
    if (Requests().AddAssetsToKeywords(&m_database, assetIds.data(), static_cast<int>(assetIds.size()),
                                       keywords.data(), static_cast<int>(keywords.size())) != kRequestSucceeded)
        return false;
    // Flagging follows the successful change, so assets whose keywords did not change are not
    // marked. A caller passes noFlag to leave the embed-pending flag alone.
    if (!noFlag)
        FlagEmbedPending(assetIds);
    return true;
}

bool CCatalogAccess::RemoveAssetsFromKeyword(std::int64_t keywordId, const std::vector<std::int64_t>& assetIds)
{
    if (Requests().RemoveAssetsFromKeyword(&m_database, keywordId, assetIds.data(),
                                           static_cast<int>(assetIds.size())) != kRequestSucceeded)
        return false;
    FlagEmbedPending(assetIds);
    return true;
}

bool CCatalogAccess::RemoveAssetsKeywords(const std::vector<std::int64_t>& assetIds, bool noFlag)
{
    if (Requests().RemoveAssetsKeywords(&m_database, assetIds.data(), static_cast<int>(assetIds.size())) !=
        kRequestSucceeded)
        return false;
    if (!noFlag)
        FlagEmbedPending(assetIds);
    return true;
}

bool CCatalogAccess::GetKeywordStatusList(const std::vector<std::int64_t>& assetIds,
                                          std::vector<MetadataIDEntry>& list)
{
    CDBStatusMap statuses;
    if (Requests().GetKeywordStatusList(&m_database, assetIds.data(), static_cast<int>(assetIds.size()),
                                        &statuses) != kRequestSucceeded)
        return false;
    list = CaStatusRows(statuses);
    return true;
}

// ---- Categories ----

bool CCatalogAccess::GetCategoryRootList(std::vector<CategoryRootRecord>& roots)
{
    CaResultArray<CDBCategoryRootRec> array;
    if (Requests().GetCategoryRootList(&m_database, &array.records, &array.count) != kRequestSucceeded)
        return false;
    array.ForEach([&](const CDBCategoryRootRec& root) {
        roots.push_back({root.CAT_ROOTID, root.NAME, static_cast<std::uint32_t>(root.ICON_ID)});
    });
    return true;
}

// Both identifiers are written only on success. The top category's is whatever the request
// reported, and 0 if it reported none.
bool CCatalogAccess::AddCategoryRoot(const std::u16string& name, std::uint32_t icon, bool createTop,
                                     std::int64_t& rootId, std::int64_t& topCategoryId)
{
    CDBCategoryRootRec record;
    record.NAME = name;
    record.ICON_ID = static_cast<std::int32_t>(icon);
    std::int64_t top = 0;
    if (Requests().AddCategoryRoot(&m_database, &record, &top, createTop ? 1 : 0) != kRequestSucceeded)
        return false;
    rootId = record.CAT_ROOTID;
    topCategoryId = top;
    return true;
}

bool CCatalogAccess::EditCategoryRoot(const CategoryRootRecord& root, bool setEmbedPending)
{
    CDBCategoryRootRec record;
    record.CAT_ROOTID = root.rootId;
    record.NAME = root.name;
    record.ICON_ID = static_cast<std::int32_t>(root.icon);
    if (Requests().EditCategoryRoot(&m_database, &record) != kRequestSucceeded)
        return false;
    std::int64_t top = 0;
    // The root's name bears on all the categories below it, so flagging starts from its top
    // category and takes in the whole tree.
    if (setEmbedPending && GetCategoryIDByRootID(root.rootId, top))
        FlagCategoryAssets(top);
    return true;
}

bool CCatalogAccess::DeleteCategoryRoot(std::int64_t rootId)
{
    std::int64_t top = 0;
    // Done before the delete, while the top category and its joins still exist. If the top
    // category cannot be found, the delete goes ahead without any flagging.
    if (GetCategoryIDByRootID(rootId, top))
        FlagCategoryAssets(top);
    return Requests().DeleteCategoryRoot(&m_database, rootId) == kRequestSucceeded;
}

bool CCatalogAccess::GetCategoryIDByRootID(std::int64_t rootId, std::int64_t& topCategoryId)
{
    std::int64_t top = 0;
    if (Requests().GetCategoryIDByRootID(&m_database, rootId, &top) != kRequestSucceeded)
        return false;
    topCategoryId = top;
    return true;
}

// The category alone determines the answer; the root identifier is not used, so FlagCategoryAssets
// can pass 0 for it.
bool CCatalogAccess::GetCategoryTree(std::int64_t rootId, std::int64_t categoryId, int depth,
                                     std::vector<CategoryRecord>& tree)
{
    (void)rootId;
    CDBCategoryTree below;
    if (Requests().GetCategoryTree(&m_database, categoryId, 0, &below) != kRequestSucceeded)
        return false;
    std::vector<CategoryRecord> out;
    if (below.GetCount() == 0 || below.GetAt(0)->CAT_ID != categoryId) {
        CategoryRecord self;
        if (!GetCategoryInfo(categoryId, self))
            return false;
        out.push_back(self);
    }
    for (const CDBCategoryRec* category : below.Records())
        out.push_back(CaCategory(*category));
    if (depth >= 0) {
        // The same level rule as in GetKeywordTree: the start is level 0, a child is one more than
        // its parent, and whatever lies deeper than depth or has an unseen parent is removed. A
        // depth of 0 leaves just the category itself.
        std::map<std::int64_t, int> level{{categoryId, 0}};
        std::erase_if(out, [&](const CategoryRecord& category) {
            if (category.CAT_ID == categoryId)
                return false;
            const auto parent = level.find(category.PRNT_ID);
            const int mine = parent == level.end() ? depth + 1 : parent->second + 1;
            level[category.CAT_ID] = mine;
            return mine > depth;
        });
    }
    tree.insert(tree.end(), out.begin(), out.end());
    return true;
}

bool CCatalogAccess::AddCategory(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                                 std::int64_t& newId)
{
    CDBCategoryRec record;
    record.CAT_ROOTID = rootId;
    record.PRNT_ID = parentId;
    record.NAME = name;
    if (Requests().AddCategory(&m_database, parentId, rootId, &record) != kRequestSucceeded) {
        newId = 0;
        return false;
    }
    newId = record.CAT_ID;
    return true;
}

bool CCatalogAccess::GetCategoryInfo(std::int64_t id, CategoryRecord& record)
{
    CDBCategoryRec read;
    if (Requests().GetCategoryInfo(&m_database, id, &read) != kRequestSucceeded)
        return false;
    // The conversion replaces the whole record and knows no icon, so the caller's is saved and put
    // back.
    const std::uint32_t icon = record.rootIcon;
    record = CaCategory(read);
    record.rootIcon = icon;
    return true;
}

// Follows the same pattern as EditKeyword: the stored row is read, its name and attributes are
// replaced and the rest is written back as read.
bool CCatalogAccess::EditCategory(const CategoryRecord& record, bool setEmbedPending)
{
    CDBCategoryRec stored;
    if (Requests().GetCategoryInfo(&m_database, record.CAT_ID, &stored) != kRequestSucceeded)
        return false;
    stored.NAME = record.NAME;
    stored.ATTRS = static_cast<std::int32_t>(record.ATTRIBS);
    if (Requests().EditCategory(&m_database, &stored) != kRequestSucceeded)
        return false;
    if (setEmbedPending)
        FlagCategoryAssets(record.CAT_ID);
    return true;
}

bool CCatalogAccess::DeleteCategory(std::int64_t id, int flag)
{
    FlagCategoryAssets(id);
    return Requests().DeleteCategory(&m_database, id, flag) == kRequestSucceeded;
}

bool CCatalogAccess::MoveCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t newParentId,
                                      std::int64_t newTopId)
{
    (void)rootId;
    (void)newTopId;
    // The move concerns the whole subtree, and so does the flagging. The request derives the new
    // place from the parent alone, which is why the root and top identifiers are not used.
    FlagCategoryAssets(id);
    return Requests().MoveCategoryTree(&m_database, id, newParentId) == kRequestSucceeded;
}

bool CCatalogAccess::CopyCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t newParentId,
                                      std::int64_t newTopId, std::int64_t& newId)
{
    (void)rootId;
    (void)newTopId;
    FlagCategoryAssets(id);
    std::int64_t copy = 0;
    if (Requests().CopyCategoryTree(&m_database, id, newParentId, &copy) != kRequestSucceeded)
        return false;
    newId = copy;
    return true;
}

bool CCatalogAccess::MergeCategories(std::int64_t id, std::int64_t targetId)
{
    // After the merge this category no longer leads to its assets, so they are flagged while it
    // still does.
    FlagCategoryAssets(id);
    return Requests().MergeCategories(&m_database, id, targetId) == kRequestSucceeded;
}

// The request takes a list of categories, so the single one is wrapped in a vector. Mind the last
// parameter: true asks for flagging here, whereas true in AddAssetsToKeywords and
// UncategorizeAssets prevents it.
bool CCatalogAccess::AddAssetsToCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds,
                                         bool setEmbedPending)
{
    CDBIDVector categories;
    categories.Add(categoryId);
    if (Requests().AddAssetsToCategory(&m_database, assetIds.data(), static_cast<int>(assetIds.size()),
                                       &categories) != kRequestSucceeded)
        return false;
    if (setEmbedPending)
        FlagEmbedPending(assetIds);
    return true;
}

// Offers no choice about flagging, just as RemoveAssetsFromKeyword does not; the assets are
// flagged whenever the removal succeeds.
bool CCatalogAccess::RemoveAssetsFromCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds)
{
    CDBIDVector categories;
    categories.Add(categoryId);
    if (Requests().RemoveAssetsFromCategory(&m_database, assetIds.data(), static_cast<int>(assetIds.size()),
                                            &categories) != kRequestSucceeded)
        return false;
    FlagEmbedPending(assetIds);
    return true;
}

bool CCatalogAccess::UncategorizeAssets(const std::vector<std::int64_t>& assetIds, bool noFlag)
{
    if (Requests().UncategorizeAssets(&m_database, assetIds.data(), static_cast<int>(assetIds.size()), nullptr) !=
        kRequestSucceeded)
        return false;
    if (!noFlag)
        FlagEmbedPending(assetIds);
    return true;
}

bool CCatalogAccess::GetCategoryStatusList(const std::vector<std::int64_t>& assetIds,
                                           std::vector<MetadataIDEntry>& list)
{
    CDBStatusMap statuses;
    if (Requests().GetCategoryStatusList(&m_database, assetIds.data(), static_cast<int>(assetIds.size()),
                                         &statuses) != kRequestSucceeded)
        return false;
    list = CaStatusRows(statuses);
    return true;
}

bool CCatalogAccess::SetCategorySortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t position)
{
    return Requests().SetSortOrder(&m_database, categoryId, assetId, position) == kRequestSucceeded;
}

bool CCatalogAccess::GetCategorySortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t& position)
{
    return Requests().GetSortOrder(&m_database, categoryId, assetId, &position) == kRequestSucceeded;
}

bool CCatalogAccess::GetCategoryAssetJoinList(std::int64_t categoryId, std::vector<std::int64_t>& assetIds)
{
    CDBIDVector ids;
    if (Requests().GetCategoryAssetJoinList(&m_database, categoryId, 0, &ids) != kRequestSucceeded)
        return false;
    assetIds = CaIds(ids);
    return true;
}

// ---- What cataloguing a disc writes ----

bool CCatalogAccess::AddVaultrineRoot(VaultrineRoot& root)
{
    // Writes the name into the system path as well, so that the root can be found by either. The
    // new identifier goes into the caller's root only if the request gave a real one; 0 counts as
    // failure.
    FolderRootRecord record;
    record.ROOT_TYPE = u"Vaultrine";
    record.NAME = root.name;
    record.SYS_PATH = root.name;
    record.DISC_ID = root.discId;
    record.VOL_NAME = root.label;
    if (!AddFolderRoot(record) || record.FOLD_RT_ID == 0)
        return false;
    root.rootId = record.FOLD_RT_ID;
    return true;
}

// Walks a location from the root's top folder downwards and creates each folder that is missing.
// The root itself must exist already. If a step fails, the folders made before it stay in the
// catalogue, and a repeated call finds them and continues from there.
bool CCatalogAccess::EnsureFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId)
{
    FolderRecord folder;
    if (!FindFolderRecord(rootId, 0, u"", false, false, folder))
        return false;
    // Each step of the location is found below its parent, or made.
    std::size_t start = 0;
    // Empty pieces are passed over, so separators at the front, at the end or doubled do no harm:
    // "/photos//2020/" yields the steps "photos" and "2020". The loop ends because start becomes
    // one more than the size after the last piece.
    while (start <= location.size()) {
        std::size_t end = location.find(u'/', start);
        if (end == std::u16string::npos)
            end = location.size();
        const std::u16string name = location.substr(start, end - start);
        if (!name.empty() && name != u"." && name != u"..") {
            FolderRecord child;
            if (!FindFolderRecord(rootId, folder.FOLDER_ID, name, true, false, child))
                return false;
            folder = child;
        } else if (name == u"..") {
            // A step upwards is refused, so a location cannot leave the folders below its root. A
            // "." is simply skipped.
            return false;
        }
        start = end + 1;
    }
    folderId = folder.FOLDER_ID;
    return folderId != 0;
}

bool CCatalogAccess::GetFolderAttributes(std::int64_t folderId, std::int32_t& attributes)
{
    FolderRecord folder;
    if (!ReadFolderRecord(folderId, folder))
        return false;
    attributes = folder.ATTRS;
    return true;
}

bool CCatalogAccess::SetFolderAttributes(std::int64_t folderId, std::int32_t attributes)
{
    FolderRecord folder;
    if (!ReadFolderRecord(folderId, folder))
        return false;
    // Skips the write when nothing would change, and returns true.
    if (folder.ATTRS == attributes)
        return true;
    folder.ATTRS = attributes;
    return WriteFolderRecord(folder);
}

bool CCatalogAccess::ImportDiscCatalogue(const std::u16string& path, const VaultrineRoot& root)
{
    return ImportVaultrineCatalogue(path, root.name, root.discId, root.label);
}

// ---- Disc catalogues ----

bool CCatalogAccess::ImportVaultrineCatalogue(const std::u16string& path, const std::u16string& systemPath,
                                              const std::u16string& discId, const std::u16string& volumeName)
{
    // The version file says how old the disc's catalogue is; without one the catalogue is asked.
    std::int32_t code = 0;
    std::int32_t major = 0;
    std::int32_t minor = 0;
    int age = kVersionUnreadable;
    if (ReadCatalogVersionNumbers(path, major, minor)) {
        VersionCodeFromNumbers(major, minor, code);
        // A code of 0 means the numbers led to no known format, so they are not classified and the
        // next source gets its turn.
        if (code != 0)
            age = CDBConfigTable::ClassifyVersion(major, minor);
    }
    if (age == kVersionUnreadable && ReadVerBinFormatCode(path, code) && code != 0) {
        VersionNumbersFromCode(code, major, minor);
        age = CDBConfigTable::ClassifyVersion(major, minor);
    }
    if (age == kVersionUnreadable) {
        std::int32_t asked = 0;
        if (Requests().GetVaultrineVersion(&m_database, path.c_str(), &asked) != kRequestSucceeded || asked == 0)
            return false;
        code = asked;
        VersionNumbersFromCode(code, major, minor);
        age = CDBConfigTable::ClassifyVersion(major, minor);
    }
    std::u16string source = path;
    std::u16string converted;
    // Only an older catalogue is converted first; the other ages go to the import as they are. The
    // conversion gets no protocols when the database uses the manager's local ones, which makes it
    // build its target with the plain constructor.
    if (age == kVersionOlder) {
        const int rc = ConvertCatalogInTempFolder(m_database.GetProtocols() == &Requests().GetLocalProtocols()
                                                      ? nullptr
                                                      : m_database.GetProtocols(),
                                                  m_temporaryFolder, path, code, m_converterIds, converted);
        if (rc != kRequestSucceeded) {
            // The folder name was set before the conversion could fail, so its leftovers can be
            // removed here.
            DeleteFolderFiles(converted);
            return false;
        }
        source = converted;
    }
    // The request carries the disc catalogue's folder and the new root's system path; the disc's
    // identity is written onto the imported root afterwards.
    const bool imported =
        Requests().ImportCatalogFromCD(&m_database, source.c_str(), systemPath.c_str(), 0) == kRequestSucceeded;
    if (imported) {
        FolderRootRecord root;
        // The import request was given the system path for the new root, so the root is looked up
        // by that text. The returned value tells whether the import worked and does not depend on
        // this step.
        if (GetVaultrineRootByName(systemPath, root)) {
            root.DISC_ID = discId;
            root.SYS_PATH = systemPath;
            root.NAME = systemPath;
            root.VOL_NAME = volumeName;
            EditFolderRoot(root);
        }
    }
    // Non-empty only if a conversion took place, so this removes the temporary copy and never
    // files in the disc's own folder.
    if (!converted.empty())
        DeleteFolderFiles(converted);
    return imported;
}

std::int64_t CCatalogAccess::FindFileTypeByExtension(const std::u16string& extension)
{
    // An empty text would match every type, the folder type first.
    if (extension.empty())
        return 0;
    // The catalogue's filter is matched anywhere in a type's extension text, which is what a
    // "*extension*" pattern asks for.
    CaResultArray<CDBFileTypeRec> array;
    if (Requests().GetFileTypeList(&m_database, extension.c_str(), &array.records, &array.count) != kRequestSucceeded)
        return 0;
    const std::u16string wanted = orquil::text::ToUpper(extension);
    for (int i = 0; i < array.count; ++i) {
        // Checks the rows again without regard to case, and a part of the text is enough: "jp"
        // matches a list that contains "JPG". The first row that fits wins, in the order the
        // catalogue returned them.
        if (orquil::text::ToUpper(array.records[i].EXT_LIST).find(wanted) != std::u16string::npos)
            return array.records[i].FILE_TP_ID;
    }
    return 0;
}

// Returns the new identifier, or 0 when the type could not be added; AddAssetType does the same,
// and AssetTypeID relies on it.
std::int64_t CCatalogAccess::AddFileType(const std::u16string& name, const std::u16string& extensions)
{
    CDBFileTypeRec record;
    record.NAME = name;
    record.EXT_LIST = extensions;
    if (Requests().AddFileType(&m_database, &record) != kRequestSucceeded)
        return 0;
    return record.FILE_TP_ID;
}

bool CCatalogAccess::AttachFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId)
{
    // The request takes the asset type first and the file type second, the reverse of this
    // method's own order. Both are 64-bit numbers, so the compiler would not notice a swap.
    return Requests().AddFileTypeToAssetType(&m_database, assetTypeId, fileTypeId) == kRequestSucceeded;
}

std::int64_t CCatalogAccess::AddAssetType(const std::u16string& name, const std::u16string& description)
{
    CDBAssetTypeRec record;
    record.NAME = name;
    record.DESCR = description;
    if (Requests().AddAssetType(&m_database, &record) != kRequestSucceeded)
        return 0;
    return record.ASST_TP_ID;
}

// Gives the catalogue's identifier for one of the built-in asset types. The first successful call
// reads the list, adds missing types and keeps the result for this access; later calls answer from
// memory.
std::int64_t CCatalogAccess::AssetTypeID(AssetTypeSlot slot)
{
    // Held during the requests too, so two threads asking for the first time cannot both find a
    // type missing and add it twice.
    std::lock_guard guard(m_assetTypeLock);
    if (!m_assetTypesKnown) {
        CaResultArray<CDBAssetTypeRec> array;
        if (Requests().GetAssetTypeList(&m_database, &array.records, &array.count) != kRequestSucceeded)
            return 0;
        struct Known {
            AssetTypeSlot slot;
            const char16_t* name;
            const char16_t* description;
        };
        const Known known[] = {{kImageAssets, u"Image", u"Image Assets"},
                               {kMediaAssets, u"Media", u"Media Assets"},
                               {kArchiveAssets, u"Archive", u"Archive Assets"},
                               {kFolderAssets, u"Folder", nullptr}};
        // Collected locally and stored only when complete. A failure on the way returns 0 with
        // m_assetTypesKnown still false, so the next call starts over and finds by name any types
        // already added.
        std::array<std::int64_t, kAssetTypeCount> ids{};
        for (const Known& type : known) {
            array.ForEach([&](const CDBAssetTypeRec& row) {
                // The test for 0 lets the first row with a matching name win if the catalogue has
                // several.
                if (ids[type.slot] == 0 && CaEqualsIgnoringCase(row.NAME, type.name))
                    ids[type.slot] = row.ASST_TP_ID;
            });
            // The order of the conditions matters: the type is added only when it was not found
            // and has a description, and the assignment inside the last one both stores the new
            // identifier and tests it for failure.
            if (ids[type.slot] == 0 && type.description != nullptr &&
                (ids[type.slot] = AddAssetType(type.name, type.description)) == 0)
                return 0;
        }
        m_assetTypeIds = ids;
        m_assetTypesKnown = true;
    }
    return m_assetTypeIds[slot];
}

// ---- Calendar days and synchronised devices ----

bool CCatalogAccess::GetDateInfoListByDate(const CDBDate& day, std::vector<CDBDateInfoRec>& records)
{
    CaResultArray<CDBDateInfoRec> array;
    if (Requests().GetDateInfoListByDate(&m_database, day, &array.records, &array.count) != kRequestSucceeded)
        return false;
    // Cleared after the request has succeeded, so a failed call leaves the caller's list alone;
    // the two device lists below follow the same rule.
    records.clear();
    array.ForEach([&](const CDBDateInfoRec& record) { records.push_back(record); });
    return true;
}

bool CCatalogAccess::UpdateDateInfoByDate(CDBDateInfoRec& record, const CDBDate& day)
{
    return Requests().UpdateDateInfoByDate(&m_database, &record, day) == kRequestSucceeded;
}

bool CCatalogAccess::DeleteDateInfoByDate(const CDBDate& day)
{
    return Requests().DeleteDateInfoByDate(&m_database, day) == kRequestSucceeded;
}

bool CCatalogAccess::GetSyncDeviceList(std::vector<CDBSyncDeviceRec>& devices)
{
    CaResultArray<CDBSyncDeviceRec> array;
    if (Requests().GetSyncDeviceList(&m_database, &array.records, &array.count) != kRequestSucceeded)
        return false;
    devices.clear();
    array.ForEach([&](const CDBSyncDeviceRec& device) { devices.push_back(device); });
    return true;
}

// The caller's own record goes to the request, not a copy, so anything the request writes into it
// is visible to the caller. EditSyncDevice and AddJoinSyncDeviceAsset pass theirs in the same way.
bool CCatalogAccess::AddSyncDevice(CDBSyncDeviceRec& device)
{
    return Requests().AddSyncDevice(&m_database, &device) == kRequestSucceeded;
}

bool CCatalogAccess::EditSyncDevice(CDBSyncDeviceRec& device)
{
    return Requests().EditSyncDevice(&m_database, &device) == kRequestSucceeded;
}

bool CCatalogAccess::DeleteSyncDevice(std::int64_t deviceId)
{
    return Requests().DeleteSyncDevice(&m_database, deviceId) == kRequestSucceeded;
}

// The option goes to the request unchanged. The rows are copied out before the result array frees
// them, so the caller's list stands on its own.
bool CCatalogAccess::GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, std::uint32_t option,
                                                            std::vector<CDBJoinSyncDeviceAssetRec>& joins)
{
    CaResultArray<CDBJoinSyncDeviceAssetRec> array;
    if (Requests().GetJoinSyncDeviceAssetListBySyncDevice(&m_database, deviceId, option, &array.records,
                                                          &array.count) != kRequestSucceeded)
        return false;
    joins.clear();
    array.ForEach([&](const CDBJoinSyncDeviceAssetRec& join) { joins.push_back(join); });
    return true;
}

bool CCatalogAccess::AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec& join)
{
    return Requests().AddJoinSyncDeviceAsset(&m_database, &join) == kRequestSucceeded;
}

bool CCatalogAccess::DeleteJoinSyncDeviceAsset(std::int64_t joinId)
{
    return Requests().DeleteJoinSyncDeviceAsset(&m_database, joinId) == kRequestSucceeded;
}
