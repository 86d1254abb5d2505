/*
 * Gives the process one entry point for catalogue requests: a single manager, reached through
 * Global, holds the local protocols with their connection pool, the async request manager and the
 * notification flusher. Most calls are forwarded to the protocols object that the given database
 * names, and a null database gives kDBRequestFailed. The async calls pack their parameters into
 * CAsyncRequestArgs and post them to m_async under a constant for the kind of request. Init starts
 * the parts in order and connects the query manager to the pool; StopDatabaseRequests asks the
 * async part to end, and ShutdownDatabaseRequests then stops the parts in the order their
 * dependencies need.
 */
#include "catalog/requests/CDatabaseRequestManager.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CAsyncQueryManager.h"
#include "catalog/requests/ConnectionManager.h"

// The flusher gets a callback and not the handlers themselves, because they are set later, in
// Init. Each call of the callback reads the handlers m_local has at that moment. It captures this,
// so the manager has to stay at one address for as long as the flusher runs.
CDatabaseRequestManager::CDatabaseRequestManager() : m_flusher([this] { return m_local.GetNotificationHandlers(); }) {}

CDatabaseRequestManager::~CDatabaseRequestManager()
{
    // The flusher's callback reads m_local, so it is stopped before the destruction of the members
    // begins.
    m_flusher.Stop();
}

// The manager is a local static: it is built on the first call, and the language makes sure that
// threads calling at the same time get one fully built object.
CDatabaseRequestManager& CDatabaseRequestManager::Global()
{
    static CDatabaseRequestManager manager;
    return manager;
}

// A database built from a folder alone gets the global manager's protocols, so such databases
// share one pool. This is also the address PrepareConnection compares with. Building the first one
// creates the manager if nothing has asked for it yet.
CLocalDatabase::CLocalDatabase(std::u16string folder)
    : CLocalDatabase(std::move(folder), &CDatabaseRequestManager::Global().GetLocalProtocols())
{
}

// Returns 1 on success and 0 on failure, not one of the kDBRequest codes. Each part is started
// only when the one before it has started, and the first failure ends the method.
int CDatabaseRequestManager::Init(CNotificationHandlers* handlers)
{
    // The handlers are set before any part starts, so work that begins during the start already
    // finds them.
    m_local.SetNotificationHandlers(handlers);
    // The parts report success in different ways: this one with 1, the pool with kDBRequestSuccess
    // and the query manager with any nonzero value. The three checks can't be written alike.
    if (m_async.Start(7) != 1)
        return 0;
    if (m_local.Pool().Start(ConnectionManager::kDefaultLimit) != kDBRequestSuccess)
        return 0;
    // The callback below keeps a copy of this pointer, since the local variable is gone once Init
    // returns. The pool has to outlive the query manager's use of the callback, which is why
    // shutdown stops the query manager first.
    ConnectionManager* pool = &m_local.Pool();
    const int started =
        CAsyncQueryManager::Global().Start([pool](CDBConnection* connection, std::int32_t token, bool endSession) {
            // Path and optimizing state are read before the release, because afterwards the
            // connection belongs to the pool again and must not be touched. A null connection
            // gives an empty path and false.
            const std::u16string path = connection ? connection->GetDBPath() : std::u16string();
            const bool optimizing = connection && connection->IsOptimizing();
            // The connection goes back first; the session is then ended by path and token alone,
            // with no need for the connection.
            pool->ReleaseConnection(connection);
            if (endSession) {
                // Chooses the end call that fits the session: an optimizing connection belongs to
                // EndSession, the counterpart of the BeginSession that takes optimization flags.
                // Any other connection, null included, goes to EndExclusiveSession.
                if (optimizing)
                    pool->EndSession(path, token);
                else
                    pool->EndExclusiveSession(path, token);
            }
        });
    if (!started)
        return 0;
    // Started last, so an Init that returns 0 never gets as far as starting the flusher.
    m_flusher.Start();
    return 1;
}

// First step of a shutdown in two steps: it only passes on the request to end, while ShutdownAsync
// makes the Stop call. The flusher, the pool and the query manager are left alone here.
void CDatabaseRequestManager::StopAsync()
{
    if (m_async.IsStarted())
        m_async.RequestShutdown();
}

void CDatabaseRequestManager::ShutdownAsync()
{
    // Stopped without a check, unlike m_async below, so this also runs when Init gave up before
    // starting the flusher.
    m_flusher.Stop();
    // The check covers a shutdown without a successful start, for example when Init never ran.
    if (m_async.IsStarted())
        m_async.Stop();
}

// Passes on Init's own result, so callers test for 1 or 0 and not for kDBRequestSuccess.
int InitDatabaseRequestManager(CNotificationHandlers* handlers)
{
    return CDatabaseRequestManager::Global().Init(handlers);
}

// The result is 1 whether or not anything was running, so it says nothing about the state of the
// requests.
int StopDatabaseRequests()
{
    CDatabaseRequestManager::Global().StopAsync();
    return 1;
}

// Call StopDatabaseRequests earlier to let async work end by itself; this call does not depend on
// it, as ShutdownAsync checks the async manager's state. The result is 1 in every case.
int ShutdownDatabaseRequests()
{
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    // The query manager's callback releases connections to the pool and ends sessions there, so it
    // has to stop while the pool is still running. Swapping this line with the next would let the
    // callback reach a stopped pool.
    CAsyncQueryManager::Global().Stop();
    manager.GetLocalProtocols().Pool().Stop();
    manager.ShutdownAsync();
    return 1;
}

// Tries out whether a connection for the database's path can be had, and returns the pool's code.
// It works on the manager's own pool and therefore refuses a database whose protocols are not
// m_local, where the forwarding methods below accept any protocols.
int CDatabaseRequestManager::PrepareConnection(CAssetDatabase* db)
{
    if (!db || db->GetProtocols() != &m_local)
        return kDBRequestFailed;
    // A session's requests use its own connection.
    if (db->GetSessionToken() != 0)
        return kDBRequestSuccess;
    // Starts as null, so the release below gets a defined value even when the pool hands out
    // nothing.
    CDBConnection* connection = nullptr;
    const int code = m_local.Pool().ObtainOwnConnection(db->GetPath(), connection);
    // Released at once and without looking at code: the caller wants the result, not the
    // connection. Keeping it would hold one of the pool's connections for nothing.
    m_local.Pool().ReleaseConnection(connection);
    return code;
}

// Passes only the path, unlike the operations below that pass db itself. The call therefore
// concerns the catalogue at that path and not one particular database object.
int CDatabaseRequestManager::CloseCatalogConnections(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->CloseCatalogConnections(db->GetPath()) : kDBRequestFailed;
}

// Shortcut for a single asset: the id goes on as an array of one. Its address is that of a
// parameter and is valid only until this method returns, so the callee may use it during the call
// but not keep it.
int CDatabaseRequestManager::AddAssetToKeywords(CAssetDatabase* db, std::int64_t assetId, const CDBKeywordRec* keywords,
                                                int keywordCount)
{
    return db ? db->GetProtocols()->AddAssetsToKeywords(db, &assetId, 1, keywords, keywordCount) : kDBRequestFailed;
}

namespace {

// The one null check for the async methods, which fill args first and leave db untested until
// here. A null database is refused before anything is posted, so no callback can be expected for
// it. Otherwise the result is that of Post, not that of the operation.
int PostAsync(CAsyncDatabaseRequestManager& async, std::uint64_t kind, const CAsyncRequestArgs& args)
{
    return args.db ? async.Post(kind, args) : kDBRequestFailed;
}

} // namespace

// Posts the query that GetAssetList runs directly. There is no output parameter here, so the ids
// can reach the caller only by way of the callback. A new async request follows the same three
// steps: fill args, choose its kind constant, go through PostAsync.
int CDatabaseRequestManager::GetAssetListAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                               const CDBAssetListQuery* query)
{
    CAsyncRequestArgs args{db, callback, context};
    args.query = query;
    return PostAsync(m_async, kAsyncGetAssetList, args);
}

// The slots in args have no names of their own, so their numbers are an agreement with the code
// that carries out this kind: the text is texts[0] and value is options[0]. Changing a slot here
// means changing it there too.
int CDatabaseRequestManager::FullTextSearchAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                 const char16_t* text, std::int32_t value, const std::int64_t* ids,
                                                 int count)
{
    CAsyncRequestArgs args{db, callback, context};
    args.texts[0] = text;
    args.options[0] = value;
    args.ids = ids;
    args.count = count;
    return PostAsync(m_async, kAsyncFullTextSearch, args);
}

// assetIds and count describe one array and travel together; count has to be the number of ids
// that can be read from the pointer.
int CDatabaseRequestManager::GetOrphanAssetCheckRecMapAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                            const std::int64_t* assetIds, int count)
{
    CAsyncRequestArgs args{db, callback, context};
    args.ids = assetIds;
    args.count = count;
    return PostAsync(m_async, kAsyncGetOrphanAssetCheckRecMap, args);
}

// flags has a field of its own in args and takes no options slot, so a signed option never shares
// a place with a set of flag bits.
int CDatabaseRequestManager::RestoreGenerateRestoreRecsAsync(CAssetDatabase* db, DBAsyncCallback callback,
                                                             void* context, const char16_t* path, std::uint32_t flags)
{
    CAsyncRequestArgs args{db, callback, context};
    args.texts[0] = path;
    args.flags = flags;
    return PostAsync(m_async, kAsyncRestoreGenerateRestoreRecs, args);
}

