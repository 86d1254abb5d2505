#pragma once
// What the viewer frame asks of the application that made it: the way back to its family's
// Manage frame, closing, and the start-up panel. The application implements it; the frame
// works without one (tests), doing nothing for these requests.

#include "filemodel/DirEntryRefCountPtr.h"

class CShellFrame;
class Viewer;

class IViewerShell {
public:
    virtual ~IViewerShell() = default;
    /// The family's Manage frame comes back showing the entry; the viewer has hidden itself.
    virtual void ReturnToManage(Viewer* viewer, const DirEntryRefCountPtr& entry) = 0;
    /// False while the family must stay open (running transfers).
    virtual bool QueryCloseViewer(Viewer* viewer) = 0;
    /// The user closed the frame: the family goes.
    virtual void OnViewerClosed(Viewer* viewer) = 0;
    virtual void OpenStartupWizard(Viewer* viewer) = 0;
    /// The category shortcuts are built again from the catalogue's categories.
    virtual void RefreshCategoryAccelerators(Viewer* viewer) = 0;
    /// The family's Manage frame, which the viewer's options dialog keeps up to date; null for none.
    virtual CShellFrame* GetPairedBrowser(Viewer* /*viewer*/) { return nullptr; }
    /// The family's online frame comes up in the viewer's place; false when it cannot (the viewer
    /// then stays as it is).
    virtual bool ShowOnline(Viewer* /*viewer*/) { return false; }
    /// Whether the family's pictures were opened from the online frame's file view, so that going
    /// back leads there rather than to the Manage frame.
    virtual bool CameFromOnline(Viewer* /*viewer*/) { return false; }
    /// A long operation of the viewer begins (true) or ends (false); meanwhile the requests that a
    /// second start of the program hands over are refused.
    virtual void SetForwardingBlocked(bool /*blocked*/) {}
};
