#pragma once
// The picture view: the frame's one child that shows a picture. It knows the picture's folder as
// a sorted list of files, shows one at a time through an image view, moves through the list and
// the pages, zooms, and keeps the frame's title, menus and status texts current. Keys and the
// wheel become commands posted to the frame, which calls back in here.

#include "standalone/framework/Framework.h"
#include "standalone/viewer/ViewerApp.h"

#include "imaging/CDIBPtr.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CMainFrameWnd;
class Image;
class ImageView;
class QMenu;
class QPoint;

namespace orquil::standalone {

/// The files of the folder the viewer lists, in natural order; empty once cancel is set.
std::vector<std::u16string> ListViewableFiles(const std::u16string& folder, bool* folderExists,
                                              const std::atomic<bool>* cancel);

/// The entries of a new listing in its order: those of old still listed are taken out of old with
/// their documents, the other paths get new entries.
std::vector<std::unique_ptr<CFileSysEntry>> MergeListing(std::vector<std::unique_ptr<CFileSysEntry>>& old,
                                                         const std::vector<std::u16string>& paths);

/// The read-ahead's decode: step by step into the box (0 x 0: the native size), stopping between
/// steps once cancel is set; true when the page was decoded to the end.
bool DecodeAhead(Image& image, int width, int height, const std::atomic<bool>* cancel);

/// The answers to leaving a turned picture.
enum class LeaveAnswer { Save, SaveAs, Discard, Stay };
/// Asks whether to save a turned picture (raw: no saving offered); tests answer for the user.
using LeaveQuestion = std::function<LeaveAnswer(bool raw)>;
void SetLeaveQuestionForTest(LeaveQuestion question);

/// Zoom steps in percent; index 7 is 100 %.
inline constexpr int kZoomSteps[20] = {5,   10,  15,  20,   30,   50,   70,   100,  150,  200,
                                       300, 500, 700, 1000, 1500, 2000, 3000, 5000, 7000, 10000};
/// The zoom after zoom in or out from the image view's zoom.
double NextZoomIn(double zoom);
double NextZoomOut(double zoom);
/// The step whose distance to the whole part of zoom x 100 is smallest (the lower on a tie).
int NearestZoomStep(double zoom);
/// The factor that fits a picture into an area: 1.0 when it fits already, never below 0.01.
double FitFactor(int areaWidth, int areaHeight, int width, int height);
/// The entries the read-ahead keeps decoded around the shown one (-1: none): the neighbour in the
/// direction of travel and the two behind it.
struct ReadAheadWindow {
    int current = -1;
    int target = -1;
    int kept1 = -1;
    int kept2 = -1;
    bool Holds(int index) const
    {
        return index >= 0 && (index == current || index == target || index == kept1 || index == kept2);
    }
};
/// The window around entry index of count entries after Next (direction 0) or Previous (1);
/// with wrap it goes round the ends of the list.
ReadAheadWindow MoveReadAheadWindow(int index, int count, int direction, bool wrap);

/// Zoom to a selection: the whole part of the factor that shows it in the available area, kept
/// above 0 (0.01 at least) and at most 100.
double SelectionZoom(int availableWidth, int availableHeight, const RECT& selection);

// Commands of the viewer's menus, tool bars and keys.
inline constexpr int ID_VIEW_PRINT = 4400;
inline constexpr int ID_VIEW_WALLPAPER_TILE = 4403;
inline constexpr int ID_VIEW_WALLPAPER_CENTRE = 4404;
inline constexpr int ID_VIEW_WALLPAPER = 4405;
inline constexpr int ID_VIEW_ZOOM_OUT = 4406;
inline constexpr int ID_VIEW_ZOOM_IN = 4407;
inline constexpr int ID_VIEW_ACTUAL_SIZE = 4408;
inline constexpr int ID_VIEW_RELOAD = 4410;
inline constexpr int ID_VIEW_CLOSE = 4412;
inline constexpr int ID_VIEW_COPY = 4414;
inline constexpr int ID_VIEW_FULL_SCREEN = 4415;
inline constexpr int ID_VIEW_SAVE_AS = 4416;
inline constexpr int ID_VIEW_PREVIOUS = 4417;
inline constexpr int ID_VIEW_NEXT = 4418;
inline constexpr int ID_VIEW_FIRST = 4420;
inline constexpr int ID_VIEW_LAST = 4421;
inline constexpr int ID_VIEW_PAGE_BACK = 4422;
inline constexpr int ID_VIEW_PAGE_FORWARD = 4423;
inline constexpr int ID_VIEW_FIRST_PAGE = 4424;
inline constexpr int ID_VIEW_LAST_PAGE = 4425;
inline constexpr int ID_VIEW_HELP = 4426;
// The about box, by any of its four commands.
inline constexpr int ID_VIEW_ABOUT = 32819;
inline constexpr int ID_VIEW_ABOUT_OTHER[] = {104, 106, 32824};
inline constexpr int ID_VIEW_OPEN = 4427;
inline constexpr int ID_VIEW_WALLPAPER_STRETCH = 32772;
inline constexpr int ID_VIEW_DELETE = 32778;
inline constexpr int ID_VIEW_DROP_PICTURE = 32781;
inline constexpr int ID_VIEW_STATUS_BAR = 32788;
inline constexpr int ID_VIEW_TOOL_BARS = 32795;
inline constexpr int ID_VIEW_TURN_RIGHT = 32796;
inline constexpr int ID_VIEW_TURN_LEFT = 32797;
inline constexpr int ID_VIEW_BROWSE = 32798;
inline constexpr int ID_VIEW_ASSOCIATIONS = 32800;
inline constexpr int ID_VIEW_IN_MAIN_PROGRAM = 32801;
inline constexpr int ID_VIEW_OPTIONS = 32802;
inline constexpr int ID_VIEW_FIT = 32803;
inline constexpr int ID_VIEW_OPEN_MAIN = 32804;
inline constexpr int ID_VIEW_EDIT = 40128;
inline constexpr int ID_VIEW_DEVELOP = 40129;
/// Space and Backspace: the next (previous) picture, round to the first (last) from the end of the
/// list; which of the two is decided when the command runs, on the list as it is then.
inline constexpr int ID_VIEW_NEXT_OR_FIRST = 32810;
inline constexpr int ID_VIEW_PREVIOUS_OR_LAST = 32811;

inline constexpr UINT WM_VIEW_DECODED = WM_USER + 2;
inline constexpr UINT WM_VIEW_DISCOVERED = WM_USER + 101;
inline constexpr UINT WM_VIEW_READ_AHEAD = WM_USER + 106;

/// Zoom modes of the frame.
inline constexpr int kZoomActualSize = 2;
inline constexpr int kZoomFit = 3;

class PView : public CView {
public:
    PView(CMainFrameWnd* frame, const std::u16string& path);
    ~PView() override;

