#pragma once
// Names that come from the online service become local names only as one plain path component;
// and the names a walk of a local folder sends up.

#include <string>
#include <string_view>

/// Not empty, not "." or "..", no separator, no drive colon and no control character.
bool IsSafeOnlineComponent(std::u16string_view name);

/// Whether an item found in a local folder goes up with it: not a hidden (dot) name, nor one of the
/// program's own folders of kept originals and developed results (names as written, case counts).
bool AcceptFoundItem(std::u16string_view name);
