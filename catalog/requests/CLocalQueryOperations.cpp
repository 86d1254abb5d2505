// Local asset-list and full-text queries run on a query thread of the query manager, their results
// read back cycle by cycle for the requester's call-back.

#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CAsyncQueryManager.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/requests/ConnectionManager.h"

#include <memory>
#include <mutex>

namespace {

// Results travel as void*, so the cast back to CDBIDVector is what makes the right destructor run.
// Null is fine here because delete ignores it; report in RunQueryCycles relies on that when a
// cycle brings no ids.
void DeleteIdVector(void* data)
{
    delete static_cast<CDBIDVector*>(data);
}

// Every query start goes through here, but the kinds are registered once per process. call_once
// also holds back a second thread until the first has finished, so neither can start a query while
// a kind is still missing.
void RegisterQueryResultKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CQueryResultQueue::RegisterResultKind(CDBQueryInterface::kAssetListResultKind, &DeleteIdVector);
        CQueryResultQueue::RegisterResultKind(CDBQueryInterface::kFullTextResultKind, &DeleteIdVector);
    });
}

struct AssetListQueryRequest {
    CDBAssetListQuery query;
};

struct FullTextQueryRequest {
    std::u16string text;
    std::int32_t value = 0;
    CDBIDVector scope;
};

/// The query's final result: the reader stops at the first non-zero code.
void PostFinal(CQueryResultQueue& queue, int rc)
{
    // The closing post carries no ids, so the reader counts 0 for it.
    queue.Post(nullptr, MapInterfaceResult(rc), 100);
}

void RunAssetListQuery(CDBConnection* connection, CQueryResultQueue& queue, void* data)
{
    // Ownership is taken before anything else, so the request is freed on each way out, including
    // the one without a query interface.
    std::unique_ptr<AssetListQueryRequest> request(static_cast<AssetListQueryRequest*>(data));
    auto* face = static_cast<CDBQueryInterface*>(connection->GetInterface(DBEntity::Query));
    // One final result is posted even when there is no interface to ask; otherwise the reader
    // would wait for an end that never comes.
    PostFinal(queue, face ? face->GetAssetList(request->query, nullptr, &queue) : kDBRequestFailed);
}

// Must be started with a FullTextQueryRequest as data, since the cast is unchecked;
// FullTextSearchAsync keeps the function and the type together.
void RunFullTextQuery(CDBConnection* connection, CQueryResultQueue& queue, void* data)
{
    std::unique_ptr<FullTextQueryRequest> request(static_cast<FullTextQueryRequest*>(data));
    auto* face = static_cast<CDBQueryInterface*>(connection->GetInterface(DBEntity::Query));
    PostFinal(queue, face ? face->FullTextSearch(request->text, request->scope, nullptr, &queue) : kDBRequestFailed);
}

} // namespace

// Until StartQuery succeeds, this method owns the request and must free it through deleteRequest.
// Each early exit makes one closing report with done set to 1, so the requester learns of a
// failure the same way as of a normal end.
void CLocalProtocols::RunQueryCycles(CAssetDatabase* db, DBAsyncCallback callback, void* context, int resultKind,
                                     JobWork work, void* request, JobBlockDeleter deleteRequest)
{
    // Declared first, so it is destroyed after the last report on all paths.
    DeliveryScope scope{*this};
    RegisterQueryResultKinds();
    const auto report = [&](int code, std::int64_t value, void* data, std::int64_t count, int done) {
        CDBJobStatus status;
        status.Code = code;
        // Only 32 bits of the value reach the status: 4294967301 would arrive as 5.
        status.Value = static_cast<std::int32_t>(value);
        // Without a call-back nobody takes the ids over, so they are deleted here; with one, they
        // are left to the call-back.
        if (!callback) {
            DeleteIdVector(data);
            return 0;
        }
        return callback(context, status, data, count, done);
    };
    if (!db) {
        deleteRequest(request);
        report(kDBRequestFailed, 0, nullptr, 0, 1);
        return;
    }
    CDBConnection* connection = nullptr;
    const std::int32_t token = db->GetSessionToken();
    int code = m_pool->ObtainConnection(db->GetPath(), connection, token);
    // A connection that came with a failing code still has to go back to the pool.
    if (!connection || MapInterfaceResult(code) != kDBRequestSuccess) {
        m_pool->ReleaseConnection(connection);
        deleteRequest(request);
        report(code, 0, nullptr, 0, 1);
        return;
    }
    std::uint64_t query = 0;
    CAsyncQueryManager& queries = CAsyncQueryManager::Global();
    if ((code = queries.StartQuery(query, connection, token, resultKind, work, request, false)) != kDBRequestSuccess) {
        m_pool->ReleaseConnection(connection);
        deleteRequest(request);
        report(code, 0, nullptr, 0, 1);
        return;
    }
    // The query thread owns the request and the connection from here.
    queries.ReadResults(
        query, [](std::int32_t&, void* data) { return static_cast<CDBIDVector*>(data); },
        [&](CDBIDVector* ids, int code, std::int64_t value, bool final) {
            // Only the final code is mapped; those of earlier cycles pass unchanged. The
            // call-back's answer is returned to ReadResults.
            return report(final ? MapInterfaceResult(code) : code, value, ids, ids ? ids->GetCount() : 0,
                          final ? 1 : 0);
        });
}

void CLocalProtocols::GetAssetListAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                        const CDBAssetListQuery* query)
{
    auto* request = new (std::nothrow) AssetListQueryRequest;
    if (!request) {
        CDBJobStatus status;
        status.Code = kDBNotCreated;
        if (callback)
            callback(context, status, nullptr, 0, 1);
        return;
    }
    // A null query leaves the request with its default-constructed query.
    if (query)
        request->query = *query;
    RunQueryCycles(db, callback, context, CDBQueryInterface::kAssetListResultKind, &RunAssetListQuery, request,
                   [](void* block) { delete static_cast<AssetListQueryRequest*>(block); });
}

void CLocalProtocols::FullTextSearchAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                          const char16_t* text, std::int32_t value, const std::int64_t* ids, int count)
{
    auto* request = new (std::nothrow) FullTextQueryRequest;
    if (!request) {
        CDBJobStatus status;
        status.Code = kDBNotCreated;
        if (callback)
            callback(context, status, nullptr, 0, 1);
        return;
    }
    // Constructing a u16string from a null pointer is undefined, so null becomes empty text.
    request->text = text ? text : u"";
    request->value = value;
    if (ids && count > 0)
        request->scope.AddArray(ids, count);
    RunQueryCycles(db, callback, context, CDBQueryInterface::kFullTextResultKind, &RunFullTextQuery, request,
                   [](void* block) { delete static_cast<FullTextQueryRequest*>(block); });
}
