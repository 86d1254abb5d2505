// The frame's metadata editing commands: copying and pasting metadata between pictures, captions
// (Describe), keywords, metadata presets, restoring originals and develop states, new develop
// previews and turning a picture upright by its orientation field.
#include "manage/CBrowser.h"

#include "shell/services/ShellConstants.h"
#include "browser/CFileListController.h"
#include "browser/RotateImageFile.h"
#include "manage/AutoRotateEntry.h"
#include "manage/FileRunProgress.h"
#include "manage/MetadataEditDialogs.h"
#include "manage/MetadataEditSteps.h"
#include "core/ExifRotateSetting.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/CMetadataClipboard.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imageio/AutoExposeImageFile.h"
#include "imageio/COriginalsController.h"
#include "imageio/Image.h"
#include "imageio/RotateImageFileInPlace.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "panes/CPasteMetadataWorker.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/workspaces/CCopyMetadataDialog.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropsMainDlg.h"
#include "properties/presets/CMetadataPresetsDlg.h"
#include "shell/options/OptionsPageServices.h"
#include "options/GeneralOptions.h"
#include "options/GlobalOptions.h"
#include "ui/dialogs/CNoShowMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>


namespace {


// Command ids bound in RegisterMetadataEditCommands, so they must agree with the ids the menus
// send.
constexpr UINT EDIT_COPYMETADATA = 22781;
constexpr UINT EDIT_PASTEMETADATA = 22782;
constexpr UINT EDIT_METADATAPRESETS = 22808;
constexpr UINT EDIT_DESCRIBE = 2412;
constexpr UINT EDIT_SETKEYWORDS = 2436;
constexpr UINT AUTOROTATE = 11014;
constexpr UINT RESTOREORIGINAL = 21485;
constexpr UINT RESTOREDEVELOPED = 21901;
constexpr UINT DATABASE_REBUILDPREVIEWS = 12022;
// The presets submenu: its placeholder, and one command per preset.
constexpr DWORD kMetadataPresetPlaceholder = 36099;
// Fifty ids, 36100 to 36149, are set aside for presets. The preset at position i of
// ListMetadataPresets has the id 36100 + i, both when the menu is filled and when a choice comes
// back.
constexpr DWORD kFirstMetadataPreset = 36100;
constexpr DWORD kLastMetadataPreset = 36149;

constexpr UINT kMeLogTitle = 22023;
constexpr UINT kMeProgressPattern = 22020;
constexpr UINT kRestoreDevelopedProgressTitle = 22002;
constexpr UINT kRestoreDevelopedProgressDoing = 11152;
constexpr UINT kRestoreOriginalProgressTitle = 22310;
constexpr UINT kRestoreOriginalProgressDoing = 22311;
constexpr UINT kMeProgramTitle = 57344;
constexpr UINT kMeNoKeywordCatalogue = 22859;
// Field numbers for the metadata getters: the orientation is read in MeReadOrientation, the
// keywords are read again in MeChangeKeywords.
constexpr int kOrientationField = 57;
constexpr int kKeywordsField = 22;

// Registry value names for the place of the caption dialog; reading and writing must use the same
// pair.
constexpr char16_t kCaptionLeftValue[] = u"SetCaptionDlgLeft";
constexpr char16_t kCaptionTopValue[] = u"SetCaptionDlgTop";

// One runner for all frames, created empty on the first call. RunMetadataDialog consults it before
// it opens a dialog itself.
CBrowser::MetadataDialogRunner& MetadataDialogRunnerSlot()
{
    static CBrowser::MetadataDialogRunner runner;
    return runner;
}

std::u16string MeText(UINT id)
{
    return orquil::lang::LoadString(id);
}

// Separates the two ways of restoring: an editable picture gets its kept original back, while for
// the others OnRestoreOriginal clears the develop settings.
bool MeIsEditable(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && !entry->IsRAW() && entry->HasEncoderPlugIn();
}

// Accepts a null entry and one without an asset; both count as not developed.
bool MeIsDeveloped(const DirEntryRefCountPtr& entry)
{
    AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    return asset && asset->IsDeveloped(0);
}

// The entry must not be null. It is the parent that is examined, and its kind is asked for only
// once it is known to have a folder object.
bool MeInArchive(const DirEntryRefCountPtr& entry)
{
    const DirEntryRefCountPtr parent = entry->GetParent();
    if (parent.IsNull() || !parent->HasFolderObject())
        return false;
    const FolderKind kind = parent->GetFolderKind();
    return kind == kFolderArchive || kind == kFolderPrivateArchive;
}

bool MeOnCataloguedDisc(const DirEntryRefCountPtr& entry)
{
    const DirEntryRefCountPtr parent = entry->GetParent();
    return !parent.IsNull() && parent->IsOfflineDiscFolder();
}

// Reads the code from its lowest byte up and leaves out zero bytes and blanks. For 0x2047504A the
// bytes are 4A, 50, 47 and 20, which gives "JPG"; a code of 0 gives an empty name.
std::string MeFormatName(std::uint32_t code)
{
    std::string name;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c != 0 && c != ' ')
            name.push_back(c);
    }
    return name;
}

