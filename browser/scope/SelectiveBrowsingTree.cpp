#include "browser/scope/SelectiveBrowsingTree.h"

#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <charconv>

namespace orquil::scope {

namespace {

constexpr UINT SBT_IDS_FOLDER = 785;
constexpr UINT SBT_IDS_FOLDERS = 815;
constexpr UINT SBT_IDS_ORGANIZE_ITEM = 795;
constexpr UINT SBT_IDS_ORGANIZE_ITEMS = 825;
constexpr UINT SBT_IDS_DATE_RANGE = 787;
constexpr UINT SBT_IDS_DATE_RANGES = 813;
constexpr UINT SBT_IDS_NOT_INCLUDED = 810;
constexpr UINT SBT_IDS_MATCH_ALL = 811;
constexpr UINT SBT_IDS_MATCH_ANY = 812;
constexpr UINT SBT_IDS_UNRATED = 1397;
constexpr UINT SBT_IDS_FIRST_RATING = 2114;
constexpr UINT SBT_IDS_NO_LABEL = 22352;

struct SbtGroupStrings {
    UINT one;
    UINT many;
};
constexpr SbtGroupStrings kSbtCategoryStrings{786, 814};
constexpr SbtGroupStrings kSbtKeywordStrings{22617, 22618};
constexpr SbtGroupStrings kSbtRatingStrings{797, 829};
constexpr SbtGroupStrings kSbtLabelStrings{22359, 22346};
constexpr SbtGroupStrings kSbtMetadataStrings{12109, 12110};

struct SbtSpecialRow {
    DWORD flag;
    int kind;
    UINT text;
};
constexpr SbtSpecialRow kSbtSpecialRows[] = {
    {kOrganizeImageWell, kSbImageWell, 1398},         {kOrganizeEmbedPending, kSbEmbedPending, 21702},
    {kOrganizeUncategorized, kSbUncategorized, 1399}, {kOrganizeNoKeywords, kSbNoKeywords, 22809},
    {kOrganizeTagged, kSbTagged, 155},
};

std::u16string SbtCount(std::size_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

void SbtSortByText(std::vector<SelectiveBrowsingRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const SelectiveBrowsingRow& a, const SelectiveBrowsingRow& b) {
        return orquil::text::CompareNoCase(a.text, b.text) < 0;
    });
}

SelectiveBrowsingRow SbtRow(int kind, std::u16string text)
{
    SelectiveBrowsingRow row;
    row.kind = kind;
    row.text = std::move(text);
    return row;
}

/// "[1] category" for one child; "any\n[2] categories" (or "all") for more.
SelectiveBrowsingRow SbtGroup(int kind, std::vector<SelectiveBrowsingRow> children, SbtGroupStrings strings, bool matchAll,
                           const CaptionContext& context)
{
    SelectiveBrowsingRow group;
    group.kind = kind;
    const std::u16string count = u"[" + SbtCount(children.size()) + u"] ";
    if (children.size() == 1)
        group.text = count + context.String(strings.one);
    else
        group.text = context.String(matchAll ? SBT_IDS_MATCH_ALL : SBT_IDS_MATCH_ANY) + u"\n" + count + context.String(strings.many);
    SbtSortByText(children);
    group.children = std::move(children);
    return group;
}

SelectiveBrowsingRow SbtHead(int kind, UINT one, UINT many, std::size_t pluralCount, std::size_t count, bool included,
                          const CaptionContext& context)
{
    SelectiveBrowsingRow head;
    head.kind = kind;
    head.text = context.String(pluralCount < 2 ? one : many) + u" [" + SbtCount(count) + u"]";
    head.included = included;
    if (!included)
        head.note = context.String(SBT_IDS_NOT_INCLUDED);
    return head;
}

std::u16string SbtFolderTitle(const DirEntryRefCountPtr& folder, const CaptionContext& context)
{
    DirEntryRefCountPtr shown = folder;
    // A shortcut is shown by the folder it leads to.
    if (shown->IsShortcut())
        if (DirEntryRefCountPtr target = shown->GetShortcutTarget(); !target.IsNull())
            shown = target;
    return context.folderName ? context.folderName(shown) : shown->GetDisplayNameCached();
}

} // namespace

