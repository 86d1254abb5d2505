#include "qxm/ID_DCRaw/RawContainers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace orquil::qxm {
namespace {

class Reader {
public:
    Reader(std::span<const std::uint8_t> data, bool littleEndian) : m_data(data), m_little(littleEndian) {}

    std::optional<std::uint16_t> U16(std::uint64_t at) const
    {
        if (at > m_data.size() || m_data.size() - at < 2)
            return std::nullopt;
        const std::uint8_t* p = m_data.data() + at;
        return static_cast<std::uint16_t>(m_little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
    }

    std::optional<std::uint32_t> U32(std::uint64_t at) const
    {
        if (at > m_data.size() || m_data.size() - at < 4)
            return std::nullopt;
        const std::uint8_t* p = m_data.data() + at;
        return m_little ? p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24
                        : std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }

private:
    std::span<const std::uint8_t> m_data;
    bool m_little;
};

bool Fits(std::span<const std::uint8_t> data, std::uint64_t at, std::uint64_t length)
{
    return at <= data.size() && length <= data.size() - at;
}

// A directory of count entries of entrySize bytes after an 8-byte head (count and a spare word),
// each entry's value within the file; the position of the entry field holding the length and the
// offset are given. Values of up to four bytes are held in the entry itself.
bool DirectoryFits(std::span<const std::uint8_t> data, const Reader& read, std::uint64_t directory,
                   std::uint64_t valueBase, std::uint32_t entrySize, std::uint32_t lengthAt, std::uint32_t offsetAt,
                   std::optional<std::uint32_t> metaTag, std::optional<std::uint64_t>* meta)
{
    const std::optional<std::uint32_t> count = read.U32(directory);
    if (!count || !Fits(data, directory + 8, std::uint64_t{*count} * entrySize))
        return false;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::uint64_t entry = directory + 8 + std::uint64_t{i} * entrySize;
        const std::uint32_t tag = *read.U32(entry);
        const std::uint32_t length = *read.U32(entry + lengthAt);
        const std::uint32_t offset = *read.U32(entry + offsetAt);
        if (length > 4 && !Fits(data, valueBase + offset, length))
            return false;
        if (metaTag && tag == *metaTag && meta != nullptr)
            *meta = valueBase + offset;
    }
    return true;
}

// Where LibRaw looks for a Phase One block: marked "IIII" or "MMMM" in the first 32 bytes (after a
// TIFF header in newer files), its byte order in that mark, "Raw" in its next word.
std::optional<std::size_t> FindPhaseOneBlock(std::span<const std::uint8_t> data, bool& little)
{
    const std::span<const std::uint8_t> head = data.first(std::min<std::size_t>(data.size(), 32));
    for (const char* mark : {"MMMM", "IIII"}) {
        const auto found = std::search(head.begin(), head.end(), mark, mark + 4);
        if (found == head.end())
            continue;
        const auto base = static_cast<std::size_t>(found - head.begin());
        little = mark[0] == 'I';
        const std::optional<std::uint32_t> signature = Reader(data, little).U32(base + 4);
        if (!signature || *signature >> 8 != 0x526177) // "Raw"
            return std::nullopt;
        return base;
    }
    return std::nullopt;
}

constexpr std::uint16_t kTagPhotometric = 262;
constexpr std::uint16_t kTagSubDirectories = 330;
constexpr std::uint16_t kTagExifDirectory = 34665;
constexpr std::uint16_t kTagDngVersion = 50706;
// The photometric interpretations of pictures (grey, RGB, palette, mask, separated, YCbCr, the
// CIE Lab kinds, SGI's log luminance); any other one (CFA, linear raw, a maker's own) is sensor data.
bool IsPicturePhotometric(std::uint16_t photometric)
{
    return photometric <= 6 || (photometric >= 8 && photometric <= 10) || photometric == 32844 || photometric == 32845;
}
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;
// Real files have a handful of directories; a hostile chain stops here.
constexpr int kMaxTiffDirectories = 64;

struct DirectoryWalk {
    int budget = kMaxTiffDirectories;
    std::vector<std::uint32_t> seen; // a chain that comes back to one of these has looped
};

// Walks a TIFF directory, its chain and its sub-directories; true when one of them marks sensor
// data (a photometric interpretation that is no picture's, such as CFA or linear raw, or a DNG
// version), and when a directory does not read whole: a cut camera file is still one. A chain
// that loops back ends where it comes back, and the walk ends at its budget: neither is a mark.
bool MayHoldSensorData(const Reader& read, std::uint32_t directory, DirectoryWalk& walk)
{
    while (directory != 0) {
        if (walk.budget <= 0 || std::find(walk.seen.begin(), walk.seen.end(), directory) != walk.seen.end())
            return false;
        --walk.budget;
        walk.seen.push_back(directory);
        const std::optional<std::uint16_t> count = read.U16(directory);
        const std::optional<std::uint32_t> next = count ? read.U32(directory + 2 + std::uint64_t{*count} * 12) : std::nullopt;
        if (!next)
            return true;
        for (std::uint32_t i = 0; i < *count; ++i) {
            const std::uint64_t entry = directory + 2 + std::uint64_t{i} * 12;
            const std::uint16_t tag = *read.U16(entry);
            const std::uint16_t type = *read.U16(entry + 2);
            const std::uint32_t values = *read.U32(entry + 4);
            if (tag == kTagDngVersion || (tag == kTagPhotometric && type == kTypeShort &&
                                          !IsPicturePhotometric(*read.U16(entry + 8))))
                return true;
            if ((tag == kTagSubDirectories || tag == kTagExifDirectory) && (type == kTypeLong || type == kTypeIfd) &&
                values > 0) {
                // One offset is held in the entry itself; more are an array the entry points to.
                const std::optional<std::uint32_t> list =
                    values == 1 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(entry + 8)) : read.U32(entry + 8);
                for (std::uint32_t k = 0; k < std::min<std::uint32_t>(values, kMaxTiffDirectories); ++k) {
                    const std::optional<std::uint32_t> sub = list ? read.U32(std::uint64_t{*list} + 4 * k) : std::nullopt;
                    if (!sub || MayHoldSensorData(read, *sub, walk))
                        return true;
                }
            }
        }
        directory = *next;
    }
    return false;
}

} // namespace

