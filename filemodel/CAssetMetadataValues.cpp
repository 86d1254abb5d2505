// An asset's metadata values by tag: from its record, the catalogue's field values or the file,
// and back.

#include "filemodel/CAsset.h"
#include "imageio/CMetadataLibWrapper.h"
#include "metadata/CMakerNoteCache.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/TimeConv.h"

#include <charconv>

// Returns the first match, or null when there is none. Add looks here before inserting, so an
// identifier it has stored is not stored twice.
AssetFieldValue* AssetFieldValueMap::Find(std::int64_t fieldId)
{
    for (auto& value : m_values)
        if (value.fieldId == fieldId)
            return &value;
    return nullptr;
}

// An existing entry comes back as it is, with its old type, status and content; the type argument
// counts for a new entry alone. A new entry starts with status 0, not changed and without content,
// so making room for a field does not claim a value for it.
AssetFieldValue& AssetFieldValueMap::Add(std::int64_t fieldId, std::int32_t type)
{
    if (AssetFieldValue* existing = Find(fieldId))
        return *existing;
    m_values.push_back(AssetFieldValue{fieldId, type, 0, false, {}});
    return m_values.back();
}

namespace {

/// The key of a field's value in the record's map: its catalogue field identifier, or for a field
/// the catalogue does not bind (identifier 0, or no catalogue at all) its tag negated, so that
/// unbound fields never share one value.
std::int64_t FieldValueKey(const MetadataField& field, int tag)
{
    const std::int64_t id = field.GetExtra();
    // Catalogue identifiers stay positive and unbound keys become negative: an unbound tag 60 gets
    // the key -60. GetDatabaseFieldValue relies on the sign to skip the catalogue for such fields.
    return id != 0 ? id : -static_cast<std::int64_t>(tag);
}

std::int64_t FileTimeValue(const FILETIME& time)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298. SetMetadataValue's ticksOf splits the number again.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Both ends belong to the range. Tags 480 and 481 lie between the maker notes and the IPTC tags,
// and GetMetadataValue gates them as EXIF.
bool IsMakerNoteTag(int tag) { return tag >= 196 && tag <= 479; }

/// Hands a catalogue field value to the value's setter of its type; false when nothing is set.
bool DeliverFieldValue(const AssetFieldValue& stored, MetadataValue& value, const MetadataField& field,
                       ICatalogAccess* catalog)
{
    const auto& content = stored.content;
    // The field's type decides which alternative of the content is looked for. Content of another
    // type is refused, not converted, so ContentOf must store the same alternative for a type as
    // is read here.
    switch (field.GetType()) {
    case kFieldTypeInteger:
        return std::holds_alternative<std::int64_t>(content) &&
               value.SetInt(&field, static_cast<std::int32_t>(std::get<std::int64_t>(content)));
    // A stored 0 is not delivered: a false flag reads as no value, while an integer field does
    // deliver its 0.
    case kFieldTypeBoolean: {
        const auto* flag = std::get_if<std::int64_t>(&content);
        return flag && *flag != 0 && value.SetInt(&field, static_cast<std::int32_t>(*flag));
    }
    case kFieldTypeDouble:
        return std::holds_alternative<double>(content) && value.SetDouble(&field, std::get<double>(content));
    case kFieldTypeDateTime: {
        const auto* time = std::get_if<std::int64_t>(&content);
        // Below one millisecond is no date.
        return time && *time >= 10000 && value.SetInt64(&field, *time);
    }
    case kFieldTypeString:
    case kFieldTypeMemo:
        return std::holds_alternative<std::u16string>(content) &&
               value.SetString(&field, std::get<std::u16string>(content));
    case kFieldTypeBinaryMemo: {
        // Missing bytes are delivered as an empty blob, where most other types answer false for
        // missing content.
        const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&content);
        return value.SetBlob(&field, bytes ? *bytes : std::vector<std::uint8_t>{});
    }
    case kFieldTypeRational: {
        const auto* rational = std::get_if<Rational>(&content);
        // 0/0 stands for no value. 0/1 is a real zero and passes.
        if (!rational || (rational->GetNumerator() == 0 && rational->GetDenominator() == 0))
            return false;
        return value.SetRational(&field, *rational);
    }
    case kFieldTypeSingleLookupList: {
        const auto* item = std::get_if<MetadataLookupItem>(&content);
        return item && value.SetStringList(&field, {*item});
    }
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        const auto* ids = std::get_if<std::vector<std::int64_t>>(&content);
        // A missing or empty list answers true and leaves the value untouched, so a caller that
        // needs items has to look at the value and not at the result alone.
        if (!ids || ids->empty())
            return true;
        MetadataValue::LookupItemList items;
        // The record keeps identifiers alone, so names are looked up again on each delivery. An
        // identifier the catalogue does not know is dropped, and with no catalogue the delivered
        // list is empty.
        for (std::int64_t id : *ids) {
            MetadataLookupItem item;
            if (catalog && catalog->GetLookupListItemInfo(id, item))
                items.push_back(std::move(item));
        }
        return value.SetStringList(&field, items);
    }
    default:
        return false;
    }
}

