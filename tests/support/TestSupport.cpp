#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orquil::test {

ScopedTempDir::ScopedTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "orquil-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data()))
        m_path = made;
    else
        throw std::runtime_error("cannot create a temporary folder");
}

ScopedTempDir::~ScopedTempDir()
{
    std::error_code ec;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

fs::path TestHome()
{
    const char* home = std::getenv("ORQUIL_HOME");
    return home ? fs::path(home) : fs::path();
}

int RunInChild(const std::function<int()>& body)
{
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
        std::fflush(nullptr);
        ::_exit(code);
    }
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

fs::path FixturesDir()
{
    if (const char* dir = std::getenv("ORQUIL_FIXTURES"))
        return fs::exists(dir) ? fs::path(dir) : fs::path();
    // The sample files live beside the project's checkout when they are present.
    fs::path candidate = fs::path(ORQUIL_SOURCE_DIR).parent_path() / "shared" / "fixtures";
    return fs::exists(candidate) ? candidate : fs::path();
}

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

} // namespace orquil::test
