#pragma once
// The owners of a preview control (the filmstrip's view pane and the like): they watch the frame's
// notifications and keep their preview control fed with the entry to show.

#include "browser/IBrowser.h"
#include "core/Observable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"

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

    /// Codes 11 (the selection's entry) and 12 (the hot item, or back to the selection's entry)
    /// feed the preview; 14 (the shown entry deleted) shows the frame's own entry instead; 15, 18,
    /// 37 and 49 refresh it.
    bool Update(Observable* observable, void* hint) override;

    virtual void UpdateInfo() {}
    /// Milliseconds before the preview loads.
    virtual int GetPreviewDelay() = 0;
    /// 0 to 4.
    virtual int GetPreviewMode() = 0;
    virtual bool ShowPlaceHolder() = 0;
    virtual void RefreshPreview();
    virtual void ReshowPreview();

    /// The entry to show from now on; without force the same entry already shown is not shown again.
    virtual void SetShownEntry(const DirEntryRefCountPtr& entry, bool force);
    /// Shows the frame's own entry: the folder it browses, or nothing.
    virtual void TakeBrowserEntry();
    /// The private folder is being locked: a picture of it no longer shows, the frame's entry does.
    void RecheckPrivateEntry();
    const DirEntryRefCountPtr& GetShownEntry() const { return m_shownEntry; }
    const DirEntryRefCountPtr& GetSelectedEntry() const { return m_selectedEntry; }
    /// The preview control was given another entry (or the same one again, forced).
    virtual void OnShownEntryChanged() {}
    /// The image view of the preview has decoded its page.
    virtual void OnViewNotify() {}
    /// The entry's list thumbnail from the frame's cache; null when it has none.
    virtual CDIBPtr GetEntryThumbnail(const DirEntryRefCountPtr& entry);
    /// The window of the second-monitor pane when that pane is this owner: its preview's
    /// double-clicks go there instead of opening the viewer. Null for every other owner.
    virtual HWND GetSecondMonitorWindow() { return nullptr; }

    CPreviewCtrl* CreatePreviewCtrl();
    CPreviewCtrl* GetPreviewCtrl() const { return m_pPreview.get(); }
    void DeletePreviewCtrl() { m_pPreview.reset(); }

protected:
    IBrowser* m_pBrowser;
    std::unique_ptr<CPreviewCtrl> m_pPreview;
    DirEntryRefCountPtr m_shownEntry;
    DirEntryRefCountPtr m_selectedEntry;
};

/// The entry the previews follow for a selection: the focused entry when it is selected, else the
/// first selected one; none without a selection.
DirEntryRefCountPtr PreviewEntryOfSelection(const CDirRefTable& selected, const DirEntryRefCountPtr& focused);

/// Tells a frame's observers (its previews among them) which entry the selection now stands for:
/// notification 11 with that entry, or with none when nothing is selected.
void NotifySelectionEntry(Observable& hub, const CDirRefTable& selected, const DirEntryRefCountPtr& focused);
