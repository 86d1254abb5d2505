#pragma once
// The log of a batch run: one row per event, kept in memory in the order of appending, and its
// comma-separated file.

#include "core/LogItem.h"
#include "platform/base/CString.h"

#include <array>
#include <string>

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
