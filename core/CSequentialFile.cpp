/*
 * Wraps POSIX descriptors for sequential reading and writing, whole-file mappings and some path
 * helpers. Files opened through the shared helper carry an advisory lock on the whole file that
 * lasts as long as the descriptor. Write mode sends its data to a separate writer, whose output
 * replaces the target only when Close commits it; append mode changes the file in place. System
 * call failures are mostly recorded as the last error, next to the plain return value.
 */
#include "core/CSequentialFile.h"

#include "core/PathFunctions.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Native(const CWideString& path)
{
    return orquil::text::Utf16ToUtf8(path.View());
}

// Share modes among the program's own opens: a read lock lets others read, a write lock
// lets nobody in.
bool LockWhole(int fd, bool exclusive)
{
    // Zeroed because a start and length of 0 cover the whole file, later growth included, and
    // because this kind of lock requires l_pid to be 0. The lock belongs to the open file
    // description, not the process, so two opens within one process conflict as well.
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        SetLastError(ERROR_SHARING_VIOLATION);
    else
        orquil::SetLastErrorFromErrno();
    return false;
}

int OpenLocked(const std::string& path, int flags, bool exclusive)
{
    // A write lock needs a descriptor open for writing and a read lock one open for reading, so
    // flags and exclusive must agree.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return -1;
    }
    if (!LockWhole(fd, exclusive)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SetModifiedNow(int fd)
{
    // The access time is left alone; only the modification time moves.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (::futimens(fd, times) == 0)
        return true;
    orquil::SetLastErrorFromErrno();
    return false;
}

bool MapFile(FileMapping& mapping, const CWideString& path, bool writable)
{
    mapping = FileMapping{};
    const std::string native = Native(path);
    if (native.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A writable shared mapping needs read access to the file too, hence O_RDWR.
    const int fd = OpenLocked(native, writable ? O_RDWR : O_RDONLY, writable);
    if (fd < 0)
        return false;
    struct stat st;
    // mmap rejects a length of 0, so an empty file is refused here together with anything that is
    // not a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ::close(fd);
        return false;
    }
    void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                        MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        orquil::SetLastErrorFromErrno();
        ::close(fd);
        return false;
    }
    // The descriptor is kept for its lock; the mapping itself would outlive a close.
    mapping.file = fd;
    mapping.view = view;
    mapping.size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

} // namespace

