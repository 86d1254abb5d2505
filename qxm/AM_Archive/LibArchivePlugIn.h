#pragma once
// What sets one libarchive plug-in apart: its name, its formats and the readers it enables.
// Each plug-in module defines ThisPlugIn(); LibArchiveEntries.cpp gives both the AMP_ entries.

#include "qxm/AM_Archive/LibArchiveHandle.h"

namespace orquil::qxm::archive {

struct LibArchivePlugInDescription {
    const char* displayName;
    const ArchiveFormat* formats;
    std::int32_t formatCount;
    FormatSetup setup;
};

const LibArchivePlugInDescription& ThisPlugIn();

} // namespace orquil::qxm::archive
