/*
 * Joins the catalogue, the folder roots, the metadata handler, the caches and the browse jobs
 * behind one object. Helpers are made when first asked for, and those that need the catalogue go
 * through EnsureCatalogOpen, which lets one thread open it while others wait. Small adapter
 * classes give metadata, file-type and saver code a narrow view of the manager. The manager lock
 * guards the lazily made helpers and the catalogue lock guards the path and opening state; the
 * manager lock may be held when the catalogue lock is taken, so never take them the other way
 * round. Renames and deletions update the catalogue, the cached entries and the windows in that
 * care-taking order.
 */
#include "filemodel/data/CDataManager.h"

#include "core/ThreadLib.h"

#include "imageio/COriginalsController.h"

#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/browse/CBrowseAndScanService.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "imaging/CDIB.h"
#include "filemodel/data/AssetMetadataEntry.h"
#include "filemodel/data/CBrowseCatalogAdapter.h"
#include "filemodel/data/CCatalogOpenAhead.h"
#include "filemodel/data/CatalogIdentity.h"
#include "imageio/CFileOperation.h"
#include "imageio/Image.h"
#include "imageio/SaverPaths.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>
#include <QThread>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using orquil::saving::NativePath;
using orquil::saving::WidePath;

namespace {

// The value MessageBoxW returns for OK (IDOK); a prompt installed by a caller must answer with the
// same number to go on.
constexpr int DmkAnswerOk = 1;
// The two answers of a creator that mean the catalogue can be used: 513 for one just made, 622 for
// one found. OpenCatalog treats any other value as a failure.
constexpr int DmkCatalogCreated = 513;
constexpr int DmkCatalogExists = 622;
// The program's title, the caption of the catalogue messages.
constexpr UINT DmkProgramTitle = 57344;
// The opening met a question this thread may not put: the next caller opens.
constexpr int DmkOpeningHandedOver = -1;
// Thumbnail definitions, the second half of a stored thumbnail's key: each asset can have one of
// either kind. They are stored values, so changing them would lose sight of thumbnails already
// written.
constexpr std::int64_t DmkDisplayDefinition = 1;
constexpr std::int64_t DmkListDefinition = 2;
constexpr int DmkStoredJpegQuality = 90;

// Entries of this table may be unset, so each use tests the function pointer first and has a
// fallback.
const DataManagerAppCallbacks& DmApp() { return GetDataManagerAppCallbacks(); }

// The savers' application call-backs, read from the application's table.
class DmCAppSaverCallbacks final : public ISaverCallbacks {
public:
    // Without an application setting, originals are not saved.
    bool IsSaveOriginalsEnabled() override { return DmApp().GetSaveOriginals && DmApp().GetSaveOriginals() != 0; }
    int AskContinueWithoutOriginal(HWND owner, int reason) override
    {
        return DmApp().AskOriginalsCopyFailed ? DmApp().AskOriginalsCopyFailed(owner, reason) : 0;
    }
    void ReportRestoreFailure(const std::u16string& path) override
    {
        if (DmApp().WarnOriginals)
            DmApp().WarnOriginals(path.c_str());
    }
    bool ConfirmRestoreOriginals(void* context) override
    {
        // With no application to ask, the answer is no, so nothing is restored unconfirmed. The
        // untyped context is taken to be the owner window's handle.
        return DmApp().ConfirmRestoreOriginals && DmApp().ConfirmRestoreOriginals(static_cast<HWND>(context));
    }
    int RunRestoreWithProgress(OriginalsRestoreJob& job) override
    {
        // The application shows the progress dialog over the worker; without it the worker runs alone.
        if (!DmApp().RunRestoreWithProgress)
            return ISaverCallbacks::RunRestoreWithProgress(job);
        // The lambda captures nothing so that it can convert to a plain function pointer; the job
        // travels beside it as an untyped pointer and is cast back inside.
        return DmApp().RunRestoreWithProgress(
            [](void* record) { return RunOriginalsRestoreWorker(*static_cast<OriginalsRestoreJob*>(record)); }, &job);
    }
    bool IsExifRotateEnabled() override
    {
        // Falls back to the base class's default, not to off, when the application gives no
        // setting.
        return DmApp().GetExifRotate ? DmApp().GetExifRotate() != 0 : ISaverCallbacks::IsExifRotateEnabled();
    }
    void SuspendFolderNotifications(const std::u16string& folder, std::vector<void*>& frames) override
    {
        // The application fills frames with whatever it suspended, and the same vector must come
        // back to ResumeFolderNotifications for the folder's notifications to be taken up again.
        if (DmApp().SuspendFolderWatchesOf)
            DmApp().SuspendFolderWatchesOf(folder.c_str(), &frames);
    }
    void ResumeFolderNotifications(const std::u16string& folder, std::vector<void*>& frames) override
    {
        if (DmApp().ResumeFolderWatchesOf)
            DmApp().ResumeFolderWatchesOf(folder.c_str(), &frames);
    }
};

// The default creator of the data manager. The database object serves for this one request and
// ends with the call.
int DmCreateCatalogThroughRequests(const std::u16string& catalogPath)
{
    CLocalDatabase database(catalogPath);
    return CDatabaseRequestManager::Global().CreateCatalog(&database);
}

} // namespace

// ---- The catalogue's stored thumbnails ----

bool CCatalogThumbnailStore::ReadThumbnail(std::int64_t assetId, CDIBPtr& image, bool second)
{
    // An id of 0 stands for an asset without a row, so there is nothing to look up.
    if (assetId == 0)
        return false;
    CLocalDatabase database(m_catalogPath);
    CDBThumbnailRec record;
    // A record that is found but holds no bytes counts as no thumbnail, and so never reaches the
    // decoder.
    if (CDatabaseRequestManager::Global().GetThumbnailInfo(&database, second ? DmkListDefinition : DmkDisplayDefinition,
                                                           assetId, nullptr, &record) != kRequestSucceeded ||
        record.THUMBNAIL.empty())
        return false;
    return DecodeThumbnailBlob(record.THUMBNAIL.data(), record.THUMBNAIL.size(), image, DmkStoredJpegQuality);
}

// Finds the asset's id from its folder and file name, then reads as ReadThumbnail does; a name
// without a row answers false.
bool CCatalogThumbnailStore::ReadThumbnailByName(std::int64_t folderId, const std::u16string& name, CDIBPtr& image,
                                                 bool second)
{
    if (folderId == 0 || name.empty())
        return false;
    CLocalDatabase database(m_catalogPath);
    std::int64_t assetId = 0;
    if (CDatabaseRequestManager::Global().GetAssetID(&database, folderId, name.c_str(), &assetId) !=
            kRequestSucceeded ||
        assetId == 0)
        return false;
    return ReadThumbnail(assetId, image, second);
}

bool CCatalogThumbnailStore::DeleteThumbnails(std::int64_t assetId)
{
    if (assetId == 0)
        return false;
    CLocalDatabase database(m_catalogPath);
    auto& requests = CDatabaseRequestManager::Global();
    // Only a thumbnail that is there can fail to go; an asset without any has nothing left behind.
    auto removed = [&](std::int64_t definition) {
        std::int32_t exists = 0;
        if (requests.DoesThumbnailExist(&database, definition, assetId, &exists) == kRequestSucceeded && exists == 0)
            return true;
        // Also reached when the existence check itself failed: the deletion is then tried anyway
        // and its result decides.
        return requests.DeleteThumbnail(&database, definition, assetId) == kRequestSucceeded;
    };
    // The list thumbnail goes first. If it cannot be removed, the display thumbnail is left alone
    // and the answer is false, so the pair stays whole.
    if (!removed(DmkListDefinition))
        return false;
    return removed(DmkDisplayDefinition);
}

