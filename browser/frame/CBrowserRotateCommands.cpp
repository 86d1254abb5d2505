// The frame's auto exposure: the focused image corrected and written again in place, after the
// user agreed to replace the original.
#include "browser/frame/CBrowser.h"

#include "core/ExifRotateSetting.h"
#include "filemodel/CDirEntry.h"
#include "imageio/AutoExposeImageFile.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

namespace {

constexpr UINT AUTOEXPOSURE = 2163;
constexpr UINT kAutoExposureProgramTitle = 57344;

} // namespace

void CBrowser::OnAutoExposure()
{
    const CDirRefTable selected = SelectedEntries();
    if (selected.GetCount() != 1 || selected.GetAt(0).IsNull() || !selected.GetAt(0)->IsImage())
        return;
    const DirEntryRefCountPtr entry = selected.GetAt(0);
    const std::u16string caption = orquil::lang::LoadString(kAutoExposureProgramTitle);
    if (MessageBoxW(GetSafeHwnd(), u"This is going to replace your original.  Are you sure?", caption.c_str(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SuspendFolderWatching();
    AutoExposeImageFile(entry->GetPath(), orquil::ReadExifRotateSetting() != 0);
    ResumeFolderWatching();
    // Whatever the outcome, the list shows the file as it now is.
    RescanEntries(selected, 1);
    OnDirEntriesUpdated(selected);
    SelectionChanged(selected, 0, 0);
}

void CBrowser::RegisterRotateCommands()
{
    OnCommand(AUTOEXPOSURE, [this] { OnAutoExposure(); });
    OnUpdateCommandUI(AUTOEXPOSURE, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        state->Enable(selected.GetCount() == 1 && !selected.GetAt(0).IsNull() && selected.GetAt(0)->IsImage());
    });
}
