#pragma once
// A small multi-page test format: a 4-byte tag "TDOC", 32-bit information flags, a 32-bit page
// count, then per page its width, height, bits per pixel (8 grey, 24 colour, 32 colour with
// alpha, 64 colour at 16 bits per channel), page flags, the length of its page text, the text and the pixels (rows top
// down, packed). Page flags: 0x10 decoded whole at any size, 0x100 the page fails to decode,
// 0x200 the decode asks the progress call-back first and stops when it answers 0, 0x400 its steps
// announce a row wider than the page. Information flag 0x100: page information is answered for
// any index (the pages repeat), as a careless decoder might.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace doc {

inline constexpr std::uint32_t kWholeAtAnySize = 0x10;
inline constexpr std::uint32_t kFailsToDecode = 0x100;
inline constexpr std::uint32_t kAsksProgress = 0x200;
inline constexpr std::uint32_t kBadStep = 0x400;
inline constexpr std::uint32_t kEndlessPageInfo = 0x100;

struct Page {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 8;
    std::uint32_t flags = 0;
    std::string text;
    std::vector<std::uint8_t> pixels;
};

struct File {
    std::uint32_t infoFlags = 0;
    std::vector<Page> pages;
};

inline std::size_t RowBytes(const Page& page)
{
    return std::size_t{page.width} * (page.bits / 8);
}

inline std::string Encode(const File& file)
{
    std::string bytes("TDOC", 4);
    const auto put = [&](std::uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    put(file.infoFlags);
    put(static_cast<std::uint32_t>(file.pages.size()));
    for (const Page& page : file.pages) {
        put(page.width);
        put(page.height);
        put(page.bits);
        put(page.flags);
        put(static_cast<std::uint32_t>(page.text.size()));
        bytes += page.text;
        bytes.append(reinterpret_cast<const char*>(page.pixels.data()), page.pixels.size());
    }
    return bytes;
}

/// False for anything but a whole, well-formed file.
inline bool Decode(const std::uint8_t* bytes, std::size_t size, File& file)
{
    std::size_t position = 0;
    const auto get = [&](std::uint32_t& value) {
        if (size - position < 4)
            return false;
        std::memcpy(&value, bytes + position, 4);
        position += 4;
        return true;
    };
    if (size < 12 || std::memcmp(bytes, "TDOC", 4) != 0)
        return false;
    position = 4;
    std::uint32_t count = 0;
    if (!get(file.infoFlags) || !get(count) || count == 0 || count > 1000)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        Page page;
        std::uint32_t textLength = 0;
        if (!get(page.width) || !get(page.height) || !get(page.bits) || !get(page.flags) || !get(textLength))
            return false;
        if (page.width == 0 || page.height == 0 || page.width > 100000 || page.height > 100000 ||
            (page.bits != 8 && page.bits != 24 && page.bits != 32 && page.bits != 64) || textLength > size - position)
            return false;
        page.text.assign(reinterpret_cast<const char*>(bytes + position), textLength);
        position += textLength;
        const std::uint64_t pixelBytes = std::uint64_t{RowBytes(page)} * page.height;
        if (pixelBytes > size - position)
            return false;
        page.pixels.assign(bytes + position, bytes + position + pixelBytes);
        position += static_cast<std::size_t>(pixelBytes);
        file.pages.push_back(std::move(page));
    }
    return true;
}

} // namespace doc
