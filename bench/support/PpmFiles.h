#pragma once
// Binary PPM files to and from 24-bit buffers, as the command-line peers of the benchmarks read and
// write pictures.

#include "imaging/CDIBFactory.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orquil::bench {

/// A binary 8-bit PPM as a 24-bit buffer (rows bottom-up, blue first); null when the file is no such PPM
/// or ends early.
inline CDIBPtr ReadPpmDib(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
        return {};
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    if (dib.IsNull())
        return {};
    std::vector<char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        in.read(row.data(), static_cast<std::streamsize>(row.size()));
        BYTE* out = dib->GetScanLine(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            out[3 * x] = static_cast<BYTE>(row[3 * x + 2]);
            out[3 * x + 1] = static_cast<BYTE>(row[3 * x + 1]);
            out[3 * x + 2] = static_cast<BYTE>(row[3 * x]);
        }
    }
    return in ? dib : CDIBPtr();
}

/// A 24-bit DIB (bottom-up BGR rows) as top-down RGB bytes, the layout of a PPM's pixels and of a
/// libvips result, for the check that both sides made the same picture.
inline std::vector<std::uint8_t> TopDownRgb(const CDIBPtr& dib)
{
    const int width = dib->GetWidth(), height = dib->GetHeight();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = dib->GetScanLine(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = row[3 * x + 2];
            p[1] = row[3 * x + 1];
            p[2] = row[3 * x];
        }
    }
    return rgb;
}

/// A 24-bit buffer as a binary PPM, as a command-line peer writes its result.
inline void WritePpmDib(const CDIBPtr& dib, const std::filesystem::path& path)
{
    if (!dib)
        return;
    std::ofstream out(path, std::ios::binary);
    const int width = dib->GetWidth(), height = dib->GetHeight();
    out << "P6\n" << width << ' ' << height << "\n255\n";
    std::vector<char> row(static_cast<std::size_t>(width) * 3);
    for (int y = height - 1; y >= 0; --y) {
        const BYTE* in = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<char>(in[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(in[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(in[3 * x]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

} // namespace orquil::bench
