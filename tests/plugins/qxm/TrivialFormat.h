#pragma once
// A trivial multi-page grey image format for the test plug-ins: a 4-byte tag, a 32-bit page
// count, then per page a 32-bit width, a 32-bit height and width x height grey bytes, rows top
// down. Each test decoder accepts only files that start with its own tag.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace trivial {

struct Page {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

inline std::string Encode(const char (&tag)[5], const std::vector<Page>& pages)
{
    std::string bytes(tag, 4);
    const auto put = [&](std::uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    put(static_cast<std::uint32_t>(pages.size()));
    for (const Page& page : pages) {
        put(page.width);
        put(page.height);
        bytes.append(reinterpret_cast<const char*>(page.pixels.data()), page.pixels.size());
    }
    return bytes;
}

/// False for anything that is not a whole file with the tag.
inline bool Decode(const std::uint8_t* bytes, std::size_t size, const char* tag, std::vector<Page>& pages)
{
    if (size < 8 || std::memcmp(bytes, tag, 4) != 0)
        return false;
    std::uint32_t count;
    std::memcpy(&count, bytes + 4, 4);
    std::size_t position = 8;
    if (count > 1000)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        Page page;
        if (size - position < 8)
            return false;
        std::memcpy(&page.width, bytes + position, 4);
        std::memcpy(&page.height, bytes + position + 4, 4);
        position += 8;
        const std::uint64_t area = std::uint64_t{page.width} * page.height;
        if (page.width == 0 || page.height == 0 || area > size - position)
            return false;
        page.pixels.assign(bytes + position, bytes + position + area);
        position += static_cast<std::size_t>(area);
        pages.push_back(std::move(page));
    }
    return true;
}

inline std::string NarrowPath(const char16_t* path)
{
    std::string out;
    for (; path != nullptr && *path != 0; ++path) {
        const char32_t c = *path;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace trivial
