#include "app/CrashFilter.h"

#include "catalog/requests/CDatabaseRequestManager.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Seconds the workers get to stop after a fault.
constexpr unsigned kStopGraceSeconds = 3;

void CrashExceptionFilter(int signalNumber)
{
    // A second fault while stopping the workers ends the process at once. Stopping them may wait
    // on a lock the faulting thread holds (the allocator's, after a corrupted heap): the alarm's
    // default action ends the process then, instead of leaving it hung.
    if (g_crashing.exchange(1) == 0) {
        ::alarm(kStopGraceSeconds);
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
        if (!g_crashMessage.empty())
            (void)!::write(STDERR_FILENO, g_crashMessage.data(), g_crashMessage.size());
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
