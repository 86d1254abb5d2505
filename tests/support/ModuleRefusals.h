#pragma once
// The refusals every opener of a program module is tested with.

#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {

/// A module file an opener must refuse, and what its reason must name.
struct RefusedModule {
    std::string what;
    std::string module;
    std::string named;
};

/// No file in folder, and a library (libc) that lacks the module's entry point.
inline std::vector<RefusedModule> RefusedModules(const std::filesystem::path& folder, const std::string& entryName)
{
    return {
        {"no file there", (folder / "missing.so").string(), "missing.so"},
        {"a library without the module's entry point", "libc.so.6", entryName},
    };
}

} // namespace orquil::test
