/*
 * Groups a Manage browser, a viewer and an online frame into a family that shares one data
 * manager, thumbnail cache and browse state. A family starts with a browser or a viewer, and the
 * Get...Of... methods find it from one window and can create a missing partner. As windows go, the
 * Remove methods clear their slots and drop the family once it is empty. Creation, linking and
 * removal rely on a null slot meaning that the window does not exist.
 */
#include "app/frames/CBrowserViewerTreo.h"

#include "app/frames/IAppFrameHost.h"
#include "shell/services/CDBNotificationHandlers.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/OptionGroupAccess.h"
#include "manage/CSecondMonitorBar.h"
#include "options/COptions.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <atomic>

namespace {

// The data manager's name.
constexpr UINT kFamilyDataManagerName = 1;

// Incremented before use, so the first family gets 1. Numbers are not reused after a family goes.
std::atomic<int> g_lastFamilyNumber{0};

} // namespace

// The data manager must not be null, as the initialisers already call it. Both browse managers are
// registered under the same family number, so the service can treat them as one family. It is
// given addresses of members, so the object must stay where it was built.
CBrowserViewerTreo::CBrowserViewerTreo(IShellDataManager* dataManager)
    : m_dataManager(dataManager), m_familyNumber(++g_lastFamilyNumber), m_thumbnailCache(dataManager->GetThumbnailCacheOwner()),
      m_browseManager(dataManager->GetBrowseDataManager()), m_onlineBrowseManager(dataManager->GetBrowseDataManager())
{
    m_dataManager->RegisterThumbnailCache(&m_thumbnailCache);
    m_dataManager->AddFamilyManager(m_familyNumber, &m_browseManager);
    m_dataManager->AddFamilyManager(m_familyNumber, &m_onlineBrowseManager);
}

CBrowserViewerTreo::~CBrowserViewerTreo()
{
    // Out of the service first, so no family cancel reaches the managers once they go.
    m_dataManager->RemoveFamilyManager(&m_onlineBrowseManager);
    m_dataManager->RemoveFamilyManager(&m_browseManager);
    // The workers are waited for while the thumbnail cache is still registered; only then is the
    // cache withdrawn.
    CancelJobsAndWait();
    m_dataManager->UnregisterThumbnailCache(&m_thumbnailCache);
}

void CBrowserViewerTreo::CancelJobsAndWait()
{
    // Both first, so the two families of workers wind down together.
    m_browseManager.CancelAllJobs();
    m_onlineBrowseManager.CancelAllJobs();
    // Blocks the calling thread until one round finds both managers finished. The || skips the
    // second manager while the first still reports false, but the loop cannot end before both have
    // returned true in the same round.
    while (!m_browseManager.CancelAllAndWait() || !m_onlineBrowseManager.CancelAllAndWait()) {
    }
}

// The new family is not in the table yet: the caller fills a window slot and then adds it. Without
// options the thumbnail size goes to the host as 0, and without a data manager the result is null.
CBrowserViewerTreo* CBrowserViewerTreoTable::NewFamily(const std::u16string& basePath, COptions* options)
{
    DWORD maxThumbSize = 0;
    if (options)
        WithOptionGroup(options->GetThumbnailOptions(),
                        [&](CThumbnailOptions& thumbnails) { maxThumbSize = thumbnails.StoreMaxThumbSize; });
    IShellDataManager* dataManager = m_host.GetOrCreateDataManager(basePath, kFamilyDataManagerName, maxThumbSize);
    if (!dataManager)
        return nullptr;
    return new CBrowserViewerTreo(dataManager);
}

CBrowser* CBrowserViewerTreoTable::MakeBrowser(CBrowserViewerTreo& family, CDBNotificationHandlers* handlers,
                                               COptions* options)
{
    // The map and the second-monitor window are passed as addresses of the family's slots, so
    // whatever is put there is seen by the family's other windows and by the getters below. The
    // caller stores the returned browser in m_browser.
    auto* browser = new CBrowser(handlers, options, family.m_dataManager, &family.m_browseManager,
                                 &family.m_thumbnailCache, &family.m_geoTagMap, &family.m_secondMonitorBar);
    // A frame made after the catalogue connection joins the relay once it is whole.
    if (handlers)
        handlers->AddBrowser(browser);
    return browser;
}

