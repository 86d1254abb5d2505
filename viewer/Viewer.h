#pragma once
// The frame of the View mode: one per window family beside its Manage frame. It keeps its own
// list of entries and the position in it, shows the current image through its image view while
// the next one is decoded ahead on a worker thread, and keeps the image just left so that going
// back is instant. Open requests come from the command line, other instances, dropped files and
// the family's Manage frame.

#include "viewer/IHostAppCB.h"
#include "viewer/IViewerShell.h"
#include "viewer/ViewerSequence.h"

#include "shell/services/CommandLine.h"
#include "manage/CShellFrame.h"
#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"
#include "imageio/Image.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/undo/CUndoBuffer.h"
#include "panes/CEditPanel.h"
#include "panes/CPageView.h"
#include "panes/CPlugInView.h"
#include "viewer/options/BrowserOptionsPartner.h"
#include "viewer/overlays/TextOverlay.h"
#include "viewer/session/DevelopCompletion.h"
#include "viewer/tools/ViewToolCommands.h"

#include <QEvent>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CHistogramBar;
class CImageProfileResolver;
class CMultiMonitorColorManager;
class COrquilMenuAndModeBar;
class CPropertyBar2;
class CImageFlipperDlg;
class CMagnifyBar;
class CSurveyBar;
class CInfoPalette;
class COrquilDockingControlBar;
class COrquilStatusBar;
class CIngredient;
struct SaveAsRequest;
class CViewModeToolbar;
class CEditMgr;
class CDrawingToolController;
class CEditMaskAdjustments;
class CEditDIBView;
class CViewTabManager;
class CEditPanelFaces;
class FolderSyncWatcher;
class QToolBar;
class QAction;
class QLabel;
class QToolButton;
class BackgroundDecoder;
class QMenu;
class QMimeData;
class QMouseEvent;
class CTextOverlaysDlg;
class CViewerThumbnailListWrapper;
class CRawProcessFileList;
class ViewerInputRouter;
namespace orquil::viewer {
class ViewerOutput;
class ViewerPeriphery;
} // namespace orquil::viewer

/// Messages of the frame.
inline constexpr UINT WM_VIEWER_READ_AHEAD_DONE = 0x8000 + 192; // WM_APP+192, wParam 1 when decoded
inline constexpr int kViewerStatusBarId = 0xE801;
inline constexpr int kViewerToolBarId = 21964;
inline constexpr int kViewerStatusPaneCount = 12;

/// Commands of the frame.
inline constexpr WORD NEXTIMAGE = 1992;
inline constexpr WORD PREVIMAGE = 1993;
inline constexpr WORD VIEWER_ZOOM_IN = 2238;
inline constexpr WORD VIEWER_ZOOM_OUT = 2239;
inline constexpr WORD VIEWER_VIEW_FULLSCREEN = 2242;
inline constexpr WORD VIEWER_VIEW_PAGEFIRST = 2248;
inline constexpr WORD VIEWER_VIEW_PAGENEXT = 2249;
inline constexpr WORD VIEWER_VIEW_PAGEPREV = 2250;
inline constexpr WORD VIEWER_VIEW_PAGELAST = 2251;
inline constexpr WORD VIEWER_ZOOM_100 = 2254;
inline constexpr WORD VIEWER_ZOOM_LOCK = 2277;
inline constexpr WORD VIEWER_ZOOM_TO = 2302;
inline constexpr WORD VIEWER_VIEW_PAGEVIEW = 2310;
// The properties pane's tabs and keyword fields.
inline constexpr WORD PROPERTYTAB_RIGHT = 2533;
inline constexpr WORD PROPERTYTAB_LEFT = 2534;
inline constexpr WORD EDIT_SETKEYWORDS = 2436;
inline constexpr WORD VIEWER_ORGANIZE_KEYWORDS = 22298;
inline constexpr WORD VIEWER_VIEW_INFOPALETTE = 22812;
inline constexpr WORD VIEWER_IMAGEFLIPPER = 2357;
inline constexpr WORD VIEWER_VIEW_HISTOGRAM = 2088;
inline constexpr WORD VIEWER_EDIT_COPY = 2260;
inline constexpr WORD VIEWER_TOOLS_SYNCTOFOLDER = 2283;
/// The full-screen slideshow of the viewer's list.
inline constexpr WORD VIEWER_TOOLS_SLIDESHOW = 2276;
/// The same after its settings dialog.
inline constexpr WORD VIEWER_TOOLS_SLIDESHOW_SETTINGS = 21858;
inline constexpr WORD VIEWER_VIEW_MAGNIFYINGGLASS = 2313;
inline constexpr WORD VIEWER_VIEW_SURVEYWINDOW = 2314;
inline constexpr WORD VIEWER_MAG_ZOOM_OUT = 2431;
inline constexpr WORD VIEWER_MAG_ZOOM_IN = 2432;
inline constexpr WORD VIEWER_AUDIO_ANNOTATION = 2306;
/// Timers of the frame: the full-screen cursor is hidden after a second without moving; the decode
/// progress pane follows the decode of the shown picture.
inline constexpr DWORD kSlideShowTimer = 100;
inline constexpr DWORD kHideCursorTimer = 102;
inline constexpr DWORD kDecodeProgressTimer = 104;
inline constexpr DWORD kCategoryRefreshTimer = 105;
inline constexpr int kDecodeProgressPane = 7;
/// The screen message that tells how to leave full screen, shown once per run of the program.
inline constexpr int kFullScreenHintMessage = 22069;
/// The mode bar's Manage button.
inline constexpr WORD ID_VIEWER_MODE_MANAGE = 0x0400 + 700;
/// Saving and taking back edits of the shown picture.
inline constexpr WORD VIEWER_FILE_SAVEAS = 2280;
inline constexpr WORD VIEWER_FILE_SAVE = 10420;
inline constexpr WORD VIEWER_EDIT_UNDO = 2311;
inline constexpr WORD VIEWER_EDIT_REDO = 2312;
inline constexpr WORD VIEWER_EDIT_UNDOALL = 21948;
/// Entering and leaving Edit mode.
inline constexpr WORD VIEWER_EDITMODE = 2356;
inline constexpr WORD VIEWER_EXITEDITMODE = 2195;
/// Entering Develop mode: the develop page over the shown picture.
inline constexpr WORD VIEWER_DEVELOPMODE = 10556;
/// The host tag the frame stores in its edit session.
inline constexpr int kEditSessionHostTag = 552;
/// Show original: the button's or key's press (lParam 1) and release (0); the decoded original.
inline constexpr UINT WM_VIEWER_SHOW_ORIGINAL = 0x0400 + 195;
inline constexpr int kOriginalWaitMessage = 282;
inline constexpr int kNoOriginalMessage = 299;
/// Texts of saving and leaving an edited picture.
inline constexpr int kReadOnlySaveMessage = 141;
inline constexpr int kNothingToUndoMessage = 388;
inline constexpr int kLeaveEditedImageQuestion = 23990;

/// The develop groups chosen last: stored as "DevelopSettingsFlags", REG_BINARY of 140 bytes.
#pragma pack(push, 4)
struct DevelopSettingsFlags {
    std::uint8_t switches[128];
    std::uint64_t extra;
    std::uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(DevelopSettingsFlags) == 140);
inline constexpr DWORD kDevelopSettingsFlagsSize = 140;

/// Whether an Edit (mode 2) or Develop (mode 1) session can work on the entry (a shortcut's
/// target): a picture of a known kind, no video or sound, outside an archive, and for Develop a
/// single page.
bool IsEntrySupportedForMode(const DirEntryRefCountPtr& entry, int mode);

