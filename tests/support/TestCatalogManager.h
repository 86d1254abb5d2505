#pragma once
// A data manager over a fresh catalogue in a test folder, created and opened without asking, for
// the tests that run over real catalogue rows.

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "filemodel/data/CDataManager.h"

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

} // namespace orquil::test