Viewer* CBrowserViewerTreoTable::MakeViewer(CBrowserViewerTreo& family, CDBNotificationHandlers* handlers,
                                            COptions* options)
{
    // A family begun by its viewer (a picture opened from outside) has no Manage frame to make the
    // second-monitor window: the viewer's commands need one all the same.
    if (!family.m_secondMonitorBar)
        family.m_secondMonitorBar = new CSecondMonitorBar;
    auto* viewer = new Viewer(handlers, options, family.m_dataManager, &family.m_browseManager,
                              &family.m_thumbnailCache, &family.m_secondMonitorBar);
    viewer->SetShell(&ViewerShellAdapter::Instance());
    if (handlers)
        handlers->AddBrowser(viewer);
    return viewer;
}

COnlineFrameWnd* CBrowserViewerTreoTable::MakeOnlineFrame(CBrowserViewerTreo& family, CDBNotificationHandlers* handlers,
                                                          COptions* options)
{
    // Unlike the other two Make methods, this one fills the family's slots itself. The online
    // browser comes from the frame, so the two slots are set together here and cleared together in
    // RemoveOnlineFrame.
    auto* frame = new COnlineFrameWnd(&family, handlers, options);
    family.m_onlineFrame = frame;
    family.m_onlineBrowser = frame->GetOnlineBrowser();
    // Marked as online before it joins the relay, so no relayed notification finds it unmarked.
    family.m_onlineBrowser->SetOnlineBrowser(true);
    if (handlers)
        handlers->AddBrowser(family.m_onlineBrowser);
    return frame;
}

CBrowser* CBrowserViewerTreoTable::CreateBrowserFamily(const std::u16string& basePath,
                                                       CDBNotificationHandlers* handlers, COptions* options)
{
    CBrowserViewerTreo* family = NewFamily(basePath, options);
    if (!family)
        return nullptr;
    // The slot is filled before the family is added, so the table never holds this family without
    // a window. Until Add, lookups made while the browser is being built do not find it.
    family->m_browser = MakeBrowser(*family, handlers, options);
    Add(family);
    return family->m_browser;
}

Viewer* CBrowserViewerTreoTable::CreateViewerFamily(const std::u16string& basePath, CDBNotificationHandlers* handlers,
                                                    COptions* options)
{
    CBrowserViewerTreo* family = NewFamily(basePath, options);
    if (!family)
        return nullptr;
    family->m_viewer = MakeViewer(*family, handlers, options);
    Add(family);
    return family->m_viewer;
}

CBrowserViewerTreo* CBrowserViewerTreoTable::FindFamilyOfBrowser(const CBrowser* browser) const
{
    // Needed because empty slots are null: a null browser would otherwise match the first family
    // that has no Manage frame.
    if (!browser)
        return nullptr;
    for (CBrowserViewerTreo* family : *this) {
        // Also accepts the browser inside the online frame, so callers may start from either one.
        if (family->m_browser == browser || family->m_onlineBrowser == browser)
            return family;
    }
    return nullptr;
}

CBrowserViewerTreo* CBrowserViewerTreoTable::FindFamilyOfViewer(const Viewer* viewer) const
{
    if (!viewer)
        return nullptr;
    for (CBrowserViewerTreo* family : *this) {
        if (family->m_viewer == viewer)
            return family;
    }
    return nullptr;
}

CBrowserViewerTreo* CBrowserViewerTreoTable::FindFamilyOfOnlineFrame(const COnlineFrameWnd* frame) const
{
    // As with browsers, null would match a family that has no online frame.
    if (!frame)
        return nullptr;
    for (CBrowserViewerTreo* family : *this) {
        if (family->m_onlineFrame == frame)
            return family;
    }
    return nullptr;
}

namespace {

void SetCreated(int* created, bool value)
{
    if (created)
        *created = value ? 1 : 0;
}

} // namespace

CBrowser* CBrowserViewerTreoTable::GetBrowserOfViewer(Viewer* viewer, bool create, int* created)
{
    // Written before any return, so the caller's flag is 0 unless a window is really made; the
    // pointer itself may be null.
    SetCreated(created, false);
    CBrowserViewerTreo* family = FindFamilyOfViewer(viewer);
    if (!family)
        return nullptr;
    if (create && !family->m_browser) {
        // The new browser takes over the viewer's handlers and options. It must be in its slot
        // before the filters are linked, as the linking reads both slots.
        family->m_browser = MakeBrowser(*family, viewer->GetNotificationHandlers(), viewer->GetFrameOptions());
        LinkCrossModeFilters(*family);
        SetCreated(created, true);
    }
    return family->m_browser;
}