// Carries the same flags as OptimizeDB. With no other slot filled, the request differs from
// OptimizeWordTableAsync in its kind and flags alone.
int CDatabaseRequestManager::OptimizeDBAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                             std::uint32_t flags)
{
    CAsyncRequestArgs args{db, callback, context};
    args.flags = flags;
    return PostAsync(m_async, kAsyncOptimizeDB, args);
}

// The slots follow the type and not the order of the parameters: target, though it comes before
// the ids, and the two texts after them fill texts[0] to texts[2]. Options 4, 0 and 1 arrive as
// options[0] = 4, options[1] = 0 and options[2] = 1.
int CDatabaseRequestManager::ExportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                std::int32_t option1, std::int32_t option2, std::int32_t option3,
                                                const char16_t* target, const std::int64_t* assetIds, int count,
                                                const char16_t* text1, const char16_t* text2)
{
    CAsyncRequestArgs args{db, callback, context};
    args.options[0] = option1;
    args.options[1] = option2;
    args.options[2] = option3;
    args.texts[0] = target;
    args.texts[1] = text1;
    args.texts[2] = text2;
    args.ids = assetIds;
    args.count = count;
    return PostAsync(m_async, kAsyncExportCatalog, args);
}

// source stands between the first and the second option in the parameter list, as it does in
// ImportCatalog, yet the three options lie side by side in args. Filling the slots by parameter
// position would mix them up.
int CDatabaseRequestManager::ImportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                std::int32_t option, const char16_t* source, std::int32_t option2,
                                                std::int32_t option3, const char16_t* text1, const char16_t* text2,
                                                std::int64_t value)
{
    CAsyncRequestArgs args{db, callback, context};
    args.options[0] = option;
    args.options[1] = option2;
    args.options[2] = option3;
    args.texts[0] = source;
    args.texts[1] = text1;
    args.texts[2] = text2;
    args.values[0] = value;
    return PostAsync(m_async, kAsyncImportCatalog, args);
}

// Matches the BackupCatalog overload that takes a unit, not the one with a second text. The unit
// is a 64-bit id and therefore goes into values, not into options.
int CDatabaseRequestManager::BackupCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                std::int64_t unit, const char16_t* target, std::uint32_t flags)
{
    CAsyncRequestArgs args{db, callback, context};
    args.values[0] = unit;
    args.texts[0] = target;
    args.flags = flags;
    return PostAsync(m_async, kAsyncBackupCatalog, args);
}

// Matches the RestoreCatalog overload with flags. A caller of the shorter overload has to choose a
// flags value when moving to this call.
int CDatabaseRequestManager::RestoreCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                 const char16_t* source, std::uint32_t flags)
{
    CAsyncRequestArgs args{db, callback, context};
    args.texts[0] = source;
    args.flags = flags;
    return PostAsync(m_async, kAsyncRestoreCatalog, args);
}

// Matches the ConvertDatabase overload without the texts list, so that list can't be asked for
// here. ids has its own field, converter, because it is a structure and not an array of plain ids.
int CDatabaseRequestManager::ConvertDatabaseAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                  std::int32_t kind, const char16_t* source, const char16_t* second,
                                                  const CDBConverterIDs* ids)
{
    CAsyncRequestArgs args{db, callback, context};
    args.options[0] = kind;
    args.texts[0] = source;
    args.texts[1] = second;
    args.converter = ids;
    return PostAsync(m_async, kAsyncConvertDatabase, args);
}

// The source is named by a path and a token, where ImportCatalogAsync has a path alone. option is
// an unsigned 16-bit value and is widened without a change of sign: 65535 stays 65535.
int CDatabaseRequestManager::ImportCatalogFromConnectionAsync(CAssetDatabase* db, DBAsyncCallback callback,
                                                              void* context, std::uint16_t option,
                                                              const char16_t* sourcePath, std::int32_t sourceToken,
                                                              std::int64_t value)
{
    CAsyncRequestArgs args{db, callback, context};
    args.options[0] = option;
    args.options[1] = sourceToken;
    args.texts[0] = sourcePath;
    args.values[0] = value;
    return PostAsync(m_async, kAsyncImportCatalogFromConnection, args);
}

// value1 and value2 keep the order they have in BackupGenerateBackupRecs. Both are 64-bit numbers,
// so the compiler does not notice when they change places.
int CDatabaseRequestManager::BackupGenerateBackupRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                           const char16_t* path, std::int64_t value1,
                                                           std::int64_t value2)
{
    CAsyncRequestArgs args{db, callback, context};
    args.texts[0] = path;
    args.values[0] = value1;
    args.values[1] = value2;
    return PostAsync(m_async, kAsyncBackupGenerateBackupRecs, args);
}

// The three paths have the same type and are told apart by slot alone: path1 is texts[0], path2 is
// texts[1] and path3 is texts[2].
int CDatabaseRequestManager::ConvertVaultrineAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                   const char16_t* path1, const char16_t* path2, const char16_t* path3,
                                                   const CDBConverterIDs* ids)
{
    CAsyncRequestArgs args{db, callback, context};
    args.texts[0] = path1;
    args.texts[1] = path2;
    args.texts[2] = path3;
    args.converter = ids;
    return PostAsync(m_async, kAsyncConvertVaultrine, args);
}

// Needs nothing beyond the database and the callback, so the kind constant alone says what is to
// be done.
int CDatabaseRequestManager::OptimizeWordTableAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context)
{
    CAsyncRequestArgs args{db, callback, context};
    return PostAsync(m_async, kAsyncOptimizeWordTable, args);
}

// Forwarding operations.

int CDatabaseRequestManager::CreateCatalog(CAssetDatabase* db)
{
    // The methods from here on share one pattern. db is tested because GetProtocols is called
    // through it; the protocols pointer is used without a test, so a database passed in must have
    // one. On a null db the output parameters are not written, so check the code before reading
    // them. db goes along as the first argument to tell the protocols which database is meant.
    return db ? db->GetProtocols()->CreateCatalog(db) : kDBRequestFailed;
}

// The session is ended with EndExclusiveSession, not with EndSession. Keep to the pairs: the query
// manager's callback in Init also treats the two kinds of session separately.
int CDatabaseRequestManager::BeginExclusiveSession(CAssetDatabase* db, std::int32_t* token)
{
    return db ? db->GetProtocols()->BeginExclusiveSession(db, token) : kDBRequestFailed;
}

// Differs from BeginExclusiveSession by the optimization flags and is paired with EndSession.
// token is an output and stays as it was when db is null.
int CDatabaseRequestManager::BeginSession(CAssetDatabase* db, std::uint32_t optimizationFlags, std::int32_t* token)
{
    return db ? db->GetProtocols()->BeginSession(db, optimizationFlags, token) : kDBRequestFailed;
}

// Takes no token, though the begin call gave one out: the protocols get only db, so it has to be
// the database object that stands for the session.
int CDatabaseRequestManager::EndExclusiveSession(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->EndExclusiveSession(db) : kDBRequestFailed;
}

// Counterpart of BeginSession. The return code is all a caller learns here, so a failed end can be
// noticed only by testing it.
int CDatabaseRequestManager::EndSession(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->EndSession(db) : kDBRequestFailed;
}

// No pooled connection is closed here first; CloseCatalogConnections is a call of its own, and
// this method leaves that matter to the protocols.
int CDatabaseRequestManager::DeleteCatalog(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->DeleteCatalog(db) : kDBRequestFailed;
}

// Chosen when the second argument is a record. The request is about this one record, with flags
// and ids as further pointers to pass along.
int CDatabaseRequestManager::GetAssetInfo(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t* flags,
                                          CDBIDVector* ids)
{
    return db ? db->GetProtocols()->GetAssetInfo(db, record, flags, ids) : kDBRequestFailed;
}

// This overload and the one for a single asset below both take six arguments. The second decides:
// a pointer to ids leads here, a plain id leads there.
int CDatabaseRequestManager::GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                          const CDBIDVector* fieldSelection, CDBAssetRec** records, int* recordCount)
{
    return db ? db->GetProtocols()->GetAssetInfo(db, assetIds, count, fieldSelection, records, recordCount)
              : kDBRequestFailed;
}

// Adds option in front of the outputs. The shorter overload does not come through here with a
// default option; the two reach separate protocol methods, so a change to one does not carry over
// to the other.
int CDatabaseRequestManager::GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                          const CDBIDVector* fieldList, std::uint32_t option, CDBAssetRec** records,
                                          int* recordCount)
{
    return db ? db->GetProtocols()->GetAssetInfo(db, assetIds, count, fieldList, option, records, recordCount)
              : kDBRequestFailed;
}

// Differs from the overload above only in its last two arguments, which are id lists instead of
// records. Passing nullptr for both is ambiguous and does not compile; give at least one of them
// its type.
int CDatabaseRequestManager::GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                          const CDBIDVector* fields, std::uint32_t option, CDBIDVector* found,
                                          CDBIDVector* missing)
{
    return db ? db->GetProtocols()->GetAssetInfo(db, assetIds, count, fields, option, found, missing)
              : kDBRequestFailed;
}

// For one asset: the fields come as a pointer with a count and not as a CDBIDVector, and the
// caller supplies the record, so there is no array of results to take over.
int CDatabaseRequestManager::GetAssetInfo(CAssetDatabase* db, std::int64_t assetId, std::uint32_t* flags,
                                          const std::int64_t* fieldIds, int fieldCount, CDBAssetRec* record)
{
    return db ? db->GetProtocols()->GetAssetInfo(db, assetId, flags, fieldIds, fieldCount, record) : kDBRequestFailed;
}

