// Replacing the metadata segments of a JPEG file without decoding it: the segments before the
// first scan are rewritten, everything from the first scan on is copied byte for byte.

#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ImageKit/MetadataChains.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace orquil::qxm {
namespace {

constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint8_t kApp13 = 0xED;
constexpr std::uint8_t kCom = 0xFE;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kEoi = 0xD9;
// A segment's length field counts itself: 65535 - 2 bytes of payload at most.
constexpr std::size_t kMaxPayload = 65533;

// The identifiers contain zero bytes, so their lengths are given explicitly; without them the view
// would stop at the first zero.
constexpr std::string_view kExifId{"Exif\0\0", 6};
constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kIccId{"ICC_PROFILE\0", 12};
constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};
// An ICC chunk: identifier, sequence number, chunk count.
constexpr std::size_t kIccChunkData = kMaxPayload - kIccId.size() - 2;

// The values index the firsts array in RewriteJpegMetadata, which has six places. A new kind needs
// a larger array there and a case in replacementFor.
enum class Kind { Other, Exif, Xmp, Icc, Photoshop, Comment };

// Both spans are views of the file passed to SplitHeader, so they are valid only as long as those
// bytes are.
struct Segment {
    std::uint8_t marker = 0;
    std::span<const std::uint8_t> whole;   // marker to the end of the payload
    std::span<const std::uint8_t> payload; // after the length field
    Kind kind = Kind::Other;
};

bool Begins(std::span<const std::uint8_t> payload, std::string_view id)
{
    // The size is compared first, so memcmp does not read past a short payload.
    return payload.size() >= id.size() && std::memcmp(payload.data(), id.data(), id.size()) == 0;
}

// Other code relies on what this promises: a payload classified as EXIF, XMP or Photoshop is at
// least as long as its identifier and can be cut there without another test. An ICC payload also
// has its two numbering bytes and at least one byte of profile. Application segments with unknown
// identifiers are Other and get copied untouched.
Kind KindOf(std::uint8_t marker, std::span<const std::uint8_t> payload)
{
    if (marker == kApp1 && Begins(payload, kExifId))
        return Kind::Exif;
    if (marker == kApp1 && Begins(payload, kXmpId))
        return Kind::Xmp;
    if (marker == kApp2 && Begins(payload, kIccId) && payload.size() > kIccId.size() + 2)
        return Kind::Icc;
    if (marker == kApp13 && Begins(payload, kPhotoshopId))
        return Kind::Photoshop;
    if (marker == kCom)
        return Kind::Comment;
    return Kind::Other;
}

// The segments before the first scan, and the rest of the file from that scan's marker on.
bool SplitHeader(std::span<const std::uint8_t> file, std::vector<Segment>& segments,
                 std::span<const std::uint8_t>& rest)
{
    if (!IsJpeg(file))
        return false;
    // Starts behind the two-byte start marker. On a false return the segments found so far stay in
    // the vector, which JpegHeaderSegments makes use of.
    std::size_t pos = 2;
    while (pos + 2 <= file.size()) {
        if (file[pos] != 0xFF)
            return false;
        // A marker may be preceded by extra 0xFF bytes. at moves to the last of them, while pos
        // stays at the first, so the whole run is kept in the copy.
        std::size_t at = pos;
        while (at + 1 < file.size() && file[at + 1] == 0xFF)
            ++at; // fill bytes
        if (at + 2 > file.size())
            return false;
        const std::uint8_t marker = file[at + 1];
        if (marker == kSos) {
            rest = file.subspan(pos);
            return true;
        }
        if (marker == kEoi || marker == 0)
            return false;
        // These markers stand alone without a length field; reading one would take the following
        // bytes for a size.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            segments.push_back({marker, file.subspan(pos, at + 2 - pos), {}, Kind::Other});
            pos = at + 2;
            continue;
        }
        if (at + 4 > file.size())
            return false;
        // The length is stored high byte first and includes its own two bytes: 00 10 means 16,
        // which leaves a payload of 14.
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        // A length below 2 would make length - 2 wrap around, and one reaching past the file means
        // the segment is cut.
        if (length < 2 || at + 2 + length > file.size())
            return false;
        Segment segment;
        segment.marker = marker;
        segment.whole = file.subspan(pos, at + 2 + length - pos);
        segment.payload = file.subspan(at + 4, length - 2);
        segment.kind = KindOf(marker, segment.payload);
        segments.push_back(segment);
        pos = at + 2 + length;
    }
    return false;
}

using Bytes = std::vector<std::uint8_t>;