// Fills a record without touching the catalogue. When encoded bytes are given they are copied as
// they are and the image supplies just the width and height, so the bytes must have been made from
// that same image.
bool CCatalogThumbnailStore::Encode(std::int64_t assetId, std::int64_t definition, const CDIBPtr& image, int pageFlag,
                                    int profileValue, CDBThumbnailRec& record, const std::vector<std::uint8_t>* encoded)
{
    record.ASSET_ID = assetId;
    record.THM_DEF_ID = definition;
    record.WIDTH = image->GetWidth();
    record.HEIGHT = image->GetHeight();
    record.QUALITY = DmkStoredJpegQuality;
    record.IS_EMBED = pageFlag;
    record.CLR_TRFM = profileValue;
    if (encoded != nullptr) {
        record.THUMBNAIL = *encoded;
        return true;
    }
    return EncodeThumbnailBlob(image, record.THUMBNAIL, DmkStoredJpegQuality);
}

bool CCatalogThumbnailStore::Write(CDBThumbnailRec& record)
{
    CLocalDatabase database(m_catalogPath);
    return CDatabaseRequestManager::Global().SetThumbnailInfo(&database, &record) == kRequestSucceeded;
}

// Writes only after the encoding has worked, so a failed encoding leaves the stored thumbnail as
// it was.
bool CCatalogThumbnailStore::Store(std::int64_t assetId, std::int64_t definition, const CDIBPtr& image, int pageFlag,
                                   int profileValue, const std::vector<std::uint8_t>* encoded)
{
    CDBThumbnailRec record;
    return Encode(assetId, definition, image, pageFlag, profileValue, record, encoded) && Write(record);
}

bool CCatalogThumbnailStore::StoreThumbnails(std::int64_t assetId, const CDIBPtr& display, int pageFlag,
                                             const CDIBPtr& list, int profileValue)
{
    // The two are one pair: both are encoded before either is written, so that no display
    // thumbnail is kept beside a missing or older list thumbnail.
    if (assetId == 0 || !display.IsValid() || !list.IsValid())
        return false;
    CDBThumbnailRec first;
    CDBThumbnailRec second;
    // The profile value goes with the list thumbnail alone; the display thumbnail is recorded with
    // 0.
    if (!Encode(assetId, DmkDisplayDefinition, display, pageFlag, 0, first) ||
        !Encode(assetId, DmkListDefinition, list, pageFlag, profileValue, second))
        return false;
    // The list thumbnail is written before the display one, and a failure stops there. A display
    // thumbnail is thus never newly stored after its list thumbnail failed.
    return Write(second) && Write(first);
}

bool CCatalogThumbnailStore::StoreListThumbnail(std::int64_t assetId, const CDIBPtr& list, int pageFlag,
                                                int profileValue)
{
    if (assetId == 0 || !list.IsValid())
        return false;
    return Store(assetId, DmkListDefinition, list, pageFlag, profileValue);
}

// Encodes without storing, so that the bytes can be made once and passed later to
// StoreEncodedListThumbnail. It uses the same quality as the store's own encoding.
bool CCatalogThumbnailStore::EncodeThumbnail(const CDIBPtr& image, std::vector<std::uint8_t>& bytes) const
{
    return image.IsValid() && EncodeThumbnailBlob(image, bytes, DmkStoredJpegQuality);
}

bool CCatalogThumbnailStore::StoreEncodedListThumbnail(std::int64_t assetId, const CDIBPtr& list,
                                                       const std::vector<std::uint8_t>& bytes, int pageFlag,
                                                       int profileValue)
{
    if (assetId == 0 || !list.IsValid() || bytes.empty())
        return false;
    // The address of the bytes makes Encode skip its own compression; the image is still needed
    // for its size.
    return Store(assetId, DmkListDefinition, list, pageFlag, profileValue, &bytes);
}

// ---- Creation and teardown ----

CDataManager* GetOrCreateDataManager(std::unique_ptr<CDataManager>& slot, const std::u16string& catalogPath,
                                     const std::u16string& catalogTag, int creationValue)
{
    // The slot is tested and filled without a lock, so the first call must not race with another.
    // Once the slot is filled, the path, tag and creation value of later calls have no effect.
    if (!slot) {
        slot = std::make_unique<CDataManager>(catalogPath, catalogTag, creationValue);
        // A second step after construction: the slot is already set, so code reached from here
        // that looks at it finds the data manager.
        slot->InitRootsAndOnline();
    }
    return slot.get();
}

// Keeps the catalogue's path but does not open it; that waits for the first call that needs it.
// The creator set here is the one OpenCatalog uses when no early opening has a result.
CDataManager::CDataManager(std::u16string catalogPath, std::u16string catalogTag, int creationValue)
    : m_catalogPath(std::move(catalogPath)), m_catalogTag(std::move(catalogTag)), m_creator(DmCreateCatalogThroughRequests),
      m_creationValue(creationValue), m_saverCallbacks(std::make_unique<DmCAppSaverCallbacks>()),
      m_browse(std::make_unique<orquil::browse::CBrowseAndScanService>()), m_store(m_catalogPath), m_roots(this)
{
    // Both flags keep their initial values when the application offers no setting for them.
    if (DmApp().GetGenerateHighQualityThumb)
        DmApp().GetGenerateHighQualityThumb(&m_scanDisplayFlag);
    if (DmApp().GetUseSmartCompare)
        DmApp().GetUseSmartCompare(&m_secondDisplayFlag);
}

namespace {

// The handler keeps an item's key as UTF-8, while the assets expect UTF-16.
ImageTypeItem DmImageTypeItem(const MetadataLookupItem& item)
{
    ImageTypeItem found;
    found.id = item.itemId;
    found.value = orquil::text::Utf8ToUtf16(item.key);
    return found;
}

} // namespace

// The image-type list as the assets read it: the metadata handler's image-type field, whose
// items the plug-in file-type registration made.
class CDataManager::ImageTypeTable final : public IImageTypeTable {
public:
    explicit ImageTypeTable(CDataManager& manager) : m_manager(manager) {}
    bool FindFileTypeItemByID(std::int64_t id, ImageTypeItem& item) override
    {
        CMetadataHandler* handler = m_manager.GetMetadataHandler();
        MetadataLookupItem found;
        // A handler that is not yet built has no items to search, so this answers false and leaves
        // item untouched.
        if (id == 0 || handler == nullptr || !handler->IsBuilt() || !handler->FindFileTypeItemByID(id, found))
            return false;
        item = DmImageTypeItem(found);
        return true;
    }
    bool FindFileTypeItemByKey(std::uint32_t formatCode, ImageTypeItem& item) override
    {
        CMetadataHandler* handler = m_manager.GetMetadataHandler();
        MetadataLookupItem found;
        if (formatCode == 0 || handler == nullptr || !handler->IsBuilt() ||
            !handler->FindFileTypeItemByKey(static_cast<std::int32_t>(formatCode), found))
            return false;
        item = DmImageTypeItem(found);
        return true;
    }
    std::vector<GUID> GetSupportedMetadataKinds(std::uint32_t formatCode) override
    {
        // An empty list is the answer both when there is no handler and when the format is
        // unknown. Otherwise the handler's list is copied, so the caller's result does not depend
        // on it.
        CMetadataHandler* handler = m_manager.GetMetadataHandler();
        const std::vector<GUID>* kinds = nullptr;
        if (handler == nullptr || !handler->GetSupportedMetadataKinds(static_cast<std::int32_t>(formatCode), kinds))
            return {};
        return *kinds;
    }

private:
    CDataManager& m_manager;
};

CDataManager::~CDataManager()
{
    // The thread that builds the handler ahead works on this object through its captured pointer,
    // so it has to end before any member is destroyed.
    if (m_handlerAhead.joinable())
        m_handlerAhead.join();
    // Jobs reach back into the data manager: they end before anything here goes.
    m_browse->Shutdown();
}

void CDataManager::InitRootsAndOnline()
{
    // The volumes are taken in before the roots are set up, and browsing starts last, when its
    // jobs have roots to work on.
    m_roots.OnVolumesChanged();
    m_roots.Init();
    m_browse->Start();
}

