// Replacing the metadata chunks of a WebP file without decoding it: the RIFF chunks are walked,
// the ICCP, EXIF and XMP chunks are dropped or replaced, the VP8X flags follow what is left, and
// the bitstream chunks and every other chunk are copied byte for byte in their order.

#include "qxm/IDE_ZELStd/WebpCodec.h"
#include "qxm/ImageKit/MetadataChains.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include <webp/decode.h>

namespace orquil::qxm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The largest chunk and RIFF payload the format's readers take.
constexpr std::uint64_t kMaxPayload = 0xFFFFFFF6u;

constexpr std::uint8_t kIccFlag = 0x20;
constexpr std::uint8_t kExifFlag = 0x08;
constexpr std::uint8_t kXmpFlag = 0x04;

enum class Kind { Other, Icc, Exif, Xmp, Image, Header };
constexpr std::array kRewritten = {Kind::Icc, Kind::Exif, Kind::Xmp};

struct Chunk {
    std::string_view fourcc;
    std::span<const std::uint8_t> whole; // header, payload and padding
    Kind kind = Kind::Other;
};

std::uint32_t LittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void PutLittleEndian(std::uint8_t* p, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

Kind KindOf(std::string_view fourcc)
{
    if (fourcc == "ICCP")
        return Kind::Icc;
    if (fourcc == "EXIF")
        return Kind::Exif;
    if (fourcc == "XMP ")
        return Kind::Xmp;
    if (fourcc == "VP8X")
        return Kind::Header;
    if (fourcc == "VP8 " || fourcc == "VP8L" || fourcc == "ALPH" || fourcc == "ANIM" || fourcc == "ANMF")
        return Kind::Image;
    return Kind::Other;
}

// The chunks of the RIFF form and what follows its end; false when the structure is damaged.
bool SplitChunks(std::span<const std::uint8_t> file, std::vector<Chunk>& chunks, std::span<const std::uint8_t>& tail)
{
    if (!IsWebp(file))
        return false;
    const std::uint64_t riffEnd = std::uint64_t{LittleEndian32(&file[4])} + 8;
    if (riffEnd > file.size() || riffEnd < 12)
        return false;
    std::size_t pos = 12;
    while (pos < riffEnd) {
        if (riffEnd - pos < 8)
            return false;
        const std::uint64_t size = LittleEndian32(&file[pos + 4]);
        const std::uint64_t padded = size + (size & 1);
        // The pad byte of a last odd chunk is sometimes left out; the chunk is whole without it.
        const std::uint64_t available = riffEnd - pos - 8;
        if (size > available)
            return false;
        const std::uint64_t taken = std::min(padded, available);
        Chunk chunk;
        chunk.fourcc = std::string_view(reinterpret_cast<const char*>(&file[pos]), 4);
        chunk.whole = file.subspan(pos, static_cast<std::size_t>(8 + taken));
        chunk.kind = KindOf(chunk.fourcc);
        chunks.push_back(chunk);
        pos += static_cast<std::size_t>(8 + taken);
    }
    tail = file.subspan(static_cast<std::size_t>(riffEnd));
    return !chunks.empty() &&
           (chunks[0].kind == Kind::Header || chunks[0].fourcc == "VP8 " || chunks[0].fourcc == "VP8L");
}

std::int32_t MakeChunk(std::optional<Bytes>& target, const char* fourcc, std::span<const std::uint8_t> payload)
{
    Bytes& out = target.emplace();
    if (payload.empty())
        return kCodecOk;
    if (payload.size() > kMaxPayload)
        return kCodecMetadataTooLarge;
    out.resize(8);
    std::memcpy(out.data(), fourcc, 4);
    PutLittleEndian(&out[4], static_cast<std::uint32_t>(payload.size()), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    if (out.size() & 1)
        out.push_back(0);
    return kCodecOk;
}

// A VP8X header for a simple-format file: its canvas is the bitstream's size.
bool MakeExtendedHeader(std::span<const std::uint8_t> file, Bytes& header)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK || features.width <= 0 ||
        features.height <= 0)
        return false;
    header.assign(18, 0);
    std::memcpy(header.data(), "VP8X", 4);
    header[4] = 10;
    header[8] = features.has_alpha ? 0x10 : 0;
    PutLittleEndian(&header[12], static_cast<std::uint32_t>(features.width - 1), 3);
    PutLittleEndian(&header[15], static_cast<std::uint32_t>(features.height - 1), 3);
    return true;
}

} // namespace