/// The catalogue content of a value being stored, by the field's type.
AssetFieldValue::Content ContentOf(const MetadataValue& source, const MetadataField& field)
{
    // The getters run on a copy, so the caller's const value stays as it is. Their results are not
    // tested: each output starts at a default, and that default is what gets stored if the getter
    // sets nothing.
    MetadataValue value(source);
    switch (field.GetType()) {
    case kFieldTypeInteger:
    // Flags and integers share the 64-bit alternative, which is the one DeliverFieldValue asks for
    // in both cases.
    case kFieldTypeBoolean: {
        std::int32_t integer = 0;
        value.GetInt(integer);
        return std::int64_t{integer};
    }
    case kFieldTypeDouble: {
        double real = 0;
        value.GetDouble(real);
        return real;
    }
    case kFieldTypeDateTime: {
        // A time left at 0 is stored as 0. It lies below the 10000 ticks DeliverFieldValue asks
        // for, so it reads back as no date.
        std::int64_t time = 0;
        value.GetInt64(time);
        return time;
    }
    case kFieldTypeString:
    case kFieldTypeMemo: {
        std::u16string text;
        value.GetDisplayText(text);
        return text;
    }
    case kFieldTypeBinaryMemo: {
        // If both stay untouched, null plus 0 makes an empty vector, which is valid.
        const std::uint8_t* bytes = nullptr;
        std::int32_t length = 0;
        value.GetBlob(bytes, length);
        return std::vector<std::uint8_t>(bytes, bytes + length);
    }
    case kFieldTypeSingleLookupList: {
        MetadataValue::LookupItemList items;
        value.GetStringList(items);
        // The first item alone is kept, since the field holds a single choice.
        return items.empty() ? AssetFieldValue::Content{} : AssetFieldValue::Content{items.front()};
    }
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        MetadataValue::LookupItemList items;
        value.GetStringList(items);
        // Only the identifiers go into the record. The items' texts are lost here and come back
        // through the catalogue in DeliverFieldValue.
        std::vector<std::int64_t> ids;
        for (const auto& item : items)
            ids.push_back(item.itemId);
        return ids;
    }
    case kFieldTypeRational: {
        Rational rational;
        value.GetRational(rational);
        return rational;
    }
    default:
        return {};
    }
}

} // namespace

// Finds or loads the field's entry as the mode asks, then delivers it through DeliverFieldValue.
// Status 1 marks an entry that holds a value. It works on the record without locking, so the
// caller must hold m_lock, as GetMetadataValue does.
bool CAsset::GetDatabaseFieldValue(MetadataValue& value, int tag, const MetadataField& field, int mode)
{
    const std::int64_t fieldId = FieldValueKey(field, tag);
    ICatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogAccess() : nullptr;
    // Ensure creates the map if the record has none, which is why the lookup below can use Get()
    // without a null test.
    AssetFieldValueMap& map = m_record.fieldValues.Ensure();
    bool loadedFromCatalog = false;
    // An unbound field has nothing in the catalogue.
    auto load = [&] { return fieldId > 0 && LoadFromCatalog({fieldId}, 0); };
    auto scan = [&](int scanMode) {
        // The scan stores what it finds in the record, and the final lookup picks it up there. The
        // row is written back in the read-and-store mode alone; a catalogue-then-file read that
        // ends up here leaves the catalogue as it was.
        const bool scanned = ScanFileMetadata(tag, 0);
        if (scanMode == kReadFileThenStore && !IsOutsideCatalog(0))
            StoreRecord(true, true);
        return scanned;
    };

    AssetFieldValue* stored = m_record.fieldValues.Get()->Find(fieldId);
    switch (mode) {
    case kReadRecordOnly:
        break;
    case kReadCatalogOnly:
        if (stored)
            break; // delivered as it is, whatever its status
        [[fallthrough]];
    // An entry already held does not stop a reload: Add returns it unchanged and the catalogue is
    // asked again. Add makes sure the field has an entry before the load.
    case kReadReloadCatalog:
        if (IsOutsideCatalog(0))
            return false;
        map.Add(fieldId, field.GetType());
        if (!load())
            return false;
        loadedFromCatalog = true;
        break;
    case kReadCatalogThenFile: {
        // An entry with status 1 is answered at once. One with another status was asked for
        // before, so the catalogue is not asked for the value again and the file is considered
        // next.
        if (stored && stored->status == 1)
            break;
        if (!stored) {
            map.Add(fieldId, field.GetType());
            if (!IsOutsideCatalog(0) && load()) {
                loadedFromCatalog = true;
                AssetFieldValue* fresh = m_record.fieldValues.Get()->Find(fieldId);
                if (fresh && fresh->status == 1)
                    break;
            }
        }
        // From tag 50 on, the record's scan flag can spare a file read. If neither the record nor
        // the catalogue can tell whether the file was scanned, it is scanned now.
        if (tag >= 50) {
            if (!m_record.IsLoaded(kFieldHasExifScn) && LoadFromCatalog({}, kFieldHasExifScn) == false) {
                if (!scan(mode))
                    return false;
                break;
            }
            if (m_record.HASEXIFSCN == kTriYes)
                break; // scanned before: what there is is all there is
            // The answer is now to come from the file, so the status test for catalogue answers at
            // the end must not apply to it.
            loadedFromCatalog = false;
        }
        if (!scan(mode))
            return false;
        break;
    }
    case kReadFileThenStore:
    case kReadFileOnly:
        if (!scan(mode))
            return false;
        break;
    default:
        return false;
    }

    // Looked up afresh, because the adds, loads and scans above may have moved or replaced the
    // entries, and a pointer taken before them may no longer hold.
    stored = m_record.fieldValues.Get() ? m_record.fieldValues.Get()->Find(fieldId) : nullptr;
    if (!stored)
        return false;
    // The catalogue was asked and the entry still has no value, so its content must not be
    // delivered as one.
    if (loadedFromCatalog && stored->status != 1)
        return false;
    return DeliverFieldValue(*stored, value, field, catalog);
}

