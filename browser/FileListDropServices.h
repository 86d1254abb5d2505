#pragma once
// What a drop on the file list changes in the catalogue, and the frame pairing it needs, as the
// application above this library provides them. Without an installed service the list falls back
// to its data manager's category manager, or does without (see each member).

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IBrowser;
struct CategoryRecord;

struct FileListDropServices {
    /// Adds the entries to the categories; fallback: the category trees' assignment.
    std::function<bool(const std::vector<std::int64_t>& categoryIds, const CDirRefTable& entries)> assignCategories;
    /// Gives the entries the keywords; fallback: the category trees' assignment.
    std::function<bool(const std::vector<std::int64_t>& keywordIds, const CDirRefTable& entries)> assignKeywords;
    /// The entry's place (1-based) in a category ordered by hand; fallback: kept on the entry's asset.
    std::function<bool(const DirEntryRefCountPtr& entry, std::int32_t position, std::int64_t categoryId)>
        setCategorySortOrder;
    /// The entry's place (1-based) in its folder ordered by hand; no fallback.
    std::function<bool(const DirEntryRefCountPtr& entry, std::int32_t position)> setSortOrder;
    /// Marks the folder as ordered by hand; no fallback.
    std::function<bool(const DirEntryRefCountPtr& folder)> setFolderCustomOrder;
    /// A category's record, read and written; fallback: the data manager's category manager.
    std::function<bool(std::int64_t categoryId, CategoryRecord& record)> getCategory;
    std::function<bool(const CategoryRecord& record)> updateCategory;
    /// Tells every frame that files were replaced; fallback: the list's own frame.
    std::function<void(const CDirRefTable& entries)> broadcastReplaced;
    /// The window of the viewer frame paired with the browser; fallback: none.
    std::function<HWND(IBrowser* browser)> pairedViewerWindow;
};

/// The program's one set.
FileListDropServices& GetFileListDropServices();

/// A category ordered by hand.
inline constexpr std::uint32_t kCategoryOrderedByHand = 0x8;
