#include "edit/drawing/IDrawingToolHostApp.h"

#include "edit/CEditMgr.h"
#include "edit/IHostAppCB.h"

void IDrawingToolHostApp::SetSelectionMask(const CDIBPtr& mask, const std::u16string& /*operationName*/)
{
    // The frame owns the selection: the session's host takes the new mask as the posted message
    // of a new selection.
    if (CEditMgr* session = GetEditManager())
        if (IHostAppCB* host = session->GetHost())
            host->PostNewSelectionMask(mask);
}
