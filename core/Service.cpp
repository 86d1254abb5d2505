/*
 * Passes client requests to a front desk thread that, by policy, handles them itself, gives each
 * one its own worker, or shares them among a limited number of workers. RequestSlots wraps the
 * arguments in a tuple on the client's stack and blocks in Send until a reply arrives, so the
 * tuple can travel as a bare pointer. Pool workers send a ready message and get their next job, or
 * the order to quit, as its reply. Start, shutdown and stop are commands in the same message
 * stream, handled on the front desk thread.
 */
#include "core/Service.h"

#include "core/ThreadLib.h"

#include <vector>

namespace {

// Request tuple: argument count, address of the argument slots, client thread id (8 bytes each).
CTuple MakeRequest(std::uint64_t count, const std::uint64_t* slots, std::uint64_t client)
{
    CTuple request(3);
    request.SetField(0, CByteBuffer::Of(count));
    request.SetField(1, CByteBuffer::Of(reinterpret_cast<std::uintptr_t>(slots)));
    request.SetField(2, CByteBuffer::Of(client));
    return request;
}

// An unpacked copy of a request tuple. It outlives the tuple, but slots still points into the
// client's memory, so it may be read only until the client has been answered.
struct RequestView {
    int count = 0;
    const std::uint64_t* slots = nullptr;
    DWORD client = 0;
};

bool ReadRequest(const CTuple* request, RequestView& view)
{
    if (!request || request->GetFieldCount() < 3)
        return false;
    std::uint64_t count = 0, slots = 0, client = 0;
    if (!request->FieldAt(0)->Get(count) || !request->FieldAt(1)->Get(slots) || !request->FieldAt(2)->Get(client))
        return false;
    if (slots == 0 || count == 0)
        return false;
    view.count = static_cast<int>(count);
    view.slots = reinterpret_cast<const std::uint64_t*>(static_cast<std::uintptr_t>(slots));
    view.client = static_cast<DWORD>(client);
    return true;
}

CTuple WorkerRow(DWORD worker)
{
    CTuple row(4);
    row.SetField(0, CByteBuffer::Of(worker));
    return row;
}

// PointerList stores pointers, so the id itself is carried in the pointer's value and there is
// nothing to free or dereference.
void* IdToItem(DWORD id)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}
DWORD ItemToId(void* item)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(item));
}

} // namespace

// The first two policies have no limit and store 0. For the others 0 becomes the default, while a
// negative number is kept and makes Start return 0.
Service::Service(const char16_t* name, DWORD policy, int maximumWorkers)
    : m_name(name ? name : u""), m_policy(policy), m_maximumWorkers(policy <= MultiUnboundedNonpool ? 0
                                                                    : maximumWorkers == 0 ? kDefaultMaximumWorkers
                                                                                          : maximumWorkers)
{
}

Service::~Service()
{
    if (m_frontDesk.load())
        Stop();
    if (m_pending) {
        while (!m_pending->IsEmpty())
            m_pending->RemoveHead();
    }
}

// Default handler. Its result becomes the client's reply only under SingleThreaded; a worker
// policy needs an override that replies to the client id it is given.
DWORD Service::HandleRequest(DWORD, int, const std::uint64_t*)
{
    return 1;
}

