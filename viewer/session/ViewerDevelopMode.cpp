// Develop mode of the viewer frame: the edit session over the shown picture with the develop page
// as its tool sheet, in the edit panel beside the picture.

#include "viewer/Viewer.h"

#include "develop/page/CDevelopDlg.h"
#include "edit/CEditMgr.h"

std::unique_ptr<IFilterBase> MakeDevelopSheet(CEditMgr& session)
{
    return std::make_unique<CDevelopDlg>(&session);
}

CDevelopDlg* Viewer::GetDevelopSheet() const
{
    if (!m_inDevelopMode || !m_editMgr)
        return nullptr;
    return dynamic_cast<CDevelopDlg*>(m_editMgr->GetSheet());
}

void Viewer::SyncDevelopMode()
{
    // Done or Cancel on the develop sheet leaves Develop mode; the edit session may go on.
    if (m_inDevelopMode && !GetDevelopSheet())
        m_inDevelopMode = 0;
}

bool Viewer::OnDevelopModeCommand(WORD command)
{
    if (command != VIEWER_DEVELOPMODE)
        return false;
    StartDevelopMode();
    return true;
}

BOOL Viewer::StartDevelopMode()
{
    if (m_bSaving)
        return FALSE;
    SyncDevelopMode();
    if (m_inDevelopMode)
        return FALSE;
    if (!m_inEditMode && !StartEditMode())
        return FALSE;
    m_inDevelopMode = 1;
    if (m_editMgr->OpenTool(u"DEVELOP", 0, 0, 0) != 1 || !GetDevelopSheet()) {
        m_inDevelopMode = 0;
        return FALSE;
    }
    return TRUE;
}

CDIBPtr Viewer::GetDevelopedPictureForSave()
{
    CDevelopDlg* sheet = GetDevelopSheet();
    CDevelopPage* page = sheet ? sheet->GetPage() : nullptr;
    if (!page)
        return CDIBPtr();
    int complete = 0;
    return page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
}
