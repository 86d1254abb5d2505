/*
 * Builds EXIF and IPTC tables from slot values, merges them with the metadata the file holds and
 * passes the result to the file writer. The table writes and the removals begin alike:
 * OpenDocument reads the file's list into a DocumentMetadata, then StartXmp registers the
 * namespaces that must be in place before lists are merged or stripped. A write then checks that
 * the format takes the kind, builds the table and ends in WriteTables, while a removal derives a
 * reduced list from the one read. The file comment takes a shorter way, without the document or
 * its tables. Whatever fails before the writer is called leaves the file untouched.
 */
#include "imageio/MetadataLibWriter.h"

#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileImageSource.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/Image.h"
#include "imageio/ImageSource.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "core/StringTable.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataText.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReconcile.h"
#include "platform/base/TimeConv.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace {

/// The written EXIF tags and their types; any other tag is passed over.
int ExifTypeOfWrittenTag(std::uint32_t tag)
{
    // The 0 for an unlisted tag makes BuildEXIFMetadata skip the value rather than fail: 40962
    // gives EXIF_LONG, 274 gives 0.
    switch (tag) {
    case 270: case 271: case 272: case 306: case 315: case 33432: case 36867: case 36868: case 45057: case 45059:
        return EXIF_ASCII;
    case 37510: return EXIF_UNDEFINED;
    case 40962: case 40963: return EXIF_LONG;
    case 45058: case 45060: return EXIF_RATIONAL;
    default: return 0;
    }
}

bool IsExifSlot(std::uint32_t slot)
{
    // Both ends of each range are inclusive: 54, 171, 196 and 479 pass, while 53, 172, 195 and 480
    // do not.
    return slot >= 54 && slot <= 479 && !(slot >= 172 && slot <= 195);
}

/// "YYYY:MM:DD hh:mm:ss" of a file time taken as it stands; empty for 0 or an unreadable time.
std::u16string ExifDateText(std::int64_t fileTime)
{
    if (fileTime == 0)
        return {};
    // FILETIME takes the 64-bit time as two 32-bit halves: 0x01D0000012345678 becomes low
    // 0x12345678 and high 0x01D00000. The cast to unsigned keeps a sign bit from spreading in the
    // shift.
    FILETIME time{static_cast<DWORD>(fileTime & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(fileTime) >> 32)};
    SYSTEMTIME record{};
    if (!FileTimeToSystemTime(&time, &record))
        return {};
    char text[64];
    orquil::metadata::FormatBoundedNarrow(text, sizeof text, "%04hu:%02hu:%02hu %02hu:%02hu:%02hu", record.wYear, record.wMonth,
                        record.wDay, record.wHour, record.wMinute, record.wSecond);
    return orquil::metadata::AnsiToWide(text);
}

// What one write or removal works on. `image` and `trial` are plain pointers, to the members that
// own them here or to the caller's objects, so they must not be deleted through. The list is held
// by a reference that the destructor gives back on every way out, including the early returns.
// Members are destroyed in reverse order, so moving `ownTrial` below `owned` would end the trial
// while the image still reads through it.
struct DocumentMetadata {
    // The write's trial open, made first: the file is read through it (so it outlives `owned`),
    // and the write opens the file no more.
    std::unique_ptr<MetadataWriteTrial> ownTrial;
    MetadataWriteTrial* trial = nullptr;
    std::unique_ptr<Image> owned;
    Image* image = nullptr;
    CMetadataList* list = nullptr;
    bool withoutNative = false;
    ~DocumentMetadata()
    {
        if (list != nullptr)
            list->Release();
    }
};

