/*
 * Answers thumbnail requests from up to three levels: items in memory, the catalogue's store, and
 * a decode of the file. An item is reachable by asset key through m_map and by age through
 * m_recency, whose front is the least recently used; both hold the same pointer and change
 * together under m_mapLock. Methods whose parameter is named given first follow a shortcut to its
 * target. The storing methods write to the catalogue first and then offer the image to Put.
 * Decodes use two further locks: m_inWorkLock joins equal requests, m_decodeLock makes some
 * formats take turns.
 */
#include "filemodel/data/CThumbnailCache.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CachekResampleFilter = 5;
constexpr std::uint32_t CachekPageFlagEmbedded = 0x40;

// A function-local static, like the provider below, exists from its first use, so a static
// initializer in another source file may set a provider without depending on initialization order.
std::mutex& CacheProviderLock()
{
    static std::mutex lock;
    return lock;
}

CThumbnailCache::PhysicalMemoryFn& CacheProvider()
{
    static CThumbnailCache::PhysicalMemoryFn provider;
    return provider;
}

// Answers 0 when the system cannot tell; ComputeMemoryBudget then yields a budget of 0 bytes and
// the smallest prime.
std::uint64_t CacheSystemPhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

bool CacheFitsInto(const CDIBPtr& image, int width, int height)
{
    return image->GetWidth() <= width && image->GetHeight() <= height;
}

// Scaled by the smaller ratio, each side rounded and at least 1; enlarges as well as reduces.
CDIBPtr CacheScaleToFit(const CDIBPtr& image, int width, int height)
{
    // A 400x200 image for 160x120 has the ratios 0.4 and 0.6; 0.4 wins and gives 160x80. A 1000x2
    // image for the same box would round to a height of 0, which the lower bound of 1 prevents.
    const double scale = std::min(static_cast<double>(width) / image->GetWidth(),
                                  static_cast<double>(height) / image->GetHeight());
    SIZE size{std::max(1, static_cast<int>(image->GetWidth() * scale + 0.5)),
              std::max(1, static_cast<int>(image->GetHeight() * scale + 0.5))};
    // An unchanged size hands back the same buffer, not a copy, so the result may be shared with
    // the caller's image.
    if (size.cx == image->GetWidth() && size.cy == image->GetHeight())
        return image;
    return ResampleDIB(image, size, CachekResampleFilter);
}

} // namespace

// A cache asks for the memory once, in its constructor; a provider set afterwards does not change
// the budget of a cache that already exists.
void CThumbnailCache::SetPhysicalMemoryProvider(PhysicalMemoryFn provider)
{
    std::lock_guard lock(CacheProviderLock());
    CacheProvider() = std::move(provider);
}

std::uint64_t CThumbnailCache::PhysicalMemory()
{
    std::lock_guard lock(CacheProviderLock());
    // The provider runs with the lock held, and the mutex is not recursive: a provider that calls
    // either of these two functions would block on itself.
    return CacheProvider() ? CacheProvider()() : CacheSystemPhysicalMemory();
}

void CThumbnailCache::ComputeMemoryBudget(double physicalBytes, double& budget, int& prime)
{
    const double mebibytes = physicalBytes / 1048576.0;
    // The share shrinks as memory grows: 256 MiB gives 2.4 / 16 = 0.15, 1024 MiB gives 2.4 / 32 =
    // 0.075. The clamp holds it at 0.32 up to about 56 MiB and at 0.07 from about 1176 MiB. The
    // test for zero avoids a division by zero.
    double share = mebibytes > 0 ? 2.4 / std::sqrt(mebibytes) : 0.32;
    share = std::clamp(share, 0.07, 0.32);
    budget = physicalBytes * share;
    // For 1024 MiB the budget is about 80.5 million bytes, which picks 71861.
    if (budget < 50000000.0)
        prime = 35933;
    else if (budget < 65000000.0)
        prime = 50821;
    else if (budget < 90000000.0)
        prime = 71861;
    else
        prime = 143719;
}

std::uint32_t CThumbnailCache::BytesPerThumbnail(SIZE box)
{
    // Rounds the row up to 4 bytes: a width of 161 needs 483 bytes and gets 484, a width of 160
    // gets 480, so a 160x120 box takes 57600. A zero or negative side makes the product 0, which
    // SetThumbnailSize takes as no box.
    const std::uint32_t row = ((static_cast<std::uint32_t>(std::max<LONG>(box.cx, 0)) * 24 + 31) / 8) & ~3u;
    return row * static_cast<std::uint32_t>(std::max<LONG>(box.cy, 0));
}

