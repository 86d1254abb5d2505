// Loading an asset's record from the catalogue, the disk or the file, and storing it back.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

namespace {

/// No item to read: an empty path or the root alone. Tested without a text comparison, as a
/// refresh tests every item.
bool NoItemPath(const std::u16string& path)
{
    return path.empty() || (path.size() == 1 && path[0] == u'/');
}

} // namespace

void CAsset::EnsureFolderID()
{
    if (m_record.FOLDER_ID != 0 || m_parent.IsNull())
        return;
    std::int64_t id = 0;
    if (m_parent->EnsureFolderCatalogID(id, true))
        m_record.FOLDER_ID = id;
}

bool CAsset::LoadFromCatalog(const std::vector<std::int64_t>& fieldIds, std::uint64_t mask)
{
    std::lock_guard guard(m_lock);
    ICatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogAccess() : nullptr;
    if (catalog == nullptr || IsOutsideCatalog(0))
        return false;
    if (m_heldNotCatalogued)
        return false;
    EnsureFolderID();
    SpellOutName();
    m_record.loadStatus = 0;
    const bool loaded = catalog->GetAssetInfo(m_record, mask, fieldIds) && m_record.loadStatus == 0;
    if (m_heldFormat != 0 && (m_record.loadStatus & kLoadStatusNotFound) != 0)
        m_heldNotCatalogued = true;
    return loaded;
}

bool CAsset::LoadFieldsFromCatalog(std::uint64_t mask)
{
    std::lock_guard guard(m_lock);
    if (!m_record.IsLoaded(kFieldLmtScnCmpl))
        mask |= kFieldLmtScnCmpl;
    return LoadFromCatalog({}, mask) && !IsFileTimeEmpty(m_record.LMTSCNCMPL);
}

bool CAsset::IsMetadataScanned()
{
    std::lock_guard guard(m_lock);
    if (!m_record.IsLoaded(kFieldLmtScnCmpl) && !LoadFromCatalog({}, kFieldLmtScnCmpl))
        return false;
    return m_record.IsLoaded(kFieldLmtScnCmpl) && !IsFileTimeEmpty(m_record.LMTSCNCMPL);
}

void CAsset::StoreRecord(bool addIfMissing, bool afterScan)
{
    std::lock_guard guard(m_lock);
    ICatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogAccess() : nullptr;
    if (catalog == nullptr)
        return;
    EnsureFolderID();
    GetFileTypeID();
    SpellOutName();
    catalog->UpdateAssets(m_record, addIfMissing, afterScan);
}

void CAsset::SyncWithCatalog(bool addIfMissing)
{
    std::lock_guard guard(m_lock);
    if (addIfMissing && m_record.ASSET_ID == 0 && !IsOutsideCatalog(0) && !IsShortcut() && !m_parent.IsNull()) {
        ICatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogAccess() : nullptr;
        if (catalog != nullptr && GetFolderID() != 0) {
            bool found = false;
            std::int64_t id = 0;
            SpellOutName();
            if (catalog->FindAssetID(m_record.FOLDER_ID, m_record.NAME, id, found) && found)
                m_record.ASSET_ID = id;
            if (!found && GetFileTypeID() != 0) {
                if (!m_record.IsLoaded(kFieldImageType)) {
                    DeriveImageTypeFromFile();
                    ApplyImageTypeKinds();
                }
                StoreRecord(true, false);
            }
            if (m_record.ASSET_ID != 0 && !m_record.IsLoaded(kFieldLmtScnCmpl))
                LoadFromCatalog({}, kFieldLmtScnCmpl);
        }
    }
    QuickStore();
}

