// The frame's quarter turns (in the pixels or as a step in the develop settings) and its auto
// exposure: the focused image corrected and written again in place, after the user agreed to
// replace the original.
#include "manage/CBrowser.h"

#include "browser/RotateImageFile.h"
#include "manage/MetadataCommandSteps.h"
#include "core/ExifRotateSetting.h"
#include "core/ui/ProgressDialog.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/AutoExposeImageFile.h"
#include "imageio/COriginalsController.h"
#include "imageio/Image.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

namespace {

constexpr UINT ROTATECW = 2155;
constexpr UINT ROTATECCW = 2156;
constexpr UINT AUTOEXPOSURE = 2163;
constexpr UINT kRotateLogTitle = 22023;
constexpr UINT kRotateProgressVerb = 22090;
constexpr UINT kRotateProgressTitle = 22091;
constexpr UINT kRotateProgressPattern = 22092;
constexpr UINT kProgressCountSeparator = 11057;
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

void CBrowser::OnRotate(bool clockwise)
{
    const CDirRefTable selected = SelectedEntries();
    if (selected.GetCount() == 0)
        return;
    CDataManager* manager = GetDataManager();
    std::vector<orquil::browser::RotateCandidate> candidates;
    std::vector<DirEntryRefCountPtr> entries;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            continue;
        orquil::browser::RotateCandidate c;
        c.path = entry->GetPath();
        c.isImage = entry->IsImage();
        c.isMediaFile = entry->IsVideoOrAudio();
        c.exists = entry->Exists();
        c.readOnly = entry->IsReadOnly();
        if (c.isImage && !c.isMediaFile && c.exists && !c.readOnly) {
            Image document(c.path.c_str(), 0);
            c.opens = document.ReadAllPageInfo() == 0;
            c.isJpeg = c.opens && document.GetFormatCode() == MakeFormatId("JPG");
        }
        AssetPtr asset = entry->GetAsset();
        c.developed = asset && asset->IsDeveloped(0);
        c.hasOriginal = manager != nullptr && HasOriginal(c.path, manager);
        candidates.push_back(std::move(c));
        entries.push_back(entry);
    }
    const auto entryOf = [&](const orquil::browser::RotateCandidate& c) -> DirEntryRefCountPtr {
        return entries[static_cast<std::size_t>(&c - candidates.data())];
    };
    orquil::browser::RotateActions actions;
    actions.developRotate = [&](const orquil::browser::RotateCandidate& c, int direction) {
        const DirEntryRefCountPtr entry = entryOf(c);
        AssetPtr asset = entry->GetAsset();
        if (!asset)
            return false;
        const bool editable = !entry->IsRAW() && entry->HasEncoderPlugIn();
        std::u16string text;
        if (editable ? !asset->GetOriginalDevelopSettings(text) : !asset->GetDevelopSettings(text, 0, 0))
            text.clear();
        const std::optional<std::u16string> turned = orquil::browser::AddQuarterTurn(text, direction, entry->IsRAW());
        return turned && asset->SaveDevelopSettings(*turned, entry, nullptr, false);
    };
    // The turns rewrite files the scan may be reading: it stops for the run and starts again after.
    bool scanStopped = false;
    bool watchingSuspended = false;
    ProgressDialog progress;
    bool haveProgress = false;
    actions.start = [&](int) {
        scanStopped = StopBrowsing();
        SuspendFolderWatching();
        watchingSuspended = true;
        haveProgress = progress.Create(nullptr, this, 0, 0, FALSE, FALSE, FALSE) != FALSE;
        if (haveProgress) {
            progress.SetTitleFromResource(kRotateProgressTitle);
            progress.ShowCancelButton(TRUE);
            progress.ShowProgressBar(TRUE);
        }
    };
    actions.proceed = [&](int index, int count) {
        if (!haveProgress)
            return true;
        if (!progress.PumpMessages())
            return false;
        CString message;
        message.Format(orquil::lang::LoadString(kRotateProgressPattern).c_str(),
                       orquil::lang::LoadString(kRotateProgressVerb), index + 1,
                       orquil::lang::LoadString(kProgressCountSeparator), count);
        progress.SetMessageText(message);
        // File i of n fills its own hundredth-part of the bar, the transform's steps within it.
        progress.SetSubRange(index * 100, index * 100 + 100, count * 100);
        progress.SetProgress(0, 100);
        return true;
    };
    actions.transform = [&](const orquil::browser::RotateCandidate& c, int angle) {
        const bool done = RotateImageFile(entryOf(c), static_cast<std::uint32_t>(angle),
                                          haveProgress ? &ProgressDialog::StepCallback : nullptr,
                                          haveProgress ? &progress : nullptr, FALSE) != FALSE;
        if (haveProgress)
            progress.SetProgress(100, 100);
        return done;
    };
    const auto developRotate = std::move(actions.developRotate);
    actions.developRotate = [&](const orquil::browser::RotateCandidate& c, int direction) {
        const bool done = developRotate(c, direction);
        if (haveProgress)
            progress.SetProgress(100, 100);
        return done;
    };
    std::vector<orquil::browser::ProcessingLogLine> log;
    orquil::browser::RotateEntries(candidates, clockwise, actions, log);
    ShowProcessingLog(log, kRotateLogTitle);
    RescanEntries(selected, 1);
    if (scanStopped)
        ScanScope();
    if (watchingSuspended)
        ResumeFolderWatching();
    if (haveProgress)
        progress.Destroy();
}

void CBrowser::RegisterRotateCommands()
{
    OnCommand(ROTATECW, [this] { OnRotate(true); });
    OnCommand(ROTATECCW, [this] { OnRotate(false); });
    for (const UINT id : {ROTATECW, ROTATECCW})
        OnUpdateCommandUI(id, [this](CCmdUI* state) {
            const CDirRefTable selected = SelectedEntries();
            bool rotatable = false;
            for (int i = 0; !rotatable && i < selected.GetCount(); ++i) {
                const DirEntryRefCountPtr entry = selected.GetAt(i);
                rotatable = !entry.IsNull() && entry->IsImage() && !entry->IsVideoOrAudio() && !entry->IsReadOnly();
            }
            state->Enable(rotatable);
        });
    OnCommand(AUTOEXPOSURE, [this] { OnAutoExposure(); });
    OnUpdateCommandUI(AUTOEXPOSURE, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        state->Enable(selected.GetCount() == 1 && !selected.GetAt(0).IsNull() && selected.GetAt(0)->IsImage());
    });
}
