#pragma once
// The debugger output of the program. Every diagnostic line goes here; it is
// silent unless ORQUIL_DEBUG is set to a value other than "" or "0" (then the
// lines go to stderr). Text is assembled per thread into whole lines, so lines
// from different threads never interleave. It is only a sink: callers never pass
// secrets or personal data to it.

#include "platform/base/WinTypes.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

void OutputDebugStringW(LPCWSTR text);
/// 8-bit text is UTF-8.
void OutputDebugStringA(LPCSTR text);

namespace orquil::debug {

/// Receives one whole line at a time (UTF-8, with its line feed), never concurrently.
using Sink = std::function<void(std::string_view line)>;

/// Installs a sink in place of the default one (stderr under ORQUIL_DEBUG) and returns
/// the previous sink; an empty function restores the default.
Sink SetSink(Sink sink);

/// Whether output currently goes anywhere, so callers can skip costly formatting.
bool IsEnabled();

/// Writes UTF-8 text; a line is delivered when its line feed arrives.
void Write(std::string_view utf8);

/// Delivers the calling thread's unfinished line, if any (it also goes when the thread ends).
void Flush();

/// Test hook: collects every line while it lives, then puts the previous sink back.
class CaptureSink {
public:
    CaptureSink();
    ~CaptureSink();
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    std::vector<std::string> Lines() const;
    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    Sink m_previous;
};

} // namespace orquil::debug
