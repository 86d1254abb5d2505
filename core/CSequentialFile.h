#pragma once
// A thin owner of one file for reading it from the start, writing a new version, or appending
// to it, plus whole-file functions on paths. A file opened for writing is written beside its
// target and put in place when it is closed, so a failed or interrupted write leaves the old
// version whole.

#include "core/CWideString.h"
#include "core/ReplaceFileSafely.h"

#include <cstdint>
#include <memory>

class CSequentialFile {
public:
    enum Mode : std::int32_t { kRead = 0, kWrite = 1, kAppend = 2 };

    CSequentialFile() = default;
    CSequentialFile(const CWideString& path, int mode) { Open(path, mode); }
    CSequentialFile(const CSequentialFile&) = delete;
    CSequentialFile& operator=(const CSequentialFile&) = delete;
    ~CSequentialFile() { Close(); }

    /// Read: the file must exist, others may read. Write (and any other mode): a new version,
    /// nobody else may have the file open. Append: opened or created, position at the end.
    bool Open(const CWideString& path, int mode);
    /// Closes; a written file is put in place now. False only when that fails.
    bool Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsWriteMode() const { return m_mode != kRead; }
    /// Open for reading and the last read succeeded with 0 bytes.
    bool IsAtEnd() const { return IsOpen() && m_mode == kRead && m_lastOk && m_lastRead == 0; }

    /// Up to n bytes; the count, or 0 on failure or in the wrong mode.
    std::uint32_t Read(void* buffer, std::uint32_t n);
    std::uint32_t Write(const void* buffer, std::uint32_t n);
    /// A new zero-filled buffer of n bytes read into; null when not open for reading.
    std::unique_ptr<std::byte[]> ReadNew(std::uint32_t n);

    std::uint64_t GetSize() const;
    /// The path while open, else an empty string.
    CWideString GetPath() const { return IsOpen() ? m_path : CWideString(); }
    std::uint32_t GetLastReadCount() const { return m_lastRead; }
    std::uint32_t GetLastWriteCount() const { return m_lastWritten; }
    bool LastCallSucceeded() const { return m_lastOk; }

private:
    int m_fd = -1;
    std::int32_t m_mode = kRead;
    std::uint32_t m_lastRead = 0;
    std::uint32_t m_lastWritten = 0;
    bool m_lastOk = false;
    CWideString m_path;
    SafeFileWriter m_writer;
    int m_targetLockFd = -1;
    bool m_writeFailed = false;
};

/// True when an entry matches the path; "*" and "?" in the file name match any run or character.
bool FileExistsByFind(const CWideString& path);
/// Sets the last-write time of an existing file to now; false when it cannot be opened for writing.
bool TouchFile(const CWideString& path);
/// Creates a new empty file; false when it exists or cannot be made.
bool CreateNewFile(const CWideString& path);
/// A file of exactly this length (zero-filled), replacing an existing one.
bool CreateFileOfLength(const CWideString& path, std::uint64_t length);
/// The text after the last "/", or the whole path.
CWideString GetFileNamePart(const CWideString& path);
/// The text before the last "/" ("/" itself for a file in the root), or an empty string.
CWideString GetFolderPart(const CWideString& path);

/// A whole file mapped into memory.
struct FileMapping {
    int file = -1;
    void* view = nullptr;
    std::uint64_t size = 0;
};

/// Maps an existing regular, non-empty file read-only; on failure nothing stays open.
bool MapFileForReading(FileMapping& mapping, const CWideString& path);
/// The same, writable; nobody else of the program may have the file open.
bool MapFileForWriting(FileMapping& mapping, const CWideString& path);
/// False without a view; else unmaps and closes.
bool UnmapFile(FileMapping& mapping);
/// The size, or 0 for an empty path or a file that cannot be opened for reading.
std::uint64_t GetFileSizeByName(const CWideString& path);
