#pragma once
// What the online manager learns of the local catalogue: the values an upload's meta.xml carries,
// and what happens to a downloaded file (scanned in, its meta.xml, edited and develop state
// applied). Both run on transfer threads and touch only the data manager, never a window.

#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/browse/BrowseParams.h"
#include "metadata/MetadataValue.h"
#include "online/model/COnlineMetadataXml.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/DownloadPackage.h"

#include <functional>
#include <string>
#include <vector>

class CDataManager;
class COptions;
class CMetadataHandler;
class CThumbnailCache;

/// A catalogue entry as the package metadata document reads and writes it. Values read as the
/// list shows them (catalogue first, then the file); values set go to the record and are written
/// into the file on Commit.
class DirEntryOnlineMetadata final : public IOnlineMetadataEntry {
public:
    /// path names the file when the entry is null; the data manager must outlive this object.
    DirEntryOnlineMetadata(DirEntryRefCountPtr entry, CDataManager* data, std::u16string path = {});

    std::u16string GetName() override;
    int GetRating() override;
    std::u16string GetCatalogCaption() override;
    std::u16string GetDisplayText(int field) override;
    std::vector<std::u16string> GetItems(int field) override;
    bool GetValue(int field, OnlineMetadataValue& value) override;

    void SetRating(int rating) override;
    /// Added to what the entry has; a level the trees refuse ends the path there.
    void AssignCategoryPath(const std::vector<std::u16string>& levels) override;
    void AssignKeywordPath(const std::vector<std::u16string>& levels) override;
    int GetFieldKind(int field) override;
    bool IsInLookupList(int field, const std::u16string& item) override;
    void SetValue(int field, const OnlineMetadataValue& value) override;
    void Commit() override;

    /// The tags set since the entry was made.
    const std::vector<int>& ChangedTags() const { return m_changed; }

private:
    bool Read(int field, MetadataValue& value);
    void AssignPath(const std::vector<std::u16string>& levels, bool keywords);
    void NoteChanged(int tag);

    DirEntryRefCountPtr m_entry;
    CDataManager* m_data;
    CMetadataHandler* m_handler;
    std::u16string m_path;
    std::vector<int> m_changed;
};

/// meta.xml of the file at path from its catalogue values. Without an entry for the path the
/// document names the file only and the answer is false.
bool WriteCatalogueMetaXml(CDataManager& data, const std::u16string& path, std::u16string& text, int ratingConversion);

/// The online options' rating conversion as it stands now (1, ratings unchanged, without options):
/// read for each document, so that a change in the options dialog reaches the next transfer.
int CurrentRatingConversion(COptions* options);

/// The scan a downloaded file is catalogued with: the file-list and thumbnail options as they
/// stand (the list's thumbnail box), its thumbnails going to the family's cache.
orquil::browse::CScanParam DownloadScanParam(COptions* options, CThumbnailCache* cache);

/// The program's catalogue as downloads reach it.
class OnlineDownloadCatalogue final : public IDownloadCatalogue {
public:
    /// The data manager and the cache must outlive this object; scan holds the options the scan
    /// reads; ratingConversion is the online options' (0: ratings travel inverted).
    OnlineDownloadCatalogue(CDataManager* data, CThumbnailCache* cache, orquil::browse::CScanParam scan,
                            int ratingConversion);
    /// ratingConversion is asked for each document.
    OnlineDownloadCatalogue(CDataManager* data, CThumbnailCache* cache, orquil::browse::CScanParam scan,
                            std::function<int()> ratingConversion);

    bool ApplyDevelopSettings(const std::u16string& path, const std::u16string& settingsPath) override;
    void SetEdited(const std::u16string& path) override;
    void QueueDevelopedPreview(const std::u16string& path) override;
    void ScanDownloaded(const std::u16string& path) override;
    bool ApplyMetaXml(const std::u16string& path, const std::u16string& text) override;

private:
    DirEntryRefCountPtr Entry(const std::u16string& path);

    CDataManager* m_data;
    CThumbnailCache* m_cache;
    orquil::browse::CScanParam m_scan;
    std::function<int()> m_ratingConversion;
};

/// The local files of uploads: the data manager's entries and the family's list thumbnails.
class OnlineUploadLocalFiles final : public IUploadLocalFiles {
public:
    /// The data manager and the cache must outlive this object.
    OnlineUploadLocalFiles(CDataManager* data, CThumbnailCache* cache) : m_data(data), m_cache(cache) {}

    DirEntryRefCountPtr GetLocalEntry(const std::u16string& path) override;
    /// With decode the file is decoded when the cache has no thumbnail of it; nothing is kept for
    /// the box. Without, the picture in memory is shrunk to the box.
    bool GetLocalThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool decode) override;

private:
    CDataManager* m_data;
    CThumbnailCache* m_cache;
};

/// Deleted online items as the data manager hears of them: what it keeps for the item's path (a
/// cached entry, a folder's entries below it, their catalogue records) goes; a path it never knew
/// is not made up for the report.
class OnlineDataManagerReports final : public IOnlineEntryReports {
public:
    /// The data manager must outlive this object.
    explicit OnlineDataManagerReports(CDataManager* data) : m_data(data) {}

    void OnEntryDeleted(const DirEntryRefCountPtr& entry) override;

private:
    CDataManager* m_data;
};
