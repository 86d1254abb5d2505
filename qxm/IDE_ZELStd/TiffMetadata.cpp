// Replacing the metadata of a TIFF file without touching its image data. A TIFF keeps its EXIF
// fields in its own first directory, beside the tags that describe the pixels, so the file is
// copied whole and a new first directory is appended: the old directory's image-structure
// entries verbatim (their strips, tiles and values stay where they are), the metadata tags new
// or kept, the EXIF and GPS directories new when the EXIF fields change. The header then points at
// the new directory, which links on to the other pages.

#include "qxm/IDE_ZELStd/TiffCodec.h"
#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/TiffReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace orquil::qxm {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kImageDescription = 270;
constexpr std::uint16_t kXmp = 700;
constexpr std::uint16_t kIptc = 33723;
constexpr std::uint16_t kPhotoshop = 34377;
constexpr std::uint16_t kIcc = 34675;
constexpr std::uint16_t kExifDirectory = 0x8769;
constexpr std::uint16_t kGpsDirectory = 0x8825;
constexpr std::uint16_t kInteropDirectory = 0xA005;
constexpr std::uint16_t kMakerNote = 0x927C;

constexpr std::uint16_t kByte = 1;
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kUndefined = 7;

// A directory with more entries than this is damage, not data.
constexpr std::uint32_t kMaxEntries = 4096;

std::uint32_t TypeSize(std::uint16_t type)
{
    static constexpr std::uint8_t kSizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < 14 ? kSizes[type] : 0;
}

// The unit whose bytes a change of byte order reverses (rationals: each half).
std::uint32_t SwapUnit(std::uint16_t type)
{
    return type == 5 || type == 10 ? 4 : TypeSize(type);
}

bool IsMetadataTag(std::uint16_t tag)
{
    return tag == kImageDescription || tag == kXmp || tag == kIptc || tag == kPhotoshop || tag == kIcc;
}

using Reader = TiffReader;

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::span<const std::uint8_t> raw;     // the file's own 12 bytes, copied as they are
    Bytes value;                           // or a new value in the file's byte order
    std::optional<std::size_t> directory;  // a pointer to the new sub-directory of this index
    std::optional<std::uint32_t> storedAt; // or a value left where the file has it
};

struct Directory {
    std::size_t offset = 0;
    std::vector<Entry> entries; // raw entries of the file
    std::uint32_t next = 0;
};

// A directory's entries as they stand; false when they do not fit in the file.
bool ReadDirectory(const Reader& reader, std::size_t offset, Directory& directory)
{
    if (!reader.Has(offset, 2))
        return false;
    const std::uint32_t count = reader.U16(offset);
    if (count == 0 || count > kMaxEntries || !reader.Has(offset + 2, std::uint64_t{count} * 12 + 4))
        return false;
    directory.offset = offset;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = offset + 2 + std::size_t{i} * 12;
        Entry entry;
        entry.tag = reader.U16(at);
        entry.type = reader.U16(at + 2);
        entry.count = reader.U32(at + 4);
        entry.raw = reader.data.subspan(at, 12);
        directory.entries.push_back(entry);
    }
    directory.next = reader.U32(offset + 2 + std::size_t{count} * 12);
    return true;
}

// An entry's value bytes as the file stores them; empty when they lie outside it.
std::span<const std::uint8_t> ValueOf(const Reader& reader, const Entry& entry)
{
    const std::uint64_t size = std::uint64_t{entry.count} * TypeSize(entry.type);
    const std::uint64_t at = size <= 4
                                 ? static_cast<std::uint64_t>(entry.raw.data() - reader.data.data()) + 8
                                 : reader.U32(static_cast<std::size_t>(entry.raw.data() - reader.data.data()) + 8);
    if (TypeSize(entry.type) == 0 || !reader.Has(at, size))
        return {};
    return reader.data.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
}

