#pragma once
// A little-endian TIFF of small 8-bit grey pages written byte by byte, so a test can give its
// directory chain any shape, a loop back included. Header-only.

#include <cstdint>
#include <vector>

namespace orquil::test {

/// `pages` pages of width x height grey pixels, page p filled with the value 40 * (p + 1). The last
/// directory's next offset points to page `loopTo`'s directory, or ends the chain when it is -1.
inline std::vector<std::uint8_t> GreyTiffChain(int pages, int loopTo, std::uint16_t width = 4,
                                               std::uint16_t height = 3)
{
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    const auto set32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::uint32_t pixels = std::uint32_t{width} * height;
    std::vector<std::uint32_t> directories;
    std::vector<std::size_t> nextFields;
    std::size_t link = 4; // where the offset of the next directory goes
    for (int page = 0; page < pages; ++page) {
        const auto strip = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), pixels, static_cast<std::uint8_t>(40 * (page + 1)));
        if (out.size() % 2 != 0)
            out.push_back(0);
        const auto directory = static_cast<std::uint32_t>(out.size());
        set32(link, directory);
        directories.push_back(directory);
        struct Entry {
            std::uint16_t tag, type;
            std::uint32_t value;
        };
        const Entry entries[] = {{256, 3, width}, {257, 3, height}, {258, 3, 8},      {259, 3, 1},     {262, 3, 1},
                                 {273, 4, strip}, {277, 3, 1},      {278, 3, height}, {279, 4, pixels}};
        put16(static_cast<std::uint16_t>(std::size(entries)));
        for (const Entry& e : entries) {
            put16(e.tag);
            put16(e.type);
            put32(1);
            put32(e.value);
        }
        link = out.size();
        nextFields.push_back(link);
        put32(0);
    }
    if (loopTo >= 0 && loopTo < pages)
        set32(nextFields.back(), directories[static_cast<std::size_t>(loopTo)]);
    return out;
}

} // namespace orquil::test
