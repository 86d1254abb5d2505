// The frame's quarter turns (in the pixels or as a step in the develop settings) and its auto
// exposure: the focused image corrected and written again in place, after the user agreed to
// replace the original.
#include "manage/CBrowser.h"

#include "browser/RotateImageFile.h"
#include "manage/FileRunProgress.h"
#include "manage/MetadataCommandSteps.h"
#include "core/ExifRotateSetting.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/AutoExposeImageFile.h"
#include "imageio/COriginalsController.h"
#include "imageio/Image.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <memory>

namespace {

// The first three values are the command ids bound in RegisterRotateCommands; the others are text
// ids for the log, the progress display and the caption of the confirmation.
constexpr UINT ROTATECW = 2155;
constexpr UINT ROTATECCW = 2156;
constexpr UINT AUTOEXPOSURE = 2163;
constexpr UINT kRotateLogTitle = 22023;
constexpr UINT kRotateProgressVerb = 22090;
constexpr UINT kRotateProgressTitle = 22091;
constexpr UINT kRotateProgressPattern = 22092;
constexpr UINT kAutoExposureProgramTitle = 57344;

} // namespace

void CBrowser::OnAutoExposure()
{
    const CDirRefTable selected = SelectedEntries();
    // The same test decides whether the command is enabled, but it is repeated here because the
    // handler reads the selection afresh. The count is tested first, so GetAt(0) is never reached
    // on an empty selection.
    if (selected.GetCount() != 1 || selected.GetAt(0).IsNull() || !selected.GetAt(0)->IsImage())
        return;
    const DirEntryRefCountPtr entry = selected.GetAt(0);
    const std::u16string caption = orquil::lang::LoadString(kAutoExposureProgramTitle);
    if (MessageBoxW(GetSafeHwnd(), u"This is going to replace your original.  Are you sure?", caption.c_str(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Watching is off only while the file is being written, and every path past this point reaches
    // the matching resume. The early returns above leave it untouched.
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
    // The two vectors grow in step, one push each per non-null entry, and entryOf depends on that.
    // With a null second entry among three, candidates 0 and 1 pair with entries 0 and 1, not with
    // selection indexes 0 and 2.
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
        // The file is opened only once the cheaper checks have passed. For any other entry, opens
        // and isJpeg keep their initial values, yet the candidate is still handed on to
        // RotateEntries.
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
    // The index comes from the address of c, so c must be a reference to an element inside
    // candidates itself; a copy would give a meaningless index. For the same reason candidates
    // must not change while the actions run.
    const auto entryOf = [&](const orquil::browser::RotateCandidate& c) -> DirEntryRefCountPtr {
        return entries[static_cast<std::size_t>(&c - candidates.data())];
    };
    const auto storeTurn = [&](const orquil::browser::RotateCandidate& c, int direction) {
        const DirEntryRefCountPtr entry = entryOf(c);
        AssetPtr asset = entry->GetAsset();
        if (!asset)
            return false;
        // Non-RAW files with an encoder plug-in start from the original develop settings, all
        // others from the current ones. If the chosen read fails, the turn is added to an empty
        // text.
        const bool editable = !entry->IsRAW() && entry->HasEncoderPlugIn();
        std::u16string text;
        if (editable ? !asset->GetOriginalDevelopSettings(text) : !asset->GetDevelopSettings(text, 0, 0))
            text.clear();
        // An empty result means there is no new text to store, so nothing is saved and the step
        // reports failure.
        const std::optional<std::u16string> turned = orquil::browser::AddQuarterTurn(text, direction, entry->IsRAW());
        return turned && asset->SaveDevelopSettings(*turned, entry, nullptr, false);
    };
    // The turns rewrite files the scan may be reading: it stops for the run and starts again after.
    orquil::browser::RotateActions actions;
    // Both flags stay false if start is never called, and the end of the method then restarts
    // nothing.
    bool scanStopped = false;
    bool watchingSuspended = false;
    std::unique_ptr<orquil::browser::FileRunProgress> progress;
    // This has to run before the other actions, since they dereference progress without a check
    // and it is created only here.
    actions.start = [&](int) {
        scanStopped = StopBrowsing();
        SuspendFolderWatching();
        watchingSuspended = true;
        progress = std::make_unique<orquil::browser::FileRunProgress>(
            this, orquil::browser::FileRunProgress::Texts{kRotateProgressTitle, kRotateProgressPattern, kRotateProgressVerb},
            true);
    };
    actions.proceed = [&](int index, int count) { return progress->Next(index, count); };
    actions.transform = [&](const orquil::browser::RotateCandidate& c, int angle) {
        ProgressDialog* dialog = progress->Dialog();
        // Without a dialog, the callback is null as well, so the callback never gets a null dialog
        // as its context.
        const bool done = RotateImageFile(entryOf(c), static_cast<std::uint32_t>(angle),
                                          dialog ? &ProgressDialog::StepCallback : nullptr, dialog, FALSE) != FALSE;
        progress->Done();
        return done;
    };
    actions.developRotate = [&](const orquil::browser::RotateCandidate& c, int direction) {
        const bool done = storeTurn(c, direction);
        progress->Done();
        return done;
    };
    std::vector<orquil::browser::ProcessingLogLine> log;
    orquil::browser::RotateEntries(candidates, clockwise, actions, log);
    ShowProcessingLog(log, kRotateLogTitle);
    RescanEntries(selected, 1);
    // The scan restarts only if StopBrowsing returned true.
    if (scanStopped)
        ScanScope();
    if (watchingSuspended)
        ResumeFolderWatching();
    progress.reset();
}

void CBrowser::RegisterRotateCommands()
{
    OnCommand(ROTATECW, [this] { OnRotate(true); });
    OnCommand(ROTATECCW, [this] { OnRotate(false); });
    for (const UINT id : {ROTATECW, ROTATECCW})
        OnUpdateCommandUI(id, [this](CCmdUI* state) {
            const CDirRefTable selected = SelectedEntries();
            bool rotatable = false;
            // One suitable entry is enough, and the loop stops there: a video, a read-only image
            // and a writable image together enable both commands. Whether the file exists and
            // opens is left to OnRotate, which keeps file reads out of this handler.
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
