/*
 * Turns a ScopeSelection into the rows of a tree, and works out the scope that is left when a row
 * is taken away. BuildSelectiveBrowsingTree makes three heads, fills them with leaf rows and
 * counted groups, and sets the tips last, when the row texts are final. Besides its text, a leaf
 * row can carry the value it stands for, such as a rating or a category. ScopeWithoutRow finds
 * what to remove by that value, so the two functions must agree on which field a row kind fills.
 * Texts come from the CaptionContext or the scope, and no state is kept between calls.
 */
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
// Base for ratings above 0: rating 3 reads string 2114 + 3 = 2117. Rating 0 takes SBT_IDS_UNRATED
// instead.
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
// Has a row for each bit of kOrganizeStandalone. The order here shows only between rows with equal
// text, since BuildSelectiveBrowsingTree sorts them.
constexpr SbtSpecialRow kSbtSpecialRows[] = {
    {kOrganizeImageWell, kSbImageWell, 1398},         {kOrganizeEmbedPending, kSbEmbedPending, 21702},
    {kOrganizeUncategorized, kSbUncategorized, 1399}, {kOrganizeNoKeywords, kSbNoKeywords, 22809},
    {kOrganizeTagged, kSbTagged, 155},
};

// Tips: a head or group says what it holds; a row says what it is, its text and what a click does.
constexpr UINT SBT_TIP_FOLDERS_HEAD = 16;
constexpr UINT SBT_TIP_ORGANIZE_HEAD = 17;
constexpr UINT SBT_TIP_CALENDAR_HEAD = 18;
constexpr UINT SBT_TIP_FOLDER = 19;
constexpr UINT SBT_TIP_CATEGORY = 20;
constexpr UINT SBT_TIP_RATING = 21;
constexpr UINT SBT_TIP_DATE_RANGE = 22;
constexpr UINT SBT_TIP_CATEGORIES_GROUP = 23;
constexpr UINT SBT_TIP_RATINGS_GROUP = 24;
constexpr UINT SBT_TIP_LABELS_GROUP = 3000;
// 2999 names a calendar view in the bundle.
constexpr UINT SBT_TIP_LABEL = 3003;
constexpr UINT SBT_TIP_METADATA_GROUP = 174;
constexpr UINT SBT_TIP_METADATA_VALUE = 175;
constexpr UINT SBT_TIP_KEYWORDS_GROUP = 22620;
constexpr UINT SBT_TIP_KEYWORD = 22619;

std::u16string SbtTip(UINT what, const std::u16string& text, UINT hint, const CaptionContext& context)
{
    return context.String(what) + u": " + text + u"\r\n\r\n" + context.String(hint);
}