void CAsset::ResetCatalogIdentity()
{
    std::lock_guard guard(m_lock);
    m_record.ASSET_ID = 0;
    m_record.ZELDATE = FILETIME{};
    m_record.CAPTION.clear();
    m_record.AUTHOR.clear();
    m_record.NOTES.clear();
    m_record.LABEL.clear();
    m_record.RATING = 0;
    m_record.SORT_ORDER = 0;
    m_record.hasCategories = 0;
    m_record.hasKeywords = 0;
    m_record.hasCatalogueInfo = 0;
    m_record.TAGGED = kTriNo;
    // The rebuilt row gets the extended values (EXIF, IPTC) again, not only the columns.
    if (AssetFieldValueMap* values = m_record.fieldValues.Get())
        values->MarkAllChanged();
    std::uint64_t changed = ~0ull;
    if (m_record.FILE_TP_ID == 0)
        changed &= ~kFieldFileTypeId;
    if (m_record.FOLDER_ID == 0)
        changed &= ~kFieldFolderId;
    if (NameInRecord().empty())
        changed &= ~kFieldName;
    changed &= ~(kFieldHasCategories | kFieldHasCatalogueInfo | kFieldDerived29 | kFieldPath | kFieldHasKeywords);
    m_record.changedMask = changed;
}

void CAsset::CopyFieldValueFlags(const AssetFieldValue& from, AssetFieldValue& to)
{
    to.status = from.status;
    to.changed = from.changed;
}

bool CAsset::RefreshFileInfo()
{
    return RefreshFileInfo(nullptr);
}

bool CAsset::RefreshFileInfo(ReadAfterStore* after)
{
    // The disk is read with the lock let go, as a slow mount would hold every reader of the asset
    // waiting; the fields are stored under it, all from one read, unless a refresh that started
    // later has stored its own. A field the program stores while the disk is read (a read-only
    // mark the user set, a size it wrote) is newer than the read and stands.
    const auto fields = [this] {
        return FileFields{m_record.loadedMask, m_record.FTMODIFIED, m_record.FTCREATED, m_record.FTACCESSED,
                          m_record.ISREADONLY, m_record.ISHIDDEN,   m_record.SIZE};
    };
    FileFields seen{};
    const auto store = [this, &seen, &fields, after](const WIN32_FIND_DATAW& found, std::uint32_t ticket) {
        std::lock_guard guard(m_lock);
        if (static_cast<std::int32_t>(ticket - m_refreshStored) > 0) {
            m_refreshStored = ticket;
            const FileFields now = fields();
            // An earlier-started refresh that stored after this one started is older than this read.
            const bool refreshedSince =
                m_refreshLeft != nullptr && static_cast<std::int32_t>(m_refreshLeft->at - ticket) >= 0;
            TakeFindData(found);
            const FileFields read = fields();
            const auto keep = [&](std::uint64_t bit, auto AssetRecord::*member, auto FileFields::*field) {
                if ((seen.loaded & bit) != 0 && !(now.*field == seen.*field) &&
                    !(refreshedSince && now.*field == m_refreshLeft->fields.*field))
                    m_record.*member = now.*field;
            };
            keep(kFieldFtModified, &AssetRecord::FTMODIFIED, &FileFields::modified);
            keep(kFieldFtCreated, &AssetRecord::FTCREATED, &FileFields::created);
            keep(kFieldFtAccessed, &AssetRecord::FTACCESSED, &FileFields::accessed);
            keep(kFieldIsReadOnly, &AssetRecord::ISREADONLY, &FileFields::readOnly);
            keep(kFieldIsHidden, &AssetRecord::ISHIDDEN, &FileFields::hidden);
            keep(kFieldSize, &AssetRecord::SIZE, &FileFields::size);
            // A refresh that starts after this store reads the disk after it, and need not know.
            if (m_refreshesStarted != ticket) {
                if (m_refreshLeft == nullptr)
                    m_refreshLeft = std::make_unique<RefreshLeft>();
                m_refreshLeft->fields = read;
                m_refreshLeft->at = m_refreshesStarted;
            }
        }
        if (after != nullptr) {
            after->read(after->context);
            after->done = true;
        }
        return true;
    };
    const auto readAt = [&store](const std::u16string& path, std::uint32_t ticket) {
        WIN32_FIND_DATAW found;
        return !NoItemPath(path) && GetListedFindData(path, found) && store(found, ticket);
    };
    std::uint32_t ticket = 0;
    if (!m_source.IsNull()) {
        {
            std::lock_guard guard(m_lock);
            ticket = ++m_refreshesStarted;
            seen = fields();
        }
        return readAt(GetPath(), ticket);
    }
    // Without a source folder the path is the record's own, made native under the lock into a
    // buffer the thread keeps, so a refresh of every item of a folder makes no string for each and
    // converts the path once. A link is read again by its wide path, which follows it. The find
    // record is the thread's too: the read fills all of it but the name, which a refresh leaves,
    // and a new one would clear its room for a name each time.
    struct RefreshScratch {
        std::string native;
        WIN32_FIND_DATAW found;
    };
    thread_local RefreshScratch scratch;
    {
        std::lock_guard guard(m_lock);
        if (NoItemPath(m_record.PATH))
            return false;
        orquil::text::Utf16ToUtf8(m_record.PATH, scratch.native);
        ticket = ++m_refreshesStarted;
        seen = fields();
    }
    bool link = false;
    if (GetListedFindDataNative(scratch.native, scratch.found, link))
        return store(scratch.found, ticket);
    if (!link)
        return false;
    std::u16string path;
    {
        std::lock_guard guard(m_lock);
        path = m_record.PATH;
    }
    return readAt(path, ticket);
}

