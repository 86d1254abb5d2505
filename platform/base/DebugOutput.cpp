#include "platform/base/DebugOutput.h"

#include "platform/base/Text.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace orquil::debug {
namespace {

// A line that never ends is delivered in pieces of this size rather than held forever.
constexpr size_t kMaxPendingLine = 64 * 1024;

struct State {
    std::mutex mutex;
    Sink sink;
    std::atomic<bool> hasSink{false};
};

// Never destroyed: threads may still write while the process exits.
State& GlobalState()
{
    static State* const state = new State;
    return *state;
}

bool EnvironmentEnabled()
{
    const char* value = std::getenv("ORQUIL_DEBUG");
    return value && *value && std::strcmp(value, "0") != 0;
}

void WriteToStandardError(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

// Set while this thread runs the sink: output from inside a sink is dropped instead
// of deadlocking on the sink's lock.
thread_local bool t_inSink = false;
// Set once this thread's pending line is destroyed (thread exit); later writes from
// other thread-exit code are delivered directly.
thread_local bool t_pendingGone = false;

void Deliver(std::string_view line)
{
    State& state = GlobalState();
    std::lock_guard lock(state.mutex);
    if (state.sink) {
        t_inSink = true;
        try {
            state.sink(line);
        } catch (...) {
            // A failing sink must not take the program's diagnostics path down with it.
        }
        t_inSink = false;
    } else if (EnvironmentEnabled()) {
        WriteToStandardError(line);
    }
}

void DeliverUnfinished(std::string& pending)
{
    if (pending.empty())
        return;
    pending.push_back('\n');
    Deliver(pending);
    pending.clear();
}

struct PendingLine {
    std::string text;
    ~PendingLine()
    {
        DeliverUnfinished(text);
        t_pendingGone = true;
    }
};

thread_local PendingLine t_pending;

} // namespace

Sink SetSink(Sink sink)
{
    State& state = GlobalState();
    std::lock_guard lock(state.mutex);
    Sink previous = std::move(state.sink);
    state.sink = std::move(sink);
    state.hasSink = static_cast<bool>(state.sink);
    return previous;
}

bool IsEnabled()
{
    return GlobalState().hasSink.load(std::memory_order_relaxed) || EnvironmentEnabled();
}

void Write(std::string_view utf8)
{
    if (utf8.empty() || t_inSink || !IsEnabled())
        return;
    if (t_pendingGone) {
        std::string line(utf8);
        if (line.back() != '\n')
            line.push_back('\n');
        Deliver(line);
        return;
    }
    std::string& pending = t_pending.text;
    while (!utf8.empty()) {
        const size_t newline = utf8.find('\n');
        if (newline == std::string_view::npos) {
            pending.append(utf8);
            if (pending.size() >= kMaxPendingLine)
                DeliverUnfinished(pending);
            return;
        }
        pending.append(utf8.substr(0, newline + 1));
        Deliver(pending);
        pending.clear();
        utf8.remove_prefix(newline + 1);
    }
}

void Flush()
{
    if (!t_pendingGone)
        DeliverUnfinished(t_pending.text);
}

CaptureSink::CaptureSink()
{
    m_previous = SetSink([this](std::string_view line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    });
}

CaptureSink::~CaptureSink()
{
    SetSink(std::move(m_previous));
}

std::vector<std::string> CaptureSink::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::string CaptureSink::Text() const
{
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const std::string& line : m_lines)
        text += line;
    return text;
}

} // namespace orquil::debug

void OutputDebugStringW(LPCWSTR text)
{
    if (!text || !*text || !orquil::debug::IsEnabled())
        return;
    orquil::debug::Write(orquil::text::Utf16ToUtf8(text));
}

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    orquil::debug::Write(text);
}