// Gives a date field as one 64-bit number. Tag 83 is special: its answer is kept between calls and
// can be returned without taking m_lock. The other tags go through GetMetadataValue. For tag 83
// the ticks are left alone when there is no date, so the caller must test the result first.
bool CAsset::GetDateTicks(int tag, std::int64_t& ticks, int mode)
{
    if (tag != 83) {
        MetadataValue value;
        if (!GetMetadataValue(tag, value, mode))
            return false;
        // Set to 0 first, so a value that yields no 64-bit number gives 0 together with true.
        ticks = 0;
        value.GetInt64(ticks);
        return true;
    }
    // As GetMetadataValue's case 83 and the value's SetInt64 and GetInt64.
    const bool keepable = mode == kReadRecordOnly || mode == kReadCatalogOnly || mode == kReadCatalogThenFile;
    // The kept answer serves three modes. A reload or a read of the file has to go to its source
    // each time, so those modes neither use the kept key nor replace it.
    bool dated = false;
    if (keepable && KeptDateKey(mode, dated, ticks))
        return dated;
    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    // A missing field or one of another type answers false, as SetInt64 through that field would
    // have to fit a date.
    if (!field || field->GetType() != kFieldTypeDateTime)
        return false;
    std::lock_guard guard(m_lock);
    // Taken before the date is read. If the count moves during the read, the key carries the old
    // count and KeptDateKey refuses it. That costs one more read instead of answering with an
    // outdated date.
    const std::uint32_t inputs = m_dateInputs.load(std::memory_order_acquire);
    FILETIME date{};
    dated = GetExifDate(date, mode) && !IsFileTimeEmpty(date);
    if (dated)
        ticks = FileTimeValue(date);
    // Kept only where reading again the same way gives the same answer: a read that went to the
    // catalogue or the file for a date and found none would go again.
    const bool settled = keepable && !IsTriUnknown(m_exifKind.load()) &&
                         (mode == kReadRecordOnly ||
                          (m_record.IsLoaded(kFieldExifDate) && (dated || mode == kReadCatalogOnly)));
    // For example, a catalogue-then-file read that finds no date is not kept, but the same result
    // of a catalogue-only read is, once the date column is loaded and the EXIF kind is known.
    if (settled)
        KeepDateKey(inputs, mode, dated, dated ? ticks : 0);
    return dated;
}

namespace {

/// How a kept date key was read: set, dated or not, in which mode.
std::uint32_t DateKeyHow(int mode, bool dated)
{
    // Bit 0 is set in every key, so a tag can't be 0, which means none, even with a count and mode
    // of 0. Bit 1 says dated and the mode starts at bit 2. Mode 3 with a date gives 1 + 2 + 12 =
    // 15, without one 13.
    return 1u | (dated ? 2u : 0u) | (static_cast<std::uint32_t>(mode) << 2);
}

} // namespace

