#pragma once
// Dates on the clipboard: the private 16-byte block beside the text, the whole-date check the
// editors apply before taking a pasted value, and the picture strings of the locale in the form
// the date widgets understand.

#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

class QDateTime;
class QMimeData;
class QString;

namespace orquil::editors {

/// Field by field, with no time-zone conversion either way.
QDateTime ToQDateTime(const SYSTEMTIME& time);
SYSTEMTIME FromQDateTime(const QDateTime& value);

/// Year 1701-2399, a month of 1-12, a day that exists in that month, a time of day that exists.
bool IsCompleteSystemTime(const SYSTEMTIME& time);

/// Puts the block and its text on the clipboard; false (clipboard untouched) for a time that is
/// not a whole date.
bool CopyDateTimeToClipboard(const SYSTEMTIME& time);
/// The date of the clipboard: the private block when present, otherwise text in the user's
/// date-and-time or date pattern; none when neither reads as a whole date.
std::optional<SYSTEMTIME> PasteDateTimeFromClipboard();
/// The same over given clipboard contents.
std::optional<SYSTEMTIME> DateTimeFromMimeData(const QMimeData& data);
/// The contents CopyDateTimeToClipboard puts there; null for a time that is not a whole date.
QMimeData* MakeDateTimeMimeData(const SYSTEMTIME& time);

/// A picture string of the locale ("dd.MM.yyyy HH:mm", "yyyy'年'M'月'", "h:mm tt") as a display
/// format of the date widgets: quoted literals stay literal, letters that mean nothing there are
/// quoted, "t"/"tt" become the AM/PM marker.
QString PictureToDisplayFormat(std::u16string_view picture);

} // namespace orquil::editors