class Viewer : public CShellFrame,
               public Observer,
               public IHostAppCB,
               public IDrawingToolHostApp,
               public IImageViewWndFrame,
               public IPageViewFrame {
public:
    /// What the application's edit-session check asks of a viewer.
    class EditHost {
    public:
        explicit EditHost(Viewer* viewer) : m_viewer(viewer) {}
        Viewer* GetViewer() const { return m_viewer; }

    private:
        Viewer* m_viewer;
    };
    /// Opens the image of an entry (open mode 0 or 2); null when nothing opens it. Tests count with it.
    using ImageOpener = std::function<Image*(const DirEntryRefCountPtr& entry, int openMode)>;

    Viewer(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
           orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
           CSecondMonitorBar** secondMonitorBar);
    ~Viewer() override;

    void SetShell(IViewerShell* shell) { m_shell = shell; }
    void SetImageOpener(ImageOpener opener) { m_openImage = std::move(opener); }

    std::int32_t m_inEditMode = 0;
    std::int32_t m_inDevelopMode = 0;
    EditHost* GetEditHost() { return &m_editHost; }
    void ReleaseFrameResources();

    // Open requests and the entry list.
    BOOL OnOpenRequest(const ViewerOpenRequest& request);
    BOOL OpenEntries(const CDirRefTable& entries, int start, int edit, int develop, int returnMode);
    /// Dropped files: replace the list ("ViewerDropTargetMode" 1) or insert after the current entry.
    BOOL OnDropFiles(const std::vector<std::u16string>& paths);
    void ClearList();
    void RemoveCurrentEntry(bool closeWhenEmpty);
    /// In an edit session: the session, its view tabs and the exposure pane let go of the picture.
    void ResetEditImage();
    /// Drops the current entry or the read-ahead one when its file went.
    void DropVanishedEntries();
    const CDirRefTable& GetEntries() const { return m_entries; }
    int GetCurrent() const { return m_nCurrent; }
    /// The paths of the last open request it took.
    const std::vector<std::u16string>& GetOpenedPaths() const { return m_openedPaths; }
    int GetCurrentIndex() const { return m_nCurrent; }

    // Navigation.
    BOOL ShowImage(int index, bool notify);
    void OnNext();
    void OnPrevious();
    /// The arrow keys and the older stepping call: steps forward or back.
    void StepPicture(int step);
    /// Makes the entry current (the filmstrip's pick): in a session through SessionSwitchTo, in
    /// View mode the slideshow stops and the travel turns forward, backward onto the last entry.
    /// FALSE for an absent or current entry, or while a save runs.
    BOOL SwitchToImage(const DirEntryRefCountPtr& entry);
    int NextIndex(int sequence, bool wrap);
    int GetDirection() const { return m_nDirection; }
    Image* GetCurrentImage() const { return m_pCurImage; }
    Image* GetPreviousImage() const { return m_pPrevImage; }
    Image* GetNextImage() const { return m_pNextImage; }
    int GetPrevIndex() const { return m_nPrevIndex; }
    int GetNextIndexSlot() const { return m_nNextIndex; }
    /// Picks the image to read ahead and starts the worker on it.
    void ChooseReadAhead();
    /// Signals the worker and joins it.
    void StopReadAhead();
    /// The file changed under the kept decode of a neighbour: the next step decodes it again.
    void ForgetKeptImageOf(const DirEntryRefCountPtr& entry);
    bool IsReadAheadRunning() const { return m_readAheadThread != 0; }
    /// What the worker's last WM_APP+192 said: 1 decoded, 0 not; -1 before the first.
    int GetLastReadAheadResult() const { return m_lastReadAheadResult; }
    /// Set by the key and mouse filters while a navigation input waits: long decodes give way.
    void SetNavigationPending(bool pending) { m_navigationPending.store(pending); }
    bool IsNavigationPending() const { return m_navigationPending.load(); }

    // The in-frame slideshow: timer 100 steps through the list (and the pages of a picture).
    void StartSlideShow();
    void StopSlideShow();
    bool IsSlideShowRunning() const { return m_bSlideShow; }
    bool IsSlideShowWaiting() const { return m_bSlideShowWaiting; }

    // Zoom and full screen.
    double ComputeFitZoom(int mode);
    void ApplyFitZoom();
    void SetZoom(double zoom);
    /// WM_USER+194 from the tool bar's slider: the percentage chosen there.
    void OnToolbarZoom(int percent);
    void ZoomStep(bool up);
    int GetZoomMode() const { return m_nZoomMode; }
    void SetZoomMode(int mode);
    void SetFullScreen(bool enter, bool rememberBars);
    bool IsFullScreen() const { return m_fullScreen; }
    void OnViewFullScreen();
    /// Zooms to the factor in steps for about 200 ms when "ViewerAnimateZooming" is on.
    void AnimateZoomTo(double zoom);
    /// The zoom-to dialog: a fit mode or a percentage, kept for the following pictures or not.
    void OnZoomTo();
    /// What the zoom-to dialog chose: a fit mode, or a percentage (mode 5).
    void ApplyZoomTo(int mode, double percent, bool keep);
    /// The edit views a session zooms in place of the image view; null in View mode.
    CViewTabManager* SessionZoomViews() const;
    /// Moves the progress pane with the decode of the shown picture.
    void UpdateDecodeProgress();
    bool IsCursorHidden() const { return m_cursorHidden; }
    /// Whether the hint on leaving full screen is still to be shown in this run.
    static bool& FullScreenHintPending();
    /// The area the image is fitted into: the image view window's client size.
    SIZE GetViewArea() const;

    // Click zoom: a quick click on a fitted picture shows it at 100 % under the cursor, a second
    // click goes back; holding the button longer than 500 ms shows 100 % only while it is held.
    /// A left press on the view at the point (view coordinates); true when it was taken.
    bool OnViewLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    bool OnViewLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers);
    /// Zooms to 100 % keeping the picture's point under the view point.
    void AnimateZoomToPoint(QPoint point);

    // Pages.
    void ShowPage(int command);
    /// Shows page n of the current image; a page out of range or already shown is ignored.
    void GoToPage(int page) override;
    void RunPageViewCommand(WORD command) override { OnFrameCommand(command); }
    /// After the current entry changed: the page view follows it, shown for a multi-page image
    /// when "ViewerShowPageView" is on, hidden otherwise.
    void UpdatePageView();
    /// Command 2310: turns the page view on or off for this and the following images.
    void OnViewPageView();
    CPageView* GetPageView() const { return m_wndPageView; }
    /// The plug-in view that shows media entries in place of the image view; null until the first.
    CPlugInView* GetPlugInView() const { return m_pPlugInView; }
    bool IsPlugInViewShown() const { return m_bPlugInViewShown; }
    /// The Edit mode's side panel; shown and hidden with Edit mode.
    CEditPanel* GetEditPanel() const { return m_wndEditPanel; }
    void ShowEditPanel(bool show);
    /// Command 22812: the info palette with the shooting data of the current image, on or off.
    void OnViewInfoPalette();
    CInfoPalette* GetInfoPalette() const { return m_infoPalette; }
    bool IsInfoPaletteShown() const;

    /// Back to the Manage mode (Escape, the mode bar): the family's Manage frame comes back
    /// showing the entry shown here, and the viewer hides and empties its list.
    void SwitchToManageMode();
    void HandBackToBrowser() { SwitchToManageMode(); }

    CImageViewWnd* GetImageViewWnd() const { return m_wndImageView; }
    COrquilStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }
    CViewModeToolbar* GetToolBar() const { return m_wndToolBar; }
    /// The text of the title bar and the status panes as they stand.
    QString StatusText(int pane) const;
    /// The size of the selection, or the place and shown colour of the pixel under the cursor,
    /// into the status bar's information pane (Shift held over the picture).
    void UpdatePixelReadout();
    const DevelopSettingsFlags& GetDevelopSettingsFlags() const { return m_developSettingsFlags; }
    DevelopSettingsFlags& DevelopFlags() { return m_developSettingsFlags; }
    /// Reads "DevelopSettingsFlags": a value of another type or size reads as the default.
    static DevelopSettingsFlags ReadDevelopSettingsFlags();
    static void WriteDevelopSettingsFlags(const DevelopSettingsFlags& flags);
    // Panes and tools.
    CHistogramBar* GetHistogramBar() const { return m_wndHistogramBar; }
    CSurveyBar* GetSurveyBar() const { return m_wndSurveyBar; }
    CMagnifyBar* GetMagnifyBar() const { return m_wndMagnifyBar; }
    FolderSyncWatcher* GetFolderSync() const { return m_folderSync.get(); }
    /// Gives the visible pixel panes the buffer of the page on screen.
    void UpdatePixelPanes();
    /// Copies the picture on view to the clipboard; false when nothing was copied.
    bool CopyToClipboard();
    /// Watches the folder of the current picture (the sync dialog first), or stops watching.
    void OnSyncToFolder();
    /// Watches the folder for the application ("/sync"), with the viewer's sync options; the
    /// watcher's start result, FALSE at once while the feature is off.
    BOOL SyncToFolder(const std::u16string& folder);
    /// Runs the slide-show settings dialog; replaceable in tests.
    using FlipperDialogRunner = std::function<int(CImageFlipperDlg& dialog)>;
    static void SetFlipperDialogRunner(FlipperDialogRunner runner);
    /// The full-screen slideshow of the frame's list; the slideshows install it at start-up.
    using SlideShowRunner = std::function<bool(QWidget* frame, const CDirRefTable& entries, bool configure)>;
    static void SetSlideShowRunner(SlideShowRunner runner);
    static bool IsFullSlideShowOffered();
    /// The full-screen slideshow of the list, after its settings dialog when configure is set.
    void RunSlideShow(bool configure);
    /// Tools > Screen Capture (2396), given by the application: the frame and the folder of the
    /// picture shown (empty without one). Without it the command is not offered.
    using ScreenCaptureRunner = std::function<void(QWidget* frame, const std::u16string& pictureFolder)>;
    static void SetScreenCaptureRunner(ScreenCaptureRunner runner);
    static bool IsScreenCaptureOffered();
    /// A right drag of 10 pixels or more over the picture drags its file out of the frame; a
    /// shorter one opens the context menu. The drag runs through this (the program's QDrag; tests
    /// record it).
    using FileDragStarter = std::function<void(QWidget* source, std::unique_ptr<QMimeData> data)>;
    static void SetFileDragStarter(FileDragStarter starter);
    static constexpr int kFileDragDistance = 10;
    /// Runs the handler of a command as its menu item, button or key would.
    bool RunCommand(WORD command) { return OnFrameCommand(command); }

    // ---- File, clipboard, open and close, shell, stepping, window and zoom commands
    // (viewer/commands/) ----
    /// Runs a command of this group; false for any other.
    bool OnViewerCommand(WORD command);
    /// The enabled and checked state of a command of this group; false for any other.
    bool GetViewerCommandState(WORD command, bool& enabled, bool& checked);
    /// Delete (Shift: for good; Ctrl: without asking); true when the file went.
    bool OnEditDelete();
    void OnEditRename();
    void OnEditDescribe();
    void OnToggleTag();
    void OnCopyMoveTo(bool move);
    void CopyOrMoveCurrent(bool move);
    void OnEditCut();
    bool OnEditCopy();
    void OnEditPaste();
    void OnEditSelectNone();
    void OnFileOpen();
    void OnFileClose();
    void OnFileCloseAll();
    void OnShellVerb(WORD command);
    void OnWallpaper(WORD command);
    void OnViewFirstLast(bool last);
    void OnSlideShowPrevNext(bool next);
    void OnStopResume();
    void OnToggleBar(WORD command);
    void OnSecondMonitor(int mode);
    void OnZoomStepCommand(bool up);
    void OnZoom100();
    void OnZoomLock();
    /// Drops the picture read ahead when it was decoded smaller than the present zoom shows it;
    /// true when it did, and the read-ahead is to start again.
    bool DropStaleReadAhead();
    /// In zoom lock the zoom on view is that of the pictures ahead too: one read ahead smaller is
    /// read again.
    void ReadAheadAgainAtLockedZoom();
    void OnZoomArea();
    /// Ends an armed zoom to an area: the selection just made fills the view.
    void ZoomToSelection();
    /// The zoom on view was chosen by hand (1) or follows the zoom mode (0).
    std::int32_t GetZoomChosen() const { return m_bZoomChosen; }
    bool IsZoomAreaArmed() const { return m_bZoomAreaArmed != 0; }
    /// How often the zoom lock restarted the read-ahead.
    int GetZoomLockReadAheadRestarts() const { return m_zoomLockRestarts; }
    /// The folder the last pasted picture went to (program-wide).
    static std::u16string& PasteFolder();

    // Edits of the shown picture, taking them back and saving them (viewer/session/).
    /// Records a changed picture in the undo buffer and shows it; TRUE.
    BOOL ApplyViewEdit(const CDIBPtr& dib, CIngredient* ingredient);
    /// The same for an edit of the frame's own, named for the undo list.
    BOOL ApplyViewEdit(const CDIBPtr& dib, const CString& name);
    /// Nonzero when the frame may leave the current picture; 0 when the user chose to stay.
    int ConfirmLeaveImage(int goingIntoDevelop);
    /// The answers of the leave question.
    enum LeaveAnswer { kLeaveSave = 0, kLeaveSavePending = 1, kLeaveDiscard = 2, kLeaveCancel = 3, kLeaveNone = -1 };
    /// Before Develop starts on a picture with unsaved edits (pending) or settings in a sidecar.
    int ConfirmDevelopStart(const DirEntryRefCountPtr& entry, bool pending);
    /// The question before Develop drops the unsaved edits of the shown picture.
    static constexpr int kDevelopUnsavedEditsQuestion = 23992;
    /// Saves the picture shown (the host call-back of the edit session and the Save commands);
    /// true when the file was written.
    BOOL SaveEditedImage(int saveInPlace, std::u16string developSettings, CDIBPtr* dib, int refuseSameName,
                         int treatAsEdited, int replaceSwitch, int makeCurrent, int saveCopy) override;
    /// Frees kept pictures when a save of that many bytes might not fit.
    void ReserveMemoryForSave(std::int64_t bytes);
    /// What the update handlers of the save and undo commands answer.
    bool IsEditCommandEnabled(WORD command) const;
    /// Why Edit mode greys Save: the id of the tip to show on it, 0 while Save is available.
    UINT SaveGreyedReason() const;
    CUndoBuffer& GetUndoBuffer() { return m_undoBuffer; }
    bool IsModifiedInView() const { return m_bModifiedInView != 0; }
    bool IsSaving() const { return m_bSaving != 0; }
    /// The picture the view shows now (an edit, or the current page).
    CDIBPtr GetShownDIB() const;
    /// Decodes the image's page at its own size unless it already has it at the depth asked for,
    /// ending the view's decode of it first; deep asks for 16 bits per channel where the program
    /// edits at that depth, withDevelopSettings develops the page by the entry's settings. False
    /// when it cannot.
    bool DecodeFullSize(Image* image, bool deep = false, bool withDevelopSettings = false);
    /// The document an edit starts from: the current one, or the entry opened again when the
    /// current one was opened for another purpose (freshlyOpened, the caller owns it then).
    /// notEncodableWithSettings: the file cannot be written and its develop settings are in use,
    /// so it is edited as developed.
    Image* ChooseEditSource(bool usePending, bool& notEncodableWithSettings, bool& freshlyOpened);
    /// The develop settings kept for the entry: in its XMP for a file the program writes, else
    /// in the catalogue.
    static std::u16string EntryDevelopSettingsText(const DirEntryRefCountPtr& entry);
    /// What an edit, a session or a conversion starts from: the last edit, else the current
    /// picture at its full size; empty when it cannot be decoded.
    /// deep asks for 16 bits per channel where the program edits at that depth (a conversion to
    /// such a format).
    CDIBPtr GetEditSource(bool deep = false);
    /// Where Develop starts from: the file at its full size (0), a RAW file without settings of
    /// its own decoded for the screen (1) or as its quick preview (2), the kept original of a
    /// rewritten file, developed again by its settings (3), the picture as decoded (4).
    enum DevelopSourceKind {
        kDevelopSourceFull = 0,
        kDevelopSourceRawScreen = 1,
        kDevelopSourceRawPreview = 2,
        kDevelopSourceOriginal = 3,
        kDevelopSourceAsDecoded = 4,
    };
    /// The document Develop starts from and its kind; a document other than the current one
    /// belongs to the caller.
    Image* ChooseDevelopSource(int& kind);
    /// Decodes the page at the size of the view area unless it already has a page; preview asks
    /// for the decoder's quick preview. False when it cannot.
    bool DecodeForEditing(Image* image, bool preview);
    /// What the develop page starts from; also sets the settings it starts with and the full
    /// size its result must have. Empty when nothing can be decoded.
    CDIBPtr GetDevelopSource();
    /// Develop mode: the develop source; otherwise the edit source.
    CDIBPtr GetWorkingDIB(bool deep = false);
    /// The current entry's develop settings (those the edit manager holds, else the entry's own)
    /// carry their presence flag; text receives them.
    bool LoadDevelopSettings(std::u16string* text = nullptr);
    /// The settings the develop page starts from, when the picture handed to it is undeveloped
    /// but the file was developed before.
    const std::u16string& GetDevelopStartSettings() const { return m_strDevelopStartSettings; }
    /// The size the developed picture of a file the program rewrites must have (zero unknown).
    SIZE GetDevelopFullSize() const { return m_developFullSize; }
    /// Runs a filled Save As request (RunSaveAsDialog; tests record instead).
    using SaveRunner = std::function<bool(SaveAsRequest& request)>;
    void SetSaveRunner(SaveRunner runner) { m_saveRunner = std::move(runner); }
    // Show original: the file as it was before it was edited, while the button is held.
    LRESULT OnShowOriginal(LPARAM pressed);
    LRESULT OnOriginalDecoded(Image* image);
    /// Forgets the original and stops its decode (another picture, a mode change).
    void ResetShowOriginal();
    /// The button shows for an entry with a kept original or an XMP sidecar.
    void UpdateShowOriginalButton();
    double GetOriginalFitZoom() const;
    bool IsShowingOriginal() const { return m_bShowingOriginal != 0; }
    Image* GetOriginalImage() const { return m_pOriginalImage; }
    /// The original's decode has been started and has not ended yet.
    bool IsDecodingOriginal() const;
    QToolButton* GetShowOriginalButton() const { return m_btnShowOriginal; }
    /// Empties an entry's rating, label, keywords, categories and texts in the catalogue.
    using CatalogueClearer = std::function<void(const DirEntryRefCountPtr& entry)>;
    void SetCatalogueClearer(CatalogueClearer clearer) { m_clearCatalogue = std::move(clearer); }

    /// The viewer's selection is its current entry: the list gets it, or stays empty.
    void GetSelectedEntries(CDirRefTable& entries);
    /// Coalesces category refreshes: one now-ish (timer 105, 200 ms), and one more when others
    /// were asked for while it was pending.
    void ScheduleCategoryRefresh();
    int GetCategoryRefreshCount() const { return m_categoryRefreshes; }
    /// The frame's own notifications: code 44 schedules a category refresh, code 15 reads the
    /// title and status texts again.
    bool Update(Observable* observable, void* hint) override;
    /// The current entry's name, caption and rating as the title and the status bar show them.
    void RefreshCaptionTexts();

    /// Tells the frame's panes that the entries changed (15) or were updated (17); an update of the
    /// current entry refreshes its texts on the status bar, or on the picture when the bar is hidden.
    void OnDirEntriesChanged(const CDirRefTable& entries) override;
    void OnDirEntriesUpdated(const CDirRefTable& entries) override;
    /// A category made, renamed, moved or deleted (44), or merged into another (45), in one of the
    /// frame's panes: the panes and the frame's own category keys follow.
    void NotifyCategoriesRefresh(int value) override;
    void NotifyCategoriesMerged(std::int64_t merged, std::int64_t into) override;
    /// A keyword merged into another (46), or the pictures' category assignments changed (47).
    void NotifyKeywordsMerged(std::int64_t merged, std::int64_t into) override;
    void NotifyCategoryAssignmentsChanged() override;
    /// Excludes or includes folders through the same folder exclusion as the Manage frame.
    bool ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second) override;
    bool ExcludeFolder(HWND parent, int exclude, DirEntryRefCountPtr entry, int first, int second) override;
    /// Entries added under a folder (13) or deleted (14): the panes hear them with their entries.
    void OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t flags) override;
    void OnDirEntriesDeleted(const CDirRefTable& entries) override;
    /// Categories, keywords or values the catalogue lost (42); the current entry's texts follow.
    void RemoveFromScope(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                         const std::vector<CMetadataValueNode>& metadataValues) override;

    // Frame services the viewer does not offer yet.
    void NotifyUpdate39() override {}
    void NotifyCategoryTreeReload() override {}
    void ComputeSelectionProperties(const CDirRefTable&, int, int) override {}
    CSelectionProperties* GetSelectionProperties(int) override { return nullptr; }
    void UpdateThumbnailLayout() override {}
    void GetEntries(int, CDirRefTable& entries, int) override;
    void GetSelectedCount(int, int& count, int) override;
    DirEntryRefCountPtr GetFocusedEntry(DirEntryRefCountPtr& entry, int) override;
    void IsCalendarScope(int& calendar) override { calendar = 0; }
    void RescanEntries(CDirRefTable, int) override {}
    void ScanScope() override {}
    void OpenViewer(CDirRefTable, int, int, int, int, int, int) override {}
    void ResetScopeView() override {}
    int PostOptimizeCommand() override { return 0; }
    int OnComparatorClosed() override { return 1; }

    // IImageViewWndFrame
    /// A double click on the picture goes back to the browser (nothing in a session or with the
    /// zoom tool).
    void OnViewDoubleClick() override;
    void ToggleFullScreen() override { OnViewFullScreen(); }
    /// The view's menu: the desktop's menu of the file with Shift or Ctrl, the selection's own
    /// menu on the selection, else the frame's menu with what cannot be offered left out.
    void OnViewContextMenu(POINT point) override;
    /// The bars and panes, ticked as shown, for a right click on the tool bar; none while the bars
    /// are being customised or the tool bar is hidden.
    std::unique_ptr<QMenu> MakeToolbarContextMenu();
    void OnToolbarContextMenu(const QPoint& globalPoint);
    /// The frame fits and centres the image itself when its pane changes size.
    bool PlacesViewItself() override { return true; }
    void OnViewDecodeFailed() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// WM_CREATE: the status bar, tool bar and image view; -1 when one cannot be made.
    virtual int OnCreate();
    /// The status bar of the frame; null when it cannot be made.
    virtual std::unique_ptr<COrquilStatusBar> MakeStatusBar();
    void OnClose() override;
    bool OnFrameCommand(WORD command) override;
    void resizeEvent(QResizeEvent* event) override;
    /// On activation the files that went while the frame was in the background leave the list.
    void changeEvent(QEvent* event) override;
    /// A hidden frame stops the page view's worker.
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DirEntryRefCountPtr EntryFromPath(const std::u16string& path);
    void ListFolderInto(const DirEntryRefCountPtr& entry, CDirRefTable& group);
    Image* OpenEntryImage(int index, int openMode);
    void ReleaseSlot(Image*& slot);
    void ReleaseCurrentImage() { ReleaseSlot(m_pCurImage); }
    /// Makes the document current in place of the one shown (released unless another slot holds it).
    void ReplaceCurrentDocument(Image* document);
    /// The develop settings the last full decode of a RAW file was developed by.
    std::u16string m_strDecodeDevelopSettings;
    std::u16string m_strDevelopStartSettings;
    SIZE m_developFullSize{};
    /// The develop source needs no second look: fully decoded, a RAW page, or as decoded.
    bool m_bDevelopSourceInvalid = false;
    /// The develop source came from a full decode.
    bool m_bFullImageReady = false;
    /// Develop is being entered: the session starts from the develop source.
    bool m_bDevelopEntry = false;
    /// Hands the develop page the settings its picture starts from.
    void ApplyDevelopStartSettings();
    /// A session on the current picture works at 16 bits per channel where the program can.
    bool SessionWantsDepth();
    void ReleaseNextImage();
    void ReleasePreviousImage();
    void SetPreviousImage(int index, Image* image);
    void PresentCurrentImage();
    void StartReadAhead();
    /// The decode request of the picture read ahead, at the size it will be shown.
    void ComputeReadAheadRequest();
    /// The zoom mode the next picture shown opens in (sticky zoom takes the options' mode).
    int ZoomModeForNextPicture();
    /// The fit zoom of a width x height picture in the view area for the mode.
    double FitZoomFor(int mode, int width, int height);
    static DWORD ReadAheadThreadProc(void* viewer);
    void OnReadAheadDone(WPARAM decoded);
    void ForgetRandomOrder() { m_random = {}; }
    void UpdateStatusBar();
    void OnImageViewResized();
    void OnTimer(UINT_PTR id);
    void OnSlideShowStep();
    /// For a picture the slideshow shows (with "ViewerSSPlayAudio" on): the sound playing stops and
    /// the picture's audio annotation plays when it has one.
    void PlaySlideShowAudio();
    void RestoreModePlacement();
    bool IsPlainClickMode();
    void RestoreSavedZoom();
    void ZoomOnPress(QPoint point);
    int FlipDelay();
    void OnViewMouseMoved(QPoint global);
    /// Full screen put the filmstrip away; leaving it brings the strip back.
    bool m_bFilmstripHiddenForFullScreen = false;
    /// The items of a menu from the bundle take the frame's states and reach its commands.
    void WireMenuResourceItems(QMenu& menu);
    /// The frame's items of the view's menu for a bundle without that menu.
    void BuildFallbackContextMenu(QMenu& menu);
    void ShowCursorAgain();
    /// Shows the entry through its plug-in's view when its format has one; false otherwise.
    bool ShowInPlugInView(const DirEntryRefCountPtr& entry);
    /// Back to the image view after a media entry.
    void LeavePlugInView();
    /// The palette follows the current entry.
    void UpdateInfoPalette();
    void CreateBars();
    bool IsFile(const DirEntryRefCountPtr& entry) const;
    template <class Use> void WithViewerOptions(Use&& use);
    bool OnEditCommand(WORD command);
    void UndoViewEdit();
    void RedoViewEdit();
    /// Takes one step back or forward: through the session in Edit mode, else in the frame.
    void StepEdit(bool redo);
    void ShowEditedDIB(const CDIBPtr& dib);
    void DropViewEdits();
    void AddEditMenuItems(QMenu& menu);
    void RestoreViewScroll();
    void ShowWaitForOriginal(bool show);
    void RefreshNavigatorSoon();
    bool CurrentEntryHasOriginal(bool refresh) const;
    std::unique_ptr<Image> OpenOriginalOf(const DirEntryRefCountPtr& entry);
    std::u16string OriginalProfilePath(const DirEntryRefCountPtr& entry);

    IViewerShell* m_shell = nullptr;
    ImageOpener m_openImage;
    EditHost m_editHost{this};

    // The read-ahead worker: one ThreadLib thread at a time, stopped by the flag between steps.
    DWORD m_readAheadThread = 0;
    std::atomic<bool> m_stopReadAhead{false};
    std::atomic<bool> m_navigationPending{false};
    Image* m_pReadAheadImage = nullptr;
    ImageDecodeRequest m_readAheadDecodeParams;

    QToolBar* m_bottomBar = nullptr;
    CViewModeToolbar* m_wndToolBar = nullptr;
    std::unique_ptr<COrquilStatusBar> m_pStatusBar;
    CImageViewWnd* m_wndImageView = nullptr;
    CPageView* m_wndPageView = nullptr;
    CPlugInView* m_pPlugInView = nullptr;
    CEditPanel* m_wndEditPanel = nullptr;
    COrquilDockingControlBar* m_infoPaletteBar = nullptr;
    CInfoPalette* m_infoPalette = nullptr;
    /// The entry whose shooting data the palette last had read.
    DirEntryRefCountPtr m_infoPaletteLoaded;
    bool m_bPlugInViewShown = false;
    QAction* m_fullScreenAction = nullptr;

    CDirRefTable m_entries;
    std::vector<std::u16string> m_openedPaths;
    Image* m_pNextImage = nullptr;
    Image* m_pPrevImage = nullptr;
    Image* m_pCurImage = nullptr;
    int m_nCurrent = 0;
    int m_nPrevIndex = -1;
    int m_nNextIndex = -1;
    orquil::viewer::RandomOrder m_random;
    int m_nDirection = 0;
    int m_nZoomMode = 3;
    int m_nReturnMode = 1;
    bool m_bNoAutoZoom = false;
    bool m_bOpening = false;
    bool m_fullScreen = false;
    bool m_cursorHidden = false;
    POINT m_ptCursorHidden{0, 0};
    int m_progressShown = -1;
    int m_lastReadAheadResult = -1;
    bool m_pathKeyHeld = false;
    bool m_categoryRefreshPending = false;
    bool m_categoryRefreshAgain = false;
    int m_categoryRefreshes = 0;
    bool m_bSlideShow = false;
    bool m_bSlideShowWaiting = false;
    bool m_bSlideShowPaused = false;
    // Click zoom.
    bool m_bTempZoom = false;
    bool m_bZoomedOnPress = false;
    int m_nSavedZoomMode = 3;
    double m_dSavedZoom = 1.0;
    QPoint m_ptPress{-1, -1};
    DWORD m_dwZoomTick = 0;
    DevelopSettingsFlags m_developSettingsFlags{};
    CHistogramBar* m_wndHistogramBar = nullptr;
    CSurveyBar* m_wndSurveyBar = nullptr;
    CMagnifyBar* m_wndMagnifyBar = nullptr;
    void TogglePane(QWidget* pane, DWORD CViewerOptions::*option);
    std::unique_ptr<FolderSyncWatcher> m_folderSync;
    void CreatePanes();
    void OnFolderSyncList(LPARAM list);
    void OnImageFlipper();
    // Edits and saving.
    CUndoBuffer m_undoBuffer;
    std::vector<std::unique_ptr<CIngredient>> m_viewEdits;
    std::int32_t m_bModifiedInView = 0;
    std::int32_t m_bSaving = 0;
    std::int32_t m_bSavedSinceShown = 0;
    /// The shown picture's pixels could not be decoded: the status bar says so.
    bool m_bDecodeFailed = false;
    // Off while the entries of a volume the user did not insert leave the list: asked once.
    bool m_askForVolume = true;
    std::int32_t m_bSuppressPrompts = 0;
    std::int32_t m_bLastPreserveDevelop = 0;
    SaveRunner m_saveRunner;
    CatalogueClearer m_clearCatalogue;
    // Show original.
    std::unique_ptr<BackgroundDecoder> m_pOriginalDecodeJob;
    Image* m_pOriginalImage = nullptr;
    Image* m_pSavedViewImage = nullptr;
    std::int32_t m_bSavedImageOwned = 0;
    double m_dOriginalZoom = 0;
    double m_dOriginalSavedZoom = 0;
    double m_dSavedScrollX = 0;
    double m_dSavedScrollY = 0;
    std::int32_t m_bShowingOriginal = 0;
    LPARAM m_nOriginalButtonState = 0;
    QToolButton* m_btnShowOriginal = nullptr;

    // ---- View tools, panes, text overlays, View-mode tools and options (viewer/tools, overlays, options) ----