CBrowser* CBrowserViewerTreoTable::GetBrowserOfOnlineFrame(COnlineFrameWnd* frame, bool create, int* created)
{
    SetCreated(created, false);
    CBrowserViewerTreo* family = FindFamilyOfOnlineFrame(frame);
    if (!family)
        return nullptr;
    if (create && !family->m_browser) {
        // The online browser can be used unchecked: the family was found by its online frame, and
        // both slots are filled together.
        family->m_browser =
            MakeBrowser(*family, family->m_onlineBrowser->GetNotificationHandlers(), frame->GetOptions());
        LinkCrossModeFilters(*family);
        SetCreated(created, true);
    }
    return family->m_browser;
}

Viewer* CBrowserViewerTreoTable::GetViewerOfBrowser(CBrowser* browser, bool create, int* created)
{
    SetCreated(created, false);
    CBrowserViewerTreo* family = FindFamilyOfBrowser(browser);
    if (!family)
        return nullptr;
    // No filters are linked here, since cross-mode filtering joins only the two browsers.
    if (create && !family->m_viewer) {
        family->m_viewer = MakeViewer(*family, browser->GetNotificationHandlers(), browser->GetFrameOptions());
        SetCreated(created, true);
    }
    return family->m_viewer;
}

Viewer* CBrowserViewerTreoTable::GetViewerOfOnlineFrame(COnlineFrameWnd* frame)
{
    CBrowserViewerTreo* family = FindFamilyOfOnlineFrame(frame);
    return family ? family->m_viewer : nullptr;
}

COnlineFrameWnd* CBrowserViewerTreoTable::GetOnlineFrameOfBrowser(CBrowser* browser, bool create, int* created)
{
    SetCreated(created, false);
    CBrowserViewerTreo* family = FindFamilyOfBrowser(browser);
    if (!family)
        return nullptr;
    if (create && !family->m_onlineFrame) {
        // The return value can be ignored because MakeOnlineFrame has stored the frame in the
        // family.
        MakeOnlineFrame(*family, browser->GetNotificationHandlers(), browser->GetFrameOptions());
        LinkCrossModeFilters(*family);
        SetCreated(created, true);
    }
    return family->m_onlineFrame;
}

COnlineFrameWnd* CBrowserViewerTreoTable::GetOnlineFrameOfViewer(Viewer* viewer, bool create, int* created)
{
    SetCreated(created, false);
    CBrowserViewerTreo* family = FindFamilyOfViewer(viewer);
    if (!family)
        return nullptr;
    if (create && !family->m_onlineFrame) {
        MakeOnlineFrame(*family, viewer->GetNotificationHandlers(), viewer->GetFrameOptions());
        // Does nothing yet if the family has no Manage frame; the link is then made when
        // GetBrowserOfViewer or GetBrowserOfOnlineFrame creates one.
        LinkCrossModeFilters(*family);
        SetCreated(created, true);
    }
    return family->m_onlineFrame;
}

CSharedBrowseState* CBrowserViewerTreoTable::FindBrowseStateOfBrowser(CBrowser* browser)
{
    CBrowserViewerTreo* family = FindFamilyOfBrowser(browser);
    // Points into the family, so it holds only as long as the family does.
    return family ? &family->m_browseState : nullptr;
}

CSharedBrowseState* CBrowserViewerTreoTable::FindBrowseStateOfViewer(Viewer* viewer)
{
    CBrowserViewerTreo* family = FindFamilyOfViewer(viewer);
    return family ? &family->m_browseState : nullptr;
}

CGeoTagMap* CBrowserViewerTreoTable::GetGeoTagMapOfBrowser(CBrowser* browser)
{
    CBrowserViewerTreo* family = FindFamilyOfBrowser(browser);
    // Null for an unknown browser and also while the family's map slot is empty.
    return family ? family->m_geoTagMap : nullptr;
}

CGeoTagMap* CBrowserViewerTreoTable::GetGeoTagMapOfOnlineFrame(COnlineFrameWnd* frame)
{
    CBrowserViewerTreo* family = FindFamilyOfOnlineFrame(frame);
    return family ? family->m_geoTagMap : nullptr;
}

CSecondMonitorBar* CBrowserViewerTreoTable::GetSecondMonitorBarOfBrowser(CBrowser* browser)
{
    CBrowserViewerTreo* family = FindFamilyOfBrowser(browser);
    return family ? family->m_secondMonitorBar : nullptr;
}