/// Opens the file (or takes it as the caller opened it) and reads its current list; false when
/// no decoder knows the file. `trial`, the caller's trial of the path, stands for the own one.
bool OpenDocument(const std::u16string& path, DocumentMetadata& document, Image* opened = nullptr,
                  MetadataWriteTrial* trial = nullptr)
{
    // A caller's image that is no longer open is not used; the file is then opened by path like
    // any other.
    if (opened != nullptr && opened->IsOpen()) {
        document.image = opened;
        // A file opened through the write's trial is written through it too, opened no more.
        if (trial != nullptr && trial->Held() && trial->Path() == path)
            document.trial = trial;
    } else {
        // A trial serves only the very path it was made for, compared as text; for another
        // spelling of the path a new one is made.
        if (trial == nullptr || trial->Path() != path) {
            document.ownTrial = std::make_unique<MetadataWriteTrial>(path);
            trial = document.ownTrial.get();
        }
        document.trial = trial;
        // The bytes read for the list are kept for the write, which rewrites all of them.
        document.owned =
            trial->Held() ? std::make_unique<Image>(
                                new FileImageSource(path.c_str(), FileImageSource::Descriptor{trial->Descriptor(),
                                                                                              &trial->Status(),
                                                                                              trial->Kept()}),
                                true)
                          : std::make_unique<Image>(path.c_str(), 0);
        document.image = document.owned.get();
        // Opened once for both its format and its list, which would each open it again.
        document.image->Open();
    }
    // A format code of 0 means that no decoder took the file. The list is still null then, which
    // the destructor allows for.
    if (document.image->GetFormatCode() == 0) {
        document.image->Close();
        return false;
    }
    // The list is fetched while the image is open and used long after the Close below, up to the
    // end of the write.
    document.list = document.image->GetPageMetadataList(-1);
    document.image->Close();
    // The name of the source decides about native support; the path steps in only when there is no
    // source or it has no name.
    const char16_t* name = document.image->GetSource() != nullptr ? document.image->GetSource()->GetName() : nullptr;
    document.withoutNative = IsMetadataUnsupportedNatively(name != nullptr ? name : path.c_str(), nullptr);
    return true;
}

bool FormatTakes(const std::u16string& path, const GUID& kind)
{
    // Starts at 0, and the query must itself answer 1 as well, so a failed query reads as a kind
    // the format does not take.
    std::int32_t takes = 0;
    return QueryEncoderMetadataSupport(path.c_str(), &kind, 1, &takes, false, false, nullptr) == 1 && takes == 1;
}

bool StartXmp()
{
    // A failed registration becomes false, so the callers return 0 before a table is built.
    // Exceptions of other types pass through.
    try {
        RegisterXmpNamespaces();
        return true;
    } catch (const dng_exception&) {
        return false;
    }
}

/// Builds the tables, merges them with the file's list and writes the result. With fileList the
/// list read at the start goes to the writer; without it the file's list is read again.
int WriteTables(const std::u16string& path, DocumentMetadata& document, const ExifMetadata* exif,
                const IptcMetadata* iptc, bool handOverList)
{
    const bool anyExif = exif != nullptr && exif->GetCount() > 0;
    const bool anyIptc = iptc != nullptr && iptc->GetCount() > 0;
    // Nothing to write is a success, not a failure: when no value was set, both tables are empty
    // and the file is not touched.
    if (!anyExif && !anyIptc)
        return 1;
    // The chains belong to this function until they are freed below or handed to metadata items,
    // so a return added in between would have to free them.
    ExifMetadataItem* exifChain = anyExif ? exif->ToChain() : nullptr;
    IptcMetadataItem* iptcChain = anyIptc ? iptc->ToChain() : nullptr;
    MD_MetadataList* merged = nullptr;
    BuildEncoderMetadata(document.withoutNative ? 1 : 0, document.list, exifChain, iptcChain, nullptr, path, &merged,
                         0);
    if (merged != nullptr && merged->GetCount() == 0) {
        // The target keeps nothing natively (a RAW file's writer keeps a sidecar), so nothing was
        // reconciled for it: its writer takes the edited items themselves, or the edits would be lost.
        for (MD_MetadataItem* item :
             {static_cast<MD_MetadataItem*>(exifChain ? CExifMetadataItem::Create(exifChain) : nullptr),
              static_cast<MD_MetadataItem*>(iptcChain ? CIptcMetadataItem::Create(iptcChain) : nullptr)}) {
            if (item == nullptr)
                continue;
            // The list keeps its own reference, so the one that came from Create is given back
            // right after.
            merged->AddItem(item);
            item->Release();
        }
        exifChain = nullptr; // owned by the items now
        iptcChain = nullptr;
    }
    FreeExifChain(exifChain);
    FreeIptcChain(iptcChain);
    if (merged == nullptr)
        return 1;
    document.image->Close();
    int result = -8;
    // Without a list from the start there is nothing to hand over, so the writer reads the file's
    // metadata itself even when handOverList is set.
    if (handOverList && document.list != nullptr) {
        // The list begins empty, so whatever AddMissingKinds puts into it comes from the file's
        // own list.
        CMetadataList* current = CMetadataList::Create();
        AddMissingKinds(current, document.list);
        result = WriteFileMetadataMerged(path.c_str(), 0, merged, nullptr, nullptr, current, document.trial);
        current->Release();
    } else {
        result = WriteFileMetadataList(path.c_str(), 0, merged, nullptr, nullptr, document.trial);
    }
    merged->Release();
    // The writer reports 0 for success, the opposite of the results here: 0 becomes 1, and a code
    // such as -8 becomes 0.
    return result == 0 ? 1 : 0;
}

