/*
 * Switches the stack between its two pages according to whether the session has an open sheet,
 * evaluated on attach and again on each sheet change the session reports.
 */
#include "edit/CEditPanelFaces.h"

#include "edit/CEditMgr.h"
#include "edit/CEditModePage.h"
#include "edit/CFilterDlg.h"

CEditPanelFaces::CEditPanelFaces(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("EditPanelFaces"));
    m_page = new CEditModePage(this);
    m_filter = new CFilterDlg(this);
    addWidget(m_page);
    addWidget(m_filter);
    setCurrentWidget(m_page);
}

void CEditPanelFaces::AttachManager(CEditMgr* session)
{
    m_session = session;
    m_page->AttachManager(session);
    m_filter->AttachManager(session);
    if (session)
        session->SetSheetChangedHandler([this] { Refresh(); });
    Refresh();
}

void CEditPanelFaces::Refresh()
{
    IFilterBase* sheet = m_session ? m_session->GetSheet() : nullptr;
    if (sheet) {
        // A refresh with the same sheet keeps the dialog's page window and its state; only a
        // different pointer makes ShowSheet rebuild them.
        if (m_shownSheet != sheet)
            m_filter->ShowSheet();
        m_shownSheet = sheet;
        setCurrentWidget(m_filter);
        return;
    }
    if (m_shownSheet)
        m_filter->ClearSheet();
    m_shownSheet = nullptr;
    m_page->SetPixelFormat(m_session ? m_session->GetPixelFormat() : 0);
    m_page->RefreshUndoRedo();
    setCurrentWidget(m_page);
}
