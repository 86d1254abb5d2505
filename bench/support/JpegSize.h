#pragma once
// The width and height a JPEG file's frame header gives, read without decoding: how a benchmark
// checks the size of what a side wrote.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace orquil::bench {

/// 0 x 0 when the file is not a JPEG or has no frame header.
inline std::pair<long long, long long> JpegSize(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return {0, 0};
    for (std::size_t i = 2; i + 9 < bytes.size();) {
        if (at(i) != 0xFF)
            return {0, 0};
        const unsigned marker = at(i + 1);
        const std::size_t length = (std::size_t(at(i + 2)) << 8) | at(i + 3);
        // Any start of frame but the DHT, JPG and DAC markers that share the range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {static_cast<long long>(at(i + 7) << 8 | at(i + 8)),
                    static_cast<long long>(at(i + 5) << 8 | at(i + 6))};
        i += 2 + length;
    }
    return {0, 0};
}

} // namespace orquil::bench
