#pragma once
// The Edit mode canvas: one picture at a zoom ratio with two scroll bars, centred while it is
// smaller than the window, with the selection's marching ants, the rubber band of a selection
// drag and a frame with handles drawn over it. View coordinates are client pixels; image
// coordinates are picture pixels from its top-left corner: view = image × N / D − scroll.

#include "edit/canvas/SelectionMask.h"
#include "imaging/CDIBPtr.h"
#include "imaging/GammaCurve.h"
#include "platform/widgets/CWnd.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLayerManager;
class CLayerController;
class CMultiMonitorColorManager;
class QScrollBar;

// Messages of the canvas (posted; 0x8096 carries the finished mask as an owned payload).
inline constexpr UINT WM_LAYERVIEW_STROKE_ENDED = 0x80BF;
inline constexpr UINT WM_LAYERVIEW_IMAGE_CHANGED = 0x80C0;
inline constexpr UINT WM_LAYERVIEW_SELECTION_MOVED = 0x8093;
inline constexpr UINT WM_LAYERVIEW_MOVE_STARTED = 0x8094;
inline constexpr UINT WM_LAYERVIEW_MOVE_ENDED = 0x8095;
inline constexpr UINT WM_LAYERVIEW_SELECTION_DONE = 0x8096;
inline constexpr UINT WM_LAYERVIEW_SCROLLED = 0x809A;

// Timer ids of the view.
inline constexpr UINT_PTR kLayerViewAntsTimer = 2;
inline constexpr UINT_PTR kLayerViewAutoScrollTimer = 3;
inline constexpr UINT_PTR kLayerViewCursorTimer = 4;

/// The settings tools and the edit session write through the view; copied whole.
struct LayerViewOptions {
    LayerViewOptions();

    int screen8 = 1;
    int screen16 = 1;
    double gamma = 1.0;
    int mouseMode = 1; // 1 nothing, 3 rectangle, 8 ellipse, 4 freehand, 5 move outline, 6 offset
    int cursorClass = 0;
    int reserved6 = 1;
    int reserved7 = 0;
    int animateOutline = 0;
    int showBand = 0;
    int clickMovesSelection = 0;
    int toolCursorKind = 0;
    int gradientField12 = 0;
    int gradientField13 = 3;
    int showBrushOutline = 0;
    int reserved15 = 1;
    int keepOwnCursor = 0;
    COLORREF background = 0;
    const QImage* backgroundPattern = nullptr; // not owned
    double gradientPoints[8];
    int gradientValue27 = 0;
    int gradientValue28 = 30;
};

/// Draws the part of the picture inside paintRect (client coordinates) into the target at
/// num : den and the scroll position; outRect gets the client rectangle the picture covers.
/// FALSE when nothing of the picture falls into the area.
class CLayerView;
BOOL LayerViewDrawImage(CLayerView* view, const CDIBPtr& picture, const RECT* paintRect, QImage& target, RECT* outRect,
                        POINT scroll, int num, int den);

/// Whether the mouse is over the client area of a layer view (its scroll bars left out); TRUE
/// also lets suppressed tool cursors show again.
BOOL IsMouseOverLayerView(const CWnd* view);
/// The topmost parent of a window; null for null and for a window without parent.
QWidget* GetRootParent(const QWidget* window);

class CLayerView : public CWnd {
public:
    explicit CLayerView(QWidget* parent = nullptr);
    ~CLayerView() override;

    // Zoom, scrolling and coordinates.
    void SetZoom(int num, int den);
    void GetZoom(int* num, int* den) const;
    double GetZoomFactor() const;
    virtual void ScrollBy(int dx, int dy);
    void CenterOn(const POINT* imagePoint, BOOL redraw);
    void CenterOnImage();
    void RecenterAfterResize();
    POINT ViewToImage(POINT p) const;
    POINT ImageToView(POINT p) const;
    RECT ViewToImageRect(RECT r) const;
    RECT ImageToViewRect(RECT r) const;
    void GetVisibleImageRect(RECT* out) const;
    BOOL IsImageLargerThanView() const;
    POINT GetScrollPosition() const { return m_scroll; }
    void GetScrollLimits(POINT* minimum, POINT* maximum) const;
    void SetShowScrollBars(BOOL show) { m_showScrollBars = show; }
    /// The client area: the window less the scroll bars that show.
    RECT GetClientRect() const;

