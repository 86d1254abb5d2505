#pragma once
// A blocking first-in first-out queue of tuples with an open and a closed state.

#include "core/PointerList.h"
#include "core/Semaphore.h"
#include "core/Tuple.h"

#include <cstdint>

class CTupleQueue {
public:
    CTupleQueue();
    CTupleQueue(const CTupleQueue&) = delete;
    CTupleQueue& operator=(const CTupleQueue&) = delete;
    /// Frees the nodes; tuples still queued are freed as Close does.
    ~CTupleQueue();

    int Open();
    /// Frees every queued tuple and releases every waiting reader.
    int Close();
    /// Takes the tuple over when open; 0 (the tuple stays the caller's) when closed.
    int Put(CTuple* tuple);
    /// The first tuple (now the caller's), or null when closed or empty.
    CTuple* TryGet();
    /// Waits for a tuple; null once the queue is closed.
    CTuple* Get();
    std::int32_t GetCount();
    bool IsEmpty();
    bool IsOpen();

private:
    void FreeQueued();

    PointerList m_tuples;
    Semaphore m_lock{1, 1};
    Semaphore m_items{0, 1};
    std::int32_t m_open = 0;
    std::int32_t m_waiting = 0;
};
