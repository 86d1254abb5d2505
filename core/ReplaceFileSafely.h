#pragma once
// Putting a new version of a file in place without ever losing both the old and the new one.
// A file is never rewritten in place: the new content goes to a separate file in the same
// folder, is flushed to the disk, and then takes the target's name.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct stat;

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
///
/// A writer that leaves its finished new file to the host (a plug-in writing metadata into a file
/// the host made) hands it to the batch with Defer: Finish flushes all such files (each one, or
/// their whole volume at once where that is as sure and waits for little else), renames each over
/// its target and then flushes the folders, so a whole apply waits for the disk once. Until then readers of the target see its old version; whatever must read the
/// new one runs after Finish (AfterFinish) or puts it in place first (Settle).
class SafeReplaceBatch {
public:
    SafeReplaceBatch();
    SafeReplaceBatch(const SafeReplaceBatch&) = delete;
    SafeReplaceBatch& operator=(const SafeReplaceBatch&) = delete;
    /// Finishes the batch when Finish was not called.
    ~SafeReplaceBatch();
    /// Puts the deferred new files in place, flushes every folder changed since the batch began
    /// (or since the last Finish), then runs the AfterFinish actions; false (the last error set)
    /// when a file or a folder could not be flushed or a file not put in place.
    bool Finish();

    /// A batch is open on this thread.
    static bool IsOpen();
    /// The finished new file (beside the target, written but not flushed) takes the target's
    /// place at Finish; an earlier deferred one of the same target is put in place first. False,
    /// with nothing taken, when no batch is open on this thread.
    static bool Defer(std::u16string_view targetPath, std::u16string_view newFilePath);
    /// Puts a deferred new file of the target in place now (flushed, renamed; the folder left
    /// to the batch), so that a reader sees it. True when none was pending or it now stands.
    static bool Settle(std::u16string_view targetPath);
    /// As Settle, for a target the caller has just opened by its own name without following a
    /// symbolic link (O_NOFOLLOW): the name is then the file the batch replaces and is not looked
    /// up again, here or later in the batch. `settled` tells whether a version was put in place,
    /// which the caller's opening (of the file it replaced) does not show.
    static bool SettleOpened(std::u16string_view targetPath, bool& settled);
    /// Runs the action at the end of Finish, with whether every new file deferred for the target
    /// in this batch took its place (and its folder was flushed); at once, with true, when no
    /// batch is open. Actions run in the order they were given.
    static void AfterFinish(std::u16string_view targetPath, std::function<void(bool stood)> action);

    /// What the batch did with a target by its end.
    enum class Outcome {
        Untouched, ///< no new version of it was put in place (none was given: nothing to write)
        Replaced,  ///< a new file now stands under its name, and its folder was flushed
        Failed,    ///< a new version given for it did not take its place, or its folder was not flushed
    };
    /// As AfterFinish, told what the batch did with the target; at once, with Untouched, when no
    /// batch is open (whatever was written then is not the batch's to tell).
    static void AfterFinishWithOutcome(std::u16string_view targetPath, std::function<void(Outcome)> action);

private:
    SafeReplaceBatch* m_outer = nullptr;
};

/// Makes an empty hidden file beside the target (the target's permission bits, or the given
/// default) for a new version of it that the caller has written elsewhere, and returns its path;
/// empty (the last error set) when it cannot be made. A target reached through a symbolic link
/// is replaced where the link points: the file is made there, and `resolvedTarget` names it.
std::u16string MakeReplacementFile(std::u16string_view targetPath, std::u16string& resolvedTarget);
/// When a file MakeReplacementFile makes from a known status gets the target's mode.
enum class ReplacementMode {
    AtOnce,      ///< as it is made
    OnceWritten, ///< made with no more than the target's permission bits; the caller gives it the
                 ///< mode with KeepReplacementOwnerAndMode once it is written
};
/// The same, with the target's status as the caller read it through a descriptor it holds: the
/// target is not looked up again for its mode. Inside a batch the new file goes beside the file
/// the caller read, should another program have changed the name since the batch looked it up;
/// none is made (a sharing violation) when the name no longer leads to that file.
std::u16string MakeReplacementFile(std::u16string_view targetPath, std::u16string& resolvedTarget,
                                   const struct stat* targetStatus, ReplacementMode mode = ReplacementMode::AtOnce);
/// The size of a file MakeReplacementFile made, once the caller wrote it; -1 when it cannot be
/// read. The last one made inside a batch is read through the descriptor the batch keeps for it.
std::int64_t ReplacementFileSize(std::u16string_view newFilePath);
/// The descriptor (open for writing) the batch keeps for the last file MakeReplacementFile made,
/// while it is that one; -1 otherwise. It stays the batch's: the caller may write through it but
/// never closes it.
int ReplacementFileDescriptor(std::u16string_view newFilePath);
/// Gives a written file MakeReplacementFile made the owner (where the system lets us) and mode of
/// `of`, the status of the file it replaces; false when the mode cannot be set. A file the batch
/// read the status of for its size (ReplacementFileSize) is not looked up again.
bool KeepReplacementOwnerAndMode(std::u16string_view newFilePath, const struct stat& of);

namespace orquil::detail {

/// Called by ReplaceFileSafely after each of its steps (1 new file flushed, 2 backup made,
/// 3 new file in place, 4 backup removed), so that tests can interrupt it there.
using ReplaceStepHook = void (*)(int step);
void SetReplaceFileSafelyHook(ReplaceStepHook hook);

/// Flushes a folder's entries to the disk; false when it cannot be opened or flushed.
bool SyncFolderOf(const std::string& nativePath);

/// Each disk step of a safe replacement as it is made, for tests that cut it short there: a
/// writer's bytes written (not yet flushed), a file's content flushed, a name given (a link or a
/// rename, from the old name), a folder's entries flushed, a name removed, and a whole volume
/// flushed at once for a batch's files (each of them then traced as flushed; the path names a
/// folder of the volume).
enum class ReplaceStep { Written, Synced, Linked, Renamed, FolderSynced, Removed, VolumeSynced, WritingStarted };
using ReplaceTraceHook = void (*)(ReplaceStep step, const std::string& path, const std::string& from);
void SetReplaceTraceHookForTest(ReplaceTraceHook hook);

/// How a batch flushes the new files handed to it. As allowed: a volume holding several of them
/// is flushed whole, once, where its file system makes that sure and the system has little other
/// data waiting for the disk (the flush would wait for it too); otherwise each file on its own.
/// Tests choose a whole volume's flush regardless of the waiting data, or one that fails.
enum class BatchFlush { AsAllowed, Together, TogetherFails };
void SetBatchFlushForTest(BatchFlush mode);
/// The volume holding the path can be flushed whole in place of each file.
bool CanFlushVolumeTogether(const std::string& nativePath);
/// Waits until the old files that a batch's renames replaced have been let go (a thread of the
/// batches frees them, so that the renames do not wait for it).
void WaitForReplacedFilesReleased();

} // namespace orquil::detail
