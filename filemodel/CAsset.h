#pragma once
// The file half of a directory entry: the item's catalogue row (the store of all its
// attributes), its path, a re-entrant lock, the cached kind answers, and the file-level work
// the entry hands to it (path building, catalogue identity, record loading by read mode).

#include "filemodel/AssetRecord.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/EntryServices.h"
#include "filemodel/RecordLock.h"
#include "filemodel/TriState.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct WIN32_FIND_DATAW;

/// How a getter finds its value.
enum ReadMode : int {
    kReadCatalogThenFile = 0,
    kReadCatalogOnly = 1,
    kReadReloadCatalog = 2,
    kReadRecordOnly = 3,
    kReadFileThenStore = 4,
    kReadFileOnly = 5,
};

/// How a setter stores its value.
enum UpdateMode : int { kUpdateFileFirst = 0, kUpdateStore = 1, kUpdateRecordOnly = 2 };

class MetadataField;
class MetadataValue;
class Image;
class CMakerNoteCache;

/// The thumbnail cache of the data manager, as the asset drops an entry's thumbnail.
class IAssetThumbnailCache {
public:
    virtual ~IAssetThumbnailCache() = default;
    virtual void RemoveEntry(const DirEntryRefCountPtr& entry) = 0;
};

/// The catalogue file type of a file's name: 2 for a name without an extension, else the data
/// manager's type of its upper-cased extension (0 without a data manager).
std::int64_t FileTypeIDOfFileName(IEntryDataManager* dataManager, const std::u16string& name);

/// Assets and entries are numbered in one word, assets in its low half and entries in its high
/// half, so that a listed item and its entry take their numbers in one atomic step. Each half
/// counts on by one from 1 as a counter of its own would (once 2^32 assets are numbered, the
/// entries' count skips one: the numbers stay unique).
namespace item_numbers {
inline constexpr std::uint64_t kAsset = 1;
inline constexpr std::uint64_t kEntry = std::uint64_t{1} << 32;
inline std::atomic<std::uint64_t> g_taken{0};
/// The numbers of both kinds once step (kAsset, kEntry or both) is added.
inline std::uint64_t Take(std::uint64_t step)
{
    return g_taken.fetch_add(step, std::memory_order_relaxed) + step;
}
inline std::uint32_t AssetPart(std::uint64_t taken)
{
    return static_cast<std::uint32_t>(taken);
}
inline std::int32_t EntryPart(std::uint64_t taken)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(taken >> 32));
}
} // namespace item_numbers

class CAsset {
public:
    struct AbsolutePath {};

    /// An item by its full path (the name is its last component).
    CAsset(const std::u16string& path, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
           IEntryDataManager* dataManager, bool isFolder, bool online);
    /// A root folder whose stored path is the complete path.
    CAsset(AbsolutePath, const std::u16string& path, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
           bool online);
    /// A child found while listing its parent folder.
    CAsset(const WIN32_FIND_DATAW& found, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
           IEntryDataManager* dataManager, bool online);
    /// The same with its number already taken (see item_numbers).
    CAsset(const WIN32_FIND_DATAW& found, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
           IEntryDataManager* dataManager, bool online, std::uint32_t number);
    /// An item read from the catalogue.
    CAsset(AssetRecord record, DirEntryRefCountPtr parent, DirEntryRefCountPtr source,
           IEntryDataManager* dataManager, bool online);
    virtual ~CAsset();
    CAsset(const CAsset&) = delete;
    CAsset& operator=(const CAsset&) = delete;

    // Path and identity.
    virtual std::u16string GetPath();
    virtual std::u16string GetStoredPath();
    virtual void SetPath(const std::u16string& path);
    virtual std::u16string GetSourcePath();
    virtual void Lock() { m_lock.lock(); }
    virtual void Unlock() { m_lock.unlock(); }

