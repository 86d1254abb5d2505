/*
 * Stands in for the services that directory entries and assets call: the catalogue, the image-type
 * list, the plug-in host, folders and the data manager. Catalogue rows and folder ids live in
 * memory, while file checks and find data come from real files on disk. The data manager makes the
 * entries and the folder objects, and those folders share its one catalogue, so ids agree between
 * them. Entries put in its cache stay alive until a release notice finds that no one else holds
 * them. Counters along the way let tests check how often a service was asked. Scanning and writing
 * metadata go through the real metadata wrapper and need a handler to be set first.
 */
#include "FakeEntryServices.h"

#include "imageio/CMetadataLibWrapper.h"
#include "imageio/Image.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CMetadataList.h"
#include "metadata/MetadataValue.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"

namespace orquil::test {

using orquil::saving::ExtensionOf;
using orquil::saving::NameOf;
using orquil::text::ToLower;

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// The catalogue.

bool FakeCatalog::FindAssetID(std::int64_t folderId, const std::u16string& name, std::int64_t& assetId, bool& found)
{
    std::lock_guard guard(m_lock);
    ++findCalls;
    // Both outputs are reset first, so a miss returns true with found false and id 0. The return
    // value says that the query ran, not that a row exists.
    found = false;
    assetId = 0;
    for (const auto& [id, row] : m_rows) {
        if (row.FOLDER_ID == folderId && row.NAME == name) {
            assetId = id;
            found = true;
        }
    }
    return true;
}

bool FakeCatalog::GetAssetInfo(AssetRecord& record, std::uint64_t mask, const std::vector<std::int64_t>& fieldIds)
{
    std::lock_guard guard(m_lock);
    ++infoCalls;
    const AssetRecord* row = nullptr;
    for (const auto& [id, candidate] : m_rows) {
        // A non-zero id decides alone, and folder and name are then ignored. They are compared
        // only when the record carries no id.
        if ((record.ASSET_ID != 0 && id == record.ASSET_ID) ||
            (record.ASSET_ID == 0 && candidate.FOLDER_ID == record.FOLDER_ID && candidate.NAME == record.NAME))
            row = &candidate;
    }
    if (row == nullptr) {
        // A missing row is reported through the load status and not through the return value. The
        // other fields of the record stay as the caller left them.
        record.loadStatus |= kLoadStatusNotFound;
        return true;
    }
    // The id is filled in whatever the mask says, so a lookup by folder and name also tells the
    // caller the id.
    record.ASSET_ID = row->ASSET_ID;
    // Copies one field and marks it loaded if its bit is in the mask. Fields that were not asked
    // for keep the caller's values and are not marked.
    auto copy = [&](std::uint64_t bit, auto member) {
        if (mask & bit) {
            record.*member = row->*member;
            record.MarkLoaded(bit);
        }
    };
    copy(kFieldLmtScnCmpl, &AssetRecord::LMTSCNCMPL);
    copy(kFieldWidth, &AssetRecord::WIDTH);
    copy(kFieldHeight, &AssetRecord::HEIGHT);
    copy(kFieldCaption, &AssetRecord::CAPTION);
    copy(kFieldFtModified, &AssetRecord::FTMODIFIED);
    copy(kFieldSize, &AssetRecord::SIZE);
    copy(kFieldImageType, &AssetRecord::IMAGE_TYPE);
    copy(kFieldIsHidden, &AssetRecord::ISHIDDEN);
    copy(kFieldIsReadOnly, &AssetRecord::ISREADONLY);
    copy(kFieldRating, &AssetRecord::RATING);
    copy(kFieldSortOrder, &AssetRecord::SORT_ORDER);
    copy(kFieldAuthor, &AssetRecord::AUTHOR);
    copy(kFieldTagged, &AssetRecord::TAGGED);
    copy(kFieldExifDate, &AssetRecord::EXIFDATE);
    copy(kFieldHasExifScn, &AssetRecord::HASEXIFSCN);
    copy(kFieldZelDbUpOff, &AssetRecord::ZELDBUPOFF);
    copy(kFieldZelDate, &AssetRecord::ZELDATE);
    for (std::int64_t fieldId : fieldIds) {
        // Counts each requested field id, whether or not the row has a value for it.
        ++fieldLoads;
        AssetFieldValueMap& values = record.fieldValues.Ensure();
        const AssetFieldValue* stored = row->fieldValues.Get() ? row->fieldValues.Get()->Find(fieldId) : nullptr;
        AssetFieldValue* target = values.Find(fieldId);
        // A value is copied only if the row has one stored and the record's map yields a target
        // for the id; otherwise the record's map is left as it is.
        if (stored && target)
            *target = *stored;
    }
    return true;
}

bool FakeCatalog::CopyAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name)
{
    std::lock_guard guard(m_lock);
    ++copyCalls;
    const auto found = m_rows.find(assetId);
    if (found == m_rows.end())
        return false;
    // The row is duplicated with all its fields, and then id, folder and name are replaced.
    // Nothing checks whether the target folder already has a row of that name.
    AssetRecord copy = found->second;
    copy.ASSET_ID = m_nextId++;
    copy.FOLDER_ID = folderId;
    copy.NAME = name;
    m_rows[copy.ASSET_ID] = copy;
    return true;
}

