#pragma once
// Reads and writes at a file offset that carry on after a short transfer or an interrupted call.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <sys/uio.h>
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

namespace detail {

/// Moves the count pieces one after the other from offset through transfer (preadv or pwritev),
/// carrying on after short and interrupted calls; a call that moves nothing ends it, with
/// nothingMoved as errno where that is not 0. The pieces are used up as they go.
template <typename Transfer>
bool TransferAll(Transfer transfer, int fd, std::uint64_t offset, iovec* pieces, int count, int nothingMoved)
{
    for (;;) {
        // Pieces of no bytes are passed over: a call with nothing left to move moves nothing.
        while (count > 0 && pieces->iov_len == 0) {
            ++pieces;
            --count;
        }
        if (count == 0)
            return true;
        const ssize_t n = transfer(fd, pieces, count < IOV_MAX ? count : IOV_MAX, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            if (nothingMoved != 0)
                errno = nothingMoved;
            return false;
        }
        offset += std::uint64_t(n);
        auto left = std::size_t(n);
        for (; count > 0 && left >= pieces->iov_len; --count, ++pieces)
            left -= pieces->iov_len;
        if (count > 0) {
            pieces->iov_base = static_cast<std::uint8_t*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
}

} // namespace detail

/// Fills the count pieces one after the other from offset; false on an error or when the file ends
/// first. The pieces are used up as they fill.
inline bool ReadAll(int fd, std::uint64_t offset, iovec* pieces, int count)
{
    return detail::TransferAll(::preadv, fd, offset, pieces, count, 0);
}

/// Writes the count pieces one after the other at offset, with as few calls as the system allows;
/// false on an error, errno telling which (ENOSPC where the system took nothing). The pieces are
/// used up as they go out.
inline bool WriteAll(int fd, std::uint64_t offset, iovec* pieces, int count)
{
    return detail::TransferAll(::pwritev, fd, offset, pieces, count, ENOSPC);
}

/// Writes exactly size bytes at offset; false on an error, as above.
inline bool WriteAll(int fd, std::uint64_t offset, const void* buf, std::size_t size)
{
    iovec piece{const_cast<void*>(buf), size};
    return WriteAll(fd, offset, &piece, 1);
}

} // namespace orquil::io
