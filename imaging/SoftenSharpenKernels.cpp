/*
 * Filters packed pixels with a 3 x 3 kernel whose eight neighbours add up to 12 or -12, while the
 * level moves only the centre weight and with it the divisor. The public functions check their
 * arguments, then hand stride and kernel to Run3x3 with the pixel layout as template argument.
 * Run3x3 feeds the rows through a three-row ring, copies the borders and calls the Filter3x3Row
 * overload of that layout. The 24-bit path divides by multiply and shift, the 64-bit path by plain
 * division.
 */
#include "imaging/SoftenSharpenKernels.h"

#include "imaging/ImagingMath.h"
#include "imaging/VectorClones.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using orquil::imaging::LoadWord;
using orquil::imaging::StoreWord;

// The weights add up to the divisor, so a flat area keeps its value. Only the 64-bit path reads
// clamp; the 24-bit path limits every result.
struct Kernel {
    int centre = 0;  // W
    int divisor = 1; // D
    int sign = 1;    // +1: neighbours 1 2 1 / 2 . 2 / 1 2 1; -1: their negatives
    bool clamp = false;
};

Kernel SoftenKernel(int level)
{
    // Level 0 gives centre 50 over 62, a light blur; level 100 gives 0 over 12, the neighbours
    // alone. The cast truncates, so level 99 has centre 0 as well.
    const int centre = static_cast<int>((100 - level) * 0.5);
    return Kernel{centre, std::max(centre + 12, 1), 1, false};
}

Kernel SharpenKernel(int level)
{
    // Level 0 gives centre 70 over 58, level 100 gives 20 over 8, so the neighbours subtract
    // relatively more as the level rises. Results can leave the sample range, hence the clamp.
    const int centre = static_cast<int>((140 - level) * 0.5);
    return Kernel{centre, std::max(centre - 12, 1), -1, true};
}

// Pixel access of the two layouts: three byte channels, or four words of which three are filtered.
struct Layout24 {
    static constexpr int kPixelBytes = 3;
    static constexpr int kMax = 255;
    static int Get(const BYTE* pixel, int c) { return pixel[c]; }
    static void Put(BYTE* pixel, int c, int v) { pixel[c] = static_cast<BYTE>(v); }
};

struct Layout64 {
    static constexpr int kPixelBytes = 8;
    static constexpr int kMax = 65535;
    static int Get(const BYTE* pixel, int c) { return LoadWord(pixel + 2 * c); }
    static void Put(BYTE* pixel, int c, int v) { StoreWord(pixel + 2 * c, static_cast<unsigned>(v)); }
};

// One row of 8-bit samples, pixels three bytes apart, from the first sample of the second pixel.
// Every sum and rounded numerator of these kernels lies below 2^15: a negative one rounds to 0
// and the rest divide exactly as n x m >> k, m = ceil(2^k / D) with 2^(k - 16) <= D (the error
// m x D - 2^k stays below D, so n x error < 2^k), the product within 32 bits.
ORQUIL_VECTOR_CLONES void Filter3x3Row24(const BYTE* previous, const BYTE* here, const BYTE* next, BYTE* out, int count,
                                         int centre, int sign, int half, std::uint32_t multiplier, int shift)
{
    for (int i = 0; i < count; ++i) {
        const int corners = previous[i - 3] + previous[i + 3] + next[i - 3] + next[i + 3];
        const int edges = previous[i] + next[i] + here[i - 3] + here[i + 3];
        const int numerator = centre * here[i] + sign * (corners + 2 * edges) + half;
        const auto n = static_cast<std::uint32_t>(numerator < 0 ? 0 : numerator);
        const std::uint32_t v = (n * multiplier) >> shift;
        out[i] = static_cast<BYTE>(v < 255 ? v : 255);
    }
}

void Filter3x3Row(const BYTE* previous, const BYTE* here, const BYTE* next, BYTE* out, int width, const Kernel& k,
                  Layout24)
{
    int shift = 16;
    // Ends with 2^(shift - 16) <= divisor < 2^(shift - 15). Divisor 62 gives shift 21 and
    // multiplier 33826 (2097152 / 62 rounded up); an all-white neighbourhood has numerator 15841
    // and yields 255.
    while ((2 << (shift - 16)) <= k.divisor)
        ++shift;
    const std::uint32_t multiplier =
        static_cast<std::uint32_t>(((std::uint64_t(1) << shift) + k.divisor - 1) / k.divisor);
    // Width 1 or 2 has no inner pixel: the count is then negative or zero and the loop does not
    // run.
    Filter3x3Row24(previous + 3, here + 3, next + 3, out + 3, 3 * (width - 2), k.centre, k.sign, k.divisor / 2,
                   multiplier, shift);
}

