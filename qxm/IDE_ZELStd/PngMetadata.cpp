// Replacing the metadata chunks of a PNG file without decoding it: the chunks the decoder reads
// as metadata are dropped or replaced, every other chunk is copied byte for byte in its order.

#include "qxm/IDE_ZELStd/PngCodec.h"
#include "qxm/ImageKit/MetadataChains.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include <zlib.h>

namespace orquil::qxm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A chunk's length field may not exceed 2^31 - 1.
constexpr std::size_t kMaxChunkData = 0x7FFFFFFF;

enum class Kind { Other, Exif, Xmp, Iptc, Comment, Icc, Srgb };
constexpr std::array kRewritten = {Kind::Exif, Kind::Xmp, Kind::Iptc, Kind::Comment, Kind::Icc};

struct Chunk {
    std::string_view type;
    std::span<const std::uint8_t> whole; // length field to CRC
    std::span<const std::uint8_t> body;
    Kind kind = Kind::Other;
};

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The kind the decoder takes a chunk for; text chunks by their keyword alone, so that a damaged
// one of a replaced kind goes with the rest.
Kind KindOf(std::string_view type, std::span<const std::uint8_t> body)
{
    if (type == "eXIf")
        return Kind::Exif;
    if (type == "iCCP")
        return Kind::Icc;
    if (type == "sRGB")
        return Kind::Srgb;
    if (type != "tEXt" && type != "zTXt" && type != "iTXt")
        return Kind::Other;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(body.data(), 0, body.size()));
    if (nul == nullptr)
        return Kind::Other;
    const std::string_view keyword(reinterpret_cast<const char*>(body.data()),
                                   static_cast<std::size_t>(nul - body.data()));
    if (keyword == "XML:com.adobe.xmp")
        return Kind::Xmp;
    if (keyword == "Comment" || keyword == "Description")
        return Kind::Comment;
    if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1")
        return Kind::Exif;
    if (keyword == "Raw profile type iptc")
        return Kind::Iptc;
    return Kind::Other;
}

