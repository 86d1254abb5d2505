#pragma once
// How the list names the scope that "ViewByRating" chooses, for the filter caption and the
// empty-list message alike.

#include "platform/base/WinTypes.h"

/// "ViewByRating" values that take a parameter from elsewhere or pick a colour-label filter.
inline constexpr int kRatingScopeCategory = 10;
inline constexpr int kRatingScopeNoLabel = 11;
inline constexpr int kRatingScopeAnyLabel = 17;

/// The string that names a scope by itself ("Unrated", "3 stars", "Tagged", "no colour label",
/// "No keywords"...); 0 for the category, a single colour label and unknown values.
constexpr UINT RatingScopeNameId(int viewByRating)
{
    switch (viewByRating) {
    case 0: return 1397;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return static_cast<UINT>(2114 + viewByRating); // 2115 to 2119
    case 6: return 211;
    case 7: return 155;
    case 8: return 210;
    case 9: return 1399;
    case kRatingScopeNoLabel: return 22352;
    case kRatingScopeAnyLabel: return 22345;
    case 18: return 22809;
    default: return 0;
    }
}

/// Whether the scope filters by colour label (none, one of the five, or any).
constexpr bool IsColourLabelScope(int viewByRating)
{
    return viewByRating >= kRatingScopeNoLabel && viewByRating <= kRatingScopeAnyLabel;
}

/// The colour label (1 to 5) of a scope showing a single label; 0 for any other scope.
constexpr int RatingScopeLabel(int viewByRating)
{
    return viewByRating > kRatingScopeNoLabel && viewByRating < kRatingScopeAnyLabel
               ? viewByRating - kRatingScopeNoLabel
               : 0;
}
