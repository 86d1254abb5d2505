// The frame's audio annotation commands on the focused item: play, stop, toggle and delete, and
// the thumbnail options' page. One item plays at a time; its row shows while it plays.
#include "manage/CBrowser.h"
#include "platform/window/PromptService.h"

#include "browser/CFileListController.h"
#include "browser/FileListCommandServices.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "imageview/audio/AudioAnnotationFiles.h"
#include "imageview/audio/CDlgAudioEditor.h"

#include <filesystem>

namespace {

// RegisterAudioCommands binds these numbers to handlers. Toggle, play and stop all end in
// ControlAudioAnnotation, with mode -1, 1 and 0.
constexpr UINT IMAGEAUDIO_TOGGLE = 2171;
constexpr UINT IMAGEAUDIO_STOP = 2189;
constexpr UINT IMAGEAUDIO_EDIT = 2190;
constexpr UINT IMAGEAUDIO_DELETE = 2191;
constexpr UINT IMAGEAUDIO_PLAY = 2491;
constexpr UINT TOOLS_THUMBNAILOPTIONS = 11140;
constexpr DWORD kThumbnailOptionsPage = 124;
constexpr UINT kDeleteAudioQuestion = 1299;
constexpr UINT kDeleteAudioCaption = 596;

// One slot shared by all frames. As a local static it is built on first use, so SetAudioSource
// does not depend on the order in which other globals are set up.
CBrowser::AudioSource& AudioSourceSlot()
{
    static CBrowser::AudioSource source;
    return source;
}

// These two share one loop in RegisterAudioCommands, because both are passed on unchanged to the
// category tree.
constexpr UINT CT_NEWCATEGORY = 2083;
constexpr UINT CT_REMOVECATEGORY = 2086;

/// The item an annotation may be recorded for or deleted from: the one selected item of the file
/// list or the image basket, in a folder that accepts new items (the annotation is a file beside
/// it); null otherwise.
DirEntryRefCountPtr AnnotatableItem(int pane, int selectedCount, DirEntryRefCountPtr item)
{
    if ((pane != kPaneFileList && pane != kPaneImageBasket) || selectedCount != 1 || item.IsNull())
        return {};
    // An entry without a parent is refused too, since there is then no folder to ask whether it
    // takes a new file.
    const DirEntryRefCountPtr parent = item->GetParent(false);
    return !parent.IsNull() && parent->CanAddItems() ? item : DirEntryRefCountPtr();
}

bool FileExists(const std::u16string& path)
{
    // This overload of exists reports a failed lookup through the error object and returns false
    // instead of throwing, so an unreadable folder counts as "no file".
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error);
}

} // namespace

// Replaces the audio lookup of GetItemAudio for all frames at once. An empty source brings back
// the lookup through the item's asset.
void CBrowser::SetAudioSource(AudioSource source)
{
    AudioSourceSlot() = std::move(source);
}

// Creates the player on first use. Code that only asks about playback tests m_audioPlayer
// directly, so a question or a menu update does not create one.
CMciWndPlayer& CBrowser::GetAudioPlayer()
{
    if (!m_audioPlayer)
        m_audioPlayer = std::make_unique<CMciWndPlayer>();
    return *m_audioPlayer;
}

// Returns 0 before the first player exists. RepaintAudioRow skips the same value, so 0 serves as
// "no item" in both places.
int CBrowser::GetPlayingAudioItemID()
{
    // The playback's tag is the playing item's id.
    return m_audioPlayer ? static_cast<int>(m_audioPlayer->GetTag()) : 0;
}

// The return value and the path are two answers: true with an empty path means a sound that exists
// but has no file to play. A null entry returns false and leaves audioPath untouched; otherwise
// audioPath, when given, is written even if the answer is false.
bool CBrowser::GetItemAudio(const DirEntryRefCountPtr& entry, std::u16string* audioPath)
{
    if (entry.IsNull())
        return false;
    std::u16string path;
    bool has = false;
    // A source that is set decides alone: when it says no, the asset is not asked afterwards.
    if (const AudioSource& source = AudioSourceSlot()) {
        has = source(entry, path);
    } else if (const AssetPtr asset = entry->GetAsset()) {
        // The annotation beside the image; a sound kept inside the file has no file to play yet.
        has = asset->GetAudioAnnotationPath(path);
        if (!has && asset->HasEmbeddedAudio(3)) {
            has = true;
            // Drops anything the unsuccessful lookup may have left, since callers take an empty
            // path as the sign of an embedded sound.
            path.clear();
        }
    }
    if (audioPath)
        *audioPath = path;
    return has;
}

DirEntryRefCountPtr CBrowser::AudioFocusedEntry()
{
    return EditFocusedEntry(GetFileCommandPane());
}

void CBrowser::RepaintAudioRow(std::int32_t itemId)
{
    if (itemId != 0 && m_fileList)
        m_fileList->UpdateEntryRow(itemId);
}

