#pragma once
// Reads and writes at a file offset that carry on after a short transfer or an interrupted call.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <unistd.h>

namespace orquil::io {

/// Up to size bytes read at offset: how many (fewer only where the file ends), or -1 on an error.
inline long ReadSome(int fd, std::uint64_t offset, void* buf, std::size_t size)
{
    auto* p = static_cast<std::uint8_t*>(buf);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return long(done);
}

/// Reads exactly size bytes at offset; false on an error or when the file ends first.
inline bool ReadAll(int fd, std::uint64_t offset, void* buf, std::size_t size)
{
    return ReadSome(fd, offset, buf, size) == long(size);
}

/// Writes exactly size bytes at offset; false on an error (a full disk among them).
inline bool WriteAll(int fd, std::uint64_t offset, const void* buf, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(buf);
    while (size) {
        const ssize_t n = ::pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += std::uint64_t(n);
        size -= std::size_t(n);
    }
    return true;
}

} // namespace orquil::io