    std::u16string GetName();
    std::u16string GetFolderPath();
    /// The name under which the parent folder shows the item (its path without a parent).
    bool GetDisplayNameInFolder(std::u16string& name, int flags);
    DirEntryRefCountPtr GetParentFromPath();
    DirEntryRefCountPtr GetParent();
    void SetParent(DirEntryRefCountPtr parent);
    std::uint32_t GetUniqueNumber() const { return m_uniqueNumber; }
    bool IsSameAsset(std::shared_ptr<CAsset> other) const;
    /// Mode 0 as stored, 1 find, 2 find or add.
    std::int64_t GetAssetID(int mode);
    std::int64_t GetFileTypeID();
    void SetFileTypeID(std::int64_t id);
    std::int64_t GetFolderID();
    IEntryDataManager* GetDataManager() const { return m_dataManager; }
    void SetOwnerEntry(CDirEntry* entry, bool force);
    /// The first entry of an asset just made, which no other thread can reach yet.
    void SetNewOwnerEntry(CDirEntry* entry) { m_owner.store(entry, std::memory_order_relaxed); }
    /// The owner entry is going away; forget it when it is this one.
    void ForgetOwnerEntry(const CDirEntry* entry);

    // Record access.
    AssetRecord* LockRecord();
    /// What the holder wrote of the date's inputs was counted as it wrote (see CountedColumn).
    void UnlockRecord() { m_lock.unlock(); }
    /// A copy of the record as it stands.
    AssetRecord GetRecord();
    void MergeRecord(const AssetRecord& other);
    /// The other record's field values that this one lacks or holds without a value.
    void MergeFieldValues(const AssetRecord& other);
    void ReadFindData(const WIN32_FIND_DATAW& found);
    /// A status read of the item's own path saw a plain file (no folder, no link to one): it is
    /// no folder, and its parent need not be asked.
    void NotePlainFile();
    int SaveRecord(bool addIfMissing, bool afterScan);
    FILETIME GetDiskWriteTime();

    // Kind tests.
    bool IsShortcut();
    bool IsRootPath();
    bool IsFolder(bool withArchives);
    bool IsFile() { return !IsFolder(false); }
    bool IsArchive();
    bool IsImage();
    bool HasEncoderPlugIn();
    void ReadFormatCapabilities();
    bool IsVideo();
    bool IsAudio();
    bool IsVideoOrAudio();
    bool IsRAW();
    bool IsShellLibrary();
    bool SupportsColorProfile();
    bool IsUnmountedRoot();
    bool IsOutsideCatalog(int flags);
    bool IsInOfflineFolder();
    bool IsHidden();
    bool IsReadOnly();
    bool Exists();
    void SetMetadataKinds(std::uint32_t formatCode, std::int64_t imageTypeId);
    void ReloadMetadataKinds();
    bool SupportsCommentMetadata(int& yes, int mode) { return SupportsKind(m_commentKind, yes, mode); }
    bool SupportsExifMetadata(int& yes, int mode) { return SupportsKind(m_exifKind, yes, mode); }
    /// A hint for loops over many assets: the memory a sort reads (the lock, the kinds and the
    /// record's dates and masks).
    void Prefetch() const;
    bool SupportsIptcMetadata(int& yes, int mode) { return SupportsKind(m_iptcKind, yes, mode); }
    bool SupportsColorProfileMetadata(int& yes, int mode) { return SupportsKind(m_profileKind, yes, mode); }
    bool SupportsAudioMetadata(int& yes, int mode) { return SupportsKind(m_audioKind, yes, mode); }
    bool SupportsMediaMetadata(int& yes, int mode) { return SupportsKind(m_mediaKind, yes, mode); }
    bool SupportsOwnMetadata(int& yes, int mode) { return SupportsKind(m_ownKind, yes, mode); }

    // Record loading.
    void EnsureFolderID();
    bool LoadFromCatalog(const std::vector<std::int64_t>& fieldIds, std::uint64_t mask);
    bool LoadFieldsFromCatalog(std::uint64_t mask);
    bool IsMetadataScanned();
    void StoreRecord(bool addIfMissing, bool afterScan);
    void SyncWithCatalog(bool addIfMissing);
    void ResetCatalogIdentity();
    /// Gives to the status and the changed flag of from.
    static void CopyFieldValueFlags(const AssetFieldValue& from, AssetFieldValue& to);
    bool RefreshFileInfo();
    bool ReadImageInfo();
    bool ScanFileMetadata(int tag, int refreshOnly);
    /// The format of the file a read holds, opened now if it was waiting; 0 when no read holds
    /// it or it cannot be opened.
    std::uint32_t HeldFileFormat();
    /// After a write of EXIF or IPTC slots: the partners the writer kept in step in the file (a
    /// caption written into IPTC changes the EXIF one) are read back into the record.
    void RescanPartnersOfWrite(const std::vector<int>& written);
    bool LoadFileFields(std::uint64_t mask, int mode);
    bool LoadImageFields(std::uint64_t mask, int mode);
    bool LoadTextField(std::uint64_t mask, int tag, int mode);
    bool LoadImageType(int mode, ImageTypeItem* item);

