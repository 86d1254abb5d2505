// The frame's develop-settings commands: copy the focused picture's settings (the groups the user
// picks) to the clipboard, paste them onto the selection, and apply a develop preset. Every
// change goes through the pictures' own settings store, as the rotate commands' do.
#include "manage/CBrowser.h"

#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "manage/CDevelopCopySettingsDlg.h"
#include "manage/DevelopPresetList.h"
#include "manage/FileRunProgress.h"
#include "manage/MetadataCommandSteps.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/DevelopSettingsExchange.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/COriginalsController.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

namespace {

constexpr UINT kDevelopLogTitle = 22023;
// The first text is asked when more than one picture will be changed, the second for exactly one;
// ApplyDevelopSettings picks by the number of pictures it will write.
constexpr UINT kDevelopOriginalsQuestion = 22003;
constexpr UINT kDevelopOriginalQuestion = 22581;
constexpr UINT kDevelopProgramTitle = 57344;
constexpr UINT kDevelopProgressTitle = 22002;
constexpr UINT kDevelopProgressPattern = 22020;
constexpr UINT kDevelopProgressDoing = 11152;

// Dereferences the entry at once, so callers check for a null one first. RAW pictures are never
// editable in this sense, whatever encoder they have.
bool IsDevelopEditable(const DirEntryRefCountPtr& entry) { return !entry->IsRAW() && entry->HasEncoderPlugIn(); }

/// The settings the entry carries now: an editable picture's live with its kept original.
bool ReadDevelopEntrySettings(const DirEntryRefCountPtr& entry, std::u16string& text)
{
    // False means only that there is no asset. An entry with an asset but no settings gives true
    // with an empty text, and the callers treat the two cases differently.
    AssetPtr asset = entry->GetAsset();
    if (!asset)
        return false;
    const bool read = IsDevelopEditable(entry) ? asset->GetOriginalDevelopSettings(text) : asset->GetDevelopSettings(text, 0, 0);
    // An unsuccessful read may leave something in the text. Clearing it gives callers one sign for
    // "no settings": MergeDevelopSettings then skips parsing, and OnCopyDevelopSettings stops.
    if (!read)
        text.clear();
    return true;
}

} // namespace

// Made on first use and kept with the frame. Creating the list does not call Load;
// ReloadDevelopPresetNames does.
DevelopPresetList& CBrowser::DevelopPresets()
{
    if (!m_developPresets)
        m_developPresets = std::make_shared<DevelopPresetList>();
    return *m_developPresets;
}

// The order of the names matters: the name at position i belongs to command DEVELOP_PRESET_FIRST +
// i, which OnApplyDevelopPreset turns back into an index into this same list. Names shown from an
// earlier load may therefore no longer match the commands after another one.
std::vector<std::u16string> CBrowser::ReloadDevelopPresetNames()
{
    DevelopPresets().Load();
    std::vector<std::u16string> names;
    for (const DevelopPresetItem& preset : DevelopPresets().GetPresets())
        names.push_back(preset.name);
    return names;
}

// Lays the masked groups over the entry's own settings and returns the full text to store. No
// value means the entry must be left as it is; the caller logs that as a failure.
std::optional<std::u16string> CBrowser::MergeDevelopSettings(const DirEntryRefCountPtr& entry,
                                                              const CDevelopParams& settings,
                                                              const DevelopGroupMask& mask)
{
    std::u16string current;
    if (entry.IsNull() || !ReadDevelopEntrySettings(entry, current))
        return std::nullopt;
    CDevelopParams merged(entry->IsRAW() ? 1 : 0);
    // Settings that cannot be read are never replaced by defaults plus the pasted groups.
    if (!current.empty() && ParseDevelopSettings(current, merged) == 0)
        return std::nullopt;
    // Groups outside the mask keep the values just parsed from the entry. With only one group in
    // the mask, that one comes from the paste and the rest stay the picture's own.
    CopyDevelopGroups(settings, merged, mask);
    std::u16string text;
    // All groups are written, not just the masked ones, so the text that gets saved still carries
    // the settings the paste did not touch.
    WriteAllDevelopSettings(merged, text);
    return text;
}

