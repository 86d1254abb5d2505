/*
 * Commands reach their work by two routes here. The constructor registers handlers for the frame's
 * own commands, which the base class dispatches, while OnCmdMsg first picks out two groups of ids
 * and passes them unchanged to the file view or the local browser. The handlers keep a reference
 * to the content and use it at each call, so it must outlive them.
 */
#include "app/frames/OnlineFrameCommands.h"

#include "online/mode/COnlineFrameContent.h"
#include "platform/widgets/CActionCmdUI.h"

namespace {

constexpr WORD kFileExit = 2030;
constexpr WORD kBrowserOptions = 2050;
constexpr WORD kOnlineOptions = 22073;
constexpr WORD kHelpContents = 2211;
constexpr WORD kHelpTableOfContents = 2872;
constexpr WORD kStatusBarUpdate = 2145;
constexpr WORD kTransferStatus = 22209;

// Run by the file view: download, upload, sync management, sync all.
bool IsFileViewCommand(UINT id)
{
    return id == 22072 || id == 22078 || id == 22206 || id == 22207;
}

// The Manage browser's own keyword commands, run on the file view's browser.
bool IsLocalBrowserCommand(UINT id)
{
    return id == 2436 || id == 22298;
}

} // namespace

OnlineFrameCommands::OnlineFrameCommands(COnlineFrameContent& content, CCmdTarget* fileView, CCmdTarget* localBrowser,
                                         Actions actions)
    : m_content(content), m_fileView(fileView), m_localBrowser(localBrowser)
{
    // Both ids read the view mode afresh at each update, so their check marks cannot disagree.
    for (UINT id : {ID_ONLINE_SHOW_WEB, ID_ONLINE_SHOW_WEB_MENU}) {
        OnUpdateCommandUI(id, [this](CCmdUI* ui) {
            ui->SetCheck(m_content.GetViewMode() == COnlineFrameContent::kWebView ? 1 : 0);
            ui->Enable(TRUE);
        });
        OnCommand(id, [this] { m_content.OnShowWebView(); });
    }
    for (UINT id : {ID_ONLINE_SHOW_FILES, ID_ONLINE_SHOW_FILES_MENU}) {
        OnUpdateCommandUI(id, [this](CCmdUI* ui) {
            ui->SetCheck(m_content.GetViewMode() == COnlineFrameContent::kFileView ? 1 : 0);
            // Signed in is not enough: the command also stays disabled while the starting view
            // shows.
            ui->Enable(m_content.GetModel().IsSignedIn() && !m_content.IsStartingViewShown() ? TRUE : FALSE);
        });
        OnCommand(id, [this] { m_content.ShowFileView(); });
    }
    const auto always = [](CCmdUI* ui) { ui->Enable(TRUE); };
    OnUpdateCommandUI(kFileExit, always);
    // The handler keeps its own copy of the callback, as the parameter ends with the constructor.
    // Calling an empty std::function would throw, hence the test.
    OnCommand(kFileExit, [close = actions.close] {
        if (close)
            close();
    });
    for (UINT id : {kBrowserOptions, kOnlineOptions}) {
        OnUpdateCommandUI(id, always);
        OnCommand(id, [options = actions.onlineOptions] {
            if (options)
                options();
        });
    }
    for (UINT id : {kHelpContents, kHelpTableOfContents}) {
        OnUpdateCommandUI(id, always);
        OnCommand(id, [help = actions.help] {
            if (help)
                help();
        });
    }
    OnUpdateCommandUI(kTransferStatus, always);
    OnCommand(kTransferStatus, [toggle = actions.toggleTransfers] {
        if (toggle)
            toggle();
    });
    OnUpdateCommandUI(kStatusBarUpdate, always);
    // Running this command does nothing; the entry above only keeps it enabled.
    OnCommand(kStatusBarUpdate, [] {});
}

BOOL OnlineFrameCommands::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    CCmdTarget* runner = nullptr;
    if (IsFileViewCommand(id))
        runner = m_fileView;
    else if (IsLocalBrowserCommand(id))
        runner = m_localBrowser;
    else
        return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
    // The runner's answer is final: even on FALSE the base class is not tried.
    if (runner)
        return runner->OnCmdMsg(id, code, extra, handlerInfo);
    // Only for this code is extra a CCmdUI, so the test must precede the cast. With no file view,
    // an update for 22072 is disabled and counts as handled, while running it returns FALSE.
    if (code == CN_UPDATE_COMMAND_UI && extra && !handlerInfo) {
        static_cast<CCmdUI*>(extra)->Enable(FALSE);
        return TRUE;
    }
    return FALSE;
}
