#include "qxm/ID_DCRaw/RawContainers.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace orquil::qxm {
namespace {

class Reader {
public:
    Reader(std::span<const std::uint8_t> data, bool littleEndian) : m_data(data), m_little(littleEndian) {}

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

} // namespace

bool PhaseOneStructureFits(std::span<const std::uint8_t> data)
{
    // Where LibRaw looks: a block marked "IIII" or "MMMM" in the first 32 bytes (after a TIFF
    // header in newer files), its byte order in that mark, "Raw" in its next word.
    const std::span<const std::uint8_t> head = data.first(std::min<std::size_t>(data.size(), 32));
    std::optional<std::size_t> base;
    bool little = false;
    for (const char* mark : {"MMMM", "IIII"}) {
        const auto found = std::search(head.begin(), head.end(), mark, mark + 4);
        if (found != head.end()) {
            base = static_cast<std::size_t>(found - head.begin());
            little = mark[0] == 'I';
            break;
        }
    }
    if (!base)
        return true;
    const Reader read(data, little);
    const std::optional<std::uint32_t> signature = read.U32(*base + 4);
    if (!signature || *signature >> 8 != 0x526177) // "Raw"
        return true;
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
