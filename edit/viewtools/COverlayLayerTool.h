#pragma once
// What the watermark and the text tools share: a movable, resizable layer on top of the edit view's
// layer stack. The tool is the layer's handler and its content; the view's layer controller moves
// and resizes the layer (the tool's mouse hooks leave the mouse to it), and the tool reports the
// layer's rectangle (event 0, image pixels) to its page. Deleting the tool removes the stack, so the
// view shows the plain working image again.

#include "edit/CEditViewTool.h"
#include "edit/canvas/LayerContent.h"

#include <QPointer>

class CEditDIBView;
class CEditMgr;

class COverlayLayerTool : public CEditViewTool, public CLayerHandler, public CLayerContent {
public:
    COverlayLayerTool() = default;
    ~COverlayLayerTool() override;
    COverlayLayerTool(const COverlayLayerTool&) = delete;
    COverlayLayerTool& operator=(const COverlayLayerTool&) = delete;

    /// Builds the stack (the session's working image at the bottom, not selectable) with the tool's
    /// layer on top over the middle half of the picture, and reports its rectangle.
    void SetView(CEditDIBView* view) override;
    /// The move cursor over the layer; elsewhere the view's arrow.
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    int CanResetWhenIdle() override { return 0; }

    /// The layer's position and the size the tool keeps, image pixels (empty before SetView).
    void GetLayerRect(RECT* out) const;
    CLayer* GetToolLayer() const { return m_toolLayer; }
    bool IsReady() const { return m_ready; }
    /// Whether the layer started over a selection, which the tool took away.
    bool TookSelection() const { return m_tookSelection; }

    // CLayerContent.
    void SetSize(SIZE size) override;
    void Render() override { RenderLayer(false, false, false); }

    // CLayerHandler.
    void OnMove(const RECT*) override { OnLayerMoved(); }
    void OnEndMove(const RECT* rect) override;
    void OnBeginResize(const RECT*) override { m_resizing = true; }
    void OnResize(const RECT* rect) override;
    void OnEndResize(const RECT* rect) override;

protected:
    /// Shows the settings on the layer: fromParams takes the page's rectangle, fast is the quick
    /// scaling of a drag, force prepares the pixels whatever changed.
    virtual void RenderLayer(bool fromParams, bool fast, bool force) = 0;
    /// The size the layer keeps for a size the controller proposes during a resize drag.
    virtual SIZE AdjustSize(SIZE proposed, SIZE old) { (void)old; return proposed; }
    /// Called once the tool's layer is on the stack (the text adds its shadow under it).
    virtual void OnLayersBuilt() {}
    /// Called when the layer moved (the shadow follows).
    virtual void OnLayerMoved() {}
    /// Whether the layer starts over a selection present when the tool starts (taking it away).
    virtual bool StartsFromSelection() const { return false; }

    /// Moves the layer to the rectangle (clipped to the picture, never inverted), with the frame.
    void TakeRect(const RECT& rect);
    RECT CurrentRect() const;
    CLayerManager* Manager() const;
    void UpdateComposite() const;

    QPointer<CEditDIBView> m_view;
    CEditMgr* m_session = nullptr;
    CLayer* m_toolLayer = nullptr;
    SIZE m_size{100, 100};
    bool m_resizing = false;
    bool m_ready = false;
    bool m_fromSelection = false; ///< the layer took a selection's place; the page's first box does not move it
    bool m_tookSelection = false;

    /// Removes the stack that holds the tool's layer; the tools call it first thing in their
    /// destructors, while every part the layers point at still stands.
    void RemoveStack();
};
