#pragma once
// The edit image view: the Edit mode canvas showing the working image fitted into the view area
// (never enlarged past 1:1) or at a chosen zoom, the tool's preview drawn over the part of it that
// was rendered, the selection's marching ants, and the view tool drawn over everything.

#include "edit/IEditImageView.h"
#include "edit/canvas/CLayerView.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>

class CEditMgr;
class CFilterGrid;
class CEditViewTool;
class QPainter;

/// The rule-of-thirds lines over a rectangle of client pixels: a dark line with a light one just
/// above or left of it, so they show on light and dark pictures alike.
void DrawThirdsGuide(QPainter& painter, const RECT& area);

class CEditDIBView : public CLayerView, public IEditImageView {
public:
    explicit CEditDIBView(QWidget* parent = nullptr);
    ~CEditDIBView() override;

    void SetImage(const CDIBPtr& image) override;
    CDIBPtr GetImage() const override { return m_image; }
    void SetSecondaryImage(const CDIBPtr& image) override;
    CDIBPtr GetSecondaryImage() const override { return m_secondary; }
    void GetZoom(int& numerator, int& denominator) const override;
    using CLayerView::GetZoom;
    /// The survey window's scroll requests (WM_USER+22: scroll to the point at lParam, WM_USER+26:
    /// write the scroll position there) besides the view's own messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    RECT GetVisibleImageRect() const override;
    using CLayerView::GetVisibleImageRect;
    bool HasWindow() const override { return true; }
    void SetPreviewPlacement(const RECT& imageRect) override { m_placement = imageRect; }
    /// Where the secondary image is drawn, in the picture's pixels; empty while it is not drawn.
    RECT GetPreviewPlacement() const { return m_placement; }
    void Repaint() override { update(); }
    void ShowSelection(const CDIBPtr& mask) override;
    void ShowMaskInstead(const CDIBPtr& mask) override;
    bool IsShowingMask() const { return !m_maskShown.isNull(); }
    ColorManagerPtr GetDisplayColorManager() const override
    {
        return GetColorManagerRef() ? GetColorManagerRef()->GetManagerForWindow(GetSafeHwnd()) : ColorManagerPtr();
    }
    /// The selection the view marks (null for none).
    CDIBPtr GetShownSelection() const { return m_selection; }
    /// Whether the selection's marching ants are drawn (the user's outline toggle); kept for the
    /// selections shown later.
    void SetOutlineShown(bool shown);
    bool IsOutlineShown() const { return m_outlineShown; }

    /// The drawing tools' input: mouse messages the view tool's gate leaves (buttons 0x0201-0x0209,
    /// moves, the pointer leaving, and 0x0215 when the pointer is lost mid-drag) with Windows-shaped
    /// flags and the point in image pixels; true when it was taken. Set by the frame's drawing-tool
    /// controller.
    std::function<bool(UINT message, UINT flags, POINT imagePoint)> drawingInput;
    /// Drawn after the picture and the selection marks, in client pixels (a rubber band).
    std::function<void(QPainter& painter)> drawingOverlay;
    /// The wheel turned over the picture with no button and no Ctrl held, outside the view tool's
    /// gate (the delta, 120 a notch); true when a page took it (a brush page resizes its brush),
    /// else the view handles the wheel as usual.
    std::function<bool(int delta)> brushWheel;

    /// Called after every change of the fitted zoom (a resize), so the session re-renders.
    std::function<void()> onViewChanged;
    /// Called after the part of the picture in view moved (scroll bars, a drag, the navigator).
    std::function<void()> onScrolled;
    void ScrollBy(int dx, int dy) override;
    /// Called after every new picture or preview over it, whoever puts it in (the tab manager's
    /// histogram follows it).
    std::function<void()> onImageSet;
    /// Keeps the view covering its parent, whatever the parent's size.
    void FollowParent();
    /// Shows the picture at numerator/denominator (each at least 1), keeping the point in the
    /// middle of the view; the fitted zoom comes back with SetFitted.
    void SetZoom(int numerator, int denominator);
    void SetFitted();
    bool IsFitted() const { return m_fitted; }
    /// The image point shown in the middle of the view.
    QPointF GetCentre() const;
    void SetCentre(QPointF centre);