void CDataManager::SetBrowseAndScanService(std::unique_ptr<IBrowseAndScanService> service)
{
    // The old service is shut down before it is replaced, since its jobs must have ended by the
    // time it is destroyed.
    if (m_browse)
        m_browse->Shutdown();
    // Passing null installs the service that runs no jobs, so m_browse can be called without a
    // test.
    m_browse = service ? std::move(service) : std::make_unique<CIdleBrowseAndScanService>();
    m_browse->Start();
}

CExtensionTable& CDataManager::GetExtensionTable()
{
    // Made at the first request and not replaced afterwards, so the reference can be kept as long
    // as the data manager lives.
    std::lock_guard lock(m_managerLock);
    if (!m_extensions)
        m_extensions = std::make_unique<CExtensionTable>();
    return *m_extensions;
}

namespace {

// The metadata handler's view of the data manager's catalogue, through the gateway handed over
// once the catalogue is open (the handler builds under the manager lock, which opening takes).
// The plug-ins' formats and their metadata kinds come from the data manager's plug-in host.
class DmMetadataCatalog final : public IMetadataCatalog {
public:
    explicit DmMetadataCatalog(CDataManager& manager) : m_manager(manager) {}
    // Until this has been called with a gateway, the methods that read or write the catalogue
    // answer false and the registration does nothing. GetDecoderMetadataKinds works regardless, as
    // it asks the plug-in host.
    void SetGateway(CCatalogAccess* gateway) { m_gateway = gateway; }

    bool GetClientIDMaps(ClientID2DBFSFMap& fields, std::vector<ClientIDLookupListIDPair>& lookups) override
    {
        return Gateway() && Gateway()->GetFieldSetFieldIDsOrderByClientID(fields, lookups);
    }
    bool GetFieldSetFields(std::vector<FieldSetFieldRecord>& records) override
    {
        return Gateway() && Gateway()->GetFieldSetFieldList(records);
    }
    bool SetFieldClientID(std::int64_t fieldSetFieldId, std::int32_t clientId) override
    {
        return Gateway() && Gateway()->UpdateClientID(fieldSetFieldId, clientId);
    }
    bool GetLookupListItems(std::int64_t lookupListId, std::vector<MetadataLookupItem>& items) override
    {
        return Gateway() && Gateway()->GetLookupListItemList(lookupListId, items);
    }
    // Runs as the handler builds, once the catalogue is open: the image-type field's list then
    // holds an item for every decoder format.
    void RegisterFileTypes(CMetadataHandler& handler) override
    {
        const MetadataField* imageTypes = handler.GetField(kImageTypeTag);
        if (Gateway() && imageTypes)
            Gateway()->RegisterPlugInFileTypes(imageTypes->GetLookupListID(),
                                               m_manager.GetFormatHost().GetPlugInFormatLists());
    }
    bool AddLookupListItem(MetadataLookupItem& item) override
    {
        return Gateway() && Gateway()->AddLookupListItem(item);
    }
    // The pair puts a run of list changes into one catalogue session; a begin that succeeded needs
    // its matching EndListWrites.
    bool BeginListWrites() override { return Gateway() && Gateway()->BeginSession(CCatalogAccess::kListRowsSession); }
    bool EndListWrites() override { return Gateway() && Gateway()->EndSession(); }
    bool DeleteLookupListItem(std::int64_t itemId) override
    {
        return Gateway() && Gateway()->DeleteLookupListItem(itemId);
    }
    bool GetLookupListItem(std::int64_t itemId, MetadataLookupItem& item) override
    {
        return Gateway() && Gateway()->GetLookupListItemInfo(itemId, item);
    }
    bool UpdateLookupListItem(const MetadataLookupItem& item) override
    {
        return Gateway() && Gateway()->EditLookupListItem(item);
    }
    bool GetKeywordInfo(std::int64_t keywordId, std::u16string& name, std::int64_t& parentId) override
    {
        // The name and the parent id are set together and only on success, so a failed lookup
        // leaves the caller's values alone. GetCategoryInfo keeps the same rule.
        KeywordRecord record;
        if (!Gateway() || !Gateway()->GetKeywordInfo(keywordId, record))
            return false;
        name = record.NAME;
        parentId = record.PRNT_ID;
        return true;
    }
    bool GetCategoryInfo(std::int64_t categoryId, std::u16string& name, std::int64_t& parentId) override
    {
        CategoryRecord record;
        if (!Gateway() || !Gateway()->GetCategoryInfo(categoryId, record))
            return false;
        name = record.NAME;
        parentId = record.PRNT_ID;
        return true;
    }
    std::vector<FormatMetadataKinds> GetDecoderMetadataKinds() override
    {
        IAssetFormatHost& host = m_manager.GetFormatHost();
        std::vector<FormatMetadataKinds> kinds;
        // Archive plug-ins are passed over because their formats are containers, not pictures with
        // metadata. A format offered by two plug-ins appears twice in the result.
        for (const PlugInFormatList& plugIn : host.GetPlugInFormatLists()) {
            if (plugIn.archive)
                continue;
            for (const PlugInFormat& format : plugIn.formats)
                kinds.push_back({static_cast<std::int32_t>(format.formatCode),
                                 host.GetFormatMetadataKinds(format.formatCode)});
        }
        return kinds;
    }

private:
    static constexpr METADATA_TAG kImageTypeTag = 44;
    CCatalogAccess* Gateway() const { return m_gateway.load(); }

    CDataManager& m_manager;

    // Atomic because GetMetadataHandler sets it under the manager lock, while the methods above
    // read it without that lock.
    std::atomic<CCatalogAccess*> m_gateway{nullptr};
};

} // namespace

// The first caller makes the table and call_once holds any other until it exists. The table keeps
// no items of its own: each lookup goes to the metadata handler, and so may open the catalogue.
IImageTypeTable* CDataManager::GetImageTypeTable()
{
    // Not under the manager lock: the assets ask while the manager's own work holds it.
    std::call_once(m_imageTypesMade, [this] { m_imageTypes = std::make_unique<ImageTypeTable>(*this); });
    return m_imageTypes.get();
}

IMetadataCatalog* CDataManager::GetMetadataCatalog()
{
    // Keyword and category values name their ids through it: the same catalogue the handler reads.
    std::lock_guard lock(m_managerLock);
    // A catalogue that was set from outside wins. Otherwise this is null until GetMetadataHandler
    // has made the data manager's own one.
    return m_metadataCatalog ? m_metadataCatalog : m_gatewayFields.get();
}

// Works in three steps: make the handler, open the catalogue without the manager lock, then build
// the handler once. The result is not null but may still be unbuilt, for instance while another
// opening is under way, so callers that need fields test IsBuilt.
CMetadataHandler* CDataManager::GetMetadataHandler()
{
    {
        std::lock_guard lock(m_managerLock);
        if (!m_metadataHandler) {
            // The handler keeps this pointer, so the catalogue view is made first and owned by the
            // data manager, and not by the handler.
            IMetadataCatalog* fields = m_metadataCatalog;
            if (!fields) {
                m_gatewayFields = std::make_unique<DmMetadataCatalog>(*this);
                fields = m_gatewayFields.get();
            }
            m_metadataHandler = std::make_unique<CMetadataHandler>(fields);
        }
    }
    // Outside the manager lock: opening the catalogue may wait for the user.
    if (EnsureCatalogOpen()) {
        // Fetched before the lock below, because GetCatalogGateway takes the manager lock itself.
        CCatalogAccess* gateway = GetCatalogGateway();
        std::lock_guard lock(m_managerLock);
        // The gateway must be in place before Build, which reads the field ids and lists through
        // it. With a catalogue set from outside, m_gatewayFields is empty and this is skipped.
        if (auto* own = static_cast<DmMetadataCatalog*>(m_gatewayFields.get()))
            own->SetGateway(gateway);
        if (!m_metadataHandler->IsBuilt())
            m_metadataHandler->Build();
    } else if (CatalogFailed()) {
        // No catalogue will open: the fields still read what the files carry, unbound. (While
        // it opens, the handler waits: built now it would stay unbound.)
        std::lock_guard lock(m_managerLock);
        if (!m_metadataHandler->IsBuilt())
            m_metadataHandler->Build();
    }
    return m_metadataHandler.get();
}

