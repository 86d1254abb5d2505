/*
 * Moves metadata between image files and the catalogue's numbered slots, in both directions.
 * Writing turns slot values into write records or program items and hands them to the file
 * writers; program fields go into the image file or an XMP sidecar, depending on what the format
 * can carry. Importing walks the program, EXIF, IPTC, media and comment data of an Image, finds
 * the slot of a tag, shapes the value by the field's type and stores it through an
 * IMetadataImportEntry. The CMetadataHandler supplies the fields, tag tables and lookup lists to
 * both sides. Methods that parse or write program fields call StartXmp first and give up when it
 * fails. Item chains are raw pointers: one obtained from ToChain is freed with FreeIptcChain
 * unless it is handed to a CZelMetadataItem.
 */
#include "imageio/CMetadataLibWrapper.h"

#include "core/SidecarPath.h"
#include "core/StringTable.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/Image.h"
#include "imageio/ImageSource.h"
#include "imageio/MetadataLibWriter.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CMetadataList.h"
#include "metadata/EmbeddedImport.h"
#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MediaMetadata.h"
#include "metadata/MetadataTagTables.h"
#include "metadata/MetadataText.h"
#include "metadata/MetadataValue.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/TextElement.h"
#include "metadata/XmpReader.h"
#include "metadata/XmpValueFormats.h"
#include "metadata/XmpWriter.h"
#include "metadata/ZelMetadata.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "plugins/PlugInManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace metadata_lib_wrapper {

// Length of the text buffers in char16_t, so 20 KB apiece, and also the most bytes taken from a
// program item's number or date text.
constexpr int kTextRoom = 10240;
// Longest lookup code in characters. The arrays are one longer, so that a code of 40 characters
// still ends in a null.
constexpr int kCodeRoom = 40;
// Far beyond any real sidecar; a larger file is not read into memory.
constexpr std::uintmax_t kLargestSidecar = std::uintmax_t{256} << 20;

// A path built from a narrow string is taken in the platform's native encoding, so this relies on
// that being UTF-8.
std::filesystem::path NativePath(std::u16string_view path)
{
    return std::filesystem::path(orquil::text::Utf16ToUtf8(path));
}

// Strips blanks and tabs but leaves line breaks, so " a b\n" becomes "a b\n". The result is a view
// into the caller's text and must not outlive it.
std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

// Reads up to the first null, so the buffer must be terminated. The text is copied out, which lets
// a per-thread buffer be used again for the next field.
std::u16string TextOf(const char16_t* buffer)
{
    return std::u16string(Trimmed(buffer));
}

/// Read-only as the file's attribute says; holding no write permission at all counts, whoever
/// runs the program, so that such a file is never rewritten.
bool IsReadOnlyFile(std::u16string_view path)
{
    std::error_code error;
    const auto status = std::filesystem::status(NativePath(path), error);
    // A missing file, or one whose status cannot be read, counts as writable; otherwise a sidecar
    // that does not exist yet could not be created.
    if (error || !std::filesystem::exists(status))
        return false;
    using std::filesystem::perms;
    // Mode 0444 has none of the three write bits and is read-only; mode 0464 still lets the group
    // write and is not.
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

// Turns the toolkit's exception into false, so that callers can report a failed write or an empty
// import and no dng_exception leaves them from here.
bool StartXmp()
{
    try {
        RegisterXmpNamespaces();
        return true;
    } catch (const dng_exception&) {
        return false;
    }
}

/// The record holds the value: set, and with data (a value reset to nothing is not written).
bool HoldsValue(const MetadataValue& value)
{
    return value.IsSet() && value.HasData();
}

/// The writer's form of the slots' values; a slot without a field keeps type -1.
std::vector<MetadataWriteValue> ToWriteValues(CMetadataLibWrapper::Slots slots, CMetadataLibWrapper::Values values,
                                              CMetadataHandler& handler)
{
    std::vector<MetadataWriteValue> out;
    // Slots and values are paired by position, and a surplus on either side is ignored: 5 slots
    // with 4 values give 4 records.
    const std::size_t count = std::min(slots.size(), values.size());
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MetadataWriteValue write;
        write.slot = slots[i];
        const MetadataField* field = handler.GetField(static_cast<METADATA_TAG>(slots[i]));
        if (field != nullptr) {
            write.fieldType = field->GetType();
            write.nativeTag = static_cast<std::uint32_t>(field->GetNativeTag());
        }
        MetadataValue value(values[i]);
        write.isSet = HoldsValue(value);
        if (write.isSet) {
            // Text, 64-bit time and list are asked for whatever the field's type is; the type
            // itself travels along in fieldType.
            value.GetDisplayText(write.displayText);
            value.GetInt64(write.fileTime);
            MetadataValue::LookupItemList items;
            if (value.GetStringList(items))
                for (const MetadataLookupItem& item : items)
                    write.list.push_back(item.value);
        }
        out.push_back(std::move(write));
    }
    return out;
}

// The range is 54 to 479 without the block 172 to 195, so 171 and 196 pass while 172 and 195 do
// not. RemoveEXIFTags uses it to keep other slots from being taken for EXIF tags.
bool IsWrittenExifSlot(std::uint32_t slot)
{
    return slot >= 54 && slot <= 479 && !(slot >= 172 && slot <= 195);
}

// --- Program fields ---

bool IsFlagKey(std::int32_t key)
{
    // Relies on the numeric order of the keys: a key added between the two bounds becomes a flag.
    // SetProgramItem and StoreProgramItem both ask here, so that a flag is written and read in the
    // same form.
    return key == ZEL_TAGGED || (key >= ZEL_IMAGE_EDITED && key <= ZEL_GPS_LONGITUDE_PRESENT);
}

/// The program item tag of a slot: its row in the program-field table, else its field's native tag.
std::int32_t ProgramItemTag(std::uint32_t slot, CMetadataHandler& handler)
{
    // The table is asked first because its tag takes precedence over the field's own. A result of
    // 0 means that the slot has no program item, and SetProgramMetadata then passes over it.
    for (const TagTableRow& row : MetadataTagTables::Rows(kTagKindProgram))
        if (row.slot == static_cast<std::int32_t>(slot))
            return row.nativeTag;
    const MetadataField* field = handler.GetField(static_cast<METADATA_TAG>(slot));
    return field != nullptr ? field->GetNativeTag() : 0;
}

// The way back from an item's key to its slot; -1 when the table has no slot for the key.
int ProgramSlotOf(std::int32_t itemTag, CMetadataHandler& handler)
{
    std::int32_t slot = -1;
    if (handler.GetMetadataLibWrapper().FindSlotForTag(kTagKindProgram, static_cast<std::uint32_t>(itemTag), slot) == 0)
        return -1;
    return slot;
}

