/*
 * Converts metadata between the byte blocks that files store and the linked chains and items of a
 * metadata list. EXIF directories are flattened into one chain of little-endian fields, with GPS
 * and interoperability tags moved into number bands of their own, and the writer uses those
 * numbers to sort the fields back into directories. IPTC datasets become text values grouped by
 * key. AddBlocksToList and BlocksFromList are the two directions at list level. The later
 * functions work on whole EXIF blocks, keeping maker notes at their offset and carrying, replacing
 * or adding the JPEG thumbnail.
 */
#include "qxm/ImageKit/MetadataChains.h"

#include "qxm/ImageKit/TiffReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orquil::qxm {
namespace {

constexpr std::uint16_t kExifIfdTag = 0x8769;
constexpr std::uint16_t kGpsIfdTag = 0x8825;
constexpr std::uint16_t kInteropIfdTag = 0xA005;
constexpr std::uint16_t kGpsBase = 0xB000;
// The interoperability directory's tags sit in a chain with 0xC000 added, as GPS tags do with 0xB000.
constexpr std::uint16_t kInteropBase = 0xC000;
// A directory with more entries than this is damage, not data.
constexpr std::uint32_t kMaxEntries = 4096;

// Bytes per element of a TIFF field type. The answer 0 marks a type that is not known here, and
// callers skip such fields because their value cannot be measured.
std::uint32_t TypeSize(std::uint16_t type)
{
    static constexpr std::uint8_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type <= 12 ? kSizes[type] : 0;
}

// Copies one value into a newly allocated field that the caller owns, or returns null when memory
// runs out. Values of up to 4 bytes sit in the field itself and longer ones in a second
// allocation; ValueBytes and FreeExifFields work out the same 4-byte limit from count and type, so
// neither may change afterwards. The caller must have checked that count times the type's size can
// be read at bytes.
ExifMetadataItem* NewField(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const std::uint8_t* bytes,
                           const TiffReader& reader)
{
    auto* field = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (field == nullptr)
        return nullptr;
    field->tag = tag;
    field->type = type;
    field->count = count;
    const std::size_t size = std::size_t{count} * TypeSize(type);
    std::uint8_t* target = field->value.inlineBytes;
    if (size > 4) {
        target = static_cast<std::uint8_t*>(std::malloc(size));
        if (target == nullptr) {
            std::free(field);
            return nullptr;
        }
        field->value.bytes = target;
    }
    std::memcpy(target, bytes, size);
    // Values are kept little-endian, element by element (rationals as two 32-bit halves).
    if (reader.bigEndian) {
        // A rational is 8 bytes but two numbers, so it is reversed in units of 4 and keeps
        // numerator before denominator. Single-byte types need no change. A big-endian SHORT 00 06
        // becomes 06 00.
        const std::uint32_t unit = type == 5 || type == 10 ? 4 : (type == 12 ? 8 : TypeSize(type));
        if (unit > 1)
            for (std::size_t at = 0; at + unit <= size; at += unit)
                std::reverse(target + at, target + at + unit);
    }
    return field;
}

// Appends a directory's fields to the chain, going into sub-directories as their pointer entries
// turn up. The tail is passed by reference through the recursion, so the fields of a sub-directory
// land where its pointer stood and the parent carries on after them.
void ReadDirectory(const TiffReader& reader, std::uint32_t offset, std::uint16_t tagBase, bool skipImageStructure,
                   std::set<std::uint32_t>& visited, ExifMetadataItem**& tail)
{
    // Remembering the offsets already read ends the recursion when damaged pointers form a loop,
    // and keeps a directory that is pointed to twice from being added twice.
    if (!visited.insert(offset).second || !reader.Has(offset, 2))
        return;
    const std::uint32_t entries = reader.U16(offset);
    if (entries > kMaxEntries || !reader.Has(offset + 2, std::uint64_t{entries} * 12))
        return;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = offset + 2 + std::size_t{i} * 12;
        const std::uint16_t tag = reader.U16(at);
        const std::uint16_t type = reader.U16(at + 2);
        const std::uint32_t count = reader.U32(at + 4);
        // Pointers are followed from directories read with base 0, which are the first directory
        // and the EXIF one; that is how the interoperability pointer inside the EXIF directory is
        // reached. The pointer entry itself never becomes a field, since its offset would mean
        // nothing in a rewritten block.
        if (tagBase == 0 && (tag == kExifIfdTag || tag == kGpsIfdTag || tag == kInteropIfdTag)) {
            const std::uint16_t base = tag == kGpsIfdTag ? kGpsBase : (tag == kInteropIfdTag ? kInteropBase : 0);
            ReadDirectory(reader, reader.U32(at + 8), base, false, visited, tail);
            continue;
        }
        if (tag == kInteropIfdTag || TypeSize(type) == 0)
            continue;
        // Sub-directories are read with skipImageStructure false, so this filter touches the first
        // directory alone.
        if (skipImageStructure && tagBase == 0 && IsImageStructureTag(tag))
            continue;
        // The product is taken in 64 bits because a 32-bit count times 8 would overflow. A value
        // of up to 4 bytes lies in the entry's last four bytes; a longer one lies at the offset
        // stored there.
        const std::uint64_t size = std::uint64_t{count} * TypeSize(type);
        const std::uint64_t valueAt = size <= 4 ? at + 8 : reader.U32(at + 8);
        // A tag above 0xFF would leave its band of 256 numbers once the base is added. GPS tag 2
        // becomes 0xB002, and the writer recognises it by that range.
        if (!reader.Has(valueAt, size) || (tagBase != 0 && tag > 0xFF))
            continue;
        ExifMetadataItem* field =
            NewField(static_cast<std::uint16_t>(tagBase + tag), type, count, &reader.data[valueAt], reader);
        // Out of memory: the fields linked so far stay a properly ended chain, because each new
        // field starts with a null next.
        if (field == nullptr)
            return;
        *tail = field;
        tail = &field->next;
    }
}

// Finds a field's bytes by the size rule NewField stores them with; reading the wrong side of the
// union would treat value bytes as an address.
const std::uint8_t* ValueBytes(const ExifMetadataItem* field)
{
    return std::size_t{field->count} * TypeSize(field->type) > 4 ? field->value.bytes : field->value.inlineBytes;
}

// The chain does not record which directory a field came from, so the writer decides by tag
// number. Exposure time and F-number lie apart from the two ranges and are named singly. The upper
// range ends below 0xB000, where the GPS band starts, and the pointer tags are excluded.
bool IsExifDirectoryTag(std::uint16_t tag)
{
    return tag == 0x829A || tag == 0x829D || (tag >= 0x8822 && tag <= 0x8835 && tag != kGpsIfdTag) ||
           (tag >= 0x9000 && tag < 0xB000 && tag != kInteropIfdTag);
}

// Stores a 16-bit number little-endian over bytes that already exist; it does not grow the vector.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

constexpr std::uint16_t kMakerNoteTag = 0x927C;

