/*
 * Finds the interactive tool side of a page's host. A host that offers the interface itself is
 * used directly; an edit session is wrapped in an adapter that forwards each call to it.
 */
#include "edit/pages/effects/PageToolHost.h"

#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "edit/IHostAppCB.h"

namespace {

/// The edit session's tools seen through the page interface.
class SessionTools final : public IPageToolHost {
public:
    // Must come before any other call, since the forwarding methods use the session without
    // testing it.
    void Bind(CEditMgr* session) { m_session = session; }
    CEditViewTool* SetPageTool(int kind) override { return m_session->CreateViewTool(kind); }
    CEditViewTool* GetPageTool() override { return m_session->GetViewTool(); }
    void RemovePageTool() override { m_session->CloseViewTool(); }
    CFilterGrid* GetPageGrid(bool create) override
    {
        return create ? m_session->GetOrCreateGrid() : m_session->GetGrid();
    }
    void RemovePageGrid() override { m_session->DeleteGrid(); }
    void RefreshPageToolView() override { m_session->RefreshViewToolView(); }
    void FitPictureToView() override
    {
        // Does nothing when the session has no host or the host has no view tabs.
        if (IHostAppCB* host = m_session->GetHost())
            if (CViewTabManager* tabs = host->GetViewTabs())
                tabs->ZoomToFit(3, 0);
    }

private:
    CEditMgr* m_session = nullptr;
};

} // namespace

IPageToolHost* PageToolHostOf(IFilterCB* host)
{
    if (!host)
        return nullptr;
    if (auto* tools = dynamic_cast<IPageToolHost*>(host))
        return tools;
    if (auto* session = dynamic_cast<CEditMgr*>(host)) {
        // One adapter per thread is enough: pages use it within one call.
        static thread_local SessionTools adapter;
        // Rebinding redirects pointers handed out earlier on this thread, so ask again for each
        // use instead of storing the result.
        adapter.Bind(session);
        return &adapter;
    }
    return nullptr;
}