CThumbnailCache::CThumbnailCache(IThumbnailCacheOwner* owner) : m_owner(owner)
{
    // Until SetThumbnailSize turns the budget into a count of thumbnails, the prime itself is the
    // capacity.
    ComputeMemoryBudget(static_cast<double>(PhysicalMemory()), m_budget, m_prime);
    // The table grows with what it holds: its buckets for the whole capacity took a megabyte at
    // start, before a single thumbnail.
    m_capacity = m_prime;
}

// The map and the list hold plain pointers, so their own destructors would free no item.
CThumbnailCache::~CThumbnailCache() { Clear(); }

void CThumbnailCache::SetThumbnailSize(SIZE box, bool clear)
{
    const std::uint32_t bytes = BytesPerThumbnail(box);
    // An empty box would divide by zero below; it changes nothing, and clear is not honoured
    // either.
    if (bytes == 0)
        return;
    // With the 80.5 million bytes of a 1024 MiB machine and 57600 bytes per thumbnail, the
    // capacity is 1398. It is a count for full boxes, not a measure of the bytes really held.
    SetCapacity(static_cast<int>(m_budget / bytes));
    if (clear)
        Clear();
}

void CThumbnailCache::SetCapacity(int capacity)
{
    std::lock_guard lock(m_mapLock);
    // Shrinking evicts the oldest items at once; growing just raises the limit. The test for an
    // empty list ends the loop when a negative capacity could never be reached.
    if (capacity < m_capacity)
        while (static_cast<int>(m_map.size()) > capacity && !m_recency.empty())
            EvictOneLocked();
    m_capacity = capacity;
}

void CThumbnailCache::Clear()
{
    std::lock_guard lock(m_mapLock);
    // DestroyLocked takes the item out of the list, so the front is a new one on each turn.
    while (!m_recency.empty())
        DestroyLocked(m_recency.front());
}

int CThumbnailCache::GetCapacity()
{
    std::lock_guard lock(m_mapLock);
    return m_capacity;
}

int CThumbnailCache::GetCount()
{
    std::lock_guard lock(m_mapLock);
    return static_cast<int>(m_map.size());
}

// Takes one step from a shortcut to its target and fails when there is none. The flag has no
// effect, so the values the callers pass make no difference.
bool CThumbnailCache::ResolveEntry(const DirEntryRefCountPtr& entry, bool /*resolveFlag*/, DirEntryRefCountPtr& target)
{
    if (entry.IsNull())
        return false;
    if (!entry->IsShortcut()) {
        target = entry;
        return true;
    }
    target = entry->GetShortcutTarget();
    return !target.IsNull();
}

// Entries of the same asset share a key and so one item. Callers treat a negative key as no
// identity: nothing is cached under it, and DecodeThumbnail does not share its decode.
std::int32_t CThumbnailCache::KeyOf(const DirEntryRefCountPtr& entry)
{
    return static_cast<std::int32_t>(entry->GetAssetUniqueID());
}

// One item may serve several entries of an asset; each is recorded once, compared by its unique
// ID, however often it asks.
void CThumbnailCache::AddServedEntry(CCacheItem& item, const DirEntryRefCountPtr& entry)
{
    const std::int32_t id = entry->GetUniqueID();
    for (int i = 0; i < item.entries.GetCount(); ++i)
        if (item.entries.GetAt(i)->GetUniqueID() == id)
            return;
    item.entries.Add(entry);
}

// The one place that frees an item. The list node and the key are read from the item, so both
// containers must let go of it before the delete. A pointer or reference to an item is therefore
// good only while the map lock is held.
void CThumbnailCache::DestroyLocked(CCacheItem* item)
{
    m_recency.erase(item->node);
    m_map.erase(item->key);
    item->key = 0;
    delete item;
}

void CThumbnailCache::EvictOneLocked()
{
    if (!m_recency.empty())
        DestroyLocked(m_recency.front());
}

// The caller must have found the key absent and made room under the same lock. For a key already
// present, emplace would keep the old item, and the new one would stand in the list alone.
void CThumbnailCache::InsertLocked(std::int32_t key, const DirEntryRefCountPtr& entry, const CDIBPtr& image)
{
    auto* item = new CCacheItem;
    item->key = key;
    item->thumbnail = image;
    item->entries.Add(entry);
    item->node = m_recency.insert(m_recency.end(), item);
    m_map.emplace(key, item);
}