    HWND Create(HWND parent) override;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Clicks in the picture, as the image view reports them: a double click shows the picture
    /// in the main program, a middle click switches full screen.
    int OnNotify(WPARAM wParam, LPARAM lParam) override;

    bool ConfirmLeave();
    /// The picture menu at a screen point; (-1, -1), from the menu key, is the view's centre.
    /// Answers the menu while it is open (tests), null when none could be made.
    QMenu* ShowContextMenu(QPoint point, bool modal = true);
    bool GoTo(int index);
    void GoToPage(int command);
    void ZoomIn();
    void ZoomOut();
    void ActualSize();
    void FitMode();
    void SetZoom(double factor, bool force);
    void FitToWindow();
    void Layout();
    void OnViewSize();
    void Reload();
    /// The options changed (after the options dialog): background, full screen, the frame on
    /// top or not, and the shown picture again with the display options.
    void ApplyOptions();
    /// Gives the image view the display options: gamma, animation, the embedded preview of a RAW
    /// picture; and puts the frame on top of other windows or not.
    void ApplyDisplayOptions();
    void SetFullScreen(bool on);
    void UpdateStatus(bool noPicture);
    void ZoomToSelection();

    /// Lists the folder: viewable files in natural order, merged with the list so far (the shown
    /// file keeps its place as the current entry).
    void StartDiscovery();
    /// Ends a running listing and waits for its worker.
    void StopDiscovery();
    bool IsDiscovering() const { return m_discovery != nullptr; }
    struct Discovery;
    /// Decodes the neighbour in the direction of travel on a worker.
    void StartReadAhead();
    /// Stops the read-ahead and waits for its worker.
    void CancelReadAhead();
    bool IsReadingAhead() const { return m_readAhead != nullptr; }
    /// Whether the entry's document holds decoded pages.
    bool IsEntryDecoded(int index);
    struct ReadAheadJob;
    /// After a change outside: a vanished folder shows an empty view and a vanished current file
    /// gives way to the next one at once; otherwise the folder is listed again on a worker (new
    /// files appear in order, vanished ones go) and the list is merged when it ends.
    void CheckFolder();

