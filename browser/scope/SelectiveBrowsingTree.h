#pragma once
// The rows of the selective-browsing tree: the Folders, Organize and Calendar sections of a
// selective scope with the counts and texts of their heads and groups. Pure: the strings and the
// folders' titles come in, so the pane's tree and the tests read the same rows.

#include "browser/scope/ScopeCaptions.h"
#include "browser/scope/ScopeTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orquil::scope {

/// The kind of a row of the tree.
enum SelectiveBrowsingItemKind : int {
    kSbFoldersHead = 0,
    kSbOrganizeHead = 1,
    kSbCalendarHead = 2,
    kSbFolder = 3,
    kSbImageWell = 4,
    kSbEmbedPending = 5,
    kSbUncategorized = 6,
    kSbRatingsGroup = 7,
    kSbRating = 8,
    kSbLabelsGroup = 9,
    kSbLabel = 10,
    kSbCategoriesGroup = 11,
    kSbCategory = 12,
    kSbDateRange = 13,
    kSbTagged = 14,
    kSbMetadataGroup = 15,
    kSbMetadataValue = 16,
    kSbKeywordsGroup = 17,
    kSbKeyword = 18,
    kSbNoKeywords = 19,
};

struct SelectiveBrowsingRow {
    int kind = kSbFoldersHead;
    std::u16string text;
    /// A head whose section is part of the scope (drawn bold); the others say so below their title.
    bool included = false;
    /// The text under a head that is not part of the scope.
    std::u16string note;
    /// The folder a folder row stands for (a shortcut itself, not its target).
    DirEntryRefCountPtr folder;
    /// What the other rows stand for: a rating (0 unrated), a label name (empty: no label), a
    /// category, a keyword, a date range or a metadata value.
    std::optional<std::int32_t> rating;
    std::optional<std::u16string> label;
    std::optional<CCategory> category;
    std::optional<CKeyword> keyword;
    std::optional<CCalendarDateRange> range;
    std::optional<ScopeMetadataValue> metadata;
    /// The tip shown while the mouse rests on the row.
    std::u16string tooltip;
    std::vector<SelectiveBrowsingRow> children;
};

/// The menu resource of the tree; its sub-menu at a row's kind is that row's menu.
inline constexpr DWORD kSelectiveBrowsingMenu = 416;

/// Rows that light up under the mouse and select in the list when clicked (heads and groups do
/// not, nor do embed pending and tagged, which only open their menus).
bool IsSelectiveRowHot(int kind);

/// The scope without what an organize row stands for: a special choice, a group (all of its
/// kind), or one rating, label, category, keyword or metadata value. A row without its value
/// takes out every item of its kind for ratings and labels and nothing for the others. Empty for
/// folder, date and head rows, which other panes take out.
std::optional<ScopeSelection> ScopeWithoutRow(const ScopeSelection& scope, const SelectiveBrowsingRow& row);

/// The three section heads with their rows, in the order Folders, Organize, Calendar. A shortcut
/// folder is shown by its target's title; rows are sorted by text within their parent, except that
/// the Organize head lists its special rows before its groups.
std::vector<SelectiveBrowsingRow> BuildSelectiveBrowsingTree(const ScopeSelection& scope,
                                                             const CaptionContext& context);

} // namespace orquil::scope