// The maker note held at a fixed offset of the block being written; everything else flows around
// it. missed: something before it had already passed that offset.
struct PinnedMakerNote {
    std::size_t offset = 0;
    std::span<const std::uint8_t> bytes;
    bool placed = false;
    bool missed = false;
};

// Called before n contiguous bytes go at the end of out: places the pinned value first when those
// bytes would reach its offset.
void MakeRoom(std::vector<std::uint8_t>& out, std::size_t n, PinnedMakerNote* pin)
{
    // Nothing happens while the bytes still end at or before the pinned offset. With the offset at
    // 100 and out at 90 bytes, 10 more may go in, but 20 more first cause padding to 100 and the
    // note to be placed there.
    if (pin == nullptr || pin->placed || out.size() + n <= pin->offset)
        return;
    // The end is already beyond the offset, so the note cannot go where it belongs. The flag makes
    // WriteExifBlock give up its result.
    if (out.size() > pin->offset) {
        pin->missed = true;
        return;
    }
    out.resize(pin->offset, 0);
    out.insert(out.end(), pin->bytes.begin(), pin->bytes.end());
    // An even length after the note keeps what follows on a word boundary, as TIFF asks of
    // offsets.
    if (out.size() & 1)
        out.push_back(0);
    pin->placed = true;
}

// Writes one directory at the end of out; pointer entries are added for the sub-directories
// whose offsets are patched in later. Returns the offset of the directory.
std::size_t WriteDirectory(std::vector<std::uint8_t>& out, std::vector<const ExifMetadataItem*> fields,
                           std::uint16_t tagBase, const std::vector<std::uint16_t>& pointerTags,
                           std::map<std::uint16_t, std::size_t>& pointerSlots, PinnedMakerNote* pin = nullptr)
{
    std::sort(fields.begin(), fields.end(), [](auto* a, auto* b) { return a->tag < b->tag; });
    const std::size_t count = fields.size() + pointerTags.size();
    // The table must stay in one piece, so room is asked for all of it at once: entry count 2,
    // entries 12 each, link 4. Three entries need 42 bytes.
    MakeRoom(out, 2 + count * 12 + 4, pin);
    const std::size_t start = out.size();
    // Growing with zeros leaves the link to a next directory at 0, which ends the chain, and also
    // clears the unused bytes of short inline values.
    out.resize(start + 2 + count * 12 + 4, 0);
    Put16(out, start, static_cast<std::uint32_t>(count));
    // Pairs the tag as the file will hold it, with the base taken off again, with the field's
    // index. SIZE_MAX stands for a pointer entry. Sorting the pairs merges fields and pointers
    // into the ascending tag order that TIFF requires.
    std::vector<std::pair<std::uint16_t, std::size_t>> order;
    for (std::size_t i = 0; i < fields.size(); ++i)
        order.emplace_back(static_cast<std::uint16_t>(fields[i]->tag - tagBase), i);
    for (std::uint16_t tag : pointerTags)
        order.emplace_back(tag, SIZE_MAX);
    std::sort(order.begin(), order.end());
    std::size_t entry = start + 2;
    for (const auto& [tag, index] : order) {
        Put16(out, entry, tag);
        if (index == SIZE_MAX) {
            Put16(out, entry + 2, 4);
            Put32(out, entry + 4, 1);
            // The position of the value is kept as an index into out, which stays right when the
            // vector reallocates.
            pointerSlots[tag] = entry + 8;
        } else {
            const ExifMetadataItem* field = fields[index];
            const std::size_t size = std::size_t{field->count} * TypeSize(field->type);
            Put16(out, entry + 2, field->type);
            Put32(out, entry + 4, field->count);
            if (size <= 4) {
                std::memcpy(&out[entry + 8], ValueBytes(field), size);
            } else if (pin != nullptr && field->tag == kMakerNoteTag && tagBase == 0) {
                // The offset is known in advance, so the entry can name it before or after the
                // note is placed. MakeRoom writes the bytes from the pin, and the field's own copy
                // is not written a second time.
                Put32(out, entry + 8, static_cast<std::uint32_t>(pin->offset));
            } else {
                // The extra byte allows for the padding below. This must come before valueAt is
                // taken, because placing the pinned note moves the end of out.
                MakeRoom(out, size + 1, pin);
                const std::size_t valueAt = out.size();
                Put32(out, entry + 8, static_cast<std::uint32_t>(valueAt));
                out.insert(out.end(), ValueBytes(field), ValueBytes(field) + size);
                if (out.size() & 1)
                    out.push_back(0);
            }
        }
        entry += 12;
    }
    return start;
}

// A list item that owns a chain and hands it out as its value. Destroy frees the chain with the
// function given at construction and then deletes the item, so items must be created with new.
template <class Item> struct ChainItem final : public MD_RefCounted<MD_MetadataItem> {
    ChainItem(const GUID& kind, Item* chain, void (*free)(Item*)) : m_kind(kind), m_chain(chain), m_free(free) {}
    GUID GetKind() override { return m_kind; }
    void* GetValue() override { return m_chain; }
    void Destroy() override
    {
        m_free(m_chain);
        delete this;
    }

    GUID m_kind;
    Item* m_chain;
    void (*m_free)(Item*);
};

// A list item that owns a copy of some bytes, laid out as a 4-byte size in the machine's own order
// followed by the data. BlocksFromList reads the same layout.
struct BlockItem final : public MD_RefCounted<MD_MetadataItem> {
    BlockItem(const GUID& kind, const void* bytes, std::uint32_t size, bool addZero) : m_kind(kind)
    {
        // The added zero counts in the stored size: a text of 10 bytes is stored with size 11 in
        // an allocation of 15.
        const std::uint32_t stored = size + (addZero ? 1 : 0);
        m_block = static_cast<std::uint8_t*>(std::malloc(std::size_t{stored} + 4));
        // When the allocation fails, GetValue answers null, and BlocksFromList passes over such an
        // item.
        if (m_block == nullptr)
            return;
        std::memcpy(m_block, &stored, 4);
        std::memcpy(m_block + 4, bytes, size);
        if (addZero)
            m_block[4 + size] = 0;
    }
    GUID GetKind() override { return m_kind; }
    void* GetValue() override { return m_block; }
    void Destroy() override
    {
        std::free(m_block);
        delete this;
    }

    GUID m_kind;
    std::uint8_t* m_block = nullptr;
};

// Hands the item to the list and then gives up the creator's own reference, so the caller must not
// use the item afterwards.
void AddAndRelease(MD_MetadataList* list, MD_MetadataItem* item)
{
    list->AddItem(item);
    item->Release();
}

bool SameGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

} // namespace

