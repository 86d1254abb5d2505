#include "core/ThreadLib.h"

#include "core/EventLog.h"

#include "platform/kernel/Synch.h"
#include "platform/kernel/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct Record {
    HANDLE handle = nullptr;
    bool ownsHandle = false; // false for the pseudo handle of a self-registered thread
    DWORD id = 0;
    ThreadState state = ThreadRunning;
    std::u16string name;
    bool hasName = false;
    int catchFlag = 1;
    ThreadLib::ThreadFunction function = nullptr;
    void* userData = nullptr;

    // The wake semaphore: one pending wake-up at most.
    bool woken = false;
    std::condition_variable wake;

    std::deque<std::shared_ptr<Record>> senders;  // queued, not yet received (state 3)
    std::deque<std::shared_ptr<Record>> accepted; // received, waiting for the reply (state 5)
    ThreadMessage* message = nullptr;             // the current Send or Receive buffer
    bool messageFilled = false;                   // a direct sender already filled it
    Record* partner = nullptr;                    // during Send, the receiver
    bool released = false;                        // the receiver ended: the Send failed
    bool killRequested = false;
};

using RecordPtr = std::shared_ptr<Record>;

enum class LibraryState { Closed, Open, ShutDown };

struct Library {
    std::mutex lock;
    std::condition_variable opened;
    std::condition_variable ended;
    LibraryState state = LibraryState::Closed;
    std::unordered_map<DWORD, RecordPtr> table;
    LANGID localeId = 0;
};

Library& Lib()
{
    static Library* library = new Library; // never destroyed: threads may outlive static teardown
    return *library;
}

// Takes the library lock; waits while the library was never opened. False once shut down.
bool Enter(std::unique_lock<std::mutex>& lock)
{
    Library& lib = Lib();
    lock = std::unique_lock<std::mutex>(lib.lock);
    lib.opened.wait(lock, [&lib] { return lib.state != LibraryState::Closed; });
    return lib.state == LibraryState::Open;
}

RecordPtr Find(DWORD id)
{
    auto& table = Lib().table;
    const auto it = table.find(id);
    return it == table.end() ? nullptr : it->second;
}

void Wake(Record& record)
{
    record.woken = true;
    record.wake.notify_all();
}