int Service::Start(int bucketCount)
{
    if (m_started.load() || m_frontDesk.load())
        return 0;
    // m_policy indexes the two arrays below, so a larger value would read past their ends; both
    // must keep the policy order.
    if (m_policy > MultiBoundedDynamicPool)
        return 0;
    if (m_policy >= MultiBoundedNonpool && m_maximumWorkers <= 0)
        return 0;
    if (m_policy >= MultiUnboundedNonpool && !m_workers)
        m_workers = std::make_unique<CIndexedTupleTable>(4, bucketCount > 0 ? std::uint32_t(bucketCount)
                                                                            : CIndexedTupleTable::kDefaultBuckets);
    if (m_policy >= MultiStaticPool && !m_idle)
        m_idle = std::make_unique<PointerList>();
    if (m_policy >= MultiBoundedNonpool && !m_pending)
        m_pending = std::make_unique<PointerList>();

    static constexpr DWORD (*kFrontDesks[])(void*) = {
        &FrontDesk_SingleThreaded_ThreadFunc, &FrontDesk_MultiUnboundedNonpool_ThreadFunc,
        &FrontDesk_MultiBoundedNonpool_ThreadFunc, &FrontDesk_MultiStaticPool_ThreadFunc,
        &FrontDesk_MultiBoundedDynamicPool_ThreadFunc};
    static constexpr const char16_t* kFrontDeskNames[] = {
        u"Service::FrontDesk_SingleThreaded_ThreadFunc()", u"Service::FrontDesk_MultiUnboundedNonpool_ThreadFunc()",
        u"Service::FrontDesk_MultiBoundedNonpool_ThreadFunc()", u"Service::FrontDesk_MultiStaticPool_ThreadFunc",
        u"Service::FrontDesk_MultiBoundedDynamicPool_ThreadFunc"};

    // RequestSlots would refuse CommandStart while this flag is set.
    m_closing = 0;
    const DWORD frontDesk = ThreadLib::CreateThread(kFrontDesks[m_policy], this, 1);
    if (!frontDesk)
        return 0;
    ThreadLib::SetThreadName(frontDesk, kFrontDeskNames[m_policy]);
    // Stored before any worker exists, because workers read it once at their start and send their
    // ready messages to it.
    m_frontDesk = frontDesk;
    if (!ThreadLib::ResumeThread(frontDesk)) {
        ThreadLib::KillThread(frontDesk);
        m_frontDesk = 0;
        return 0;
    }
    if (m_policy == MultiStaticPool) {
        for (int i = 0; i < m_maximumWorkers; ++i)
            StartWorker(&Worker_MultiPool_ThreadFunc, u"Service::Worker_MultiPool_ThreadFunc");
    }
    const int answer = static_cast<int>(Request(1, CommandStart));
    m_started = answer;
    if (!answer) {
        // OnInit refused (the front desk has ended) or the command was lost: leave nothing running.
        KillWorkers();
        ThreadLib::KillThread(frontDesk);
        ThreadLib::JoinThread(frontDesk, INFINITE);
        m_frontDesk = 0;
    }
    return answer;
}

// The flag is set by the front desk, not here. A 1 means that the command was delivered; the front
// desk's own answer is not passed on, and its thread runs on until Stop.
int Service::RequestShutdown()
{
    if (m_closing.load())
        return 0;
    return SendCommand(CommandShutdown) ? 1 : 0;
}

// Sends past the m_closing check in RequestSlots. True means delivered and answered, whatever code
// came back.
bool Service::SendCommand(std::uint64_t command)
{
    const DWORD frontDesk = m_frontDesk.load();
    if (!frontDesk)
        return false;
    const std::uint64_t slots[] = {command};
    CTuple request = MakeRequest(1, slots, ThreadLib::GetCurrentThreadId());
    ThreadMessage message;
    message.m_code = MessageJob;
    message.m_payload = &request;
    return ThreadLib::Send(frontDesk, &message) != 0;
}

bool Service::Stop()
{
    const DWORD frontDesk = m_frontDesk.load();
    const bool sent = SendCommand(CommandStop);
    if (!sent)
        KillWorkers();
    if (frontDesk) {
        // The front desk ends right after its reply; make sure it is gone.
        ThreadLib::KillThread(frontDesk);
        ThreadLib::JoinThread(frontDesk, INFINITE);
    }
    m_closing = 0;
    m_frontDesk = 0;
    m_started = 0;
    return sent;
}

// Returns the reply code of whoever answered, so a handler's own 0 looks the same as a request
// that was never sent.
DWORD Service::RequestSlots(int argumentCount, const std::uint64_t* slots)
{
    if (argumentCount <= 0 || !slots)
        return 0;
    // The first slot doubles as the command word: HandleCommand takes a value equal to one of the
    // Command constants as that command, so handlers cannot use those values for requests of their
    // own.
    if (m_closing.load() && slots[0] != CommandStop)
        return 0;
    const DWORD frontDesk = m_frontDesk.load();
    if (!frontDesk)
        return 0;
    CTuple request = MakeRequest(std::uint64_t(argumentCount), slots, ThreadLib::GetCurrentThreadId());
    ThreadMessage message;
    message.m_code = MessageJob;
    message.m_payload = &request;
    if (!ThreadLib::Send(frontDesk, &message))
        return 0;
    return message.m_code;
}