void Filter3x3Row(const BYTE* previous, const BYTE* here, const BYTE* next, BYTE* out, int width, const Kernel& k,
                  Layout64)
{
    using L = Layout64;
    constexpr std::size_t pixelBytes = L::kPixelBytes;
    for (int x = 1; x < width - 1; ++x) {
        const std::size_t o = static_cast<std::size_t>(x) * pixelBytes;
        std::memcpy(out + o + 6, here + o + 6, 2); // the fourth channel as the source has it
        for (int c = 0; c < 3; ++c) {
            const int corners = L::Get(next + o - pixelBytes, c) + L::Get(next + o + pixelBytes, c) +
                                L::Get(previous + o - pixelBytes, c) + L::Get(previous + o + pixelBytes, c);
            const int edges = L::Get(next + o, c) + L::Get(previous + o, c) + L::Get(here + o - pixelBytes, c) +
                              L::Get(here + o + pixelBytes, c);
            const int sum = k.centre * L::Get(here + o, c) + k.sign * (corners + 2 * edges);
            // Half the divisor rounds to nearest. A soften sum is at most divisor x 65535 and
            // needs no clamp; a sharpen sum may be negative or too large.
            int v = (sum + k.divisor / 2) / k.divisor;
            if (k.clamp)
                v = orquil::imaging::Clamp(v, 0, L::kMax);
            L::Put(out + o, c, v);
        }
    }
}

template <typename L>
int Run3x3(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, std::size_t stride, const Kernel& k,
           ImagingProgress progress, void* user)
{
    const int width = header->biWidth;
    const int height = std::abs(header->biHeight);
    if (height <= 3) {
        std::memmove(destination, source, stride * static_cast<std::size_t>(height));
        return 1;
    }
    // A ring of the three source rows around the current one, so that the destination may be the source.
    std::vector<BYTE> ring(3 * stride);
    // Row r lives in slot r % 3, so loading row i + 1 overwrites row i - 2, which is no longer
    // needed.
    auto slot = [&](int row) { return ring.data() + static_cast<std::size_t>(row % 3) * stride; };
    auto sourceRow = [&](int row) { return source + static_cast<std::size_t>(row) * stride; };
    auto destinationRow = [&](int row) { return destination + static_cast<std::size_t>(row) * stride; };

    std::memcpy(slot(0), sourceRow(0), stride);
    std::memcpy(slot(1), sourceRow(1), stride);
    std::memmove(destinationRow(0), slot(0), stride);
    const std::size_t pixelBytes = L::kPixelBytes;
    const std::size_t lastPixel = static_cast<std::size_t>(width - 1) * pixelBytes;
    for (int i = 1; i <= height - 2; ++i) {
        // A cancel leaves the rows above i already written, which changes the source when both are
        // the same memory.
        if (progress && progress(user, i, height) == 0)
            return 0;
        // Row i + 1 has to be in the ring before the next turn writes it in the destination; the
        // filter reads the ring alone.
        std::memcpy(slot(i + 1), sourceRow(i + 1), stride);
        const BYTE* next = slot(i + 1);
        const BYTE* here = slot(i);
        const BYTE* previous = slot(i - 1);
        BYTE* out = destinationRow(i);
        // Inner rows get pixels only, so padding bytes at their end keep what the destination
        // held. With width 1 both copies hit the same pixel.
        std::memcpy(out, here, pixelBytes);
        std::memcpy(out + lastPixel, here + lastPixel, pixelBytes);
        Filter3x3Row(previous, here, next, out, width, k, L{});
    }
    std::memmove(destinationRow(height - 1), slot(height - 1), stride);
    return 1;
}

bool Acceptable(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level, int bits)
{
    // INT_MIN has no positive counterpart for std::abs. A negative level becomes a huge unsigned
    // value, so one comparison covers both ends.
    return header && source && destination && header->biBitCount == bits && header->biWidth > 0 &&
           header->biHeight != INT_MIN && static_cast<unsigned>(level) <= 100u;
}

std::size_t Stride24(const BITMAPINFOHEADER* header)
{
    // Rounds up to whole DWORDs: width 5 has 15 bytes of pixels and a stride of 16.
    return ((static_cast<std::size_t>(header->biWidth) * 24 + 31) / 32) * 4;
}

std::size_t Stride64(const BITMAPINFOHEADER* header)
{
    return static_cast<std::size_t>(header->biWidth) * 8;
}

} // namespace

int SoftenBits24(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                 ImagingProgress progress, void* user)
{
    if (!Acceptable(header, source, destination, level, 24) || header->biCompression != 0)
        return 0;
    return Run3x3<Layout24>(header, source, destination, Stride24(header), SoftenKernel(level), progress, user);
}

int SoftenBits64(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                 ImagingProgress progress, void* user)
{
    if (!Acceptable(header, source, destination, level, 64))
        return 0;
    return Run3x3<Layout64>(header, source, destination, Stride64(header), SoftenKernel(level), progress, user);
}

int SharpenBits24(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                  ImagingProgress progress, void* user)
{
    if (!Acceptable(header, source, destination, level, 24) || header->biCompression != 0)
        return 0;
    return Run3x3<Layout24>(header, source, destination, Stride24(header), SharpenKernel(level), progress, user);
}

int SharpenBits64(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                  ImagingProgress progress, void* user)
{
    if (!Acceptable(header, source, destination, level, 64))
        return 0;
    return Run3x3<Layout64>(header, source, destination, Stride64(header), SharpenKernel(level), progress, user);
}
