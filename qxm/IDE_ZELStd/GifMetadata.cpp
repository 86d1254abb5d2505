// Replacing the metadata extensions of a GIF file without decoding it: the records are walked by
// their block structure, the comment, XMP and ICC extensions are dropped or replaced, and every
// other byte (screen, colour tables, image descriptors, LZW data, other extensions) is copied.

#include "qxm/IDE_ZELStd/GifCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace orquil::qxm {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;

enum class Kind { Other, Comment, Xmp, Icc, Frame };
constexpr std::array kRewritten = {Kind::Comment, Kind::Xmp, Kind::Icc};

struct Record {
    std::span<const std::uint8_t> whole;
    Kind kind = Kind::Other;
};

// The end of the sub-blocks that start at pos (after their zero terminator); 0 when cut off.
std::size_t SubBlocksEnd(std::span<const std::uint8_t> file, std::size_t pos)
{
    while (pos < file.size()) {
        const std::size_t length = file[pos];
        ++pos;
        if (length == 0)
            return pos;
        if (length > file.size() - pos)
            return 0;
        pos += length;
    }
    return 0;
}

std::size_t ColourTableSize(std::uint8_t packed)
{
    return (packed & 0x80) ? 3 * (std::size_t{2} << (packed & 7)) : 0;
}

Kind ExtensionKind(std::span<const std::uint8_t> file, std::size_t pos)
{
    const std::uint8_t label = file[pos + 1];
    if (label == kGraphicControl)
        return Kind::Frame;
    if (label == kCommentLabel)
        return Kind::Comment;
    if (label != kApplicationLabel || pos + 14 > file.size() || file[pos + 2] != 11)
        return Kind::Other;
    if (std::memcmp(&file[pos + 3], kGifXmpApplication, 11) == 0)
        return Kind::Xmp;
    if (std::memcmp(&file[pos + 3], kGifIccApplication, 11) == 0)
        return Kind::Icc;
    return Kind::Other;
}

// The header with the screen's colour table, the records, and the trailer with what follows it.
// A file that ends cleanly after a record without its trailer is taken as it is.
bool SplitRecords(std::span<const std::uint8_t> file, std::span<const std::uint8_t>& header,
                  std::vector<Record>& records, std::span<const std::uint8_t>& tail)
{
    if (!IsGif(file) || file.size() < 13)
        return false;
    std::size_t pos = 13 + ColourTableSize(file[10]);
    if (pos > file.size())
        return false;
    header = file.first(pos);
    while (pos < file.size()) {
        const std::uint8_t introducer = file[pos];
        if (introducer == kTrailer) {
            tail = file.subspan(pos);
            return true;
        }
        std::size_t end = 0;
        Kind kind = Kind::Frame;
        if (introducer == kExtensionIntroducer) {
            if (pos + 2 > file.size())
                return false;
            kind = ExtensionKind(file, pos);
            end = SubBlocksEnd(file, pos + 2);
        } else if (introducer == kImageSeparator) {
            if (pos + 10 > file.size())
                return false;
            const std::size_t data = pos + 10 + ColourTableSize(file[pos + 9]);
            // The LZW minimum code size, then the data sub-blocks.
            if (data + 1 > file.size())
                return false;
            end = SubBlocksEnd(file, data + 1);
        } else {
            return false;
        }
        if (end == 0)
            return false;
        records.push_back({file.subspan(pos, end - pos), kind});
        pos = end;
    }
    tail = {};
    return true;
}

void AppendSubBlocks(Bytes& out, std::span<const std::uint8_t> data)
{
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(size));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    out.push_back(0);
}

void AppendApplicationHeader(Bytes& out, const char* identifier)
{
    out.insert(out.end(), {kExtensionIntroducer, kApplicationLabel, 11});
    out.insert(out.end(), identifier, identifier + 11);
}

std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

std::int32_t RewriteGifMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks, Bytes& out)
{
    std::span<const std::uint8_t> header, tail;
    std::vector<Record> records;
    if (!SplitRecords(file, header, records, tail))
        return kCodecCorrupt;
    GifDecoder decoder;
    MetadataBlocks stored;
    if (decoder.Open(file) != kCodecOk || decoder.GetMetadata(0, stored) != kCodecOk)
        return kCodecCorrupt;

    // New extensions per kind, written as the encoder writes them; none: the kind stays as it is.
    std::optional<Bytes> replacement[kRewritten.size()];
    auto replacementOf = [&](Kind kind) -> std::optional<Bytes>& {
        return replacement[static_cast<std::size_t>(kind) - static_cast<std::size_t>(Kind::Comment)];
    };
    // Neither the comment nor the raw packet can hold a zero byte.
    const std::string_view comment(blocks.comment.c_str());
    const std::string_view xmp(blocks.xmp.c_str());
    if (stored.comment != comment) {
        Bytes& r = replacementOf(Kind::Comment).emplace();
        if (!comment.empty()) {
            r.insert(r.end(), {kExtensionIntroducer, kCommentLabel});
            AppendSubBlocks(r, AsBytes(comment));
        }
    }
    if (stored.xmp != xmp) {
        Bytes& r = replacementOf(Kind::Xmp).emplace();
        if (!xmp.empty()) {
            AppendApplicationHeader(r, kGifXmpApplication);
            r.insert(r.end(), xmp.begin(), xmp.end());
            const Bytes trailer = GifXmpTrailer();
            r.insert(r.end(), trailer.begin(), trailer.end());
            r.push_back(0);
        }
    }
    if (!blocks.icc.empty() && stored.icc != blocks.icc) {
        Bytes& r = replacementOf(Kind::Icc).emplace();
        AppendApplicationHeader(r, kGifIccApplication);
        AppendSubBlocks(r, blocks.icc);
    }
    if (std::none_of(std::begin(replacement), std::end(replacement), [](const auto& r) { return r.has_value(); })) {
        out.assign(file.begin(), file.end());
        return kCodecOk;
    }

    // A replacement takes the place of the first extension of its kind; a new kind goes where the
    // encoder puts it, after the file's leading extensions and before the first frame.
    const auto firstFrame = static_cast<std::size_t>(
        std::find_if(records.begin(), records.end(), [](const Record& r) { return r.kind == Kind::Frame; }) -
        records.begin());
    std::size_t slot[kRewritten.size()];
    for (std::size_t k = 0; k < kRewritten.size(); ++k) {
        const auto found =
            std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.kind == kRewritten[k]; });
        slot[k] = found != records.end() ? static_cast<std::size_t>(found - records.begin()) : firstFrame;
    }

    out.clear();
    out.reserve(file.size() + 4096);
    out.insert(out.end(), header.begin(), header.end());
    bool extensionsAdded = false;
    for (std::size_t i = 0; i <= records.size(); ++i) {
        for (std::size_t k = 0; k < kRewritten.size(); ++k)
            if (slot[k] == i && replacement[k] && !replacement[k]->empty()) {
                out.insert(out.end(), replacement[k]->begin(), replacement[k]->end());
                extensionsAdded = true;
            }
        if (i == records.size())
            break;
        const Kind kind = records[i].kind;
        const bool dropped = kind != Kind::Other && kind != Kind::Frame && replacementOf(kind).has_value();
        if (!dropped)
            out.insert(out.end(), records[i].whole.begin(), records[i].whole.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    // Extensions are a feature of the 89a version.
    if (extensionsAdded)
        std::memcpy(out.data() + 3, "89a", 3);
    return kCodecOk;
}

} // namespace orquil::qxm
