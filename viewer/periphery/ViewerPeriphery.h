#pragma once
// The viewer's peripheral commands: monitor colour management, colour depth and greyscale, the
// drawing resample level, one-click exposure, the external editors, the plug-in help menus and
// the background behind the picture. One object per frame; the frame routes its commands and
// its context menu through it.

#include "manage/DevelopPresetList.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMciWndPlayer;
class Image;
class CDevelopParams;
class QAction;
class QMenu;
class QTimer;
class Viewer;
struct DevelopGroupMask;

namespace orquil::viewer {

// Monitor colour management.
inline constexpr WORD VIEWER_COLORMANAGEMENT = 22621;
inline constexpr WORD VIEWER_COLORMANAGEMENT_MODE0 = 22623;
inline constexpr WORD VIEWER_COLORMANAGEMENT_MODE1 = 22625;
inline constexpr WORD VIEWER_COLORMANAGEMENT_MODE2 = 22626;
inline constexpr WORD VIEWER_COLORMANAGEMENT_MODE3 = 22627;
inline constexpr UINT WM_VIEWER_COLOR_SETTINGS_CHANGED = 0x2742;
// Colour depth.
inline constexpr WORD VIEWER_COLOR_2GRAYS = 2315;
inline constexpr WORD VIEWER_COLOR_64_BIT = 2323;
inline constexpr WORD VIEWER_MAKE_GREY = 2097;
inline constexpr WORD VIEWER_CYCLE_RESAMPLE_LEVEL = 2340;
inline constexpr WORD VIEWER_ONE_CLICK_EXPOSURE = 2672;
// External editors.
inline constexpr WORD VIEWER_OPEN_DEFAULT_EDITOR = 2138;
inline constexpr WORD CONFIGURE_EDITORS = 2184;
inline constexpr WORD EDITORS_DUMMY = 2215;
inline constexpr WORD kFirstEditorCommand = 33000;
inline constexpr WORD kLastEditorCommand = 33999;
// Plug-in help.
inline constexpr WORD PI_HELP = 2470;
inline constexpr WORD IMAGE_DECODER_HELP_FIRST = 2679;
inline constexpr WORD IMAGE_ENCODER_HELP_FIRST = 2711;
inline constexpr WORD PANE_EXTENSION_HELP_FIRST = 2741;
inline constexpr WORD COMMAND_EXTENSION_HELP_FIRST = 2761;
inline constexpr WORD CAMERA_HELP_FIRST = 2791;
inline constexpr WORD ARCHIVE_HELP_FIRST = 2821;
inline constexpr WORD kLastPlugInHelpCommand = 2850;

// Audio annotations.
inline constexpr WORD VIEWER_AUDIO_PLAY = 2291;
inline constexpr WORD VIEWER_AUDIO_STOP = 2292;
inline constexpr WORD VIEWER_AUDIO_DELETE = 2309;

// Develop settings.
inline constexpr WORD kFirstDevelopPreset = 21080;
inline constexpr WORD kLastDevelopPreset = 21149; ///< seventy presets at most
inline constexpr WORD VIEWER_COPY_DEVELOP_SETTINGS = 21953;
inline constexpr WORD VIEWER_PASTE_DEVELOP_SETTINGS = 21981;
inline constexpr WORD VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS = 21974;
inline constexpr WORD VIEWER_EXPAND_DEVELOP_GROUPS = 21972;
inline constexpr WORD VIEWER_COLLAPSE_DEVELOP_GROUPS = 21973;
/// The picture of the Edit or Develop session, as it stands now, onto the clipboard.
inline constexpr WORD VIEWER_COPY_SESSION_IMAGE = 21954;
/// Puts the kept original back, or clears the develop settings of a file without one.
inline constexpr WORD VIEWER_REVERT_TO_ORIGINAL = 21486;
inline constexpr WORD VIEWER_REVERT_TO_ORIGINAL_ALT = 21687;
/// Writes the settings kept with the original onto the current file again (the file is made anew
/// from its original); in Edit mode on a file kept as it is, takes back every edit step.
inline constexpr WORD VIEWER_REAPPLY_ORIGINAL_SETTINGS = 21854;
/// Deletes the kept original of the current file (and the settings kept with it).
inline constexpr WORD VIEWER_DISCARD_ORIGINAL = 22122;
/// The develop page's "AutoCollapse" of the current user.
bool ReadAutoCollapse();
void WriteAutoCollapse(bool on);
/// The settings with their crop, when on, fitted to the entry's picture as shown (its sides
/// swapped when turned): the crop keeps its proportion inside the picture. Settings that do not
/// parse, or a picture of unknown size, come back as they are.
std::u16string FitDevelopCropToEntry(const DirEntryRefCountPtr& entry, const std::u16string& settings);
/// Fits a crop that is on to a picture of the size: fractions brought inside it, and a constrained
/// crop shrunk about its centre to its proportion (an automatic one the largest centred rectangle).
void FitDevelopCropToSize(CDevelopParams& params, int width, int height);

class ViewerBaskets;
class ViewerOutput;
class ViewerSharing;

// Plug-in view modes and the exposure warning.
inline constexpr WORD kFirstPlugInViewMode = 1564;
inline constexpr WORD kLastPlugInViewMode = 1567;
inline constexpr WORD VIEWER_EXPOSURE_WARNING = 22067;
inline constexpr UINT WM_PLUGIN_VIEW_SET_MODE = 0x4D2;
inline constexpr UINT WM_PLUGIN_VIEW_GET_MODE = 0x4D3;

/// One editor of the frame's list.
struct ViewerEditor {
    std::u16string path;
    std::u16string name;
    /// Stands for the frame's own Edit mode, or its Develop mode, instead of a program.
    std::int32_t internal = 0;
    std::int32_t develop = 0;
    /// Cached version code; 0 or less = not read yet.
    std::int32_t version = 0;
};

struct ViewerEditorList {
    std::vector<ViewerEditor> editors;
    int defaultIndex = -1;
};

/// One plug-in of a kind's list as its help menu sees it.
struct PlugInHelpRow {
    bool usable = false;
    std::u16string name;
};
/// The help items of a kind: command first + position for each usable plug-in; positions of
/// unusable ones keep their number and are left out.
std::vector<std::pair<WORD, std::u16string>> PlugInHelpItems(const std::vector<PlugInHelpRow>& rows, WORD first,
                                                             WORD last);

/// The services of pieces that come with other parts of the program; an empty function makes the
/// command that needs it unavailable.
struct ViewerPeripheryHooks {
    /// Starts a program with the arguments in a folder; false when it could not be started.
    std::function<bool(const std::u16string& program, const std::vector<std::u16string>& arguments,
                       const std::u16string& folder)>
        startProgram;
    /// The version code of a program file, 0 when it carries none.
    std::function<int(const std::u16string& path)> readVersion;
    /// The frame's own Edit and Develop sessions.
    std::function<void(Viewer& viewer)> enterEditSession;
    std::function<void(Viewer& viewer)> enterDevelopMode;
    /// Whether Develop mode opens the entry.
    std::function<bool(const DirEntryRefCountPtr& entry)> supportsDevelop;
    /// The editor list dialog; true when the list changed.
    std::function<bool(Viewer& viewer, ViewerEditorList& list)> configureEditors;
    /// Loads the editor list; empty: the registry's list.
    std::function<void(ViewerEditorList& list)> loadEditors;
    /// Shows the plug-in's help; answers its result (the kind's missing code when it has none).
    std::function<std::int32_t(int kindIndex, int position, HWND parent)> showPlugInHelp;
    /// The question before turning a file upright: true for OK, dontShow when its box was ticked.
    std::function<bool(Viewer& viewer, bool& dontShow)> confirmAutoRotate;
    /// The plug-in view's mode (0 or less: none) and its change; empty: asked of the view window.
    std::function<int()> plugInViewMode;
    std::function<void(int mode)> setPlugInViewMode;
    /// The develop presets, in menu order; empty: the registry's list.
    std::function<std::vector<DevelopPresetItem>()> developPresets;
    /// The copy dialog's choice of develop groups: true for OK, with the groups in mask.
    std::function<bool(Viewer& viewer, DevelopGroupMask& mask)> chooseDevelopGroups;
    /// The plug-ins of a help kind (0 decoders, 1 encoders, 2 panes, 3 commands, 4 cameras, 5 archives).
    std::function<std::vector<PlugInHelpRow>(int kindIndex)> listPlugIns;
    /// The audio annotation editor on the entry with its working file: true for OK; empty: the editor.
    std::function<bool(Viewer& viewer, const DirEntryRefCountPtr& entry, const std::u16string& workingFile)>
        editAudioAnnotation;
};

/// The program-wide hooks (tests set and clear them).
ViewerPeripheryHooks& GetViewerPeripheryHooks();

/// Asks before the upright turn (strings 11005, 165 and 1034, question icon).
bool ConfirmViewerAutoRotate(Viewer& viewer, bool& dontShow);

class ViewerPeriphery {
public:
    explicit ViewerPeriphery(Viewer& viewer);
    ~ViewerPeriphery();

