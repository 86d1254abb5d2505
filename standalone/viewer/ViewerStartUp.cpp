/*
 * Decides at process start who shows the file, and carries out the hand-overs. RunViewerStartUp
 * tests in order the user's setting and the form of the line, the main program's mutex and the
 * viewer mutex; what no test diverts goes to the viewer's own callbacks. StartMainProgram prepares
 * the request queue and write slot before it starts the process. A second viewer passes its line
 * through a registry value and a posted message, and TakeForwardedCommandLine reads it back in the
 * receiving process.
 */
#include "standalone/viewer/ViewerStartUp.h"

#include "core/RegistrySettings.h"
#include "platform/base/CommandLineText.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/Timing.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"

#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace orquil::standalone {
namespace {

std::mutex g_starterLock;
ProcessStarter g_starter;

bool IsSwitchArgument(const std::string& argument)
{
    // "/p", "/si", "/edit": a slash and a word; a path has more slashes or names a file.
    if (argument.size() < 2 || argument[0] != '/' || argument.find('/', 1) != std::string::npos)
        return false;
    std::error_code error;
    // A file directly under the root looks like a switch, so "/a.jpg" counts as a path when it
    // exists and as a switch when it does not.
    return !fs::exists(fs::path(argument), error);
}

fs::path OwnFolder()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// Keeps each failure at 32 or below, since HandOverToMainProgram takes anything larger as success.
int StartFailureCode(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND: return 3;
    case ERROR_ACCESS_DENIED: return 5;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return 8;
    default: return 31;
    }
}

// Only opens: a test that made the mutex for a moment would make another viewer testing at the
// same time believe that the main program runs.
bool MutexExists(const char16_t* name)
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (mutex)
        CloseHandle(mutex);
    return mutex != nullptr;
}

} // namespace

// The first argument picks the form: a.jpg and b.jpg give only the quoted a.jpg, while /p and
// a.jpg are both kept. No arguments give an empty line, which RunViewerStartUp sends to the main
// program.
std::u16string CommandLineFromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return {};
    // The desktop may pass several files (%F): the viewer shows the first and lists its folder.
    if (!IsSwitchArgument(arguments[0]))
        return QuoteCommandLineArgument(text::Utf8ToUtf16Lossless(arguments[0]), true);
    std::vector<std::u16string> texts;
    for (const std::string& argument : arguments)
        texts.push_back(text::Utf8ToUtf16Lossless(argument));
    return JoinCommandLine(texts);
}

std::u16string PathOfCommandLine(std::u16string_view commandLine)
{
    if (commandLine.size() >= 2 && commandLine.front() == u'"' && commandLine.back() == u'"') {
        // One quoted argument, its escapes undone; a line of several is no one path.
        std::u16string_view cursor = commandLine;
        std::u16string path;
        NextCommandLineToken(cursor, path);
        // Outer quotes alone prove nothing: "a.jpg" "b.jpg" also starts and ends with one. Text
        // left behind the first token shows several arguments, and the line is then returned
        // whole.
        if (cursor.find_first_not_of(u" \t") == std::u16string_view::npos)
            return path;
    }
    return std::u16string(commandLine);
}

bool ReadUseVelquo()
{
    // Starts as yes, and the value is read into a separate variable, so a missing key, a missing
    // value or one of another size leaves the viewer in use.
    DWORD value = 1;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD read = 0;
        DWORD size = sizeof read;
        if (RegQueryValueExW(key, u"UseVelquo", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) ==
                ERROR_SUCCESS &&
            size == sizeof read)
            value = read;
        RegCloseKey(key);
    }
    return value != 0;
}

bool IsMainProgramRunning()
{
    return MutexExists(kMainInstanceMutex);
}

void SetProcessStarter(ProcessStarter starter)
{
    std::lock_guard lock(g_starterLock);
    g_starter = std::move(starter);
}

fs::path MainProgramFolder()
{
    HKEY key = nullptr;
    std::u16string folder;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProgramKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key, u"InstallDir", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size <= 4096 * sizeof(char16_t)) {
            // One zeroed character more than the stored size, so find meets a terminator even when
            // the value was stored without one: 10 bytes make 6 characters.
            std::u16string value(size / sizeof(char16_t) + 1, u'\0');
            if (RegQueryValueExW(key, u"InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
                ERROR_SUCCESS)
                folder = value.substr(0, value.find(u'\0'));
        }
        RegCloseKey(key);
    }
    if (folder.empty())
        return OwnFolder();
    return fs::path(text::Utf16ToUtf8(folder));
}

