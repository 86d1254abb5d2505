#pragma once
// Copying a file into a folder that only an administrator may write: our small copy helper beside
// the programs runs through pkexec, which asks the user to confirm. The helper replaces an
// existing target through a temporary file beside it, so a failed copy leaves it as it was.

#include "platform/base/WinTypes.h"

#include <string>

namespace orquil {

/// The copy helper's file name, beside the programs.
inline constexpr char kElevatedCopyHelperName[] = "orquil-elevated-copy";
/// Longest path taken, in characters.
inline constexpr std::size_t kMaxElevatedCopyPath = 259;

/// The helper beside the running program.
std::string ElevatedCopyHelperPath();

/// True only when the helper reported the copy done. A declined confirmation, a missing helper,
/// a helper that was killed, a path over 259 characters or an empty one: false, nothing copied.
bool CopyFileAsAdministrator(HWND owner, const std::u16string& source, const std::u16string& target);

/// The helper's work: copies source over target through a temporary file in the target's folder;
/// 0 done, 1 failed (the target untouched), 2 wrong arguments. A replaced target keeps its
/// permissions; a new one takes the source's, without set-id bits or write for others.
int RunElevatedCopy(const std::string& source, const std::string& target);

} // namespace orquil