public:
    /// "name - program": the full path by option; "*" marks stored develop settings and "^" a
    /// modified page, both left out once Develop was entered in this frame.
    void UpdateTitle();
    /// Develop was entered in this frame: the title leaves out the edited signs from then on.
    bool m_bDevelopUsed = false;
    /// Runs a command of the view tools; false when the command is not one of them.
    bool OnViewToolsCommand(WORD command);
    /// The update rule of such a command: false when the command is not one of them.
    bool GetViewToolsCommandState(WORD command, bool& enabled, bool& checked);
    /// The entry at the current index, or an empty pointer.
    DirEntryRefCountPtr GetCurrentEntry() const;
    bool IsPlugInViewShowing() const { return m_bPlugInViewShown && m_pPlugInView; }
    /// Keeps where the view looks for the following images; without force only while pan lock is on.
    void StorePanLockPosition(bool force);
    /// With pan lock on, the view scrolls to the locked place of the picture shown.
    void ApplyPanLock();
    double GetPanLockX() const { return m_dPanLockX; }
    double GetPanLockY() const { return m_dPanLockY; }
    /// Brings the view's overlays up to date with the viewer's pair and the current entry.
    void ApplyTextOverlays();
    const TextOverlayPair& GetCaptions() const { return m_captions; }
    const TextOverlayPair& GetViewCaptions() const { return m_viewCaptions; }
    /// Runs the text overlays dialog; replaceable in tests (answers the dialog's result).
    using CaptionsDialogRunner = std::function<int(CTextOverlaysDlg& dialog)>;
    static void SetCaptionsDialogRunner(CaptionsDialogRunner runner);
    /// Sets the rating (0-5) or the colour label (0-5, 0 clears) of the current entry.
    void SetLabelOrRating(WORD command);
    /// The options dialog over the frame; -1 for its remembered page.
    void RunOptionsDialog(int startPage);
    /// Applies what changed against the snapshot of the values before the dialog.
    void ApplyOptions(COptions* snapshot, std::uint32_t bits);
    bool IsSlideShowPaused() const { return m_bSlideShowPaused; }
    int GetReloadCount() const { return m_nReloads; }
    /// The paired Manage frame as the options dialog sees it; the shell gives it in the program.
    IOptionsPartner* GetOptionsPartner() const;
    void SetOptionsPartner(IOptionsPartner* partner) { m_pOptionsPartner = partner; }
    /// Turns the current file a quarter clockwise or back: its pixels for a sidecar, a plain JPEG
    /// or a file of pages (JPEG losslessly), else its develop settings. FALSE without an entry or
    /// in a session.
    BOOL OnQuickRotate(bool clockwise);
    /// Turns the current file upright by its orientation tag.
    void OnAutoRotate();
    /// An orientation that calls for turning upright: not 0, 1, 5 or 9.
    static bool IsOrientationToTurn(int orientation);
    /// The current entry's EXIF orientation; false when it has none.
    bool ReadCurrentOrientation(int& orientation);

