#include "onlineclient/CBlockArrayFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool LockWhole(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

CBlockArrayFile::~CBlockArrayFile()
{
    Close();
}

bool CBlockArrayFile::Open(const CString& path, std::int32_t mode, const CBlockStatusTable* table,
                           std::uint64_t size)
{
    std::lock_guard guard(m_lock);
    if (m_open || (mode != kReading && mode != kWriting))
        return false;
    const std::string native = path.ToUtf8();
    const int fd = mode == kReading ? ::open(native.c_str(), O_RDONLY | O_CLOEXEC)
                                    : ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (!LockWhole(fd, mode == kReading ? F_RDLCK : F_WRLCK)) {
        ::close(fd);
        return false;
    }
    if (size != 0) {
        if (mode != kWriting || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ::close(fd);
            return false;
        }
    } else {
        struct stat info = {};
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            return false;
        }
        size = static_cast<std::uint64_t>(info.st_size);
    }
    const std::uint64_t blocks = size / kBlockSize + (size % kBlockSize ? 1 : 0);
    if (blocks > INT32_MAX) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_length = size;
    m_mode = mode;
    m_open = true;
    m_cursor = 0;
    m_blockCount = static_cast<std::uint32_t>(blocks);
    m_lastBlockSize = size % kBlockSize ? static_cast<std::uint32_t>(size % kBlockSize) : kBlockSize;
    if (table && table->GetCount() == m_blockCount && m_blockCount > 0)
        m_table = *table;
    else
        m_table.Reset(m_blockCount);
    return true;
}

void CBlockArrayFile::Close()
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return;
    if (m_mode == kWriting)
        ::fsync(m_fd);
    ::close(m_fd);
    m_fd = -1;
    m_open = false;
    m_cursor = -1;
    m_mode = kClosed;
    m_blockCount = 0;
    m_lastBlockSize = 0;
    m_length = 0;
}

bool CBlockArrayFile::IsOpen() const
{
    std::lock_guard guard(m_lock);
    return m_open;
}

std::int32_t CBlockArrayFile::NextPendingBlock()
{
    std::lock_guard guard(m_lock);
    if (m_cursor < 0)
        return -1;
    auto index = static_cast<std::uint32_t>(m_cursor);
    while (index < m_blockCount && !m_table.IsPending(index))
        ++index;
    if (index >= m_blockCount) {
        m_cursor = -1;
        return -1;
    }
    m_table.SetTaken(index);
    m_cursor = index + 1 >= m_blockCount ? -1 : static_cast<std::int32_t>(index + 1);
    return static_cast<std::int32_t>(index);
}

std::int32_t CBlockArrayFile::GetCursor() const
{
    std::lock_guard guard(m_lock);
    return m_cursor;
}

std::uint32_t CBlockArrayFile::GetBlockCount() const
{
    std::lock_guard guard(m_lock);
    return m_blockCount;
}

std::uint32_t CBlockArrayFile::BlockSizeLocked(std::uint32_t index) const
{
    if (index >= m_blockCount)
        return 0;
    return index + 1 == m_blockCount ? m_lastBlockSize : kBlockSize;
}

std::uint32_t CBlockArrayFile::GetBlockSize(std::uint32_t index) const
{
    std::lock_guard guard(m_lock);
    return BlockSizeLocked(index);
}

std::size_t CBlockArrayFile::ReadBlock(std::uint32_t index, void* buffer, std::size_t length)
{
    std::lock_guard guard(m_lock);
    if (m_mode != kReading || !buffer || index >= m_blockCount)
        return 0;
    const off_t offset = static_cast<off_t>(index) * kBlockSize;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, static_cast<char*>(buffer) + done, length - done, offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    if (done > 0)
        m_table.SetTaken(index);
    return done;
}

bool CBlockArrayFile::WriteBlock(std::uint32_t index, const void* bytes, std::size_t length)
{
    std::lock_guard guard(m_lock);
    // A block of any other size would leave a hole or run into its neighbour.
    if (m_mode != kWriting || !bytes || length == 0 || length != BlockSizeLocked(index))
        return false;
    const off_t offset = static_cast<off_t>(index) * kBlockSize;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t put = ::pwrite(m_fd, static_cast<const char*>(bytes) + done, length - done, offset + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    m_table.SetDone(index);
    return true;
}

CString CBlockArrayFile::GetFilePath() const
{
    std::lock_guard guard(m_lock);
    return m_open ? m_path : CString();
}

std::uint64_t CBlockArrayFile::GetFileLength() const
{
    std::lock_guard guard(m_lock);
    return m_length;
}

void CBlockArrayFile::SetBlockDone(std::uint32_t index)
{
    // Locked here too: the tasks confirm blocks while others take new ones.
    std::lock_guard guard(m_lock);
    m_table.SetDone(index);
}

CBlockStatusTable CBlockArrayFile::GetBlockTable() const
{
    std::lock_guard guard(m_lock);
    return m_table;
}
