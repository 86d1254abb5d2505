#pragma once
// A data manager over a fresh catalogue in a test folder, created and opened without asking, for
// the tests that run over real catalogue rows.

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/Volumes.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "platform/base/Text.h"
#include "tests/filemodel/FakeFolderServices.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace orquil::test {

/// Creates the catalogue at catalogPath on first use and brings the roots online; the protocols
/// must outlive the manager.
inline std::unique_ptr<CDataManager> MakeTestCatalogManager(const std::u16string& catalogPath,
                                                            CLocalProtocols& protocols)
{
    auto manager = std::make_unique<CDataManager>(catalogPath, u"ORQVTAG", 0);
    manager->SetCatalogProtocols(&protocols);
    manager->SetCatalogCreator([&protocols](const std::u16string& path) {
        CLocalDatabase handle(path, &protocols);
        return CDatabaseRequestManager::Global().CreateCatalog(&handle);
    });
    manager->SetCatalogPrompt([](int, const std::u16string&, bool) { return 2; });
    manager->InitRootsAndOnline();
    return manager;
}

/// The catalogue at <dir>/catalog over one test volume at <dir>/volume, the only volume the
/// program sees, opened by a data manager over a connection pool of its own. Catalogue
/// notifications are prepared without asking. The volumes and call-backs go back on destruction.
class TestCatalogVolume {
public:
    explicit TestCatalogVolume(const std::filesystem::path& dir, std::uint32_t serial = 0x1A2B3C4D)
        : m_volume(dir / "volume")
    {
        DataManagerAppCallbacks table{};
        table.PrepareCatalogNotifications = [] { return 1; };
        SetDataManagerAppCallbacks(&table);
        std::filesystem::create_directories(m_volume);
        VolumeInfo volume;
        volume.root = Volume();
        volume.serial = serial;
        volume.hasSerial = true;
        volume.fsType = "ext4";
        m_previousVolumes = GetVolumeProvider();
        SetVolumeProvider(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{volume}));
        m_pool.Start(0, false);
        m_manager = MakeTestCatalogManager(orquil::text::Utf8ToUtf16((dir / "catalog").string()), m_protocols);
    }
    ~TestCatalogVolume()
    {
        m_manager.reset();
        m_pool.Stop();
        SetVolumeProvider(m_previousVolumes);
        SetDataManagerAppCallbacks(nullptr);
    }
    TestCatalogVolume(const TestCatalogVolume&) = delete;
    TestCatalogVolume& operator=(const TestCatalogVolume&) = delete;

    CDataManager& Manager() { return *m_manager; }
    std::u16string Volume() const { return orquil::text::Utf8ToUtf16(m_volume.string()); }

private:
    std::filesystem::path m_volume;
    std::shared_ptr<VolumeProvider> m_previousVolumes;
    ConnectionManager m_pool;
    CLocalProtocols m_protocols{&m_pool};
    std::unique_ptr<CDataManager> m_manager;
};

} // namespace orquil::test
