// Local catalogue-wide maintenance, backup and restore, synchronous and as jobs. The catalogue copy of
// a backup, its file rows, the restore's swap, the catalogue's export and import, and the
// conversions of older catalogues and offline discs (by the converters installed above) are here.

#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/requests/ConnectionManager.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace {

constexpr int kModeExclusive = 2;
constexpr int kModeUpgrade = 3;
constexpr int kAnyMode = -1;

// Result kinds of the jobs: one per type of result data, so a cancelled job's results are freed as
// what they are.
constexpr int kKindRestoreRecs = 3;
constexpr int kKindExportText = 5;
constexpr int kKindImportText = 6;
constexpr int kKindRestoreText = 8;
constexpr int kKindConvertTexts = kConversionResultKind;
constexpr int kKindImportConnectionText = 10;
constexpr int kKindBackupRecs = 11;
constexpr int kKindVaultrineMap = 12;
constexpr int kKindWordTableText = 6;

/// A job whose interface call is not provided: it answers 1042 as its final result.
void NotProvidedWork(CDBConnection* connection, CQueryResultQueue& queue, void*)
{
    auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
    queue.Post(nullptr, face ? face->NotProvided() : kDBRequestFailed, 100);
}

/// A job whose interface call is not provided and posts nothing at all: the reader finds no result.
void SilentWork(CDBConnection*, CQueryResultQueue&, void*) {}

void OptimizeWordTableWork(CDBConnection* connection, CQueryResultQueue& queue, void*)
{
    auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
    const int rc = face ? face->OptimizeWordTable(&queue) : kDBRequestFailed;
    queue.Post(nullptr, MapInterfaceResult(rc), 100);
}

void NoBlock(void*) {}

std::u16string ExchangeText(const char16_t* value)
{
    return value ? std::u16string(value) : std::u16string();
}

/// An export or import with its own copies of the caller's arguments. The drive map travels as the
/// address of the caller's map, which waits for the job's last report.
struct ExchangeBlock {
    bool import = false;
    std::int32_t kind = 0;
    std::int32_t mode = 0;
    std::int32_t parts = 0;
    std::u16string path;
    std::vector<std::int64_t> ids;
    std::u16string myDocuments;
    std::u16string desktop;
    std::int32_t categoryAttributes = 0;
    std::int32_t importFlags = 0;
    const std::map<std::u16string, std::int64_t>* driveMap = nullptr;

    static ExchangeBlock Export(std::int32_t kind, std::int32_t mode, std::int32_t parts, const char16_t* target,
                                const std::int64_t* ids, int count, const char16_t* myDocuments, const char16_t* desktop)
    {
        ExchangeBlock block;
        block.kind = kind;
        block.mode = mode;
        block.parts = parts;
        block.path = ExchangeText(target);
        if (ids && count > 0)
            block.ids.assign(ids, ids + count);
        block.myDocuments = ExchangeText(myDocuments);
        block.desktop = ExchangeText(desktop);
        return block;
    }
    static ExchangeBlock Import(std::int32_t kind, const char16_t* source, std::int32_t importFlags,
                                std::int32_t categoryAttributes, const char16_t* myDocuments, const char16_t* desktop,
                                std::int64_t driveMap)
    {
        ExchangeBlock block;
        block.import = true;
        block.kind = kind;
        block.importFlags = importFlags;
        block.path = ExchangeText(source);
        block.categoryAttributes = categoryAttributes;
        block.myDocuments = ExchangeText(myDocuments);
        block.desktop = ExchangeText(desktop);
        block.driveMap = reinterpret_cast<const std::map<std::u16string, std::int64_t>*>(driveMap);
        return block;
    }
    int Run(CDBMaintenanceInterface& face, CQueryResultQueue* queue) const
    {
        return import ? face.ImportCatalog(kind, path, categoryAttributes, myDocuments, desktop, driveMap, queue,
                                            importFlags)
                      : face.ExportCatalog(kind, mode, parts, path, ids, myDocuments, desktop, queue);
    }
};

void ExchangeWork(CDBConnection* connection, CQueryResultQueue& queue, void* data)
{
    std::unique_ptr<ExchangeBlock> block(static_cast<ExchangeBlock*>(data));
    auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
    const int rc = face ? block->Run(*face, &queue) : kDBRequestFailed;
    queue.Post(nullptr, MapInterfaceResult(rc), 100);
}

