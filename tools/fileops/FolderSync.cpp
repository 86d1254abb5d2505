#include "tools/fileops/FolderSync.h"

#include "manage/SyncSettings.h"
#include "core/SystemdUnit.h"
#include "platform/base/Text.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/Registry.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>

namespace orquil::fileops::sync {

namespace {

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

constexpr char16_t kForbidden[] = u"\"/:*?<>|\\";
constexpr char16_t kTaskPrefix[] = u"ZEL_";
constexpr char16_t kScheduledRunWord[] = u"jfmstp";
constexpr char16_t kImmediateRunWord[] = u"jfmstx";
constexpr char16_t kAppPaths[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr char16_t kSyncProgramKey[] = u"sync.exe";

std::u16string Lower(const std::u16string& text)
{
    return QString::fromStdU16String(text).toLower().toStdU16String();
}

std::optional<std::string> ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Systemctl(const std::vector<std::string>& arguments)
{
    std::vector<std::string> full{"--user"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    const CommandResult result = GetCommandRunner().Run("systemctl", full, {});
    return result.started && result.exitStatus == 0;
}

/// True while a run of the service goes on. A oneshot service is "activating" for all of its run,
/// which is-active alone does not count as active, so the state it prints is read.
bool IsServiceRunning(const std::string& service)
{
    const CommandResult result = GetCommandRunner().Run("systemctl", {"--user", "is-active", service}, {});
    if (!result.started)
        return false;
    const std::string state = result.output.substr(0, result.output.find('\n'));
    return state == "activating" || state == "active" || state == "reloading";
}

std::string ServiceText(const std::u16string& name, const SyncTaskPlace& place)
{
    std::string exec = SystemdUnitWord(place.program.string());
    for (const std::u16string& argument : SyncRunArguments(name, true))
        exec += " " + SystemdUnitWord(Utf16ToUtf8(argument));
    return "[Unit]\nDescription=" + SystemdUnitWord(Utf16ToUtf8(std::u16string(kTaskPrefix) + name)) +
           "\n\n[Service]\nType=oneshot\nWorkingDirectory=" + SystemdUnitPath(Utf16ToUtf8(place.settingsFolder)) +
           "\nExecStart=" + exec + "\n";
}

constexpr const char* kWeekdayWords[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr char kCalendarKey[] = "OnCalendar=";

std::string TimerText(const std::u16string& name, const std::string& calendar)
{
    return "[Unit]\nDescription=" + SystemdUnitWord(Utf16ToUtf8(std::u16string(kTaskPrefix) + name)) +
           "\n\n[Timer]\n" + kCalendarKey + calendar + "\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n";
}

std::string DefaultTimerText(const std::u16string& name)
{
    return TimerText(name, SyncScheduleCalendar({}));
}

/// The timer with its calendar lines replaced by one for the schedule; a timer without one
/// becomes the whole default timer with it.
std::string TimerWithCalendar(const std::string& timer, const std::u16string& name, const std::string& calendar)
{
    std::istringstream in(timer);
    std::string line;
    std::string out;
    bool replaced = false;
    while (std::getline(in, line)) {
        if (line.rfind(kCalendarKey, 0) == 0) {
            if (replaced)
                continue;
            line = kCalendarKey + calendar;
            replaced = true;
        }
        out += line + "\n";
    }
    return replaced ? out : TimerText(name, calendar);
}

/// Two digits, 0 to limit; false for anything else.
bool ReadTwoDigits(std::string_view text, int limit, int& value)
{
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return false;
    value = (text[0] - '0') * 10 + (text[1] - '0');
    return value <= limit;
}

/// The timer of another task with its own description line replaced.
std::string RenamedTimerText(const std::string& timer, const std::u16string& newName)
{
    std::istringstream in(timer);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        if (line.rfind("Description=", 0) == 0)
            line = "Description=" + SystemdUnitWord(Utf16ToUtf8(std::u16string(kTaskPrefix) + newName));
        out += line + "\n";
    }
    return out;
}

std::filesystem::path UnitFile(const std::filesystem::path& folder, const std::u16string& name, const char* suffix)
{
    return folder / (SyncTaskUnit(name) + suffix);
}

bool FileExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

bool IsForbiddenNameCharacter(char16_t c)
{
    return std::find(std::begin(kForbidden), std::end(kForbidden) - 1, c) != std::end(kForbidden) - 1;
}

std::u16string FilterSyncName(std::u16string_view typed)
{
    const std::u16string_view examined = typed.substr(0, std::min(typed.size(), kMaxSyncNameLength));
    std::u16string name;
    for (const char16_t c : examined) {
        if (!IsForbiddenNameCharacter(c))
            name += c;
    }
    return name;
}

bool IsBlankSyncName(std::u16string_view name)
{
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).trimmed().isEmpty();
}

bool IsUsableSyncName(const std::u16string& name)
{
    return !IsBlankSyncName(name) && FilterSyncName(name) == name &&
           orquil::browser::sync::CheckSyncName(name) == orquil::browser::sync::NameProblem::None;
}

std::u16string DefaultSyncName(const std::u16string& pattern, const std::vector<CDBSyncDeviceRec>& records)
{
    const QString format = QString::fromStdU16String(pattern);
    for (int n = 1;; ++n) {
        const std::u16string name = format.arg(n).toStdU16String();
        const bool used = std::any_of(records.begin(), records.end(),
                                      [&](const CDBSyncDeviceRec& record) { return record.NAME == name; });
        if (!used || n == std::numeric_limits<int>::max())
            return name;
    }
}

bool IsSyncNameTaken(const std::u16string& name, const std::u16string& settingsFolder,
                     const std::vector<CDBSyncDeviceRec>& records, std::int64_t except)
{
    if (!settingsFolder.empty() && FileExists(std::filesystem::path(settingsFolder) / std::filesystem::path(name + u".ini")))
        return true;
    const std::u16string lower = Lower(name);
    return std::any_of(records.begin(), records.end(), [&](const CDBSyncDeviceRec& record) {
        return (except == 0 || record.SYNCDEV_ID != except) && Lower(record.NAME) == lower;
    });
}

std::optional<std::filesystem::path> FindSyncProgram()
{
    HKEY appPaths = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPaths, 0, KEY_READ, &appPaths) == ERROR_SUCCESS) {
        std::optional<std::filesystem::path> found;
        const std::u16string prefix = Lower(kSyncProgramKey);
        for (DWORD index = 0; !found; ++index) {
            std::array<char16_t, 260> name{};
            DWORD size = static_cast<DWORD>(name.size());
            if (RegEnumKeyExW(appPaths, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::u16string subKey(name.data(), std::min<std::size_t>(size, name.size()));
            if (Lower(subKey.substr(0, prefix.size())) != prefix)
                continue;
            HKEY key = nullptr;
            if (RegOpenKeyExW(appPaths, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                continue;
            std::array<char16_t, 1024> value{};
            DWORD type = 0;
            DWORD bytes = static_cast<DWORD>((value.size() - 1) * sizeof(char16_t));
            if (RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) ==
                    ERROR_SUCCESS &&
                type == REG_SZ && value[0] != 0)
                found = std::filesystem::path(std::u16string(value.data()));
            RegCloseKey(key);
        }
        RegCloseKey(appPaths);
        if (found)
            return found;
    }
    const std::filesystem::path beside = orquil::browser::sync::SyncProgramPath();
    if (FileExists(beside))
        return beside;
    return std::nullopt;
}

std::string SyncTaskUnit(const std::u16string& name)
{
    // The escaping of the service manager's own tool: bytes outside its unit-name set as \xNN.
    const std::string bytes = Utf16ToUtf8(std::u16string(kTaskPrefix) + name);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string unit;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == ':' || c == '_' || c == '.';
        if (plain) {
            unit += c;
        } else {
            unit += "\\x";
            unit += kHex[byte >> 4];
            unit += kHex[byte & 15];
        }
    }
    return unit;
}

std::string SyncScheduleCalendar(const SyncSchedule& schedule)
{
    if (schedule.hour < 0 || schedule.hour > 23 || schedule.minute < 0 || schedule.minute > 59)
        return {};
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", schedule.hour, schedule.minute);
    switch (schedule.repeat) {
    case SyncSchedule::Repeat::Daily:
        return std::string("*-*-* ") + time;
    case SyncSchedule::Repeat::Weekly: {
        std::string days;
        for (int day = 0; day < 7; ++day)
            if (schedule.weekdays & (1u << day))
                days += (days.empty() ? "" : ",") + std::string(kWeekdayWords[day]);
        return days.empty() ? std::string() : days + " *-*-* " + time;
    }
    case SyncSchedule::Repeat::Monthly: {
        if (schedule.dayOfMonth < 1 || schedule.dayOfMonth > 31)
            return {};
        char day[8];
        std::snprintf(day, sizeof day, "%02d", schedule.dayOfMonth);
        return std::string("*-*-") + day + " " + time;
    }
    }
    return {};
}

std::optional<SyncSchedule> ReadSyncSchedule(const std::string& timerText)
{
    std::istringstream in(timerText);
    std::string line;
    std::optional<std::string> calendar;
    while (std::getline(in, line)) {
        if (line.rfind(kCalendarKey, 0) == 0) {
            if (calendar)
                return std::nullopt; // several calendars: not one of ours
            calendar = line.substr(sizeof kCalendarKey - 1);
        }
    }
    if (!calendar)
        return std::nullopt;
    std::istringstream words(*calendar);
    std::vector<std::string> parts;
    for (std::string word; words >> word;)
        parts.push_back(word);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    SyncSchedule schedule;
    const std::string& time = parts.back();
    if (time.size() != 8 || time[2] != ':' || time[5] != ':' || time.substr(6) != "00" ||
        !ReadTwoDigits(std::string_view(time).substr(0, 2), 23, schedule.hour) ||
        !ReadTwoDigits(std::string_view(time).substr(3, 2), 59, schedule.minute))
        return std::nullopt;
    const std::string& date = parts[parts.size() - 2];
    if (parts.size() == 3) {
        if (date != "*-*-*")
            return std::nullopt;
        schedule.repeat = SyncSchedule::Repeat::Weekly;
        schedule.weekdays = 0;
        std::istringstream days(parts[0]);
        for (std::string day; std::getline(days, day, ',');) {
            const auto found = std::find(std::begin(kWeekdayWords), std::end(kWeekdayWords), day);
            if (found == std::end(kWeekdayWords))
                return std::nullopt;
            schedule.weekdays |= 1u << (found - std::begin(kWeekdayWords));
        }
        return schedule.weekdays ? std::optional(schedule) : std::nullopt;
    }
    if (date == "*-*-*")
        return schedule;
    if (date.rfind("*-*-", 0) == 0 && ReadTwoDigits(std::string_view(date).substr(4), 31, schedule.dayOfMonth) &&
        schedule.dayOfMonth >= 1) {
        schedule.repeat = SyncSchedule::Repeat::Monthly;
        return schedule;
    }
    return std::nullopt;
}

bool ScheduleSyncTask(const std::u16string& name, const SyncTaskPlace& place)
{
    return ScheduleSyncTask(name, place, {}) == SyncScheduleResult::Scheduled;
}

SyncScheduleResult ScheduleSyncTask(const std::u16string& name, const SyncTaskPlace& place,
                                    const SyncScheduleEditor& pages)
{
    if (!IsUsableSyncName(name) || place.unitFolder.empty() || place.program.empty())
        return SyncScheduleResult::Failed;
    const std::filesystem::path timer = UnitFile(place.unitFolder, name, ".timer");
    const std::optional<std::string> existing = FileExists(timer) ? ReadText(timer) : std::nullopt;
    std::optional<SyncSchedule> chosen;
    if (pages) {
        const SyncSchedule current = (existing ? ReadSyncSchedule(*existing) : std::nullopt).value_or(SyncSchedule{});
        chosen = pages(name, current);
        // Cancelled: a new task is not made, an existing one keeps its timer.
        if (!chosen)
            return SyncScheduleResult::Cancelled;
        if (SyncScheduleCalendar(*chosen).empty())
            return SyncScheduleResult::Failed;
    }
    std::error_code error;
    std::filesystem::create_directories(place.unitFolder, error);
    // What the task starts is written anew every time.
    if (!WriteSystemdUnitFile(UnitFile(place.unitFolder, name, ".service"), ServiceText(name, place)))
        return SyncScheduleResult::Failed;
    const std::string timerText =
        chosen ? TimerWithCalendar(existing.value_or(std::string()), name, SyncScheduleCalendar(*chosen))
               : existing.value_or(DefaultTimerText(name));
    const bool timerReady = (!chosen && existing) || WriteSystemdUnitFile(timer, timerText);
    if (timerReady && Systemctl({"daemon-reload"}) && Systemctl({"enable", "--now", SyncTaskUnit(name) + ".timer"}))
        return SyncScheduleResult::Scheduled;
    // A task made now and refused is taken away again, so no half-made task is left behind.
    if (!existing)
        DeleteSyncTask(name, place.unitFolder);
    return SyncScheduleResult::Failed;
}

bool DeleteSyncTask(const std::u16string& name, const std::filesystem::path& unitFolder)
{
    const std::filesystem::path timer = UnitFile(unitFolder, name, ".timer");
    const std::filesystem::path service = UnitFile(unitFolder, name, ".service");
    if (!FileExists(timer) && !FileExists(service))
        return true;
    Systemctl({"disable", "--now", SyncTaskUnit(name) + ".timer"});
    std::error_code error;
    std::filesystem::remove(timer, error);
    std::filesystem::remove(service, error);
    return Systemctl({"daemon-reload"});
}

bool RenameSyncTask(const std::u16string& oldName, const std::u16string& newName, const SyncTaskPlace& place)
{
    const std::optional<std::string> timer = ReadText(UnitFile(place.unitFolder, oldName, ".timer"));
    if (!timer || !IsUsableSyncName(newName) || place.program.empty())
        return false;
    if (!WriteSystemdUnitFile(UnitFile(place.unitFolder, newName, ".service"), ServiceText(newName, place)) ||
        !WriteSystemdUnitFile(UnitFile(place.unitFolder, newName, ".timer"), RenamedTimerText(*timer, newName)))
        return false;
    if (!Systemctl({"daemon-reload"}) || !Systemctl({"enable", "--now", SyncTaskUnit(newName) + ".timer"}))
        return false;
    // A run under the old name goes on under the new one: its settings file now has the new name.
    const std::string oldService = SyncTaskUnit(oldName) + ".service";
    const bool wasRunning = IsServiceRunning(oldService);
    if (wasRunning && Systemctl({"stop", oldService}))
        Systemctl({"start", "--no-block", SyncTaskUnit(newName) + ".service"});
    return DeleteSyncTask(oldName, place.unitFolder);
}

SyncScheduleResult ScheduleFolderSync(const std::u16string& name, const std::u16string& settingsFolder,
                                      const SyncScheduleEditor& pages)
{
    const std::optional<std::filesystem::path> program = FindSyncProgram();
    if (!program)
        return SyncScheduleResult::Failed;
    return ScheduleSyncTask(name, {orquil::browser::sync::UserUnitFolder(), *program, settingsFolder}, pages);
}

std::vector<std::u16string> SyncRunArguments(const std::u16string& name, bool scheduled)
{
    return {scheduled ? kScheduledRunWord : kImmediateRunWord, name + u".ini"};
}

bool RunFolderSyncNow(const std::u16string& name, const std::u16string& settingsFolder,
                      const std::optional<std::filesystem::path>& program)
{
    if (!IsUsableSyncName(name) || !program)
        return false;
    HANDLE process = orquil::StartProcess(*program, SyncRunArguments(name, false), std::filesystem::path(settingsFolder));
    if (!process)
        return false;
    CloseHandle(process);
    return true;
}

std::u16string SignatureText(std::uint32_t signature)
{
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int32_t>(signature));
    return Utf8ToUtf16(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

int GetWindowsVersionClass(const SystemVersion& version)
{
    const auto second = [&](char16_t c) { return version.servicePack.size() > 1 && version.servicePack[1] == c; };
    switch (version.platform) {
    case 1:
        if (version.major == 4 && version.minor == 0)
            return second(u'C') ? 2 : 1;
        if (version.major == 4 && version.minor == 10)
            return second(u'A') ? 4 : 3;
        if (version.major == 4 && version.minor == 90)
            return 5;
        return 1;
    case 2:
        if (version.major <= 4)
            return 6;
        if (version.major == 5 && version.minor == 0)
            return 7;
        if (version.major == 5 && version.minor == 1)
            return 8;
        return 1;
    default:
        return 0;
    }
}

} // namespace orquil::fileops::sync
