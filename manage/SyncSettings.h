#pragma once
// Folder synchronisations as the Manage frame keeps them: the settings record stored as a sync
// device's rules in the catalogue, the settings file the synchronisation program reads, the checks
// on a synchronisation's name (it becomes a file name and an argument), how the program is started
// and how a synchronisation is scheduled.

#include "catalog/interface/CDBRecords.h"
#include "platform/base/WinTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orquil::browser::sync {

inline constexpr std::size_t kSyncPathLength = 260;

/// The settings of a folder synchronisation, stored byte for byte as its record's rules.
struct SyncFolderSettings {
    std::int32_t ConflictResult = 0;
    char16_t srcpath[kSyncPathLength] = {};
    char16_t dstpath[kSyncPathLength] = {};
    char16_t LogFilePath[kSyncPathLength] = {};
    std::int32_t StopOnErrors = 0;
    std::int32_t AutoReplaceOldFiles = 0;
    std::int32_t LogFileDetails = 0;
    std::int32_t ShowCompletionDiag = 0;
    /// The volume serial number of the destination; 0 on a network mount.
    std::uint32_t DestDriveSignature = 0;
};
static_assert(sizeof(SyncFolderSettings) == 1584);
static_assert(offsetof(SyncFolderSettings, srcpath) == 4 && offsetof(SyncFolderSettings, dstpath) == 524);
static_assert(offsetof(SyncFolderSettings, LogFilePath) == 1044 && offsetof(SyncFolderSettings, StopOnErrors) == 1564);
static_assert(offsetof(SyncFolderSettings, AutoReplaceOldFiles) == 1568);
static_assert(offsetof(SyncFolderSettings, LogFileDetails) == 1572);
static_assert(offsetof(SyncFolderSettings, ShowCompletionDiag) == 1576);
static_assert(offsetof(SyncFolderSettings, DestDriveSignature) == 1580);
static_assert(std::endian::native == std::endian::little, "the record is stored as the memory holds it");

/// The length of a memory-card synchronisation's rules.
inline constexpr std::uint32_t kMemoryCardRulesSize = 1676;

/// A path field's text, up to its terminator.
std::u16string FieldPath(const char16_t (&field)[kSyncPathLength]);
/// Sets a path field; false (the field untouched) when the path does not fit with its terminator.
bool SetFieldPath(char16_t (&field)[kSyncPathLength], const std::u16string& path);

std::vector<std::uint8_t> EncodeSettings(const SyncFolderSettings& settings);
/// The settings of a rules buffer; none unless it is exactly a settings record.
std::optional<SyncFolderSettings> DecodeSettings(const std::uint8_t* bytes, std::size_t length);

/// Why a synchronisation's name cannot be used.
enum class NameProblem { None, Empty, Separator, ParentFolder, Control, TooLong };
/// The name becomes "<name>.ini", a file name and the program's argument: no folder separators, no
/// "..", no control characters, and the file name at most 255 bytes.
NameProblem CheckSyncName(const std::u16string& name);

/// The folder of the settings files ("ZEL Systems/Sync" of the machine-wide data folder), made when
/// missing; empty when it cannot be had.
std::u16string SyncSettingsFolder();
/// Writes "<name>.ini" in the folder; false when the name is refused, a path holds a line break or
/// the file cannot be written (an existing file is then left as it was).
bool WriteSyncSettingsFile(const SyncFolderSettings& settings, const std::u16string& name,
                           const std::u16string& folder);

/// The synchronisation program beside the running program.
std::filesystem::path SyncProgramPath();
/// Its arguments for a synchronisation: a fixed first argument and the settings file's name.
std::vector<std::u16string> SyncProgramArguments(const std::u16string& name);
/// Starts the program in the settings folder; false when the name is refused or it cannot start.
bool StartSyncProgram(const std::u16string& name, const std::filesystem::path& program,
                      const std::u16string& settingsFolder);

/// How often a scheduled synchronisation runs.
enum class SyncSchedule { Hourly, Daily, Weekly, Monthly };
/// The systemd calendar expression of a schedule.
const char* ScheduleCalendar(SyncSchedule schedule);
/// The user timer's unit name of a synchronisation (without suffix).
std::string SyncUnitName(const std::u16string& name);
/// Writes the user service and timer into the unit folder and enables the timer through the command
/// runner; false when the name is refused, a file cannot be written or systemctl fails.
bool ScheduleSync(const std::u16string& name, SyncSchedule schedule, const std::filesystem::path& program,
                  const std::u16string& settingsFolder, const std::filesystem::path& unitFolder);
/// The user's systemd unit folder.
std::filesystem::path UserUnitFolder();

/// The markers of the two kinds of sync device record.
bool IsFolderSyncRecord(const CDBSyncDeviceRec& record);
bool IsMemoryCardRecord(const CDBSyncDeviceRec& record);
/// The record that a numbered command runs: the n-th folder synchronisation with rules, or the n-th
/// memory-card synchronisation with rules of its size; null when there is none.
const CDBSyncDeviceRec* FolderSyncAt(const std::vector<CDBSyncDeviceRec>& records, std::size_t index);
const CDBSyncDeviceRec* MemoryCardAt(const std::vector<CDBSyncDeviceRec>& records, std::size_t index);

/// A new folder synchronisation's record: its settings with the destination's signature, which is
/// also its serial-number text.
CDBSyncDeviceRec MakeFolderSyncRecord(SyncFolderSettings& settings, const std::u16string& name,
                                      std::uint32_t destinationSignature);
/// The serial number of the volume that holds the path; 0 for an empty path, a network mount or a
/// volume without one.
std::uint32_t DestinationSignature(const std::u16string& path);
/// The root of the removable volume with that serial number (the record's text); none when absent.
std::optional<std::u16string> FindMemoryCard(const std::u16string& serialText);

} // namespace orquil::browser::sync