void DeleteExchangeBlock(void* block)
{
    delete static_cast<ExchangeBlock*>(block);
}

struct ConvertBlock {
    std::int32_t code = 0;
    std::u16string source;
};

/// The converter posts its progress and its final entry itself.
void ConvertWork(CDBConnection* connection, CQueryResultQueue& queue, void* data)
{
    std::unique_ptr<ConvertBlock> block(static_cast<ConvertBlock*>(data));
    auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
    if (!face) {
        queue.Post(nullptr, kDBRequestFailed, 100);
        return;
    }
    const int rc = face->ConvertDatabase(block->code, block->source, false, &queue);
    if (rc == kDBNeedsExclusive)
        queue.Post(nullptr, MapInterfaceResult(rc), 100);
}

void DeleteConvertBlock(void* block)
{
    delete static_cast<ConvertBlock*>(block);
}

/// The offline disc of an old image database: its identifier, its name and the database file.
struct DiscBlock {
    std::u16string discId;
    std::u16string discName;
    std::u16string database;
};

/// The converter posts its progress and its final entry itself; a refusal before it ran posts one.
void ConvertDiscWork(CDBConnection* connection, CQueryResultQueue& queue, void* data)
{
    std::unique_ptr<DiscBlock> block(static_cast<DiscBlock*>(data));
    auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
    if (!face) {
        queue.Post(nullptr, kDBRequestFailed, 100);
        return;
    }
    face->ConvertVaultrine(block->discId, block->discName, block->database, &queue);
}

void DeleteDiscBlock(void* block)
{
    delete static_cast<DiscBlock*>(block);
}

/// Converts with the source check on, reading the conversion's queue on this thread while the
/// converter writes it on another: its final entry holds the texts (the old catalogue's list files).
int ConvertCollectingTexts(CDBMaintenanceInterface& face, std::int32_t code, const std::u16string& folder,
                           std::vector<std::u16string>& texts)
{
    CQueryResultQueue queue(kConversionResultKind);
    int rc = kDBRequestFailed;
    std::thread work([&] {
        rc = face.ConvertDatabase(code, folder, false, &queue);
        queue.Finish();
    });
    CQueryResultQueue::Result entry;
    while (queue.Take(entry)) {
        if (entry.code != 0) {
            std::unique_ptr<CDBConvertedListFiles> files(static_cast<CDBConvertedListFiles*>(entry.data));
            if (files)
                texts = files->paths;
        } else {
            delete static_cast<std::u16string*>(entry.data);
        }
    }
    work.join();
    return rc;
}

/// The call-back's one final report of a job that never started.
void ReportOnce(DBAsyncCallback callback, void* context, int code, std::int32_t value)
{
    if (!callback)
        return;
    CDBJobStatus status;
    status.Code = code;
    status.Value = value;
    callback(context, status, nullptr, 0, 1);
}

} // namespace

int CLocalProtocols::RunSession(CAssetDatabase* db, DBEntity entity, int requiredMode, bool mayBegin, FrameCall call)
{
    if (!db)
        return kDBRequestFailed;
    const std::u16string path = db->GetPath();
    const std::int32_t found = db->GetSessionToken();
    bool began = false;
    if (found == 0) {
        if (!mayBegin)
            return kDBTokenMismatch;
        std::int32_t token = 0;
        const int code = m_pool->BeginExclusiveSession(path, token, kModeExclusive);
        if (code != kDBRequestSuccess) {
            if (token != 0)
                m_pool->EndExclusiveSession(path, token);
            return code;
        }
        db->SetSessionToken(token);
        began = true;
    }
    CDBConnection* connection = nullptr;
    int result = m_pool->ObtainConnection(path, connection, db->GetSessionToken());
    if (connection && MapInterfaceResult(result) == kDBRequestSuccess) {
        CDBInterfaceBase* face = connection->GetInterface(entity);
        if (!face)
            result = kDBRequestFailed;
        else if (requiredMode != kAnyMode && connection->GetAccessMode() != requiredMode)
            result = 1033;
        else
            result = call(*face);
    }
    if (connection) {
        if (result == 1015)
            connection->Disconnect();
        m_pool->ReleaseConnection(connection);
    }
    if (began) {
        m_pool->EndExclusiveSession(path, db->GetSessionToken());
        // The session it began is over: its token must not stay behind in the handle.
        db->SetSessionToken(found);
    }
    return MapInterfaceResult(result);
}