// Moves the cost of opening the catalogue and building the handler to a thread of its own. A
// caller that needs the handler meanwhile still uses GetMetadataHandler and waits there if it has
// to.
void CDataManager::BuildMetadataHandlerAhead()
{
    std::lock_guard lock(m_managerLock);
    // A started thread stays joinable until the destructor joins it, even after its work is done,
    // so this test also prevents a second start.
    if (m_handlerAhead.joinable() || (m_metadataHandler && m_metadataHandler->IsBuilt()))
        return;
    try {
        m_handlerAhead = std::thread([this] {
            // Opening starts the catalogue's request services, which answer only threads they know.
            const bool registered = ThreadLib::RegisterCurrentThread() == 1;
            GetMetadataHandler();
            // Undone only if the registration above was made by this thread body, so an existing
            // one would not be taken away.
            if (registered)
                ThreadLib::UnregisterCurrentThread();
        });
    } catch (const std::system_error&) {
        // No thread: the first caller builds it, as without this call.
    }
}

bool CDataManager::WantsLargeThumbnail(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || entry->IsOutsideCatalog(0, false))
        return false;
    // With a non-zero creation value, everything inside the catalogue wants the large thumbnail.
    // With 0, only files in an offline folder do, whose pictures may not be there to be read
    // again.
    return m_creationValue != 0 || (!entry->IsFolder(0) && entry->IsInOfflineFolder());
}

// Turns a field number into its id in the catalogue, or 0 when there is none to give. Valid
// numbers run from 0 to kMetadataTagCount - 1.
std::int64_t CDataManager::GetFieldSetFieldID(std::int32_t field)
{
    // Testing m_ready first means that this question never opens the catalogue or brings up a
    // prompt.
    if (!m_ready.load() || field < 0 || field >= kMetadataTagCount)
        return 0;
    CMetadataHandler* handler = GetMetadataHandler();
    std::lock_guard lock(m_managerLock);
    if (handler == nullptr || !handler->IsBuilt())
        return 0;
    return handler->GetTagSlot(field).fieldSetFieldId;
}

namespace {

/// The file's metadata, read from its opened image, into the asset's record only.
bool ImportIntoRecord(CDataManager& data, Image& image, CAsset& asset, int refreshSlot, bool allSlots, int* found,
                      bool refreshOnly, MetadataImportParts parts = {})
{
    CMetadataHandler* handler = data.GetMetadataHandler();
    if (handler == nullptr)
        return false;
    // A short-lived view of the asset for this one import; both the asset and the image have to
    // last until the call below returns.
    CAssetMetadataEntry entry(asset, &data);
    constexpr int kReadFileFields = 5;
    return CMetadataLibWrapper().ImportEmbeddedMetadata(&image, entry, refreshSlot, *handler, kReadFileFields,
                                                        kUpdateRecordOnly, allSlots, found, refreshOnly, parts) != 0;
}

} // namespace

bool CDataManager::ImportEmbeddedMetadata(Image& image, CAsset& asset, int tag, int refreshOnly)
{
    // Tag 0 asks for everything and becomes slot -1 with all slots on. Another tag, say 44,
    // becomes slot 44 with all slots off, so that one value is refreshed.
    return ImportIntoRecord(*this, image, asset, tag == 0 ? -1 : tag, tag == 0, nullptr, refreshOnly != 0);
}

bool CDataManager::ImportImageMetadata(Image& image, CAsset& asset, bool allSlots, int* found)
{
    return ImportIntoRecord(*this, image, asset, -1, allSlots, found, false);
}

bool CDataManager::ImportScannedMetadata(Image& image, CAsset& asset, bool embedded, bool program, int* found)
{
    // The parts are given as program first and embedded second, the reverse of this method's
    // parameters, which is easy to get wrong when editing either.
    return ImportIntoRecord(*this, image, asset, -1, true, found, false, {program, embedded});
}

// Writes one value into the file itself, not into the record. The tag's family picks the writer,
// tested in the order Exif, IPTC, program; a tag of no family answers false and leaves the file
// untouched.
bool CDataManager::WriteMetadataToFile(CAsset& asset, int tag, const MetadataValue& value)
{
    CMetadataHandler* handler = GetMetadataHandler();
    if (handler == nullptr)
        return false;
    const std::u16string path = asset.GetPath();
    // The writers take parallel lists of slots and values, so the single value is passed as two
    // lists of one element, matched by position.
    const std::uint32_t slot[] = {static_cast<std::uint32_t>(tag)};
    const MetadataValue values[] = {value};
    const CMetadataLibWrapper wrapper;
    if (CMetadataHandler::IsExifTag(tag))
        return wrapper.SetEXIFMetadata(path, slot, values, *handler) != 0;
    if (CMetadataHandler::IsIptcTag(tag))
        return wrapper.SetIPTCMetadata(path, slot, values, *handler) != 0;
    if (CMetadataHandler::IsCatalogueTag(tag)) {
        int error = 0;
        return wrapper.SetProgramMetadata(path, slot, values, *handler, asset.IsRAW(), asset.IsXmpFile(), error,
                                          false) != 0;
    }
    return false;
}

// Null means that the catalogue is not open, whether it failed or this thread is the one opening
// it. Otherwise the same gateway is returned each time and belongs to the data manager.
CCatalogAccess* CDataManager::GetCatalogGateway()
{
    // The path is final only once the catalogue is open (opening may fall back to another one).
    if (!EnsureCatalogOpen())
        return nullptr;
    std::lock_guard lock(m_managerLock);
    if (!m_gateway) {
        // GetCatalogPath takes the catalogue lock while the manager lock is held here. Code that
        // holds the catalogue lock must therefore not ask for the manager lock, or two threads
        // could wait for each other.
        m_gateway = std::make_unique<CCatalogAccess>(GetCatalogPath(), m_catalogProtocols);
    }
    return m_gateway.get();
}

namespace {

// The file-type table's way to the data manager's gateway, asked afresh at each lookup.
class DmFileTypeCatalog final : public IFileTypeCatalog {
public:
    explicit DmFileTypeCatalog(CDataManager& manager) : m_manager(manager) {}
    std::int64_t FindFileTypeByExtension(const std::u16string& extension) override
    {
        CCatalogAccess* gateway = m_manager.GetCatalogGateway();
        // 0 stands both for an extension without a type and for a catalogue that is not open; no
        // type is joined in either case.
        const std::int64_t id = gateway ? gateway->FindFileTypeByExtension(extension) : 0;
        // A type found in a catalogue made before its kind was recorded gets it now.
        if (id != 0)
            AttachToAssetType(*gateway, id, extension);
        return id;
    }
    std::int64_t AddFileType(const std::u16string& name, const std::u16string& extensions) override
    {
        CCatalogAccess* gateway = m_manager.GetCatalogGateway();
        const std::int64_t id = gateway ? gateway->AddFileType(name, extensions) : 0;
        if (id != 0)
            AttachToAssetType(*gateway, id, extensions);
        return id;
    }

private:
    // The catalogue counts and filters items by asset type through the file types joined to it;
    // the extension's plug-in decides, by the same rule as the registration at catalogue open.
    // Files no plug-in reads belong to no asset type.
    void AttachToAssetType(CCatalogAccess& gateway, std::int64_t fileTypeId, const std::u16string& extension)
    {
        // The first plug-in in the list that claims the extension decides, and the search ends
        // there even if it has no asset type. When two plug-ins claim one extension, their order
        // in the list matters.
        for (const PlugInFormatList& plugIn : m_manager.GetFormatHost().GetPlugInFormatLists()) {
            for (const PlugInFormat& format : plugIn.formats) {
                if (!CCatalogAccess::IsExtensionOf(format, extension))
                    continue;
                if (const std::int64_t assetType = gateway.GetAssetTypeIDOfPlugIn(plugIn); assetType != 0)
                    gateway.AttachFileTypeToAssetType(fileTypeId, assetType);
                return;
            }
        }
    }

    CDataManager& m_manager;
};

} // namespace

