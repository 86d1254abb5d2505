/*
 * Shows message boxes with texts from a module's string table or a fixed table of error texts, and
 * opens files by running xdg-open. SystemErrorText answers an empty string for codes outside its
 * table; callers then show nothing or use a general text. ShellOpenFile turns the opener's exit
 * status into a last error, which ShellOpenWithFallback reads right after the call to decide
 * whether to warn. Programs start through RunShellProgram, unless a runner was set to replace it.
 */
#include "core/MessageBoxes.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/TextFormat.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Process.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <cstdarg>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::u16string LoadText(HINSTANCE module, UINT id, int maxLength)
{
    // The extra element holds the terminator that LoadStringW writes. The text is then cut to the
    // returned length, so a missing string comes back empty.
    std::u16string text(static_cast<std::size_t>(maxLength) + 1, u'\0');
    const int length = LoadStringW(module, id, text.data(), maxLength + 1);
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return text;
}

std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

HRESULT LoadFormatString(std::span<char16_t> destination, HINSTANCE module, UINT id, ...)
{
    if (destination.empty() || destination.size() > 2147483647u)
        return E_INVALIDARG;
    // Set before the string is loaded, so a missing string or malformed format leaves an empty
    // text rather than old contents.
    destination[0] = u'\0';
    const std::u16string format = LoadText(module, id, 255);
    if (format.empty())
        return E_INVALIDARG;
    std::u16string text;
    va_list args;
    va_start(args, id);
    const bool formatted = orquil::text::FormatV(text, format.c_str(), args);
    va_end(args);
    if (!formatted)
        return E_INVALIDARG;
    // One element is kept for the terminator: a 10-character text in an 8-element destination is
    // cut to 7 characters and reported as STRSAFE_E_INSUFFICIENT_BUFFER.
    const std::size_t count = std::min(text.size(), destination.size() - 1);
    std::copy_n(text.begin(), count, destination.begin());
    destination[count] = u'\0';
    return count == text.size() ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

int ResourceTextMessageBox(HINSTANCE module, HWND owner, UINT textId, const char16_t* caption, UINT type)
{
    return MessageBoxW(owner, LoadText(module, textId, 255).c_str(), caption, type);
}

int ResourceMessageBox(HINSTANCE module, HWND owner, UINT textId, UINT captionId, UINT type)
{
    return MessageBoxW(owner, LoadText(module, textId, 255).c_str(), LoadText(module, captionId, 79).c_str(), type);
}

int ResourceCaptionMessageBox(HINSTANCE module, HWND owner, const char16_t* text, UINT captionId, UINT type)
{
    return MessageBoxW(owner, text, LoadText(module, captionId, 255).c_str(), type);
}

std::u16string SystemErrorText(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS: return u"The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return u"The function is not valid here.";
    case ERROR_FILE_NOT_FOUND: return u"The file cannot be found.";
    case ERROR_PATH_NOT_FOUND: return u"The path cannot be found.";
    case ERROR_TOO_MANY_OPEN_FILES: return u"Too many files are open.";
    case ERROR_ACCESS_DENIED: return u"Access is denied.";
    case ERROR_INVALID_HANDLE: return u"The handle is not valid.";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return u"There is not enough memory to complete the operation.";
    case ERROR_NOT_READY: return u"The device is not ready.";
    case ERROR_WRITE_FAULT: return u"The device cannot be written to.";
    case ERROR_READ_FAULT: return u"The device cannot be read from.";
    case ERROR_SHARING_VIOLATION: return u"The file is in use by another program.";
    case ERROR_LOCK_VIOLATION: return u"A part of the file is locked by another program.";
    case ERROR_NOT_SUPPORTED: return u"The request is not supported.";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return u"A file or folder with this name already exists.";
    case ERROR_INVALID_PARAMETER: return u"A parameter is not valid.";
    case ERROR_DISK_FULL: return u"There is not enough space on the disk.";
    case ERROR_INVALID_NAME: return u"The file name, folder name or volume label is not valid.";
    case ERROR_DIR_NOT_EMPTY: return u"The folder is not empty.";
    case ERROR_BUSY: return u"The resource is busy.";
    case ERROR_FILENAME_EXCED_RANGE: return u"The file name or path is too long.";
    case ERROR_DIRECTORY: return u"The folder name is not valid.";
    case ERROR_CANCELLED: return u"The operation was cancelled.";
    case ERROR_TIMEOUT: return u"The operation did not finish in time.";
    default: return std::u16string();
    }
}

DWORD FormatLastError(std::u16string& destination)
{
    const DWORD code = GetLastError();
    destination = SystemErrorText(code);
    return code;
}