    /// Runs a command of this group; false for any other.
    bool OnCommand(WORD command);
    /// The enabled and checked state of a command of this group; false for any other.
    bool GetCommandState(WORD command, bool& enabled, bool& checked);
    /// The frame's message 0x2742: the colour settings changed elsewhere.
    LRESULT OnColorSettingsChanged();
    /// The plug-in settings were changed: the command extensions are listed afresh at their next use.
    void OnPlugInsChanged();
    /// Whether a listed command-extension plug-in of that file name has that command.
    bool IsCommandExtensionLoaded(const std::u16string& fileName, int commandIndex);
    /// The context menu's items of this group.
    void AddMenuItems(QMenu& menu);
    /// The plug-in help submenus, one per kind with plug-ins, before the item (null: at the end);
    /// answers their items in the menu.
    std::vector<QAction*> AddPlugInHelpMenus(QMenu& menu, QAction* before = nullptr);
    /// Fills the placeholders of a menu about to open (the editor list, the plug-in help lists) and
    /// hides the items of switched-off features and missing plug-ins.
    BOOL PreparePopupMenu(QMenu& popup);

    // Colour management.
    BOOL OnColorManagementCommand(WORD command);
    void OnUpdateColorManagementCommand(WORD command, bool& enabled, bool& checked);
    int ApplyColorSettings();