// Mode 1 plays, 0 stops and -1 toggles. The result is 1 when the request was met and 0 when a
// sound should have started but did not. On an item without audio, toggle and stop therefore
// return 1 after silencing the player, and play returns 0.
int CBrowser::ControlAudioAnnotation(int mode)
{
    CMciWndPlayer& player = GetAudioPlayer();
    const DirEntryRefCountPtr item = AudioFocusedEntry();
    std::u16string audio;
    if (item.IsNull() || !GetItemAudio(item, &audio)) {
        // Read before Stop, so the row to repaint is known whatever Stop does to the tag. The
        // repaint follows the stop so that the row is drawn in its silent state.
        const auto was = static_cast<std::int32_t>(player.GetTag());
        player.Stop();
        RepaintAudioRow(was);
        return mode == 1 ? 0 : 1;
    }
    const std::u16string path = item->GetPath();
    // The playback's name is the item's path: a toggle on the playing item stops it.
    const bool stopOnly = mode == 0 || (mode == -1 && player.GetName() && !player.GetName()->empty() &&
                                        orquil::text::EqualsNoCase(*player.GetName(), path));
    const auto was = static_cast<std::int32_t>(player.GetTag());
    // The running sound ends here whichever item it belongs to, which keeps playback to one item.
    // If the toggled item was itself playing, the work is done after this.
    player.Stop();
    RepaintAudioRow(was);
    if (stopOnly)
        return 1;
    // An embedded sound reaches this point with no path: the earlier playback has already stopped,
    // and nothing new begins.
    if (audio.empty())
        return 0;
    const std::int32_t id = item->GetUniqueID();
    // The item's path goes in as the playback's name and its id as the tag. The toggle test above
    // compares the name; GetPlayingAudioItemID and the next stop read the tag.
    const bool started = player.Play(audio, path, static_cast<std::uint32_t>(id),
                                     [this, id](void*, int, const IAudioSink*) {
                                         // The callback may come when the frame's window is gone,
                                         // so the handle is tested first. It holds the id rather
                                         // than the entry, so a pending playback does not keep the
                                         // entry alive.
                                         if (GetSafeHwnd())
                                             RepaintAudioRow(id);
                                     },
                                     nullptr);
    return started ? 1 : 0;
}

// Needs both a place where the annotation may be changed and an annotation to remove. With two
// items selected the answer is false, even if the focused one has a sound.
bool CBrowser::CanDeleteAudio()
{
    const int pane = GetFileCommandPane();
    const DirEntryRefCountPtr item = AnnotatableItem(pane, FileCommandEntries(pane).GetCount(), AudioFocusedEntry());
    return !item.IsNull() && GetItemAudio(item, nullptr);
}

