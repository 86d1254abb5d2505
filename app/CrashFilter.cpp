#include "app/CrashFilter.h"

#include "catalog/requests/CDatabaseRequestManager.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORQUIL_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ORQUIL_HAS_ADDRESS_SANITIZER
#define ORQUIL_HAS_ADDRESS_SANITIZER 0
#endif

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::vector<char> g_crashStack;
std::string g_crashMessage; // prepared before a crash: nothing is allocated in the handler
std::atomic<int> g_crashing{0};

// Milliseconds the workers get to stop after a fault.
constexpr int kStopGraceMilliseconds = 3000;

// The handler only writes a byte to wake the stopper and polls for its answer: both are safe in a
// signal handler. Stopping the request layer joins threads and takes locks, which is not, so it runs
// on a thread of its own, started with the filter. When the faulting thread holds a lock the stop
// needs (or is itself one of the workers the stop joins), the wait runs out and the signal still ends
// the process.
int g_wake[2] = {-1, -1};
int g_stopped[2] = {-1, -1};

void StopperThread()
{
    sigset_t all;
    sigfillset(&all);
    for (int signalNumber : kCrashSignals)
        sigdelset(&all, signalNumber);
    pthread_sigmask(SIG_SETMASK, &all, nullptr);
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(g_wake[0], &byte, 1);
        if (got == 1)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
    StopDatabaseRequests();
    ShutdownDatabaseRequests();
    (void)!::write(g_stopped[1], &byte, 1);
}

bool StartStopper()
{
    if (g_wake[0] >= 0)
        return true;
    if (::pipe2(g_wake, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(g_stopped, O_CLOEXEC) != 0) {
        ::close(g_wake[0]);
        ::close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
        return false;
    }
    std::thread(StopperThread).detach();
    return true;
}

long long NowMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void WaitForStopper()
{
    const char byte = 1;
    if (g_wake[1] < 0 || ::write(g_wake[1], &byte, 1) != 1)
        return;
    const long long deadline = NowMilliseconds() + kStopGraceMilliseconds;
    for (;;) {
        const long long left = deadline - NowMilliseconds();
        if (left <= 0)
            return;
        pollfd answer{g_stopped[0], POLLIN, 0};
        const int ready = ::poll(&answer, 1, static_cast<int>(left));
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return;
    }
}

void CrashExceptionFilter(int signalNumber)
{
    // A second fault, on any thread, while the workers stop ends the process at once.
    if (g_crashing.exchange(1) == 0) {
        const int saved = errno;
        WaitForStopper();
        if (!g_crashMessage.empty())
            (void)!::write(STDERR_FILENO, g_crashMessage.data(), g_crashMessage.size());
        errno = saved;
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void InstallCrashExceptionFilter(bool install, const std::u16string& message)
{
#if defined(__SANITIZE_ADDRESS__) || ORQUIL_HAS_ADDRESS_SANITIZER
    // The sanitizer's own handlers report where a fault happened; ours would replace them with the
    // message alone.
    (void)install;
    (void)message;
    return;
#endif
    if (!install) {
        for (int signalNumber : kCrashSignals)
            std::signal(signalNumber, SIG_DFL);
        return;
    }
    g_crashMessage = orquil::text::Utf16ToUtf8(message);
    if (!g_crashMessage.empty() && g_crashMessage.back() != '\n')
        g_crashMessage += '\n';
    StartStopper();
    if (g_crashStack.empty()) {
        g_crashStack.resize(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
        stack_t stack{};
        stack.ss_sp = g_crashStack.data();
        stack.ss_size = g_crashStack.size();
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = &CrashExceptionFilter;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCrashSignals)
        sigaction(signalNumber, &action, nullptr);
}
