#include "tools/fileops/FileOperationDialogs.h"

#include "browser/frame/CBrowser.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "options/FileOperationOptions.h"
#include "tools/fileops/CFileOperationProgressWnd.h"
#include "tools/fileops/CMoveCopyExtractFilesToDlg.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/controls/HeaderRowControls.h"

namespace {

bool RunMoveCopyDialog(QWidget* owner, int type, CFileOperation& set, std::u16string& folder)
{
    std::vector<std::u16string> sources;
    bool companionsPossible = false;
    for (int i = 0; i < set.GetGroupCount(); ++i)
        if (const FileOperationGroup* group = set.GetGroup(i); group && group->entry) {
            sources.push_back(group->entry->GetPath());
            companionsPossible = companionsPossible || group->entry->CanEncode();
        }
    CMoveCopyOptions options{std::u16string(kMoveCopyProgramKey)};
    IEntryDataManager* manager = nullptr;
    if (auto* frame = dynamic_cast<CBrowser*>(owner))
        manager = frame->GetDataManager();
    CMoveCopyExtractFilesToDlg dialog(owner, type, &set, &options, manager, std::move(sources), companionsPossible);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    folder = dialog.GetDestination();
    if (folder.empty())
        return false;
    // The run shows its progress and settles name conflicts by the chosen standing answer.
    CFileOperationProgressWnd::AttachTo(set);
    return true;
}

} // namespace

void InstallFileOperationDialogs()
{
    CBrowser::SetMoveCopyDialog(RunMoveCopyDialog);
    // The strips' messages are numbered before any window exists; the label tooltips name the
    // labels of the current preset.
    RegisterHeaderRowMessages();
    CLabelPopup::SetLabelNameSource([](int label) { return GetColorLabelMapper().GetLabelName(label); });
}