void CAsset::DeriveImageTypeFromFile()
{
    std::lock_guard guard(m_lock);
    std::uint32_t opened = 0;
    if (IsFolder(false)) {
        m_record.IMAGE_TYPE = 0;
    } else {
        AssetImageInfo info;
        info.formatCode = HeldFileFormat();
        IImageTypeTable* table = m_dataManager ? m_dataManager->GetImageTypeTable() : nullptr;
        if (m_dataManager == nullptr ||
            (info.formatCode == 0 && !ReadOwnImageInfo({}, info))) {
            m_record.IMAGE_TYPE = 0;
        } else {
            ImageTypeItem item;
            if (table != nullptr && table->FindFileTypeItemByKey(info.formatCode, item))
                m_record.IMAGE_TYPE = item.id;
            else
                opened = info.formatCode;
        }
    }
    // A format the catalogue has no image type for still gives its decoder's kinds.
    if (m_record.IMAGE_TYPE == 0)
        SetMetadataKinds(opened, 0);
    m_record.MarkChanged(kFieldImageType);
}

void CAsset::ApplyImageTypeKinds()
{
    ReloadMetadataKinds();
}

bool CAsset::ReadImageInfo()
{
    if (!IsImage() || m_dataManager == nullptr)
        return false;
    AssetImageInfo info;
    if (!ReadOwnImageInfo(GetRecord().RPP, info))
        return false;
    std::lock_guard guard(m_lock);
    ImageTypeItem item;
    IImageTypeTable* table = m_dataManager->GetImageTypeTable();
    if (table != nullptr && table->FindFileTypeItemByKey(info.formatCode, item)) {
        SetMetadataKinds(info.formatCode, item.id);
        m_record.IMAGE_TYPE = item.id;
        m_record.MarkChanged(kFieldImageType);
    }
    if (m_record.WIDTH != info.width || m_record.HEIGHT != info.height || m_record.BPP != info.bitsPerPixel ||
        m_record.NUM_PAGES != info.pageCount)
        ForgetImageTexts();
    m_record.WIDTH = info.width;
    m_record.HEIGHT = info.height;
    m_record.BPP = info.bitsPerPixel;
    m_record.NUM_PAGES = info.pageCount;
    m_record.ATTRS = info.infoFlags;
    m_record.MarkChanged(kFieldWidth | kFieldHeight | kFieldBpp | kFieldNumPages | kFieldAttrs);
    return true;
}

