#pragma once
// The owners of a preview control (the filmstrip's view pane and the like): they watch the frame's
// notifications and keep their preview control fed with the entry to show.

#include "browser/IBrowser.h"
#include "core/Observable.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <memory>

class CPreviewOwner;

/// The control that shows one entry's preview; it remembers what it was given to show.
class CPreviewCtrl {
public:
    CPreviewCtrl(IBrowser* browser, CPreviewOwner* owner) : m_pBrowser(browser), m_pOwner(owner) {}
    virtual ~CPreviewCtrl() = default;

    void SetEntry(const DirEntryRefCountPtr& entry);
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }
    /// Asks for the entry's picture again (it changed).
    void Refresh() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }
    IBrowser* GetBrowser() const { return m_pBrowser; }
    CPreviewOwner* GetOwner() const { return m_pOwner; }

private:
    IBrowser* m_pBrowser;
    CPreviewOwner* m_pOwner;
    DirEntryRefCountPtr m_entry;
    int m_refreshes = 0;
};

class CPreviewOwner : public Observer {
public:
    explicit CPreviewOwner(IBrowser* browser) : m_pBrowser(browser) {}
    virtual ~CPreviewOwner();

    /// Codes 11 and 12 (selection), 14, 15, 18, 37 and 49 feed or refresh the preview.
    bool Update(Observable* observable, void* hint) override;

    virtual void UpdateInfo() {}
    /// Milliseconds before the preview loads.
    virtual int GetPreviewDelay() = 0;
    /// 0 to 4.
    virtual int GetPreviewMode() = 0;
    virtual bool ShowPlaceHolder() = 0;
    virtual void RefreshPreview();
    virtual void ReshowPreview();

    CPreviewCtrl* CreatePreviewCtrl();
    CPreviewCtrl* GetPreviewCtrl() const { return m_pPreview.get(); }
    void DeletePreviewCtrl() { m_pPreview.reset(); }

protected:
    IBrowser* m_pBrowser;
    std::unique_ptr<CPreviewCtrl> m_pPreview;
};