// Reads the kept date without a lock. The tag is read before and after the ticks, and the pair
// counts only if the tag is the same both times and not 0. False means that nothing usable is
// kept; whether there is a date is told by dated.
bool CAsset::KeptDateKey(int mode, bool& dated, std::int64_t& ticks) const noexcept
{
    // The acquire pairs with the last store in KeepDateKey: whoever sees its tag also sees the
    // ticks stored before it.
    const std::uint64_t tag = m_dateKeyTag.load(std::memory_order_acquire);
    const std::int64_t kept = m_dateKeyTicks.load(std::memory_order_relaxed);
    // Keeps the second read of the tag from moving ahead of the read of the ticks; without it a
    // rewrite between the two could go unnoticed.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (tag == 0 || m_dateKeyTag.load(std::memory_order_relaxed) != tag)
        return false; // none, or rewritten meanwhile
    // The upper half is the input count at the time of the read. A different count now means
    // something the date depends on has changed since.
    if (static_cast<std::uint32_t>(tag >> 32) != m_dateInputs.load(std::memory_order_acquire))
        return false;
    const auto how = static_cast<std::uint32_t>(tag);
    // The dated bit is masked out, as the caller can't know it beforehand. For mode 3 both 15 and
    // 13 reduce to 13 and match; a key kept under another mode does not.
    if ((how & ~2u) != DateKeyHow(mode, false))
        return false;
    dated = (how & 2u) != 0;
    if (dated)
        ticks = kept;
    return true;
}

// The writing side of KeptDateKey. GetDateTicks calls it with m_lock held, which keeps two writers
// from mixing their steps; readers do not take that lock.
void CAsset::KeepDateKey(std::uint32_t inputs, int mode, bool dated, std::int64_t ticks) noexcept
{
    // The tag is cleared before the ticks change. With the fence below, a reader that picks up the
    // new ticks can't find the old tag on its second look, so it rejects the pair.
    m_dateKeyTag.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_dateKeyTicks.store(ticks, std::memory_order_relaxed);
    // Stored last and with release, as it makes the ticks valid. Count 7, mode 3 and a date give
    // 0x000000070000000F.
    m_dateKeyTag.store((std::uint64_t{inputs} << 32) | DateKeyHow(mode, dated), std::memory_order_release);
}

