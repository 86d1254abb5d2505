#pragma once
// The guard around calls into plug-in code. C++ exceptions are always caught; SIGSEGV, SIGBUS
// and SIGFPE raised on the calling thread while a guarded call runs are caught as a best effort,
// on an alternate signal stack, by jumping back out of the plug-in. Faults outside a guard go to
// whatever handler was installed before ours.

#include <type_traits>
#include <utility>

enum class GuardOutcome { Completed, Exception, Signal };

/// Runs body(context) inside the guard.
GuardOutcome RunGuardedCall(void (*body)(void* context), void* context);

/// Runs a callable inside the guard. The callable must not own anything that needs a destructor
/// across the call (a signal skips destructors of frames inside the guard).
template <class Body> GuardOutcome RunGuarded(Body&& body)
{
    using Callable = std::remove_reference_t<Body>;
    return RunGuardedCall([](void* context) { (*static_cast<Callable*>(context))(); },
                          const_cast<void*>(static_cast<const void*>(&body)));
}

/// The signal that ended the last guarded call of this thread (0 for none).
int LastGuardSignal();
