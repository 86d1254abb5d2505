/*
 * Gives tests temporary folders, environment changes undone at scope end, child processes and
 * small hand-built files. Temporary folders are recorded in one process-wide set: a destructor
 * takes its folder out and deletes it, and an exit handler deletes what remains. Both act only in
 * the process that made the folder, so a forked child leaves its parent's folders alone.
 * RunInChild forks and hands the pid to WaitForExit, which folds exit codes and signals into one
 * number.
 */
#include "tests/support/TestSupport.h"

#include <ctime>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace orquil::test {

namespace {

// Errors are dropped because this runs in destructors and at exit. The owner's rights are added
// first, since a test may have made the folder read-only and its entries could then not be
// deleted.
void RemoveTree(const fs::path& path)
{
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

/// The folders this process made and has not removed yet. A fixture kept for the whole process
/// (plug-ins loaded once for every suite) is never destroyed: its folder goes when the process ends.
struct LiveTempDirs {
    std::mutex lock;
    std::set<fs::path> paths;
    pid_t owner = ::getpid();
};

LiveTempDirs& Live()
{
    // Allocated and never freed, so a ScopedTempDir held in a static can still reach the set and
    // its lock, however late it is destroyed.
    static LiveTempDirs* live = [] {
        auto* made = new LiveTempDirs;
        std::atexit([] {
            LiveTempDirs& dirs = Live();
            if (::getpid() != dirs.owner)
                return;
            std::lock_guard guard(dirs.lock);
            for (const fs::path& path : dirs.paths)
                RemoveTree(path);
            dirs.paths.clear();
        });
        return made;
    }();
    return *live;
}

} // namespace

ScopedTempDir::ScopedTempDir() : ScopedTempDir(fs::temp_directory_path()) {}

ScopedTempDir::ScopedTempDir(const fs::path& parent) : m_owner(::getpid())
{
    std::string pattern = (parent / "orquil-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data()))
        m_path = made;
    else
        throw std::runtime_error("cannot create a temporary folder");
    LiveTempDirs& live = Live();
    std::lock_guard guard(live.lock);
    live.paths.insert(m_path);
}

ScopedTempDir::~ScopedTempDir()
{
    if (::getpid() != m_owner)
        return;
    {
        LiveTempDirs& live = Live();
        std::lock_guard guard(live.lock);
        // Taken out before the deletion, so the exit handler does not handle this folder again;
        // the lock is released before the slower tree removal.
        live.paths.erase(m_path);
    }
    RemoveTree(m_path);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name))
{
    // Copied before the change, as setenv may invalidate the pointer from getenv. An unset
    // variable stays distinct from an empty one, so the destructor can unset it again.
    if (const char* old = std::getenv(m_name.c_str()))
        m_previous = old;
    if (value)
        ::setenv(m_name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (m_previous)
        ::setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    m_env.emplace("TZ", std::string(zone));
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // Reset by hand: members are destroyed only after this body, and tzset must read the restored
    // TZ.
    m_env.reset();
    ::tzset();
}

fs::path TestHome()
{
    const char* home = std::getenv("ORQUIL_HOME");
    return home ? fs::path(home) : fs::path();
}

int RunInChild(const std::function<int()>& body)
{
    // Output still buffered at the fork would be written by both processes.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 99;
        }
        // _exit flushes no streams and runs no exit handlers or static destructors, so the child's
        // output is flushed here.
        std::fflush(nullptr);
        ::_exit(code);
    }
    return WaitForExit(pid);
}

// Answers the exit code, or 128 plus the signal: a child ended by SIGKILL (9) gives 137. A wait
// interrupted by a signal is repeated.
int WaitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

bool DropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    // Groups go first and the user last, because changing groups needs the root rights that setuid
    // gives up for good.
    if (::setgroups(0, nullptr) != 0)
        return false;
    if (::setgid(nogroup) != 0 || ::setuid(nobody) != 0)
        return false;
    return ::geteuid() == nobody;
}

fs::path SelfExecutable()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::uint8_t> ExifWithJpegThumbnail(const std::vector<std::uint8_t>& thumbnail)
{
    std::vector<std::uint8_t> block = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&block](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            block.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const auto entry = [&put](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        put(tag, 2);
        put(type, 2);
        put(1, 4);
        put(value, 4);
    };
    // First directory at 8 (orientation: upright), the second at 26, the thumbnail after it at 68.
    put(1, 2);
    // Offsets: the first directory takes 2 + 12 + 4 = 18 bytes from 8, so the second starts at 26;
    // that one takes 2 + 3 * 12 + 4 = 42, which puts the thumbnail at 68.
    entry(0x0112, 3, 1);
    put(26, 4);
    put(3, 2);
    entry(0x0103, 3, 6);
    entry(0x0201, 4, 68);
    entry(0x0202, 4, static_cast<std::uint32_t>(thumbnail.size()));
    put(0, 4);
    block.insert(block.end(), thumbnail.begin(), thumbnail.end());
    return block;
}

std::vector<std::uint8_t> JpegWithExif(const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& exif)
{
    // The segment length counts its own two bytes and the six of the Exif signature, but not the
    // marker. It must fit 16 bits, so exif may hold at most 65527 bytes.
    const std::size_t length = exif.size() + 8;
    std::vector<std::uint8_t> file(jpeg.begin(), jpeg.begin() + std::min<std::size_t>(2, jpeg.size()));
    file.insert(file.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 'E',
                             'x', 'i', 'f', 0, 0});
    file.insert(file.end(), exif.begin(), exif.end());
    file.insert(file.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, jpeg.size())),
                jpeg.end());
    return file;
}

fs::path FixturesDir()
{
    // A set variable decides alone: if its folder is missing the answer is empty, without trying
    // the sibling folder.
    if (const char* dir = std::getenv("ORQUIL_FIXTURES"))
        return fs::exists(dir) ? fs::path(dir) : fs::path();
    // The sample files live beside the project's checkout when they are present.
    fs::path candidate = fs::path(ORQUIL_SOURCE_DIR).parent_path() / "shared" / "fixtures";
    return fs::exists(candidate) ? candidate : fs::path();
}

// Captures standard output only. The first argument must be a path, as execv does not search PATH;
// a program that cannot be started gives status 127, one ended by a signal -1.
std::string RunProgram(const std::vector<std::string>& argv, int* status)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[65536];
    ssize_t n;
    // Read to the end before waiting: a child that fills the pipe would otherwise block while the
    // parent waits for it.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    if (status != nullptr)
        *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return out;
}

bool HaveProgram(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

bool IsMapped(const std::string& part)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace orquil::test
