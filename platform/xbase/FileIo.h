#pragma once
// File access shared by the engine's files: whole reads and writes at an offset (retried on
// interruptions and short transfers), whole-file reads and writes, and byte-range locks.

#include "platform/base/PositionedIo.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::xbase::detail {

// Lock bytes in the data file; see the table of locks in the engine's notes.
inline constexpr std::uint64_t kLockFileStart = 0x40000000;
inline constexpr std::uint64_t kLockFileLength = 0x3FFFFFFF;
inline constexpr std::uint64_t kLockAppend = 0x7FFFFFFE;
inline constexpr std::uint64_t kLockUpdate = 0x80000000;
inline constexpr std::uint64_t kLockOpen = 0x80000001;
inline constexpr std::uint64_t kLockWriter = 0x80000002;
inline constexpr std::uint64_t kLockChecked = 0x80000003;

/// Opens a table, index or memo file for reading (readOnly) or reading and writing. Reads leave
/// the file's access time alone where the owner may ask that (atime updates after every change
/// cost a journal write of the inode); elsewhere it opens as usual. -1 with errno on failure.
int OpenStoreFile(const std::filesystem::path& path, bool readOnly);
using orquil::io::ReadAll;
using orquil::io::ReadSome;
using orquil::io::WriteAll;

/// Reads a whole file into out; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
/// Creates or truncates a file and writes bytes to it, synced unless sync is false; false on any
/// failure.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, bool sync = true);

/// The same for a file made of several pieces written one after the other.
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                    bool sync = true);

/// Makes the files and the folders that name them durable: the writing of every file is started
/// before any is waited on, and the waits run side by side, so a set of new files costs about one
/// journal commit and cache flush instead of one each. Every file is waited on even after one
/// fails; false (errno set, of the first file in order that failed) when a file cannot be opened
/// or synced.
bool SyncFiles(const std::vector<std::filesystem::path>& files);
/// The same for the files' contents only (their names are the folders' business).
bool SyncContents(const std::vector<std::filesystem::path>& files);
/// Makes the names in a folder durable (made, renamed or removed); false (errno set) on a failure.
bool SyncFolder(const std::filesystem::path& folder);

/// A sync of files' contents whose writing out is started as each file is finished, while its
/// maker goes on writing others; Finish then waits for them all side by side (as SyncContents).
/// The waits are left to Finish: each would force a journal commit that holds up the next files.
/// A file handed to Start must not be written again before Finish.
class SyncAhead {
public:
    SyncAhead();
    ~SyncAhead(); // syncs what was started, as Finish does
    SyncAhead(const SyncAhead&) = delete;
    SyncAhead& operator=(const SyncAhead&) = delete;

    /// Starts the file's writing out; a file that cannot be opened fails the Finish, not this call.
    void Start(const std::filesystem::path& file);
    bool Started(const std::filesystem::path& file) const;
    /// Syncs every file started, reports each synced one (in the order started) and forgets them;
    /// false (errno set, of the first file in order that failed) when one failed.
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// What a rewrite of whole files (pack, zap, memo compression, structure change) has just done to
/// one file, reported so that tests can cut a rewrite short after any step.
/// SyncStarted: a SyncAhead took the file, whose bytes from then on are the ones its Synced makes durable.
enum class RewriteStep { Written, Synced, Renamed, FolderSynced, Removed, SyncStarted };
/// Called after each step with the file (for Renamed the new name, from the old one).
using RewriteStepHook = void (*)(RewriteStep step, const std::filesystem::path& file,
                                 const std::filesystem::path& from);
void SetRewriteStepHookForTest(RewriteStepHook hook);
void ReportRewriteStep(RewriteStep step, const std::filesystem::path& file, const std::filesystem::path& from = {});

/// Sets (F_RDLCK, F_WRLCK) or clears (F_UNLCK) an OFD byte-range lock, waiting when wait is set.
/// Returns 0, r4locked when another holder refuses it, or e4lock.
int FcntlLock(int fd, short type, std::uint64_t start, std::uint64_t length, bool wait);
/// True when another open file description holds a lock on the range that a lock of this type
/// would clash with (also answers on a read-only descriptor).
bool LockHeldElsewhere(int fd, short type, std::uint64_t start, std::uint64_t length);

} // namespace orquil::xbase::detail