int CLocalProtocols::ConvertDatabase(CAssetDatabase* db, std::int32_t code, const char16_t* source, const char16_t*,
                                     const CDBConverterIDs* ids)
{
    if (!ids)
        return kDBNoTranslationTable;
    const std::u16string folder = ExchangeText(source);
    return RunFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, [&](CDBMaintenanceInterface& face) { return face.ConvertDatabase(code, folder, true, nullptr); });
}

int CLocalProtocols::BackupInit(CAssetDatabase* db, std::int32_t* session)
{
    DeliveryScope scope{*this};
    if (session)
        *session = 0;
    if (!db)
        return kDBRequestFailed;
    // The run keeps the session it begins: the handle holds its token until the caller ends it.
    const std::u16string path = db->GetPath();
    bool began = false;
    if (db->GetSessionToken() == 0) {
        std::int32_t token = 0;
        const int code = m_pool->BeginExclusiveSession(path, token, kModeExclusive);
        if (code != kDBRequestSuccess) {
            if (token != 0)
                m_pool->EndExclusiveSession(path, token);
            return code;
        }
        db->SetSessionToken(token);
        began = true;
    }
    CDBConnection* connection = nullptr;
    int result = m_pool->ObtainConnection(path, connection, db->GetSessionToken());
    if (connection && MapInterfaceResult(result) == kDBRequestSuccess) {
        auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
        if (!face)
            result = kDBRequestFailed;
        else if (connection->GetAccessMode() != kModeExclusive)
            result = 1033;
        else
            result = face->BackupInit();
    }
    if (connection) {
        if (result == 1015)
            connection->Disconnect();
        m_pool->ReleaseConnection(connection);
    }
    result = MapInterfaceResult(result);
    if (result != kDBRequestSuccess && began) {
        m_pool->EndExclusiveSession(path, db->GetSessionToken());
        db->SetSessionToken(0);
    } else if (result == kDBRequestSuccess && began && session) {
        *session = db->GetSessionToken();
    }
    return result;
}

int CLocalProtocols::BackupUninit(CAssetDatabase* db, bool endSession)
{
    const int result = RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, false, [](CDBMaintenanceInterface& face) { return face.BackupUninit(); });
    // The run is over: its session ends whatever the interface answered, so the catalogue is free again.
    if (endSession && db && db->GetSessionToken() != 0)
        m_pool->EndExclusiveSession(db->GetPath(), db->GetSessionToken());
    return result;
}

int CLocalProtocols::BackupCatalog(CAssetDatabase* db, const char16_t* target, std::uint32_t flags, const char16_t*)
{
    // The copy into a folder of the run's own choosing: no backup unit is named.
    const std::u16string folder = ExchangeText(target);
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, false,
        [&](CDBMaintenanceInterface& face) { return face.BackupCatalog(0, folder, flags); });
}

int CLocalProtocols::BackupCatalog(CAssetDatabase* db, std::int64_t unit, const char16_t* target,
                                   std::uint32_t flags)
{
    const std::u16string folder = target ? std::u16string(target) : std::u16string();
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kAnyMode, true,
        [&](CDBMaintenanceInterface& face) { return face.BackupCatalog(unit, folder, flags); });
}

int CLocalProtocols::ExportCatalog(CAssetDatabase* db, std::int32_t kind, std::int32_t mode, std::int32_t parts,
                                   const char16_t* target, const std::int64_t* assetIds, int count,
                                   const char16_t* myDocuments, const char16_t* desktop)
{
    const ExchangeBlock block = ExchangeBlock::Export(kind, mode, parts, target, assetIds, count, myDocuments, desktop);
    return RunSessionFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance, kModeExclusive, true,
                                                    [&](CDBMaintenanceInterface& face) { return block.Run(face, nullptr); });
}

