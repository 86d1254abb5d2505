/*
 * Sets up what the options pages share; the dialog template's id doubles as the page id.
 */
#include "shell/options/COptionsDlgTemplate.h"

#include "platform/lang/LanguageBundle.h"

namespace orquil::options {

COptionsDlgTemplate::COptionsDlgTemplate(int templateId, QWidget* parent, COptions* options, unsigned captionId)
    : CDialog(templateId, parent),
      m_pageId(templateId),
      m_caption(QString::fromStdU16String(orquil::lang::LoadString(captionId))),
      m_options(options)
{
}

BOOL COptionsDlgTemplate::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must come before UpdateData(FALSE), which copies the loaded members into the controls.
    LoadPage();
    UpdateData(FALSE);
    return TRUE;
}

} // namespace orquil::options
