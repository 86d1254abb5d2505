#pragma once
// Helpers of the plug-in codec tests: outside programs as oracles, synthetic pictures, and a
// common RGBA form to compare decoded buffers in.

#include "qxm/ImageKit/DibBuffer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orquil::qxm::test {

/// Runs a program (argv[0] is its path) and returns its standard output; exit status through status.
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr);
bool HaveProgram(const std::string& path);

/// Pixels top-down as R, G, B, A 16-bit values.
struct Rgba16Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;
    bool operator==(const Rgba16Image&) const = default;
};

/// A decoded buffer in RGBA 16-bit form (8-bit values widened by 257, opaque without alpha).
Rgba16Image ToRgba16(const DibBuffer& dib);
/// ImageMagick's reading of a file (one page), in the same form.
Rgba16Image ReadWithImageMagick(const std::filesystem::path& file, int page = 0);
/// The first position where two pictures differ, as text ("" when equal).
std::string FirstDifference(const Rgba16Image& a, const Rgba16Image& b, int tolerance = 0);

/// A picture with gradients, hard edges and a varying alpha; 16 bits of detail per channel.
Rgba16Image MakeTestPicture(std::int32_t width, std::int32_t height, bool alpha);
/// Writes a picture as a 16-bit PAM (RGB or RGB_ALPHA) that ImageMagick reads as the source.
void WritePam(const std::filesystem::path& file, const Rgba16Image& image, bool alpha);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

/// Peak signal-to-noise ratio of two 8-bit-range pictures of the same size, over R, G and B.
double Psnr(const Rgba16Image& a, const Rgba16Image& b);

} // namespace orquil::qxm::test
