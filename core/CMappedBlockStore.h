#pragma once
// A block store file worked on through a shared mapping of the whole file. Blocks are numbered,
// carry a writer's 32-bit value and a last-access time, and are found through a chain of index
// blocks; freed blocks are reused before the file grows. The file is held without sharing while
// open. Results are 0 or a block number, or a negative code (see BlockStoreBase.h).

#include "core/BlockStoreBase.h"

#include <cstddef>
#include <cstdint>

class CMappedBlockStore : public orquil::blockstore::BlockStoreBase {
public:
    CMappedBlockStore() = default;
    ~CMappedBlockStore() override { Close(); }

    /// A new, empty store (an existing file is cut); 0 or -3. Closes an open store first.
    int Create(const char* path, std::uint32_t userHeaderSize);
    /// Mode bits: 1 read-only, 2 verify the magic. 0 or -1. Closes an open store first.
    int Open(const char* path, std::uint32_t mode);
    int Close();
    bool IsOpen() const override { return m_view != nullptr; }

    /// Used by later Create and Open calls; also replaces an open writable store's magic (modes 0 and 4).
    void SetMagic(std::uint64_t magic);
    /// The user header's address (null when its size is 0) and size; 0, -1 or -2.
    int GetUserHeader(void** address, std::uint32_t* size);
    /// The payload's address in the mapping, the value and the payload length; 0, -1, -2 or -5.
    /// The address stays valid until the next WriteBlock, CopyBlock, Create, Open or Close.
    int GetBlock(int number, void** payload, std::uint32_t* value, std::uint32_t* length);
    /// The new block's number, or -1, -2, -5, -6.
    int WriteBlock(const void* payload, std::uint32_t value, std::uint32_t length);
    int FreeBlock(int number);
    /// A new block with number's payload and value; its number or a code.
    int CopyBlock(int number);
    /// The file's size in bytes, or -2 without a file.
    std::int64_t GetFileSize() const;
    /// True when the open store passes the structure check.
    bool IsValid();

protected:
    std::byte* Header() override { return m_view; }
    std::uint64_t FileBytes() const override { return m_size; }
    bool ReadIndexHead(std::uint32_t offset, std::byte* head) override;
    std::byte* IndexAt(std::uint32_t offset) override;
    std::byte* StartIndexBlock(std::uint32_t offset, std::int32_t capacity, std::int32_t first) override;
    int Reserve(std::uint64_t end) override;
    bool DataEndFits(std::uint32_t end) const override { return end <= m_size; }
    void Changed(bool, bool) override {}
    bool PlaceRecord(std::uint32_t offset, bool fresh, const orquil::blockstore::NewBlock& block) override;

private:
    int Map(std::uint64_t size);
    void Advise();
    /// Writes bytes at offset through the file; false when the system refuses part of them.
    bool WriteAt(std::uint64_t offset, const void* data, std::uint64_t bytes);
    /// The record of number inside the file: 0, -5 (no entry) or -1 (damaged entry).
    int RecordOf(int number, std::byte** record, std::uint32_t* length);

    int m_fd = -1;
    std::byte* m_view = nullptr;
    std::uint64_t m_size = 0;
    /// The file's size when it was mapped: Close cuts back no further.
    std::uint64_t m_grownFrom = 0;
};
