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