bool FakeCatalog::GetKeywordStatusList(std::int64_t assetId, std::vector<MetadataIDEntry>& rows)
{
    auto it = keywordRows.find(assetId);
    // An asset without prepared rows gives false and leaves the caller's list untouched, unlike
    // one prepared with an empty list, which gives true and clears it.
    if (it == keywordRows.end())
        return false;
    rows = it->second;
    return true;
}

bool FakeCatalog::GetLookupListItemInfo(std::int64_t itemId, MetadataLookupItem& item)
{
    const auto found = lookupItems.find(itemId);
    if (found == lookupItems.end())
        return false;
    item = found->second;
    return true;
}

bool FakeCatalog::UpdateAssets(AssetRecord& record, bool addIfMissing, bool)
{
    std::lock_guard guard(m_lock);
    ++updateCalls;
    std::int64_t id = record.ASSET_ID;
    // Without an id the row is looked up by folder and name, so saving the same file twice updates
    // one row instead of adding a second.
    if (id == 0) {
        for (const auto& [rowId, row] : m_rows) {
            if (row.FOLDER_ID == record.FOLDER_ID && row.NAME == record.NAME)
                id = rowId;
        }
    }
    if (id == 0) {
        // A new row needs permission to add as well as a folder, a file type and a name. If one of
        // them is missing, the call fails before an id is used up.
        if (!addIfMissing || record.FOLDER_ID == 0 || record.FILE_TP_ID == 0 || record.NAME.empty())
            return false;
        id = m_nextId++;
    }
    // The caller's record receives the id, so its next update goes straight to the row.
    record.ASSET_ID = id;
    AssetRecord& row = m_rows[id];
    // The whole record replaces the row, not just the fields in changedMask. The mask is then
    // cleared on both sides, so that neither still shows pending changes.
    row = record;
    row.changedMask = 0;
    record.changedMask = 0;
    return true;
}

// Puts a row in directly, without raising updateCalls. The id and folder inside the source are
// overridden, so one record can seed several rows.
std::int64_t FakeCatalog::AddRow(std::int64_t folderId, const AssetRecord& source)
{
    std::lock_guard guard(m_lock);
    const std::int64_t id = m_nextId++;
    AssetRecord row = source;
    row.ASSET_ID = id;
    row.FOLDER_ID = folderId;
    m_rows[id] = row;
    return id;
}

