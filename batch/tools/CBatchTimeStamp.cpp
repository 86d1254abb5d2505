#include "batch/tools/CBatchTimeStamp.h"

#include "batch/tools/BatchFileHelpers.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace batchfiles;

constexpr unsigned IDS_TIME_CANNOT_OPEN = 4019;
constexpr unsigned IDS_TIME_NO_DATE_TAKEN = 4063;
constexpr unsigned IDS_TIME_NO_CATALOGUE_DATE = 4060;
constexpr unsigned IDS_TIME_EXIF_NOT_WRITTEN = 4248;
constexpr unsigned IDS_TIME_MODIFIED_NOT_SET = 4249;
constexpr unsigned IDS_TIME_CREATED_NOT_SET = 4246;
constexpr unsigned IDS_TIME_WRITE_PROTECTED = 4245;
constexpr unsigned IDS_TIME_READ_ONLY_QUESTION = 4123;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

FILETIME FromTicks(std::uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

/// UTC to local or back with the offset in force at that date.
std::uint64_t Convert(std::uint64_t ticks, bool toLocal)
{
    const FILETIME in = FromTicks(ticks);
    FILETIME out{};
    const BOOL ok = toLocal ? FileTimeToLocalFileTime(&in, &out) : LocalFileTimeToFileTime(&in, &out);
    return ok ? Ticks(out) : ticks;
}

} // namespace

CBatchTimeStamp::CBatchTimeStamp(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added,
                                 CDirRefTable* removed, const std::u16string& helpFileName)
    : CBatchOperation(host, changed, added, removed, helpFileName)
{
}

void CBatchTimeStamp::LoadSettings(const std::u16string& keyPath, CDirRefTable* entries)
{
    SetEntries(entries);
    m_keyPath = keyPath;
    rememberSettings = 1;
    fixedDate = 0;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    skipOptions = settings.ReadInt(u"BatchTimeStampSkipOptions", 0);
    autoClose = settings.ReadInt(u"BatchTimeStampAutoClose", 0);
    target = std::clamp(settings.ReadInt(u"BatchTimeStampSource", MODIFIED), 0, 3);
    mode = std::clamp(settings.ReadInt(u"BatchTimeStampDestination", SYNCHRONISE), 0, 3);
    source = std::clamp(settings.ReadInt(u"BatchTimeStampSyncTo", SOURCE_CREATED), 0, 4);
    earlier = settings.ReadInt(u"BatchTimeStampDirection", 0);
    hours = std::clamp(settings.ReadInt(u"BatchTimeStampHours", 1), 0, 32767);
    minutes = std::clamp(settings.ReadInt(u"BatchTimeStampMinutes", 0), 0, 59);
    seconds = std::clamp(settings.ReadInt(u"BatchTimeStampSeconds", 0), 0, 59);
    setOriginal = settings.ReadInt(u"BatchTimeStampOriginal", 1);
    setDigitized = settings.ReadInt(u"BatchTimeStampDigitized", 1);
    setDateTime = settings.ReadInt(u"BatchTimeStampDateTime", 1);
    std::uint64_t stored = 0;
    DWORD size = sizeof stored;
    // Eight bytes exactly: a value of another size is not a date this tool wrote.
    if (settings.ReadValue(u"BatchTimeStampSavedFileTime", &stored, &size) == 0 && size == sizeof stored &&
        (stored >> 63) == 0)
        fixedDate = stored;
}

void CBatchTimeStamp::SaveSettings()
{
    if (!rememberSettings)
        return;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"BatchTimeStampSkipOptions", skipOptions);
    settings.WriteInt(u"BatchTimeStampAutoClose", autoClose);
    settings.WriteInt(u"BatchTimeStampSource", target);
    settings.WriteInt(u"BatchTimeStampDestination", mode);
    settings.WriteInt(u"BatchTimeStampSyncTo", source);
    settings.WriteInt(u"BatchTimeStampDirection", earlier);
    settings.WriteInt(u"BatchTimeStampHours", hours);
    settings.WriteInt(u"BatchTimeStampMinutes", minutes);
    settings.WriteInt(u"BatchTimeStampSeconds", seconds);
    settings.WriteBinary(u"BatchTimeStampSavedFileTime", &fixedDate, sizeof fixedDate);
    settings.WriteInt(u"BatchTimeStampOriginal", setOriginal);
    settings.WriteInt(u"BatchTimeStampDigitized", setDigitized);
    settings.WriteInt(u"BatchTimeStampDateTime", setDateTime);
}

