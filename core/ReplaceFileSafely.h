#pragma once
// Putting a new version of a file in place without ever losing both the old and the new one.
// A file is never rewritten in place: the new content goes to a separate file in the same
// folder, is flushed to the disk, and then takes the target's name.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Puts the finished new file in place of the target: 1 when the new content stands under the
/// target name, 0 otherwise (the reason in the last error). The old version is kept under
/// "<target>.bak" (or ".bak1" to ".bak999" when that name is taken) until the new one stands,
/// then deleted. On failure the target keeps its old content and the new file stays for the
/// caller to delete.
int ReplaceFileSafely(std::u16string_view targetPath, std::u16string_view newFilePath);

/// Writes a new version of a file through a temporary file beside it: Open, write to Fd(), then
/// Commit puts it in place (flushed, renamed over the target). Destroying an uncommitted writer
/// removes the temporary file and leaves the target as it was.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();

    /// Creates the temporary file; an existing target lends it its permission bits.
    bool Open(std::u16string_view targetPath);
    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    /// Writes all bytes; false (the last error set) on failure.
    bool WriteAll(const void* data, std::size_t size);
    /// Flushes, closes and renames the temporary file over the target.
    bool Commit();
    /// Removes the temporary file; the target stays as it was.
    void Discard();

private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
};

namespace orquil::detail {

/// Called by ReplaceFileSafely after each of its steps (1 new file flushed, 2 backup made,
/// 3 new file in place, 4 backup removed), so that tests can interrupt it there.
using ReplaceStepHook = void (*)(int step);
void SetReplaceFileSafelyHook(ReplaceStepHook hook);

/// Flushes a folder's entries to the disk; false when it cannot be opened or flushed.
bool SyncFolderOf(const std::string& nativePath);

} // namespace orquil::detail
