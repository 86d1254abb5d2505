/*
 * Wraps ReadDatabaseInfo so that a missing entry or a failed read gives an empty optional.
 */
#include "batch/tools/BatchCatalogueInfo.h"

std::optional<EntryDatabaseInfo> CaptureCatalogueInfo(const DirEntryRefCountPtr& entry)
{
    EntryDatabaseInfo info;
    if (!entry || !ReadDatabaseInfo(entry, info, TreeManagersOf(entry)))
        return std::nullopt;
    return info;
}