bool CThumbnailCache::Lookup(const DirEntryRefCountPtr& entry, CDIBPtr& out, bool memoryOnly)
{
    out = CDIBPtr();
    const std::int32_t key = KeyOf(entry);
    if (key < 0)
        return false;
    {
        std::lock_guard lock(m_mapLock);
        if (const auto found = m_map.find(key); found != m_map.end()) {
            CCacheItem& item = *found->second;
            AddServedEntry(item, entry);
            out = item.thumbnail;
            // Moves the item to the recently used end. A splice keeps the iterator stored in the
            // item valid, which an erase and a new insert would not.
            m_recency.splice(m_recency.end(), m_recency, item.node);
            return true;
        }
        if (memoryOnly)
            return false;
    }
    // Never read the catalogue under the map lock.
    CDIBPtr image;
    // Size 0x0 without fit asks for the list thumbnail just as it is stored, unscaled.
    if (!LoadStoredThumbnail(entry, SIZE{0, 0}, false, image))
        return false;
    std::lock_guard lock(m_mapLock);
    if (const auto found = m_map.find(key); found != m_map.end()) {
        // Another thread put it in meanwhile: take that one.
        AddServedEntry(*found->second, entry);
        out = found->second->thumbnail;
        return true;
    }
    if (static_cast<int>(m_map.size()) >= m_capacity)
        EvictOneLocked();
    InsertLocked(key, entry, image);
    out = image;
    return true;
}

bool CThumbnailCache::GetEntryThumbnail(const DirEntryRefCountPtr& given, SIZE /*box*/, int mode, CDIBPtr& out,
                                        bool allowFolders, bool resolveFlag)
{
    out = CDIBPtr();
    DirEntryRefCountPtr entry;
    if (!ResolveEntry(given, !resolveFlag, entry))
        return false;
    // Tested after the shortcut is resolved, so a shortcut to a folder is refused as well.
    if (!allowFolders && entry->IsFolder(0))
        return false;
    // An entry outside the catalogue has no stored thumbnail to load, so every mode is served from
    // memory alone.
    if (mode == 0 || entry->IsOutsideCatalog(0, false))
        return Lookup(entry, out, true);
    if (mode == 1 || mode == 2)
        return Lookup(entry, out, false);
    return false;
}

int CThumbnailCache::CheckCachedSize(const DirEntryRefCountPtr& entry, SIZE& wanted)
{
    const std::int32_t key = KeyOf(entry);
    if (key < 0)
        return 0;
    // A cached item without a valid picture keeps 0x0 here and so counts as smaller than any
    // positive size.
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(m_mapLock);
        const auto found = m_map.find(key);
        if (found == m_map.end())
            return 0;
        AddServedEntry(*found->second, entry);
        if (found->second->thumbnail.IsValid()) {
            width = found->second->thumbnail->GetWidth();
            height = found->second->thumbnail->GetHeight();
        }
    }
    if (entry->IsFolder(0))
        return 1;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    int swapped = 0;
    entry->GetImageSize(imageWidth, imageHeight, swapped);
    // The picture is cached at its full size; a larger one cannot be had.
    if (width == imageWidth && height == imageHeight)
        return 1;
    // Both sides must fall short: 160x90 is good enough for 160x120, since the width already fills
    // the box.
    if (width < wanted.cx && height < wanted.cy) {
        // With a 100x75 thumbnail of a 300x200 picture and 400x400 wanted, wanted becomes 300x200,
        // so the caller does not ask for more pixels than the picture has.
        if (imageWidth > 0 && imageHeight > 0 && (wanted.cx >= imageWidth || wanted.cy >= imageHeight))
            wanted = SIZE{imageWidth, imageHeight};
        return 2;
    }
    return 1;
}

