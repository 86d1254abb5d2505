/*
 * Makes names for new files in the folder of a given file, keeping its extension. Two functions
 * claim the name on disk through mkstemps; the third only looks for a free one and reserves
 * nothing.
 */
#include "imageio/FileBeside.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::imageio {

std::string TemporaryFileBeside(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    std::string pattern = std::filesystem::path(path).parent_path().string() + "/zelXXXXXX" + extension;
    // For "a/b.jpg" the pattern is "a/zelXXXXXX.jpg"; the suffix length 4 tells mkstemps where the
    // X end, and it overwrites them in place.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

std::string TemporaryNameBeside(const std::string& path)
{
    const std::string name = TemporaryFileBeside(path);
    if (!name.empty())
        ::unlink(name.c_str());
    return name;
}

std::string UnusedNameBeside(const std::string& path)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    const std::string extension = std::filesystem::path(path).extension().string();
    const std::string folder = std::filesystem::path(path).parent_path().string() + "/zel";
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string name = folder;
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        name += extension;
        struct stat info {};
        // lstat makes a dangling symbolic link count as taken. Only ENOENT proves a name free; any
        // other error uses up a try.
        if (::lstat(name.c_str(), &info) != 0 && errno == ENOENT)
            return name;
    }
    return {};
}

} // namespace orquil::imageio
