#pragma once
// The files a disc image holds, as xorriso lists them: the burn benchmarks check with it that both
// sides wrote every basket file before either is timed.

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orquil::bench {

inline constexpr const char* kXorriso = "/usr/bin/xorriso";

inline bool HasXorriso()
{
    return ::access(kXorriso, X_OK) == 0;
}

/// The regular files on the image; -1 when it cannot be read.
inline long long DiscImageFileCount(const std::filesystem::path& image)
{
    std::string command = kXorriso;
    command += " -indev '";
    command += image.string();
    command += "' -find / -type f 2>/dev/null";
    FILE* listing = ::popen(command.c_str(), "r");
    if (!listing)
        return -1;
    long long files = 0;
    char line[4096];
    // One quoted absolute path a line.
    while (std::fgets(line, sizeof line, listing))
        if (line[0] == '\'' && line[1] == '/')
            ++files;
    return ::pclose(listing) == 0 ? files : -1;
}

} // namespace orquil::bench