int CThumbnailCache::FetchThumbnail(const DirEntryRefCountPtr& given, SIZE wanted, SIZE box, bool fast,
                                    bool allowDecode, bool preferDisplay)
{
    const bool useEmbedded = m_owner == nullptr || m_owner->GetUseRawEmbeddedPreview() != 0;
    DirEntryRefCountPtr entry;
    if (!ResolveEntry(given, false, entry))
        return 0;
    // May lower wanted, and the load and the decode below then work with the lowered size.
    const int state = CheckCachedSize(entry, wanted);
    if (state == 1)
        return 1;
    const bool excluded = entry->IsOutsideCatalog(0, false);
    const bool wantsLarge = !excluded && ((m_owner != nullptr && m_owner->GetCreationValue() != 0) ||
                                          (!entry->IsFolder(0) && entry->IsInOfflineFolder()));
    // Serves two purposes: it picks the stored display thumbnail instead of the list one, and it
    // lets Put replace an item already in memory. A decode sets it to true for the second purpose.
    bool larger = state == 0 ? (box.cx < wanted.cx && box.cy < wanted.cy && wantsLarge)
                             : (preferDisplay || wantsLarge);
    CDIBPtr image;
    // Entries outside the catalogue skip the store and are decoded whatever allowDecode says.
    if (excluded) {
        if (!DecodeThumbnail(entry, wanted, fast, useEmbedded, image))
            return 0;
        larger = true;
    } else if (!LoadStoredThumbnail(entry, wanted, larger, image)) {
        // Told apart from a failure: asking again would only read the catalogue again.
        if (!allowDecode)
            return kFetchNoneStored;
        if (!DecodeThumbnail(entry, wanted, fast, useEmbedded, image))
            return 0;
        larger = true;
    }
    return Put(entry, image, larger, true) ? 2 : 0;
}

bool CThumbnailCache::LoadStoredThumbnail(const DirEntryRefCountPtr& entry, SIZE size, bool fit, CDIBPtr& out)
{
    out = CDIBPtr();
    IThumbnailStore* store = m_owner != nullptr ? m_owner->GetThumbnailStore() : nullptr;
    if (store == nullptr)
        return false;
    CDIBPtr image;
    const std::int64_t assetId = entry->GetAssetID(0);
    if (assetId != 0) {
        // The store's last argument selects the list thumbnail, so fit reads the display thumbnail
        // and its absence the list one.
        if (!store->ReadThumbnail(assetId, image, !fit))
            return false;
    } else {
        // Before the scan has told the entry its asset, the name is looked up in the folder that
        // holds it, once the folder's row is loaded: asking the catalogue for it here would wait
        // behind the scan's first writes, and a folder the catalogue lacks has no thumbnails.
        const DirEntryRefCountPtr parent = entry->GetParent();
        std::int64_t folderId = 0;
        if (parent.IsNull() || !parent->KnownFolderCatalogID(folderId) ||
            !store->ReadThumbnailByName(folderId, entry->GetName(), image, !fit))
            return false;
    }
    if (!image.IsValid())
        return false;
    // Reduces but never enlarges: a stored 1024x768 for 256x256 becomes 256x192, while a stored
    // 200x150 is returned as it is.
    if (fit && size.cx > 0 && size.cy > 0 && !CacheFitsInto(image, size.cx, size.cy))
        image = CacheScaleToFit(image, size.cx, size.cy);
    out = image;
    return out.IsValid();
}

void CThumbnailCache::SetDecoder(DecodeFn decoder)
{
    std::lock_guard lock(m_inWorkLock);
    m_decoder = std::move(decoder);
}

int CThumbnailCache::GetDecodeWaiters()
{
    std::lock_guard lock(m_inWorkLock);
    return m_decodeWaiters;
}

