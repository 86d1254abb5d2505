#include "core/CCachedBlockStore.h"
#include "platform/base/PositionedIo.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

using namespace orquil::blockstore;

namespace {

constexpr std::uint64_t kCachedOffsetLimit = 0xFFFFFFFFull;
constexpr std::uint32_t kCacheBuckets = 2729;
constexpr std::uint16_t kMostPins = 0xFFFF;
// Evicted records whose memory is kept for the next loads, and the largest kept: reading into
// memory the cache has just given up spares an allocation and its release per block read.
constexpr std::size_t kMostSpares = 4;
constexpr std::uint64_t kLargestSpare = CCachedBlockStore::kCacheLimit / 8;
// Blocks read in number order come in runs of this many payload bytes at most, in one call each.
constexpr std::uint64_t kReadAheadBytes = CCachedBlockStore::kCacheLimit / 8;
constexpr int kMostRunBlocks = 32;

} // namespace

CCachedBlockStore::CCachedBlockStore() : m_cache(kCacheBuckets) {}

CCachedBlockStore::~CCachedBlockStore()
{
    Close();
    Release(); // whatever a failed write kept open
}

std::uint32_t CCachedBlockStore::HeaderBytes() const
{
    return kHeaderSize + Get32(m_header.get(), kFieldUserHeaderSize);
}

bool CCachedBlockStore::ReadAt(std::uint64_t offset, void* buffer, std::uint64_t bytes)
{
    if (offset + bytes > m_fileSize)
        return false;
    return orquil::io::ReadAll(m_fd, offset, buffer, std::size_t(bytes));
}

std::uint64_t CCachedBlockStore::WritableEnd() const
{
    if (!m_index)
        return m_fileSize;
    return std::max(m_fileSize, m_indexOffset + IndexBlockBytes(GetInt(m_index.get(), kIndexCapacity)));
}

bool CCachedBlockStore::WriteAt(std::uint64_t offset, const void* buffer, std::uint64_t bytes)
{
    // A damaged offset beyond the end would grow the file sparse, to sizes a later read then believes.
    if (offset + bytes > kCachedOffsetLimit || offset > WritableEnd())
        return false;
    if (!orquil::io::WriteAll(m_fd, offset, buffer, std::size_t(bytes)))
        return false;
    m_fileSize = std::max(m_fileSize, offset + bytes);
    return true;
}

void CCachedBlockStore::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_header.reset();
    m_index.reset();
    m_headerDirty = m_indexDirty = false;
    m_cache.Clear();
    m_releaseQueue.Clear();
    m_spares.clear();
    m_cachedBytes = 0;
    m_fileSize = 0;
    m_indexHint = 0;
    m_nextLoad = -1;
}

int CCachedBlockStore::Create(const char* path, std::uint32_t userHeaderSize)
{
    Close();
    Release();
    m_path = path ? path : "";
    const std::uint64_t end = std::uint64_t(kHeaderSize) + userHeaderSize + IndexBlockBytes(m_indexBlockSize);
    if (end > kCachedOffsetLimit)
        return kCannotOpen;
    m_fd = OpenStoreFile(path, true, true);
    if (m_fd < 0)
        return kCannotOpen;
    if (!CutStoreFile(m_fd)) {
        Release();
        return kCannotOpen;
    }
    m_header = std::make_unique<std::byte[]>(kHeaderSize + std::size_t(userHeaderSize));
    BuildHeader(m_header.get(), m_magic, userHeaderSize, std::uint32_t(end));
    m_index = std::make_unique<std::byte[]>(IndexBlockBytes(m_indexBlockSize));
    BuildIndexHead(m_index.get(), m_indexBlockSize, 0);
    m_indexOffset = kHeaderSize + userHeaderSize;
    m_headerDirty = m_indexDirty = true;
    return 0;
}

int CCachedBlockStore::Open(const char* path, std::uint32_t mode)
{
    Close();
    Release();
    return OpenFile(path, mode, kCannotOpen);
}

int CCachedBlockStore::Reopen()
{
    if (const int rc = ChangeAllowed(); rc < 0)
        return rc;
    const std::string path = m_path;
    if (const int rc = Close(); rc < 0)
        return rc;
    return OpenFile(path.c_str(), m_mode, kIoError);
}

