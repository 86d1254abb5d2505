/*
 * Declares a page that holds its settings twice, as loaded and as edited, so that applying can
 * tell what the user changed. LoadPage fills both sides, the commands and the data exchange alter
 * the edited side, and ApplyPage compares them.
 */
#pragma once
// The general browser page: the start folder, the notification-area icon and start-up, the window
// title, the colour scheme, the crash handler and clearing the histories.

#include "shell/options/COptionsDlgTemplate.h"

#include "core/ShellItemList.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_BROWSER = 126;
inline constexpr unsigned IDS_OPTIONS_BROWSER = 1014;
inline constexpr unsigned IDS_BROWSER_FOLDER_TITLE = 1015;
inline constexpr int IDC_BROWSER_CLEAR_HISTORY = 3211;
inline constexpr int IDC_BROWSER_TRAY_ICON = 3205;
inline constexpr int IDC_BROWSER_RUN_IN_TRAY = 3206;
inline constexpr int IDC_BROWSER_RUN_ON_STARTUP = 3208;
inline constexpr int IDC_BROWSER_COLOR_SCHEME = 3311;
inline constexpr int IDC_BROWSER_FULL_PATH = 3266;
inline constexpr int IDC_BROWSER_DB_FILE = 3279;
inline constexpr int IDC_BROWSER_CRASH_HANDLER = 3727;
inline constexpr int IDC_BROWSER_START_IN_LAST = 21888;
inline constexpr int IDC_BROWSER_NO_START_WARNING = 21889;
inline constexpr int IDC_BROWSER_START_FOLDER = 3203;
inline constexpr int IDC_BROWSER_BROWSE = 3204;
inline constexpr int IDI_BROWSER_BROWSE = 306;

class COptionsNewBrowserDlg : public COptionsDlgTemplate {
public:
    explicit COptionsNewBrowserDlg(COptions* options);
    ~COptionsNewBrowserDlg() override;

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x40; }

    /// The start folder as edited (null for none).
    LPCITEMIDLIST GetEditedFolder() const { return m_editedFolder.get(); }
    void OnBrowse();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnContextMenu(QWidget*, const QPoint&) override {} // no menu on the page

private:
    // Check boxes are held as int because the data exchange works on int members; 0 is off and 1
    // is on.
    struct Values {
        int clearHistory = 0;
        int trayIcon = 0;
        int runInTray = 0;
        int runOnStartup = 0;
        // -1 means that no entry is selected.
        int colorScheme = -1; // list index
        int fullPath = 0;
        int dbFile = 0;
        int crashHandler = 1;
        int startInLast = 0;
        int noStartWarning = 1;
    };

    void FillColorSchemes();
    int SchemeIndexOf(DWORD scheme) const;
    void EnableTrayBoxes(bool on);
    void ShowFolder();

    // Stays as LoadPage left it, even through ResetPage, so a reset is measured against the stored
    // values.
    Values m_loaded;
    Values m_edited;
    // Each member owns its list. ApplyPage empties both.
    UniquePidl m_loadedFolder;
    UniquePidl m_editedFolder;
};

} // namespace orquil::options
