#include "edit/viewtools/ViewToolFactory.h"

#include "edit/viewtools/CCropTool.h"

std::unique_ptr<CEditViewTool> CreateEditViewTool(int kind)
{
    switch (kind) {
    case 1:
        return std::make_unique<CCropTool>();
    default:
        return nullptr;
    }
}
