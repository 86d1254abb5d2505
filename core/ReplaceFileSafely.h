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

/// Gathers the disk waits of many replacements: while a batch lives on a thread, the safe
/// replacements made on that thread (ReplaceFileSafely, SafeFileWriter::Commit) still flush each
/// new file before it takes its name, but leave the folders' entries to the batch, which flushes
/// every folder they changed once. A replacement reported done inside a batch may, after a power
/// cut before Finish, still show the file's old version; it never shows a mix of the two.
/// Batches nest: an inner one joins the outermost, which alone flushes.
class SafeReplaceBatch {
public:
    SafeReplaceBatch();
    SafeReplaceBatch(const SafeReplaceBatch&) = delete;
    SafeReplaceBatch& operator=(const SafeReplaceBatch&) = delete;
    /// Finishes the batch when Finish was not called.
    ~SafeReplaceBatch();
    /// Flushes every folder changed since the batch began (or since the last Finish); false (the
    /// last error set) when one could not be flushed.
    bool Finish();

private:
    SafeReplaceBatch* m_outer = nullptr;
};

namespace orquil::detail {

/// Called by ReplaceFileSafely after each of its steps (1 new file flushed, 2 backup made,
/// 3 new file in place, 4 backup removed), so that tests can interrupt it there.
using ReplaceStepHook = void (*)(int step);
void SetReplaceFileSafelyHook(ReplaceStepHook hook);

/// Flushes a folder's entries to the disk; false when it cannot be opened or flushed.
bool SyncFolderOf(const std::string& nativePath);

/// Each disk step of a safe replacement as it is made, for tests that cut it short there: a
/// writer's bytes written (not yet flushed), a file's content flushed, a name given (a link or a
/// rename, from the old name), a folder's entries flushed, a name removed.
enum class ReplaceStep { Written, Synced, Linked, Renamed, FolderSynced, Removed };
using ReplaceTraceHook = void (*)(ReplaceStep step, const std::string& path, const std::string& from);
void SetReplaceTraceHookForTest(ReplaceTraceHook hook);

} // namespace orquil::detail