// An entry of another TIFF structure (the EXIF block) with its value moved into the file's order.
std::optional<Entry> Converted(const Reader& from, const Entry& entry, bool bigEndian)
{
    const std::uint32_t unit = SwapUnit(entry.type);
    const std::span<const std::uint8_t> value = ValueOf(from, entry);
    if (unit == 0 || (value.empty() && entry.count != 0))
        return std::nullopt;
    Entry converted;
    converted.tag = entry.tag;
    converted.type = entry.type;
    converted.count = entry.count;
    converted.value.assign(value.begin(), value.end());
    if (from.bigEndian != bigEndian && unit > 1)
        for (std::size_t at = 0; at + unit <= converted.value.size(); at += unit)
            std::reverse(converted.value.begin() + static_cast<std::ptrdiff_t>(at),
                         converted.value.begin() + static_cast<std::ptrdiff_t>(at + unit));
    return converted;
}

Entry NewEntry(std::uint16_t tag, std::uint16_t type, std::span<const std::uint8_t> bytes)
{
    Entry entry;
    entry.tag = tag;
    entry.type = type;
    entry.count = static_cast<std::uint32_t>(bytes.size() / TypeSize(type));
    entry.value.assign(bytes.begin(), bytes.end());
    return entry;
}

// The EXIF block's directories: its first one and the EXIF and GPS directories it points to.
struct ExifDirectories {
    std::vector<Entry> main, exif, gps;
};

