#pragma once
// The base of the narrow panes at the left of the file list: background, a 7-pixel grip at the
// right edge that resizes the pane by dragging, and the auto-hide state in which the pane
// shrinks to its grip and slides out on hover. The slide steps run on timers 1 to 4 that the
// subclasses handle; the wrapper window (the content window) lays the panes out.

#include "browser/IBrowser.h"
#include "platform/widgets/CWnd.h"

#include <QCursor>
#include <QImage>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QTimer;

inline constexpr WPARAM SIZE_RESTORED = 0;

/// The drag bar over the frame: a widget cannot be XOR-painted, so the bar is a hatched overlay
/// above the frame's children; drawing a rectangle twice hides it again.
class CDragBarOverlay : public QWidget {
public:
    explicit CDragBarOverlay(QWidget* frame);
    /// Shows the bar at rect, or hides it when it is shown there.
    void Toggle(const RECT& rect);
    bool IsBarShown() const { return m_shown.has_value(); }
    RECT GetBarRect() const { return m_shown.value_or(RECT{0, 0, 0, 0}); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<RECT> m_shown;
};

class CBasePane : public CWnd {
public:
    static constexpr int kGripWidth = 7;
    static constexpr unsigned kHoverTimer = 1;
    static constexpr unsigned kExpandTimer = 2;
    static constexpr unsigned kWaitTimer = 3;
    static constexpr unsigned kCollapseTimer = 4;

    CBasePane(IBrowser* owner, CWnd* content);
    ~CBasePane() override;

    virtual int GetLeftOffset() { return 0; }
    virtual int GetGripWidth() { return kGripWidth; }
    /// After a resize in auto-hide mode; the answer becomes the relayout-after-collapse flag.
    virtual BOOL OnPaneMoved(const RECT& rect)
    {
        (void)rect;
        return FALSE;
    }

    void SetAutoHide(int on);
    int IsAutoHide() const { return m_autoHide; }
    void Expand();
    /// Shuts an open or opening auto-hide pane on the collapse timer; a docked or shut pane is
    /// left as it is.
    void Collapse();
    /// Stores the width, at least 7; answers 7.
    int SetWidth(int width);
    int GetWidth() const { return m_width; }
    int GetMinWidth() const { return kGripWidth; }
    void FinishResize();

    const RECT& GetGripRect() const { return m_gripRect; }
    void SetGripRect(const RECT& rect) { m_gripRect = rect; }
    bool IsDragging() const { return m_dragging != 0; }
    RECT GetDragBarRect() const { return m_dragBarRect; }
    bool IsTimerRunning(UINT id) const;
    int IsCollapsed() const { return m_collapsed; }
    int IsExpanding() const { return m_expanding; }
    int IsCollapsing() const { return m_collapsing; }
    int IsHoverArmed() const { return m_hoverArmed; }
    int IsExpanded() const { return m_expanded; }
    int IsWaitingToCollapse() const { return m_waitingToCollapse; }
    int GetRelayoutAfterCollapse() const { return m_relayoutAfterCollapse; }
    CDragBarOverlay* GetDragBarOverlay() const { return m_overlay; }
    /// The window that lays the pane out (the wrapper), if any.
    CWnd* GetContentWindow() const { return m_content.data(); }

    /// Whether some pane is sliding now; only one slides at a time.
    static bool IsAnimationRunning() { return s_animating; }
    static void ResetAnimationForTest() { s_animating = false; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;
    /// Timers 1 to 4 of the slide; the base only stops what it started.
    virtual void OnTimer(UINT id) { (void)id; }
    void StartTimer(UINT id, int ms);
    void StopTimer(UINT id);
    QWidget* FrameWidget() const;
    /// The slide on timers 1 to 4 (steps of 50 pixels): opens while the pointer rests on the
    /// pane, closes 1.2 s after it left, never while the width is dragged.
    void RunSlideTimer(UINT id);
    /// Whether the pointer is over the pane now.
    virtual bool CursorInPane() const;
    /// After each step of the slide, open or shut.
    virtual void OnSlideStep() {}
    /// Reads the stored width and auto-hide state; an auto-hide pane starts shut.
    void LoadPaneState(const std::u16string& registryPath, const char16_t* widthValue,
                       const char16_t* autoHideValue, int defaultWidth);
    /// Stops the slide, freeing it for the other panes, and stores width and auto-hide once.
    void ClosePaneState(bool& saved, const std::u16string& registryPath, const char16_t* widthValue,
                        const char16_t* autoHideValue);

    IBrowser* m_owner;
    QPointer<CWnd> m_content;
    int m_width = kGripWidth;
    RECT m_gripRect{0, 0, 0, 0};
    int m_dragging = 0;
    std::optional<QCursor> m_savedCursor;
    RECT m_dragBarRect{0, 0, 0, 0};
    RECT m_layoutRect{0, 0, 0, 0};
    POINT m_lastDragPoint{0, 0};
    int m_autoHide = 0;
    int m_hoverArmed = 0;
    int m_waitingToCollapse = 0;
    int m_expanding = 0;
    int m_expanded = 0;
    int m_collapsing = 0;
    int m_collapsed = 1;
    int m_relayoutAfterCollapse = 0;
    static bool s_animating;

private:
    void OnLButtonDown(POINT point);
    void OnMouseMove(POINT point);
    void OnLButtonUp();
    void OnMouseLeave();
    void DrawDragBar();
    static QImage LoadGripImage();

    QImage m_gripImage;
    bool m_gripImageLoaded = false;
    std::map<UINT, std::unique_ptr<QTimer>> m_timers;
    QPointer<CDragBarOverlay> m_overlay;
};