int CCachedBlockStore::OpenFile(const char* path, std::uint32_t mode, int cannotOpen)
{
    m_mode = mode;
    m_path = path ? path : "";
    m_fd = OpenStoreFile(path, !IsReadOnly(), false);
    if (m_fd < 0)
        return cannotOpen;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        Release();
        return kIoError;
    }
    m_fileSize = std::uint64_t(st.st_size);
    // A failed open gives the file back at once: nothing was changed, so nothing is lost.
    auto fail = [this](int code) {
        Release();
        return code;
    };
    std::byte head[kHeaderSize];
    if (!ReadAt(0, head, kHeaderSize))
        return fail(kIoError);
    if ((mode & kModeVerifyMagic) && Get64(head, kFieldMagic) != m_magic)
        return fail(kWrongMagic);
    const std::uint64_t userSize = Get32(head, kFieldUserHeaderSize);
    if (kHeaderSize + userSize > m_fileSize)
        return fail(kIoError);
    m_header = std::make_unique<std::byte[]>(kHeaderSize + userSize);
    std::memcpy(m_header.get(), head, kHeaderSize);
    if (!ReadAt(kHeaderSize, m_header.get() + kHeaderSize, userSize))
        return fail(kIoError);
    const std::byte* index = IndexAt(Get32(head, kFieldFirstIndex));
    if (!index || GetInt(index, kIndexCapacity) == 0)
        return fail(kIoError);
    // Block 0 is read ahead, unpinned: owners usually start there.
    if (const std::byte* entry = EntryOf(0); entry && Get32(entry, kEntryLength) != 0) {
        if (!LoadBlock(0, entry))
            return fail(kIoError);
        m_releaseQueue.Push(0);
    }
    return 0;
}

int CCachedBlockStore::Close()
{
    if (!IsOpen()) {
        Release();
        return 0;
    }
    if (!IsReadOnly()) {
        if (const int rc = EmptyCache(); rc < 0)
            return rc;
        if (const int rc = WriteBackIndex(); rc < 0)
            return rc;
        m_index.reset();
        if (const int rc = WriteBackHeader(); rc < 0)
            return rc;
    }
    Release();
    return 0;
}

void CCachedBlockStore::SetMagic(std::uint64_t magic)
{
    m_magic = magic;
    if (IsOpen() && (m_mode & ~(kModeReadOnly | 4u)) == 0) {
        Put64(m_header.get(), kFieldMagic, magic);
        m_headerDirty = true;
    }
}

int CCachedBlockStore::GetUserHeader(void** address, std::uint32_t* size)
{
    UserHeaderOutputs(nullptr, 0, address, size);
    if (!IsOpen())
        return kNotOpen;
    const std::uint32_t userSize = Get32(m_header.get(), kFieldUserHeaderSize);
    UserHeaderOutputs(m_header.get(), userSize, address, size);
    m_headerDirty = true;
    return 0;
}

std::unique_ptr<std::byte[]> CCachedBlockStore::RecordMemory(std::uint64_t bytes, std::uint32_t* capacity)
{
    // The smallest spare that holds the record and is at most twice its size, so the memory the
    // cache holds stays near the bytes it counts.
    auto fit = m_spares.end();
    for (auto spare = m_spares.begin(); spare != m_spares.end(); ++spare)
        if (spare->capacity >= bytes && spare->capacity <= 2 * bytes &&
            (fit == m_spares.end() || spare->capacity < fit->capacity))
            fit = spare;
    if (fit == m_spares.end()) {
        *capacity = std::uint32_t(bytes);
        // Not cleared first: the read fills every byte, or the memory is dropped.
        return std::make_unique_for_overwrite<std::byte[]>(bytes);
    }
    *capacity = fit->capacity;
    std::unique_ptr<std::byte[]> memory = std::move(fit->record);
    m_spares.erase(fit);
    return memory;
}

void CCachedBlockStore::KeepSpare(BlockCacheEntry&& evicted)
{
    if (!evicted.record || evicted.capacity > kLargestSpare)
        return;
    if (m_spares.size() == kMostSpares)
        m_spares.erase(m_spares.begin());
    m_spares.push_back(std::move(evicted));
}

