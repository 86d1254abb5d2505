/*
 * Appends timestamped text entries to the catalogue's error log, and reads and writes integer
 * settings under the program key. Engine errors enter through ReportCodebaseError or
 * LogCodebaseError, which fold their details into one description for WriteDBErrorLog; the
 * reporting variant can also leave a rebuild flag in the registry. One process-wide mutex
 * serialises the file writes. A log that cannot be opened or written is given up silently, so
 * callers never learn of it.
 */
#include "catalog/interface/CDBErrorLog.h"
#include "catalog/storage/DBText.h"

#include "core/RegistrySettings.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/TimeConv.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace {

std::mutex& ErrorLogLock()
{
    // A function-local static is constructed on first use, so the lock is ready even when a static
    // initialiser elsewhere logs an error.
    static std::mutex lock;
    return lock;
}

std::string SeverityText(int severity)
{
    switch (severity) {
    case kDBLogInformation: return "Information";
    case kDBLogWarning: return "Warning";
    case kDBLogError: return "Error";
    default: return std::to_string(severity);
    }
}

} // namespace

std::filesystem::path CatalogTempFolder()
{
    std::filesystem::path folder = orquil::store::CacheFolder() / "temp";
    orquil::store::EnsureFolder(folder);
    return folder;
}

std::filesystem::path DBErrorLogPath()
{
    return CatalogTempFolder() / "DBErrors.log";
}

void WriteDBErrorLog(int code, int severity, const std::string& description)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME t{};
    FileTimeToSystemTime(&now, &t);
    // The text is built before the lock is taken, which keeps the locked part to path and file
    // work. The temporary strings behind the c_str() pointers live until this whole statement
    // ends, so they outlast the call.
    const std::string line = DBPrintf("%04d-%02d-%02d %02d:%02d:%02d.%03d; Error Type: %s; Error Severity: %s\n\t"
                                      "Description: %s\n\n",
                                      t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                                      code == 1015 ? "Codebase" : std::to_string(code).c_str(),
                                      SeverityText(severity).c_str(), description.c_str());
    std::lock_guard guard(ErrorLogLock());
    const std::filesystem::path path = DBErrorLogPath();
    // O_APPEND places each write at the current end of the file, so text already there is not
    // overwritten; 0600 lets only the owner read a newly made log.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string_view rest = line;
    // A write may take only part of the entry: if 50 of 120 bytes go out, the next pass sends the
    // other 70. Zero or an error ends the loop and leaves the entry cut short.
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written <= 0)
            break;
        rest.remove_prefix(std::size_t(written));
    }
    ::close(fd);
}

void ReportCodebaseError(int code, int extra, const std::string& file, const std::string& description,
                         const std::string& description2, const std::string& description3)
{
    LogCodebaseError(code, extra, file, description, description2, description3);
    if (code != -200)
        WriteProgramSettingInt(kDBRebuildIndexesValue, 1);
}

void LogCodebaseError(int code, int extra, const std::string& file, const std::string& description,
                      const std::string& description2, const std::string& description3)
{
    std::string text =
        DBPrintf("Codebase Error=%d (%d), file=%s, desc=%s\n", code, extra, file.c_str(), description.c_str());
    if (!description2.empty())
        text += DBPrintf("\t\tdesc2 = %s\n", description2.c_str());
    if (!description3.empty())
        text += DBPrintf("\t\tdesc3 = %s", description3.c_str());
    WriteDBErrorLog(1015, kDBLogError, text);
}

int ReadProgramSettingInt(const char16_t* name, int defaultValue)
{
    CRegistrySettings settings;
    settings.OpenWithFallbacks(HKEY_CURRENT_USER, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, nullptr, kDBProgramKey);
    return settings.ReadInt(name, defaultValue);
}

void WriteProgramSettingInt(const char16_t* name, int value)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kDBProgramKey);
    settings.WriteInt(name, value);
}
