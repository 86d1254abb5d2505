#pragma once
// The window call-backs of browse jobs as posted messages: each posts its WM_APP message to the
// job's window, with heap payloads owned by the message queue (the receiver takes them with
// TakeOwnedPayload; the queue frees them when the window is gone). The end of a browse carries a
// counted job reference, so the job lives until the window has handed it back or dropped it.

#include "filemodel/browse/CBrowseJob.h"
#include "platform/window/WindowMessages.h"

namespace orquil::browse {

inline constexpr UINT WM_BROWSE_FINISHED = WM_APP + 2;
inline constexpr UINT WM_BROWSE_ENTRY_UPDATED = WM_APP + 3;
inline constexpr UINT WM_BROWSE_SCAN_FINISHED = WM_APP + 5;
inline constexpr UINT WM_BROWSE_PROGRESS = WM_APP + 6;
inline constexpr UINT WM_BROWSE_SEARCH_RESULTS = WM_APP + 8;
inline constexpr UINT WM_BROWSE_SEARCH_RESULTS_FINAL = WM_APP + 9;
inline constexpr UINT WM_BROWSE_ENTRY_OBJECT_UPDATED = WM_APP + 10;
inline constexpr UINT WM_BROWSE_FINISHED_QUIET = WM_APP + 16;
inline constexpr UINT WM_BROWSE_REFINE_COUNT = WM_APP + 17;

/// The table that posts the nine messages.
BrowseJobWindowMessages PostingBrowseJobWindowMessages();

} // namespace orquil::browse
