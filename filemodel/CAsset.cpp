/*
 * Makes an asset from a path, a found directory item or a catalogue row, and keeps its path, name
 * and catalogue IDs consistent afterwards. The stored path is relative to the source entry unless
 * the asset is itself a root, so a full path is the source's path joined to the stored one. A
 * listed item holds its name only as the end of its path, and SpellOutName must run before the
 * record is handed on or the path is replaced. IDs are found on demand: the asset ID needs the
 * folder ID first, and a new row also needs a file type. Most record access runs under one
 * re-entrant lock, which lets these methods call each other while holding it.
 */
#include "filemodel/CAsset.h"

#include "filemodel/CDirEntry.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMakerNoteCache.h"
#include "metadata/MetadataField.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>

using orquil::saving::FolderOf;
using orquil::saving::NameOf;

namespace {

// The step is added to the shared counter and the low half of the sum is the number, so the first
// asset gets 1.
std::uint32_t NextAssetNumber()
{
    return item_numbers::AssetPart(item_numbers::Take(item_numbers::kAsset));
}

/// A found name joined to its folder's stored path, written into path (empty before); a trailing
/// separator is dropped except on the root itself.
void JoinFoundPath(std::u16string_view folder, std::u16string_view found, std::u16string& path)
{
    // A folder "/a" needs a separator before "b.jpg", while "/" already ends in one and an empty
    // folder must not turn the name into a path from the root.
    const bool separator = !folder.empty() && folder.back() != u'/';
    path.reserve(folder.size() + (separator ? 1 : 0) + found.size());
    path.append(folder);
    if (separator)
        path += u'/';
    path.append(found);
    // The size test keeps a lone "/" from being trimmed to nothing.
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
}

} // namespace

