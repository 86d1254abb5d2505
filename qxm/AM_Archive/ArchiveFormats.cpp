// AM_Archive.qxm: 7z, RAR and TAR archives, read through libarchive.

#include "qxm/AM_Archive/LibArchivePlugIn.h"
#include "platform/qxm/FileVersionNote.h"

#include <archive.h>

QXM_FILE_VERSION(1, 0, 0, 0)

namespace orquil::qxm::archive {

namespace {

// Each literal's written \0 ends its last extension, and the terminator that the compiler adds
// supplies the empty string that ends the list: "7z\0" is stored as 7, z, 0, 0.
const ArchiveFormat kFormats[] = {
    {MakeFormatId("7Z"), "7-Zip archive", "7Z", "7z\0", 0},
    {MakeFormatId("RAR"), "RAR archive", "RAR", "rar\0", 0},
    {MakeFormatId("TAR"), "Tape archive", "TAR", "tar\0tgz\0tbz\0tbz2\0txz\0tzst\0", 0},
};

// RAR needs two readers, since libarchive handles RAR 5 archives apart from the older ones.
void EnableFormats(struct ::archive* reader)
{
    archive_read_support_format_7zip(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_tar(reader);
    EnableBuiltInFilters(reader);
}

} // namespace

const LibArchivePlugInDescription& ThisPlugIn()
{
    // The description points into kFormats, which has static storage, so the reference stays
    // usable after the call.
    static const LibArchivePlugInDescription description{"7z, RAR and TAR archives", kFormats,
                                                         static_cast<std::int32_t>(std::size(kFormats)), EnableFormats};
    return description;
}

} // namespace orquil::qxm::archive
