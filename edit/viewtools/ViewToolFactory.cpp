/*
 * Turns a kind number into a newly built view tool that the caller owns. Each call constructs a
 * separate object with no arguments, so no settings pass from one tool to the next here. Recorded
 * steps refer to tools by these numbers, so renumbering a case would make a recording open a
 * different tool; a new tool needs a number of its own.
 */
#include "edit/viewtools/ViewToolFactory.h"

#include "edit/viewtools/CBubbleTextTool.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/CCropTool.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "edit/viewtools/CDragTool.h"
#include "edit/viewtools/CFreeAngleCropTool.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "edit/viewtools/CPerspectiveTool.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "edit/viewtools/CSelectionTool.h"
#include "edit/viewtools/CSetPreviewLocationTool.h"
#include "edit/viewtools/CTiltShiftTool.h"
#include "edit/viewtools/CWatermarkTool.h"

std::unique_ptr<CEditViewTool> CreateEditViewTool(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<CColorSelectTool>();
    case 1:
        return std::make_unique<CCropTool>();
    case 2:
        return std::make_unique<CPointSelectTool>();
    case 3:
        return std::make_unique<CFreeAngleCropTool>();
    case 4:
        return std::make_unique<CBubbleTextTool>();
    case 5:
        return std::make_unique<CWatermarkTool>();
    case 6:
        return std::make_unique<CRotateAngleTool>();
    case 7:
        return std::make_unique<CPerspectiveTool>();
    case 8:
        return std::make_unique<CSelectionTool>();
    case 9:
        return std::make_unique<CDragTool>();
    case 10:
        return std::make_unique<CGeometryCropTool>();
    case 11:
        return std::make_unique<CDMMultiRedEyeTool>();
    case 12:
        return std::make_unique<CSetPreviewLocationTool>();
    case 13:
        return std::make_unique<CTiltShiftTool>();
    // Kinds such as -1 or 14 end here, so the caller must test the pointer before using it.
    default:
        return nullptr;
    }
}
