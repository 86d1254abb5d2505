/*
 * Formats diagnostics into a fixed buffer, where vsnprintf cuts longer text and still terminates
 * it, and passes them to OutputDebugStringA; DebugWrite ignores null.
 */
#include "imaging/DebugSink.h"

#include "platform/base/DebugOutput.h"

#include <cstdarg>
#include <cstdio>

namespace orquil::imaging {

void DebugWrite(const char* text)
{
    if (text)
        OutputDebugStringA(text);
}

void DebugPrintf(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    OutputDebugStringA(buffer);
}

} // namespace orquil::imaging
