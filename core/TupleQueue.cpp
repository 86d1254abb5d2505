#include "core/TupleQueue.h"

namespace {

class Held {
public:
    explicit Held(Semaphore& lock) : m_lock(lock) { m_lock.Wait(); }
    ~Held() { m_lock.Signal(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    Semaphore& m_lock;
};

} // namespace

CTupleQueue::CTupleQueue() = default;

CTupleQueue::~CTupleQueue()
{
    FreeQueued();
}

void CTupleQueue::FreeQueued()
{
    while (!m_tuples.IsEmpty())
        delete static_cast<CTuple*>(m_tuples.RemoveHead());
}

int CTupleQueue::Open()
{
    Held lock(m_lock);
    if (m_open)
        return 0;
    m_open = 1;
    return 1;
}

int CTupleQueue::Close()
{
    Held lock(m_lock);
    if (!m_open)
        return 0;
    m_open = 0;
    FreeQueued();
    // Each woken reader sees the queue closed and passes the wake-up on to the next one.
    if (m_waiting > 0)
        m_items.Signal();
    return 1;
}

int CTupleQueue::Put(CTuple* tuple)
{
    Held lock(m_lock);
    if (!m_open)
        return 0;
    const int added = m_tuples.AddTail(tuple);
    if (added && m_waiting > 0)
        m_items.Signal();
    return added;
}

CTuple* CTupleQueue::TryGet()
{
    Held lock(m_lock);
    if (!m_open || m_tuples.IsEmpty())
        return nullptr;
    return static_cast<CTuple*>(m_tuples.RemoveHead());
}

CTuple* CTupleQueue::Get()
{
    m_lock.Wait();
    CTuple* tuple = nullptr;
    while (m_open) {
        if (!m_tuples.IsEmpty()) {
            tuple = static_cast<CTuple*>(m_tuples.RemoveHead());
            break;
        }
        ++m_waiting;
        m_lock.Signal();
        m_items.Wait();
        m_lock.Wait();
        --m_waiting;
    }
    // Wake-ups hold one count at most: pass it on while other readers still wait for
    // queued tuples or for the close.
    if (m_waiting > 0 && (!m_open || !m_tuples.IsEmpty()))
        m_items.Signal();
    m_lock.Signal();
    return tuple;
}

std::int32_t CTupleQueue::GetCount()
{
    Held lock(m_lock);
    return m_tuples.GetCount();
}

bool CTupleQueue::IsEmpty()
{
    Held lock(m_lock);
    return m_tuples.IsEmpty();
}

bool CTupleQueue::IsOpen()
{
    Held lock(m_lock);
    return m_open != 0;
}