BlockCacheEntry* CCachedBlockStore::LoadBlock(int number, const std::byte* entry)
{
    const std::uint32_t offset = Get32(entry, kEntryOffset);
    const std::uint64_t length = Get32(entry, kEntryLength);
    const std::uint32_t allocated = Get32(entry, kEntryAllocated);
    // Checked before anything is allocated: the whole allocation lies in the file and holds the record.
    if (length + kRecordHeadSize > allocated || !RecordInsideFile(offset, allocated))
        return nullptr;
    BlockCacheEntry cached;
    cached.record = RecordMemory(length + kRecordHeadSize, &cached.capacity);
    if (!ReadAt(offset, cached.record.get(), length + kRecordHeadSize))
        return nullptr;
    cached.length = std::uint32_t(length);
    cached.offset = offset;
    BlockCacheEntry* stored = m_cache.Insert(number, std::move(cached));
    if (stored) {
        m_cachedBytes += length;
        m_nextLoad = number + 1;
    }
    return stored;
}

// A store read in number order reads its blocks one call at a time, and the calls rather than the
// bytes were most of the time: the blocks after this one whose records follow it in the file come
// in with it. Room is made among released blocks only, so a run never pushes out one in use, and
// the run waits in the cache like block 0 after Open.
BlockCacheEntry* CCachedBlockStore::LoadRun(int number, const std::byte* entry)
{
    struct Piece {
        int number;
        std::uint32_t offset;
        std::uint32_t length;
    };
    const auto readable = [this](std::uint32_t offset, std::uint64_t length, std::uint32_t allocated) {
        return length + kRecordHeadSize <= allocated && RecordInsideFile(offset, allocated);
    };
    Piece pieces[kMostRunBlocks];
    pieces[0] = Piece{number, Get32(entry, kEntryOffset), Get32(entry, kEntryLength)};
    if (!readable(pieces[0].offset, pieces[0].length, Get32(entry, kEntryAllocated)))
        return nullptr;
    Evict(kCacheLimit - kReadAheadBytes);
    const std::uint64_t used = m_cachedBytes + pieces[0].length;
    std::uint64_t room = used < kCacheLimit ? std::min(kCacheLimit - used, kReadAheadBytes) : 0;
    std::uint64_t next = std::uint64_t(pieces[0].offset) + pieces[0].length + kRecordHeadSize;
    int count = 1;
    for (int n = number + 1; count < kMostRunBlocks && n < Count() && !m_cache.Find(n); ++n) {
        const std::byte* following = EntryOf(n);
        if (!following)
            break;
        const Piece piece{n, Get32(following, kEntryOffset), Get32(following, kEntryLength)};
        if (piece.offset != next || piece.length == 0 || piece.length > room ||
            !readable(piece.offset, piece.length, Get32(following, kEntryAllocated)))
            break;
        pieces[count++] = piece;
        room -= piece.length;
        next += piece.length + std::uint64_t(kRecordHeadSize);
    }
    BlockCacheEntry records[kMostRunBlocks];
    iovec targets[kMostRunBlocks];
    for (int i = 0; i < count; ++i) {
        const std::uint64_t bytes = pieces[i].length + std::uint64_t(kRecordHeadSize);
        records[i].record = RecordMemory(bytes, &records[i].capacity);
        records[i].length = pieces[i].length;
        records[i].offset = pieces[i].offset;
        targets[i] = iovec{records[i].record.get(), std::size_t(bytes)};
    }
    if (!orquil::io::ReadAll(m_fd, pieces[0].offset, targets, count)) {
        // A run that cannot be read whole does not keep its first block from being read alone.
        const std::byte* again = count > 1 ? EntryOf(number) : nullptr;
        return again ? LoadBlock(number, again) : nullptr;
    }
    BlockCacheEntry* stored = nullptr;
    for (int i = 0; i < count; ++i) {
        BlockCacheEntry* cached = m_cache.Insert(pieces[i].number, std::move(records[i]));
        if (!cached)
            continue;
        m_cachedBytes += pieces[i].length;
        if (i == 0)
            stored = cached;
        else
            m_releaseQueue.Push(pieces[i].number);
    }
    m_nextLoad = pieces[count - 1].number + 1;
    return stored;
}