// Paste and presets both end here. The selection is sorted into work and log entries first, then
// the user is asked, and only then is anything written, so a refusal leaves every picture
// untouched.
void CBrowser::ApplyDevelopSettings(const CDevelopParams& settings, const DevelopGroupMask& mask)
{
    if (mask.Empty())
        return;
    const CDirRefTable selected = SelectedEntries();
    // Each way out below this line has to call ResumeFolderWatching; a new early return must do so
    // too.
    SuspendFolderWatching();
    orquil::browser::ProcessingLog log;
    std::vector<DirEntryRefCountPtr> work;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            continue;
        orquil::browser::DevelopCandidate candidate;
        candidate.isMediaFile = entry->IsVideoOrAudio();
        candidate.isImage = entry->IsImage();
        candidate.exists = entry->Exists(false);
        candidate.readOnly = entry->IsReadOnly();
        switch (orquil::browser::ClassifyDevelopTarget(candidate)) {
        // Skipped entries leave no trace in the log, unlike missing and read-only ones, which are
        // reported by path.
        case orquil::browser::DevelopTarget::Skip: break;
        case orquil::browser::DevelopTarget::Missing:
            log.push_back({orquil::browser::kOperationString, orquil::browser::kMissingReason,
                           orquil::browser::kDevelopDetail, entry->GetPath()});
            break;
        case orquil::browser::DevelopTarget::ReadOnly:
            log.push_back({orquil::browser::kOperationString, orquil::browser::kReadOnlyReason,
                           orquil::browser::kDevelopDetail, entry->GetPath()});
            break;
        case orquil::browser::DevelopTarget::Work: work.push_back(entry); break;
        }
    }
    // The log can still hold missing or read-only pictures here, so it is shown even though
    // nothing will be written.
    if (work.empty()) {
        ShowProcessingLog(log, kDevelopLogTitle);
        ResumeFolderWatching();
        return;
    }
    // A kept original is replaced by the developed picture: the user agrees once for all.
    CDataManager* manager = GetDataManager();
    // One kept original among the pictures is enough to ask. Without a data manager none can be
    // looked up, and no question is asked.
    bool anyOriginal = false;
    for (const DirEntryRefCountPtr& entry : work)
        anyOriginal = anyOriginal || (manager != nullptr && HasOriginal(entry->GetPath(), manager));
    if (anyOriginal) {
        // The wording follows the number of pictures to write, not the number with originals: five
        // pictures of which one has an original get the plural question.
        const std::u16string question =
            orquil::lang::LoadString(work.size() > 1 ? kDevelopOriginalsQuestion : kDevelopOriginalQuestion);
        const std::u16string caption = orquil::lang::LoadString(kDevelopProgramTitle);
        if (MessageBoxW(GetSafeHwnd(), question.c_str(), caption.c_str(), MB_ICONWARNING | MB_OKCANCEL) != IDOK) {
            ResumeFolderWatching();
            return;
        }
    }
    CDirRefTable changed;
    {
        // What is done before a Cancel stays done.
        orquil::browser::FileRunProgress progress(
            this, {kDevelopProgressTitle, kDevelopProgressPattern, kDevelopProgressDoing}, true);
        // The enclosing block ends the progress object's life before the log is shown and the
        // folders are watched again.
        const int count = static_cast<int>(work.size());
        for (int i = 0; i < count && progress.Next(i, count); ++i) {
            const DirEntryRefCountPtr& entry = work[static_cast<std::size_t>(i)];
            const std::optional<std::u16string> text = MergeDevelopSettings(entry, settings, mask);
            AssetPtr asset = entry->GetAsset();
            // The text is tested before it is dereferenced. A failed merge, a missing asset and a
            // failed save all end as the same log entry.
            const bool stored = text && asset && asset->SaveDevelopSettings(*text, entry, nullptr, false);
            // Called before the result is looked at, so a failed picture counts as finished as
            // well.
            progress.Done();
            if (!stored) {
                log.push_back({orquil::browser::kOperationString, orquil::browser::kRotateFailedReason,
                               orquil::browser::kDevelopDetail, entry->GetPath()});
                continue;
            }
            changed.Add(entry);
        }
    }
    ShowProcessingLog(log, kDevelopLogTitle);
    ResumeFolderWatching();
    // Only pictures whose settings were stored are announced as changed, while the rescan below
    // takes the whole selection, skipped and failed entries included.
    if (changed.GetCount() > 0)
        OnDirEntriesUpdated(changed);
    RescanEntries(selected, 1);
}