int Service::GetBusyWorkerCount()
{
    if (!m_started.load() || m_policy == SingleThreaded || !m_workers)
        return 0;
    const int rows = static_cast<int>(m_workers->GetRowCount());
    if (m_policy <= MultiBoundedNonpool)
        return rows;
    // With 5 rows and 2 idle workers, 3 are busy. The two counts are not read together:
    // KillWorkers empties the table before it clears m_idleCount, so 0 rows with 2 idle would give
    // -2, reported as 0.
    const int busy = rows - m_idleCount.load();
    return busy > 0 ? busy : 0;
}

int Service::GetWorkerCount()
{
    return m_workers ? static_cast<int>(m_workers->GetRowCount()) : 0;
}

void Service::ReplyCode(DWORD to, DWORD code, void* payload)
{
    ThreadMessage reply;
    reply.m_code = code;
    reply.m_payload = payload;
    ThreadLib::Reply(to, &reply);
}

// The row and the m_launched entry are made before the thread runs, so that even a worker that
// ends at once finds its row to remove and can be joined by KillWorkers.
DWORD Service::StartWorker(DWORD (*function)(void*), const char16_t* name)
{
    const DWORD worker = ThreadLib::CreateThread(function, this, 1);
    if (!worker)
        return 0;
    ThreadLib::SetThreadName(worker, name);
    if (!m_workers->Insert(WorkerRow(worker))) {
        ThreadLib::KillThread(worker);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_launchedLock);
        std::erase_if(m_launched, [](DWORD id) { return !ThreadLib::IsThreadValid(id); });
        m_launched.push_back(worker);
    }
    if (!ThreadLib::ResumeThread(worker)) {
        m_workers->Remove(0, CByteBuffer::Of(worker));
        ThreadLib::KillThread(worker);
        return 0;
    }
    return worker;
}

void Service::RemoveWorker(DWORD worker)
{
    if (m_workers)
        m_workers->Remove(0, CByteBuffer::Of(worker));
}

// Idle workers are blocked in Send, waiting for the reply to their ready message; MessageQuit as
// that reply ends their loop. One failed reply makes the answer 0, but the rest are still told.
int Service::Quiesce()
{
    int answer = 1;
    if (m_idle) {
        while (!m_idle->IsEmpty()) {
            const DWORD worker = ItemToId(m_idle->RemoveHead());
            --m_idleCount;
            ThreadMessage quit;
            quit.m_code = MessageQuit;
            if (!ThreadLib::Reply(worker, &quit))
                answer = 0;
            RemoveWorker(worker);
        }
    }
    // Busy workers are told to quit at their next ready message (see OnReady).
    return answer;
}

int Service::KillWorkers()
{
    std::vector<CTuple> rows;
    if (m_workers)
        m_workers->TakeAllRows(rows);
    std::vector<DWORD> ids;
    for (const CTuple& row : rows) {
        DWORD id = 0;
        if (row.FieldAt(0) && row.FieldAt(0)->Get(id) && id)
            ids.push_back(id);
    }
    for (DWORD id : ids)
        ThreadLib::KillThread(id);
    // A worker in the middle of a request finishes it, then finds its next send refused;
    // workers that already left the table may still be running their last steps.
    std::vector<DWORD> launched;
    {
        std::lock_guard<std::mutex> lock(m_launchedLock);
        launched.swap(m_launched);
    }
    for (DWORD id : launched)
        ThreadLib::JoinThread(id, INFINITE);
    if (m_idle) {
        m_idle->RemoveAll();
        m_idleCount = 0;
    }
    if (m_pending)
        m_pending->RemoveAll(); // their clients are released with failure when the front desk ends
    return 1;
}