private:
    void OnViewTool(int tool);
    void OnPanLock();
    void OnFitZoomMode(int mode);
    void OnViewReload();
    void OnViewCaptions();
    void OnShowCaptions();
    void OnHelpCommand(WORD command);
    void OnReleaseNotes();
    /// Enters Edit mode with the command's tool open (nothing in a session).
    void OnToolShortcut(WORD command);
    /// Shows the properties pane with its metadata presets open (nothing in a session).
    void OnSetMetadata();
    /// The customisation sheet of the frame's bars; the menu bar stays out of it while it is up.
    void OnCustomizeToolbar();
    bool m_bMenuBarWasVisible = false;
    /// The histogram, survey and magnifier commands: each pane on or off, its option kept.
    void OnViewPixelPane(WORD command);
    /// A decoder's own view took the file: the pixel panes go; back to pixels, they return.
    void HidePixelPanesForPlugInView();
    void RestorePixelPanesAfterPlugInView();
    void InstallOverlayPainter();
    void AddViewToolsMenuItems(QMenu& menu);
    void ApplyViewTool();
    TextOverlayPair m_captions;
    TextOverlayPair m_viewCaptions;
    bool m_overlayPainterInstalled = false;
    double m_dPanLockX = 0;
    double m_dPanLockY = 0;
    bool m_bHidMagnifier = false;
    bool m_bHidHistogram = false;
    bool m_bHidSurvey = false;
    int m_nReloads = 0;
    IOptionsPartner* m_pOptionsPartner = nullptr;
    mutable std::unique_ptr<BrowserOptionsPartner> m_pBrowserPartner;
    // ---- The filmstrip, key and mouse routing, timers and window messages ----
    // (viewer/filmstrip/, viewer/input/)
