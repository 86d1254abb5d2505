#pragma once
// The files a disc image holds, as xorriso lists them: the burn benchmarks check with it that both
// sides wrote every basket file before either is timed.

#include "bench/support/QuietTool.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orquil::bench {

inline constexpr const char* kXorriso = "/usr/bin/xorriso";

inline bool HasXorriso()
{
    return ::access(kXorriso, X_OK) == 0;
}

/// The regular files on the image (one quoted absolute path a line); -1 when it cannot be read.
inline long long DiscImageFileCount(const std::filesystem::path& image)
{
    return ToolLinesWith({kXorriso, "-indev", image.string(), "-find", "/", "-type", "f"}, "'/");
}

/// The regular files on the image, one quoted absolute path a line, sorted (xorriso's own order
/// follows the image's directory records); nothing when it cannot be read.
inline std::optional<std::string> DiscImageListing(const std::filesystem::path& image)
{
    const std::optional<std::string> out = ToolOutput({kXorriso, "-indev", image.string(), "-find", "/", "-type", "f"});
    if (!out)
        return std::nullopt;
    std::vector<std::string> files;
    for (std::size_t at = 0; at < out->size();) {
        std::size_t end = out->find('\n', at);
        if (end == std::string::npos)
            end = out->size();
        if (out->compare(at, 2, "'/") == 0)
            files.push_back(out->substr(at, end - at));
        at = end + 1;
    }
    std::sort(files.begin(), files.end());
    std::string listing;
    for (const std::string& file : files)
        listing += file + "\n";
    return listing;
}

} // namespace orquil::bench
