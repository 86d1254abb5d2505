/*
 * Carries out the viewer's side commands (colour, audio notes, external editors, background,
 * plug-in help, popup menus) and tells menus and buttons which are enabled or ticked. An id goes
 * first to the sharing, output, basket and develop parts, then to the switch and id ranges here;
 * state queries walk the same order. Picture changes start from the viewer's edit source and end
 * in ApplyViewEdit; settings are reached through WithOptionGroup. Where a hook is set, it takes
 * the place of the built-in dialog, program start or plug-in list. The editor list is loaded at
 * construction, and a change to it needs both ReloadEditors and RefreshEditorButtons.
 */
#include "viewer/periphery/ViewerPeriphery.h"

#include "shell/services/OptionGroupAccess.h"
#include "shell/services/PhotoEditors.h"
#include "manage/CMciWndPlayer.h"
#include "manage/CBrowser.h"
#include "core/CFeatureTable.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/FormatConversion.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/Histogram.h"
#include "imaging/ToneOperations.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "options/GeneralOptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/CFileVersionInfo.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInManager.h"
#include "manage/CCmdExtInfoList.h"
#include "platform/widgets/CActionCmdUI.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "viewer/IViewerShell.h"
#include "viewer/Viewer.h"
#include "imageview/audio/AudioAnnotationFiles.h"
#include "imageview/audio/CDlgAudioEditor.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"
#include "edit/CViewTabManager.h"
#include "viewer/options/IOptionsPartner.h"
#include "viewer/periphery/PeripheryRules.h"
#include "viewer/periphery/ViewerBaskets.h"
#include "viewer/periphery/ViewerOutput.h"
#include "viewer/periphery/ViewerSharing.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <filesystem>

