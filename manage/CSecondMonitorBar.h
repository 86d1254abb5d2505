#pragma once
// The family's window on another monitor: a large preview of the image current in the frame that
// attached it (mode 0), or a thumbnail list of a frame's pictures (mode 1). Double-clicking moves it to the next monitor and maximises it there without caption;
// its visibility and placement are kept in the registry.

#include "browser/CPreviewOwner.h"
#include "platform/base/WinTypes.h"

#include <QMetaObject>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class CFileListControllerBase;
class CPreviewPaneCtrl;
class CSecondMonitorWnd;
class QWidget;

/// The placement read from "SecondMonWndPos": the normal rectangle (empty when nothing usable was
/// saved) and whether the window is to be maximised without caption.
struct SecondMonitorSavedPlacement {
    QRect normal;
    bool maximized = true;
};

/// Reads a stored placement record; anything but a 44-byte record of length 44 gives the defaults.
SecondMonitorSavedPlacement ParseSecondMonitorPlacement(const std::vector<std::uint8_t>& bytes);
/// The 44-byte record for a normal rectangle and the maximised state.
std::vector<std::uint8_t> MakeSecondMonitorPlacement(const QRect& normal, bool maximized);

/// The monitor (index) holding the point, else the nearest one; -1 without monitors.
int NearestMonitorIndex(const std::vector<QRect>& monitors, QPoint point);
/// Where the window moves: the monitor after the window's one, the last wrapping to the first;
/// -1 when the window is not on its frame's monitor (it only ever moves away from there) or
/// there are no monitors.
int SecondMonitorTarget(const std::vector<QRect>& monitors, QPoint windowCentre, QPoint frameCentre);

class CSecondMonitorBar : public CPreviewOwner {
public:
    static int LiveCount();
    /// Window title and control id of the preview.
    static constexpr DWORD kCaptionString = 123;
    static constexpr DWORD kPreviewControlId = 101;
    static constexpr int kMinimumSize = 200;
    /// The hint shown once, on the first show in the process, and its text.
    static constexpr int kHintMessage = 122;
    static constexpr DWORD kHintString = 122;
    static constexpr int kHintDuration = 2000;
    /// Whether the next show in the process still gives the hint.
    static bool& HintPending();

    CSecondMonitorBar();
    ~CSecondMonitorBar() override;
    CSecondMonitorBar(const CSecondMonitorBar&) = delete;
    CSecondMonitorBar& operator=(const CSecondMonitorBar&) = delete;

    /// The frame going away: stop following it and drop its picture.
    void DropObserverAndPreview();
    bool HasDropped() const { return m_dropped; }

    /// Follows this frame (its notifications feed the preview) and stands above it.
    void AttachToFrame(IBrowser* frame, QWidget* frameWindow);
    IBrowser* GetFollowedFrame() const { return m_pBrowser; }

    /// Its top-level tool window, made on first use at the saved placement.
    QWidget* GetWindow();
    CPreviewPaneCtrl* GetPreview() const { return m_preview; }
    bool IsWindowVisible() const;
    bool IsMaximized() const { return m_maximized; }
    /// Shows (without activating) or hides the window, remembering which for the next start.
    void Show(bool show);
    /// A frame was activated: shows the window again when it was left shown and there are two
    /// monitors.
    void RestoreVisibility();
    /// Moves the window to the next monitor when it sits on its frame's one.
    void MoveToMonitor();
    /// Double-click: maximised without caption on the next monitor, or back to normal.
    void ToggleFullScreen();
    static bool HasSecondMonitor();

    /// The two things the window shows.
    static constexpr int kPreviewMode = 0;
    static constexpr int kFileListMode = 1;
    /// Takes the file list of mode 1: made by the frame whose pictures it lists, with this window
    /// (GetWindow) as parent; a list made before for another frame goes.
    void SetFileList(std::unique_ptr<CFileListControllerBase> controller, QWidget* listWindow, const void* listFrame);
    /// Deletes the file list when it lists that frame's pictures (the frame is going).
    void DestroyFileListOf(const void* listFrame);
    void DestroyFileList();
    CFileListControllerBase* GetFileList() const { return m_fileList.get(); }
    QWidget* GetListWindow() const { return m_listWindow; }
    const void* GetListFrame() const { return m_listFrame; }
    /// Shows the list (mode 1, when there is one; the preview otherwise) or the preview (mode 0).
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    /// Whether the list is what the window shows now.
    bool IsShowingFileList() const;
    /// "SecondMonWndMode" under the program key; a value that is no mode leaves the mode as it is.
    void LoadMode();
    void SaveMode() const;

    /// The window's own events.
    void OnClose();
    void OnMoveOrSize();

    // CPreviewOwner
    int GetPreviewDelay() override { return 10; }
    /// Fitted to the window.
    int GetPreviewMode() override { return 4; }
    bool ShowPlaceHolder() override { return true; }
    void SetShownEntry(const DirEntryRefCountPtr& entry, bool force) override;
    void TakeBrowserEntry() override;
    void RefreshPreview() override;
    void ReshowPreview() override;
    HWND GetSecondMonitorWindow() override;

private:
    void MakePreview();
    /// The followed frame is being destroyed: nothing of it is touched any more.
    void OnFrameGone();
    void ApplyFrameless(bool frameless);
    void SavePlacement();
    void ApplyMode();
    /// The first show in the process starts the hint; later ones give none.
    void StartHintOnFirstShow();
    static void DismissHint();

    bool m_dropped = false;
    bool m_maximized = false;
    bool m_applying = false;
    QRect m_normal;
    Observable* m_followedHub = nullptr;
    QWidget* m_frameWindow = nullptr;
    QMetaObject::Connection m_frameGone;
    std::unique_ptr<CSecondMonitorWnd> m_window;
    CPreviewPaneCtrl* m_preview = nullptr;
    int m_mode = kPreviewMode;
    std::unique_ptr<CFileListControllerBase> m_fileList;
    QWidget* m_listWindow = nullptr;
    const void* m_listFrame = nullptr;
};