bool CThumbnailCache::DecodeThumbnail(const DirEntryRefCountPtr& entry, SIZE size, bool fast, bool useEmbedded,
                                      CDIBPtr& out)
{
    out = CDIBPtr();
    if (entry.IsNull() || entry->IsFolder(0))
        return false;
    const std::int32_t key = KeyOf(entry);
    const DecodeKey decodeKey{key, size.cx, size.cy, fast, useEmbedded};
    std::shared_ptr<CDecodeInWork> work;
    DecodeFn decoder;
    {
        std::unique_lock lock(m_inWorkLock);
        // A negative key cannot tell two pictures apart, so such a request neither joins a running
        // decode nor offers its own.
        if (key >= 0) {
            if (const auto found = m_inWork.find(decodeKey); found != m_inWork.end()) {
                // The list's decode threads, its tip and the map bar may ask for the same picture
                // at once: one decode serves them all.
                const std::shared_ptr<CDecodeInWork> running = found->second;
                ++m_decodeWaiters;
                // The wait releases the lock. The local shared pointer keeps the result alive,
                // because the decoding thread removes the map's reference before this one wakes.
                m_inWorkDone.wait(lock, [&running] { return running->done; });
                --m_decodeWaiters;
                out = running->image;
                return running->decoded;
            }
            work = std::make_shared<CDecodeInWork>();
            m_inWork.emplace(decodeKey, work);
        }
        // Copied under the lock, so a SetDecoder call during the decode takes effect from the next
        // one on.
        decoder = m_decoder;
    }
    // Declared before the guard object below, which refers to both: locals are destroyed in
    // reverse order, so they still exist when its destructor reads them.
    bool decoded = false;
    CDIBPtr image;
    // The waiters are told whatever happens, a throw included.
    struct Publish {
        CThumbnailCache& cache;
        const DecodeKey& key;
        const std::shared_ptr<CDecodeInWork>& work;
        bool& decoded;
        CDIBPtr& image;
        ~Publish()
        {
            if (!work)
                return;
            {
                std::lock_guard lock(cache.m_inWorkLock);
                // The result, the done mark and the removal from the map form one locked step. A
                // later request therefore either finds the running decode and waits, or finds none
                // and starts its own. After a throw decoded is still false, so the waiters get a
                // failure while the exception goes on to the decoding caller.
                work->decoded = decoded && image.IsValid();
                work->image = work->decoded ? image : CDIBPtr();
                work->done = true;
                cache.m_inWork.erase(key);
            }
            // Waiters for different pictures share this condition, so all are woken and each
            // checks its own done mark.
            cache.m_inWorkDone.notify_all();
        }
    } publish{*this, decodeKey, work, decoded, image};
    decoded = decoder ? decoder(entry, size, fast, useEmbedded, image)
                      : DecodeFile(entry, size, fast, useEmbedded, image);
    out = decoded ? image : CDIBPtr();
    return decoded && out.IsValid();
}

bool CThumbnailCache::DecodeFile(const DirEntryRefCountPtr& entry, SIZE size, bool fast, bool useEmbedded,
                                 CDIBPtr& out)
{
    out = CDIBPtr();
    const std::u16string path = entry->GetPath();
    // The decode opens the document itself.
    Image document(path.c_str(), 0);
    ImageDecodeRequest request;
    request.width = size.cx;
    request.height = size.cy;
    request.bitsPerPixel = 24;
    request.mode = fast ? 3 : 1;
    // A quick list thumbnail may come from the picture's own embedded thumbnail when that covers
    // the size.
    request.pluginOption = fast ? 1 : 0;
    bool sizeCheck = false;
    // Here the first attempt may use the embedded preview, and its size has to be checked
    // afterwards.
    if (entry->IsRAW() && !entry->HasEncoderPlugIn() && !fast && useEmbedded) {
        request.mode = 4;
        sizeCheck = true;
    }
    bool decoded = false;
    bool threw = false;
    // The camera RAW and media decoders are taken one picture at a time; the standard formats'
    // decodes keep no shared state and run side by side, as the list's decode threads ask.
    std::unique_lock serial(m_decodeLock, std::defer_lock);
    // Held until the function returns, so a second attempt below stays in the same turn.
    if (entry->IsRAW() || entry->IsVideoOrAudio())
        serial.lock();
    try {
        decoded = document.Decode(request);
    } catch (...) {
        threw = true;
    }
    // A plain failure ends here, whereas after a throw the page is still asked for, and its
    // validity decides the answer.
    if (!decoded && !threw)
        return false;
    // One matching side is enough: for 256x256 a result of 256x171 is kept, while 160x120 matches
    // neither side and is decoded again.
    if (!threw && (fast || sizeCheck) && document.GetWidth() != size.cx && document.GetHeight() != size.cy) {
        const bool embedded = (document.GetPageInfoFlags() & CachekPageFlagEmbedded) != 0;
        request.mode = embedded && sizeCheck && useEmbedded ? 4 : 1;
        document.ReleasePages(false);
        try {
            document.Decode(request);
            // A second attempt in mode 4 that is still too small on both sides gives way to mode
            // 1.
            if (request.mode == 4 && document.GetWidth() < size.cx && document.GetHeight() < size.cy) {
                document.ReleasePages(false);
                request.mode = 1;
                document.Decode(request);
            }
        } catch (...) {
        }
    }
    // Exceptions of the second attempt were swallowed above, so the page's validity alone tells
    // whether there is a thumbnail.
    out = document.GetPageDIB();
    return out.IsValid();
}