namespace orquil::viewer {

namespace {

// Feature numbers asked of IsFeatureEnabled at the moment of use. Colour management, colour depth
// and audio are tested in the state query and again on the way to the work, so a command that
// arrives past a greyed item is refused too.
constexpr int kFeatureColorManagement = 9;
constexpr int kFeatureColorDepth = 15;
constexpr int kFeatureDevelop = 3;
constexpr int kFeatureAudio = 20;
constexpr UINT kDeleteAudioQuestion = 1299;
constexpr UINT kAudioCaption = 596;
// These two go by id to ShowScreenMessageRes, so unlike the ids read through Text() they have no
// fallback wording here.
constexpr int kColorOnMessage = 22622;
constexpr int kColorOffMessage = 22624;
constexpr UINT kViewEditName = 601;
constexpr UINT kGreyProgressTitle = 1058;
constexpr UINT kExposureEditName = 1524;
constexpr UINT kEditorFailedCaption = 1034;
/// How often the started editors are looked at, to tell of one that crashed.
constexpr int kEditorWatchInterval = 250;
constexpr UINT kPlugInHelpMissingText = 714;
constexpr UINT kPlugInHelpMissingCaption = 715;
// Names the kind of change in ApplyColorSettings; the partner's two calls and the viewer's
// ApplyOptions must get the same bit.
constexpr std::uint32_t kColorChangeMask = 0x20000;
constexpr int kQuestionIcon = 32514;
/// The colour-scheme entry of the viewer's background.
constexpr int kSchemeViewerBackground = 0;

// An empty string from the language bundle counts as missing, and the fallback is shown instead.
// The fallback must not be null, because a string is built from it.
std::u16string Text(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

/// The help kinds in the order of their command ranges: first id, last id, menu text string.
struct HelpKind {
    // Both ends are inclusive. An item's id is first plus the plug-in's place in its list, so the
    // width of the range limits how many plug-ins of the kind can be offered.
    WORD first;
    WORD last;
    UINT title;
    const char16_t* fallback;
};
// The index in this array is the kind number that PlugInsOfKind, the listPlugIns and
// showPlugInHelp hooks and kMissingCodes in OnPlugInHelp go by. Moving or adding a row means
// changing all of them.
constexpr std::array<HelpKind, 6> kHelpKinds{{{IMAGE_DECODER_HELP_FIRST, 2710, 620, u"Image Decoders"},
                                              {IMAGE_ENCODER_HELP_FIRST, 2740, 709, u"Image Encoders"},
                                              {PANE_EXTENSION_HELP_FIRST, 2760, 710, u"Pane Extensions"},
                                              {COMMAND_EXTENSION_HELP_FIRST, 2790, 711, u"Command Extensions"},
                                              {CAMERA_HELP_FIRST, 2820, 712, u"Digital Cameras"},
                                              {ARCHIVE_HELP_FIRST, kLastPlugInHelpCommand, 713, u"Archives"}}};

/// The plug-ins of a help kind, the encoders without the RAW decoder's and the DNG encoder's.
std::vector<PlugIn*> PlugInsOfKind(int kindIndex)
{
    PlugInManager& manager = ThePlugInManager();
    std::vector<PlugIn*> list;
    // The getters return lists of different plug-in types; the generic lambda lets each pointer
    // convert to PlugIn*. The order is kept, since a place in this list becomes part of a command
    // id.
    const auto append = [&list](const auto& typed) {
        for (auto* plugIn : typed)
            list.push_back(plugIn);
    };
    switch (kindIndex) {
    case 0: append(manager.GetDecoderPlugIns()); break;
    case 1: append(manager.GetEncoderPlugIns(false)); break;
    case 2: append(manager.GetPaneExtensions()); break;
    case 3: append(manager.GetCommandExtensions()); break;
    case 4: append(manager.GetCameraPlugIns()); break;
    case 5: append(manager.GetArchivers()); break;
    // An unknown kind gives an empty list, which then yields no submenu and no help.
    default: break;
    }
    return list;
}

// Makes a row for each plug-in, null and disabled ones included, so that a row has the same index
// as its plug-in in PlugInsOfKind. Leaving unusable ones out here would shift the ids after them
// and open another plug-in's help.
std::vector<PlugInHelpRow> ListPlugInsOfKind(int kindIndex)
{
    std::vector<PlugInHelpRow> rows;
    for (PlugIn* plugIn : PlugInsOfKind(kindIndex)) {
        PlugInHelpRow row;
        row.usable = plugIn && plugIn->IsEnabled();
        if (plugIn) {
            row.name = plugIn->GetColumnText(2, 260);
            // A plug-in without text in that column is listed under its file name.
            if (row.name.empty())
                row.name = plugIn->GetFileName();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Finds the plug-in again by its position, so it relies on PlugInsOfKind giving the order the menu
// was built from. A position outside the list, or a null plug-in, returns 0, which is none of the
// codes OnPlugInHelp reports as missing help.
std::int32_t ShowPlugInHelpOf(int kindIndex, int position, HWND parent)
{
    const std::vector<PlugIn*> list = PlugInsOfKind(kindIndex);
    if (position < 0 || position >= static_cast<int>(list.size()) || !list[static_cast<std::size_t>(position)])
        return 0;
    // A plug-in that faults in its help is quarantined by the host.
    return list[static_cast<std::size_t>(position)]->ShowHelp(parent, 1, 0);
}

/// The signal that ended an editor with this exit status; 0 for an exit of its own. Only the
/// signals of a fault count: an editor the user closed, or one told to stop, ended as it meant to.
int CrashSignalOf(DWORD exitCode)
{
    // A process ended by a signal reports 128 plus the signal's number. Status 139 gives 11, a
    // fault, and is returned; status 143 gives 15, a request to end, and becomes 0.
    constexpr DWORD kSignalBase = 128;
    // These are Linux numbers; SIGBUS and SIGSYS have others on some systems.
    constexpr int kFaultSignals[] = {4 /* SIGILL */, 6 /* SIGABRT */,  7 /* SIGBUS */,
                                     8 /* SIGFPE */, 11 /* SIGSEGV */, 31 /* SIGSYS */};
    // Exactly 128 would mean signal 0, which no process dies of, so it counts as an ordinary exit.
    if (exitCode <= kSignalBase)
        return 0;
    const int signal = static_cast<int>(exitCode - kSignalBase);
    return std::find(std::begin(kFaultSignals), std::end(kFaultSignals), signal) != std::end(kFaultSignals) ? signal
                                                                                                            : 0;
}

// Fills the viewer's list from the stored one. Only path and name are carried over; the other
// fields keep the values a new ViewerEditor starts with.
void LoadRegistryEditors(ViewerEditorList& list)
{
    // The list the Manage frame keeps: both frames read the same key.
    CPhotoEditorList editors;
    // Has to be set before the load, as it names the key the editors are read from.
    editors.keyPath = CBrowser::EditorsKeyPath();
    LoadPhotoEditors(editors);
    // The list is replaced rather than extended, so loading twice does not double the editors.
    list.editors.clear();
    for (const PhotoEditor& editor : editors.editors) {
        ViewerEditor entry;
        entry.path = editor.programPath;
        entry.name = editor.name;
        list.editors.push_back(std::move(entry));
    }
    // Taken over as stored, even if it points outside the list; IsEditorCommandEnabled turns such
    // an index down.
    list.defaultIndex = editors.defaultIndex;
}

} // namespace

// Gives each usable row the id first + position. An unusable row leaves a gap: with first 100 and
// the middle one of three rows unusable, the ids are 100 and 102. HelpCommandKind counts on this
// to get from an id back to the position.
std::vector<std::pair<WORD, std::u16string>> PlugInHelpItems(const std::vector<PlugInHelpRow>& rows, WORD first,
                                                             WORD last)
{
    std::vector<std::pair<WORD, std::u16string>> items;
    for (std::size_t position = 0; position < rows.size(); ++position) {
        // Worked out as an int so that it can be compared with last before it is cut to a WORD.
        // Ids past last would fall into the range of another kind, so those rows are dropped.
        const int id = first + static_cast<int>(position);
        if (id > last)
            break;
        if (rows[position].usable)
            items.emplace_back(static_cast<WORD>(id), rows[position].name);
    }
    return items;
}

// One set of hooks for the whole program, built at the first call and returned by reference, so
// setting a member here changes what all viewers do from then on.
ViewerPeripheryHooks& GetViewerPeripheryHooks()
{
    static ViewerPeripheryHooks hooks;
    return hooks;
}

bool ConfirmViewerAutoRotate(Viewer& viewer, bool& dontShow)
{
    // Cleared first, so a hook that does not touch it cannot hand back the caller's old value.
    dontShow = false;
    if (const auto& confirm = GetViewerPeripheryHooks().confirmAutoRotate)
        return confirm(viewer, dontShow);
    COkCancelNoShowMessageBox box(11005, 165, 1034, kQuestionIcon, FALSE, &viewer, 0, 0, FALSE);
    const INT_PTR answer = box.DoModal();
    // Read whatever the answer was: a cancelled box with the tick set returns false and still
    // reports the tick, and the caller decides what that means.
    dontShow = box.IsDontShowChecked() != FALSE;
    return answer == IDOK;
}

/// Brings the editor buttons up to date as the pointer enters the bar that holds them.
class ViewerPeriphery::EditorButtonWatch final : public QObject {
public:
    explicit EditorButtonWatch(ViewerPeriphery& periphery) : m_periphery(periphery) {}
    // Only watches. QObject::eventFilter returns false, so the bar still gets the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Enter)
            m_periphery.UpdateEditorButtons();
        return QObject::eventFilter(watched, event);
    }

private:
    // Must outlive the watch. ViewerPeriphery owns the watch and takes it off the bar in its
    // destructor.
    ViewerPeriphery& m_periphery;
};

ViewerPeriphery::ViewerPeriphery(Viewer& viewer)
    : m_viewer(viewer), m_sharing(std::make_unique<ViewerSharing>(viewer)),
      m_output(std::make_unique<ViewerOutput>(viewer)), m_audioPlayer(std::make_unique<CMciWndPlayer>())
{
    // The paired browser is looked up at each call instead of being kept, so the baskets follow a
    // change of pairing. They get null without a shell, or when the paired frame is not a
    // CBrowser.
    m_baskets = std::make_unique<ViewerBaskets>(viewer, [&viewer]() -> CBrowser* {
        return viewer.m_shell ? dynamic_cast<CBrowser*>(viewer.m_shell->GetPairedBrowser(&viewer)) : nullptr;
    });
    // Loads the list only; the bar gets its buttons when RefreshEditorButtons runs.
    ReloadEditors();
}

// First takes back what others still point at, the tile image in the edit views and the filter on
// the bottom bar, then lets go of process handles, sound and the temporary note.
ViewerPeriphery::~ViewerPeriphery()
{
    // The edit views may outlive the tile they point at.
    if (CViewTabManager* tabs = m_viewer.m_viewTabs)
        for (CEditDIBView* view : {tabs->GetOriginalView(), tabs->GetEditedView(), tabs->GetPreviewView()})
            if (view) {
                // The full record is read, one field cleared and the record written back, so the
                // view's other display options stay. The pattern points at m_editViewTile, a
                // member that ends with this object.
                LayerViewOptions record;
                view->GetDisplayOptions(&record);
                record.backgroundPattern = nullptr;
                view->SetDisplayOptions(&record);
            }
    if (m_editorButtonWatch && m_viewer.m_bottomBar)
        m_viewer.m_bottomBar->removeEventFilter(m_editorButtonWatch.get());
    // The editors go on running on their own; only their handles are let go.
    for (const RunningEditor& editor : m_runningEditors)
        CloseHandle(editor.process);
    // The sound stops before its file is removed, because it plays from that file.
    m_audioPlayer->Stop();
    ForgetAudioTempFile();
}

// Follows a shortcut one step. A shortcut without a target is returned itself, and with no current
// entry the result is null, so callers still have to test it.
DirEntryRefCountPtr ViewerPeriphery::CurrentFileEntry()
{
    DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (!entry.IsNull() && entry->IsShortcut()) {
        DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (!target.IsNull())
            return target;
    }
    return entry;
}

// ---- Commands ----

bool ViewerPeriphery::OnCommand(WORD command)
{
    // An id taken by one of these parts never reaches the switch below. GetCommandState has to ask
    // them in the same order, or the greyed state and the action of an id could come from
    // different parts.
    if (m_sharing->OnCommand(command) || m_output->OnCommand(command) || m_baskets->OnCommand(command) ||
        OnDevelopCommand(command))
        return true;
    switch (command) {
    case VIEWER_COLORMANAGEMENT:
    case VIEWER_COLORMANAGEMENT_MODE0:
    case VIEWER_COLORMANAGEMENT_MODE1:
    case VIEWER_COLORMANAGEMENT_MODE2:
    case VIEWER_COLORMANAGEMENT_MODE3: {
        // The state is asked again at the moment of running, as a button or key may send a command
        // whose item has since become unavailable. A disabled command still returns true: it is
        // known here, it just does nothing.
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        if (enabled)
            OnColorManagementCommand(command);
        return true;
    }
    case VIEWER_MAKE_GREY: {
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        if (enabled)
            OnMakeGrey();
        return true;
    }
    // This group calls its handlers without asking for the state, because each of them makes its
    // own tests.
    case VIEWER_CYCLE_RESAMPLE_LEVEL: OnCycleResampleLevel(); return true;
    case VIEWER_AUDIO_PLAY: PlayAudioAnnotation(1); return true;
    case VIEWER_AUDIO_STOP: PlayAudioAnnotation(0); return true;
    case VIEWER_AUDIO_DELETE: OnDeleteAudioAnnotation(); return true;
    case VIEWER_AUDIO_ANNOTATION: OnEditAudioAnnotation(); return true;
    case VIEWER_ONE_CLICK_EXPOSURE: {
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        if (enabled)
            OnOneClickExposure();
        return true;
    }
    case VIEWER_OPEN_DEFAULT_EDITOR: {
        if (IsEditorCommandEnabled(m_editors.defaultIndex, true))
            OnOpenWithEditor(m_editors.defaultIndex, true);
        return true;
    }
    case CONFIGURE_EDITORS: ConfigureEditors(); return true;
    default: break;
    }
    // A target of 0 means the id is not a colour-depth command.
    if (const int target = ColorDepthTarget(command)) {
        OnColorDepth(command, target);
        return true;
    }
    if (command >= kFirstPlugInViewMode && command <= kLastPlugInViewMode) {
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        if (!enabled)
            return true;
        // Modes count from 1: the first id of the range is mode 1, the second is mode 2.
        // GetCommandState does the same sum backwards to tick the current mode.
        const int mode = command - kFirstPlugInViewMode + 1;
        // A hook takes the mode in place of the view. Without one the mode is posted, so the frame
        // does not wait for the plug-in to change over.
        if (const auto& set = GetViewerPeripheryHooks().setPlugInViewMode)
            set(mode);
        else if (CPlugInView* view = m_viewer.GetPlugInView())
            PostMessage(view->GetSafeHwnd(), WM_PLUGIN_VIEW_SET_MODE, 0, mode);
        return true;
    }
    if (command == VIEWER_EXPOSURE_WARNING) {
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        if (enabled)
            ToggleExposureWarning();
        return true;
    }
    if (command >= kFirstEditorCommand && command <= kLastEditorCommand) {
        // The distance from the first id is the index in m_editors. The buttons and both menus
        // give out ids by the same rule, so a reordered list needs them rebuilt.
        const int index = command - kFirstEditorCommand;
        if (IsEditorCommandEnabled(index, false))
            OnOpenWithEditor(index, false);
        return true;
    }
    if (command >= IMAGE_DECODER_HELP_FIRST && command <= kLastPlugInHelpCommand) {
        OnPlugInHelp(command);
        return true;
    }
    return false;
}

void ViewerPeriphery::OnPlugInsChanged()
{
    m_sharing->MarkCommandExtensionsStale();
}

bool ViewerPeriphery::IsCommandExtensionLoaded(const std::u16string& fileName, int commandIndex)
{
    return m_sharing->IsCommandExtensionLoaded(fileName, commandIndex);
}

// Returns whether the id is known here, not whether it may run; that is what enabled says. Both
// flags are cleared ahead of the switch, so a case that returns early leaves its command grey and
// without a tick.
bool ViewerPeriphery::GetCommandState(WORD command, bool& enabled, bool& checked)
{
    if (m_sharing->GetCommandState(command, enabled, checked) || m_output->GetCommandState(command, enabled, checked) ||
        m_baskets->GetCommandState(command, enabled, checked) || GetDevelopCommandState(command, enabled, checked))
        return true;
    enabled = false;
    checked = false;
    Image* current = m_viewer.m_pCurImage;
    // False while a plug-in view takes the picture's place; the commands that work on decoded
    // pixels are off then.
    const bool pixels = !m_viewer.IsPlugInViewShowing();
    switch (command) {
    case VIEWER_COLORMANAGEMENT:
    case VIEWER_COLORMANAGEMENT_MODE0:
    case VIEWER_COLORMANAGEMENT_MODE1:
    case VIEWER_COLORMANAGEMENT_MODE2:
    case VIEWER_COLORMANAGEMENT_MODE3: OnUpdateColorManagementCommand(command, enabled, checked); return true;
    case VIEWER_MAKE_GREY:
        enabled = current && current->GetFormatCode() != 0 && pixels && !current->GetInfoFlag1();
        return true;
    case VIEWER_CYCLE_RESAMPLE_LEVEL: {
        enabled = !m_viewer.m_inEditMode;
        COptions* options = m_viewer.GetFrameOptions();
        if (options)
            WithOptionGroup(options->GetDisplayOptions(),
                            [&](CDisplayOptions& display) { checked = display.ViewingResampleLevel == 1; });
        return true;
    }
    case VIEWER_ONE_CLICK_EXPOSURE: {
        const int mode = GetCurrentColorMode();
        // Levels of a picture still decoding would come from part of it.
        enabled = (mode == 40 || mode == 48) && pixels && current && current->GetFormatCode() != 0 &&
                  !current->GetInfoFlag1() && !m_viewer.m_inEditMode && current->IsPageDecoded(-1);
        return true;
    }
    case VIEWER_AUDIO_PLAY:
    case VIEWER_AUDIO_STOP:
    case VIEWER_AUDIO_DELETE:
    case VIEWER_AUDIO_ANNOTATION: {
        // With the feature off the ids are still claimed, but stay disabled.
        if (!IsFeatureEnabled(kFeatureAudio))
            return true;
        const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
        if (command == VIEWER_AUDIO_ANNOTATION) {
            // A note is recorded for a picture, and only where its folder takes the new file.
            const DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
            enabled = !parent.IsNull() && entry->IsImage() && !parent->IsReadOnly() && pixels;
            return true;
        }
        const bool annotated = !entry.IsNull() && orquil::audio::HasAudioAnnotation(entry);
        const bool playing = m_audioPlayer->IsPlaying();
        if (command == VIEWER_AUDIO_PLAY) {
            // Play needs nothing but a note. Its tick, Stop and Delete also need the picture view,
            // so with a plug-in view showing Play is the one of the three that can be enabled.
            enabled = annotated;
            checked = playing && pixels;
        } else if (command == VIEWER_AUDIO_STOP) {
            enabled = playing && pixels;
        } else {
            // Only where the folder takes changes.
            const DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
            enabled = annotated && !parent.IsNull() && !parent->IsReadOnly() && pixels;
        }
        return true;
    }
    case VIEWER_OPEN_DEFAULT_EDITOR: enabled = IsEditorCommandEnabled(m_editors.defaultIndex, true); return true;
    case CONFIGURE_EDITORS:
        // With neither the hook nor the Manage frame's dialog, ConfigureEditors would do nothing,
        // so the item is greyed.
        enabled = GetViewerPeripheryHooks().configureEditors || CBrowser::GetEditorListRunner();
        return true;
    default: break;
    }
    if (const int target = ColorDepthTarget(command)) {
        // Some depths depend on a second feature; 0 says there is none. OnColorDepth makes the
        // same feature and Edit-mode tests before it converts.
        const int extra = ColorDepthExtraFeature(command);
        if (!IsFeatureEnabled(kFeatureColorDepth) || m_viewer.m_inEditMode || (extra && !IsFeatureEnabled(extra)))
            return true;
        int mode = GetCurrentColorMode();
        // Format 129 is treated as 65, so pictures of either format tick the same depth item.
        if (mode == 129)
            mode = 65;
        checked = mode == target && pixels;
        enabled = current && pixels && current->GetFormatCode() != 0;
        return true;
    }
    if (command >= kFirstEditorCommand && command <= kLastEditorCommand) {
        enabled = IsEditorCommandEnabled(command - kFirstEditorCommand, false);
        return true;
    }
    if (command >= kFirstPlugInViewMode && command <= kLastPlugInViewMode) {
        const auto& hooked = GetViewerPeripheryHooks().plugInViewMode;
        CPlugInView* view = m_viewer.GetPlugInView();
        // A hook that reports the mode stands in for the view. The view itself is asked only
        // without a hook, and then only while it is showing.
        enabled = !m_viewer.GetCurrentEntry().IsNull() && (hooked || m_viewer.IsPlugInViewShowing());
        if (enabled) {
            const int mode = hooked ? hooked() : static_cast<int>(view->SendToView(WM_PLUGIN_VIEW_GET_MODE, 0, 0));
            // A mode of 0 or less ticks nothing. Mode 1 matches the first id of the range, mode 2
            // the one after it.
            checked = mode > 0 && command == kFirstPlugInViewMode - 1 + mode;
        }
        return true;
    }
    if (command == VIEWER_EXPOSURE_WARNING) {
        enabled = current && current->GetFormatCode() != 0 && pixels;
        if (COptions* options = m_viewer.GetFrameOptions())
            WithOptionGroup(options->GetViewerOptions(),
                            [&](CViewerOptions& viewer) { checked = viewer.ViewerShowExposureWarning != 0; });
        return true;
    }
    if (command >= IMAGE_DECODER_HELP_FIRST && command <= kLastPlugInHelpCommand) {
        // Enabled without looking for the plug-in, since OnPlugInHelp ignores a position that has
        // none.
        enabled = true;
        return true;
    }
    return false;
}

// ---- Monitor colour management ----

void ViewerPeriphery::OnUpdateColorManagementCommand(WORD command, bool& enabled, bool& checked)
{
    // Without the feature or the frame's options the command stays grey and without a tick.
    enabled = false;
    checked = false;
    if (!IsFeatureEnabled(kFeatureColorManagement))
        return;
    COptions* options = m_viewer.GetFrameOptions();
    if (!options)
        return;
    WithOptionGroup(options->GetColorMgtOptions(), [&](CColorMgtOptions& colour) {
        enabled = true;
        if (command == VIEWER_COLORMANAGEMENT) {
            // The main item is ticked only when management is on and the monitor profile is in
            // use; with one of them off it shows as off.
            checked = colour.IsEnabled() != 0 && colour.IsPreviewEnabled() != 0;
            return;
        }
        // The last branch takes whatever is left, which works because GetCommandState sends just
        // the main command and the four mode ids here.
        const int mode = command == VIEWER_COLORMANAGEMENT_MODE0   ? 0
                         : command == VIEWER_COLORMANAGEMENT_MODE1 ? 1
                         : command == VIEWER_COLORMANAGEMENT_MODE2 ? 2
                                                                   : 3;
        checked = colour.GetMonitorMode() == mode;
    });
}

// FALSE means the feature is off. Missing options or a missing colour manager return TRUE with
// nothing changed, so the result does not tell whether a setting was altered.
BOOL ViewerPeriphery::OnColorManagementCommand(WORD command)
{
    if (!IsFeatureEnabled(kFeatureColorManagement))
        return FALSE;
    COptions* options = m_viewer.GetFrameOptions();
    if (!options || !m_viewer.GetColorManager())
        return TRUE;
    // Stays 0 for the four monitor modes, which change without a message on the picture.
    int message = 0;
    WithOptionGroup(options->GetColorMgtOptions(), [&](CColorMgtOptions& colour) {
        switch (command) {
        case VIEWER_COLORMANAGEMENT: {
            // Kept from before the switch, because it decides both whether the monitor profile is
            // turned on as well and which message is shown.
            const bool wasOn = colour.IsEnabled() != 0;
            colour.SetEnabled(wasOn ? 0 : 1);
            // Switched on without a monitor profile in use: the monitor profile is used too.
            if (!wasOn && colour.IsPreviewEnabled() == 0)
                colour.SetPreviewEnabled(1);
            message = wasOn ? kColorOffMessage : kColorOnMessage;
            break;
        }
        case VIEWER_COLORMANAGEMENT_MODE0: colour.SetMonitorMode(0); break;
        case VIEWER_COLORMANAGEMENT_MODE1: colour.SetMonitorMode(1); break;
        case VIEWER_COLORMANAGEMENT_MODE2: colour.SetMonitorMode(2); break;
        case VIEWER_COLORMANAGEMENT_MODE3: colour.SetMonitorMode(3); break;
        default: break;
        }
        // Stored before ApplyColorSettings passes the change on to the Manage frame and this
        // viewer.
        colour.Save();
    });
    if (message) {
        // Said over the picture the user looks at: the session's view while one edits it.
        CEditMgr* session = m_viewer.IsSessionActive() ? m_viewer.GetEditManager() : nullptr;
        QWidget* over = session && session->GetEditView() ? static_cast<QWidget*>(session->GetEditView())
                                                          : static_cast<QWidget*>(m_viewer.GetImageViewWnd());
        orquil::edit::ShowScreenMessageRes(message, over, message, 2.0, true);
    }
    ApplyColorSettings();
    return TRUE;
}

// Puts the colour options into force, then tells the family's partner, then this viewer. The
// result is 1 even without options, so it is no sign that something was applied.
int ViewerPeriphery::ApplyColorSettings()
{
    COptions* options = m_viewer.GetFrameOptions();
    if (!options)
        return 1;
    ApplyColorManagementOptions(options->GetColorMgtOptions());
    // The family's Manage frame takes the new colour state and tells its observers.
    if (IOptionsPartner* partner = m_viewer.GetOptionsPartner()) {
        partner->UpdateColorState();
        partner->ApplyOptionBits(kColorChangeMask);
        partner->NotifyOptionsUpdated(kColorChangeMask);
    }
    m_viewer.ApplyOptions(options, kColorChangeMask);
    return 1;
}

LRESULT ViewerPeriphery::OnColorSettingsChanged()
{
    ApplyColorSettings();
    return 1;
}

// ---- Colour depth, greyscale, resampling and exposure ----

int ViewerPeriphery::GetCurrentColorMode()
{
    // An edited picture answers with the format of its last edit. Otherwise the mode is worked out
    // from the file's bits per pixel and whether the page is grey, and -1 means there is no
    // picture. Asking the file first would go on ticking the old depth after a conversion.
    CUndoBuffer& undo = m_viewer.m_undoBuffer;
    if (undo.GetPosition() > 0) {
        const CDIBPtr last = undo.GetLastUndoImage();
        return last.IsNull() ? -1 : last->GetPixelFormat();
    }
    Image* current = m_viewer.m_pCurImage;
    if (!current)
        return -1;
    const int bits = current->GetBitsPerPixel(-1);
    return ColorModeFromDepth(bits, current->IsPageGreyscale(-1));
}

// Repeats the feature and Edit-mode tests of the menu state, because OnCommand calls it without
// asking for that state.
void ViewerPeriphery::OnColorDepth(WORD command, int targetFormat)
{
    const int extra = ColorDepthExtraFeature(command);
    if (!IsFeatureEnabled(kFeatureColorDepth) || (extra && !IsFeatureEnabled(extra)) || m_viewer.m_inEditMode)
        return;
    ConvertAndSave(targetFormat);
}

namespace {

// The user pointer handed along with this callback must be the Viewer. SetProgress's answer is
// passed on as it is, and a 0 makes Desaturate give up.
int ReportToViewer(void* viewer, int done, int total)
{
    return static_cast<Viewer*>(viewer)->SetProgress(done, total);
}

} // namespace

// Converts the edit source, records the result as a view edit and offers it for saving straight
// away. If the save does not happen, the edit is thrown away and the view put back, so a converted
// picture is never left pending here.
void ViewerPeriphery::ConvertAndSave(int targetFormat)
{
    // A conversion to 16 bits per channel starts from the file's own depth, not 8 bits of it.
    const CDIBPtr working = m_viewer.GetEditSource(targetFormat == PF_RGB64 || targetFormat == PF_GREY16);
    if (working.IsNull())
        return;
    // Stays 0 when the entry has no recorded depth. There is nothing to do only if the format fits
    // and a recorded depth agrees: with a 24-bit source already in the target format, a record of
    // 24 or 0 returns, a record of 8 goes on.
    std::int32_t recordedDepth = 0;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (!entry.IsNull() && entry->GetAsset())
        entry->GetAsset()->GetBitDepth(recordedDepth, 0);
    if (working->GetPixelFormat() == targetFormat && (recordedDepth == 0 || working->GetBitCount() == recordedDepth))
        return;
    // A large picture takes a while: the conversion runs under a progress dialog the user can cancel.
    m_viewer.BeginProgress(1, {});
    const CDIBPtr converted = ConvertDIBPixelFormat(working, targetFormat, ReportToViewer, &m_viewer, nullptr, 0);
    // The progress is closed before the save is offered, so its dialog does not stand over the
    // question.
    if (m_viewer.GetProgressDialog())
        m_viewer.EndProgress(0);
    // Null is a failed or cancelled conversion, and the same object back means nothing was
    // changed. Neither may become an edit, or the user would be asked to save a picture that is
    // the same as before.
    if (converted.IsNull() || converted.Get() == working.Get())
        return;
    // A save that does not happen shows the file again as the user was looking at it: the zoom,
    // chosen by hand or not, and the part in view.
    ImageView* view = m_viewer.m_wndImageView ? m_viewer.m_wndImageView->GetView() : nullptr;
    const double zoom = view ? view->GetZoom() : 0.0;
    const POINT scroll = view ? view->GetScrollPosition() : POINT{};
    const int zoomMode = m_viewer.m_nZoomMode;
    const std::int32_t zoomChosen = m_viewer.m_bZoomChosen;
    m_viewer.ApplyViewEdit(converted, CString(Text(kViewEditName, u"Colour Depth").c_str()));
    // The new depth is offered for saving at once; a cancelled save takes it back.
    const BOOL saved = m_viewer.SaveEditedImage(0, std::u16string(), nullptr, 0, 0, 0, 1, 0);
    if (!saved) {
        // The edit is dropped before the picture is presented, so that what is shown and what
        // GetCurrentColorMode reports come from the file again. The zoom fields follow after it,
        // so the kept values win whatever presenting sets.
        m_viewer.m_undoBuffer.Clear();
        m_viewer.DropViewEdits();
        m_viewer.m_bModifiedInView = 0;
        m_viewer.PresentCurrentImage();
        m_viewer.m_nZoomMode = zoomMode;
        m_viewer.m_bZoomChosen = zoomChosen;
        // A zoom of 0 means there was no view to read from, so there is no position to restore.
        if (view && zoom > 0) {
            m_viewer.SetZoom(zoom);
            view->SetScrollPosition(scroll.x, scroll.y);
        }
    }
    m_viewer.UpdateShowOriginalButton();
}

// Takes 24-bit and 32-bit pictures and returns a new one of the same size and depth, leaving the
// source as it is. Any other depth, a scan line that cannot be had, or a cancelled run gives null.
CDIBPtr ViewerPeriphery::Desaturate(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    if (source.IsNull() || (source->GetBitCount() != 24 && source->GetBitCount() != 32))
        return {};
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    const int bytes = source->GetBitCount() / 8;
    CDIBPtr result = CDIBFactory::Acquire()->GetDIB(width, height, source->GetBitCount());
    if (result.IsNull())
        return {};
    for (int row = 0; row < height; ++row) {
        // Asked before each row, so a cancel costs at most one more row. The half-made result is
        // simply let go.
        if (progress && !progress(user, row, height))
            return {};
        const BYTE* in = source->GetScanLine(row);
        BYTE* out = result->GetScanLine(row);
        if (!in || !out)
            return {};
        for (int x = 0; x < width; ++x) {
            const BYTE* pixel = in + static_cast<std::size_t>(x) * bytes;
            BYTE* target = out + static_cast<std::size_t>(x) * bytes;
            // Channels of 200, 100 and 51 give high 200 and low 51, so (200 + 51 + 1) / 2 = 126;
            // the middle channel has no say. The added 1 rounds a half up, and white still fits
            // the byte: (255 + 255 + 1) / 2 = 255.
            const int high = std::max({pixel[0], pixel[1], pixel[2]});
            const int low = std::min({pixel[0], pixel[1], pixel[2]});
            // Saturation -100 leaves each pixel at its HSL lightness.
            const BYTE lightness = static_cast<BYTE>((high + low + 1) / 2);
            target[0] = target[1] = target[2] = lightness;
            // The fourth byte is copied, not greyed, so a 32-bit picture keeps what it holds
            // there.
            if (bytes == 4)
                target[3] = pixel[3];
        }
    }
    return result;
}

// GreyTargetOf picks the way: 0 leaves the picture alone, a positive value is a format for
// ConvertAndSave, which offers to save at once, and a negative one makes grey in the colour
// channels and leaves it pending.
void ViewerPeriphery::OnMakeGrey()
{
    const int mode = GetCurrentColorMode();
    const int target = GreyTargetOf(mode);
    if (target == 0 || mode < 0)
        return;
    if (target > 0) {
        if (!IsFeatureEnabled(kFeatureColorDepth) || m_viewer.m_inEditMode || (mode == 48 && !IsFeatureEnabled(17)))
            return;
        ConvertAndSave(target);
        return;
    }
    // Grey is made at 8 bits per channel, from a deeper picture too.
    CDIBPtr working = m_viewer.GetEditSource();
    // Desaturate takes only 24 and 32 bits per pixel, so a picture with 16-bit channels is brought
    // down first.
    if (working.IsValid() && working->GetPixelFormat() == PF_RGB64)
        working = Convert48To24(working, nullptr, nullptr);
    m_viewer.BeginProgress(1, {});
    // The title text holds a %d, which is replaced with 24, the depth this grey is made at.
    if (QProgressDialog* dialog = m_viewer.GetProgressDialog())
        dialog->setWindowTitle(QString::fromStdU16String(Text(kGreyProgressTitle, u"%d bits per pixel"))
                                   .replace(QStringLiteral("%d"), QStringLiteral("24")));
    const CDIBPtr grey = Desaturate(working, ReportToViewer, &m_viewer);
    if (m_viewer.GetProgressDialog())
        m_viewer.EndProgress(0);
    // Cancelled, no edit source, or a depth Desaturate does not take: the picture stays as it was
    // and no edit is recorded.
    if (grey.IsNull())
        return;
    // Recorded and left pending until the picture is left.
    m_viewer.ApplyViewEdit(grey, CString(Text(kViewEditName, u"Greyscale").c_str()));
}

void ViewerPeriphery::OnCycleResampleLevel()
{
    if (m_viewer.m_inEditMode)
        return;
    COptions* options = m_viewer.GetFrameOptions();
    if (!options)
        return;
    DWORD level = 0;
    WithOptionGroup(options->GetDisplayOptions(), [&](CDisplayOptions& display) {
        // Switches between 0 and 1. Any other stored value goes to 1 first, so 2 becomes 1 and
        // then 0.
        display.ViewingResampleLevel = display.ViewingResampleLevel == 1 ? 0 : 1;
        // Taken out of the lambda because the view is updated after the options have been let go.
        level = display.ViewingResampleLevel;
    });
    if (ImageView* view = m_viewer.m_wndImageView ? m_viewer.m_wndImageView->GetView() : nullptr) {
        view->SetResampleLevel(static_cast<int>(level));
        view->update();
    }
}

// Both depths use the same two limits, so a 24-bit and a 64-bit picture are levelled by one rule.
// Other depths give null, which OnOneClickExposure takes as nothing to do.
CDIBPtr ViewerPeriphery::OneClickExposure(const CDIBPtr& source)
{
    if (source.IsNull())
        return {};
    if (source->GetBitCount() == 24)
        return AutoLevels(source, 0.1, 0.1, nullptr, nullptr);
    if (source->GetBitCount() != 64)
        return {};
    // 16 bits per channel: the levels come from a histogram of every 16-bit value.
    Histogram histogram(65536);
    if (!ComputeHistograms(source, histogram.red.data(), histogram.green.data(), histogram.blue.data(),
                           histogram.luminance.data(), nullptr, nullptr))
        return {};
    return AutoLevelsFromHistogram(source, 0.1, 0.1, histogram, nullptr, nullptr, 0);
}

// FALSE when nothing was applied: an Edit or Develop session is open, there is no source, its
// depth is not taken, or the same object came back. Otherwise the edit is recorded without a save
// being offered, unlike a change of depth.
BOOL ViewerPeriphery::OnOneClickExposure()
{
    if (m_viewer.m_inEditMode || m_viewer.m_inDevelopMode)
        return FALSE;
    const CDIBPtr working = m_viewer.GetEditSource();
    if (working.IsNull())
        return FALSE;
    const CDIBPtr result = OneClickExposure(working);
    if (result.IsNull() || result.Get() == working.Get())
        return FALSE;
    return m_viewer.ApplyViewEdit(result, CString(Text(kExposureEditName, u"One-Click Exposure").c_str()));
}

// ---- External editors ----

void ViewerPeriphery::ReloadEditors()
{
    // Refills m_editors and nothing else. The buttons keep showing the old list, with ids that now
    // lead to new entries, until RefreshEditorButtons has run.
    if (const auto& load = GetViewerPeripheryHooks().loadEditors)
        load(m_editors);
    else
        LoadRegistryEditors(m_editors);
}

void ViewerPeriphery::ConfigureEditors()
{
    // The hook works on m_editors itself, so no reload follows; only the buttons are rebuilt.
    if (const auto& configure = GetViewerPeripheryHooks().configureEditors) {
        configure(m_viewer, m_editors);
        RefreshEditorButtons();
        return;
    }
    // The Manage frame's editor list dialog over the stored list, which both frames read.
    const CBrowser::EditorListRunner& runner = CBrowser::GetEditorListRunner();
    if (!runner)
        return;
    // The dialog gets a fresh copy of the stored list, not m_editors. LoadRegistryEditors keeps
    // only path and name, so saving from m_editors would lose the marks for several files and for
    // built-in editors.
    CPhotoEditorList stored;
    stored.keyPath = CBrowser::EditorsKeyPath();
    LoadPhotoEditors(stored);
    std::vector<CBrowser::ExternalEditor> editors;
    for (const PhotoEditor& editor : stored.editors)
        editors.push_back({editor.programPath, editor.name, editor.multipleFiles, 0, editor.builtIn});
    int defaultIndex = stored.defaultIndex;
    // The list is read again only after the dialog was accepted and the save succeeded. A cancel
    // or a failed save leaves both frames with the editors they had.
    if (runner(&m_viewer, editors, defaultIndex) && CBrowser::SaveExternalEditors(editors, defaultIndex)) {
        ReloadEditors();
        if (auto* browser =
                m_viewer.m_shell ? dynamic_cast<CBrowser*>(m_viewer.m_shell->GetPairedBrowser(&m_viewer)) : nullptr) {
            // The Manage frame's editor buttons follow the same list.
            browser->ReloadExternalEditors();
            browser->RebuildEditorsToolBar();
        }
    }
    // Whatever the answer, the buttons show the list as it is now.
    RefreshEditorButtons();
}

void ViewerPeriphery::RefreshEditorButtons()
{
    // Deleting an action also takes it off the bar. The list is cleared before the early return
    // below, or UpdateEditorButtons would go on to use deleted actions.
    for (QAction* action : m_editorButtons)
        delete action;
    m_editorButtons.clear();
    QToolBar* bar = m_viewer.m_bottomBar;
    if (!bar || m_editors.editors.empty())
        return;
    // The separator is kept with the buttons so that the next rebuild deletes it too. It has no
    // commandId, which reads as 0, so UpdateEditorButtons passes over it.
    m_editorButtons.push_back(bar->addSeparator());
    QFileIconProvider icons;
    // Editors beyond the id range get no button, as their ids would belong to other commands. Both
    // editor menus stop at the same place.
    for (std::size_t i = 0; i < m_editors.editors.size() && i <= kLastEditorCommand - kFirstEditorCommand; ++i) {
        const ViewerEditor& editor = m_editors.editors[i];
        const QString name = QString::fromStdU16String(editor.name);
        QAction* button = bar->addAction(name);
        button->setToolTip(name);
        // A program shows its own icon; the frame's own modes show their names.
        if (!editor.internal && !editor.develop && !editor.path.empty()) {
            const QIcon icon = icons.icon(QFileInfo(QString::fromStdU16String(editor.path)));
            if (!icon.isNull())
                button->setIcon(icon);
        }
        const WORD command = static_cast<WORD>(kFirstEditorCommand + i);
        // UpdateEditorButtons works out the editor's index from this property, so a button without
        // it would never be greyed or enabled.
        button->setProperty("commandId", static_cast<int>(command));
        QObject::connect(button, &QAction::triggered, &m_viewer, [this, command] { OnCommand(command); });
        m_editorButtons.push_back(button);
    }
    UpdateEditorButtons();
    // Made once: later rebuilds change the buttons, while the filter stays on the same bar.
    if (!m_editorButtonWatch) {
        // The buttons follow the shown picture when the pointer comes to the bar.
        m_editorButtonWatch = std::make_unique<EditorButtonWatch>(*this);
        bar->installEventFilter(m_editorButtonWatch.get());
    }
}

void ViewerPeriphery::UpdateEditorButtons()
{
    for (QAction* button : m_editorButtons) {
        const int command = button->property("commandId").toInt();
        if (command >= kFirstEditorCommand && command <= kLastEditorCommand)
            button->setEnabled(IsEditorCommandEnabled(command - kFirstEditorCommand, false));
    }
}

// Decides for buttons, menus and commands alike. The default command is stricter about sessions:
// it is off in both Edit and Develop, while an editor picked by index may still be used there.
bool ViewerPeriphery::IsEditorCommandEnabled(int index, bool defaultCommand)
{
    if (defaultCommand && (m_viewer.m_inEditMode || m_viewer.m_inDevelopMode))
        return false;
    // Also catches a stored default index that fits no editor in the list.
    if (index < 0 || index >= static_cast<int>(m_editors.editors.size()))
        return false;
    ViewerEditor& editor = m_editors.editors[static_cast<std::size_t>(index)];
    // The entry's own tests follow a shortcut to its target.
    DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || !entry->IsImage())
        return false;
    if (!editor.internal && !editor.develop) {
        const auto& readVersion = GetViewerPeripheryHooks().readVersion;
        const bool maker = IsRecentMakerEditor(editor.path, editor.version,
                                               readVersion ? readVersion : std::function(FileVersionCode));
        // Such an editor is refused for a video or audio entry, with one exception: as the default
        // command it may open an entry that is not read-only.
        if (maker && entry->IsVideoOrAudio() && (!defaultCommand || entry->IsReadOnly()))
            return false;
    }
    if (m_viewer.IsPlugInViewShowing())
        return false;
    Image* current = m_viewer.m_pCurImage;
    return current && !current->GetInfoFlag1() && current->GetFormatCode() != 0;
}

// Tests only that there is an entry and that the index is in range; callers ask
// IsEditorCommandEnabled first. An outside program is started with the file, the two built-in
// kinds lead into the viewer's own modes.
void ViewerPeriphery::OnOpenWithEditor(int index, bool defaultCommand)
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (entry.IsNull() || index < 0 || index >= static_cast<int>(m_editors.editors.size()))
        return;
    const ViewerEditor& editor = m_editors.editors[static_cast<std::size_t>(index)];
    const ViewerPeripheryHooks& hooks = GetViewerPeripheryHooks();
    if (!editor.internal && !editor.develop) {
        // The editor gets the file itself, a shortcut's target, as one argument: never a shell text.
        const DirEntryRefCountPtr file = CurrentFileEntry();
        const std::u16string name = file.IsNull() ? entry->GetPath() : file->GetPath();
        // The editor is started in the picture's folder. The folder is taken from the plain path,
        // not from what PathArgument makes of it for the command line.
        const std::u16string folder = std::filesystem::path(name).parent_path().u16string();
        const std::u16string path = orquil::PathArgument(name);
        bool started = false;
        // A program started by the hook leaves no process handle here, so CheckEditors cannot tell
        // of its crash.
        if (hooks.startProgram) {
            started = hooks.startProgram(editor.path, {path}, folder);
        } else if (HANDLE process = orquil::StartProcess(std::filesystem::path(editor.path), {path},
                                                         std::filesystem::path(folder))) {
            started = true;
            // From here on the handle belongs to the list of running editors; closing it here as
            // well would close it twice.
            WatchEditor(process, editor.name);
        }
        if (!started) {
            const std::u16string text = u"The editor \"" + editor.name + u"\" could not be started.";
            const std::u16string caption = Text(kEditorFailedCaption, u"Orquil Vantor");
            MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        }
        return;
    }
    const bool inSession = m_viewer.m_inEditMode || m_viewer.m_inDevelopMode;
    // Without a hook the frame's own Edit and Develop modes take the entry.
    const auto enterEdit = [&] {
        if (hooks.enterEditSession)
            hooks.enterEditSession(m_viewer);
        else
            m_viewer.RunCommand(VIEWER_EDITMODE);
    };
    const auto enterDevelop = [&] {
        if (hooks.enterDevelopMode)
            hooks.enterDevelopMode(m_viewer);
        else
            m_viewer.RunCommand(VIEWER_DEVELOPMODE);
    };
    // The default command never moves from one session to another. An internal default enters
    // Edit; a develop default enters Develop, and only if the feature is on and DevelopOpens
    // accepts the entry.
    if (defaultCommand) {
        if (editor.internal) {
            if (!inSession)
                enterEdit();
        } else if (IsFeatureEnabled(kFeatureDevelop) && !inSession && DevelopOpens(entry)) {
            enterDevelop();
        }
        return;
    }
    // From Develop the Edit entry goes on in Edit with the same session.
    if (editor.develop && IsFeatureEnabled(kFeatureDevelop)) {
        enterDevelop();
    } else if (editor.internal && (!m_viewer.m_inEditMode || m_viewer.m_inDevelopMode)) {
        // Reached from View mode and from Develop. In plain Edit mode the entry does nothing, as
        // the session is already where it leads.
        enterEdit();
    }
}

// Takes over the process handle: CheckEditors closes it when the program has ended, or the
// destructor if it is still running then.
void ViewerPeriphery::WatchEditor(HANDLE process, const std::u16string& name)
{
    m_runningEditors.push_back({process, name});
    if (!m_editorWatch) {
        // One timer serves all started editors. It is made at the first start and belongs to the
        // viewer.
        m_editorWatch = new QTimer(&m_viewer);
        m_editorWatch->setInterval(kEditorWatchInterval);
        QObject::connect(m_editorWatch, &QTimer::timeout, &m_viewer, [this] { CheckEditors(); });
    }
    // Also wakes a timer that CheckEditors stopped when no editor was left. On a running timer it
    // merely begins the interval again.
    m_editorWatch->start();
}

void ViewerPeriphery::CheckEditors()
{
    // The two lists stay in step: crashed[i] was ended by the signal in faults[i].
    std::vector<RunningEditor> crashed;
    std::vector<int> faults;
    for (auto it = m_runningEditors.begin(); it != m_runningEditors.end();) {
        // A timeout of 0 only looks and returns at once, so the window is not held up while
        // editors run.
        if (WaitForSingleObject(it->process, 0) != WAIT_OBJECT_0) {
            ++it;
            continue;
        }
        DWORD exitCode = 0;
        // The exit code has to be read while the handle is still open.
        GetExitCodeProcess(it->process, &exitCode);
        CloseHandle(it->process);
        if (const int signal = CrashSignalOf(exitCode)) {
            // The copy is kept for its name alone; its handle is already closed.
            crashed.push_back(*it);
            faults.push_back(signal);
        }
        // erase returns the next element, so the loop must not step forward here as well, or it
        // would skip an editor.
        it = m_runningEditors.erase(it);
    }
    if (m_runningEditors.empty() && m_editorWatch)
        m_editorWatch->stop();
    // Told after the list is settled: the message box runs its own loop, and this timer with it.
    for (std::size_t i = 0; i < crashed.size(); ++i) {
        const std::u16string text = u"The editor \"" + crashed[i].name + u"\" stopped unexpectedly (signal " +
                                    orquil::text::Utf8ToUtf16(std::to_string(faults[i])) +
                                    u"). The picture was left as it was; changes the editor had not saved are lost.";
        const std::u16string caption = Text(kEditorFailedCaption, u"Orquil Vantor");
        MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }
}

void ViewerPeriphery::ToggleExposureWarning()
{
    COptions* options = m_viewer.GetFrameOptions();
    if (!options)
        return;
    int shown = 0;
    WithOptionGroup(options->GetViewerOptions(), [&](CViewerOptions& viewer) {
        // Any non-zero value counts as on and becomes 0, so the option ends up as 0 or 1. It is
        // saved at once, and the view then follows the stored value.
        viewer.ViewerShowExposureWarning = viewer.ViewerShowExposureWarning ? 0 : 1;
        shown = static_cast<int>(viewer.ViewerShowExposureWarning);
        viewer.Save();
    });
    if (ImageView* view = m_viewer.m_wndImageView ? m_viewer.m_wndImageView->GetView() : nullptr) {
        // The one option sets both arguments, so the two warnings go on and off together.
        view->SetExposureWarnings(shown, shown);
        view->update();
    }
}

// ---- Audio annotations ----

void ViewerPeriphery::ForgetAudioTempFile()
{
    // Callers stop the player before this, as the file may be the one being played. A failed
    // removal is ignored, and the name is forgotten either way, so it is not tried again.
    if (m_audioTempFile.empty())
        return;
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(m_audioTempFile), error);
    m_audioTempFile.clear();
}

// Mode 1 plays the current picture's note from the start, 0 stops, and -1 plays unless this
// picture's note is already sounding. A result of 1 means the wish was met. 0 means that mode 1
// found no note, or that a note could not be copied out or started.
int ViewerPeriphery::PlayAudioAnnotation(int mode)
{
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    if (!IsFeatureEnabled(kFeatureAudio) || entry.IsNull() || !orquil::audio::HasAudioAnnotation(entry)) {
        // Moving on to a picture without a note also silences the previous one. Only an explicit
        // wish to play counts that as a failure.
        m_audioPlayer->Stop();
        return mode == 1 ? 0 : 1;
    }
    const std::u16string path = entry->GetPath();
    // The playback's name is the picture's path; it goes when the sound ends by itself.
    const std::optional<std::u16string>& playing = m_audioPlayer->GetName();
    // Settled before Stop is called, while the player still has its name. The paths are compared
    // without regard to case.
    const bool same = mode == 0 || (mode == -1 && playing && !playing->empty() &&
                                    orquil::text::EqualsNoCase(*playing, path));
    if (same && mode == -1 && m_audioPlayer->IsPlaying())
        return 1;
    m_audioPlayer->Stop();
    if (same)
        return 1;
    // Each playback takes a new private file: the one played before goes.
    ForgetAudioTempFile();
    m_audioTempFile = orquil::audio::MakeAnnotationTempPath();
    // A note that cannot be copied out is skipped quietly: a slide show plays each picture's note.
    if (m_audioTempFile.empty() || !orquil::audio::ExtractAudioAnnotation(entry, m_audioTempFile)) {
        // A failed copy may have left part of a file behind, so the name is not merely dropped:
        // the file is removed too.
        ForgetAudioTempFile();
        return 0;
    }
    // The callback can come after the viewer is gone. The QPointer is null then, and the status
    // bar is not touched.
    QPointer<Viewer> viewer(&m_viewer);
    // The picture's path becomes the name that the test above compares at the next call, and the
    // entry's id travels along as the tag that GetPlayingAudioItemID reads.
    const bool started = m_audioPlayer->Play(m_audioTempFile, path, static_cast<std::uint32_t>(entry->GetUniqueID()),
                                             [viewer](void*, int, const IAudioSink*) {
                                                 if (viewer && viewer->GetStatusBar())
                                                     viewer->GetStatusBar()->update();
                                             },
                                             nullptr);
    return started ? 1 : 0;
}

void ViewerPeriphery::OnDeleteAudioAnnotation()
{
    bool enabled = false, checked = false;
    // An enabled state also proves that there is an entry and that it has a note, which is why the
    // entry is not tested again below.
    GetCommandState(VIEWER_AUDIO_DELETE, enabled, checked);
    if (!enabled)
        return;
    // Taken before the question is asked, so the note that goes is the one of the picture asked
    // about, even if the viewer shows another by the time of the answer.
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    const std::u16string text = Text(kDeleteAudioQuestion, u"Delete the audio annotation of this image?");
    const std::u16string caption = Text(kAudioCaption, u"Audio Annotation");
    if (MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // Playback runs from a temporary copy and would otherwise go on sounding after the note is
    // gone.
    PlayAudioAnnotation(0);
    const AssetPtr asset = entry->GetAsset();
    // The audio state is read anew only after a successful delete; after a failed one the picture
    // keeps its mark.
    if (asset && asset->DeleteAudioAnnotation())
        asset->RefreshAudioState(true);
}

void ViewerPeriphery::OnEditAudioAnnotation()
{
    bool enabled = false, checked = false;
    GetCommandState(VIEWER_AUDIO_ANNOTATION, enabled, checked);
    if (!enabled)
        return;
    const DirEntryRefCountPtr entry = m_viewer.GetCurrentEntry();
    // Has to be matched by the restore below, which comes before the editor opens, so the dialog
    // does not appear under a waiting pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The note being played is the one the editor opens: it stops first.
    PlayAudioAnnotation(0);
    const std::u16string working = orquil::audio::MakeAnnotationTempPath();
    QApplication::restoreOverrideCursor();
    const auto& edit = GetViewerPeripheryHooks().editAudioAnnotation;
    // False leaves the asset alone: nothing was changed that its flags or audio state would have
    // to follow.
    const bool ok = edit ? edit(m_viewer, entry, working) : EditAudioAnnotation(entry, working, &m_viewer);
    if (!ok)
        return;
    // The editor may have embedded the note in the file: the entry takes the file's flags anew.
    if (const AssetPtr asset = entry->GetAsset()) {
        asset->TakeInfoFlagsFromFile();
        asset->RefreshAudioState(true);
    }
}

// ---- Background ----

bool ViewerPeriphery::IsTiledBackground()
{
    // Style 2 is the tiled one. Without options the background counts as plain.
    bool tiled = false;
    if (COptions* options = m_viewer.GetFrameOptions())
        WithOptionGroup(options->GetViewerOptions(),
                        [&](CViewerOptions& viewer) { tiled = viewer.ViewerBackgroundStyle == 2; });
    return tiled;
}

void ViewerPeriphery::LoadBackgroundTile()
{
    // The old tile goes first, so each early return below leaves none and the plain colour shows.
    // The window still has the old pointer at this moment, so the caller has to hand it the new
    // one, as ApplyBackground does.
    m_pBackgroundTile.reset();
    if (!IsTiledBackground())
        return;
    std::u16string path;
    if (COptions* options = m_viewer.GetFrameOptions())
        WithOptionGroup(options->GetViewerOptions(),
                        [&](CViewerOptions& viewer) { path = viewer.ViewerBackgroundImage; });
    if (path.empty())
        return;
    // The steps of the test depend on each other: the page information is read before decoding,
    // and only a decoded page has a picture to take.
    auto tile = std::make_unique<Image>(path.c_str(), 0);
    // A picture that cannot be read leaves the plain colour.
    if (!tile->CanOpen() || tile->ReadAllPageInfo() != 0 || !tile->Decode(WholePageRequest()) ||
        tile->GetPageDIB(-1).IsNull())
        return;
    // Held as plain 24-bit colour, whatever the file's depth, so every view can draw it.
    const CDIBPtr colour = ConvertDIBPixelFormat(tile->GetPageDIB(-1), 40, nullptr, nullptr, nullptr, 0);
    // Only this converted copy is kept; the image opened from the file ends with the function.
    auto held = std::make_unique<Image>();
    if (colour.IsNull() || !held->SetFromDIB(colour))
        return;
    m_pBackgroundTile = std::move(held);
}

namespace {

// Returns the colour and, through style, how to use it. Only style 1 takes the user's own colour.
// Styles 0 and 2 keep the scheme's, so a tile that cannot be loaded leaves the scheme colour
// showing.
COLORREF ViewerBackgroundColour(COptions* options, DWORD& style)
{
    style = 0;
    COLORREF colour = GetSchemeColor(kSchemeViewerBackground);
    if (options)
        WithOptionGroup(options->GetViewerOptions(), [&](CViewerOptions& viewer) {
            style = viewer.ViewerBackgroundStyle;
            if (style == 1)
                colour = viewer.ViewerBackgroundColour;
        });
    return colour;
}

} // namespace

void ViewerPeriphery::ApplyBackground()
{
    DWORD style = 0;
    const COLORREF colour = ViewerBackgroundColour(m_viewer.GetFrameOptions(), style);
    // A tile already held is kept, so a new picture path takes effect only after
    // LoadBackgroundTile has been called. A file that could not be read is tried again at each
    // call, and any other style drops the tile.
    if (style == 2 && !m_pBackgroundTile)
        LoadBackgroundTile();
    else if (style != 2)
        m_pBackgroundTile.reset();
    if (CImageViewWnd* window = m_viewer.m_wndImageView) {
        window->SetBackgroundColour(colour);
        // The window gets a bare pointer, null for no tile. The tile stays owned here, so each
        // replacement must be followed by this call.
        window->SetBackgroundTile(m_pBackgroundTile.get());
        if (ImageView* view = window->GetView())
            view->update();
    }
    if (m_viewer.m_inEditMode)
        ApplyEditViewBackground();
}

void ViewerPeriphery::ApplyEditViewBackground()
{
    CViewTabManager* tabs = m_viewer.m_viewTabs;
    if (!tabs)
        return;
    COptions* options = m_viewer.GetFrameOptions();
    DWORD style = 0;
    const COLORREF colour = ViewerBackgroundColour(options, style);
    // 1.0 leaves the tones as they are; the stored gamma counts only while its switch is on.
    double gamma = 1.0;
    if (options)
        WithOptionGroup(options->GetDisplayOptions(), [&](CDisplayOptions& display) {
            if (display.UseGamma)
                gamma = display.GammaVal;
        });
    // Held as a member because the records given to the three edit views point at it; a local
    // image would be gone by the time they paint. The destructor clears those pointers.
    m_editViewTile = style == 2 ? BackgroundTileImage(m_pBackgroundTile.get()) : QImage();
    for (CEditDIBView* view : {tabs->GetOriginalView(), tabs->GetEditedView(), tabs->GetPreviewView()}) {
        if (!view)
            continue;
        // Only the look changes: the open tool's selection and overlay words stay as they are.
        LayerViewOptions record;
        view->GetDisplayOptions(&record);
        record.gamma = gamma;
        record.background = colour;
        record.backgroundPattern = m_editViewTile.isNull() ? nullptr : &m_editViewTile;
        view->SetDisplayOptions(&record);
        view->update();
    }
}

// ---- Plug-in help ----

bool ViewerPeriphery::HelpCommandKind(WORD command, int& kindIndex, int& position)
{
    // Goes the way back from PlugInHelpItems: the range gives the kind, the distance from its
    // first id the position. When no range fits, both results are left as they were.
    for (std::size_t i = 0; i < kHelpKinds.size(); ++i)
        if (command >= kHelpKinds[i].first && command <= kHelpKinds[i].last) {
            kindIndex = static_cast<int>(i);
            position = command - kHelpKinds[i].first;
            return true;
        }
    return false;
}

void ViewerPeriphery::OnPlugInHelp(WORD command)
{
    int kind = 0, position = 0;
    if (!HelpCommandKind(command, kind, position))
        return;
    const auto& show = GetViewerPeripheryHooks().showPlugInHelp;
    // The list is read again, since the plug-ins may have changed after the menu was built. A
    // position now past its end is ignored.
    const std::vector<PlugInHelpRow> rows =
        GetViewerPeripheryHooks().listPlugIns ? GetViewerPeripheryHooks().listPlugIns(kind) : ListPlugInsOfKind(kind);
    if (position >= static_cast<int>(rows.size()))
        return;
    const std::int32_t result =
        show ? show(kind, position, m_viewer.GetSafeHwnd()) : ShowPlugInHelpOf(kind, position, m_viewer.GetSafeHwnd());
    // Each kind has its own code for missing help, in the order of kHelpKinds: -2 counts for
    // cameras, -7 for archives and -4 for the other four. Any other result, 0 included, brings no
    // message.
    static constexpr std::array<std::int32_t, 6> kMissingCodes{-4, -4, -4, -4, -2, -7};
    if (result == kMissingCodes[static_cast<std::size_t>(kind)]) {
        const std::u16string text = Text(kPlugInHelpMissingText, u"This plug-in has no help.");
        const std::u16string caption = Text(kPlugInHelpMissingCaption, u"Plug-in Help");
        MessageBoxW(m_viewer.GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK);
    }
}

// Builds one submenu for each kind that has plug-ins and returns their actions, so that a menu
// kept between showings can mark them and take them out later. With before null they go to the
// end.
std::vector<QAction*> ViewerPeriphery::AddPlugInHelpMenus(QMenu& menu, QAction* before)
{
    std::vector<QAction*> added;
    const auto& list = GetViewerPeripheryHooks().listPlugIns;
    for (std::size_t kind = 0; kind < kHelpKinds.size(); ++kind) {
        const std::vector<PlugInHelpRow> rows =
            list ? list(static_cast<int>(kind)) : ListPlugInsOfKind(static_cast<int>(kind));
        if (rows.empty())
            continue;
        // The menu becomes the parent, which deletes the submenu along with it and lets
        // RemovePopupItems recognise it as one to delete.
        auto* sub =
            new QMenu(QString::fromStdU16String(Text(kHelpKinds[kind].title, kHelpKinds[kind].fallback)), &menu);
        for (const auto& [id, name] : PlugInHelpItems(rows, kHelpKinds[kind].first, kHelpKinds[kind].last)) {
            QString text = QString::fromStdU16String(name);
            // Qt takes a single & as the mark of a shortcut key, so a name such as "A & B" is
            // written "A && B" to show as it is.
            QAction* action = sub->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
            action->setProperty("commandId", static_cast<int>(id));
            // A lambda cannot capture a structured binding before C++20, so the id is copied to a
            // plain variable.
            const WORD command = id;
            QObject::connect(action, &QAction::triggered, &m_viewer, [this, command] { OnCommand(command); });
        }
        // Each submenu goes in front of the same action, which keeps them in the order of the
        // kinds.
        menu.insertMenu(before, sub);
        added.push_back(sub->menuAction());
    }
    return added;
}

// ---- Menus about to open ----

namespace {

constexpr WORD PREVIEW_BAR = 2496;
constexpr int kFeaturePreviewBar = 85;
constexpr int kFeatureCommandExtensions = 49;
constexpr int kEditorsTailMenu = 419;
/// Marks what a showing of a menu added, so that the next showing takes it out first.
constexpr char kPopupItemProperty[] = "viewerPopupItem";
constexpr char kEmptiedProperty[] = "viewerPopupEmptied";

// Looks at the menu's own items only, not into submenus. Hidden items are found too, which
// PreparePopupMenu needs for the placeholders it hid at an earlier showing.
QAction* FindCommand(const QMenu& popup, UINT command)
{
    for (QAction* action : popup.actions())
        if (!action->isSeparator() && orquil::widgets::GetActionCommandId(action) == command)
            return action;
    return nullptr;
}

void RemovePopupItems(QMenu& popup)
{
    // actions() returns a copy of the list, so items can be taken out of the menu during the loop.
    for (QAction* action : popup.actions()) {
        if (!action->property(kPopupItemProperty).toBool())
            continue;
        popup.removeAction(action);
        // Deleting a submenu takes its action along, while deleting only the action would leave
        // the submenu behind as a child of the popup. Both go later, because the menu may be in
        // the middle of its own event.
        if (QMenu* sub = action->menu(); sub && sub->parent() == &popup)
            sub->deleteLater();
        else
            action->deleteLater();
    }
}

/// Shows or hides the command's items in the menu and its submenus; a submenu left with nothing
/// to choose goes too.
void ShowCommandItems(QMenu& menu, UINT command, bool shown)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            // Goes down first, so an inner submenu emptied by this very call already counts as
            // hidden when the outer one is judged.
            ShowCommandItems(*sub, command, shown);
            const QList<QAction*> items = sub->actions();
            const bool any = std::any_of(items.begin(), items.end(),
                                         [](const QAction* item) { return item->isVisible() && !item->isSeparator(); });
            // Only a submenu hidden here comes back here.
            if (!any && action->isVisible()) {
                action->setVisible(false);
                action->setProperty(kEmptiedProperty, true);
            } else if (any && action->property(kEmptiedProperty).toBool()) {
                action->setVisible(true);
                action->setProperty(kEmptiedProperty, false);
            }
        } else if (!action->isSeparator() && orquil::widgets::GetActionCommandId(action) == command) {
            action->setVisible(shown);
        }
    }
}

} // namespace

