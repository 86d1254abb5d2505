// Local maintenance run as jobs on the query manager's threads, read back result by result.

#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CAsyncQueryManager.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/requests/ConnectionManager.h"

#include <memory>

namespace {

constexpr int kProgressTextKind = 4;

struct OptimizeBlock {
    std::uint32_t flags = 0;
};

void OptimizeWork(CDBConnection* connection, CQueryResultQueue& queue, void* data)
{
    std::unique_ptr<OptimizeBlock> block(static_cast<OptimizeBlock*>(data));
    auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
    const int rc = face ? face->OptimizeDB(block->flags, &queue) : kDBRequestFailed;
    // The final result: the reader stops at the first non-zero code.
    queue.Post(nullptr, MapInterfaceResult(rc), 100);
}

void DeleteOptimizeBlock(void* block)
{
    delete static_cast<OptimizeBlock*>(block);
}

} // namespace

int CLocalProtocols::OptimizeDB(CAssetDatabase* db, std::uint32_t flags)
{
    return RunExclusiveFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, [&](CDBMaintenanceInterface& face) { return face.OptimizeDB(flags, nullptr); });
}

void CLocalProtocols::OptimizeDBAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::uint32_t flags)
{
    RunJob(db, callback, context, kProgressTextKind, &OptimizeWork, new OptimizeBlock{flags}, &DeleteOptimizeBlock);
}

void CLocalProtocols::RunJob(CAssetDatabase* db, DBAsyncCallback callback, void* context, int resultKind, JobWork work,
                             void* block, JobBlockDeleter deleteBlock)
{
    DeliveryScope scope{*this};
    std::u16string text; // the operation's own copy of the latest progress text
    const auto report = [&](int code, std::int64_t value, int done) {
        CDBJobStatus status;
        status.Code = code;
        status.Value = static_cast<std::int32_t>(value);
        return callback ? callback(context, status, &text, 0, done) : 0;
    };
    const auto fail = [&](int code) {
        deleteBlock(block);
        report(code, 0, 1);
    };
    if (!db)
        return fail(kDBRequestFailed);

    // Pass 1: start the job.
    const std::u16string path = db->GetPath();
    bool began = false;
    if (db->GetSessionToken() == 0) {
        std::int32_t token = 0;
        const int code = m_pool->BeginExclusiveSession(path, token, 2);
        if (code != kDBRequestSuccess) {
            if (token != 0)
                m_pool->EndExclusiveSession(path, token);
            return fail(code);
        }
        db->SetSessionToken(token);
        began = true;
    }
    const std::int32_t token = db->GetSessionToken();
    const auto endBegun = [&] {
        if (began)
            m_pool->EndExclusiveSession(path, token);
    };
    CDBConnection* connection = nullptr;
    int code = m_pool->ObtainConnection(path, connection, token);
    if (!connection || code != kDBRequestSuccess) {
        m_pool->ReleaseConnection(connection);
        endBegun();
        return fail(code);
    }
    if (connection->GetAccessMode() != 2) {
        m_pool->ReleaseConnection(connection);
        endBegun();
        return fail(1033);
    }
    std::uint64_t query = 0;
    CAsyncQueryManager& queries = CAsyncQueryManager::Global();
    code = queries.StartQuery(query, connection, token, resultKind, work, block, began);
    if (code != kDBRequestSuccess) {
        m_pool->ReleaseConnection(connection);
        endBegun();
        return fail(code);
    }
    // From here the query thread owns the block, the connection and the session it may end.

    // A conversion's final entry holds its list files, handed over as the last report's data.
    std::unique_ptr<CDBConvertedListFiles> files;
    queries.ReadResults(
        query,
        [&](std::int32_t& code, void* data) {
            if (resultKind == kConversionResultKind && code != 0) {
                files.reset(static_cast<CDBConvertedListFiles*>(data));
                return std::unique_ptr<std::u16string>();
            }
            return std::unique_ptr<std::u16string>(static_cast<std::u16string*>(data));
        },
        [&](std::unique_ptr<std::u16string> progress, int code, std::int64_t value, bool final) {
            if (progress)
                text = *progress;
            if (final && files && !files->paths.empty()) {
                CDBJobStatus status;
                status.Code = code;
                status.Value = static_cast<std::int32_t>(value);
                return callback ? callback(context, status, &files->paths,
                                           static_cast<std::int64_t>(files->paths.size()), 1)
                                : 0;
            }
            return report(code, value, final ? 1 : 0);
        });
}
