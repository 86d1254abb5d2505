/*
 * Wraps the time stamp functions for CString callers and, for file times, clears the output on
 * failure.
 */
#include "metadata/TimeDigits.h"

#include "metadata/TimeStampText.h"
#include "platform/base/TimeConv.h"

bool FormatTimeDigits(const FILETIME& time, CString& out)
{
    SYSTEMTIME fields{};
    // Tested here because FormatFileTimeStamp writes zeros and -1 instead of reporting failure.
    if (!FileTimeToSystemTime(&time, &fields)) {
        out.Empty();
        return false;
    }
    out = CString(FormatFileTimeStamp(time));
    return true;
}

bool TimeDigitsToFileTime(const CString& text, FILETIME& out)
{
    // ParseFileTimeStamp leaves its output untouched on failure, so it is cleared first.
    out = FILETIME{};
    return ParseFileTimeStamp(text.View(), out);
}

CString FormatLocalTimeDigits(std::int64_t time)
{
    return CString(FormatTimeStamp(time));
}