    // The view tool and its input gate: mouse, wheel, cursor, focus and paint events reach the tool
    // only while it takes input and the tool-input flag is set or Alt is down.
    /// Stores the tool (not owned; null allowed) and calls its SetView.
    void SetTool(CEditViewTool* tool);
    CEditViewTool* GetTool() const { return m_tool; }
    void SetToolInput(bool always) { m_toolInput = always; }
    bool GetToolInput() const { return m_toolInput; }
    /// Whether Alt is down; tests put their own key state in.
    std::function<bool()> altKeyState;
    bool ToolGateOpen() const;
    /// Sets the cursor the tool asks for under the pointer while the gate is open (the arrow when
    /// it asks for none), else the view's own.
    void UpdateToolCursor();
    /// Passes one mouse message (button 0x0201-0x0206, move, wheel, leave) through the gate; the tool's
    /// result, 0 when the gate is shut. The wheel delta rides in the high word of flags.
    int RouteToolMouse(UINT message, UINT flags, POINT point);
    /// Passes a left-button or move message the tool left to the layer stack's controller (which
    /// moves and resizes the overlays); false when no stack shows.
    bool RouteLayerMouse(UINT message, UINT flags, POINT point);
    /// The client point of the message being handled (the last one routed).
    POINT GetMessagePos() const { return m_messagePos; }
    void SetEditMgr(CEditMgr* session) { m_editMgr = session; }
    CEditMgr* GetEditMgr() const { return m_editMgr; }
    int GetImageWidth() const;
    int GetImageHeight() const;
    /// The picture's rectangle in client pixels (empty without a picture).
    RECT GetImageClientRect() const;
    // Client pixels to image pixels and back (the canvas's, both truncate); the client area is the
    // canvas's, less the scroll bars that show.
    using CLayerView::GetClientRect;
    using CLayerView::ImageToView;
    using CLayerView::ImageToViewRect;
    using CLayerView::ViewToImage;
    using CLayerView::ViewToImageRect;
    /// Scrolls by client pixels; sync is kept for the partner view, which this view does not have.
    void ScrollByEx(int dx, int dy, bool sync);
    void InvalidateClient(const RECT* area);
    void SetToolCapture(bool capture);
    bool HasToolCapture() const { return m_toolCapture; }
    COLORREF GetBackgroundColor() const;
    /// Hands out the selection's bounds and clears the selection; false when there is none.
    std::function<bool(RECT&)> takeSelection;
    /// The straightening grid painted over the picture (not owned; null for none).
    void SetGrid(CFilterGrid* grid)
    {
        m_grid = grid;
        update();
    }
    CFilterGrid* GetGrid() const { return m_grid; }
    /// The comparison view: with developed false the picture as it was loaded, without the
    /// preview over it (Develop mode while Z is held); true shows the preview again.
    void SetComparisonView(bool developed);
    bool IsComparisonShown() const { return m_comparison; }
    /// The hand: while on, a left drag scrolls the picture whatever the tool, and the tool hears
    /// no mouse (while Space is held).
    void SetPanMode(bool on);
    bool IsPanMode() const { return m_panMode; }
    /// The Space key: pressed with the pointer over the view, the hand; released, the tool again.
    /// True when the hand is on after a press, and after every release.
    bool OnPanKey(bool down);
    /// The view guide: the thirds over the picture, on or off.
    void ToggleViewGuide();
    bool IsViewGuideShown() const { return m_viewGuide; }
    /// The painter of the paint event running now (null outside one).
    QPainter* GetPaintPainter() const { return m_paintPainter; }
    /// The part of the view that paint event repaints (empty outside one).
    QRect GetPaintArea() const { return m_paintArea; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void DrawOverPicture(QImage& target, const RECT& paintRect) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool RouteDrawingMouse(UINT message, QMouseEvent* event);
    /// The hand for pan mode, open or held.
    void ShowPanCursor();
    /// The fitted zoom for the current size; the view's zoom follows it while fitted.
    void ApplyFit();
    /// Lays the picture out for the current size when it changed without a resize event (a view
    /// that is not shown gets that event only when it shows).
    void EnsureLayout();

    CDIBPtr m_image;
    CDIBPtr m_secondary;
    QImage m_shown;
    QImage m_shownSecondary;
    RECT m_placement{0, 0, 0, 0};
    bool m_fitted = true;
    bool m_outlineShown = true;
    QSize m_laidOut;
    bool m_dragging = false;
    QPoint m_dragFrom;
    CEditViewTool* m_tool = nullptr;
    bool m_toolInput = true;
    bool m_toolCapture = false;
    POINT m_messagePos{0, 0};
    CEditMgr* m_editMgr = nullptr;
    QPainter* m_paintPainter = nullptr;
    QRect m_paintArea;
    CFilterGrid* m_grid = nullptr;
    CDIBPtr m_selection;
    QImage m_maskShown; ///< a mask shown in place of the picture
    bool m_drawingDrag = false;
    bool m_comparison = false;
    bool m_panMode = false;
    bool m_viewGuide = false;
};
