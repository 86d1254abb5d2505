/*
 * Lays the set out as one slot per group, pairing the owning pointer with the reference that
 * callers receive copies of. The getters, SaveAll and the destructor name the slots one by one, so
 * a new group takes a slot, a getter and a line in each of the other two. A reference does not
 * keep its group alive: after the set is destroyed, locking it yields null.
 */
#pragma once
// One frame's option set: every group is created and loaded on its first request and handed out
// as a borrowed, lockable reference. The set owns its groups and deletes them last.

#include "core/LockedSharedRef.h"
#include "options/AcquireOptions.h"
#include "options/BrowserOptions.h"
#include "options/ColorMgtOptions.h"
#include "options/CompareOptions.h"
#include "options/FileListOptions.h"
#include "options/FileOperationOptions.h"
#include "options/GeneralOptions.h"
#include "options/ModeOptions.h"
#include "options/OnlineFileListOptions.h"
#include "options/OnlineOptions.h"
#include "options/ScannerOptions.h"
#include "options/ThumbnailOptions.h"
#include "options/TreeOptions.h"
#include "options/ViewerOptions.h"

#include <memory>
#include <mutex>
#include <string>

class COptions {
public:
    explicit COptions(std::u16string keyPath);
    // Virtual, so that deleting a derived set through a COptions pointer still runs the teardown
    // of the groups.
    virtual ~COptions();
    // A copy would need a second owner for the same groups, and both sets would save to the same
    // keys.
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    // The first call to a getter builds the group on the calling thread, registry reads included.
    // Callers take a guard from the reference and test the locked pointer for null before use, as
    // SaveOne does.
    LockedSharedRef<CViewerOptions> GetViewerOptions();
    LockedSharedRef<CEditModeOptions> GetEditModeOptions();
    LockedSharedRef<CDevelopModeOptions> GetDevelopModeOptions();
    LockedSharedRef<CGenericOptions> GetGenericOptions();
    LockedSharedRef<CDisplayOptions> GetDisplayOptions();
    LockedSharedRef<CFolderTreeOptions> GetFolderTreeOptions();
    LockedSharedRef<CCategoryTreeOptions> GetCategoryTreeOptions();
    LockedSharedRef<CCalendarViewOptions> GetCalendarViewOptions();
    LockedSharedRef<CMoveCopyOptions> GetMoveCopyOptions();
    LockedSharedRef<CFileListOptions> GetFileListOptions();
    LockedSharedRef<CBurnBasketOptions> GetBurnBasketOptions();
    LockedSharedRef<CFileOperationOptions> GetFileOperationOptions();
    LockedSharedRef<CBrowserOptions> GetBrowserOptions();
    LockedSharedRef<CThumbnailOptions> GetThumbnailOptions();
    LockedSharedRef<CScannerOptions> GetScannerOptions();
    LockedSharedRef<CSearchOptions> GetSearchOptions();
    LockedSharedRef<CAcquireOptions> GetAcquireOptions();
    LockedSharedRef<CColorMgtOptions> GetColorMgtOptions();
    LockedSharedRef<CPropertiesOptions> GetPropertiesOptions();
    LockedSharedRef<CCompareOptions> GetCompareOptions();
    LockedSharedRef<CFileListOptions> GetRawProcessFileListOptions();
    LockedSharedRef<COnlineFileListOptions> GetOnlineFileListOptions();
    LockedSharedRef<COnlineThumbnailOptions> GetOnlineThumbnailOptions();
    LockedSharedRef<COnlineOptions> GetOnlineOptions();
    LockedSharedRef<CMediaOptions> GetMediaOptions();

    /// Saves every group created so far, one group locked at a time.
    void SaveAll();

    // The returned reference is valid only as long as the set.
    const std::u16string& GetKeyPath() const { return m_keyPath; }

private:
    // Both members are empty until Get fills them together. The group pointer owns the object, and
    // the holder is what callers copy, so the holder must be detached before the group is freed.
    template <class T> struct Slot {
        std::unique_ptr<T> group;
        LockedSharedRef<T> holder;
    };
    // The bodies of both templates are in COptions.cpp, so they can be used only there; a getter
    // written inline in this header would not link from other sources.
    template <class T, class Make> LockedSharedRef<T> Get(Slot<T>& slot, Make make);
    template <class T> void SaveOne(Slot<T>& slot);

    std::u16string m_keyPath;
    // Workers (the data side's call-backs) may ask for a group of a fresh set: creation is serialised.
    std::recursive_mutex m_createLock;

    // The order of these declarations does not decide the teardown, since the destructor empties
    // the slots by name before the members themselves are destroyed.
    Slot<CViewerOptions> m_viewer;
    Slot<CEditModeOptions> m_editMode;
    Slot<CDevelopModeOptions> m_developMode;
    Slot<CGenericOptions> m_generic;
    Slot<CDisplayOptions> m_display;
    Slot<CFolderTreeOptions> m_folderTree;
    Slot<CCategoryTreeOptions> m_categoryTree;
    Slot<CCalendarViewOptions> m_calendarView;
    Slot<CMoveCopyOptions> m_moveCopy;
    Slot<CFileListOptions> m_fileList;
    Slot<CBurnBasketOptions> m_burnBasket;
    Slot<CFileOperationOptions> m_fileOperation;
    Slot<CBrowserOptions> m_browser;
    Slot<CThumbnailOptions> m_thumbnail;
    Slot<CScannerOptions> m_scanner;
    Slot<CSearchOptions> m_search;
    Slot<CAcquireOptions> m_acquire;
    Slot<CColorMgtOptions> m_colorMgt;
    Slot<CPropertiesOptions> m_properties;
    Slot<CCompareOptions> m_compare;
    Slot<CFileListOptions> m_rawProcessFileList;
    Slot<COnlineFileListOptions> m_onlineFileList;
    Slot<COnlineThumbnailOptions> m_onlineThumbnail;
    Slot<COnlineOptions> m_online;
    Slot<CMediaOptions> m_media;
};