bool ReadExifBlock(std::span<const std::uint8_t> block, bool bigEndian, ExifDirectories& out)
{
    if (block.size() < 8 || !((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')))
        return false;
    const Reader reader{block, block[0] == 'M'};
    if (reader.U16(2) != 42)
        return false;
    Directory main;
    if (!ReadDirectory(reader, reader.U32(4), main))
        return false;
    auto convert = [&](const Directory& directory, std::vector<Entry>& target) {
        for (const Entry& e : directory.entries)
            if (e.tag != kInteropDirectory && e.tag != kExifDirectory && e.tag != kGpsDirectory)
                if (std::optional<Entry> c = Converted(reader, e, bigEndian))
                    target.push_back(std::move(*c));
    };
    convert(main, out.main);
    for (const Entry& e : main.entries) {
        if (e.tag != kExifDirectory && e.tag != kGpsDirectory)
            continue;
        Directory sub;
        // A pointer that leads nowhere loses only that directory's fields.
        if (e.count == 1 &&
            ReadDirectory(reader, reader.U32(static_cast<std::size_t>(e.raw.data() - block.data()) + 8), sub))
            convert(sub, e.tag == kExifDirectory ? out.exif : out.gps);
    }
    return true;
}

class Writer {
public:
    Writer(Bytes& out, bool bigEndian) : m_out(out), m_bigEndian(bigEndian) {}

    void Put16(std::size_t at, std::uint32_t v)
    {
        m_out[at + (m_bigEndian ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
        m_out[at + (m_bigEndian ? 1 : 0)] = static_cast<std::uint8_t>(v);
    }
    void Put32(std::size_t at, std::uint32_t v)
    {
        Put16(at + (m_bigEndian ? 0 : 2), v >> 16);
        Put16(at + (m_bigEndian ? 2 : 0), v & 0xFFFF);
    }
    void AlignToWord()
    {
        if (m_out.size() & 1)
            m_out.push_back(0);
    }

    // Appends a directory and the values that do not fit in its entries; returns its offset.
    // Entries must be sorted by tag; pointers to sub-directories take the offsets given.
    std::size_t AppendDirectory(const std::vector<Entry>& entries, std::uint32_t next,
                                const std::vector<std::size_t>& subDirectories)
    {
        AlignToWord();
        const std::size_t start = m_out.size();
        m_out.resize(start + 2 + entries.size() * 12 + 4, 0);
        Put16(start, static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const std::size_t at = start + 2 + i * 12;
            if (!e.raw.empty()) {
                std::copy(e.raw.begin(), e.raw.end(), m_out.begin() + static_cast<std::ptrdiff_t>(at));
                continue;
            }
            Put16(at, e.tag);
            Put16(at + 2, e.type);
            Put32(at + 4, e.count);
            if (e.directory) {
                Put32(at + 8, static_cast<std::uint32_t>(subDirectories[*e.directory]));
            } else if (e.storedAt) {
                Put32(at + 8, *e.storedAt);
            } else if (e.value.size() <= 4) {
                std::copy(e.value.begin(), e.value.end(), m_out.begin() + static_cast<std::ptrdiff_t>(at + 8));
            } else {
                AlignToWord();
                Put32(at + 8, static_cast<std::uint32_t>(m_out.size()));
                m_out.insert(m_out.end(), e.value.begin(), e.value.end());
            }
        }
        Put32(start + 2 + entries.size() * 12, next);
        return start;
    }

private:
    Bytes& m_out;
    bool m_bigEndian;
};

std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

std::int32_t RewriteTiffMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks, Bytes& out)
{
    if (!IsTiff(file))
        return kCodecCorrupt;
    const Reader reader{file, file[0] == 'M'};
    if (reader.U16(2) != 42)
        return kCodecUnsupported; // BigTIFF
    Directory first;
    if (!ReadDirectory(reader, reader.U32(4), first))
        return kCodecCorrupt;
    TiffDecoder decoder;
    MetadataBlocks stored;
    if (decoder.Open(file) != kCodecOk || decoder.GetMetadata(0, stored) != kCodecOk)
        return kCodecCorrupt;

    ExifMetadataItem* storedFields = ExifBlockToChain(file, true);
    const Bytes storedExif = ExifChainToBlock(storedFields);
    FreeExifFields(storedFields);
    const bool exifChanged = blocks.exif != storedExif;
    ExifDirectories exif;
    if (exifChanged && !blocks.exif.empty() && !ReadExifBlock(blocks.exif, reader.bigEndian, exif))
        return kCodecBadArgument;
    const std::string_view comment(blocks.comment.c_str());
    const bool commentChanged = stored.comment != comment;
    const bool xmpChanged = stored.xmp != blocks.xmp;
    const bool iptcChanged = blocks.iptc.empty() ? !stored.iptc.empty()
                                                 : stored.iptc.empty() || !IptcBlockUnchanged(stored.iptc, blocks.iptc);
    const bool iccChanged = !blocks.icc.empty() && stored.icc != blocks.icc;
    // The description is both the comment and an EXIF field: a changed comment decides it, else
    // the EXIF fields when they change and name one.
    const auto exifDescription =
        std::find_if(exif.main.begin(), exif.main.end(), [](const Entry& e) { return e.tag == kImageDescription; });
    const bool descriptionChanged = commentChanged || exifDescription != exif.main.end();
    if (!exifChanged && !commentChanged && !xmpChanged && !iptcChanged && !iccChanged) {
        out.assign(file.begin(), file.end());
        return kCodecOk;
    }

    std::vector<Entry> entries;
    std::optional<Entry> photoshop;
    for (const Entry& e : first.entries) {
        if (std::any_of(entries.begin(), entries.end(), [&](const Entry& k) { return k.tag == e.tag; }))
            continue; // a repeated tag: readers take the first
        bool replaced = false;
        switch (e.tag) {
        case kImageDescription: replaced = descriptionChanged; break;
        case kXmp: replaced = xmpChanged; break;
        case kIptc: replaced = iptcChanged; break;
        case kIcc: replaced = iccChanged; break;
        case kPhotoshop:
            replaced = iptcChanged;
            photoshop = e;
            break;
        case kExifDirectory:
        case kGpsDirectory: replaced = exifChanged; break;
        default:
            // The EXIF fields of this directory are those that the EXIF reading takes.
            replaced = exifChanged && !IsImageStructureTag(e.tag) && e.tag != kInteropDirectory &&
                       (e.count == 0 || !ValueOf(reader, e).empty());
            break;
        }
        if (!replaced)
            entries.push_back(e);
    }

    std::vector<std::vector<Entry>> subDirectories;
    if (exifChanged) {
        // An unchanged maker note keeps pointing at its bytes in the copied file: many count their
        // inner offsets from the file's start.
        const auto storedMakerNote = [&]() -> std::optional<Entry> {
            for (const Entry& pointer : first.entries) {
                Directory sub;
                if (pointer.tag != kExifDirectory || pointer.count != 1 ||
                    !ReadDirectory(reader, reader.U32(static_cast<std::size_t>(pointer.raw.data() - file.data()) + 8),
                                   sub))
                    continue;
                for (const Entry& e : sub.entries)
                    if (e.tag == kMakerNote)
                        return e;
            }
            return std::nullopt;
        }();
        for (Entry& e : exif.exif) {
            if (e.tag != kMakerNote || !storedMakerNote || e.value.size() <= 4)
                continue;
            const std::span<const std::uint8_t> bytes = ValueOf(reader, *storedMakerNote);
            if (bytes.size() == e.value.size() && std::equal(bytes.begin(), bytes.end(), e.value.begin())) {
                e.storedAt = static_cast<std::uint32_t>(bytes.data() - file.data());
                e.value.clear();
            }
        }
        for (const Entry& e : exif.main)
            if (!IsImageStructureTag(e.tag) && !IsMetadataTag(e.tag))
                entries.push_back(e);
        for (const auto& [tag, fields] : {std::pair{kExifDirectory, &exif.exif}, std::pair{kGpsDirectory, &exif.gps}}) {
            if (fields->empty())
                continue;
            Entry pointer;
            pointer.tag = tag;
            pointer.type = kLong;
            pointer.count = 1;
            pointer.directory = subDirectories.size();
            entries.push_back(pointer);
            subDirectories.push_back(*fields);
        }
    }
    if (descriptionChanged) {
        Bytes text;
        if (commentChanged) {
            text.assign(comment.begin(), comment.end());
        } else {
            text = exifDescription->value;
            text.resize(std::find(text.begin(), text.end(), 0) - text.begin());
        }
        if (!text.empty()) {
            text.push_back(0);
            entries.push_back(NewEntry(kImageDescription, kAscii, text));
        }
    }
    if (xmpChanged && !blocks.xmp.empty())
        entries.push_back(NewEntry(kXmp, kByte, AsBytes(blocks.xmp)));
    if (iccChanged)
        entries.push_back(NewEntry(kIcc, kUndefined, blocks.icc));
    if (iptcChanged) {
        if (!blocks.iptc.empty()) {
            // Padded to whole 32-bit words as the encoder does, but typed as bytes: words would be
            // turned around in a big-endian file by readers that take them as numbers.
            Bytes words = blocks.iptc;
            words.resize((words.size() + 3) & ~std::size_t{3}, 0);
            entries.push_back(NewEntry(kIptc, kUndefined, words));
        }
        if (photoshop) {
            const std::span<const std::uint8_t> resources = ValueOf(reader, *photoshop);
            if (resources.empty() && photoshop->count != 0) {
                entries.push_back(*photoshop); // unreadable: left as it is
            } else {
                const Bytes replaced = ReplaceIptcInPhotoshopResources(resources, blocks.iptc);
                if (!replaced.empty())
                    entries.push_back(
                        NewEntry(kPhotoshop, TypeSize(photoshop->type) == 1 ? photoshop->type : kByte, replaced));
            }
        }
    }
    // A new entry takes the place of a kept one of the same tag (one the EXIF reading skipped).
    std::erase_if(entries, [&](const Entry& kept) {
        return !kept.raw.empty() && std::any_of(entries.begin(), entries.end(),
                                                [&](const Entry& e) { return e.raw.empty() && e.tag == kept.tag; });
    });
    // Offsets are 32-bit: everything must stay below 4 GiB.
    std::uint64_t added = 0;
    for (const Entry& e : entries)
        added += e.value.size() + 14;
    for (const std::vector<Entry>& fields : subDirectories)
        for (const Entry& e : fields)
            added += e.value.size() + 14;
    if (added + file.size() + 64 > 0xFFFFFFFFu)
        return kCodecMetadataTooLarge;
    if (entries.empty())
        return kCodecCorrupt; // a directory of metadata alone describes no picture
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

    out.assign(file.begin(), file.end());
    Writer writer(out, reader.bigEndian);
    std::vector<std::size_t> offsets;
    for (std::vector<Entry>& fields : subDirectories) {
        std::stable_sort(fields.begin(), fields.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        offsets.push_back(writer.AppendDirectory(fields, 0, {}));
    }
    const std::size_t directory = writer.AppendDirectory(entries, first.next, offsets);
    writer.Put32(4, static_cast<std::uint32_t>(directory));
    return kCodecOk;
}

} // namespace orquil::qxm