// Maker-note tags go to their cache, tags with a record column or a derived text are answered in
// the switch, and the rest come from the field value map. The lock is not taken for the whole
// method, because LoadFileFields must be called without it. Where it is held, the loaders take it
// again on the same thread, so m_lock has to be recursive.
bool CAsset::GetMetadataValue(int tag, MetadataValue& value, int mode)
{
    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    if (!field)
        return false;
    if (IsMakerNoteTag(tag))
        return GetMakerNoteText(tag, value);

    auto text = [&](std::u16string s) { return value.SetString(field, s); };
    // The number is taken by reference on purpose. Callers pass the loading call and the variable
    // it fills as two arguments whose order of evaluation is not fixed; by value, the variable
    // could be copied before it is filled.
    auto integer = [&](bool established, const std::int32_t& v) { return established && value.SetInt(field, v); };
    // Loading and copying happen under one lock, so no other thread can change the column in
    // between.
    auto recordText = [&](std::uint64_t mask, SparseText AssetRecord::*member) {
        std::lock_guard guard(m_lock);
        return LoadTextField(mask, tag, mode) && value.SetString(field, (m_record.*member).Get());
    };
    // An unknown flag is delivered as 0, the same as no.
    auto recordFlag = [&](std::uint64_t mask, TriState AssetRecord::*member) {
        std::lock_guard guard(m_lock);
        return LoadTextField(mask, tag, mode) && value.SetInt(field, m_record.*member == kTriYes ? 1 : 0);
    };
    auto recordTime = [&](std::uint64_t mask, FILETIME AssetRecord::*member, bool file) {
        // Each loader takes the lock itself; a file refresh reads the disk without it.
        const bool established = file ? LoadFileFields(mask, mode) : LoadTextField(mask, tag, mode);
        std::lock_guard guard(m_lock);
        return established && value.SetInt64(field, FileTimeValue(m_record.*member));
    };

    switch (tag) {
    case 5: {
        const std::u16string name = GetName();
        // Only the last extension goes: "a.b.jpg" gives "a.b" and ".jpg" gives an empty text. A
        // name without a dot stays whole.
        const std::size_t dot = name.rfind(u'.');
        return text(dot == std::u16string::npos ? name : name.substr(0, dot));
    }
    case 6:
        return text(GetFolderPath());
    case 8: {
        std::uint64_t size = 0;
        // The size travels as a double, which is exact up to 2^53 bytes.
        return GetFileSize(size, mode) && value.SetDouble(field, static_cast<double>(size));
    }
    case 9: {
        std::u16string size;
        return GetFileSizeText(size, mode) && text(size);
    }
    case 10:
        return recordTime(kFieldFtModified, &AssetRecord::FTMODIFIED, true);
    case 11:
        return recordTime(kFieldFtCreated, &AssetRecord::FTCREATED, true);
    case 12:
        return recordTime(kFieldFtAccessed, &AssetRecord::FTACCESSED, true);
    case 13:
        return value.SetInt(field, IsReadOnly() ? 1 : 0);
    case 14:
        return value.SetInt(field, IsHidden() ? 1 : 0);
    case 17:
        return recordText(kFieldAuthor, &AssetRecord::AUTHOR);
    case 19:
        return recordText(kFieldCaption, &AssetRecord::CAPTION);
    case 20:
        return recordText(kFieldNotes, &AssetRecord::NOTES);
    case 31:
        return recordText(kFieldLabel, &AssetRecord::LABEL);
    case 25:
        return recordText(kFieldRpp, &AssetRecord::RPP);
    case 18:
        return recordTime(kFieldZelDate, &AssetRecord::ZELDATE, false);
    case 21: {
        std::lock_guard guard(m_lock);
        const bool established = LoadTextField(kFieldRating, tag, mode);
        return integer(established, m_record.RATING);
    }
    case 22:
    case 23: {
        if (IsOutsideCatalog(0))
            return false;
        // m_dataManager can't be null here, as without it there would be no field and the method
        // would have returned at the top.
        ICatalogAccess* catalog = m_dataManager->GetCatalogAccess();
        std::int64_t assetId = 0;
        {
            // The lock is held for the identifier alone and let go before the catalogue reads the
            // rows.
            std::lock_guard guard(m_lock);
            assetId = GetAssetID(mode);
        }
        std::vector<MetadataIDEntry> rows;
        // An identifier of 0 or less means the asset has no row, hence no keywords or categories
        // to ask for.
        if (!catalog || assetId <= 0)
            return false;
        const bool read = tag == 22 ? catalog->GetKeywordStatusList(assetId, rows)
                                    : catalog->GetCategoryStatusList(assetId, rows);
        if (!read)
            return false;
        IMetadataCatalog* names = m_dataManager->GetMetadataCatalog();
        return tag == 22 ? value.SetKeywords(field, std::move(rows), names)
                         : value.SetCategories(field, std::move(rows), names);
    }
    case 24:
        return recordFlag(kFieldTagged, &AssetRecord::TAGGED);
    case 26:
        return recordFlag(kFieldZelDbUpOff, &AssetRecord::ZELDBUPOFF);
    case 27:
        return recordFlag(kFieldImgEdited, &AssetRecord::IMGEDITED);
    case 28:
        return recordFlag(kFieldDeveloped, &AssetRecord::DEVELOPED);
    case 30:
        return recordFlag(kFieldRppUsed, &AssetRecord::RPPUSED);
    case 32:
        return recordFlag(kFieldIsThmbRot, &AssetRecord::ISTHMBROT);
    case 40: {
        std::int32_t bits = 0;
        return integer(GetBitDepth(bits, mode), bits);
    }
    case 41: {
        const bool established = LoadFileFields(kFieldAttrs, mode);
        std::lock_guard guard(m_lock);
        return integer(established, static_cast<std::int32_t>(m_record.ATTRS));
    }
    case 42: {
        std::int32_t height = 0;
        return integer(GetHeight(height, mode), height);
    }
    case 43: {
        std::int32_t pages = 0;
        return integer(GetPageCount(pages, mode), pages);
    }
    case 45: {
        std::int32_t width = 0;
        return integer(GetWidth(width, mode), width);
    }
    case 44: {
        // The item carries the decoder format code as its identifier and key, both ways.
        ImageTypeItem item;
        {
            std::lock_guard guard(m_lock);
            // Passing an item makes LoadImageType fail when the table does not know the type.
            // Without one it would accept the format of the file's name, and there would be no
            // item to deliver here.
            if (!LoadImageType(mode, &item))
                return false;
        }
        const std::uint32_t code = item.FormatCode();
        char digits[16];
        // A 32-bit code has at most 10 digits, so the 16 characters suffice and the error code
        // needs no test. The text is not null-terminated, so the string is built from the end
        // pointer.
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, code);
        MetadataLookupItem rec{code, field->GetLookupListID(), std::string(digits, end), item.value};
        return value.SetStringList(field, {rec});
    }
    case 83: {
        FILETIME date{};
        // An empty date is reported as no value, so callers don't have to recognise a zero time.
        if (!GetExifDate(date, mode) || IsFileTimeEmpty(date))
            return false;
        return value.SetInt64(field, FileTimeValue(date));
    }
    case 7:
        return text(GetTypeName());
    case 15:
        // Mode 3 answers from what is known, without looking on the disk.
        return value.SetInt(field, HasAudioAnnotation(mode == kReadRecordOnly, false) ? 1 : 0);
    case 46:
    case 47:
    case 48:
    case 49: {
        std::u16string derived;
        const bool established = tag == 46   ? GetImageMemoryText(derived, mode)
                                 : tag == 47 ? GetImageInfoText(derived, mode)
                                 : tag == 48 ? GetOrientationText(derived, mode)
                                             : GetDimensionsText(derived, mode);
        // An empty text is no value, as an empty date is.
        return established && !derived.empty() && text(derived);
    }
    case 4:
    case 16:
        return false;
    default:
        break;
    }

    // Tags above 49 are asked for only if the picture can carry that kind of metadata: 53 is the
    // comment, 172 to 195 media, 482 to 519 IPTC, and what is left counts as EXIF. Tags up to 49
    // that the switch didn't handle skip the test. It runs before the lock below is taken.
    if (tag > 49) {
        int supported = 0;
        bool established = false;
        if (tag == 53)
            established = SupportsCommentMetadata(supported, mode);
        else if (tag >= 172 && tag <= 195)
            established = SupportsMediaMetadata(supported, mode);
        else if (tag >= 482 && tag <= 519)
            established = SupportsIptcMetadata(supported, mode);
        else
            established = SupportsExifMetadata(supported, mode);
        if (!established || !supported)
            return false;
    }
    std::lock_guard guard(m_lock);
    return GetDatabaseFieldValue(value, tag, *field, mode);
}