// The two flags answer different questions: replace allows an existing item to get a new picture,
// force allows a full cache to evict its oldest item for a new one.
bool CThumbnailCache::Put(const DirEntryRefCountPtr& given, const CDIBPtr& image, bool replace, bool force)
{
    DirEntryRefCountPtr entry;
    if (!ResolveEntry(given, false, entry) || !image.IsValid())
        return false;
    const std::int32_t key = KeyOf(entry);
    if (key < 0)
        return false;
    std::lock_guard lock(m_mapLock);
    if (const auto found = m_map.find(key); found != m_map.end()) {
        if (!replace)
            return false;
        CCacheItem& item = *found->second;
        AddServedEntry(item, entry);
        item.thumbnail = image;
        m_recency.splice(m_recency.end(), m_recency, item.node);
        return true;
    }
    if (static_cast<int>(m_map.size()) >= m_capacity) {
        if (!force)
            return false;
        EvictOneLocked();
    }
    // With a capacity of 0 an eviction makes no room, so even a forced image is refused.
    if (m_capacity <= 0)
        return false;
    InsertLocked(key, entry, image);
    return true;
}

bool CThumbnailCache::GetFittedThumbnail(const DirEntryRefCountPtr& given, SIZE size, CDIBPtr& out, bool keep)
{
    out = CDIBPtr();
    DirEntryRefCountPtr entry;
    if (!ResolveEntry(given, false, entry) || size.cx <= 0 || size.cy <= 0)
        return false;
    // A copy, because CheckCachedSize may lower it; the result is still fitted to the size the
    // caller gave.
    SIZE wanted = size;
    const int state = CheckCachedSize(entry, wanted);
    CDIBPtr image;
    bool found = false;
    // The item may have left memory since the check; the request then goes on to the decode
    // without reading the store.
    if (state == 1)
        found = Lookup(entry, image, true) && image.IsValid();
    if (!found && state != 1 && LoadStoredThumbnail(entry, size, true, image)) {
        if (keep)
            Put(entry, image, true, true);
        found = true;
    }
    if (!found && entry->GetKind() != kEntryOnline)
        found = DecodeThumbnail(entry, size, true, true, image);
    if (!found || !image.IsValid())
        return false;
    // One matching side counts as fitted, as a 3:2 picture in 300x300 is 300x200. A stored
    // thumbnail that was too small is enlarged here: 160x120 for 320x320 becomes 320x240. If the
    // scaling fails, the unscaled image is returned.
    if (image->GetWidth() != size.cx && image->GetHeight() != size.cy) {
        CDIBPtr fitted = CacheScaleToFit(image, size.cx, size.cy);
        if (fitted.IsValid()) {
            image = fitted;
            if (keep)
                Put(entry, image, true, true);
        }
    }
    out = image;
    return true;
}

// Used by the writing and deleting paths; LoadStoredThumbnail passes 0 instead of 1. An ID of 0
// means there is no asset to write to.
std::int64_t CThumbnailCache::LookUpAssetID(const DirEntryRefCountPtr& entry) { return entry->GetAssetID(1); }

bool CThumbnailCache::StoreThumbnails(const DirEntryRefCountPtr& given, SIZE box, int largest, const CDIBPtr& image,
                                      bool addToMemory, int pageFlag, bool replace, bool force)
{
    DirEntryRefCountPtr entry;
    if (!ResolveEntry(given, false, entry) || !image.IsValid())
        return false;
    CDIBPtr display = image;
    // A largest of 0 or less leaves the display thumbnail at the image's own size.
    if (largest > 0 && !CacheFitsInto(image, largest, largest))
        display = CacheScaleToFit(image, largest, largest);
    if (!display.IsValid())
        return false;
    if (entry->IsOutsideCatalog(0, false))
        return false;
    // Made from the reduced display thumbnail rather than the full image; when that already fits
    // the box, both are the same buffer.
    CDIBPtr list = CacheFitsInto(display, box.cx, box.cy) ? display : CacheScaleToFit(display, box.cx, box.cy);
    if (IThumbnailStore* store = m_owner != nullptr ? m_owner->GetThumbnailStore() : nullptr) {
        // The store's answer is not passed on: the method returns true just when the memory level
        // took the list thumbnail, so false with addToMemory off does not mean that the catalogue
        // write failed.
        if (const std::int64_t assetId = LookUpAssetID(entry); assetId != 0)
            store->StoreThumbnails(assetId, display, pageFlag, list, m_owner->GetProfileResolverState());
    }
    if (addToMemory && list.IsValid())
        return Put(entry, list, replace, force);
    return false;
}