/// One value into its program item; false when the value cannot be written.
bool SetProgramItem(ZelMetadataItem& item, std::uint32_t slot, const MetadataValue& source)
{
    MetadataValue value(source);
    // The value carries its own field, whose type picks the branch below; a value without a field
    // cannot be shaped.
    const MetadataField* field = value.GetField();
    if (field == nullptr)
        return false;
    const int type = field->GetType();
    // Slot 23 is a string field holding a category tree, so it is kept out of this branch and
    // reaches the XML branch below. Other string fields are written as their display text.
    if (type == kFieldTypeInteger || type == kFieldTypeMemo || (type == kFieldTypeString && slot != 23)) {
        if (slot == 21) {
            // A rating field no catalogue binds to a number holds its stars as text.
            std::int32_t rating = 0;
            if (!value.GetInt(rating)) {
                std::u16string text;
                value.GetDisplayText(text);
                for (const char16_t c : text) {
                    // Reads the leading digits only: "3 stars" stops at the blank with 3. Stopping
                    // as soon as the number passes 5 keeps a long run of digits from overflowing.
                    if (c < u'0' || c > u'9')
                        break;
                    rating = rating * 10 + (c - u'0');
                    if (rating > 5)
                        break;
                }
            }
            return Zel::SetNarrowText(item, std::to_string(rating).c_str()) != 0;
        }
        std::u16string text;
        value.GetDisplayText(text);
        return Zel::SetText(item, text.c_str()) != 0;
    }
    if (type == kFieldTypeString) {
        std::u16string xml;
        value.GetCategoriesXml(xml);
        return Zel::SetText(item, xml.c_str()) != 0;
    }
    if (type == kFieldTypeBoolean) {
        std::int32_t number = 0;
        value.GetInt(number);
        // Flag keys are stored as an XMP boolean, the other boolean fields as decimal text such as
        // "1". If GetInt gives nothing, number keeps its starting value 0.
        if (IsFlagKey(item.key))
            return Zel::SetBool(item, number != 0) != 0;
        return Zel::SetNarrowText(item, std::to_string(number).c_str()) != 0;
    }
    if (type == kFieldTypeDateTime) {
        std::int64_t time = 0;
        value.GetInt64(time);
        // Time 0 means no date. It is written as an empty text, since as a FILETIME it would come
        // out as a day in 1601.
        if (time == 0)
            return Zel::SetNarrowText(item, "") != 0;
        // Splits the 64-bit time into the two halves FILETIME wants: 0x0000000200000003 gives low
        // 3 and high 2. The cast to unsigned keeps the shift from drawing in the sign bit.
        FILETIME fileTime{static_cast<DWORD>(time & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(time) >> 32)};
        SYSTEMTIME record{};
        if (!FileTimeToSystemTime(&fileTime, &record))
            return false;
        char text[64];
        // Gives a text like 2024-03-05T07:08:09.010, without a zone; StoreProgramItem reads it
        // back as plain clock time. That is 23 characters, and the buffer of 64 leaves room even
        // for fields of five digits.
        if (orquil::metadata::FormatBoundedNarrow(text, sizeof text, "%04hu-%02hu-%02huT%02hu:%02hu:%02hu.%03hu",
                                                  record.wYear, record.wMonth, record.wDay, record.wHour,
                                                  record.wMinute, record.wSecond, record.wMilliseconds) <= 0)
            return false;
        return Zel::SetNarrowText(item, text) != 0;
    }
    if (type == kFieldTypeMultiStringList) {
        std::vector<std::string> texts;
        // Slot 22 holds keywords and writes their whole paths, so that the hierarchy survives;
        // other lists write just the entries' values.
        if (slot == 22) {
            std::vector<std::u16string> paths;
            value.GetKeywordPathList(paths);
            for (const std::u16string& path : paths)
                texts.push_back(orquil::text::Utf16ToUtf8(path));
        } else {
            MetadataValue::LookupItemList items;
            value.GetStringList(items);
            for (const MetadataLookupItem& entry : items)
                texts.push_back(orquil::text::Utf16ToUtf8(entry.value));
        }
        return Zel::SetStringList(item, texts) != 0;
    }
    // Types without a branch, such as lookup lists, numbers with fractions and rationals, end
    // here. SetProgramMetadata answers false with kProgramWriteFailed and writes nothing.
    return false;
}

// Takes the first text of the item and at most room bytes of it; further texts are ignored. An
// item without a text gives an empty string.
std::string ItemText(const ZelMetadataItem& item, std::size_t room)
{
    const int count = orquil::metadata::TextValueCount(item);
    if (count <= 0)
        return {};
    const char* text = orquil::metadata::TextValueAt(item, 0);
    if (text == nullptr)
        return {};
    return std::string(text, strnlen(text, room));
}

