/*
 * Checks that the last error is kept separately for each thread and that errno values become
 * Windows error codes, both through the plain mapping and through the call that also stores the
 * result.
 */
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1, so the 0 expected below must come from the new thread's own untouched error.
    DWORD seenOnOther = 1;
    std::thread([&] { seenOnOther = GetLastError(); }).join();
    EXPECT_EQ(seenOnOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(LastError, MapsErrno)
{
    const std::pair<int, LONG> cases[] = {
        {0, ERROR_SUCCESS},          {ENOENT, ERROR_FILE_NOT_FOUND},     {EACCES, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_ALREADY_EXISTS}, {ENOSPC, ERROR_DISK_FULL},       {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {EBADF, ERROR_INVALID_HANDLE},
    };
    for (auto [err, code] : cases)
        EXPECT_EQ(orquil::ErrnoToWinError(err), static_cast<DWORD>(code)) << err;
    errno = ENOENT;
    EXPECT_EQ(orquil::SetLastErrorFromErrno(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
