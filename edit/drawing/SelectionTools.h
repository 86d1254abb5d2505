#pragma once
// The tools that change the selection instead of the pixels. The rectangle and free selections are
// drawn by the edit view itself; their tools tell the controller which one is active. The magic
// wand grows a region from the clicked pixel and hands the host a new mask.

#include "edit/drawing/CDrawingTool.h"

class CRectSelectTool : public CDrawingTool {
public:
    explicit CRectSelectTool(IDrawingToolHostApp* host) : CDrawingTool(host, kRectSelectTool) {}
};

class CFreeSelectTool : public CDrawingTool {
public:
    explicit CFreeSelectTool(IDrawingToolHostApp* host) : CDrawingTool(host, kFreeSelectTool) {}
};

class CMagicWandTool : public CDrawingTool {
public:
    explicit CMagicWandTool(IDrawingToolHostApp* host) : CDrawingTool(host, kMagicWandTool) {}
    /// Shift adds the region to the selection, else Ctrl removes it, else it replaces it.
    void OnButtonUp(POINT point, UINT flags) override;
};