// True means the tag was accepted, not that something changed: derived tags, an empty item list
// for tag 44 and tag 25 outside the record-only mode return true and store nothing. Columns go
// through their setters; the remaining fields go to the value map, after the file if the mode asks
// for it.
bool CAsset::SetMetadataValue(int tag, const MetadataValue& value, int updateMode, std::intptr_t extra1,
                              int extra2)
{
    // Maker-note text goes into the asset's cache alone. The update mode is not passed on, so
    // neither the file nor the catalogue is written.
    if (IsMakerNoteTag(tag))
        return SetMakerNoteText(tag, value);
    // Values that live in record columns go to their setters, where the getters read them. With
    // extra2 the catalogue's own fields change quietly: the value came from the file (its program
    // fields), so nothing waits to be written into it.
    const bool quiet = extra2 != 0;
    // The reverse of FileTimeValue: 4294967298 becomes high 1 and low 2. The cast to unsigned
    // comes first so that the shift moves plain bits whatever the sign.
    auto ticksOf = [](std::int64_t ticks) {
        FILETIME time;
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
        return time;
    };
    std::int32_t number = 0;
    switch (tag) {
    case 4: case 5: case 6: case 7: case 9: case 22: case 23: case 46: case 47: case 48: case 49:
        return true; // derived, or assigned through the keyword and category managers
    case 8: {
        double size = 0;
        // A size may arrive as a double, as GetMetadataValue gives it, or as a whole number; it is
        // refused if it is neither.
        if (!value.GetDouble(size)) {
            std::int64_t whole = 0;
            if (!value.GetInt64(whole))
                return false;
            size = static_cast<double>(whole);
        }
        SetFileSize(size, updateMode);
        return true;
    }
    case 10:
    case 11:
    case 12: {
        std::int64_t ticks = 0;
        if (!value.GetInt64(ticks))
            return false;
        const FILETIME time = ticksOf(ticks);
        if (tag == 10)
            SetModifiedTime(time, updateMode);
        else if (tag == 11)
            SetCreatedTime(time, updateMode);
        else
            SetAccessedTime(time, updateMode);
        return true;
    }
    case 13:
    case 14:
    case 24:
    case 27:
    case 30:
    case 32:
    case 40:
    case 41:
    case 42:
    case 43:
    case 45:
        // One test serves the whole group: a value that isn't a number is refused before a setter
        // runs. In the inner switch the default can only be tag 45.
        if (!value.GetInt(number))
            return false;
        switch (tag) {
        case 13: SetReadOnly(number != 0, updateMode); break;
        case 14: SetHidden(number != 0, updateMode); break;
        case 24: SetTagged(number != 0, updateMode, extra1 != 0, quiet); break;
        case 27: SetImageEdited(number != 0, updateMode); break;
        case 30: SetDevelopSettingsUsed(number != 0, updateMode); break;
        case 32: SetThumbnailRotated(number != 0, updateMode); break;
        case 40: SetBitDepth(number, updateMode); break;
        case 41: SetAttributes(static_cast<std::uint32_t>(number), updateMode); break;
        case 42: SetHeight(number, updateMode); break;
        case 43: SetPageCount(number, updateMode); break;
        default: SetWidth(number, updateMode); break;
        }
        return true;
    case 44: {
        // The item carries the decoder format code as its identifier, as GetMetadataValue gives it.
        MetadataValue::LookupItemList items;
        if (MetadataValue(value).GetStringList(items) && !items.empty())
            SetImageFormatCode(static_cast<std::uint32_t>(items.front().itemId & 0xFFFFFFFFu), updateMode);
        return true;
    }
    case 17:
    case 19:
    case 20:
    case 31: {
        std::u16string text;
        MetadataValue copy(value);
        copy.GetDisplayText(text);
        if (tag == 17)
            SetAuthor(text, updateMode, quiet);
        else if (tag == 19)
            SetCaption(text, updateMode, quiet);
        else if (tag == 20)
            SetNotes(text, updateMode, quiet);
        else
            SetLabel(text, updateMode, quiet);
        return true;
    }
    case 21: {
        std::int32_t rating = 0;
        if (!value.GetInt(rating))
            return false;
        SetRating(rating, updateMode, quiet);
        return true;
    }
    case 18: {
        std::int64_t ticks = 0;
        if (!value.GetInt64(ticks))
            return false;
        SetDatabaseDate(ticksOf(ticks), updateMode, quiet);
        return true;
    }
    case 83: {
        // The date taken lives in its own column; mode 0 writes it into the file first.
        std::int64_t ticks = 0;
        if (!value.GetInt64(ticks))
            return false;
        return SetExifDate(ticksOf(ticks), updateMode);
    }
    case 25: {
        // The other modes are accepted without storing anything. The column is set directly here,
        // so it has to be marked changed by hand.
        if (updateMode == kUpdateRecordOnly) {
            std::lock_guard guard(m_lock);
            MetadataValue copy(value);
            std::u16string settings;
            copy.GetDisplayText(settings);
            m_record.RPP = std::move(settings);
            m_record.MarkChanged(kFieldRpp);
        }
        return true;
    }
    default:
        break;
    }

    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    if (!field)
        return false;
    std::lock_guard guard(m_lock);
    AssetFieldValueMap& map = m_record.fieldValues.Ensure();
    // The file is written before the record, so a refused or failed write leaves the stored value
    // as it was. m_dataManager is set here, since the handler came from it.
    if (updateMode == kUpdateFileFirst && tag > 49) {
        if (tag >= 172 && tag <= 195)
            return false; // media fields are never written into files
        if (!m_dataManager->WriteMetadataToFile(*this, tag, value))
            return false;
    }
    // Add returns the field's existing entry, so a second write replaces the first. The reference
    // is used up before the rescan below, which may touch the map.
    AssetFieldValue& stored = map.Add(FieldValueKey(*field, tag), field->GetType());
    stored.content = ContentOf(value, *field);
    // With status 1 a later catalogue-then-file read returns this value at once, without asking
    // the catalogue or the file.
    stored.status = 1;
    stored.changed = true;
    if (updateMode == kUpdateFileFirst && tag > 49)
        RescanPartnersOfWrite({tag});
    // A value for the record alone needs no word from the catalogue (an import sets dozens).
    if (updateMode == kUpdateRecordOnly || IsOutsideCatalog(0) || m_record.ASSET_ID == 0)
        return true;
    // Updates an existing row and does not add one; an asset without an ASSET_ID has already
    // returned above.
    StoreRecord(false, false);
    return true;
}

