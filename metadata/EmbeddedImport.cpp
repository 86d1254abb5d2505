/*
 * Turns metadata embedded in a file into slot values and hands them to a sink, which does the
 * storing. The longest path is the maker note: its bytes come from EXIF or from a DNG's private
 * data, are decoded into two parallel tables of names and values, and are stored whole before the
 * decoded rows go to the slots the sink finds for them. Decoding comes before the first store, so
 * a note that cannot be decoded leaves the sink untouched. The IPTC date and the program's
 * category and keyword fields take short paths of their own and share only the sink.
 */
#include "metadata/EmbeddedImport.h"

#include "core/StringTable.h"
#include "metadata/CMetadataList.h"
#include "metadata/DngMakerNote.h"
#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"
#include "metadata/IptcMetadata.h"
#include "metadata/TextElement.h"
#include "metadata/ZelMetadata.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kTagLensModel = 42036;
constexpr int kLensTextRoom = 10240;

// Only spaces and tabs go. The result is a view into the caller's text and must not outlive it;
// text of nothing but blanks comes back empty.
std::u16string_view TrimBlanks(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

/// The offset the decoder reported, when the list holds exactly one.
bool ReadMakerNoteOffset(MD_MetadataList* list, std::uint32_t& offset)
{
    if (list == nullptr)
        return false;
    // Matches are counted rather than taken at the first, because with two offsets nothing says
    // which one belongs to the note.
    int found = 0;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        MD_MetadataItem* item = list->GetItem(i);
        if (item == nullptr)
            continue;
        const GUID kind = item->GetKind();
        if (std::memcmp(&kind, &MetadataKind::MakerNoteOffset, sizeof kind) == 0) {
            const auto* block = static_cast<const std::uint8_t*>(item->GetValue());
            std::uint32_t size = 0;
            if (block != nullptr)
                std::memcpy(&size, block, 4);
            // The block starts with a word counting the bytes after it, and the offset is the
            // first four of those. A null block leaves size at 0 and is passed over here.
            if (size >= 4) {
                std::memcpy(&offset, block + 4, 4);
                ++found;
            }
        }
        // The item is released in the round that fetched it, so a new early exit from this loop
        // would have to release it too.
        item->Release();
    }
    return found == 1;
}

/// A LensModel tag with text wins over a maker-note lens.
bool HasLensModelText(const ExifMetadata& exif)
{
    const ExifMetadataItem* lens = exif.FindItem(kTagLensModel);
    if (lens == nullptr)
        return false;
    std::u16string text(kLensTextRoom, u'\0');
    if (FormatExifValue(lens, text.data(), kLensTextRoom, nullptr) == 0)
        return false;
    // Cut at the terminator: the zeros filling the rest of the buffer would otherwise count as
    // text, and a blank tag would win.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return !TrimBlanks(text).empty();
}

} // namespace

std::vector<std::uint8_t> BuildMakerNoteBlob(bool littleEndian, std::uint32_t offset,
                                             std::span<const std::uint8_t> note)
{
    std::vector<std::uint8_t> blob(sizeof(MakerNoteBlob) + note.size());
    MakerNoteBlob head{};
    const std::uint32_t order = littleEndian ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        // Shifts take the bytes by value, so the machine's own order does not matter: offset
        // 0x1234 is stored as 34 12 00 00.
        head.littleEndian[i] = static_cast<std::uint8_t>(order >> (8 * i));
        head.secondWord[i] = static_cast<std::uint8_t>(offset >> (8 * i));
    }
    std::memcpy(blob.data(), &head, sizeof head);
    // An empty span may carry a null pointer, which memcpy must not be given even for no bytes.
    // The blob is then the eight-byte head alone.
    if (!note.empty())
        std::memcpy(blob.data() + sizeof head, note.data(), note.size());
    return blob;
}

int MapMakerNoteSlot(int slot)
{
    // The target slots are not cases themselves, so a mapped slot maps no further: 480 gives -1.
    switch (slot) {
    case 210: case 225: case 241: case 265: case 280: case 336: case 348: case 398: return 480;
    case 211: case 254: case 269: case 309: case 345: case 405: return 481;
    case 218: case 261: case 343: case 385: case 423: case 444: return kLensModelSlot;
    default: return -1;
    }
}

