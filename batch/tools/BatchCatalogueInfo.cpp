#include "batch/tools/BatchCatalogueInfo.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"

EntryTreeManagers TreeManagersOf(const DirEntryRefCountPtr& entry)
{
    if (!entry)
        return {};
    auto* manager = dynamic_cast<CDataManager*>(entry->GetDataManager());
    if (manager == nullptr)
        return {};
    return {manager->GetKeywordManager(), manager->GetCategoryManager()};
}

std::optional<EntryDatabaseInfo> CaptureCatalogueInfo(const DirEntryRefCountPtr& entry)
{
    EntryDatabaseInfo info;
    if (!entry || !ReadDatabaseInfo(entry, info, TreeManagersOf(entry)))
        return std::nullopt;
    return info;
}

bool RestoreCatalogueInfo(const DirEntryRefCountPtr& source, const DirEntryRefCountPtr& output,
                          const std::optional<EntryDatabaseInfo>& snapshot, bool keep)
{
    if (!output)
        return !keep || !snapshot;
    const bool sameItem = source && source->IsSameAsset(output);
    if (!keep)
        return !sameItem || ClearDatabaseInfo(output, TreeManagersOf(output));
    if (!snapshot)
        return true;
    // A new output is not in the catalogue yet: the information needs its record.
    if (output->GetAssetID(0) <= 0)
        output->GetAssetID(2);
    return WriteDatabaseInfo(output, *snapshot, TreeManagersOf(output));
}
