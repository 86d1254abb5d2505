/*
 * Works out which group of a grouped list an entry falls in. GetGroupKey picks a rule by tag and
 * gives a label, plus a number for pixel count, date taken and file size; GetKeywordGroups serves
 * keywords, of which an entry may have several. File size takes its classes from the shared
 * CMetadataGroupDefnStore, which must be initialised first. Where an entry has no value the label
 * is left as it was, and GetNoValueLabel has the words for that group.
 */
#include "metadata/CMetadataGrouper.h"

#include "core/LocaleFormat.h"
#include "metadata/CMetadataGroupDefn.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

namespace {

constexpr int kReadRecordOnly = 3;
constexpr int kReadAnywhere = 0;

std::u16string GroupWord(UINT id) { return orquil::lang::LoadString(id); }

// value becomes the index of the first class whose limit is not exceeded: 4000 x 3000 is exactly
// 12000000 and gives 5, one pixel more gives 6. The limits must ascend, and the 6 below must stay
// equal to the number of rows.
std::u16string PixelCountLabel(std::int64_t pixels, std::int64_t& value)
{
    struct PixelClass {
        std::int64_t upTo;
        UINT nameId;
    };
    static constexpr PixelClass kClasses[] = {{500000, 17129},  {1000000, 17128}, {2000000, 17122},
                                              {4000000, 17130}, {7000000, 17131}, {12000000, 17132}};
    if (pixels <= 0)
        return {};
    for (std::size_t i = 0; i < std::size(kClasses); ++i) {
        if (pixels <= kClasses[i].upTo) {
            value = static_cast<std::int64_t>(i);
            return GroupWord(kClasses[i].nameId);
        }
    }
    value = 6;
    return GroupWord(17133);
}

// value becomes the start of the day, month or year as a FILETIME number, so entries of one period
// share it: 15 May 2021 14:30 by month gives 1 May 2021 00:00. The stamp is split as stored, with
// no time zone shift.
std::u16string DateTakenLabel(IMetadataEntry& entry, int dateMode, std::int64_t& value)
{
    MetadataValue date;
    std::int64_t time = 0;
    // A time of 0 counts as no date.
    if (!entry.GetMetadataValue(83, date, kReadRecordOnly) || !date.GetInt64(time) || time == 0)
        return {};
    FILETIME fileTime;
    fileTime.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) & 0xFFFFFFFFu);
    fileTime.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(time) >> 32);
    SYSTEMTIME day{};
    if (!FileTimeToSystemTime(&fileTime, &day) || day.wMonth < 1 || day.wMonth > 12 || day.wDay < 1 || day.wDay > 31)
        return {};
    const auto locale = orquil::locale::UserLocale();
    std::u16string label;
    switch (dateMode) {
    case kGroupByDay:
        label = orquil::locale::FormatDatePicture(*locale, locale->longDatePattern, day);
        break;
    case kGroupByMonth:
        day.wDay = 1;
        label = orquil::locale::FormatDatePicture(*locale, u"MMMM, yyyy", day);
        break;
    case kGroupByYear:
        day.wDay = 1;
        day.wMonth = 1;
        label = orquil::locale::FormatDatePicture(*locale, u"yyyy", day);
        break;
    default:
        return {};
    }
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    FILETIME start{};
    // If the conversion fails, value stays as the caller set it, but the label is still returned.
    if (SystemTimeToFileTime(&day, &start))
        value = static_cast<std::int64_t>((static_cast<std::uint64_t>(start.dwHighDateTime) << 32) | start.dwLowDateTime);
    return label;
}

std::u16string FirstLetterLabel(IMetadataEntry& entry)
{
    const std::u16string path = entry.GetPath();
    // This is a view, so path must stay alive until the label is made.
    const std::u16string_view name = FileNameOfPath(path);
    if (name.empty())
        return {};
    // One code point, a surrogate pair kept whole.
    const std::size_t length = (name.size() > 1 && name[0] >= 0xD800 && name[0] <= 0xDBFF) ? 2 : 1;
    return orquil::text::ToUpper(name.substr(0, length));
}

} // namespace