// One slot fills two datasets of record 2: 30 and 35 for the release slot, 55 and 60 for the
// creation slot. Items already in the table are reused, so a second value for the same slot
// replaces the first instead of adding a duplicate key.
bool SetIptcDateTimePair(const MetadataWriteValue& value, IptcMetadata& table)
{
    const bool release = value.slot == kSlotIptcReleaseDateTime;
    const std::int32_t dateKey = MakeIptcKey(2, release ? 30 : 55);
    const std::int32_t timeKey = MakeIptcKey(2, release ? 35 : 60);
    IptcMetadataItem* date = table.FindItem(dateKey);
    IptcMetadataItem* time = table.FindItem(timeKey);
    auto make = [&table](std::int32_t key) {
        auto* item = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
        if (item != nullptr) {
            Iptc::Init(*item, key);
            // The table owns the item from here on, so the failure returns further down must not
            // free it.
            table.InsertSorted(item);
        }
        return item;
    };
    if (date == nullptr)
        date = make(dateKey);
    if (time == nullptr)
        time = make(timeKey);
    // Null here means that an allocation failed, as a missing item was just made.
    if (date == nullptr || time == nullptr)
        return false;
    if (value.fileTime == 0)
        return true; // a date the record holds as none: both datasets without a value
    FILETIME fileTime{static_cast<DWORD>(value.fileTime & 0xFFFFFFFF),
                      static_cast<DWORD>(static_cast<std::uint64_t>(value.fileTime) >> 32)};
    SYSTEMTIME record{};
    if (!FileTimeToSystemTime(&fileTime, &record))
        return false;
    // The two calls differ only in the item, whose key tells the date dataset from the time
    // dataset. Both must succeed.
    return Iptc::SetDateTime(*date, record, 0) != 0 && Iptc::SetDateTime(*time, record, 0) != 0;
}

} // namespace

// Unset values, slots outside the EXIF ranges, slots without a field and unlisted tags are
// skipped; only a failed allocation or conversion ends the build. On false the table keeps the
// items inserted so far, so the callers drop it unwritten.
bool BuildEXIFMetadata(const std::vector<MetadataWriteValue>& values, ExifMetadata& table)
{
    for (const MetadataWriteValue& value : values) {
        // A slot without a value in the record leaves the file's field alone.
        if (!value.isSet || !IsExifSlot(value.slot) || value.fieldType < 0)
            continue;
        const int type = ExifTypeOfWrittenTag(value.nativeTag);
        if (type == 0)
            continue;
        std::u16string text;
        // The field type tells which form of the value is filled. Of a list only the first entry
        // is written, so {"a", "b"} gives "a"; an empty list or a type without a case leaves the
        // text empty.
        switch (value.fieldType) {
        case 0: case 2: case 5: case 6: text = value.displayText; break;
        case 4: text = ExifDateText(value.fileTime); break;
        case 8: text = value.list.empty() ? std::u16string() : value.list.front(); break;
        default: break;
        }
        auto* item = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
        if (item == nullptr)
            return false;
        Exif::Init(*item, static_cast<std::uint16_t>(value.nativeTag), static_cast<std::uint16_t>(type));
        // The length is in bytes, two for each UTF-16 unit: a date text of 19 characters passes
        // 38. An empty ASCII text is kept even when the conversion answers 0, so a value set to
        // nothing becomes a field without text instead of failing the whole build.
        if (Exif::SetFromText(*item, text.c_str(), static_cast<std::int32_t>(text.size() * 2)) == 0 &&
            !(type == EXIF_ASCII && text.empty())) {
            // The item is not in the table yet, so nothing else would free it.
            Exif::Delete(item);
            return false;
        }
        table.InsertSorted(item);
    }
    return true;
}