std::int64_t FakeCatalog::FolderId(const std::u16string& path, bool create)
{
    std::lock_guard guard(m_lock);
    const auto found = m_folders.find(path);
    if (found != m_folders.end())
        return found->second;
    if (!create)
        return 0;
    // Ids start at 10 and follow the number of known folders: the first path gets 10, the second
    // 11. That leaves 0 free to mean that the folder is unknown and was not to be created.
    const std::int64_t id = 10 + static_cast<std::int64_t>(m_folders.size());
    m_folders[path] = id;
    return id;
}

// Returns a pointer to the stored row and not a copy, so a later update of the same id shows
// through it. An unknown id gives null.
const AssetRecord* FakeCatalog::Row(std::int64_t assetId) const
{
    const auto found = m_rows.find(assetId);
    return found == m_rows.end() ? nullptr : &found->second;
}

// The image-type list.

bool FakeImageTypes::FindFileTypeItemByID(std::int64_t id, ImageTypeItem& item)
{
    static const std::map<std::int64_t, std::uint32_t> kItems{
        {kJpegTypeId, kJpegCode}, {kPngTypeId, kPngCode}, {kRawTypeId, kRawCode}, {kTiffTypeId, kTiffCode}};
    const auto found = kItems.find(id);
    if (found == kItems.end())
        return false;
    item.id = id;
    // The format code is stored as decimal text, so a code of 42 would become the string "42".
    item.value = orquil::text::Utf8ToUtf16(std::to_string(found->second));
    return true;
}

bool FakeImageTypes::FindFileTypeItemByKey(std::uint32_t formatCode, ImageTypeItem& item)
{
    // Searches by trying each listed id in turn. The item is overwritten on the way, so after a
    // false result it holds the last type tried and must not be used.
    for (std::int64_t id : {kJpegTypeId, kPngTypeId, kRawTypeId, kTiffTypeId}) {
        if (FindFileTypeItemByID(id, item) && item.FormatCode() == formatCode)
            return true;
    }
    return false;
}

std::vector<GUID> FakeImageTypes::GetSupportedMetadataKinds(std::uint32_t formatCode)
{
    if (formatCode == kJpegCode) {
        std::vector<GUID> kinds{MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::PageText,
                                MetadataKind::ColourProfile};
        // Kinds added by a test come after the four fixed ones. JPEG alone is extended this way;
        // raw files have Exif, and other formats have none.
        kinds.insert(kinds.end(), extraJpegKinds.begin(), extraJpegKinds.end());
        return kinds;
    }
    if (formatCode == kRawCode)
        return {MetadataKind::Exif};
    return {};
}

// The plug-in host.

std::uint32_t FakeFormatHost::CheckFileExtension(const std::u16string& name)
{
    // The extension is lowered first, so JPG and jpg give the same code here, whereas
    // ReadImageInfo tells them apart.
    const std::u16string extension = ToLower(ExtensionOf(name));
    if (extension == u"jpg" || extension == u"jpeg")
        return kJpegCode;
    if (extension == u"png")
        return kPngCode;
    if (extension == u"cr2")
        return kRawCode;
    if (extension == u"tiff")
        return kTiffCode;
    if (extension == u"mp4")
        return kVideoCode;
    return 1;
}

bool FakeFormatHost::GetFormatFlags(std::uint32_t formatCode, std::uint32_t& flags)
{
    // Formats listed by a test come first, so even JPEG can be given the flags value 1 in place of
    // its usual 0. A code that is known nowhere gives false and leaves flags unset.
    if (shellFormats.count(formatCode)) {
        flags = 1;
        return true;
    }
    switch (formatCode) {
    case kJpegCode:
    case kPngCode:
        flags = 0;
        return true;
    case kRawCode:
        flags = 0x20;
        return true;
    case kTiffCode:
        flags = 0;
        return true;
    case kVideoCode:
        flags = 4;
        return true;
    default:
        return false;
    }
}