// Both coordinates must be there and have a text. A position whose texts are empty counts as none,
// which is how RemoveGPSLocation leaves the record. With recordOnly, neither the catalogue nor the
// file is read for them.
bool CAsset::HasGPSLocation(bool recordOnly)
{
    const int mode = recordOnly ? kReadRecordOnly : kReadCatalogThenFile;
    MetadataValue latitude, longitude;
    std::u16string latitudeText, longitudeText;
    return GetMetadataValue(142, latitude, mode) && GetMetadataValue(144, longitude, mode) &&
           latitude.GetDisplayText(latitudeText) && longitude.GetDisplayText(longitudeText) &&
           !latitudeText.empty() && !longitudeText.empty();
}

namespace {

/// The asset as its maker-note cache reads it.
class MakerNoteSource final : public IMakerNoteAsset {
public:
    // Holds a plain reference, so it must not outlive the asset. GetMakerNoteText makes one on the
    // stack for a single lookup.
    explicit MakerNoteSource(CAsset& asset) : m_asset(asset) {}
    bool GetMetadataValue(int slot, MetadataValue& value, int readMode) override
    {
        return m_asset.GetMetadataValue(slot, value, readMode);
    }
    bool IsMetadataScanned() override { return m_asset.IsMetadataScanned(); }

private:
    CAsset& m_asset;
};

// Maker notes are handled as text only. A tag in the range whose field is missing or has another
// type is refused by both the getter and the setter.
bool IsMakerNoteTextField(int tag, const MetadataField* field)
{
    return IsMakerNoteTag(tag) && field != nullptr &&
           (field->GetType() == kFieldTypeString || field->GetType() == kFieldTypeMemo);
}

} // namespace

bool CAsset::GetMakerNoteText(int tag, MetadataValue& value)
{
    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    if (!IsMakerNoteTextField(tag, field))
        return false;
    std::u16string text;
    {
        // The lock covers making the cache and the lookup. The cache reads the asset through
        // MakerNoteSource, which enters GetMetadataValue again on this thread while the lock is
        // held.
        std::lock_guard guard(m_lock);
        if (!m_makerNotes)
            m_makerNotes = std::make_unique<CMakerNoteCache>();
        MakerNoteSource source(*this);
        if (!m_makerNotes->Lookup(source, *handler, tag, text))
            return false;
    }
    // An empty text is no value, as an empty date is.
    return !text.empty() && value.SetString(field, text);
}

