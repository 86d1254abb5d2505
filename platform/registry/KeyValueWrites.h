#pragma once
// Several values of one key set in one hive transaction.

#include "platform/registry/Registry.h"

#include <vector>

namespace orquil::registry {

/// Sets the given values of the open key in one hive transaction, each as RegSetValueExW would
/// (other values stay, a value that exists keeps its place, new ones follow in the given order,
/// a name given twice ends with its last data), recording the same change for each: on any
/// failure nothing is written.
LONG WriteKeyValues(HKEY key, const std::vector<ValueToWrite>& values);

} // namespace orquil::registry
