/*
 * Builds the texts that name a scope from string table words, names, values and dates. GetCaption
 * chooses by mode: a single mode gets the text of its own describer, a combined one gets the parts
 * joined behind a heading. Folder, date, keyword and category parts open a bracket with a count
 * and leave AppendNameList to add the names and close it. Nothing is stored between calls;
 * callbacks, match flags and the clock choice arrive in the CaptionContext.
 */
#include "browser/scope/ScopeCaptions.h"

#include "core/LocaleFormat.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>

namespace orquil::scope {
namespace {

constexpr UINT IDS_FOLDER = 785;
constexpr UINT IDS_FOLDERS = 815;
constexpr UINT IDS_CATEGORY = 786;
constexpr UINT IDS_CATEGORIES = 814;
constexpr UINT IDS_KEYWORD = 22617;
constexpr UINT IDS_KEYWORDS = 22618;
constexpr UINT IDS_DATE_RANGE = 787;
constexpr UINT IDS_DATE_RANGES = 813;
constexpr UINT IDS_RATING = 797;
constexpr UINT IDS_RATINGS = 829;
constexpr UINT IDS_LABEL = 22359;
constexpr UINT IDS_LABELS = 22346;
constexpr UINT IDS_METADATA_VALUE = 12109;
constexpr UINT IDS_METADATA_VALUES = 12110;
constexpr UINT IDS_MATCH_ALL = 811;
constexpr UINT IDS_MATCH_ANY = 812;
constexpr UINT IDS_JOIN_AND = 1320;
constexpr UINT IDS_JOIN_OR = 1321;
constexpr UINT IDS_JOIN_PARTS = 1322;
constexpr UINT IDS_FIELD_IS = 12098;
constexpr UINT IDS_UNRATED = 1397;
constexpr UINT IDS_NO_LABEL = 22352;
// The hour suffixes of a 12-hour range; the bundle holds the favourites' messages under 1120/1121.
constexpr UINT IDS_HOUR_AM = 1122;
constexpr UINT IDS_HOUR_PM = 1123;
constexpr UINT IDS_SEARCH_RESULTS = 1255;
constexpr UINT IDS_SELECTIVE_HEAD = 1254;
constexpr UINT IDS_NOTHING_SELECTED = 816;

struct HeadChoice {
    DWORD flag;
    UINT text;
};
// The order is the priority: DescribeOrganizeScope stops at the first entry whose flag is set, so
// with kOrganizeImageWell and kOrganizeTagged both set only text 1398 appears.
constexpr HeadChoice kHeadChoices[] = {
    {kOrganizeImageWell, 1398}, {kOrganizeEmbedPending, 21702}, {kOrganizeUncategorized, 1399},
    {kOrganizeNoKeywords, 22809}, {kOrganizeTagged, 155},
};

std::u16string Number(int value)
{
    // Digits and the minus sign are ASCII, so widening char by char gives correct UTF-16.
    std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

/// "0" before a number below 10.
std::u16string Padded(int value)
{
    return (value < 10 ? u"0" : u"") + Number(value);
}

/// ": a, b or c]", or just "]" beyond three names.
void AppendNameList(std::u16string& text, const std::vector<std::u16string>& names, const std::u16string& lastJoiner)
{
    // The text arrives with its bracket open and leaves with it closed, whatever the count. With
    // three names, index 1 gets the comma and index 2 the joiner; with four, the count already in
    // the text has to do.
    const std::size_t n = names.size();
    if (n > 0 && n <= 3) {
        text += u": ";
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                text += i + 1 == n ? u" " + lastJoiner + u" " : u", ";
            text += names[i];
        }
    }
    text += u"]";
}

void JoinPart(std::u16string& text, const std::u16string& part, const std::u16string& joiner)
{
    // The first part goes in without a joiner, so callers need not know which of their parts comes
    // first.
    text = text.empty() ? part : text + u" " + joiner + u" " + part;
}

std::u16string Date(const SYSTEMTIME& t, bool withDay)
{
    std::u16string text = Number(t.wYear) + u"/" + Padded(t.wMonth);
    if (withDay)
        text += u"/" + Padded(t.wDay);
    return text;
}

bool IsLastDayOfMonth(const SYSTEMTIME& t)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A zeroed SYSTEMTIME has month 0, which would index the table at -1.
    if (t.wMonth < 1 || t.wMonth > 12)
        return false;
    int days = kDays[t.wMonth - 1];
    const bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
    if (t.wMonth == 2 && leap)
        days = 29;
    return t.wDay == days;
}

// Tries the widest unit first, because whole years would also pass the month test and whole months
// the day test. 1 January 2022 to 31 December 2024 gives "2022 - 2024", 1 to 29 February 2024
// gives "2024/02", and all of 5 March 2024 gives "2024/03/05". What does not fill whole days is
// written with hours.
std::u16string DescribeRange(const CCalendarDateRange& range, const CaptionContext& context)
{
    FILETIME startTime{};
    FILETIME endTime{};
    range.GetStart(startTime);
    range.GetEnd(endTime);
    SYSTEMTIME s{};
    SYSTEMTIME e{};
    FileTimeToSystemTimeOrZero(startTime, &s);
    FileTimeToSystemTimeOrZero(endTime, &e);
    // Only the hour counts: a range is made of whole days when it starts in hour 0 and ends in
    // hour 23, whatever its minutes.
    const bool startOfDay = s.wHour == 0;
    const bool endOfDay = e.wHour == 23;
    if (startOfDay && endOfDay && s.wMonth == 1 && s.wDay == 1 && e.wMonth == 12 && e.wDay == 31)
        return s.wYear == e.wYear ? Number(s.wYear) : Number(s.wYear) + u" - " + Number(e.wYear);
    if (startOfDay && endOfDay && s.wDay == 1 && IsLastDayOfMonth(e)) {
        if (s.wYear == e.wYear && s.wMonth == e.wMonth)
            return Date(s, false);
        return Date(s, false) + u" - " + Date(e, false);
    }
    if (startOfDay && endOfDay) {
        if (s.wYear == e.wYear && s.wMonth == e.wMonth && s.wDay == e.wDay)
            return Date(s, true);
        return Date(s, true) + u" - " + Date(e, true);
    }
    const auto locale = orquil::locale::UserLocale();
    // The locale's designators only help to choose the clock: an empty one for the start hour
    // forces 24 hours. The suffixes that are shown come from the string table.
    const std::u16string& designator = s.wHour < 12 ? locale->am : locale->pm;
    const bool use24 = context.use24HourClock || designator.empty();
    auto hour12 = [&context](int hour) {
        // Hours 0 and 12 both show as 12; hour 0 takes the AM suffix, and hour 13 becomes 1 with
        // the PM suffix.
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        std::u16string suffix = context.String(hour < 12 ? IDS_HOUR_AM : IDS_HOUR_PM);
        return std::make_pair(Number(shown), suffix);
    };
    // A range within one clock hour is named by its start alone. On the 24-hour clock, 14:00 to
    // 14:59 on 5 March 2024 reads "2024/03/05 14:00"; an end at 16:59 adds " - 2024/03/05 16:59".
    const bool sameHour = s.wYear == e.wYear && s.wMonth == e.wMonth && s.wDay == e.wDay && s.wHour == e.wHour;
    if (use24) {
        std::u16string text = Date(s, true) + u" " + Padded(s.wHour) + u":00";
        if (!sameHour)
            text += u" - " + Date(e, true) + u" " + Padded(e.wHour) + u":59";
        return text;
    }
    const auto [startHour, startSuffix] = hour12(s.wHour);
    std::u16string text = Date(s, true) + u" " + startHour + u":00 " + startSuffix;
    if (!sameHour) {
        const auto [endHour, endSuffix] = hour12(e.wHour);
        text += u" - " + Date(e, true) + u" " + endHour + u" " + endSuffix;
    }
    return text;
}

} // namespace

