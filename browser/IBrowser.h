#pragma once
// The frame services every pane, list controller and dialog of a frame talks to. Header only
// and pointer-typed, so the application's frames (below this layer) implement it and the file
// list (in it) calls it without either linking the other.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <cstdint>
#include <string>
#include <vector>

class CDBNotificationHandlers;
class CDataManager;
class COptions;
class CThumbnailCache;
class CViewFilter;
class Observable;
class CFolderListingCache;
namespace orquil::browse {
class CBrowseAndScanManager;
}

class IBrowser {
public:
    // Catalogue notification relay.
    virtual void SetNotificationHandlers(CDBNotificationHandlers* relay) = 0;
    /// Null before SetNotificationHandlers.
    virtual CDBNotificationHandlers* GetNotificationHandlers() = 0;
    bool HasNotificationHandlers() { return GetNotificationHandlers() != nullptr; }

    // What the frame is made of.
    /// The parent of dialogs and sliding panes, owner of context menus, target of the list's commands.
    virtual HWND GetFrameWindow() = 0;
    HWND GetFrameWnd() { return GetFrameWindow(); }
    virtual CDataManager* GetDataManager() = 0;
    virtual COptions* GetOptions() = 0;
    virtual CViewFilter* GetViewFilter() { return nullptr; }
    virtual CThumbnailCache* GetThumbnailCache() = 0;
    virtual orquil::browse::CBrowseAndScanManager* GetBrowseAndScanManager() = 0;
    /// The folder-listing cache of the browse data; null when the frame keeps none.
    virtual CFolderListingCache* GetListingCache() { return nullptr; }
    virtual BOOL IsOnlineView() { return FALSE; }
    virtual int GetAudioEntryID() { return 0; }

    // Browsing and the scope.
    virtual void BrowseFolders(const CDirRefTable& folders, int first, int second) = 0;
    virtual void RefreshBrowse() = 0;
    /// The browsed folder when the scope is one plain folder.
    virtual bool GetSingleScopeFolder(DirEntryRefCountPtr& folder)
    {
        (void)folder;
        return false;
    }
    virtual void GetScopeFolders(CDirRefTable& folders, int force)
    {
        (void)folders;
        (void)force;
    }
    virtual bool CanReorderItems() { return false; }
    virtual void UseManualSortOrder() {}
    virtual void ResortFileList(int flag) { (void)flag; }

    // Notifications to the frame's observers.
    virtual void NotifyOptionsUpdated(DWORD updateFlags, BOOL refresh)
    {
        (void)updateFlags;
        (void)refresh;
    }
    virtual void NotifyFileListSync(int value) { (void)value; }
    virtual void NotifyDragStart() {}
    virtual void NotifyEntriesChanged(const CDirRefTable& entries) { (void)entries; }
    virtual void ComputeSelectionProperties(const CDirRefTable& entries) { (void)entries; }
    /// The frame's command-update answer for a command of a context menu; false when the frame
    /// has no handler for it. A frame without handlers keeps every command.
    virtual bool UpdateCommandState(int commandId, bool& enabled)
    {
        (void)commandId;
        enabled = true;
        return true;
    }
    /// The frame's notification hub, which its panes observe; null when it has none.
    virtual Observable* GetObservable() { return nullptr; }
    virtual void SelectionChanged(const CDirRefTable& entries) { (void)entries; }
    virtual void SetPreviewEntry(DirEntryRefCountPtr entry) { (void)entry; }
    virtual void CyclePaneFocus(BOOL forward) { (void)forward; }
    virtual BOOL HidesSortArrow() { return FALSE; }
    /// Hides the frame's status overlay over the list (a new browse starts).
    virtual void HideStatusOverlay() {}

    // Entry changes reported by file operations.
    virtual void OnDirEntrySwapped(DirEntryRefCountPtr first, DirEntryRefCountPtr second) = 0;
    virtual void OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t flags) = 0;
    virtual void OnDirEntriesDeleted(const CDirRefTable& entries) = 0;
    /// flag non-zero: bring the data side in step first, then set flag to 0.
    virtual void OnDirEntriesReplaced(const CDirRefTable& entries, std::int32_t& flag) = 0;

    // Overlay icons, viewer, plug-in views.
    virtual BOOL OnOverlayClick(DirEntryRefCountPtr entry, POINT screenPoint, int kind, BOOL selected)
    {
        (void)entry, (void)screenPoint, (void)kind, (void)selected;
        return FALSE;
    }
    virtual BOOL OnOverlayContextMenu(DirEntryRefCountPtr entry, POINT screenPoint, int kind, BOOL selected)
    {
        (void)entry, (void)screenPoint, (void)kind, (void)selected;
        return FALSE;
    }
    virtual void OpenViewer(const CDirRefTable& entries, int index, BOOL several) { (void)entries, (void)index, (void)several; }
    virtual BOOL CanPlugInViewShow(DirEntryRefCountPtr entry)
    {
        (void)entry;
        return FALSE;
    }

    // Folder exclusion.
    virtual bool ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second)
    {
        (void)parent, (void)exclude, (void)entries, (void)first, (void)second;
        return false;
    }
    virtual bool ExcludeFolder(HWND parent, int exclude, DirEntryRefCountPtr entry, int first, int second)
    {
        (void)parent, (void)exclude, (void)entry, (void)first, (void)second;
        return false;
    }

    // File operations started from the list, and the folder watchers they pause.
    virtual void BeginFileOperation() {}
    virtual void EndFileOperation() {}
    virtual bool StopWatchingFolder(const std::u16string& path) = 0;
    virtual void StartWatchingFolder(const std::u16string& path) = 0;

    // The file list's bars.
    /// The thumbnail size changed and stayed so for a moment: resize the cache, refetch.
    virtual void OnThumbnailSizeCommitted(BOOL refetch) { (void)refetch; }
    /// Opens the options dialog at the page of the template id.
    virtual void ShowOptions(UINT page) { (void)page; }
    /// Runs the quick search for the text over the chosen fields.
    virtual void RunSimpleSearch(const std::u16string& text) { (void)text; }

    // Keyboard shortcuts.
    virtual std::vector<ACCEL> GetAccelerators() = 0;
    virtual void SetAccelerators(const ACCEL* entries, int count) = 0;
    virtual void SaveKeyboardShortcuts() = 0;

protected:
    ~IBrowser() = default;
};
