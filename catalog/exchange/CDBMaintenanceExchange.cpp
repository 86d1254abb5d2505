// The catalogue's export and import (an exchange file or a catalogue copy out, either of them in)
// and the entry of the conversion of older catalogues, whose converters install themselves.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/exchange/CatalogExchange.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBFolderRootTable.h"
#include "catalog/tables/CDBFolderTable.h"
#include "catalog/tables/CDBTables.h"
#include "core/IniFile.h"
#include "platform/base/Text.h"
#include "platform/xbase/Data4.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace {

// A null queue turns every report into a success, so callers without a queue need no case of their
// own. With a queue, each report posts a new copy of the text, and the callback answers false once
// Post returns 0. The queue is captured as a bare pointer and must outlive the progress object.
CDBProgress ProgressOf(CQueryResultQueue* queue)
{
    return CDBProgress([queue](const std::u16string& text, int value) {
        return !queue || queue->Post(new std::u16string(text), 0, value) != 0;
    });
}

/// The assets directly in the folders and in every folder below them.
int AssetsOfFolders(CDBTableManager& tables, const std::vector<std::int64_t>& folderIds,
                    std::vector<std::int64_t>& assetIds)
{
    auto& folders = static_cast<CDBDeclaredTable&>(tables.GetTable(DBTable::Folder));
    // The set doubles as the record of visited folders: an id is expanded only on its first
    // insertion, so duplicate ids, overlapping selections and even a parent loop in the table come
    // to an end. With folder 7 under 5 and folder 9 under 7, the input {5} grows through pending
    // to {5, 7, 9}.
    std::set<std::int64_t> wanted;
    std::vector<std::int64_t> pending(folderIds.begin(), folderIds.end());
    while (!pending.empty()) {
        const std::int64_t folder = pending.back();
        pending.pop_back();
        // Ids of 0 or below are dropped, so they neither select assets nor pull in the folders
        // whose PRID_TAG is 0.
        if (folder <= 0 || !wanted.insert(folder).second)
            continue;
        const int rc = folders.ForEachNumberRow("PRID_TAG", double(folder), [&](bool&) {
            pending.push_back(folders.GetInt64("FOLDER_ID"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    CDBAssetTable& assets = tables.GetAssetTable();
    // One pass tests each live asset against the finished set, so an asset is listed once even
    // when its folder was reached in several ways. Ids are appended; what assetIds held before
    // stays.
    return assets.ForEachLiveRow([&] {
        if (wanted.contains(assets.GetInt64("FOLDER_ID")))
            assetIds.push_back(assets.GetInt64("ASSET_ID"));
        return kDBSuccess;
    });
}

/// Merges the catalogue in the folder source (a copy of a catalogue of this program) into tables.
int ImportCatalogCopy(CDBConnectionCore& core, CDBTableManager& tables, const std::u16string& source,
                      catalogexchange::ImportRequest& request, CDBProgress& progress)
{
    // The copy is read through a read-only connection of its own and merged as a whole document.
    std::error_code error;
    const std::filesystem::path folder(source);
    // The error_code overloads keep a missing or unreadable folder from throwing. It is turned
    // down here, before a connection is opened.
    if (!std::filesystem::is_directory(folder, error) || !std::filesystem::exists(folder / "Asset.dbf", error))
        return kDBImportUnusable;
    // This compares the folders on disk and not their spelling, so the open catalogue is
    // recognised through another path too and is not merged into itself.
    if (std::filesystem::equivalent(folder, std::filesystem::path(core.GetCatalogFolder()), error))
        return kDBMissingArgument;
    CDBConnection other;
    int rc = other.Connect(source, kDBAccessReadOnly);
    CDBTableManager* sourceTables = rc == kDBSuccess ? other.GetCore().GetTableManager() : nullptr;
    // Connect may also succeed without giving a table manager. That case needs its own code,
    // because rc still says success.
    if (!sourceTables) {
        other.Disconnect();
        return rc == kDBSuccess ? kDBTableNotOpen : rc;
    }
    const std::u16string ini = orquil::text::Utf8ToUtf16((folder / "ExportInfo.ini").string());
    catalogexchange::ExportRequest all;
    all.parts = catalogexchange::kPartCategories | catalogexchange::kPartKeywords | catalogexchange::kPartAssets;
    all.myDocuments = orquil::ini::ReadString(u"ExportInfo", u"MyDocuments", ini).value_or(u"");
    all.desktop = orquil::ini::ReadString(u"ExportInfo", u"Desktop", ini).value_or(u"");
    CXMLZELDatabase document;
    rc = catalogexchange::BuildExportDocument(*sourceTables, all, document);
    // The source is closed before the merge starts, so sourceTables must not be used from here on.
    // The document holds its own texts.
    other.Disconnect();
    if (rc != kDBSuccess)
        return rc;
    // A catalogue without export information (a converted one) carries no special-folder
    // tokens, so there is nothing the two folder texts would place.
    if (all.myDocuments.empty() && all.desktop.empty()) {
        // A caller's text that already holds a '>' is kept; one without it, the empty text
        // included, is replaced.
        for (std::u16string* text : {&request.myDocuments, &request.desktop})
            if (text->find(u'>') == std::u16string::npos)
                *text = u"<>\\";
    }
    // The copy opened as a catalogue of this program: its document is taken as of our version.
    document.SetVersion(orquil::text::Utf8ToUtf16(tables.GetConfigTable().GetVersionText()));
    return catalogexchange::ImportExchangeDocument(tables, document, request, &progress);
}

} // namespace

// Kind 0 writes one exchange file and leaves the selection to the exchange code; kind 1 writes a
// catalogue folder and resolves the selection to asset ids here. Other kinds are refused.
int CDBMaintenanceInterface::ExportCatalog(std::int32_t kind, std::int32_t selectionMode, std::int32_t parts,
                                           const std::u16string& target, const std::vector<std::int64_t>& ids,
                                           const std::u16string& myDocuments, const std::u16string& desktop,
                                           CQueryResultQueue* queue)
{
    if (target.empty())
        return kDBMissingArgument;
    CDBTableManager* tables = GetCore().IsConnected() ? GetCore().GetTableManager() : nullptr;
    if (!tables)
        return kDBTableNotOpen;
    CDBProgress progress = ProgressOf(queue);
    int rc = kDBSuccess;
    if (kind == 0) {
        catalogexchange::ExportRequest request;
        request.parts = parts;
        request.selectionMode = selectionMode;
        request.ids = ids;
        request.myDocuments = myDocuments;
        request.desktop = desktop;
        rc = catalogexchange::ExportExchangeFile(*tables, std::filesystem::path(target), request, &progress);
    } else if (kind == 1) {
        std::vector<std::int64_t> assetIds;
        // For a folder copy, mode 1 takes the ids as assets, mode 0 ignores them, and any other
        // mode takes them as folders whose whole subtree counts.
        if (selectionMode == 1)
            assetIds = ids;
        else if (selectionMode != 0 && (rc = AssetsOfFolders(*tables, ids, assetIds)) != kDBSuccess)
            return rc;
        // Mode 0 hands on an empty list for the whole catalogue. A selection that comes to nothing
        // would look just the same, so it must be refused before the call.
        if (selectionMode != 0 && assetIds.empty())
            return kDBMissingArgument;
        rc = tables->ExportCatalogFolder(0, std::filesystem::path(target), assetIds, myDocuments, desktop, &progress);
    } else {
        return kDBMissingArgument;
    }
    // A queue that went inactive during the run turns a success into kDBCancelled; a real failure
    // keeps its own code.
    if (rc == kDBSuccess && queue && !queue->IsActive())
        rc = kDBCancelled;
    return rc;
}

int CDBMaintenanceInterface::ImportCatalog(std::int32_t kind, const std::u16string& source,
                                           std::int32_t categoryAttributes, const std::u16string& myDocuments,
                                           const std::u16string& desktop,
                                           const std::map<std::u16string, std::int64_t>* driveMap,
                                           CQueryResultQueue* queue, std::int32_t flags)
{
    if (source.empty())
        return kDBMissingArgument;
    // The mode is tested before the connection, so a caller without exclusive access gets
    // kDBNeedsExclusive even when no tables are open.
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBTableManager* tables = GetCore().IsConnected() ? GetCore().GetTableManager() : nullptr;
    if (!tables)
        return kDBTableNotOpen;
    catalogexchange::ImportRequest request;
    request.myDocuments = myDocuments;
    request.desktop = desktop;
    request.categoryFlag = categoryAttributes != 0;
    request.noteForReRead = (flags & kImportNoteReRead) != 0;
    if (driveMap)
        request.driveMap = *driveMap;
    CDBProgress progress = ProgressOf(queue);
    std::error_code error;
    int rc = kDBSuccess;
    if (kind == 0) {
        if (!std::filesystem::is_regular_file(std::filesystem::path(source), error))
            return kDBImportUnusable;
        rc = catalogexchange::ImportExchangeFile(*tables, std::filesystem::path(source), request, &progress);
    } else if (kind == 1) {
        // The request is passed by reference and may have its two folder texts replaced on the
        // way, which is why it is built afresh for each call.
        rc = ImportCatalogCopy(GetCore(), *tables, source, request, progress);
    } else {
        return kDBMissingArgument;
    }
    if (rc == kDBSuccess && queue && !queue->IsActive())
        rc = kDBCancelled;
    return rc;
}

// The new root has to exist before the merge, because the request sends every imported root to its
// id. The order is therefore add the root, merge the copy, and take the root back if the merge
// failed or was cancelled.
int CDBMaintenanceInterface::ImportCatalogFromCD(const std::u16string& source, const std::u16string& rootPath,
                                                 std::uint32_t, CQueryResultQueue* queue)
{
    if (source.empty() || rootPath.empty())
        return kDBMissingArgument;
    if (GetCore().GetAccessMode() == kDBAccessReadOnly)
        return kDBReadOnly;
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBTableManager* tables = GetCore().IsConnected() ? GetCore().GetTableManager() : nullptr;
    if (!tables)
        return kDBTableNotOpen;
    // The disc's catalogue comes under one new root of the disc: every root it names goes there.
    auto& roots = static_cast<CDBFolderRootTable&>(tables->GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    CDBFolderRootRec root;
    root.NAME = rootPath;
    root.SYS_PATH = rootPath;
    root.ROOT_TYPE = u"Vaultrine";
    std::int64_t topFolder = 0;
    int rc = roots.AddFolderRoot(&folders, &root, &topFolder);
    if (rc != kDBSuccess)
        return rc;
    catalogexchange::ImportRequest request;
    request.everyRootTo = root.FOLD_RT_ID;
    CDBProgress progress = ProgressOf(queue);
    rc = ImportCatalogCopy(GetCore(), *tables, source, request, progress);
    if (rc == kDBSuccess && queue && !queue->IsActive())
        rc = kDBCancelled;
    if (rc != kDBSuccess) {
        // A disc whose catalogue could not be read leaves no empty root behind.
        bool has = true;
        // The root goes only when its top folder has no children and could itself be deleted. If
        // the merge had already put folders below it, both stay, so those folders keep their root.
        if (folders.HasChildren(topFolder, has) == kDBSuccess && !has &&
            folders.DeleteFolder(topFolder, false) == kDBSuccess)
            roots.DeleteRecord(root.FOLD_RT_ID);
    }
    return rc;
}

// ---------------------------------------------------------------- conversion of older catalogues

namespace {

// The lock guards both converters below. A run copies its converter under the lock and calls the
// copy after releasing it, so a long conversion does not block SetConverter or SetDiscConverter.
std::mutex g_converterLock;
CDBMaintenanceInterface::Converter g_converter;
CDBMaintenanceInterface::DiscConverter g_discConverter;

/// True when the old catalogue's first folder root names a disc ("CD..."): a disc catalogue.
bool IsDiscCatalogue(const std::u16string& source)
{
    auto engine = CDBConnectionCore::MakeEngine(kDBAccessReadOnly);
    engine->errorMessages = false;
    orquil::xbase::Data4 table(*engine);
    if (table.Open(std::filesystem::path(orquil::text::Utf16ToUtf8(source)) / "FolderRoot.dbf") != 0)
        return false;
    bool disc = false;
    // Only the first record counts and the case matters: "CD001" marks a disc, "cd001" does not.
    // An empty table, like one that cannot be opened, counts as no disc.
    if (table.Top() == 0 && !table.Eof())
        disc = table.Field("NAME").Utf16().starts_with(u"CD");
    table.Close();
    return disc;
}

} // namespace

void CDBMaintenanceInterface::SetConverter(Converter converter)
{
    std::lock_guard guard(g_converterLock);
    g_converter = std::move(converter);
}

void CDBMaintenanceInterface::SetDiscConverter(DiscConverter converter)
{
    std::lock_guard guard(g_converterLock);
    g_discConverter = std::move(converter);
}

int CDBMaintenanceInterface::ConvertVaultrine(const std::u16string& discId, const std::u16string& discName,
                                              const std::u16string& database, CQueryResultQueue* queue)
{
    // Ends a run that is refused before the converter starts, by posting the code with the value
    // 100. Once the converter has run, nothing more is posted here, since it was given the queue
    // itself.
    const auto finish = [queue](int rc) {
        if (queue)
            queue->Post(nullptr, rc, 100);
        return rc;
    };
    if (discName.empty() || database.empty())
        return finish(kDBMissingArgument);
    if (GetCore().GetAccessMode() == kDBAccessReadOnly)
        return finish(kDBNeedsExclusive);
    DiscConverter converter;
    {
        std::lock_guard guard(g_converterLock);
        converter = g_discConverter;
    }
    if (!converter)
        return finish(NotProvided());
    const int rc = converter(GetCore(), discId, discName, database, queue);
    if (rc == kDBSuccess)
        if (CDBTableManager* tables = GetCore().GetTableManager())
            tables->NotifyUpdate(255, 1);
    return rc;
}

int CDBMaintenanceInterface::ConvertDatabase(std::int32_t code, const std::u16string& source, bool skipDiscCheck,
                                             CQueryResultQueue* queue)
{
    // The image-type map handed over for this run serves it alone.
    const auto clearImageTypes = [this] {
        if (CDBTableManager* tables = GetCore().GetTableManager())
            tables->GetAssetTable().ClearImageTypeMap();
    };
    const auto finish = [queue, &clearImageTypes](int rc) {
        clearImageTypes();
        if (queue)
            queue->Post(nullptr, rc == kDBSuccess ? 513 : rc, 100);
        return rc;
    };
    if (source.empty())
        return finish(kDBMissingArgument);
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    if (code < 1 || code > 20)
        return finish(kDBNotCatalog);
    // The disc test opens the source's root table, so it comes after the cheap checks and only for
    // codes from 3 up. A caller that already knows the answer passes skipDiscCheck to get past
    // kDBDiscCatalog.
    if (code >= 3 && !skipDiscCheck && IsDiscCatalogue(source))
        return finish(kDBDiscCatalog);
    Converter converter;
    {
        std::lock_guard guard(g_converterLock);
        converter = g_converter;
    }
    if (!converter)
        return finish(NotProvided());
    const int rc = converter(GetCore(), code, source, queue);
    // The map is dropped whether the converter succeeded or not, and before the update notice goes
    // out.
    clearImageTypes();
    if (rc == kDBSuccess)
        if (CDBTableManager* tables = GetCore().GetTableManager())
            tables->NotifyUpdate(255, 1);
    return rc;
}
