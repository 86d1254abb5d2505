#pragma once
// Copying one file with byte progress and cancel. A new target is written in place and removed
// again when the copy fails; an existing target is replaced safely (a temporary file beside it,
// renamed over it only once the copy is complete), so a failed or cancelled copy leaves it whole.
// A target name that is a symbolic link is written through by default: the file it leads to is
// replaced (its temporary beside that file) and the link stays.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

/// Asked after every chunk; false cancels the copy.
using FileCopyProgress = bool (*)(std::uint64_t done, std::uint64_t total, void* context);

/// What a copy does with a target name that is a symbolic link.
enum class FileCopyLinks {
    WriteThrough, ///< the file the link leads to takes the copy; a dangling link or a loop fails it
    ReplaceLink,  ///< the link itself gives way to the copy, nothing outside is written (a copy
                  ///< into a folder of our own, or one that stands for a move)
};

/// The file a copy onto the taken name writes: the name itself, or, written through, where a link
/// there leads in the end. False (the last error set) for a link that leads nowhere or round in a loop.
bool FileCopyDestination(const std::string& name, FileCopyLinks links, std::string& file);

/// Copies the file's bytes, permission bits and modification time. With replace off an existing
/// target fails the copy (ERROR_FILE_EXISTS). True on success; otherwise the last error says why
/// (ERROR_CANCELLED when the progress cancelled it) and the target is as it was.
bool CopyFileWithProgress(const std::u16string& source, const std::u16string& target, bool replace,
                          FileCopyProgress progress, void* context, FileCopyLinks links = FileCopyLinks::WriteThrough);

namespace orquil::detail {
/// Called before every chunk is written; a nonzero errno fails the write with it (tests inject
/// write errors this way). Null removes the hook.
using FileCopyWriteHook = int (*)(std::uint64_t done);
void SetFileCopyWriteHook(FileCopyWriteHook hook);
} // namespace orquil::detail
