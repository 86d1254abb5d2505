#pragma once
// The log of a batch run: one row per event, kept in memory in the order of appending, and its
// comma-separated file.

#include "platform/base/CString.h"

#include <array>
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
/// Appends a row stamped with the current local time.
void AppendLogRow(BatchLogRows& rows, const CString& status, const CString& file, const CString& operation,
                  const CString& details);

/// The process-wide column names, as the header of the list and of a saved file.
std::array<CString, 5>& LogColumnNames();
/// Replaces the names with the language bundle's column texts.
void LoadLogColumnNames();

/// The file text: the header and one line per row, fields holding a comma, a double quote or a
/// line break quoted (quotes doubled), every line ended by CR LF, UTF-8.
std::string FormatLogCsv(const BatchLogRows* rows);
/// Writes the file text over the path (a temporary file renamed into place); false when it
/// cannot be written, the old file then untouched.
bool WriteLogCsv(const CString& path, const BatchLogRows* rows);
