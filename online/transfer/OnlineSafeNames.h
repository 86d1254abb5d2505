#pragma once
// Names that come from the online service become local names only as one plain path component.

#include <string>
#include <string_view>

/// Not empty, not "." or "..", no separator, no drive colon and no control character.
bool IsSafeOnlineComponent(std::u16string_view name);