bool CAsset::SetMakerNoteText(int tag, const MetadataValue& value)
{
    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    // An unset value is refused, but one set to an empty text is accepted and stored as such.
    if (!IsMakerNoteTextField(tag, field) || !value.IsSet())
        return false;
    std::u16string text;
    MetadataValue(value).GetDisplayText(text);
    std::lock_guard guard(m_lock);
    if (!m_makerNotes)
        m_makerNotes = std::make_unique<CMakerNoteCache>();
    m_makerNotes->SetAt(tag, std::move(text));
    return true;
}

// Works in three steps: collect an empty value per tag, remove the tags from the file, then clear
// the record and read the write back. The file comes first so that a failed removal leaves the
// record's position in place.
bool CAsset::RemoveGPSLocation(const int* tags, int count, std::intptr_t extra)
{
    if (tags == nullptr || count <= 0)
        return false;
    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    if (handler == nullptr)
        return false;
    std::lock_guard guard(m_lock);
    std::vector<std::pair<int, MetadataValue>> cleared;
    std::vector<std::uint32_t> slots;
    for (int i = 0; i < count; ++i) {
        const int tag = tags[i];
        // With the tags 141 and 200, 200 is skipped and 141 removed. If nothing is left, the
        // method returns false without touching the file.
        if (tag < 141 || tag > 144)
            continue; // only the position itself and its references
        const MetadataField* field = handler->GetField(tag);
        MetadataValue empty;
        // These two are lookup lists and need an empty list entry; 142 and 144 take an empty text.
        if (tag == 141 || tag == 143)
            empty.SetListFromText(field, u"");
        else
            empty.SetString(field, u"");
        cleared.emplace_back(tag, std::move(empty));
        slots.push_back(static_cast<std::uint32_t>(tag));
    }
    if (cleared.empty())
        return false;
    if (CMetadataLibWrapper().RemoveEXIFTags(GetPath(), slots, *handler) != 1)
        return false;
    // Record-only mode, because the file has already been changed; another mode could write the
    // file again or store the row once per tag.
    for (const auto& [tag, empty] : cleared)
        SetMetadataValue(tag, empty, kUpdateRecordOnly, extra, 0);
    // The file changed: its time, the scan time and the row follow it, as after any write.
    ReadBackMetadataWrite({}, true);
    return true;
}

// Drops the metadata values, the maker notes and the date taken, including values set but not yet
// stored. Entries obtained from the value map before this call must not be used afterwards.
bool CAsset::FreeMetadataCache()
{
    std::lock_guard guard(m_lock);
    m_record.fieldValues.Reset();
    m_makerNotes.reset();
    m_record.EXIFDATE = FILETIME{};
    // Without its loaded bit the date is read again when next asked for. The changed bit goes too,
    // or a later store could take the emptied date for an edit.
    m_record.loadedMask &= ~static_cast<std::uint64_t>(kFieldExifDate);
    m_record.changedMask &= ~static_cast<std::uint64_t>(kFieldExifDate);
    return true;
}

// Returns the column whether or not the load succeeded, so a failure can't be told from a stored
// order. Once the column is loaded no mode reads it again, not even the reload.
std::int32_t CAsset::GetSortOrder(int mode)
{
    std::lock_guard guard(m_lock);
    if (mode != kReadRecordOnly && !m_record.IsLoaded(kFieldSortOrder))
        LoadTextField(kFieldSortOrder, 0, mode);
    return m_record.SORT_ORDER;
}

// The code is left untouched on failure. An asset whose type isn't in the table fails, even if its
// name has a known extension, because an item is asked for.
bool CAsset::GetImageFormatCode(std::uint32_t& code, int mode)
{
    ImageTypeItem item;
    if (!LoadImageType(mode, &item))
        return false;
    code = item.FormatCode();
    return true;
}

std::int32_t CAsset::GetRating(int mode)
{
    std::lock_guard guard(m_lock);
    // 0 stands for a rating of 0 as well as for one that could not be loaded; GetMetadataValue
    // with tag 21 tells the two apart.
    return LoadTextField(kFieldRating, 21, mode) ? m_record.RATING : 0;
}

bool CAsset::IsTagged(int mode)
{
    std::lock_guard guard(m_lock);
    // An unknown flag and a failed load both answer false, so false does not prove that the asset
    // is untagged. The two flag getters below work the same way.
    return LoadTextField(kFieldTagged, 24, mode) && m_record.TAGGED == kTriYes;
}

bool CAsset::IsDeveloped(int mode)
{
    std::lock_guard guard(m_lock);
    return LoadTextField(kFieldDeveloped, 28, mode) && m_record.DEVELOPED == kTriYes;
}

bool CAsset::IsImageEdited(int mode)
{
    std::lock_guard guard(m_lock);
    return LoadTextField(kFieldImgEdited, 27, mode) && m_record.IMGEDITED == kTriYes;
}
