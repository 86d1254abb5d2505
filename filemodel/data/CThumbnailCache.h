#pragma once
// The list thumbnails of one window family, in memory, keyed by asset, bounded by a budget
// taken from the machine's physical memory; the least recently used thumbnail leaves first.
// Behind the memory level stand the thumbnails stored in the catalogue and, where the caller
// allows it, a decode of the file itself. New thumbnails are written back to the catalogue.

#include "filemodel/browse/BrowseServices.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <string>
#include <unordered_map>
#include <vector>

class Image;

/// The catalogue's stored thumbnails (definition 1: display thumbnail; 2: list thumbnail).
/// Each answers true only when the catalogue did what was asked.
class IThumbnailStore {
public:
    virtual ~IThumbnailStore() = default;
    virtual bool ReadThumbnail(std::int64_t assetId, CDIBPtr& image, bool second) = 0;
    virtual bool ReadThumbnailByName(std::int64_t folderId, const std::u16string& name, CDIBPtr& image,
                                     bool second) = 0;
    /// Definition 2, then definition 1; true also when the asset has neither.
    virtual bool DeleteThumbnails(std::int64_t assetId) = 0;
    /// Both or neither: nothing is stored without a list thumbnail or when either cannot be encoded.
    virtual bool StoreThumbnails(std::int64_t assetId, const CDIBPtr& display, int pageFlag, const CDIBPtr& list,
                                 int profileValue) = 0;
    virtual bool StoreListThumbnail(std::int64_t assetId, const CDIBPtr& list, int pageFlag, int profileValue) = 0;
    /// The bytes the store keeps for a thumbnail, encoded on the caller's thread (any thread);
    /// false where the store encodes only as it stores.
    virtual bool EncodeThumbnail(const CDIBPtr& /*image*/, std::vector<std::uint8_t>& /*bytes*/) const
    {
        return false;
    }
    /// As StoreListThumbnail, with the bytes EncodeThumbnail made of the list thumbnail.
    virtual bool StoreEncodedListThumbnail(std::int64_t assetId, const CDIBPtr& list,
                                           const std::vector<std::uint8_t>& /*bytes*/, int pageFlag,
                                           int profileValue)
    {
        return StoreListThumbnail(assetId, list, pageFlag, profileValue);
    }
};

/// What the cache needs of its data manager.
class IThumbnailCacheOwner {
public:
    virtual ~IThumbnailCacheOwner() = default;
    /// The catalogue's thumbnails; null while there is no catalogue.
    virtual IThumbnailStore* GetThumbnailStore() = 0;
    /// The display option "UseRAWEmbeddedPreview" through the application's call-back.
    virtual int GetUseRawEmbeddedPreview() = 0;
    virtual int GetProfileResolverState() = 0;
    /// Non-zero: catalogued entries want the larger (display) thumbnail.
    virtual int GetCreationValue() = 0;
};

class CThumbnailCache final : public orquil::browse::IListThumbnailStore {
public:
    /// The machine's physical memory in bytes; tests put in their own.
    using PhysicalMemoryFn = std::function<std::uint64_t()>;
    static void SetPhysicalMemoryProvider(PhysicalMemoryFn provider);
    static std::uint64_t PhysicalMemory();

    /// Budget in bytes and the hash table prime for that much physical memory.
    static void ComputeMemoryBudget(double physicalBytes, double& budget, int& prime);
    /// Bytes of one 24-bit thumbnail of the box (rows aligned to 4 bytes).
    static std::uint32_t BytesPerThumbnail(SIZE box);

    explicit CThumbnailCache(IThumbnailCacheOwner* owner);
    ~CThumbnailCache();
    CThumbnailCache(const CThumbnailCache&) = delete;
    CThumbnailCache& operator=(const CThumbnailCache&) = delete;

    // Sizing.
    void SetThumbnailSize(SIZE box, bool clear);
    void SetCapacity(int capacity);
    void Clear();
    int GetCapacity();
    int GetCount();
    double GetMemoryBudget() const { return m_budget; }
    int GetHashSize() const { return m_prime; }

    // Reading.
    /// Mode 0: memory only; 1 or 2: the stored list thumbnail is loaded on a miss. Never decodes.
    bool GetEntryThumbnail(const DirEntryRefCountPtr& entry, SIZE box, int mode, CDIBPtr& out, bool allowFolders,
                           bool resolveFlag);
    /// 0 failure (a decode that failed among them), 1 the cached one is good enough, 2 a new one
    /// was put into memory, kFetchNoneStored: the catalogue holds none and no decode was asked.
    static constexpr int kFetchNoneStored = 3;
    int FetchThumbnail(const DirEntryRefCountPtr& entry, SIZE wanted, SIZE box, bool fast, bool allowDecode,
                       bool preferDisplay);
    /// A thumbnail fitted to the size exactly (enlarged or reduced).
    bool GetFittedThumbnail(const DirEntryRefCountPtr& entry, SIZE size, CDIBPtr& out, bool keep);
    /// 0 not cached, 1 cached and good enough, 2 cached but too small (wanted may be lowered to
    /// the image's own size).
    int CheckCachedSize(const DirEntryRefCountPtr& entry, SIZE& wanted);