BOOL ViewerPeriphery::PreparePopupMenu(QMenu& popup)
{
    // Without this, a menu shown twice would list its editors or help submenus twice. After it, a
    // placeholder command tells which kind of menu this is; only a menu with neither placeholder
    // goes through HideUnavailableItems.
    RemovePopupItems(popup);
    if (QAction* preview = FindCommand(popup, PREVIEW_BAR))
        preview->setVisible(IsFeatureEnabled(kFeaturePreviewBar) != FALSE);
    if (QAction* editors = FindCommand(popup, EDITORS_DUMMY)) {
        FillEditorsPopup(popup, editors);
        return TRUE;
    }
    if (QAction* help = FindCommand(popup, PI_HELP)) {
        // The placeholder is hidden, not removed, because the next showing finds the menu by it
        // again.
        help->setVisible(false);
        QAction* first = popup.actions().isEmpty() ? nullptr : popup.actions().front();
        for (QAction* added : AddPlugInHelpMenus(popup, first))
            added->setProperty(kPopupItemProperty, true);
        return TRUE;
    }
    HideUnavailableItems(popup);
    return TRUE;
}

void ViewerPeriphery::FillEditorsPopup(QMenu& popup, QAction* placeholder)
{
    placeholder->setVisible(false);
    const auto addItem = [&](QAction* item, WORD command) {
        item->setProperty(kPopupItemProperty, true);
        // Command 0 stands for a separator or an item without a usable id; it is shown but
        // connected to nothing.
        if (command) {
            item->setProperty("commandId", static_cast<int>(command));
            QObject::connect(item, &QAction::triggered, &m_viewer, [this, command] {
                // Asked at the click, not when the item is made. It goes through the viewer rather
                // than OnCommand here, since the items after the editors may be commands of other
                // parts.
                bool enabled = false, checked = false;
                m_viewer.GetMenuCommandState(command, enabled, checked);
                if (enabled)
                    m_viewer.OnFrameCommand(command);
            });
        }
        popup.addAction(item);
    };
    // One item per editor, the default one drawn as such, then what the editors' menu puts after them.
    for (std::size_t i = 0; i < m_editors.editors.size() && i <= kLastEditorCommand - kFirstEditorCommand; ++i) {
        QString name = QString::fromStdU16String(m_editors.editors[i].name);
        auto* item = new QAction(name.replace(QLatin1Char('&'), QStringLiteral("&&")), &popup);
        if (static_cast<int>(i) == m_editors.defaultIndex) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        addItem(item, static_cast<WORD>(kFirstEditorCommand + i));
    }
    // The loaded menu ends with this function and its actions with it, so the items are copied
    // into the popup instead of being moved.
    const std::unique_ptr<QMenu> tail = orquil::ui::LoadMenuResource(kEditorsTailMenu);
    QMenu* tailItems = nullptr;
    if (tail)
        for (QAction* action : tail->actions())
            if ((tailItems = action->menu()))
                break;
    if (!tailItems)
        return;
    for (QAction* source : tailItems->actions()) {
        auto* item = new QAction(source->text(), &popup);
        item->setSeparator(source->isSeparator());
        const UINT id = orquil::widgets::GetActionCommandId(source);
        // An id above 0xFFFF would turn into some other command when cut to a WORD, so it is
        // dropped to 0.
        addItem(item, source->isSeparator() || id > 0xFFFF ? 0 : static_cast<WORD>(id));
    }
}

