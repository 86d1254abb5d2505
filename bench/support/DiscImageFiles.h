#pragma once
// The files a disc image holds, as xorriso lists them: the burn benchmarks check with it that both
// sides wrote every basket file before either is timed.

#include "bench/support/QuietTool.h"

#include <filesystem>
#include <unistd.h>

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

} // namespace orquil::bench