// Names the tags that belong to the stored image rather than to its metadata, such as width and
// height (256, 257), compression (259) and strip offsets (273). ReadDirectory leaves them out when
// the EXIF block is a whole TIFF file.
bool IsImageStructureTag(std::uint16_t tag)
{
    switch (tag) {
    case 254:
    case 255:
    case 256:
    case 257:
    case 258:
    case 259:
    case 262:
    case 263:
    case 266:
    case 273:
    case 277:
    case 278:
    case 279:
    case 280:
    case 281:
    case 284:
    case 290:
    case 291:
    case 292:
    case 293:
    case 317:
    case 320:
    case 322:
    case 323:
    case 324:
    case 325:
    case 330:
    case 338:
    case 339:
    case 340:
    case 341:
    case 347:
    case 513:
    case 514:
    case 530:
    case 531:
    case 532:
    // This tag and the three after it hold the XMP packet, the IPTC datasets, the Photoshop
    // resources and the ICC profile, which MetadataBlocks carries as separate blocks.
    case 700:
    case 33723:
    case 34377:
    case 34675: return true;
    default: return false;
    }
}

// Frees a chain made by ExifBlockToChain; null is allowed. The next pointer is read before the
// field is freed. Fields whose long values do not come from malloc, like those built in
// ExifBlockWithNewJpegThumbnail, must not be passed here.
void FreeExifFields(ExifMetadataItem* chain)
{
    while (chain != nullptr) {
        ExifMetadataItem* next = chain->next;
        if (std::size_t{chain->count} * TypeSize(chain->type) > 4)
            std::free(chain->value.bytes);
        std::free(chain);
        chain = next;
    }
}

