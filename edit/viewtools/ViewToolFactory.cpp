#include "edit/viewtools/ViewToolFactory.h"

#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/CCropTool.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "edit/viewtools/CRotateAngleTool.h"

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
    default:
        return nullptr;
    }
}
