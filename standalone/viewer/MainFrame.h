#pragma once
// The viewer's main frame: the top-level window of class "VXMainFrame-OrquilVantor70" with its
// menu bar, the picture view and the status bar of seven parts. It dispatches the commands of
// menus, keys and the context menu, and takes files forwarded by a second viewer.

#include "standalone/framework/Framework.h"
#include "standalone/viewer/FolderWatcher.h"

#include <QString>

#include "core/Volumes.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace orquil::standalone {
class CMenuBar;
class CToolBar;
class CStatusBar;
class PView;

/// A menu of the language bundle (menus/<id>.xml): its pop-ups as menus whose actions carry their
/// command ids. Null when the bundle has none or it is malformed.
std::unique_ptr<QMenu> LoadViewerMenu(DWORD id, QWidget* parent);
/// The command id an action carries; 0 for none.
int ActionCommand(const QAction* action);
} // namespace orquil::standalone

inline constexpr UINT_PTR kTimerHideCursor = 102;
inline constexpr UINT_PTR kTimerAssociations = 103;
inline constexpr UINT_PTR kTimerWatch = 104;
inline constexpr UINT_PTR kTimerDiscovery = 105;
inline constexpr UINT_PTR kTimerFolderChanged = 106;

/// A volume came or went (posted by the volume provider's thread).
inline constexpr UINT WM_VIEWER_DRIVE_CHANGED = WM_APP + 11;
/// The association check's worker has asked the desktop.
inline constexpr UINT WM_VIEWER_ASSOCIATIONS_CHECKED = WM_APP + 12;

struct AboutBoxParams;

class CMainFrameWnd : public CWin {
public:
    explicit CMainFrameWnd(std::u16string title);
    ~CMainFrameWnd() override;

    HWND Create(HWND parent) override;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    /// The window's close button ends the viewer as its close command does.
    void closeEvent(QCloseEvent* event) override;

    /// Opens the file of a command line (quotes removed when present).
    void OpenFile(const std::u16string& commandLine);
    void NewPictureView(const std::u16string& path);
    orquil::standalone::PView* GetPictureView() const { return m_view.get(); }

    void SetStatusText(int part, const std::u16string& text);
    QString GetStatusText(int part) const;
    /// The number of parts the status bar paints.
    int GetStatusPartCount() const;
    void SetStatusPartCount(int count);
    void SetTitle(const std::u16string& title);
    void CheckMenuItem(int command, bool checked);
    void EnableMenuItem(int command, bool enabled);
    bool IsMenuItemEnabled(int command) const;
    bool IsMenuItemChecked(int command) const;
    orquil::standalone::CMenuBar* GetMenuBar() const { return m_menuBar.get(); }
    orquil::standalone::CToolBar* GetImageToolBar() const { return m_imageBar.get(); }
    orquil::standalone::CToolBar* GetTextToolBar() const { return m_textBar.get(); }
    orquil::standalone::CStatusBar* GetStatusBar() const { return m_statusBar.get(); }

    int GetZoomMode() const { return m_zoomMode; }
    void SetZoomMode(int mode) { m_zoomMode = mode; }
    bool IsFullScreen() const { return m_fullScreen; }
    void SetFullScreen(bool on);
    void RecalcLayout();
    /// The commands that need a picture are greyed without one.
    void DisableImageCommands(bool noPicture);

    /// Whether the full-screen cursor is hidden now.
    bool IsCursorHidden() const { return m_cursorHidden; }
    /// The mouse moved to a screen point: a hidden cursor shows again once it moved more than 3
    /// pixels, and the hiding timer starts again.
    void OnCursorMoved(QPoint point);
    /// The cover window of full-screen switches (tests look at it).
    QWidget* GetCoverWindow() const { return m_cover; }
    void SetCoverWindow(QWidget* cover) { m_cover = cover; }

    /// Replaces how the frame waits after a hand-over (tests).
    void SetSleeper(std::function<void(DWORD)> sleeper) { m_sleep = std::move(sleeper); }
    void WaitForMainProgramAndClose();
    /// Keeps the frame's normal placement and show state in the options.
    void RememberPlacement();
    /// The frame was told to close (the viewer's loop ends).
    bool IsClosing() const { return m_closing; }
    /// Watches the shown picture's folder (again).
    void WatchCurrentFolder();
    orquil::standalone::FolderWatcher& GetFolderWatcher() { return m_watcher; }

    /// Asks the user for a picture to open, starting in a folder; empty when cancelled.
    using OpenFileChooser = std::function<std::u16string(QWidget* owner, const std::u16string& folder)>;
    /// Replaces the Open dialog (tests); an empty chooser puts the dialog back.
    static void SetOpenFileChooser(OpenFileChooser chooser);
    /// Shows the about box (modal); replaceable by tests, an empty shower puts the box back.
    using AboutBoxShower = std::function<void(const AboutBoxParams& params)>;
    static void SetAboutBoxShower(AboutBoxShower shower);
    /// Drops the picture view (its folder or drive went) and offers the Open dialog.
    void DropPicture();
    /// The volumes changed: a picture whose drive or medium went is dropped, after a message.
    void OnDriveChange();

    /// Timer 103: with "VerifyFileAssocs" set, a worker asks the desktop which programs open the
    /// picture types; the answer comes back as WM_VIEWER_ASSOCIATIONS_CHECKED.
    void StartAssociationCheck();
    bool IsCheckingAssociations() const { return m_associations != nullptr; }
    /// The worker's answer: when other programs open some types, the user is asked here.
    void OnAssociationsChecked();
    /// File > File Associations: the check at once, asking when another program holds a type.
    void PerformFileAssociations();
    struct AssociationJob;

private:
    void OnForwarded(WPARAM tick);
    void RunOpenDialog();
    void ShowAbout();
    void OnTimer(UINT_PTR id);
    QAction* FindAction(int command) const;
    void ShowCursorAgain();
    void StopAssociationCheck();

    std::u16string m_title;
    orquil::standalone::FolderWatcher m_watcher;
    std::unique_ptr<orquil::standalone::PView> m_view;
    std::unique_ptr<QMenu> m_menus;
    std::unique_ptr<orquil::standalone::CMenuBar> m_menuBar;
    std::unique_ptr<orquil::standalone::CToolBar> m_imageBar;
    std::unique_ptr<orquil::standalone::CToolBar> m_textBar;
    std::unique_ptr<orquil::standalone::CStatusBar> m_statusBar;
    std::map<int, QAction*> m_actions;
    int m_zoomMode = 3;
    bool m_fullScreen = false;
    int m_viewNumber = 0;
    QWidget* m_cover = nullptr;
    bool m_closing = false;
    bool m_cursorHidden = false;
    QPoint m_hiddenAt;
    QRect m_placement;
    std::function<void(DWORD)> m_sleep;
    std::shared_ptr<VolumeProvider> m_volumeProvider;
    int m_volumeSubscription = 0;
    std::vector<VolumeInfo> m_volumes;
    std::shared_ptr<AssociationJob> m_associations;
};
