#pragma once
// The rows of the selective-browsing tree: the Folders, Organize and Calendar sections of a
// selective scope with the counts and texts of their heads and groups. Pure: the strings and the
// folders' titles come in, so the pane's tree and the tests read the same rows.

#include "browser/scope/ScopeCaptions.h"
#include "browser/scope/ScopeTypes.h"

#include <cstdint>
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
    std::vector<SelectiveBrowsingRow> children;
};

/// The three section heads with their rows, in the order Folders, Organize, Calendar. A shortcut
/// folder is shown by its target's title; rows are sorted by text within their parent, except that
/// the Organize head lists its special rows before its groups.
std::vector<SelectiveBrowsingRow> BuildSelectiveBrowsingTree(const ScopeSelection& scope,
                                                             const CaptionContext& context);

} // namespace orquil::scope
