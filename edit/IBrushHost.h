#pragma once
// What a brush page (drawing tools, detail brush, repair) needs of the host application: the
// drawing-tool controller's settings and choice of tool, and the undo position. The edit session
// offers it (the page finds it on its filter host); tests fake it.

class IObserver;
struct DrawingToolSettings;

class IBrushHost {
public:
    virtual DrawingToolSettings* GetDrawingToolSettings() = 0;
    virtual void ApplyDrawingToolSettings() = 0;
    virtual void SelectDrawingTool(int kind, int flag) = 0;
    virtual int GetUndoPosition() = 0;
    /// Undoes back to the position; discard drops the steps beyond it from the redo list.
    virtual void SetUndoPosition(int position, int discard) = 0;
    /// The Shift key now (the key-state provider of the view).
    virtual bool IsShiftDown() { return false; }
    /// Brush width and feathering as fractions; the viewer turns them into pixels for the tool and
    /// stores them in the settings.
    virtual void SetBrushSize(double /*width*/, double /*feather*/) {}
    /// The current drawing tool reports to this observer (null: none).
    virtual void SetToolObserver(IObserver* /*observer*/) {}
    /// True brings the preview view (where a page's map is shown) to the front; false the edited
    /// picture the brush paints on.
    virtual void ShowPageMapView(bool /*show*/) {}
    /// Brings the edited picture to the front (even when it is already shown) and clears the
    /// secondary image left on it by a page before.
    virtual void ShowEditedPicture() {}
    /// Sets the current view's animation of the selection outline; answers the setting it had,
    /// or -1 when there is no current view (nothing was changed).
    virtual int SwapOutlineAnimation(int /*on*/) { return -1; }

protected:
    ~IBrushHost() = default;
};