    // Colour depth and greyscale.
    /// The pixel format of the current picture, -1 without one, 0 for an unknown depth.
    int GetCurrentColorMode();
    void OnColorDepth(WORD command, int targetFormat);
    void OnMakeGrey();
    void OnCycleResampleLevel();
    BOOL OnOneClickExposure();
    /// Shows or hides the exposure warning for this and the following pictures.
    void ToggleExposureWarning();

    // External editors.
    ViewerEditorList& GetEditors() { return m_editors; }
    void ReloadEditors();
    /// The editor list's dialog; the list and the buttons follow what it keeps.
    void ConfigureEditors();
    /// One button per editor on the bottom tool bar, after the frame's own.
    void RefreshEditorButtons();
    void UpdateEditorButtons();
    const std::vector<QAction*>& GetEditorButtons() const { return m_editorButtons; }
    void OnOpenWithEditor(int index, bool defaultCommand);
    /// The editors started and still running.
    std::size_t GetRunningEditorCount() const { return m_runningEditors.size(); }
    /// Looks at the started editors; one that a fault ended is reported.
    void CheckEditors();
    bool IsEditorCommandEnabled(int index, bool defaultCommand);

    // Audio annotations.
    /// 0 stops; -1 plays the current entry's annotation unless it already plays; 1 plays it again.
    /// Answers nonzero when playing (or nothing was to be done for 0 and -1).
    int PlayAudioAnnotation(int mode);
    void OnDeleteAudioAnnotation();
    /// Records or edits the current picture's annotation in the audio annotation editor.
    void OnEditAudioAnnotation();
    CMciWndPlayer& GetAudioPlayer() { return *m_audioPlayer; }
    const std::u16string& GetAudioTempFile() const { return m_audioTempFile; }

    ViewerOutput& GetOutput() { return *m_output; }
    ViewerBaskets& GetBaskets() { return *m_baskets; }