std::u16string DescribeDateRange(const CCalendarDateRange& range, const CaptionContext& context)
{
    return DescribeRange(range, context);
}

std::u16string CaptionContext::String(UINT id) const
{
    return loadString ? loadString(id) : orquil::lang::LoadString(id);
}

std::u16string DescribeFolders(const ScopeSelection& scope, const CaptionContext& context)
{
    const int n = scope.folders.GetCount();
    // Zero folders take the singular word as well.
    std::u16string text = u"[" + Number(n) + u" " + context.String(n <= 1 ? IDS_FOLDER : IDS_FOLDERS);
    std::vector<std::u16string> names;
    for (int i = 0; i < n; ++i) {
        // A null entry still adds an empty name on the default path, so the number of names stays
        // equal to n and the limit of three applies to the real count.
        DirEntryRefCountPtr folder = scope.folders.GetAt(i);
        if (context.folderName)
            names.push_back(context.folderName(folder));
        else
            names.push_back(folder.IsNull() ? std::u16string() : folder->GetDisplayNameCached());
    }
    AppendNameList(text, names, context.String(IDS_JOIN_OR));
    return text;
}

// Adds its parts in a fixed order: head, ratings, labels, keywords, categories, metadata. A part
// needs its flag and a list that is not empty, except that categories go by their list alone.
// Ratings and labels are attached with IDS_JOIN_AND, the later parts with IDS_JOIN_PARTS. The
// answer is empty when nothing applies.
std::u16string DescribeOrganizeScope(const ScopeSelection& scope, const CaptionContext& context)
{
    std::u16string text;
    const DWORD flags = scope.organizeFlags;
    for (const HeadChoice& choice : kHeadChoices) {
        if (flags & choice.flag) {
            text = u"[" + context.String(choice.text) + u"]";
            break;
        }
    }
    if ((flags & kOrganizeRatings) && !scope.ratings.empty()) {
        const std::size_t n = scope.ratings.size();
        std::u16string part;
        std::size_t k = 0;
        // Going through the values rather than the list sorts the output: ratings 5, 1, 3 come out
        // as "1, 3 or 5" if the joiner reads "or". k counts the ratings written so far, so k == n
        // marks the last one.
        for (int v = 0; v <= 5; ++v) {
            for (std::int32_t rating : scope.ratings) {
                if (rating != v)
                    continue;
                ++k;
                if (v == 0)
                    part = u"[" + context.String(IDS_UNRATED);
                else if (part.empty())
                    part = u"[" + context.String(n > 1 ? IDS_RATINGS : IDS_RATING) + u": " + Number(v);
                else
                    part += (k == n ? u" " + context.String(IDS_JOIN_OR) + u" " : u", ") + Number(v);
            }
        }
        // Ratings outside 0 to 5 write nothing; without this test a list of only such values would
        // leave a lone "]".
        if (!part.empty())
            JoinPart(text, part + u"]", context.String(IDS_JOIN_AND));
    }
    if ((flags & kOrganizeLabels) && !scope.labels.empty()) {
        const std::size_t n = scope.labels.size();
        std::u16string part;
        // An empty label stands for the choice of no label. It is written first, wherever it is in
        // the list, and the named labels follow as alternatives.
        if (std::find(scope.labels.begin(), scope.labels.end(), std::u16string()) != scope.labels.end())
            part = u"[" + context.String(IDS_NO_LABEL);
        std::vector<std::u16string> named;
        for (const std::u16string& label : scope.labels)
            if (!label.empty())
                named.push_back(label);
        for (std::size_t i = 0; i < named.size(); ++i) {
            // The part is empty here only when no empty label was found, so n is then the number
            // of named labels and picks the right word form.
            if (part.empty())
                part = u"[" + context.String(n > 1 ? IDS_LABELS : IDS_LABEL) + u": " + named[i];
            else
                part += (i + 1 == named.size() ? u" " + context.String(IDS_JOIN_OR) + u" " : u", ") + named[i];
        }
        JoinPart(text, part + u"]", context.String(IDS_JOIN_AND));
    }
    // matchAll picks both the wording before the count and the joiner between the names, so the
    // two cannot disagree. A single item gets neither, only "1", its word and its name.
    auto namedPart = [&](std::size_t n, bool matchAll, UINT one, UINT several, const std::vector<std::u16string>& names) {
        std::u16string part = n > 1 ? u"[" + context.String(matchAll ? IDS_MATCH_ALL : IDS_MATCH_ANY) + u" " +
                                          Number(static_cast<int>(n)) + u" " + context.String(several)
                                    : u"[1 " + context.String(one);
        AppendNameList(part, names, context.String(matchAll ? IDS_JOIN_AND : IDS_JOIN_OR));
        JoinPart(text, part, context.String(IDS_JOIN_PARTS));
    };
    if ((flags & kOrganizeKeywords) && !scope.keywords.empty()) {
        std::vector<std::u16string> names;
        for (const CKeyword& keyword : scope.keywords)
            names.push_back(keyword.GetName());
        namedPart(names.size(), context.keywordMatchAll, IDS_KEYWORD, IDS_KEYWORDS, names);
    }
    if (!scope.categories.empty()) {
        std::vector<std::u16string> names;
        for (const CCategory& category : scope.categories)
            names.push_back(category.GetName());
        namedPart(names.size(), context.categoryMatchAll, IDS_CATEGORY, IDS_CATEGORIES, names);
    }
    if ((flags & kOrganizeMetadata) && !scope.metadataValues.empty()) {
        const std::size_t n = scope.metadataValues.size();
        std::u16string part;
        // Several values are given by their count alone; a single one is spelled out with its
        // field name.
        if (n > 1) {
            part = u"[" + Number(static_cast<int>(n)) + u" " + context.String(IDS_METADATA_VALUES);
        } else {
            const ScopeMetadataValue& value = scope.metadataValues.front();
            part = u"[" + context.String(IDS_METADATA_VALUE) + u": " + value.fieldName + u" " +
                   context.String(IDS_FIELD_IS) + u" " + value.value;
        }
        JoinPart(text, part + u"]", context.String(IDS_JOIN_PARTS));
    }
    return text;
}

