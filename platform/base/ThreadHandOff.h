#pragma once
// Objects handed to another thread through a queue the thread checker cannot see into (Qt's event
// queue is not built for it): the sender marks the object released before queueing it and the
// receiver marks it acquired on arrival, so what the sender wrote counts as seen. Nothing in other
// builds.

#if defined(__SANITIZE_THREAD__)
#define ORQUIL_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORQUIL_THREAD_CHECKED 1
#endif
#endif

#ifdef ORQUIL_THREAD_CHECKED
#include <sanitizer/tsan_interface.h>
#endif

namespace orquil {

inline void HandOffRelease([[maybe_unused]] const void* object)
{
#ifdef ORQUIL_THREAD_CHECKED
    __tsan_release(const_cast<void*>(object));
#endif
}

inline void HandOffAcquire([[maybe_unused]] const void* object)
{
#ifdef ORQUIL_THREAD_CHECKED
    __tsan_acquire(const_cast<void*>(object));
#endif
}

} // namespace orquil
