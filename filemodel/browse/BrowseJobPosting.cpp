/*
 * Turns the call-backs of a browse job into Windows messages, so that the job's thread never runs
 * window code itself. Numbers travel directly in the message parameters, while tables, entries and
 * job references go as heap payloads through PostOwnedMessage. The handlers keep no state of their
 * own and are reached through the table built at the end.
 */
#include "filemodel/browse/BrowseJobPosting.h"

#include "platform/window/WindowFunctions.h"

namespace orquil::browse {

namespace {

using orquil::window::PostOwnedMessage;

void PostBrowseFinished(HWND window, int flag, CBrowseJobRef job)
{
    PostOwnedMessage(window, WM_BROWSE_FINISHED, static_cast<WPARAM>(flag),
                     std::make_unique<CBrowseJobRef>(std::move(job)));
}

void PostProgress(HWND window, int position, int total)
{
    PostMessageW(window, WM_BROWSE_PROGRESS, static_cast<WPARAM>(position), static_cast<LPARAM>(total));
}

// A null table is still announced, as a plain message with both parameters zero, so the receiver
// has to expect a message without a payload.
void PostTable(HWND window, UINT message, std::unique_ptr<CDirRefTable> entries)
{
    if (entries)
        PostOwnedMessage(window, message, 0, std::move(entries));
    else
        PostMessageW(window, message, 0, 0);
}

void PostScanFinished(HWND window, std::unique_ptr<CDirRefTable> entries)
{
    PostTable(window, WM_BROWSE_SCAN_FINISHED, std::move(entries));
}

void PostSearchResults(HWND window, std::unique_ptr<CDirRefTable> entries)
{
    PostTable(window, WM_BROWSE_SEARCH_RESULTS, std::move(entries));
}

void PostSearchResultsFinal(HWND window, std::unique_ptr<CDirRefTable> entries)
{
    PostTable(window, WM_BROWSE_SEARCH_RESULTS_FINAL, std::move(entries));
}

void PostBrowseFinishedQuiet(HWND window) { PostMessageW(window, WM_BROWSE_FINISHED_QUIET, 0, 0); }

// The signed widening to LPARAM keeps a negative ID intact: -5 is read back as -5 after a cast to
// a 32-bit integer.
void PostEntryUpdated(HWND window, std::int32_t uniqueId)
{
    PostMessageW(window, WM_BROWSE_ENTRY_UPDATED, 0, static_cast<LPARAM>(uniqueId));
}

void PostEntryObjectUpdated(HWND window, std::unique_ptr<DirEntryRefCountPtr> entry)
{
    PostOwnedMessage(window, WM_BROWSE_ENTRY_OBJECT_UPDATED, 0, std::move(entry));
}

void PostRefineCount(HWND window, int count)
{
    PostMessageW(window, WM_BROWSE_REFINE_COUNT, 0, static_cast<LPARAM>(count));
}

} // namespace

// A handler left out here would keep whatever default the table type gives it.
BrowseJobWindowMessages PostingBrowseJobWindowMessages()
{
    BrowseJobWindowMessages table;
    table.OnBrowseFinished = &PostBrowseFinished;
    table.OnJobProgress = &PostProgress;
    table.OnScanFinished = &PostScanFinished;
    table.OnSearchResults = &PostSearchResults;
    table.OnSearchResultsFinal = &PostSearchResultsFinal;
    table.OnBrowseFinishedQuiet = &PostBrowseFinishedQuiet;
    table.OnEntryUpdated = &PostEntryUpdated;
    table.OnEntryObjectUpdated = &PostEntryObjectUpdated;
    table.OnRefineCount = &PostRefineCount;
    return table;
}

} // namespace orquil::browse
