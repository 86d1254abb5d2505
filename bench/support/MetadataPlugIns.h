#pragma once
// The plug-in manager of a benchmark that reads and writes metadata: the thread library, the
// XMP namespaces and the plug-ins the build put beside the programs, started once per process.
// Needs ORQUIL_BIN_DIR from the program's target.

#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <filesystem>

namespace orquil::bench {

/// False when the build put no codec plug-in beside the programs. The first call's kinds hold.
inline bool StartMetadataPlugIns(int kinds)
{
    static const bool started = [kinds] {
        if (!std::filesystem::exists(std::filesystem::path(ORQUIL_BIN_DIR) / "PlugIns" / "IDE_ZELStd.qxm"))
            return false;
        ThreadLib::Initialize(31, 0);
        CDIBFactory::CreateInstance();
        RegisterXmpNamespaces();
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(kinds);
        return true;
    }();
    return started;
}

} // namespace orquil::bench