// Two arrays go in, each with its own count, and a third comes out through records and
// recordCount. Keep count and valueCount apart; both are int and would change places unnoticed.
int CDatabaseRequestManager::GetAssetBasicInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                               const std::int64_t* values, int valueCount, CDBAssetBasicRec** records,
                                               int* recordCount)
{
    return db ? db->GetProtocols()->GetAssetBasicInfo(db, assetIds, count, values, valueCount, records, recordCount)
              : kDBRequestFailed;
}

// The record is not const, so the protocols may write to it. Pass a copy if the values as they
// were before the call are still needed.
int CDatabaseRequestManager::AddAsset(CAssetDatabase* db, CDBAssetRec* record)
{
    return db ? db->GetProtocols()->AddAsset(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditAsset(CAssetDatabase* db, CDBAssetRec* record)
{
    return db ? db->GetProtocols()->EditAsset(db, record) : kDBRequestFailed;
}

// Forwarded like the named operations, so the answer comes from the protocols and is not a fixed
// code chosen here.
int CDatabaseRequestManager::Reserved18(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->Reserved18(db) : kDBRequestFailed;
}

// One count covers both arrays: the sort order at index i goes with the asset id at index i, so
// each array needs at least count entries. For 3 assets, 3 sort orders have to be readable.
int CDatabaseRequestManager::UpdateAssets(CAssetDatabase* db, const std::int64_t* assetIds,
                                          const std::int32_t* sortOrders, int count)
{
    return db ? db->GetProtocols()->UpdateAssets(db, assetIds, sortOrders, count) : kDBRequestFailed;
}

// Takes one record per asset, where the overload above changes nothing but sort orders. notFound
// is an output that stands right before the input addIfMissing; one is a pointer to int, the other
// an int.
int CDatabaseRequestManager::UpdateAssets(CAssetDatabase* db, CDBAssetRec* records, int count, int* notFound,
                                          int addIfMissing, std::uint32_t updateOption)
{
    return db ? db->GetProtocols()->UpdateAssets(db, records, count, notFound, addIfMissing, updateOption)
              : kDBRequestFailed;
}

// For a single asset pass the address of its id and a count of 1, as AddAssetToKeywords does.
int CDatabaseRequestManager::DeleteAsset(CAssetDatabase* db, const std::int64_t* assetIds, int count)
{
    return db ? db->GetProtocols()->DeleteAsset(db, assetIds, count) : kDBRequestFailed;
}

// The ids come as a CDBIDVector, which knows its own length, so there is no count to keep in step
// with it.
int CDatabaseRequestManager::SetAssetFolder(CAssetDatabase* db, const CDBIDVector* assetIds, std::int64_t folderId)
{
    return db ? db->GetProtocols()->SetAssetFolder(db, assetIds, folderId) : kDBRequestFailed;
}

// Pass the options as unsigned values, for instance 0u and 0u. With plain 0 and 0 the compiler
// takes the overload below: 0 also converts to a null pointer, and the second 0 fits its int count
// exactly.
int CDatabaseRequestManager::InitFields(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t option1,
                                        std::uint32_t option2)
{
    return db ? db->GetProtocols()->InitFields(db, record, option1, option2) : kDBRequestFailed;
}

// maps is an array of pointers, count entries long, so the maps can lie anywhere in memory and
// need not be neighbours.
int CDatabaseRequestManager::InitFields(CAssetDatabase* db, CDBAssetRec* record, CDBFieldValueRecMap** maps, int count)
{
    return db ? db->GetProtocols()->InitFields(db, record, maps, count) : kDBRequestFailed;
}

// The ids are of different things, first the asset to copy and then the folder for the copy. Both
// are 64-bit integers, so swapping them compiles.
int CDatabaseRequestManager::CopyAsset(CAssetDatabase* db, std::int64_t assetId, std::int64_t folderId,
                                       const char16_t* name, CDBAssetRec* record)
{
    return db ? db->GetProtocols()->CopyAsset(db, assetId, folderId, name, record) : kDBRequestFailed;
}

// One record of values serves all the ids, whereas the UpdateAssets overload with records takes
// one record for each asset. count therefore counts the ids and not the records.
int CDatabaseRequestManager::UpdateAssetsAndNotify(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                   CDBAssetRec* values)
{
    return db ? db->GetProtocols()->UpdateAssetsAndNotify(db, assetIds, count, values) : kDBRequestFailed;
}

// request is the only argument besides db and is not const, so it carries the question in and is
// also the only place where an answer can come back.
int CDatabaseRequestManager::GetScanInfo(CAssetDatabase* db, CDBScanInfoRequest* request)
{
    return db ? db->GetProtocols()->GetScanInfo(db, request) : kDBRequestFailed;
}

// Has the same parameters as GetCategoryStatusList and GetKeywordStatusList. The map type does not
// say which of the three filled it, so don't mix their results.
int CDatabaseRequestManager::GetRatingStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                 CDBStatusMap* statuses)
{
    return db ? db->GetProtocols()->GetRatingStatusList(db, assetIds, count, statuses) : kDBRequestFailed;
}

int CDatabaseRequestManager::UpdateFileAndImageTypes(CAssetDatabase* db, CDBAssetRec* record)
{
    return db ? db->GetProtocols()->UpdateFileAndImageTypes(db, record) : kDBRequestFailed;
}

// Direct counterpart of GetAssetListAsync: the query is the same, but the ids come back in
// assetIds by the time the call returns.
int CDatabaseRequestManager::GetAssetList(CAssetDatabase* db, const CDBAssetListQuery* query, CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetAssetList(db, query, assetIds) : kDBRequestFailed;
}

// An asset is looked up by folder and name together; the name alone is no argument for a lookup
// here. The id comes back through assetId, the outcome through the return code.
int CDatabaseRequestManager::GetAssetID(CAssetDatabase* db, std::int64_t folderId, const char16_t* name,
                                        std::int64_t* assetId)
{
    return db ? db->GetProtocols()->GetAssetID(db, folderId, name, assetId) : kDBRequestFailed;
}

// from and to are passed by value as timestamps. A CDBDate is accepted too, but then only its
// midnight is passed: a day made from 864,000,000,005 ticks arrives as 864,000,000,000. As the
// upper end it therefore stands for the start of that day.
int CDatabaseRequestManager::GetDateCount(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to,
                                          std::int32_t granularity, CDBDateCountRec** records, std::int32_t* count,
                                          std::int32_t dateTag, const CDBDateFilter* filter)
{
    return db ? db->GetProtocols()->GetDateCount(db, from, to, granularity, records, count, dateTag, filter)
              : kDBRequestFailed;
}

// dateTag says which date of an asset is read; kCatalogDateTag, 18, stands for the catalogue date.
// The filter's empty type list keeps all types, so leaving the list empty does not mean that
// nothing matches.
int CDatabaseRequestManager::GetDateRange(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* first,
                                          CDBTimestamp* last, std::int32_t dateTag, const CDBDateFilter* filter)
{
    return db ? db->GetProtocols()->GetDateRange(db, from, to, first, last, dateTag, filter) : kDBRequestFailed;
}

// Gives back a single date through next. A default CDBTimestamp holds 0 and counts as empty, so
// setting next to that before the call lets the caller recognise a value that was not written.
int CDatabaseRequestManager::GetNextDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* next,
                                         std::int32_t dateTag, const CDBDateFilter* filter)
{
    return db ? db->GetProtocols()->GetNextDate(db, from, to, next, dateTag, filter) : kDBRequestFailed;
}

// Takes its bounds in the same order as GetNextDate, from before to, although the name points the
// other way. Don't swap them for the backward step.
int CDatabaseRequestManager::GetPreviousDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to,
                                             CDBTimestamp* previous, std::int32_t dateTag, const CDBDateFilter* filter)
{
    return db ? db->GetProtocols()->GetPreviousDate(db, from, to, previous, dateTag, filter) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetAssetIDList(CAssetDatabase* db, std::int64_t folderId, CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetAssetIDList(db, folderId, assetIds) : kDBRequestFailed;
}

// Gives the same record type as GetAssetBasicInfo but has no list of values to choose from, so the
// two can share the code that handles their results.
int CDatabaseRequestManager::GetBrowseInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                           CDBAssetBasicRec** records, int* recordCount)
{
    return db ? db->GetProtocols()->GetBrowseInfo(db, assetIds, count, records, recordCount) : kDBRequestFailed;
}

// Assets come first, categories second, and the result last. All three are id vectors, and the
// compiler stops a mix-up only where a const vector would have to serve as found.
int CDatabaseRequestManager::AreAssetsInCategories(CAssetDatabase* db, const CDBIDVector* assetIds,
                                                   const CDBIDVector* categoryIds, CDBIDVector* found)
{
    return db ? db->GetProtocols()->AreAssetsInCategories(db, assetIds, categoryIds, found) : kDBRequestFailed;
}