// The five front desk entries run the same loop; the policy takes effect in HandleCommand,
// Dispatch and OnReady.
DWORD Service::FrontDesk_SingleThreaded_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunFrontDesk();
}
DWORD Service::FrontDesk_MultiUnboundedNonpool_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunFrontDesk();
}
DWORD Service::FrontDesk_MultiBoundedNonpool_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunFrontDesk();
}
DWORD Service::FrontDesk_MultiStaticPool_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunFrontDesk();
}
DWORD Service::FrontDesk_MultiBoundedDynamicPool_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunFrontDesk();
}
DWORD Service::Worker_MultiUnBoundedNonPool_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunUnboundedWorker();
}
// Same loop as the pool's worker, but it ends sooner: under this policy OnReady answers
// MessageQuit when nothing is pending.
DWORD Service::Worker_MultiBoundedNonPool_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunPoolWorker();
}
DWORD Service::Worker_MultiPool_ThreadFunc(void* service)
{
    return static_cast<Service*>(service)->RunPoolWorker();
}

DWORD Service::RunFrontDesk()
{
    OnFrontDeskStart();
    for (;;) {
        ThreadMessage message;
        const DWORD sender = ThreadLib::Receive(&message);
        if (!sender) {
            if (ThreadLib::IsKillRequested() ||
                ThreadLib::GetThreadState(ThreadLib::GetCurrentThreadId()) == ThreadEnded)
                return 0;
            continue;
        }
        if (message.m_code == MessageJob) {
            CTuple* request = static_cast<CTuple*>(message.m_payload);
            RequestView view;
            if (!ReadRequest(request, view)) {
                ReplyCode(sender, 0);
                continue;
            }
            bool end = false;
            if (HandleCommand(sender, *request, end)) {
                if (end)
                    return 0;
                continue;
            }
            Dispatch(sender, request);
        } else if (message.m_code == MessageReady && m_policy >= MultiBoundedNonpool) {
            OnReady(sender);
        } else {
            ReplyCode(sender, 0);
        }
    }
}

// True when the request was answered here, false when it is an ordinary one for Dispatch; end
// tells RunFrontDesk to leave its loop.
bool Service::HandleCommand(DWORD sender, const CTuple& request, bool& end)
{
    RequestView view;
    ReadRequest(&request, view);
    if (m_policy <= MultiUnboundedNonpool && view.client != sender) {
        ReplyCode(sender, 0);
        return true;
    }
    switch (view.slots[0]) {
    case CommandStart: {
        m_closing = 0;
        if (m_policy <= MultiUnboundedNonpool)
            ThreadLib::SetThreadName(ThreadLib::GetCurrentThreadId(), m_name.c_str());
        const bool ok = OnInit();
        if (!ok)
            OnFrontDeskExit();
        ReplyCode(sender, ok ? 1 : 0);
        end = !ok;
        return true;
    }
    case CommandStop: {
        bool ok = true;
        if (m_policy != SingleThreaded)
            ok = KillWorkers() != 0;
        ok = OnStop() && ok;
        // The hook runs before the reply, because the reply lets Stop go on to kill this thread.
        OnFrontDeskExit();
        ReplyCode(sender, ok ? 1 : 0);
        end = true;
        return true;
    }
    case CommandShutdown: {
        // From now on RequestSlots refuses requests on the client's thread, those already on their
        // way get 0 in the default branch, and OnReady tells busy workers to quit.
        m_closing = 1;
        if (m_policy == SingleThreaded) {
            OnShutdownRequest();
            ReplyCode(sender, 1);
        } else {
            const bool quiet = Quiesce() != 0;
            const bool ok = OnShutdownRequest();
            ReplyCode(sender, quiet && ok ? 1 : 0);
        }
        return true;
    }
    default:
        if (m_closing.load()) {
            // After the shut-down command no request is taken any more.
            ReplyCode(sender, 0);
            return true;
        }
        return false;
    }
}