std::int64_t CDataManager::LookupFileTypeID(const std::u16string& upperExtension)
{
    // A lock separate from the manager lock, because the lookup below calls GetCatalogGateway,
    // which takes the manager lock.
    std::lock_guard lock(m_fileTypeLock);
    if (!m_fileTypes) {
        m_fileTypeCatalog = std::make_unique<DmFileTypeCatalog>(*this);
        m_fileTypes = std::make_unique<CFileTypeCache>([this]() -> IFileTypeCatalog* {
            // Asked through a function so that the cache can be made before the catalogue is open:
            // it is told null until then and gets the catalogue at a later lookup.
            return GetCatalogGateway() ? m_fileTypeCatalog.get() : nullptr;
        });
    }
    return m_fileTypes->GetFileTypeID(upperExtension);
}

CCategoryManager* CDataManager::GetCategoryManager()
{
    // The gateway is fetched first, as that call takes the manager lock on its own. Without an
    // open catalogue the answer is null and nothing is made, so a later call can still succeed.
    CCatalogAccess* gateway = GetCatalogGateway();
    if (!gateway)
        return nullptr;
    std::lock_guard lock(m_managerLock);
    if (!m_categories)
        m_categories = std::make_unique<CCategoryManager>(gateway);
    return m_categories.get();
}

CKeywordManager* CDataManager::GetKeywordManager()
{
    CCatalogAccess* gateway = GetCatalogGateway();
    if (!gateway)
        return nullptr;
    std::lock_guard lock(m_managerLock);
    if (!m_keywords)
        m_keywords = std::make_unique<CKeywordManager>(gateway);
    // Owned here and made once; the gateway it works on belongs to the data manager as well.
    return m_keywords.get();
}

CMetadataClipboard* CDataManager::GetMetadataClipboard()
{
    // All three getters take the manager lock or open the catalogue, so they run before the lock
    // below.
    CMetadataHandler* handler = GetMetadataHandler();
    CKeywordManager* keywords = GetKeywordManager();
    CCategoryManager* categories = GetCategoryManager();
    std::lock_guard lock(m_managerLock);
    const bool managers = keywords != nullptr && categories != nullptr;
    // A clipboard made while the catalogue was closed lacks the keyword and category managers. It
    // is replaced once both exist, which drops its content and ends the old pointer, and after
    // that it is kept for good.
    if (!m_metadataClipboard || (managers && !m_metadataClipboardHasManagers)) {
        m_metadataClipboard = std::make_unique<CMetadataClipboard>(handler, keywords, categories);
        m_metadataClipboardHasManagers = managers;
    }
    return m_metadataClipboard.get();
}

// Looks without making one: null means that no one has asked for the clipboard yet.
CMetadataClipboard* CDataManager::FindMetadataClipboard()
{
    std::lock_guard lock(m_managerLock);
    return m_metadataClipboard.get();
}

orquil::browse::IBrowseCatalog* CDataManager::GetBrowseCatalog()
{
    // Serves as the test that the catalogue is open; the adapter asks for the gateway again in
    // each of its calls, so the pointer is not kept here.
    if (!GetCatalogGateway())
        return nullptr;
    std::lock_guard lock(m_managerLock);
    if (!m_browseCatalog)
        m_browseCatalog = std::make_unique<CBrowseCatalogAdapter>(*this);
    return m_browseCatalog.get();
}

// Rebuilds an entry from the catalogue alone: the asset's row gives name and folder, the folder's
// row gives the root, and the roots manager turns these into an entry. An id of 0 or less, a
// missing row or a missing folder gives a null entry.
DirEntryRefCountPtr CDataManager::GetDirEntryFromAssetID(std::int64_t assetId)
{
    CCatalogAccess* gateway = assetId > 0 ? GetCatalogGateway() : nullptr;
    CDBAssetRec found;
    if (!gateway || gateway->GetAssetRecord(assetId, found) != kRequestSucceeded || found.FOLDER_ID == 0)
        return {};
    FolderRecord folder;
    std::u16string below;
    if (!gateway->ReadFolderRecord(found.FOLDER_ID, folder) || !gateway->GetFolderPath(found.FOLDER_ID, below))
        return {};
    AssetRecord record;
    // The path bit is taken out because the path is put together below from the folder's path and
    // the name, and marked as loaded only then.
    TakeCatalogColumns(record, found, found.m_loadedMask & ~kFieldPath);
    record.ASSET_ID = assetId;
    // No separator is added here, so the folder path has to end with one already.
    record.PATH = below + found.NAME;
    record.MarkLoaded(kFieldPath);
    // Filling the record from its own row is not an edit. Clearing the mask keeps the columns from
    // being taken for changes to be saved.
    record.changedMask = 0;
    return m_roots.GetDirEntryForAssetRec(std::move(record), folder.FOLD_RT_ID, {});
}

// Looks up the ids one by one in the order given. Ids that give no entry are left out, so
// positions in the table need not match those in the list.
void CDataManager::GetEntriesForAssetIDs(CDirRefTable& table, const std::vector<std::int64_t>& assetIds)
{
    for (const std::int64_t id : assetIds)
        if (DirEntryRefCountPtr entry = GetDirEntryFromAssetID(id); !entry.IsNull())
            table.Add(entry);
}

IFolderRootCatalog* CDataManager::GetFolderRootCatalog() { return GetCatalogGateway(); }

std::u16string CDataManager::GetCatalogPath()
{
    // Returns a copy made under the lock, because the opening may replace the path with that of
    // another catalogue.
    std::lock_guard lock(m_catalogLock);
    return m_catalogPath;
}

// ---- Catalogue opening ----

namespace {

// A prompt of the caller's own answers on any thread. The program's boxes are shown on the
// user-interface thread, which may be waiting for this very opening.
bool MayPromptHere(bool ownPrompt)
{
    if (ownPrompt)
        return true;
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no user-interface thread to keep to, so any thread
    // may prompt.
    return application == nullptr || QThread::currentThread() == application->thread();
}

} // namespace

// Tells a final failure from an opening still in progress, for both of which EnsureCatalogOpen can
// answer 0.
bool CDataManager::CatalogFailed()
{
    std::lock_guard lock(m_catalogLock);
    return m_catalogState == CatalogState::Failed;
}

// Returns 1 when the catalogue can be used and opens it if nobody has yet. The state goes from
// Closed to Opening and on to Ready or Failed, or back to Closed when the opener may not prompt.
// Failed is final here: later calls answer 0 without another try.
int CDataManager::EnsureCatalogOpen()
{
    // The usual case, without a lock. This acquire pairs with the release in OpenCatalog, so a
    // thread that sees true also sees the path and state written before it.
    if (m_ready.load(std::memory_order_acquire))
        return 1;
    std::unique_lock lock(m_catalogLock);
    for (;;) {
        if (m_catalogState == CatalogState::Ready)
            return 1;
        if (m_catalogState == CatalogState::Failed)
            return 0;
        if (m_catalogState == CatalogState::Closed)
            break;
        // The opener itself asks again (from a call-back): it does not wait for itself.
        if (m_opener == std::this_thread::get_id())
            return 0;
        // The loop tests the state anew after each wake-up. A waiter that then finds Closed leaves
        // it and becomes the next opener itself.
        m_catalogChanged.wait(lock);
    }
    // Others wait for this "opening" state instead of starting a second opening (and a second
    // prompt); no lock is held while the prompts are on screen.
    m_catalogState = CatalogState::Opening;
    m_opener = std::this_thread::get_id();
    lock.unlock();
    const int opened = OpenCatalog();
    lock.lock();
    // A worker hit a question it may not ask. The state goes back to Closed and the waiters wake,
    // so a user-interface thread waiting above takes over and can prompt; this caller gets 0
    // although nothing has finally failed.
    if (opened == DmkOpeningHandedOver && m_catalogState == CatalogState::Opening) {
        m_catalogState = CatalogState::Closed;
        m_opener = {};
        m_catalogChanged.notify_all();
        return 0;
    }
    // OpenCatalog may have settled the state already, and its decision must stand; only a state
    // still at Opening is decided here.
    if (m_catalogState == CatalogState::Opening)
        m_catalogState = opened ? CatalogState::Ready : CatalogState::Failed;
    m_opener = {};
    m_catalogChanged.notify_all();
    // Answers from the state and not from the opener's result, because a call-back during the
    // opening may have changed it.
    return m_catalogState == CatalogState::Ready ? 1 : 0;
}