    // Getters over the loaders; false when the value could not be established.
    bool GetModifiedTime(FILETIME& time, int mode);
    bool GetCreatedTime(FILETIME& time, int mode);
    bool GetFileSize(std::uint64_t& size, int mode);
    bool GetWidth(std::int32_t& width, int mode);
    bool GetHeight(std::int32_t& height, int mode);
    bool GetBitDepth(std::int32_t& bits, int mode);
    bool GetPageCount(std::int32_t& pages, int mode);
    bool GetCaption(std::u16string& caption, int mode);
    /// The native size of the first page, with the decoder's orientation answer.
    bool ReadImageSize(AssetImageInfo& info);
    /// What the decoder says of the item's picture with these develop settings: a file on disk is
    /// read by its path, any other item (an archive member) through the folder that lists it.
    bool ReadOwnImageInfo(const std::u16string& developSettings, AssetImageInfo& info);
    /// The item is no file on disk: an online item, or a path no file answers (an archive member).
    bool IsOffDisk(const std::u16string& path);

    // Metadata values by tag (the record, the catalogue's field values or the file).
    bool GetMetadataValue(int tag, MetadataValue& value, int mode);
    /// A date field's value as GetMetadataValue gives it (ticks, 0 when it has none); the date
    /// taken is read straight from the record, without a value object.
    bool GetDateTicks(int tag, std::int64_t& ticks, int mode);
    bool SetMetadataValue(int tag, const MetadataValue& value, int updateMode, std::intptr_t extra1, int extra2);
    bool HasGPSLocation(bool recordOnly);
    /// Takes the position out of the file and the record: of the tags given, the latitude and
    /// longitude with their references (141 to 144); extra goes on as SetMetadataValue's extra1.
    bool RemoveGPSLocation(const int* tags, int count, std::intptr_t extra);
    /// The text of a maker-note tag (196 to 479) from the asset's maker-note cache, filled from
    /// the file's maker note on first use; text and memo fields only.
    bool GetMakerNoteText(int tag, MetadataValue& value);
    bool SetMakerNoteText(int tag, const MetadataValue& value);
    bool FreeMetadataCache();
    /// Custom position in its folder (-1 none) and inside the category being shown.
    std::int32_t GetSortOrder(int mode);
    /// The place in its folder ordered by hand (-1 none); mode as the other setters.
    bool SetSortOrder(std::int32_t position, int mode);
    std::int32_t GetCategorySortOrder() const { return m_categorySortPosition; }
    void SetCategorySortOrder(std::int32_t position) { m_categorySortPosition = position; }
    bool GetImageFormatCode(std::uint32_t& code, int mode);
    std::int32_t GetRating(int mode);
    bool IsTagged(int mode);
    bool IsDeveloped(int mode);
    bool IsImageEdited(int mode);
    /// The reader of a catalogue field value (one for every type code); the caller holds the lock.
    bool GetDatabaseFieldValue(MetadataValue& value, int tag, const MetadataField& field, int mode);

