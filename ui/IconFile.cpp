/*
 * Walks an icon file's directory and collects the images it can describe. A bad file header or a
 * directory longer than the file gives an empty list, while a bad entry is only skipped. The
 * returned spans point into the caller's bytes, which must outlive them.
 */
#include "ui/IconFile.h"

#include <cstring>

namespace {

std::uint32_t ReadU32(const BYTE* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t ReadU16(const BYTE* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;

} // namespace

namespace orquil::ui {

std::vector<IconEntry> ReadIconDirectory(std::span<const BYTE> file)
{
    std::vector<IconEntry> entries;
    if (file.size() < kDirectoryHeader || ReadU16(file.data()) != 0 || ReadU16(file.data() + 2) != 1)
        return entries;
    const std::size_t count = ReadU16(file.data() + 4);
    if (count * kDirectoryEntry > file.size() - kDirectoryHeader)
        return entries;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* e = file.data() + kDirectoryHeader + i * kDirectoryEntry;
        const std::uint64_t size = ReadU32(e + 8);
        const std::uint64_t offset = ReadU32(e + 12);
        // The offset is compared first so the subtraction cannot wrap; the minimum size keeps the
        // two reads below inside the image.
        if (offset > file.size() || size > file.size() - offset || size < sizeof(BITMAPINFOHEADER))
            continue;
        const BYTE* image = file.data() + offset;
        static constexpr BYTE kPng[4] = {0x89, 'P', 'N', 'G'};
        if (std::memcmp(image, kPng, 4) == 0)
            continue;
        BITMAPINFOHEADER h;
        std::memcpy(&h, image, sizeof h);
        if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 1024 ||
            h.biHeight > 2048 || h.biPlanes != 1)
            continue;
        const int bits = h.biBitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
            continue;
        // With no colour count, 8 bits give 4 << 8 = 1024 bytes. A count above 256 gives a value
        // larger than any size, and testing it alone below keeps the sum from wrapping.
        const std::uint64_t palette =
            h.biClrUsed != 0 ? (h.biClrUsed > 256 ? ~0ull : h.biClrUsed * 4ull) : (bits <= 8 ? (4ull << bits) : 0);
        const std::uint64_t rowBytes = DibStride(h.biWidth, bits);
        // biHeight counts colour and mask rows together: a 32x32 image at 32 bits has 64, and
        // needs 128 * 32 = 4096 colour bytes.
        const std::uint64_t colorBytes = rowBytes * static_cast<std::uint64_t>(h.biHeight / 2);
        if (palette > size || h.biSize + palette + colorBytes > size)
            continue;
        entries.push_back(IconEntry{std::span<const BYTE>(image, static_cast<std::size_t>(size)), h});
    }
    return entries;
}

} // namespace orquil::ui
