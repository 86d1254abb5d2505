#include "core/EventLog.h"

#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace orquil::core {

namespace {

std::mutex g_logLock;

bool DebugOutputRequested()
{
    const char* value = std::getenv("ORQUIL_DEBUG");
    return value && *value && std::strcmp(value, "0") != 0;
}

const char* TypeName(WORD type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return "Error";
    case EVENTLOG_WARNING_TYPE: return "Warning";
    default: return "Information";
    }
}

} // namespace

std::filesystem::path EventLogFile()
{
    return orquil::store::DataFolder() / "EventLog.txt";
}

bool ReportEvent(const std::u16string& source, WORD type, const std::u16string& text)
{
    char stamp[32] = {};
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(stamp) + " " + TypeName(type) + " " + orquil::text::Utf16ToUtf8(source) + ": ";
    // One event is one line.
    for (char c : orquil::text::Utf16ToUtf8(text))
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';

    std::lock_guard<std::mutex> lock(g_logLock);
    if (DebugOutputRequested()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return true;
    }
    const std::filesystem::path file = EventLogFile();
    if (!orquil::store::EnsureFolder(file.parent_path()))
        return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return written;
}

} // namespace orquil::core
