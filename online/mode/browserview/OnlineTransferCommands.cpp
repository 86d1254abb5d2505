/*
 * Decides whether the view's selection can be uploaded or downloaded and hands the items over, and
 * holds small helpers for drawing pictures and finding menu items. Each test writes a source
 * number that its matching action takes back to know which pane to read. The actions read the
 * selection again instead of keeping the tested one, so they repeat the checks for empty or null
 * results.
 */
#include "online/mode/browserview/OnlineTransferCommands.h"

#include "filemodel/CDirEntry.h"
#include "imaging/CDIB.h"
#include "imaging/DrawDIB.h"
#include "online/model/COnlineModel.h"
#include "online/model/OnlineDragFormat.h"

#include <QAction>
#include <QMenu>

#include <mutex>

// Zero stands for no source and makes CanUploadSelection refuse.
int UploadSourceOfFocus(int focusCode)
{
    switch (focusCode) {
    case 0: return 3;
    case 3: return 6;
    case 5: return 2;
    case 8: return 4;
    case 10: return 5;
    default: return 0;
    }
}

int EntryKindOfUploadSource(int source)
{
    switch (source) {
    case 2: return 0;
    case 3:
    case 4:
    case 5: return 4;
    case 6: return 1;
    default: return 6;
    }
}

// The source is written even when the answer is false. With focus code 8 it becomes 4, and
// UploadSelection then reads the entries of kind 4.
bool CanUploadSelection(IOnlineTransferView& view, COnlineModel& model, int& source)
{
    source = UploadSourceOfFocus(view.GetLocalFocusCode());
    if (source == 0 || !model.IsSignedIn())
        return false;
    CDirRefTable entries;
    // The test asks for kind 6 whatever the source is; the source picks the kind only in
    // UploadSelection.
    view.GetLocalEntries(6, entries);
    return CanUploadEntries(entries, [&view](const DirEntryRefCountPtr& entry) { return view.IsUploadableFile(entry); });
}

void UploadSelection(IOnlineTransferView& view, COnlineModel& model, int source)
{
    CDirRefTable entries;
    view.GetLocalEntries(EntryKindOfUploadSource(source), entries);
    CDirRefTable resolved;
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        if (!entry)
            continue;
        // A shortcut is replaced by its target, so the target is what reaches the model.
        if (entry->IsShortcut()) {
            DirEntryRefCountPtr target = entry->GetShortcutTarget();
            if (!target)
                continue; // a broken shortcut uploads nothing
            entry = target;
        }
        resolved.Add(entry);
    }
    const OnlineNodePtr folder = model.GetCurrentFolder();
    DirEntryRefCountPtr target;
    if (folder) {
        // The folder's entry is copied under the tree's lock, which is released before the upload
        // call.
        std::lock_guard lock(model.GetDataTree().TreeLock());
        target = folder->Entry;
    }
    if (!target || resolved.GetCount() == 0)
        return;
    model.UploadLocalItems(resolved, target);
}

bool CanReceiveFiles(const DirEntryRefCountPtr& folder)
{
    if (!folder || !folder->IsFolder(0))
        return false;
    // From here on the target is judged, so a shortcut to an archive or a disc is refused like the
    // thing itself.
    const DirEntryRefCountPtr target = folder->IsShortcut() ? folder->GetShortcutTarget() : folder;
    if (!target || target->IsRootPath() || target->IsComputerRoot() || target->IsNetworkRoot())
        return false;
    // Collections of other folders hold no files of their own; archives and discs are not written
    // by a download's plain file writes.
    switch (target->GetKind()) {
    case kEntryComputer:
    case kEntryNetwork:
    case kEntryTopRoot:
    case kEntryOfflineMedia:
    case kEntryFavorites:
    case kEntryPrivateRoot:
    case kEntryLibraries: return false;
    default: break;
    }
    constexpr int kOpticalDrive = 5;
    return !target->IsShellLibrary() && !target->IsArchiveFolder(false) && !target->IsOfflineDiscFolder(false) &&
           target->GetDriveType() != kOpticalDrive;
}