void ViewerPeriphery::HideUnavailableItems(QMenu& popup)
{
    ShowCommandItems(popup, VIEWER_MOVE_TO_PRIVATE, CBrowser::ArePrivateFoldersAllowed());
    // A command that only its plug-in carries out is not offered without it. A menu keeps its
    // items between showings, so each showing decides afresh.
    const bool sorted = IsFeatureEnabled(kFeatureCommandExtensions) != FALSE;
    // With the feature off every command is shown; with it on, one is shown only while its plug-in
    // is loaded.
    for (const KnownCmdExtPlugIn& row : KnownCmdExtPlugIns())
        ShowCommandItems(popup, row.commandId,
                         !sorted || m_sharing->IsCommandExtensionLoaded(row.fileName, row.commandIndex));
    // Each of these commands has a feature number of its own, and is hidden only when the sorting
    // above is on and that feature is off.
    constexpr std::pair<WORD, int> kServices[] = {{VIEWER_SEND_FLICKR, 51},
                                                  {VIEWER_SEND_SMUGMUG, 52},
                                                  {VIEWER_SEND_ZENFOLIO, 53},
                                                  {VIEWER_SEND_FACEBOOK, 54}};
    for (const auto& [command, feature] : kServices)
        ShowCommandItems(popup, command, !sorted || IsFeatureEnabled(feature) != FALSE);
}

