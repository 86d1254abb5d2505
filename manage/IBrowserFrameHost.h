#pragma once
// What the Manage frame asks of the application's frame management: leave to close, closing its
// family, the family's viewer and online frames, the start-up panel, and the category shortcut keys.
// The application's frame management implements it and installs itself while it runs.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CBrowser;
class COptions;
class CShellFrame;
namespace orquil::browser {
class ModeHandOverState;
}

class IBrowserFrameHost {
public:
    /// The installed host; null when none runs (the frame then does without).
    static IBrowserFrameHost* Get();
    static void Set(IBrowserFrameHost* host);

    /// Whether the frame's family may close now.
    virtual bool QueryCloseFrame(CShellFrame* frame) = 0;
    /// Closes the frame's family: prepares and destroys its frames.
    virtual void OnBrowserFrameClose(CBrowser* browser) = 0;
    virtual void OpenStartupWizard(HWND frame, int viewer, int foundDatabase) = 0;
    /// Makes the family's viewer frame when it has none yet, loaded hidden and disabled.
    virtual void EnsureViewerFrame(CBrowser* browser) = 0;
    /// Opens the files in the family's viewer frame (made and loaded when it has none), or in a
    /// viewer of a new family; the flags are those of the viewer's open request. False when no
    /// viewer took them.
    virtual bool OpenInViewer(CBrowser* browser, const std::vector<std::u16string>& paths, int index,
                              std::uint32_t flags, bool newFamily) = 0;
    /// Whether an edit or develop session may start; a viewer that holds one has said so already.
    /// asker is a window of the frame that asks (a viewer's own session is no other's), or null.
    virtual bool MayStartEditSession(HWND asker = nullptr)
    {
        (void)asker;
        return true;
    }
    /// How many Manage windows the application has (hosted browser views not counted).
    virtual int CountBrowserFrames() { return 1; }
    /// Whether the option set still stands: at exit the sets may go before the last families.
    virtual bool IsOptionSetAlive(const COptions* options) { return options != nullptr; }
    /// File > New Window: a new window family whose Manage window browses the folder (none: the
    /// start folder); false when none was made.
    virtual bool OpenNewBrowserFrame(CBrowser* browser, const DirEntryRefCountPtr& folder)
    {
        (void)browser, (void)folder;
        return false;
    }
    /// Shows the family's online frame in place of the Manage frame; false when it could not.
    virtual bool ShowOnlineFrame(CBrowser* browser) = 0;
    /// The category shortcut keys of the frame are brought up to date.
    virtual void RefreshCategoryAccelerators(CBrowser* browser) = 0;

    /// Tells every browser and viewer frame of entries added under a folder or deleted;
    /// without a frame management, no frame hears of them.
    virtual void BroadcastDirEntriesAdded(const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                          std::uint32_t flags)
    {
        (void)folder, (void)entries, (void)flags;
    }
    virtual void BroadcastDirEntriesDeleted(const CDirRefTable& entries) { (void)entries; }

    /// The browse state the frame's family carries between its frames; null outside a family.
    virtual orquil::browser::ModeHandOverState* FindModeHandOverState(CBrowser* browser)
    {
        (void)browser;
        return nullptr;
    }

    /// The first queued or running import task of the background engine, as a closing frame
    /// sees it. Until imports run in the background there is none.
    struct ImportTaskState {
        bool running = false;
        /// A frame already asked it to stop and waits for it.
        bool stopRecorded = false;
    };
    virtual ImportTaskState QueryImportTask() { return {}; }
    /// Stops that task and records the frame's window, to be closed when the task has ended.
    virtual void StopImportTask(HWND frame) { (void)frame; }

protected:
    ~IBrowserFrameHost() = default;
};
