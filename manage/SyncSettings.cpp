/*
 * Keeps a folder synchronisation in three forms: a fixed-size settings struct, the catalogue
 * record that holds its bytes, and the text file that the separate program reads. The name ties
 * the steps together: it gives the file, the program's argument and the systemd unit, and the
 * functions that write files or start the program first put it through CheckSyncName. The settings
 * file has to be written before a start or a schedule, as neither of those writes it.
 */
#include "manage/SyncSettings.h"

#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "core/SystemdUnit.h"
#include "core/Volumes.h"
#include "platform/base/Text.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace orquil::browser::sync {

namespace {

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

constexpr char16_t kSection[] = u"Settings";
constexpr char16_t kFirstArgument[] = u"hchtde";
constexpr std::uint8_t kMarkerNone = 0xFF;

// 24 characters hold any 64-bit value, the longest being 20 with its sign, so the conversion
// cannot fail and error is not read. to_chars writes no terminator, so the length comes from end.
std::u16string Decimal(std::int64_t value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Utf8ToUtf16(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::u16string Flag(std::int32_t value)
{
    return value != 0 ? u"1" : u"0";
}

} // namespace

// The scan stops at the array's end as well, since a field filled from stored bytes may have no
// terminator; all 260 characters are then the path.
std::u16string FieldPath(const char16_t (&field)[kSyncPathLength])
{
    std::size_t length = 0;
    while (length < kSyncPathLength && field[length] != 0)
        ++length;
    return std::u16string(field, length);
}

bool SetFieldPath(char16_t (&field)[kSyncPathLength], const std::u16string& path)
{
    // At most 259 characters fit beside the terminator. An inner null is refused because FieldPath
    // would stop there and return a shorter path.
    if (path.size() >= kSyncPathLength || path.find(u'\0') != std::u16string::npos)
        return false;
    // The whole field is cleared so that no tail of a longer earlier path stays in the bytes
    // EncodeSettings copies.
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy(path.begin(), path.end(), field);
    return true;
}

// A plain copy of the struct's 1584 bytes; the order and size of its members are thus the stored
// format.
std::vector<std::uint8_t> EncodeSettings(const SyncFolderSettings& settings)
{
    std::vector<std::uint8_t> bytes(sizeof settings);
    std::memcpy(bytes.data(), &settings, sizeof settings);
    return bytes;
}

std::optional<SyncFolderSettings> DecodeSettings(const std::uint8_t* bytes, std::size_t length)
{
    // Checked before the copy, so a memory-card record's 1676 bytes never pass as folder settings.
    if (!bytes || length != sizeof(SyncFolderSettings))
        return std::nullopt;
    SyncFolderSettings settings;
    std::memcpy(&settings, bytes, sizeof settings);
    return settings;
}

// The first problem found is returned, so "../a" is reported as Separator, not ParentFolder. Dots
// inside a name count too: "a..b" is refused.
NameProblem CheckSyncName(const std::u16string& name)
{
    if (name.empty())
        return NameProblem::Empty;
    if (name.find_first_of(u"/\\") != std::u16string::npos)
        return NameProblem::Separator;
    if (name.find(u"..") != std::u16string::npos)
        return NameProblem::ParentFolder;
    for (const char16_t c : name) {
        if (c < 0x20 || c == 0x7F)
            return NameProblem::Control;
    }
    // Measured in UTF-8 with the suffix, as file systems commonly limit names in bytes: 83
    // three-byte characters give 249 + 4 = 253 and pass, 84 give 256 and are refused.
    if (Utf16ToUtf8(name + u".ini").size() > 255)
        return NameProblem::TooLong;
    return NameProblem::None;
}

std::u16string SyncSettingsFolder()
{
    std::u16string folder;
    if (!GetCommonAppDataFolder(nullptr, u"ZEL Systems", u"Sync", folder, true))
        return {};
    return folder;
}

bool WriteSyncSettingsFile(const SyncFolderSettings& settings, const std::u16string& name,
                           const std::u16string& folder)
{
    if (CheckSyncName(name) != NameProblem::None || folder.empty())
        return false;
    // A line break in a path would end its line and start another key.
    for (const std::u16string& path : {FieldPath(settings.srcpath), FieldPath(settings.dstpath),
                                       FieldPath(settings.LogFilePath)}) {
        // The name needs no such test, as CheckSyncName has already refused control characters.
        if (path.find_first_of(u"\r\n") != std::u16string::npos)
            return false;
    }
    const std::vector<std::u16string> lines{
        u"ConflictResult=" + Decimal(settings.ConflictResult),
        u"srcpath=" + FieldPath(settings.srcpath),
        u"dstpath=" + FieldPath(settings.dstpath),
        u"LogFilePath=" + FieldPath(settings.LogFilePath),
        u"StopOnErrors=" + Flag(settings.StopOnErrors),
        u"AutoReplaceOldFiles=" + Flag(settings.AutoReplaceOldFiles),
        u"LogFileDetails=" + Flag(settings.LogFileDetails),
        u"ShowCompletionDiag=" + Flag(settings.ShowCompletionDiag),
        // The serial as a signed 32-bit number, as the synchronisation program reads it.
        u"DestDriveSignature=" + Decimal(static_cast<std::int32_t>(settings.DestDriveSignature)),
        u"syncname=" + name,
    };
    const std::filesystem::path file = std::filesystem::path(folder) / std::filesystem::path(name + u".ini");
    return orquil::ini::WriteSection(kSection, lines, file.u16string());
}

std::filesystem::path SyncProgramPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path() / "OrquilSync";
}

// Only the file's name is passed, not its folder, so the program has to run in the settings
// folder. StartSyncProgram and the unit's WorkingDirectory both arrange that.
std::vector<std::u16string> SyncProgramArguments(const std::u16string& name)
{
    return {kFirstArgument, orquil::PathArgument(name + u".ini")};
}

bool StartSyncProgram(const std::u16string& name, const std::filesystem::path& program,
                      const std::u16string& settingsFolder)
{
    if (CheckSyncName(name) != NameProblem::None)
        return false;
    HANDLE process = orquil::StartProcess(program, SyncProgramArguments(name), std::filesystem::path(settingsFolder));
    if (!process)
        return false;
    // Nothing waits for the program: true means it was started, not that the synchronisation
    // worked.
    CloseHandle(process);
    return true;
}

const char* ScheduleCalendar(SyncSchedule schedule)
{
    switch (schedule) {
    case SyncSchedule::Hourly: return "hourly";
    case SyncSchedule::Daily: return "daily";
    case SyncSchedule::Weekly: return "weekly";
    case SyncSchedule::Monthly: return "monthly";
    }
    return "daily";
}

std::string SyncUnitName(const std::u16string& name)
{
    // Unit names take few characters: the name is known by its hash.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : Utf16ToUtf8(name)) {
        // Each byte is mixed in by xor and a multiplication that wraps at 64 bits. Other constants
        // would give an existing synchronisation another unit name, while its old timer stays
        // enabled.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string unit = "orquil-sync-";
    for (int shift = 60; shift >= 0; shift -= 4)
        unit += kHex[(hash >> shift) & 15];
    return unit;
}

std::filesystem::path UserUnitFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; a relative one is passed over for HOME, as the XDG rules ask.
    if (config && *config == '/')
        return std::filesystem::path(config) / "systemd" / "user";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".config" / "systemd" / "user";
}