    // Develop state and XMP sidecars.
    /// The item's own sidecar (photo.CR2 -> photo.xmp, photo.jpg -> photo.jpg.xmp, an .xmp file
    /// itself); empty when that name would pass the system's path limits.
    std::u16string GetXmpSidecarPath();
    DirEntryRefCountPtr GetXmpSidecarEntry();
    bool IsXmpFile();
    bool HasXmpSidecar(bool refresh);
    /// The item exists in its folder; an online item never does.
    bool Exists(bool refresh);
    bool GetDevelopSettings(std::u16string& text, int mode, int scanArgument);
    /// Stores the settings (an empty text removes them); releases entry.
    bool SaveDevelopSettings(const std::u16string& text, DirEntryRefCountPtr entry, IAssetThumbnailCache* cache,
                             bool dropDeveloped);
    bool GetOriginalDevelopSettings(std::u16string& text);
    bool IsDevelopSettingsUsed(bool& yes, int mode);
    bool SetDevelopSettingsUsed(bool used, int mode);
    bool IsDeveloped(bool& yes, int mode, bool cleanUp);
    bool SetDeveloped(bool developed, int mode);
    bool IsImageEdited(bool& yes, int mode);
    bool SetImageEdited(bool edited, int mode);
    /// A new document of the item (the caller owns it), or null. A document kept open answers
    /// its format, pages and metadata from that one opening until it is closed.
    std::unique_ptr<Image> OpenImage(int openMode, bool applyDevelop, bool keepOpen = false);
    /// Records the developed size of a cropped or rotated picture in the settings text.
    void ApplyDevelopSettingsText(std::u16string& text);

    // Attributes and write-back.
    bool SetCaption(const std::u16string& text, int mode, bool quiet);
    bool SetAuthor(const std::u16string& text, int mode, bool quiet);
    bool SetNotes(const std::u16string& text, int mode, bool quiet);
    bool SetLabel(const std::u16string& text, int mode, bool quiet);
    bool GetLabel(std::u16string& text, int mode);
    bool GetAuthor(std::u16string& text, int mode);
    bool GetNotes(std::u16string& text, int mode);
    bool SetRating(std::int32_t rating, int mode, bool quiet);
    bool SetTagged(bool tagged, int mode, bool noteChange, bool quiet);
    bool GetDatabaseDate(FILETIME& date, int mode);
    bool SetDatabaseDate(const FILETIME& date, int mode, bool quiet);
    bool SetReadOnly(bool readOnly, int mode);
    bool SetHidden(bool hidden, int mode);
    bool IsEmbedPending(bool& pending, int mode);
    void SetEmbedPending(bool pending);
    void FlagEmbedPending();
    void TouchSyncTime();
    /// The last scan is now: the disk write time, or the modification time without one.
    void StampScanTime();
    /// The last scan as stored (empty when the item was never scanned).
    FILETIME GetLastScanTime();
    /// The item counts as never scanned; the catalogue is told unless the item is outside it.
    void ClearLastScanTime();
    /// Whether the file's metadata was read into the record, and whether it held the program's
    /// own fields; in the record only.
    TriState GetHasExifScn();
    void SetHasExifScn(TriState scanned);
    void SetHasZelDbSc(TriState found);
    /// Whether the item has a label, a rating above 0; mode 3 looks at the record only.
    bool HasLabel(int mode);
    bool HasRating(int mode);
    /// Writes the slots' values into the file, then reads back what the write changed there.
    bool WriteMetadataToFile(const std::vector<int>& slots, bool refreshDates);
    /// The two halves of WriteMetadataToFile, for a write whose new version a safe-replace batch
    /// puts in place later: the write (the EXIF and IPTC slots written in `written`), and the
    /// read-back, once the file holds what was written.
    bool WriteMetadataIntoFile(const std::vector<int>& slots, std::vector<int>& written);
    /// With storeLater the record's store is left to the caller when this returns true, for
    /// StoreRecordsTogether to write it with others.
    bool ReadBackMetadataWrite(const std::vector<int>& written, bool refreshDates, bool storeLater = false);
    /// Stores the records of the assets as StoreRecord(true, false) would, those of one catalogue
    /// in one write. An asset another thread holds is stored on its own once the rest are.
    static void StoreRecordsTogether(const std::vector<std::shared_ptr<CAsset>>& assets);
    /// Imports all of the file's metadata into the record (develop settings applied); an
    /// exception of the import sets exceptionThrown and answers false.
    bool ReadMetadataFromFile(bool allSlots, int* found, bool& exceptionThrown);
    /// The same for an item the catalogue lacks; -1, with nothing read, when it holds the item. The
    /// one question that finds the item missing also answers the read's own questions to the
    /// catalogue.
    int ReadMetadataUnlessCatalogued(bool allSlots, int* found, bool& exceptionThrown);
    /// A scan's read of the file's metadata into the record: what it carries of its own (embedded:
    /// EXIF, IPTC and the rest) and the program's fields (categories, keywords, rating, label), as
    /// the scan asks; found tells whether program fields were there. The record remembers which
    /// parts were read, so a later scan that asks for them again finds the picture current.
    bool ReadScannedMetadata(bool embedded, bool program, int* found, bool& exceptionThrown);
    /// The date the picture was taken; modes 0 and 4 scan the file once when the catalogue has none.
    bool GetExifDate(FILETIME& date, int mode);
    /// Mode 0 writes the date into the file first and changes nothing when that fails.
    bool SetExifDate(const FILETIME& date, int mode);
    std::int32_t HasCategories(bool cachedOnly, bool force);
    std::int32_t HasKeywords(bool cachedOnly, bool force);
    void SetHasCategories(std::int32_t flag);
    void SetHasKeywords(std::int32_t flag);
    /// Whether the catalogue holds information of the item; 0 outside the catalogue.
    std::int32_t HasCatalogueInfo(bool cachedOnly);
    /// The has-catalogue-information flag is read again from the catalogue on next use.
    void ForgetCatalogueInfo();

