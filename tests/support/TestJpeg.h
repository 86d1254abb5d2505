#pragma once
// Writes a small RGB JPEG of a smooth pattern (shifted by seed, so files differ), for tests and
// benchmarks that need real pictures on disk. Header-only: its users link libjpeg themselves.

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {

/// With iccProfile not empty, the profile is embedded in APP2 markers.
inline bool WriteTestJpeg(const std::filesystem::path& path, int width, int height, int seed = 0,
                          const std::string& iccProfile = {})
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!iccProfile.empty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(iccProfile.data()),
                               static_cast<unsigned int>(iccProfile.size()));
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<JSAMPLE>(x * 255 / std::max(width - 1, 1) + seed);
            row[3 * x + 1] = static_cast<JSAMPLE>(y * 255 / std::max(height - 1, 1));
            row[3 * x + 2] = static_cast<JSAMPLE>((x ^ y) + seed);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace orquil::test
