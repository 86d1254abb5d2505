#pragma once
// The service that runs the fourteen asynchronous catalogue requests. A request is posted with its
// kind; a worker copies every argument that points into the caller's memory, answers 513 (from then
// on the caller may free its arguments), runs the protocols operation of the kind on the handle's
// protocols and destroys the handle, which the caller created for this request.

#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CProtocols.h"
#include "core/Service.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum AsyncRequestKind : std::uint64_t {
    kAsyncGetAssetList = 102,
    kAsyncFullTextSearch = 103,
    kAsyncGetOrphanAssetCheckRecMap = 104,
    kAsyncRestoreGenerateRestoreRecs = 105,
    kAsyncOptimizeDB = 106,
    kAsyncExportCatalog = 107,
    kAsyncImportCatalog = 108,
    kAsyncBackupCatalog = 109,
    kAsyncRestoreCatalog = 110,
    kAsyncConvertDatabase = 111,
    kAsyncImportCatalogFromConnection = 112,
    kAsyncBackupGenerateBackupRecs = 113,
    kAsyncConvertVaultrine = 114,
    kAsyncOptimizeWordTable = 115,
};

/// The caller's side of one request: pointers into its memory, valid until the post returns.
struct CAsyncRequestArgs {
    CAssetDatabase* db = nullptr;
    DBAsyncCallback callback = nullptr;
    void* context = nullptr;
    const CDBAssetListQuery* query = nullptr;
    const char16_t* texts[3] = {nullptr, nullptr, nullptr};
    const std::int64_t* ids = nullptr;
    int count = 0;
    std::int32_t options[3] = {0, 0, 0};
    std::uint32_t flags = 0;
    std::int64_t values[2] = {0, 0};
    const CDBConverterIDs* converter = nullptr;
};

class CAsyncDatabaseRequestManager : public Service {
public:
    static constexpr int kWorkers = 2;

    CAsyncDatabaseRequestManager();
    ~CAsyncDatabaseRequestManager() override;

    /// 512 for a null handle; 513 once a worker took the request; 0 when it could not be delivered
    /// or the kind is unknown (the caller then keeps its handle).
    int Post(std::uint64_t kind, const CAsyncRequestArgs& args);

    /// The name a worker takes while it runs a request of kind.
    static const char16_t* RequestName(std::uint64_t kind);

    DWORD HandleRequest(DWORD client, int argumentCount, const std::uint64_t* arguments) override;
};
