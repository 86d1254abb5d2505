#pragma once
// A scratch folder for a benchmark program's files: made on first use, removed with its files at exit.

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

} // namespace orquil::bench