CSecondMonitorBar* CBrowserViewerTreoTable::GetSecondMonitorBarOfOnlineFrame(COnlineFrameWnd* frame)
{
    CBrowserViewerTreo* family = FindFamilyOfOnlineFrame(frame);
    return family ? family->m_secondMonitorBar : nullptr;
}

CSecondMonitorBar* CBrowserViewerTreoTable::GetSecondMonitorBarOfViewer(Viewer* viewer)
{
    CBrowserViewerTreo* family = FindFamilyOfViewer(viewer);
    return family ? family->m_secondMonitorBar : nullptr;
}

// Subscribes each browser's filter to the other's hub. Callers run this only right after creating
// one of the two, so a pair is linked once, whichever came first.
void CBrowserViewerTreoTable::LinkCrossModeFilters(CBrowserViewerTreo& family)
{
    if (!family.m_browser || !family.m_onlineBrowser)
        return;
    family.m_browser->GetCrossModeFilter().Subscribe(&family.m_onlineBrowser->GetNotificationHub());
    family.m_onlineBrowser->GetCrossModeFilter().Subscribe(&family.m_browser->GetNotificationHub());
}

// Must run while both slots are still filled: after either is cleared, it returns early and the
// subscriptions stay.
void CBrowserViewerTreoTable::UnlinkCrossModeFilters(CBrowserViewerTreo& family)
{
    if (!family.m_browser || !family.m_onlineBrowser)
        return;
    family.m_browser->GetCrossModeFilter().Unsubscribe(&family.m_onlineBrowser->GetNotificationHub());
    family.m_onlineBrowser->GetCrossModeFilter().Unsubscribe(&family.m_browser->GetNotificationHub());
}

// The family may be gone afterwards, so callers make this their last use of it.
void CBrowserViewerTreoTable::RemoveFamilyIfEmpty(CBrowserViewerTreo* family)
{
    if (!family->IsEmpty())
        return;
    for (int i = 0; i < GetCount(); ++i) {
        if (GetAt(i) == family) {
            RemoveAt(i);
            // Leaves at once, since the removal has shifted the positions and a family is in the
            // table only once.
            return;
        }
    }
}

void CBrowserViewerTreoTable::RemoveViewer(Viewer* viewer)
{
    CBrowserViewerTreo* family = FindFamilyOfViewer(viewer);
    if (!family)
        return;
    family->m_viewer = nullptr;
    RemoveFamilyIfEmpty(family);
}

void CBrowserViewerTreoTable::RemoveOnlineFrame(COnlineFrameWnd* frame)
{
    CBrowserViewerTreo* family = FindFamilyOfOnlineFrame(frame);
    if (!family)
        return;
    // Comes before the slots are cleared, as unlinking needs both browsers.
    UnlinkCrossModeFilters(*family);
    family->m_onlineFrame = nullptr;
    family->m_onlineBrowser = nullptr;
    RemoveFamilyIfEmpty(family);
}

void CBrowserViewerTreoTable::RemoveBrowser(CBrowser* browser)
{
    CBrowserViewerTreo* family = FindFamilyOfBrowser(browser);
    // The lookup also matches an online browser; without the second test, removing that one would
    // clear the Manage frame's slot.
    if (!family || family->m_browser != browser)
        return;
    UnlinkCrossModeFilters(*family);
    family->m_browser = nullptr;
    RemoveFamilyIfEmpty(family);
}

void CBrowserViewerTreoTable::CloseAllBrowsers()
{
    // Closing a frame removes its family: walk a copy.
    std::vector<HWND> frames;
    for (CBrowserViewerTreo* family : *this) {
        if (family->m_browser)
            frames.push_back(family->m_browser->GetSafeHwnd());
    }
    // Sent, not posted, so each close is handled before the next begins. Families without a Manage
    // frame are left alone.
    for (HWND frame : frames)
        SendMessageW(frame, WM_CLOSE, 0, 0);
}

void CBrowserViewerTreoTable::ReleaseDataManagerIfUnused(IShellDataManager* dataManager)
{
    // A family counts as a user while it is in the table, so the last one must be removed before
    // this call can release anything.
    for (CBrowserViewerTreo* family : *this) {
        if (family->m_dataManager == dataManager)
            return;
    }
    IShellDataManager* current = m_host.GetCurrentDataManager();
    // Passes null when the unused manager is the current one, and otherwise the current one; the
    // unused manager itself is never passed.
    m_host.ReleaseDataManager(dataManager == current ? nullptr : current);
}
