/*
 * Condenses a picture's size, bit depth, palette and pixels into one 64-bit value. Each stage
 * seeds the next: the header's hash goes into the palette's, and that into the final hash over the
 * row hashes. Rows are hashed in parallel but combined in row order, so the number of threads does
 * not change the result.
 */
#include "imaging/develop/PictureFingerprint.h"

#include "imaging/CDIB.h"

#include <omp.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

// bits must be 1 to 63, since a shift by 64 is undefined.
std::uint64_t Rotate(std::uint64_t v, int bits)
{
    return (v << bits) | (v >> (64 - bits));
}

std::uint64_t Lane(std::uint64_t acc, std::uint64_t word)
{
    return Rotate(acc + word * kPrime2, 31) * kPrime1;
}

std::uint64_t Finish(std::uint64_t h)
{
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

/// Four independent lanes over 32-byte steps, then the tail byte by byte.
std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size, std::uint64_t seed)
{
    // Different starting values keep equal words in different lanes from giving equal results.
    std::uint64_t a = seed + kPrime1, b = seed ^ kPrime2, c = seed, d = seed - kPrime1;
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        std::uint64_t w[4];
        // Copying avoids any alignment demand on data.
        std::memcpy(w, data + i, sizeof w);
        a = Lane(a, w[0]);
        b = Lane(b, w[1]);
        c = Lane(c, w[2]);
        d = Lane(d, w[3]);
    }
    std::uint64_t h = Rotate(a, 1) + Rotate(b, 7) + Rotate(c, 12) + Rotate(d, 18) + size;
    // At most 31 bytes are left; the 24-byte header passes through here alone.
    for (; i < size; ++i)
        h = Rotate(h ^ (data[i] * kPrime3), 11) * kPrime1;
    return Finish(h);
}

} // namespace

std::uint64_t PictureFingerprint(const CDIB& picture)
{
    const int width = picture.GetWidth(), height = picture.GetHeight(), bits = picture.GetBitCount();
    const std::int64_t header[3] = {width, height, bits};
    std::uint64_t h = HashBytes(reinterpret_cast<const std::uint8_t*>(header), sizeof header, 0);
    if (width <= 0 || height <= 0 || bits <= 0)
        return h;
    if (const int colours = picture.GetNumColors(); colours > 0 && picture.GetPalette())
        h = HashBytes(reinterpret_cast<const std::uint8_t*>(picture.GetPalette()),
                      static_cast<std::size_t>(colours) * sizeof(RGBQUAD), h);
    // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes. Alignment bytes beyond that stay
    // out of the hash.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
    // Each iteration writes only its own slot, so no lock is needed; the row number as seed tells
    // equal rows apart.
    std::vector<std::uint64_t> rows(static_cast<std::size_t>(height));
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = HashBytes(picture.GetScanLine(y), rowBytes, static_cast<std::uint64_t>(y));
    return HashBytes(reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size() * sizeof(std::uint64_t), h);
}
