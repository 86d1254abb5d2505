#pragma once
// The window around the browser's file list: the scope bar, the list's upper tool bar and filter
// caption, the filmstrip preview, the list, the bottom tool bar with the size control and a
// horizontal scroll bar that stands in for the list's own. The two sliding panes belong to the
// frame but are placed over the wrapper's left edge.

#include "browser/CViewFilter.h"
#include "core/LockedSharedRef.h"
#include "options/FileListOptions.h"
#include "platform/widgets/CWnd.h"
#include "ui/ListScrollStandIn.h"

#include <QPointer>

#include <memory>
#include <string>

class CAdvancedFileListCtrl;
class CAFLTOCPane;
class CBaseThumbSizeCtrl;
class CBasePane;
class CFileListToolBar;
class CFilterCaptionBar;
class COrquilToolBar;
class IBrowser;
class QMenu;
class QScrollBar;
class QToolBar;

inline constexpr UINT WM_WRAPPER_SHOW_UPPER_BAR = 0x0400 + 40;
inline constexpr UINT WM_WRAPPER_SYNC_HSCROLL = 0x0400 + 100;

class CWrapperWnd : public CWnd {
public:
    static constexpr int kControlId = 0xE900;
    static constexpr int kSizeCtrlWidth = 150;
    static constexpr int kSizeCtrlMinWrapperWidth = 250;
    static constexpr int kCaptionHeight = 20;
    static constexpr int kPreviewMinHeight = 40;
    /// The menu of the file-list bars (its first pop-up is the bars' context menu).
    static constexpr unsigned kBarsMenuResource = 477;
    /// The frame's commands that show or hide the upper and bottom bars.
    static constexpr int kUpperBarCommand = 2153;
    static constexpr int kBottomBarCommand = 2152;
    static constexpr int kUpperBarId = 0xE802;
    static constexpr int kBottomBarId = 0xE807;
    /// The browser frame's section, where the two bars' layouts are kept.
    static constexpr char16_t kBarStateSection[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Browser";

    struct Panes {
        CViewFilterCtrl* filterBar = nullptr;
        CFileListToolBar* upperToolBar = nullptr;
        QWidget* previewPane = nullptr;
        CBasePane* selectiveBrowsingPane = nullptr;
        CBaseThumbSizeCtrl* thumbSizeCtrl = nullptr;
        CAdvancedFileListCtrl* list = nullptr;
        CAFLTOCPane* tocPane = nullptr;
        CFilterCaptionBar* filterCaptionBar = nullptr;
        COrquilToolBar* bottomToolBar = nullptr;
        QScrollBar* hScrollBar = nullptr;
    };

    CWrapperWnd(IBrowser* browser, LockedSharedRef<CFileListOptions> options);
    ~CWrapperWnd() override;

    /// A visible child of the frame named "Wrapper".
    BOOL Create(QWidget* parent, const RECT& rect);
    void SetPanes(const Panes& panes);
    const Panes& GetPanes() const { return m_panes; }

    /// Places every child in one batch; refreshList recomputes the list's visible rows.
    void LayoutChildren(BOOL refreshList);
    void ShowUpperToolBar(BOOL show);
    void ShowBottomToolBar(BOOL show);
    void SyncHorizontalScrollBar(BOOL force);
    void ToggleTOCPane();
    void ToggleSelectiveBrowsingPane();
    bool PlaceTOCPaneBeside(const RECT& rect);
    void FollowSelectiveBrowsingPane();
    int GetSelectiveBrowsingWidth();
    void EnableChildren(BOOL enable);
    /// The inner rectangle: the client area less the 1-pixel frame.
    RECT GetInnerRect() const;

    /// The two bars' button layouts from the browser's section (a bar without a stored or with a
    /// damaged layout keeps its buttons).
    void LoadBarStates();
    /// Writes both bars' layouts; also done when the window goes.
    void SaveBarStates();
    /// Where the layouts go (tests keep theirs apart).
    void SetBarStateSection(std::u16string section) { m_barStateSection = std::move(section); }
    /// The key under a section that holds one bar's state (its buttons, and whether it is shown).
    static std::u16string BarStateKey(const std::u16string& section, int id);
    /// One bar's button layout under a section; false when it cannot be written.
    static bool SaveBarLayout(QToolBar* bar, int id, const std::u16string& section);
    /// False when the section holds no layout of the bar or a damaged one (the bar keeps its buttons).
    static bool LoadBarLayout(QToolBar* bar, int id, const std::u16string& section);
    /// The bars' context menu: a checked item per shown bar, its choice shows or hides that bar.
    std::unique_ptr<QMenu> MakeToolBarMenu();
    /// The registered message a bar's context-menu request arrives as (point in lParam).
    static UINT ToolBarMenuMessage();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;
    void OnDestroy() override;
    /// A new colour scheme: the size control takes the bottom bar's colour, the children hear it.
    void OnSysColorChange();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Read> auto ReadOption(Read read, decltype(read(std::declval<CFileListOptions&>())) fallback);
    bool InSelectiveBrowsing();
    bool TOCInUse();
    /// Places a sliding pane (a child of the frame) at a rectangle of the wrapper's client area.
    void PlaceSlidingPane(CBasePane* pane, const QRect& rect);
    /// A right click on either bar asks the wrapper for the bars' menu.
    void WatchToolBarMenus();
    void ShowToolBarMenu(const QPoint& globalPoint);

    IBrowser* m_pBrowser;
    LockedSharedRef<CFileListOptions> m_options;
    Panes m_panes;
    CListScrollStandIn m_hScrollStandIn;
    std::u16string m_barStateSection = kBarStateSection;
    // The bars may go before the wrapper does; their layouts are saved only while they live.
    QPointer<QToolBar> m_upperBarGuard;
    QPointer<QToolBar> m_bottomBarGuard;
    bool m_inLayout = false;
};