    // Display texts, computed on first use and kept until the values they show change.
    bool GetImageInfoText(std::u16string& text, int mode);
    bool GetOrientationText(std::u16string& text, int mode);
    bool GetDimensionsText(std::u16string& text, int mode);
    bool GetFileSizeText(std::u16string& text, int mode);
    bool GetImageMemoryText(std::u16string& text, int mode);
    bool SetWidth(std::int32_t width, int mode);
    bool SetHeight(std::int32_t height, int mode);
    bool SetBitDepth(std::int32_t bits, int mode);
    bool SetPageCount(std::int32_t pages, int mode);
    bool SetFileSize(double size, int mode);
    bool SetModifiedTime(const FILETIME& time, int mode);
    bool SetCreatedTime(const FILETIME& time, int mode);
    bool SetAccessedTime(const FILETIME& time, int mode);
    /// The decoder's image-information flags.
    bool SetAttributes(std::uint32_t flags, int mode);
    bool SetThumbnailRotated(bool rotated, int mode);
    /// The image type of a decoder format code; a code the image-type list lacks changes nothing.
    bool SetImageFormatCode(std::uint32_t code, int mode);
    /// The system's name of the file type, computed once and kept.
    std::u16string GetTypeName();
    /// The file list's colour of the item's image format; false when it has none.
    bool GetTypeColour(COLORREF& colour);

    // Audio annotations.
    /// The image path with its extension replaced by ".wav" (a name without extension gets ".wav"
    /// appended, as the recorder names it); true when that file exists.
    bool GetAudioAnnotationPath(std::u16string& path);
    bool HasAudioAnnotation(bool skipCheck, bool force);
    bool HasEmbeddedAudio(int mode);
    bool CopyAudioAnnotation(const std::u16string& newFileName);
    bool DeleteAudioAnnotation();
    bool RefreshAudioState(bool force);
    /// Stores the file's own info flags (the embedded-sound flag among them) after something
    /// rewrote the file; false when the file cannot be read, the record then stays as it was.
    bool TakeInfoFlagsFromFile();

private:
    /// Opens the file once and runs the import on it: -1 when it could not be opened, else 1
    /// when the import answered true; an exception of the import sets exceptionThrown (0).
    /// notCatalogued: the catalogue has just answered that it lacks the item.
    int ImportFromOpenedFile(bool& exceptionThrown, const std::function<bool(Image&)>& import,
                             bool notCatalogued = false);
    /// GetAssetID; lacking is set when the catalogue was asked and does not hold the item.
    std::int64_t LookUpAssetID(int mode, bool& lacking);
    using AtomicTri = std::atomic<TriState>;

