#include "plugins/PlugInGuard.h"

#include <csetjmp>
#include <csignal>
#include <memory>
#include <mutex>

#include <pthread.h>
#include <ucontext.h>

namespace {

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE};

struct GuardFrame {
    sigjmp_buf jump;
    GuardFrame* previous;
};

thread_local GuardFrame* t_innermostFrame = nullptr;
thread_local int t_lastSignal = 0;
thread_local sigset_t t_maskAtFault; // the mask before the handler blocked the fault's signal

struct sigaction g_previousActions[NSIG];
std::once_flag g_installOnce;

/// An alternate signal stack for threads that have none, so a stack overflow inside a plug-in
/// can still be caught. Taken down again when the thread ends.
class AlternateStack {
public:
    AlternateStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        constexpr std::size_t kSize = 64 * 1024;
        m_memory = std::make_unique<char[]>(kSize);
        stack_t ours{};
        ours.ss_sp = m_memory.get();
        ours.ss_size = kSize;
        if (sigaltstack(&ours, nullptr) != 0)
            m_memory.reset();
    }
    ~AlternateStack()
    {
        if (!m_memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    std::unique_ptr<char[]> m_memory;
};

void OnFaultSignal(int signal, siginfo_t* info, void* context)
{
    if (GuardFrame* frame = t_innermostFrame) {
        t_innermostFrame = frame->previous;
        t_lastSignal = signal;
        t_maskAtFault = static_cast<ucontext_t*>(context)->uc_sigmask;
        siglongjmp(frame->jump, signal);
    }
    // Not inside a guard: behave as if we were never installed.
    const struct sigaction& previous = g_previousActions[signal];
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
        previous.sa_handler(signal);
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallHandlers()
{
    for (int signal : kGuardedSignals) {
        struct sigaction action {};
        action.sa_sigaction = OnFaultSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &g_previousActions[signal]);
    }
}

} // namespace

GuardOutcome RunGuardedCall(void (*body)(void* context), void* context)
{
    std::call_once(g_installOnce, InstallHandlers);
    thread_local AlternateStack t_alternateStack;

    GuardFrame frame;
    frame.previous = t_innermostFrame;
    // The mask is not saved on entry (a system call on every guarded call): only a caught fault
    // changes it, by blocking its signal for the handler, and the jump out undoes just that.
    if (sigsetjmp(frame.jump, 0) != 0) {
        ::pthread_sigmask(SIG_SETMASK, &t_maskAtFault, nullptr);
        return GuardOutcome::Signal;
    }
    t_innermostFrame = &frame;
    t_lastSignal = 0;
    try {
        body(context);
    } catch (...) {
        t_innermostFrame = frame.previous;
        return GuardOutcome::Exception;
    }
    t_innermostFrame = frame.previous;
    return GuardOutcome::Completed;
}

int LastGuardSignal()
{
    return t_lastSignal;
}
