/*
 * Wraps one CDataManager so that callers holding an IShellDataManager can open entries, cancel
 * jobs and register caches or family managers. Calls are forwarded to the wrapped object or to its
 * browse-and-scan service. GetDataSideManager goes the other way, recovering the CDataManager from
 * the interface.
 */
#include "app/CShellDataManager.h"

#include "filemodel/data/CDataManager.h"

namespace {

class CShellDataManager final : public IShellDataManager {
public:
    CShellDataManager(const std::u16string& path, const std::u16string& tag, int value)
        : m_path(path), m_manager(path, tag, value)
    {
        // Runs before the constructor returns, so no caller gets a manager whose roots are not yet
        // initialised.
        m_manager.InitRootsAndOnline();
    }
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return m_manager.GetDirEntryFromPath(path, {});
    }
    DirEntryRefCountPtr GetEntryFromPidl(LPCITEMIDLIST list) override { return m_manager.GetDirEntryFromPidl(list); }
    // Answers with the path given at construction, without asking the data manager.
    std::u16string GetCatalogPath() const override { return m_path; }
    void CancelAllJobsAndWait() override { m_manager.GetBrowseAndScanService().CancelFamilyJobs(0, true); }
    // This pointer and those from the getters below point into this object: they dangle once it is
    // destroyed.
    orquil::browse::IBrowseDataManager* GetBrowseDataManager() override { return &m_manager; }
    IThumbnailCacheOwner* GetThumbnailCacheOwner() override { return &m_manager; }
    CDataManager* GetDataManager() override { return &m_manager; }
    void RegisterThumbnailCache(CThumbnailCache* cache) override { m_manager.RegisterThumbnailCache(cache); }
    void UnregisterThumbnailCache(CThumbnailCache* cache) override { m_manager.UnregisterThumbnailCache(cache); }
    void AddFamilyManager(int family, orquil::browse::CBrowseAndScanManager* manager) override
    {
        m_manager.GetBrowseAndScanService().AddFamilyManager(family, manager);
    }
    void RemoveFamilyManager(orquil::browse::CBrowseAndScanManager* manager) override
    {
        m_manager.GetBrowseAndScanService().RemoveFamilyManager(manager);
    }
    CDataManager& Manager() { return m_manager; }

private:
    const std::u16string m_path;
    CDataManager m_manager;
};

} // namespace

std::unique_ptr<IShellDataManager> CreateShellDataManager(const std::u16string& catalogPath, const std::u16string& tag,
                                                          int creationValue)
{
    return std::make_unique<CShellDataManager>(catalogPath, tag, creationValue);
}

CDataManager* GetDataSideManager(IShellDataManager* manager)
{
    // Null, or another implementation of the interface, makes the cast yield null, so callers have
    // to test the result.
    auto* shell = dynamic_cast<CShellDataManager*>(manager);
    return shell != nullptr ? &shell->Manager() : nullptr;
}
