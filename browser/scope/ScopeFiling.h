#pragma once
// Filing a listing into a group table on several threads: one per started 250 entries, never
// more than the processors, the calling thread taking the last range with the remainder. Also
// the file-type test that decides which listed entries the file list shows.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <vector>

class CThreadStore;

namespace orquil::scope {

inline constexpr int kFilingChunk = 250;

/// [first, end) of one thread's share.
struct FilingRange {
    int first = 0;
    int end = 0;
    bool operator==(const FilingRange&) const = default;
};

/// The ranges for n entries on that many processors: the workers' first, the caller's last.
std::vector<FilingRange> SplitFilingRanges(int n, int processors);

/// The processors the system reports.
int SystemProcessorCount();

/// Runs body over the ranges of SplitFilingRanges, every range but the last on its own worker
/// thread registered in the store (so a new request can ask it to quit), the last one here;
/// returns when all have ended. body's stop flag is the worker's quit request.
using FilingBody = std::function<void(int first, int end, const std::function<bool()>& stopRequested)>;
void RunFilingRanges(int n, int processors, CThreadStore& store, const FilingBody& body);

/// The file-list options the file-type test reads, once per range.
struct FileTypeOptions {
    bool showAll = true;
    bool showHidden = false;
    bool showImages = true;
    bool showFolders = true;
    bool showMedia = true;
    bool showArchives = true;
    bool showThm = false;
    bool showXmp = false;
    /// The calendar rule applies: a calendar scope with date ranges while the calendar does not
    /// use the file-list filters.
    bool calendarOnlyImages = false;
    /// A folder's listing rather than a catalogue result: with "ShowXmpFiles" on, its .xmp files
    /// come in even when no type option names them.
    bool listing = false;
};

/// The entry's name ends in ".xmp" / ".thm", in any case.
bool IsXmpFile(const DirEntryRefCountPtr& entry);
bool IsThmFile(const DirEntryRefCountPtr& entry);

/// Appends to result, in source order, the entries the options show; the sidecars it drops go to
/// removed. With clearFirst result is emptied first.
void ApplyFileTypeFilter(const FileTypeOptions& options, const CDirRefTable& source, CDirRefTable& result,
                         CDirRefTable& removed, bool clearFirst);

} // namespace orquil::scope
