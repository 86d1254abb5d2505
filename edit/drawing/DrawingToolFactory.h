#pragma once
// Makes the drawing tool of a tool-type id, as the frame's controller and the recipe host do.

#include "edit/drawing/CDrawingTool.h"

#include <memory>

/// The tool of that type over the host; null for a type that has no tool here.
std::unique_ptr<CDrawingTool> CreateDrawingTool(int toolType, IDrawingToolHostApp* host);