bool ImportMakerNote(const ExifMetadata& exif, MD_MetadataList* pageList, bool littleEndian, HINSTANCE module,
                     IEmbeddedValueSink& sink, int refreshSlot, bool& refreshFound)
{
    StringTable names;
    StringTable values;
    names.SetOwnsItems(true);
    values.SetOwnsItems(true);
    std::int32_t makerGroup = 0;
    const ExifMetadataItem* note = exif.FindItem(EXIF_TAG_MAKER_NOTE);
    if (note != nullptr) {
        std::uint32_t offset = 0;
        if (!ReadMakerNoteOffset(pageList, offset))
            return false;
        const std::uint64_t length = Exif::ValueByteCount(*note);
        const std::uint8_t* bytes = Exif::GetValuePointer(*note);
        // The upper limit leaves room for the eight-byte head within a signed 32-bit size and
        // keeps the cast of length below lossless.
        if (bytes == nullptr || length == 0 || length > static_cast<std::uint64_t>(INT32_MAX - 8))
            return false;
        const ExifMetadataItem* make = exif.FindItem(0x010F);
        if (make == nullptr)
            return false;
        char16_t makeText[32] = {};
        char16_t modelText[32] = {};
        FormatExifValue(make, makeText, 32, module);
        if (const ExifMetadataItem* model = exif.FindItem(0x0110))
            FormatExifValue(model, modelText, 32, module);
        if (!DecodeMakerNote(&exif, bytes, static_cast<std::int32_t>(length), makeText, modelText,
                             static_cast<std::int32_t>(offset),
                             littleEndian ? MAKER_NOTE_LITTLE_ENDIAN : MAKER_NOTE_BIG_ENDIAN, module, &names, &values,
                             &makerGroup))
            return false;
        sink.StoreBinary(kStoredMakerNoteSlot,
                         BuildMakerNoteBlob(littleEndian, offset, {bytes, static_cast<std::size_t>(length)}));
    } else if (exif.FindItem(EXIF_TAG_DNG_PRIVATE_DATA) != nullptr) {
        std::uint8_t* blob = nullptr;
        std::uint32_t blobLength = 0;
        const BOOL decoded = DecodeDngPrivateMakerNote(&exif, &names, &values, module, &makerGroup, &blob, &blobLength);
        if (blob != nullptr && blobLength > 0)
            sink.StoreBinary(kStoredMakerNoteSlot, {blob, blobLength});
        // The array is this function's to free, and it goes before the result is tested so that
        // the failing return does not leak it.
        delete[] blob;
        if (!decoded)
            return false;
    } else {
        return false;
    }
    // Only maker groups 13 to 23 have their rows sent to slots. For another group the note itself
    // is the whole import, and that is a success.
    if (makerGroup < 13 || makerGroup > 23)
        return true;
    const bool lensModelWins = HasLensModelText(exif);
    const int rows = std::min(names.GetCount(), values.GetCount());
    for (int j = 0; j < rows; ++j) {
        const char16_t* name = names.GetAt(j);
        const char16_t* value = values.GetAt(j);
        if (name == nullptr || value == nullptr)
            continue;
        const int slot = sink.FindMakerNoteSlot(makerGroup, name);
        if (slot < 0)
            continue;
        const std::u16string_view text = TrimBlanks(value);
        sink.StoreText(slot, text);
        // This only ever turns true, so the caller sets the starting value. A row reaching
        // refreshSlot through its shared slot does not count.
        refreshFound = refreshFound || slot == refreshSlot;
        const int shared = MapMakerNoteSlot(slot);
        // A row for slot 210 is stored twice, in 210 and in 480. One for slot 218 reaches the lens
        // slot only when EXIF has no lens text of its own.
        if (shared == 480 || shared == 481 || (shared == kLensModelSlot && !lensModelWins))
            sink.StoreText(shared, text);
    }
    return true;
}

bool StoreIptcDateTime(const IptcMetadataItem* date, const IptcMetadataItem* time, int slot, IEmbeddedValueSink& sink)
{
    if (date == nullptr && time == nullptr)
        return false;
    SYSTEMTIME record{};
    SYSTEMTIME day{};
    if (date != nullptr) {
        // An unreadable date ends the import, while an unreadable time further down just leaves
        // midnight.
        if (!Iptc::GetDate(*date, &day))
            return false;
        record.wYear = day.wYear;
        record.wMonth = day.wMonth;
        record.wDay = day.wDay;
    }
    SYSTEMTIME clock{};
    std::int32_t offset = 0;
    if (time != nullptr && Iptc::GetTime(*time, &clock, &offset)) {
        record.wHour = clock.wHour;
        record.wMinute = clock.wMinute;
        record.wSecond = clock.wSecond;
        record.wMilliseconds = clock.wMilliseconds;
    }
    FILETIME value{};
    if (!SystemTimeToFileTime(&record, &value))
        return false;
    sink.StoreDate(slot, value);
    return true;
}

bool ImportProgramCategoriesAndKeywords(const ZelMetadata& fields, IEmbeddedValueSink& sink)
{
    bool any = false;
    if (const ZelMetadataItem* categories = fields.FindItem(ZEL_CATEGORIES)) {
        // The whole text: a hierarchy larger than any fixed buffer must import completely.
        const char* xml = orquil::metadata::TextValueAt(*categories, 0);
        if (xml != nullptr && *xml != 0) {
            sink.AssignCategories(xml);
            any = true;
        }
    }
    if (const ZelMetadataItem* keywords = fields.FindItem(ZEL_KEYWORDS)) {
        std::vector<std::string> paths;
        for (int i = 0; i < orquil::metadata::TextValueCount(*keywords); ++i) {
            const char* path = orquil::metadata::TextValueAt(*keywords, i);
            if (path != nullptr && *path != 0)
                paths.emplace_back(path);
        }
        // An empty list is not passed on, so the sink is not asked to assign no keywords at all.
        if (!paths.empty()) {
            sink.AssignKeywords(paths);
            any = true;
        }
    }
    return any;
}
