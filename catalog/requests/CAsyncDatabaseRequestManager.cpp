#include "catalog/requests/CAsyncDatabaseRequestManager.h"

#include "catalog/requests/CAssetDatabase.h"
#include "core/ThreadLib.h"

#include <memory>

namespace {

/// The worker's own copies of a request's arguments.
struct Copies {
    std::optional<CDBAssetListQuery> query;
    std::optional<std::u16string> texts[3];
    std::vector<std::int64_t> ids;
    std::optional<CDBConverterIDs> converter;

    const char16_t* Text(int i) const { return texts[i] ? texts[i]->c_str() : nullptr; }
    const std::int64_t* Ids() const { return ids.empty() ? nullptr : ids.data(); }
    int Count() const { return static_cast<int>(ids.size()); }
};

Copies CopyArguments(const CAsyncRequestArgs& args)
{
    Copies copies;
    if (args.query)
        copies.query = *args.query;
    for (int i = 0; i < 3; ++i)
        if (args.texts[i])
            copies.texts[i] = std::u16string(args.texts[i]);
    if (args.ids && args.count > 0)
        copies.ids.assign(args.ids, args.ids + args.count);
    if (args.converter)
        copies.converter = *args.converter;
    return copies;
}

} // namespace

CAsyncDatabaseRequestManager::CAsyncDatabaseRequestManager()
    : Service(u"CAsynCAsyncDatabaseRequestManager", MultiStaticPool, kWorkers)
{
}

CAsyncDatabaseRequestManager::~CAsyncDatabaseRequestManager()
{
    if (IsStarted())
        Stop();
}

const char16_t* CAsyncDatabaseRequestManager::RequestName(std::uint64_t kind)
{
    switch (kind) {
    case kAsyncGetAssetList: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCGETASSETLIST";
    case kAsyncFullTextSearch: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCFULLTEXTSEARCH";
    case kAsyncGetOrphanAssetCheckRecMap:
        return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCGETORPHANASSETCHECKRECMAP";
    case kAsyncRestoreGenerateRestoreRecs:
        return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCRESTOREGENERATERESTORERECS";
    case kAsyncOptimizeDB: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCOPTIMIZEDB";
    case kAsyncExportCatalog: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCEXPORTCATALOG";
    case kAsyncImportCatalog: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCIMPORTCATALOG";
    case kAsyncBackupCatalog: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCBACKUPCATALOG";
    case kAsyncRestoreCatalog: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCRESTORECATALOG";
    case kAsyncConvertDatabase: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCCONVERTDATABASE";
    case kAsyncImportCatalogFromConnection:
        return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCIMPORTCATALOGFROMCONNECTION";
    case kAsyncBackupGenerateBackupRecs: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCBACKUPGENERATEBACKUPRECS";
    case kAsyncConvertVaultrine: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCCONVERTVAULTRINE";
    case kAsyncOptimizeWordTable: return u"CAsyncDatabaseRequestManager::MESSAGE_ASYNCOPTIMIZEWORDTABLE";
    default: return u"CAsyncDatabaseRequestManager::UNKNOWN";
    }
}

int CAsyncDatabaseRequestManager::Post(std::uint64_t kind, const CAsyncRequestArgs& args)
{
    if (!args.db)
        return kDBRequestFailed;
    // The service answers only threads it knows.
    const bool registered = ThreadLib::RegisterCurrentThread() == 1;
    const DWORD answer = Request(2, kind, &args);
    if (registered)
        ThreadLib::UnregisterCurrentThread();
    return static_cast<int>(answer);
}

