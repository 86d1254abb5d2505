#pragma once
// The operations for catalogues in folders of this computer. Every operation borrows a pooled
// connection for its handle's folder, calls the catalogue interface through it, gives it back and
// maps the result (1013 becomes 513); queued change notifications are delivered on the way out.

#include "catalog/interface/CDBConnection.h"
#include "catalog/requests/CProtocols.h"

class ConnectionManager;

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
