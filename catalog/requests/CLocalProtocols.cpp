/*
 * Borrows connections from a ConnectionManager, runs one request on each, gives them back and
 * translates result codes. The folder and the session token are read from the handle, so a session
 * takes effect for a request only once its token is stored there. RunConnection and RunExclusive
 * carry the calls made through the header's frame templates, while catalogue creation, deletion
 * and the pool probes obtain their connection themselves. A connection may come back together with
 * a refusal, so giving it back depends on the pointer and not on the code.
 */
#include "catalog/requests/CLocalProtocols.h"

#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CNotification.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/DebugPrint.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kInterfaceSuccess = 1013;
constexpr int kConnectionLost = 1015;
constexpr int kNotExclusive = 1033;

// Both success codes count, the interface's and the request layer's. Code 1019 does not, although
// CreateCatalog can still receive a usable connection with it.
bool Granted(int code)
{
    return code == kInterfaceSuccess || code == kDBRequestSuccess;
}

} // namespace

CLocalProtocols::CLocalProtocols(ConnectionManager* pool) : m_pool(pool ? pool : &ConnectionManager::Global()) {}

void CLocalProtocols::SetNotificationHandlers(CNotificationHandlers* handlers)
{
    m_handlers = handlers;
}

void CLocalProtocols::DeliverNotifications()
{
    // Every call ends here: without handlers nothing is taken from the queue.
    if (m_handlers)
        CNotificationQueue::Global().Deliver(m_handlers);
}

int CLocalProtocols::RunConnection(CAssetDatabase* db, DBEntity entity, FrameCall call)
{
    if (!db)
        return kDBRequestFailed;
    CDBConnection* connection = nullptr;
    int result = m_pool->ObtainConnection(db->GetPath(), connection, db->GetSessionToken());
    if (connection && Granted(result)) {
        CDBInterfaceBase* face = connection->GetInterface(entity);
        result = face ? call(*face) : kDBRequestFailed;
    }
    if (connection) {
        // Disconnecting has to come before the release: once given back, the connection can be
        // lent to another request. The test uses the code as the call gave it, before
        // MapInterfaceResult.
        if (result == kConnectionLost)
            connection->Disconnect();
        m_pool->ReleaseConnection(connection);
    }
    return MapInterfaceResult(result);
}

int CLocalProtocols::RunExclusive(CAssetDatabase* db, DBEntity entity, FrameCall call)
{
    if (!db)
        return kDBRequestFailed;
    // Copied once, so the session is begun, used and ended under the same path even if the call
    // changes the handle.
    const std::u16string path = db->GetPath();
    const std::int32_t found = db->GetSessionToken();
    bool began = false;
    // A token other than 0 means the caller already has a session: it is used as it stands and
    // left open at the end.
    if (found == 0) {
        std::int32_t token = 0;
        const int code = m_pool->BeginExclusiveSession(path, token, 2);
        if (code != kDBRequestSuccess) {
            // A folder without a catalogue still got its session: do not leave it behind.
            if (token != 0)
                m_pool->EndExclusiveSession(path, token);
            return code;
        }
        // Stored before the connection is obtained, because ObtainConnection below is given the
        // handle's token.
        db->SetSessionToken(token);
        began = true;
    }
    CDBConnection* connection = nullptr;
    int result = m_pool->ObtainConnection(path, connection, db->GetSessionToken());
    if (connection && Granted(result)) {
        // Holding a token is not enough: the connection must also be in access mode 2. A handle
        // whose session gives another mode gets 1033 and the call is not run.
        CDBInterfaceBase* face = connection->GetInterface(entity);
        if (!face)
            result = kDBRequestFailed;
        else if (connection->GetAccessMode() != 2)
            result = kNotExclusive;
        else
            result = call(*face);
    }
    if (connection) {
        if (result == kConnectionLost)
            connection->Disconnect();
        m_pool->ReleaseConnection(connection);
    }
    // The connection has gone back by now, so the session ends with nothing of this frame still
    // borrowed. Example: found is 0 and the pool gives token 7; the handle holds 7 during the
    // call, 7 is ended, and the handle returns to 0.
    if (began) {
        m_pool->EndExclusiveSession(path, db->GetSessionToken());
        // The session it began is over: leaving its token would make every later call answer 617.
        db->SetSessionToken(found);
    }
    return MapInterfaceResult(result);
}

int CLocalProtocols::CreateCatalog(CAssetDatabase* db)
{
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    const std::u16string path = db->GetPath();
    CDBConnection* connection = nullptr;
    int result = m_pool->ObtainConnection(path, connection, db->GetSessionToken());
    // With no connection there is nothing to give back, and the pool's code is returned without
    // mapping.
    if (!connection)
        return result;
    if (Granted(result)) {
        // A whole connection to the catalogue there: kept for the requests that follow, which
        // would otherwise open every table again.
        m_pool->ReleaseConnection(connection);
        return kDBRequestCatalogExists;
    }
    // Only 1019 leads to creation. Another refusal keeps its code and falls through to the
    // disconnect and release.
    if (result == 1019)
        result = MapInterfaceResult(connection->CreateCatalog(connection->GetDBPath(), false, false));
    // The connection was opened on an empty folder: it must not be reused as it is.
    connection->Disconnect();
    m_pool->ReleaseConnection(connection);
    return result;
}

