#pragma once
// The categories pop-up of the comparison: every category of the catalogue as a nested menu with
// consecutive command ids from 8000, checked where the context item carries the category, then
// "New Category..." (9502) and "Remove All Categories" (9501).

#include "metadata/CCategory.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class QMenu;

namespace orquil::compare {

inline constexpr int kCategoryCommandFirst = 8000;
inline constexpr int kCategoryCommandLast = 9500;
inline constexpr int kUncategorizeCommand = 9501;
inline constexpr int kNewCategoryCommand = 9502;

/// Fills the menu from the trees (each a root with its levels, parents before children); commands
/// maps each command id to its category. Names are sorted without regard to case, "&" doubled.
void BuildCategoryMenu(QMenu& menu, const std::vector<std::vector<CategoryRecord>>& trees,
                       const std::set<std::int64_t>& assigned, std::map<int, std::int64_t>& commands);

} // namespace orquil::compare
