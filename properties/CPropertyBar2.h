#pragma once
// The properties pane: a docking bar of the browser and viewer frames with a header panel (row 1
// tagging, rating and label; row 2 a read-only line), a scrolling page with the tab dialogs of the
// current tab and a tab strip along its bottom. It follows the frame's notifications: they only
// post messages, and the bar refreshes when they arrive and it is visible.

#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"
#include "platform/widgets/CCmdTarget.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <functional>
#include <memory>
#include <vector>

class CDataManager;
class CLabelPopup;
class CPropertyDialog;
class CPropertyTabCtrl;
class CPropsCustomDlg;
class CPropsExifDlg;
class CPropsFileDlg;
class CPropsImageDlg;
class CPropsAudioDlg;
class CPropsMainDlg;
class CPropsMediaAudioDlg;
class CPropsMediaVideoDlg;
class CPropsNoSel;
class CPropsOrganizeDlg;
class CCategoryTreeCtrl;
class CPropsScrollingWnd;
class CRatingPopup;
class CTaggingWnd;
class IBrowser;
class QKeyEvent;
class QMenu;
class QScrollBar;
class QTextEdit;

inline constexpr UINT WM_PROPS_SYNC_SCROLLBAR = WM_USER + 100;
inline constexpr UINT WM_PROPS_NOTIFICATION = WM_USER + 101;
inline constexpr UINT WM_PROPS_REFRESH = WM_USER + 102;

class CPropertyBar2 : public COrquilDockingControlBar, public Observer, public CCmdTarget {
public:
    // Tab ids.
    static constexpr int kTabNoSelection = 1;
    static constexpr int kTabFile = 4;
    static constexpr int kTabMain = 64;
    static constexpr int kTabOrganize = 128;

    CPropertyBar2(CDataManager* data, IBrowser* frame);
    ~CPropertyBar2() override;

    /// Builds the strip, the page, the header controls and the tab dialogs; runs once.
    void CreateContents();
    bool HasContents() const { return m_contentsCreated; }

