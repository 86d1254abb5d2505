#pragma once
// One row of a processing log: the batch run's log and the error log of the commands that run
// over many files keep the same rows, so both lists look alike.

#include "platform/base/CString.h"

#include <ctime>
#include <memory>
#include <vector>

/// One log row: time, status, file, operation, details.
struct _LogItem {
    CString time;
    CString status;
    CString file;
    CString operation;
    CString details;
};

/// A log owns its rows.
using BatchLogRows = std::vector<std::unique_ptr<_LogItem>>;

/// "%04d-%02d-%02d %02d:%02d:%02d" of a local time.
CString FormatLogTime(const std::tm& local);
/// The current local time so; when it cannot be converted, the date reads 0 and the time -1.
CString CurrentLogTime();
/// Appends a row stamped with the current local time.
void AppendLogRow(BatchLogRows& rows, const CString& status, const CString& file, const CString& operation,
                  const CString& details);
