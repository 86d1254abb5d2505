#pragma once
// Starting other programs. A program is started from its path and an argument list,
// never through a shell, so no argument can change what is run.

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <string>
#include <vector>

/// STILL_ACTIVE while the process runs, then its exit status (128 + signal when a signal ended it).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
DWORD GetProcessId(HANDLE process);

namespace orquil {

/// Starts program (no search of PATH) with arguments as argv[1...], in workingFolder when
/// not empty, inheriting the environment. Answers a process handle that is signalled when
/// the process ends, or null with the last error set (ERROR_FILE_NOT_FOUND, ...).
HANDLE StartProcess(const std::filesystem::path& program, const std::vector<std::u16string>& arguments,
                    const std::filesystem::path& workingFolder = {});

} // namespace orquil
