#pragma once
// A scratch folder for a benchmark program's files: made on first use, removed with its files at exit;
// and the count of the files a folder holds.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orquil::bench {

inline const std::filesystem::path& ScratchFolder(const char* name)
{
    static const std::filesystem::path* dir = [name] {
        auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            (std::string("orquil-") + name + "-bench-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        });
        return p;
    }();
    return *dir;
}

/// The files a folder holds, in all its subfolders: for the check that a side wrote every file.
inline long long FilesIn(const std::filesystem::path& folder)
{
    long long files = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files += it->is_regular_file() ? 1 : 0;
    return files;
}

/// The bytes of all the files a folder holds, in all its subfolders: with FilesIn, for the check that
/// a side copied every file whole.
inline long long BytesIn(const std::filesystem::path& folder)
{
    long long bytes = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        bytes += it->is_regular_file() ? static_cast<long long>(it->file_size()) : 0;
    return bytes;
}

} // namespace orquil::bench
