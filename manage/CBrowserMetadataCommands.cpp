// The frame's metadata commands: tag toggle and removing metadata from the selected files.
#include "manage/CBrowser.h"

#include "browser/CFileListController.h"
#include "manage/FileRunProgress.h"
#include "manage/MetadataCommandSteps.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "imageio/COriginalsController.h"
#include "imageio/MetadataLibWriter.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/CImageProcessingErrorLog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Command ids that RegisterMetadataCommands binds to handlers. The ids from kDiscardQuestion on
// are not commands: they go to LoadString, so a missing or renumbered string shows up as wrong
// text and not as a dead command.
constexpr UINT EDIT_TOGGLETAG = 12021;
constexpr UINT EDIT_REMOVEMETADATA = 22480;
constexpr UINT EDIT_DISCARDORIGINALS = 22121;
// The text may hold the marker %1, which OnDiscardOriginals replaces with the number of selected
// entries.
constexpr UINT kDiscardQuestion = 22118;

constexpr UINT kRemoveMetadataDialogTitle = 22361;
constexpr UINT kRemoveExifAndIptc = 22481;
constexpr UINT kRemoveProgramXmp = 22482;
constexpr UINT kRemoveFromCatalogue = 22503;
constexpr UINT kRemoveMetadataQuestion = 22483;
constexpr UINT kRemoveMetadataProgressTitle = 22360;
constexpr UINT kRemoveMetadataProgressPattern = 22362;
// The same id as kRemoveMetadataDialogTitle: changing that string changes both the dialog title
// and the progress text.
constexpr UINT kRemoveMetadataProgressDoing = 22361;
constexpr UINT kDiscardProgressTitle = 22117;
constexpr UINT kDiscardProgressPattern = 22120;
constexpr UINT kDiscardProgressDoing = 22119;
constexpr UINT kMetadataLogTitle = 22023;
constexpr UINT kMetadataProgramTitle = 57344;

// Holds the one chooser shared by all frames. It is a function-local static, so it exists from the
// first call on and stays empty until SetRemoveMetadataChooser fills it.
CBrowser::RemoveMetadataChooser& RemoveMetadataChooserSlot()
{
    static CBrowser::RemoveMetadataChooser chooser;
    return chooser;
}

