#pragma once
// A view tool that keeps several items and can delete the selected one (the page's Delete key).

#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

class CMultiEditViewTool : public CEditViewTool {
public:
    /// TRUE when an item was deleted.
    virtual BOOL DeleteSelected() { return FALSE; }
};