public:
    /// The filmstrip's command: the strip on or off, kept as "ViewerShowFilmstrip".
    static constexpr WORD VIEWER_VIEW_FILMSTRIP = 21812;
    /// Private messages of the frame.
    static constexpr UINT WM_VIEWER_IMAGE_SHOWN = 0x0400 + 2;
    static constexpr UINT WM_VIEWER_LEAVE_TO_BROWSER = 0x0400 + 3;
    static constexpr UINT WM_VIEWER_SESSION_STATUS = 0x0400 + 190;
    static constexpr UINT WM_VIEWER_TOOL_WARNING = 0x8000 + 191;
    /// System-menu item: keep the frame above the other windows.
    static constexpr DWORD kAlwaysOnTopItem = 200;
    static constexpr int kMinimumWidth = 700;
    static constexpr int kMinimumHeight = 500;

    CViewerThumbnailListWrapper* GetFilmstrip() const { return m_wndFilmstrip; }
    /// The strip's fold button: its bar shrinks to its caption or opens again, kept for the next
    /// frame as "ShowRawProcessingThumbs".
    void ExpandFilmstrip(bool expanded);
    void OnViewFilmstrip();
    /// What the strip lists for: 0 View, 1 Develop, 2 Edit.
    int GetFilmstripMode() const;
    /// The strip (and the second-monitor window's list of this frame) follows the entry list and the
    /// mode, and shows the current entry selected.
    void SyncFilmstrip();
    /// The second-monitor window's list of this frame's pictures, while the window holds one.
    CRawProcessFileList* GetSecondMonitorList() const;
    /// The index of the entry in the list (the same object, else the same path); -1 when absent.
    int IndexOfEntry(const DirEntryRefCountPtr& entry) const;
    /// Puts the entry into the list at the index; the current index and the kept pictures' indexes
    /// move with the entries after it.
    void InsertEntryAt(int index, const DirEntryRefCountPtr& entry);
    ViewerInputRouter* GetInputRouter() const { return m_inputRouter.get(); }
    /// The exposure summary of the current entry (status pane 5).
    const std::u16string& GetPaneText() const { return m_strPaneText; }
    /// Timer 104's refresh of the status texts kept for the current entry.
    void RefreshStatusTexts();
    /// The watched folder's list: vanished files leave the list, files not listed yet are added.
    void OnFilesFound(const std::vector<std::u16string>& paths);
    /// The image view's double click: back to the family's Manage frame (nothing in a session).
    void LeaveToBrowser();
    bool IsJustMaximized() const { return m_bJustMaximized != 0; }
    /// The system menu's always-on-top item.
    /// The frame stays on top of the other windows as "ViewerAlwaysOnTop" says.
    void ApplyAlwaysOnTop();
    void ToggleAlwaysOnTop();
    /// While it lives a modal dialog of the frame is open: no accelerator of the frame fires.
    class ModalDialogScope {
    public:
        explicit ModalDialogScope(Viewer* viewer) : m_viewer(viewer), m_old(viewer->m_bInModalDialog)
        {
            viewer->m_bInModalDialog = TRUE;
        }
        ~ModalDialogScope() { m_viewer->m_bInModalDialog = m_old; }
        ModalDialogScope(const ModalDialogScope&) = delete;
        ModalDialogScope& operator=(const ModalDialogScope&) = delete;

    private:
        Viewer* m_viewer;
        BOOL m_old;
    };

    /// In a session the arrows always change the picture.
    BOOL m_bArrowsNavigate = FALSE;
    BOOL m_bInModalDialog = FALSE;
    /// The keyboard pan's arrows held.
    BOOL m_bKeyUp = FALSE;
    BOOL m_bKeyDown = FALSE;
    BOOL m_bKeyLeft = FALSE;
    BOOL m_bKeyRight = FALSE;
    BOOL m_bStatusUpdates = TRUE;

