#pragma once
// What the application shell asks of a data manager: entries for paths and identifier lists, the
// catalogue it serves, and its jobs ended before the catalogue request layer stops. The shell
// makes it through a factory (the program's is app/CShellDataManager.h, over the data side's
// CDataManager), holds it by this interface only and releases it last.

#include "core/ShellItemList.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <functional>
#include <memory>
#include <string>

class CThumbnailCache;
class CDataManager;
class IThumbnailCacheOwner;
namespace orquil::browse {
class CBrowseAndScanManager;
class IBrowseDataManager;
}

class IShellDataManager {
public:
    virtual ~IShellDataManager() = default;
    /// The entry of a path; null when none can be made.
    virtual DirEntryRefCountPtr GetEntryFromPath(const std::u16string& /*path*/) { return {}; }
    /// The entry of an identifier list; null when none can be made.
    virtual DirEntryRefCountPtr GetEntryFromPidl(LPCITEMIDLIST /*list*/) { return {}; }
    /// The catalogue path it was made with (without ".dbin").
    virtual std::u16string GetCatalogPath() const { return {}; }
    /// Cancels every browse and scan job and returns once their threads have ended.
    virtual void CancelAllJobsAndWait() {}

    // What the window families build on: their browse-and-scan managers and thumbnail cache.
    /// The data side browses and scans ask; null when it serves none.
    virtual orquil::browse::IBrowseDataManager* GetBrowseDataManager() { return nullptr; }
    /// The owner of the families' thumbnail caches; null when it serves none.
    virtual IThumbnailCacheOwner* GetThumbnailCacheOwner() { return nullptr; }
    /// The data side's manager behind this one; null when there is none.
    virtual CDataManager* GetDataManager() { return nullptr; }
    /// A family's cache, kept in step with the thumbnails the savers store.
    virtual void RegisterThumbnailCache(CThumbnailCache* /*cache*/) {}
    virtual void UnregisterThumbnailCache(CThumbnailCache* /*cache*/) {}
    /// A family's browse-and-scan manager, so cancelling the family's jobs reaches it (family
    /// numbers from 1). Removal waits for a cancel that is still running.
    virtual void AddFamilyManager(int /*family*/, orquil::browse::CBrowseAndScanManager* /*manager*/) {}
    virtual void RemoveFamilyManager(orquil::browse::CBrowseAndScanManager* /*manager*/) {}
};

/// (catalogue base path, catalogue tag, creation value) -> the data manager.
using ShellDataManagerFactory =
    std::function<std::unique_ptr<IShellDataManager>(const std::u16string&, const std::u16string&, int)>;