    // Develop settings.
    bool OnDevelopCommand(WORD command);
    bool GetDevelopCommandState(WORD command, bool& enabled, bool& checked);
    void ApplyDevelopPreset(int index);
    /// Reads the preset list again, as each preset menu is built; the commands act on this list.
    const std::vector<DevelopPresetItem>& ReloadDevelopPresets();
    const std::vector<DevelopPresetItem>& GetDevelopPresets();
    /// Appends one item per preset of the list (commands 21080 + i), named as the user named it.
    void FillDevelopPresetMenu(QMenu& menu);
    /// Stores the settings for the current file and shows it again; false when it cannot take them.
    bool ApplyDevelopSettingsText(const std::u16string& settings);
    /// The same without asking whether Develop opens the file: the question about settings beside
    /// it, the store and the refresh (an empty text clears them).
    bool WriteDevelopSettingsText(const std::u16string& settings);
    /// Develop mode opens the entry: a single picture, RAW or in a format the program writes.
    static bool DevelopOpens(const DirEntryRefCountPtr& entry);
    /// Warns and answers true when develop settings cannot go to the entry.
    bool RefusesDevelopSettings(const DirEntryRefCountPtr& entry);
    /// Merges the groups a settings text holds into the current file's settings and stores them.
    bool ApplyDevelopGroupsText(const std::u16string& text);
    /// Makes a file rewritten in its own format again from its kept original with the settings,
    /// under a progress dialog; false, the file as it was, when it cannot.
    bool RenderFromOriginal(const DirEntryRefCountPtr& entry, const std::u16string& settings);
    /// Writes the settings kept with the original onto the file again, or in Edit mode on a file
    /// kept as it is takes back every edit step.
    void ReapplyOriginalSettings();
    /// Puts the groups the user picks of the entry's settings on the clipboard (for the picture
    /// Develop mode shows, those its page shows); true when they were put there.
    bool CopyDevelopSettings(const DirEntryRefCountPtr& entry);
    void RevertToOriginal();
    void DiscardOriginal();
    void CopySessionImage();

    // Background.
    bool IsTiledBackground();
    void LoadBackgroundTile();
    void ApplyBackground();
    /// The edit views take the background and the display gamma of View mode.
    void ApplyEditViewBackground();
    Image* GetBackgroundTile() const { return m_pBackgroundTile.get(); }

    // Plug-in help.
    void OnPlugInHelp(WORD command);

    /// Automatic levels with 0.1 % clipped at both ends: 24-bit and 16-bit-per-channel pictures.
    static CDIBPtr OneClickExposure(const CDIBPtr& source);
    /// The desaturated copy of a 24 or 32-bit picture (each pixel at its HSL lightness).
    static CDIBPtr Desaturate(const CDIBPtr& source, ImagingProgress progress = nullptr, void* user = nullptr);

private:
    /// The kind of a help command and the position in its list; false outside the ranges.
    static bool HelpCommandKind(WORD command, int& kindIndex, int& position);
    void ConvertAndSave(int targetFormat);
    DirEntryRefCountPtr CurrentFileEntry();

    void ForgetAudioTempFile();
    void FillEditorsPopup(QMenu& popup, QAction* placeholder);
    void HideUnavailableItems(QMenu& popup);
    void WatchEditor(HANDLE process, const std::u16string& name);

    struct RunningEditor {
        HANDLE process = nullptr;
        std::u16string name;
    };
    std::vector<RunningEditor> m_runningEditors;
    QTimer* m_editorWatch = nullptr;
    class EditorButtonWatch;
    std::vector<QAction*> m_editorButtons;
    std::unique_ptr<EditorButtonWatch> m_editorButtonWatch;

    Viewer& m_viewer;
    std::unique_ptr<ViewerSharing> m_sharing;
    std::unique_ptr<ViewerOutput> m_output;
    std::unique_ptr<ViewerBaskets> m_baskets;
    ViewerEditorList m_editors;
    std::unique_ptr<CMciWndPlayer> m_audioPlayer;
    std::u16string m_audioTempFile;
    std::unique_ptr<Image> m_pBackgroundTile;
    // The tile as the edit views repeat it; they point at it, it does not move.
    QImage m_editViewTile;
    std::vector<DevelopPresetItem> m_developPresets;
    bool m_developPresetsLoaded = false;
};

} // namespace orquil::viewer
