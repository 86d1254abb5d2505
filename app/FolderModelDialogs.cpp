/*
 * Keeps one set of three dialogs alive and registers their addresses as the folder model's
 * prompts. Installing first removes an earlier set, so at most one exists at a time.
 */
#include "app/FolderModelDialogs.h"

#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/COfflineFolders.h"
#include "filemodel/folders/VaultrineCataloguing.h"
#include "filemodel/ui/CArcPasswordDlg.h"
#include "filemodel/ui/CDiscDialogs.h"

#include <memory>

namespace {

struct FolderModelDialogs {
    explicit FolderModelDialogs(HINSTANCE resources)
        : password(resources), insertDisc(resources), driveChooser(resources)
    {
    }
    CArcPasswordDlg password;
    CInsertDiscDlg insertDisc;
    CQtDiscDriveChooser driveChooser;
};

std::unique_ptr<FolderModelDialogs> g_dialogs;

} // namespace

void InstallFolderModelDialogs(HINSTANCE resources)
{
    RemoveFolderModelDialogs();
    g_dialogs = std::make_unique<FolderModelDialogs>(resources);
    SetArchivePasswordPrompt(&g_dialogs->password);
    SetInsertDiscPrompt(&g_dialogs->insertDisc);
    SetDiscDriveChooser(&g_dialogs->driveChooser);
}

void RemoveFolderModelDialogs()
{
    if (!g_dialogs)
        return;
    // Each prompt is cleared only while it is still this set's dialog, so a replacement set
    // elsewhere stays. This comes before the reset, which would otherwise leave the registered
    // pointers dangling.
    if (GetArchivePasswordPrompt() == &g_dialogs->password)
        SetArchivePasswordPrompt(nullptr);
    if (GetInsertDiscPrompt() == &g_dialogs->insertDisc)
        SetInsertDiscPrompt(nullptr);
    if (GetDiscDriveChooser() == &g_dialogs->driveChooser)
        SetDiscDriveChooser(nullptr);
    g_dialogs.reset();
}