std::optional<std::uint64_t> CBatchTimeStamp::ReadDate(const DirEntryRefCountPtr& entry, int which, bool* local) const
{
    // which: a target number (0 date taken, 1 modified, 2 created, 3 catalogue).
    *local = which == DATE_TAKEN || which == CATALOGUE;
    const std::u16string path = entry->GetPath();
    if (which == DATE_TAKEN) {
        // The catalogue's copy first, the file when the catalogue has none.
        FILETIME taken{};
        if (!entry->GetExifDate(taken, kReadCatalogThenFile) || Ticks(taken) == 0)
            return std::nullopt;
        return Ticks(taken);
    }
    if (which == MODIFIED) {
        FILETIME time{};
        if (!GetFileTimeAndSize(path, &time, nullptr) || Ticks(time) == 0)
            return std::nullopt;
        return Ticks(time);
    }
    if (which == CREATED) {
        const std::optional<FILETIME> time = GetFileCreationTime(path);
        if (!time || Ticks(*time) == 0)
            return std::nullopt;
        return Ticks(*time);
    }
    if (which == CATALOGUE) {
        CAsset* asset = entry->GetAssetOrNull();
        FILETIME date{};
        if (asset == nullptr || entry->CannotOrganize(0, true) != 0 || !asset->GetDatabaseDate(date, 0) ||
            Ticks(date) == 0)
            return std::nullopt;
        return Ticks(date);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> CBatchTimeStamp::EarliestDate() const
{
    std::optional<std::uint64_t> earliest;
    for (int i = 0; i < GetEntryCount(); ++i) {
        const DirEntryRefCountPtr entry = GetEntry(i);
        if (!entry)
            continue;
        bool local = false;
        std::optional<std::uint64_t> date = ReadDate(entry, DATE_TAKEN, &local);
        if (!date)
            date = ReadDate(entry, MODIFIED, &local);
        if (!date)
            continue;
        const std::uint64_t ticks = local ? *date : Convert(*date, true);
        if (!earliest || ticks < *earliest)
            earliest = ticks;
    }
    return earliest;
}

bool CBatchTimeStamp::WriteOtherExifDates(const DirEntryRefCountPtr& entry, std::uint64_t ticks) const
{
    // The digitised and date-time fields follow the date taken where the settings ask for them.
    constexpr int kDateTimeTag = 62;
    constexpr int kDigitizedTag = 84;
    IEntryDataManager* data = entry->GetDataManager();
    CMetadataHandler* handler = data != nullptr ? data->GetMetadataHandler() : nullptr;
    std::vector<int> tags;
    for (const auto& [on, tag] : {std::pair{setDigitized, kDigitizedTag}, std::pair{setDateTime, kDateTimeTag}}) {
        const MetadataField* field = on != 0 && handler != nullptr ? handler->GetField(tag) : nullptr;
        if (field == nullptr)
            continue;
        if (!entry->SetMetadata(tag, MetadataValue(field, static_cast<std::int64_t>(ticks)), kUpdateRecordOnly, true))
            return false;
        tags.push_back(tag);
    }
    return tags.empty() || entry->WriteMetadata(tags.data(), static_cast<int>(tags.size()), false);
}

bool CBatchTimeStamp::Process(const Step& step)
{
    const int count = GetEntryCount();
    int readOnlyCount = 0;
    std::optional<std::uint64_t> earliest;
    for (int i = 0; i < count; ++i) {
        const DirEntryRefCountPtr entry = GetEntry(i);
        if (entry) {
            const std::u16string path = entry->GetPath();
            const DWORD attributes = GetFileAttributesW(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
                ++readOnlyCount;
            if (mode == FIXED_FIRST_KEEP_INTERVALS) {
                bool local = false;
                const std::optional<std::uint64_t> date = ReadDate(entry, target, &local);
                if (date && *date != 0 && (!earliest || *date < *earliest))
                    earliest = date;
            }
        }
        if (step && !step())
            return false;
    }
    if (readOnlyCount > 0 && GetHost() != nullptr && !GetHost()->ShowMessage(IDS_TIME_READ_ONLY_QUESTION, true))
        return false;
    if (!m_now) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        m_now = Convert(Ticks(now), true);
    }
    const bool targetLocal = target == DATE_TAKEN || target == CATALOGUE;
    for (int i = 0; i < count; ++i) {
        if (step && !step())
            break;
        const DirEntryRefCountPtr entry = GetEntry(i);
        if (!entry)
            continue;
        const std::u16string path = entry->GetPath();
        const std::string utf8 = Utf8(path);
        const bool readOnly = IsReadOnly(utf8);
        if (readOnly)
            SetReadOnly(utf8, false);
        std::optional<std::uint64_t> value;
        bool valueLocal = true;
        unsigned failure = 0;
        // A file that cannot be opened for writing is said to be so, whatever date was asked for.
        if (const int file = ::open(utf8.c_str(), O_RDWR | O_CLOEXEC); file >= 0)
            ::close(file);
        else
            failure = IDS_TIME_CANNOT_OPEN;
        switch (failure == 0 ? mode : -1) {
        case SYNCHRONISE:
            if (source == SOURCE_NOW) {
                value = m_now;
            } else {
                const int which = source == SOURCE_DATE_TAKEN   ? DATE_TAKEN
                                  : source == SOURCE_CREATED    ? CREATED
                                  : source == SOURCE_MODIFIED   ? MODIFIED
                                                                : CATALOGUE;
                value = ReadDate(entry, which, &valueLocal);
                if (!value)
                    failure = which == CATALOGUE ? IDS_TIME_NO_CATALOGUE_DATE
                              : which == DATE_TAKEN ? IDS_TIME_NO_DATE_TAKEN
                                                    : IDS_TIME_CANNOT_OPEN;
            }
            break;
        case FIXED:
            value = fixedDate;
            break;
        case FIXED_FIRST_KEEP_INTERVALS:
        case SHIFT: {
            const std::optional<std::uint64_t> own = ReadDate(entry, target, &valueLocal);
            if (!own) {
                failure = target == CATALOGUE ? IDS_TIME_NO_CATALOGUE_DATE
                          : target == DATE_TAKEN ? IDS_TIME_NO_DATE_TAKEN
                                                 : IDS_TIME_CANNOT_OPEN;
                break;
            }
            if (mode == SHIFT) {
                const std::int64_t span = ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * kTicksPerSecond;
                value = static_cast<std::uint64_t>(static_cast<std::int64_t>(*own) + (earlier ? -span : span));
            } else {
                // The fixed date is local; the file's own date is in its zone: keep the distance.
                const std::uint64_t base = valueLocal == targetLocal ? fixedDate : Convert(fixedDate, false);
                value = earliest ? base + (*own - *earliest) : base;
                valueLocal = targetLocal;
            }
            break;
        }
        default:
            break;
        }
        bool written = false;
        if (value && failure == 0) {
            std::uint64_t ticks = *value;
            // In a shift the value was read from the target itself and keeps its zone.
            if (mode != SHIFT && valueLocal != targetLocal)
                ticks = Convert(ticks, targetLocal);
            if (target == MODIFIED) {
                written = SetWriteTime(utf8, FromTicks(ticks));
                failure = written ? 0 : IDS_TIME_MODIFIED_NOT_SET;
            } else if (target == CREATED) {
                written = SetFileCreationTime(path, FromTicks(ticks));
                failure = written ? 0 : IDS_TIME_CREATED_NOT_SET;
            } else if (target == DATE_TAKEN) {
                // Written into the file's EXIF and then into its catalogue record.
                written = (setOriginal == 0 || entry->SetExifDate(FromTicks(ticks), kUpdateFileFirst)) &&
                          WriteOtherExifDates(entry, ticks);
                failure = written ? 0 : IDS_TIME_EXIF_NOT_WRITTEN;
            } else if (entry->CannotOrganize(0, true) != 0) {
                // The entry's folder keeps it out of the catalogue: its date may not change.
                failure = IDS_TIME_WRITE_PROTECTED;
            } else {
                // Only an item the catalogue holds has a catalogue date.
                CAsset* asset = entry->GetAssetOrNull();
                written = asset != nullptr && asset->SetDatabaseDate(FromTicks(ticks), kUpdateFileFirst, false);
                if (written) {
                    entry->GetAssetID(2);
                    entry->SaveRecord(true, false);
                }
                failure = written ? 0 : IDS_TIME_NO_CATALOGUE_DATE;
            }
        }
        if (readOnly)
            SetReadOnly(utf8, true);
        if (failure != 0) {
            AddErrorLine(failure, path);
            continue;
        }
        if (written && m_changed != nullptr)
            m_changed->Add(entry);
        RefreshEntry(entry, true, true);
    }
    return true;
}
