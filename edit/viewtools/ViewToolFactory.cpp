#include "edit/viewtools/ViewToolFactory.h"

#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/CCropTool.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "edit/viewtools/CSelectionTool.h"

std::unique_ptr<CEditViewTool> CreateEditViewTool(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<CColorSelectTool>();
    case 1:
        return std::make_unique<CCropTool>();
    case 2:
        return std::make_unique<CPointSelectTool>();
    case 6:
        return std::make_unique<CRotateAngleTool>();
    case 8:
        return std::make_unique<CSelectionTool>();
    case 11:
        return std::make_unique<CDMMultiRedEyeTool>();
    default:
        return nullptr;
    }
}
