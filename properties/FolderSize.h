#pragma once
// Measuring a folder tree on disk for the file tab: the sum of the sizes of the regular files
// below it. Links are never followed and every (device, inode) is counted once, so a loop of
// symbolic links or bind mounts ends and a hard-linked file counts once.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

class FolderSizeScan {
public:
    /// Polled after every listed item; true stops the scan at once.
    std::function<bool()> shouldStop;
    /// The current time in whole seconds; the running total is reported when it moved on.
    std::function<std::int64_t()> nowSeconds;
    /// Receives the running total, at most once a second of nowSeconds.
    std::function<void(std::uint64_t)> report;

    /// Adds the files below the folder (a native path) to the total; false when told to stop.
    /// A folder that cannot be listed adds nothing.
    bool AddFolderSize(const std::string& path);
    /// Adds a size measured elsewhere (a file's stored size).
    void Add(std::uint64_t bytes) { m_total += bytes; }
    /// Adds one regular file (not through a link), once.
    void AddFileSize(const std::string& path);
    std::uint64_t GetTotal() const { return m_total; }
    /// Reports the total when the clock moved on since the last report.
    void ReportIfDue();
    void StartClock();

private:
    bool FirstVisit(std::uint64_t device, std::uint64_t inode);
    bool Stop() const { return shouldStop && shouldStop(); }

    std::uint64_t m_total = 0;
    std::int64_t m_lastReport = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_seen;
};
