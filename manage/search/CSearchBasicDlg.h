#pragma once
// The basic search form: the categories and folders a search is kept to, with sub-categories,
// sub-folders and whether the folders are searched in the catalogue as it stands or scanned first.

#include "manage/search/SavedSearch.h"
#include "manage/search/SearchForms.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "metadata/CCategory.h"

#include <QWidget>

#include <set>
#include <vector>

class CChoiceWindowBtn;
class QLabel;
class QListWidget;
class QPushButton;
class SearchUpdatedUT;

/// The basic part of a form snapshot.
struct BasicSearchFormState {
    std::vector<std::pair<std::int64_t, bool>> categories;
    std::vector<std::pair<DirEntryRefCountPtr, bool>> folders;
    DWORD optionBits = 0;
    bool present = false;
};

class CSearchBasicDlg : public QWidget {
public:
    static constexpr int kTemplate = 230;
    static constexpr int kCategoryListId = 3781;
    static constexpr int kFolderListId = 3783;
    static constexpr int kAddCategoryId = 3779;
    static constexpr int kAddFolderId = 3780;
    static constexpr int kRemoveCategoryId = 3790;
    static constexpr int kRemoveFolderId = 3791;
    static constexpr int kCategoryCountId = 3788;
    static constexpr int kFolderCountId = 3789;
    static constexpr int kCategoryOptionsId = 3799;
    static constexpr int kFolderOptionsId = 3800;

    CSearchBasicDlg(IBrowser* browser, ISearchActionSink* sink, QWidget* parent = nullptr);
    ~CSearchBasicDlg() override;

    /// Whether the form holds a category or a folder.
    bool FillRequest(SearchUpdatedUT& request);
    /// The new row, or -1 when nothing was added; interactive shows why.
    int AddCategory(const CCategory* category, bool interactive);
    int AddFolder(DirEntryRefCountPtr entry, bool interactive);
    DWORD GetOptionFlags() const;
    void SetOptionFlags(DWORD flags);
    void Reset();
    /// Kind 4 the file list's selected folders; 1 the scope's folders, 2 its categories, 5 both.
    void FillFromScope(int kind);
    void LoadSavedSearch(const SavedSearchState& record);
    bool StoreSavedSearch(SavedSearchState& record);
    void SaveState(BasicSearchFormState& state) const;
    void RestoreState(const BasicSearchFormState& state);
    bool IsModified() const { return m_changed || GetOptionFlags() != m_referenceBits; }
    /// Whether the category list shows each category's icon (the category tree's option); folders
    /// always show theirs.
    void SetShowCategoryIcons(bool show);

    int GetCategoryCount() const { return static_cast<int>(m_categories.size()); }
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    const std::vector<CCategory>& GetCategories() const { return m_categories; }
    const std::vector<DirEntryRefCountPtr>& GetFolders() const { return m_folders; }
    QListWidget* GetCategoryList() const { return m_categoryList; }
    QListWidget* GetFolderList() const { return m_folderList; }
    void RemoveSelectedCategories();
    void RemoveSelectedFolders();
    void OnAddCategory();
    void OnAddFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCounts();
    void Clear();
    void ShowCategoryIcon(int row);

    IBrowser* m_browser;
    ISearchActionSink* m_sink;
    QListWidget* m_categoryList;
    QListWidget* m_folderList;
    QLabel* m_categoryCount;
    QLabel* m_folderCount;
    QPushButton* m_addCategory;
    QPushButton* m_addFolder;
    QPushButton* m_removeCategory;
    QPushButton* m_removeFolder;
    /// Sub-categories is the category button's one choice; sub-folders and catalogue only are the
    /// folder button's two.
    CChoiceWindowBtn* m_categoryOptions;
    CChoiceWindowBtn* m_folderOptions;
    QString m_categoryFormat;
    QString m_folderFormat;
    std::vector<CCategory> m_categories;
    std::vector<DirEntryRefCountPtr> m_folders;
    std::set<std::int64_t> m_categoryIds;
    std::set<std::u16string> m_folderPaths;
    bool m_changed = false;
    bool m_showCategoryIcons = false;
    DWORD m_referenceBits = 0;
};
