#pragma once
// The package file of one transfer, read (uploads) or written (downloads) in 64 KiB blocks by the
// tasks of that transfer, with one state per block. Positions go through pread/pwrite, so the tasks
// share the descriptor without a common file position; OFD locks keep other opens of the program out
// (readers let readers in, the writer is alone).

#include "onlineclient/CBlockStatusTable.h"
#include "platform/base/CString.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

class CBlockArrayFile {
public:
    static constexpr std::uint32_t kBlockSize = 65536;
    enum Mode : std::int32_t { kClosed = 0, kReading = 1, kWriting = 2 };

    CBlockArrayFile() = default;
    CBlockArrayFile(const CBlockArrayFile&) = delete;
    CBlockArrayFile& operator=(const CBlockArrayFile&) = delete;
    virtual ~CBlockArrayFile();

    /// Opens for reading (1) or writing (2). A non-zero size is applied to the file; 0 takes its
    /// length. A given table is used when its count matches the file's blocks; otherwise every block
    /// starts pending, so a stale table never skips a block.
    bool Open(const CString& path, std::int32_t mode, const CBlockStatusTable* table, std::uint64_t size);
    void Close();
    bool IsOpen() const;

    /// The next pending block, now taken; -1 when none is left after the cursor.
    std::int32_t NextPendingBlock();
    std::int32_t GetCursor() const;
    std::uint32_t GetBlockSizeMax() const { return kBlockSize; }
    std::uint32_t GetBlockCount() const;
    /// 65536, the last block's size for the last block, 0 at or beyond the count.
    std::uint32_t GetBlockSize(std::uint32_t index) const;
    /// Bytes read into buffer (0 when not reading, out of range or on failure); marks the block taken.
    std::size_t ReadBlock(std::uint32_t index, void* buffer, std::size_t length);
    /// Writes a whole block (length equal to its size) and marks it done; false otherwise.
    bool WriteBlock(std::uint32_t index, const void* bytes, std::size_t length);
    CString GetFilePath() const;
    std::uint64_t GetFileLength() const;
    void SetBlockDone(std::uint32_t index);
    CBlockStatusTable GetBlockTable() const;

private:
    std::uint32_t BlockSizeLocked(std::uint32_t index) const;

    mutable std::mutex m_lock;
    int m_fd = -1;
    bool m_open = false;
    std::int32_t m_cursor = -1;
    std::uint32_t m_blockCount = 0;
    std::uint32_t m_lastBlockSize = 0;
    std::int32_t m_mode = kClosed;
    std::uint64_t m_length = 0;
    CString m_path;
    CBlockStatusTable m_table;
};