bool CanDownloadSelection(IOnlineTransferView& view, COnlineModel& model, int& source)
{
    source = 0;
    if (!model.IsSignedIn())
        return false;
    bool found = false;
    switch (view.GetOnlineFocus()) {
    case IOnlineTransferView::kOnlineTree: {
        DirEntryRefCountPtr entry;
        found = view.GetTreeTarget(entry) && entry;
        // Set whether or not a target was found; the result of the test tells if it may be used.
        source = 3;
        break;
    }
    case IOnlineTransferView::kOnlineList: {
        CDirRefTable entries;
        bool all = true;
        // One busy item is enough to refuse the whole selection, since it turns the flag false.
        found = view.GetListSelection(entries, true, all) && all && entries.GetCount() > 0;
        source = 2;
        break;
    }
    default: return false;
    }
    if (!found || !view.IsLocalScopeSingleFolder())
        return false;
    const DirEntryRefCountPtr folder = view.GetLocalTargetFolder();
    return folder && view.CanReceiveFiles(folder);
}

void DownloadSelection(IOnlineTransferView& view, COnlineModel&, int source)
{
    CDirRefTable items;
    // Sources 3 and 2 name the tree and the list, as CanDownloadSelection writes them. With
    // another number the pane focused now is used.
    IOnlineTransferView::OnlineFocus from = source == 3 ? IOnlineTransferView::kOnlineTree
                                          : source == 2 ? IOnlineTransferView::kOnlineList
                                                        : view.GetOnlineFocus();
    if (from == IOnlineTransferView::kOnlineTree) {
        DirEntryRefCountPtr entry;
        if (view.GetTreeTarget(entry) && entry)
            items.Add(entry);
    } else if (from == IOnlineTransferView::kOnlineList) {
        bool all = true;
        // Unlike in the test, the flag is not looked at: busy items are left out and the rest is
        // downloaded.
        view.GetListSelection(items, true, all);
    }
    const DirEntryRefCountPtr folder = view.GetLocalTargetFolder();
    if (items.GetCount() > 0 && folder)
        view.DownloadEntries(items, folder);
}

// Tries the box's full extent along the picture's longer side first and takes the spare room off
// the other side. A 400 x 200 picture in a 100 x 100 box leaves 100 - 100 * 200 / 400 = 50 spare,
// so top and bottom each move in by 25.
RECT FitPictureInRect(int width, int height, const RECT& rect)
{
    RECT fitted = rect;
    const double w = width;
    const double h = height;
    const double boxWidth = rect.right - rect.left;
    const double boxHeight = rect.bottom - rect.top;
    // Without a positive size there is no ratio to keep and the divisions below could be by zero,
    // so the rectangle comes back unchanged.
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return fitted;
    // An odd spare is split without losing a pixel: 5 takes 2 from the top and 3 from the bottom.
    const auto shrinkHeight = [&](int spare) {
        fitted.top += spare / 2;
        fitted.bottom -= spare - spare / 2;
    };
    const auto shrinkWidth = [&](int spare) {
        fitted.left += spare / 2;
        fitted.right -= spare - spare / 2;
    };
    if (h < w) {
        // A negative value means the picture is too tall at full width, so the full height is used
        // instead. For 400 x 300 in 200 x 100 this is -50; the width then loses 66 and 134 remain.
        const int spareHeight = static_cast<int>(boxHeight - boxWidth * h / w);
        if (spareHeight < 0)
            shrinkWidth(std::max(0, static_cast<int>(boxWidth - boxHeight * w / h)));
        else
            shrinkHeight(spareHeight);
    } else {
        const int spareWidth = static_cast<int>(boxWidth - boxHeight * w / h);
        if (spareWidth < 0)
            shrinkHeight(std::max(0, static_cast<int>(boxHeight - boxWidth * h / w)));
        else
            shrinkWidth(spareWidth);
    }
    return fitted;
}

int DrawDIBFitted(const CDIBPtr& dib, CDC* dc, const RECT& rect)
{
    if (dib.IsNull() || !dc)
        return 0;
    return StretchDrawDIB(dib, dc, FitPictureInRect(dib->GetWidth(), dib->GetHeight(), rect), HALFTONE);
}

int FindMenuItemPosition(const QMenu* menu, UINT commandId)
{
    if (!menu)
        return -1;
    const QList<QAction*> actions = menu->actions();
    for (int position = 0; position < actions.size(); ++position) {
        bool ok = false;
        // An action without the property converts with ok false, so it is not mistaken for command
        // 0. It still counts as a position.
        const uint id = actions[position]->property("commandId").toUInt(&ok);
        if (ok && id == commandId)
            return position;
    }
    return -1;
}
