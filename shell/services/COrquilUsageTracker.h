#pragma once
// Fixed, language-independent names of the browser's and the viewer's commands. The table is
// built the first time a frame executes a command and released at shut-down; it only holds the
// names: nothing counts or records what is used. User-interface thread only.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class COrquilUsageTracker {
public:
    /// Fills the whole table.
    COrquilUsageTracker();
    virtual ~COrquilUsageTracker();
    COrquilUsageTracker(const COrquilUsageTracker&) = delete;
    COrquilUsageTracker& operator=(const COrquilUsageTracker&) = delete;

    /// The command's name; null for an id without a row (ids inside a block have none).
    const std::u16string* FindName(std::uint32_t commandId) const;
    std::size_t GetCount() const { return m_names.size(); }

private:
    std::unordered_map<std::uint32_t, std::u16string> m_names;
};

/// Builds the process's table unless it exists.
void EnsureUsageTracker();
/// 1 when a table existed and was deleted, else 0.
std::int32_t ReleaseUsageTracker();
/// The process's table; null until a command has been executed.
const COrquilUsageTracker* GetUsageTracker();
/// Called by a frame's command routing when no control bar took the command: only an executed
/// command (notification code 0, no handler query) builds the table.
void OnFrameCommandRouted(UINT notifyCode, bool handlerInfoQuery);
