#pragma once
// Window families: a Manage frame, an online frame (with its online browser) and a viewer
// that look at the same browse data. The members of a family share one data manager, one
// thumbnail cache, one shared browse state, the geotag map and the second-monitor bar; the
// Manage frame and the viewer share one browse-and-scan manager, the online browser has its
// own. The application keeps every family in one owning table, on the user-interface thread.

#include "app/frames/StandInFrames.h"
#include "manage/ModeHandOverState.h"
#include "core/Table.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <string>

class IAppFrameHost;
class IShellDataManager;

/// What the frames of a family share of their browsing: set and read by the frames.
struct CSharedBrowseState {
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    struct {
        std::int32_t kind = 0;
        std::int32_t flags = 0;
    } view;
    DirEntryRefCountPtr scope;
    DirEntryRefCountPtr selection;
    std::int32_t position = 0;
    DirEntryRefCountPtr focus;
};

class CBrowserViewerTreo {
public:
    explicit CBrowserViewerTreo(IShellDataManager* dataManager);
    /// Cancels the family's jobs and waits for their threads before the cache goes.
    ~CBrowserViewerTreo();
    CBrowserViewerTreo(const CBrowserViewerTreo&) = delete;
    CBrowserViewerTreo& operator=(const CBrowserViewerTreo&) = delete;

    CBrowser* m_browser = nullptr;
    COnlineFrameWnd* m_onlineFrame = nullptr;
    Viewer* m_viewer = nullptr;
    CBrowser* m_onlineBrowser = nullptr;
    IShellDataManager* m_dataManager;
    /// The family's number with the data manager's browse service (from 1).
    const int m_familyNumber;
    // The cache comes first: the managers' scans store into it until their threads end.
    CThumbnailCache m_thumbnailCache;
    orquil::browse::CBrowseAndScanManager m_browseManager;
    orquil::browse::CBrowseAndScanManager m_onlineBrowseManager;
    CSharedBrowseState m_browseState;
    /// The Manage frame's view while another mode shows, and what the viewer showed last.
    orquil::browser::ModeHandOverState m_modeHandOver;
    CGeoTagMap* m_geoTagMap = nullptr;
    CSecondMonitorBar* m_secondMonitorBar = nullptr;

    bool IsEmpty() const { return !m_browser && !m_onlineFrame && !m_viewer; }
    /// Cancels the jobs of both managers and waits for their threads.
    void CancelJobsAndWait();
};

class CBrowserViewerTreoTable : public Table<CBrowserViewerTreo, CBrowserViewerTreo*> {
public:
    /// Owning: a family that leaves the table is deleted, and so is every family left at the end.
    explicit CBrowserViewerTreoTable(IAppFrameHost& host) : m_host(host) { SetOwnsItems(true); }

    /// A new family with a Manage frame (its window not yet loaded); null without a data manager.
    CBrowser* CreateBrowserFamily(const std::u16string& basePath, CDBNotificationHandlers* handlers, COptions* options);
    /// A new family with a viewer frame; null without a data manager.
    Viewer* CreateViewerFamily(const std::u16string& basePath, CDBNotificationHandlers* handlers, COptions* options);

    // Partners. With create, a missing partner is made (created is 1 only then).
    CBrowser* GetBrowserOfViewer(Viewer* viewer, bool create = false, int* created = nullptr);
    CBrowser* GetBrowserOfOnlineFrame(COnlineFrameWnd* frame, bool create = false, int* created = nullptr);
    Viewer* GetViewerOfBrowser(CBrowser* browser, bool create = false, int* created = nullptr);
    Viewer* GetViewerOfOnlineFrame(COnlineFrameWnd* frame);
    COnlineFrameWnd* GetOnlineFrameOfBrowser(CBrowser* browser, bool create = false, int* created = nullptr);
    COnlineFrameWnd* GetOnlineFrameOfViewer(Viewer* viewer, bool create = false, int* created = nullptr);
    CSharedBrowseState* FindBrowseStateOfBrowser(CBrowser* browser);
    CSharedBrowseState* FindBrowseStateOfViewer(Viewer* viewer);
    CGeoTagMap* GetGeoTagMapOfBrowser(CBrowser* browser);
    CGeoTagMap* GetGeoTagMapOfOnlineFrame(COnlineFrameWnd* frame);
    CSecondMonitorBar* GetSecondMonitorBarOfBrowser(CBrowser* browser);
    CSecondMonitorBar* GetSecondMonitorBarOfOnlineFrame(COnlineFrameWnd* frame);
    CSecondMonitorBar* GetSecondMonitorBarOfViewer(Viewer* viewer);

    // Leaving. A family without frames leaves the table (and is deleted).
    void RemoveBrowser(CBrowser* browser);
    void RemoveViewer(Viewer* viewer);
    void RemoveOnlineFrame(COnlineFrameWnd* frame);

    /// WM_CLOSE to every family's Manage frame.
    void CloseAllBrowsers();
    /// When no family refers to the data manager: the background engine, the category-tree
    /// holder and the metadata group definitions go, and the data manager when it is the
    /// application's current one.
    void ReleaseDataManagerIfUnused(IShellDataManager* dataManager);

    // Lookups by member; null for a frame in no family.
    CBrowserViewerTreo* FindFamilyOfBrowser(const CBrowser* browser) const;
    CBrowserViewerTreo* FindFamilyOfViewer(const Viewer* viewer) const;
    CBrowserViewerTreo* FindFamilyOfOnlineFrame(const COnlineFrameWnd* frame) const;

private:
    CBrowserViewerTreo* NewFamily(const std::u16string& basePath, COptions* options);
    CBrowser* MakeBrowser(CBrowserViewerTreo& family, CDBNotificationHandlers* handlers, COptions* options);
    Viewer* MakeViewer(CBrowserViewerTreo& family, CDBNotificationHandlers* handlers, COptions* options);
    COnlineFrameWnd* MakeOnlineFrame(CBrowserViewerTreo& family, CDBNotificationHandlers* handlers, COptions* options);
    void LinkCrossModeFilters(CBrowserViewerTreo& family);
    void UnlinkCrossModeFilters(CBrowserViewerTreo& family);
    void RemoveFamilyIfEmpty(CBrowserViewerTreo* family);

    IAppFrameHost& m_host;
};
