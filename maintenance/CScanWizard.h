#pragma once
// The catalogue scan wizard: a folders page (the folders to scan and what the scan does) and a
// progress page that scans the folders one after the other through the data manager's
// browse-with-scan job, showing the folder, the file, a running count and a preview. The sheet can
// be hidden while the scan goes on; the choices go back to the scanner option group.

#include "maintenance/ScanSettings.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/browse/BrowseParams.h"
#include "imaging/CDIBPtr.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/window/CWindowBase.h"
#include "ui/CPropertySheet.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

class CEZSnakeCtrl;
class CFolderTree;
class CScanFoldersCtrl;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace orquil::maintenance {

inline constexpr int IDD_SCAN_ADD_FOLDERS = 113;
inline constexpr int IDC_SCAN_TREE_PLACE = 3617;
inline constexpr int IDD_SCAN_FOLDERS = 237;
inline constexpr int IDD_SCAN_PROGRESS = 238;
inline constexpr int IDC_SCAN_FOLDER_LIST = 3836;
inline constexpr int IDC_SCAN_REMOVE = 3834;
inline constexpr int IDC_SCAN_ADD = 3835;
inline constexpr int IDC_SCAN_IMPORT_EXIF = 3845;
inline constexpr int IDC_SCAN_BUILD_THUMBNAILS = 3851;
inline constexpr int IDC_SCAN_INCLUDE_ARCHIVES = 3853;
inline constexpr int IDC_SCAN_IMAGES_ONLY = 3854;
inline constexpr int IDC_SCAN_IMPORT_ORG_INFO = 3915;
inline constexpr int IDC_SCAN_DEVELOP_PREVIEWS = 3914;
inline constexpr int IDC_SCAN_SNAKE = 3612;
inline constexpr int IDC_SCAN_PREVIEW_FRAME = 3606;
inline constexpr int IDC_SCAN_PREVIEW = 3839;
inline constexpr int IDC_SCAN_HIDE = 3838;
inline constexpr int IDC_SCAN_FOLDER_TEXT = 3849;
inline constexpr int IDC_SCAN_COUNT_TEXT = 3850;
inline constexpr int IDC_SCAN_FILE_TEXT = 3852;

/// The snake's timer on the progress page.
inline constexpr UINT_PTR kScanSnakeTimer = 32;

class CScanPage2;

/// What the wizard needs of the browser; RunScanWizard fills it from an IBrowser, tests script it.
struct ScanWizardServices {
    COptions* options = nullptr;
    /// Starts the scan of one folder, reporting to the window; false when nothing could start.
    std::function<bool(const ScanFolder& folder, const ScanSettings& settings,
                       const orquil::browse::CScanParam& scan, HWND notify)>
        startFolderScan;
    std::function<void()> cancelAllJobs;
    std::function<void(int)> notifyCategoriesRefresh;
    /// The entry's cached thumbnail in the box; false when there is none.
    std::function<bool(const DirEntryRefCountPtr& entry, SIZE box, CDIBPtr& out)> thumbnail;
    /// Add: lets the user pick folders and adds them to the page.
    std::function<void(CScanPage2& page)> addFolders;
    /// The catalogue session of the run (mode 259); false when it cannot be begun.
    std::function<bool()> beginSession;
    std::function<void()> endSession;
    /// The program's command features (3: develop previews).
    std::function<bool(int feature)> featureEnabled;
    /// The plug-in host's silent-quarantine switch while a scan runs.
    std::function<void(bool)> setSilentQuarantine;
};

/// The scan parameters of the settings: thumbnail box from the thumbnail options, date mode and
/// embedded thumbnails from the file-list options.
orquil::browse::CScanParam BuildScanParam(const ScanSettings& settings, COptions* options);
/// The browse parameters of one folder's listing with scan.
orquil::browse::CBrowseParam BuildBrowseParam(const ScanFolder& folder, const ScanSettings& settings,
                                              const DirEntryRefCountPtr& entry);

class CScanWizard;

/// The folders and options page.
class CScanPage2 : public orquil::ui::CPropertyPage {
public:
    CScanPage2(ScanSettings& settings, ScanWizardServices& services);

    bool OnSetActive() override;
    int OnWizardNext() override;
    void OnHelp() override;

    /// Adds the folder unless an equal one is listed; true when it was added.
    bool AddFolder(UniquePidl item, int rescan, int includeSubfolders);
    /// Removes the selected rows and their folders.
    void RemoveSelected();
    /// Flips the sub-folder switch of the row.
    void ToggleSubfolders(int row);
    QTreeWidget* List() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddFolderRow(const ScanFolder& folder);
    void UpdateRow(int row);
    void CopyOptionsToSettings();
    void EnableRemove();