bool RemoveFrom(std::deque<RecordPtr>& list, const Record* record)
{
    const auto it = std::find_if(list.begin(), list.end(), [record](const RecordPtr& r) { return r.get() == record; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Every thread that sent to an ending thread is released; its Send answers failure.
void ReleaseWaiters(Record& record)
{
    for (auto* list : {&record.senders, &record.accepted}) {
        for (const RecordPtr& waiter : *list) {
            waiter->released = true;
            Wake(*waiter);
        }
        list->clear();
    }
}

// Removes a record from the table and releases everyone waiting on it (lock held).
void EndRecord(const RecordPtr& record)
{
    Lib().table.erase(record->id);
    if (record->ownsHandle && record->handle)
        CloseHandle(record->handle);
    record->handle = nullptr;
    record->state = ThreadEnded;
    ReleaseWaiters(*record);
    Lib().ended.notify_all();
}

// Waits for the record's wake-up; false after the time-out or when the thread was asked to end.
bool WaitForWake(std::unique_lock<std::mutex>& lock, Record& self, DWORD milliseconds)
{
    auto ready = [&self] { return self.woken || self.killRequested || Lib().state != LibraryState::Open; };
    if (milliseconds == INFINITE)
        self.wake.wait(lock, ready);
    else
        self.wake.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    const bool woken = self.woken;
    self.woken = false;
    return woken;
}

void CopyMessage(ThreadMessage& to, const ThreadMessage& from)
{
    to.m_threadId = from.m_threadId;
    to.m_code = from.m_code;
    to.m_payload = from.m_payload;
}

void ReportException(DWORD id)
{
    std::u16string text = u"ThreadLib::Thread Exception::";
    {
        std::unique_lock<std::mutex> lock;
        if (Enter(lock)) {
            if (RecordPtr record = Find(id); record && record->hasName)
                text += record->name;
        }
    }
    if (text.size() > 1023)
        text.resize(1023);
    orquil::core::ReportEvent(u"ThreadLib", EVENTLOG_ERROR_TYPE, text);
}

DWORD ThreadStart(void*)
{
    const DWORD id = ::GetCurrentThreadId();
    ThreadLib::ThreadFunction function = nullptr;
    void* userData = nullptr;
    int catchFlag = 1;
    {
        std::unique_lock<std::mutex> lock;
        if (!Enter(lock))
            return 0;
        RecordPtr record = Find(id);
        if (!record)
            return 0;
        function = record->function;
        userData = record->userData;
        catchFlag = record->catchFlag;
    }
    DWORD exitCode = 0;
    if (catchFlag) {
        try {
            exitCode = function(userData);
        } catch (...) {
            ReportException(id);
            exitCode = 0;
        }
    } else {
        exitCode = function(userData);
    }
    std::unique_lock<std::mutex> lock;
    if (Enter(lock)) {
        if (RecordPtr record = Find(id))
            EndRecord(record);
    }
    return exitCode;
}

DWORD Create(ThreadLib::ThreadFunction function, void* userData, DWORD stackKiB, int catchExceptions)
{
    if (!function)
        return 0;
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    auto record = std::make_shared<Record>();
    DWORD id = 0;
    HANDLE handle = ::CreateThread(nullptr, SIZE_T(stackKiB) * 1024, &ThreadStart, nullptr, CREATE_SUSPENDED, &id);
    if (!handle)
        return 0;
    record->handle = handle;
    record->ownsHandle = true;
    record->id = id;
    record->state = ThreadCreated;
    record->catchFlag = catchExceptions;
    record->function = function;
    record->userData = userData;
    Lib().table[id] = record;
    return id;
}

DWORD SendImpl(DWORD receiverId, ThreadMessage* message, DWORD milliseconds)
{
    if (!message)
        return 0;
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    const DWORD selfId = ::GetCurrentThreadId();
    message->m_threadId = selfId;
    RecordPtr self = Find(selfId);
    RecordPtr receiver = Find(receiverId);
    if (!self || !receiver || self == receiver || receiver->state == ThreadEnded || receiver->killRequested ||
        self->killRequested)
        return 0;
    self->message = message;
    self->partner = receiver.get();
    self->released = false;
    self->woken = false;
    if (receiver->state == ThreadReceiving && !receiver->message) {
        self->message = nullptr;
        self->partner = nullptr;
        return 0;
    }
    if (receiver->state == ThreadReceiving && !receiver->messageFilled) {
        CopyMessage(*receiver->message, *message);
        receiver->messageFilled = true;
        receiver->accepted.push_back(self);
        Wake(*receiver);
        self->state = ThreadSendAccepted;
    } else {
        receiver->senders.push_back(self);
        self->state = ThreadSendQueued;
    }
    const bool woken = WaitForWake(lock, *self, milliseconds);
    DWORD answer = message->m_threadId;
    if (!woken) {
        RemoveFrom(receiver->senders, self.get()) || RemoveFrom(receiver->accepted, self.get());
        answer = 0;
    } else if (self->released) {
        answer = 0;
    }
    self->state = ThreadRunning;
    self->partner = nullptr;
    self->message = nullptr;
    self->released = false;
    return answer;
}

DWORD ReceiveImpl(ThreadMessage* message, DWORD milliseconds)
{
    if (!message)
        return 0;
    *message = ThreadMessage();
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr self = Find(::GetCurrentThreadId());
    if (!self || self->killRequested)
        return 0;
    if (!self->senders.empty()) {
        RecordPtr sender = self->senders.front();
        self->senders.pop_front();
        if (sender->state != ThreadSendQueued || sender->partner != self.get() || !sender->message)
            return 0;
        CopyMessage(*message, *sender->message);
        self->accepted.push_back(sender);
        sender->state = ThreadSendAccepted;
        return sender->id;
    }
    self->message = message;
    self->messageFilled = false;
    self->state = ThreadReceiving;
    self->woken = false;
    WaitForWake(lock, *self, milliseconds);
    self->state = ThreadRunning;
    const DWORD answer = self->messageFilled ? message->m_threadId : 0;
    self->message = nullptr;
    self->messageFilled = false;
    return answer;
}

int ReplyImpl(DWORD senderId, DWORD receiverId, ThreadMessage* reply)
{
    if (!reply)
        return 0;
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    reply->m_threadId = ::GetCurrentThreadId();
    RecordPtr sender = Find(senderId);
    RecordPtr receiver = Find(receiverId);
    if (!sender || !receiver || sender->partner != receiver.get())
        return 0;
    if (!RemoveFrom(receiver->accepted, sender.get()))
        return 0;
    if (sender->state != ThreadSendAccepted || !sender->message)
        return 0;
    CopyMessage(*sender->message, *reply);
    Wake(*sender);
    return 1;
}

} // namespace

DWORD ThreadLib::Initialize(int bucketCount, LANGID localeId)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.lock);
    const DWORD self = ::GetCurrentThreadId();
    if (lib.state == LibraryState::Open)
        return self;
    lib.table.clear();
    lib.table.reserve(bucketCount > 0 ? std::size_t(bucketCount) : std::size_t(kDefaultBuckets));
    lib.localeId = localeId;
    auto record = std::make_shared<Record>();
    record->handle = ::GetCurrentThread();
    record->id = self;
    record->state = ThreadRunning;
    lib.table[self] = record;
    lib.state = LibraryState::Open;
    lib.opened.notify_all();
    return self;
}