/// The keyword paths ("A|B") the entry carries in the catalogue, in the catalogue's order.
std::vector<std::u16string> MeKeywordPaths(CDataManager* manager, const DirEntryRefCountPtr& entry)
{
    // Stays empty without a catalogue, after a failed query and for an entry with no keywords;
    // callers cannot tell these apart.
    std::vector<std::u16string> paths;
    CKeywordManager* keywords = manager ? manager->GetKeywordManager() : nullptr;
    std::vector<MetadataIDEntry> status;
    if (!keywords || !keywords->GetKeywordStatusList({entry}, status))
        return paths;
    for (const MetadataIDEntry& row : status) {
        std::u16string path;
        KeywordRecord record;
        // Up through the parents to the root; a broken chain ends the walk rather than looping.
        for (std::int64_t id = row.id, depth = 0; id != 0 && depth < 64 && keywords->GetKeywordInfo(id, record);
             ++depth) {
            // Each parent goes in front of what is already there: "Rome", then "Italy|Rome", then
            // "Places|Italy|Rome". If a parent's record cannot be read, the part built so far is
            // kept.
            path = path.empty() ? record.NAME : record.NAME + u"|" + path;
            // A keyword that names itself as its parent is treated as a root. Longer circles are
            // cut off by the depth limit of 64.
            id = record.PRNT_ID == id ? 0 : record.PRNT_ID;
        }
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

void MeWarn(HWND owner, UINT text)
{
    const std::u16string message = MeText(text);
    const std::u16string caption = MeText(kMeProgramTitle);
    MessageBoxW(owner, message.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

/// The files of the selection that are pictures with a catalogue record.
std::vector<DirEntryRefCountPtr> MeCataloguePictures(const CDirRefTable& selected)
{
    // Everything returned is non-null, is no folder and has an asset. OnDescribe and
    // MeChangeKeywords rely on this and use GetAsset() without a test.
    std::vector<DirEntryRefCountPtr> pictures;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (!entry.IsNull() && !entry->IsFolder(0, true, true) && entry->GetAsset())
            pictures.push_back(entry);
    }
    return pictures;
}

/// Adds and removes keyword paths on every entry; false when the catalogue refused a request.
bool MeChangeKeywords(CDataManager* manager, const std::vector<DirEntryRefCountPtr>& entries,
                    const orquil::browser::KeywordEdit& edit)
{
    CKeywordManager* keywords = manager ? manager->GetKeywordManager() : nullptr;
    if (!keywords)
        return false;
    // Collects failures without stopping, so one refused keyword does not keep the others from
    // being assigned.
    bool ok = true;
    std::vector<std::int64_t> added;
    for (const std::u16string& path : edit.add) {
        std::int64_t id = 0;
        // Turns the path into an id. The ids are gathered first so that all new keywords go to all
        // entries in a single call.
        if (keywords->FindOrAddKeywordPath(path, id, nullptr))
            added.push_back(id);
        else
            ok = false;
    }
    const EntryList list(entries.begin(), entries.end());
    // The call stands before "&& ok" on purpose: the other way round, an earlier failure would
    // skip the assignment altogether.
    if (!added.empty())
        ok = keywords->AssignKeywordsToEntries(added, list, nullptr, false) && ok;
    for (const std::u16string& path : edit.remove) {
        std::int64_t id = 0;
        if (keywords->FindOrAddKeywordPath(path, id, nullptr))
            ok = keywords->RemoveKeywordFromEntries(id, list) && ok;
    }
    // The entries' cached keywords are read again.
    for (const DirEntryRefCountPtr& entry : entries) {
        // The value is thrown away; the read is made for its effect on the entry.
        MetadataValue renewed;
        entry->GetAsset()->GetMetadataValue(kKeywordsField, renewed, kReadCatalogOnly);
    }
    return ok;
}

/// The catalogue's background engine, when the application runs one.
CBackgroundEngine* MeBackgroundEngine()
{
    // The callback itself may be unset. Callers get null for that as well as for an engine that is
    // not there, and must test for it.
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    return callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
}

/// The entry's EXIF orientation: the catalogue's field when it holds one, else the file's own
/// tag; false when neither is there.
bool MeReadOrientation(const DirEntryRefCountPtr& entry, int& orientation)
{
    MetadataValue value;
    // The catalogue may answer with a number or with text; text is translated back to a number.
    // Only 1 to 8 are accepted, and anything else falls through to the file.
    if (entry->GetMetadata(kOrientationField, value, 0, true) && value.IsSet()) {
        std::int32_t number = 0;
        if (!value.GetInt(number)) {
            std::u16string text;
            value.GetDisplayText(text);
            number = orquil::browser::OrientationFromText(text);
        }
        // A field no catalogue binds holds the tag's display text, not its number: the file
        // then answers.
        if (number >= 1 && number <= 8) {
            orientation = number;
            return true;
        }
    }
    // For a shortcut the picture it points to is read; a target that cannot be found ends the
    // search.
    DirEntryRefCountPtr file = entry->IsShortcut() ? entry->GetShortcutTarget() : entry;
    if (file.IsNull())
        return false;
    // This opens the file and reads its page information, which makes the fallback far more costly
    // than the catalogue. The update handler of AUTOROTATE therefore calls this function after its
    // cheaper tests.
    Image image(file->GetPath().c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return false;
    ExifMetadata* exif = image.GetPageExifMetadata(-1);
    // 274 is the EXIF orientation tag. The standard stores it as exactly one 16-bit number, type
    // 3, and an item of another shape is refused.
    const ExifMetadataItem* item = exif ? exif->FindItem(274) : nullptr;
    if (item == nullptr || item->count != 1 || item->type != 3)
        return false;
    std::uint16_t number = 0;
    // The value sits inside the item itself, and copying the bytes avoids reading them through a
    // pointer of the wrong type.
    std::memcpy(&number, item->value.inlineBytes, sizeof number);
    orientation = number;
    return true;
}

/// The question icon of the message boxes.
constexpr int kQuestionIcon = 32514;

/// The frame as AutoRotateEntry sees it.
class FrameAutoRotateHost final : public orquil::browser::IAutoRotateHost {
public:
    // Keeps a reference to the frame, so the host must not outlive it; AutoRotateEntry creates one
    // on the stack for each call.
    explicit FrameAutoRotateHost(CBrowser& frame, bool confirm = false) : m_frame(frame), m_confirm(confirm) {}
    bool ReadOrientation(const DirEntryRefCountPtr& entry, int& orientation) override
    {
        if (!MeReadOrientation(entry, orientation))
            return false;
        // Remembered because Transform is given only an angle. With angle 0 it works from this
        // number, so a successful read has to come first.
        m_orientation = orientation;
        return true;
    }
    bool IsHeldBack(const DirEntryRefCountPtr&) override { return false; }
    bool IsExifRotateOn() override { return orquil::ReadExifRotateSetting() != 0; }
    bool ConfirmRotate() override
    {
        // Without confirmation the answer is yes and no box is shown.
        if (!m_confirm)
            return true;
        COkCancelNoShowMessageBox box(11005, 165, 1034, kQuestionIcon, FALSE, &m_frame, 0, 0, FALSE);
        if (box.DoModal() != IDOK)
            return false;
        // The wish not to be asked again is stored only with OK; after a Cancel the warning stays
        // on. If the options are absent or cannot be locked, the turn still goes ahead.
        if (box.IsDontShowChecked())
            if (COptions* options = m_frame.GetFrameOptions()) {
                auto group = options->GetGenericOptions();
                auto guard = group.GetGuard();
                if (CGenericOptions* values = guard.Lock())
                    values->AutoRotateBrowserWarning = 0;
            }
        return true;
    }
    bool Transform(const DirEntryRefCountPtr& file, int angle) override
    {
        // The file is rewritten with the watchers off; OnRotated brings the display up to date
        // instead. There is one way out below, so the matching resume is always reached.
        m_frame.SuspendFolderWatching();
        bool jpeg = false;
        {
            // The inner block ends the probe's life before the file is written.
            Image probe(file->GetPath().c_str(), 0);
            // A file whose page information cannot be read does not count as a JPEG and goes to
            // the other branch.
            jpeg = probe.ReadAllPageInfo() == 0 && probe.GetFormatCode() == MakeFormatId("JPG");
        }
        // A JPEG turns only losslessly; other files are decoded and encoded again.
        bool done = false;
        // Angle 0 stands for turning upright by the remembered orientation; any other value is the
        // rotation itself. Together with the format this makes four routes, and done carries the
        // result of the one taken.
        if (jpeg)
            done = angle == 0 ? TurnJpegUprightInPlace(file->GetPath(), m_orientation).done
                              : RotateImageFile(file, static_cast<std::uint32_t>(angle), nullptr, nullptr, FALSE);
        else
            done = angle == 0 ? TransformImageFileUpright(file->GetPath(), m_orientation)
                              : TransformImageFile(file->GetPath(), angle);
        m_frame.ResumeFolderWatching();
        return done;
    }
    void OnRotated(const DirEntryRefCountPtr& entry) override
    {
        // The frame's methods work on tables, so the single entry is wrapped in one. It is read
        // again before the windows are told.
        CDirRefTable table;
        table.Add(entry);
        m_frame.RescanEntries(table, 1);
        m_frame.OnDirEntriesUpdated(table);
    }
    void ShowError(int textId) override
    {
        const std::u16string text = MeText(static_cast<UINT>(textId));
        const std::u16string caption = MeText(1034);
        MessageBoxW(m_frame.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    }

private:
    CBrowser& m_frame;
    bool m_confirm;
    int m_orientation = 0;
};

/// The frame suspends its watchers around the whole paste and tells its windows afterwards, on its
/// own thread; the worker's thread has nothing to do around the pass.
class MePasteBracket : public IPasteMetadataBracket {
public:
    void Begin() override {}
    void End(const CDirRefTable&) override {}
};

} // namespace

void CBrowser::SetMetadataDialogRunner(MetadataDialogRunner runner)
{
    // Applies to every frame from now on; an empty runner brings back the ordinary dialogs.
    MetadataDialogRunnerSlot() = std::move(runner);
}

// Either way the result is a dialog code that callers compare with QDialog::Accepted. A runner can
// answer without showing anything, so code after this must not assume that exec() has run.
int CBrowser::RunMetadataDialog(QDialog& dialog)
{
    if (const MetadataDialogRunner& runner = MetadataDialogRunnerSlot())
        return runner(dialog);
    return dialog.exec();
}

void CBrowser::ReadCaptionDialogPosition(int& left, int& top)
{
    // -1 in both means that no place is known. Setting it first makes a missing registry key end
    // in that state.
    left = top = -1;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // Both values go through the same steps, each paired with the variable it fills. One that is
    // missing or malformed leaves its variable at -1.
    for (auto [name, out] : {std::pair{kCaptionLeftValue, &left}, std::pair{kCaptionTopValue, &top}}) {
        DWORD value = 0;
        // In and out: the query takes the room available and returns the bytes stored, so it is
        // set anew for each value.
        DWORD size = sizeof value;
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof value)
            *out = static_cast<int>(value);
    }
    RegCloseKey(key);
    // A place is kept only as a pair; one without the other centres the dialog.
    if (left == -1 || top == -1)
        left = top = -1;
}

void CBrowser::WriteCaptionDialogPosition(int left, int top)
{
    HKEY key = nullptr;
    // Opens the key or creates it when it is not there yet. If that fails the place is not
    // remembered, and nothing is reported.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    for (auto [name, value] : {std::pair{kCaptionLeftValue, left}, std::pair{kCaptionTopValue, top}}) {
        // A negative coordinate, as on a screen to the left of the main one, survives the trip: -5
        // is stored as 4294967291, and the cast in ReadCaptionDialogPosition makes it -5 again.
        const DWORD stored = static_cast<DWORD>(value);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
    }
    RegCloseKey(key);
}

// ---- Copy and paste ----

void CBrowser::OnCopyMetadata()
{
    const CDirRefTable selected = SelectedEntries();
    CDataManager* manager = GetDataManager();
    // The update handler tests the selection too, but the data manager is tested only here.
    if (selected.GetCount() != 1 || selected.GetAt(0).IsNull() || !selected.GetAt(0)->IsImage() || !manager)
        return;
    const DirEntryRefCountPtr entry = selected.GetAt(0);
    AssetPtr asset = entry->GetAsset();
    if (!asset)
        return;
    // Three states: yes, no, and empty when the picture could not be opened. The start choice thus
    // learns the difference between no metadata and not known.
    std::optional<bool> hasIptc;
    std::optional<bool> hasExif;
    if (std::unique_ptr<Image> image = asset->OpenImage(4, true)) {
        IptcMetadata* iptc = image->GetPageIptcMetadata(-1);
        ExifMetadata* exif = image->GetPageExifMetadata(-1);
        hasIptc = iptc != nullptr && iptc->GetCount() > 0;
        hasExif = exif != nullptr && exif->GetCount() > 0;
    }
    // Stays 0 if no format is reported, which MeFormatName turns into an empty name.
    std::uint32_t format = 0;
    asset->GetImageFormatCode(format, 0);
    const orquil::browser::CopyMetadataChoice start =
        orquil::browser::CopyMetadataStartChoice(hasIptc, hasExif, entry->IsRAW(), MeFormatName(format));
    CCopyMetadataDialog copy(this);
    // Only the IPTC and EXIF boxes are preset from the picture; the catalogue box keeps the
    // dialog's own default.
    copy.m_copyIptc = start.iptc ? 1 : 0;
    copy.m_copyExif = start.exif ? 1 : 0;
    std::unique_ptr<QDialog> dialog = copy.MakeDialog();
    if (!dialog || RunMetadataDialog(*dialog) != QDialog::Accepted)
        return;
    // The boxes must be read while the dialog object still exists. The clipboard is touched only
    // after this, so a Cancel leaves its earlier content in place.
    copy.ReadBoxes(*dialog);
    if (CMetadataClipboard* clipboard = manager->GetMetadataClipboard())
        clipboard->CopyFrom(entry, copy.m_copyIptc != 0, copy.m_copyCatalog != 0, copy.m_copyExif != 0);
}

// Runs the same worker in one of two ways: behind a progress dialog when values go into the files,
// or directly when only catalogue information is held.
void CBrowser::OnPasteMetadata()
{
    const CDirRefTable selected = SelectedEntries();
    CDataManager* manager = GetDataManager();
    CMetadataClipboard* clipboard = manager ? manager->FindMetadataClipboard() : nullptr;
    if (!clipboard || !clipboard->HasContent() || selected.GetCount() == 0)
        return;
    const bool fileValues = clipboard->IsIptcHeld() || clipboard->IsGpsHeld();
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    std::vector<PasteMetadataLogLine> pasteLog;
    MePasteBracket bracket;
    // Holds addresses of locals in this function, so the worker must have finished before it
    // returns. Both routes below wait for that.
    PasteMetadataContext context{{nullptr, &quit}, clipboard, &selected, &bracket, &pasteLog};
    SuspendFolderWatching();
    if (fileValues) {
        // head is the first member of the context, so the worker receives the start of the same
        // structure here as in the direct call.
        CPasteMetadataDialog dialog(this, &PasteMetadataWorker, &context.head, selected.GetCount());
        dialog.DoModal();
    } else {
        // Catalogue information alone is quick: no worker, no progress.
        PasteMetadataWorker(&context);
    }
    ResumeFolderWatching();
    std::vector<orquil::browser::ProcessingLogLine> log;
    // The worker's lines are converted to the form ShowProcessingLog takes; the order stays the
    // same.
    for (const PasteMetadataLogLine& line : pasteLog)
        log.push_back({line.operation, line.reason, line.detail, line.path});
    ShowProcessingLog(log, kMeLogTitle);
    // The two kinds of change are announced separately: catalogue changes only need the windows to
    // be told, while changed files must be read again. A clipboard that holds both causes both.
    if (clipboard->IsCatalogueInfoHeld())
        OnDirEntriesChanged(selected);
    if (fileValues)
        RescanEntries(selected, 0);
}

// ---- Captions and keywords ----

void CBrowser::OnDescribe()
{
    const CDirRefTable selected = SelectedEntries();
    const std::vector<DirEntryRefCountPtr> entries = MeCataloguePictures(selected);
    if (entries.empty())
        return;
    // The loop is given the count and three steps: make the request for picture i, ask the user,
    // and store a caption. Indices refer to entries, which holds only usable pictures and may be
    // shorter than the selection.
    orquil::browser::DescribeEntries(
        entries.size(),
        [&](std::size_t i) {
            orquil::browser::CaptionRequest request;
            entries[i]->GetCaption(request.caption, 1);
            request.name = entries[i]->GetDisplayNameCached();
            return request;
        },
        [&](const orquil::browser::CaptionRequest& request) {
            orquil::browser::CSetCaptionDlg dialog(this, request);
            // A runner can return a code without the dialog having been executed. Setting the
            // result by hand lets Answer() see the same outcome in both cases.
            dialog.setResult(RunMetadataDialog(dialog));
            return dialog.Answer();
        },
        [&](std::size_t i, const std::u16string& text) { entries[i]->GetAsset()->SetCaption(text, 0, false); });
    OnDirEntriesChanged(selected);
}

void CBrowser::OnSetKeywords()
{
    const CDirRefTable selected = SelectedEntries();
    const std::vector<DirEntryRefCountPtr> entries = MeCataloguePictures(selected);
    if (entries.empty())
        return;
    CDataManager* manager = GetDataManager();
    // Without a keyword catalogue the user gets a warning, since the menu item is enabled by the
    // selection alone.
    if (!manager || !manager->GetKeywordManager()) {
        MeWarn(GetSafeHwnd(), kMeNoKeywordCatalogue);
        return;
    }
    // The editor shows the keywords every selected picture carries; the others stay as they are.
    std::vector<std::u16string> shared = MeKeywordPaths(manager, entries.front());
    // Narrows the first picture's keywords down to those all the others have too. It stops early
    // once nothing is left in common.
    for (std::size_t i = 1; i < entries.size() && !shared.empty(); ++i) {
        const std::vector<std::u16string> more = MeKeywordPaths(manager, entries[i]);
        // A path that would have to be added to the other picture is one it lacks. If the first
        // has A and A|B and the second only A, the difference for A|B has one addition and A|B is
        // dropped. Using DiffKeywords keeps the comparison the same as for the edit below.
        std::erase_if(shared, [&](const std::u16string& path) {
            return orquil::browser::DiffKeywords(more, {path}).add.size() == 1;
        });
    }
    orquil::browser::CKeywordLineDialog dialog(this, orquil::browser::JoinKeywordText(shared),
                                               static_cast<int>(entries.size()));
    if (RunMetadataDialog(dialog) != QDialog::Accepted)
        return;
    // Compares with the shared keywords only. With "Sea" and "Sun" shared and "Sun" and "Boat"
    // entered, Boat is added and Sea is removed on all pictures, while a keyword just one of them
    // has is not affected.
    const orquil::browser::KeywordEdit edit =
        orquil::browser::DiffKeywords(shared, orquil::browser::SplitKeywordText(dialog.Text()));
    if (edit.add.empty() && edit.remove.empty())
        return;
    // The result is not used: the windows are told even after a partial failure, because some of
    // the changes may have been made.
    MeChangeKeywords(manager, entries, edit);
    NotifyCategoryAssignmentsChanged();
    OnDirEntriesChanged(selected);
}

// ---- Metadata presets ----

void CBrowser::OnMetadataPresets()
{
    // Copied out inside the block so that the options are not kept locked while the dialog is
    // open.
    std::u16string folder;
    {
        LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
        auto guard = global.GetGuard();
        if (CGlobalOptions* values = guard.Lock())
            folder = values->GetMetadataPresetsFolder();
    }
    CMetadataPresetsMainDlg dialog(GetDataManager(), this, folder);
    dialog.DoModal();
    // The main tab's preset box lists what the dialog left stored.
    if (CPropsMainDlg* tab = m_properties ? m_properties->GetMainTab() : nullptr) {
        // The name must be taken before the box is refilled. It is handed back as the entry to
        // show, or as empty text when nothing was chosen.
        const QString shown = tab->GetPresetCombo()->currentIndex() >= 0 ? tab->GetPresetCombo()->currentText() : QString();
        tab->FillPresetCombo(shown.toStdU16String());
    }
}

void CBrowser::OnApplyMetadataPreset(UINT id)
{
    // The presets are written into the selection through the properties pane's main tab, as
    // choosing one there and pressing Enter does.
    const std::vector<std::u16string> presets = ListMetadataPresets();
    // 36102 gives position 2. The subtraction is unsigned, so an id below the first one becomes a
    // huge index and fails the size test like one past the end.
    const std::size_t index = id - kFirstMetadataPreset;
    if (index < presets.size() && m_properties)
        m_properties->ApplyMetadataPreset(presets[index]);
}

void CBrowser::FillMetadataPresetsPopup(QMenu* popup)
{
    // Marks where the presets belong; a popup without it is some other menu and is left alone.
    QAction* placeholder = nullptr;
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && orquil::widgets::GetActionCommandId(action) == kMetadataPresetPlaceholder)
            placeholder = action;
    if (!placeholder)
        return;
    for (QAction* action : popup->actions()) {
        // Only items marked by an earlier fill are removed, so the fixed entries stay. actions()
        // returns a copy of the list, which makes removing during the loop possible, and
        // deleteLater puts off destroying an action that may still be in use.
        if (action->property("orquilMetadataPreset").toBool()) {
            popup->removeAction(action);
            action->deleteLater();
        }
    }
    // Hidden but not removed, as the next fill needs it to find the place again.
    placeholder->setVisible(false);
    const std::vector<std::u16string> presets = ListMetadataPresets();
    // Stops at the end of the id range: of 60 presets the first 50 are listed, the last of them
    // with id 36149.
    for (std::size_t i = 0; i < presets.size() && kFirstMetadataPreset + i <= kLastMetadataPreset; ++i) {
        QString label = QString::fromStdU16String(presets[i]);
        // A single ampersand would be taken as the mark of a shortcut key and vanish from the
        // name.
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(label, popup);
        item->setProperty("commandId", static_cast<int>(kFirstMetadataPreset + i));
        item->setProperty("orquilMetadataPreset", true);
        // Inserting each item before the fixed placeholder keeps the order of the list, on which
        // the ids depend.
        popup->insertAction(placeholder, item);
    }
}

// ---- Restoring and previews ----

void CBrowser::OnRestoreOriginal()
{
    const CDirRefTable selected = SelectedEntries();
    CDataManager* manager = GetDataManager();
    if (selected.GetCount() == 0 || !manager)
        return;
    // There is no return between here and the matching resume, and there must be none, whether or
    // not the user agrees.
    SuspendFolderWatching();
    std::vector<SaverEntryPtr> saverEntries;
    for (int i = 0; i < selected.GetCount(); ++i)
        if (!selected.GetAt(i).IsNull())
            saverEntries.push_back(MakeSaverEntry(selected.GetAt(i), manager));
    std::vector<SaverEntryPtr> missing;
    // Answers whether there is anything to restore and also fills missing, which is used at the
    // very end.
    const bool something = AnyHasOriginal(saverEntries, manager, true, &missing);
    COriginalsController originals(manager);
    // The question is put only when there is something to restore.
    const bool accepted = something && originals.ConfirmRestore(GetSafeHwnd()) != 0;
    if (accepted) {
        CBackgroundEngine* engine = MeBackgroundEngine();
        // The background work rests while files and settings change. It is resumed at the end of
        // this branch, and only if there was an engine to pause.
        if (engine)
            engine->Pause();
        bool cleared = false;
        std::vector<SaverEntryPtr> withOriginal;
        // The selection is split by the way back. Developed pictures that are not editable have
        // their settings cleared, editable ones with a kept original get that file back, and the
        // rest are left out.
        std::vector<DirEntryRefCountPtr> developed;
        for (int i = 0; i < selected.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            if (entry.IsNull())
                continue;
            if (!MeIsEditable(entry)) {
                if (MeIsDeveloped(entry))
                    developed.push_back(entry);
            } else if (HasOriginal(entry->GetPath(), manager)) {
                withOriginal.push_back(MakeSaverEntry(entry, manager));
            }
        }
        // Clearing the settings of many camera files takes a while: it shows after a second, and
        // what was cleared before a Cancel stays cleared.
        orquil::browser::FileRunProgress progress(
            this, {kRestoreOriginalProgressTitle, kMeProgressPattern, kRestoreOriginalProgressDoing}, true, 1000);
        const int count = static_cast<int>(developed.size());
        for (int i = 0; i < count && progress.Next(i, count); ++i) {
            const DirEntryRefCountPtr& entry = developed[static_cast<std::size_t>(i)];
            // Empty settings stand for not developed. The call comes before "|| cleared" so that
            // it is made for every picture, not just until the first success.
            cleared = entry->GetAsset()->SaveDevelopSettings(u"", entry, nullptr, false) || cleared;
            progress.Done();
        }
        // The rescan follows if a restore was run or at least one picture was cleared; otherwise
        // nothing is read again.
        if (!withOriginal.empty()) {
            originals.RestoreOriginals(withOriginal, GetSafeHwnd());
            RescanEntries(selected, 1);
        } else if (cleared) {
            RescanEntries(selected, 1);
        }
        if (engine)
            engine->Resume();
    }
    ResumeFolderWatching();
    // After an accepted run the entries reported as missing are brought up to date as well.
    if (accepted && !missing.empty()) {
        CDirRefTable refreshed;
        for (const SaverEntryPtr& entry : missing) {
            const DirEntryRefCountPtr own = manager->EntryOf(entry);
            if (own.IsNull())
                continue;
            if (AssetPtr asset = own->GetAsset()) {
                bool developed = false;
                // The answer is ignored; the call is there to read the state from the file and
                // store it, so that the update below shows the current one.
                asset->IsDeveloped(developed, kReadFileThenStore, false);
            }
            refreshed.Add(own);
        }
        OnDirEntriesUpdated(refreshed);
    }
}

// Puts back the develop settings kept with the original, without replacing the picture file here.
// Unsuitable entries are sorted out first, so the progress counts real work only.
void CBrowser::OnRestoreDeveloped()
{
    const CDirRefTable selected = SelectedEntries();
    CDataManager* manager = GetDataManager();
    if (!manager)
        return;
    std::vector<DirEntryRefCountPtr> work;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        if (entry.IsNull())
            continue;
        orquil::browser::RestoreCandidate candidate;
        candidate.isImage = entry->IsImage();
        candidate.isMediaFile = entry->IsVideoOrAudio();
        candidate.editable = MeIsEditable(entry);
        candidate.developed = MeIsDeveloped(entry);
        candidate.hasOriginal = HasOriginal(entry->GetPath(), manager);
        if (orquil::browser::TakesRestoreDeveloped(candidate))
            work.push_back(entry);
    }
    if (work.empty())
        return;
    std::vector<orquil::browser::ProcessingLogLine> log;
    orquil::browser::FileRunProgress progress(
        this, {kRestoreDevelopedProgressTitle, kMeProgressPattern, kRestoreDevelopedProgressDoing}, false);
    const int count = static_cast<int>(work.size());
    for (int i = 0; i < count; ++i) {
        // The answer is not looked at, as this run cannot be cancelled.
        progress.Next(i, count);
        const DirEntryRefCountPtr& entry = work[static_cast<std::size_t>(i)];
        // The settings kept with the original become the picture's own again.
        AssetPtr asset = entry->GetAsset();
        std::u16string settings;
        // If the kept settings cannot be fetched, nothing is saved. Either failure gives one log
        // line, and the run goes on with the next picture.
        if (!asset->GetOriginalDevelopSettings(settings) ||
            !asset->SaveDevelopSettings(settings, entry, nullptr, false))
            log.push_back({orquil::browser::kOperationString, orquil::browser::kRotateFailedReason,
                           orquil::browser::kDevelopDetail, entry->GetPath()});
        progress.Done();
    }
    ShowProcessingLog(log, kMeLogTitle);
    RescanEntries(selected, 1);
}