bool CSequentialFile::Open(const CWideString& path, int mode)
{
    Close();
    m_path = path;
    // Any unknown value counts as writing, the mode that replaces the target.
    m_mode = (mode == kRead || mode == kAppend) ? mode : kWrite;
    m_lastRead = m_lastWritten = 0;
    m_lastOk = false;
    m_writeFailed = false;
    const std::string native = Native(path);
    if (native.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    switch (m_mode) {
    case kRead: m_fd = OpenLocked(native, O_RDONLY, false); break;
    case kAppend:
        m_fd = OpenLocked(native, O_WRONLY | O_CREAT, true);
        if (m_fd >= 0 && ::lseek(m_fd, 0, SEEK_END) < 0) {
            orquil::SetLastErrorFromErrno();
            ::close(m_fd);
            m_fd = -1;
        }
        break;
    default: {
        // The old version stays locked against the program's other opens until the new one replaces it.
        struct stat st;
        if (::stat(native.c_str(), &st) == 0) {
            // Opened only to hold the lock: without O_TRUNC the old content stays whole. If
            // another open holds the file, the call ends before the writer is started.
            m_targetLockFd = OpenLocked(native, O_WRONLY, true);
            if (m_targetLockFd < 0)
                return false;
        }
        if (m_writer.Open(path.View()))
            m_fd = m_writer.Fd();
        break;
    }
    }
    // The writer did not start, so the lock on the old version must not outlast this attempt.
    if (m_fd < 0 && m_targetLockFd >= 0) {
        ::close(m_targetLockFd);
        m_targetLockFd = -1;
    }
    return m_fd >= 0;
}

bool CSequentialFile::Close()
{
    bool ok = true;
    if (m_fd >= 0) {
        // In this mode the descriptor came from m_writer, so it is finished through the writer and
        // not closed directly.
        if (m_mode == kWrite) {
            // One failed Write is enough to drop the new version, so that a partial file does not
            // replace the old one.
            if (m_writeFailed)
                m_writer.Discard();
            else
                ok = m_writer.Commit();
        } else if (::close(m_fd) != 0) {
            orquil::SetLastErrorFromErrno();
            ok = false;
        }
    }
    // The old version's lock is given up only after the commit or discard above.
    if (m_targetLockFd >= 0)
        ::close(m_targetLockFd);
    m_targetLockFd = -1;
    m_fd = -1;
    m_path = CWideString();
    m_mode = kRead;
    m_lastRead = m_lastWritten = 0;
    return ok;
}

std::uint32_t CSequentialFile::Read(void* buffer, std::uint32_t n)
{
    if (!IsOpen() || m_mode != kRead || n == 0 || !buffer)
        return 0;
    ssize_t got;
    // A signal can interrupt the call before any data arrives, and then it is repeated. A short
    // count is passed on as it is; on a result of 0, m_lastOk tells the end of the file from a
    // failure.
    do
        got = ::read(m_fd, buffer, n);
    while (got < 0 && errno == EINTR);
    m_lastOk = got >= 0;
    m_lastRead = m_lastOk ? static_cast<std::uint32_t>(got) : 0;
    if (!m_lastOk)
        orquil::SetLastErrorFromErrno();
    return m_lastRead;
}

std::uint32_t CSequentialFile::Write(const void* buffer, std::uint32_t n)
{
    if (!IsOpen() || m_mode == kRead || n == 0 || !buffer)
        return 0;
    std::uint32_t done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    // The system may take fewer bytes than offered: if 4 of 10 are taken, the next round starts at
    // byte 4 with 6 left.
    while (done < n) {
        const ssize_t put = ::write(m_fd, bytes + done, n - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            orquil::SetLastErrorFromErrno();
            break;
        }
        done += static_cast<std::uint32_t>(put);
    }
    m_lastOk = done == n;
    // Stays set until the next Open, even if later writes succeed, because Close decides by it.
    m_writeFailed = m_writeFailed || !m_lastOk;
    m_lastWritten = done;
    // The caller sees all or nothing, while m_lastWritten keeps the partial count.
    return m_lastOk ? done : 0;
}

std::unique_ptr<std::byte[]> CSequentialFile::ReadNew(std::uint32_t n)
{
    if (!IsOpen() || m_mode != kRead)
        return nullptr;
    // make_unique zero-fills the array, so the bytes behind a short or failed read are 0.
    auto buffer = std::make_unique<std::byte[]>(n);
    Read(buffer.get(), n);
    return buffer;
}

std::uint64_t CSequentialFile::GetSize() const
{
    struct stat st;
    if (!IsOpen() || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool FileExistsByFind(const CWideString& path)
{
    const std::string native = Native(path);
    if (native.empty())
        return false;
    const std::size_t slash = native.rfind('/');
    const std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
    if (pattern.find_first_of("*?") == std::string::npos) {
        struct stat st;
        // lstat does not follow links, so a link whose target is missing still counts as existing.
        return ::lstat(native.c_str(), &st) == 0;
    }
    // A bare name is looked up in the current folder, and a name directly under the root in "/".
    // Wildcards work only in the last part of the path; in the folder part they are taken
    // literally.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    const std::u16string wildcard = orquil::text::Utf8ToUtf16(pattern);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && MatchWildcard(orquil::text::Utf8ToUtf16(name).c_str(), wildcard.c_str())) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool TouchFile(const CWideString& path)
{
    // Without O_CREAT a missing file makes the call fail instead of being created.
    const int fd = OpenLocked(Native(path), O_WRONLY, true);
    if (fd < 0)
        return false;
    const bool ok = SetModifiedNow(fd);
    ::close(fd);
    return ok;
}

bool CreateNewFile(const CWideString& path)
{
    // O_EXCL makes the check and the creation one step, so an existing file stays untouched and
    // the result is false.
    const int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return false;
    }
    const bool ok = SetModifiedNow(fd);
    ::close(fd);
    return ok;
}

bool CreateFileOfLength(const CWideString& path, std::uint64_t length)
{
    SafeFileWriter writer;
    if (!writer.Open(path.View()))
        return false;
    // Growing a file this way fills it with zeros, so no data has to be written.
    if (::ftruncate(writer.Fd(), static_cast<off_t>(length)) != 0) {
        orquil::SetLastErrorFromErrno();
        return false;
    }
    // The size is read back by name after the commit, so true means that the file now at path has
    // the wanted length.
    return writer.Commit() && GetFileSizeByName(path) == length;
}

CWideString GetFileNamePart(const CWideString& path)
{
    const std::size_t slash = path.View().rfind(u'/');
    return slash == std::u16string_view::npos ? path : CWideString(path.View().substr(slash + 1));
}

CWideString GetFolderPart(const CWideString& path)
{
    const std::size_t slash = path.View().rfind(u'/');
    if (slash == std::u16string_view::npos)
        return CWideString();
    // The root keeps its slash: "/a" gives "/", while "/a/b" gives "/a".
    return CWideString(path.View().substr(0, slash == 0 ? 1 : slash));
}

bool MapFileForReading(FileMapping& mapping, const CWideString& path)
{
    return MapFile(mapping, path, false);
}

bool MapFileForWriting(FileMapping& mapping, const CWideString& path)
{
    return MapFile(mapping, path, true);
}

bool UnmapFile(FileMapping& mapping)
{
    // A null view marks a mapping that is not in use. The reset below restores that state, so a
    // second call returns false and does not unmap or close twice.
    if (!mapping.view)
        return false;
    ::munmap(mapping.view, static_cast<std::size_t>(mapping.size));
    if (mapping.file >= 0)
        ::close(mapping.file);
    mapping = FileMapping{};
    return true;
}

std::uint64_t GetFileSizeByName(const CWideString& path)
{
    const std::string native = Native(path);
    if (native.empty())
        return 0;
    // Takes no lock, so the size can be read while another open holds the file. A result of 0 can
    // mean an empty file or a failure.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    const std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    ::close(fd);
    return size;
}