// Stricter than the EXIF build: a set value without a field type or tag, or of a type not handled
// here, ends the build with false instead of being skipped.
bool BuildIPTCMetadata(const std::vector<MetadataWriteValue>& values, IptcMetadata& table)
{
    for (const MetadataWriteValue& value : values) {
        if (!value.isSet)
            continue;
        // The date slots are taken before the check of type and tag, because their keys come from
        // the slot number and not from nativeTag.
        if (value.slot == kSlotIptcReleaseDateTime || value.slot == kSlotIptcDateTimeCreated) {
            if (!SetIptcDateTimePair(value, table))
                return false;
            continue;
        }
        if (value.fieldType < 0 || value.nativeTag == 0)
            return false;
        auto* item = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
        if (item == nullptr)
            return false;
        Iptc::Init(*item, static_cast<std::int32_t>(value.nativeTag));
        // Stays false for a type without a case, so a value of type 4 in any slot but the two date
        // slots fails here.
        bool done = false;
        switch (value.fieldType) {
        case 5: case 6: done = Iptc::SetText(*item, value.displayText.c_str()) != 0; break;
        case 8: done = Iptc::SetText(*item, value.list.empty() ? u"" : value.list.front().c_str()) != 0; break;
        // These types write every entry of the list, where type 8 writes only the first.
        case 9: case 11: {
            StringTable strings;
            for (const std::u16string& entry : value.list)
                strings.Append(const_cast<char16_t*>(entry.c_str()));
            done = Iptc::SetStrings(*item, strings) != 0;
            break;
        }
        default: break;
        }
        if (!done) {
            Iptc::Delete(item);
            return false;
        }
        table.InsertSorted(item);
    }
    return true;
}

// Both tables are complete before the one write, so a bad value of either kind keeps the other
// from being written too. An empty vector skips the format check, and its empty table is passed
// over in WriteTables; a format that takes no IPTC can thus still receive EXIF alone.
int SetIPTCAndEXIFMetadata(const std::u16string& path, const std::vector<MetadataWriteValue>& iptc,
                           const std::vector<MetadataWriteValue>& exif, Image* opened, MetadataWriteTrial* trial)
{
    DocumentMetadata document;
    if (!OpenDocument(path, document, opened, trial) || !StartXmp())
        return 0;
    IptcMetadata iptcTable;
    ExifMetadata exifTable;
    if (!iptc.empty() && (!FormatTakes(path, MetadataKind::Iptc) || !BuildIPTCMetadata(iptc, iptcTable)))
        return 0;
    if (!exif.empty() && (!FormatTakes(path, MetadataKind::Exif) || !BuildEXIFMetadata(exif, exifTable)))
        return 0;
    return WriteTables(path, document, &exifTable, &iptcTable, true);
}

namespace {

/// One kind built into its table and written; the file's list is read again for the write.
template <class TableT, class Build>
int SetOneKind(const std::u16string& path, const std::vector<MetadataWriteValue>& values, const GUID& kind,
               Build build)
{
    // No image or trial is passed on, so OpenDocument makes its own.
    DocumentMetadata document;
    if (!OpenDocument(path, document) || !StartXmp())
        return 0;
    TableT table;
    if (!values.empty() && (!FormatTakes(path, kind) || !build(values, table)))
        return 0;
    // Chosen at compile time, since the branch for the other table type would pass a pointer of
    // the wrong type and not compile.
    if constexpr (std::is_same_v<TableT, ExifMetadata>)
        return WriteTables(path, document, &table, nullptr, false);
    else
        return WriteTables(path, document, nullptr, &table, false);
}

} // namespace

