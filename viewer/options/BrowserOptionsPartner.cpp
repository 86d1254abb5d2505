#include "viewer/options/BrowserOptionsPartner.h"

#include "browser/CFileListController.h"
#include "manage/CShellFrame.h"
#include "platform/window/WindowFunctions.h"

namespace {
// The thumbnail display pages.
constexpr std::uint32_t kListLayoutBits = 0x2000;
// The display and file list pages: the list is listed again, as after the Manage frame's own dialog.
constexpr std::uint32_t kListAgainBits = 0x400 | 0x1000;
} // namespace

bool BrowserOptionsPartner::StopBrowseJob()
{
    return m_browser && m_browser->StopBrowsing();
}

void BrowserOptionsPartner::PrepareColumnChange()
{
    if (CFileListController* list = m_browser ? m_browser->GetFileListController() : nullptr)
        list->SaveColumnOrder();
}

void BrowserOptionsPartner::ApplyOptionBits(std::uint32_t bits)
{
    if (!m_browser)
        return;
    if (bits & kListLayoutBits)
        m_browser->UpdateThumbnailLayout();
    if (bits & kListAgainBits)
        m_browser->Refresh();
}

void BrowserOptionsPartner::UpdateColumns(bool)
{
    // The list reads its column set again, as it now stands in the options.
    if (CFileListController* list = m_browser ? m_browser->GetFileListController() : nullptr)
        list->ShowColumnOrder(true);
}

void BrowserOptionsPartner::UpdateColorState()
{
    if (m_browser && m_browser->GetSafeHwnd())
        SendMessage(m_browser->GetSafeHwnd(), WM_COLOR_OPTIONS_CHANGED, 0, 0);
}

void BrowserOptionsPartner::NotifyOptionsUpdated(std::uint32_t bits)
{
    if (m_browser)
        m_browser->NotifyOptionsUpdated(bits, FALSE);
}

void BrowserOptionsPartner::Browse()
{
    if (m_browser)
        m_browser->ScanScope();
}

void BrowserOptionsPartner::ListAgain()
{
    if (m_browser)
        m_browser->Refresh();
}
