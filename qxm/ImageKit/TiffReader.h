/*
 * Builds numbers byte by byte, so neither the machine's own byte order nor the alignment of an
 * offset matters.
 */
#pragma once
// Reading numbers out of TIFF-structured bytes in the byte order they declare.

#include <cstddef>
#include <cstdint>
#include <span>

namespace orquil::qxm {

/// Callers check Has before reading.
struct TiffReader {
    std::span<const std::uint8_t> data;
    bool bigEndian = false;

    bool Has(std::uint64_t offset, std::uint64_t size) const
    {
        // Subtracting avoids the overflow of offset + size: with 10 bytes, offset 8 and size 4
        // compare 4 with 2 and fail.
        return offset <= data.size() && size <= data.size() - offset;
    }
    std::uint16_t U16(std::size_t at) const
    {
        // Bytes 01 02 give 258 when bigEndian is set, otherwise 513.
        return bigEndian ? static_cast<std::uint16_t>((data[at] << 8) | data[at + 1])
                         : static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
    }
    std::uint32_t U32(std::size_t at) const
    {
        return bigEndian ? (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                               (std::uint32_t{data[at + 2]} << 8) | data[at + 3]
                         : std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) |
                               (std::uint32_t{data[at + 2]} << 16) | (std::uint32_t{data[at + 3]} << 24);
    }
};

} // namespace orquil::qxm