std::u16string DescribeDateRanges(const ScopeSelection& scope, const CaptionContext& context)
{
    const std::size_t n = scope.dateRanges.size();
    // An empty answer here means that n is at least 1 below, so only 1 takes the singular.
    if (n == 0)
        return {};
    std::u16string text =
        u"[" + Number(static_cast<int>(n)) + u" " + context.String(n == 1 ? IDS_DATE_RANGE : IDS_DATE_RANGES);
    std::vector<std::u16string> names;
    for (const CCalendarDateRange& range : scope.dateRanges)
        names.push_back(DescribeRange(range, context));
    AppendNameList(text, names, context.String(IDS_JOIN_OR));
    return text;
}

std::u16string GetCaption(const ScopeSelection& scope, const CaptionContext& context)
{
    // The switch compares the whole mode, so a mode with further bits set, such as the selective
    // one, goes on to the joining code below even when it holds just one part.
    switch (scope.mode) {
    case kModeSearch: return context.String(IDS_SEARCH_RESULTS);
    case kModeFolders:
        if (scope.folders.GetCount() == 1) {
            DirEntryRefCountPtr folder = scope.folders.GetAt(0);
            // The callback receives the entry even when it is null; only the default path tests
            // for that.
            if (context.folderPath)
                return context.folderPath(folder);
            return folder.IsNull() ? std::u16string() : folder->GetDisplayPath();
        }
        return DescribeFolders(scope, context);
    case kModeOrganize: return DescribeOrganizeScope(scope, context);
    case kModeCalendar: return DescribeDateRanges(scope, context);
    default: break;
    }
    std::u16string text;
    auto join = [&](const std::u16string& part) {
        text = text.empty() ? context.String(IDS_SELECTIVE_HEAD) + part
                            : text + u" " + context.String(IDS_JOIN_PARTS) + u" " + part;
    };
    // A part needs both content and its mode bit: date ranges still held by the scope stay out of
    // the caption while kModeCalendar is off.
    if (scope.folders.GetCount() > 0 && (scope.mode & kModeFolders))
        join(DescribeFolders(scope, context));
    if (scope.HasOrganizeSelection() && (scope.mode & kModeOrganize))
        join(DescribeOrganizeScope(scope, context));
    if (!scope.dateRanges.empty() && (scope.mode & kModeCalendar))
        join(DescribeDateRanges(scope, context));
    return text.empty() ? context.String(IDS_NOTHING_SELECTED) : text;
}

} // namespace orquil::scope
