#pragma once
// The start-up panel: a menu of HTML links on the left, an HTML page or a preference panel on the
// right, and Back, Next, Close with a show-at-start-up check box underneath. Pages are the HTML
// files of the startup folder beside the program; their links move between pages, open the
// preference panels and start the Manage window's catalogue commands.

#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class COptions;
class CStartupMenuBarCtrl;
class CStartupPanelDlg;
class IStartupWizardHost;
class QAbstractButton;

inline constexpr int IDD_STARTUP_WIZARD = 21522;
inline constexpr int IDD_STARTUP_HTML = 21523;
inline constexpr int IDD_STARTUP_PREFS1 = 21524;
inline constexpr int IDD_STARTUP_PREFS2 = 21602;
inline constexpr int IDD_STARTUP_PREFS3 = 21603;
inline constexpr int IDC_STARTUP_BACK = 21515;
inline constexpr int IDC_STARTUP_NEXT = 21517;
inline constexpr int IDC_STARTUP_SHOW_AT_START = 21521;
/// Height of the strip of buttons under the menu and the panels.
inline constexpr int kStartupButtonStrip = 45;

class CStartupWizardDlg : public QDialog, public CWindowBase {
public:
    /// parentWindow: the frame that opened it (may be null); viewer: opened from a View window;
    /// foundDatabase: a catalogue of an earlier version was found; options: the first frame's
    /// set (may be null). The host and options outlive the dialog.
    CStartupWizardDlg(HWND parentWindow, int viewer, int foundDatabase, COptions* options, IStartupWizardHost* host,
                      std::filesystem::path startupFolder);
    ~CStartupWizardDlg() override;

    /// Adds the four panels in their order (HTML page, start folder, colour scheme, reminder). The
    /// HTML page is built at once; the preference panels when first shown or asked for.
    void AddStandardPanels();
    /// Builds the window: layout, menu, panels, page count, buttons. FALSE without its template.
    BOOL OnInitDialog();
    /// Runs the dialog modally; IDOK after Finish, IDCANCEL otherwise, -1 when it cannot be built.
    INT_PTR DoModal();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnBack();
    void OnNext();
    void OnGotoPage(int page, int panel);
    void OnShowAtStartupClicked();
    void OnConvertDatabase();
    void OnCatalogFiles();
    void Finish();
    /// Shows page p in the menu and panel k on the right (the page itself when k is the HTML panel).
    void ShowPage(int page, int panel);

    // What the panels use.
    COptions* GetOptions() const { return m_options; }
    IStartupWizardHost* GetHost() const { return m_host; }
    int IsViewer() const { return m_viewer; }
    void SetChanged() { m_changed = 1; }
    const std::filesystem::path& GetStartupFolder() const { return m_startupFolder; }
    std::filesystem::path PagePath(int page) const;

    // State, for the tests and the panels.
    int GetCurrentPage() const { return m_currentPage; }
    int GetFirstPage() const { return m_firstPage; }
    int GetLastPage() const { return m_lastPage; }
    int GetPanelOnShow() const { return m_panelOnShow; }
    int IsChanged() const { return m_changed; }
    bool WasSavedAtFinish() const { return m_savedAtFinish; }
    CStartupMenuBarCtrl* GetMenuCtrl() const { return m_menu.get(); }
    /// The panel, built first if it was not yet; null past the panels added.
    CStartupPanelDlg* GetPanel(int index);
    /// Whether the panel has been built (false past the panels added).
    bool IsPanelBuilt(int index) const;
    QAbstractButton* GetButton(int id) const;
    QRect GetMenuRect() const { return m_menuRect; }
    QRect GetPanelRect() const { return m_panelRect; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PanelRecord {
        std::unique_ptr<CStartupPanelDlg> panel;
        int resourceId;
        std::unique_ptr<CStartupPanelDlg> (*make)(CStartupWizardDlg*);
    };

    void ComputeLayout();
    void NavigateMenu(int page);
    void ArriveOn(int page);
    void LeaveCurrentPage();
    void BuildPanel(PanelRecord& record);

    HWND m_parentWindow;
    int m_viewer;
    int m_foundDatabase;
    COptions* m_options;
    IStartupWizardHost* m_host;
    std::filesystem::path m_startupFolder;
    int m_changed = 0;
    int m_currentPage = 1;
    int m_firstPage = 1;
    int m_lastPage = 1;
    int m_panelOnShow = 0;
    int m_menuWidth = 180;
    bool m_initialised = false;
    bool m_savedAtFinish = false;
    QString m_nextText;
    QRect m_menuRect;
    QRect m_panelRect;
    QWidget* m_template = nullptr;
    std::unique_ptr<CStartupMenuBarCtrl> m_menu;
    std::vector<PanelRecord> m_panels;
};