BOOL ShowLastErrorMessage(HWND owner, const char16_t* caption)
{
    const DWORD code = GetLastError();
    const std::u16string text = SystemErrorText(code);
    if (text.empty())
        return FALSE;
    MessageBoxW(owner, text.c_str(), caption, MB_ICONINFORMATION);
    return TRUE;
}

BOOL ShowLastErrorBox(HINSTANCE module, HWND owner, UINT captionId)
{
    // Read before LoadText runs, since the calls it makes may replace the thread's last error.
    const DWORD code = GetLastError();
    const std::u16string caption = LoadText(module, captionId, 255);
    const std::u16string text =
        code == static_cast<DWORD>(ERROR_INVALID_NAME) ? LoadText(module, 3002, 255) : SystemErrorText(code);
    if (text.empty())
        return FALSE;
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
    return TRUE;
}

int ShowErrorCodeMessage(const char16_t* caption, DWORD code, UINT type)
{
    // An HRESULT that wraps a system error keeps the code in its low half: 0x80070005 becomes 5,
    // ERROR_ACCESS_DENIED. 0x80004005 becomes 0x4005, which the table lacks, and gets the general
    // text.
    std::u16string text = SystemErrorText(code & 0xFFFF);
    if (text.empty())
        text = u"An unknown error occurred";
    // Text turns a null caption into an empty one, where ShowLastErrorMessage passes null on as it
    // is.
    return MessageBoxW(nullptr, text.c_str(), Text(caption).c_str(), type);
}

int ShowErrorCodeMessageRes(HINSTANCE module, UINT captionId, DWORD code, UINT type)
{
    return ShowErrorCodeMessage(LoadText(module, captionId, 255).c_str(), code, type);
}

namespace {

ShellProgramRunner& ShellRunnerSlot()
{
    // Built on first use, so a runner can be set even while other static objects are still being
    // constructed. An empty runner means the real start.
    static ShellProgramRunner runner;
    return runner;
}

int RunShellProgram(const std::vector<std::string>& arguments)
{
    if (const ShellProgramRunner& runner = ShellRunnerSlot())
        return runner(arguments);
    if (arguments.empty())
        return -1;
    // argv needs writable, null-terminated strings. The copies provide them and must not change
    // once their pointers are taken, or those could dangle.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (orquil::SpawnChild(pid, copies.front(), argv.data(), nullptr) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again; giving up there would leave the child
    // unreaped and its status unknown.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child ended by a signal has no exit status and yields -1, the same as one that never
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void SetShellProgramRunner(ShellProgramRunner runner) { ShellRunnerSlot() = std::move(runner); }

BOOL ShellOpenFile(HWND, std::u16string_view pathOrAddress)
{
    // Passed as one argument, never through a shell, and never as an option.
    if (pathOrAddress.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int status = RunShellProgram({"xdg-open", orquil::PathArgument(orquil::text::Utf16ToUtf8(pathOrAddress))});
    // The last error is set here only on failure. A status not listed, such as 1, becomes
    // ERROR_NOT_SUPPORTED.
    switch (status) {
    case 0: return TRUE;
    // The opener found no program for the file's type (3: no tool, 4: no handler).
    case 3:
    case 4: SetLastError(SE_ERR_NOASSOC); return FALSE;
    case -1:
    case 2: SetLastError(ERROR_FILE_NOT_FOUND); return FALSE;
    default: SetLastError(ERROR_NOT_SUPPORTED); return FALSE;
    }
}

BOOL ShellOpenWithFallback(HWND owner, std::u16string_view path)
{
    if (ShellOpenFile(owner, path))
        return TRUE;
    // Must directly follow the failed open, as a call in between could replace the last error.
    if (GetLastError() != SE_ERR_NOASSOC)
        return FALSE;
    // There is no system-wide "open with" chooser to hand the file to: say so.
    std::u16string text = orquil::lang::LoadString(23001);
    // Only the first "%s" is replaced, and the path goes in literally, so percent signs in a file
    // name are not read as formats. A text without "%s", or an empty one, gives way to the path
    // alone.
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, path);
    else
        text = std::u16string(path);
    MessageBoxW(owner, text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    // Set again because showing the box may have changed the last error that the caller will read.
    SetLastError(SE_ERR_NOASSOC);
    return FALSE;
}

BOOL ShellOpenResourceString(HINSTANCE module, HWND owner, UINT id)
{
    const std::u16string text = LoadText(module, id, 255);
    return text.empty() ? FALSE : ShellOpenFile(owner, text);
}
