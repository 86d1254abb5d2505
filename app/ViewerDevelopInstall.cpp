/*
 * Gives the viewer a callback that decides whether the storage-model warning must be shown before
 * developing.
 */
#include "app/ViewerDevelopInstall.h"

#include "filemodel/data/CDataManager.h"
#include "shell/services/IShellDataManager.h"
#include "tools/fileops/CStorageModelWarningDlg.h"
#include "viewer/Viewer.h"

void InstallViewerStorageWarning()
{
    Viewer::SetStorageWarning([](QWidget* owner, const DirEntryRefCountPtr& entry, std::u16string& copyPath) {
        // A picture without a settings sidecar goes on as it is, unasked.
        if (!CStorageModelWarningDlg::IsNeeded(entry)) {
            // Cleared so that no earlier path is left for the caller to pick up.
            copyPath.clear();
            return 1;
        }
        // Each step allows for null, so an owner that is not a viewer still gets the dialog,
        // without data manager or options.
        auto* viewer = dynamic_cast<Viewer*>(owner);
        IShellDataManager* shell = viewer ? viewer->GetFrameDataManager() : nullptr;
        CDataManager* data = shell ? shell->GetDataManager() : nullptr;
        return CStorageModelWarningDlg::Run(entry, owner, copyPath, data, viewer ? viewer->GetFrameOptions() : nullptr);
    });
}