// label is not cleared here: several branches leave it alone when there is no value, so the caller
// must pass it empty.
bool CMetadataGrouper::GetGroupKey(IMetadataEntry& entry, std::u16string& label, int tag, int dateMode,
                                   std::int64_t& value)
{
    value = 0;
    if (entry.IsFolder(1, true))
        return false;
    switch (tag) {
    case 6:
    case 7:
    case 17:
    case 31:
    case 56: {
        MetadataValue text;
        if (entry.GetMetadataValue(tag, text, kReadRecordOnly))
            text.GetDisplayText(label);
        return true;
    }
    case 21: {
        const std::int32_t rating = entry.GetRating(kReadRecordOnly);
        if (rating != 0)
            label = u" " + GroupWord(17078) + u" " + orquil::text::Utf8ToUtf16(std::to_string(rating));
        return true;
    }
    case 24:
        label = GroupWord(entry.IsTagged(kReadRecordOnly) ? 17212 : 17298);
        return true;
    case 28: {
        const bool developed = entry.IsDeveloped(kReadAnywhere);
        const bool edited = entry.IsImageEdited(kReadAnywhere);
        label = GroupWord(developed ? (edited ? 17121 : 17119) : (edited ? 17120 : 17118));
        return true;
    }
    case 47: {
        std::int32_t width = 0, height = 0;
        entry.GetWidth(width, kReadRecordOnly);
        entry.GetHeight(height, kReadRecordOnly);
        label = PixelCountLabel(std::int64_t{width} * height, value);
        // Widened before multiplying, as 60000 x 60000 is 3600000000 and does not fit a signed
        // 32-bit integer.
        return true;
    }
    case 83:
        label = DateTakenLabel(entry, dateMode, value);
        return true;
    case 8: {
        std::uint64_t size = 0;
        const bool known = entry.GetFileSize(size, kReadRecordOnly);
        CMetadataGroupDefnStore* store = CMetadataGroupDefnStore::Get();
        const MetadataGroupDefnList* definitions = store ? store->FindDefinitions(8) : nullptr;
        // Tested before known, so missing definitions give false even for an entry whose size is
        // unknown.
        if (!definitions)
            return false;
        if (!known)
            return true;
        // The classes do not overlap, so at most one matches and going on after it changes
        // nothing. 600000 bytes fall in 512000 to 1024000 and give value 2.
        for (std::size_t i = 0; i < definitions->size(); ++i) {
            const CMetadataGroupDefn* definition = (*definitions)[i].get();
            if (!definition)
                return false;
            if (definition->ContainsDouble(static_cast<double>(size))) {
                label = definition->GetName();
                value = static_cast<std::int64_t>(i);
            }
        }
        return true;
    }
    default:
        label = FirstLetterLabel(entry);
        return true;
    }
}

bool CMetadataGrouper::GetKeywordGroups(IMetadataEntry& entry, std::vector<std::u16string>& keywords)
{
    if (entry.IsFolder(1, true))
        return false;
    MetadataValue value;
    std::vector<std::u16string> paths;
    // Paths are added behind what the vector holds; without keywords nothing is added and the
    // result is still true.
    if (entry.GetMetadataValue(22, value, kReadRecordOnly) && value.GetKeywordPathList(paths))
        keywords.insert(keywords.end(), paths.begin(), paths.end());
    return true;
}

void CMetadataGrouper::GetNoValueLabel(int tag, std::u16string& label)
{
    // Kept for tags that have no words of their own below.
    UINT id = 17255;
    switch (tag) {
    case 6: id = 17251; break;
    case 7: id = 17253; break;
    case 8:
    case 47: id = 17254; break;
    case 17: id = 17249; break;
    case 21: id = 17248; break;
    case 22: id = 17247; break;
    case 31: id = 17318; break;
    case 56: id = 17250; break;
    case 83: id = 17252; break;
    default: break;
    }
    label = GroupWord(id);
}
