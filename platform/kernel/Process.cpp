#include "platform/kernel/Process.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Thread.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using orquil::kernel::Acquired;
using orquil::kernel::KernelObject;
using orquil::kernel::ObjectKind;

// Children whose handles were closed while they ran; reaped when they end so no zombie stays.
struct UnreapedChildren {
    std::mutex lock;
    std::vector<pid_t> pids;
};

UnreapedChildren& Unreaped()
{
    static auto* children = new UnreapedChildren;
    return *children;
}

void ReapFinished(pid_t more = 0)
{
    UnreapedChildren& children = Unreaped();
    std::lock_guard lock(children.lock);
    if (more > 0)
        children.pids.push_back(more);
    std::erase_if(children.pids, [](pid_t pid) {
        pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        return result == pid || (result < 0 && errno == ECHILD);
    });
}

class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(pid_t pid) : KernelObject(ObjectKind::Process), m_pid(pid) {}
    ~ProcessObject() override
    {
        if (!m_ended)
            ReapFinished(m_pid);
    }

    // The end of a child raises no wake-up here: waits poll it.
    bool IsPolled() const override { return true; }
    bool CanAcquire(const orquil::kernel::ThreadContext&) const override { return m_ended; }
    Acquired TryAcquire(orquil::kernel::ThreadContext&) override
    {
        Poll();
        return m_ended ? Acquired::Yes : Acquired::No;
    }

    /// StateLock held.
    void Poll()
    {
        if (m_ended)
            return;
        int status = 0;
        pid_t result = ::waitpid(m_pid, &status, WNOHANG);
        if (result == m_pid) {
            m_ended = true;
            if (WIFEXITED(status))
                m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                m_exitCode = 128 + static_cast<DWORD>(WTERMSIG(status));
        } else if (result < 0 && errno == ECHILD) {
            // Reaped elsewhere: its status is lost, but it has ended.
            m_ended = true;
            m_exitCode = 0;
        }
    }
    DWORD ExitCode() const { return m_ended ? m_exitCode : STILL_ACTIVE; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid;
    bool m_ended = false;
    DWORD m_exitCode = 0;
};

std::shared_ptr<ProcessObject> LookupProcess(HANDLE process)
{
    return std::static_pointer_cast<ProcessObject>(orquil::kernel::LookupHandle(process, ObjectKind::Process));
}

} // namespace

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    auto object = LookupProcess(process);
    if (!object)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(orquil::kernel::StateLock());
    object->Poll();
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD GetProcessId(HANDLE process)
{
    auto object = LookupProcess(process);
    return object ? static_cast<DWORD>(object->Pid()) : 0;
}

namespace orquil {

std::string FindProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(program, error);
        return error ? std::string() : absolute.string();
    }
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t colon = folders.find(':', start);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string folder = folders.substr(start, colon - start);
        start = colon + 1;
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = folder + "/" + program;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string PathArgument(const std::string& path)
{
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

std::u16string PathArgument(const std::u16string& path)
{
    return !path.empty() && path.front() == u'-' ? u"./" + path : path;
}

int SpawnChild(pid_t& pid, const std::string& program, char* const argv[], posix_spawn_file_actions_t* actions,
               const std::filesystem::path& workingFolder)
{
    const std::string path = FindProgram(program);
    if (path.empty())
        return ENOENT;
    posix_spawn_file_actions_t own;
    if (!actions) {
        ::posix_spawn_file_actions_init(&own);
        actions = &own;
    }
    const std::string folder = workingFolder.empty() ? std::string(kChildWorkingFolder) : workingFolder.string();
    ::posix_spawn_file_actions_addchdir_np(actions, folder.c_str());
    const int result = ::posix_spawn(&pid, path.c_str(), actions, nullptr, argv, environ);
    if (actions == &own)
        ::posix_spawn_file_actions_destroy(&own);
    return result;
}

HANDLE StartProcess(const std::filesystem::path& program, const std::vector<std::u16string>& arguments,
                    const std::filesystem::path& workingFolder)
{
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program.string());
    for (const std::u16string& argument : arguments)
        texts.push_back(orquil::text::Utf16ToUtf8(argument));
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Found as given, never on PATH: a bare name is a file of the working folder, as before.
    const std::string path = program.has_parent_path() ? program.string() : "./" + program.string();
    const int result = SpawnChild(pid, path, argv.data(), nullptr, workingFolder);
    if (result != 0) {
        SetLastError(orquil::ErrnoToWinError(result));
        return nullptr;
    }
    ReapFinished();
    SetLastError(ERROR_SUCCESS);
    return orquil::kernel::InsertHandle(std::make_shared<ProcessObject>(pid));
}

void LimitAllocatorArenas()
{
    // The UI thread keeps the main arena; the workers share what is left.
    ::mallopt(M_ARENA_MAX, kAllocatorArenas);
    // A fixed threshold: left to itself it rises to the largest block ever freed, after which
    // window-sized pictures are carved from the heap, where freed ones stay resident and new ones
    // no longer fit between them.
    ::mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    // A fixed mapping threshold also fixes the trim threshold at 128 KiB, where a heap's top is
    // handed back as soon as one listing's entries are freed.
    ::mallopt(M_TRIM_THRESHOLD, kKeptFreeHeap);
}

void ReserveDescriptorTable()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2)
        return;
    const int highest = static_cast<int>(std::min<rlim_t>(kReservedDescriptors, limit.rlim_cur)) - 1;
    const int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    // A descriptor at the highest slot makes the table that large; closing it keeps the table.
    const int high = ::fcntl(source, F_DUPFD_CLOEXEC, highest);
    if (high >= 0)
        ::close(high);
    ::close(source);
}

} // namespace orquil
