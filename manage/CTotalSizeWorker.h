#pragma once
// The frame's total-size worker: adds up the file sizes of the scope or of a basket on a thread of
// its own and posts the formatted total to the frame window. A new request quits the running
// worker, which then posts nothing, so a slow stale total never overwrites a newer one.

#include "core/ThreadStore.h"
#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <string>

namespace orquil::browser {

class IBrowserPanes;

/// The total of the scope (source 5), the image basket (3) or the burn basket (4).
inline constexpr UINT WM_TOTALSIZE_SCOPE = WM_USER + 26;
inline constexpr UINT WM_TOTALSIZE_IMAGEBASKET = WM_USER + 27;
inline constexpr UINT WM_TOTALSIZE_BURNBASKET = WM_USER + 28;

/// The payload of the total-size messages (take it with TakeOwnedPayload; the queue frees what is
/// not taken).
struct TotalSizeResult {
    int source = 0;
    std::uint64_t bytes = 0;
    std::u16string text; ///< the short file-size text of the status bar
};

class CTotalSizeWorker {
public:
    /// The message of a source; 0 for a source without a total.
    static UINT GetMessageForSource(int source);

    /// Asks the store's running workers to quit (without waiting), then starts one over the entries
    /// that posts to the frame. False when the source has no total or no thread could be made.
    static bool Start(CThreadStore& store, HWND frame, CDirRefTable entries, int source);
    /// UpdateTotalSize: quits the running workers, then totals the image basket (source 3), the burn
    /// basket (4) or the scope (5). A missing basket starts nothing.
    static bool Update(CThreadStore& store, HWND frame, IBrowserPanes& panes, int source);
};

} // namespace orquil::browser
