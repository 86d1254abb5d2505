/*
 * Decides which files of a known memory card are new, which may be deleted after a transfer and
 * which are remembered, and carries the decisions out. A card is found by its serial key, its
 * rules are unpacked from the stored block, and its join records are compared with the files by
 * name and last-write time. The planning functions touch neither card nor catalogue: they return a
 * SyncPlan, whose record half goes to CAcquireSyncStore::Apply and whose file half suits
 * RunDeviceCleanup. File times are FILETIME ticks throughout, and 0 marks a time that could not be
 * read.
 */
#include "import/acquire/AcquireSync.h"

#include "filemodel/catalog/CCatalogAccess.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

namespace orquil::acquire {

namespace {

// FILETIME counts in steps of 100 nanoseconds.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 11'644'473'600;

// Widens char by char, which is right for ASCII only; the callers here pass decimal numbers.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::filesystem::path PathOf(const std::u16string& text) { return std::filesystem::path(text); }

// Builds the record that lets a later run recognise the file. Name and time must be stored just as
// CheckNewDeviceImages and SameTime compare them, or the file would be offered again as new.
CDBJoinSyncDeviceAssetRec JoinFor(const SyncItem& item, std::int64_t deviceId)
{
    CDBJoinSyncDeviceAssetRec join;
    join.SYNCDEV_ID = deviceId;
    join.ASSET_ID = 0;
    join.IS_DELETED = 255;
    join.DEVFILEPTH = item.name;
    join.Time1 = CDBTimestamp(item.lastWrite);
    return join;
}

// The item's time passes through the same conversion as in JoinFor, so both sides are compared in
// the stored form. An unread time matches nothing: such a file counts as new rather than as
// already taken.
bool SameTime(const CDBJoinSyncDeviceAssetRec& join, const SyncItem& item)
{
    return item.lastWrite != 0 && join.Time1 == CDBTimestamp(item.lastWrite);
}

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

AcquireSyncRules DefaultSyncRules(std::u16string_view picturesFolder)
{
    // Cleared as a whole first, so the text fields hold no stray characters when the block is
    // stored byte for byte.
    AcquireSyncRules rules{};
    rules.RenameFiles = 0;
    rules.AutoRotate = 1;
    rules.ExtraOption = 0;
    rules.ChooseImages = 0;
    rules.DestinationMode = 1;
    // Mode 2 with choice 0 means keep and remember, so a card met for the first time loses no
    // file. The share, room and age values below take effect only once choice 3 is set.
    rules.DeleteMode = 2;
    rules.DeleteChoice = 0;
    rules.DeleteRule = 0;
    rules.AgeUnit = 1;
    rules.FolderPolicy = 0;
    rules.FreePercent = 80;
    rules.RoomForImages = 100;
    rules.AgeCount = 1;
    SetRuleText(rules.DestinationRoot, picturesFolder);
    return rules;
}

std::vector<std::uint8_t> SyncRulesToBytes(const AcquireSyncRules& rules)
{
    // The block is the structure's memory image: 13 integers of 4 bytes and 812 characters of 2
    // bytes make 1676 bytes, with no padding. Reordering or resizing a field would make stored
    // cards unreadable.
    std::vector<std::uint8_t> bytes(kSyncRulesSize);
    std::memcpy(bytes.data(), &rules, kSyncRulesSize);
    return bytes;
}

std::optional<AcquireSyncRules> SyncRulesFromBytes(const std::uint8_t* bytes, std::size_t size)
{
    // The size is checked before anything is copied, so a block of another length is refused
    // instead of being read in part.
    if (!bytes || size != kSyncRulesSize)
        return std::nullopt;
    AcquireSyncRules rules;
    std::memcpy(&rules, bytes, kSyncRulesSize);
    // A stored text without its NUL ends at its field.
    rules.NameTemplate[255] = 0;
    rules.DestinationRoot[255] = 0;
    rules.SubfolderName[299] = 0;
    return rules;
}

std::u16string SyncDeviceKey(DWORD serial)
{
    // The sign matters, because the key is compared as text: serial 0xFFFFFFFF gives "-1", not
    // "4294967295". Another format would no longer find cards already stored.
    return Ascii(std::to_string(static_cast<std::int32_t>(serial)));
}

// The result points into devices and is valid only as long as that vector is unchanged. Checking
// the block length here lets an entry with a damaged block be passed over in favour of a later one
// with the same key.
const CDBSyncDeviceRec* FindSyncDevice(const std::vector<CDBSyncDeviceRec>& devices, std::u16string_view key)
{
    for (const CDBSyncDeviceRec& device : devices) {
        if (device.DEV_IDENT == key && device.IS_PUSH == kAcquireDeviceKind && device.IS_PULL == kAcquireDeviceKind &&
            device.Rules.GetLength() == kSyncRulesSize)
            return &device;
    }
    return nullptr;
}

bool IsSyncDeviceNameFree(const std::vector<CDBSyncDeviceRec>& devices, std::u16string_view name)
{
    return std::none_of(devices.begin(), devices.end(),
                        [&](const CDBSyncDeviceRec& device) { return device.NAME == name; });
}

std::u16string MakeDefaultDeviceName(const std::vector<CDBSyncDeviceRec>& devices, std::u16string_view prefix)
{
    // One more candidate than there are devices is always free.
    for (std::size_t n = 1;; ++n) {
        // Gaps are filled first: if prefix1 and prefix3 are taken, the answer is prefix2.
        std::u16string candidate = std::u16string(prefix) + Ascii(std::to_string(n));
        if (IsSyncDeviceNameFree(devices, candidate) || n > devices.size())
            return candidate;
    }
}

// Earlier ticks are overwritten. A remembered name with a different time stays ticked, since
// cameras reuse names for new pictures, and records of other devices are ignored.
int CheckNewDeviceImages(std::vector<SyncItem>& items, const std::vector<CDBJoinSyncDeviceAssetRec>& joins,
                         std::int64_t deviceId)
{
    int ticked = 0;
    for (SyncItem& item : items) {
        item.checked = true;
        for (const CDBJoinSyncDeviceAssetRec& join : joins) {
            if (join.SYNCDEV_ID == deviceId && join.DEVFILEPTH == item.name && SameTime(join, item)) {
                item.checked = false;
                break;
            }
        }
        ticked += item.checked ? 1 : 0;
    }
    return ticked;
}

// A tick means "delete" here, whereas PlanFinishSyncTransfer reads it as "chosen for copying", so
// the ticks must be set for this purpose before the call. Existing records are not removed by this
// plan.
SyncPlan PlanDeletePageChoice(const std::vector<SyncItem>& items, std::int64_t deviceId)
{
    SyncPlan plan;
    for (const SyncItem& item : items) {
        if (!item.transferred)
            continue;
        if (item.checked)
            plan.filesToDelete.push_back(item.sourcePath);
        else
            plan.joinsToAdd.push_back(JoinFor(item, deviceId));
    }
    return plan;
}

// Compared, not subtracted, so no difference is cut to a smaller type. The strict "less" is what
// the sort requires.
bool CompareDeleteCandidates(const SyncItem& a, const SyncItem& b) { return a.lastWrite < b.lastWrite; }

std::optional<CalendarTime> MonthsEarlier(const CalendarTime& time, int months)
{
    if (months < 0 || time.month < 1 || time.month > 12)
        return std::nullopt;
    // Months are counted from year 0, so borrowing across a year needs no special case. One month
    // before 31 March 2024 is 2024 * 12 + 2 - 1 = 24289, which is year 2024 and month 2; the day
    // is then held to 29.
    const long long total = static_cast<long long>(time.year) * 12 + (time.month - 1) - months;
    CalendarTime result = time;
    result.year = static_cast<int>(total / 12);
    result.month = static_cast<int>(total % 12) + 1;
    // Must come before DaysInMonth: a negative total can leave a month below 1, which would index
    // outside its table.
    if (total < 0 || result.year < 1900)
        return std::nullopt;
    result.day = std::clamp(time.day, 1, DaysInMonth(result.year, result.month));
    return result;
}

// Days and weeks are fixed spans taken straight from the ticks; months and years go through the
// local calendar, because their length varies. A negative count or an unknown unit gives no
// cut-off, so nothing is deleted.
std::optional<std::uint64_t> SyncAgeCutoff(const AcquireSyncRules& rules, std::uint64_t now)
{
    if (rules.AgeCount < 0)
        return std::nullopt;
    const auto count = static_cast<std::uint64_t>(rules.AgeCount);
    switch (rules.AgeUnit) {
    case 0:
    case 1: {
        // Two weeks are 2 * 86,400 * 7 = 1,209,600 seconds, then turned into ticks.
        const std::uint64_t span = count * 86'400 * (rules.AgeUnit == 1 ? 7 : 1) * kTicksPerSecond;
        // Without this check the unsigned subtraction would wrap to a huge cut-off and make new
        // files look old.
        if (span > now)
            return std::nullopt;
        return now - span;
    }
    case 2:
    case 3: {
        const std::time_t seconds = static_cast<std::time_t>(static_cast<std::int64_t>(now / kTicksPerSecond) -
                                                             kEpochDifference);
        std::tm local{};
        if (!localtime_r(&seconds, &local))
            return std::nullopt;
        const CalendarTime here{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour,        local.tm_min,     local.tm_sec};
        const long long months = rules.AgeUnit == 3 ? static_cast<long long>(count) * 12 : count;
        // The limit keeps the count within int for the cast below; 3 years arrive here as 36
        // months.
        if (months > 12LL * 10'000)
            return std::nullopt;
        const auto earlier = MonthsEarlier(here, static_cast<int>(months));
        if (!earlier)
            return std::nullopt;
        std::tm then{};
        then.tm_year = earlier->year - 1900;
        then.tm_mon = earlier->month - 1;
        then.tm_mday = earlier->day;
        then.tm_hour = earlier->hour;
        then.tm_min = earlier->minute;
        then.tm_sec = earlier->second;
        // Lets mktime work out whether summer time applied on the earlier date. Carrying over
        // today's state could move the cut-off by an hour.
        then.tm_isdst = -1;
        const std::time_t cut = std::mktime(&then);
        // -1 is both mktime's error answer and the last second of 1969 in UTC, so it is taken as a
        // failure only for later years.
        if (cut == static_cast<std::time_t>(-1) && earlier->year > 1969)
            return std::nullopt;
        const std::int64_t fromEpoch = static_cast<std::int64_t>(cut) + kEpochDifference;
        if (fromEpoch <= 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(fromEpoch) * kTicksPerSecond;
    }
    default:
        return std::nullopt;
    }
}

std::uint64_t SyncBytesToFree(const AcquireSyncRules& rules, const std::vector<SyncItem>& items,
                              const CardSpace& space)
{
    // With unknown space the need cannot be worked out, and answering 0 keeps the files on the
    // card.
    if (!space.known)
        return 0;
    std::uint64_t wanted = 0;
    if (rules.DeleteRule == 0) {
        const auto percent = static_cast<std::uint64_t>(std::clamp(rules.FreePercent, 0, 100));
        // Hundreds and remainder are multiplied separately, so a large card cannot overflow the
        // product. For 1,050 bytes and 80 percent: 10 * 80 + 50 * 80 / 100 = 840.
        wanted = space.totalBytes / 100 * percent + space.totalBytes % 100 * percent / 100;
    } else if (rules.DeleteRule == 1) {
        if (items.empty())
            return 0;
        std::uint64_t total = 0;
        for (const SyncItem& item : items)
            total += item.size;
        // The average covers every listed file, acquired or not, plus 15 percent, and room is
        // counted for one picture more than asked. Files of 3,000 and 5,000 bytes average 4,000,
        // raised to 4,600; room for 100 pictures then wants 101 * 4,600 = 464,600 bytes.
        const auto average = static_cast<std::uint64_t>(static_cast<double>(total / items.size()) * 1.15);
        const auto room = static_cast<std::uint64_t>(std::max(rules.RoomForImages, 0)) + 1;
        wanted = room * average;
    }
    return wanted > space.freeBytes ? wanted - space.freeBytes : 0;
}

// Works in a fixed order: settle which rows are acquired, choose the way of deleting, drop the old
// records of acquired rows, pick the files to delete, and remember what is left.
SyncPlan PlanFinishSyncTransfer(const AcquireSyncRules& rules, std::vector<SyncItem>& items,
                                const std::vector<CDBJoinSyncDeviceAssetRec>& joins, std::int64_t deviceId,
                                const CardSpace& space, std::uint64_t now)
{
    SyncPlan plan;
    // Acquired: copied in this run, or remembered from an earlier one and still on the card (the
    // same name and the same time: a reused name is another picture).
    std::vector<bool> acquired(items.size());
    // Kept apart from the tick, because a ticked row whose copy failed must not be deleted from
    // the card.
    for (std::size_t i = 0; i < items.size(); ++i)
        acquired[i] = items[i].checked && items[i].transferred;
    for (const CDBJoinSyncDeviceAssetRec& join : joins) {
        if (join.SYNCDEV_ID != deviceId)
            continue;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Only unticked rows are looked at, so a failed copy cannot become acquired through an
            // old record.
            if (!items[i].checked && items[i].name == join.DEVFILEPTH && SameTime(join, items[i])) {
                items[i].checked = true;
                acquired[i] = true;
                break;
            }
        }
    }
    // Choice 1 is the delete page's, and an unresolved mode 0 is settled by the delete settings
    // first: the records stay as they are.
    const bool keepAll = rules.DeleteMode == 2 && rules.DeleteChoice == 0;
    // Mode 1 outranks the choice: with mode 1 and choice 3 everything acquired is deleted and the
    // rule is not consulted.
    const bool deleteAll = rules.DeleteMode == 1 || rules.DeleteChoice == 2;
    const bool byRule = rules.DeleteChoice == 3 && !items.empty();
    // The plan is empty here, but the ticks of re-found rows have already been set in items.
    if (!keepAll && !deleteAll && !byRule)
        return plan;
    // The records of acquired rows are written anew (or go with the file).
    std::set<std::u16string> acquiredNames;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (acquired[i])
            acquiredNames.insert(items[i].name);
    // Matched by name alone, so the outdated record of a reused name goes too. The file is then
    // held by one new record with its present time, or by none if it is deleted.
    for (const CDBJoinSyncDeviceAssetRec& join : joins)
        if (join.SYNCDEV_ID == deviceId && acquiredNames.count(join.DEVFILEPTH))
            plan.joinsToDelete.push_back(join.ID);

    std::vector<bool> deleted(items.size());
    // Reads the deleted marks, so it must run after the last remove; earlier, it would also record
    // files about to vanish.
    const auto remember = [&] {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (acquired[i] && !deleted[i])
                plan.joinsToAdd.push_back(JoinFor(items[i], deviceId));
    };
    const auto remove = [&](std::size_t i) {
        deleted[i] = true;
        plan.filesToDelete.push_back(items[i].sourcePath);
    };

    if (keepAll) {
        remember();
    } else if (deleteAll) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (acquired[i])
                remove(i);
    } else {
        // Row numbers are sorted instead of the rows, which keeps acquired and deleted aligned
        // with items and leaves the caller's list in its order. Equal times stay in list order.
        std::vector<std::size_t> order(items.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return CompareDeleteCandidates(items[a], items[b]); });
        if (rules.DeleteRule == 2) {
            if (const auto cutoff = SyncAgeCutoff(rules, now))
                for (std::size_t i : order)
                    if (acquired[i] && items[i].lastWrite != 0 && items[i].lastWrite < *cutoff)
                        remove(i);
        } else {
            // Deletes from the oldest until enough is freed, and may overshoot by part of a file:
            // with 500 bytes wanted and files of 300 and 400, the first leaves 200 and the second
            // ends it. If the acquired files do not suffice, the rest of the need is left unmet.
            std::uint64_t left = SyncBytesToFree(rules, items, space);
            for (std::size_t i : order) {
                if (left == 0)
                    break;
                // A file whose time could not be read has no place in the age order.
                if (!acquired[i] || items[i].lastWrite == 0)
                    continue;
                remove(i);
                left = items[i].size >= left ? 0 : left - items[i].size;
            }
        }
        remember();
    }
    return plan;
}

// An unreadable list is told apart from an empty one, which is a valid answer for a catalogue
// without cards.
std::optional<std::vector<CDBSyncDeviceRec>> CAcquireSyncStore::Devices()
{
    std::vector<CDBSyncDeviceRec> devices;
    if (!m_access.GetSyncDeviceList(devices))
        return std::nullopt;
    return devices;
}

// Gives the same empty answer for an unknown card and an unreadable catalogue; a caller that must
// tell them apart has to ask Devices. Id and rules are copied out, because the record found lives
// in the local list.
std::optional<LoadedSyncDevice> CAcquireSyncStore::Load(std::u16string_view key)
{
    const auto devices = Devices();
    if (!devices)
        return std::nullopt;
    const CDBSyncDeviceRec* device = FindSyncDevice(*devices, key);
    if (!device)
        return std::nullopt;
    const auto rules = SyncRulesFromBytes(device->Rules.Get(), device->Rules.GetLength());
    if (!rules)
        return std::nullopt;
    return LoadedSyncDevice{device->SYNCDEV_ID, *rules};
}

// Neither name nor key is compared with existing devices, so a free name has to be chosen
// beforehand. Both kind fields and the full block size are needed for FindSyncDevice to find the
// record again.
std::int64_t CAcquireSyncStore::Register(std::u16string_view name, std::u16string_view key,
                                         const AcquireSyncRules& rules)
{
    CDBSyncDeviceRec device;
    device.NAME = std::u16string(name);
    device.DEV_IDENT = std::u16string(key);
    device.IS_PUSH = kAcquireDeviceKind;
    device.IS_PULL = kAcquireDeviceKind;
    const auto bytes = SyncRulesToBytes(rules);
    device.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return m_access.AddSyncDevice(device) ? device.SYNCDEV_ID : 0;
}

bool CAcquireSyncStore::UpdateRules(std::int64_t deviceId, const AcquireSyncRules& rules)
{
    const auto devices = Devices();
    if (!devices)
        return false;
    // Edits a copy of the complete record, so its name, key and kinds are written back unchanged
    // with the new rules.
    for (CDBSyncDeviceRec device : *devices) {
        if (device.SYNCDEV_ID != deviceId)
            continue;
        const auto bytes = SyncRulesToBytes(rules);
        device.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return m_access.EditSyncDevice(device);
    }
    return false;
}

std::vector<CDBJoinSyncDeviceAssetRec> CAcquireSyncStore::Joins(std::int64_t deviceId)
{
    std::vector<CDBJoinSyncDeviceAssetRec> joins;
    // Clearing drops anything a failed query may have left behind. With no records,
    // CheckNewDeviceImages then ticks every file as new.
    if (!m_access.GetJoinSyncDeviceAssetListBySyncDevice(deviceId, 0, joins))
        joins.clear();
    return joins;
}

// The plan's files are not touched here, so they must be deleted separately. Old records go first,
// so a rewritten one does not stand beside its predecessor.
void CAcquireSyncStore::Apply(const SyncPlan& plan)
{
    for (std::int64_t id : plan.joinsToDelete)
        m_access.DeleteJoinSyncDeviceAsset(id);
    for (CDBJoinSyncDeviceAssetRec join : plan.joinsToAdd)
        m_access.AddJoinSyncDeviceAsset(join);
}

// cancel is atomic so that another thread can set it while this loop runs; it is read between
// files, and a deletion already begun is completed.
std::size_t RunDeviceCleanup(const std::u16string& root, const std::vector<std::u16string>& files,
                             const std::atomic<bool>& cancel,
                             const std::function<void(std::size_t index, const std::u16string& path)>& progress)
{
    std::size_t deleted = 0;
    std::error_code ec;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (cancel.load())
            break;
        // A card taken out ends the clean-up: nothing more can go.
        if (!std::filesystem::is_directory(PathOf(root), ec))
            break;
        if (progress)
            progress(i, files[i]);
        // The error code form does not throw on a file system error, so the loop goes on with the
        // next file. A file that is already gone also answers false and is not counted.
        if (std::filesystem::remove(PathOf(files[i]), ec))
            ++deleted;
    }
    return deleted;
}

} // namespace orquil::acquire