std::vector<SelectiveBrowsingRow> BuildSelectiveBrowsingTree(const ScopeSelection& scope, const CaptionContext& context)
{
    std::vector<SelectiveBrowsingRow> heads;

    const std::size_t folderCount = static_cast<std::size_t>(scope.folders.GetCount());
    SelectiveBrowsingRow folders =
        SbtHead(kSbFoldersHead, SBT_IDS_FOLDER, SBT_IDS_FOLDERS, folderCount, folderCount, scope.HasMode(kModeFolders), context);
    for (const DirEntryRefCountPtr& folder : scope.folders) {
        if (folder.IsNull())
            continue;
        SelectiveBrowsingRow row = SbtRow(kSbFolder, SbtFolderTitle(folder, context));
        row.folder = folder;
        folders.children.push_back(std::move(row));
    }
    SbtSortByText(folders.children);
    heads.push_back(std::move(folders));

    const DWORD flags = scope.organizeFlags;
    std::vector<SelectiveBrowsingRow> specials;
    for (const SbtSpecialRow& special : kSbtSpecialRows)
        if (flags & special.flag)
            specials.push_back(SbtRow(special.kind, context.String(special.text)));
    SbtSortByText(specials);
    std::size_t total = specials.size();
    std::vector<SelectiveBrowsingRow> groups;
    if ((flags & kOrganizeRatings) && !scope.ratings.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (std::int32_t rating : scope.ratings)
            rows.push_back(SbtRow(kSbRating, context.String(rating == 0 ? SBT_IDS_UNRATED
                                                                     : SBT_IDS_FIRST_RATING + static_cast<UINT>(rating))));
        total += rows.size();
        groups.push_back(SbtGroup(kSbRatingsGroup, std::move(rows), kSbtRatingStrings, false, context));
    }
    if ((flags & kOrganizeLabels) && !scope.labels.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const std::u16string& label : scope.labels)
            rows.push_back(SbtRow(kSbLabel, label.empty() ? context.String(SBT_IDS_NO_LABEL) : label));
        total += rows.size();
        groups.push_back(SbtGroup(kSbLabelsGroup, std::move(rows), kSbtLabelStrings, false, context));
    }
    if ((flags & kOrganizeKeywords) && !scope.keywords.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const CKeyword& keyword : scope.keywords)
            rows.push_back(SbtRow(kSbKeyword, keyword.GetName()));
        total += rows.size();
        groups.push_back(SbtGroup(kSbKeywordsGroup, std::move(rows), kSbtKeywordStrings, context.keywordMatchAll, context));
    }
    if (!scope.categories.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const CCategory& category : scope.categories)
            rows.push_back(SbtRow(kSbCategory, category.GetName()));
        total += rows.size();
        groups.push_back(
            SbtGroup(kSbCategoriesGroup, std::move(rows), kSbtCategoryStrings, context.categoryMatchAll, context));
    }
    if ((flags & kOrganizeMetadata) && !scope.metadataValues.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const ScopeMetadataValue& value : scope.metadataValues)
            rows.push_back(SbtRow(kSbMetadataValue, value.value));
        total += rows.size();
        groups.push_back(SbtGroup(kSbMetadataGroup, std::move(rows), kSbtMetadataStrings, false, context));
    }
    // The head's word counts the categories, keywords, ratings and labels only, as it always has.
    const std::size_t namedCount = scope.categories.size() +
                                   ((flags & kOrganizeKeywords) ? scope.keywords.size() : 0) +
                                   ((flags & kOrganizeRatings) ? scope.ratings.size() : 0) +
                                   ((flags & kOrganizeLabels) ? scope.labels.size() : 0);
    SelectiveBrowsingRow organize = SbtHead(kSbOrganizeHead, SBT_IDS_ORGANIZE_ITEM, SBT_IDS_ORGANIZE_ITEMS, namedCount, total,
                                         scope.HasMode(kModeOrganize), context);
    organize.children = std::move(specials);
    for (SelectiveBrowsingRow& group : groups)
        organize.children.push_back(std::move(group));
    heads.push_back(std::move(organize));

    SelectiveBrowsingRow calendar = SbtHead(kSbCalendarHead, SBT_IDS_DATE_RANGE, SBT_IDS_DATE_RANGES, scope.dateRanges.size(),
                                         scope.dateRanges.size(), scope.HasMode(kModeCalendar), context);
    for (const CCalendarDateRange& range : scope.dateRanges)
        calendar.children.push_back(SbtRow(kSbDateRange, DescribeDateRange(range, context)));
    SbtSortByText(calendar.children);
    heads.push_back(std::move(calendar));
    return heads;
}

} // namespace orquil::scope
