// The orphan check as a job: the check runs on a query thread of the query manager and posts the
// orphans it finds in batches; each batch reaches the requester's call-back as a caller-owned array.

#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CAsyncQueryManager.h"
#include "catalog/requests/CDBAssetRequestRecords.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/requests/ConnectionManager.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// One result kind for the orphan batches alone, so a cancelled job frees them as what they are.
constexpr int kOrphanCheckResultKind = 2;

void DeleteOrphanBatch(void* data)
{
    delete static_cast<CDBOrphanAssetCheckCollection*>(data);
}

void RegisterOrphanCheckKind()
{
    static std::once_flag once;
    std::call_once(once, [] { CQueryResultQueue::RegisterResultKind(kOrphanCheckResultKind, &DeleteOrphanBatch); });
}

struct OrphanCheckBlock {
    std::vector<std::int64_t> ids;
};

void OrphanCheckWork(CDBConnection* connection, CQueryResultQueue& queue, void* data)
{
    std::unique_ptr<OrphanCheckBlock> block(static_cast<OrphanCheckBlock*>(data));
    auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
    const int rc = face && block ? face->GetOrphanAssetCheckRecMap(block->ids.data(), static_cast<int>(block->ids.size()),
                                                                   nullptr, &queue)
                                 : kDBRequestFailed;
    queue.Post(nullptr, MapInterfaceResult(rc), 100);
}

/// The batch as an array the call-back owns (array delete); null for an empty batch.
CDBOrphanAssetCheckRec* OrphanArray(const CDBOrphanAssetCheckCollection& batch, bool& failed)
{
    failed = false;
    if (batch.GetCount() == 0)
        return nullptr;
    auto* array = new (std::nothrow) CDBOrphanAssetCheckRec[static_cast<std::size_t>(batch.GetCount())];
    if (!array) {
        failed = true;
        return nullptr;
    }
    for (int i = 0; i < batch.GetCount(); ++i)
        array[i] = *batch.GetAt(i);
    return array;
}

} // namespace

void CLocalProtocols::GetOrphanAssetCheckRecMapAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                     const std::int64_t* assetIds, int count)
{
    RegisterOrphanCheckKind();
    DeliveryScope scope{*this};
    const auto report = [&](int code, std::int64_t value, CDBOrphanAssetCheckRec* records, std::int64_t n, int done) {
        CDBJobStatus status;
        status.Code = code;
        status.Value = static_cast<std::int32_t>(value);
        if (!callback) {
            delete[] records;
            return 0;
        }
        return callback(context, status, records, n, done);
    };
    if (!db) {
        report(kDBRequestFailed, 0, nullptr, 0, 1);
        return;
    }
    std::unique_ptr<OrphanCheckBlock> block(new (std::nothrow) OrphanCheckBlock);
    if (!block) {
        report(kDBNotCreated, 0, nullptr, 0, 1);
        return;
    }
    if (assetIds && count > 0)
        block->ids.assign(assetIds, assetIds + count);

    // The check runs in an exclusive session of its own when the handle holds none. That token stays
    // out of the handle: the session ends with the work, and a dead token would refuse later calls.
    const std::u16string path = db->GetPath();
    std::int32_t token = db->GetSessionToken();
    bool began = false;
    if (token == 0) {
        const int code = m_pool->BeginExclusiveSession(path, token, 2);
        if (code != kDBRequestSuccess) {
            if (token != 0)
                m_pool->EndExclusiveSession(path, token);
            report(code, 0, nullptr, 0, 1);
            return;
        }
        began = true;
    }
    CDBConnection* connection = nullptr;
    int code = m_pool->ObtainConnection(path, connection, token);
    if (!connection || code != kDBRequestSuccess) {
        m_pool->ReleaseConnection(connection);
        if (began)
            m_pool->EndExclusiveSession(path, token);
        report(code, 0, nullptr, 0, 1);
        return;
    }
    std::uint64_t query = 0;
    CAsyncQueryManager& queries = CAsyncQueryManager::Global();
    code = queries.StartQuery(query, connection, token, kOrphanCheckResultKind, &OrphanCheckWork, block.get(), began);
    if (code != kDBRequestSuccess) {
        m_pool->ReleaseConnection(connection);
        if (began)
            m_pool->EndExclusiveSession(path, token);
        report(code, 0, nullptr, 0, 1);
        return;
    }
    block.release(); // the query thread owns it, the connection and the session it may end

    struct TakenBatch {
        CDBOrphanAssetCheckRec* records = nullptr;
        std::int64_t count = 0;
    };
    queries.ReadResults(
        query,
        [](std::int32_t& code, void* data) {
            std::unique_ptr<CDBOrphanAssetCheckCollection> batch(static_cast<CDBOrphanAssetCheckCollection*>(data));
            bool failed = false;
            TakenBatch taken;
            taken.records = batch ? OrphanArray(*batch, failed) : nullptr;
            taken.count = taken.records ? batch->GetCount() : 0;
            if (failed)
                code = kDBArrayNotAllocated;
            return taken;
        },
        [&](TakenBatch taken, int code, std::int64_t value, bool final) {
            return report(code, value, taken.records, taken.count, final ? 1 : 0);
        });
}
