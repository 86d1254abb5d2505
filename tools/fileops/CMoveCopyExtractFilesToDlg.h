#pragma once
// The dialog in which the user picks the destination folder of a move, a copy or an extraction:
// a destination box with its remembered history, a folder tree and the history list on two tabs,
// a new-folder button, the choice for files that already exist there and, for copies, whether
// companion files go along. OK validates the destination (creating it on request) and fills the
// caller's operation; the caller runs it.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/widgets/CTreeCtrl.h"
#include "tools/fileops/MoveCopyDestination.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class CBaseFolderTreeCtrl;
class CFileOperation;
class CFolderTree;
class IBrowser;
class CMoveCopyOptions;
class IEntryDataManager;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;

/// The registry value of the destination history, under the program key.
inline constexpr char16_t kMoveCopyHistoryValue[] = u"HistMCFDestFolder";
inline constexpr char16_t kMoveCopyProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
inline constexpr int kMoveCopyHistoryLimit = 100;

class CMoveCopyExtractFilesToDlg : public QDialog {
public:
    enum ControlId : int {
        kIdOk = 1,
        kIdCancel = 2,
        kIdHelp = 9,
        kIdTree = 100,
        kIdHistoryList = 101,
        kIdDestination = 3062,
        kIdRemoveHistory = 3063,
        kIdTabs = 3064,
        kIdCollideAction = 3065,
        kIdNewFolder = 3134,
        kIdCompanions = 22118,
    };

    /// sourcePaths are the operation's entries; the first one's folder resolves relative
    /// destinations. companionsPossible: some entry's format can be written by an encoder. The
    /// folder tree is the program's own, over the frame's data manager (Desktop, Computer with
    /// the mounted volumes, Network with the mounted shares); without a frame it stays empty.
    CMoveCopyExtractFilesToDlg(QWidget* parent, int mode, CFileOperation* operation, CMoveCopyOptions* options,
                               IEntryDataManager* dataManager, std::vector<std::u16string> sourcePaths,
                               bool companionsPossible, IBrowser* frame = nullptr);
    ~CMoveCopyExtractFilesToDlg() override;

    /// The destination chosen by a successful OK.
    const std::u16string& GetDestination() const { return m_destination; }
    bool WasFolderCreated() const { return m_created; }
    const std::u16string& GetSourceFolder() const { return m_rules.sourceFolder; }
    int GetHistoryCount() const { return m_historyCount; }

    /// Puts a folder into the destination box: the matching item is selected, else a new one
    /// goes on top (and the oldest extra item leaves).
    void SetDestinationText(const std::u16string& path);
    /// Shows page 0 (the tree) or 1 (the history list).
    void ShowPage(int page);
    /// Removes the selected history items with their destination box items.
    void RemoveSelectedHistory();
    /// Makes a new folder in the tree's selected folder and takes it as the destination; the
    /// destination follows the name the user gives it in the tree.
    bool NewFolder();
    CBaseFolderTreeCtrl* GetTreeCtrl() const { return m_treeCtrl.get(); }
    /// The checks of OK; the dialog ends with IDOK when they pass.
    void accept() override;

private:
    void BuildControls();
    void LoadHistory();
    void BuildFolderTree(IBrowser* frame);
    void OnTreeSelectionChanged(HTREEITEM item);
    void OnTreeLabelEdit(HTREEITEM item, bool ended);
    void SetDestinationEntry(DirEntryRefCountPtr entry);
    void SelectInTree(const std::u16string& path);
    void OnHistorySelectionChanged();
    void UpdateOkButton();
    void AnnounceCreatedFolder(const std::u16string& folder);

    int m_mode;
    CFileOperation* m_operation;
    CMoveCopyOptions* m_options;
    IEntryDataManager* m_dataManager;
    MoveCopyDestinationRules m_rules;
    bool m_companionsPossible;
    int m_historyCount = 0;
    std::u16string m_destination;
    bool m_created = false;

    QComboBox* m_combo = nullptr;
    QPushButton* m_remove = nullptr;
    QTabWidget* m_tabs = nullptr;
    IBrowser* m_frame = nullptr;
    std::unique_ptr<CFolderTree> m_folderTree;
    std::unique_ptr<CBaseFolderTreeCtrl> m_treeCtrl;
    QWidget* m_treePage = nullptr;
    /// A new folder was made: the first label edit of the tree after it (m_newFolderItem) names it.
    bool m_newFolderPending = false;
    HTREEITEM m_newFolderItem = nullptr;
    QListWidget* m_list = nullptr;
    QComboBox* m_collide = nullptr;
    QPushButton* m_newFolder = nullptr;
    QCheckBox* m_companions = nullptr;
    QPushButton* m_ok = nullptr;
};

/// Shows the error texts an extraction collected, one a line.
class CExtractToFolderErrorDialog : public QDialog {
public:
    static constexpr int kTemplateId = 21703;
    static constexpr int kIdErrors = 21702;
    CExtractToFolderErrorDialog(QWidget* parent, const std::vector<std::u16string>& errors);
};
