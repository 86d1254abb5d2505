#pragma once
// The drawing-tool controller as the edit session drives it. The controller lives with the drawing
// tools, above the session; the frame hands it to the session, which passes the pages' choices on.

class IObserver;
struct DrawingToolSettings;

class IDrawingToolControl {
public:
    /// Makes the tool of the kind the active one (0 or an unknown kind: none); variant 1 of the
    /// rectangle selection is the ellipse.
    virtual void SelectDrawingTool(int kind, int variant) = 0;
    virtual int GetDrawingToolKind() const = 0;
    virtual void SetMagicWand(int threshold, int global, int mode) = 0;
    virtual DrawingToolSettings* GetDrawingToolSettings() = 0;
    /// The settings were changed: the active tool reads them again.
    virtual void ApplyDrawingToolSettings() = 0;
    virtual void SetBrushSize(double width, double feather) = 0;
    virtual void SetToolObserver(IObserver* observer) = 0;
    virtual bool IsShiftDown() = 0;

protected:
    ~IDrawingToolControl() = default;
};