void CDataManager::SetCatalogOpenAhead(std::shared_ptr<CCatalogOpenAhead> ahead)
{
    std::lock_guard lock(m_catalogLock);
    // Has an effect only if set before the opening, which takes the pointer out and uses it once.
    m_openAhead = std::move(ahead);
}

int CDataManager::Prompt(int message, const std::u16string& path, bool okCancel)
{
    // A prompt installed by the caller replaces the message box completely and gets the message
    // number, not the text.
    if (m_prompt)
        return m_prompt(message, path, okCancel);
    std::u16string text = orquil::lang::LoadString(static_cast<UINT>(message));
    // Only the first %1 is replaced: "Cannot open %1" with the path /a/b reads "Cannot open /a/b".
    // If the text cannot be loaded, the path alone is shown, so the box is never blank.
    if (const std::size_t at = text.find(u"%1"); at != std::u16string::npos)
        text.replace(at, 2, path);
    if (text.empty())
        text = path;
    const std::u16string caption = orquil::lang::LoadString(DmkProgramTitle);
    return MessageBoxW(nullptr, text.c_str(), caption.c_str(), okCancel ? MB_OKCANCEL | MB_ICONWARNING : MB_OK);
}

// The common end of an opening that cannot go on. It returns 0 so that callers can pass the result
// straight on.
int CDataManager::GiveUp()
{
    // The application closes its window and ends with code 1; a worker never ends the process.
    m_exitCode.store(1);
    {
        std::lock_guard lock(m_catalogLock);
        m_catalogState = CatalogState::Failed;
        m_ready.store(false);
    }
    // Called after the lock above has been released, so code reached from the application can ask
    // for the catalogue's state.
    if (DmApp().CloseApplication)
        DmApp().CloseApplication();
    return 0;
}

// Runs with no lock held and by one thread at a time, which EnsureCatalogOpen sees to. It returns
// 1 when open, 0 when given up and -1 when a thread that may prompt has to take over.
int CDataManager::OpenCatalog()
{
    std::u16string path;
    std::shared_ptr<CCatalogOpenAhead> ahead;
    {
        std::lock_guard lock(m_catalogLock);
        path = m_catalogPath;
        // Moved out so that the early opening is used by the first try only; a later opener does
        // the work itself.
        ahead = std::move(m_openAhead);
    }
    // The early opening checks and creates the identity file too: it ends before the check here,
    // which then finds what it made.
    const int early = ahead ? ahead->Take(path) : CCatalogOpenAhead::kNotDone;
    ahead.reset();
    const bool mayPrompt = MayPromptHere(m_prompt != nullptr);
    // A failure a worker met is told by the thread that may tell it, without trying again.
    if (m_failureToTell) {
        if (!mayPrompt)
            return DmkOpeningHandedOver;
        // Emptied in the same step as it is read, so the message is shown once.
        const auto [message, failedPath] = *std::exchange(m_failureToTell, std::nullopt);
        Prompt(message, failedPath, false);
        return GiveUp();
    }
    const int verified = VerifyCatalogIdentityFile(path, m_catalogTag, false, kCatalogFormatVersion, !mayPrompt);
    if (verified != kIdentityOk) {
        if (!mayPrompt)
            return DmkOpeningHandedOver;
        const std::u16string dbin = CatalogIdentityPath(path);
        // A foreign, older or newer catalogue leaves a way on, as another one can be made beside
        // it. With any other result the program can only report and end.
        if (verified != kIdentityForeign && verified != kIdentityOlder && verified != kIdentityNewer) {
            Prompt(kMsgCatalogUnusable, dbin, false);
            return GiveUp();
        }
        const int message = verified == kIdentityForeign ? kMsgForeignCatalog : kMsgCatalogVersion;
        // Going on to a new default catalogue needs the user's OK; any other answer closes the
        // application and leaves the old catalogue as it is.
        if (Prompt(message, dbin, true) != DmkAnswerOk)
            return GiveUp();
        if (!DmApp().GetDefaultCatalogFolder)
            return GiveUp();
        std::u16string folder;
        DmApp().GetDefaultCatalogFolder(&folder);
        const std::u16string candidate = NextDefaultCatalogName(folder);
        // The candidate is the name of an identity file. Cutting its five-character ending gives
        // the catalogue path, the form that the check below and the creator take; the name must be
        // at least that long.
        const std::u16string candidatePath = candidate.substr(0, candidate.size() - 5);
        if (VerifyCatalogIdentityFile(candidatePath, m_catalogTag, false) != kIdentityOk) {
            Prompt(kMsgCatalogUnusable, candidate, false);
            return GiveUp();
        }
        {
            // The path is kept in three places that have to change together: the member under its
            // lock, the thumbnail store's copy and the local one used by the creator below.
            std::lock_guard lock(m_catalogLock);
            m_catalogPath = candidatePath;
        }
        m_store.SetCatalogPath(candidatePath);
        path = candidatePath;
        // The application remembers the full candidate name, with its ending, so the next start
        // goes to the new catalogue.
        if (DmApp().SetCatalogOption)
            DmApp().SetCatalogOption(candidate.c_str());
    }
    if (!DmApp().PrepareCatalogNotifications || DmApp().PrepareCatalogNotifications() == 0) {
        // The catalogue must not be opened: the application closes.
        std::lock_guard lock(m_catalogLock);
        m_catalogState = CatalogState::Failed;
        if (DmApp().CloseApplication)
            DmApp().CloseApplication();
        return 0;
    }
    // The early result stands only for the catalogue it was made for, with no answer asked.
    const int created = early != CCatalogOpenAhead::kNotDone && verified == kIdentityOk ? early
                        : m_creator                                                   ? m_creator(path)
                                                                                      : 512;
    if (created != DmkCatalogCreated && created != DmkCatalogExists) {
        if (!mayPrompt) {
            // Kept with its path, so that the next opener allowed to prompt can tell it without
            // running the creator again.
            m_failureToTell.emplace(kMsgCatalogNotCreated, path);
            return DmkOpeningHandedOver;
        }
        Prompt(kMsgCatalogNotCreated, path, false);
        return GiveUp();
    }
    {
        // Ready before the new catalogue's defaults are applied: that call-back uses the catalogue.
        std::lock_guard lock(m_catalogLock);
        // This thread is still noted as the opener. Were the state left at Opening, a request from
        // the call-back below would be answered 0 as the opener's own.
        m_catalogState = CatalogState::Ready;
        m_ready.store(true, std::memory_order_release);
        m_catalogChanged.notify_all();
    }
    // Run for a catalogue just made (513) and not for one that was found (622), outside the lock
    // and on the opener's thread.
    if (created == DmkCatalogCreated && DmApp().OnCatalogCreated)
        DmApp().OnCatalogCreated(this);
    return 1;
}

// ---- Entries ----

std::u16string CDataManager::NormalizeRootPath(const std::u16string& path)
{
    // Gives a folder one spelling, so that "/a/b/" and "/a/b" lead to the same entry. Just one
    // separator goes: "/a//" becomes "/a/".
    std::u16string result = path;
    // The system's root stays as it is; any other path loses one trailing separator.
    if (result.size() > 1 && (result.back() == u'/' || result.back() == u'\\'))
        result.pop_back();
    return result;
}

DirEntryRefCountPtr CDataManager::GetDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& hint)
{
    // An empty path or one beyond the limits gives a null entry, so callers test IsNull and need
    // no check of their own.
    if (path.empty() || !IsPathWithinLimits(path))
        return {};
    return m_roots.GetDirEntryFromPath(NormalizeRootPath(path), hint);
}