void CBrowser::OnRebuildPreviews()
{
    // Comes before the test for an engine, so browsing stops even when no preview can be queued.
    StopBrowsing();
    CBackgroundEngine* engine = MeBackgroundEngine();
    if (!engine)
        return;
    const CDirRefTable selected = SelectedEntries();
    // Stays 0 when the thumbnail options are absent or cannot be locked, and the queue is then
    // given 0.
    int largest = 0;
    if (COptions* options = GetFrameOptions()) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        if (const CThumbnailOptions* values = guard.Lock())
            largest = static_cast<int>(values->MaxDisplayThumbSize);
    }
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        std::u16string settings;
        // A RAW file qualifies with or without settings, any other picture only if it has some.
        // The settings are asked of the catalogue alone, so the loop need not open the files.
        if (asset && asset->GetDevelopSettings(settings, kReadCatalogOnly, 0) && (entry->IsRAW() || !settings.empty()))
            engine->QueueRIPGeneration(entry, GetThumbnailCache(), m_thumbnailBox, largest);
    }
}

void CBrowser::OnAutoRotate()
{
    const CDirRefTable selected = SelectedEntries();
    if (selected.GetCount() != 1 || selected.GetAt(0).IsNull())
        return;
    // Chosen from the menu the turn needs no confirmation, and it is not forced.
    AutoRotateEntry(selected.GetAt(0), false, false);
}