/// The whole text of a sidecar; empty when there is none, or it is empty or beyond any real size.
std::string ReadSidecarFile(const std::u16string& sidecar)
{
    if (sidecar.empty())
        return {};
    std::error_code error;
    const std::filesystem::path native = NativePath(sidecar);
    // The size is asked before any memory is taken, so the limit holds ahead of the allocation. A
    // missing file reports an error here and ends like an empty one.
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    if (error || size == 0 || size > kLargestSidecar)
        return {};
    std::ifstream in(native, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // The read has to deliver the full size. If the file has shrunk since it was measured, the
    // result is empty and not a text cut short that would then be parsed.
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        return {};
    return text;
}

/// The program items parsed from XMP text and added to chain's items (the text's win).
ZelMetadataItem* ParseProgramXmp(std::string_view text, const ZelMetadataItem* chain)
{
    // The XMP reader works on a metadata list, so the chain's items go in first, the text is read
    // over them, and the program item is then looked up again in the same list.
    CMetadataList* list = CMetadataList::Create();
    if (chain != nullptr) {
        // The list's item gets a chain of its own, so the one passed in stays the caller's. The
        // callers free it after a result and go on using it when null comes back.
        ZelMetadata copy(chain);
        CZelMetadataItem* item = CZelMetadataItem::Create(copy.ToChain());
        list->AddItem(item);
        // The list keeps its own reference after AddItem, so the one from Create is given back
        // here.
        item->Release();
    }
    const GUID kind = MetadataKind::ProgramFields;
    // A string_view need not end in a null, while the reader takes a C string; hence the copy.
    const std::string terminated(text);
    ReadXmpIntoMetadataList(1, &kind, list, terminated.c_str());
    ZelMetadataItem* result = nullptr;
    if (MD_MetadataItem* item = FindMetadataItemByKind(list, MetadataKind::ProgramFields)) {
        // The value belongs to the item, so its items are copied out before the item and the list
        // are released. The chain returned is the caller's to free.
        const ZelMetadata copy(static_cast<const ZelMetadataItem*>(item->GetValue()));
        result = copy.ToChain();
        item->Release();
    }
    list->Release();
    return result;
}

/// The item's texts as list entries: a text the field knows is taken as it stands, any other is
/// added to the field's list first; a text the list refuses is passed over.
MetadataValue::LookupItemList LookupItemsOf(const IptcMetadataItem& item, int slot, const MetadataField& field,
                                            CMetadataHandler& handler)
{
    MetadataValue::LookupItemList records;
    // With "Oak", an empty text and "Elm", where the field knows only "Oak", the known entry is
    // reused, the empty text is skipped and "Elm" is first added to the list. An import can
    // therefore extend the handler's lookup lists.
    for (int i = 0; i < orquil::metadata::TextValueCount(item); ++i) {
        const char* text = orquil::metadata::TextValueAt(item, i);
        if (text == nullptr || *text == 0)
            continue;
        const std::u16string wide = orquil::text::Utf8ToUtf16(text);
        if (const MetadataLookupItem* known = field.FindLookupItemByValue(wide)) {
            records.push_back(*known);
            continue;
        }
        MetadataLookupItem added;
        if (handler.AddLookupListItem(static_cast<METADATA_TAG>(slot), wide, &added))
            records.push_back(added);
    }
    return records;
}

/// Stores the values of a program item as the field's type asks.
void StoreProgramItem(const ZelMetadataItem& item, int slot, IMetadataImportEntry& entry, const MetadataField* field,
                      CMetadataHandler& handler, int updateMode)
{
    if (field == nullptr || orquil::metadata::TextValueCount(item) <= 0)
        return;
    // Slots 22 and 23 go to the entry through calls of their own and return at once, so updateMode
    // has no effect on them.
    if (slot == 23) {
        // The whole text: a large hierarchy must arrive complete.
        const std::string xml = ItemText(item, Zel::kMaxLength);
        if (!xml.empty())
            entry.AssignCategories(xml);
        return;
    }
    if (slot == 22) {
        std::vector<std::u16string> paths;
        // Each text of the item is one keyword path; empty ones are dropped. If none is left, the
        // entry's keywords stay as they are.
        for (int i = 0; i < orquil::metadata::TextValueCount(item); ++i)
            if (const char* path = orquil::metadata::TextValueAt(item, i); path != nullptr && *path != 0)
                paths.push_back(orquil::text::Utf8ToUtf16(path));
        if (!paths.empty())
            entry.AssignKeywords(paths);
        return;
    }
    MetadataValue value;
    switch (field->GetType()) {
    case kFieldTypeInteger:
    case kFieldTypeBoolean: {
        std::int64_t number = 0;
        std::uint32_t small = 0;
        // The counterpart of the writing side: the rating and the flags are read by GetNumber,
        // other numbers as decimal text. There strtoll takes the leading digits, so "12a" gives 12
        // and a text without digits gives 0.
        if (item.key == ZEL_RATING || IsFlagKey(item.key)) {
            Zel::GetNumber(item, &small);
            number = small;
        } else {
            number = std::strtoll(ItemText(item, kTextRoom).c_str(), nullptr, 10);
        }
        value = MetadataValue(field, number);
        break;
    }
    case kFieldTypeDateTime: {
        // The text goes to UTF-16 and back because Trimmed works on wide text while the date
        // parser takes narrow text.
        const std::u16string wide = orquil::text::Utf8ToUtf16(ItemText(item, kTextRoom));
        const std::string text = orquil::text::Utf16ToUtf8(Trimmed(wide));
        XmpDateTimeParts parts;
        // A text that is no date returns without storing, so the slot keeps its present value.
        if (!ParseXmpDateParts(text, parts))
            return;
        // The program writes its own date without zone: the clock time as it stands.
        SYSTEMTIME record = parts.time;
        // The calendar date alone fixes the time, so the weekday is not carried along.
        record.wDayOfWeek = 0;
        FILETIME time{};
        if (!SystemTimeToFileTime(&record, &time))
            return;
        // Joins the two halves again, high part first: high 2 and low 3 give 0x0000000200000003.
        // The cast to 64 bits has to come before the shift, or the high part would be lost.
        value = MetadataValue(field, static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                                               time.dwLowDateTime));
        break;
    }
    case kFieldTypeString:
    case kFieldTypeMemo: {
        // Bounded by Zel::kMaxLength and not by kTextRoom, so a long memo is not cut at the size
        // meant for numbers and dates.
        const std::u16string text = orquil::text::Utf8ToUtf16(ItemText(item, Zel::kMaxLength));
        value = MetadataValue(field, Trimmed(text));
        break;
    }
    case kFieldTypeSingleLookupList:
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        const MetadataValue::LookupItemList records = LookupItemsOf(item, slot, *field, handler);
        // When the list has refused each text, nothing is stored; an empty list would otherwise
        // replace the slot's entries.
        if (records.empty())
            return;
        value.SetStringList(field, records);
        break;
    }
    default: return;
    }
    // Program fields pass 1 as the last argument, whereas StoreValue passes 0 for EXIF, IPTC,
    // media and comment values.
    if (value.IsSet())
        entry.SetMetadataValue(slot, value, updateMode, 1);
}

// --- EXIF, IPTC and media items ---

void StoreValue(IMetadataImportEntry& entry, int slot, const MetadataValue& value, int updateMode)
{
    // Drops an unset value, so that a tag that could not be read does not wipe a slot. Deliberate
    // clearing therefore bypasses this helper; see ClearUnfoundRefreshSlot.
    if (value.IsSet())
        entry.SetMetadataValue(slot, value, updateMode, 0);
}

// Gives 0/0 for an item without data or of another type, and true in every case, so the caller
// judges by the fraction. A rational 1 and 250 gives 1/250. With shortToo a single SHORT 400 gives
// 400/1, but two SHORTs still give 0/0.
bool RationalOf(const ExifMetadataItem& item, bool shortToo, Rational& out)
{
    out = Rational(0, 0);
    const std::uint8_t* bytes = Exif::GetValuePointer(item);
    if (bytes == nullptr || item.count == 0)
        return true;
    if (item.type == EXIF_RATIONAL || item.type == EXIF_SRATIONAL) {
        std::int32_t pair[2];
        // Copied byte by byte, since item data need not be aligned for 32-bit access. If the item
        // holds several rationals, the first one is taken.
        std::memcpy(pair, bytes, sizeof pair);
        out = Rational(pair[0], pair[1]);
    } else if (shortToo && item.type == EXIF_SHORT && item.count == 1) {
        std::uint16_t number = 0;
        std::memcpy(&number, bytes, sizeof number);
        out = Rational(number, 1);
    }
    return true;
}

