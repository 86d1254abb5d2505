#pragma once
// The program's event log: error reports of its worker threads. Under ORQUIL_DEBUG the
// lines go to stderr; otherwise they are appended to EventLog.txt in the data folder.

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <string>

inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;

namespace orquil::core {

/// One event from source with its text; false when it could not be written.
bool ReportEvent(const std::u16string& source, WORD type, const std::u16string& text);

/// Where ReportEvent appends when ORQUIL_DEBUG is not set.
std::filesystem::path EventLogFile();

} // namespace orquil::core