DirEntryRefCountPtr CDataManager::GetDirEntryFromPathString(const std::u16string& path,
                                                            const DirEntryRefCountPtr& parent)
{
    return GetDirEntryFromPath(path, parent);
}

CIDirEntryRefCountPtr CDataManager::GetIDirEntryFromPath(const std::u16string& path)
{
    // Keeps to the same limits and spelling as GetDirEntryFromPath, so both lookups agree on which
    // paths are valid.
    if (path.empty() || !IsPathWithinLimits(path))
        return {};
    return m_roots.GetIDirEntryFromPath(NormalizeRootPath(path));
}

// Deletes the catalogue rows first, while the entry can still tell its ids, then drops the cached
// entries and last informs the windows. The answer is 1 in every case, also for a null entry.
int CDataManager::OnEntryDeleted(const DirEntryRefCountPtr& entry, bool catalogFlag, bool notify,
                                 int /*deleteFlags*/, CDirRefTable* table)
{
    if (entry.IsNull())
        return 1;
    const std::u16string path = entry->GetPath();
    // A shortcut is left out so that deleting it does not touch catalogue rows, and without the
    // catalogue flag the catalogue is not even opened.
    CCatalogAccess* gateway = catalogFlag && !entry->IsShortcut() ? GetCatalogGateway() : nullptr;
    if (gateway) {
        // A catalogued folder goes with its rows below it; a file takes its row with it.
        const std::size_t slash = path.find_last_of(u'/');
        DirEntryRefCountPtr parent =
            slash == std::u16string::npos || slash == 0 ? DirEntryRefCountPtr()
                                                        : GetDirEntryFromPathString(path.substr(0, slash), {});
        std::int64_t parentFolder = 0;
        if (!parent.IsNull())
            parent->EnsureFolderCatalogID(parentFolder, false);
        // The folder's row is found by its name under the parent's row. The parent's id was asked
        // for without making one, so an uncatalogued parent means there is nothing to delete.
        if (parentFolder > 0 && entry->IsFolder(0)) {
            FolderRecord row;
            if (gateway->FindFolderRecord(0, parentFolder, entry->GetName(), false, false, row) && row.FOLDER_ID > 0)
                gateway->DeleteFolder(row.FOLDER_ID);
        }
        const std::int64_t assetId = entry->GetAssetID(1);
        if (assetId > 0)
            gateway->DeleteAsset({assetId});
    }
    CDirRefTable own;
    // The entries that ForgetPath drops are collected in the caller's table if there is one, and
    // the broadcast gets that same table. The local table ends with this call.
    CDirRefTable& removed = table != nullptr ? *table : own;
    m_roots.ForgetPath(path, true, removed);
    if (notify && DmApp().BroadcastEntriesDeleted)
        DmApp().BroadcastEntriesDeleted(&removed);
    return 1;
}

// Returns the row's id, or 0 when any step of the search fails, and then the folder's row is not
// renamed.
std::int64_t CDataManager::FolderRowUnderOldName(const DirEntryRefCountPtr& entry, const std::u16string& oldName)
{
    // Found through its parent, which is where it was: the folder itself is no longer there by that name.
    CCatalogAccess* gateway = GetCatalogGateway();
    const DirEntryRefCountPtr parent = entry->GetParent();
    std::int64_t parentId = 0;
    FolderRecord parentRow;
    FolderRecord row;
    // The parent's own row is read first because the search needs the root id it holds.
    if (gateway == nullptr || parent.IsNull() || oldName.empty() || !parent->EnsureFolderCatalogID(parentId, false) ||
        !gateway->ReadFolderRecord(parentId, parentRow) ||
        !gateway->FindFolderRecord(parentRow.FOLD_RT_ID, parentId, oldName, false, false, row))
        return 0;
    return row.FOLDER_ID;
}

// The order matters: ids are taken under the old name, then the cached entries move to the new
// path, then the rows are renamed, and the windows hear of it last.
int CDataManager::OnEntryRenamed(const DirEntryRefCountPtr& entry, const std::u16string& oldPath,
                                 const std::u16string& /*newName*/, const std::u16string& newPath, int /*value*/,
                                 bool notify)
{
    // The row is found under the old name, so its id is taken before the entry takes the new path;
    // a file renamed in its folder keeps its row (rating, label, keywords, thumbnail) under the new name.
    std::int64_t assetId = 0;
    // Both paths are cut at their last separator and the front parts compared. "/p/a.jpg" and
    // "/p/b.jpg" share "/p", so the row can be renamed; with "/q/b.jpg" the folders differ and no
    // row is renamed here.
    const std::size_t oldSlash = oldPath.find_last_of(u'/');
    const std::size_t newSlash = newPath.find_last_of(u'/');
    const bool sameFolder = oldSlash != std::u16string::npos && newSlash != std::u16string::npos &&
                            oldPath.compare(0, oldSlash, newPath, 0, newSlash) == 0;
    // A renamed folder keeps its row too, and with it the rows of everything inside.
    std::int64_t folderId = 0;
    // Also requires something after the last separator, so that a row is never given an empty
    // name.
    if (sameFolder && newSlash + 1 < newPath.size() && !entry.IsNull() && !entry->IsShortcut() &&
        GetCatalogGateway() != nullptr) {
        // The item is already under its new name on disk: that is where to tell a folder.
        std::error_code error;
        const bool folder = std::filesystem::is_directory(
            std::filesystem::symlink_status(orquil::text::Utf16ToUtf8(newPath), error));
        if (!folder)
            assetId = entry->GetAssetID(1);
        else if (!entry->IsOutsideCatalog(0, true))
            folderId = FolderRowUnderOldName(entry, oldPath.substr(oldSlash + 1));
    }
    // What the windows hold of a renamed folder is every cached entry below it, not the folder alone.
    CDirRefTable changed;
    // The renamed entry goes in first and is skipped among the moved ones below, so it is not
    // reported twice.
    if (!entry.IsNull())
        changed.Add(entry);
    CDirRefTable moved;
    m_roots.OnPathRenamed(oldPath, newPath, &moved);
    for (const DirEntryRefCountPtr& each : moved)
        if (!each.Holds(entry.GetEntryOrNull()))
            changed.Add(each);
    if (CCatalogAccess* gateway = GetCatalogGateway()) {
        // At most one of the two ids is set, since the item was either a file or a folder. When
        // neither is, the catalogue stays as it is.
        if (assetId > 0)
            gateway->RenameAsset(assetId, newPath.substr(newSlash + 1));
        else if (folderId > 0)
            gateway->RenameFolder(folderId, newPath.substr(newSlash + 1));
    }
    // Queued previews follow the file (or everything below the folder) to its new name, whatever
    // road renamed it; the engine is the task queue while it lives.
    if (IFileOperationTaskQueue* tasks = GetFileOperationTaskQueue())
        tasks->OnPathChanged(oldPath, newPath);
    if (notify && DmApp().BroadcastEntriesChanged)
        DmApp().BroadcastEntriesChanged(&changed, 1);
    return 1;
}

bool CDataManager::GetIconIndexFromCache(const std::u16string& extension, int& index)
{
    std::lock_guard lock(m_iconLock);
    const auto found = m_iconIndexes.find(extension);
    // On a miss the caller's index is left untouched, so the result must be tested before it is
    // used.
    if (found == m_iconIndexes.end())
        return false;
    index = found->second;
    return true;
}

void CDataManager::SetIconIndexInCache(const std::u16string& extension, int index)
{
    // Extensions whose files carry their own icons are refused here, so one program's icon is
    // never shown for another.
    if (IsPerFileIconExtension(extension))
        return;
    std::lock_guard lock(m_iconLock);
    m_iconIndexes[extension] = index;
}

// Accepts the extension with or without its dot and in any case: ".EXE" and "exe" both answer
// true. An empty extension, or a dot alone, tells nothing about the file's type and so counts as
// per file too.
bool CDataManager::IsPerFileIconExtension(const std::u16string& extension)
{
    std::u16string bare = extension;
    if (!bare.empty() && bare.front() == u'.')
        bare.erase(0, 1);
    return bare.empty() || orquil::text::EqualsNoCase(bare, u"exe") || orquil::text::EqualsNoCase(bare, u"ico");
}