/// An EXIF or media item as the field's type asks.
void StoreExifStyleItem(const ExifMetadataItem& item, int slot, IMetadataImportEntry& entry,
                        const MetadataField* field, int updateMode, bool media)
{
    if (field == nullptr)
        return;
    MetadataValue value;
    switch (field->GetType()) {
    case kFieldTypeInteger:
    case kFieldTypeBoolean: {
        std::int32_t number = 0;
        // Here and in the branches below, a value that cannot be read returns before StoreValue,
        // leaving the slot untouched.
        if (Exif::GetInt(item, &number) == 0)
            return;
        value = MetadataValue(field, std::int64_t{number});
        break;
    }
    case kFieldTypeDouble: {
        double number = 0;
        if (Exif::GetDouble(item, &number) == 0)
            return;
        value = MetadataValue(field, number);
        break;
    }
    case kFieldTypeDateTime: {
        // Dates of media items are not taken by this route; the parser below reads the EXIF form
        // of a date.
        if (media)
            return;
        SYSTEMTIME record{};
        FILETIME time{};
        // Both steps must succeed: the text has to parse as a date, and the date has to fit a
        // FILETIME.
        if (Exif::ParseDateTime(item, &record) == 0 || !SystemTimeToFileTime(&record, &time))
            return;
        value = MetadataValue(field, static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                                               time.dwLowDateTime));
        break;
    }
    case kFieldTypeString:
    case kFieldTypeMemo: {
        // One buffer per thread for every field of every file: the formatter clears it itself.
        static thread_local std::u16string buffer(kTextRoom, u'\0');
        // The buffer still holds the previous field's text, so it is zeroed as a whole before the
        // media formatter gets it.
        if (media)
            std::fill(buffer.begin(), buffer.end(), u'\0');
        const int done = media ? Media::GetDisplayText(item, buffer.data(), kTextRoom, nullptr)
                               : FormatExifValue(&item, buffer.data(), kTextRoom, nullptr);
        if (done == 0)
            return;
        value = MetadataValue(field, std::u16string_view(TextOf(buffer.c_str())));
        break;
    }
    case kFieldTypeSingleLookupList: {
        char16_t code[kCodeRoom + 1] = {};
        if (media) {
            std::int32_t number = 0;
            if (Exif::GetInt(item, &number) == 0)
                return;
            // A media item gives its code as a number, which is matched as digits: 7 becomes "7".
            // An int32 needs at most 11 characters, so the limit of 40 does not cut it.
            const std::string digits = std::to_string(number);
            for (std::size_t i = 0; i < digits.size() && i < kCodeRoom; ++i)
                code[i] = static_cast<char16_t>(digits[i]);
        } else if (Exif::GetShortText(item, code, kCodeRoom) == 0) {
            return;
        }
        value.SetListFromText(field, code);
        break;
    }
    case kFieldTypeRational: {
        Rational rational;
        // A media item counts only as an unsigned RATIONAL and otherwise gives 0/0. For EXIF,
        // RationalOf also accepts signed rationals and a single SHORT.
        if (media && item.type != EXIF_RATIONAL)
            rational = Rational(0, 0);
        else
            RationalOf(item, !media, rational);
        value.SetRational(field, rational);
        break;
    }
    default: return;
    }
    StoreValue(entry, slot, value, updateMode);
}

void StoreIptcItem(const IptcMetadataItem& item, int slot, IMetadataImportEntry& entry, const MetadataField* field,
                   CMetadataHandler& handler, int updateMode)
{
    if (field == nullptr || orquil::metadata::TextValueCount(item) <= 0)
        return;
    MetadataValue value;
    switch (field->GetType()) {
    case kFieldTypeString:
    case kFieldTypeMemo: {
        // One buffer per thread; the text ends at its terminator, and a value that does not fit
        // leaves it empty.
        static thread_local std::u16string buffer(kTextRoom, u'\0');
        buffer[0] = u'\0';
        if (Iptc::GetText(item, buffer.data(), kTextRoom) == 0)
            return;
        value = MetadataValue(field, std::u16string_view(TextOf(buffer.c_str())));
        break;
    }
    case kFieldTypeSingleLookupList: {
        char16_t code[kCodeRoom + 1] = {};
        // The array was zeroed and is one longer than the room passed, so the code ends in a null
        // even when it fills the room.
        if (Iptc::GetDisplayText(item, code, kCodeRoom) == 0)
            return;
        value.SetListFromText(field, code);
        break;
    }
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        // As with program items, a word the field does not know is added to its lookup list on the
        // way.
        const MetadataValue::LookupItemList records = LookupItemsOf(item, slot, *field, handler);
        if (records.empty())
            return;
        value.SetStringList(field, records);
        break;
    }
    default: return;
    }
    StoreValue(entry, slot, value, updateMode);
}

/// The maker-note part of the import stores through the entry, with the handler's fields.
class EntrySink final : public IEmbeddedValueSink {
public:
    // Keeps references to the entry and the handler, so it must not outlive them; the importers
    // make it on the stack for a single call.
    EntrySink(IMetadataImportEntry& entry, CMetadataHandler& handler, int updateMode)
        : m_entry(entry), m_handler(handler), m_updateMode(updateMode)
    {
    }
    void StoreBinary(int slot, std::span<const std::uint8_t> bytes) override
    {
        const MetadataValue value(m_handler.GetField(slot), MetadataValue::Blob(bytes.begin(), bytes.end()));
        StoreValue(m_entry, slot, value, m_updateMode);
    }
    void StoreText(int slot, std::u16string_view text) override
    {
        const MetadataValue value(m_handler.GetField(slot), text);
        StoreValue(m_entry, slot, value, m_updateMode);
    }
    void StoreDate(int slot, const FILETIME& time) override
    {
        const MetadataValue value(m_handler.GetField(slot),
                                  static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                                            time.dwLowDateTime));
        StoreValue(m_entry, slot, value, m_updateMode);
    }
    int FindMakerNoteSlot(int makerGroup, std::u16string_view name) override
    {
        // The lookup returns 0 for a name it does not know; the caller then gets -1 in place of a
        // slot.
        std::int32_t slot = -1;
        if (m_handler.GetMetadataLibWrapper().FindMakerNoteSlot(makerGroup, name, slot) == 0)
            return -1;
        return slot;
    }

