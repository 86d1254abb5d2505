#include "core/DebugPrint.h"

#include "platform/base/DebugOutput.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orquil::core {

namespace {

struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    enum class Size { Default, Short, Char, Long64, SizeT, LongDouble } size = Size::Default;
    bool narrowText = false;
    bool wideText = false;
};

void Pad(std::u16string& out, std::u16string_view text, const Spec& spec)
{
    const bool left = spec.flags.find('-') != std::string::npos;
    const std::size_t width = spec.width > 0 ? std::size_t(spec.width) : 0;
    const std::size_t fill = text.size() < width ? width - text.size() : 0;
    if (!left)
        out.append(fill, u' ');
    out.append(text);
    if (left)
        out.append(fill, u' ');
}

template <class V> void AppendNumber(std::u16string& out, const Spec& spec, const char* lengthModifier, char conv, V v)
{
    std::string format = "%" + spec.flags;
    if (spec.width >= 0)
        format += std::to_string(spec.width);
    if (spec.precision >= 0)
        format += "." + std::to_string(spec.precision);
    format += lengthModifier;
    format += conv;
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), v);
    if (n > 0)
        out +=
            orquil::text::Utf8ToUtf16(std::string_view(buffer, std::size_t(n) < sizeof buffer ? n : sizeof buffer - 1));
}

} // namespace

bool FormatWideV(std::u16string& out, const char16_t* format, std::va_list args)
{
    out.clear();
    if (!format)
        return false;
    std::va_list ap;
    va_copy(ap, args);
    bool ok = true;
    for (const char16_t* p = format; *p && ok; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        Spec spec;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            spec.flags += static_cast<char>(*p++);
        if (*p == u'*') {
            spec.width = va_arg(ap, int);
            if (spec.width < 0) {
                spec.flags += '-';
                spec.width = -spec.width;
            }
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9' && spec.width < 100000)
                spec.width = (spec.width < 0 ? 0 : spec.width * 10) + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            spec.precision = 0;
            if (*p == u'*') {
                spec.precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9' && spec.precision < 100000)
                    spec.precision = spec.precision * 10 + (*p++ - u'0');
            }
        }
        // Length modifiers, Windows meanings: l is 32 bits, ll and I64 are 64.
        for (bool more = true; more;) {
            switch (*p) {
            case u'h':
                spec.size = spec.size == Spec::Size::Short ? Spec::Size::Char : Spec::Size::Short;
                spec.narrowText = true;
                ++p;
                break;
            case u'l':
                if (p[1] == u'l') {
                    spec.size = Spec::Size::Long64;
                    ++p;
                }
                spec.wideText = true;
                ++p;
                break;
            case u'w':
                spec.wideText = true;
                ++p;
                break;
            case u'L':
                spec.size = Spec::Size::LongDouble;
                ++p;
                break;
            case u'z':
            case u'j':
            case u't':
                spec.size = Spec::Size::SizeT;
                ++p;
                break;
            case u'I':
                if (p[1] == u'6' && p[2] == u'4') {
                    spec.size = Spec::Size::Long64;
                    p += 3;
                } else if (p[1] == u'3' && p[2] == u'2') {
                    spec.size = Spec::Size::Default;
                    p += 3;
                } else {
                    spec.size = Spec::Size::SizeT;
                    ++p;
                }
                break;
            default: more = false;
            }
        }
        const char16_t conv = *p;
        switch (conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            const bool isSigned = conv == u'd' || conv == u'i';
            const char c = static_cast<char>(conv);
            if (spec.size == Spec::Size::Long64 || spec.size == Spec::Size::SizeT) {
                const long long v = va_arg(ap, long long);
                if (isSigned)
                    AppendNumber(out, spec, "ll", c, v);
                else
                    AppendNumber(out, spec, "ll", c, static_cast<unsigned long long>(v));
            } else {
                int v = va_arg(ap, int);
                if (spec.size == Spec::Size::Short)
                    v = isSigned ? int(static_cast<short>(v)) : int(static_cast<unsigned short>(v));
                else if (spec.size == Spec::Size::Char)
                    v = isSigned ? int(static_cast<signed char>(v)) : int(static_cast<unsigned char>(v));
                if (isSigned)
                    AppendNumber(out, spec, "", c, v);
                else
                    AppendNumber(out, spec, "", c, static_cast<unsigned>(v));
            }
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (spec.size == Spec::Size::LongDouble)
                AppendNumber(out, spec, "L", static_cast<char>(conv), va_arg(ap, long double));
            else
                AppendNumber(out, spec, "", static_cast<char>(conv), va_arg(ap, double));
            break;
        case u'p': AppendNumber(out, spec, "", 'p', va_arg(ap, void*)); break;
        case u'c':
        case u'C': {
            const int v = va_arg(ap, int);
            const bool narrow = spec.narrowText || (conv == u'C' && !spec.wideText);
            const char16_t unit = narrow ? char16_t(static_cast<unsigned char>(v)) : char16_t(v);
            Pad(out, std::u16string_view(&unit, 1), spec);
            break;
        }
        case u's':
        case u'S': {
            const bool narrow = spec.narrowText || (conv == u'S' && !spec.wideText);
            std::u16string text;
            if (narrow) {
                const char* s = va_arg(ap, const char*);
                text = s ? orquil::text::Utf8ToUtf16(s) : u"(null)";
            } else {
                const char16_t* s = va_arg(ap, const char16_t*);
                text = s ? std::u16string(s) : u"(null)";
            }
            if (spec.precision >= 0 && text.size() > std::size_t(spec.precision))
                text.resize(std::size_t(spec.precision));
            Pad(out, text, spec);
            break;
        }
        case u'n': (void)va_arg(ap, void*); break;
        default: ok = false;
        }
        if (!*p)
            break;
    }
    va_end(ap);
    return ok;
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