// Any failure or a cancelled dialog returns before the last call, so the clipboard keeps what it
// held.
void CBrowser::OnCopyDevelopSettings()
{
    DirEntryRefCountPtr entry;
    GetFocusedEntry(entry, 6);
    std::u16string text;
    if (entry.IsNull() || !ReadDevelopEntrySettings(entry, text) || text.empty())
        return;
    CDevelopParams params(entry->IsRAW() ? 1 : 0);
    if (ParseDevelopSettings(text, params) == 0)
        return;
    // The dialog opens with every group chosen. What it leaves in the mask decides what is
    // written, and confirming with no group counts as a cancel.
    DevelopGroupMask mask;
    mask.SetAll();
    CDevelopCopySettingsDlg dialog(this, mask);
    if (dialog.DoModal() != IDOK || mask.Empty())
        return;
    std::u16string copied;
    WriteDevelopSettings(params, mask, copied);
    CopyDevelopSettingsToClipboard(copied);
}

void CBrowser::OnPasteDevelopSettings()
{
    const std::optional<std::u16string> text = PasteDevelopSettingsFromClipboard();
    // A settings text is a few kilobytes; a block past the limit of the exchange files is no such text.
    if (!text || text->empty() || text->size() > orquil::develop::kMaxRppFileSize)
        return;
    // The mask starts empty and is filled by the parse, so just the groups named in the text reach
    // the selection.
    CDevelopParams params(0);
    DevelopGroupMask mask;
    if (ParseDevelopSettingsGroups(*text, params, mask) == 0)
        return;
    ApplyDevelopSettings(params, mask);
}

void CBrowser::OnApplyDevelopPreset(UINT id)
{
    const std::vector<DevelopPresetItem>& presets = DevelopPresets().GetPresets();
    // The subtraction is unsigned: an id below the range wraps to a huge index and fails the same
    // test as one past the end. With three presets, offsets 0 to 2 pass and 3 is refused.
    const std::size_t index = id - DEVELOP_PRESET_FIRST;
    if (index >= presets.size())
        return;
    const std::u16string text = DevelopPresetList::ResolveSettings(presets[index].settings);
    if (text.empty() || text.size() > orquil::develop::kMaxRppFileSize)
        return;
    CDevelopParams params(0);
    DevelopGroupMask mask;
    if (ParseDevelopSettingsGroups(text, params, mask) == 0)
        return;
    ApplyDevelopSettings(params, mask);
}

void CBrowser::RegisterDevelopCommands()
{
    OnCommand(DEVELOP_COPYSETTINGS, [this] { OnCopyDevelopSettings(); });
    OnUpdateCommandUI(DEVELOP_COPYSETTINGS, [this](CCmdUI* state) {
        // Copying needs exactly one selected picture that is already developed; the count is
        // tested first, which spares larger selections the asset lookup. Pasting depends on the
        // clipboard alone, and ApplyDevelopSettings sorts out unsuitable entries later.
        bool developed = false;
        if (SelectedEntries().GetCount() == 1) {
            DirEntryRefCountPtr entry;
            GetFocusedEntry(entry, 6);
            AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
            developed = asset && asset->IsDeveloped(0);
        }
        state->Enable(developed);
    });
    OnCommand(DEVELOP_PASTESETTINGS, [this] { OnPasteDevelopSettings(); });
    OnUpdateCommandUI(DEVELOP_PASTESETTINGS,
                      [](CCmdUI* state) { state->Enable(IsDevelopSettingsOnClipboard()); });
    OnCommandRange(DEVELOP_PRESET_FIRST, DEVELOP_APPLYPRESET_LAST, [this](UINT id) { OnApplyDevelopPreset(id); });
    // A preset is offered as developing is: for a writable picture the developer can open.
    OnUpdateCommandUIRange(DEVELOP_PRESET_FIRST, DEVELOP_APPLYPRESET_LAST,
                           [this](CCmdUI* state) { state->Enable(SelectionHasEditable(true) ? TRUE : FALSE); });
}
