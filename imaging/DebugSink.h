#pragma once
// printf-style diagnostics of the imaging core into the debugger output.

namespace orquil::imaging {

/// Writes one UTF-8 text to the debugger output.
void DebugWrite(const char* text);
/// printf-style into a buffer of 4096 characters, then DebugWrite.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace orquil::imaging