std::int32_t RewriteWebpMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks, Bytes& out)
{
    std::vector<Chunk> chunks;
    std::span<const std::uint8_t> tail;
    if (!SplitChunks(file, chunks, tail))
        return kCodecCorrupt;
    WebpDecoder decoder;
    MetadataBlocks stored;
    if (decoder.Open(file) != kCodecOk || decoder.GetMetadata(0, stored) != kCodecOk)
        return kCodecCorrupt;

    std::optional<Bytes> replacement[kRewritten.size()];
    auto replacementOf = [&](Kind kind) -> std::optional<Bytes>& {
        return replacement[static_cast<std::size_t>(kind) - static_cast<std::size_t>(Kind::Icc)];
    };
    std::int32_t result = kCodecOk;
    if (!blocks.icc.empty() && stored.icc != blocks.icc)
        result = MakeChunk(replacementOf(Kind::Icc), "ICCP", blocks.icc);
    const bool exifChanged = blocks.exif.empty() ? !stored.exif.empty()
                                                 : stored.exif.empty() || !ExifBlockUnchanged(stored.exif, blocks.exif);
    // Edited fields keep the file's thumbnail and maker note.
    if (result == kCodecOk && exifChanged)
        result = MakeChunk(replacementOf(Kind::Exif), "EXIF", EditedExifBlock(stored.exif, blocks.exif));
    if (result == kCodecOk && stored.xmp != blocks.xmp)
        result = MakeChunk(replacementOf(Kind::Xmp), "XMP ",
                           {reinterpret_cast<const std::uint8_t*>(blocks.xmp.data()), blocks.xmp.size()});
    if (result != kCodecOk)
        return result;
    if (std::none_of(std::begin(replacement), std::end(replacement), [](const auto& r) { return r.has_value(); })) {
        out.assign(file.begin(), file.end());
        return kCodecOk;
    }

    // Readers find the chunks in the order the container gives: the profile right after VP8X,
    // EXIF and XMP after the image data. A replacement takes its old chunk's place.
    Bytes newHeader;
    const bool simple = chunks[0].kind != Kind::Header;
    if (simple && !MakeExtendedHeader(file, newHeader))
        return kCodecCorrupt;
    std::size_t afterImage = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].kind == Kind::Image || chunks[i].kind == Kind::Header)
            afterImage = i + 1;
    std::size_t slot[kRewritten.size()];
    for (std::size_t k = 0; k < kRewritten.size(); ++k) {
        const auto found =
            std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.kind == kRewritten[k]; });
        if (found != chunks.end() && !simple)
            slot[k] = static_cast<std::size_t>(found - chunks.begin());
        else
            slot[k] = kRewritten[k] == Kind::Icc ? (simple ? 0 : 1) : afterImage;
    }
    // A new XMP chunk follows the EXIF chunk, kept or replaced.
    const bool xmpStored =
        std::any_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.kind == Kind::Xmp; });
    if (!simple && !xmpStored)
        for (std::size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].kind == Kind::Exif)
                slot[2] = std::max(slot[2], replacementOf(Kind::Exif) ? i : i + 1);

    out.clear();
    out.reserve(file.size() + 4096);
    out.insert(out.end(), file.begin(), file.begin() + 12);
    std::size_t headerAt = 12;
    if (simple)
        out.insert(out.end(), newHeader.begin(), newHeader.end());
    bool present[kRewritten.size()] = {};
    for (std::size_t i = 0; i <= chunks.size(); ++i) {
        for (std::size_t k = 0; k < kRewritten.size(); ++k)
            if (slot[k] == i && replacement[k] && !replacement[k]->empty()) {
                out.insert(out.end(), replacement[k]->begin(), replacement[k]->end());
                present[k] = true;
            }
        if (i == chunks.size())
            break;
        const Chunk& c = chunks[i];
        const bool dropped = (c.kind == Kind::Icc || c.kind == Kind::Exif || c.kind == Kind::Xmp) &&
                             (simple || replacementOf(c.kind).has_value());
        if (dropped)
            continue;
        if (c.kind == Kind::Icc || c.kind == Kind::Exif || c.kind == Kind::Xmp)
            present[static_cast<std::size_t>(c.kind) - static_cast<std::size_t>(Kind::Icc)] = true;
        if (c.kind == Kind::Header)
            headerAt = out.size();
        out.insert(out.end(), c.whole.begin(), c.whole.end());
        if (c.whole.size() & 1)
            out.push_back(0); // the pad byte a last chunk went without
    }
    const std::size_t riffEnd = out.size();
    out.insert(out.end(), tail.begin(), tail.end());
    if (riffEnd - 8 > kMaxPayload)
        return kCodecMetadataTooLarge;
    PutLittleEndian(&out[4], static_cast<std::uint32_t>(riffEnd - 8), 4);
    std::uint8_t& flags = out[headerAt + 8];
    flags &= static_cast<std::uint8_t>(~(kIccFlag | kExifFlag | kXmpFlag));
    flags |= (present[0] ? kIccFlag : 0) | (present[1] ? kExifFlag : 0) | (present[2] ? kXmpFlag : 0);
    return kCodecOk;
}

} // namespace orquil::qxm
