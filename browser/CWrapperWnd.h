#pragma once
// The window around the browser's file list: the scope bar, the list's upper tool bar and filter
// caption, the filmstrip preview, the list, the bottom tool bar with the size control and a
// horizontal scroll bar that stands in for the list's own. The two sliding panes belong to the
// frame but are placed over the wrapper's left edge.

#include "app/options/FileListOptions.h"
#include "browser/CViewFilter.h"
#include "core/LockedSharedRef.h"
#include "platform/widgets/CWnd.h"

#include <QPointer>

class CAdvancedFileListCtrl;
class CAFLTOCPane;
class CBaseThumbSizeCtrl;
class CBasePane;
class CFileListToolBar;
class CFilterCaptionBar;
class COrquilToolBar;
class IBrowser;
class QScrollBar;

inline constexpr UINT WM_WRAPPER_SHOW_UPPER_BAR = 0x0400 + 40;
inline constexpr UINT WM_WRAPPER_SYNC_HSCROLL = 0x0400 + 100;

class CWrapperWnd : public CWnd {
public:
    static constexpr int kControlId = 0xE900;
    static constexpr int kSizeCtrlWidth = 150;
    static constexpr int kSizeCtrlMinWrapperWidth = 250;
    static constexpr int kCaptionHeight = 20;
    static constexpr int kPreviewMinHeight = 40;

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

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Read> auto ReadOption(Read read, decltype(read(std::declval<CFileListOptions&>())) fallback);
    bool InSelectiveBrowsing();
    bool TOCInUse();
    /// Places a sliding pane (a child of the frame) at a rectangle of the wrapper's client area.
    void PlaceSlidingPane(CBasePane* pane, const QRect& rect);
    void OnHScroll(int code, int position);

    IBrowser* m_pBrowser;
    LockedSharedRef<CFileListOptions> m_options;
    Panes m_panes;
    bool m_listHadHScroll = false;
    bool m_inLayout = false;
};