// Writes marker, length, identifier and data. Callers make sure that identifier and data together
// fit kMaxPayload, since the length has only 16 bits. Six identifier bytes and 1000 data bytes
// give 1008, written as 03 F0.
void AppendSegment(Bytes& out, std::uint8_t marker, std::string_view id, std::span<const std::uint8_t> data)
{
    const std::size_t length = 2 + id.size() + data.size();
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), data.begin(), data.end());
}

// A view, not a copy: the string has to outlive the span.
std::span<const std::uint8_t> AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The whole profile of the ICC chunks when they are complete and in order; nothing otherwise.
Bytes JoinIccChunks(const std::vector<const Segment*>& chunks)
{
    Bytes profile;
    // Expects the chunks sorted by sequence number, so chunk i must carry number i + 1 and a count
    // equal to the number of chunks. A missing or repeated chunk breaks one of these and gives an
    // empty profile.
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const auto payload = chunks[i]->payload;
        if (payload[kIccId.size()] != i + 1 || payload[kIccId.size() + 1] != chunks.size())
            return {};
        profile.insert(profile.end(), payload.begin() + kIccId.size() + 2, payload.end());
    }
    return profile;
}

std::string CommentText(std::span<const std::uint8_t> payload)
{
    std::string text(reinterpret_cast<const char*>(payload.data()), payload.size());
    // Some files end the comment with zeros. Without them a stored "Hi" plus zero equals the text
    // "Hi", and the rewrite leaves that segment alone.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// What takes the place of one kind's stored segments: nullopt keeps them as they are.
struct Replacement {
    // Three states: no value keeps the stored segments, an empty value removes them, and bytes
    // take their place.
    std::optional<Bytes> segments;
    bool stored = false; // the file has segments of this kind
    // Set when the new bytes have gone out, so that several ICC chunks are replaced by one series
    // and not by a copy for each chunk.
    bool placed = false;
};

} // namespace

std::vector<JpegSegment> JpegHeaderSegments(std::span<const std::uint8_t> file)
{
    std::vector<Segment> segments;
    std::span<const std::uint8_t> rest;
    // The result is not tested: segments before a cut or malformed one are still returned, which
    // lets a damaged file open for its metadata.
    SplitHeader(file, segments, rest);
    std::vector<JpegSegment> header;
    for (const Segment& s : segments)
        header.push_back({s.marker, s.payload});
    return header;
}

// Sorts the payloads by kind and copies them into blocks, so the result does not depend on the
// lifetime of the segments. It serves both the markers saved by the library and those from
// JpegHeaderSegments.
MetadataBlocks MetadataOfSegments(std::span<const JpegSegment> segments)
{
    MetadataBlocks blocks;
    std::vector<std::span<const std::uint8_t>> iccChunks;
    // A flag of its own is needed because the first segment may leave blocks.photoshop empty, and
    // a later segment must not fill it then.
    bool photoshopSeen = false;
    for (const JpegSegment& s : segments) {
        const std::span<const std::uint8_t> payload = s.payload;
        switch (KindOf(s.marker, payload)) {
        case Kind::Exif:
            if (blocks.exif.empty())
                blocks.exif.assign(payload.begin() + kExifId.size(), payload.end());
            break;
        case Kind::Xmp:
            if (blocks.xmp.empty())
                blocks.xmp.assign(reinterpret_cast<const char*>(payload.data()) + kXmpId.size(),
                                  payload.size() - kXmpId.size());
            break;
        case Kind::Icc: iccChunks.push_back(payload); break;
        case Kind::Photoshop:
            if (!photoshopSeen)
                blocks.photoshop = ReplaceIptcInPhotoshopResources(payload.subspan(kPhotoshopId.size()), {});
            photoshopSeen = true;
            // Unlike the other resources, IPTC may come from a later Photoshop segment when the
            // earlier ones had none. It is passed as empty to the call above so that it is not
            // held twice.
            if (blocks.iptc.empty())
                blocks.iptc = IptcFromPhotoshopResources(payload.data() + kPhotoshopId.size(),
                                                         payload.size() - kPhotoshopId.size());
            break;
        case Kind::Comment:
            if (blocks.comment.empty())
                blocks.comment = CommentText(payload);
            break;
        case Kind::Other: break;
        }
    }
    // ICC chunks carry their sequence numbers 1..n; a gap or a repeat spoils the profile.
    std::stable_sort(iccChunks.begin(), iccChunks.end(),
                     [](const auto& a, const auto& b) { return a[kIccId.size()] < b[kIccId.size()]; });
    // Compares against both the position and the total. With chunks 1 and 3 of 3 present, the
    // second has number 3 where 2 is expected, and the blocks are returned without a profile.
    for (std::size_t i = 0; i < iccChunks.size(); ++i)
        if (iccChunks[i][kIccId.size()] != i + 1 || iccChunks[i][kIccId.size() + 1] != iccChunks.size())
            return blocks;
    for (const auto& chunk : iccChunks)
        blocks.icc.insert(blocks.icc.end(), chunk.begin() + kIccId.size() + 2, chunk.end());
    return blocks;
}

