#pragma once
// The window that holds the online list in the online browser frame: from top to bottom the
// address bar, the view tool bar, the list and the thumbnail tool bar. It owns the list's two
// halves, answers the address bar (navigation to a typed online path, the upload type) and shows
// the current folder's address whenever the model reports a new current folder.

#include "core/Observable.h"
#include "online/filelist/list/COnlineFileListCtrl.h"
#include "platform/widgets/CWnd.h"
#include "ui/ListScrollStandIn.h"

#include <string>
#include <vector>

class COnlineModel;
class COptions;
class QScrollBar;

inline constexpr UINT OFLW_SHOWCURRENTADDRESS = WM_USER + 1;
inline constexpr UINT OFLW_SYNCHSCROLL = WM_USER + 100;
inline constexpr UINT_PTR kRestoreFocusTimer = 1;

class COnlineFileListWrapperWnd : public CWnd, public IAddressBarCallbacks, public Observer, public IOnlineThumbSizer {
public:
    static constexpr int kAddressBarHeight = 31;
    static constexpr int kToolBarHeight = 25;
    static constexpr int kScrollBarId = 59904;

    COnlineFileListWrapperWnd(COnlineModel& model, COptions& options, IUpdateOnlineStatusBar* statusSink,
                              IOnlineListRequests* requests, Observable* secondObservable);
    ~COnlineFileListWrapperWnd() override;

    BOOL CreateWrapper(QWidget* parent, const RECT& rect);
    /// The bars, made by their own library; each is optional. The wrapper places them; the
    /// thumbnail size control (the sizer and its window) sits inside the thumbnail tool bar.
    void SetBars(QWidget* addressBar, IAddressDisplay* address, QWidget* viewToolBar, QWidget* thumbToolBar,
                 IOnlineThumbSizer* thumbSizeControl, QWidget* thumbSizeWindow);

    COnlineFileListCtrl* GetListCtrl() const { return m_list.Control.get(); }
    OnlineFileListController* GetController() const { return m_list.Controller.get(); }
    /// The program's horizontal scroll bar shown in place of the list's own.
    QScrollBar* GetHorzScrollBar() const { return m_hScrollStandIn.GetBar(); }
    /// Mirrors the list's horizontal bar; with force it is placed again as well.
    void SyncHorizontalScrollBar(bool force);

    // For the online browser frame.
    bool GetAllEntries(std::vector<DirEntryRefCountPtr>& table);
    /// With skipBusy, items with a pending request are left out and allIncluded becomes false.
    bool GetSelectedEntries(std::vector<DirEntryRefCountPtr>& table, bool skipBusy, bool& allIncluded);
    DirEntryRefCountPtr GetFocusedEntry();
    void Refresh();
    void SelectAll();
    void ClearSelection();
    void InvertSelection();
    void SetSortField(int field);
    /// The thumbnail size control shows for the thumbnail modes (0, 4, 5) only.
    void SetViewMode(int mode);
    bool IsThumbSizeControlShown() const;
    /// Shows the current folder's address; false without a current folder.
    bool ShowCurrentAddress();

    // IAddressBarCallbacks
    void ReturnFocus() override;
    void NavigateTo(const std::u16string& displayPath) override;
    void SetUploadResolution(int type) override;

    // Observer: any thread; posts for code 57 only.
    bool Update(Observable* observable, void* hint) override;

    // IOnlineThumbSizer: to the thumbnail size control while it shows.
    void Grow(int step) override;
    void Shrink(int step) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void LayoutChildren();

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(int cx, int cy) override;
    void OnPaint(CDC* dc) override;

private:
    COnlineModel& m_model;
    COptions& m_options;
    OnlineFileListPair m_list;
    QWidget* m_addressBar = nullptr;
    IAddressDisplay* m_address = nullptr;
    QWidget* m_viewToolBar = nullptr;
    QWidget* m_thumbToolBar = nullptr;
    IOnlineThumbSizer* m_thumbSizeControl = nullptr;
    QWidget* m_thumbSizeWindow = nullptr;
    CListScrollStandIn m_hScrollStandIn;
    bool m_childrenCreated = false;
    bool m_subscribed = false;
};