int CLocalProtocols::BackupAddAssetBackupRecs(CAssetDatabase* db, const CDBBackupAssetRec* records, int count)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, false,
        [&](CDBMaintenanceInterface& face) { return face.AddBackupAssetRecs(records, count); });
}

int CLocalProtocols::BackupGenerateBackupRecs(CAssetDatabase* db, const char16_t*, std::int64_t, std::int64_t)
{
    return RunSessionFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance, kModeExclusive, false,
                                                    [](CDBMaintenanceInterface& face) { return face.NotProvided(); });
}

int CLocalProtocols::GetLastFullBackupInfo(CAssetDatabase* db, CDBTimestamp*, std::u16string*)
{
    return RunFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance,
                                             [](CDBMaintenanceInterface& face) { return face.NotProvided(); });
}

int CLocalProtocols::GetLastIncrementalBackupInfo(CAssetDatabase* db, CDBTimestamp*, std::u16string*)
{
    return RunFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance,
                                             [](CDBMaintenanceInterface& face) { return face.NotProvided(); });
}

int CLocalProtocols::RemoveOrphans(CAssetDatabase* db, const std::int64_t* assetIds, int assetCount,
                                   const std::int64_t* folderIds, int folderCount)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, true, [&](CDBMaintenanceInterface& face) {
            return face.RemoveOrphans(assetIds, assetCount, folderIds, folderCount);
        });
}

int CLocalProtocols::RestoreCatalog(CAssetDatabase* db, const char16_t* source)
{
    const std::u16string folder = source ? std::u16string(source) : std::u16string();
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, true,
        [&](CDBMaintenanceInterface& face) { return face.RestoreCatalog(folder); });
}

int CLocalProtocols::RestoreCatalog(CAssetDatabase* db, const char16_t*, std::uint32_t)
{
    return RunSessionFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance, kModeExclusive, true,
                                                    [](CDBMaintenanceInterface& face) { return face.NotProvided(); });
}

int CLocalProtocols::ImportCatalog(CAssetDatabase* db, std::int32_t kind, const char16_t* source,
                                   std::int32_t importFlags, std::int32_t categoryAttributes,
                                   const char16_t* myDocuments, const char16_t* desktop, std::int64_t driveMap)
{
    const ExchangeBlock block =
        ExchangeBlock::Import(kind, source, importFlags, categoryAttributes, myDocuments, desktop, driveMap);
    return RunSessionFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance, kModeExclusive, true,
                                                    [&](CDBMaintenanceInterface& face) { return block.Run(face, nullptr); });
}

int CLocalProtocols::ConvertDatabase(CAssetDatabase* db, std::int32_t code, const char16_t* source, const char16_t*,
                                     const CDBConverterIDs* ids, std::vector<std::u16string>* texts)
{
    if (texts)
        texts->clear();
    if (!ids)
        return kDBNoTranslationTable;
    const std::u16string folder = ExchangeText(source);
    std::vector<std::u16string> listed;
    const int result = RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, true,
        [&](CDBMaintenanceInterface& face) { return ConvertCollectingTexts(face, code, folder, listed); });
    if (texts)
        *texts = std::move(listed);
    return result;
}

int CLocalProtocols::ImportCatalogFromCD(CAssetDatabase* db, const char16_t* path, const char16_t* second,
                                         std::uint32_t option)
{
    const std::u16string source = ExchangeText(path);
    const std::u16string root = ExchangeText(second);
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, true,
        [&](CDBMaintenanceInterface& face) { return face.ImportCatalogFromCD(source, root, option, nullptr); });
}

int CLocalProtocols::RemoveFolderContents(CAssetDatabase* db, const std::int64_t* folderIds, int count)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kModeExclusive, true,
        [&](CDBMaintenanceInterface& face) { return face.RemoveFolderContents(folderIds, count); });
}

int CLocalProtocols::UpgradeDatabase(CAssetDatabase* db)
{
    return RunSessionFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance, kModeUpgrade, true,
                                                    [](CDBMaintenanceInterface& face) { return face.UpgradeDatabase(); });
}

int CLocalProtocols::ResetRipInfo(CAssetDatabase* db, std::int32_t* count)
{
    return RunFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance,
                                             [&](CDBMaintenanceInterface& face) { return face.ResetRipInfo(count); });
}