// First decides for each kind whether to keep, remove or replace it, then writes the file in one
// pass. Errors return before out is touched, so it keeps its old content then. file must not be a
// view of out, which is cleared before the copying starts.
std::int32_t RewriteJpegMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks, Bytes& out)
{
    std::vector<Segment> segments;
    std::span<const std::uint8_t> rest;
    if (!SplitHeader(file, segments, rest))
        return kCodecCorrupt;

    // Readers take the first segment of each kind.
    std::array<const Segment*, 6> firsts{};
    // The pointers refer to elements of segments, so that vector must not grow from here on.
    for (const Segment& s : segments)
        if (firsts[static_cast<std::size_t>(s.kind)] == nullptr)
            firsts[static_cast<std::size_t>(s.kind)] = &s;
    auto first = [&](Kind kind) { return firsts[static_cast<std::size_t>(kind)]; };
    std::vector<const Segment*> iccChunks;
    for (const Segment& s : segments)
        if (s.kind == Kind::Icc)
            iccChunks.push_back(&s);
    std::sort(iccChunks.begin(), iccChunks.end(),
              [](const Segment* a, const Segment* b) { return a->payload[kIccId.size()] < b->payload[kIccId.size()]; });

    Replacement exif, xmp, icc, photoshop, comment;
    // An unchanged EXIF block is kept byte for byte. In the other cases segments gets an empty
    // value, which removes the stored block unless the next step fills it.
    if (const Segment* stored = first(Kind::Exif)) {
        exif.stored = true;
        if (!blocks.exif.empty() && ExifBlockUnchanged(stored->payload.subspan(kExifId.size()), blocks.exif))
            ; // kept with its thumbnail and maker notes
        else
            exif.segments.emplace();
    } else {
        exif.segments.emplace();
    }
    if (exif.segments && !blocks.exif.empty()) {
        if (blocks.exif.size() + kExifId.size() > kMaxPayload)
            return kCodecMetadataTooLarge;
        // Edited fields keep the file's thumbnail and maker note where there is room for them.
        const Segment* stored = first(Kind::Exif);
        const Bytes edited =
            stored != nullptr ? EditedExifBlock(stored->payload.subspan(kExifId.size()), blocks.exif) : Bytes{};
        // The edited block is used if there is one and it fits a segment; otherwise the caller's
        // block is written as given, whose size was tested above.
        const Bytes& written = !edited.empty() && edited.size() + kExifId.size() <= kMaxPayload ? edited : blocks.exif;
        AppendSegment(*exif.segments, kApp1, kExifId, written);
    }

    const Segment* storedXmp = first(Kind::Xmp);
    xmp.stored = storedXmp != nullptr;
    // A file without XMP and an empty new block also come in here, but the empty replacement then
    // adds nothing.
    if (storedXmp == nullptr || !std::ranges::equal(storedXmp->payload.subspan(kXmpId.size()), AsBytes(blocks.xmp))) {
        xmp.segments.emplace();
        if (!blocks.xmp.empty()) {
            if (blocks.xmp.size() + kXmpId.size() > kMaxPayload)
                return kCodecMetadataTooLarge;
            AppendSegment(*xmp.segments, kApp1, kXmpId, AsBytes(blocks.xmp));
        }
    }

    icc.stored = !iccChunks.empty();
    // An empty profile means that the file's own is kept, not removed. Stored chunks that are
    // incomplete join to nothing, so they differ from the new profile and are replaced.
    if (!blocks.icc.empty() && JoinIccChunks(iccChunks) != blocks.icc) {
        // Rounds up to whole chunks of 65519 bytes: a profile of 100000 bytes needs two, with
        // 65519 and 34481 bytes. More than 255 cannot be numbered, as sequence and count are one
        // byte each.
        const std::size_t count = (blocks.icc.size() + kIccChunkData - 1) / kIccChunkData;
        if (count > 255)
            return kCodecMetadataTooLarge;
        icc.segments.emplace();
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t from = i * kIccChunkData;
            const std::size_t size = std::min(kIccChunkData, blocks.icc.size() - from);
            Bytes chunk = {static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(count)};
            chunk.insert(chunk.end(), blocks.icc.begin() + from, blocks.icc.begin() + from + size);
            AppendSegment(*icc.segments, kApp2, kIccId, chunk);
        }
    }

    const Segment* storedPhotoshop = first(Kind::Photoshop);
    photoshop.stored = storedPhotoshop != nullptr;
    const auto resources = storedPhotoshop != nullptr ? storedPhotoshop->payload.subspan(kPhotoshopId.size())
                                                      : std::span<const std::uint8_t>{};
    const Bytes storedIptc = IptcFromPhotoshopResources(resources.data(), resources.size());
    // With no stored IPTC there is work only if new IPTC is given; with some stored, only if it
    // differs. Otherwise the Photoshop segment stays as it is.
    if (storedIptc.empty() ? !blocks.iptc.empty() : !IptcBlockUnchanged(storedIptc, blocks.iptc)) {
        photoshop.segments.emplace();
        // Starts from the resources stored in the file; blocks.photoshop plays no part in a
        // rewrite. If nothing remains, the segment is dropped.
        const Bytes replaced = ReplaceIptcInPhotoshopResources(resources, blocks.iptc);
        if (!replaced.empty()) {
            if (replaced.size() + kPhotoshopId.size() > kMaxPayload)
                return kCodecMetadataTooLarge;
            AppendSegment(*photoshop.segments, kApp13, kPhotoshopId, replaced);
        }
    }

    const Segment* storedComment = first(Kind::Comment);
    comment.stored = storedComment != nullptr;
    if (storedComment == nullptr || CommentText(storedComment->payload) != blocks.comment) {
        comment.segments.emplace();
        if (!blocks.comment.empty()) {
            if (blocks.comment.size() > kMaxPayload)
                return kCodecMetadataTooLarge;
            // Comment segments have no identifier, so the text follows the length directly.
            AppendSegment(*comment.segments, kCom, {}, AsBytes(blocks.comment));
        }
    }

    // New kinds go where readers look first: EXIF right after the JFIF/JFXX segments, the others
    // after the leading application segments. Replacements take the place of what they replace,
    // so offsets that count from a later segment (multi-picture indexes) stay right.
    std::size_t afterApp0 = 0;
    // For APP0, APP1, APP1 and a table segment, afterApp0 becomes 1 and afterApp1 becomes 3: new
    // EXIF goes in front of the first APP1, the other new kinds behind the second.
    while (afterApp0 < segments.size() && segments[afterApp0].marker == kApp0)
        ++afterApp0;
    std::size_t afterApp1 = afterApp0;
    while (afterApp1 < segments.size() && segments[afterApp1].marker == kApp1)
        ++afterApp1;

    out.clear();
    out.reserve(file.size() + 1024);
    // The start marker is written by hand, since neither the segments nor rest contain it.
    out.insert(out.end(), {0xFF, 0xD8});
    // Handles only kinds the file did not have; stored ones are dealt with at their own position
    // in the loop.
    auto insertNew = [&](Replacement& r) {
        if (!r.stored && r.segments)
            out.insert(out.end(), r.segments->begin(), r.segments->end());
    };
    auto replacementFor = [&](Kind kind) -> Replacement* {
        switch (kind) {
        case Kind::Exif: return &exif;
        case Kind::Xmp: return &xmp;
        case Kind::Icc: return &icc;
        case Kind::Photoshop: return &photoshop;
        case Kind::Comment: return &comment;
        default: return nullptr;
        }
    };
    // Runs one step past the last segment, so that an insertion point at the very end, or in a
    // file with no segments, is still reached.
    for (std::size_t i = 0; i <= segments.size(); ++i) {
        if (i == afterApp0)
            insertNew(exif);
        if (i == afterApp1) {
            insertNew(xmp);
            insertNew(icc);
            insertNew(photoshop);
            insertNew(comment);
        }
        if (i == segments.size())
            break;
        const Segment& s = segments[i];
        Replacement* r = replacementFor(s.kind);
        // Only the first segment of a kind is replaced (ICC: all its chunks).
        const bool managed = r != nullptr && (s.kind == Kind::Icc || &s == first(s.kind));
        // Copies segments of unknown kinds, later duplicates of a known kind, and kinds that need
        // no change, including their fill bytes.
        if (!managed || !r->segments) {
            out.insert(out.end(), s.whole.begin(), s.whole.end());
            continue;
        }
        // The first managed segment gives its place to the new bytes. Further ICC chunks find
        // placed set and disappear, and with an empty replacement the segment is simply removed.
        if (!r->placed)
            out.insert(out.end(), r->segments->begin(), r->segments->end());
        r->placed = true;
    }
    // From the first scan marker to the end of the file, so later scans and any trailing data come
    // through unchanged.
    out.insert(out.end(), rest.begin(), rest.end());
    return kCodecOk;
}

} // namespace orquil::qxm