/// The three boxes of the removal dialog; the catalogue box only counts with the program's XMP.
bool AskRemoveMetadataChoice(QWidget* owner, orquil::browser::RemoveMetadataChoice& choice)
{
    // A chooser that has been set answers in place of the dialog, and its return value and choice
    // are used as they come. The consistency the boxes enforce below does not apply to it.
    if (const auto& chooser = RemoveMetadataChooserSlot())
        return chooser(owner, choice);
    QDialog dialog(owner);
    dialog.setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(kRemoveMetadataDialogTitle)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* exif = new QCheckBox(QString::fromStdU16String(orquil::lang::LoadString(kRemoveExifAndIptc)));
    auto* xmp = new QCheckBox(QString::fromStdU16String(orquil::lang::LoadString(kRemoveProgramXmp)));
    auto* catalogue = new QCheckBox(QString::fromStdU16String(orquil::lang::LoadString(kRemoveFromCatalogue)));
    for (QCheckBox* box : {exif, xmp, catalogue}) {
        box->setChecked(true);
        layout->addWidget(box);
    }
    catalogue->setContentsMargins(20, 0, 0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // Greys out the catalogue box while the XMP box is off, and OK while there is nothing to
    // remove. Disabling a box keeps its check mark, so the final choice has to look at both boxes.
    const auto update = [=] {
        catalogue->setEnabled(xmp->isChecked());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(exif->isChecked() || xmp->isChecked());
    };
    // No first call of update is needed: all boxes start checked, and in that state everything is
    // enabled anyway. The catalogue box is not connected because it influences neither of the two.
    QObject::connect(exif, &QCheckBox::toggled, &dialog, update);
    QObject::connect(xmp, &QCheckBox::toggled, &dialog, update);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The choice is written only after OK; a cancelled dialog leaves the caller's values
    // untouched.
    choice.exifAndIptc = exif->isChecked();
    choice.programXmp = xmp->isChecked();
    // With XMP unchecked and the greyed catalogue box still ticked, this gives false, not the
    // leftover tick.
    choice.fromCatalogue = xmp->isChecked() && catalogue->isChecked();
    return true;
}

/// An entry of the selection as the removal loop sees it.
class EntryRemovalItem : public orquil::browser::IMetadataRemovalItem {
public:
    explicit EntryRemovalItem(DirEntryRefCountPtr entry) : m_entry(std::move(entry)) {}
    std::u16string Path() override { return m_entry->GetPath(); }
    void ResetFileInfo() override
    {
        // An entry without an asset has no file information to renew and is passed over.
        if (AssetPtr asset = m_entry->GetAsset())
            asset->RefreshFileInfo();
    }
    void DropCachedMetadata() override { m_entry->ReloadMetadataKinds(); }
    void ClearCatalogueFields() override
    {
        // Puts the record's fields back to blank: empty texts, rating 0, a zero date and no tag.
        // Keywords and categories are not touched here; OnRemoveMetadata drops them afterwards in
        // one call for all processed entries.
        AssetPtr asset = m_entry->GetAsset();
        if (!asset)
            return;
        constexpr int kMode = 2;
        asset->SetCaption(u"", kMode, false);
        asset->SetRating(0, kMode, false);
        asset->SetNotes(u"", kMode, false);
        asset->SetAuthor(u"", kMode, false);
        asset->SetDatabaseDate(FILETIME{}, kMode, false);
        asset->SetLabel(u"", kMode, false);
        asset->SetTagged(false, kMode, false, false);
    }
    void SaveRecord(bool afterExifRemoval) override { m_entry->SaveRecord(false, afterExifRemoval); }
    void SetEmbedPending(bool pending) override
    {
        if (AssetPtr asset = m_entry->GetAsset())
            asset->SetEmbedPending(pending);
    }
    // Lets OnRemoveMetadata get from the item back to the entry, which the removal interface does
    // not offer.
    const DirEntryRefCountPtr& Entry() const { return m_entry; }

private:
    DirEntryRefCountPtr m_entry;
};

} // namespace

void CBrowser::SetRemoveMetadataChooser(RemoveMetadataChooser chooser)
{
    // Replaces the earlier chooser for every frame; storing an empty one brings the dialog back.
    RemoveMetadataChooserSlot() = std::move(chooser);
}

// Shared by the metadata commands of the frame. Operation, reason and detail arrive as string ids
// and are looked up here, while the path is already text and goes in unchanged.
void CBrowser::ShowProcessingLog(const std::vector<orquil::browser::ProcessingLogLine>& log, UINT title)
{
    CImageProcessingErrorLog errors(orquil::widgets::WidgetFromHandle(GetSafeHwnd()));
    for (const auto& line : log)
        errors.AddRecord(CString(orquil::lang::LoadString(line.operation)), CString(orquil::lang::LoadString(line.reason)),
                         CString(orquil::lang::LoadString(line.detail)), CString(line.path));
    errors.ShowIfAny(CString(orquil::lang::LoadString(title)));
}

// Works in two passes: the first only collects, the second writes. A null entry or a file without
// an asset therefore ends the command before any tag has changed.
void CBrowser::OnToggleTag()
{
    const CDirRefTable selected = SelectedEntries();
    std::vector<orquil::browser::TagItem> items;
    std::vector<AssetPtr> files;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            return;
        const bool folder = entry->IsFolder(0, true, true);
        AssetPtr asset = folder ? AssetPtr() : entry->GetAsset();
        if (!folder && !asset)
            return;
        // Folders are reported to the choice as untagged but never join files, so their own tag is
        // not written.
        items.push_back({folder, asset ? asset->IsTagged(0) : false});
        if (asset)
            files.push_back(asset);
    }
    // One state is chosen for the whole selection, so a mix of tagged and untagged files ends up
    // uniform instead of each file flipping. No value means there is nothing to do.
    const std::optional<bool> state = orquil::browser::ChooseTagState(items);
    if (!state)
        return;
    for (const AssetPtr& asset : files)
        asset->SetTagged(*state, 0, false, false);
    OnDirEntriesChanged(selected);
}

