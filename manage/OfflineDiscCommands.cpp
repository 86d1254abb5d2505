/*
 * Connects the disc-cataloguing model to the program's data manager. Fill puts one object into the
 * context as both the asset store and the notice receiver, and the model then calls back through
 * it to write catalogue rows, store thumbnails and report removed or renamed entries. Those
 * callbacks carry paths, which OfflineEntry turns into entries. ImportVaultrineFiles runs the
 * model once per index file over such a context, so Fill has to succeed first. The context
 * receives the address of the object, which therefore has to outlive every use of the context.
 */
#include "manage/OfflineDiscCommands.h"

#include "catalog/interface/CDBAssetRec.h"
#include "filemodel/CAsset.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/Image.h"
#include "platform/lang/LanguageBundle.h"

#include <QFileDialog>

#include <algorithm>

namespace {

constexpr UINT kImportingText = 804;

// One chooser for the whole process, made empty on first use. ChooseVaultrineFiles takes the empty
// state to mean the Qt dialog.
VaultrineFileChooser& FileChooserSlot()
{
    static VaultrineFileChooser chooser;
    return chooser;
}

// Only splits the number, with no conversion of epoch or unit, so the value must already count the
// way FILETIME does. For example 0x01D9000012345678 gives the high part 0x01D90000 and the low
// part 0x12345678.
FILETIME FileTimeOf(std::uint64_t value)
{
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// The catalogue's flag columns get -1 for no, not 0.
std::int8_t Flag(bool on)
{
    return on ? std::int8_t{1} : std::int8_t{-1};
}

} // namespace

DirEntryRefCountPtr OfflineEntry(CDataManager* dataManager, const std::u16string& path, bool isFolder)
{
    if (!dataManager)
        return {};
    DirEntryRefCountPtr entry = dataManager->GetOfflineMediaRoot();
    if (entry.IsNull())
        return {};
    const std::u16string root = entry->GetPath(false);
    if (path == root)
        return entry;
    // A bare prefix match is not enough: the next character must be the separator, with at least
    // one more behind it. With the root "R", "R/a" passes, while "Rx/a" and "R/" go to the general
    // path lookup. The length test comes first, which keeps path[root.size()] in range.
    if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 || path[root.size()] != u'/')
        return dataManager->GetDirEntryFromPath(path, {});
    return dataManager->Roots().GetOfflineMediaEntry(path, isFolder);
}

CVaultrineDataManagerSide::CVaultrineDataManagerSide(CDataManager* dataManager, CThumbnailCache* cache, SIZE box,
                                                     int largest)
    : m_dataManager(dataManager), m_cache(cache), m_box(box), m_largest(largest)
{
}

bool CVaultrineDataManagerSide::Fill(VaultrineCatalogContext& context, HWND owner, IVaultrineCatalogingUI* ui)
{
    CCatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogGateway() : nullptr;
    const DirEntryRefCountPtr offline = m_dataManager ? m_dataManager->GetOfflineMediaRoot() : DirEntryRefCountPtr();
    // Everything is checked before the first write, so a refusal leaves the caller's context
    // untouched.
    if (!catalog || offline.IsNull() || !ui)
        return false;
    context.owner = owner;
    context.catalog = catalog;
    context.assets = this;
    context.notices = this;
    context.ui = ui;
    context.dataManager = m_dataManager;
    context.offlineRoot = offline->GetPath(false);
    context.thumbnailSize = m_box;
    return true;
}

