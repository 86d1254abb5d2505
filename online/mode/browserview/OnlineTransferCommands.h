#pragma once
// The upload and download commands of the file browser view, shared by the frame's commands and
// the local header bar's buttons: two tests that enable them and two actions that hand the chosen
// items to the transfers.

#include "filemodel/CDirRefTable.h"
#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

#include <vector>

class CDC;
class COnlineModel;
class QMenu;

/// What the commands ask of the file browser view.
class IOnlineTransferView {
public:
    enum OnlineFocus { kOnlineNone = 0, kOnlineTree = 1, kOnlineList = 2 };
    virtual ~IOnlineTransferView() = default;

    /// The local browser's focused pane code (0 the file list, 3, 5, 8, 10 the other sources).
    virtual int GetLocalFocusCode() = 0;
    /// The local browser's entries of a list kind (0, 1, 4, 6: the selection of each source).
    virtual void GetLocalEntries(int kind, CDirRefTable& entries) = 0;
    /// The local scope is one plain folder.
    virtual bool IsLocalScopeSingleFolder() = 0;
    virtual DirEntryRefCountPtr GetLocalTargetFolder() = 0;
    virtual OnlineFocus GetOnlineFocus() = 0;
    /// The tree's drop-highlighted item, else its caret item; false when there is none or it is the root or busy.
    virtual bool GetTreeTarget(DirEntryRefCountPtr& entry) = 0;
    /// The list's selection; with skipBusy, allIncluded turns false when a busy item was left out.
    virtual bool GetListSelection(CDirRefTable& entries, bool skipBusy, bool& allIncluded) = 0;
    /// A file whose type the transfers accept.
    virtual bool IsUploadableFile(const DirEntryRefCountPtr& entry) = 0;
    /// A folder into which new files can be written.
    virtual bool CanReceiveFiles(const DirEntryRefCountPtr& folder) = 0;
    /// Queues the download of online items into a local folder; false when nothing went.
    virtual bool DownloadEntries(const CDirRefTable& items, const DirEntryRefCountPtr& folder) = 0;
};

/// A local folder into which new files can be written: a folder (a shortcut judged by its target)
/// that is no root, no collection of other folders (computer, network, offline media, favourites,
/// the private folder's root, libraries), no archive, no offline disc and not on an optical drive.
/// The download commands and the drops of online items ask the same.
bool CanReceiveFiles(const DirEntryRefCountPtr& folder);

/// The source of an upload for a focus code: 3 file list (0), 6 (3), 2 (5), 4 (8), 5 (10), else 0.
int UploadSourceOfFocus(int focusCode);
/// The local entry-list kind of an upload source: 2 gives 0, 3-5 give 4, 6 gives 1, others 6.
int EntryKindOfUploadSource(int source);

bool CanUploadSelection(IOnlineTransferView& view, COnlineModel& model, int& source);
void UploadSelection(IOnlineTransferView& view, COnlineModel& model, int source);
bool CanDownloadSelection(IOnlineTransferView& view, COnlineModel& model, int& source);
void DownloadSelection(IOnlineTransferView& view, COnlineModel& model, int source);

/// The part of the rectangle a w x h picture fills with its aspect kept, centred.
RECT FitPictureInRect(int width, int height, const RECT& rect);
/// Draws the buffer fitted into the rectangle with halftone stretching; 0 when nothing was drawn.
int DrawDIBFitted(const CDIBPtr& dib, CDC* dc, const RECT& rect);
/// The position of the menu's first item with that command id; -1 when it has none.
int FindMenuItemPosition(const QMenu* menu, UINT commandId);