    // Picture commands.
    /// Turns the picture by +90 or -90 degrees in memory; true when turned.
    bool Turn(int angle);
    /// Saves the turned picture over its file (saveAs false) or the picture under a new name
    /// through the Save As dialog; 1 on success.
    int Save(bool saveAs);
    /// Moves the file and its companions to the Trash and shows the next one; true when moved.
    bool DeleteCurrent();
    bool CopyToClipboard();
    /// Mode -1 as shown (fitted), 0 centred, 1 tiled, 16 stretched.
    bool SetAsWallpaper(int mode);
    const CDIBPtr& GetEditedPicture() const { return m_edited; }
    const std::u16string& GetSaveFolder() const { return m_saveFolder; }

    int GetCurrentIndex() const { return m_current; }
    const std::u16string& GetFolder() const { return m_folder; }
    bool FolderExists() const;
    int GetCount();
    std::u16string GetCurrentPath();
    Image* GetCurrentImage() const { return m_image; }
    ImageView* GetImageView() const { return m_view; }
    double GetZoom() const { return m_zoom; }
    int GetZoomStep() const { return m_zoomStep; }
    int GetImageWidth();
    int GetImageHeight();
    bool CanDecodeCurrent();
    bool IsCurrentRaw();
    void SetDirection(int direction) { m_direction = direction; }
    int m_viewNumber = 0;
    int m_initialDiscovery = 0;

private:
    void ShowEntry(int index);
    bool OnKeyDown(int key);
    void PostCommand(int command);
    void OnWheel(int delta, bool ctrl, bool shift);
    RECT Area() const;
    std::vector<std::u16string> ListFolder(bool* folderExists);
    /// Lists the folder on this thread and merges the result, telling what went.
    void RelistNow();
    /// afterChange: the listing follows a change outside, which the user is told of.
    void ApplyListing(const std::vector<std::u16string>& paths, bool folderExists, bool afterChange);
    /// The notice that no picture is left: title and status say so, then the message.
    void TellNoFileLeft();
    void OnDiscovered(WPARAM viewNumber);
    std::shared_ptr<Discovery> m_discovery;
    void OnReadAheadDone();
    std::shared_ptr<ReadAheadJob> m_readAhead;
    ReadAheadWindow m_readAheadWindow;
    std::unique_ptr<QMenu> m_contextMenu;

    CMainFrameWnd* m_frame;
    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<CFileSysEntry>> m_entries;
    Image* m_image = nullptr;
    ImageView* m_view = nullptr;
    int m_current = 0;
    int m_direction = 0;
    int m_zoomStep = 7;
    double m_zoom = 1.0;
    int m_manualZoom = 0;
    bool m_canDecode = false;
    int m_painted = 0;
    int m_fullScreenNesting = 0;
    std::u16string m_folder;
    CDIBPtr m_edited;
    std::u16string m_saveFolder;
    CDIBPtr GetWorkingDIB();
    void SetEditedPicture(const CDIBPtr& dib);
};

/// The files that go with a picture: its ".thm" (for "crw", "avi" and "mov"), its XMP sidecar
/// (extension replaced for RAW files, appended otherwise) and its twins in the companion
/// sub-folders; only those that exist.
std::vector<std::u16string> CollectCompanionFiles(const std::u16string& path);

} // namespace orquil::standalone
