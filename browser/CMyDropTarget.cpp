#include "browser/CMyDropTarget.h"

#include <QWidget>

DROPEFFECT CMyDropTargetHandler::OnDragEnter(QWidget*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}
DROPEFFECT CMyDropTargetHandler::OnDragOver(QWidget*, DWORD, POINT)
{
    return DROPEFFECT_NONE;
}
BOOL CMyDropTargetHandler::OnDrop(QWidget*, DROPEFFECT, POINT, CDirRefTable&, CDirRefTable&, CDirRefTable&,
                                  CDirRefTable&)
{
    return FALSE;
}
void CMyDropTargetHandler::OnDragLeave(QWidget*) {}
UINT CMyDropTargetHandler::OnDropMenu(QWidget*, POINT)
{
    return 0;
}
BOOL CMyDropTargetHandler::ParseDropData(DropPayloadSummary& summary)
{
    summary = DropPayloadSummary{};
    return FALSE;
}

CMyDropTarget::~CMyDropTarget()
{
    Revoke();
}

BOOL CMyDropTarget::Register(QWidget* window)
{
    if (!window || m_pWindow)
        return FALSE;
    m_pWindow = window;
    window->setAcceptDrops(true);
    return TRUE;
}

void CMyDropTarget::Revoke()
{
    if (m_pWindow)
        m_pWindow->setAcceptDrops(false);
    m_pWindow = nullptr;
}
