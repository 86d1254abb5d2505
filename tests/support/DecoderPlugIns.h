#pragma once
// Starts the plug-in manager over the standard decoder plug-in (and any more plug-in files) copied
// into a private program folder, for the life of the object. Header-only: its users link the
// plug-in manager and imaging themselves and define ZELSTD_PLUGIN_PATH.

#ifdef ZELSTD_PLUGIN_PATH

#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {

class DecoderPlugIns {
public:
    /// extra: more plug-in files to load beside the standard decoder.
    explicit DecoderPlugIns(const std::vector<std::string>& extra = {})
    {
        CDIBFactory::CreateInstance();
        const auto plugIns = m_folder.path() / "PlugIns";
        std::filesystem::create_directories(plugIns);
        std::filesystem::copy_file(ZELSTD_PLUGIN_PATH, plugIns / "IDE_ZELStd.qxm");
        for (const std::string& path : extra)
            std::filesystem::copy_file(path, plugIns / (std::filesystem::path(path).stem().string() + ".qxm"));
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(m_folder.path().string());
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
    }
    ~DecoderPlugIns() { ThePlugInManager().Shutdown(); }
    DecoderPlugIns(const DecoderPlugIns&) = delete;
    DecoderPlugIns& operator=(const DecoderPlugIns&) = delete;

private:
    ScopedTempDir m_folder;
};

} // namespace orquil::test

#endif