// The keyword counterpart of AreAssetsInCategories. The second list is then read as keyword ids;
// passing category ids would compile just as well.
int CDatabaseRequestManager::AreAssetsInKeywords(CAssetDatabase* db, const CDBIDVector* assetIds,
                                                 const CDBIDVector* keywordIds, CDBIDVector* found)
{
    return db ? db->GetProtocols()->AreAssetsInKeywords(db, assetIds, keywordIds, found) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetTaggedAssets(CAssetDatabase* db, CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetTaggedAssets(db, assetIds) : kDBRequestFailed;
}

// values is one list of texts, so the method gives no counts or ids beside them.
int CDatabaseRequestManager::GetAutoCategoryItems(CAssetDatabase* db, std::int64_t fieldKey,
                                                  std::vector<std::u16string>* values)
{
    return db ? db->GetProtocols()->GetAutoCategoryItems(db, fieldKey, values) : kDBRequestFailed;
}

// The count is 32 bits wide here and 64 bits in GetThumbnailCount; a variable meant for one does
// not fit the other's pointer. It stays unwritten on a null db, so a 0 set before the call must
// not be taken for an empty catalogue.
int CDatabaseRequestManager::GetAssetCount(CAssetDatabase* db, std::int32_t* count)
{
    return db ? db->GetProtocols()->GetAssetCount(db, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetFieldSetFieldList(CAssetDatabase* db, CDBFieldSetFieldRec** records, int* count)
{
    return db ? db->GetProtocols()->GetFieldSetFieldList(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetFieldSetFieldIDsOrderByClientID(CAssetDatabase* db, CDBIDVector* fieldIds,
                                                                CDBIDVector* clientIds)
{
    return db ? db->GetProtocols()->GetFieldSetFieldIDsOrderByClientID(db, fieldIds, clientIds) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetFieldSetFieldInfo(CAssetDatabase* db, std::int64_t fieldId, CDBFieldSetFieldRec* record)
{
    return db ? db->GetProtocols()->GetFieldSetFieldInfo(db, fieldId, record) : kDBRequestFailed;
}

// Takes field ids with a count, while AddFieldSetFields takes records. To undo an add, the ids
// have to be collected from somewhere first.
int CDatabaseRequestManager::DeleteFieldSetFields(CAssetDatabase* db, const std::int64_t* fieldIds, int count)
{
    return db ? db->GetProtocols()->DeleteFieldSetFields(db, fieldIds, count) : kDBRequestFailed;
}

// The client id goes beside the record and not only inside it, so the protocols get the field's
// record and the wanted id as two separate values.
int CDatabaseRequestManager::UpdateClientID(CAssetDatabase* db, CDBFieldSetFieldRec* record, std::int32_t clientId)
{
    return db ? db->GetProtocols()->UpdateClientID(db, record, clientId) : kDBRequestFailed;
}

// The two arrays are independent, each with its own count, unlike the UpdateAssets overload whose
// two arrays share one. They have the same element type, so keep each pointer next to its own
// count.
int CDatabaseRequestManager::AddFieldSetFields(CAssetDatabase* db, CDBFieldSetFieldRec* fields, int count,
                                               CDBFieldSetFieldRec* second, int secondCount)
{
    return db ? db->GetProtocols()->AddFieldSetFields(db, fields, count, second, secondCount) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetThumbDefnList(CAssetDatabase* db, CDBThumbDefnRec** records, int* count)
{
    return db ? db->GetProtocols()->GetThumbDefnList(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record)
{
    return db ? db->GetProtocols()->AddThumbDefn(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record)
{
    return db ? db->GetProtocols()->EditThumbDefn(db, record) : kDBRequestFailed;
}

// Takes a whole record, where DeleteFileType and DeleteAssetType take an id. A caller that holds
// only an id needs a record to put it in.
int CDatabaseRequestManager::DeleteThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record)
{
    return db ? db->GetProtocols()->DeleteThumbDefn(db, record) : kDBRequestFailed;
}

// Finds a thumbnail by definition and asset together. The extra folder path and the record tell
// this overload from the next, which takes the same two ids.
int CDatabaseRequestManager::GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                              const char16_t* folderPath, CDBThumbnailRec* record)
{
    return db ? db->GetProtocols()->GetThumbnailInfo(db, definitionId, assetId, folderPath, record) : kDBRequestFailed;
}

// Same two ids as above, but the result is a plain byte vector without a record, for callers that
// need nothing else about the thumbnail.
int CDatabaseRequestManager::GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                              std::vector<std::uint8_t>* buffer)
{
    return db ? db->GetProtocols()->GetThumbnailInfo(db, definitionId, assetId, buffer) : kDBRequestFailed;
}

// thumbnailId is the id of the thumbnail itself, not that of its definition or its asset. All of
// them are 64-bit integers, so only the caller can keep them apart.
int CDatabaseRequestManager::GetThumbnailInfo(CAssetDatabase* db, std::int64_t thumbnailId, CDBThumbnailRec* record)
{
    return db ? db->GetProtocols()->GetThumbnailInfo(db, thumbnailId, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddThumbnail(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return db ? db->GetProtocols()->AddThumbnail(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditThumbnail(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return db ? db->GetProtocols()->EditThumbnail(db, record) : kDBRequestFailed;
}

// The definition id comes before the asset id, as in the other calls that name a thumbnail by this
// pair. Reversed ids would compile and name another pair.
int CDatabaseRequestManager::DeleteThumbnail(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId)
{
    return db ? db->GetProtocols()->DeleteThumbnail(db, definitionId, assetId) : kDBRequestFailed;
}

// The answer is in exists, not in the return code: a thumbnail that does not exist is no failed
// request. Test the code first, then read exists.
int CDatabaseRequestManager::DoesThumbnailExist(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                                std::int32_t* exists)
{
    return db ? db->GetProtocols()->DoesThumbnailExist(db, definitionId, assetId, exists) : kDBRequestFailed;
}

// The size is a double, which holds whole numbers exactly up to 9,007,199,254,740,992. Beyond
// that, sums are rounded, so don't compare such sizes for equality.
int CDatabaseRequestManager::GetTotalThumbnailSize(CAssetDatabase* db, const std::int64_t* definitionIds, int count,
                                                   double* size)
{
    return db ? db->GetProtocols()->GetTotalThumbnailSize(db, definitionIds, count, size) : kDBRequestFailed;
}

// records is a plain pointer here: the caller brings an array of count entries and the protocols
// fill it in place. The list calls with a pointer to a pointer give back an array instead, so the
// two forms can't be exchanged.
int CDatabaseRequestManager::GetThumbnailBatch(CAssetDatabase* db, std::int64_t definitionId, CDBThumbnailRec* records,
                                               int count)
{
    return db ? db->GetProtocols()->GetThumbnailBatch(db, definitionId, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::SetThumbnailInfo(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return db ? db->GetProtocols()->SetThumbnailInfo(db, record) : kDBRequestFailed;
}

// option comes after the output here. Use the same option for this check and for
// DeleteThumbnailsInFolder if the check is meant to tell what the deletion would concern.
int CDatabaseRequestManager::DoAnyThumbnailsExistInFolder(CAssetDatabase* db, std::int64_t folderId,
                                                          std::int32_t* exists, std::uint32_t option)
{
    return db ? db->GetProtocols()->DoAnyThumbnailsExistInFolder(db, folderId, exists, option) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteThumbnailsInFolder(CAssetDatabase* db, std::int64_t folderId, std::uint32_t option)
{
    return db ? db->GetProtocols()->DeleteThumbnailsInFolder(db, folderId, option) : kDBRequestFailed;
}

// 64 bits wide, unlike GetAssetCount. One asset can be paired with several thumbnail definitions,
// so this number can exceed the number of assets.
int CDatabaseRequestManager::GetThumbnailCount(CAssetDatabase* db, std::int64_t* count, std::uint32_t option)
{
    return db ? db->GetProtocols()->GetThumbnailCount(db, count, option) : kDBRequestFailed;
}

// No separate size parameters exist, so the record has to name the thumbnail on the way in and
// take the sizes on the way out.
int CDatabaseRequestManager::GetThumbnailSizes(CAssetDatabase* db, CDBThumbnailRec* record)
{
    return db ? db->GetProtocols()->GetThumbnailSizes(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetDateInfoList(CAssetDatabase* db, const CDBDateRangeRec* query, CDBDateInfoRec** records,
                                             int* count)
{
    return db ? db->GetProtocols()->GetDateInfoList(db, query, records, count) : kDBRequestFailed;
}

// A timestamp has to be converted to CDBDate explicitly, and that conversion cuts it to midnight
// UTC. Two times on the same UTC day therefore ask for the same list: ticks 864,000,000,005 and
// 864,000,000,900 both become 864,000,000,000.
int CDatabaseRequestManager::GetDateInfoListByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec** records,
                                                   int* count)
{
    return db ? db->GetProtocols()->GetDateInfoListByDate(db, date, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddDateInfo(CAssetDatabase* db, CDBDateInfoRec* record)
{
    return db ? db->GetProtocols()->AddDateInfo(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditDateInfo(CAssetDatabase* db, CDBDateInfoRec* record)
{
    return db ? db->GetProtocols()->EditDateInfo(db, record) : kDBRequestFailed;
}

// Deletes by id, whereas DeleteDateInfoByDate names a day. The types don't convert into each other
// by themselves, so an id can't slip in as a date.
int CDatabaseRequestManager::DeleteDateInfo(CAssetDatabase* db, std::int64_t dateInfoId)
{
    return db ? db->GetProtocols()->DeleteDateInfo(db, dateInfoId) : kDBRequestFailed;
}

// The date is passed separately from the record, so the day that is looked up need not be taken
// from the record's own contents.
int CDatabaseRequestManager::UpdateDateInfoByDate(CAssetDatabase* db, CDBDateInfoRec* record, CDBDate date)
{
    return db ? db->GetProtocols()->UpdateDateInfoByDate(db, record, date) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteDateInfoByDate(CAssetDatabase* db, CDBDate date)
{
    return db ? db->GetProtocols()->DeleteDateInfoByDate(db, date) : kDBRequestFailed;
}

// Fills two outputs in one call, the record and the asset ids, which spares the caller a second
// request for the ids.
int CDatabaseRequestManager::GetDateInfoByID(CAssetDatabase* db, std::int64_t dateInfoId, CDBDateInfoRec* record,
                                             CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetDateInfoByID(db, dateInfoId, record, assetIds) : kDBRequestFailed;
}

// Same outputs as GetDateInfoByID, but found by day. The time of day is already gone from a
// CDBDate, so it plays no part in the lookup.
int CDatabaseRequestManager::GetDateInfoByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec* record,
                                               CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetDateInfoByDate(db, date, record, assetIds) : kDBRequestFailed;
}

// Takes the records as one array, count entries long, so several days can be handed over in a
// single request.
int CDatabaseRequestManager::UpdateDateInfoRecs(CAssetDatabase* db, CDBDateInfoRec* records, int count)
{
    return db ? db->GetProtocols()->UpdateDateInfoRecs(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::FillCalendarThumbnail(CAssetDatabase* db, CDBDateInfoRec* record, CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->FillCalendarThumbnail(db, record, assetIds) : kDBRequestFailed;
}

// Fills a record the caller supplies, where GetFolderRootList gives back an array. The id is that
// of a folder root and not that of a folder.
int CDatabaseRequestManager::GetFolderRootRec(CAssetDatabase* db, std::int64_t folderRootId, CDBFolderRootRec* record)
{
    return db ? db->GetProtocols()->GetFolderRootRec(db, folderRootId, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetFolderRootList(CAssetDatabase* db, CDBFolderRootRec** records, int* count)
{
    return db ? db->GetProtocols()->GetFolderRootList(db, records, count) : kDBRequestFailed;
}

// Looks a root up by path and not by id. The argument types match GetVaultrineFolderRoot, where
// the text is a name, so a path passed there would compile too.
int CDatabaseRequestManager::GetFolderRootByDBPath(CAssetDatabase* db, const char16_t* path, CDBFolderRootRec* record)
{
    return db ? db->GetProtocols()->GetFolderRootByDBPath(db, path, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetVaultrineFolderRoot(CAssetDatabase* db, const char16_t* name, CDBFolderRootRec* record)
{
    return db ? db->GetProtocols()->GetVaultrineFolderRoot(db, name, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record)
{
    return db ? db->GetProtocols()->AddFolderRoot(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record)
{
    return db ? db->GetProtocols()->EditFolderRoot(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteFolderRoot(CAssetDatabase* db, std::int64_t folderRootId)
{
    return db ? db->GetProtocols()->DeleteFolderRoot(db, folderRootId) : kDBRequestFailed;
}

// Same parameters as GetFolderRootList, so code that reads the list works with either call; which
// roots are meant depends only on the method chosen.
int CDatabaseRequestManager::GetLocalFolderRootRecs(CAssetDatabase* db, CDBFolderRootRec** records, int* count)
{
    return db ? db->GetProtocols()->GetLocalFolderRootRecs(db, records, count) : kDBRequestFailed;
}

// Here the path comes together with a folder root; the shorter overload further down takes a path
// alone. Adding or dropping the root id selects the other one, so check that the path suits the
// call.
int CDatabaseRequestManager::GetFolderID(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                                         std::int64_t* folderId)
{
    return db ? db->GetProtocols()->GetFolderID(db, folderRootId, path, folderId) : kDBRequestFailed;
}

// A literal 0 as the second argument is ambiguous between this overload and the one that takes a
// folder id, because 0 converts to both a pointer and a 64-bit integer. nullptr leads here.
int CDatabaseRequestManager::GetFolderInfo(CAssetDatabase* db, const char16_t* path, CDBFolderRec* record)
{
    return db ? db->GetProtocols()->GetFolderInfo(db, path, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetFolderInfo(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                                           CDBFolderRec* record)
{
    return db ? db->GetProtocols()->GetFolderInfo(db, folderRootId, path, record) : kDBRequestFailed;
}

// Pass a variable or a constant of type std::int64_t as the id, so that the call is clearly this
// one and not the lookup by path.
int CDatabaseRequestManager::GetFolderInfo(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec* record)
{
    return db ? db->GetProtocols()->GetFolderInfo(db, folderId, record) : kDBRequestFailed;
}

// Goes the opposite way to GetFolderID: an id goes in and the text comes out. path is a string
// object, so no buffer length has to be agreed on.
int CDatabaseRequestManager::GetFolderPath(CAssetDatabase* db, std::int64_t folderId, std::u16string* path)
{
    return db ? db->GetProtocols()->GetFolderPath(db, folderId, path) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddFolder(CAssetDatabase* db, CDBFolderRec* record)
{
    return db ? db->GetProtocols()->AddFolder(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditFolder(CAssetDatabase* db, CDBFolderRec* record)
{
    return db ? db->GetProtocols()->EditFolder(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteFolder(CAssetDatabase* db, std::int64_t folderId)
{
    return db ? db->GetProtocols()->DeleteFolder(db, folderId) : kDBRequestFailed;
}

// GetChildList has exactly the same parameters. Swapping the two compiles and changes only which
// folders come back, so check the name when the list looks too long or too short.
int CDatabaseRequestManager::GetFolderTree(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records,
                                           int* count)
{
    return db ? db->GetProtocols()->GetFolderTree(db, folderId, records, count) : kDBRequestFailed;
}

// The folder to move comes first and its new parent second, the order MoveCategoryTree and
// MoveKeywordTree use as well. Reversed, the call would ask for the parent to be moved below its
// child.
int CDatabaseRequestManager::MoveFolderTree(CAssetDatabase* db, std::int64_t folderId, std::int64_t newParentId)
{
    return db ? db->GetProtocols()->MoveFolderTree(db, folderId, newParentId) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetFolderID(CAssetDatabase* db, const char16_t* path, std::int64_t* folderId)
{
    return db ? db->GetProtocols()->GetFolderID(db, path, folderId) : kDBRequestFailed;
}

// excluded is an integer and not a bool, and it is handed on unchanged, so a value other than 0
// and 1 reaches the protocols as it is.
int CDatabaseRequestManager::SetFolderExclusionState(CAssetDatabase* db, std::int64_t folderId, std::int32_t excluded)
{
    return db ? db->GetProtocols()->SetFolderExclusionState(db, folderId, excluded) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetChildList(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count)
{
    return db ? db->GetProtocols()->GetChildList(db, folderId, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetExclusionPaths(CAssetDatabase* db, std::int64_t folderId,
                                               std::vector<std::u16string>* paths)
{
    return db ? db->GetProtocols()->GetExclusionPaths(db, folderId, paths) : kDBRequestFailed;
}

// The folder is named by its id and only the new path is text, whereas RebindSpecialFolder names
// the old place by its path as well.
int CDatabaseRequestManager::RebindFolder(CAssetDatabase* db, std::int64_t folderId, const char16_t* newPath)
{
    return db ? db->GetProtocols()->RebindFolder(db, folderId, newPath) : kDBRequestFailed;
}

// list and ids are both id vectors, separated by option and id. They are different arguments, so
// passing the same vector for both would make them share one object.
int CDatabaseRequestManager::GetOfflineEditList(CAssetDatabase* db, CDBIDVector* list, std::uint32_t option,
                                                std::int64_t* id, CDBIDVector* ids)
{
    return db ? db->GetProtocols()->GetOfflineEditList(db, list, option, id, ids) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetFileTypeList(CAssetDatabase* db, const char16_t* filter, CDBFileTypeRec** records,
                                             int* count)
{
    return db ? db->GetProtocols()->GetFileTypeList(db, filter, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddFileType(CAssetDatabase* db, CDBFileTypeRec* record)
{
    return db ? db->GetProtocols()->AddFileType(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditFileType(CAssetDatabase* db, CDBFileTypeRec* record)
{
    return db ? db->GetProtocols()->EditFileType(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteFileType(CAssetDatabase* db, std::int64_t fileTypeId)
{
    return db ? db->GetProtocols()->DeleteFileType(db, fileTypeId) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** records, int* count)
{
    return db ? db->GetProtocols()->GetAssetTypeList(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record)
{
    return db ? db->GetProtocols()->AddAssetType(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditAssetType(CAssetDatabase* db, CDBAssetTypeRec* record)
{
    return db ? db->GetProtocols()->EditAssetType(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteAssetType(CAssetDatabase* db, std::int64_t assetTypeId)
{
    return db ? db->GetProtocols()->DeleteAssetType(db, assetTypeId) : kDBRequestFailed;
}

// The asset type comes first and the file type second, in this call and in
// RemoveFileTypeFromAssetType. Both are 64-bit ids, so the order is the only protection against
// linking the wrong pair.
int CDatabaseRequestManager::AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t assetTypeId,
                                                    std::int64_t fileTypeId)
{
    return db ? db->GetProtocols()->AddFileTypeToAssetType(db, assetTypeId, fileTypeId) : kDBRequestFailed;
}

int CDatabaseRequestManager::RemoveFileTypeFromAssetType(CAssetDatabase* db, std::int64_t assetTypeId,
                                                         std::int64_t fileTypeId)
{
    return db ? db->GetProtocols()->RemoveFileTypeFromAssetType(db, assetTypeId, fileTypeId) : kDBRequestFailed;
}

// The id narrows the list to one asset type; GetFileTypeList takes a text filter instead. Both
// give back the same record type.
int CDatabaseRequestManager::GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId,
                                                         CDBFileTypeRec** records, int* count)
{
    return db ? db->GetProtocols()->GetFileTypeListForAssetType(db, assetTypeId, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetCategoryRootList(CAssetDatabase* db, CDBCategoryRootRec** records, int* count)
{
    return db ? db->GetProtocols()->GetCategoryRootList(db, records, count) : kDBRequestFailed;
}

// categoryId is an output of its own beside the record: a category root and the category that
// belongs to it have different ids. AddCategory wants both kinds, so keep them apart.
int CDatabaseRequestManager::AddCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record, std::int64_t* categoryId,
                                             std::uint32_t option)
{
    return db ? db->GetProtocols()->AddCategoryRoot(db, record, categoryId, option) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record)
{
    return db ? db->GetProtocols()->EditCategoryRoot(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteCategoryRoot(CAssetDatabase* db, std::int64_t categoryRootId)
{
    return db ? db->GetProtocols()->DeleteCategoryRoot(db, categoryRootId) : kDBRequestFailed;
}

// Turns a category root id into the category id that belongs to it, for use where a parent
// category is asked for.
int CDatabaseRequestManager::GetCategoryIDByRootID(CAssetDatabase* db, std::int64_t categoryRootId,
                                                   std::int64_t* categoryId)
{
    return db ? db->GetProtocols()->GetCategoryIDByRootID(db, categoryRootId, categoryId) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetCategoryInfo(CAssetDatabase* db, std::int64_t categoryId, CDBCategoryRec* record)
{
    return db ? db->GetProtocols()->GetCategoryInfo(db, categoryId, record) : kDBRequestFailed;
}

// The parent and the root go beside the record. The tree copy shows what a caller fills in: just
// NAME and ATTRS, with the new CAT_ID read back from the record after the add.
int CDatabaseRequestManager::AddCategory(CAssetDatabase* db, std::int64_t parentId, std::int64_t categoryRootId,
                                         CDBCategoryRec* record)
{
    return db ? db->GetProtocols()->AddCategory(db, parentId, categoryRootId, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditCategory(CAssetDatabase* db, CDBCategoryRec* record)
{
    return db ? db->GetProtocols()->EditCategory(db, record) : kDBRequestFailed;
}

// force is passed on unread, as an integer. DeleteKeyword has the same parameter, so treat the two
// calls alike when deleting either kind of item.
int CDatabaseRequestManager::DeleteCategory(CAssetDatabase* db, std::int64_t categoryId, std::int32_t force)
{
    return db ? db->GetProtocols()->DeleteCategory(db, categoryId, force) : kDBRequestFailed;
}

// The result is a tree object and not an array with a count, so nesting does not have to be
// rebuilt from parent ids.
int CDatabaseRequestManager::GetCategoryTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                                             CDBCategoryTree* tree)
{
    return db ? db->GetProtocols()->GetCategoryTree(db, parentId, option, tree) : kDBRequestFailed;
}

int CDatabaseRequestManager::MoveCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId)
{
    return db ? db->GetProtocols()->MoveCategoryTree(db, categoryId, newParentId) : kDBRequestFailed;
}

// Despite the singular name, categoryIds can hold several ids. For one category pass a vector with
// one entry, as the category tree copy does.
int CDatabaseRequestManager::AddAssetsToCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                 const CDBIDVector* categoryIds)
{
    return db ? db->GetProtocols()->AddAssetsToCategory(db, assetIds, count, categoryIds) : kDBRequestFailed;
}

// Mirrors AddAssetsToCategory argument for argument, so the same lists can be used to take back an
// add.
int CDatabaseRequestManager::RemoveAssetsFromCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                      const CDBIDVector* categoryIds)
{
    return db ? db->GetProtocols()->RemoveAssetsFromCategory(db, assetIds, count, categoryIds) : kDBRequestFailed;
}

// This sort order belongs to a category and an asset together. The sort orders in UpdateAssets
// come without a category, so the two are not interchangeable.
int CDatabaseRequestManager::GetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                                          std::int32_t* sortOrder)
{
    return db ? db->GetProtocols()->GetSortOrder(db, categoryId, assetId, sortOrder) : kDBRequestFailed;
}

int CDatabaseRequestManager::SetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                                          std::int32_t sortOrder)
{
    return db ? db->GetProtocols()->SetSortOrder(db, categoryId, assetId, sortOrder) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetCategoryStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                   CDBStatusMap* statuses)
{
    return db ? db->GetProtocols()->GetCategoryStatusList(db, assetIds, count, statuses) : kDBRequestFailed;
}

// CDBCategoryInterface::CopyCategoryTree accepts a null newId and writes it only after the whole
// subtree has been copied. It gives kDBReadOnly when the catalogue can't be written.
int CDatabaseRequestManager::CopyCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId,
                                              std::int64_t* newId)
{
    return db ? db->GetProtocols()->CopyCategoryTree(db, categoryId, newParentId, newId) : kDBRequestFailed;
}

// The source comes first and the target second, both as plain ids. Swapping them would compile and
// reverse the direction of the merge.
int CDatabaseRequestManager::MergeCategories(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId)
{
    return db ? db->GetProtocols()->MergeCategories(db, sourceId, targetId) : kDBRequestFailed;
}

// flags is an array the caller supplies, one entry per asset id. For 4 ids it needs room for 4
// integers; a single variable is enough only for a count of 1.
int CDatabaseRequestManager::IsAssetCategorized(CAssetDatabase* db, const std::int64_t* assetIds, std::int32_t* flags,
                                                int count)
{
    return db ? db->GetProtocols()->IsAssetCategorized(db, assetIds, flags, count) : kDBRequestFailed;
}

// Has the same parameters as RemoveAssetsFromCategory but reaches a different protocol method, so
// the two must not be exchanged merely because the compiler allows it.
int CDatabaseRequestManager::UncategorizeAssets(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                const CDBIDVector* categoryIds)
{
    return db ? db->GetProtocols()->UncategorizeAssets(db, assetIds, count, categoryIds) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetCategoryAssetJoinList(CAssetDatabase* db, std::int64_t categoryId, std::uint32_t option,
                                                      CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetCategoryAssetJoinList(db, categoryId, option, assetIds) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetKeywordRootRecList(CAssetDatabase* db, CDBKeywordRec** records, int* count)
{
    return db ? db->GetProtocols()->GetKeywordRootRecList(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetKeywordInfo(CAssetDatabase* db, std::int64_t keywordId, CDBKeywordRec* record)
{
    return db ? db->GetProtocols()->GetKeywordInfo(db, keywordId, record) : kDBRequestFailed;
}

// Keywords have no separate root id, unlike AddCategory, so the parent alone places the new one.
// The tree copy fills in just NAME and FLAGS and reads KW_ID afterwards.
int CDatabaseRequestManager::AddKeyword(CAssetDatabase* db, std::int64_t parentId, CDBKeywordRec* record)
{
    return db ? db->GetProtocols()->AddKeyword(db, parentId, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditKeyword(CAssetDatabase* db, CDBKeywordRec* record)
{
    return db ? db->GetProtocols()->EditKeyword(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteKeyword(CAssetDatabase* db, std::int64_t keywordId, std::int32_t force)
{
    return db ? db->GetProtocols()->DeleteKeyword(db, keywordId, force) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetKeywordTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                                            CDBKeywordTree* tree)
{
    return db ? db->GetProtocols()->GetKeywordTree(db, parentId, option, tree) : kDBRequestFailed;
}

int CDatabaseRequestManager::MoveKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId)
{
    return db ? db->GetProtocols()->MoveKeywordTree(db, keywordId, newParentId) : kDBRequestFailed;
}

// Works like CopyCategoryTree, with the same order of ids and the same optional newId, though the
// copying itself lives in CDBKeywordInterface.
int CDatabaseRequestManager::CopyKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId,
                                             std::int64_t* newId)
{
    return db ? db->GetProtocols()->CopyKeywordTree(db, keywordId, newParentId, newId) : kDBRequestFailed;
}

int CDatabaseRequestManager::MergeKeywords(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId)
{
    return db ? db->GetProtocols()->MergeKeywords(db, sourceId, targetId) : kDBRequestFailed;
}

// Keywords are passed as records and not as ids, unlike the categories in AddAssetsToCategory.
// AddAssetToKeywords above is the same call with a single asset.
int CDatabaseRequestManager::AddAssetsToKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                 const CDBKeywordRec* keywords, int keywordCount)
{
    return db ? db->GetProtocols()->AddAssetsToKeywords(db, assetIds, count, keywords, keywordCount) : kDBRequestFailed;
}

// Concerns a single keyword, named by its id, although adding takes records. To take assets out of
// several keywords, call it once for each.
int CDatabaseRequestManager::RemoveAssetsFromKeyword(CAssetDatabase* db, std::int64_t keywordId,
                                                     const std::int64_t* assetIds, int count)
{
    return db ? db->GetProtocols()->RemoveAssetsFromKeyword(db, keywordId, assetIds, count) : kDBRequestFailed;
}

// No keyword is named here, so the request concerns the assets' keywords as a whole. Mind the
// similar name of RemoveAssetsFromKeyword when only one keyword is meant.
int CDatabaseRequestManager::RemoveAssetsKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count)
{
    return db ? db->GetProtocols()->RemoveAssetsKeywords(db, assetIds, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetKeywordStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                  CDBStatusMap* statuses)
{
    return db ? db->GetProtocols()->GetKeywordStatusList(db, assetIds, count, statuses) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetLookupListList(CAssetDatabase* db, CDBLookupListRec** records, int* count)
{
    return db ? db->GetProtocols()->GetLookupListList(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddLookupList(CAssetDatabase* db, CDBLookupListRec* record)
{
    return db ? db->GetProtocols()->AddLookupList(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditLookupList(CAssetDatabase* db, CDBLookupListRec* record)
{
    return db ? db->GetProtocols()->EditLookupList(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteLookupList(CAssetDatabase* db, std::int64_t lookupListId)
{
    return db ? db->GetProtocols()->DeleteLookupList(db, lookupListId) : kDBRequestFailed;
}

// Gives the items as an array with a count. The overload below fills a collection the caller owns
// instead; the number of arguments decides between them.
int CDatabaseRequestManager::GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId,
                                                   CDBLookupListItemRec** records, int* count)
{
    return db ? db->GetProtocols()->GetLookupListItemList(db, lookupListId, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId,
                                                   CDBLookupListItemCollection* items)
{
    return db ? db->GetProtocols()->GetLookupListItemList(db, lookupListId, items) : kDBRequestFailed;
}

// itemId is the id of one entry, whereas GetLookupListItemList takes the id of the list. Both are
// 64-bit integers and easily confused.
int CDatabaseRequestManager::GetLookupListItemInfo(CAssetDatabase* db, std::int64_t itemId,
                                                   CDBLookupListItemRec* record)
{
    return db ? db->GetProtocols()->GetLookupListItemInfo(db, itemId, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record)
{
    return db ? db->GetProtocols()->AddLookupListItem(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record)
{
    return db ? db->GetProtocols()->EditLookupListItem(db, record) : kDBRequestFailed;
}

// Removes one entry by its own id; DeleteLookupList, with the same parameter types, is given the
// id of a whole list. A wrong id of either kind compiles.
int CDatabaseRequestManager::DeleteLookupListItem(CAssetDatabase* db, std::int64_t itemId)
{
    return db ? db->GetProtocols()->DeleteLookupListItem(db, itemId) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetReScanVector(CAssetDatabase* db, CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetReScanVector(db, assetIds) : kDBRequestFailed;
}

// The map goes in as const, so the caller's copy is not changed by the call and can be passed
// again for another database.
int CDatabaseRequestManager::SetImageTypeMap(CAssetDatabase* db, const std::map<std::u16string, int>* imageTypes)
{
    return db ? db->GetProtocols()->SetImageTypeMap(db, imageTypes) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetVaultrineVersion(CAssetDatabase* db, const char16_t* path, std::int32_t* version)
{
    return db ? db->GetProtocols()->GetVaultrineVersion(db, path, version) : kDBRequestFailed;
}

// Direct counterpart of ConvertDatabaseAsync. The overload further down adds a list of texts as a
// sixth argument; each has its own protocol method.
int CDatabaseRequestManager::ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source,
                                             const char16_t* second, const CDBConverterIDs* ids)
{
    return db ? db->GetProtocols()->ConvertDatabase(db, kind, source, second, ids) : kDBRequestFailed;
}

// Opens the bracket that BackupUninit closes. session is an output, and nothing is written to it
// on a null db.
int CDatabaseRequestManager::BackupInit(CAssetDatabase* db, std::int32_t* session)
{
    return db ? db->GetProtocols()->BackupInit(db, session) : kDBRequestFailed;
}

// Takes no session number back, only the choice whether to end the session, so the protocols have
// to know the session from db.
int CDatabaseRequestManager::BackupUninit(CAssetDatabase* db, bool endSession)
{
    return db ? db->GetProtocols()->BackupUninit(db, endSession) : kDBRequestFailed;
}

// Selected when the second argument is text; a unit id as the second argument selects the overload
// below. flags stands before the last text here but at the very end there.
int CDatabaseRequestManager::BackupCatalog(CAssetDatabase* db, const char16_t* target, std::uint32_t flags,
                                           const char16_t* second)
{
    return db ? db->GetProtocols()->BackupCatalog(db, target, flags, second) : kDBRequestFailed;
}

// The only one of the two overloads with an async counterpart, BackupCatalogAsync, which carries
// the same unit, target and flags.
int CDatabaseRequestManager::BackupCatalog(CAssetDatabase* db, std::int64_t unit, const char16_t* target,
                                           std::uint32_t flags)
{
    return db ? db->GetProtocols()->BackupCatalog(db, unit, target, flags) : kDBRequestFailed;
}

// The three options are plain integers side by side, so their order is all that tells them apart.
// ExportCatalogAsync keeps the same parameter order, so a call can be moved from one to the other
// without rearranging it.
int CDatabaseRequestManager::ExportCatalog(CAssetDatabase* db, std::int32_t option1, std::int32_t option2,
                                           std::int32_t option3, const char16_t* target, const std::int64_t* assetIds,
                                           int count, const char16_t* text1, const char16_t* text2)
{
    return db ? db->GetProtocols()->ExportCatalog(db, option1, option2, option3, target, assetIds, count, text1, text2)
              : kDBRequestFailed;
}

int CDatabaseRequestManager::BackupAddAssetBackupRecs(CAssetDatabase* db, const CDBBackupAssetRec* records, int count)
{
    return db ? db->GetProtocols()->BackupAddAssetBackupRecs(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::BackupGenerateBackupRecs(CAssetDatabase* db, const char16_t* path, std::int64_t value1,
                                                      std::int64_t value2)
{
    return db ? db->GetProtocols()->BackupGenerateBackupRecs(db, path, value1, value2) : kDBRequestFailed;
}

// A new CDBTimestamp holds 0, and any value under 10,000 ticks counts as empty. Starting with such
// a timestamp lets the caller see through IsEmpty that no date was written.
int CDatabaseRequestManager::GetLastFullBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path)
{
    return db ? db->GetProtocols()->GetLastFullBackupInfo(db, when, path) : kDBRequestFailed;
}

// Same outputs as GetLastFullBackupInfo, so the two times can be compared directly; the comparison
// works in whole milliseconds. Test both for empty first, since 0 sorts before every real date.
int CDatabaseRequestManager::GetLastIncrementalBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path)
{
    return db ? db->GetProtocols()->GetLastIncrementalBackupInfo(db, when, path) : kDBRequestFailed;
}

int CDatabaseRequestManager::OptimizeDB(CAssetDatabase* db, std::uint32_t flags)
{
    return db ? db->GetProtocols()->OptimizeDB(db, flags) : kDBRequestFailed;
}

// Assets and folders are separate arrays with separate counts. Both arrays hold 64-bit ids, so
// swapping the pairs would compile and treat asset ids as folder ids.
int CDatabaseRequestManager::RemoveOrphans(CAssetDatabase* db, const std::int64_t* assetIds, int assetCount,
                                           const std::int64_t* folderIds, int folderCount)
{
    return db ? db->GetProtocols()->RemoveOrphans(db, assetIds, assetCount, folderIds, folderCount) : kDBRequestFailed;
}

// Passes no flags on, and no default is filled in here either. What happens without flags is
// therefore settled in the protocols' own overload.
int CDatabaseRequestManager::RestoreCatalog(CAssetDatabase* db, const char16_t* source)
{
    return db ? db->GetProtocols()->RestoreCatalog(db, source) : kDBRequestFailed;
}

int CDatabaseRequestManager::RestoreCatalog(CAssetDatabase* db, const char16_t* source, std::uint32_t flags)
{
    return db ? db->GetProtocols()->RestoreCatalog(db, source, flags) : kDBRequestFailed;
}

// source stands between option and option2. Keep that order when adding a parameter, because
// ImportCatalogAsync takes the same list and would otherwise no longer match.
int CDatabaseRequestManager::ImportCatalog(CAssetDatabase* db, std::int32_t option, const char16_t* source,
                                           std::int32_t option2, std::int32_t option3, const char16_t* text1,
                                           const char16_t* text2, std::int64_t value)
{
    return db ? db->GetProtocols()->ImportCatalog(db, option, source, option2, option3, text1, text2, value)
              : kDBRequestFailed;
}

// Takes the same option and source as the start of ImportCatalog, so the roots can be asked for
// with the values the import will use.
int CDatabaseRequestManager::GetImportLocalFolderRootList(CAssetDatabase* db, std::int32_t option,
                                                          const char16_t* source, CDBFolderRootList* roots)
{
    return db ? db->GetProtocols()->GetImportLocalFolderRootList(db, option, source, roots) : kDBRequestFailed;
}

// Takes a kind where the import variant takes an option. Both are 32-bit integers followed by a
// text, so only the method name shows which meaning applies.
int CDatabaseRequestManager::GetConvertFolderRootList(CAssetDatabase* db, std::int32_t kind, const char16_t* path,
                                                      CDBFolderRootList* roots)
{
    return db ? db->GetProtocols()->GetConvertFolderRootList(db, kind, path, roots) : kDBRequestFailed;
}

// Adds texts as an output list to the shorter overload. The async request carries no such list, so
// a caller that needs it has to use this direct call.
int CDatabaseRequestManager::ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source,
                                             const char16_t* second, const CDBConverterIDs* ids,
                                             std::vector<std::u16string>* texts)
{
    return db ? db->GetProtocols()->ConvertDatabase(db, kind, source, second, ids, texts) : kDBRequestFailed;
}

int CDatabaseRequestManager::ImportCatalogFromCD(CAssetDatabase* db, const char16_t* path, const char16_t* second,
                                                 std::uint32_t option)
{
    return db ? db->GetProtocols()->ImportCatalogFromCD(db, path, second, option) : kDBRequestFailed;
}

// Takes several folder ids with a count, while DeleteFolder takes a single id. Use a count of 1 to
// pass one folder.
int CDatabaseRequestManager::RemoveFolderContents(CAssetDatabase* db, const std::int64_t* folderIds, int count)
{
    return db ? db->GetProtocols()->RemoveFolderContents(db, folderIds, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::UpgradeDatabase(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->UpgradeDatabase(db) : kDBRequestFailed;
}

// Four doubles come back in the order total, assets, thumbnails, catalog. As all have the same
// type, a changed order would mislabel the sizes without any compiler message.
int CDatabaseRequestManager::GetBackupSize(CAssetDatabase* db, const CDBBackupUnitRec* record, double* total,
                                           double* assets, double* thumbnails, double* catalog)
{
    return db ? db->GetProtocols()->GetBackupSize(db, record, total, assets, thumbnails, catalog) : kDBRequestFailed;
}

// units is a vector and brings its own length, so there is no separate count and no array to take
// over from the callee.
int CDatabaseRequestManager::GetBackupList(CAssetDatabase* db, std::vector<CDBBackupUnitRec>* units)
{
    return db ? db->GetProtocols()->GetBackupList(db, units) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddBackupUnit(CAssetDatabase* db, std::int64_t value, CDBBackupUnitRec* record)
{
    return db ? db->GetProtocols()->AddBackupUnit(db, value, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::RemoveBackupUnit(CAssetDatabase* db, std::int64_t unit)
{
    return db ? db->GetProtocols()->RemoveBackupUnit(db, unit) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetBackupAssets(CAssetDatabase* db, std::int64_t unit, CDBIDVector* assetIds)
{
    return db ? db->GetProtocols()->GetBackupAssets(db, unit, assetIds) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddBackupAssetInfo(CAssetDatabase* db, const CDBIDVector* assetIds,
                                                CDBBackupUnitRec* record)
{
    return db ? db->GetProtocols()->AddBackupAssetInfo(db, assetIds, record) : kDBRequestFailed;
}

// The asset ids and the unit ids are both const id vectors, with the output between them. Swapping
// the two compiles, so check the order at the call.
int CDatabaseRequestManager::GetRestoreAssets(CAssetDatabase* db, const CDBIDVector* assetIds,
                                              std::vector<CDBRestoreAssetRec>* records, const CDBIDVector* unitIds)
{
    return db ? db->GetProtocols()->GetRestoreAssets(db, assetIds, records, unitIds) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddBackupSpanDiscID(CAssetDatabase* db, std::int64_t unit, const char16_t* discId)
{
    return db ? db->GetProtocols()->AddBackupSpanDiscID(db, unit, discId) : kDBRequestFailed;
}

// The old path comes first. Both are plain texts, so reversing them would ask for the change in
// the opposite direction.
int CDatabaseRequestManager::RebindSpecialFolder(CAssetDatabase* db, const char16_t* oldPath, const char16_t* newPath)
{
    return db ? db->GetProtocols()->RebindSpecialFolder(db, oldPath, newPath) : kDBRequestFailed;
}

// Reports through count and not through the return value, which carries only the request's code.
int CDatabaseRequestManager::ResetRipInfo(CAssetDatabase* db, std::int32_t* count)
{
    return db ? db->GetProtocols()->ResetRipInfo(db, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetSyncDeviceList(CAssetDatabase* db, CDBSyncDeviceRec** records, int* count)
{
    return db ? db->GetProtocols()->GetSyncDeviceList(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record)
{
    return db ? db->GetProtocols()->AddSyncDevice(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record)
{
    return db ? db->GetProtocols()->EditSyncDevice(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteSyncDevice(CAssetDatabase* db, std::int64_t deviceId)
{
    return db ? db->GetProtocols()->DeleteSyncDevice(db, deviceId) : kDBRequestFailed;
}

// Starts from a device and gives many joins; GetJoinSyncDeviceAssetInfo starts from one join id
// and fills one record.
int CDatabaseRequestManager::GetJoinSyncDeviceAssetListBySyncDevice(CAssetDatabase* db, std::int64_t deviceId,
                                                                    std::uint32_t option,
                                                                    CDBJoinSyncDeviceAssetRec** records, int* count)
{
    return db ? db->GetProtocols()->GetJoinSyncDeviceAssetListBySyncDevice(db, deviceId, option, records, count)
              : kDBRequestFailed;
}

int CDatabaseRequestManager::GetJoinSyncDeviceAssetInfo(CAssetDatabase* db, std::int64_t joinId,
                                                        CDBJoinSyncDeviceAssetRec* record)
{
    return db ? db->GetProtocols()->GetJoinSyncDeviceAssetInfo(db, joinId, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record)
{
    return db ? db->GetProtocols()->AddJoinSyncDeviceAsset(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record)
{
    return db ? db->GetProtocols()->EditJoinSyncDeviceAsset(db, record) : kDBRequestFailed;
}

// Expects the id of a join. DeleteJoinRecsMarkedForDeletion has the same parameter types but
// expects a device id, so a mix-up is not caught by the compiler.
int CDatabaseRequestManager::DeleteJoinSyncDeviceAsset(CAssetDatabase* db, std::int64_t joinId)
{
    return db ? db->GetProtocols()->DeleteJoinSyncDeviceAsset(db, joinId) : kDBRequestFailed;
}

// One device id covers a group of join records, so there is no need to list and delete them one at
// a time.
int CDatabaseRequestManager::DeleteJoinRecsMarkedForDeletion(CAssetDatabase* db, std::int64_t deviceId)
{
    return db ? db->GetProtocols()->DeleteJoinRecsMarkedForDeletion(db, deviceId) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetActivityList(CAssetDatabase* db, CDBActivityRec** records, int* count)
{
    return db ? db->GetProtocols()->GetActivityList(db, records, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddActivity(CAssetDatabase* db, CDBActivityRec* record)
{
    return db ? db->GetProtocols()->AddActivity(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditActivity(CAssetDatabase* db, CDBActivityRec* record)
{
    return db ? db->GetProtocols()->EditActivity(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteActivity(CAssetDatabase* db, std::int64_t activityId)
{
    return db ? db->GetProtocols()->DeleteActivity(db, activityId) : kDBRequestFailed;
}

// Names the join by activity and asset. The overload below takes the join's own id, and the number
// of arguments decides between them.
int CDatabaseRequestManager::GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                                      CDBJoinActivityAssetRec* record)
{
    return db ? db->GetProtocols()->GetJoinActivityAssetInfo(db, activityId, assetId, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t joinId,
                                                      CDBJoinActivityAssetRec* record)
{
    return db ? db->GetProtocols()->GetJoinActivityAssetInfo(db, joinId, record) : kDBRequestFailed;
}

// An activity and an asset can be asked for a number of joins, so don't assume that the lookup by
// this pair has exactly one join behind it.
int CDatabaseRequestManager::GetJoinActivityAssetCount(CAssetDatabase* db, std::int64_t activityId,
                                                       std::int64_t assetId, std::int32_t* count)
{
    return db ? db->GetProtocols()->GetJoinActivityAssetCount(db, activityId, assetId, count) : kDBRequestFailed;
}

int CDatabaseRequestManager::AddJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record)
{
    return db ? db->GetProtocols()->AddJoinActivityAsset(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::EditJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record)
{
    return db ? db->GetProtocols()->EditJoinActivityAsset(db, record) : kDBRequestFailed;
}

int CDatabaseRequestManager::DeleteJoinActivityAsset(CAssetDatabase* db, std::int64_t joinId)
{
    return db ? db->GetProtocols()->DeleteJoinActivityAsset(db, joinId) : kDBRequestFailed;
}

// Fills one CDBDateCountRec the caller supplies; GetDateCount gives back an array of the same type
// with its length.
int CDatabaseRequestManager::GetActivityDateCount(CAssetDatabase* db, std::int64_t activityId, CDBDateCountRec* record)
{
    return db ? db->GetProtocols()->GetActivityDateCount(db, activityId, record) : kDBRequestFailed;
}

// Goes through the database's own protocols and so works with any of them, unlike
// PrepareConnection, which goes straight to the manager's pool and refuses others.
int CDatabaseRequestManager::HoldPooledConnection(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->HoldPooledConnection(db) : kDBRequestFailed;
}

int CDatabaseRequestManager::Reserved230(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->Reserved230(db) : kDBRequestFailed;
}

// Named after the pool like its neighbours, yet no connection passes through here: the caller gets
// only a code and has nothing to release.
int CDatabaseRequestManager::TouchPooledConnection(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->TouchPooledConnection(db) : kDBRequestFailed;
}

int CDatabaseRequestManager::Reserved232(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->Reserved232(db) : kDBRequestFailed;
}

// Returns a code and no connection, so whatever is created stays with the protocols and is not the
// caller's to free.
int CDatabaseRequestManager::CreatePooledConnection(CAssetDatabase* db)
{
    return db ? db->GetProtocols()->CreatePooledConnection(db) : kDBRequestFailed;
}
