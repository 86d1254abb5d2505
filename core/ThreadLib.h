#pragma once
// The process-wide registry of the program's worker threads: they are created suspended,
// named, prioritised and resumed here, and exchange synchronous messages (send, receive,
// reply). Every operation identifies threads by id and answers 0 when no record exists.
//
// Killing a running thread is cooperative: the thread is asked to end (its Send and Receive
// answer 0 from then on, orquil::ThreadCheckpoint answers TRUE) and leaves when its function
// returns; JoinThread waits for that.

#include "platform/base/WinTypes.h"

#include <cstdint>

/// The unit of exchange; it lives in the stack frames of the communicating threads.
struct ThreadMessage {
    DWORD m_threadId = 0; // the sender, or after a reply the replier
    DWORD m_code = 0;
    void* m_payload = nullptr;
};

/// Record states.
enum ThreadState : std::int32_t {
    ThreadEnded = 0,
    ThreadCreated = 1,
    ThreadRunning = 2,
    ThreadSendQueued = 3,
    ThreadReceiving = 4,
    ThreadSendAccepted = 5,
};

class ThreadLib {
public:
    using ThreadFunction = DWORD (*)(void* userData);

    static constexpr int kDefaultBuckets = 1999;

    /// Opens the library and registers the calling thread; answers its id (0 when out of memory).
    /// Until then every other operation waits.
    static DWORD Initialize(int bucketCount = kDefaultBuckets, LANGID localeId = 0);
    /// Closes the library; threads still running keep their records until they end.
    static int Shutdown();

    /// Creates a suspended thread running function(userData); its id, or 0.
    static DWORD CreateThread(ThreadFunction function, void* userData, int catchExceptions = 1);
    static DWORD CreateThreadWithStack(ThreadFunction function, void* userData, DWORD stackKiB,
                                       int catchExceptions = 1);
    /// Only for a thread never resumed before.
    static int ResumeThread(DWORD id);
    static int SuspendThread(DWORD id);
    static int ContinueThread(DWORD id);
    /// Ends a thread that never ran at once; asks a running one to end (answers 1 when asked).
    static int KillThread(DWORD id);
    /// Waits until the thread's record is gone; 1 when it is, 0 after the time-out.
    static int JoinThread(DWORD id, DWORD milliseconds);
    static int IsThreadValid(DWORD id);
    static int SetThreadName(DWORD id, const char16_t* name);
    /// Level 0 lowest ... 4 highest; any other level answers 0.
    static int SetThreadPriority(DWORD id, int level);
    static int GetThreadCount();
    static DWORD GetCurrentThreadId();
    static LANGID GetLocaleId();
    static int RegisterCurrentThread();
    static int UnregisterCurrentThread();
    /// True once KillThread asked the calling thread to end.
    static bool IsKillRequested();

    /// Answers the replier's id, or 0 on failure (also when the receiver ended or the caller
    /// was asked to end before a reply came).
    static DWORD Send(DWORD receiverId, ThreadMessage* message);
    static DWORD SendWithTimeout(DWORD receiverId, ThreadMessage* message, DWORD milliseconds);
    /// Answers the sender's id with its id, code and payload in the message; 0 on failure.
    static DWORD Receive(ThreadMessage* message);
    static DWORD ReceiveWithTimeout(ThreadMessage* message, DWORD milliseconds);
    /// Answers a sender that the caller received from.
    static int Reply(DWORD senderId, ThreadMessage* reply);
    /// Answers on behalf of receiverId, which received from senderId.
    static int ReplyFor(DWORD senderId, DWORD receiverId, ThreadMessage* reply);

    /// State of a thread's record, ThreadEnded when there is none (for diagnostics and tests).
    static ThreadState GetThreadState(DWORD id);
    /// Number of senders queued at a thread and not yet received.
    static int GetQueuedSenderCount(DWORD id);
};
