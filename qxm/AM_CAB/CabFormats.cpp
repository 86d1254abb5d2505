// AM_CAB.qxm: cabinet archives, read through libarchive. Version 1.1.0 of this library is one the
// host refuses, so it stays above that.

#include "qxm/AM_Archive/LibArchivePlugIn.h"
#include "platform/qxm/FileVersionNote.h"

#include <archive.h>

QXM_FILE_VERSION(1, 2, 0, 0)

namespace orquil::qxm::archive {

namespace {

const ArchiveFormat kFormats[] = {
    {MakeFormatId("CAB"), "Cabinet archive", "CAB", "cab\0", 0},
};

void EnableFormats(struct ::archive* reader)
{
    archive_read_support_format_cab(reader);
}

} // namespace

const LibArchivePlugInDescription& ThisPlugIn()
{
    static const LibArchivePlugInDescription description{"Cabinet archives", kFormats,
                                                         static_cast<std::int32_t>(std::size(kFormats)), EnableFormats};
    return description;
}

} // namespace orquil::qxm::archive
