#pragma once
// A sound server of the test's own with a null sink, for copies of the test program that play or
// record through the real sound system.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/support/ChildProcesses.h"

namespace orquil::test {

/// The test's own sound server; no server (pid 0) when it could not start.
class PrivatePulseServer {
public:
    explicit PrivatePulseServer(const std::filesystem::path& folder) : m_folder(folder)
    {
        std::filesystem::create_directories(folder / "run");
        std::filesystem::create_directories(folder / "state");
        // The sound system lists no monitor sources as inputs: a remapped source stands for the
        // monitor, as a microphone would.
        std::ofstream(folder / "server.pa")
            << "load-module module-null-sink sink_name=annotations\n"
            << "load-module module-remap-source master=annotations.monitor "
               "source_name=annotations_input\n"
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << Socket().string() << "\n"
            << "set-default-sink annotations\n"
            << "set-default-source annotations_input\n";
        if (!std::filesystem::exists("/usr/bin/pulseaudio"))
            return;
        std::vector<std::string> arguments{
            "/usr/bin/pulseaudio",           "--daemonize=no",     "--exit-idle-time=-1", "-n", "-F",
            (folder / "server.pa").string(), "--log-target=stderr"};
        std::vector<std::string> environment{"HOME=" + folder.string(),
                                             "PULSE_RUNTIME_PATH=" + (folder / "run").string(),
                                             "PULSE_STATE_PATH=" + (folder / "state").string(),
                                             "XDG_RUNTIME_DIR=" + (folder / "run").string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Ready when its socket is there; the limit only ends a server that never comes up.
        for (int i = 0; m_pid != 0 && i < 1000 && !std::filesystem::exists(Socket()); ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_pid != 0 && !std::filesystem::exists(Socket()))
            Stop();
    }
    ~PrivatePulseServer() { Stop(); }
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    bool Running() const { return m_pid != 0; }
    std::filesystem::path Socket() const { return m_folder / "native"; }

private:
    void Stop()
    {
        if (m_pid == 0)
            return;
        ::kill(m_pid, SIGTERM);
        WaitForExit(m_pid, std::chrono::seconds(5));
        m_pid = 0;
    }

    std::filesystem::path m_folder;
    pid_t m_pid = 0;
};

/// Waits for the copy of the program; its exit code, or -1 when it had to be killed.
inline int WaitForRole(pid_t pid)
{
    return WaitForExit(pid, std::chrono::seconds(60));
}

/// Runs the role test in a copy of the program that plays and records through a sound server of
/// its own, its files in folder (named to the copy by folderVariable); the copy's exit code, or
/// nothing when no server could start here.
inline std::optional<int> RunRoleWithPrivateServer(const std::filesystem::path& folder, const std::string& roleTest,
                                                   const std::string& folderVariable)
{
    PrivatePulseServer server(folder);
    if (!server.Running())
        return std::nullopt;
    SelfRole role;
    role.test = roleTest;
    role.setVariables = {"PULSE_SERVER=unix:" + server.Socket().string(), folderVariable + "=" + folder.string(),
                         "QT_QPA_PLATFORM=offscreen"};
    const pid_t pid = StartSelfRole(role);
    return pid > 0 ? WaitForRole(pid) : -1;
}

} // namespace orquil::test
