#pragma once
// Diagnostic lines for the debugger output. Formats follow the wide printf conventions the
// program's texts are written in: %s and %ls take UTF-16 text, %S and %hs 8-bit text, %c a
// UTF-16 unit, and "l" marks a 32-bit argument (LONG, DWORD) as it does on Windows; 64-bit
// arguments take "ll" or "I64". Every line is cut to 4095 characters.

#include "platform/base/WinTypes.h"

#include <cstdarg>
#include <string>

inline constexpr int kDebugLineCharacters = 4096;

void DebugPrintf(const char16_t* format, ...);
void DebugTrace(int line, const char16_t* file, const char16_t* format, ...);
/// The message, " : " and the system's text for the thread's last error; 0 (nothing written)
/// when there is no text for the code.
int DebugLastError(const char16_t* format, ...);
/// As DebugLastError for the low 16 bits of the given code.
int DebugErrorCode(DWORD code, const char16_t* format, ...);

/// Starts the process-wide coarse stopwatch; answers the tick count.
DWORD StartElapsedTime();
/// Milliseconds since StartElapsedTime.
DWORD GetElapsedTime();
/// Shows the milliseconds since StartElapsedTime in a message box without owner (OK only);
/// answers the box's result.
int ShowElapsedTime();

namespace orquil::core {

/// Formats like the functions above; false when the format is malformed.
bool FormatWideV(std::u16string& out, const char16_t* format, std::va_list args);
bool FormatWide(std::u16string& out, const char16_t* format, ...);

/// The system's text for an error code (with its line break), or false when there is none.
bool GetSystemErrorText(DWORD code, std::u16string& text);

/// Writes one piece of text to the debugger output.
void WriteDebugText(const std::u16string& text);

/// Replaces where debug text goes (null: the debugger output); answers the previous sink.
using DebugTextSink = void (*)(const std::u16string& text);
DebugTextSink SetDebugTextSink(DebugTextSink sink);

} // namespace orquil::core
