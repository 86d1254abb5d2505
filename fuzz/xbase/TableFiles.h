#pragma once
// The input layout of the table fuzzers: two 16-bit little-endian lengths, then the data file, the
// memo file and the index file (the rest).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

namespace orquil::fuzz {

inline void PutFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

/// Writes the three files of base (".dbf", memo extensions, ".cdx"); false for an input too short.
inline bool PutTableFiles(const std::filesystem::path& base, std::initializer_list<const char*> memoExtensions,
                          const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return false;
    std::size_t dbfSize = std::size_t(data[0] | (data[1] << 8));
    std::size_t memoSize = std::size_t(data[2] | (data[3] << 8));
    data += 4;
    size -= 4;
    dbfSize = std::min(dbfSize, size);
    memoSize = std::min(memoSize, size - dbfSize);
    auto with = [&](const char* extension) {
        std::filesystem::path path = base;
        path += extension;
        return path;
    };
    PutFile(with(".dbf"), data, dbfSize);
    for (const char* extension : memoExtensions)
        PutFile(with(extension), data + dbfSize, memoSize);
    PutFile(with(".cdx"), data + dbfSize + memoSize, size - dbfSize - memoSize);
    return true;
}

} // namespace orquil::fuzz
