#pragma once
// The plug-in manager of a benchmark program, started with the decoders the build put beside the
// programs, its settings kept in a private folder. Needs ORQUIL_BIN_DIR from the program's target.

#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace orquil::bench {

/// Makes the private folder (named after what is measured), points the program's home into it and
/// starts the manager; the folder is returned for the program's own files. It goes at exit too, for
/// programs that keep the manager to the end.
inline std::filesystem::path StartDecoderPlugIns(const std::string& name)
{
    static std::filesystem::path* started = nullptr;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orquil-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "home");
    if (!started) {
        started = new std::filesystem::path(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*started, ignored);
        });
    }
    ::setenv("ORQUIL_HOME", (folder / "home").c_str(), 1);
    CDIBFactory::CreateInstance();
    PlugInManagerStartup startup;
    startup.productTitle = u"Orquil Vantor 7";
    startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
    ThePlugInManager().Init(startup);
    ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);
    return folder;
}

/// Shuts the manager down and removes the folder with everything in it.
inline void StopDecoderPlugIns(const std::filesystem::path& folder)
{
    ThePlugInManager().Shutdown();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace orquil::bench