bool FakeFormatHost::IsArchiveExtension(const std::u16string& name)
{
    return ToLower(ExtensionOf(name)) == u"zip";
}

bool FakeFormatHost::HasEncoderForExtension(const std::u16string& extension)
{
    // The extension is expected without its dot, in any mix of cases.
    const std::u16string lower = ToLower(extension);
    return lower == u"jpg" || lower == u"png" || lower == u"tif";
}

bool FakeFormatHost::ReadImageInfo(const std::u16string& path, const std::u16string&, AssetImageInfo& info)
{
    // Counted before the file is looked at, so attempts on missing files count too.
    ++imageReads;
    std::error_code error;
    if (!std::filesystem::is_regular_file(orquil::saving::NativePath(path), error))
        return false;
    // The extension's spelling counts, as a decoder's extension list would: upper-case JPG
    // files are taken by no decoder here.
    const std::u16string extension = ExtensionOf(path);
    // The result is cleared only once the file is known to exist. A missing file leaves info
    // untouched, while an unsupported extension leaves it empty.
    info = AssetImageInfo{};
    if (extension == u"jpg") {
        info.formatCode = kJpegCode;
    } else if (extension == u"png") {
        info.formatCode = kPngCode;
    } else if (extension == u"gif") {
        info.formatCode = kUnlistedCode;
    } else if (extension == u"tiff") {
        info.formatCode = kTiffCode;
        info.decodedByRawPlugIn = true;
    } else if (ToLower(extension) == u"cr2") {
        info.formatCode = kRawCode;
        // Raw files alone report an orientation, taken from settings that a test can change before
        // the read.
        info.orientationKnown = rawOrientationKnown;
        info.orientation = rawOrientation;
    } else {
        return false;
    }
    // The file's content is never opened: each accepted file reports the same 640 by 480 size, so
    // an empty file with the right extension will do.
    info.width = 640;
    info.height = 480;
    info.bitsPerPixel = 24;
    info.pageCount = 1;
    return true;
}

// Folders.

bool FakeFileFolder::IsFolderItem(const ShellFolder*, LPCITEMIDLIST, const std::u16string& childPath)
{
    std::error_code error;
    // The path alone decides. With the error code passed in, a missing path gives false instead of
    // an exception.
    return std::filesystem::is_directory(orquil::saving::NativePath(childPath), error);
}

bool FakeFileFolder::GetCatalogFolderID(const std::u16string&, const std::u16string& storedPath, LPCITEMIDLIST,
                                        const DirEntryRefCountPtr&, std::int64_t& id, bool create)
{
    // The stored path wins, and the folder's own path is used when it is empty. A result of 0 is
    // returned as a failure and does not overwrite the id loaded earlier.
    id = m_catalog->FolderId(storedPath.empty() ? m_path : storedPath, create);
    if (id != 0)
        m_loadedId = id;
    return id != 0;
}

// The data manager.

FakeDataManager::FakeDataManager() = default;

FakeDataManager::~FakeDataManager()
{
    // The map is emptied under the lock but destroyed after the guard is gone. Entries that die
    // with it may call OnEntryReleased, which takes the same lock and then finds an empty cache
    // while the manager's members still exist.
    std::multimap<std::u16string, DirEntryRefCountPtr> cache;
    {
        std::lock_guard guard(m_cacheLock);
        cache.swap(m_cache);
    }
}

void FakeDataManager::OnEntryReleased(CDirEntry* entry)
{
    ++releasedNotices;
    std::lock_guard guard(m_cacheLock);
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        // The search goes by the entry itself and not by its path, because the multimap may hold
        // several entries under one path.
        if (it->second.Holds(entry)) {
            if (it->second.UseCount() > 1)
                return; // taken again since the drop
            // Dropping the cache's reference may delete the entry right here.
            DirEntryRefCountPtr dropped = std::move(it->second);
            // The reference has already been moved out, so erasing the slot releases nothing. The
            // entry can go only when dropped leaves scope, after the map is whole again.
            m_cache.erase(it);
            return;
        }
    }
}