    void InitCommon(IEntryDataManager* dataManager, DirEntryRefCountPtr parent, DirEntryRefCountPtr source);
    /// ReadFindData for a caller that holds the lock, or a constructor no other thread can reach.
    void TakeFindData(const WIN32_FIND_DATAW& found);
    /// The item's name: the record's, or the end of its path where the record has it there only.
    /// The caller holds the lock.
    std::u16string_view NameInRecord() const
    {
        return m_nameInPath ? std::u16string_view(m_record.PATH).substr(m_nameAt) : std::u16string_view(m_record.NAME);
    }
    /// Writes the name into the record before the record is handed on (to the catalogue, to a
    /// holder of it): they read and may write both texts. The caller holds the lock.
    void SpellOutName();
    std::u16string ExtensionOfName();
    void QuickStore();
    /// The catalogue side of the read modes, with readFile as the file side.
    bool LoadFieldsByMode(std::uint64_t mask, int mode, bool (CAsset::*readFile)());
    /// True when the catalogue side answers the fields: loaded after a scan, or read from the catalogue.
    bool CatalogAnswersFields(std::uint64_t mask);
    /// A format capability, read with the others while still unknown.
    bool FormatCapability(AtomicTri& cache);
    /// Image type from the file: a folder gets 0, an unopened file 0, an unlisted code keeps
    /// the old value.
    void DeriveImageTypeFromFile();
    void ApplyImageTypeKinds();
    bool SupportsKind(AtomicTri& cache, int& yes, int mode);
    /// Without an image type table the kinds are those of the name's format, whatever the catalogue
    /// or the file say: sets them so, with neither read; false when the name settles nothing.
    bool KindsFromNameAlone();
    template <class T, class Member> bool ReadField(T& out, Member member, std::uint64_t bit, int mode, bool image);
    /// A read of the record that a refresh makes under the lock it stores with, saving the reader
    /// a lock of its own; done tells whether it was made (not when the disk could not be read).
    struct ReadAfterStore {
        void* context;
        void (*read)(void* context);
        bool done = false;
    };
    bool RefreshFileInfo(ReadAfterStore* after);
    DirEntryRefCountPtr CatalogueEntry();
    /// Reads program fields of the file (or of the kept original's sidecar) into the record.
    bool ScanProgramFields(int slot);
    /// The common pattern of the catalogue-information setters; false outside the catalogue.
    bool SetInfoText(SparseText AssetRecord::*column, std::uint64_t bit, const std::u16string& text, int mode,
                     bool quiet, bool sync, bool clearInfoInRecordMode);
    void StoreByKind(bool sync);
    bool SetFileAttribute(TriState AssetRecord::*column, std::uint64_t bit, bool on, int mode, bool hidden);

    const std::uint32_t m_uniqueNumber;
    std::int32_t m_categorySortPosition = -1;
    IEntryDataManager* m_dataManager = nullptr;
    DirEntryRefCountPtr m_parent;
    DirEntryRefCountPtr m_source;
    AssetRecord m_record;
    FILETIME m_diskWriteTime;
    /// Refreshes read the disk without the lock: each takes a number as it starts, and one that
    /// ends after a later-started one has stored its fields leaves them. Guarded by m_lock.
    std::uint32_t m_refreshesStarted = 0;
    std::uint32_t m_refreshStored = 0;
    /// The file fields as a refresh finds them or as it read them: a refresh keeps a field that
    /// changed while it read the disk, unless an earlier-started refresh's read changed it. Guarded
    /// by m_lock.
    struct FileFields {
        std::uint64_t loaded;
        FILETIME modified, created, accessed;
        TriState readOnly, hidden;
        double size;
    };
    /// What a refresh stored while later-started ones were still reading the disk, and
    /// m_refreshesStarted then: only those can be older than its read. Made the first time
    /// refreshes overlap, as most items never see two at once. Guarded by m_lock.
    struct RefreshLeft {
        FileFields fields;
        std::uint32_t at;
    };
    std::unique_ptr<RefreshLeft> m_refreshLeft;
    std::atomic<CDirEntry*> m_owner{nullptr};
    RecordLock m_lock;

