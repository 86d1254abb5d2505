#pragma once
// Folder synchronisations outside their dialogs: the rules for a synchronisation's name, the name a
// new one is offered, and its schedule, a user timer of the service manager that starts the
// synchronisation program once a day.

#include "catalog/interface/CDBRecords.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::fileops::sync {

/// The longest name a synchronisation may have (it becomes a file name with ".ini").
inline constexpr std::size_t kMaxSyncNameLength = 259;

/// The characters a file name may not hold; they are taken out while the name is typed.
bool IsForbiddenNameCharacter(char16_t c);
/// The typed text as a name: its first 259 characters without the forbidden ones.
std::u16string FilterSyncName(std::u16string_view typed);
/// Empty or only white space.
bool IsBlankSyncName(std::u16string_view name);
/// A name that can be finished: not blank, and one the settings file and the program can take.
bool IsUsableSyncName(const std::u16string& name);

/// The first name of the pattern (its %1 the numbers 1, 2, ...) no record holds exactly.
std::u16string DefaultSyncName(const std::u16string& pattern, const std::vector<CDBSyncDeviceRec>& records);
/// Whether a new or renamed synchronisation may not take the name: its settings file exists in the
/// folder, or a record other than except holds it (letter case ignored).
bool IsSyncNameTaken(const std::u16string& name, const std::u16string& settingsFolder,
                     const std::vector<CDBSyncDeviceRec>& records, std::int64_t except = 0);

/// The synchronisation program: the one registered as "sync.exe" under App Paths of the machine
/// hive, else the one beside the running program; none when neither exists.
std::optional<std::filesystem::path> FindSyncProgram();

/// The scheduled task of a synchronisation, "ZEL_" + its name, as a unit name of the service
/// manager (characters a unit name cannot hold are escaped).
std::string SyncTaskUnit(const std::u16string& name);
/// Where the units go and what starts the program.
struct SyncTaskPlace {
    std::filesystem::path unitFolder;
    std::filesystem::path program;
    std::u16string settingsFolder;
};
/// When a scheduled synchronisation runs: every day, on some weekdays or on one day of each
/// month, at a time of day.
struct SyncSchedule {
    enum class Repeat { Daily, Weekly, Monthly };
    Repeat repeat = Repeat::Daily;
    int hour = 0;
    int minute = 0;
    /// Weekly: bit 0 Monday to bit 6 Sunday.
    unsigned weekdays = 1;
    /// Monthly: 1 to 31 (a month without that day is passed over).
    int dayOfMonth = 1;
    bool operator==(const SyncSchedule&) const = default;
};
/// The timer's calendar line of a schedule ("*-*-* 00:00:00", "Mon,Fri *-*-* 18:30:00",
/// "*-*-15 07:05:00"); empty for a schedule that cannot run (no weekday, a day out of range).
std::string SyncScheduleCalendar(const SyncSchedule& schedule);
/// The schedule of a timer whose calendar line has one of those forms; none for any other.
std::optional<SyncSchedule> ReadSyncSchedule(const std::string& timerText);
/// The schedule pages: given the task's name and its schedule now, the schedule chosen, or none
/// when the user cancels.
using SyncScheduleEditor =
    std::function<std::optional<SyncSchedule>(const std::u16string& name, const SyncSchedule& current)>;
/// What scheduling came to.
enum class SyncScheduleResult { Scheduled, Cancelled, Failed };

/// Creates or updates the task: the program, its arguments and its folder are written anew; a
/// new task runs daily at midnight, an existing one keeps its timer. With schedule pages the
/// user chooses when it runs, starting from the task's schedule (a new task's is daily at
/// midnight): cancelled, a new task is not made and an existing one keeps its timer. False when
/// nothing could be written or the service manager refused.
bool ScheduleSyncTask(const std::u16string& name, const SyncTaskPlace& place);
SyncScheduleResult ScheduleSyncTask(const std::u16string& name, const SyncTaskPlace& place,
                                    const SyncScheduleEditor& pages);
/// Removes the task; true when there was none.
bool DeleteSyncTask(const std::u16string& name, const std::filesystem::path& unitFolder);
/// Moves the task to the new name with its timer; false (the old one kept) when there is no task
/// under the old name or the new one cannot be made.
bool RenameSyncTask(const std::u16string& oldName, const std::u16string& newName, const SyncTaskPlace& place);
/// Schedules with the program found, the user's unit folder and the schedule pages; Failed without
/// a program.
SyncScheduleResult ScheduleFolderSync(const std::u16string& name, const std::u16string& settingsFolder,
                                      const SyncScheduleEditor& pages);

/// The synchronisation program's arguments: the run word ("jfmstp" scheduled, "jfmstx" now) and the
/// bare settings file name, never a folder or quotes.
std::vector<std::u16string> SyncRunArguments(const std::u16string& name, bool scheduled);
/// Starts the synchronisation now in the settings folder; false when the name is refused, no
/// program is found or it cannot start.
bool RunFolderSyncNow(const std::u16string& name, const std::u16string& settingsFolder,
                      const std::optional<std::filesystem::path>& program);

/// The settings-file form of the destination's signature: its 32 bits as a signed number.
std::u16string SignatureText(std::uint32_t signature);

/// The class of an operating-system version, as the run-now choice reads it: 0 unknown, 1 the
/// first consumer family and every version newer than the second family's 5.1, 2 to 5 the later
/// consumer versions, 6 the second family up to 4.x, 7 its 5.0, 8 its 5.1.
struct SystemVersion {
    /// 0 the 16-bit host, 1 the consumer family, 2 the second family; -1 unreadable.
    int platform = -1;
    int major = 0;
    int minor = 0;
    std::u16string servicePack;
};
int GetWindowsVersionClass(const SystemVersion& version);

} // namespace orquil::fileops::sync
