#pragma once
// One run of a folder synchronisation, as the synchronisation program makes it: the settings file
// the Manage window writes, a walk of the source folder, and each file brought to the destination.
// The run only adds and replaces files in the destination; it never deletes one, and a replaced file
// is put in place in one rename, so a failed copy leaves the old file whole.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orquil::sync {

/// What to do with a destination file that is newer than the source's (changed there).
enum class ConflictChoice : std::int32_t { KeepNewer = 0, KeepSource = 1, KeepBoth = 2 };

struct FolderSyncSettings {
    ConflictChoice conflict = ConflictChoice::KeepNewer;
    std::filesystem::path source;
    std::filesystem::path destination;
    std::filesystem::path logFile;
    bool stopOnErrors = false;
    bool replaceOlderFiles = false;
    bool detailedLog = false;
    bool showSummary = false;
    /// The destination volume's serial when the synchronisation was made; 0 when it had none.
    std::uint32_t destinationSignature = 0;
    std::u16string name;
};

/// The settings of a settings file; none when the file or its section cannot be read or a folder
/// is missing from it.
std::optional<FolderSyncSettings> ReadFolderSyncSettings(const std::filesystem::path& file);

/// The first argument the program accepts: the Manage window's word and the two of the scheduler.
bool IsRunWord(std::string_view word);

/// The answer to "replace this older file?" when older files are not replaced without asking.
enum class ReplaceAnswer { Yes, No, YesToAll, NoToAll };

struct FolderSyncHooks {
    /// Asked for an older destination file; none given means "No".
    std::function<ReplaceAnswer(const std::filesystem::path& relative)> askReplace;
    /// The serial of the volume holding a path; none when it has none.
    std::function<std::optional<std::uint32_t>(const std::filesystem::path&)> volumeSerial;
    /// Asked between files and while one is copied; true ends the run, and the file being copied
    /// is left as it was before (a new one is not left half-written).
    std::function<bool()> stopRequested;
};

enum class SyncFailure {
    None,
    SourceMissing,
    DestinationMissing,
    /// One folder lies inside the other: the walk would copy its own copies.
    Nested,
    /// The destination is not on the volume the synchronisation was made for.
    WrongVolume,
};

struct FolderSyncReport {
    SyncFailure failure = SyncFailure::None;
    int copied = 0;
    int replaced = 0;
    int keptBoth = 0;
    int unchanged = 0;
    int kept = 0;
    int errors = 0;
    /// The run ended early: at the first error (stop on errors) or when asked to stop.
    bool stopped = false;
    /// One line per file acted on or failed, with the path below the source.
    std::vector<std::u16string> details;
};

FolderSyncReport RunFolderSync(const FolderSyncSettings& settings, const FolderSyncHooks& hooks);

/// The report's summary text and its detail lines, appended to the log file with the time; false
/// when the log cannot be written.
bool AppendSyncLog(const FolderSyncSettings& settings, const FolderSyncReport& report, const std::u16string& when);

/// The summary the log and the closing message show.
std::u16string SyncSummary(const FolderSyncReport& report);

} // namespace orquil::sync
