#pragma once
// The operations for catalogues in folders of this computer. Every operation borrows a pooled
// connection for its handle's folder, calls the catalogue interface through it, gives it back and
// maps the result (1013 becomes 513); queued change notifications are delivered on the way out.

#include "catalog/interface/CDBConnection.h"
#include "catalog/requests/CProtocols.h"

#include <new>

class ConnectionManager;
class CQueryResultQueue;

class CLocalProtocols : public CProtocols {
public:
    /// Pool null means the program's pool.
    explicit CLocalProtocols(ConnectionManager* pool = nullptr);
    ~CLocalProtocols() override = default;

    ConnectionManager& Pool() const { return *m_pool; }

    void SetNotificationHandlers(CNotificationHandlers* handlers) override;
    int CreateCatalog(CAssetDatabase* db) override;
    int BeginExclusiveSession(CAssetDatabase* db, std::int32_t* token) override;
    int BeginSession(CAssetDatabase* db, std::uint32_t optimizationFlags, std::int32_t* token) override;
    int EndExclusiveSession(CAssetDatabase* db) override;
    int EndSession(CAssetDatabase* db) override;
    int DeleteCatalog(CAssetDatabase* db) override;
    int CloseCatalogConnections(const std::u16string& path) override;
    int Reserved18(CAssetDatabase* db) override;
    int AddAssetToKeywords(CAssetDatabase* db, std::int64_t assetId, const CDBKeywordRec* keywords,
                           int keywordCount) override;
    int GetThumbDefnList(CAssetDatabase* db, CDBThumbDefnRec** records, int* count) override;
    int AddThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record) override;
    int EditThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record) override;
    int DeleteThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record) override;
    int GetFileTypeList(CAssetDatabase* db, const char16_t* filter, CDBFileTypeRec** records, int* count) override;
    int AddFileType(CAssetDatabase* db, CDBFileTypeRec* record) override;
    int GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** records, int* count) override;
    int AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record) override;
    int AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId) override;
    int GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId, CDBFileTypeRec** records,
                                    int* count) override;
    int OptimizeDB(CAssetDatabase* db, std::uint32_t flags) override;
    void OptimizeDBAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::uint32_t flags) override;
    int HoldPooledConnection(CAssetDatabase* db) override;
    int Reserved230(CAssetDatabase* db) override;
    int TouchPooledConnection(CAssetDatabase* db) override;
    int Reserved232(CAssetDatabase* db) override;
    int CreatePooledConnection(CAssetDatabase* db) override;

    /// Delivers the notifications that may go now to the registered handlers.
    void DeliverNotifications();

    /// The common frame: runs call on the entity interface of a pooled connection for the handle.
    /// The call answers an interface code; 1015 disconnects the connection before it goes back.
    template <class Interface, class Call> int RunFrame(CAssetDatabase* db, DBEntity entity, Call call);
    /// As RunFrame, without delivering notifications at the end.
    template <class Interface, class Call> int RunFrameQuiet(CAssetDatabase* db, DBEntity entity, Call call);
    /// The exclusive frame: begins its own exclusive session when the handle holds none, requires a
    /// connection in access mode 2 (else 1033), and gives the handle back the token it had.
    template <class Interface, class Call> int RunExclusiveFrame(CAssetDatabase* db, DBEntity entity, Call call);

    /// A caller-owned array (array new) of the records an interface call collects, with its count. Null
    /// and 0 are written first, so an empty or failed result never leaves them unset; 615 when the
    /// array cannot be allocated.
    template <class Interface, class Record, class Fill>
    int RunResultArray(CAssetDatabase* db, DBEntity entity, Record** records, int* count, Fill fill);

    /// A maintenance job: work runs on a query thread of the query manager under the handle's
    /// exclusive session (begun for the job when the handle holds none); each result reaches the
    /// call-back, whose answer 1 cancels. Failures arrive as one final result.
    using JobWork = void (*)(CDBConnection* connection, CQueryResultQueue& queue, void* block);
    using JobBlockDeleter = void (*)(void* block);
    void RunJob(CAssetDatabase* db, DBAsyncCallback callback, void* context, int resultKind, JobWork work, void* block,
                JobBlockDeleter deleteBlock);

    /// How long HoldPooledConnection keeps its connection (tests shorten it).
    void SetHoldMilliseconds(unsigned milliseconds) { m_holdMilliseconds = milliseconds; }

private:
    struct DeliveryScope {
        CLocalProtocols& protocols;
        ~DeliveryScope() { protocols.DeliverNotifications(); }
    };
    int RunConnection(CAssetDatabase* db, DBEntity entity, const std::function<int(CDBInterfaceBase&)>& call);
    int RunExclusive(CAssetDatabase* db, DBEntity entity, const std::function<int(CDBInterfaceBase&)>& call);

    ConnectionManager* m_pool;
    unsigned m_holdMilliseconds = 10'000;
};

template <class Interface, class Call> int CLocalProtocols::RunFrame(CAssetDatabase* db, DBEntity entity, Call call)
{
    DeliveryScope scope{*this};
    return RunFrameQuiet<Interface>(db, entity, std::move(call));
}

template <class Interface, class Call>
int CLocalProtocols::RunFrameQuiet(CAssetDatabase* db, DBEntity entity, Call call)
{
    return RunConnection(db, entity, [&](CDBInterfaceBase& base) { return call(static_cast<Interface&>(base)); });
}

template <class Interface, class Call>
int CLocalProtocols::RunExclusiveFrame(CAssetDatabase* db, DBEntity entity, Call call)
{
    DeliveryScope scope{*this};
    return RunExclusive(db, entity, [&](CDBInterfaceBase& base) { return call(static_cast<Interface&>(base)); });
}

template <class Interface, class Record, class Fill>
int CLocalProtocols::RunResultArray(CAssetDatabase* db, DBEntity entity, Record** records, int* count, Fill fill)
{
    if (records)
        *records = nullptr;
    if (count)
        *count = 0;
    if (!records || !count)
        return 1030; // a required output is missing
    CollectionClass<Record> collected;
    // The frame gives the connection back before anything is copied.
    const int result = RunFrame<Interface>(db, entity, [&](Interface& face) { return fill(face, collected); });
    if (result != kDBRequestSuccess || collected.GetCount() == 0)
        return result;
    Record* array = new (std::nothrow) Record[static_cast<std::size_t>(collected.GetCount())];
    if (!array)
        return kDBArrayNotAllocated;
    for (int i = 0; i < collected.GetCount(); ++i)
        array[i] = *collected.GetAt(i);
    *records = array;
    *count = collected.GetCount();
    return kDBRequestSuccess;
}
