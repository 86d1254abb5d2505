/*
 * Holds a separate error code for each thread and fills it from errno, so that code testing
 * Windows codes can judge failed POSIX calls.
 */
#include "platform/base/LastError.h"

#include "platform/base/WinError.h"

#include <cerrno>

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace orquil {

// Several errno values share one code, so the mapping cannot be reversed: EACCES, EPERM and EROFS
// all give ERROR_ACCESS_DENIED. A value not listed still counts as a failure, never as
// ERROR_SUCCESS.
DWORD ErrnoToWinError(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EISDIR: return ERROR_DIRECTORY;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ECANCELED: return ERROR_CANCELLED;
    case EIO: return ERROR_READ_FAULT;
    default: return ERROR_INVALID_FUNCTION;
    }
}

// Call it straight after the failed call, since a library call in between may overwrite errno.
DWORD SetLastErrorFromErrno()
{
    DWORD code = ErrnoToWinError(errno);
    SetLastError(code);
    return code;
}

} // namespace orquil