int ThreadLib::Shutdown()
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.lock);
    if (lib.state != LibraryState::Open)
        return 0;
    lib.state = LibraryState::ShutDown;
    // Threads still running keep their records (counted references) and close their own
    // handles; whoever waits in Send or Receive is released with a failure.
    for (auto& [id, record] : lib.table) {
        (void)id;
        ReleaseWaiters(*record);
        record->wake.notify_all();
    }
    lib.table.clear();
    lib.ended.notify_all();
    return 1;
}

DWORD ThreadLib::CreateThread(ThreadFunction function, void* userData, int catchExceptions)
{
    return Create(function, userData, 0, catchExceptions);
}

DWORD ThreadLib::CreateThreadWithStack(ThreadFunction function, void* userData, DWORD stackKiB, int catchExceptions)
{
    return Create(function, userData, stackKiB, catchExceptions);
}

int ThreadLib::ResumeThread(DWORD id)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    if (!record || record->state != ThreadCreated || !record->ownsHandle)
        return 0;
    if (::ResumeThread(record->handle) == DWORD(-1))
        return 0;
    record->state = ThreadRunning;
    return 1;
}

int ThreadLib::SuspendThread(DWORD id)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    return record && record->handle && ::SuspendThread(record->handle) != DWORD(-1) ? 1 : 0;
}

int ThreadLib::ContinueThread(DWORD id)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    return record && record->handle && ::ResumeThread(record->handle) != DWORD(-1) ? 1 : 0;
}

int ThreadLib::KillThread(DWORD id)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    if (!record)
        return 0;
    if (record->state == ThreadCreated) {
        // Never resumed: it ends at once without running anything.
        if (!::TerminateThread(record->handle, 0))
            return 0;
        EndRecord(record);
        return 1;
    }
    record->killRequested = true;
    // Resumed but not yet past its start gate, the thread is ended there and our start routine
    // never runs to remove the record: remove it here, or JoinThread would wait for ever.
    // A thread already running is only asked to end (cooperative), and the call fails.
    if (record->ownsHandle && ::TerminateThread(record->handle, 0)) {
        EndRecord(record);
        return 1;
    }
    ReleaseWaiters(*record);
    // A Send or Receive in progress sees the request and leaves with failure.
    record->wake.notify_all();
    return 1;
}