bool IsPlainTiff(std::span<const std::uint8_t> data)
{
    if (data.size() < 16)
        return false;
    const bool little = data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0;
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42;
    if (!little && !big)
        return false;
    // Canon's RAW 2 keeps "CR" and its version after the header; Phase One's block follows it.
    bool phaseOneOrder = false;
    if ((data[8] == 'C' && data[9] == 'R') || FindPhaseOneBlock(data, phaseOneOrder))
        return false;
    const Reader read(data, little);
    DirectoryWalk walk;
    return !MayHoldSensorData(read, *read.U32(4), walk);
}

bool IsRawContainer(std::span<const std::uint8_t> data)
{
    if (data.size() < 16)
        return false;
    const auto startsWith = [&](std::size_t at, std::string_view mark) {
        return data.size() >= at + mark.size() && std::equal(mark.begin(), mark.end(), data.begin() + at);
    };
    if (startsWith(0, {"II*\0", 4}) || startsWith(0, {"MM\0*", 4}))
        return !IsPlainTiff(data);
    return startsWith(0, "IIRO") || startsWith(0, "IIRS") || startsWith(0, "MMOR") || startsWith(0, {"IIU\0", 4}) ||
           startsWith(0, "FUJIFILM") || startsWith(0, {"\0MRM", 4}) || startsWith(6, "HEAPCCDR") ||
           startsWith(4, "ftypcrx") || startsWith(0, "FOVb");
}

std::span<const std::uint8_t> EmbeddedJpegWithMetadata(std::span<const std::uint8_t> data)
{
    constexpr std::uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE1};
    const auto at = std::search(data.begin(), data.end(), std::begin(kStart), std::end(kStart));
    return at == data.end() ? std::span<const std::uint8_t>()
                            : data.subspan(static_cast<std::size_t>(at - data.begin()));
}

bool PhaseOneStructureFits(std::span<const std::uint8_t> data)
{
    bool little = false;
    const std::optional<std::size_t> base = FindPhaseOneBlock(data, little);
    if (!base)
        return true;
    const Reader read(data, little);
    const std::optional<std::uint32_t> directory = read.U32(*base + 8);
    if (!directory)
        return false;
    // Main directory: 16-byte entries of tag, type, length, value or offset from the block.
    std::optional<std::uint64_t> calibration;
    if (!DirectoryFits(data, read, *base + *directory, *base, 16, 8, 12, 0x0110, &calibration))
        return false;
    // The sensor calibration block (tag 0x0110; the file's start when there is none): its own
    // byte order, the offset of its directory at 8, 12-byte entries of tag, length and offset
    // from the block.
    const std::uint64_t block = calibration.value_or(0);
    if (!Fits(data, block, 12))
        return false;
    const Reader blockRead(data, data[block] == 'I' && data[block + 1] == 'I');
    const std::uint64_t blockDirectory = block + *blockRead.U32(block + 8);
    return DirectoryFits(data, blockRead, blockDirectory, block, 12, 4, 8, std::nullopt, nullptr);
}

std::span<const std::uint8_t> MrwTiffBlock(std::span<const std::uint8_t> data)
{
    static const std::uint8_t kMrm[] = {0, 'M', 'R', 'M'};
    static const std::uint8_t kTtw[] = {0, 'T', 'T', 'W'};
    if (data.size() < 8 || std::memcmp(data.data(), kMrm, 4) != 0)
        return {};
    // The container's blocks (4-byte name, big-endian length) fill the header before the pixels.
    const Reader read(data, false);
    const std::uint64_t end = std::min<std::uint64_t>(8 + std::uint64_t{*read.U32(4)}, data.size());
    for (std::uint64_t at = 8; at + 8 <= end;) {
        const std::uint32_t length = *read.U32(at + 4);
        if (length > end - at - 8)
            return {};
        if (std::memcmp(data.data() + at, kTtw, 4) == 0) {
            const std::span<const std::uint8_t> tiff = data.subspan(at + 8, length);
            const bool header =
                tiff.size() >= 8 && ((tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0) ||
                                     (tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42));
            return header ? tiff : std::span<const std::uint8_t>();
        }
        at += 8 + std::uint64_t{length};
    }
    return {};
}

} // namespace orquil::qxm