// Returns a chain that the caller frees with FreeExifFields, or null when the block has no TIFF
// header or no readable field. The link to a second directory is not followed, so the thumbnail's
// fields do not enter the chain.
ExifMetadataItem* ExifBlockToChain(std::span<const std::uint8_t> block, bool skipImageStructure)
{
    if (block.size() < 8)
        return nullptr;
    // The first letter alone selects the byte order here; the next check then demands that both
    // letters agree and that 42 reads correctly in that order.
    TiffReader reader{block, block[0] == 'M'};
    if (!((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')) || reader.U16(2) != 42)
        return nullptr;
    ExifMetadataItem* head = nullptr;
    // Starting the tail at the head pointer makes the first field an ordinary append.
    ExifMetadataItem** tail = &head;
    std::set<std::uint32_t> visited;
    ReadDirectory(reader, reader.U32(4), 0, skipImageStructure, visited, tail);
    return head;
}

// Goes from the first directory through the EXIF pointer to the maker note's entry and returns
// where the note's bytes start, counted from the start of the block. A note of up to 4 bytes lies
// inside its entry, so the answer is then the entry's position plus 8. An empty note, or one
// reaching outside the block, gives nothing.
std::optional<std::uint32_t> MakerNoteOffsetInBlock(std::span<const std::uint8_t> block)
{
    if (block.size() < 8 || !((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')))
        return std::nullopt;
    TiffReader reader{block, block[0] == 'M'};
    // The directory's entry of the tag: the position of its 12 bytes.
    auto findEntry = [&](std::uint32_t directory, std::uint16_t wanted) -> std::optional<std::size_t> {
        if (!reader.Has(directory, 2))
            return std::nullopt;
        const std::uint32_t entries = reader.U16(directory);
        // 2ull makes the sum 64 bits wide, so an offset near the 32-bit limit does not wrap round
        // to a small one before it is checked.
        if (entries > kMaxEntries || !reader.Has(directory + 2ull, std::uint64_t{entries} * 12))
            return std::nullopt;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::size_t at = directory + 2 + std::size_t{i} * 12;
            if (reader.U16(at) == wanted)
                return at;
        }
        return std::nullopt;
    };
    const std::optional<std::size_t> exifPointer = findEntry(reader.U32(4), kExifIfdTag);
    if (!exifPointer)
        return std::nullopt;
    const std::optional<std::size_t> note = findEntry(reader.U32(*exifPointer + 8), 0x927C);
    if (!note)
        return std::nullopt;
    const std::uint64_t size = std::uint64_t{reader.U32(*note + 4)} * TypeSize(reader.U16(*note + 2));
    const std::uint64_t valueAt = size <= 4 ? *note + 8 : reader.U32(*note + 8);
    if (size == 0 || !reader.Has(valueAt, size))
        return std::nullopt;
    return static_cast<std::uint32_t>(valueAt);
}

namespace {

// Sorts the chain into directories by tag number, writes them one after another and patches their
// offsets into the pointer entries. The result is little-endian whatever order the source block
// had. It is empty when no field can be written or when the pinned note missed its offset.
std::vector<std::uint8_t> WriteExifBlock(const ExifMetadataItem* chain, PinnedMakerNote* pin)
{
    std::vector<const ExifMetadataItem*> main, exif, gps, interop;
    for (const ExifMetadataItem* f = chain; f != nullptr; f = f->next) {
        // Pointer tags found in a chain carry offsets of some other block. They are dropped, and
        // WriteDirectory makes new pointer entries for the directories that exist now.
        if (TypeSize(f->type) == 0 || f->tag == kExifIfdTag || f->tag == kGpsIfdTag || f->tag == kInteropIfdTag)
            continue;
        if (f->tag >= kGpsBase && f->tag <= kGpsBase + 0xFF)
            gps.push_back(f);
        else if (f->tag >= kInteropBase && f->tag <= kInteropBase + 0xFF)
            interop.push_back(f);
        else if (IsExifDirectoryTag(f->tag))
            exif.push_back(f);
        else
            main.push_back(f);
    }
    if (main.empty() && exif.empty() && gps.empty() && interop.empty())
        return {};
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::vector<std::uint16_t> pointers;
    // The interoperability directory hangs off the EXIF directory.
    if (!exif.empty() || !interop.empty())
        pointers.push_back(kExifIfdTag);
    if (!gps.empty())
        pointers.push_back(kGpsIfdTag);
    std::map<std::uint16_t, std::size_t> slots;
    // Written even without fields of its own, because it holds the pointers through which the EXIF
    // and GPS directories are found.
    WriteDirectory(out, main, 0, pointers, slots, pin);
    // Receives the slots of directories that have no pointer entries, and so stays empty.
    std::map<std::uint16_t, std::size_t> none;
    if (!exif.empty() || !interop.empty()) {
        std::map<std::uint16_t, std::size_t> exifSlots;
        // With interoperability fields but no EXIF fields, the EXIF directory is still written,
        // holding this one pointer.
        const std::vector<std::uint16_t> interopPointer =
            interop.empty() ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{kInteropIfdTag};
        // The directory's offset is known only once it has been written, so its pointer entry is
        // filled in afterwards.
        Put32(out, slots[kExifIfdTag],
              static_cast<std::uint32_t>(WriteDirectory(out, exif, 0, interopPointer, exifSlots, pin)));
        if (!interop.empty())
            Put32(out, exifSlots[kInteropIfdTag],
                  static_cast<std::uint32_t>(WriteDirectory(out, interop, kInteropBase, {}, none, pin)));
    }
    if (!gps.empty())
        Put32(out, slots[kGpsIfdTag], static_cast<std::uint32_t>(WriteDirectory(out, gps, kGpsBase, {}, none, pin)));
    // The note lies beyond everything written. Asking for offset + 1 bytes is more than can fit
    // before it, which makes MakeRoom pad up to the offset and place the note.
    if (pin != nullptr && !pin->placed)
        MakeRoom(out, pin->offset + 1, pin);
    if (pin != nullptr && pin->missed)
        return {};
    return out;
}

} // namespace

std::vector<std::uint8_t> ExifChainToBlock(const ExifMetadataItem* chain)
{
    return WriteExifBlock(chain, nullptr);
}

// Frees a chain made by IptcBlockToChain. The meaning of values depends on the count: with one
// value it is the text itself, with more it is an array of texts that are freed first. With a
// count of 0 it is null, which free accepts.
void FreeIptcFields(IptcMetadataItem* chain)
{
    while (chain != nullptr) {
        IptcMetadataItem* next = chain->next;
        if (chain->valueCount > 1) {
            auto** texts = static_cast<char**>(chain->values);
            for (std::int32_t i = 0; i < chain->valueCount; ++i)
                std::free(texts[i]);
        }
        std::free(chain->values);
        std::free(chain);
        chain = next;
    }
}

namespace {

// The datasets that IIM defines as two-byte binary numbers: the record versions (1:00, 2:00), the
// file format and its version (1:20, 1:22), the abstract relationship method and its version
// (1:120, 1:122) and the preview's file format and its version (2:200, 2:201). The chain holds
// text, so they live there as decimal numbers and go back to the file as two big-endian bytes.
bool IsTwoByteNumber(std::int32_t record, std::int32_t dataset)
{
    return (record == 1 && (dataset == 0 || dataset == 20 || dataset == 22 || dataset == 120 || dataset == 122)) ||
           (record == 2 && (dataset == 0 || dataset == 200 || dataset == 201));
}

// The other datasets IIM defines as binary: the rasterised caption (2:125), the preview data
// (2:202) and every dataset of the envelope records around the object data (7, 8 and 9). Their
// bytes may hold zeros, which a text of the chain cannot: they live there as hexadecimal text.
bool IsBinaryDataset(std::int32_t record, std::int32_t dataset)
{
    return (record == 2 && (dataset == 125 || dataset == 202)) || record == 7 || record == 8 || record == 9;
}

std::string HexOf(std::span<const std::uint8_t> bytes)
{
    // The high half of a byte comes first, so 0x1C becomes "1C", the order BytesOfHex reads.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// The bytes of a binary dataset's hexadecimal text; nothing when the text is not such.
std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    // Two digits make a byte, so an odd length cannot be such a text. An empty text passes and
    // gives an empty dataset.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

// One dataset: the marker, record and dataset numbers, the length (the extended form past 32767
// bytes) and the value.
void AppendDataset(std::vector<std::uint8_t>& out, std::uint8_t record, std::uint8_t dataset,
                   std::span<const std::uint8_t> value)
{
    out.insert(out.end(), {0x1C, record, dataset});
    // The top bit of the length field marks the extended form, which leaves 15 bits for a plain
    // length: 300 bytes give 01 2C.
    if (value.size() <= 0x7FFF) {
        out.insert(out.end(), {static_cast<std::uint8_t>(value.size() >> 8), static_cast<std::uint8_t>(value.size())});
    } else {
        // The extended form says that 4 length bytes follow and then gives them, highest first. A
        // value of 40000 bytes is written as 80 04 00 00 9C 40.
        const auto length = static_cast<std::uint32_t>(value.size());
        out.insert(out.end(), {0x80, 4, static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    }
    out.insert(out.end(), value.begin(), value.end());
}

// The two bytes of a number dataset's decimal text; nothing when the text is no such number.
std::optional<std::uint16_t> TwoByteNumberOf(const char* text)
{
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // Checking against 6553 before multiplying keeps the number at 65539 or less, far from
        // overflow; the test after the loop rejects 65536 to 65539. For "65535" the first four
        // digits give 6553, which passes, and the last makes 65535.
        if (*c < '0' || *c > '9' || value > 6553)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(*c - '0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

// Returns a chain with one item per record and dataset pair, which the caller frees with
// FreeIptcFields; null when no dataset is found. Parsing ends at the first damaged dataset and
// keeps the ones before it.
IptcMetadataItem* IptcBlockToChain(std::span<const std::uint8_t> block)
{
    // Gather values per key in first-seen order.
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> datasets;
    std::size_t pos = 0;
    while (pos + 5 <= block.size() && block[pos] == 0x1C) {
        const std::int32_t record = block[pos + 1];
        const std::int32_t dataset = block[pos + 2];
        std::size_t length = (std::size_t{block[pos + 3]} << 8) | block[pos + 4];
        pos += 5;
        if (length & 0x8000) {
            // Extended length: the low bits give how many bytes hold the real length.
            const std::size_t bytes = length & 0x7FFF;
            // More than 4 length bytes are treated as damage, and those announced must be present
            // before they are read.
            if (bytes > 4 || pos + bytes > block.size())
                break;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                length = (length << 8) | block[pos + i];
            pos += bytes;
        }
        // The checks above keep pos within the block, so the subtraction cannot wrap, whereas
        // adding a large length to pos might.
        if (length > block.size() - pos)
            break;
        // The dataset number goes in the upper half and the record in the lower: 2:25 becomes
        // 0x00190002. IptcChainToBlock takes the key apart the same way.
        const std::int32_t key = (dataset << 16) | record;
        std::string value(reinterpret_cast<const char*>(&block[pos]), length);
        // The bytes 00 04 become "4". A number dataset of some other length is no such number and
        // keeps its bytes as text.
        if (IsTwoByteNumber(record, dataset) && length == 2)
            value = std::to_string((std::uint32_t{block[pos]} << 8) | block[pos + 1]);
        else if (IsBinaryDataset(record, dataset))
            value = HexOf(block.subspan(pos, length));
        pos += length;
        // A repeated dataset, such as keywords, adds to the values of its key instead of starting
        // a second item.
        auto found = std::find_if(datasets.begin(), datasets.end(), [&](const auto& d) { return d.first == key; });
        if (found == datasets.end())
            datasets.push_back({key, {std::move(value)}});
        else
            found->second.push_back(std::move(value));
    }
    IptcMetadataItem* head = nullptr;
    IptcMetadataItem** tail = &head;
    for (const auto& [key, values] : datasets) {
        auto* item = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
        if (item == nullptr)
            break;
        item->key = key;
        item->valueCount = static_cast<std::int32_t>(values.size());
        if (values.size() == 1) {
            // A single value is stored directly, without an array. strdup copies up to the first
            // zero byte, which is why binary datasets were turned into hexadecimal above.
            item->values = strdup(values[0].c_str());
        } else {
            auto** texts = static_cast<char**>(std::calloc(values.size(), sizeof(char*)));
            for (std::size_t i = 0; texts != nullptr && i < values.size(); ++i)
                texts[i] = strdup(values[i].c_str());
            item->values = texts;
            // Without the array there are no values to walk, so the count must say 0; both the
            // writer and FreeIptcFields loop by it.
            if (texts == nullptr)
                item->valueCount = 0;
        }
        *tail = item;
        tail = &item->next;
    }
    return head;
}

std::vector<std::uint8_t> IptcChainToBlock(const IptcMetadataItem* chain)
{
    // Records in ascending order and datasets ascending within each, as IIM asks: readers take
    // the record version first. Repeated values keep their order.
    std::vector<const IptcMetadataItem*> items;
    for (const IptcMetadataItem* item = chain; item != nullptr; item = item->next)
        items.push_back(item);
    std::stable_sort(items.begin(), items.end(), [](const IptcMetadataItem* a, const IptcMetadataItem* b) {
        const auto order = [](const IptcMetadataItem* item) {
            // The record is compared before the dataset, although it sits in the lower half of the
            // key: 1:90 goes before 2:5.
            return std::pair{item->key & 0xFF, (item->key >> 16) & 0xFF};
        };
        return order(a) < order(b);
    });
    std::vector<std::uint8_t> out;
    for (const IptcMetadataItem* item : items) {
        const auto record = static_cast<std::uint8_t>(item->key & 0xFF);
        const auto dataset = static_cast<std::uint8_t>((item->key >> 16) & 0xFF);
        for (std::int32_t i = 0; i < item->valueCount; ++i) {
            const char* text = item->valueCount == 1 ? static_cast<const char*>(item->values)
                                                     : static_cast<char* const*>(item->values)[i];
            // A text whose copy failed is null and is left out, while the item's other values are
            // still written.
            if (text == nullptr)
                continue;
            if (IsTwoByteNumber(record, dataset)) {
                // Text that is not a number from 0 to 65535 falls through and is written as it
                // stands, so the value is not lost.
                if (const std::optional<std::uint16_t> number = TwoByteNumberOf(text)) {
                    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(*number >> 8),
                                                   static_cast<std::uint8_t>(*number)};
                    AppendDataset(out, record, dataset, bytes);
                    continue;
                }
            }
            if (IsBinaryDataset(record, dataset)) {
                // As with numbers, text that is not hexadecimal falls through to the plain form
                // below.
                if (const auto bytes = BytesOfHex(text)) {
                    AppendDataset(out, record, dataset, *bytes);
                    continue;
                }
            }
            // Plain text is cut at 32767 bytes, the most the short length form can hold. Binary
            // values take the branch above and may use the extended form.
            const std::size_t length = std::min<std::size_t>(std::strlen(text), 0x7FFF);
            AppendDataset(out, record, dataset, {reinterpret_cast<const std::uint8_t*>(text), length});
        }
    }
    return out;
}

// Tells which kinds a page has from the presence of its blocks, without parsing them; a block that
// turns out to hold no readable field is still reported.
std::vector<GUID> KindsOfBlocks(const MetadataBlocks& blocks)
{
    std::vector<GUID> kinds;
    if (!blocks.exif.empty() || blocks.exifIsFileItself)
        kinds.push_back(MetadataKind::Exif);
    if (!blocks.iptc.empty())
        kinds.push_back(MetadataKind::Iptc);
    if (!blocks.xmp.empty())
        kinds.push_back(MetadataKind::XmpPacket);
    if (!blocks.icc.empty())
        kinds.push_back(MetadataKind::ColourProfile);
    if (!blocks.comment.empty())
        kinds.push_back(MetadataKind::PageText);
    return kinds;
}

// Turns each block that is present into a list item. The file bytes are read only when the EXIF
// block is the file itself; otherwise that span is ignored. The list items hold copies, so neither
// blocks nor file has to outlive the call.
void AddBlocksToList(const MetadataBlocks& blocks, std::span<const std::uint8_t> file, MD_MetadataList* list)
{
    if (list == nullptr)
        return;
    // For a TIFF file the first directory also describes the image, hence true to leave those tags
    // out. The chain passes to the ChainItem below, which frees it.
    ExifMetadataItem* exif =
        blocks.exifIsFileItself ? ExifBlockToChain(file, true) : ExifBlockToChain(blocks.exif, false);
    if (exif != nullptr) {
        AddAndRelease(list, new ChainItem<ExifMetadataItem>(MetadataKind::Exif, exif, FreeExifFields));
        // Fields in the chain no longer carry their position, so the maker note's offset travels
        // as an item of its own, a 4-byte number.
        if (const std::optional<std::uint32_t> noteAt =
                MakerNoteOffsetInBlock(blocks.exifIsFileItself ? file : std::span<const std::uint8_t>(blocks.exif))) {
            const std::uint32_t value = *noteAt;
            AddAndRelease(list, new BlockItem(MetadataKind::MakerNoteOffset, &value, sizeof value, false));
        }
        // No thumbnail is looked for when the block is a whole TIFF file, where a second directory
        // may well be another page.
        if (const std::span<const std::uint8_t> thumbnail =
                blocks.exifIsFileItself ? std::span<const std::uint8_t>{} : ExifJpegThumbnail(blocks.exif);
            !thumbnail.empty())
            AddAndRelease(list, new BlockItem(MetadataKind::ExifThumbnail, thumbnail.data(),
                                              static_cast<std::uint32_t>(thumbnail.size()), false));
    }
    if (IptcMetadataItem* iptc = IptcBlockToChain(blocks.iptc))
        AddAndRelease(list, new ChainItem<IptcMetadataItem>(MetadataKind::Iptc, iptc, FreeIptcFields));
    if (!blocks.photoshop.empty())
        AddAndRelease(list, new BlockItem(MetadataKind::PhotoshopResources, blocks.photoshop.data(),
                                          static_cast<std::uint32_t>(blocks.photoshop.size()), false));
    // The text gets a closing zero so that a reader can take it as a C string; BlocksFromList cuts
    // it off again. The comment is handled alike.
    if (!blocks.xmp.empty())
        AddAndRelease(list, new BlockItem(MetadataKind::XmpPacket, blocks.xmp.data(),
                                          static_cast<std::uint32_t>(blocks.xmp.size()), true));
    if (!blocks.icc.empty())
        AddAndRelease(list, new BlockItem(MetadataKind::ColourProfile, blocks.icc.data(),
                                          static_cast<std::uint32_t>(blocks.icc.size()), false));
    if (!blocks.comment.empty())
        AddAndRelease(list, new BlockItem(MetadataKind::PageText, blocks.comment.data(),
                                          static_cast<std::uint32_t>(blocks.comment.size()), true));
}

// The reverse of AddBlocksToList: chains are written back to blocks and byte items are copied out.
// Kinds not named here, the maker note offset among them, are ignored. When a kind occurs twice
// the later item wins. exifIsFileItself stays false, since the EXIF block is newly written.
MetadataBlocks BlocksFromList(MD_MetadataList* list)
{
    MetadataBlocks blocks;
    if (list == nullptr)
        return blocks;
    const std::int32_t count = list->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        MD_MetadataItem* item = list->GetItem(i);
        if (item == nullptr)
            continue;
        const GUID kind = item->GetKind();
        void* value = item->GetValue();
        if (value != nullptr) {
            // Reads the layout BlockItem writes: a 4-byte size, then that many bytes. The size is
            // taken at its word, so the item must really hold that much.
            auto blockBytes = [&]() -> std::span<const std::uint8_t> {
                std::uint32_t size = 0;
                std::memcpy(&size, value, 4);
                return {static_cast<const std::uint8_t*>(value) + 4, size};
            };
            if (SameGuid(kind, MetadataKind::Exif)) {
                blocks.exif = ExifChainToBlock(static_cast<const ExifMetadataItem*>(value));
            } else if (SameGuid(kind, MetadataKind::Iptc)) {
                blocks.iptc = IptcChainToBlock(static_cast<const IptcMetadataItem*>(value));
            } else if (SameGuid(kind, MetadataKind::XmpPacket)) {
                const auto bytes = blockBytes();
                blocks.xmp.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                // Cuts the text at its first zero, which removes the counted terminator and
                // whatever might follow it. Text without a zero keeps its full length.
                blocks.xmp.resize(std::strlen(blocks.xmp.c_str()));
            } else if (SameGuid(kind, MetadataKind::ColourProfile)) {
                const auto bytes = blockBytes();
                blocks.icc.assign(bytes.begin(), bytes.end());
            } else if (SameGuid(kind, MetadataKind::PhotoshopResources)) {
                const auto bytes = blockBytes();
                blocks.photoshop.assign(bytes.begin(), bytes.end());
            } else if (SameGuid(kind, MetadataKind::ExifThumbnail)) {
                const auto bytes = blockBytes();
                blocks.exifThumbnail.assign(bytes.begin(), bytes.end());
            } else if (SameGuid(kind, MetadataKind::PageText)) {
                const auto bytes = blockBytes();
                blocks.comment.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                blocks.comment.resize(std::strlen(blocks.comment.c_str()));
            }
        }
        // Done for items with a null value too, so that the reference from GetItem is given back
        // on both paths.
        item->Release();
    }
    return blocks;
}

// Tells whether the fields from the list still equal those of the stored block. A direct
// comparison would fail on byte order and layout alone, so the stored block first takes the same
// trip through chain and writer. A big-endian original can therefore match the little-endian block
// made from the list.
bool ExifBlockUnchanged(std::span<const std::uint8_t> stored, const std::vector<std::uint8_t>& fromList)
{
    ExifMetadataItem* chain = ExifBlockToChain(stored, false);
    const bool same = ExifChainToBlock(chain) == fromList;
    FreeExifFields(chain);
    return same;
}

// Sends the stored datasets through the same chain and writer as the list's, so that a different
// order of records or form of length does not count as a change.
bool IptcBlockUnchanged(std::span<const std::uint8_t> stored, const std::vector<std::uint8_t>& fromList)
{
    IptcMetadataItem* chain = IptcBlockToChain(stored);
    const bool same = IptcChainToBlock(chain) == fromList;
    FreeIptcFields(chain);
    return same;
}

namespace {

constexpr std::uint16_t kThumbnailOffset = 0x0201;
constexpr std::uint16_t kThumbnailLength = 0x0202;

// The offset of an EXIF block's second directory (the thumbnail's), whose entries all lie inside the
// block; 0 when there is none.
std::uint32_t ThumbnailDirectory(const TiffReader& reader)
{
    const std::span<const std::uint8_t> block = reader.data;
    if (block.size() < 8 || !((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')) ||
        reader.U16(2) != 42)
        return 0;
    // The second directory follows the first one's entries.
    const std::uint32_t first = reader.U32(4);
    // The 4 bytes added to the entries are the link to the next directory, read just below.
    if (!reader.Has(first, 2) || !reader.Has(first + 2, std::uint64_t{reader.U16(first)} * 12 + 4))
        return 0;
    // With the first directory at 8 and 3 entries, the link lies at 8 + 2 + 36 = 46.
    const std::uint32_t second = reader.U32(first + 2 + std::size_t{reader.U16(first)} * 12);
    // A link of 0 means there is no further directory, and a link back to the first is a loop, not
    // a thumbnail.
    if (second == 0 || second == first || !reader.Has(second, 2))
        return 0;
    const std::uint32_t entries = reader.U16(second);
    if (entries > kMaxEntries || !reader.Has(second + 2, std::uint64_t{entries} * 12))
        return 0;
    return second;
}

// Makes the fields the second directory of a block written here (little-endian, one directory
// so far) and puts the thumbnail after it; the fields hold its offset (patched) and length.
void AppendThumbnailDirectory(std::vector<std::uint8_t>& block, const std::vector<const ExifMetadataItem*>& fields,
                              std::span<const std::uint8_t> thumbnail)
{
    const std::size_t firstAt = block[4] | (block[5] << 8) | (block[6] << 16) | (std::size_t{block[7]} << 24);
    // The position of the first directory's link to the next one, which is still to be filled in.
    const std::size_t nextAt = firstAt + 2 + (block[firstAt] | (block[firstAt + 1] << 8)) * std::size_t{12};
    if (block.size() & 1)
        block.push_back(0);
    std::map<std::uint16_t, std::size_t> none;
    const std::size_t directory = WriteDirectory(block, fields, 0, {}, none);
    // nextAt is an index, so it still fits after WriteDirectory has made the block grow.
    Put32(block, nextAt, static_cast<std::uint32_t>(directory));
    const std::size_t count = block[directory] | (block[directory + 1] << 8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        // The thumbnail goes at the very end, and that position is settled only after the
        // directory and its longer values are written. Until this point the entry holds a
        // placeholder or the offset from the stored block.
        if ((block[entry] | (block[entry + 1] << 8)) == kThumbnailOffset)
            Put32(block, entry + 8, static_cast<std::uint32_t>(block.size()));
    }
    block.insert(block.end(), thumbnail.begin(), thumbnail.end());
}

// The block with the stored block's JPEG thumbnail directory carried over; as it is when the
// stored one has no such thumbnail.
std::vector<std::uint8_t> WithStoredThumbnail(std::span<const std::uint8_t> stored, std::vector<std::uint8_t> block)
{
    // Also covers an empty block from the list, which has no first directory to link from.
    if (block.size() < 8 || stored.size() < 8)
        return block;
    const TiffReader reader{stored, stored[0] == 'M'};
    const std::uint32_t second = ThumbnailDirectory(reader);
    if (second == 0)
        return block;
    const std::uint32_t entries = reader.U16(second);
    std::vector<ExifMetadataItem*> fields;
    std::uint64_t thumbnailAt = 0, thumbnailSize = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = second + 2 + std::size_t{i} * 12;
        const std::uint16_t tag = reader.U16(at);
        const std::uint16_t type = reader.U16(at + 2);
        const std::uint32_t count = reader.U32(at + 4);
        // Pointers to sub-directories are left behind because the directories they name are not
        // copied; their offsets would point at unrelated bytes.
        if (tag == kExifIfdTag || tag == kGpsIfdTag || tag == kInteropIfdTag || TypeSize(type) == 0)
            continue;
        const std::uint64_t size = std::uint64_t{count} * TypeSize(type);
        const std::uint64_t valueAt = size <= 4 ? at + 8 : reader.U32(at + 8);
        if (!reader.Has(valueAt, size))
            continue;
        // Position and length are accepted only as a single LONG, whose number lies in the entry
        // itself.
        if ((tag == kThumbnailOffset || tag == kThumbnailLength) && type == 4 && count == 1)
            (tag == kThumbnailOffset ? thumbnailAt : thumbnailSize) = reader.U32(at + 8);
        // NewField turns the value little-endian, to match the block it is going into. A field
        // that cannot be allocated is simply missing from the copy.
        if (ExifMetadataItem* field = NewField(tag, type, count, &reader.data[valueAt], reader))
            fields.push_back(field);
    }
    const auto freeFields = [&] {
        for (ExifMetadataItem* field : fields) {
            // The fields are held by the vector and not linked to each other. Clearing next makes
            // FreeExifFields release exactly one per call.
            field->next = nullptr;
            FreeExifFields(field);
        }
    };
    // Without a usable JPEG the directory would describe nothing, so the block stays as it was;
    // the collected fields must still be freed.
    if (thumbnailSize == 0 || !reader.Has(thumbnailAt, thumbnailSize)) {
        freeFields();
        return block;
    }
    AppendThumbnailDirectory(block, std::vector<const ExifMetadataItem*>(fields.begin(), fields.end()),
                             stored.subspan(static_cast<std::size_t>(thumbnailAt), static_cast<std::size_t>(thumbnailSize)));
    // The fields may go now, because AppendThumbnailDirectory has copied their values into the
    // block.
    freeFields();
    return block;
}

} // namespace

namespace {

// The stored maker note's offset and bytes; nothing when the block has none outside its entry.
std::optional<std::pair<std::size_t, std::span<const std::uint8_t>>>
StoredMakerNote(std::span<const std::uint8_t> block)
{
    // Takes the same path as MakerNoteOffsetInBlock but wants a note stored outside its entry,
    // since one of up to 4 bytes moves with the entry and cannot be pinned. The bytes returned are
    // a view into the block, which must outlive them.
    if (block.size() < 8 || !((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')))
        return std::nullopt;
    const TiffReader reader{block, block[0] == 'M'};
    auto entryOf = [&](std::uint32_t directory, std::uint16_t wanted) -> std::optional<std::size_t> {
        if (!reader.Has(directory, 2))
            return std::nullopt;
        const std::uint32_t entries = reader.U16(directory);
        if (entries > kMaxEntries || !reader.Has(directory + 2, std::uint64_t{entries} * 12))
            return std::nullopt;
        for (std::uint32_t i = 0; i < entries; ++i)
            if (reader.U16(directory + 2 + std::size_t{i} * 12) == wanted)
                return directory + 2 + std::size_t{i} * 12;
        return std::nullopt;
    };
    const auto pointer = entryOf(reader.U32(4), kExifIfdTag);
    const auto entry = pointer ? entryOf(reader.U32(*pointer + 8), kMakerNoteTag) : std::nullopt;
    if (!entry)
        return std::nullopt;
    const std::uint64_t size = std::uint64_t{reader.U32(*entry + 4)} * TypeSize(reader.U16(*entry + 2));
    const std::uint32_t offset = reader.U32(*entry + 8);
    if (size <= 4 || !reader.Has(offset, size))
        return std::nullopt;
    return std::pair{std::size_t{offset}, block.subspan(offset, static_cast<std::size_t>(size))};
}

} // namespace

// Returns a view into the block, not a copy, or an empty one when there is no usable thumbnail.
// ExifBlockWithJpegThumbnail relies on this to work out the thumbnail's offset.
std::span<const std::uint8_t> ExifJpegThumbnail(std::span<const std::uint8_t> block)
{
    if (block.size() < 8)
        return {};
    const TiffReader reader{block, block[0] == 'M'};
    const std::uint32_t directory = ThumbnailDirectory(reader);
    if (directory == 0)
        return {};
    std::uint64_t at = 0, size = 0;
    for (std::uint32_t i = 0, entries = reader.U16(directory); i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        const std::uint16_t tag = reader.U16(entry);
        if ((tag == kThumbnailOffset || tag == kThumbnailLength) && reader.U16(entry + 2) == 4 &&
            reader.U32(entry + 4) == 1)
            (tag == kThumbnailOffset ? at : size) = reader.U32(entry + 8);
    }
    if (size == 0 || !reader.Has(at, size))
        return {};
    return block.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
}

// Overwrites the pixel width (0xA002) and height (0xA003) in the EXIF directory, in the block's
// own byte order. Entries that are missing are not added and the block keeps its size, so no other
// offset changes and the reader's view stays valid throughout.
void SetExifPixelDimensions(std::vector<std::uint8_t>& block, std::uint32_t width, std::uint32_t height)
{
    if (block.size() < 8 || !((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')))
        return;
    const TiffReader reader{block, block[0] == 'M'};
    // Writes the lowest bytes of v in the block's order: 4000 in 2 bytes is 0F A0 big-endian and
    // A0 0F little-endian.
    const auto put = [&](std::size_t at, std::uint32_t v, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i)
            block[at + i] = static_cast<std::uint8_t>(reader.bigEndian ? v >> (8 * (bytes - 1 - i)) : v >> (8 * i));
    };
    const auto entriesOf = [&](std::uint32_t directory) -> std::uint32_t {
        if (!reader.Has(directory, 2))
            return 0;
        const std::uint32_t entries = reader.U16(directory);
        // A damaged directory counts as having no entries, so the loops below do nothing with it.
        return entries <= kMaxEntries && reader.Has(directory + 2ull, std::uint64_t{entries} * 12) ? entries : 0;
    };
    const std::uint32_t first = reader.U32(4);
    for (std::uint32_t i = 0, n = entriesOf(first); i < n; ++i) {
        const std::size_t pointer = first + 2 + std::size_t{i} * 12;
        if (reader.U16(pointer) != kExifIfdTag)
            continue;
        const std::uint32_t exif = reader.U32(pointer + 8);
        for (std::uint32_t j = 0, m = entriesOf(exif); j < m; ++j) {
            const std::size_t entry = exif + 2 + std::size_t{j} * 12;
            const std::uint16_t tag = reader.U16(entry);
            if ((tag != 0xA002 && tag != 0xA003) || reader.U32(entry + 4) != 1)
                continue;
            const std::uint32_t value = tag == 0xA002 ? width : height;
            const std::uint16_t type = reader.U16(entry + 2);
            if (type != 3 && type != 4)
                continue;
            // A SHORT that cannot hold the size becomes a LONG; both fit in the entry itself.
            const bool wide = type == 4 || value > 0xFFFF;
            put(entry + 2, wide ? 4 : 3, 2);
            // Clears the whole 4-byte slot first, so that a SHORT, which fills only the first two
            // bytes, leaves no remains behind it.
            put(entry + 8, 0, 4);
            put(entry + 8, value, wide ? 4 : 2);
        }
        // The first EXIF pointer settles the matter; later entries are not looked at.
        return;
    }
}

// Returns a copy of the block with its thumbnail exchanged, or nothing when there is no old
// thumbnail to exchange or no new one given. The other values keep their offsets in each case.
std::vector<std::uint8_t> ExifBlockWithJpegThumbnail(std::span<const std::uint8_t> block,
                                                     std::span<const std::uint8_t> thumbnail)
{
    const std::span<const std::uint8_t> old = ExifJpegThumbnail(block);
    if (old.empty() || thumbnail.empty())
        return {};
    // Reading the first byte is allowed here because a thumbnail was found, which takes a block of
    // at least 8 bytes.
    const TiffReader reader{block, block[0] == 'M'};
    const std::uint32_t directory = ThumbnailDirectory(reader);
    const auto oldAt = static_cast<std::size_t>(old.data() - block.data());
    const bool atEnd = oldAt + old.size() == block.size();
    std::vector<std::uint8_t> out(block.begin(), block.end());
    // Suppose a block of 1000 bytes holds 200 bytes of thumbnail at 300. A new one of 150 goes to
    // 300, while one of 250 is appended at 1000. Had the old one ended the block, it would be cut
    // off and the new one put in its place.
    std::size_t newAt = oldAt;
    if (atEnd) {
        out.resize(oldAt);
    } else if (thumbnail.size() > old.size()) {
        // The old bytes stay where they are, unreferenced: the other values keep their offsets.
        newAt = out.size();
    }
    if (newAt == out.size())
        out.insert(out.end(), thumbnail.begin(), thumbnail.end());
    else
        std::copy(thumbnail.begin(), thumbnail.end(), out.begin() + static_cast<std::ptrdiff_t>(newAt));
    // Patches the copy, while the reader goes on reading tags and counts from the unchanged
    // original.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(reader.bigEndian ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    for (std::uint32_t i = 0, entries = reader.U16(directory); i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        const std::uint16_t tag = reader.U16(entry);
        if (tag == kThumbnailOffset)
            put32(entry + 8, static_cast<std::uint32_t>(newAt));
        else if (tag == kThumbnailLength)
            put32(entry + 8, static_cast<std::uint32_t>(thumbnail.size()));
    }
    return out;
}

// Adds a thumbnail directory to a block that has only its first directory. A block that does not
// qualify comes back unchanged, as it does for an empty thumbnail or one whose length does not fit
// 32 bits.
std::vector<std::uint8_t> ExifBlockWithNewJpegThumbnail(std::vector<std::uint8_t> block,
                                                        std::span<const std::uint8_t> thumbnail)
{
    if (block.size() < 8 || thumbnail.empty() || thumbnail.size() > 0xFFFFFFFFu)
        return block;
    // The reader looks into the block itself, so it must not be used once AppendThumbnailDirectory
    // has made the block grow.
    const TiffReader reader{block, block[0] == 'M'};
    const std::uint32_t first = reader.U32(4);
    // Only a block written here gets a directory added: little-endian, nothing after its first
    // directory's chain link.
    if (block[0] != 'I' || reader.U16(2) != 42 || !reader.Has(first, 2) ||
        !reader.Has(first + 2, std::uint64_t{reader.U16(first)} * 12 + 4) ||
        reader.U32(first + 2 + std::size_t{reader.U16(first)} * 12) != 0)
        return block;
    // As cameras write it: JPEG compression at 72 dots per inch.
    const std::uint32_t dpi[2] = {72, 1};
    // Builds a field with one SHORT or LONG value stored inline. These fields live on the stack
    // and are never given to FreeExifFields.
    const auto field = [](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        ExifMetadataItem f{};
        f.tag = tag;
        f.type = type;
        f.count = 1;
        std::memcpy(f.value.inlineBytes, &value, type == 3 ? 2 : 4);
        return f;
    };
    ExifMetadataItem compression = field(259, 3, 6);
    ExifMetadataItem unit = field(296, 3, 2);
    // The offset is a placeholder that AppendThumbnailDirectory replaces when it knows where the
    // thumbnail goes.
    ExifMetadataItem at = field(kThumbnailOffset, 4, 0);
    ExifMetadataItem length = field(kThumbnailLength, 4, static_cast<std::uint32_t>(thumbnail.size()));
    ExifMetadataItem x{}, y{};
    // Both resolutions are the rational 72/1, whose 8 bytes do not fit inline, so they share the
    // array dpi. It only has to last until the directory is written and is not modified despite
    // the cast.
    for (ExifMetadataItem* resolution : {&x, &y}) {
        resolution->tag = resolution == &x ? 282 : 283;
        resolution->type = 5;
        resolution->count = 1;
        resolution->value.bytes = reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(dpi));
    }
    // The order of the fields here does not matter, because WriteDirectory sorts them by tag.
    AppendThumbnailDirectory(block, {&compression, &x, &y, &unit, &at, &length}, thumbnail);
    return block;
}

// Builds the EXIF block to write from the list's fields, bringing back from the stored block what
// the list does not carry: the maker note's position and the thumbnail directory. When one of the
// two blocks is empty, the list's block is returned as it is.
std::vector<std::uint8_t> EditedExifBlock(std::span<const std::uint8_t> stored,
                                          const std::vector<std::uint8_t>& fromList)
{
    if (stored.empty() || fromList.empty())
        return fromList;
    std::vector<std::uint8_t> block = fromList;
    // Maker notes often count their inner offsets from the block's start: an unchanged one goes
    // back to the offset it had, with the other values around it.
    if (const auto makerNote = StoredMakerNote(stored)) {
        ExifMetadataItem* chain = ExifBlockToChain(fromList);
        const ExifMetadataItem* field = chain;
        while (field != nullptr && field->tag != kMakerNoteTag)
            field = field->next;
        // Size and bytes must both match, since an edited note has no claim to the old offset. The
        // size is compared first, which keeps std::equal within the field's bytes.
        if (field != nullptr && std::size_t{field->count} * TypeSize(field->type) == makerNote->second.size() &&
            std::equal(makerNote->second.begin(), makerNote->second.end(), ValueBytes(field))) {
            PinnedMakerNote pin{makerNote->first, makerNote->second};
            // An empty result means the note could not be placed at its offset; the block made
            // without a pin is then kept.
            if (std::vector<std::uint8_t> pinned = WriteExifBlock(chain, &pin); !pinned.empty())
                block = std::move(pinned);
        }
        FreeExifFields(chain);
    }
    // The thumbnail comes last because it is appended behind the finished block, where it moves
    // neither the maker note nor the other values.
    return WithStoredThumbnail(stored, std::move(block));
}

} // namespace orquil::qxm