// Finds the row by folder and file name, adds it when there is none, then reads the full record
// back and edits the chosen columns. Cataloguing the same disc again therefore updates the
// existing rows and makes no duplicates.
bool CVaultrineDataManagerSide::SaveAsset(const VaultrineAssetValues& values)
{
    CCatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogGateway() : nullptr;
    if (!catalog || values.folderId == 0 || values.fileName.empty())
        return false;
    std::int64_t assetId = 0;
    bool found = false;
    if (!catalog->FindAssetID(values.folderId, values.fileName, assetId, found))
        return false;
    if (!found) {
        const std::int64_t fileType = FileTypeIDOfFileName(m_dataManager, values.fileName);
        if (!catalog->AddAsset(values.fileName, values.folderId, assetId, fileType))
            return false;
    }
    CDBAssetRec record;
    if (catalog->GetAssetRecord(assetId, record) != kRequestSucceeded)
        return false;
    // Only the columns written here are edited.
    std::uint64_t columns = 0;
    const auto set = [&columns](int bit) { columns |= assetbits::Mask(bit); };
    // The column is signed: a size above INT64_MAX would turn negative in the cast, so it is
    // capped first.
    record.SIZE = static_cast<std::int64_t>(std::min<std::uint64_t>(values.size, INT64_MAX));
    set(assetbits::SIZE);
    record.WIDTH = values.width;
    set(assetbits::WIDTH);
    record.HEIGHT = values.height;
    set(assetbits::HEIGHT);
    record.BPP = values.bitsPerPixel;
    set(assetbits::BPP);
    record.NUM_PAGES = values.pages;
    set(assetbits::NUM_PAGES);
    // The column holds the image-type item of the format, not the format's code.
    ImageTypeItem imageType;
    IImageTypeTable* imageTypes = m_dataManager->GetImageTypeTable();
    // An unknown format, or a missing type table, writes 0. The column is still marked, so a type
    // from an earlier scan does not linger.
    record.IMAGE_TYPE =
        imageTypes && imageTypes->FindFileTypeItemByKey(values.formatCode, imageType) ? imageType.id : 0;
    set(assetbits::IMAGE_TYPE);
    record.ATTRS = static_cast<std::int32_t>(values.attributes);
    set(assetbits::ATTRS);
    record.FTMODIFIED = FileTimeOf(values.modified);
    set(assetbits::FTMODIFIED);
    record.FTCREATED = FileTimeOf(values.created);
    set(assetbits::FTCREATED);
    record.FTACCESSED = FileTimeOf(values.accessed);
    set(assetbits::FTACCESSED);
    // Zero means no date is known; the column then stays out of the mask and the row keeps the
    // date it has.
    if (values.date != 0) {
        record.ZELDATE = FileTimeOf(values.date);
        set(assetbits::ZELDATE);
    }
    record.ISREADONLY = Flag(values.readOnly);
    set(assetbits::ISREADONLY);
    record.ISHIDDEN = Flag(values.hidden);
    set(assetbits::ISHIDDEN);
    // Texts only where the disc index holds some: a rescan never empties the user's.
    const std::pair<int, std::u16string CDBAssetColumns::*> texts[] = {
        {assetbits::CAPTION, &CDBAssetColumns::CAPTION},
        {assetbits::NOTES, &CDBAssetColumns::NOTES},
        {assetbits::AUTHOR, &CDBAssetColumns::AUTHOR}};
    // The index pairs the two lists, so values.texts must keep the table's order: 0 caption, 1
    // notes, 2 author. It may not hold more texts than the table has rows.
    for (std::size_t i = 0; i < values.texts.size(); ++i)
        if (!values.texts[i].empty()) {
            record.*texts[i].second = values.texts[i];
            set(texts[i].first);
        }
    // Replaces any mask that came with the record read above, so columns that were only read are
    // not marked as edited.
    record.m_setMask = columns;
    return catalog->EditAsset(record) == kRequestSucceeded;
}

// The path is resolved as a file, since only images get thumbnails here. Without a cache or an
// entry nothing is stored and the result is false.
bool CVaultrineDataManagerSide::StoreThumbnail(const std::u16string& entryPath, Image& image)
{
    const DirEntryRefCountPtr entry = OfflineEntry(m_dataManager, entryPath, false);
    return m_cache && !entry.IsNull() && m_cache->StoreImageThumbnails(entry, m_box, m_largest, &image, false, true);
}

bool CVaultrineDataManagerSide::StoreThumbnail(const std::u16string& entryPath, const CDIBPtr& thumbnail)
{
    const DirEntryRefCountPtr entry = OfflineEntry(m_dataManager, entryPath, false);
    return m_cache && !entry.IsNull() &&
           m_cache->StoreThumbnails(entry, m_box, m_largest, thumbnail, false, 0, true, true);
}