bool CAsset::ReadImageSize(AssetImageInfo& info)
{
    return ReadOwnImageInfo(GetRecord().RPP, info);
}

bool CAsset::CatalogAnswersFields(std::uint64_t mask)
{
    // A catalogue value counts only once the item has been scanned.
    if (m_record.IsLoaded(mask))
        return IsMetadataScanned();
    return !IsOutsideCatalog(0) && LoadFieldsFromCatalog(mask);
}

bool CAsset::LoadFieldsByMode(std::uint64_t mask, int mode, bool (CAsset::*readFile)())
{
    switch (mode) {
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        if (CatalogAnswersFields(mask))
            return true;
        if (mode == kReadCatalogOnly)
            return false;
        return (this->*readFile)();
    case kReadReloadCatalog:
        return !IsOutsideCatalog(0) && LoadFieldsFromCatalog(mask);
    case kReadFileThenStore:
    case kReadFileOnly: {
        const bool read = (this->*readFile)();
        if (mode == kReadFileThenStore && !IsOutsideCatalog(0))
            QuickStore();
        return read;
    }
    default:
        return false;
    }
}

bool CAsset::LoadFileFields(std::uint64_t mask, int mode)
{
    // As LoadFieldsByMode, but the disk is read without the lock: callers must not hold it.
    switch (mode) {
    case kReadRecordOnly: return true;
    case kReadCatalogThenFile:
    case kReadCatalogOnly: {
        {
            std::lock_guard guard(m_lock);
            if (CatalogAnswersFields(mask))
                return true;
        }
        return mode == kReadCatalogThenFile && RefreshFileInfo();
    }
    case kReadReloadCatalog: {
        std::lock_guard guard(m_lock);
        return !IsOutsideCatalog(0) && LoadFieldsFromCatalog(mask);
    }
    case kReadFileThenStore:
    case kReadFileOnly: {
        const bool read = RefreshFileInfo();
        if (mode == kReadFileThenStore) {
            std::lock_guard guard(m_lock);
            if (!IsOutsideCatalog(0))
                QuickStore();
        }
        return read;
    }
    default: return false;
    }
}

bool CAsset::LoadImageFields(std::uint64_t mask, int mode)
{
    if (mode == kReadRecordOnly)
        return true;
    return IsImage() && LoadFieldsByMode(mask, mode, &CAsset::ReadImageInfo);
}

bool CAsset::LoadTextField(std::uint64_t mask, int tag, int mode)
{
    std::lock_guard guard(m_lock);
    switch (mode) {
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        if (m_record.IsLoaded(mask))
            return true;
        return !IsOutsideCatalog(0) && LoadFromCatalog({}, mask);
    case kReadReloadCatalog:
        return !IsOutsideCatalog(0) && LoadFromCatalog({}, mask);
    case kReadRecordOnly:
        return true;
    case kReadFileThenStore:
    case kReadFileOnly:
        if (!ScanFileMetadata(tag, 0))
            return false;
        if (mode == kReadFileThenStore && !IsOutsideCatalog(0))
            StoreRecord(true, true);
        return true;
    default:
        return false;
    }
}