// Asks what to remove, runs the removal file by file, then clears keywords and categories for the
// files that were processed, and finally shows the log and rescans.
void CBrowser::OnRemoveMetadata()
{
    const CDirRefTable selected = SelectedEntries();
    if (selected.GetCount() == 0)
        return;
    // Watching stops before the dialog opens, so each way out from here on must call
    // ResumeFolderWatching.
    SuspendFolderWatching();
    orquil::browser::RemoveMetadataChoice choice;
    const std::u16string question = orquil::lang::LoadString(kRemoveMetadataQuestion);
    const std::u16string caption = orquil::lang::LoadString(kMetadataProgramTitle);
    // The warning box comes up only when the choice was confirmed, because the second test is
    // skipped after a Cancel. Only Yes goes on.
    if (!AskRemoveMetadataChoice(this, choice) ||
        MessageBoxW(GetSafeHwnd(), question.c_str(), caption.c_str(), MB_ICONWARNING | MB_YESNO) != IDYES) {
        ResumeFolderWatching();
        return;
    }
    // owned keeps the items alive and items lends them out as plain pointers. Each item has its
    // own allocation, so growth of the vector does not invalidate the pointers already handed
    // over.
    std::vector<std::unique_ptr<EntryRemovalItem>> owned;
    std::vector<orquil::browser::IMetadataRemovalItem*> items;
    for (int i = 0; i < selected.GetCount(); ++i) {
        if (selected.GetAt(i).IsNull())
            continue;
        owned.push_back(std::make_unique<EntryRemovalItem>(selected.GetAt(i)));
        items.push_back(owned.back().get());
    }
    std::vector<orquil::browser::ProcessingLogLine> log;
    orquil::browser::FileRunProgress progress(
        this, {kRemoveMetadataProgressTitle, kRemoveMetadataProgressPattern, kRemoveMetadataProgressDoing}, true);
    const int count = static_cast<int>(items.size());
    // The stop callback hands Next a rising zero-based index, such as 0, 1, 2 of 3, and turns its
    // answer round: Next returning false means stop.
    int next = 0;
    const auto processed = orquil::browser::RemoveMetadataFromItems(
        items, choice,
        [&progress](const std::u16string& path, bool exif, bool xmp) {
            // Done is called whatever the result, so a file that failed still moves the progress
            // on; the result itself goes back to the removal loop.
            const int result = RemoveMetadata(path, exif, xmp);
            progress.Done();
            return result;
        },
        log, [&] { return !progress.Next(next++, count); });
    // Both flags are tested because a chooser may fill them independently of each other.
    if (choice.programXmp && choice.fromCatalogue && !processed.empty()) {
        EntryList done;
        // The cast holds because items was filled with nothing but EntryRemovalItem objects, which
        // owned still keeps alive.
        for (auto* item : processed)
            done.push_back(static_cast<EntryRemovalItem*>(item)->Entry());
        if (CDataManager* manager = GetDataManager()) {
            if (CKeywordManager* keywords = manager->GetKeywordManager())
                keywords->RemoveAllKeywordsFromEntries(done, false);
            if (CCategoryManager* categories = manager->GetCategoryManager())
                categories->UncategorizeEntries(done, false);
        }
        // Sent once after both managers were asked, even when one of them is absent.
        NotifyCategoryAssignmentsChanged();
    }
    // Takes the items the run handed back, not the whole selection.
    orquil::browser::FinishMetadataRemoval(processed, choice);
    ShowProcessingLog(log, kMetadataLogTitle);
    ResumeFolderWatching();
    // Covers the full selection, including files the run did not get to.
    RescanEntries(selected, 1);
}

/// An editable image: not RAW, and an encoder writes its format.
static bool IsEditableImageForDiscard(const DirEntryRefCountPtr& entry)
{
    // The null test comes first, so a true answer also tells the caller that the entry may be
    // dereferenced.
    return !entry.IsNull() && !entry->IsRAW() && entry->HasEncoderPlugIn();
}

// The entry must not be null. A developed picture answers without a search for its original, and
// with no manager the develop state alone decides.
static bool IsDevelopedOrKeepsOriginal(const DirEntryRefCountPtr& entry, ISaverDataManager* manager)
{
    AssetPtr asset = entry->GetAsset();
    return (asset && asset->IsDeveloped(0)) || (manager != nullptr && HasOriginal(entry->GetPath(), manager));
}