private:
    IMetadataImportEntry& m_entry;
    CMetadataHandler& m_handler;
    int m_updateMode;
};

/// Stores every item of an EXIF (but its maker note, read apart) or media table whose tag has a
/// slot; true when the refreshed slot was among them.
template <typename Table>
bool StoreTaggedItems(const Table& table, bool media, IMetadataImportEntry& entry, int refreshSlot,
                      CMetadataHandler& handler, int updateMode)
{
    bool refreshFound = false;
    // Serves both tables, with media choosing the tag kind. A tag without a slot is passed over in
    // silence, so unknown tags do not fail the import.
    MetadataTagTables& tables = handler.GetMetadataLibWrapper();
    for (int i = 0; i < table.GetCount(); ++i) {
        const auto* item = table.GetAt(i);
        if (item == nullptr || (!media && item->tag == EXIF_TAG_MAKER_NOTE))
            continue;
        std::int32_t slot = -1;
        if (tables.FindSlotForTag(media ? kTagKindMedia : kTagKindExif, item->tag, slot) == 0 || slot < 0)
            continue;
        // Set before the value is stored, so a refreshed slot whose tag is present but unreadable
        // counts as found and is not cleared afterwards.
        refreshFound = refreshFound || slot == refreshSlot;
        StoreExifStyleItem(*item, slot, entry, handler.GetField(slot), updateMode, media);
    }
    return refreshFound;
}

/// Read modes 0 and 4 clear a refreshed slot the file no longer carries.
void ClearUnfoundRefreshSlot(IMetadataImportEntry& entry, int refreshSlot, bool found, int readMode, int updateMode)
{
    // A refreshSlot of -1 means that no single slot is being refreshed, so nothing is cleared. The
    // empty value goes straight to the entry because StoreValue would drop it.
    if ((readMode == 0 || readMode == 4) && refreshSlot != -1 && !found)
        entry.SetMetadataValue(refreshSlot, MetadataValue(), updateMode, 0);
}

} // namespace metadata_lib_wrapper

namespace mlw = metadata_lib_wrapper;

// The entry's RAW state is passed on because GetSidecarPath takes it into account when it forms
// the name.
std::u16string IMetadataImportEntry::GetXmpSidecarPath()
{
    return GetSidecarPath(GetPath(), IsRAW());
}

// --- Writing ---

int CMetadataLibWrapper::SetIPTCAndEXIFMetadata(const std::u16string& path, Slots iptcSlots, Values iptcValues,
                                                Slots exifSlots, Values exifValues, CMetadataHandler& handler) const
{
    // A read-only file is refused here only where its metadata is supported natively; for other
    // formats the call goes on to the writer. SetEXIFMetadata and SetIPTCMetadata keep the same
    // rule.
    if (mlw::IsReadOnlyFile(path) && !IsMetadataUnsupportedNatively(path.c_str(), nullptr))
        return 0;
    // The leading :: picks the free function; without it the name would find this member. The two
    // slot lists are converted separately, each paired with its own values.
    return ::SetIPTCAndEXIFMetadata(path, mlw::ToWriteValues(iptcSlots, iptcValues, handler),
                                    mlw::ToWriteValues(exifSlots, exifValues, handler));
}

int CMetadataLibWrapper::SetEXIFMetadata(const std::u16string& path, Slots slots, Values values,
                                         CMetadataHandler& handler) const
{
    if (mlw::IsReadOnlyFile(path) && !IsMetadataUnsupportedNatively(path.c_str(), nullptr))
        return 0;
    return ::SetEXIFMetadata(path, mlw::ToWriteValues(slots, values, handler));
}

int CMetadataLibWrapper::SetIPTCMetadata(const std::u16string& path, Slots slots, Values values,
                                         CMetadataHandler& handler) const
{
    if (mlw::IsReadOnlyFile(path) && !IsMetadataUnsupportedNatively(path.c_str(), nullptr))
        return 0;
    return ::SetIPTCMetadata(path, mlw::ToWriteValues(slots, values, handler));
}

// Uses the first value alone and writes it as slot 53, the slot ImportComment fills. A read-only
// file is refused whatever its format, unlike in the EXIF and IPTC methods.
int CMetadataLibWrapper::SetCommentMetadata(const std::u16string& path, Values values) const
{
    if (values.empty() || mlw::IsReadOnlyFile(path))
        return 0;
    MetadataValue first(values.front());
    MetadataWriteValue write;
    write.slot = 53;
    // An unset or emptied value still reaches the writer, with isSet false and no text.
    write.isSet = mlw::HoldsValue(first);
    if (write.isSet)
        first.GetDisplayText(write.displayText);
    return ::SetCommentMetadata(path, write);
}

int CMetadataLibWrapper::RemoveEXIFTags(const std::u16string& path, Slots slots, CMetadataHandler& handler) const
{
    std::vector<std::uint16_t> tags;
    for (const std::uint32_t slot : slots) {
        const MetadataField* field = handler.GetField(static_cast<METADATA_TAG>(slot));
        // Passes over slots outside the written EXIF range, slots without a field and fields
        // without a native tag. If no tag remains, the file is not touched and the result is 0.
        if (mlw::IsWrittenExifSlot(slot) && field != nullptr && field->GetNativeTag() != 0)
            tags.push_back(static_cast<std::uint16_t>(field->GetNativeTag()));
    }
    if (tags.empty() || mlw::IsReadOnlyFile(path))
        return 0;
    return ::RemoveEXIFTags(path, tags);
}

int CMetadataLibWrapper::RemoveMetadata(const std::u16string& path, bool exifAndIptc, bool programXmp) const
{
    // With neither part chosen there is nothing to remove, and the file is left alone.
    if ((!exifAndIptc && !programXmp) || mlw::IsReadOnlyFile(path))
        return 0;
    return ::RemoveMetadata(path, exifAndIptc, programXmp);
}

