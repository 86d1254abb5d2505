#include "core/FileCopy.h"

#include "core/ReplaceFileSafely.h"
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/base/Text.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::filecopy {
namespace {

std::atomic<orquil::detail::FileCopyWriteHook> g_writeHook{nullptr};

constexpr std::size_t kChunk = 1 << 20;

/// Copies from the current positions; errno set on failure (ECANCELED when cancelled).
bool CopyBytes(int from, int to, std::uint64_t total, FileCopyProgress progress, void* context)
{
    std::uint64_t done = 0;
    bool rangeCopy = true;
    std::string buffer;
    // The whole size taken at once spares the file system a reservation for every page (a quarter
    // of a large copy's time on ext4); for a small file the extra call costs more than it spares.
    // A refusal copies as before, even one for want of room: a file system that shares the
    // source's blocks or packs them may need far less than the size, and a disk truly full fails
    // at a write.
    constexpr std::uint64_t kReserveFrom = 1u << 20;
    if (total >= kReserveFrom)
        ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(total));
    for (;;) {
        if (const auto hook = g_writeHook.load(); hook != nullptr) {
            if (const int injected = hook(done); injected != 0) {
                errno = injected;
                return false;
            }
        }
        ssize_t moved = -1;
        if (rangeCopy) {
            moved = ::copy_file_range(from, nullptr, to, nullptr, kChunk, 0);
            // Not every pair of file systems takes it: the plain loop does the rest.
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                rangeCopy = false;
                continue;
            }
        } else {
            buffer.resize(kChunk);
            moved = ::read(from, buffer.data(), buffer.size());
            for (ssize_t written = 0; moved > 0 && written < moved;) {
                const ssize_t n = ::write(to, buffer.data() + written, static_cast<std::size_t>(moved - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    if (n == 0)
                        errno = EIO;
                    return false;
                }
                written += n;
            }
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return false;
        if (moved == 0) {
            // A source that shrank meanwhile gives back what was reserved past its end.
            if (done < total)
                ::ftruncate(to, static_cast<off_t>(done));
            return true;
        }
        done += static_cast<std::uint64_t>(moved);
        if (progress != nullptr && !progress(done, total < done ? done : total, context)) {
            errno = ECANCELED;
            return false;
        }
    }
}

void CopyTimes(int to, const struct stat& info)
{
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(to, times);
}

} // namespace
} // namespace orquil::filecopy

void orquil::detail::SetFileCopyWriteHook(FileCopyWriteHook hook)
{
    orquil::filecopy::g_writeHook.store(hook);
}

bool FileCopyDestination(const std::string& name, FileCopyLinks links, std::string& file)
{
    file = name;
    struct stat st {};
    if (links == FileCopyLinks::ReplaceLink || ::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) == nullptr) {
        SetLastError(errno == ELOOP    ? ERROR_INVALID_NAME
                     : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                       : orquil::ErrnoToWinError(errno));
        return false;
    }
    file = resolved;
    return true;
}

bool CopyFileWithProgress(const std::u16string& source, const std::u16string& target, bool replace,
                          FileCopyProgress progress, void* context, FileCopyLinks links)
{
    using namespace orquil::filecopy;
    const std::string from = orquil::text::Utf16ToUtf8(source);
    const std::string to = orquil::text::Utf16ToUtf8(target);
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        orquil::SetLastErrorFromErrno();
        return false;
    }
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(in);
        SetLastError(orquil::ErrnoToWinError(error));
        return false;
    }
    const std::uint64_t total = static_cast<std::uint64_t>(info.st_size);
    bool copied = false;
    int error = 0;
    // A new file is made only where no name stands (a link counts, dangling or not), so the common
    // case asks the disk once; a taken name then goes the way of a replace.
    const int fresh = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (fresh < 0 && errno == EEXIST) {
        if (!replace) {
            ::close(in);
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        // Renaming over a link would put a plain file in its place and leave the file it leads to
        // as it was: the temporary goes beside that file and replaces it.
        std::string file;
        if (!FileCopyDestination(to, links, file)) {
            ::close(in);
            return false;
        }
        SafeFileWriter writer;
        // Lossless: the path the link leads to need not be UTF-8.
        if (!writer.Open(file == to ? target : orquil::text::Utf8ToUtf16Lossless(file))) {
            ::close(in);
            return false;
        }
        copied = CopyBytes(in, writer.Fd(), total, progress, context);
        error = errno;
        if (copied) {
            ::fchmod(writer.Fd(), info.st_mode & 07777);
            CopyTimes(writer.Fd(), info);
            copied = writer.Commit();
            error = 0;
        }
    } else {
        const int out = fresh;
        if (out < 0) {
            error = errno;
        } else {
            copied = CopyBytes(in, out, total, progress, context);
            error = errno;
            if (copied) {
                ::fchmod(out, info.st_mode & 07777);
                CopyTimes(out, info);
            }
            if (::close(out) != 0 && copied) {
                copied = false;
                error = errno;
            }
            if (!copied)
                ::unlink(to.c_str());
        }
    }
    ::close(in);
    if (!copied && error != 0)
        SetLastError(orquil::ErrnoToWinError(error));
    return copied;
}