bool CAsset::LoadImageType(int mode, ImageTypeItem* item)
{
    std::lock_guard guard(m_lock);
    bool established = false;
    bool recompute = false;
    switch (mode) {
    case kReadReloadCatalog:
        established = !IsOutsideCatalog(0) && LoadFieldsFromCatalog(kFieldImageType);
        recompute = true;
        break;
    case kReadRecordOnly:
        established = true;
        break;
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        if (m_record.IsLoaded(kFieldImageType)) {
            established = IsMetadataScanned();
        } else if (!IsOutsideCatalog(0)) {
            established = LoadFieldsFromCatalog(kFieldImageType);
            recompute = true;
        }
        if (established || mode == kReadCatalogOnly)
            break;
        [[fallthrough]];
    case kReadFileThenStore:
    case kReadFileOnly:
        DeriveImageTypeFromFile();
        established = true;
        recompute = true;
        if (mode == kReadFileThenStore && !IsOutsideCatalog(0))
            SyncWithCatalog(false);
        break;
    default:
        return false;
    }
    if (!established)
        return false;
    ImageTypeItem found;
    IImageTypeTable* table = m_dataManager ? m_dataManager->GetImageTypeTable() : nullptr;
    if (table == nullptr || !table->FindFileTypeItemByID(m_record.IMAGE_TYPE, found)) {
        // A record without a known image type: the format of the file's name stands in, so a
        // JPEG's EXIF date that the scan read still answers.
        const std::uint32_t format = m_dataManager && !IsFolder(false)
                                         ? m_dataManager->GetFormatHost().CheckFileExtension(GetName())
                                         : 0;
        if (format <= 1 || item != nullptr)
            return false;
        SetMetadataKinds(format, 0);
        return true;
    }
    // A type the record already held (a scan stamped it complete) still has to give its metadata
    // kinds once; left unknown, every kind would answer no and the picture take no metadata edits.
    if (recompute || IsTriUnknown(m_exifKind.load()))
        SetMetadataKinds(found.FormatCode(), found.id);
    if (item != nullptr)
        *item = found;
    return true;
}

template <class T, class Member>
bool CAsset::ReadField(T& out, Member member, std::uint64_t bit, int mode, bool image)
{
    if (!image) {
        // A read of the file alone takes the field under the lock its refresh stores with.
        auto take = [&] { out = static_cast<T>(m_record.*member); };
        if (mode == kReadFileOnly) {
            ReadAfterStore after{&take, [](void* context) { (*static_cast<decltype(take)*>(context))(); }};
            const bool read = RefreshFileInfo(&after);
            if (after.done)
                return read;
            std::lock_guard guard(m_lock);
            take();
            return read;
        }
        // The file fields are loaded before the lock is taken: a refresh reads the disk without it.
        const bool established = LoadFileFields(bit, mode);
        std::lock_guard guard(m_lock);
        out = static_cast<T>(m_record.*member);
        return established;
    }
    std::lock_guard guard(m_lock);
    const bool established = LoadImageFields(bit, mode);
    out = static_cast<T>(m_record.*member);
    return established;
}

bool CAsset::GetModifiedTime(FILETIME& time, int mode)
{
    return ReadField(time, &AssetRecord::FTMODIFIED, kFieldFtModified, mode, false);
}

bool CAsset::GetCreatedTime(FILETIME& time, int mode)
{
    return ReadField(time, &AssetRecord::FTCREATED, kFieldFtCreated, mode, false);
}

bool CAsset::GetFileSize(std::uint64_t& size, int mode)
{
    return ReadField(size, &AssetRecord::SIZE, kFieldSize, mode, false);
}

bool CAsset::GetWidth(std::int32_t& width, int mode)
{
    return ReadField(width, &AssetRecord::WIDTH, kFieldWidth, mode, true);
}

bool CAsset::GetHeight(std::int32_t& height, int mode)
{
    return ReadField(height, &AssetRecord::HEIGHT, kFieldHeight, mode, true);
}

bool CAsset::GetBitDepth(std::int32_t& bits, int mode)
{
    return ReadField(bits, &AssetRecord::BPP, kFieldBpp, mode, true);
}

bool CAsset::GetPageCount(std::int32_t& pages, int mode)
{
    return ReadField(pages, &AssetRecord::NUM_PAGES, kFieldNumPages, mode, true);
}

bool CAsset::GetCaption(std::u16string& caption, int mode)
{
    std::lock_guard guard(m_lock);
    const bool established = LoadTextField(kFieldCaption, 0, mode);
    caption = m_record.CAPTION;
    return established;
}
