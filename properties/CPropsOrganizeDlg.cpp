/*
 * Stacks a categories group and a keywords group in one container that fills the dialog. The
 * constructor makes only the container, and Create must run before there are groups to show.
 * RefreshContent therefore tests both group pointers, which stay null until then.
 */
#include "properties/CPropsOrganizeDlg.h"

#include "filemodel/CDirEntry.h"
#include "properties/CPropsCategoriesDlg.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/CPropsKeywordsDlg.h"

CPropsOrganizeDlg::CPropsOrganizeDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent)
    : CPropertyDialog(bar, parent), m_frame(frame)
{
    m_container = new CPropsGroupContainer(this);
    m_container->SetContainerName(u"Organize");
}

// The groups are deleted before the base class destructors run, keywords first, the reverse of
// their creation.
CPropsOrganizeDlg::~CPropsOrganizeDlg()
{
    delete m_keywords;
    m_keywords = nullptr;
    delete m_categories;
    m_categories = nullptr;
}

BOOL CPropsOrganizeDlg::Create()
{
    if (!m_container->CreateContainer(this))
        return FALSE;
    m_categories = new CPropsCategoriesDlg(this, GetBar(), m_frame);
    if (!m_categories->CreateGroup(m_container)) {
        delete m_categories;
        m_categories = nullptr;
        return FALSE;
    }
    m_categories->AfterCreate();
    m_keywords = new CPropsKeywordsDlg(this, GetBar(), m_frame);
    const BOOL created = m_keywords->CreateGroup(m_container);
    if (!created) {
        // The categories group stays in m_categories after this failure and is freed by the
        // destructor.
        delete m_keywords;
        m_keywords = nullptr;
        return FALSE;
    }
    m_keywords->AfterCreate();
    // Groups join the container only once both exist, so a failed Create adds neither.
    m_container->AddGroupWindow(m_categories);
    m_container->AddGroupWindow(m_keywords);
    m_container->LoadState();
    ApplyPaneColours();
    return created;
}

void CPropsOrganizeDlg::RefreshContent()
{
    if (m_categories)
        m_categories->Refresh();
    if (m_keywords)
        m_keywords->Refresh();
    m_container->LoadState();
}

BOOL CPropsOrganizeDlg::IsApplicable(const CDirRefTable& selection)
{
    return AppliesTo(selection);
}

BOOL CPropsOrganizeDlg::AppliesTo(const CDirRefTable& selection)
{
    if (selection.GetCount() == 0)
        return FALSE;
    for (int i = 0; i < selection.GetCount(); ++i) {
        DirEntryRefCountPtr entry = selection.GetAt(i);
        // One null or refusing entry rules out the whole selection.
        if (entry.IsNull() || entry->CannotOrganize(0, true))
            return FALSE;
    }
    return TRUE;
}

void CPropsOrganizeDlg::resizeEvent(QResizeEvent* event)
{
    CPropertyDialog::resizeEvent(event);
    m_container->setGeometry(0, 0, width(), height());
    // Collapsing depends on the room available, so it is applied again after the new geometry.
    if (m_container->GetAutoCollapse())
        m_container->SetAutoCollapse(TRUE, TRUE);
}
