/*
 * Builds log rows stamped with the local time. The list owns its rows, and their fields are filled
 * by position, so the order here must follow _LogItem's members.
 */
#include "core/LogItem.h"

#include <cstdio>

CString FormatLogTime(const std::tm& local)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return CString(buffer);
}

CString CurrentLogTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        // FormatLogTime adds 1900 and 1, so these values print as "0000-00-00 -1:-1:-1"; the day
        // stays 0 from the cleared structure.
        local = std::tm{};
        local.tm_year = -1900;
        local.tm_mon = -1;
        local.tm_hour = local.tm_min = local.tm_sec = -1;
    }
    return FormatLogTime(local);
}

void AppendLogRow(BatchLogRows& rows, const CString& status, const CString& file, const CString& operation,
                  const CString& details)
{
    rows.push_back(std::make_unique<_LogItem>(_LogItem{CurrentLogTime(), status, file, operation, details}));
}