// The chunks up to IEND and whatever follows it; false when the structure is damaged.
bool SplitChunks(std::span<const std::uint8_t> file, std::vector<Chunk>& chunks, std::span<const std::uint8_t>& tail)
{
    if (!IsPng(file))
        return false;
    std::size_t pos = 8;
    bool idat = false;
    while (pos + 12 <= file.size()) {
        const std::uint32_t length = BigEndian32(&file[pos]);
        if (length > kMaxChunkData || length > file.size() - pos - 12)
            return false;
        Chunk chunk;
        chunk.type = std::string_view(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        chunk.whole = file.subspan(pos, std::size_t{length} + 12);
        chunk.body = file.subspan(pos + 8, length);
        chunk.kind = KindOf(chunk.type, chunk.body);
        if (chunks.empty() && (chunk.type != "IHDR" || length != 13))
            return false;
        idat = idat || chunk.type == "IDAT";
        chunks.push_back(chunk);
        pos += std::size_t{length} + 12;
        if (chunk.type == "IEND") {
            tail = file.subspan(pos);
            return idat;
        }
    }
    return false;
}

void AppendChunk(Bytes& out, const char* type, std::span<const std::uint8_t> data)
{
    const auto length = static_cast<std::uint32_t>(data.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                           static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB at a time; a chunk is below 2 GiB.
    crc = crc32(crc, &out[typeAt], static_cast<uInt>(4 + data.size()));
    out.insert(out.end(), {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                           static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
}

bool Deflate(std::span<const std::uint8_t> data, Bytes& out)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    out.resize(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keyword, a zero, then the text: tEXt when text holds the data as it stands, zTXt (method 0 and
// deflated text) when compressed.
std::int32_t TextChunk(Bytes& out, const char* type, std::string_view keyword, std::span<const std::uint8_t> prefix,
                       std::span<const std::uint8_t> text)
{
    Bytes data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.insert(data.end(), prefix.begin(), prefix.end());
    if (text.size() > kMaxChunkData - data.size())
        return kCodecMetadataTooLarge;
    data.insert(data.end(), text.begin(), text.end());
    AppendChunk(out, type, data);
    return kCodecOk;
}

std::int32_t CompressedChunk(Bytes& out, const char* type, std::string_view keyword,
                             std::span<const std::uint8_t> content)
{
    Bytes deflated;
    if (content.size() > kMaxChunkData)
        return kCodecMetadataTooLarge;
    if (!Deflate(content, deflated))
        return kCodecNoMemory;
    static const std::uint8_t kMethod[] = {0};
    return TextChunk(out, type, keyword, kMethod, deflated);
}

// The Photoshop resources of the file's first IPTC text chunk, when it keeps them whole.
Bytes StoredPhotoshopResources(const std::vector<Chunk>& chunks)
{
    for (const Chunk& c : chunks) {
        if (c.kind != Kind::Iptc)
            continue;
        std::string keyword, text;
        if (!ReadPngText(c.type.data(), c.body, keyword, text))
            return {};
        Bytes bytes = DecodeRawProfile(text);
        if (bytes.size() < 4 || std::memcmp(bytes.data(), "8BIM", 4) != 0)
            return {};
        return bytes;
    }
    return {};
}

struct Plan {
    // New chunks per kind; a kind without an entry keeps its chunks as they are.
    std::optional<Bytes> replacement[kRewritten.size()];
    std::optional<Bytes>& operator[](Kind kind)
    {
        return replacement[static_cast<std::size_t>(kind) - static_cast<std::size_t>(Kind::Exif)];
    }
    bool Changes(Kind kind)
    {
        if (kind == Kind::Srgb) // goes whenever a new profile comes
            return (*this)[Kind::Icc].has_value();
        return kind != Kind::Other && (*this)[kind].has_value();
    }
};

std::int32_t MakePlan(const std::vector<Chunk>& chunks, const MetadataBlocks& stored, const MetadataBlocks& blocks,
                      Plan& plan)
{
    const bool exifChanged = blocks.exif.empty() ? !stored.exif.empty()
                                                 : stored.exif.empty() || !ExifBlockUnchanged(stored.exif, blocks.exif);
    if (exifChanged) {
        plan[Kind::Exif].emplace();
        if (!blocks.exif.empty()) {
            // Edited fields keep the file's thumbnail and maker note.
            const std::vector<std::uint8_t> exif = EditedExifBlock(stored.exif, blocks.exif);
            if (exif.size() > kMaxChunkData)
                return kCodecMetadataTooLarge;
            AppendChunk(*plan[Kind::Exif], "eXIf", exif);
        }
    }
    if (stored.xmp != blocks.xmp) {
        plan[Kind::Xmp].emplace();
        // Uncompressed international text: flag, method, empty language and translated keyword.
        static const std::uint8_t kItxtFields[] = {0, 0, 0, 0};
        if (!blocks.xmp.empty())
            if (const std::int32_t r =
                    TextChunk(*plan[Kind::Xmp], "iTXt", "XML:com.adobe.xmp", kItxtFields, AsBytes(blocks.xmp));
                r != kCodecOk)
                return r;
    }
    const bool iptcChanged = blocks.iptc.empty() ? !stored.iptc.empty()
                                                 : stored.iptc.empty() || !IptcBlockUnchanged(stored.iptc, blocks.iptc);
    if (iptcChanged) {
        plan[Kind::Iptc].emplace();
        const Bytes resources = StoredPhotoshopResources(chunks);
        const Bytes replaced = resources.empty()
                                   ? (blocks.iptc.empty() ? Bytes{} : PhotoshopResourcesForIptc(blocks.iptc))
                                   : ReplaceIptcInPhotoshopResources(resources, blocks.iptc);
        if (!replaced.empty()) {
            const std::string text = EncodeRawProfile("iptc", replaced);
            if (const std::int32_t r =
                    CompressedChunk(*plan[Kind::Iptc], "zTXt", "Raw profile type iptc", AsBytes(text));
                r != kCodecOk)
                return r;
        }
    }
    // A text chunk ends at its chunk's end: a zero would cut the comment short anyway.
    const std::string_view comment(blocks.comment.c_str());
    if (stored.comment != comment) {
        plan[Kind::Comment].emplace();
        if (!comment.empty())
            if (const std::int32_t r = TextChunk(*plan[Kind::Comment], "tEXt", "Comment", {}, AsBytes(comment));
                r != kCodecOk)
                return r;
    }
    if (!blocks.icc.empty() && stored.icc != blocks.icc) {
        plan[Kind::Icc].emplace();
        if (const std::int32_t r = CompressedChunk(*plan[Kind::Icc], "iCCP", "ICC profile", blocks.icc); r != kCodecOk)
            return r;
    }
    return kCodecOk;
}

} // namespace

std::int32_t RewritePngMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks, Bytes& out)
{
    std::vector<Chunk> chunks;
    std::span<const std::uint8_t> tail;
    if (!SplitChunks(file, chunks, tail))
        return kCodecCorrupt;
    PngDecoder decoder;
    MetadataBlocks stored;
    if (decoder.Open(file) != kCodecOk || decoder.GetMetadata(0, stored) != kCodecOk)
        return kCodecCorrupt;
    Plan plan;
    if (const std::int32_t result = MakePlan(chunks, stored, blocks, plan); result != kCodecOk)
        return result;

    // Replacements take the place of the first chunk of their kind when that lies before the image
    // data, where readers that stop at IDAT find it; the profile must also precede PLTE.
    std::size_t firstIdat = chunks.size();
    std::size_t firstPlte = chunks.size();
    for (std::size_t i = chunks.size(); i-- > 0;) {
        if (chunks[i].type == "IDAT")
            firstIdat = i;
        if (chunks[i].type == "PLTE")
            firstPlte = i;
    }
    std::size_t slot[kRewritten.size()];
    for (std::size_t k = 0; k < kRewritten.size(); ++k) {
        const Kind kind = kRewritten[k];
        const std::size_t limit = kind == Kind::Icc ? std::min(firstIdat, firstPlte) : firstIdat;
        slot[k] = kind == Kind::Icc ? 1 : firstIdat;
        for (std::size_t i = 1; i < limit; ++i)
            if (chunks[i].kind == kind || (kind == Kind::Icc && chunks[i].kind == Kind::Srgb)) {
                slot[k] = i;
                break;
            }
    }

    bool changed = false;
    for (const Kind kind : kRewritten)
        changed = changed || plan.Changes(kind);
    if (!changed) {
        out.assign(file.begin(), file.end());
        return kCodecOk;
    }
    out.clear();
    out.reserve(file.size() + 4096);
    out.insert(out.end(), file.begin(), file.begin() + 8);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        for (std::size_t k = 0; k < kRewritten.size(); ++k)
            if (slot[k] == i && plan[kRewritten[k]])
                out.insert(out.end(), plan[kRewritten[k]]->begin(), plan[kRewritten[k]]->end());
        if (!plan.Changes(chunks[i].kind))
            out.insert(out.end(), chunks[i].whole.begin(), chunks[i].whole.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return kCodecOk;
}

} // namespace orquil::qxm