int CLocalProtocols::DeleteCatalog(CAssetDatabase* db)
{
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    CDBConnection* connection = nullptr;
    int result = m_pool->ObtainConnection(db->GetPath(), connection, db->GetSessionToken());
    if (!connection)
        return result;
    if (Granted(result))
        result = MapInterfaceResult(connection->DeleteCatalog(connection->GetDBPath()));
    if (result == kConnectionLost)
        connection->Disconnect();
    m_pool->ReleaseConnection(connection);
    return result;
}

int CLocalProtocols::BeginExclusiveSession(CAssetDatabase* db, std::int32_t* token)
{
    DeliveryScope scope{*this};
    if (!db || !token)
        return kDBRequestFailed;
    return m_pool->BeginExclusiveSession(db->GetPath(), *token, 2);
}

int CLocalProtocols::BeginSession(CAssetDatabase* db, std::uint32_t optimizationFlags, std::int32_t* token)
{
    DeliveryScope scope{*this};
    if (!db || !token)
        return kDBRequestFailed;
    return m_pool->BeginSession(db->GetPath(), optimizationFlags, *token);
}

int CLocalProtocols::EndExclusiveSession(CAssetDatabase* db)
{
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    return m_pool->EndExclusiveSession(db->GetPath(), db->GetSessionToken());
}

int CLocalProtocols::EndSession(CAssetDatabase* db)
{
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    return m_pool->EndSession(db->GetPath(), db->GetSessionToken());
}

int CLocalProtocols::CloseCatalogConnections(const std::u16string& path)
{
    DeliveryScope scope{*this};
    return m_pool->CloseCatalogConnections(path);
}

int CLocalProtocols::Reserved18(CAssetDatabase*)
{
    DeliverNotifications();
    return kDBRequestSuccess;
}

int CLocalProtocols::Reserved230(CAssetDatabase*)
{
    DeliverNotifications();
    return kDBRequestSuccess;
}

int CLocalProtocols::Reserved232(CAssetDatabase*)
{
    DeliverNotifications();
    return kDBRequestSuccess;
}

int CLocalProtocols::AddAssetToKeywords(CAssetDatabase* db, std::int64_t assetId, const CDBKeywordRec* keywords,
                                        int keywordCount)
{
    // The address of the by-value parameter serves as an array of one; it stays valid until this
    // call returns.
    return AddAssetsToKeywords(db, &assetId, 1, keywords, keywordCount);
}

int CLocalProtocols::HoldPooledConnection(CAssetDatabase* db)
{
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    CDBConnection* connection = nullptr;
    const int result = m_pool->ObtainConnection(db->GetPath(), connection, db->GetSessionToken());
    if (result != kDBRequestSuccess) {
        m_pool->ReleaseConnection(connection);
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(m_holdMilliseconds));
    m_pool->ReleaseConnection(connection);
    return kDBRequestSuccess;
}

int CLocalProtocols::TouchPooledConnection(CAssetDatabase* db)
{
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    CDBConnection* connection = nullptr;
    const int result = m_pool->ObtainConnection(db->GetPath(), connection, db->GetSessionToken());
    m_pool->ReleaseConnection(connection);
    // The connection is already back here, so only the code is examined, and 1013 is folded into
    // the request layer's success.
    return Granted(result) ? kDBRequestSuccess : result;
}

int CLocalProtocols::CreatePooledConnection(CAssetDatabase* db)
{
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    CDBConnection* connection = nullptr;
    const int result = m_pool->ObtainConnection(db->GetPath(), connection, db->GetSessionToken());
    if (result != kDBRequestSuccess) {
        DebugPrintf(u"CLocalProtocols::CreatePooledConnection ObtainConnection failed, returned %d\r\n", result);
        m_pool->ReleaseConnection(connection);
        return result;
    }
    if (connection) {
        m_pool->DumpState();
        // The handle's path is normalised before comparing, since the connection's own path may be
        // spelt differently from what the caller typed. A mismatch is only logged and does not
        // change the result.
        if (ConnectionManager::NormalizePath(db->GetPath()) != connection->GetDBPath())
            DebugPrintf(u"bad connection given!!!\r\n");
        m_pool->ReleaseConnection(connection);
    } else {
        DebugPrintf(u"CLocalProtocols::CreatePooledConnection 1 ****************************\r\n");
    }
    m_pool->DumpState();
    return kDBRequestSuccess;
}