int ThreadLib::JoinThread(DWORD id, DWORD milliseconds)
{
    if (id == ::GetCurrentThreadId())
        return 0;
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 1;
    Library& lib = Lib();
    auto gone = [&lib, id] { return lib.state != LibraryState::Open || !lib.table.count(id); };
    if (milliseconds == INFINITE) {
        lib.ended.wait(lock, gone);
        return 1;
    }
    return lib.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), gone) ? 1 : 0;
}

int ThreadLib::IsThreadValid(DWORD id)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    return record && record->handle ? 1 : 0;
}

int ThreadLib::SetThreadName(DWORD id, const char16_t* name)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    if (!record)
        return 0;
    record->name = name ? name : u"";
    record->hasName = name != nullptr;
    if (name && record->ownsHandle)
        SetThreadDescription(record->handle, name);
    else if (name && id == ::GetCurrentThreadId())
        SetThreadDescription(::GetCurrentThread(), name);
    return 1;
}

int ThreadLib::SetThreadPriority(DWORD id, int level)
{
    static constexpr int kPriorities[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                          THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST};
    if (level < 0 || level > 4)
        return 0;
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    if (!record || !record->handle)
        return 0;
    return ::SetThreadPriority(record->handle, kPriorities[level]);
}

int ThreadLib::GetThreadCount()
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    return static_cast<int>(Lib().table.size());
}

DWORD ThreadLib::GetCurrentThreadId()
{
    return ::GetCurrentThreadId();
}

LANGID ThreadLib::GetLocaleId()
{
    std::lock_guard<std::mutex> lock(Lib().lock);
    return Lib().localeId;
}

int ThreadLib::RegisterCurrentThread()
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    const DWORD self = ::GetCurrentThreadId();
    if (Find(self))
        return 0;
    auto record = std::make_shared<Record>();
    record->handle = ::GetCurrentThread();
    record->id = self;
    record->state = ThreadRunning;
    Lib().table[self] = record;
    return 1;
}

int ThreadLib::UnregisterCurrentThread()
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(::GetCurrentThreadId());
    if (!record)
        return 0;
    EndRecord(record);
    return 1;
}

bool ThreadLib::IsKillRequested()
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return false;
    RecordPtr record = Find(::GetCurrentThreadId());
    return record && record->killRequested;
}

DWORD ThreadLib::Send(DWORD receiverId, ThreadMessage* message)
{
    return SendImpl(receiverId, message, INFINITE);
}

DWORD ThreadLib::SendWithTimeout(DWORD receiverId, ThreadMessage* message, DWORD milliseconds)
{
    return SendImpl(receiverId, message, milliseconds);
}

DWORD ThreadLib::Receive(ThreadMessage* message)
{
    return ReceiveImpl(message, INFINITE);
}

DWORD ThreadLib::ReceiveWithTimeout(ThreadMessage* message, DWORD milliseconds)
{
    return ReceiveImpl(message, milliseconds);
}

int ThreadLib::Reply(DWORD senderId, ThreadMessage* reply)
{
    return ReplyImpl(senderId, ::GetCurrentThreadId(), reply);
}

int ThreadLib::ReplyFor(DWORD senderId, DWORD receiverId, ThreadMessage* reply)
{
    return ReplyImpl(senderId, receiverId, reply);
}

ThreadState ThreadLib::GetThreadState(DWORD id)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return ThreadEnded;
    RecordPtr record = Find(id);
    return record ? record->state : ThreadEnded;
}

int ThreadLib::GetQueuedSenderCount(DWORD id)
{
    std::unique_lock<std::mutex> lock;
    if (!Enter(lock))
        return 0;
    RecordPtr record = Find(id);
    return record ? static_cast<int>(record->senders.size()) : 0;
}
