#pragma once
// The thread's last error, as the Windows codes the program tests.

#include "platform/base/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace orquil {
/// Maps an errno value to the Windows error code that means the same.
DWORD ErrnoToWinError(int err);
/// SetLastError(ErrnoToWinError(errno)); returns the code set.
DWORD SetLastErrorFromErrno();
} // namespace orquil