// Scheduling the same name again writes the same two files, so a new schedule replaces the old
// text. The service and timer share their stem because a timer without a Unit= line starts the
// service of its own name.
bool ScheduleSync(const std::u16string& name, SyncSchedule schedule, const std::filesystem::path& program,
                  const std::u16string& settingsFolder, const std::filesystem::path& unitFolder)
{
    if (CheckSyncName(name) != NameProblem::None || settingsFolder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(unitFolder, error);
    const std::string unit = SyncUnitName(name);
    std::string exec = "ExecStart=" + SystemdUnitWord(program.string());
    for (const std::u16string& argument : SyncProgramArguments(name))
        exec += " " + SystemdUnitWord(Utf16ToUtf8(argument));
    const std::string service = "[Unit]\nDescription=" + SystemdUnitWord(Utf16ToUtf8(name)) +
                                "\n\n[Service]\nType=oneshot\nWorkingDirectory=" +
                                SystemdUnitPath(Utf16ToUtf8(settingsFolder)) + "\n" + exec + "\n";
    const std::string timer = "[Unit]\nDescription=" + SystemdUnitWord(Utf16ToUtf8(name)) + "\n\n[Timer]\nOnCalendar=" +
                              ScheduleCalendar(schedule) +
                              "\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n";
    if (!WriteSystemdUnitFile(unitFolder / (unit + ".service"), service) ||
        !WriteSystemdUnitFile(unitFolder / (unit + ".timer"), timer))
        return false;
    CommandRunner& runner = GetCommandRunner();
    // systemd has to reread its unit files before it can start the timer from the new text, so a
    // failed reload ends here.
    const CommandResult reload = runner.Run("systemctl", {"--user", "daemon-reload"}, {});
    if (!reload.started || reload.exitStatus != 0)
        return false;
    // With --now the timer starts at once; enabling alone would wait for the next start of
    // timers.target.
    const CommandResult enable = runner.Run("systemctl", {"--user", "enable", "--now", unit + ".timer"}, {});
    return enable.started && enable.exitStatus == 0;
}

bool IsFolderSyncRecord(const CDBSyncDeviceRec& record)
{
    return record.IS_PUSH == 1 && record.IS_PULL == kMarkerNone;
}

bool IsMemoryCardRecord(const CDBSyncDeviceRec& record)
{
    return record.IS_PUSH == kMarkerNone && record.IS_PULL == kMarkerNone;
}

// The index counts from 0 over matching records only. With a folder record without rules, a card,
// then folders A and B, index 1 passes A at counted 0 and returns B. The pointer goes into records
// and is valid only as long as that vector is unchanged.
const CDBSyncDeviceRec* FolderSyncAt(const std::vector<CDBSyncDeviceRec>& records, std::size_t index)
{
    std::size_t counted = 0;
    for (const CDBSyncDeviceRec& record : records) {
        // A record without settings takes no number.
        if (!IsFolderSyncRecord(record) || record.Rules.GetLength() == 0)
            continue;
        if (counted++ == index)
            return &record;
    }
    return nullptr;
}

const CDBSyncDeviceRec* MemoryCardAt(const std::vector<CDBSyncDeviceRec>& records, std::size_t index)
{
    std::size_t counted = 0;
    for (const CDBSyncDeviceRec& record : records) {
        // Cards have their own numbering and need the exact size, whereas FolderSyncAt takes rules
        // of any length above zero.
        if (!IsMemoryCardRecord(record) || record.Rules.GetLength() != kMemoryCardRulesSize)
            continue;
        if (counted++ == index)
            return &record;
    }
    return nullptr;
}

CDBSyncDeviceRec MakeFolderSyncRecord(SyncFolderSettings& settings, const std::u16string& name,
                                      std::uint32_t destinationSignature)
{
    // Written into the caller's settings too, and before EncodeSettings, so the stored bytes carry
    // it.
    settings.DestDriveSignature = destinationSignature;
    CDBSyncDeviceRec record;
    // The two markers go as one 16-bit value 0xFF01.
    record.IS_PUSH = 1;
    record.IS_PULL = kMarkerNone;
    record.NAME = name;
    // Signed, as in the settings file: 0xFFFFFFFE becomes "-2".
    record.DEV_IDENT = Decimal(static_cast<std::int32_t>(destinationSignature));
    const std::vector<std::uint8_t> bytes = EncodeSettings(settings);
    record.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record;
}

std::uint32_t DestinationSignature(const std::u16string& path)
{
    if (path.empty())
        return 0;
    const std::optional<VolumeInfo> volume = FindVolumeForPath(path);
    if (!volume || volume->network || !volume->hasSerial)
        return 0;
    return volume->serial;
}

std::optional<std::u16string> FindMemoryCard(const std::u16string& serialText)
{
    const std::string text = Utf16ToUtf8(serialText);
    std::uint64_t serial = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
    // The whole text must be an unsigned decimal of 32 bits: "-1", "12a" and "4294967296" all give
    // none. The 64-bit type lets the range be tested after parsing.
    if (error != std::errc() || end != text.data() + text.size() || serial > 0xFFFFFFFFull)
        return std::nullopt;
    const std::shared_ptr<VolumeProvider> provider = GetVolumeProvider();
    if (!provider)
        return std::nullopt;
    for (const VolumeInfo& volume : provider->GetVolumes()) {
        if (volume.removable && volume.hasSerial && volume.serial == serial)
            return volume.root;
    }
    return std::nullopt;
}

} // namespace orquil::browser::sync