// The entry is taken by value: the method holds its own reference while the rescan in OnRotated
// may change the lists that showed it.
void CBrowser::AutoRotateEntry(DirEntryRefCountPtr entry, bool confirm, bool force)
{
    FrameAutoRotateHost host(*this, confirm);
    // The qualified name is needed: unqualified, the call would find this method itself and not
    // the function that does the steps.
    orquil::browser::AutoRotateEntry(host, entry, confirm, force);
}

// The enabling handlers work from a fresh selection each time. The commands fetch it again and
// repeat the tests they depend on, since it may have changed in between.
void CBrowser::RegisterMetadataEditCommands()
{
    OnCommand(EDIT_COPYMETADATA, [this] { OnCopyMetadata(); });
    OnUpdateCommandUI(EDIT_COPYMETADATA, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        state->Enable(selected.GetCount() == 1 && !selected.GetAt(0).IsNull() && selected.GetAt(0)->IsImage());
    });
    OnCommand(EDIT_PASTEMETADATA, [this] { OnPasteMetadata(); });
    OnUpdateCommandUI(EDIT_PASTEMETADATA, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        CDataManager* manager = GetDataManager();
        CMetadataClipboard* clipboard = manager ? manager->FindMetadataClipboard() : nullptr;
        bool enabled = selected.GetCount() > 0 && clipboard && clipboard->HasContent();
        for (int i = 0; enabled && i < selected.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            // The null test must stay in front, because the archive and disc helpers dereference
            // the entry. One unsuitable picture disables the paste for all.
            enabled = !entry.IsNull() && entry->IsImage() && !MeInArchive(entry) && !MeOnCataloguedDisc(entry);
        }
        state->Enable(enabled);
    });
    OnCommand(EDIT_METADATAPRESETS, [this] { OnMetadataPresets(); });
    // One handler serves the whole range and is told the id, so presets can come and go without
    // being registered one by one.
    OnCommandRange(kFirstMetadataPreset, kLastMetadataPreset, [this](UINT id) { OnApplyMetadataPreset(id); });
    OnUpdateCommandUIRange(kFirstMetadataPreset, kLastMetadataPreset,
                           [this](CCmdUI* state) { state->Enable(m_properties && SelectedEntries().GetCount() > 0); });
    OnCommand(EDIT_DESCRIBE, [this] { OnDescribe(); });
    OnUpdateCommandUI(EDIT_DESCRIBE, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        bool enabled = selected.GetCount() > 0;
        // A single entry outside the catalogue disables the captions for the whole selection.
        for (int i = 0; enabled && i < selected.GetCount(); ++i)
            enabled = !selected.GetAt(i).IsNull() && !selected.GetAt(i)->IsOutsideCatalog(0, true);
        state->Enable(enabled);
    });
    OnCommand(EDIT_SETKEYWORDS, [this] { OnSetKeywords(); });
    OnUpdateCommandUI(EDIT_SETKEYWORDS,
                      [this](CCmdUI* state) { state->Enable(!MeCataloguePictures(SelectedEntries()).empty()); });
    OnCommand(RESTOREORIGINAL, [this] { OnRestoreOriginal(); });
    OnUpdateCommandUI(RESTOREORIGINAL, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        // The candidates are judged together by CanRestoreOriginal; null entries are left out, so
        // an empty list is possible.
        std::vector<orquil::browser::RestoreCandidate> candidates;
        for (int i = 0; i < selected.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            if (entry.IsNull())
                continue;
            orquil::browser::RestoreCandidate candidate;
            candidate.inArchive = MeInArchive(entry);
            candidate.developed = MeIsDeveloped(entry);
            candidate.hasOriginal = GetDataManager() && HasOriginal(entry->GetPath(), GetDataManager());
            candidates.push_back(candidate);
        }
        state->Enable(orquil::browser::CanRestoreOriginal(candidates));
    });
    OnCommand(RESTOREDEVELOPED, [this] { OnRestoreDeveloped(); });
    OnUpdateCommandUI(RESTOREDEVELOPED, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        bool enabled = false;
        // The reverse of the paste rule: the first suitable entry enables the command, and
        // OnRestoreDeveloped later skips the unsuitable ones.
        for (int i = 0; !enabled && i < selected.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            if (entry.IsNull())
                continue;
            orquil::browser::RestoreCandidate candidate;
            candidate.isImage = entry->IsImage();
            candidate.isMediaFile = entry->IsVideoOrAudio();
            candidate.editable = MeIsEditable(entry);
            // Each answer is asked for only if the one before was yes. This saves searching for
            // originals while the menu is updated; OnRestoreDeveloped fills in all of them.
            candidate.developed = candidate.editable && MeIsDeveloped(entry);
            candidate.hasOriginal = candidate.developed && GetDataManager() && HasOriginal(entry->GetPath(), GetDataManager());
            enabled = orquil::browser::TakesRestoreDeveloped(candidate);
        }
        state->Enable(enabled);
    });
    OnCommand(DATABASE_REBUILDPREVIEWS, [this] { OnRebuildPreviews(); });
    OnUpdateCommandUI(DATABASE_REBUILDPREVIEWS, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        // Needs at least one RAW file and at least one entry inside the catalogue, not necessarily
        // the same one: a RAW file outside and a JPEG inside enable the command. With null entries
        // only, raw stays false.
        bool raw = false;
        bool allExcluded = selected.GetCount() > 0;
        for (int i = 0; i < selected.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = selected.GetAt(i);
            if (entry.IsNull())
                continue;
            raw = raw || entry->IsRAW();
            allExcluded = allExcluded && entry->IsOutsideCatalog(0, true);
        }
        state->Enable(raw && !allExcluded);
    });
    OnCommand(AUTOROTATE, [this] { OnAutoRotate(); });
    OnUpdateCommandUI(AUTOROTATE, [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        bool enabled = selected.GetCount() == 1 && !selected.GetAt(0).IsNull();
        if (enabled) {
            const DirEntryRefCountPtr entry = selected.GetAt(0);
            const DirEntryRefCountPtr parent = entry->GetParent();
            int orientation = 0;
            // The tests run from cheap to costly, with the orientation last as it may open the
            // file. A picture without a readable orientation leaves the command disabled.
            enabled = entry->IsImage() && !entry->IsRAW() && !entry->IsInOfflineFolder() &&
                      !(!parent.IsNull() && parent->GetDriveType() == 5) && MeReadOrientation(entry, orientation) &&
                      orquil::browser::OrientationAllowsAutoRotate(
                          orquil::text::Utf8ToUtf16(std::to_string(orientation)));
        }
        state->Enable(enabled);
    });
}
