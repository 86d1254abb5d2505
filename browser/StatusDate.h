#pragma once
// The date a status bar shows for an entry: the kind the option "StatusbarDateType" chooses,
// behind its label. The Manage frame and the viewer show the same date the same way.

#include "platform/base/WinTypes.h"

#include <optional>
#include <string>

class CDirEntry;

namespace orquil::browser {

/// The entry's date of the status bar's kind: modified, created, accessed, the catalogue date or
/// (4 and above) the date taken; none when the entry has no such date.
std::optional<FILETIME> ReadStatusDate(CDirEntry& entry, int kind);

/// "<label of the kind>: <local date and time>", or the label and the no-date text.
std::u16string StatusDateText(int kind, const std::optional<FILETIME>& date);

} // namespace orquil::browser