private:
    friend class ViewerInputRouter;
    void CreateFilmstrip();
    /// The timers of this block; false for an id it does not own.
    bool OnInputTimer(UINT_PTR id);
    /// The messages of this block; false for one it does not own.
    bool OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnSizeChanged();
    /// Sorts the list in the watched folder's name order; the index the entry at followed moves to.
    int SortEntriesByName(int followed);
    CViewerThumbnailListWrapper* m_wndFilmstrip = nullptr;
    std::unique_ptr<ViewerInputRouter> m_inputRouter;
    std::u16string m_strPaneText;
    std::u16string m_strInfoText;
    /// The entry's date of the kind "StatusbarDateType" chooses, behind its label (status pane 4).
    std::u16string m_strDateText;
    const void* m_statusTextsEntry = nullptr;
    BOOL m_bJustMaximized = FALSE;
    /// What a thumbnail list of the frame was last given, so that only changes reach it.
    struct StripFeed {
        std::vector<const void*> entries;
        const void* current = nullptr;
        int mode = -1;
        bool synced = false;
    };
    StripFeed m_filmstripFeed;
    StripFeed m_secondListFeed;
    /// Gives a list the entries when they or the mode changed, and the current entry when it did.
    void FeedStrip(StripFeed& feed, const std::function<void(int mode)>& setEntries,
                   const std::function<void(const DirEntryRefCountPtr&)>& select);
    /// Makes the second-monitor window's list for this frame when the window lists another's or none.
    void EnsureSecondMonitorList();
    // File, clipboard, stepping and zoom commands.
    void AddViewerCommandShortcuts();
    void AddViewerCommandMenuItems(QMenu& menu);
    bool IsSessionActive() const { return m_inEditMode != 0; }
    /// An Edit-mode tool page is open: its work belongs to the picture on view, which stays.
    bool IsEditToolPageOpen() const;
    bool SlideShowStepDisabled(bool next, int& target);
    bool EntrySupportedForSession(int index);
public:
    /// The entry's metadata cannot be changed: its kind or its folder keeps it outside the catalogue.
    static bool IsEntryMetadataLocked(const DirEntryRefCountPtr& entry);
    /// The entry (a shortcut's target) lies in an archive, plain or private, whose files are never
    /// rewritten in place.
    static bool ParentRefusesEdits(const DirEntryRefCountPtr& entry);
private:
    /// The nearest entry in that direction (1 or -1) that the session can work on; the current
    /// index when there is none.
    int SessionStepTarget(int step) const;
    /// Before a zoom step: where the view looks becomes the pan lock position, unless locked.
    void StorePanLockPositionUnlessLocked();
    std::int32_t m_bZoomChosen = 0;
    std::int32_t m_bZoomAreaArmed = 0;
    int m_zoomLockRestarts = 0;
    int m_nZoomAreaTool = 0;

    // ---- Edit mode: the edit session over the shown picture (viewer/session/ViewerEditMode.cpp) ----