// Works in three stages: choose between file and sidecar, bring the values into one table of
// program items, then write that table. Nothing reaches the disk before the whole table is built,
// so a value that cannot be written leaves file and sidecar as they were. The result is 1 on
// success; a result of 0 comes with an error code other than kProgramWriteOk.
int CMetadataLibWrapper::SetProgramMetadata(const std::u16string& path, Slots slots, Values values,
                                            CMetadataHandler& handler, bool isRaw, bool isXmpFile, int& error,
                                            bool toSidecar) const
{
    error = kProgramWriteOk;
    // When the target is itself an XMP file the call ends here, before an Image is opened over it.
    if (isXmpFile) {
        error = kProgramWriteTargetIsXmp;
        return 0;
    }
    if (!mlw::StartXmp()) {
        error = kProgramWriteFailed;
        return 0;
    }
    auto image = std::make_unique<Image>(path.c_str(), 0);
    const std::uint32_t format = image->GetFormatCode();
    // Owns a newly made table. If table points at the page's own table it belongs to image, which
    // must then stay alive for as long as table is used.
    std::unique_ptr<ZelMetadata> ownTable;
    ZelMetadata* table = nullptr;
    bool sidecar = false;
    if (toSidecar) {
        // A sidecar asked for outright skips the questions about the format and starts from an
        // empty table.
        sidecar = true;
    } else if (format == 0) {
        // No format was recognised, so a missing file is told apart from one that is there but
        // cannot carry the fields. A RAW file in this state can still have a sidecar.
        std::error_code missing;
        if (!std::filesystem::exists(mlw::NativePath(path), missing)) {
            error = kProgramWriteNoFile;
            return 0;
        }
        if (!isRaw) {
            error = kProgramWriteNoPlace;
            return 0;
        }
        sidecar = true;
    } else {
        std::int32_t rawWriter = 0;
        // The result is ignored, as only rawWriter is wanted. A file not marked as RAW that has it
        // set is turned away, with DNG as the exception.
        IsMetadataUnsupportedNatively(path.c_str(), &rawWriter);
        if (!isRaw && rawWriter != 0 && format != ThePlugInManager().GetFormatIdForExtension(u"DNG")) {
            error = kProgramWriteNoPlace;
            return 0;
        }
        const bool supported = handler.SupportsMetadataKind(static_cast<std::int32_t>(format),
                                                            MetadataKind::ProgramFields);
        ZelMetadata* page = image->GetPageZelMetadata();
        // Without a page table, a supported format is written into the file, an unsupported RAW
        // file gets a sidecar, and any other file has no place for the fields.
        if (page == nullptr) {
            if (!supported && !isRaw) {
                error = kProgramWriteNoPlace;
                return 0;
            }
            sidecar = !supported;
        } else if (!supported && isRaw) {
            table = page; // the file's own fields travel on into the sidecar
            sidecar = true;
        }
    }
    // Holds just the values passed in. For a write into the file, the page's present metadata
    // joins later, through the list given to BuildEncoderMetadata.
    if (table == nullptr) {
        ownTable = std::make_unique<ZelMetadata>();
        table = ownTable.get();
    }

    const std::size_t count = std::min(slots.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t slot = slots[i];
        // Slot 26 is not written by this method. An unset value is skipped and not cleared, so an
        // item taken over from the page's table stays as it was.
        if (slot == 26 || !mlw::HoldsValue(values[i]))
            continue;
        ZelMetadataItem* item = nullptr;
        // Looks for an item already in the table by its slot, so that the value replaces it and no
        // second item for the same slot is added.
        for (int j = 0; j < table->GetCount() && item == nullptr; ++j)
            if (ZelMetadataItem* candidate = table->GetAt(j); mlw::ProgramSlotOf(candidate->key, handler) ==
                                                                  static_cast<int>(slot))
                item = candidate;
        if (item == nullptr) {
            const std::int32_t itemTag = mlw::ProgramItemTag(slot, handler);
            if (itemTag == 0)
                continue; // a slot with no program item is not carried in files
            // Zeroed memory gives Init a clean start. The item joins the table before it is
            // filled, so a failure in SetProgramItem leaves no item outside the table.
            item = static_cast<ZelMetadataItem*>(std::calloc(1, sizeof(ZelMetadataItem)));
            if (item == nullptr) {
                error = kProgramWriteFailed;
                return 0;
            }
            Zel::Init(*item, itemTag);
            table->InsertSorted(item);
        }
        if (!mlw::SetProgramItem(*item, slot, values[i])) {
            error = kProgramWriteFailed;
            return 0;
        }
    }

    int result = 0;
    if (sidecar) {
        // The sidecar's own write permission counts here, not the image's, so a read-only RAW file
        // can still get its fields. A sidecar that does not exist yet passes the test.
        const std::u16string sidecarPath = GetSidecarPath(path, isRaw);
        if (mlw::IsReadOnlyFile(sidecarPath)) {
            error = kProgramWriteSidecarReadOnly;
            return 0;
        }
        CMetadataList* list = CMetadataList::Create();
        // The chain from ToChain goes over to the item and is not freed here, unlike in the branch
        // that writes the file.
        CZelMetadataItem* item = CZelMetadataItem::Create(table->ToChain());
        list->AddItem(item);
        item->Release();
        result = WriteXmpSidecar(path, list, isRaw) != 0 ? 1 : 0;
        list->Release();
    } else {
        if (mlw::IsReadOnlyFile(path)) {
            error = kProgramWriteFileReadOnly;
            return 0;
        }
        // The page's present list goes into the merge, so that what the file already carries is
        // considered along with the new fields. It may be null and is released once merged is
        // built.
        CMetadataList* current = image->GetPageMetadataList(-1);
        const bool withoutNative = IsMetadataUnsupportedNatively(path.c_str(), nullptr);
        ZelMetadataItem* own = table->ToChain();
        MD_MetadataList* merged = nullptr;
        BuildEncoderMetadata(withoutNative ? 1 : 0, current, nullptr, nullptr, own, path, &merged, 0);
        FreeIptcChain(own);
        if (current != nullptr)
            current->Release();
        // The Image is closed before its file is rewritten, so no document over the same path is
        // open during the write. From here on, table may point at freed memory and must not be
        // used.
        image.reset();
        if (merged == nullptr) {
            result = 1; // nothing to write
        } else {
            const int written = WriteFileMetadataList(path.c_str(), 0, merged, nullptr, nullptr);
            merged->Release();
            // The codes are told apart here: -1 means no file, and -2 counts as read-only if the
            // file really is. A -2 on a writable file leaves error alone, and the last check below
            // reports it as kProgramWriteFailed.
            if (written == -1)
                error = kProgramWriteNoFile;
            else if (written == -2 && mlw::IsReadOnlyFile(path))
                error = kProgramWriteFileReadOnly;
            else if (written != 0 && written != -2)
                error = kProgramWriteFailed;
            result = written == 0 ? 1 : 0;
        }
    }
    // Makes sure that a result of 0 does not leave with kProgramWriteOk, for instance when the
    // sidecar could not be written.
    if (result == 0 && error == kProgramWriteOk)
        error = kProgramWriteFailed;
    return result;
}

// --- Importing ---

std::string CMetadataLibWrapper::ReadSidecarText(IMetadataImportEntry& entry)
{
    // RAW entries and XMP files give an empty text, so a sidecarOnly import does nothing for them
    // and returns 0.
    if (entry.IsXmpFile() || entry.IsRAW())
        return {};
    return mlw::ReadSidecarFile(entry.GetXmpSidecarPath());
}