bool CThumbnailCache::StoreImageThumbnails(const DirEntryRefCountPtr& entry, SIZE box, int largest, Image* document,
                                           bool addToMemory, bool force)
{
    if (document == nullptr)
        return false;
    const CDIBPtr page = document->GetPageDIB();
    if (!page.IsValid())
        return false;
    const int flag = (document->GetPageInfoFlags() & CachekPageFlagEmbedded) != 0 ? 1 : 0;
    return StoreThumbnails(entry, box, largest, page, addToMemory, flag, true, force);
}

bool CThumbnailCache::StoreListThumbnail(const DirEntryRefCountPtr& given, const CDIBPtr& thumbnail, bool addToMemory,
                                         int pageFlag, bool replace, bool force,
                                         const std::vector<std::uint8_t>* encoded)
{
    DirEntryRefCountPtr entry;
    if (!ResolveEntry(given, false, entry) || !thumbnail.IsValid())
        return false;
    // Unlike in StoreThumbnails, an entry outside the catalogue skips the store but can still be
    // put into memory.
    if (!entry->IsOutsideCatalog(0, false)) {
        if (IThumbnailStore* store = m_owner != nullptr ? m_owner->GetThumbnailStore() : nullptr) {
            const std::int64_t assetId = LookUpAssetID(entry);
            const int profile = m_owner->GetProfileResolverState();
            // Bytes encoded ahead spare the store the encoding; without them it gets the picture
            // alone.
            if (assetId != 0 && encoded != nullptr && !encoded->empty())
                store->StoreEncodedListThumbnail(assetId, thumbnail, *encoded, pageFlag, profile);
            else if (assetId != 0)
                store->StoreListThumbnail(assetId, thumbnail, pageFlag, profile);
        }
    }
    if (addToMemory)
        return Put(entry, thumbnail, replace, force);
    return false;
}

CThumbnailCache::ThumbnailEncoder CThumbnailCache::ListThumbnailEncoder()
{
    IThumbnailStore* store = m_owner != nullptr ? m_owner->GetThumbnailStore() : nullptr;
    if (store == nullptr)
        return {};
    // The store outlives the scans that encode ahead for it: its data manager ends them first.
    return [store](const CDIBPtr& thumbnail, std::vector<std::uint8_t>& bytes) {
        return store->EncodeThumbnail(thumbnail, bytes);
    };
}

bool CThumbnailCache::StoreImageListThumbnail(const DirEntryRefCountPtr& entry, Image* document, bool addToMemory,
                                              bool force)
{
    if (document == nullptr)
        return false;
    // The page is stored at its decoded size; scaling it to the list's box is up to whoever
    // decoded it.
    const CDIBPtr page = document->GetPageDIB();
    if (!page.IsValid())
        return false;
    const int flag = (document->GetPageInfoFlags() & CachekPageFlagEmbedded) != 0 ? 1 : 0;
    return StoreListThumbnail(entry, page, addToMemory, flag, true, force);
}

bool CThumbnailCache::RemoveEntry(const DirEntryRefCountPtr& given)
{
    DirEntryRefCountPtr entry;
    if (!ResolveEntry(given, false, entry))
        return false;
    // The stored thumbnails go first: with the memory item gone first, a Lookup in between could
    // load the old one back. Neither their removal nor its failure shows in the answer.
    if (!entry->IsOutsideCatalog(0, false)) {
        if (IThumbnailStore* store = m_owner != nullptr ? m_owner->GetThumbnailStore() : nullptr) {
            if (const std::int64_t assetId = LookUpAssetID(entry); assetId > 0)
                store->DeleteThumbnails(assetId);
        }
    }
    const std::int32_t key = KeyOf(entry);
    if (key < 0)
        return false;
    std::lock_guard lock(m_mapLock);
    const auto found = m_map.find(key);
    if (found == m_map.end())
        return false;
    // Drops the picture for all entries of the asset, not just for the one given.
    DestroyLocked(found->second);
    return true;
}