namespace {

/// Whether an entry path below "Offline Media" names a folder: its last part has no extension.
bool LooksLikeFolder(const std::u16string& path)
{
    // Only a dot behind the last slash counts. "Disc 1.0/Photos" is a folder although its parent
    // has a dot, and "Disc 1.0/a.jpg" is a file.
    const std::size_t slash = path.find_last_of(u'/');
    return path.find(u'.', slash == std::u16string::npos ? 0 : slash + 1) == std::u16string::npos;
}

} // namespace

bool CVaultrineDataManagerSide::OnEntryChanged(const std::u16string& path, bool removed)
{
    if (!m_dataManager)
        return false;
    // An added or altered entry needs no notice from here, so it is reported as handled.
    if (!removed)
        return true;
    // The catalogue rows are gone already: the frames hear of the entry.
    const DirEntryRefCountPtr entry = OfflineEntry(m_dataManager, path, LooksLikeFolder(path));
    if (entry.IsNull())
        return false;
    m_dataManager->OnEntryDeleted(entry, false, true, 1, nullptr);
    return true;
}

bool CVaultrineDataManagerSide::RenameEntry(const std::u16string& oldPath, const std::u16string& newName, bool notify)
{
    if (!m_dataManager || newName.empty())
        return false;
    // The entry is looked up under its old path, the one it is still known by until OnEntryRenamed
    // is told.
    const DirEntryRefCountPtr entry = OfflineEntry(m_dataManager, oldPath, LooksLikeFolder(oldPath));
    if (entry.IsNull())
        return false;
    const std::size_t slash = oldPath.find_last_of(u'/');
    // The new name replaces the last part only: "R/Disc/a.jpg" renamed to "b.jpg" becomes
    // "R/Disc/b.jpg". newName is therefore a bare name, not a path.
    const std::u16string newPath =
        (slash == std::u16string::npos ? std::u16string() : oldPath.substr(0, slash + 1)) + newName;
    m_dataManager->OnEntryRenamed(entry, oldPath, newName, newPath, 0, notify);
    return true;
}

SIZE VaultrineThumbnailBox(int size, double aspect)
{
    if (aspect > 1.0)
        return SIZE{static_cast<LONG>(size * (2.0 - aspect)), size};
    return SIZE{size, static_cast<LONG>(size * aspect)};
}

std::vector<std::u16string> ImportVaultrineFiles(VaultrineCatalogContext& context,
                                                 const std::vector<std::u16string>& files, bool& someUnread)
{
    someUnread = false;
    std::vector<std::u16string> made;
    for (const std::u16string& file : files) {
        if (context.ui) {
            const std::size_t slash = file.find_last_of(u'/');
            std::u16string text = orquil::lang::LoadString(kImportingText);
            const std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
            // A translated text without the placeholder is replaced by the bare file name, so the
            // user still sees which file is being read.
            if (const std::size_t at = text.find(u"%1"); at != std::u16string::npos)
                text.replace(at, 2, name);
            else
                text = name;
            context.ui->SetProgressText(text);
        }
        bool unread = false;
        // A file that cannot be imported gives no disc; the model has told the user why.
        if (const std::optional<std::u16string> entry = CatalogVaultrineFromFile(context, file, &unread)) {
            made.push_back(*entry);
            // Sticky over the loop: one disc with an unread image is enough, and later complete
            // discs do not reset it. Failed files do not count, and since they add no path either,
            // the result can be shorter than files and does not match it by index.
            someUnread = someUnread || unread;
        }
    }
    return made;
}

void SetVaultrineFileChooser(VaultrineFileChooser chooser)
{
    // Passing an empty function brings the Qt dialog back.
    FileChooserSlot() = std::move(chooser);
}

std::vector<std::u16string> ChooseVaultrineFiles(QWidget* owner, const QString& folder, const QString& filter)
{
    if (FileChooserSlot())
        return FileChooserSlot()(owner, folder, filter);
    std::vector<std::u16string> files;
    // Qt returns these paths with forward slashes, which ImportVaultrineFiles relies on when it
    // cuts out the file name.
    for (const QString& file : QFileDialog::getOpenFileNames(owner, QString(), folder, filter))
        files.push_back(file.toStdU16String());
    return files;
}