int SetEXIFMetadata(const std::u16string& path, const std::vector<MetadataWriteValue>& values)
{
    return SetOneKind<ExifMetadata>(path, values, MetadataKind::Exif, BuildEXIFMetadata);
}

int SetIPTCMetadata(const std::u16string& path, const std::vector<MetadataWriteValue>& values)
{
    return SetOneKind<IptcMetadata>(path, values, MetadataKind::Iptc, BuildIPTCMetadata);
}

int SetCommentMetadata(const std::u16string& path, const MetadataWriteValue& value)
{
    // The temporary image only shows whether a decoder knows the file; it is destroyed at the end
    // of this condition, before the write begins. An empty display text still goes to the writer.
    if (!value.isSet || Image(path.c_str(), 0).GetFormatCode() == 0)
        return 0;
    return WriteStringMetadata(path.c_str(), 0, value.displayText.c_str(), nullptr, nullptr) == 0 ? 1 : 0;
}

int RemoveEXIFTags(const std::u16string& path, const std::vector<std::uint16_t>& tags)
{
    if (tags.empty())
        return 0;
    DocumentMetadata document;
    if (!OpenDocument(path, document) || !StartXmp())
        return 0;
    ExifMetadataItem* names = nullptr;
    // Walking backwards and putting each item in front keeps the caller's order: for {271, 306},
    // 306 goes in first and 271 ends up before it.
    for (auto at = tags.rbegin(); at != tags.rend(); ++at) {
        auto* item = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
        if (item == nullptr)
            break;
        // The items get no value; they are there to carry the tags to be removed.
        Exif::Init(*item, *at, EXIF_UNDEFINED);
        item->next = names;
        names = item;
    }
    std::int32_t exifNative = 0;
    std::int32_t iptcNative = 0;
    std::int32_t xmpNative = 0;
    QueryMetadataKindsSupport(path.c_str(), true, &exifNative, &iptcNative, &xmpNative, nullptr, false);
    MD_MetadataList* result = RemoveMetadataFields(document.list, document.withoutNative, names, nullptr, nullptr,
                                                   {exifNative != 0, iptcNative != 0, xmpNative != 0});
    // Freed before the result is checked, so both ways out are covered.
    FreeExifChain(names);
    if (result == nullptr)
        return 0;
    document.image->Close();
    const int written = WriteFileMetadataList(path.c_str(), 0, result, nullptr, nullptr, document.trial);
    result->Release();
    return written == 0 ? 1 : 0;
}

int RemoveMetadata(const std::u16string& path, bool exifAndIptc, bool programXmp)
{
    // Choosing nothing to remove is answered with 0, unlike a table write with nothing to write,
    // which answers 1.
    if (!exifAndIptc && !programXmp)
        return 0;
    DocumentMetadata document;
    if (!OpenDocument(path, document) || !StartXmp())
        return 0;
    // Each choice adds its own bits: exifAndIptc alone gives kStripExif | kStripIptc, and
    // programXmp adds kStripOwn.
    const int flags = (exifAndIptc ? kStripExif | kStripIptc : 0) | (programXmp ? kStripOwn : 0);
    MD_MetadataList* stripped = StripMetadataKinds(document.list, flags);
    if (stripped == nullptr)
        return 0;
    document.image->Close();
    // The writer receives two lists: the stripped one to write, and this one, filled from what the
    // file held before the removal.
    CMetadataList* current = CMetadataList::Create();
    AddMissingKinds(current, document.list);
    const int written =
        WriteFileMetadataMerged(path.c_str(), 0, stripped, nullptr, nullptr, current, document.trial);
    current->Release();
    stripped->Release();
    return written == 0 ? 1 : 0;
}