int CCachedBlockStore::GetBlock(int number, void** payload, std::uint32_t* value, std::uint32_t* length)
{
    BlockOutputs(nullptr, 0, payload, value, length);
    if (!IsOpen())
        return kNotOpen;
    if (number < 0 || number >= Count())
        return kIoError;
    BlockCacheEntry* cached = m_cache.Find(number);
    if (cached) {
        if (cached->pins == kMostPins)
            return kIoError;
        ++cached->pins;
    } else {
        const std::byte* entry = EntryOf(number);
        if (!entry)
            return kBadBlock;
        Evict();
        // A writable store stamps each record as it is handed out, so only a read-only one reads ahead.
        cached = IsReadOnly() && number == m_nextLoad ? LoadRun(number, entry) : LoadBlock(number, entry);
        if (!cached)
            return kIoError;
        cached->pins = 1;
        if (!IsReadOnly())
            StampRecord(cached->record.get()); // reaches the file when the block is written back
    }
    BlockOutputs(cached->record.get(), cached->length, payload, value, length);
    return 0;
}

void CCachedBlockStore::Evict(std::uint64_t limit)
{
    std::int32_t number = 0;
    while (m_cachedBytes > limit && m_releaseQueue.Pop(&number)) {
        // A block pinned again since its release stays; so does one already evicted through an earlier entry.
        const BlockCacheEntry* cached = m_cache.Find(number);
        if (cached && cached->pins == 0) {
            m_cachedBytes -= cached->length;
            BlockCacheEntry evicted;
            m_cache.Remove(number, &evicted);
            KeepSpare(std::move(evicted));
        }
    }
}

int CCachedBlockStore::ReleaseBlock(int number, bool writeBack)
{
    if (BlockCacheEntry* cached = m_cache.Find(number)) {
        if (cached->pins > 0 && --cached->pins == 0)
            m_releaseQueue.Push(number);
        if (writeBack)
            WriteBackBlock(number);
    }
    Evict();
    return 0;
}

int CCachedBlockStore::WriteBackBlock(int number)
{
    const BlockCacheEntry* cached = m_cache.Find(number);
    if (cached && IsOpen() && !IsReadOnly())
        WriteAt(cached->offset, cached->record.get(), cached->length + std::uint64_t(kRecordHeadSize));
    return 0;
}

int CCachedBlockStore::WriteBlock(const void* payload, std::uint32_t value, std::uint32_t length)
{
    if (const int rc = ChangeAllowed(); rc < 0)
        return rc;
    if (!payload && length)
        return kIoError;
    const int number = Allocate(NewBlock{value, static_cast<const std::byte*>(payload), length});
    if (number < 0)
        return number;
    const std::byte* entry = EntryOf(number);
    if (!entry)
        return kBadBlock;
    Changed(true, true);
    const std::uint32_t offset = Get32(entry, kEntryOffset);
    const std::uint64_t bytes = std::uint64_t(length) + kRecordHeadSize;
    if (offset < kHeaderSize || bytes > Get32(entry, kEntryAllocated))
        return kIoError;
    // Only the head is cleared: the payload is copied over the rest.
    const auto record = std::make_unique_for_overwrite<std::byte[]>(bytes);
    std::memset(record.get(), 0, kRecordHeadSize);
    Put32(record.get(), 0, value);
    StampRecord(record.get());
    if (length)
        std::memcpy(record.get() + kRecordHeadSize, payload, length);
    if (!WriteAt(offset, record.get(), bytes)) {
        Free(number); // a disk full or failing leaves no block of half a payload behind
        return kIoError;
    }
    return number;
}

int CCachedBlockStore::FreeBlock(int number)
{
    if (const int rc = ChangeAllowed(); rc < 0)
        return rc;
    if (const int rc = Free(number); rc < 0)
        return rc;
    // Dropped whatever its pins: the number may be handed out again.
    if (const BlockCacheEntry* cached = m_cache.Find(number)) {
        m_cachedBytes -= cached->length;
        m_cache.Remove(number);
    }
    return 0;
}