    // Picture, stack, options.
    void SetImage(CDIBPtr dib, BOOL redraw, BOOL makeSelectionMask);
    CDIBPtr GetImage() const { return m_image; }
    void SetLayerManager(CLayerManager* manager) { m_layerManager = manager; }
    CLayerManager* GetLayerManager() const { return m_layerManager; }
    void SetLayerController(CLayerController* controller) { m_layerController = controller; }
    CLayerController* GetLayerController() const { return m_layerController; }
    void SetControllerEnabled(BOOL enabled) { m_controllerEnabled = enabled; }
    void GetDisplayOptions(LayerViewOptions* out) const;
    void SetDisplayOptions(const LayerViewOptions* in);
    BOOL SetColorManager(std::shared_ptr<CMultiMonitorColorManager> manager);
    std::shared_ptr<CMultiMonitorColorManager> GetColorManagerRef() const { return m_colorManager; }
    void SetSmoothShrink(BOOL smooth) { m_smoothShrink = smooth; }
    BOOL GetSmoothShrink() const { return m_smoothShrink; }
    const GammaCurve& GetGammaCurve() const { return m_gamma; }
    /// Stores the mask; the previous one stays with its owner (the undo history).
    void SetSelectionMask(SelectionMask* mask) { m_selection = mask; }
    /// Frees the previous mask and stores the new one.
    void ReplaceSelectionMask(SelectionMask* mask);
    SelectionMask* GetSelectionMask() const { return m_selection; }
    void EnableOutlineAnimation(BOOL on);
    void StopOutlineAnimation();
    /// Where the view posts its notifications (null: nowhere), and whether it does.
    void SetNotifyWindow(HWND window, BOOL notify)
    {
        m_notifyWindow = window;
        m_notify = notify;
    }
    /// Answers whether the process-wide selection flag is set (the viewer frame sets it in Edit mode).
    static void SetSelectionModeFlag(BOOL on);

    // Invalidation, frame and banner.
    void InvalidateImageRect(const RECT* imageRect, BOOL erase);
    void InvalidateImageRectInflated(const RECT* imageRect, BOOL erase);
    void SetFrameRect(const RECT* imageRect, BOOL handles);
    RECT GetFrameRect() const { return m_frame; }
    void InvalidateFrameRect(BOOL erase);
    int HitTestFrameHandle(POINT viewPoint) const;
    static RECT GetHandleRect(const RECT& viewRect, int index);
    void SetBannerText(const std::u16string& text) { m_bannerText = text; }
    void ShowBanner(BOOL show) { m_bannerShown = show; }
    void GetGradientPoints(POINT out[4]) const;

    // Painting.
    BOOL DrawImage(const CDIBPtr& picture, const RECT* paintRect, QImage& target, RECT* outRect);
    void FillBackground(QImage& target, const RECT& rect);
    void DrawBanner(QImage& target, const RECT& area, RECT* out, const std::u16string& text);
    /// One cycle step of the ants and the rubber band, into the back buffer, then shown.
    void DrawSelectionOutline(POINT anchor, POINT end);
    void DrawFrameRect(QImage& target);
    /// The picture as the last paint left it (client size, 24-bit).
    const QImage& GetBackBuffer() const { return m_backBuffer; }
    /// Paints the rectangle of the client area into the back buffer now (the paint event's work).
    void PaintInto(const RECT& paintRect);

    // Input (the mouse modes).
    virtual void OnHScroll(UINT code, UINT pos);
    virtual void OnVScroll(UINT code, UINT pos);
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnRButtonDown(UINT flags, POINT point);
    virtual void OnRButtonUp(UINT flags, POINT point);
    virtual void OnLButtonDblClk(UINT flags, POINT point);
    virtual void OnMouseMove(UINT flags, POINT point);
    void ResetSelectionDrag();
    void CancelMouseCapture();
    BOOL IsPanning() const { return m_panning; }
    POINT GetDragAnchor() const { return m_dragAnchor; }
    POINT GetMoveOffset() const { return m_moveOffset; }
    /// The system's drag distance (half of it in each direction starts a band).
    static int DragDistance();

