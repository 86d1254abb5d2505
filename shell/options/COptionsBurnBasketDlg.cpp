/*
 * Carries the burn basket settings between the options group, the page's members and its controls.
 * LoadPage keeps a loaded value beside each edited one, and ApplyPage writes just the settings
 * where the two differ. ResetPage puts defaults into the members, leaving those for ApplyPage to
 * store.
 */
#include "shell/options/COptionsBurnBasketDlg.h"

#include "core/ui/ScreenFunctions.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"

#include <vector>

namespace orquil::options {

// Members are initialised in declaration order, so m_tempFolder must be declared before
// m_loadedTempFolder, which copies it.
COptionsBurnBasketDlg::COptionsBurnBasketDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_BURN_BASKET, nullptr, options, IDS_OPTIONS_BURN_BASKET),
      m_tempFolder(QString::fromStdU16String(CBurnBasketOptions::DefaultTempFolder())), m_loadedTempFolder(m_tempFolder)
{
}

void COptionsBurnBasketDlg::LoadPage()
{
    // Without options the loaded values stay as they were, so the page still has the default
    // folder to show.
    if (m_options) {
        auto group = m_options->GetBurnBasketOptions();
        auto guard = group.GetGuard();
        const CBurnBasketOptions* basket = guard.Lock();
        m_loadedIdMode = static_cast<int>(basket->VaultrineIdMode);
        m_loadedWelcomePage = static_cast<int>(basket->BurnBasketShowWelcomePage);
        m_loadedTempFolder = QString::fromStdU16String(basket->BurnBasketTempFolder);
    }
    m_idMode = m_loadedIdMode;
    m_welcomePage = m_loadedWelcomePage;
    m_tempFolder = m_loadedTempFolder;
}

void COptionsBurnBasketDlg::ApplyPage()
{
    if (!m_options)
        return;
    auto group = m_options->GetBurnBasketOptions();
    // A negative mode means no choice and is not stored; cast to DWORD, -1 would become
    // 4294967295.
    if (m_idMode != m_loadedIdMode && m_idMode >= 0) {
        group.GetGuard().Lock()->VaultrineIdMode = static_cast<DWORD>(m_idMode);
        // Disc recognition follows at once, before the group is saved.
        CBurnBasketOptions::PassIdMode(m_idMode);
        m_changed = 1;
    }
    if (m_welcomePage != m_loadedWelcomePage) {
        group.GetGuard().Lock()->BurnBasketShowWelcomePage = static_cast<DWORD>(m_welcomePage);
        m_changed = 1;
    }
    if (m_tempFolder != m_loadedTempFolder) {
        group.GetGuard().Lock()->BurnBasketTempFolder = m_tempFolder.toStdU16String();
        m_changed = 1;
    }
}

void COptionsBurnBasketDlg::ResetPage()
{
    m_idMode = 1;
    m_welcomePage = 1;
    m_tempFolder = QString::fromStdU16String(CBurnBasketOptions::DefaultTempFolder());
    // This setting has no member on the page, so it is written at once instead of waiting for
    // ApplyPage.
    if (m_options)
        m_options->GetBurnBasketOptions().GetGuard().Lock()->ViewerWarning = 1;
}

void COptionsBurnBasketDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Radio(dx, IDC_BURN_ID_MODE, m_idMode);
    orquil::ui::DDX_Check(dx, IDC_BURN_WELCOME_PAGE, m_welcomePage);
    orquil::ui::DDX_Text(dx, IDC_BURN_TEMP_FOLDER, m_tempFolder);
}

bool COptionsBurnBasketDlg::OnCommand(int id, int code)
{
    if (id == IDC_BURN_BROWSE && code == orquil::ui::notices::BN_CLICKED) {
        OnBrowse();
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

void COptionsBurnBasketDlg::OnBrowse()
{
    std::u16string title = orquil::lang::LoadString(IDS_BURN_BASKET_CHOOSE_FOLDER);
    if (title.size() > 100)
        title.resize(100);
    std::vector<char16_t> path(MAX_PATH, u'\0');
    // The buffer starts as zeros and the start folder is cut to MAX_PATH - 1 characters, so a
    // terminator always remains after it.
    const std::u16string start = m_tempFolder.left(MAX_PATH - 1).toStdU16String();
    std::copy(start.begin(), start.end(), path.begin());
    // Cancelling leaves the current folder untouched.
    if (!BrowseForFolder(this, path.data(), CString(title.c_str()), TRUE))
        return;
    m_tempFolder = QString::fromUtf16(path.data());
    // FALSE copies members to controls; the options group keeps its old folder until ApplyPage.
    UpdateData(FALSE);
}

} // namespace orquil::options
