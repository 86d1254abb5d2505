/*
 * Turns each forwarded request into a call on the global request manager, with a database object
 * built on the stack from the catalogue path. The manager's result code goes back unchanged, and
 * records are filled in place through the caller's reference. Nothing survives between calls, so
 * the caller must keep whatever links them, above all the session token.
 */
#include "filemodel/data/RequestLayerGateway.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"

namespace {

CDatabaseRequestManager& Requests() { return CDatabaseRequestManager::Global(); }

} // namespace

int CRequestLayerGateway::CreateCatalog(const std::u16string& folder)
{
    CLocalDatabase database(folder);
    return Requests().CreateCatalog(&database);
}

int CRequestLayerGateway::BeginExclusiveSession(const std::u16string& catalog, std::int32_t& token)
{
    CLocalDatabase database(catalog);
    return Requests().BeginExclusiveSession(&database, &token);
}

int CRequestLayerGateway::EndExclusiveSession(const std::u16string& catalog, std::int32_t token)
{
    CLocalDatabase database(catalog);
    // The database object that began the session is gone by now, and this new one knows only the
    // path. The token must be set before the request, which has no argument of its own for it.
    database.SetSessionToken(token);
    return Requests().EndExclusiveSession(&database);
}

int CRequestLayerGateway::GetThumbnailInfo(const std::u16string& catalog, std::int64_t assetId, std::int32_t kind,
                                           CDBThumbnailRec& record)
{
    CLocalDatabase database(catalog);
    // The request takes the kind before the asset id, the reverse of this method's order. Both are
    // integers, so swapping them would still compile.
    return Requests().GetThumbnailInfo(&database, kind, assetId, nullptr, &record);
}

int CRequestLayerGateway::GetFolderRootRec(const std::u16string& catalog, std::int64_t rootId,
                                           FolderRootRecord& record)
{
    CLocalDatabase database(catalog);
    return Requests().GetFolderRootRec(&database, rootId, &record);
}

int CRequestLayerGateway::GetFolderRootByDBPath(const std::u16string& catalog, const std::u16string& key,
                                                FolderRootRecord& record)
{
    CLocalDatabase database(catalog);
    return Requests().GetFolderRootByDBPath(&database, key.c_str(), &record);
}

int CRequestLayerGateway::GetVaultrineRootByName(const std::u16string& catalog, const std::u16string& name,
                                                 FolderRootRecord& record)
{
    CLocalDatabase database(catalog);
    return Requests().GetVaultrineFolderRoot(&database, name.c_str(), &record);
}

int CRequestLayerGateway::AddFolderRoot(const std::u16string& catalog, FolderRootRecord& record)
{
    CLocalDatabase database(catalog);
    // The caller's own record is handed over, so whatever the request writes into it is seen by
    // the caller.
    return Requests().AddFolderRoot(&database, &record);
}

int CRequestLayerGateway::EditFolderRoot(const std::u16string& catalog, const FolderRootRecord& record)
{
    CLocalDatabase database(catalog);
    // The request gets a pointer to a copy, which keeps the caller's const record unchanged;
    // anything written into the copy is lost on return.
    FolderRootRecord copy = record;
    return Requests().EditFolderRoot(&database, &copy);
}