    ScanSettings& m_settings;
    ScanWizardServices& m_services;
    QTreeWidget* m_list = nullptr;
};

/// Picks folders in a check-box folder tree: a ticked folder whose whole subtree is ticked becomes
/// one row with sub-folders; one with unticked folders below it becomes a row without sub-folders,
/// and its ticked descendants rows of their own.
class CScanWizardAddFoldersDialog : public QDialog {
public:
    CScanWizardAddFoldersDialog(CScanPage2& page, IBrowser* browser, DirEntryRefCountPtr root, QWidget* parent);
    ~CScanWizardAddFoldersDialog() override;

    CScanFoldersCtrl* Tree() const { return m_tree.get(); }
    /// Adds the ticked folders to the page; OK does this, then closes.
    void AddCheckedFolders();

protected:
    void accept() override;

private:
    void AddFrom(HTREEITEM item);
    bool IsChecked(HTREEITEM item) const;
    bool AllDescendantsChecked(HTREEITEM item) const;

    CScanPage2& m_page;
    std::unique_ptr<CFolderTree> m_model;
    std::unique_ptr<CScanFoldersCtrl> m_tree;
};

/// The progress page: one folder at a time, each ended by the job's scan-finished or
/// browse-finished message.
class CScanPage3 : public orquil::ui::CPropertyPage, public CWindowBase {
public:
    CScanPage3(ScanSettings& settings, ScanWizardServices& services);
    ~CScanPage3() override;

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    void OnReset() override;
    void OnHelp() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetFileCount() const { return m_count; }
    int GetFolderIndex() const { return m_folderIndex; }
    bool IsComplete() const { return m_complete; }
    bool IsSessionHeld() const { return m_sessionHeld; }
    /// A scan was started and has neither ended nor been cancelled.
    bool IsScanning() const { return m_started && !m_complete && !m_cancelled; }
    /// Called once when the last folder is done (a hidden sheet waits for it).
    void SetOnComplete(std::function<void()> done) { m_onComplete = std::move(done); }
    /// The box the preview thumbnails are asked for.
    SIZE PreviewBox() const;
    /// Cancel: stops every job, asks the category views to refresh and closes the sheet.
    void CancelScan();

private:
    void StartFolderScan(int index);
    void OnEntryScanned(LPARAM lParam);
    void OnFolderDone();
    void ShowPreview(const DirEntryRefCountPtr& entry);
    void SetElidedText(int id, const std::u16string& text);

    ScanSettings& m_settings;
    ScanWizardServices& m_services;
    CEZSnakeCtrl* m_snake = nullptr;
    QLabel* m_preview = nullptr;
    int m_folderIndex = 0;
    int m_count = 0;
    bool m_started = false;
    bool m_sessionHeld = false;
    bool m_complete = false;
    bool m_cancelled = false;
    std::function<void()> m_onComplete;
    /// The scan-finished message of a job came: its browse-finished one is not a second end.
    bool m_skipBrowseFinished = false;
    std::u16string m_lastFolder;
    QElapsedTimer m_previewTimer;
    QElapsedTimer m_textTimer;
};

class CScanWizard : public orquil::ui::CPropertySheet {
public:
    /// Takes over the settings.
    CScanWizard(std::unique_ptr<ScanSettings> settings, ScanWizardServices services, QWidget* owner);
    ~CScanWizard() override;

    ScanSettings& Settings() { return *m_settings; }
    CScanPage2* FoldersPage() const { return m_folders; }
    CScanPage3* ProgressPage() const { return m_progress; }

private:
    std::unique_ptr<ScanSettings> m_settings;
    ScanWizardServices m_services;
    CScanPage2* m_folders = nullptr;
    CScanPage3* m_progress = nullptr;
};

/// Starts one folder's listing with scan on the manager, the folder's entry coming from the
/// manager's data manager; false when the folder gives no entry or no job started.
bool StartFolderScanOn(orquil::browse::CBrowseAndScanManager& manager, const ScanFolder& folder,
                       const ScanSettings& settings, const orquil::browse::CScanParam& scan, HWND notify);
/// Runs the sheet modally; when it was hidden while its scan goes on, waits (running the event
/// loop) until the last folder is done or the scan is cancelled. The sheet's result.
int RunScanWizardSheet(CScanWizard& wizard);
/// Services over the browser's objects.
ScanWizardServices ScanServicesOf(IBrowser& browser);
/// Runs the wizard modally over the browser's folders (null: the stored ones); 0.
int RunScanWizard(IBrowser* browser, const CDirRefTable* entries);
/// Runs a made wizard; empty: modally. Tests script it.
using ScanWizardRunner = std::function<int(CScanWizard&)>;
void SetScanWizardRunner(ScanWizardRunner runner);

} // namespace orquil::maintenance