int StartMainProgram(HandOverState& state, std::u16string_view parameters)
{
    if (state.kelmPath.empty())
        return 3;
    state.mainProgramWasRunning = IsMainProgramRunning();
    if (!state.mainProgramWasRunning) {
        // A main program that is not running owns no queue yet: empty it, and give the write slot
        // its first opening only when this call made the semaphore (its count is then ours).
        state.semaphore = CreateSemaphoreW(nullptr, 0, 1, kWriteSemaphore);
        const bool created = state.semaphore && GetLastError() != ERROR_ALREADY_EXISTS;
        // Clearing comes before the release, so a writer let in by the new semaphore finds the
        // emptied queue.
        RegDeleteKeyTree(HKEY_CURRENT_USER, state.kelmPath.c_str());
        CRegistrySettings kelm;
        kelm.Open(HKEY_CURRENT_USER, state.kelmPath.c_str());
        kelm.Close();
        if (created)
            ReleaseSemaphore(state.semaphore, 1, nullptr);
    }
    const fs::path folder = MainProgramFolder();
    const fs::path program = folder / text::Utf16ToUtf8(kMainProgramName);
    const std::vector<std::u16string> arguments = SplitCommandLine(parameters);
    ProcessStarter starter;
    {
        std::lock_guard lock(g_starterLock);
        starter = g_starter;
    }
    // Without this, a start that fails without setting an error would be reported by a stale one;
    // now it gives 31.
    SetLastError(0);
    HANDLE process = starter ? starter(program, arguments, folder) : orquil::StartProcess(program, arguments, folder);
    if (!process)
        return StartFailureCode(GetLastError());
    CloseHandle(process);
    return 42;
}

int HandOverToMainProgram(std::u16string_view commandLine, bool* mainWasRunning)
{
    // HandOverState has no destructor, so the semaphore handle stays open when this goes out of
    // scope.
    HandOverState state;
    const int result = StartMainProgram(state, commandLine);
    if (mainWasRunning)
        *mainWasRunning = state.mainProgramWasRunning;
    return result > 32 ? 0 : result;
}

void WaitForMainProgram(HWND frame, const std::function<void(DWORD)>& sleep)
{
    // Both limits end the loop together: after 33 waits 100 ms are left, which admits the 34th
    // test. The test precedes the wait, so a program already running costs only the final 1000 ms.
    int budget = 10000;
    for (int test = 0; test < 34 && budget > 0; ++test) {
        if (IsMainProgramRunning())
            break;
        budget -= 300;
        sleep(300);
    }
    sleep(1000);
    PostMessageW(frame, WM_DESTROY, 0, 0);
}

bool ForwardToRunningViewer(std::u16string_view commandLine)
{
    const HWND frame = FindWindowW(kFrameClass, nullptr);
    if (!frame || !IsWindow(frame))
        return false;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kViewerKey);
    const DWORD tick = GetTickCount();
    // The signed form names the value: tick 3000000000 becomes "-1294967296".
    // TakeForwardedCommandLine repeats the cast, so both sides must change together.
    const std::u16string name = text::Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(tick)));
    const std::u16string value(commandLine);
    // Has to be written before the message is posted, since the receiver looks the value up by the
    // tick it carries.
    key.WriteString(name.c_str(), value.c_str());
    // Posting crosses processes; the receiver raises its own window.
    PostMessageW(frame, WM_VIEWER_FORWARDED, static_cast<WPARAM>(tick), 0);
    key.Close();
    return true;
}

std::u16string TakeForwardedCommandLine(WPARAM tick)
{
    const std::u16string name = text::Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(static_cast<DWORD>(tick))));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kViewerKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return {};
    std::u16string line;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size <= (kMaxForwardedChars + 1) * sizeof(char16_t)) {
        std::u16string value(size / sizeof(char16_t) + 1, u'\0');
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
            ERROR_SUCCESS)
            line = value.substr(0, value.find(u'\0'));
    }
    // Deleted also when the text was refused, so no unread line stays under the key; this is why
    // the key is opened for writing.
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return line;
}

int RunViewerStartUp(const std::u16string& commandLine, const ViewerRun& viewer)
{
    // A path arrives in quotes, so a leading slash here means a switch and not an absolute path.
    if (!ReadUseVelquo() || commandLine.empty() || commandLine[0] == u'/')
        return HandOverToMainProgram(commandLine);
    if (IsMainProgramRunning())
        return HandOverToMainProgram(commandLine);

    // Every return below closes this handle; while it is open, a newly started viewer finds the
    // mutex and forwards its file.
    HANDLE viewerMutex = CreateMutexW(nullptr, FALSE, kViewerMutex);
    if (viewerMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        ForwardToRunningViewer(commandLine);
        CloseHandle(viewerMutex);
        return 0;
    }
    const int initialised = viewer.initialise ? viewer.initialise() : 0;
    // The exit callback runs after a failed initialise too, so it must cope with a half-made
    // start, such as a loaded bundle without the decoder.
    if (initialised != 0) {
        if (viewer.exit)
            viewer.exit();
        if (viewerMutex)
            CloseHandle(viewerMutex);
        return initialised;
    }
    // A path past the system's limit names no file this viewer can open.
    const std::u16string path = PathOfCommandLine(commandLine);
    if (!path.empty() && path.size() < kMaxPathChars && viewer.canShow && viewer.canShow(path)) {
        if (viewer.run)
            viewer.run();
        if (viewer.exit)
            viewer.exit();
        if (viewerMutex)
            CloseHandle(viewerMutex);
        return 1;
    }
    // The viewer releases what it loaded and its mutex before the main program is started.
    if (viewer.exit)
        viewer.exit();
    if (viewerMutex)
        CloseHandle(viewerMutex);
    return HandOverToMainProgram(commandLine);
}

} // namespace orquil::standalone
