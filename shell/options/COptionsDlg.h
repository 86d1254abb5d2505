#pragma once
// The options dialog: a tree of option pages on the left, the selected page on the right under
// its title. OK validates and applies the pages that were opened and collects the update flags
// the frame refreshes by.

#include "shell/options/COptionsDlgTemplate.h"
#include "ui/CDialog.h"

#include <QIcon>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class CDataManager;
class COptions;
class QTreeWidget;
class QTreeWidgetItem;

namespace orquil::options {

class IOptionsDataManager;

inline constexpr int IDD_OPTIONS = 137;
inline constexpr int IDC_OPTIONS_TREE = 3274;
inline constexpr int IDC_OPTIONS_TITLE = 3275;
inline constexpr int IDC_OPTIONS_PLACEHOLDER = 3276;
inline constexpr int ID_OPTIONS_RESET_ALL = 4035;
inline constexpr int ID_OPTIONS_HELP = 3000;
inline constexpr unsigned IDS_OPTIONS_RESET_ALL_CONFIRM = 1047;

/// The help topic of a page id (101000 for ids the tree does not know).
int OptionsPageHelpTopic(int pageId);

class COptionsDlg : public orquil::ui::CDialog {
public:
    /// host: the opener's browser interface (an IBrowser, may be null), handed to pages that need
    /// it; its data manager serves the pages unless SetDataManager names another.
    COptionsDlg(void* host, COptions* options, bool openedFromBrowser, QWidget* parent = nullptr);
    ~COptionsDlg() override;

    /// The page to open at; a negative request keeps the remembered page.
    void SetStartPage(int pageId) { if (pageId >= 0) m_startPageId = pageId; }
    int GetStartPage() const { return m_startPageId; }
    uint32_t GetUpdateFlags() const { return m_updateFlags; }
    int GetSubDialogChanged() const { return m_subDialogChanged; }
    int GetFiltersChanged() const { return m_filtersChanged; }
    void SetSubDialogChanged() { m_subDialogChanged = 1; }
    void SetFiltersChanged() { m_filtersChanged = 1; }
    /// Adds kinds of change to the report, as a page's apply does.
    void AddUpdateFlags(uint32_t flags) { m_updateFlags |= flags; }
    COptions* GetOptions() const { return m_options; }
    /// The opener's data manager, handed to the pages that use it; set before the dialog runs.
    void SetDataManager(IOptionsDataManager* dataManager) { m_dataManager = dataManager; }
    IOptionsDataManager* GetDataManager() const { return m_dataManager; }

    /// The page shown now; null when no item is selected.
    COptionsDlgTemplate* GetCurrentPage() const;
    QTreeWidget* GetTree() const { return m_tree; }
    /// Where pages show, in this window's coordinates: the hidden placeholder's room.
    QRect GetPageArea() const;
    /// The item of the page with the id; null when the tree has none.
    QTreeWidgetItem* FindPageItem(int pageId) const;

    void OnResetAll();
    void OnHelp();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code) override;
    bool OnNotify(int id, int code, void* data) override;
    bool OnHelpInfo(int controlId) override;

    /// Builds the pages and adds them to the tree in order.
    virtual void CreatePages();
    /// Adds a page (the dialog owns it) as the last child of the parent item (null: top level).
    QTreeWidgetItem* AddPage(std::unique_ptr<COptionsDlgTemplate> page, QTreeWidgetItem* parent);

private:
    void InitControls();
    void RestoreLastPage();
    bool SelectPageByID(QTreeWidgetItem* item);
    bool ValidatePages(QTreeWidgetItem* item);
    void SaveLastPage();
    bool ApplyPages(QTreeWidgetItem* item);
    void ResetPages(QTreeWidgetItem* item);
    bool ShowPageWindow(COptionsDlgTemplate* page);
    void OnSelChanged(QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem);

    void* m_host;
    COptions* m_options;
    bool m_openedFromBrowser;
    std::unique_ptr<IOptionsDataManager> m_hostDataManager;
    IOptionsDataManager* m_dataManager = nullptr;
    int m_startPageId = 0;
    uint32_t m_updateFlags = 0;
    int m_subDialogChanged = 0;
    int m_filtersChanged = 0;
    QTreeWidget* m_tree = nullptr;
    QIcon m_pageIcon;
    std::vector<std::unique_ptr<COptionsDlgTemplate>> m_pages;
};

} // namespace orquil::options