    // Storing.
    bool StoreImageThumbnails(const DirEntryRefCountPtr& entry, SIZE box, int largest, Image* document,
                              bool addToMemory, bool force);
    bool StoreThumbnails(const DirEntryRefCountPtr& entry, SIZE box, int largest, const CDIBPtr& image,
                         bool addToMemory, int pageFlag, bool replace, bool force);
    bool StoreImageListThumbnail(const DirEntryRefCountPtr& entry, Image* document, bool addToMemory, bool force);
    bool StoreListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool addToMemory,
                            int pageFlag, bool replace, bool force, const std::vector<std::uint8_t>* encoded = nullptr);
    /// A scan's list thumbnail, decoded from the image itself.
    bool StoreListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool addToMemory,
                            bool force) override
    {
        return StoreListThumbnail(entry, thumbnail, addToMemory, 0, force, force);
    }
    ThumbnailEncoder ListThumbnailEncoder() override;
    bool StoreEncodedListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail,
                                   const std::vector<std::uint8_t>& bytes, bool addToMemory, bool force) override
    {
        return StoreListThumbnail(entry, thumbnail, addToMemory, 0, force, force, &bytes);
    }
    bool ShowListThumbnail(const DirEntryRefCountPtr& entry, const CDIBPtr& thumbnail, bool force) override
    {
        return Put(entry, thumbnail, force, force);
    }
    /// A scan's display and list thumbnails of an entry that wants large thumbnails.
    bool StoreDisplayThumbnails(const DirEntryRefCountPtr& entry, SIZE box, int largest, const CDIBPtr& image,
                                bool addToMemory, bool force) override
    {
        return StoreThumbnails(entry, box, largest, image, addToMemory, 0, true, force);
    }
    bool GetStoredThumbnail(const DirEntryRefCountPtr& entry, bool display, CDIBPtr& out) override
    {
        return LoadStoredThumbnail(entry, SIZE{0, 0}, display, out);
    }
    /// Puts an image into memory only (no catalogue write).
    bool Put(const DirEntryRefCountPtr& entry, const CDIBPtr& image, bool replace, bool force);

    // Dropping.
    /// Deletes the stored thumbnails and the memory item; true when a memory item was removed.
    bool RemoveEntry(const DirEntryRefCountPtr& entry);

    /// Decodes the entry's file to the size (no cache involved). A requester that asks for a
    /// decode of the same picture, size and form while one is in work waits for it and gets the
    /// same thumbnail (or the same failure) rather than decoding the file again.
    bool DecodeThumbnail(const DirEntryRefCountPtr& entry, SIZE size, bool fast, bool useEmbedded, CDIBPtr& out);
    /// The decode of a file behind DecodeThumbnail; tests put in their own (null: the file's).
    using DecodeFn = std::function<bool(const DirEntryRefCountPtr& entry, SIZE size, bool fast, bool useEmbedded,
                                        CDIBPtr& out)>;
    void SetDecoder(DecodeFn decoder);
    /// Requesters now waiting for a decode another one has in work.
    int GetDecodeWaiters();
    bool LoadStoredThumbnail(const DirEntryRefCountPtr& entry, SIZE size, bool fit, CDIBPtr& out);

private:
    struct CCacheItem {
        std::int32_t key = 0;
        CDIBPtr thumbnail;
        CDirRefTable entries;
        std::list<CCacheItem*>::iterator node;
    };

    // One decode in work and what it gave, for the requesters that wait on it.
    struct CDecodeInWork {
        bool done = false;
        bool decoded = false;
        CDIBPtr image;
    };
    // Picture, size and form of a decode.
    using DecodeKey = std::tuple<std::int32_t, LONG, LONG, bool, bool>;

    bool DecodeFile(const DirEntryRefCountPtr& entry, SIZE size, bool fast, bool useEmbedded, CDIBPtr& out);
    static bool ResolveEntry(const DirEntryRefCountPtr& entry, bool resolveFlag, DirEntryRefCountPtr& target);
    static std::int32_t KeyOf(const DirEntryRefCountPtr& entry);
    bool Lookup(const DirEntryRefCountPtr& entry, CDIBPtr& out, bool memoryOnly);
    // The map lock is held by the callers of these.
    static void AddServedEntry(CCacheItem& item, const DirEntryRefCountPtr& entry);
    void EvictOneLocked();
    void DestroyLocked(CCacheItem* item);
    void InsertLocked(std::int32_t key, const DirEntryRefCountPtr& entry, const CDIBPtr& image);
    std::int64_t LookUpAssetID(const DirEntryRefCountPtr& entry);

    std::unordered_map<std::int32_t, CCacheItem*> m_map;
    std::list<CCacheItem*> m_recency;
    int m_capacity = 0;
    std::recursive_mutex m_decodeLock;
    // Decodes in work; their own lock, so a wait never holds the map's.
    std::mutex m_inWorkLock;
    std::condition_variable m_inWorkDone;
    std::map<DecodeKey, std::shared_ptr<CDecodeInWork>> m_inWork;
    int m_decodeWaiters = 0;
    DecodeFn m_decoder;
    std::recursive_mutex m_mapLock;
    IThumbnailCacheOwner* m_owner;
    double m_budget = 0;
    int m_prime = 0;
};