void CBrowser::OnDiscardOriginals()
{
    const CDirRefTable selected = SelectedEntries();
    if (selected.GetCount() == 0)
        return;
    std::u16string question = orquil::lang::LoadString(kDiscardQuestion);
    const std::u16string count = orquil::text::Utf8ToUtf16(std::to_string(selected.GetCount()));
    // Only the first marker is replaced: for 12 entries "%1 files" becomes "12 files". A text
    // without the marker is shown as it is.
    if (const std::size_t at = question.find(u"%1"); at != std::u16string::npos)
        question.replace(at, 2, count);
    const std::u16string caption = orquil::lang::LoadString(kMetadataProgramTitle);
    if (MessageBoxW(GetSafeHwnd(), question.c_str(), caption.c_str(), MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    CDataManager* manager = GetDataManager();
    // The discard actions below refer to this object, so it must outlive the candidates.
    COriginalsController originals(manager);
    std::vector<orquil::browser::DiscardCandidate> candidates;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            continue;
        const DirEntryRefCountPtr parent = entry->GetParent();
        // Nothing is discarded yet. A candidate carries whether there is something to discard,
        // whether its folder exists but takes no items, the action to run and the path for the
        // log. The action holds its own reference to the entry.
        candidates.push_back({IsDevelopedOrKeepsOriginal(entry, manager),
                              !parent.IsNull() && parent->Exists() && !parent->CanAddItems(),
                              [&originals, entry, manager] {
                                  return originals.DiscardOriginal(MakeSaverEntry(entry, manager));
                              },
                              entry->GetPath()});
    }
    std::vector<orquil::browser::ProcessingLogLine> log;
    {
        orquil::browser::FileRunProgress progress(
            this, {kDiscardProgressTitle, kDiscardProgressPattern, kDiscardProgressDoing}, false);
        // The answer of Next is dropped: this run offers no way to stop it. The enclosing block
        // ends the progress before the log is shown.
        orquil::browser::DiscardKeptOriginals(candidates, log,
                                              [&progress](int index, int count) { progress.Next(index, count); });
    }
    ShowProcessingLog(log, kMetadataLogTitle);
    OnDirEntriesChanged(selected);
}

// Pairs each command with a handler that decides whether it is enabled. The last two calls bring
// in the commands registered elsewhere in the frame.
void CBrowser::RegisterMetadataCommands()
{
    OnCommand(EDIT_DISCARDORIGINALS, [this] { OnDiscardOriginals(); });
    OnUpdateCommandUI(EDIT_DISCARDORIGINALS, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        // Every entry must be an editable image and at least one must have something to discard.
        // Two editable images, one of them developed, enable the command; adding a RAW file clears
        // every, ends the loop and disables it.
        bool every = selected.GetCount() > 0;
        bool some = false;
        for (int i = 0; every && i < selected.GetCount(); ++i) {
            every = IsEditableImageForDiscard(selected.GetAt(i));
            // The test of every also keeps a null entry away from the helper, and once some is
            // true no further originals are looked up.
            some = some || (every && IsDevelopedOrKeepsOriginal(selected.GetAt(i), GetDataManager()));
        }
        state->Enable(every && some);
    });
    OnCommand(EDIT_TOGGLETAG, [this] { OnToggleTag(); });
    OnUpdateCommandUI(EDIT_TOGGLETAG, [this](CCmdUI* state) { state->Enable(SelectedEntries().GetCount() > 0); });
    OnCommand(EDIT_REMOVEMETADATA, [this] { OnRemoveMetadata(); });
    OnUpdateCommandUI(EDIT_REMOVEMETADATA, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        bool enabled = selected.GetCount() > 0;
        // One null entry, folder or read-only file in the selection is enough to disable the
        // removal.
        for (int i = 0; enabled && i < selected.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            enabled = !entry.IsNull() && entry->IsFile() && !entry->IsReadOnly();
        }
        state->Enable(enabled);
    });
    RegisterFileExchangeCommands();
    RegisterRotateCommands();
}
