#include "core/DebugPrint.h"

#include "platform/base/DebugOutput.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/TextFormat.h"
#include "platform/base/WinError.h"
#include "platform/window/PromptService.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orquil::core {

bool FormatWideV(std::u16string& out, const char16_t* format, std::va_list args)
{
    out.clear();
    return format && orquil::text::FormatV(out, format, args);
}

bool FormatWide(std::u16string& out, const char16_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const bool ok = FormatWideV(out, format, args);
    va_end(args);
    return ok;
}

bool GetSystemErrorText(DWORD code, std::u16string& text)
{
    struct Entry {
        LONG code;
        const char16_t* text;
    };
    static constexpr Entry kTexts[] = {
        {ERROR_SUCCESS, u"The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, u"Incorrect function."},
        {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
        {ERROR_ACCESS_DENIED, u"Access is denied."},
        {ERROR_INVALID_HANDLE, u"The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
        {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
        {ERROR_NOT_READY, u"The device is not ready."},
        {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
        {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
        {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION,
         u"The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_HANDLE_EOF, u"Reached the end of the file."},
        {ERROR_NOT_SUPPORTED, u"The request is not supported."},
        {ERROR_FILE_EXISTS, u"The file exists."},
        {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
        {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
        {ERROR_DISK_FULL, u"There is not enough space on the disk."},
        {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
        {ERROR_BUSY, u"The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
        {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
        {ERROR_MORE_DATA, u"More data is available."},
        {WAIT_TIMEOUT_ERROR, u"The wait operation timed out."},
        {ERROR_NO_MORE_ITEMS, u"No more data is available."},
        {ERROR_DIRECTORY, u"The directory name is invalid."},
        {ERROR_NOT_OWNER, u"Attempt to release mutex not owned by caller."},
        {ERROR_TOO_MANY_POSTS, u"Too many posts were made to a semaphore."},
        {ERROR_BADDB, u"The configuration registry database is corrupt."},
        {ERROR_BADKEY, u"The configuration registry key is invalid."},
        {ERROR_CANTOPEN, u"The configuration registry key could not be opened."},
        {ERROR_CANTREAD, u"The configuration registry key could not be read."},
        {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
        {ERROR_REGISTRY_CORRUPT, u"The registry is corrupted."},
        {ERROR_REGISTRY_IO_FAILED, u"An I/O operation initiated by the registry failed unrecoverably."},
        {ERROR_KEY_DELETED, u"Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_KEY_HAS_CHILDREN,
         u"Cannot create a symbolic link in a registry key that already has subkeys or values."},
        {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
        {ERROR_CANCELLED, u"The operation was canceled by the user."},
        {ERROR_PRIVILEGE_NOT_HELD, u"A required privilege is not held by the client."},
        {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    };
    for (const Entry& entry : kTexts) {
        if (DWORD(entry.code) == code) {
            text = entry.text;
            text += u"\r\n";
            return true;
        }
    }
    return false;
}

namespace {
std::atomic<DebugTextSink> g_sink{nullptr};
}

DebugTextSink SetDebugTextSink(DebugTextSink sink)
{
    return g_sink.exchange(sink);
}

void WriteDebugText(const std::u16string& text)
{
    if (DebugTextSink sink = g_sink.load()) {
        sink(text);
        return;
    }
    OutputDebugStringW(text.c_str());
}

} // namespace orquil::core

namespace {

void CutToLine(std::u16string& text)
{
    if (text.size() > std::size_t(kDebugLineCharacters - 1))
        text.resize(std::size_t(kDebugLineCharacters - 1));
}

int WriteWithErrorText(DWORD code, const char16_t* format, std::va_list args)
{
    std::u16string system;
    if (!orquil::core::GetSystemErrorText(code, system))
        return 0;
    std::u16string line;
    orquil::core::FormatWideV(line, format, args);
    line += u" : ";
    line += system;
    CutToLine(line);
    orquil::core::WriteDebugText(line);
    return 1;
}

std::uint32_t NowMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t g_elapsedStart = 0;

} // namespace

void DebugPrintf(const char16_t* format, ...)
{
    std::u16string line;
    std::va_list args;
    va_start(args, format);
    orquil::core::FormatWideV(line, format, args);
    va_end(args);
    CutToLine(line);
    orquil::core::WriteDebugText(line);
}

void DebugTrace(int line, const char16_t* file, const char16_t* format, ...)
{
    std::u16string prefix;
    orquil::core::FormatWide(prefix, u"[dbg_printf(%s:%d)]: ", file ? file : u"", line);
    std::u16string message;
    std::va_list args;
    va_start(args, format);
    const bool ok = orquil::core::FormatWideV(message, format, args);
    va_end(args);
    std::u16string text = prefix + (ok ? message : std::u16string(u"*** vsprintf error ***"));
    CutToLine(text);
    orquil::core::WriteDebugText(text);
}

int DebugLastError(const char16_t* format, ...)
{
    const DWORD code = GetLastError();
    std::va_list args;
    va_start(args, format);
    const int result = WriteWithErrorText(code, format, args);
    va_end(args);
    return result;
}

int DebugErrorCode(DWORD code, const char16_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int result = WriteWithErrorText(code & 0xFFFF, format, args);
    va_end(args);
    return result;
}

DWORD StartElapsedTime()
{
    g_elapsedStart = NowMilliseconds();
    return g_elapsedStart;
}

DWORD GetElapsedTime()
{
    return NowMilliseconds() - g_elapsedStart;
}

int ShowElapsedTime()
{
    std::u16string text;
    orquil::core::FormatWide(text, u"%ld ms", static_cast<long>(GetElapsedTime()));
    return MessageBoxW(nullptr, text.c_str(), u"Elapsed Time", MB_OK);
}
