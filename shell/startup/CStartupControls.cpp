/*
 * Turns start-up links in the two HTML controls into messages for the wizard window, which does
 * the actual work. The link is cancelled before it is examined further, so one that maps to no
 * command or page leads nowhere, while other addresses go on to CWebApp. The menu control also
 * fills its page's markers from the address being loaded.
 */
#include "shell/startup/CStartupControls.h"

#include "shell/startup/StartupLinks.h"

#include "platform/window/WindowFunctions.h"

void CStartupHTMLCtrl::OnBeforeNavigate(const std::u16string& address, LONG flags, const std::u16string& targetFrame,
                                        BOOL* cancel)
{
    if (!IsStartupLink(address)) {
        CWebApp::OnBeforeNavigate(address, flags, targetFrame, cancel);
        return;
    }
    *cancel = TRUE;
    switch (ClassifyStartupPageLink(address)) {
    case StartupPageCommand::DatabaseConversion:
        // Posted rather than sent, so this callback returns before the wizard hides itself and
        // runs the command.
        PostMessageW(m_wizard, WM_COMMAND, MAKEWPARAM(IDC_STARTUP_CONVERT_DATABASE, 1), 0);
        break;
    case StartupPageCommand::CatalogFiles:
        PostMessageW(m_wizard, WM_COMMAND, MAKEWPARAM(IDC_STARTUP_CATALOG_FILES, 1), 0);
        break;
    case StartupPageCommand::None: break;
    }
}

void CStartupMenuBarCtrl::OnBeforeNavigate(const std::u16string& address, LONG flags, const std::u16string& targetFrame,
                                           BOOL* cancel)
{
    if (!IsStartupLink(address)) {
        CWebApp::OnBeforeNavigate(address, flags, targetFrame, cancel);
        return;
    }
    *cancel = TRUE;
    if (const std::optional<StartupMenuLink> link = ParseStartupMenuLink(address))
        PostMessageW(m_wizard, WM_STARTUP_GOTO_PAGE, static_cast<WPARAM>(link->page), link->panel);
}

std::u16string CStartupMenuBarCtrl::PrepareDocument(const std::u16string& address, std::u16string html)
{
    return FillStartupMenuMarkers(html, address);
}
