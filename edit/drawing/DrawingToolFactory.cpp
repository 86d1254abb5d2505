/*
 * Maps a tool-type id to a newly made tool that works over the given host and belongs to the
 * caller. One switch is the whole mapping, so a new kind needs its case here.
 */
#include "edit/drawing/DrawingToolFactory.h"

#include "edit/drawing/CAirBrushTool.h"
#include "edit/drawing/CDodgeAndBurnTool.h"
#include "edit/drawing/CloneTools.h"
#include "edit/drawing/CGradientTool.h"
#include "edit/drawing/CPencilTool.h"
#include "edit/drawing/PolyTools.h"
#include "edit/drawing/SelectionTools.h"
#include "edit/drawing/ShapeTools.h"

std::unique_ptr<CDrawingTool> CreateDrawingTool(int toolType, IDrawingToolHostApp* host)
{
    switch (toolType) {
    // Even kNoTool yields an object, a plain CDrawingTool; only ids without a case give null, so a
    // caller that wants nothing at all has to sort out kNoTool itself.
    case kNoTool: return std::make_unique<CDrawingTool>(host, kNoTool);
    case kRectSelectTool: return std::make_unique<CRectSelectTool>(host);
    case kFreeSelectTool: return std::make_unique<CFreeSelectTool>(host);
    case kMagicWandTool: return std::make_unique<CMagicWandTool>(host);
    case kPencilTool: return std::make_unique<CPencilTool>(host);
    case kLineTool: return std::make_unique<CLineTool>(host);
    case kEllipseTool: return std::make_unique<CEllipseTool>(host);
    case kRectangleTool: return std::make_unique<CRectangleTool>(host);
    case kPolygonTool: return std::make_unique<CPolygonTool>(host);
    case kBezierTool: return std::make_unique<CBezierTool>(host);
    // Both gradients share one class; the flag is false for linear and true for radial.
    case kLinearGradientTool: return std::make_unique<CGradientTool>(host, false);
    case kRadialGradientTool: return std::make_unique<CGradientTool>(host, true);
    case kAirBrushTool: return std::make_unique<CAirBrushTool>(host);
    case kCloneTool: return std::make_unique<CCloneTool>(host);
    case kRepairTool: return std::make_unique<CRepairTool>(host);
    case kDodgeAndBurnTool: return std::make_unique<CDodgeAndBurnTool>(host);
    default: return nullptr;
    }
}