bool CDataManager::GetIconFromCache(const std::u16string& extension, bool large, CDIBPtr& icon)
{
    std::lock_guard lock(m_iconLock);
    // Large and small icons are cached apart, so having one size does not answer for the other.
    const auto& cache = large ? m_largeIcons : m_smallIcons;
    const auto found = cache.find(extension);
    if (found == cache.end())
        return false;
    icon = found->second;
    return true;
}

void CDataManager::SetIconInCache(const std::u16string& extension, bool large, const CDIBPtr& icon)
{
    // An invalid icon is not kept, so the next request can try to load it again.
    if (IsPerFileIconExtension(extension) || !icon.IsValid())
        return;
    std::lock_guard lock(m_iconLock);
    (large ? m_largeIcons : m_smallIcons)[extension] = icon;
}

void CDataManager::SetColorManager(ColorManagerPtr manager)
{
    ColorManagerPtr previous;
    {
        std::lock_guard guard(m_colorLock);
        previous = std::move(m_colorManager);
        m_colorManager = std::move(manager);
    }
    // The one replaced is released outside the lock, as previous goes.
}

ColorManagerPtr CDataManager::GetColorManager()
{
    // Returns a counted pointer, so a manager in use lives on even if SetColorManager replaces it
    // meanwhile.
    std::lock_guard guard(m_colorLock);
    return m_colorManager;
}

void CDataManager::SetColorManagementOptions(ColorOptionsRef options)
{
    std::lock_guard lock(m_colorLock);
    m_colorOptions = std::move(options);
    // The resolver is made once and afterwards just given new options, so a pointer from
    // GetProfileResolver stays valid when the options change.
    if (!m_profileResolver) {
        m_profileResolver = std::make_unique<CImageProfileResolver>(m_colorOptions, this);
    } else {
        m_profileResolver->SetColorOptions(m_colorOptions);
    }
    // Comes last, so that the signature is worked out from the options just set.
    m_profileResolver->UpdateSignature();
}

CImageProfileResolver* CDataManager::GetProfileResolver()
{
    std::lock_guard lock(m_colorLock);
    // Null until SetColorManagementOptions has been called for the first time.
    return m_profileResolver.get();
}

int CDataManager::GetProfileResolverState()
{
    std::lock_guard lock(m_colorLock);
    // Before there is a resolver, the separately kept state answers in place of its signature.
    return m_profileResolver ? static_cast<int>(m_profileResolver->GetSignature()) : m_profileState;
}

void CDataManager::GetDriveExclusionFlags(bool& removable, bool& optical)
{
    // The base class's answers come first and are handed to the application as starting values, so
    // a flag it does not set keeps its default.
    IFolderDataManager::GetDriveExclusionFlags(removable, optical);
    if (DmApp().GetDriveExclusionOptions) {
        int first = removable ? 1 : 0;
        int second = optical ? 1 : 0;
        DmApp().GetDriveExclusionOptions(&first, &second);
        removable = first != 0;
        optical = second != 0;
    }
}

// ---- Thumbnails ----

void CDataManager::RegisterThumbnailCache(CThumbnailCache* cache)
{
    // Caches are held as plain pointers and not owned, so each must unregister before it is
    // destroyed.
    std::lock_guard lock(m_cacheLock);
    m_caches.insert(cache);
}

void CDataManager::UnregisterThumbnailCache(CThumbnailCache* cache)
{
    std::lock_guard lock(m_cacheLock);
    m_caches.erase(cache);
}

void CDataManager::SetStoredThumbnailSizes(SIZE box, int largest)
{
    std::lock_guard lock(m_cacheLock);
    // The box and the largest size belong together and change under one lock, so that a reader
    // taking the lock never sees one without the other.
    m_storedBox = box;
    m_storedLargest = largest;
}

IThumbnailStore* CDataManager::GetThumbnailStore()
{
    // A store set from outside is returned without opening the catalogue. The built-in one is
    // handed out only when the catalogue is open, so its path is final by then.
    if (m_storeOverride != nullptr)
        return m_storeOverride;
    return EnsureCatalogOpen() ? &m_store : nullptr;
}

int CDataManager::GetUseRawEmbeddedPreview()
{
    // Without an application setting the answer is 0.
    return DmApp().GetUseRawEmbeddedPreview ? DmApp().GetUseRawEmbeddedPreview() : 0;
}

// The data manager's own saver entries already hold the entry and give it back directly. Any other
// kind is found again by its path, and a null one gives a null entry.
DirEntryRefCountPtr CDataManager::EntryOf(const SaverEntryPtr& entry)
{
    if (!entry)
        return {};
    if (auto* own = dynamic_cast<CDirEntrySaverEntry*>(entry.get()))
        return own->GetEntry();
    return GetDirEntryFromPath(entry->GetPath(), {});
}

void CDataManager::RemoveThumbnail(const SaverEntryPtr& entry)
{
    const DirEntryRefCountPtr own = EntryOf(entry);
    if (own.IsNull())
        return;
    // The lock is held for the whole walk, so no cache can unregister, and be destroyed, while it
    // is being called.
    std::lock_guard lock(m_cacheLock);
    for (CThumbnailCache* cache : m_caches)
        cache->RemoveEntry(own);
}

int CDataManager::StoreThumbnail(const SaverEntryPtr& entry, const CDIBPtr& thumbnail)
{
    // An empty size and 0 stand for values the caller does not know; the longer overload does the
    // work.
    return StoreThumbnail(entry, thumbnail, SIZE{}, 0);
}

// ---- The savers ----

SaverEntryPtr CDataManager::GetDirEntryFromPath(const std::u16string& path)
{
    // The savers' overload of the lookup: the same search without a hint, wrapped in the form that
    // the savers work with.
    return MakeSaverEntry(GetDirEntryFromPath(path, {}), this);
}

SaverEntryPtr CDataManager::GetPrivateFolderRootEntry()
{
    return MakeSaverEntry(GetPrivateFolderRoot(), this);
}

int CDataManager::ListFolderByPath(const std::u16string& path, std::vector<SaverEntryPtr>& entries)
{
    // Cleared first, so entries of an earlier call never mix with the new ones. When an error
    // breaks off the listing of a folder, 0 is returned but the entries found until then stay in
    // the list.
    entries.clear();
    // An archive and its folders list their members, of which the file system sees nothing.
    if (const DirEntryRefCountPtr folder = GetDirEntryFromPath(path, {});
        !folder.IsNull() && (folder->IsArchive(false) || folder->IsArchiveMember())) {
        CDirRefTable listed;
        if (!orquil::browse::ListPreviewEntries(folder, listed, nullptr))
            return 0;
        // Each member is looked up again by its path, which gives it the same kind of saver entry
        // as a file from a plain folder. Members that cannot be found are left out.
        for (const DirEntryRefCountPtr& member : listed)
            if (!member.IsNull())
                if (SaverEntryPtr entry = GetDirEntryFromPath(member->GetPath(false)))
                    entries.push_back(std::move(entry));
        return 1;
    }
    // The error code is used in place of exceptions, both to open the folder and to step on; an
    // error ends the loop and decides the answer.
    std::error_code error;
    for (fs::directory_iterator it(NativePath(path), error), end; !error && it != end; it.increment(error)) {
        if (SaverEntryPtr entry = GetDirEntryFromPath(WidePath(it->path())))
            entries.push_back(std::move(entry));
    }
    return error ? 0 : 1;
}

void CDataManager::OnEntryChanged(const SaverEntryPtr& entry)
{
    // Both overloads end in the one below, so there is a single place that tells the application.
    OnEntryChanged(EntryOf(entry));
}

void CDataManager::OnEntryChanged(const DirEntryRefCountPtr& entry)
{
    // The application gets the address of the caller's reference, which may be a temporary from
    // the overload above, so it must copy the entry if it needs it after the call.
    if (!entry.IsNull() && DmApp().PostEntryUpdated)
        DmApp().PostEntryUpdated(&entry);
}