// ---- The context menu ----

void ViewerPeriphery::AddMenuItems(QMenu& menu)
{
    // The enabled and ticked states are read once, as the item is made, so this menu has to be
    // built anew for each showing. A click goes back through OnCommand.
    const auto add = [this](QMenu* target, WORD command, const QString& text, bool checkable) {
        bool enabled = false, checked = false;
        GetCommandState(command, enabled, checked);
        QAction* action = target->addAction(text);
        action->setProperty("commandId", static_cast<int>(command));
        action->setEnabled(enabled);
        action->setCheckable(checkable);
        action->setChecked(checked);
        QObject::connect(action, &QAction::triggered, &m_viewer, [this, command] { OnCommand(command); });
        return action;
    };
    menu.addSeparator();
    QMenu* colour = menu.addMenu(QStringLiteral("Colo&ur"));
    add(colour, VIEWER_ONE_CLICK_EXPOSURE, QStringLiteral("&One-Click Exposure"), false);
    add(colour, VIEWER_MAKE_GREY, QStringLiteral("&Greyscale"), false);
    QMenu* depth = colour->addMenu(QStringLiteral("Colour &Depth"));
    const std::pair<WORD, const char*> depths[] = {{2315, "&2 Greys"},
                                                   {2316, "&16 Greys"},
                                                   {2317, "&256 Greys"},
                                                   {2318, "16 &Colours"},
                                                   {2319, "256 C&olours"},
                                                   {2320, "&High Colour (15 bits)"},
                                                   {2321, "&True Colour (24 bits)"},
                                                   {2322, "16-Bit G&rey"},
                                                   {2323, "&64 Bits"}};
    for (const auto& [command, text] : depths)
        add(depth, command, QString::fromUtf8(text), true);
    colour->addSeparator();
    add(colour, VIEWER_CYCLE_RESAMPLE_LEVEL, QStringLiteral("&Smooth Scaling"), true);
    add(colour, VIEWER_EXPOSURE_WARNING, QStringLiteral("E&xposure Warning"), true);
    colour->addSeparator();
    add(colour, VIEWER_COLORMANAGEMENT, QStringLiteral("Colour &Management"), true);
    const std::pair<WORD, const char*> modes[] = {{VIEWER_COLORMANAGEMENT_MODE0, "Monitor Mode &1"},
                                                  {VIEWER_COLORMANAGEMENT_MODE1, "Monitor Mode &2"},
                                                  {VIEWER_COLORMANAGEMENT_MODE2, "Monitor Mode &3"},
                                                  {VIEWER_COLORMANAGEMENT_MODE3, "Monitor Mode &4"}};
    for (const auto& [command, text] : modes)
        add(colour, command, QString::fromUtf8(text), true);

    // The mode items exist only while a plug-in view is showing, as there is no view to take a
    // mode otherwise.
    if (m_viewer.IsPlugInViewShowing()) {
        QMenu* modes = menu.addMenu(QStringLiteral("Pl&ug-in View"));
        for (WORD command = kFirstPlugInViewMode; command <= kLastPlugInViewMode; ++command)
            add(modes, command, QStringLiteral("Mode &%1").arg(command - kFirstPlugInViewMode + 1), true);
    }
    QMenu* audio = menu.addMenu(QStringLiteral("Audio Annotatio&n"));
    add(audio, VIEWER_AUDIO_PLAY, QStringLiteral("&Play"), true);
    add(audio, VIEWER_AUDIO_STOP, QStringLiteral("&Stop"), false);
    add(audio, VIEWER_AUDIO_DELETE, QStringLiteral("&Delete"), false);

    add(&menu, VIEWER_FILE_PRINT, QStringLiteral("&Print...\tCtrl+P"), false);
    add(&menu, VIEWER_FILE_PRINTALL, QStringLiteral("Print A&ll..."), false);
    add(&menu, VIEWER_FILE_EXPORT, QStringLiteral("E&xport..."), false);
    add(&menu, VIEWER_BATCH_PROCESS, QStringLiteral("&Batch Processing..."), false);
    QMenu* send = menu.addMenu(QStringLiteral("Sen&d To"));
    add(send, VIEWER_SEND_FACEBOOK, QStringLiteral("&Facebook..."), false);
    add(send, VIEWER_SEND_FLICKR, QStringLiteral("F&lickr..."), false);
    add(send, VIEWER_SEND_SMUGMUG, QStringLiteral("&SmugMug..."), false);
    add(send, VIEWER_SEND_ZENFOLIO, QStringLiteral("&Zenfolio..."), false);
    add(&menu, VIEWER_MOVE_TO_PRIVATE, QStringLiteral("Move to Pri&vate Folder..."), false);
    m_baskets->AddMenuItems(menu);

    QMenu* develop = menu.addMenu(QStringLiteral("De&velop Settings"));
    add(develop, VIEWER_COPY_DEVELOP_SETTINGS, QStringLiteral("&Copy Develop Settings"), false);
    add(develop, VIEWER_PASTE_DEVELOP_SETTINGS, QStringLiteral("&Paste Develop Settings"), false);
    add(develop, VIEWER_REVERT_TO_ORIGINAL, QStringLiteral("&Revert to Original"), false);
    add(develop, VIEWER_DISCARD_ORIGINAL, QStringLiteral("&Discard Original..."), false);
    add(develop, VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS, QStringLiteral("&Auto-Collapse Groups"), true);
    add(develop, VIEWER_EXPAND_DEVELOP_GROUPS,
        QString::fromStdU16String(Text(VIEWER_EXPAND_DEVELOP_GROUPS, u"&Expand All Groups")), false);
    add(develop, VIEWER_COLLAPSE_DEVELOP_GROUPS,
        QString::fromStdU16String(Text(VIEWER_COLLAPSE_DEVELOP_GROUPS, u"C&ollapse All Groups")), false);
    develop->addSeparator();
    add(develop, VIEWER_COPY_SESSION_IMAGE, QString::fromStdU16String(Text(VIEWER_COPY_SESSION_IMAGE, u"Copy &Image")),
        false);
    // The presets are read again before the submenu is filled, so it shows those that exist now.
    // Without any, the separator is left out as well.
    if (!ReloadDevelopPresets().empty()) {
        develop->addSeparator();
        FillDevelopPresetMenu(*develop);
    }

    QMenu* editors = menu.addMenu(QStringLiteral("&Editors"));
    add(editors, VIEWER_OPEN_DEFAULT_EDITOR, QStringLiteral("Open in &Default Editor\tCtrl+E"), false);
    if (!m_editors.editors.empty())
        editors->addSeparator();
    // Ids and the upper limit follow the same rule as the buttons on the bar, so one id means the
    // same editor in both.
    for (std::size_t i = 0; i < m_editors.editors.size() && i <= kLastEditorCommand - kFirstEditorCommand; ++i) {
        QString name = QString::fromStdU16String(m_editors.editors[i].name);
        add(editors, static_cast<WORD>(kFirstEditorCommand + i), name.replace(QLatin1Char('&'), QStringLiteral("&&")),
            false);
    }
    editors->addSeparator();
    add(editors, CONFIGURE_EDITORS, QStringLiteral("&Configure Editors..."), false);

    QMenu* help = menu.addMenu(QStringLiteral("&Plug-in Help"));
    AddPlugInHelpMenus(*help);
    // Greyed when no kind added a submenu, so the user cannot open an empty one.
    help->setEnabled(!help->isEmpty());
}

} // namespace orquil::viewer

// Gives back the tag PlayAudioAnnotation handed to the player, the entry's unique id cut to 32
// bits, and 0 when the viewer has no periphery.
int Viewer::GetPlayingAudioItemID()
{
    return m_periphery ? static_cast<int>(m_periphery->GetAudioPlayer().GetTag()) : 0;
}