// Reads the text as a decimal number. 0 stands for every text that gives no code: an empty one,
// one with a character other than a digit, or one too large for 32 bits.
std::uint32_t ImageTypeItem::FormatCode() const
{
    std::uint64_t code = 0;
    if (value.empty() || value.size() > 10)
        return 0;
    // At most ten digits get here, so the sum stays below 10^10 and cannot overflow 64 bits.
    // "4294967295" passes the last test, and "4294967296" gives 0.
    for (char16_t c : value) {
        if (c < u'0' || c > u'9')
            return 0;
        code = code * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    return code > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(code);
}

// The shared start of the constructors that do not take find data. The record is bound to the
// count here because copying a counted column leaves its binding behind, so a record passed in
// arrives unbound.
void CAsset::InitCommon(IEntryDataManager* dataManager, DirEntryRefCountPtr parent, DirEntryRefCountPtr source)
{
    m_record.CountDateInputsIn(&m_dateInputs);
    m_dataManager = dataManager;
    m_parent = std::move(parent);
    m_source = std::move(source);
}

CAsset::CAsset(const std::u16string& path, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
               IEntryDataManager* dataManager, bool isFolder, bool online)
    : m_uniqueNumber(NextAssetNumber())
{
    InitCommon(dataManager, std::move(parent), std::move(source));
    m_record.NAME = NameOf(path);
    // The name counts as changed, while the path below is only marked as loaded.
    m_record.MarkChanged(kFieldName);
    m_record.PATH = path;
    m_record.MarkLoaded(kFieldPath);
    if (isFolder)
        m_folder = kTriYes;
    if (online) {
        m_record.ZELONLINE = kTriYes;
        m_record.MarkChanged(kFieldZelOnline);
    }
}

// Builds a folder without a source: the root is where source paths end, so GetSourcePath answers
// with its own stored path and GetStoredPath with an empty text.
CAsset::CAsset(AbsolutePath, const std::u16string& path, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
               bool online)
    : CAsset(path, std::move(parent), DirEntryRefCountPtr(), dataManager, true, online)
{
    m_absolutePath = true;
}

CAsset::CAsset(const WIN32_FIND_DATAW& found, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
               IEntryDataManager* dataManager, bool online)
    : CAsset(found, std::move(parent), std::move(source), dataManager, online, NextAssetNumber())
{
}

CAsset::CAsset(const WIN32_FIND_DATAW& found, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
               IEntryDataManager* dataManager, bool online, std::uint32_t number)
    : m_uniqueNumber(number), m_dataManager(dataManager), m_parent(std::move(parent)), m_source(std::move(source))
{
    // InitCommon's work, the handles taken in place rather than moved in again: a listing makes an
    // asset for each item.
    m_record.CountDateInputsIn(&m_dateInputs);
    // Marked before the name has its place: it counts as changed whether it ends up in NAME or
    // stays at the end of the path.
    m_record.MarkChanged(kFieldName);
    // Without a parent the name stands alone: there is no folder to join it to. The folder's
    // path is joined under its lock rather than copied out first: a listing joins it for every item.
    // The parent entry is held, and keeps its asset while it lives: no count is taken on it.
    const std::u16string_view name(found.cFileName);
    CDirEntry* parentEntry = m_parent.GetEntryOrNull();
    CAsset* folder = parentEntry != nullptr ? parentEntry->GetAssetOrNull() : nullptr;
    if (folder != nullptr) {
        std::lock_guard folderGuard(folder->m_lock);
        // A root folder adds nothing to the stored path, so a child "b.jpg" of the root "/mnt/x"
        // is stored as "b.jpg", and GetPath puts the source's path in front again.
        JoinFoundPath(folder->m_absolutePath ? std::u16string_view() : folder->m_record.PATH, name, m_record.PATH);
    } else if (m_parent.IsNull()) {
        m_record.PATH = name;
    } else {
        // The parent entry exists but has no asset to give a path; the join with an empty folder
        // still trims trailing separators.
        JoinFoundPath({}, name, m_record.PATH);
    }
    m_record.MarkLoaded(kFieldPath);
    // The joined path ends in the name, unless the join dropped the name's trailing separators.
    if (!name.empty() && name.back() != u'/' && m_record.PATH.size() >= name.size()) {
        // For "/a/b.jpg" and the name "b.jpg" this is 8 - 5 = 3, the place where NameInRecord
        // starts reading.
        m_nameAt = static_cast<std::uint32_t>(m_record.PATH.size() - name.size());
        m_nameInPath = true;
    } else {
        m_record.NAME = name;
    }
    if (online) {
        m_record.ZELONLINE = kTriYes;
        m_record.MarkChanged(kFieldZelOnline);
    }
    // No other thread can reach the asset yet: the folder mark is set without an exchange.
    m_folder.store(ToTri((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0), std::memory_order_relaxed);
    // The folder mark is already set, so this call skips its own exchange on it.
    TakeFindData(found);
}

// Takes over a catalogue row. The members are bound first, since the image type look-up below goes
// through the data manager.
CAsset::CAsset(AssetRecord record, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
               IEntryDataManager* dataManager, bool online)
    : m_uniqueNumber(NextAssetNumber()), m_record(std::move(record))
{
    InitCommon(dataManager, std::move(parent), std::move(source));
    if (m_record.IsLoaded(kFieldImageType)) {
        std::lock_guard guard(m_lock);
        ImageTypeItem item;
        IImageTypeTable* table = m_dataManager ? m_dataManager->GetImageTypeTable() : nullptr;
        // Without a table, or with an ID the table does not list, the metadata kinds are left as
        // they were.
        if (table != nullptr && table->FindFileTypeItemByID(m_record.IMAGE_TYPE, item)) {
            SetMetadataKinds(item.FormatCode(), item.id);
            m_record.MarkChanged(kFieldImageType);
        }
    }
    // File type 1 is the one GetFileTypeID gives to folders. With 0 the row does not settle the
    // question, and the mark stays unknown.
    if (m_record.FILE_TP_ID != 0)
        m_folder = ToTri(m_record.FILE_TP_ID == 1);
    if (online) {
        m_record.ZELONLINE = kTriYes;
        m_record.MarkChanged(kFieldZelOnline);
    }
}

CAsset::~CAsset() = default;

// Joins the source's path to the stored one: "/mnt/x" and "a/b.jpg" give "/mnt/x/a/b.jpg". The
// stored text is copied under the lock, which is released before the source entry is asked.
std::u16string CAsset::GetPath()
{
    std::u16string stored;
    {
        std::lock_guard guard(m_lock);
        if (m_absolutePath)
            return m_record.PATH;
        stored = m_record.PATH;
    }
    if (m_source.IsNull())
        return stored;
    std::u16string path = GetSourcePath();
    // An empty source path gets no separator, which would make a relative stored path look
    // absolute, and one ending in "/" gets no second.
    if (!path.empty() && path.back() != u'/')
        path += u'/';
    return path + stored;
}

// Empty for a root, because its whole path already counts as the source path and would otherwise
// appear twice in a join.
std::u16string CAsset::GetStoredPath()
{
    std::lock_guard guard(m_lock);
    return m_absolutePath ? std::u16string() : m_record.PATH;
}

// The source entry answers when there is one. Without one, only a root has a source path, which is
// its own.
std::u16string CAsset::GetSourcePath()
{
    if (CDirEntry* source = m_source.GetEntryOrNull())
        return source->GetSourcePath();
    std::lock_guard guard(m_lock);
    return m_absolutePath ? m_record.PATH : std::u16string();
}

void CAsset::SetPath(const std::u16string& path)
{
    std::lock_guard guard(m_lock);
    if (m_absolutePath) {
        // The name may still be the end of the old path, so it is copied out before that text is
        // overwritten. A root keeps its name when its path changes.
        SpellOutName();
        m_record.PATH = path;
        m_record.MarkLoaded(kFieldPath);
        return;
    }
    // Must be read before the path is replaced, as the name may lie inside it.
    const std::u16string oldExtension = ExtensionOfName();
    m_record.PATH = path;
    m_record.MarkLoaded(kFieldPath);
    m_record.NAME = NameOf(path);
    // The old name position was measured on the old path and means nothing in the new one.
    m_nameInPath = false;
    m_record.MarkChanged(kFieldName);
    // Case counts: a.jpg to a.JPG may change the decoder that claims the file.
    if (oldExtension != ExtensionOfName()) {
        // What follows from the extension is worked out anew: the image type and its kinds, then
        // the cached kind answers, which go back to unknown.
        DeriveImageTypeFromFile();
        ApplyImageTypeKinds();
        for (AtomicTri* cache : {&m_archive, &m_video, &m_videoOrAudio, &m_audio, &m_image, &m_encodable, &m_raw,
                                 &m_shellLibrary})
            cache->store(kTriUnknown);
        // 0 makes the next call derive the type from the new name instead of returning the old
        // one.
        m_record.FILE_TP_ID = 0;
        GetFileTypeID();
    }
    QuickStore();
}

std::u16string CAsset::GetName()
{
    std::lock_guard guard(m_lock);
    // Returned as a copy: the view points into the record's text, which may change once the lock
    // is released.
    return std::u16string(NameInRecord());
}

void CAsset::SpellOutName()
{
    if (!m_nameInPath)
        return;
    // The flag is cleared after the copy, because NameInRecord reads from the path only while it
    // is set.
    m_record.NAME = NameInRecord();
    m_nameInPath = false;
}

// The extension includes its dot and keeps its case: "a.tar.gz" gives ".gz", "a." gives "." and a
// name without a dot gives an empty text. SetPath calls this with the lock already held.
std::u16string CAsset::ExtensionOfName()
{
    std::lock_guard guard(m_lock);
    const std::u16string_view name = NameInRecord();
    const std::size_t dot = name.find_last_of(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}

std::u16string CAsset::GetFolderPath()
{
    DirEntryRefCountPtr parent = GetParent();
    if (parent.IsNull())
        return FolderOf(GetPath());
    // For these parents the text shown stands in for a path: the display name for the computer and
    // the network, the display path for a private archive.
    if (parent->GetKind() == kEntryComputer || parent->GetKind() == kEntryNetwork)
        return parent->GetDisplayNameCached();
    if (parent->GetFolderKind() == kFolderPrivateArchive)
        return parent->GetDisplayPath();
    return parent->GetPath(false);
}

bool CAsset::GetDisplayNameInFolder(std::u16string& name, int flags)
{
    DirEntryRefCountPtr parent = GetParent();
    if (parent.IsNull()) {
        name = GetPath();
        return true;
    }
    return parent->GetChildDisplayName(GetPath(), flags, name);
}

// Looks the folder up by the text of the full path, so it does not depend on m_parent. GetFolderID
// tries this first and falls back on m_parent.
DirEntryRefCountPtr CAsset::GetParentFromPath()
{
    const std::u16string path = GetPath();
    const std::u16string folder = FolderOf(path);
    if (folder.empty() || NameOf(path).empty() || folder == path || m_dataManager == nullptr)
        return {};
    return m_dataManager->GetDirEntryFromPathString(folder, {});
}

// Hands out its own handle, so callers can question the parent after this lock is released, even
// if SetParent replaces it meanwhile.
DirEntryRefCountPtr CAsset::GetParent()
{
    std::lock_guard guard(m_lock);
    return m_parent;
}

void CAsset::SetParent(DirEntryRefCountPtr parent)
{
    std::lock_guard guard(m_lock);
    m_parent = std::move(parent);
}

// Compares the numbers given at construction, so two assets made for the same path are different.
// A null pointer matches nothing.
bool CAsset::IsSameAsset(std::shared_ptr<CAsset> other) const
{
    return other && other->GetUniqueNumber() == m_uniqueNumber;
}

// Without force the first owner stays, and a later entry is ignored; with force the new entry
// replaces whatever was there.
void CAsset::SetOwnerEntry(CDirEntry* entry, bool force)
{
    CDirEntry* expected = nullptr;
    if (force)
        m_owner.store(entry);
    else
        m_owner.compare_exchange_strong(expected, entry);
}

// Test and clearing are one atomic step, so an owner set by another entry in the meantime is not
// wiped out.
void CAsset::ForgetOwnerEntry(const CDirEntry* entry)
{
    CDirEntry* expected = const_cast<CDirEntry*>(entry);
    m_owner.compare_exchange_strong(expected, nullptr);
}

std::int64_t CAsset::GetAssetID(int mode)
{
    bool lacking = false;
    return LookUpAssetID(mode, lacking);
}

// Finds the row by folder ID and name, and in mode 2 adds it when it is not found. A result of 0
// alone does not say why; lacking is set only when the catalogue answered and has no such row, not
// when the query failed.
std::int64_t CAsset::LookUpAssetID(int mode, bool& lacking)
{
    if (IsOutsideCatalog(0))
        return 0;
    std::lock_guard guard(m_lock);
    if (mode == 0 || m_record.ASSET_ID != 0 || m_parent.IsNull())
        return m_record.ASSET_ID;
    ICatalogAccess* catalog = m_dataManager ? m_dataManager->GetCatalogAccess() : nullptr;
    // GetFolderID also fills FOLDER_ID, which the query below reads; without a folder there is
    // nothing to search in.
    if (catalog == nullptr || GetFolderID() == 0)
        return m_record.ASSET_ID;
    bool found = false;
    std::int64_t id = 0;
    // A listed item's NAME is empty until this point, and the query searches by it.
    SpellOutName();
    if (!catalog->FindAssetID(m_record.FOLDER_ID, m_record.NAME, id, found))
        found = false;
    else
        lacking = !found;
    m_record.ASSET_ID = found ? id : 0;
    if (!found) {
        // An item whose file type is still 0 after the look-up is not added.
        if (mode != 2 || GetFileTypeID() == 0)
            return 0;
        // The image type is derived before the store so that the new row can carry it.
        if (!m_record.IsLoaded(kFieldImageType)) {
            DeriveImageTypeFromFile();
            ApplyImageTypeKinds();
        }
        StoreRecord(true, false);
        // The store reports through the record: an ID still at 0 means no row was made.
        if (m_record.ASSET_ID == 0)
            return 0;
    }
    // Once the row is known, the mark of its last scan is fetched too, unless the record already
    // has it. The ID is returned whatever comes of this.
    if (!m_record.IsLoaded(kFieldLmtScnCmpl))
        LoadFromCatalog({}, kFieldLmtScnCmpl);
    return m_record.ASSET_ID;
}

std::int64_t FileTypeIDOfFileName(IEntryDataManager* dataManager, const std::u16string& name)
{
    // A name ending in a dot has no extension either; looking up the empty text would match
    // whichever file type comes first.
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || dot + 1 == name.size())
        return 2;
    // In "photo.jpg" the dot is at 5, so the text from 6 on is looked up as "JPG".
    return dataManager != nullptr ? dataManager->LookupFileTypeID(orquil::text::ToUpper(name.substr(dot + 1))) : 0;
}

// Folders get 1 and other items the type of their name. The answer is kept in the record, but a 0
// counts as unknown and is looked up again on the next call.
std::int64_t CAsset::GetFileTypeID()
{
    std::lock_guard guard(m_lock);
    if (m_record.FILE_TP_ID == 0) {
        if (IsFolder(false)) {
            m_record.FILE_TP_ID = 1;
        } else {
            m_record.FILE_TP_ID = FileTypeIDOfFileName(m_dataManager, std::u16string(NameInRecord()));
        }
        m_record.MarkChanged(kFieldFileTypeId);
    }
    return m_record.FILE_TP_ID;
}

void CAsset::SetFileTypeID(std::int64_t id)
{
    std::lock_guard guard(m_lock);
    m_record.FILE_TP_ID = id;
    m_record.MarkChanged(kFieldFileTypeId);
}

// Kept once found. A failure leaves 0 in the record, so a later call tries again.
std::int64_t CAsset::GetFolderID()
{
    std::lock_guard guard(m_lock);
    if (m_record.FOLDER_ID != 0)
        return m_record.FOLDER_ID;
    DirEntryRefCountPtr folder = GetParentFromPath();
    if (folder.IsNull())
        folder = m_parent;
    if (folder.IsNull())
        return 0;
    std::int64_t id = 0;
    if (folder->EnsureFolderCatalogID(id, true))
        m_record.FOLDER_ID = id;
    return m_record.FOLDER_ID;
}

// Returns with the lock held; the caller must end with UnlockRecord and not use the pointer after
// it. The name is spelled out first, so a holder that rewrites PATH does not alter the name by
// accident.
AssetRecord* CAsset::LockRecord()
{
    m_lock.lock();
    EnsureFolderID();
    SpellOutName();
    return &m_record;
}

AssetRecord CAsset::GetRecord()
{
    std::lock_guard guard(m_lock);
    AssetRecord copy = m_record;
    // Only the copy gets its name written out; the asset goes on keeping it in the path.
    if (m_nameInPath)
        copy.NAME = NameInRecord();
    return copy;
}

// Fills gaps only: a column already loaded here keeps its value, and columns taken over are marked
// as loaded, not as changed.
void CAsset::MergeRecord(const AssetRecord& other)
{
    std::lock_guard guard(m_lock);
    if (m_record.ASSET_ID == 0)
        m_record.ASSET_ID = other.ASSET_ID;
    // These four are never taken over below, so they are set on both sides of the comparison and a
    // difference in them alone does not start the column work.
    constexpr std::uint64_t kAlwaysOn = kFieldFileTypeId | kFieldFolderId | kFieldName | kFieldPath;
    // Runs before the early return, because field values can differ even when both masks agree.
    MergeFieldValues(other);
    if ((m_record.loadedMask | kAlwaysOn) == (other.loadedMask | kAlwaysOn))
        return;
    // Copies one column if the other record has it and this one does not, and tells whether it
    // did, so that the image type can trigger a reload of the kinds.
    auto take = [&](std::uint64_t bit, auto member) {
        if (other.IsLoaded(bit) && !m_record.IsLoaded(bit)) {
            m_record.*member = other.*member;
            m_record.MarkLoaded(bit);
            return true;
        }
        return false;
    };
    take(kFieldCrc, &AssetRecord::CRC);
    take(kFieldSortOrder, &AssetRecord::SORT_ORDER);
    take(kFieldIsReadOnly, &AssetRecord::ISREADONLY);
    take(kFieldIsHidden, &AssetRecord::ISHIDDEN);
    take(kFieldHasAsAudio, &AssetRecord::HASASAUDIO);
    take(kFieldHasEmCProf, &AssetRecord::HASEMCPROF);
    take(kFieldAttrs, &AssetRecord::ATTRS);
    take(kFieldFtModified, &AssetRecord::FTMODIFIED);
    take(kFieldFtCreated, &AssetRecord::FTCREATED);
    take(kFieldFtAccessed, &AssetRecord::FTACCESSED);
    take(kFieldZelDate, &AssetRecord::ZELDATE);
    take(kFieldExifDate, &AssetRecord::EXIFDATE);
    take(kFieldLmtScnCmpl, &AssetRecord::LMTSCNCMPL);
    take(kFieldSize, &AssetRecord::SIZE);
    take(kFieldWidth, &AssetRecord::WIDTH);
    take(kFieldHeight, &AssetRecord::HEIGHT);
    take(kFieldBpp, &AssetRecord::BPP);
    take(kFieldNumPages, &AssetRecord::NUM_PAGES);
    if (take(kFieldImageType, &AssetRecord::IMAGE_TYPE))
        ReloadMetadataKinds();
    take(kFieldCaption, &AssetRecord::CAPTION);
    take(kFieldAuthor, &AssetRecord::AUTHOR);
    take(kFieldNotes, &AssetRecord::NOTES);
    take(kFieldRating, &AssetRecord::RATING);
    if (!m_record.IsLoaded(kFieldHasCategories | kFieldHasKeywords) &&
        other.IsLoaded(kFieldHasCategories | kFieldHasKeywords)) {
        // The two flags move as a pair, and only when neither is loaded here.
        m_record.hasCategories = other.hasCategories;
        m_record.hasKeywords = other.hasKeywords;
        m_record.MarkLoaded(kFieldHasCategories | kFieldHasKeywords);
    }
    take(kFieldHasCatalogueInfo, &AssetRecord::hasCatalogueInfo);
    take(kFieldDerived29, &AssetRecord::derived29);
    take(kFieldTagged, &AssetRecord::TAGGED);
    take(kFieldRawDate, &AssetRecord::RAWDATE);
    take(kFieldRpp, &AssetRecord::RPP);
    take(kFieldRppUsed, &AssetRecord::RPPUSED);
    take(kFieldIsThmbRot, &AssetRecord::ISTHMBROT);
    take(kFieldZelDbUpOff, &AssetRecord::ZELDBUPOFF);
    take(kFieldHasZelDbSc, &AssetRecord::HASZELDBSC);
    take(kFieldImgEdited, &AssetRecord::IMGEDITED);
    take(kFieldDeveloped, &AssetRecord::DEVELOPED);
    take(kFieldZelDbLmt, &AssetRecord::ZELDBLMT);
    take(kFieldMdDirty, &AssetRecord::MDDIRTY);
    take(kFieldLabel, &AssetRecord::LABEL);
}

// Takes no lock of its own; MergeRecord calls it with the lock held.
void CAsset::MergeFieldValues(const AssetRecord& other)
{
    const AssetFieldValueMap* theirs = other.fieldValues.Get();
    if (theirs == nullptr)
        return;
    // The map is made only once the other record is known to have one, so items without field
    // values stay without a map.
    AssetFieldValueMap& mine = m_record.fieldValues.Ensure();
    for (const AssetFieldValue& value : theirs->Values()) {
        // Binary values are not taken over; the file gives them again.
        if (value.type == kFieldTypeBinaryMemo || value.type < kFieldTypeInteger ||
            value.type > kFieldTypeMultiStringList)
            continue;
        // A held value with status 1 stays. Any other held slot is overwritten in place, so the
        // field is not added a second time.
        AssetFieldValue* held = mine.Find(value.fieldId);
        if (held != nullptr && held->status == 1)
            continue;
        AssetFieldValue& copy = held != nullptr ? *held : mine.Add(value.fieldId, value.type);
        copy.type = value.type;
        copy.content = value.content;
        CopyFieldValueFlags(value, copy);
    }
}

void CAsset::ReadFindData(const WIN32_FIND_DATAW& found)
{
    std::lock_guard guard(m_lock);
    TakeFindData(found);
}

void CAsset::TakeFindData(const WIN32_FIND_DATAW& found)
{
    // The kept size text would show the old size after this.
    if (m_texts)
        m_texts->fileSize.clear();
    // The three times often fall in one second (archive members have only one time): the zone's
    // offset is looked up once per second, as the lookup costs far more than the rest of the
    // record, and a zone changes its offset on a whole second at the finest.
    std::int64_t lastSecond = -1;
    std::int64_t lastOffset = 0;
    // Writes the local form of a time into its column; a zero time or a failed conversion leaves
    // the column as it was.
    auto local = [&](const FILETIME& utc, FILETIME& out) {
        const std::uint64_t ticks = orquil::time::ToTicks(utc);
        if (ticks == 0)
            return;
        const auto signedTicks = static_cast<std::int64_t>(ticks);
        std::int64_t shifted = 0;
        // With an offset of one hour, 36000000000 ticks, a write time of 70000003 is converted in
        // full and a creation time of 70000009, also in second 7, just adds the offset:
        // 36070000009. The starting -1 matches no positive time, and a sum that overflows or falls
        // below zero goes to the full conversion.
        if (signedTicks > 0 && signedTicks / orquil::time::kTicksPerSecond == lastSecond &&
            !__builtin_add_overflow(signedTicks, lastOffset, &shifted) && shifted >= 0) {
            out = orquil::time::FromTicks(static_cast<std::uint64_t>(shifted));
            return;
        }
        FILETIME converted;
        if (!FileTimeToLocalFileTime(&utc, &converted))
            return;
        lastSecond = signedTicks / orquil::time::kTicksPerSecond;
        lastOffset = static_cast<std::int64_t>(orquil::time::ToTicks(converted)) - signedTicks;
        out = converted;
    };
    local(found.ftLastWriteTime, m_record.FTMODIFIED);
    local(found.ftCreationTime, m_record.FTCREATED);
    local(found.ftLastAccessTime, m_record.FTACCESSED);
    // Kept as the disk gave it, in UTC, unlike the columns above, which hold local time. A zero
    // time does not erase the one known before.
    if (orquil::time::ToTicks(found.ftLastWriteTime) != 0)
        m_diskWriteTime = found.ftLastWriteTime;
    m_record.ISREADONLY = ToTri((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0);
    m_record.ISHIDDEN = ToTri((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0);
    // The high half counts units of 2^32: high 1 and low 5 make 4294967301 bytes. A double holds
    // such sizes exactly up to 2^53.
    m_record.SIZE = static_cast<double>((static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
    m_record.MarkChanged(kFieldFtModified | kFieldFtCreated | kFieldFtAccessed | kFieldIsReadOnly | kFieldIsHidden |
                         kFieldSize);
    // Once known, a refresh leaves it without a locked exchange.
    TriState unknown = kTriUnknown;
    if (m_folder.load(std::memory_order_relaxed) == kTriUnknown)
        m_folder.compare_exchange_strong(unknown, ToTri((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0));
}

// Settles the mark only while it is unknown, in one atomic step and without the lock, so an answer
// already given is never overturned.
void CAsset::NotePlainFile()
{
    TriState unknown = kTriUnknown;
    m_folder.compare_exchange_strong(unknown, kTriNo);
}

// Answers 1 in every case, also for an item outside the catalogue, for which nothing is stored.
int CAsset::SaveRecord(bool addIfMissing, bool afterScan)
{
    std::lock_guard guard(m_lock);
    if (!IsOutsideCatalog(0))
        StoreRecord(addIfMissing, afterScan);
    return 1;
}

FILETIME CAsset::GetDiskWriteTime()
{
    // The time is made of two 32-bit halves, and the lock keeps a refresh from changing one
    // between the reads of both.
    std::lock_guard guard(m_lock);
    return m_diskWriteTime;
}

// Updates an existing row only: without an asset ID nothing is written, and the store is told not
// to add one. SetPath calls it with the lock held.
void CAsset::QuickStore()
{
    if (m_record.ASSET_ID == 0 || IsOutsideCatalog(0))
        return;
    StoreRecord(false, false);
}
