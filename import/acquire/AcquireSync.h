#pragma once
// Memory cards the acquire wizard knows again: the card is a sync device of the catalogue, keyed
// by its volume serial number, with a stored block of rules and one join record for every file
// taken from it and left on it. Here: the rules block as it is stored, the comparison of a card's
// files with the join records, the choice of what a finished transfer deletes and remembers, and
// the worker that cleans the card.

#include "catalog/interface/CDBRecords.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCatalogAccess;

namespace orquil::acquire {

/// The rules of one card, stored byte for byte as the device record's rules data: 32-bit
/// little-endian integers, then UTF-16 texts ending in a NUL.
struct AcquireSyncRules {
    std::int32_t RenameFiles;     ///< 0 keep names, 1 name by template
    std::int32_t AutoRotate;      ///< turn upright by the EXIF orientation
    std::int32_t ExtraOption;     ///< kept for the naming dialog; no step reads it
    std::int32_t ChooseImages;    ///< 1 show the choice page, 0 take every new picture
    std::int32_t DestinationMode; ///< 0 ask on the name page, 1 the pictures folder, 2 the stored folder
    std::int32_t DeleteMode;      ///< 0 ask after the first transfer, 1 delete what was acquired, 2 by DeleteChoice
    std::int32_t DeleteChoice;    ///< 0 keep and remember, 1 choose on the delete page, 2 delete all, 3 by rule
    std::int32_t DeleteRule;      ///< 0 keep a share free, 1 keep room for pictures, 2 older than a limit
    std::int32_t AgeUnit;         ///< 0 days, 1 weeks, 2 months, 3 years
    std::int32_t FolderPolicy;
    std::int32_t FreePercent;
    std::int32_t RoomForImages;
    std::int32_t AgeCount;
    char16_t NameTemplate[256];
    char16_t DestinationRoot[256];
    char16_t SubfolderName[300];
};
static_assert(std::endian::native == std::endian::little, "the rules block is stored as it lies in memory");
static_assert(sizeof(AcquireSyncRules) == 1676);
static_assert(offsetof(AcquireSyncRules, RenameFiles) == 0);
static_assert(offsetof(AcquireSyncRules, ChooseImages) == 12);
static_assert(offsetof(AcquireSyncRules, DeleteChoice) == 24);
static_assert(offsetof(AcquireSyncRules, AgeCount) == 48);
static_assert(offsetof(AcquireSyncRules, NameTemplate) == 52);
static_assert(offsetof(AcquireSyncRules, DestinationRoot) == 564);
static_assert(offsetof(AcquireSyncRules, SubfolderName) == 1076);

inline constexpr std::size_t kSyncRulesSize = sizeof(AcquireSyncRules);
/// Both kind bytes of an acquire sync device.
inline constexpr std::uint8_t kAcquireDeviceKind = 255;

/// The rules a card gets the first time it is met.
AcquireSyncRules DefaultSyncRules(std::u16string_view picturesFolder);
std::vector<std::uint8_t> SyncRulesToBytes(const AcquireSyncRules& rules);
/// Empty unless the block is exactly 1676 bytes; every text is cut at its own end.
std::optional<AcquireSyncRules> SyncRulesFromBytes(const std::uint8_t* bytes, std::size_t size);

/// A text field up to its NUL (or its end).
template <std::size_t N>
std::u16string RuleText(const char16_t (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return std::u16string(field, length);
}
/// Stores text cut to the field's room less its NUL; the rest of the field is cleared.
template <std::size_t N>
void SetRuleText(char16_t (&field)[N], std::u16string_view text)
{
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < N; ++i)
        field[i] = i < length ? text[i] : u'\0';
}

/// The device key of a card: its serial number read as a signed 32-bit decimal.
std::u16string SyncDeviceKey(DWORD serial);
/// The first acquire device with this key whose rules block has the stored size.
const CDBSyncDeviceRec* FindSyncDevice(const std::vector<CDBSyncDeviceRec>& devices, std::u16string_view key);
bool IsSyncDeviceNameFree(const std::vector<CDBSyncDeviceRec>& devices, std::u16string_view name);
/// prefix1, prefix2, ...: the first that no device is named.
std::u16string MakeDefaultDeviceName(const std::vector<CDBSyncDeviceRec>& devices, std::u16string_view prefix);

/// One file of the card as the wizard's list holds it.
struct SyncItem {
    std::u16string name;       ///< the name it gets in the destination (and is remembered by)
    std::u16string sourcePath; ///< its path on the card
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0; ///< FILETIME ticks; 0 when the file could not be read
    bool checked = true;
    bool transferred = false; ///< its copy succeeded in this run
};

/// Ticks every file, then unticks those remembered by name and last-write time. Answers the
/// number ticked.
int CheckNewDeviceImages(std::vector<SyncItem>& items, const std::vector<CDBJoinSyncDeviceAssetRec>& joins,
                         std::int64_t deviceId);

/// What a step of the sync bookkeeping asks of the catalogue and the card.
struct SyncPlan {
    std::vector<std::int64_t> joinsToDelete;
    std::vector<CDBJoinSyncDeviceAssetRec> joinsToAdd;
    std::vector<std::u16string> filesToDelete;
};

/// The delete page's Next: ticked files that were transferred are deleted, unticked transferred
/// files are remembered; files never copied are neither.
SyncPlan PlanDeletePageChoice(const std::vector<SyncItem>& items, std::int64_t deviceId);

struct CardSpace {
    bool known = false;
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
};

/// Oldest first by the full 64-bit last-write time.
bool CompareDeleteCandidates(const SyncItem& a, const SyncItem& b);

/// A date and time of day on the calendar (local time).
struct CalendarTime {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
/// The same date and time months earlier, the day held to the month's last; empty before 1900.
std::optional<CalendarTime> MonthsEarlier(const CalendarTime& time, int months);

/// The cut-off of rule 2 as FILETIME ticks, from now (FILETIME ticks, UTC); empty when nothing is
/// to be deleted.
std::optional<std::uint64_t> SyncAgeCutoff(const AcquireSyncRules& rules, std::uint64_t now);
/// The bytes rules 0 and 1 want freed (0 when the card is free enough or its space is unknown).
std::uint64_t SyncBytesToFree(const AcquireSyncRules& rules, const std::vector<SyncItem>& items,
                              const CardSpace& space);

/// After a transfer: rows remembered from earlier runs (same name and time) count as acquired;
/// then, by the rules, acquired rows are deleted from the card or remembered. A row whose copy
/// failed is never deleted nor remembered. Checks of the re-found rows are set in items.
SyncPlan PlanFinishSyncTransfer(const AcquireSyncRules& rules, std::vector<SyncItem>& items,
                                const std::vector<CDBJoinSyncDeviceAssetRec>& joins, std::int64_t deviceId,
                                const CardSpace& space, std::uint64_t now);

/// A card's record as the wizard loads it.
struct LoadedSyncDevice {
    std::int64_t id = 0;
    AcquireSyncRules rules{};
};

/// The catalogue side of the sync devices. Failures read as "none" and are otherwise passed over.
class CAcquireSyncStore {
public:
    explicit CAcquireSyncStore(CCatalogAccess& access) : m_access(access) {}

    /// Empty when the list cannot be read.
    std::optional<std::vector<CDBSyncDeviceRec>> Devices();
    std::optional<LoadedSyncDevice> Load(std::u16string_view key);
    /// The new record's id; 0 when it could not be stored.
    std::int64_t Register(std::u16string_view name, std::u16string_view key, const AcquireSyncRules& rules);
    bool UpdateRules(std::int64_t deviceId, const AcquireSyncRules& rules);
    /// The remembered files; empty when they cannot be read.
    std::vector<CDBJoinSyncDeviceAssetRec> Joins(std::int64_t deviceId);
    /// Applies the catalogue half of a plan.
    void Apply(const SyncPlan& plan);

private:
    CCatalogAccess& m_access;
};

/// Deletes the files one by one from the card below root, reporting each before it goes; stops at
/// the next file when cancel is set or the card is gone. A file that cannot be deleted is passed
/// over. Answers the number deleted.
std::size_t RunDeviceCleanup(const std::u16string& root, const std::vector<std::u16string>& files,
                             const std::atomic<bool>& cancel,
                             const std::function<void(std::size_t index, const std::u16string& path)>& progress);

} // namespace orquil::acquire