// Collects the raw texts by item key, without slots, fields or a catalogue entry. The file's items
// come first and the sidecar's are laid over them. False means that neither gave a table; a table
// without items still gives true.
bool CMetadataLibWrapper::ReadProgramItems(const std::u16string& path, bool isRaw, bool sidecarOnly,
                                           ProgramItems& items)
{
    items.clear();
    if (!mlw::StartXmp())
        return false;
    ZelMetadataItem* chain = nullptr;
    bool haveTable = false;
    if (!sidecarOnly) {
        Image image(path.c_str(), 0);
        // A file of unknown format contributes nothing, but its sidecar is still read below.
        if (image.GetFormatCode() != 0) {
            if (ZelMetadata* page = image.GetPageZelMetadata()) {
                chain = page->ToChain();
                haveTable = true;
            }
        }
    }
    // With sidecarOnly the path is the one for a file that is not RAW, whatever isRaw says.
    const std::string text = mlw::ReadSidecarFile(GetSidecarPath(path, isRaw && !sidecarOnly));
    if (!text.empty()) {
        // Sidecar properties are added to the file's; an unreadable sidecar adds nothing.
        if (ZelMetadataItem* merged = mlw::ParseProgramXmp(text, chain)) {
            FreeIptcChain(chain);
            chain = merged;
            haveTable = true;
        }
    }
    if (!haveTable)
        return false;
    const ZelMetadata table(chain);
    // The table holds its own copy of the items, so the chain can be freed at once.
    FreeIptcChain(chain);
    for (int i = 0; i < table.GetCount(); ++i) {
        const ZelMetadataItem* item = table.GetAt(i);
        // The key is entered even when its item has no texts, so the caller finds it with an empty
        // list. A second item with the same key adds its texts to the first one's.
        std::vector<std::string>& values = items[item->key];
        for (int v = 0; v < orquil::metadata::TextValueCount(*item); ++v)
            if (const char* value = orquil::metadata::TextValueAt(*item, v))
                values.emplace_back(value, strnlen(value, Zel::kMaxLength));
    }
    return true;
}

// Gathers one table of program items from the file, the sidecar or both, then stores its items
// slot by slot. The result 1 means that the data was dealt with, even if nothing was stored;
// whether items were passed on is told through found.
int CMetadataLibWrapper::ImportProgramMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot,
                                               CMetadataHandler& handler, int readMode, int updateMode,
                                               bool allSlots, bool sidecarOnly, bool notify, int* found,
                                               bool refreshOnly) const
{
    if (found != nullptr)
        *found = 0;
    if (!mlw::StartXmp())
        return 0;
    ZelMetadataItem* chain = nullptr;
    bool haveTable = false;
    if (sidecarOnly) {
        const std::string text = ReadSidecarText(entry);
        if (text.empty())
            return 0;
        chain = mlw::ParseProgramXmp(text, nullptr);
        // Stays true even if the text yields no items: the table is then empty, and the refreshed
        // slot can still be cleared at the end.
        haveTable = true;
    } else {
        // A pending embed stops the import before it could overwrite newer catalogue values. A
        // call with refreshOnly goes ahead regardless.
        if (!refreshOnly && entry.IsEmbedPending())
            return 1; // the catalogue's values are to go into the file, not the other way
        std::string text;
        std::uint32_t format = 0;
        // An unknown format is not by itself a reason to read the sidecar; the support question is
        // asked only once the format is known.
        const bool formatKnown = entry.GetImageFormatCode(format);
        if (!entry.HasEncoderPlugIn() || entry.IsRAW() ||
            (formatKnown && !handler.SupportsMetadataKind(static_cast<std::int32_t>(format),
                                                          MetadataKind::ProgramFields)))
            text = ReadSidecarText(entry);
        if (image != nullptr && image->GetFormatCode() != 0) {
            ZelMetadata* page = image->GetPageZelMetadata();
            ZelMetadataItem* pageChain = page != nullptr ? page->ToChain() : nullptr;
            haveTable = page != nullptr || !text.empty();
            if (text.empty()) {
                chain = pageChain;
            } else {
                // Sidecar properties are added to the file's; an unreadable sidecar adds nothing.
                chain = mlw::ParseProgramXmp(text, pageChain);
                // If the parse gives nothing, chain takes over the page's items, and pageChain is
                // set to null so that the call below does not free what chain now holds.
                if (chain == nullptr) {
                    chain = pageChain;
                    pageChain = nullptr;
                }
                FreeIptcChain(pageChain);
            }
        } else {
            // Without a readable image the sidecar is the only source left, and without its text
            // there is nothing to import.
            if (text.empty())
                return 0;
            chain = mlw::ParseProgramXmp(text, nullptr);
            haveTable = true;
        }
    }
    if (!haveTable)
        return 0;
    const ZelMetadata table(chain);
    FreeIptcChain(chain);

    bool refreshFound = false;
    int stored = 0;
    for (int i = 0; i < table.GetCount(); ++i) {
        const ZelMetadataItem* item = table.GetAt(i);
        const int slot = mlw::ProgramSlotOf(item->key, handler);
        if (slot < 0)
            continue;
        // Slots 22 to 24, keywords and categories among them, are taken only on request. The test
        // stands before the refresh test, so a slot skipped here does not count as found.
        if (!allSlots && slot >= 22 && slot <= 24)
            continue;
        if (slot == refreshSlot)
            refreshFound = true;
        // Comes after refreshFound is set and before storing: a refreshOnly call passes on the one
        // slot and leaves the others alone.
        if (refreshOnly && slot != refreshSlot)
            continue;
        mlw::StoreProgramItem(*item, slot, entry, handler.GetField(slot), handler, updateMode);
        // Counts the items passed on, including those StoreProgramItem found nothing to store in.
        ++stored;
    }
    if (stored > 0) {
        if (found != nullptr)
            *found = 1;
        if (notify)
            entry.NotifyChanged();
    }
    // Clears a refreshed slot that the table did not hold. Mode 5 counts here as well, unlike in
    // ClearUnfoundRefreshSlot, and the last argument is 1 as for other program fields.
    if ((readMode == 0 || readMode == 4 || readMode == 5) && !refreshFound && refreshSlot != -1)
        entry.SetMetadataValue(refreshSlot, MetadataValue(), updateMode, 1);
    return 1;
}