    // Tool cursors (the floating brush, clone and gradient outlines). Sizes in image pixels.
    void ShowToolCursor(BOOL show, const int* size, const int* edge, const POINT* cloneSource,
                        const POINT* cloneTarget);
    void SetToolCursorSize(int size, int edge, const POINT* cloneSource, const POINT* cloneTarget);
    void UpdateBrushCursor(const int* size = nullptr, const int* edge = nullptr, const POINT* cloneSource = nullptr,
                           const POINT* cloneTarget = nullptr);
    void UpdateGradientCursor();
    void PositionBrushCursor();
    void HideToolCursor(BOOL discard);
    static void SetCursorSuppressed(BOOL suppressed);
    static BOOL IsCursorSuppressed();
    BOOL IsViewActive() const;
    int HitTestGradientHandles() const;
    /// Where a clone stroke keeps the mouse (screen coordinates) so its source stays on the
    /// picture; empty while the mouse is free.
    RECT GetCursorClip() const { return m_cursorClip; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The row buffer (grown to the widest destination row drawn).
    std::vector<BYTE>& RowBuffer() { return m_rowBuffer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void OnTimer(UINT_PTR id);
    /// Drawn into the back buffer after the picture and before the ants, the band and the frame
    /// (a preview over part of the picture); clip to paintRect.
    virtual void DrawOverPicture(QImage& target, const RECT& paintRect)
    {
        (void)target;
        (void)paintRect;
    }

private:
    void UpdateScrollBars(BOOL redraw);
    void PositionScrollBars();
    void PostNotify(UINT message, WPARAM wParam, LPARAM lParam);
    void StartAntsTimer();
    void KillAntsTimer();
    void AutoScrollStep();
    void BeginShapeSelection(UINT flags, POINT point);
    void TrackShapeSelection(UINT flags, POINT point);
    void EndShapeSelection(UINT flags, POINT point);
    void BeginFreehandSelection(UINT flags, POINT point);
    void TrackFreehandSelection(UINT flags, POINT point);
    void EndFreehandSelection(UINT flags, POINT point);
    void BeginMoveSelection(UINT flags, POINT point);
    void TrackMoveSelection(UINT flags, POINT point);
    void EndMoveSelection(UINT flags, POINT point);
    void BeginOffsetSelection(UINT flags, POINT point);
    void EndOffsetSelection(UINT flags, POINT point);
    void HandOverWorkingMask(int mode);
    void ConfineToCloneReach();
    friend BOOL IsMouseOverLayerView(const CWnd* view);
    void OverlayBand(QImage& target);
    void ShowBackBuffer(const RECT& rect);

    CDIBPtr m_image;
    int m_num = 1;
    int m_den = 1;
    POINT m_scroll{0, 0};
    POINT m_scrollMin{0, 0};
    POINT m_scrollMax{0, 0};
    BOOL m_showScrollBars = TRUE;
    int m_barDepth = 0;
    RECT m_frame{0, 0, 0, 0};
    BOOL m_frameHandles = FALSE;
    std::vector<BYTE> m_rowBuffer;
    GammaCurve m_gamma;
    BOOL m_smoothShrink = FALSE;
    std::shared_ptr<CMultiMonitorColorManager> m_colorManager;
    CLayerManager* m_layerManager = nullptr;
    CLayerController* m_layerController = nullptr;
    BOOL m_controllerEnabled = TRUE;
    std::u16string m_bannerText;
    BOOL m_bannerShown = FALSE;
    LayerViewOptions m_options;
    SelectionMask* m_selection = nullptr;
    SelectionMask* m_working = nullptr;
    HWND m_notifyWindow = nullptr;
    BOOL m_notify = FALSE;
    UINT_PTR m_antsTimer = 0;
    UINT_PTR m_autoScrollTimer = 0;

    // Mouse state.
    BOOL m_panning = FALSE;
    BOOL m_mouseInside = FALSE; // a move arrived since the mouse last left the view
    POINT m_panOrigin{0, 0};
    BOOL m_buttonDown = FALSE;
    BOOL m_buttonReleased = TRUE;
    UINT m_lastFlags = 0;
    POINT m_lastPoint{-1, -1};
    POINT m_dragAnchor{32767, 32767};
    POINT m_dragEnd{32767, 32767};
    BOOL m_bandVisible = FALSE;
    BOOL m_moving = FALSE;
    POINT m_moveStartOffset{0, 0};
    POINT m_moveOffset{0, 0};
    POINT m_previousOffset{0, 0};
    RECT m_lastBand{0, 0, 0, 0};
    std::vector<POINT> m_freehandTrail; // client points of the freehand line being drawn
    std::u16string m_lastMonitor;       // the monitor the view was on at the last move
    BOOL m_cursorFollowsMouse = TRUE;   // FALSE while a move with a button held places the cursor
    RECT m_cursorClip{0, 0, 0, 0};

    QImage m_backBuffer;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    bool m_settingBars = false;
};
