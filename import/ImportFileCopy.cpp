#include "import/ImportFileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orquil::import {

namespace {
// Large enough for the kernel to copy quickly, small enough for progress and cancelling to follow.
constexpr std::size_t kKernelCopyChunk = std::size_t{8} << 20;
} // namespace

bool CopyFileExclusive(const std::u16string& source, const std::u16string& target, const ImportCopyProgress& progress,
                       bool durable)
{
    const fs::path from(source);
    const fs::path to(target);
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::uint64_t copied = 0;
    bool ok = true;
    bool kernelCopied = false;
    // The kernel copies between the files itself (sharing the blocks where the file system can),
    // without passing every byte through a buffer of ours; it is a good deal faster on large files.
    // Where it cannot (another file system, a special file), the plain loop below does the rest.
    while (ok) {
        const ssize_t got = ::copy_file_range(in, nullptr, out, nullptr, kKernelCopyChunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The end, or no kernel copy here: a real fault shows again in the loop below.
            kernelCopied = got == 0 && copied >= static_cast<std::uint64_t>(info.st_size);
            break;
        }
        copied += static_cast<std::uint64_t>(got);
        if (progress && !progress(copied))
            ok = false;
    }
    std::vector<char> buffer(ok && !kernelCopied ? std::size_t{1} << 20 : 0);
    while (ok && !kernelCopied) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t written = 0; ok && written < got;) {
            const ssize_t put = ::write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            if (ok)
                written += put;
        }
        if (!ok)
            break;
        copied += static_cast<std::uint64_t>(got);
        if (progress && !progress(copied))
            ok = false;
    }
    // The copy counts only with exactly the source's bytes on the disk.
    ok = ok && copied == static_cast<std::uint64_t>(info.st_size) && (!durable || ::fsync(out) == 0);
    if (ok) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ok = ::futimens(out, times) == 0;
    }
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        std::error_code error;
        fs::remove(to, error);
    }
    return ok;
}

bool MakeReadOnly(const std::u16string& path)
{
    std::error_code error;
    fs::permissions(fs::path(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
    return !error;
}

bool MakeWritable(const std::u16string& path)
{
    std::error_code error;
    fs::permissions(fs::path(path), fs::perms::owner_write, fs::perm_options::add, error);
    return !error;
}

bool IsReadOnly(const std::u16string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    return !error && fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

} // namespace orquil::import