int CMetadataLibWrapper::ImportEXIFMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot,
                                            CMetadataHandler& handler, int readMode, int updateMode) const
{
    if (image == nullptr || image->GetFormatCode() == 0)
        return 0;
    const ExifMetadata* exif = image->GetPageExifMetadata();
    if (exif == nullptr)
        return 0;
    bool refreshFound = mlw::StoreTaggedItems(*exif, false, entry, refreshSlot, handler, updateMode);
    mlw::EntrySink sink(entry, handler, updateMode);
    // Asks for the maker-note offset alone. The list may be null, and otherwise carries a
    // reference that has to be released after ImportMakerNote has used it.
    CMetadataList* offsets = image->GetPageMetadataList(-1, 1, &MetadataKind::MakerNoteOffset);
    ImportMakerNote(*exif, offsets, image->IsSourceLittleEndian(), nullptr, sink, refreshSlot, refreshFound);
    if (offsets != nullptr)
        offsets->Release();
    // Has to come after both the tags and the maker note, since the refreshed slot may be filled
    // from either.
    mlw::ClearUnfoundRefreshSlot(entry, refreshSlot, refreshFound, readMode, updateMode);
    return 1;
}

int CMetadataLibWrapper::ImportIPTCMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot,
                                            CMetadataHandler& handler, int readMode, int updateMode) const
{
    if (image == nullptr || image->GetFormatCode() == 0)
        return 0;
    const IptcMetadata* iptc = image->GetPageIptcMetadata();
    if (iptc == nullptr)
        return 0;
    bool refreshFound = false;
    // IPTC keeps date and time in separate datasets that may come in any order, so the halves are
    // collected during the loop and joined after it. Index 0 is the date and 1 the time; a
    // repeated dataset replaces the earlier one.
    const IptcMetadataItem* release[2] = {nullptr, nullptr};
    const IptcMetadataItem* created[2] = {nullptr, nullptr};
    MetadataTagTables& tables = handler.GetMetadataLibWrapper();
    for (int i = 0; i < iptc->GetCount(); ++i) {
        const IptcMetadataItem* item = iptc->GetAt(i);
        if (item == nullptr)
            continue;
        std::int32_t slot = -1;
        // A dataset with a slot of its own is stored at once; only those without one reach the
        // switch below.
        if (tables.FindSlotForTag(kTagKindIptc, static_cast<std::uint32_t>(item->key), slot) != 0 && slot >= 0) {
            refreshFound = refreshFound || slot == refreshSlot;
            mlw::StoreIptcItem(*item, slot, entry, handler.GetField(slot), handler, updateMode);
            continue;
        }
        switch (item->key) {
        case MakeIptcKey(2, 30): release[0] = item; break;
        case MakeIptcKey(2, 35): release[1] = item; break;
        case MakeIptcKey(2, 55): created[0] = item; break;
        case MakeIptcKey(2, 60): created[1] = item; break;
        default: continue;
        }
        // Release date and time share slot 489, created date and time slot 491. One half is enough
        // to count as found: with 2:30 alone, a refresh of 489 is not treated as missing.
        const bool isRelease = item->key == MakeIptcKey(2, 30) || item->key == MakeIptcKey(2, 35);
        refreshFound = refreshFound || refreshSlot == (isRelease ? 489 : 491);
    }
    mlw::EntrySink sink(entry, handler, updateMode);
    // A catalogue without the field is passed over, as the sink would build its value on that
    // field.
    if (handler.GetField(489) != nullptr)
        StoreIptcDateTime(release[0], release[1], 489, sink);
    if (handler.GetField(491) != nullptr)
        StoreIptcDateTime(created[0], created[1], 491, sink);
    mlw::ClearUnfoundRefreshSlot(entry, refreshSlot, refreshFound, readMode, updateMode);
    return 1;
}

int CMetadataLibWrapper::ImportMediaMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot,
                                             CMetadataHandler& handler, int readMode, int updateMode) const
{
    if (image == nullptr || image->GetFormatCode() == 0)
        return 0;
    const MediaMetadata* media = image->GetPageMediaMetadata();
    if (media == nullptr)
        return 0;
    // Takes the same path as EXIF, with media set to true; there is no maker note to follow.
    const bool refreshFound = mlw::StoreTaggedItems(*media, true, entry, refreshSlot, handler, updateMode);
    mlw::ClearUnfoundRefreshSlot(entry, refreshSlot, refreshFound, readMode, updateMode);
    return 1;
}

// An absent or empty comment leaves slot 53 as it is. This method gets no refresh slot, so it does
// not clear one either.
int CMetadataLibWrapper::ImportComment(Image* image, IMetadataImportEntry& entry, CMetadataHandler& handler,
                                       int updateMode) const
{
    if (image == nullptr || image->GetFormatCode() == 0)
        return 0;
    const char16_t* comment = image->GetPageText();
    if (comment == nullptr || *comment == 0)
        return 0;
    const MetadataValue value(handler.GetField(53), mlw::Trimmed(comment));
    mlw::StoreValue(entry, 53, value, updateMode);
    return 1;
}

// Runs the importers that parts selects, program fields first, and returns 1 if at least one of
// them had data to work on.
int CMetadataLibWrapper::ImportEmbeddedMetadata(Image* image, IMetadataImportEntry& entry, int refreshSlot,
                                                CMetadataHandler& handler, int readMode, int updateMode,
                                                bool allSlots, int* found, bool refreshOnly,
                                                MetadataImportParts parts) const
{
    // An import that is not a refresh of one slot first drops the entry's cache, so that it does
    // not work with metadata read earlier.
    if (refreshSlot == -1)
        entry.FreeMetadataCache();
    int result = 0;
    // A caller that passes found learns of changes through it, and the entry is not notified;
    // without it, the entry is notified by the import itself.
    if (parts.program)
        result |= ImportProgramMetadata(image, entry, refreshSlot, handler, readMode, updateMode, allSlots, false,
                                        found == nullptr, found, refreshOnly);
    else if (found != nullptr)
        *found = 0;
    if (parts.embedded) {
        // Without the program's fields nothing has had the entry read the document's pages yet.
        if (!parts.program) {
            std::uint32_t format = 0;
            entry.GetImageFormatCode(format);
        }
        // The |= operator does not short-circuit, so an importer that finds nothing does not keep
        // the following ones from running.
        result |= ImportEXIFMetadata(image, entry, refreshSlot, handler, readMode, updateMode);
        result |= ImportIPTCMetadata(image, entry, refreshSlot, handler, readMode, updateMode);
        result |= ImportMediaMetadata(image, entry, refreshSlot, handler, readMode, updateMode);
        result |= ImportComment(image, entry, handler, updateMode);
    }
    return result != 0 ? 1 : 0;
}
