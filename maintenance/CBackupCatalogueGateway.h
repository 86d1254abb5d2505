#pragma once
// The backup engine's catalogue: the unit and set records, the estimates, the files a unit is to
// hold, their rows and the catalogue's own copy, through the request manager on one handle.

#include "maintenance/CBackup.h"
#include "maintenance/CRestore.h"

class CAssetDatabase;

namespace orquil::backup {

class CBackupCatalogueGateway : public IBackupCatalogue {
public:
    /// The handle must outlive the gateway.
    explicit CBackupCatalogueGateway(CAssetDatabase& db) : m_db(db) {}

    int GetBackupList(std::vector<CBackupInfo>& units) override;
    int GetBackupSize(CBackupInfo& record, double& catalogue, double& thumbnails, double& files,
                      std::int64_t& count) override;
    int AddBackupUnit(std::int64_t previousUnit, CBackupInfo& record) override;
    int RemoveBackupUnit(std::int64_t unitId) override;
    /// The set's first unit lists every catalogued file of the chosen kinds in its scope; a later
    /// unit those that no unit of the set holds yet or that changed after the set's last unit.
    int GetBackupAssets(const CBackupInfo& record, std::vector<CBackupAsset>& list) override;
    int AddBackupAssetInfo(std::int64_t unitId, const std::vector<CBackupAsset>& list) override;
    int CopyCatalogue(const CBackupInfo& record, const std::u16string& folder,
                      const std::function<bool(int percent)>& progress) override;

private:
    CAssetDatabase& m_db;
};

/// The restore's catalogues: the restored one in its folder, and the current one for the swap.
class CRestoreCatalogueGateway : public IRestoreCatalogue {
public:
    explicit CRestoreCatalogueGateway(CAssetDatabase& current) : m_current(current) {}
    int TryOpen(const std::u16string& folder) override;
    int GetRestoreAssets(const std::u16string& folder, const CBackupInfo& chosen,
                         std::vector<CBackupAsset>& assets) override;
    int Swap(const std::u16string& folder) override;
    int GetLocalRoots(const std::u16string& folder, std::vector<CDBFolderRootRec>& roots) override;
    int EditRoot(const std::u16string& folder, const CDBFolderRootRec& root) override;
    int RebindSpecialFolder(const std::u16string& folder, const std::u16string& oldPath,
                            const std::u16string& newPath) override;

private:
    CAssetDatabase& m_current;
};

} // namespace orquil::backup