int CCachedBlockStore::CopyBlock(int number)
{
    void* payload = nullptr;
    std::uint32_t value = 0;
    std::uint32_t length = 0;
    if (const int rc = GetBlock(number, &payload, &value, &length); rc < 0)
        return rc;
    const int copy = WriteBlock(payload, value, length);
    ReleaseBlock(number, false);
    return copy;
}

int CCachedBlockStore::Flush()
{
    if (!IsOpen() || IsReadOnly())
        return 0;
    m_cache.ForEach([this](std::int32_t, const BlockCacheEntry& cached) {
        if (cached.pins != 0)
            WriteAt(cached.offset, cached.record.get(), cached.length + std::uint64_t(kRecordHeadSize));
    });
    WriteBackHeader();
    WriteBackIndex();
    return 0;
}

std::int64_t CCachedBlockStore::GetFileSize() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return kNotOpen;
    return st.st_size;
}

int CCachedBlockStore::EmptyCache()
{
    int result = 0;
    // Pinned blocks may hold changes in progress; released ones were written back by their owner if changed.
    m_cache.ForEach([&](std::int32_t, const BlockCacheEntry& cached) {
        if (cached.pins != 0 && !IsReadOnly() &&
            !WriteAt(cached.offset, cached.record.get(), cached.length + std::uint64_t(kRecordHeadSize)))
            result = kIoError;
    });
    m_cache.Clear();
    m_releaseQueue.Clear();
    m_cachedBytes = 0;
    return result;
}

int CCachedBlockStore::WriteBackHeader()
{
    if (!m_headerDirty || !m_header)
        return 0;
    if (!IsReadOnly() && !WriteAt(0, m_header.get(), HeaderBytes()))
        return kIoError;
    m_headerDirty = false;
    return 0;
}

int CCachedBlockStore::WriteBackIndex()
{
    if (!m_indexDirty || !m_index)
        return 0;
    if (const int rc = WriteBackHeader(); rc < 0)
        return rc;
    const std::uint64_t bytes = IndexBlockBytes(GetInt(m_index.get(), kIndexCapacity));
    if (!IsReadOnly() && !WriteAt(m_indexOffset, m_index.get(), bytes))
        return kIoError;
    m_indexDirty = false;
    return 0;
}

bool CCachedBlockStore::ReadIndexHead(std::uint32_t offset, std::byte* head)
{
    if (m_index && offset == m_indexOffset) {
        std::memcpy(head, m_index.get(), kIndexHeadSize);
        return true;
    }
    return offset >= kHeaderSize && ReadAt(offset, head, kIndexHeadSize);
}

std::byte* CCachedBlockStore::IndexAt(std::uint32_t offset)
{
    if (m_index && offset == m_indexOffset)
        return m_index.get();
    if (WriteBackIndex() < 0)
        return nullptr;
    std::byte head[kIndexHeadSize];
    if (offset < kHeaderSize || !ReadAt(offset, head, kIndexHeadSize))
        return nullptr;
    const std::int32_t capacity = GetInt(head, kIndexCapacity);
    // Checked against the file before anything is allocated for it.
    if (capacity < 0 || offset + IndexBlockBytes(capacity) > m_fileSize)
        return nullptr;
    auto block = std::make_unique<std::byte[]>(IndexBlockBytes(capacity));
    if (!ReadAt(offset, block.get(), IndexBlockBytes(capacity)))
        return nullptr;
    m_index = std::move(block);
    m_indexOffset = offset;
    m_indexDirty = false;
    return m_index.get();
}

std::byte* CCachedBlockStore::StartIndexBlock(std::uint32_t offset, std::int32_t capacity, std::int32_t first)
{
    if (WriteBackIndex() < 0)
        return nullptr;
    m_index = std::make_unique<std::byte[]>(IndexBlockBytes(capacity));
    BuildIndexHead(m_index.get(), capacity, first);
    m_indexOffset = offset;
    m_indexDirty = true;
    return m_index.get();
}

int CCachedBlockStore::Reserve(std::uint64_t)
{
    return 0; // records and index blocks are written past the end as they come
}

void CCachedBlockStore::Changed(bool header, bool index)
{
    m_headerDirty = m_headerDirty || header;
    m_indexDirty = m_indexDirty || index;
}
