#pragma once
// The archive plug-ins of the build (and the standard decoder, when asked), copied into a plug-in
// folder and started through the plug-in manager as the program starts them, once per process.

#include "plugins/PlugInManager.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {

inline void StartProgramArchivePlugIns(const std::filesystem::path& builtArchivePlugIn,
                                       const std::vector<std::filesystem::path>& decoders = {})
{
    namespace fs = std::filesystem;
    static ScopedTempDir folder;
    const fs::path plugIns = folder.path() / "PlugIns";
    fs::create_directories(plugIns);
    const fs::path built = builtArchivePlugIn.parent_path();
    for (const char* file : {"AM_Zip.qxm", "AM_ZipCore.so", "AM_Archive.qxm"})
        fs::copy_file(built / file, plugIns / file, fs::copy_options::overwrite_existing);
    for (const fs::path& decoder : decoders)
        fs::copy_file(decoder, plugIns / decoder.filename(), fs::copy_options::overwrite_existing);
    PlugInManagerStartup startup;
    startup.productTitle = u"Orquil Vantor 7";
    startup.programFolder = folder.path().u16string();
    ThePlugInManager().Init(startup);
    ThePlugInManager().ScanPlugIns(decoders.empty() ? PLUGIN_KIND_ARCHIVE : PLUGIN_KIND_ARCHIVE | PLUGIN_KIND_DECODER);
}

} // namespace orquil::test
