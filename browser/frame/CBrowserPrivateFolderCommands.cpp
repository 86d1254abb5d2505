// The frame's private-folder commands: open, close everywhere and create a new private folder.

#include "browser/CFavoritesTreeCtrl.h"
#include "browser/frame/CBrowser.h"
#include "browser/frame/CFramePaneBar.h"
#include "filemodel/data/CDataManager.h"

namespace {

// A frame without a data manager gives a null entry here, so callers need a single IsNull test
// before they use the root.
DirEntryRefCountPtr PrivateRoot(CBrowser& frame)
{
    CDataManager* data = frame.GetDataManager();
    return data ? data->GetPrivateFolderRoot() : DirEntryRefCountPtr();
}

} // namespace

void CBrowser::RegisterPrivateFolderCommands()
{
    if (!m_privateFolders)
        return;
    // The handlers read m_privateFolders when the command runs, not when it is bound, so the pane
    // must still exist then.
    OnCommand(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER, [this] { m_privateFolders->OnOpenPrivateFolder(); });
    OnCommand(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER, [] { CPrivateFolderTreeBar::CloseBrowsedPrivateFolders(); });
    OnCommand(CPrivateFolderTreeCtrl::PFT_UNLOCKPRIVATEFOLDER, [this] {
        DirEntryRefCountPtr root = PrivateRoot(*this);
        if (root.IsNull())
            return;
        // The folder is created before the tree's model and the buttons are refreshed, so both are
        // brought up to date with the new state.
        root->CreatePrivateFolder();
        if (CPrivateFolderTreeCtrl* tree = m_privateFolders->GetPrivateTreeCtrl())
            tree->RefreshModel();
        m_privateFolders->UpdateButtons();
    });
    // Looks the root up afresh on each update pass. A null root counts as not unlocked, which
    // leaves open and create enabled and close disabled.
    const auto unlocked = [this] {
        DirEntryRefCountPtr root = PrivateRoot(*this);
        return !root.IsNull() && root->IsPrivateFolderUnlocked();
    };
    OnUpdateCommandUI(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER,
                      [unlocked](CCmdUI* state) { state->Enable(!unlocked()); });
    OnUpdateCommandUI(CPrivateFolderTreeCtrl::PFT_UNLOCKPRIVATEFOLDER,
                      [unlocked](CCmdUI* state) { state->Enable(!unlocked()); });
    OnUpdateCommandUI(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER,
                      [unlocked](CCmdUI* state) { state->Enable(unlocked()); });
}