public:
    /// Enters Edit mode on the shown picture; FALSE when there is none or a session runs.
    BOOL StartEditMode();
    /// Leaves Edit mode; the edits made stay in the undo buffer and on screen.
    void LeaveEditSession();
    CEditMgr* GetEditManager() const { return m_editMgr.get(); }
    CEditPanelFaces* GetEditPanelFaces() const { return m_editFaces; }
    CEditDIBView* GetEditView() const;
    CViewTabManager* GetViewTabs() const override { return m_viewTabs; }
    void SetManualZoom(int manual) override { m_manualZoom = manual != 0; }
    int IsManualZoom() override { return m_manualZoom ? 1 : 0; }

    // IDrawingToolHostApp
    CEditMgr* GetEditManager() override { return m_editMgr.get(); }
    IViewTabManager* GetViewTabManager() override;
    QWidget* GetHostWindow() override { return this; }
    /// The drawing-tool controller of Edit mode (made with the edit windows).
    CDrawingToolController* GetDrawingTools() const { return m_drawingTools.get(); }
    /// Enters Develop mode on the shown picture (from View or Edit mode); FALSE when it cannot.
    BOOL StartDevelopMode();
    /// The current entry can go into a session of the mode (1 Develop, 2 Edit); otherwise the
    /// user is told it cannot, and the answer is false.
    bool CheckModeSupported(int mode);
    /// The develop sheet of the session while Develop mode is on; null otherwise.
    class CDevelopDlg* GetDevelopSheet() const;
    /// The develop session of the frame: it outlives each develop page and keeps the settings
    /// and history of the last one for the next develop page of the same picture.
    class CDevelopSession& GetDevelopSession();
    /// The develop session's kept state stays only for the same picture, untouched since.
    void KeepDevelopStateFor(const std::u16string& picture);
    /// In Develop mode the page's full-size proof of its current settings; null otherwise.
    CDIBPtr GetDevelopedPictureForSave();
    /// The output colour profile the develop settings in force name (the page's in Develop mode,
    /// else the shown file's), looked up by bare file name in the colour folders; false for none.
    bool GetDevelopOutputProfilePath(std::u16string& path);
    /// Develop mode ends with its sheet: the flag follows whether the session still shows it.
    void SyncDevelopMode();

    // ---- Keeping the developed picture, and the develop questions
    // (viewer/session/ViewerDevelopCompletion.cpp) ----
    /// Done on the develop page: the settings and the developed picture are kept with the file
    /// (rewritten with its original kept, or its preview written beside a RAW file); false when the
    /// settings could not be stored.
    bool OnDoneDevelopMode(const CDIBPtr& developed, const std::u16string& settings);
    /// Before Develop mode leaves a picture whose develop changes are not applied: saves them,
    /// drops them or keeps the frame where it is (false). "AutoSaveDevelopSettings" saves unasked.
    bool AskPendingDevelopChanges(bool offerCheckBox);
    /// Keeps the develop page's current settings and picture for the current file now.
    bool SavePendingDevelopChanges();
    /// In Develop mode, before moving to target: a file whose settings live in an XMP sidecar
    /// warns first; false stays. The target may become the copy the user saved.
    bool ConfirmStorageModel(DirEntryRefCountPtr& target);
    /// The develop question's answers.
    enum PendingDevelopAnswer { kDevelopSave = 1, kDevelopDiscard = 2, kDevelopStay = 3 };
    /// Replaces the develop question (tests): its answer, and whether "do not ask again" was ticked.
    using PendingDevelopQuestion = std::function<int(QWidget* owner, bool offerCheckBox, bool& dontAskAgain)>;
    static void SetPendingDevelopQuestion(PendingDevelopQuestion question);
    /// The storage-model warning: 0 stay, 1 go on with the file, 2 go on with the copy saved at copyPath.
    using StorageWarning = std::function<int(QWidget* owner, const DirEntryRefCountPtr& entry, std::u16string& copyPath)>;
    static void SetStorageWarning(StorageWarning warning);
    /// Where Done keeps the developed picture (tests put a recording store in).
    void SetDevelopResultStore(std::unique_ptr<orquil::viewer::IDevelopResultStore> store);
    /// The entries whose previews are made again in the background when the session ends.
    const orquil::viewer::DevelopTouchedEntries& GetDevelopTouchedEntries() const { return m_developTouched; }
    /// The develop settings of the current picture are settled (saved or dropped) for this picture.
    bool IsDevelopSettled() const { return m_bDevelopSaved != 0; }
    /// Develop was entered from View: Done ends the session there.
    bool IsDevelopSingleTool() const { return m_bDevelopSingleTool != 0; }

    // IHostAppCB
    void RecordEdit(const CDIBPtr& before, const CDIBPtr& after, int keepOpen,
                    std::unique_ptr<CEditingOperation> operation, const RECT& rect) override;
    void UndoOne(const CDIBPtr& image) override;
    void RedoOne(const CDIBPtr& image) override;
    int GetUndoCount(int flag) override;
    int GetRedoCount() override;
    std::u16string GetUndoName() override;
    std::u16string GetRedoName() override;
    /// False only when the current file's format has no encoder (a RAW file among them).
    bool CanSaveCurrentFormat() override;
    int ExitEditMode(int value) override;
    void ShowNextImage() override;
    void ShowPreviousImage() override;
    bool HasNextImage() override;
    /// The session's filmstrip and buttons: the entry at the index, as SessionSwitchTo moves to it.
    void GoToImage(int index) override;
    /// Moves the frame, and the session running in it, to the entry; true when it shows, or already
    /// did (its file or the original kept of it). A session whose tool is at work takes the switch
    /// as a deferred one and makes it once the tool is done: false now.
    bool SessionSwitchTo(const DirEntryRefCountPtr& entry);
    bool HasPreviousImage() override;
    void SetBusy(int on, int fade) override;
    int CopyEditedImageToClipboard(const CDIBPtr& image) override;
    void ExecuteHostAction(int type, int arg, int extra) override;
    void ShowResultView() override;
    void ShowPreviewView() override;
    bool GetMetadataText(int pick, std::u16string& text, int expand) override;
    /// The session's export (also its deferred one): the frame's export of the shown picture.
    void ExportImage(const std::u16string& settings) override;
    /// The shown picture's camera white balance as a develop preset, for the develop page.
    BOOL GetCameraWhiteBalance(CameraWhiteBalanceRecord* record) override;
    void ShowUneditedView() override;
    void SetToolTitle(const std::u16string& title, int isOverlay) override;
    /// A new selection reaches the session as a posted message: by then the picture may be
    /// another, which the session checks.
    void PostNewSelectionMask(const CDIBPtr& mask) override;
    std::vector<CEditingOperation*> GetRecordedOperations() override;
    void DiscardRedo() override;
    /// The tool warning message: the frame's message box tells how to set a clone source.
    void ReportNoCloneSource() override;
    /// Develop mode keeps a develop clone or heal stroke in its settings' repair list.
    bool TakeDevelopRepairStroke(const CRepairToolInstructions& stroke, SIZE picture) override;
    /// Progress of the session's renders: a dialog the user can cancel for a modal one (an apply),
    /// else pane 7 of the status bar, redrawn only in steps of more than a tenth.
    int SetProgress(int position, int total) override;
    void BeginProgress(int modal, const std::u16string& text) override;
    void EndProgress(int bringToFront) override;
    class QProgressDialog* GetProgressDialog() const { return m_progressDialog.get(); }
    /// The value pane 7 shows for the session (0-10000); -1 while it shows none.
    int GetSessionProgressShown() const { return m_sessionProgress; }