// ---------------------------------------------------------------- jobs

void CLocalProtocols::RestoreGenerateRestoreRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                      const char16_t*, std::uint32_t)
{
    RunJob(db, callback, context, kKindRestoreRecs, &SilentWork, nullptr, &NoBlock);
}

void CLocalProtocols::ExportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t kind,
                                         std::int32_t mode, std::int32_t parts, const char16_t* target,
                                         const std::int64_t* assetIds, int count, const char16_t* myDocuments,
                                         const char16_t* desktop)
{
    RunJob(db, callback, context, kKindExportText, &ExchangeWork,
           new ExchangeBlock(ExchangeBlock::Export(kind, mode, parts, target, assetIds, count, myDocuments, desktop)),
           &DeleteExchangeBlock);
}

void CLocalProtocols::ImportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t kind,
                                         const char16_t* source, std::int32_t importFlags,
                                         std::int32_t categoryAttributes, const char16_t* myDocuments,
                                         const char16_t* desktop, std::int64_t driveMap)
{
    RunJob(db, callback, context, kKindImportText, &ExchangeWork,
           new ExchangeBlock(ExchangeBlock::Import(kind, source, importFlags, categoryAttributes, myDocuments, desktop,
                                                   driveMap)),
           &DeleteExchangeBlock);
}

void CLocalProtocols::BackupCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int64_t unit,
                                         const char16_t* target, std::uint32_t flags)
{
    // The copy runs here, on the request's own thread, under the handle's session (none needs to
    // be exclusive): after every chunk the call-back hears the percentage, and its answer 1 stops
    // the copy at once. The last call (done) comes also after a stop, once the copy has let go of
    // the target folder, so that the caller may remove it.
    const std::u16string folder = target ? std::u16string(target) : std::u16string();
    std::u16string text; // the copy has no progress text
    const auto report = [&](int code, int percent, int done) {
        CDBJobStatus status;
        status.Code = code;
        status.Value = percent;
        return callback ? callback(context, status, &text, 0, done) : 0;
    };
    int last = -1;
    const int rc = RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, kAnyMode, true, [&](CDBMaintenanceInterface& face) {
            return face.BackupCatalog(unit, folder, flags, [&](int percent) {
                last = percent;
                return report(kDBRequestSuccess, percent, 0) == 1;
            });
        });
    report(rc, rc == kDBRequestSuccess ? 100 : std::max(last, 0), 1);
}

void CLocalProtocols::RestoreCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                          const char16_t*, std::uint32_t)
{
    RunJob(db, callback, context, kKindRestoreText, &SilentWork, nullptr, &NoBlock);
}

void CLocalProtocols::ConvertDatabaseAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t code,
                                           const char16_t* source, const char16_t*, const CDBConverterIDs* ids)
{
    if (!ids)
        return ReportOnce(callback, context, kDBNoTranslationTable, 100);
    RunJob(db, callback, context, kKindConvertTexts, &ConvertWork, new ConvertBlock{code, ExchangeText(source)},
           &DeleteConvertBlock);
}

void CLocalProtocols::ImportCatalogFromConnectionAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                       std::uint16_t, const char16_t*, std::int32_t, std::int64_t)
{
    RunJob(db, callback, context, kKindImportConnectionText, &NotProvidedWork, nullptr, &NoBlock);
}

void CLocalProtocols::BackupGenerateBackupRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                    const char16_t*, std::int64_t, std::int64_t)
{
    RunJob(db, callback, context, kKindBackupRecs, &SilentWork, nullptr, &NoBlock);
}

void CLocalProtocols::ConvertVaultrineAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                            const char16_t* discId, const char16_t* discName, const char16_t* database,
                                            const CDBConverterIDs* ids)
{
    if (!ids)
        return ReportOnce(callback, context, kDBNoTranslationTable, 100);
    RunJob(db, callback, context, kKindVaultrineMap, &ConvertDiscWork,
           new DiscBlock{ExchangeText(discId), ExchangeText(discName), ExchangeText(database)}, &DeleteDiscBlock);
}

void CLocalProtocols::OptimizeWordTableAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context)
{
    RunJob(db, callback, context, kKindWordTableText, &OptimizeWordTableWork, nullptr, &NoBlock);
}
