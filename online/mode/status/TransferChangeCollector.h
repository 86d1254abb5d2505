#pragma once
// Gathers job notifications that come in floods so that a timer applies them in bulk: the changes
// always, the removals only after the user cleared many finished jobs at once.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class TransferChangeCollector {
public:
    /// Per queue type its ids, ascending, each once.
    using IdSets = std::map<std::int32_t, std::vector<std::int32_t>>;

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
    /// Ids gathered in arrival order, folded to each once when they pile up.
    struct Pending {
        std::vector<std::int32_t> ids;
        std::size_t foldAt = 1024;
    };
    static void Fold(std::vector<std::int32_t>& ids);

    const DWORD m_quietPeriod;
    mutable std::mutex m_lock;
    std::map<std::int32_t, Pending> m_ids;
    DWORD m_lastTick = 0;
    bool m_collecting;
    int m_remaining = -1;
};
