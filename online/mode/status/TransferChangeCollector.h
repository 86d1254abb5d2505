#pragma once
// Gathers job notifications that come in floods so that a timer applies them in bulk: the changes
// always, the removals only after the user cleared many finished jobs at once.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

class TransferChangeCollector {
public:
    using IdSets = std::map<std::int32_t, std::set<std::int32_t>>;

    /// collecting: takes notifications from the start, without limit.
    TransferChangeCollector(DWORD quietPeriodMs, bool collecting);

    /// Whether the notification was taken; a non-zero immediate value or id 0 never is.
    bool Collect(std::int32_t queueType, std::int32_t jobId, std::int32_t immediate);
    /// Starts collecting for count more notifications (negative: no limit), and then on while they
    /// follow each other within the quiet period.
    void Hold(int count);
    /// The ids gathered so far, the collector left empty.
    IdSets Drain();
    bool IsCollecting() const;

private:
    const DWORD m_quietPeriod;
    mutable std::mutex m_lock;
    IdSets m_ids;
    DWORD m_lastTick = 0;
    bool m_collecting;
    int m_remaining = -1;
};