// request stays valid without a copy as long as its client is unanswered; after a reply to sender
// it must not be touched.
void Service::Dispatch(DWORD sender, CTuple* request)
{
    RequestView view;
    ReadRequest(request, view);
    switch (m_policy) {
    case SingleThreaded: ReplyCode(sender, HandleRequest(view.client, view.count, view.slots)); return;
    case MultiUnboundedNonpool: {
        const std::u16string name = m_name + u"::Worker_MultiUnBoundedNonPool_ThreadFunc()";
        const DWORD worker = StartWorker(&Worker_MultiUnBoundedNonPool_ThreadFunc, name.c_str());
        ThreadMessage job;
        job.m_code = MessageJob;
        job.m_payload = request;
        // Send returns when the worker has read the tuple and replied, not when the request is
        // done, so the front desk is soon free again. If the worker did not take the job, the
        // client is answered here.
        if (!worker || !ThreadLib::Send(worker, &job) || job.m_code == 0)
            ReplyCode(sender, 0);
        return;
    }
    case MultiBoundedNonpool:
        if (!m_pending->AddTail(request)) {
            ReplyCode(sender, 0);
            return;
        }
        // The new worker fetches a request with its first ready message. With a maximum of 2 and
        // two rows in the table, a third request waits until one of those workers reports ready.
        if (GetWorkerCount() < m_maximumWorkers)
            StartWorker(&Worker_MultiBoundedNonPool_ThreadFunc, u"Service::Worker_MultiBoundedNonPool_ThreadFunc");
        return;
    default:
        // OnReady parks a worker only when m_pending is empty, so a request handed out here
        // overtakes none that waits.
        if (!m_idle->IsEmpty()) {
            const DWORD worker = ItemToId(m_idle->RemoveHead());
            --m_idleCount;
            ReplyCode(worker, MessageJob, request);
            return;
        }
        if (!m_pending->AddTail(request)) {
            ReplyCode(sender, 0);
            return;
        }
        if (m_policy == MultiBoundedDynamicPool && GetWorkerCount() < m_maximumWorkers)
            StartWorker(&Worker_MultiPool_ThreadFunc, u"Service::Worker_MultiPool_ThreadFunc");
        return;
    }
}

void Service::OnReady(DWORD worker)
{
    if (!m_closing.load() && !m_pending->IsEmpty()) {
        ReplyCode(worker, MessageJob, m_pending->RemoveHead());
        return;
    }
    // While closing, a worker is told to quit even if requests are pending.
    if (m_policy == MultiBoundedNonpool || m_closing.load()) {
        RemoveWorker(worker);
        ReplyCode(worker, MessageQuit);
        return;
    }
    // No reply is sent to a parked worker: it stays blocked in Send until Dispatch gives it a job
    // or Quiesce tells it to quit.
    if (m_idle->AddTail(IdToItem(worker)))
        ++m_idleCount;
    else
        ReplyCode(worker, MessageQuit);
}

// The handler's return value is dropped, so the handler itself has to reply to view.client. The
// loop ends on a failed Send, a code other than MessageJob, or a null payload.
DWORD Service::RunPoolWorker()
{
    OnWorkerStart();
    const DWORD frontDesk = m_frontDesk.load();
    ThreadMessage message;
    message.m_code = MessageReady;
    while (ThreadLib::Send(frontDesk, &message) && message.m_code == MessageJob && message.m_payload) {
        RequestView view;
        // The tuple lives in the client's call: read it before the handler answers the client.
        if (ReadRequest(static_cast<CTuple*>(message.m_payload), view))
            HandleRequest(view.client, view.count, view.slots);
        message = ThreadMessage();
        message.m_code = MessageReady;
    }
    OnWorkerExit();
    return 0;
}

DWORD Service::RunUnboundedWorker()
{
    OnWorkerStart();
    const DWORD frontDesk = m_frontDesk.load();
    const DWORD self = ThreadLib::GetCurrentThreadId();
    ThreadMessage message;
    const DWORD sender = ThreadLib::Receive(&message);
    RequestView view;
    if (sender == frontDesk && message.m_code == MessageJob &&
        ReadRequest(static_cast<CTuple*>(message.m_payload), view)) {
        // This reply releases the front desk from its Send in Dispatch. The client still waits,
        // which keeps view.slots valid until the handler replies to it.
        ReplyCode(sender, 1);
        const DWORD answer = HandleRequest(view.client, view.count, view.slots);
        // The front desk hears no more from this worker, so it takes its own row out.
        RemoveWorker(self);
        OnWorkerExit();
        return answer;
    }
    RemoveWorker(self);
    if (sender)
        ReplyCode(sender, 0);
    OnWorkerExit();
    return 0;
}
