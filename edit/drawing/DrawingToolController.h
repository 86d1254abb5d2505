#pragma once
// The frame's drawing-tool controller in Edit mode: it holds the drawing settings the pages edit,
// makes the chosen tool through CreateDrawingTool, takes the edit view's mouse input in picture
// pixels and passes it to the tool. The rectangle, ellipse and freehand selections are dragged here
// (the view marks the result); the finished mask goes to the frame as a new selection.
// It stands between the tools and the frame: the tools' host is the controller, which answers the
// settings and colours itself and passes everything else to the frame.

#include "edit/IDrawingToolControl.h"
#include "edit/drawing/CDrawingTool.h"
#include "edit/drawing/DrawingToolSettings.h"
#include "edit/drawing/IDrawingToolHostApp.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CEditDIBView;
class QPainter;

class CDrawingToolController : public IDrawingToolControl, public IDrawingToolHostApp {
public:
    /// frame: what the tools ask beyond the settings (the session, the view tabs, the window).
    explicit CDrawingToolController(IDrawingToolHostApp* frame);
    ~CDrawingToolController() override;
    CDrawingToolController(const CDrawingToolController&) = delete;
    CDrawingToolController& operator=(const CDrawingToolController&) = delete;

    /// Routes a view's drawing input to this controller (several views may be attached).
    void AttachView(CEditDIBView* view);
    /// Told after every change of the chosen tool kind (kNoTool when none).
    std::function<void(int kind)> onToolChanged;
    /// One mouse message of the view (see CEditDIBView::drawingInput); true when a tool took it.
    bool OnMouse(UINT message, UINT flags, POINT imagePoint);
    /// Ends what a tool has pending and deletes it (leaving Edit mode).
    void CloseTool();
    /// The picture was replaced (undo, redo, another picture): a held stroke ends, and the tool
    /// drops what it kept of the old picture (the airbrush's effect image).
    void PictureReplaced();
    /// The frame's numbered notifications that concern the tool: 14 (stop what runs in the
    /// background), 21 (invert) and 22 (a new value, the radial gradient's feather) reach it as
    /// its host commands 0, 2 and 3. False when the number is none of these.
    bool RelayFrameNotification(int notification, int value);
    /// Makes the tool of a kind (CreateDrawingTool unless replaced).
    std::function<std::unique_ptr<CDrawingTool>(int kind, IDrawingToolHostApp* host)> makeTool;
    CDrawingTool* GetTool() const { return m_tool.get(); }
    /// A tool that paints on the edited picture (not a selection) is chosen: it draws its strokes
    /// in the edited view, so that one should show.
    bool PaintsOnPicture() const { return m_tool && !IsSelectionKind(m_kind); }
    /// The tools that paint with a round nib, shown around the pointer.
    static bool IsBrushKind(int kind)
    {
        return kind == kPencilTool || kind == kAirBrushTool || kind == kCloneTool || kind == kDodgeAndBurnTool ||
               kind == kRepairTool;
    }
    /// Whether a nib of that size is larger than 8 screen pixels at the view's zoom: a smaller one
    /// is left to the cursor, its circle would hide the point it paints.
    static bool IsOutlineLarge(int size, int numerator, int denominator)
    {
        return denominator > 0 && static_cast<long long>(size) * numerator / denominator > 8;
    }
    static bool IsSelectionKind(int kind)
    {
        return kind == kRectSelectTool || kind == kFreeSelectTool || kind == kMagicWandTool;
    }
    DrawingToolSettings& GetSettings() { return m_settings; }

    // IDrawingToolControl
    void SelectDrawingTool(int kind, int variant) override;
    int GetDrawingToolKind() const override { return m_kind; }
    void SetMagicWand(int threshold, int global, int mode) override;
    DrawingToolSettings* GetDrawingToolSettings() override { return &m_settings; }
    void ApplyDrawingToolSettings() override;
    void SetBrushSize(double width, double feather) override;
    void SetToolObserver(IObserver* observer) override;
    bool IsShiftDown() override { return CDrawingTool::IsKeyDown(VK_SHIFT); }

    // IDrawingToolHostApp: the settings and colours here, the rest from the frame.
    CEditMgr* GetEditManager() override { return m_frame ? m_frame->GetEditManager() : nullptr; }
    IViewTabManager* GetViewTabManager() override { return m_frame ? m_frame->GetViewTabManager() : nullptr; }
    void SetSelectionMask(const CDIBPtr& mask, const std::u16string& operationName) override;
    DrawingToolSettings* GetToolSettings() override { return &m_settings; }
    /// The frame's two button colours: red, and green for the right button.
    COLORREF GetPrimaryColor() override { return 0x0000FF; }
    COLORREF GetSecondaryColor() override { return 0x00FF00; }
    QWidget* GetHostWindow() override { return m_frame ? m_frame->GetHostWindow() : nullptr; }
    void ImageChanged(const CDIBPtr& image) override;
    void ReportNoCloneSource() override
    {
        if (m_frame)
            m_frame->ReportNoCloneSource();
    }
    bool TakeDevelopRepairStroke(const CRepairToolInstructions& stroke, SIZE picture) override
    {
        return m_frame && m_frame->TakeDevelopRepairStroke(stroke, picture);
    }

private:
    // Held around a call into the tool: a tool replaced meanwhile goes once the call has returned.
    class CallScope {
    public:
        explicit CallScope(CDrawingToolController& owner);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        CDrawingToolController& m_owner;
    };
    bool IsSelectionDrag() const { return m_kind == kRectSelectTool || m_kind == kFreeSelectTool; }
    bool OnSelectionMouse(UINT message, UINT flags, POINT point);
    void FinishSelection(UINT flags);
    void EndStroke(POINT point, bool commit);
    void DrawOverlay(QPainter& painter);
    void Retire();
    void Repaint();

    IDrawingToolHostApp* m_frame = nullptr;
    std::vector<QPointer<CEditDIBView>> m_views;
    QPointer<CEditDIBView> m_view; ///< where the last input came from
    DrawingToolSettings m_settings;
    std::unique_ptr<CDrawingTool> m_tool;
    // A tool replaced while one of its own calls runs (a page answering its notification) goes
    // once the call has returned.
    std::vector<std::unique_ptr<CDrawingTool>> m_retired;
    int m_callDepth = 0;
    int m_kind = kNoTool;
    int m_variant = 0;
    IObserver* m_observer = nullptr;
    // The stroke in progress: its buttons, its last point.
    UINT m_strokeButtons = 0;
    UINT m_flags = 0;
    POINT m_last{0, 0};
    // A selection drag: the points in picture pixels (two for a rectangle or an ellipse).
    std::vector<POINT> m_selection;
    // Where the pointer was last over the picture, for the brush outline.
    POINT m_hover{0, 0};
    bool m_hovering = false;
};