    bool Update(Observable* observable, void* hint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void RefreshAll(BOOL includeNoSelectionTab);
    void RefetchSelection(int code);
    void RebuildTabs();
    void SelectTab(int previousTab, BOOL setFocus);
    void ReselectCurrentTab();
    void LayoutChildren();
    void ApplyPaneColours();
    void SyncScrollBar(BOOL forced);
    /// Writes the preferred tab into the properties options.
    void SavePreferredTab();
    /// The frames call it while saving their state on closing. Their option set may be gone by
    /// then, so the preferred tab is written whenever the user chooses a tab, and nothing here.
    void SaveState() {}
    BOOL HandleShortcutKey(QKeyEvent* event);

    const CDirRefTable& GetSelection() const { return m_selection; }
    CDataManager* GetDataManager() const;
    IBrowser* GetFrame() const { return m_frame; }
    int GetCurrentTab() const { return m_currentTab; }
    int GetPreferredTab() const { return m_preferredTab; }
    int GetHeaderHeight() const { return m_headerHeight; }
    CPropertyTabCtrl* GetTabCtrl() const { return m_tabs; }
    CPropsScrollingWnd* GetPage() const { return m_page; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    // A tab dialog asked for is first filled for the selection: only those in view follow it.
    CPropsImageDlg* GetImageTab();
    CPropsExifDlg* GetExifTab();
    CPropsCustomDlg* GetCustomTab();
    CPropsAudioDlg* GetAudioTab();
    /// The main tab is made when a selection first needs it, the organize tab when it is first
    /// shown; asking for one makes it once the contents are built. Null before that, or when the
    /// tab cannot be made.
    CPropsMainDlg* GetMainTab();
    CPropsFileDlg* GetFileTab();
    CPropsMediaAudioDlg* GetMediaAudioTab();
    CPropsMediaVideoDlg* GetVideoTab();
    CPropsNoSel* GetNoSelectionTab();
    CPropsOrganizeDlg* GetOrganizeTab();
    /// Builds the contents when not yet built; the organize tab's category tree, or null.
    CCategoryTreeCtrl* GetCategoryTreeOfOrganizeTab();
    /// Shows the organize tab and puts the focus in its keyword text (Ctrl+K, command 22298).
    void FocusOrganizeKeywords();
    /// Shows the bar on a tab for the current selection, the focus in it when asked; false when
    /// that tab cannot show.
    bool ShowTab(int tab, bool focus);
    /// Shows the main tab and writes the stored preset into the selected entries through it.
    /// FALSE when the tab cannot show or no such preset is stored.
    BOOL ApplyMetadataPreset(const std::u16string& name);
    /// Shows the main tab with its last preset chosen and its preset box focused (Set Metadata).
    void OpenMetadataPresets();
    CTaggingWnd* GetTaggingCtrl() const { return m_tagging; }
    CRatingPopup* GetRatingCtrl() const { return m_rating; }
    CLabelPopup* GetLabelCtrl() const { return m_label; }
    QTextEdit* GetRow2Line() const { return m_row2; }
    /// The number of refreshes run for notifications and changed entries.
    int GetRefreshCount() const { return m_refreshes; }
    int GetFileTabPosition() const { return m_fileTabPosition; }
    /// Every pane but the viewer's edit panel may join it as a tab.
    BOOL CanAcceptBar(const QDockWidget* bar) const override;
    /// Over the header panel: shows the header menu at the screen point and sends the chosen
    /// command to the frame. FALSE elsewhere, and when no header row is shown.
    BOOL ShowHeaderMenu(const QPoint& screenPoint);
    /// Runs a menu at a screen point and answers the chosen command (0 for none); tests script it.
    using MenuRunner = std::function<UINT(QMenu& menu, const QPoint& screenPoint)>;
    static void SetMenuRunner(MenuRunner runner);

protected:
    void OnFirstShow() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Body;
    std::vector<CPropertyDialog*> DialogsOfTab(int tab) const;
    /// Makes the file tab's panels and the main tab, once.
    void MakeSelectionTabs();
    /// Makes the file tab's panels, once: the bar first shows with no selection, which needs none.
    void MakeFileTabs();
    /// Owns a tab just made; it is filled when first in view.
    template <class Dialog> void AddStaleTab(std::unique_ptr<Dialog> tab);
    /// Makes the organize tab, once; false when it is not there.
    bool MakeOrganizeTab();
    /// Fills a dialog the selection moved past while it was out of view.
    void RefreshIfStale(CPropertyDialog* dialog);
    template <class Dialog> Dialog* UpToDate(Dialog* dialog);
    void ReadHeaderRows();
    /// Shows the bar on the main tab for the current selection; false when it cannot show.
    bool ShowMainTab();
    void PlaceHeaderControls();
    void OnTabChange();
    /// Posts one notice for a burst of them.
    void QueueNotification(int code);
    void OnNotification(int code);
    void ApplyOptionsChange();
    int Row2Top() const;
    QRect PanelRect() const;
    void PaintHeader(QPainter& painter);
    void SetCaption(const QString& caption);

    CDataManager* m_data;
    IBrowser* m_frame;
    Body* m_body = nullptr;
    CPropertyTabCtrl* m_tabs = nullptr;
    CPropsScrollingWnd* m_page = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    CTaggingWnd* m_tagging = nullptr;
    CRatingPopup* m_rating = nullptr;
    CLabelPopup* m_label = nullptr;
    QTextEdit* m_row2 = nullptr;
    CPropsImageDlg* m_imageTab = nullptr;
    CPropsExifDlg* m_exifTab = nullptr;
    CPropsCustomDlg* m_customTab = nullptr;
    CPropsAudioDlg* m_audioTab = nullptr;
    CPropsMainDlg* m_mainTab = nullptr;
    CPropsFileDlg* m_fileTab = nullptr;
    CPropsMediaAudioDlg* m_mediaAudioTab = nullptr;
    CPropsMediaVideoDlg* m_videoTab = nullptr;
    CPropsNoSel* m_noSelectionTab = nullptr;
    CPropsOrganizeDlg* m_organizeTab = nullptr;
    std::vector<std::unique_ptr<CPropertyDialog>> m_ownedTabs;
    /// Dialogs not filled for the current selection.
    std::vector<CPropertyDialog*> m_staleTabs;
    CDirRefTable m_selection;
    bool m_contentsCreated = false;
    bool m_selectionTabsMade = false;
    bool m_fileTabsMade = false;
    /// The organize tab was made, or failed to be: it is not tried again.
    bool m_organizeTried = false;
    bool m_destroyed = false;
    bool m_refreshQueued = false;
    /// Shown entries changed since the bar last refreshed; a refresh is queued for them.
    bool m_refreshDue = false;
    /// A selection notice is posted and not yet handled; the last code of its burst.
    bool m_notificationQueued = false;
    int m_queuedCode = 0;
    int m_currentTab = 0;
    int m_preferredTab = kTabMain;
    int m_headerHeight = 0;
    bool m_row1Shown = true;
    bool m_row2Shown = true;
    int m_ratingWidth = 0;
    int m_labelWidth = 0;
    bool m_pageHadScrollBar = false;
    int m_fileTabPosition = 0;
    int m_refreshes = 0;
};