std::u16string SbtCount(std::size_t value)
{
    // A 64-bit count has at most 20 digits. to_chars writes no terminating zero, so the string is
    // built up to the end it returns.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

void SbtSortByText(std::vector<SelectiveBrowsingRow>& rows)
{
    // Stable, so rows whose texts differ only in case keep the order in which they were added.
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

// pluralCount picks the word and count is the number shown; they can differ for the organize head.
// Zero takes the singular word. A head that is not included gets a note but still keeps its rows.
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

// The folder must not be null, as it is dereferenced at once. A shortcut whose target comes back
// null keeps its own name.
std::u16string SbtFolderTitle(const DirEntryRefCountPtr& folder, const CaptionContext& context)
{
    DirEntryRefCountPtr shown = folder;
    // A shortcut is shown by the folder it leads to.
    if (shown->IsShortcut())
        if (DirEntryRefCountPtr target = shown->GetShortcutTarget(); !target.IsNull())
            shown = target;
    return context.folderName ? context.folderName(shown) : shown->GetDisplayNameCached();
}

/// The tips of heads, groups and rows, by the kind table.
void SbtSetTips(SelectiveBrowsingRow& row, const CaptionContext& context)
{
    switch (row.kind) {
    case kSbFoldersHead: row.tooltip = context.String(SBT_TIP_FOLDERS_HEAD); break;
    case kSbOrganizeHead: row.tooltip = context.String(SBT_TIP_ORGANIZE_HEAD); break;
    case kSbCalendarHead: row.tooltip = context.String(SBT_TIP_CALENDAR_HEAD); break;
    case kSbFolder: {
        // Uses row.folder as the scope holds it: a shortcut's title may name its target, but the
        // path is asked of the shortcut.
        const std::u16string path = row.folder.IsNull()          ? std::u16string()
                                    : context.folderPath ? context.folderPath(row.folder)
                                                         : row.folder->GetDisplayPath();
        row.tooltip = SbtTip(SBT_IDS_FOLDER, path, SBT_TIP_FOLDER, context);
        break;
    }
    // These two flag rows borrow the category wording, as kSbNoKeywords borrows the keyword one
    // below.
    case kSbImageWell:
    case kSbUncategorized:
    case kSbCategory: row.tooltip = SbtTip(kSbtCategoryStrings.one, row.text, SBT_TIP_CATEGORY, context); break;
    case kSbRatingsGroup: row.tooltip = context.String(SBT_TIP_RATINGS_GROUP); break;
    case kSbRating: row.tooltip = SbtTip(kSbtRatingStrings.one, row.text, SBT_TIP_RATING, context); break;
    case kSbLabelsGroup: row.tooltip = context.String(SBT_TIP_LABELS_GROUP); break;
    case kSbLabel: row.tooltip = SbtTip(kSbtLabelStrings.one, row.text, SBT_TIP_LABEL, context); break;
    case kSbCategoriesGroup: row.tooltip = context.String(SBT_TIP_CATEGORIES_GROUP); break;
    case kSbDateRange: row.tooltip = SbtTip(SBT_IDS_DATE_RANGE, row.text, SBT_TIP_DATE_RANGE, context); break;
    case kSbMetadataGroup: row.tooltip = context.String(SBT_TIP_METADATA_GROUP); break;
    case kSbMetadataValue:
        row.tooltip = SbtTip(kSbtMetadataStrings.one, row.text, SBT_TIP_METADATA_VALUE, context);
        break;
    case kSbKeywordsGroup: row.tooltip = context.String(SBT_TIP_KEYWORDS_GROUP); break;
    case kSbKeyword:
    case kSbNoKeywords: row.tooltip = SbtTip(kSbtKeywordStrings.one, row.text, SBT_TIP_KEYWORD, context); break;
    default: break; // embed pending and tagged have none
    }
    for (SelectiveBrowsingRow& child : row.children)
        SbtSetTips(child, context);
}

} // namespace

// Heads, groups and the two flag rows without a tip are ruled out by name, and the range test then
// rejects kinds outside kSbFolder to kSbNoKeywords. A new kind within that range is hot unless it
// is added to the list.
bool IsSelectiveRowHot(int kind)
{
    switch (kind) {
    case kSbFoldersHead:
    case kSbOrganizeHead:
    case kSbCalendarHead:
    case kSbEmbedPending:
    case kSbRatingsGroup:
    case kSbLabelsGroup:
    case kSbCategoriesGroup:
    case kSbTagged:
    case kSbMetadataGroup:
    case kSbKeywordsGroup: return false;
    default: return kind >= kSbFolder && kind <= kSbNoKeywords;
    }
}

// Works on a copy, so the caller's scope stays as it is. Heads, folders and date ranges fall to
// the default and give no result; the mode bits are left alone. A group row empties its whole
// list, while a leaf row with a value removes just that value.
std::optional<ScopeSelection> ScopeWithoutRow(const ScopeSelection& scope, const SelectiveBrowsingRow& row)
{
    ScopeSelection reduced = scope;
    auto dropFlag = [&reduced](DWORD flag) { reduced.organizeFlags &= ~flag; };
    switch (row.kind) {
    case kSbImageWell: dropFlag(kOrganizeImageWell); break;
    case kSbEmbedPending: dropFlag(kOrganizeEmbedPending); break;
    case kSbUncategorized: dropFlag(kOrganizeUncategorized); break;
    case kSbTagged: dropFlag(kOrganizeTagged); break;
    case kSbNoKeywords: dropFlag(kOrganizeNoKeywords); break;
    case kSbRatingsGroup: reduced.ratings.clear(); break;
    case kSbRating:
        // A rating row without a value clears the whole list. With one, all its copies go:
        // removing 3 from {3, 5, 3} leaves {5}.
        if (row.rating)
            std::erase(reduced.ratings, *row.rating);
        else
            reduced.ratings.clear();
        break;
    case kSbLabelsGroup: reduced.labels.clear(); break;
    case kSbLabel:
        // Label names match without regard to case. An empty row.label still counts as a value and
        // removes only the entry for images without a label.
        if (row.label)
            std::erase_if(reduced.labels, [&row](const std::u16string& name) {
                return orquil::text::CompareNoCase(name, *row.label) == 0;
            });
        else
            reduced.labels.clear();
        break;
    case kSbCategoriesGroup: reduced.categories.clear(); break;
    case kSbCategory:
        // Compared by id, so the name plays no part; a row without a category leaves the list
        // unchanged.
        if (row.category)
            std::erase_if(reduced.categories,
                          [&row](const CCategory& category) { return category.GetID() == row.category->GetID(); });
        break;
    case kSbKeywordsGroup: reduced.keywords.clear(); break;
    case kSbKeyword:
        if (row.keyword)
            std::erase_if(reduced.keywords,
                          [&row](const CKeyword& keyword) { return keyword.GetID() == row.keyword->GetID(); });
        break;
    case kSbMetadataGroup: reduced.metadataValues.clear(); break;
    case kSbMetadataValue:
        // Equality covers field, fieldName and value, so the same text under another field stays.
        if (row.metadata)
            std::erase(reduced.metadataValues, *row.metadata);
        break;
    default: return std::nullopt;
    }
    // A list left empty no longer selects by its kind.
    if (reduced.ratings.empty())
        reduced.organizeFlags &= ~kOrganizeRatings;
    // HasOrganizeSelection stops at the first kind flag it meets, so a stale one would hide the
    // lists after it. With ratings {3}, labels {"Red"} and both flags set, removing 3 must clear
    // kOrganizeRatings too; otherwise 0 ratings + 0 categories would read as nothing selected
    // although a label remains.
    if (reduced.labels.empty())
        reduced.organizeFlags &= ~kOrganizeLabels;
    if (reduced.keywords.empty())
        reduced.organizeFlags &= ~kOrganizeKeywords;
    if (reduced.metadataValues.empty())
        reduced.organizeFlags &= ~kOrganizeMetadata;
    return reduced;
}

// Returns the heads in a fixed order, folders, organize, calendar, even when the scope is empty. A
// part whose mode bit is off is still listed, with the note from SbtHead. Within organize, flag
// rows come first, then the groups for ratings, labels, keywords, categories and metadata.
std::vector<SelectiveBrowsingRow> BuildSelectiveBrowsingTree(const ScopeSelection& scope, const CaptionContext& context)
{
    std::vector<SelectiveBrowsingRow> heads;

    const std::size_t folderCount = static_cast<std::size_t>(scope.folders.GetCount());
    SelectiveBrowsingRow folders =
        SbtHead(kSbFoldersHead, SBT_IDS_FOLDER, SBT_IDS_FOLDERS, folderCount, folderCount, scope.HasMode(kModeFolders), context);
    for (const DirEntryRefCountPtr& folder : scope.folders) {
        // SbtFolderTitle cannot take a null entry.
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
    // Sorted before the groups are added: flag rows are ordered among themselves, and the groups
    // keep the order below.
    SbtSortByText(specials);
    std::size_t total = specials.size();
    std::vector<SelectiveBrowsingRow> groups;
    // Needs both the flag and a value: ratings kept in the scope while their flag is off are
    // neither shown nor counted.
    if ((flags & kOrganizeRatings) && !scope.ratings.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (std::int32_t rating : scope.ratings) {
            rows.push_back(SbtRow(kSbRating, context.String(rating == 0 ? SBT_IDS_UNRATED
                                                                     : SBT_IDS_FIRST_RATING + static_cast<UINT>(rating))));
            // ScopeWithoutRow reads this; without it, removing one rating would clear them all.
            rows.back().rating = rating;
        }
        // Counted before the rows are moved into the group.
        total += rows.size();
        groups.push_back(SbtGroup(kSbRatingsGroup, std::move(rows), kSbtRatingStrings, false, context));
    }
    if ((flags & kOrganizeLabels) && !scope.labels.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const std::u16string& label : scope.labels) {
            // Only the shown text is replaced; row.label keeps the empty name, which is what
            // ScopeWithoutRow compares.
            rows.push_back(SbtRow(kSbLabel, label.empty() ? context.String(SBT_IDS_NO_LABEL) : label));
            rows.back().label = label;
        }
        total += rows.size();
        groups.push_back(SbtGroup(kSbLabelsGroup, std::move(rows), kSbtLabelStrings, false, context));
    }
    if ((flags & kOrganizeKeywords) && !scope.keywords.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const CKeyword& keyword : scope.keywords) {
            rows.push_back(SbtRow(kSbKeyword, keyword.GetName()));
            rows.back().keyword = keyword;
        }
        total += rows.size();
        groups.push_back(SbtGroup(kSbKeywordsGroup, std::move(rows), kSbtKeywordStrings, context.keywordMatchAll, context));
    }
    // Categories have no flag of their own, so a non-empty list is enough.
    if (!scope.categories.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const CCategory& category : scope.categories) {
            rows.push_back(SbtRow(kSbCategory, category.GetName()));
            rows.back().category = category;
        }
        total += rows.size();
        groups.push_back(
            SbtGroup(kSbCategoriesGroup, std::move(rows), kSbtCategoryStrings, context.categoryMatchAll, context));
    }
    if ((flags & kOrganizeMetadata) && !scope.metadataValues.empty()) {
        std::vector<SelectiveBrowsingRow> rows;
        for (const ScopeMetadataValue& value : scope.metadataValues) {
            rows.push_back(SbtRow(kSbMetadataValue, value.value));
            rows.back().metadata = value;
        }
        total += rows.size();
        groups.push_back(SbtGroup(kSbMetadataGroup, std::move(rows), kSbtMetadataStrings, false, context));
    }
    // The head's word counts the categories, keywords, ratings and labels only, as it always has.
    const std::size_t namedCount = scope.categories.size() +
                                   ((flags & kOrganizeKeywords) ? scope.keywords.size() : 0) +
                                   ((flags & kOrganizeRatings) ? scope.ratings.size() : 0) +
                                   ((flags & kOrganizeLabels) ? scope.labels.size() : 0);
    // With one rating and the tagged flag, namedCount is 1 and total is 2, so the head has the
    // singular word followed by [2].
    SelectiveBrowsingRow organize = SbtHead(kSbOrganizeHead, SBT_IDS_ORGANIZE_ITEM, SBT_IDS_ORGANIZE_ITEMS, namedCount, total,
                                         scope.HasMode(kModeOrganize), context);
    organize.children = std::move(specials);
    for (SelectiveBrowsingRow& group : groups)
        organize.children.push_back(std::move(group));
    heads.push_back(std::move(organize));

    SelectiveBrowsingRow calendar = SbtHead(kSbCalendarHead, SBT_IDS_DATE_RANGE, SBT_IDS_DATE_RANGES, scope.dateRanges.size(),
                                         scope.dateRanges.size(), scope.HasMode(kModeCalendar), context);
    for (const CCalendarDateRange& range : scope.dateRanges) {
        calendar.children.push_back(SbtRow(kSbDateRange, DescribeDateRange(range, context)));
        calendar.children.back().range = range;
    }
    // The order follows the described text, not the dates; each row keeps its range beside it.
    SbtSortByText(calendar.children);
    heads.push_back(std::move(calendar));
    for (SelectiveBrowsingRow& head : heads)
        SbtSetTips(head, context);
    return heads;
}

} // namespace orquil::scope
