/*
 * Answers whether and how much a scope's organize part selects, empties that part, and picks the
 * caption string for a mode. HasOrganizeSelection and GetOrganizeCount test the organize flags in
 * the same order, so the first is true exactly when the second is above 0. A change to one must be
 * made in the other.
 */
#include "browser/scope/ScopeTypes.h"

namespace orquil::scope {

bool ScopeSelection::HasOrganizeSelection() const
{
    if (organizeFlags & kOrganizeStandalone)
        return true;
    const std::size_t categoryCount = categories.size();
    // The first matching flag decides: with ratings and labels both flagged, 2 ratings and 1
    // category count 3, whatever labels holds.
    if (organizeFlags & kOrganizeRatings)
        return ratings.size() + categoryCount > 0;
    if (organizeFlags & kOrganizeLabels)
        return labels.size() + categoryCount > 0;
    if (organizeFlags & kOrganizeKeywords)
        return keywords.size() + categoryCount > 0;
    // Categories do not count beside metadata values.
    if (organizeFlags & kOrganizeMetadata)
        return !metadataValues.empty();
    return categoryCount > 0;
}

int ScopeSelection::GetOrganizeCount() const
{
    if (organizeFlags & kOrganizeStandalone)
        return 1;
    const int categoryCount = static_cast<int>(categories.size());
    if (organizeFlags & kOrganizeRatings)
        return categoryCount + static_cast<int>(ratings.size());
    if (organizeFlags & kOrganizeLabels)
        return categoryCount + static_cast<int>(labels.size());
    if (organizeFlags & kOrganizeKeywords)
        return categoryCount + static_cast<int>(keywords.size());
    if (organizeFlags & kOrganizeMetadata)
        return static_cast<int>(metadataValues.size());
    return categoryCount;
}

// Leaves organizeFlags alone, so a stand-alone flag still selects afterwards.
void ScopeSelection::ClearOrganize()
{
    categories.clear();
    keywords.clear();
    ratings.clear();
    labels.clear();
    metadataValues.clear();
}

UINT GetCaptionID(DWORD mode, DWORD organizeFlags, bool browsePending)
{
    if (browsePending)
        return IDS_SCOPE_BUSY;
    if (mode & kModeSelective)
        return IDS_SCOPE_SELECTIVE;
    if (mode & kModeSearch)
        return IDS_SCOPE_SEARCH;
    if (mode & kModeOrganize)
        return (organizeFlags & kOrganizeMetadata) ? IDS_SCOPE_METADATA : IDS_SCOPE_ORGANIZE;
    if (mode & kModeCalendar)
        return IDS_SCOPE_CALENDAR;
    if (mode & kModeFolders)
        return IDS_SCOPE_FOLDERS;
    return IDS_SCOPE_EMPTY;
}

} // namespace orquil::scope
