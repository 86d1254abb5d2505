#pragma once
// The short bracketed texts that name a scope: its folders, its organize selection and its date
// ranges, and the caption that joins them. Every word comes from the string table.

#include "browser/scope/ScopeTypes.h"

#include <functional>
#include <string>

namespace orquil::scope {

struct CaptionContext {
    /// A string of the language library (the bundle's by default).
    std::function<std::u16string(UINT)> loadString;
    /// A folder's display name (the entry's own by default).
    std::function<std::u16string(const DirEntryRefCountPtr&)> folderName;
    /// A single folder's display path (the entry's own by default).
    std::function<std::u16string(const DirEntryRefCountPtr&)> folderPath;
    bool keywordMatchAll = false;
    bool categoryMatchAll = false;
    bool use24HourClock = false;

    std::u16string String(UINT id) const;
};

std::u16string DescribeFolders(const ScopeSelection& scope, const CaptionContext& context);
std::u16string DescribeOrganizeScope(const ScopeSelection& scope, const CaptionContext& context);
std::u16string DescribeDateRanges(const ScopeSelection& scope, const CaptionContext& context);
/// One date range: whole years, whole months, hours or whole days.
std::u16string DescribeDateRange(const CCalendarDateRange& range, const CaptionContext& context);
/// The caption that names the whole scope: 1255 for search results, one folder's path, one
/// part's text, or the parts of a selective scope joined (816 when nothing is selected).
std::u16string GetCaption(const ScopeSelection& scope, const CaptionContext& context);

} // namespace orquil::scope
