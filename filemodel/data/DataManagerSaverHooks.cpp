// What the data manager does for the savers around developed versions: their thumbnails made to
// the caller's sizes, and a developed copy deleted through the developed controller.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/CDevelopedController.h"

int CDataManager::StoreThumbnail(const SaverEntryPtr& entry, const CDIBPtr& thumbnail, SIZE listBox, int largest)
{
    // Sizes of zero are the data manager's own.
    const DirEntryRefCountPtr own = EntryOf(entry);
    if (own.IsNull() || !thumbnail.IsValid())
        return 0;
    std::lock_guard lock(m_cacheLock);
    if (listBox.cx <= 0 || listBox.cy <= 0)
        listBox = m_storedBox;
    if (largest <= 0)
        largest = m_storedLargest;
    // The catalogue is written once; every family's memory takes the new list thumbnail, also for
    // an entry outside the catalogue, whose decoded thumbnail would otherwise stay stale.
    const CDIBPtr display = FitThumbnailInBox(thumbnail, largest, largest);
    const CDIBPtr list = FitThumbnailInBox(display, listBox.cx, listBox.cy);
    if (!own->IsOutsideCatalog(0, false)) {
        if (IThumbnailStore* store = GetThumbnailStore()) {
            if (const std::int64_t assetId = own->GetAssetID(1); assetId != 0)
                store->StoreThumbnails(assetId, display, 0, list, GetProfileResolverState());
        }
    }
    bool stored = false;
    for (CThumbnailCache* cache : m_caches)
        stored = (list.IsValid() && cache->Put(own, list, true, true)) || stored;
    return stored || m_caches.empty() ? 1 : 0;
}

void CDataManager::RemoveDevelopedCopy(const DirEntryRefCountPtr& entry, bool clearUsed)
{
    if (entry.IsNull())
        return;
    if (GetDevelopedController().DeleteDevelopedVersion(MakeSaverEntry(entry, this), true, false) == 0)
        return;
    if (clearUsed) {
        if (AssetPtr asset = entry->GetAsset())
            asset->SetDevelopSettingsUsed(false, kUpdateFileFirst);
    }
}
