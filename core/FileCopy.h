#pragma once
// Copying one file with byte progress and cancel. A new target is written in place and removed
// again when the copy fails; an existing target is replaced safely (a temporary file beside it,
// renamed over it only once the copy is complete), so a failed or cancelled copy leaves it whole.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

/// Asked after every chunk; false cancels the copy.
using FileCopyProgress = bool (*)(std::uint64_t done, std::uint64_t total, void* context);

/// Copies the file's bytes, permission bits and modification time. With replace off an existing
/// target fails the copy (ERROR_FILE_EXISTS). True on success; otherwise the last error says why
/// (ERROR_CANCELLED when the progress cancelled it) and the target is as it was.
bool CopyFileWithProgress(const std::u16string& source, const std::u16string& target, bool replace,
                          FileCopyProgress progress, void* context);

namespace orquil::detail {
/// Called before every chunk is written; a nonzero errno fails the write with it (tests inject
/// write errors this way). Null removes the hook.
using FileCopyWriteHook = int (*)(std::uint64_t done);
void SetFileCopyWriteHook(FileCopyWriteHook hook);
} // namespace orquil::detail