DWORD CAsyncDatabaseRequestManager::HandleRequest(DWORD client, int argumentCount, const std::uint64_t* arguments)
{
    const std::uint64_t kind = argumentCount >= 1 ? arguments[0] : 0;
    ThreadLib::SetThreadName(ThreadLib::GetCurrentThreadId(), RequestName(kind));
    const auto* posted = argumentCount >= 2
                             ? reinterpret_cast<const CAsyncRequestArgs*>(static_cast<std::uintptr_t>(arguments[1]))
                             : nullptr;
    const bool known = posted && kind >= kAsyncGetAssetList && kind <= kAsyncOptimizeWordTable;

    CAsyncRequestArgs args;
    Copies copies;
    if (known) {
        args = *posted;
        copies = CopyArguments(*posted);
    }
    ThreadMessage reply;
    reply.m_code = known ? static_cast<DWORD>(kDBRequestSuccess) : 0;
    ThreadLib::ReplyFor(client, GetFrontDeskThreadId(), &reply);
    if (!known)
        return 1;
    // From here on only the copies are used: the caller may already have freed its arguments.
    std::unique_ptr<CAssetDatabase> db(args.db);
    CProtocols* protocols = db->GetProtocols();
    if (!protocols)
        return 1;
    const auto cb = args.callback;
    void* const ctx = args.context;
    switch (kind) {
    case kAsyncGetAssetList:
        protocols->GetAssetListAsync(db.get(), cb, ctx, copies.query ? &*copies.query : nullptr);
        break;
    case kAsyncFullTextSearch:
        protocols->FullTextSearchAsync(db.get(), cb, ctx, copies.Text(0), args.options[0], copies.Ids(),
                                       copies.Count());
        break;
    case kAsyncGetOrphanAssetCheckRecMap:
        protocols->GetOrphanAssetCheckRecMapAsync(db.get(), cb, ctx, copies.Ids(), copies.Count());
        break;
    case kAsyncRestoreGenerateRestoreRecs:
        protocols->RestoreGenerateRestoreRecsAsync(db.get(), cb, ctx, copies.Text(0), args.flags);
        break;
    case kAsyncOptimizeDB: protocols->OptimizeDBAsync(db.get(), cb, ctx, args.flags); break;
    case kAsyncExportCatalog:
        protocols->ExportCatalogAsync(db.get(), cb, ctx, args.options[0], args.options[1], args.options[2],
                                      copies.Text(0), copies.Ids(), copies.Count(), copies.Text(1), copies.Text(2));
        break;
    case kAsyncImportCatalog:
        protocols->ImportCatalogAsync(db.get(), cb, ctx, args.options[0], copies.Text(0), args.options[1],
                                      args.options[2], copies.Text(1), copies.Text(2), args.values[0]);
        break;
    case kAsyncBackupCatalog:
        protocols->BackupCatalogAsync(db.get(), cb, ctx, args.values[0], copies.Text(0), args.flags);
        break;
    case kAsyncRestoreCatalog: protocols->RestoreCatalogAsync(db.get(), cb, ctx, copies.Text(0), args.flags); break;
    case kAsyncConvertDatabase:
        protocols->ConvertDatabaseAsync(db.get(), cb, ctx, args.options[0], copies.Text(0), copies.Text(1),
                                        copies.converter ? &*copies.converter : nullptr);
        break;
    case kAsyncImportCatalogFromConnection:
        protocols->ImportCatalogFromConnectionAsync(db.get(), cb, ctx, static_cast<std::uint16_t>(args.options[0]),
                                                    copies.Text(0), args.options[1], args.values[0]);
        break;
    case kAsyncBackupGenerateBackupRecs:
        protocols->BackupGenerateBackupRecsAsync(db.get(), cb, ctx, copies.Text(0), args.values[0], args.values[1]);
        break;
    case kAsyncConvertVaultrine:
        protocols->ConvertVaultrineAsync(db.get(), cb, ctx, copies.Text(0), copies.Text(1), copies.Text(2),
                                         copies.converter ? &*copies.converter : nullptr);
        break;
    case kAsyncOptimizeWordTable: protocols->OptimizeWordTableAsync(db.get(), cb, ctx); break;
    default: break;
    }
    return 1;
}