void FakeDataManager::Cache(const DirEntryRefCountPtr& entry)
{
    // The copy is made before the cache lock: a release takes the entry lock, then the cache's.
    DirEntryRefCountPtr copy = entry;
    // The path is also read before the lock, so no call into the entry is made while the cache is
    // locked.
    const std::u16string path = entry->GetPath(false);
    std::lock_guard guard(m_cacheLock);
    m_cache.emplace(path, std::move(copy));
}

std::size_t FakeDataManager::CachedCount()
{
    std::lock_guard guard(m_cacheLock);
    return m_cache.size();
}

DirEntryRefCountPtr FakeDataManager::Folder(const std::u16string& path)
{
    // Roots get their identifier list when they are made, as the root manager gives it.
    auto asset = std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), this, true, false);
    CPidlHolder list(PathToPidl(path, nullptr).release(), false);
    // Neither Folder nor Child looks in the cache, so asking twice for one path gives two separate
    // entries. Both hand out the same list lock.
    return DirEntryRefCountPtr(new CDirEntry(std::move(asset), &list, {}, this, 0, kEntryOrdinary, &m_listLock));
}

DirEntryRefCountPtr FakeDataManager::Child(const DirEntryRefCountPtr& folder, const std::u16string& name)
{
    WIN32_FIND_DATAW found;
    const std::u16string path = folder->GetPath(false) + u"/" + name;
    // A file that does not exist still gets an entry, with zeroed find data and just its name.
    // This lets tests refer to files that are yet to be written.
    if (!GetFileFindData(path, found)) {
        found = WIN32_FIND_DATAW{};
        // At most 255 characters are copied into the 260 of cFileName. The zeroes behind them end
        // the string.
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 255), found.cFileName);
    }
    auto asset = std::make_shared<CAsset>(found, folder, DirEntryRefCountPtr(), this, false);
    return MakeDirEntry(std::move(asset), folder, this, kEntryOrdinary, &m_listLock);
}

DirEntryRefCountPtr FakeDataManager::GetDirEntryFromPathString(const std::u16string& path,
                                                               const DirEntryRefCountPtr& parent)
{
    ++pathLookups;
    std::error_code error;
    const std::filesystem::path native = orquil::saving::NativePath(path);
    // The link itself is examined and not its target, so a dangling symbolic link still counts as
    // existing and gets an entry.
    if (!std::filesystem::exists(std::filesystem::symlink_status(native, error)))
        return {};
    // A directory asked for without a parent becomes a root. With a parent it is made as a child
    // like any file.
    if (std::filesystem::is_directory(native, error) && parent.IsNull())
        return Folder(path);
    // A file without a parent gets a new root for its folder: /a/b.jpg becomes the child b.jpg of
    // a root made for /a.
    DirEntryRefCountPtr folder = parent.IsNull() ? Folder(orquil::saving::FolderOf(path)) : parent;
    return Child(folder, NameOf(path));
}

DirEntryRefCountPtr FakeDataManager::GetDirEntryFromPidl(LPCITEMIDLIST list)
{
    std::string path;
    // A list that has no path gives an empty reference. Otherwise the lookup runs by path without
    // a parent, so a directory comes back as a root.
    if (!SHGetDesktopFolder()->PathOf(list, path))
        return {};
    return GetDirEntryFromPathString(orquil::text::Utf8ToUtf16(path), {});
}

// Makes a new folder object on each call, but hands it the address of the manager's catalogue, so
// the manager must outlive it. The kind, drive type and outside-catalogue settings are read at
// this moment, so a test has to set them beforehand.
VirtualFolderPtr FakeDataManager::CreateFolderObject(const std::u16string& sourcePath,
                                                     const std::u16string& storedPath, const CPidlHolder&,
                                                     const DirEntryRefCountPtr&, bool, std::int32_t,
                                                     const DirEntryRefCountPtr&)
{
    return std::make_shared<FakeFileFolder>(&catalog, storedPath.empty() ? sourcePath : storedPath, folderKind,
                                            foldersOutsideCatalog, folderDriveType);
}