    AtomicTri m_shortcut{kTriUnknown};
    AtomicTri m_rootPath{kTriUnknown};
    AtomicTri m_folder{kTriUnknown};
    AtomicTri m_archive{kTriUnknown};
    AtomicTri m_video{kTriUnknown};
    AtomicTri m_videoOrAudio{kTriUnknown};
    AtomicTri m_audio{kTriUnknown};
    AtomicTri m_image{kTriUnknown};
    AtomicTri m_encodable{kTriUnknown};
    AtomicTri m_raw{kTriUnknown};
    AtomicTri m_shellLibrary{kTriUnknown};
    AtomicTri m_commentKind{kTriUnknown};
    AtomicTri m_exifKind{kTriUnknown};
    AtomicTri m_mediaKind{kTriUnknown};
    AtomicTri m_iptcKind{kTriUnknown};
    AtomicTri m_ownKind{kTriUnknown};
    AtomicTri m_profileKind{kTriUnknown};
    AtomicTri m_audioKind{kTriUnknown};
    bool m_absolutePath = false;
    /// A listed item keeps its name as the end of its path, at m_nameAt, and leaves the record's
    /// name empty until the record is handed on: one text to make and keep for each item instead
    /// of two. Guarded by m_lock.
    bool m_nameInPath = false;
    std::uint32_t m_nameAt = 0;

    /// The date taken as a sort key, kept so that sorting again does not read it again. Every change
    /// to what it comes from moves m_dateInputs on, after the change; a key kept under an older
    /// count is not used. The record's inputs (its date, its scan mark and whether they are loaded)
    /// count their own writes (m_record is bound to the count at construction); the format's EXIF
    /// support is set in SetMetadataKinds alone, which moves the count itself. m_dateKeyTag holds
    /// the count and how the key was read, 0 while it is being written; the key is written under
    /// m_lock and read without it.
    void DateInputsChanged() noexcept { m_dateInputs.fetch_add(1, std::memory_order_release); }
    bool KeptDateKey(int mode, bool& dated, std::int64_t& ticks) const noexcept;
    void KeepDateKey(std::uint32_t inputs, int mode, bool dated, std::int64_t ticks) noexcept;
    std::atomic<std::uint32_t> m_dateInputs{1};
    std::atomic<std::uint64_t> m_dateKeyTag{0};
    std::atomic<std::int64_t> m_dateKeyTicks{0};
    struct DisplayTexts {
        std::u16string imageInfo;
        std::u16string orientation;
        std::u16string dimensions;
        std::u16string fileSize;
        std::u16string imageMemory;
        /// The system's name of the file type.
        std::u16string typeName;
    };
    /// The texts kept, made at the first one asked for: most items of a large listing never show
    /// one. The caller holds the lock.
    DisplayTexts& Texts();
    /// The texts that show the picture's size; the caller holds the lock.
    void ForgetImageTexts();
    template <class T> bool SetImageColumn(T AssetRecord::*column, std::uint64_t bit, T value, int mode);
    /// The common setter: the value with its loaded and changed bits, a quick store in modes 0 and 1.
    template <class T> bool SetRecordColumn(T AssetRecord::*column, std::uint64_t bit, const T& value, int mode);

    std::unique_ptr<DisplayTexts> m_texts;
    /// Made on first use; guarded by m_lock.
    std::unique_ptr<CMakerNoteCache> m_makerNotes;
    COLORREF m_typeColour = 0xFFFFFFFF;
    AtomicTri m_exists{kTriUnknown};
    AtomicTri m_hasXmpSidecar{kTriUnknown};
    AtomicTri m_xmpFile{kTriUnknown};
    /// The file one read of the asset holds (a scan, a date read, a read of all its metadata):
    /// opened at its first need, so that the image type's derivation and the scan share one
    /// opening. Guarded by m_lock.
    class HeldFile;
    HeldFile* m_heldFile = nullptr;
    /// While a read holds the file open: its format, which the image type then takes
    /// instead of opening the file again. Guarded by m_lock.
    std::uint32_t m_heldFormat = 0;
    /// Set during such a read once the catalogue has answered that it lacks the item, so that
    /// the read's later questions are not asked again. Guarded by m_lock.
    bool m_heldNotCatalogued = false;
};

using AssetPtr = std::shared_ptr<CAsset>;
