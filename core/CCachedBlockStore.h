#pragma once
// A block store file (the format of CMappedBlockStore) read and written through ordinary file
// calls: the header and one index block live in memory, blocks are read into a cache of about
// 1 MiB that callers pin while they use a block (the memory of a few blocks it gave up is kept
// for the next reads). Owners call GetBlock, read or change the payload in place, then
// ReleaseBlock with write-back set when they changed it.

#include "core/BlockStoreBase.h"
#include "core/CBlockCacheMap.h"
#include "core/CReleaseQueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CCachedBlockStore : public orquil::blockstore::BlockStoreBase {
public:
    static constexpr std::uint64_t kCacheLimit = 1'048'576;

    CCachedBlockStore();
    ~CCachedBlockStore() override;

    /// A new, empty store (an existing file is cut); nothing is written before a flush or Close. 0 or -3.
    int Create(const char* path, std::uint32_t userHeaderSize);
    /// Mode bits: 1 read-only, 2 verify the magic. 0, -1, -3 or -4; a failed open leaves the store closed.
    int Open(const char* path, std::uint32_t mode);
    /// Closes the file and reads the store again; 0 or a code.
    int Reopen();
    /// Writes what is pending and closes; a failed write is returned and the store stays open.
    int Close();
    bool IsOpen() const override { return m_header != nullptr; }

    void SetMagic(std::uint64_t magic);
    /// The user header's address (null when its size is 0) and size; marks the header changed.
    int GetUserHeader(void** address, std::uint32_t* size);
    /// Pins the block: the payload address stays valid until its ReleaseBlock, FreeBlock or Close.
    /// 0, -1 (also for a number outside the count), -2 or -5.
    int GetBlock(int number, void** payload, std::uint32_t* value, std::uint32_t* length);
    /// Ends one GetBlock of number; with writeBack set, its record goes to the file. 0.
    int ReleaseBlock(int number, bool writeBack);
    int WriteBackBlock(int number);
    int WriteBlock(const void* payload, std::uint32_t value, std::uint32_t length);
    int FreeBlock(int number);
    int CopyBlock(int number);
    /// Writes pinned blocks, the header and the current index block without closing; 0.
    int Flush();
    std::int64_t GetFileSize() const;
    bool IsValid() const { return true; }

    /// Payload bytes in the cache now (record heads not counted).
    std::uint64_t GetCachedBytes() const { return m_cachedBytes; }
    bool IsCached(int number) { return m_cache.Find(number) != nullptr; }

protected:
    std::byte* Header() override { return m_header.get(); }
    std::uint64_t FileBytes() const override { return m_fileSize; }
    bool ReadIndexHead(std::uint32_t offset, std::byte* head) override;
    std::byte* IndexAt(std::uint32_t offset) override;
    std::byte* StartIndexBlock(std::uint32_t offset, std::int32_t capacity, std::int32_t first) override;
    int Reserve(std::uint64_t end) override;
    bool DataEndFits(std::uint32_t end) const override { return end <= WritableEnd(); }
    void Changed(bool header, bool index) override;

private:
    int OpenFile(const char* path, std::uint32_t mode, int cannotOpen);
    /// The block read into the cache unpinned, or null when it cannot be read.
    BlockCacheEntry* LoadBlock(int number, const std::byte* entry);
    /// As LoadBlock, with the blocks after it whose records follow it in the file read in the same
    /// call, unpinned, as far as the cache has room.
    BlockCacheEntry* LoadRun(int number, const std::byte* entry);
    /// Drops released blocks, oldest first, until the cache holds at most limit bytes.
    void Evict(std::uint64_t limit = kCacheLimit);
    /// Keeps an evicted record's memory for a later load, within a few and a bound in bytes.
    void KeepSpare(BlockCacheEntry&& evicted);
    /// Memory for a record of bytes: a spare that fits it without much to spare, else new.
    std::unique_ptr<std::byte[]> RecordMemory(std::uint64_t bytes, std::uint32_t* capacity);
    int EmptyCache();
    int WriteBackHeader();
    int WriteBackIndex();
    bool ReadAt(std::uint64_t offset, void* buffer, std::uint64_t bytes);
    bool WriteAt(std::uint64_t offset, const void* buffer, std::uint64_t bytes);
    std::uint32_t HeaderBytes() const;
    /// The file's end once the index block in memory is written; nothing is written beyond it.
    std::uint64_t WritableEnd() const;
    void Release();

    int m_fd = -1;
    std::unique_ptr<std::byte[]> m_header;
    std::unique_ptr<std::byte[]> m_index;
    std::uint32_t m_indexOffset = 0;
    bool m_headerDirty = false;
    bool m_indexDirty = false;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_cachedBytes = 0;
    CBlockCacheMap m_cache;
    CReleaseQueue m_releaseQueue;
    std::vector<BlockCacheEntry> m_spares; // oldest first
    int m_nextLoad = -1;                   // the block after the last one read from the file
};