// Asks first, then stops playback, finds the annotation file's entry, deletes, and finally tells
// the views. The path is fetched at the start because the later steps need it after the annotation
// is gone.
void CBrowser::DeleteAudioAnnotation()
{
    const DirEntryRefCountPtr item = AudioFocusedEntry();
    std::u16string audio;
    if (item.IsNull() || !GetItemAudio(item, &audio))
        return;
    const std::u16string text = orquil::lang::LoadString(kDeleteAudioQuestion);
    const std::u16string caption = orquil::lang::LoadString(kDeleteAudioCaption);
    if (MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // Playback ends before the deletion, so the player is not still working on the file that is
    // about to go.
    ControlAudioAnnotation(0);
    CDataManager* manager = GetDataManager();
    // The entry is looked up while the file still exists; after the deletion there would be
    // nothing at that path to find. An embedded sound has an empty path and so yields no entry.
    const DirEntryRefCountPtr audioEntry =
        audio.empty() || !manager ? DirEntryRefCountPtr() : manager->GetDirEntryFromPath(audio, item->GetParent(false));
    if (const AssetPtr asset = item->GetAsset())
        asset->DeleteAudioAnnotation();
    // The file is reported as deleted only once it is really gone from disk. If the deletion
    // failed, the lists keep their row.
    if (!audioEntry.IsNull() && !FileExists(audio)) {
        CDirRefTable gone;
        gone.Add(audioEntry);
        FileListCommandServices& services = GetFileListCommandServices();
        // With the service installed the report goes through it; otherwise this frame handles the
        // deletion itself.
        if (services.broadcastDeleted)
            services.broadcastDeleted(gone);
        else
            OnDirEntriesDeleted(gone);
    }
    // Follows the deletion so that the asset's audio state is taken from what is there now; the
    // row is repainted last and can then show it.
    if (const AssetPtr asset = item->GetAsset())
        asset->RefreshAudioState(true);
    RepaintAudioRow(item->GetUniqueID());
}

// Stops any playback, then runs the editor on a temporary path. When the editor returns false,
// nothing is refreshed, but the sound stays stopped.
void CBrowser::EditAudioAnnotationOfFocused()
{
    const DirEntryRefCountPtr item = AudioFocusedEntry();
    if (item.IsNull() || item->IsFolder(0, 0, 1))
        return;
    ControlAudioAnnotation(0);
    if (!EditAudioAnnotation(item, orquil::audio::MakeAnnotationTempPath(), this))
        return;
    if (const AssetPtr asset = item->GetAsset()) {
        // Info flags first, then the audio state, then the row: the repaint has to come after both
        // updates to show them.
        asset->TakeInfoFlagsFromFile();
        asset->RefreshAudioState(true);
    }
    RepaintAudioRow(item->GetUniqueID());
}

// The handlers capture this, so they may run only while the frame exists. The state handlers test
// the same conditions that the commands depend on, each time they are asked.
void CBrowser::RegisterAudioCommands()
{
    OnCommand(IMAGEAUDIO_EDIT, [this] { EditAudioAnnotationOfFocused(); });
    OnUpdateCommandUI(IMAGEAUDIO_EDIT, [this](CCmdUI* state) {
        const int pane = GetFileCommandPane();
        const DirEntryRefCountPtr item =
            AnnotatableItem(pane, FileCommandEntries(pane).GetCount(), AudioFocusedEntry());
        // An existing annotation is not required, so an image without a sound can be given one
        // here.
        state->Enable(!item.IsNull() && item->IsImage() ? TRUE : FALSE);
    });
    OnCommand(IMAGEAUDIO_TOGGLE, [this] { ControlAudioAnnotation(-1); });
    OnCommand(IMAGEAUDIO_PLAY, [this] { ControlAudioAnnotation(1); });
    OnCommand(IMAGEAUDIO_STOP, [this] { ControlAudioAnnotation(0); });
    OnCommand(IMAGEAUDIO_DELETE, [this] { DeleteAudioAnnotation(); });
    OnCommand(TOOLS_THUMBNAILOPTIONS, [this] { RunOptionsDialog(kThumbnailOptionsPage); });
    OnUpdateCommandUI(IMAGEAUDIO_TOGGLE, [this](CCmdUI* state) {
        // While something plays, the toggle stays enabled even if the focused item has no sound,
        // because ControlAudioAnnotation then stops the player.
        const bool playing = m_audioPlayer && m_audioPlayer->IsPlaying();
        state->Enable(playing || GetItemAudio(AudioFocusedEntry(), nullptr) ? TRUE : FALSE);
    });
    OnUpdateCommandUI(IMAGEAUDIO_PLAY,
                      [this](CCmdUI* state) { state->Enable(GetItemAudio(AudioFocusedEntry(), nullptr) ? TRUE : FALSE); });
    OnUpdateCommandUI(IMAGEAUDIO_STOP, [this](CCmdUI* state) {
        state->Enable(m_audioPlayer && m_audioPlayer->IsPlaying() ? TRUE : FALSE);
    });
    OnUpdateCommandUI(IMAGEAUDIO_DELETE, [this](CCmdUI* state) { state->Enable(CanDeleteAudio() ? TRUE : FALSE); });

    // The category pane's commands from the frame's menus and the task pane: the pane's tree
    // answers them; without one they do nothing.
    for (const UINT command : {CT_NEWCATEGORY, CT_REMOVECATEGORY}) {
        // The id is captured by value: each handler keeps its own copy after the loop variable has
        // moved on.
        OnCommand(command, [this, command] {
            if (CCategoryTreeCtrl* tree = GetCategoryPaneTree())
                tree->OnCommand(command);
        });
        OnUpdateCommandUI(command, [this, command](CCmdUI* state) {
            CCategoryTreeCtrl* tree = GetCategoryPaneTree();
            state->Enable(tree && tree->IsCommandEnabled(command) ? TRUE : FALSE);
        });
    }
    OnCommand(CT_NEWROOTCATEGORY, [this] {
        if (CCategoryTreeCtrl* tree = GetCategoryPaneTree())
            tree->OnCommand(CT_NEWROOTCATEGORY);
    });
    // Enabled without looking for a tree; the handler above tests for it and does nothing when
    // there is none.
    OnUpdateCommandUI(CT_NEWROOTCATEGORY, [](CCmdUI* state) { state->Enable(TRUE); });
    OnCommand(CT_UNCATEGORIZE, [this] {
        CDirRefTable selected;
        GetEntries(kSourceActiveView, selected, 1);
        CDataManager* manager = GetDataManager();
        CCategoryManager* categories = manager ? manager->GetCategoryManager() : nullptr;
        if (selected.GetCount() == 0 || !categories || !GetCategoryPaneTree())
            return;
        EntryList entries;
        // Null entries are left out of the list given to the category manager, while the views are
        // told about the whole selection.
        for (int i = 0; i < selected.GetCount(); ++i)
            if (!selected.GetAt(i).IsNull())
                entries.push_back(selected.GetAt(i));
        categories->UncategorizeEntries(entries, false);
        // The views are informed after the assignments have changed, so that what they read back
        // is the new state.
        OnDirEntriesChanged(selected);
        NotifyCategoryAssignmentsChanged();
    });
    OnUpdateCommandUI(CT_UNCATEGORIZE, [](CCmdUI* state) { state->Enable(TRUE); });
}