private:
    bool OnEditModeCommand(WORD command);
    bool OnEditModeZoomCommand(WORD command);
    bool OnDevelopModeCommand(WORD command);
    void EnsureEditWindows();
    /// An Edit tool's page takes the filmstrip's room while it is open (the picture cannot change
    /// meanwhile); the filmstrip comes back as the viewer options keep it once the tool is closed.
    void PrepareForTool();
    void OnToolClosed();
    bool m_bFilmstripHiddenForTool = false;
    /// Gives the session the shown picture once its decode is complete.
    void HandPictureToSession();
    /// Goes after the edit session, whose develop sheet lets go of it on the way out.
    std::unique_ptr<class CDevelopSession> m_developSession;
    /// The picture the develop session's kept state belongs to.
    std::u16string m_developPicture;
    std::unique_ptr<CEditMgr> m_editMgr;
    CViewTabManager* m_viewTabs = nullptr;
    /// The user zoomed Edit mode's views by hand since they were last fitted to the window.
    bool m_manualZoom = false;
    CEditPanelFaces* m_editFaces = nullptr;
    int m_editBusy = 0;
    /// The operations of the edits, each with the undo position its step reached (a step that
    /// changed no pixels has the position it was recorded at): what a recipe keeps.
    struct RecordedStep {
        std::shared_ptr<CEditingOperation> operation; // shared: its deleter is made where the type is whole
        int position = 0;
    };
    std::vector<RecordedStep> m_recordedSteps;
    // The background engine rests while a session works: one pause per session, taken back when it
    // ends; an engine paused for another reason is left as it is.
    void PauseEngineForSession();
    void ResumeEngineAfterSession();
    class CBackgroundEngine* m_pausedEngine = nullptr;
    /// The touched entries go to the background engine for their previews.
    void QueueDevelopRegeneration();
    /// The background engine's preview task of the current entry, -1 when it has none.
    int m_nBackgroundTaskState = -1;
    void NoteBackgroundTaskOfCurrent();
    /// A background task ended (WM_APP+400): the preview task of the shown picture brings its
    /// developed picture to the screen, the zoom and place kept.
    LRESULT OnBackgroundTaskDone(WPARAM task, LPARAM status);
    /// A new picture in the develop session: its develop question is open again.
    void DevelopPictureChanged();
    std::unique_ptr<orquil::viewer::IDevelopResultStore> m_developStore;
    orquil::viewer::DevelopTouchedEntries m_developTouched;
    std::int32_t m_bDevelopSaved = 0;
    /// The last Done on the develop page wrote the developed picture into the file itself.
    bool m_bDevelopWroteFile = false;
    std::int32_t m_bDevelopSingleTool = 0;
    /// Done was pressed in a single-tool run: the session ends once the page has closed.
    bool m_bLeaveAfterDevelop = false;
    /// The develop page's Done brought a result in this run (kept or not).
    bool m_bDevelopResultTaken = false;
    /// Set while the develop page's changes go on into Edit: its result becomes an unsaved edit of
    /// the session instead of being kept with the file.
    bool m_bDevelopIntoEdit = false;
    /// Develop to Edit inside the session; false when the session stays in Develop.
    bool SwitchDevelopToEdit();
    void FinishSingleToolDevelop();
    /// The copy the storage-model warning saved, to be developed in the file's stead.
    std::u16string m_strDevelopCopy;
    static const StorageWarning& GetStorageWarning();
    std::unique_ptr<class QProgressDialog> m_progressDialog;
    std::int32_t m_bModalProgress = 0;
    int m_sessionProgress = -1;
    // After the session: it goes first, ending a held stroke while the session is still there.
    std::unique_ptr<CDrawingToolController> m_drawingTools;
    /// The filter dialog's brush and gradient masks over the open tool.
    std::unique_ptr<CEditMaskAdjustments> m_maskAdjustments;

    // The right drag of the file.
    bool OnViewRightButton(QWidget* view, QMouseEvent* mouse, QEvent::Type type);
    QPoint m_ptRightPress{-1, -1};
    bool m_bRightDragged = false;

    // ---- The menu bar with its mode bar, the mode requests and the docking states
    // (viewer/ViewerModes.cpp) ----
public:
    /// The frame's menu (File, Edit, View, Tools, Help) in the language bundle.
    static constexpr DWORD kViewerMenu = 405;
    /// The properties pane of the shown picture, on and off.
    static constexpr WORD VIEWER_VIEW_PROPERTIES = 2351;
    /// Ends the program from the File menu.
    static constexpr WORD VIEWER_FILE_EXIT = 2232;
    COrquilMenuAndModeBar* GetMenuBar() const { return m_wndMenuBar; }
    /// The mode the mode bar shows for the frame now: 1 View, 2 Develop, 3 Edit.
    int GetFrameMode() const;
    /// The mode before the present one (0 Manage before the frame showed anything else).
    int GetPreviousMode() const { return m_nPreviousMode; }
    /// The menus of Edit and Develop mode; a bundle without them gets the frame's own.
    static constexpr DWORD kEditModeMenuId = 21957;
    static constexpr DWORD kDevelopModeMenuId = 21958;
    /// The menu the bar shows now.
    DWORD GetShownMenuId() const { return m_nShownMenu; }
    /// Back to the previous mode (always enabled; a tool applying its work is left alone).
    static constexpr WORD VIEWER_PREVIOUS_MODE = 21947;
    /// The mode bar follows the frame's mode.
    void SyncModeBar();
    // The mode bar's requests (WM_USER+700 to WM_USER+704). A session whose tool is busy takes the
    // request as a deferred action (10 Manage, 11 View, 12 Online) and repeats it when done.
    LRESULT OnModeManage();
    LRESULT OnModeView();
    LRESULT OnModeOnline();
    LRESULT OnModeEdit();
    LRESULT OnModeDevelop();
    /// Where a session goes when it ends: 0 Manage, 1 View, 4 Online.
    int GetReturnMode() const { return m_nReturnMode; }
    /// The View layout ("Viewer") and the session layout ("EditMode") of the docking panes, kept as
    /// the main window's state bytes under the workspace.
    void SaveBarState();
    /// The View panes' visibility into the viewer options, however each pane was shown or closed.
    void StorePaneVisibility();
    bool LoadBarState();
    bool IsBarStateLoaded() const { return m_bBarStateLoaded; }
    void SaveSessionLayout();
    bool LoadSessionLayout();
    /// The View-mode panes a session hides (with false) and shows again (with true).
    void HideViewPanes(bool show);
    /// The enabled and checked state of a menu command.
    void GetMenuCommandState(WORD command, bool& enabled, bool& checked);
    /// Brings the items of a menu of the bar up to date (before it shows).
    void UpdateMenuItems(QMenu* menu);
    /// A menu about to open: its placeholders are filled; FALSE keeps it shut (while the bars
    /// are customised).
    BOOL OnShowPopupMenu(QMenu* popup);
    /// The properties pane (made on first use) shows the current entry or hides.
    void OnViewProperties();
    /// Tab steps (2533, 2534) and the keyword fields (2436 main tab, 22298 Organize tab); the
    /// fields show the pane first.
    void OnPropertiesPaneCommand(WORD command);
    CPropertyBar2* GetPropertiesPane() const { return m_pPropertyBar; }
    /// The edit session's tool is busy: a mode request waits for it.
    bool IsSessionBusy() const;
    /// Whether Edit's open tool lets the session end for a request (10 Manage, 11 View, 12 Online):
    /// a tool holding unapplied work keeps the session, and the request goes on once it is done.
    bool ToolLetsSessionEnd(int request);
    /// The request that leaving to the return mode makes.
    int ReturnModeRequest() const { return m_nReturnMode == 0 ? 10 : m_nReturnMode == 4 ? 12 : 11; }
    /// An open request or a ready list that asked for Edit (or Develop) enters it on the picture
    /// shown, once its pixels are there.
    void EnterRequestedSession(bool develop);
    static constexpr int kSessionRetryMs = 50;

private:
    void CreateMenuBar();
    /// The menu bar carries the menu of the frame's mode.
    void LoadModeMenu();
    bool OnPreviousModeCommand();
    int m_nShownMode = 1;
    int m_nPreviousMode = 0;
    DWORD m_nShownMenu = kViewerMenu;
    void CreatePropertiesPane();
    void RouteMenu(QMenu* menu);
    /// Leaves the session for the return mode; false when it stays.
    bool EndSessionFor(int returnMode);
    /// The switch to Online mode through the shell; false when there is none.
    bool SwitchToOnlineMode();
    COrquilMenuAndModeBar* m_wndMenuBar = nullptr;
    /// Done in a session: it ends, and the frame goes where the session was asked to return to
    /// (the Manage or online frame that opened it, else it stays in View).
    void LeaveSessionToReturnMode();
    CPropertyBar2* m_pPropertyBar = nullptr;
    bool m_bBarStateLoaded = false;
    bool m_bFullScreenBeforeSession = false;
    std::vector<QPointer<QWidget>> m_hiddenPanes;
    // ---- Colour management, colour depth, exposure, editors, plug-in help and the background
    // (viewer/periphery/) ----
public:
    orquil::viewer::ViewerPeriphery* GetPeriphery() const { return m_periphery.get(); }
    /// Turns the current file upright by its tag: asks first when ask is set, refuses a read-only file.
    void AutoRotate(bool ask);
    /// The monitors' colour managers the image view draws through; null without options.
    CMultiMonitorColorManager* GetColorManager() const { return m_pColorManager.get(); }
    /// True while colour management is on for the monitors.
    bool IsMonitorColorManagementActive() const;
    /// The source profile of the shown picture (empty: none found); only with the profile cache.
    std::u16string CurrentImageProfilePath() const;
    /// Gives the monitors' managers the shown picture's profile while colour management is on.
    void ApplyCurrentImageProfile();
    /// The unique number of the entry whose audio annotation plays; 0 when none does.
    int GetPlayingAudioItemID() override;

private:
    friend class orquil::viewer::ViewerPeriphery;
    friend class orquil::viewer::ViewerOutput;
    std::unique_ptr<orquil::viewer::ViewerPeriphery> m_periphery;
    std::shared_ptr<CMultiMonitorColorManager> m_pColorManager;
    std::unique_ptr<CImageProfileResolver> m_pProfileCache;
};