// Expects the extension in capitals and without its dot. Other spellings such as jpg or JPEG give
// 0, the same as an unknown type.
std::int64_t FakeDataManager::LookupFileTypeID(const std::u16string& upperExtension)
{
    if (upperExtension == u"JPG")
        return 10;
    if (upperExtension == u"PNG")
        return 11;
    if (upperExtension == u"CR2")
        return 12;
    return 0;
}

HRESULT FakeDataManager::ResolveShortcutFile(const std::u16string& path, std::u16string& target, UniquePidl* list)
{
    ++shortcutReads;
    // The call names the base class so that the real resolution runs after counting; an
    // unqualified call would come back here without end.
    return IEntryDataManager::ResolveShortcutFile(path, target, list);
}

namespace {

// Lets the metadata importer write into an asset through the interface it expects. It holds a
// reference, so the asset must outlive the scan.
class ScannedEntry final : public IMetadataImportEntry {
public:
    // The path is kept as a member because GetPath returns a reference, which has to stay valid
    // between calls.
    explicit ScannedEntry(CAsset& asset) : m_asset(asset), m_path(asset.GetPath()) {}
    bool SetMetadataValue(int slot, const MetadataValue& value, int updateMode, int fromProgramFields) override
    {
        return m_asset.SetMetadataValue(slot, value, updateMode, fromProgramFields, 0);
    }
    const std::u16string& GetPath() override { return m_path; }
    void FreeMetadataCache() override { m_asset.FreeMetadataCache(); }
    bool IsRAW() override { return m_asset.IsRAW(); }
    bool IsXmpFile() override { return m_asset.IsXmpFile(); }
    bool GetImageFormatCode(std::uint32_t& code) override { return m_asset.GetImageFormatCode(code, 0); }

private:
    CAsset& m_asset;
    std::u16string m_path;
};

} // namespace

bool FakeDataManager::ScanFile(Image& image, CAsset& asset, int tag, int refreshOnly)
{
    // Without a handler nothing is read, and the scan reports failure.
    if (metadataHandler == nullptr)
        return false;
    ScannedEntry entry(asset);
    constexpr int kReadFileFields = 5;
    // Tag 0 asks for everything: it is passed on as -1 together with a true flag. Another tag, say
    // 271, goes through unchanged with the flag false.
    return CMetadataLibWrapper().ImportEmbeddedMetadata(&image, entry, tag == 0 ? -1 : tag, *metadataHandler,
                                                        kReadFileFields, kUpdateRecordOnly, tag == 0, nullptr,
                                                        refreshOnly != 0) != 0;
}

bool FakeDataManager::WriteField(CAsset& asset, int tag, const MetadataValue& value)
{
    if (metadataHandler == nullptr)
        return false;
    const std::u16string path = asset.GetPath();
    // The wrapper takes slots and values as parallel arrays, so a single field is passed as two
    // arrays of length one.
    const std::uint32_t slot[] = {static_cast<std::uint32_t>(tag)};
    const MetadataValue values[] = {value};
    // Exif is tested before IPTC, so the first match decides which writer gets the tag. A tag of
    // neither kind returns false and the file is not touched. Only the asset's path is used; the
    // values held in the asset are not changed here.
    if (CMetadataHandler::IsExifTag(tag))
        return CMetadataLibWrapper().SetEXIFMetadata(path, slot, values, *metadataHandler) != 0;
    if (CMetadataHandler::IsIptcTag(tag))
        return CMetadataLibWrapper().SetIPTCMetadata(path, slot, values, *metadataHandler) != 0;
    return false;
}

} // namespace orquil::test
