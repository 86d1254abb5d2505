#pragma once
// The online pane of the file browser view: the online folder tree docked at its left and the
// online file list (with its address bar and tool bars) filling the rest. It runs the online
// pane's commands and relays the others to the focused list or tree.

#include "filemodel/CDirRefTable.h"
#include "online/filelist/bars/OnlineBarInterfaces.h"
#include "online/filelist/bars/COnlineToolBars.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/CWindowBase.h"

#include <QMainWindow>

#include <memory>
#include <string>

class COnlineAddressBar;
class COnlineFileListCtrl;
class COnlineFileListWrapperWnd;
class COnlineFolderTreeBar;
class COnlineFolderTreeCtrl;
class COnlineModel;
class COnlineViewToolBar;
class COptions;
class IOnlineListRequests;
class Observable;

/// What the status bar shows of a selection.
struct OnlineSelectionInfo {
    int count = 0;
    std::u16string scopeText;
    DirEntryRefCountPtr focused;
    CDirRefTable selected;
};

inline constexpr int kOnlineFileListWrapperId = 59648;
inline constexpr int kOnlineFolderTreeBarId = 21712;

class COnlineBrowser : public QMainWindow, public CWindowBase, public CCmdTarget, public IOnlineThumbSizeNotificationReceiver {
public:
    COnlineBrowser(COptions* options, COnlineModel* model, Observable* viewObservable, IUpdateOnlineStatusBar* statusBar,
                   IOnlineListRequests* requests, QWidget* parent = nullptr);
    ~COnlineBrowser() override;

    /// The tree pane (width from the stored state) and the list window; false when either fails.
    bool CreatePanes(int treeWidth);
    /// The tree pane shown or hidden; the list fills the rest.
    void RestoreLayout(bool treeVisible, int treeWidth);

    /// Tree visible; the width of its pane (client width and border).
    bool GetPaneState(int& treeWidth) const;
    /// The list window or the tree pane, whichever holds the focus; null when neither.
    QWidget* GetFocusedChild() const;
    /// The list unless the tree was the last of the two to have the focus.
    bool IsListActive();
    bool GetSelectionInfo(OnlineSelectionInfo& info);

    COnlineFolderTreeBar* GetTreeBar() const { return m_treeBar; }
    COnlineFolderTreeCtrl* GetTree() const;
    COnlineFileListWrapperWnd* GetListWrapper() const { return m_wrapper.get(); }
    COnlineFileListCtrl* GetList() const;
    COnlineAddressBar* GetAddressBar() const { return m_addressBar; }
    COnlineThumbToolBar* GetThumbToolBar() const { return m_thumbBar; }
    COnlineModel* GetModel() const { return m_model; }

    // IOnlineThumbSizeNotificationReceiver
    void OnThumbSizeChanged(int width, int height) override;
    void OnThumbSizeChanging(int width, int height) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void RegisterCommands();
    /// Asks the focused child (else, when allowed, the list) for the command's state: true when one answered.
    bool RelayUpdate(UINT id, CCmdUI* ui, bool listFallback);
    bool RelayRun(UINT id, bool listFallback);
    bool AskChild(QWidget* child, UINT id, CCmdUI* ui);
    bool RunOnChild(QWidget* child, UINT id);

    COptions* m_options;
    COnlineModel* m_model;
    Observable* m_viewObservable;
    IUpdateOnlineStatusBar* m_statusBar;
    IOnlineListRequests* m_requests;
    COnlineFolderTreeBar* m_treeBar = nullptr;
    std::unique_ptr<COnlineFileListWrapperWnd> m_wrapper;
    COnlineAddressBar* m_addressBar = nullptr;
    COnlineViewToolBar* m_viewBar = nullptr;
    COnlineThumbToolBar* m_thumbBar = nullptr;
    bool m_listActive = true;
};
