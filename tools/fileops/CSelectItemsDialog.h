#pragma once
// The picker of image files: folders on the left, the chosen folder's items as thumbnails, and a
// second list where the user collects the items in the order wanted. The request's variant takes
// its caption and preselection from the request and hands the chosen paths back in it.

#include "tools/fileops/ItemSelection.h"

#include <QDialog>
#include <QImage>
#include <QListWidget>

class QTabWidget;

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseFolderTreeCtrl;
class CCategoryTreeCtrl;
class CFolderTree;
struct CategoryTreeScope;
class IBrowser;
class IEntryDataManager;
class QPushButton;

namespace orquil::fileops {

/// Where the lists get their items: the data manager's entries in the program, a fake in tests.
class ISelectItemsSource {
public:
    virtual ~ISelectItemsSource() = default;
    /// The folder's items, folders first, each group by name.
    virtual std::vector<SelectItem> ListFolder(const std::u16string& folder) = 0;
    /// The item of a path; none when there is no entry for it.
    virtual std::optional<SelectItem> ItemOf(const std::u16string& path) = 0;
    virtual QImage Thumbnail(const SelectItem& item, QSize box) = 0;
};
/// The program's source over the data manager's entries; thumbnails are read from the files.
std::unique_ptr<ISelectItemsSource> MakeEntrySelectItemsSource(IEntryDataManager* dataManager);

class CSelectItemsDialog : public QDialog {
public:
    static constexpr int kAdd = 3001;
    static constexpr int kRemove = 3006;
    static constexpr int kDown = 3101;
    static constexpr int kUp = 3114;
    static constexpr int kSelectAllBrowse = 3109;
    static constexpr int kSelectAllChosen = 3111;
    static constexpr int kPreviewBrowse = 3112;
    static constexpr int kPreviewChosen = 3113;

    /// With a frame the folder tab holds the program's folder tree over the frame's data manager
    /// (subscribed to the frame) and the category tab the catalogue's category and keyword trees;
    /// without one there are no trees.
    CSelectItemsDialog(const CXSelectRequest* request, ISelectItemsSource& source, QWidget* parent,
                       IBrowser* frame = nullptr);
    ~CSelectItemsDialog() override;

    /// Shows the folder's items in the browse list (through the request's filter).
    void BrowseFolder(const std::u16string& folder);
    /// Shows the catalogue's items of a category-tree selection in the browse list (through the
    /// request's filter); a selection the catalogue cannot answer empties it.
    void BrowseCategories(const CategoryTreeScope& scope);
    /// Appends items to the chosen list through its filter (the same item may come twice).
    void AddToChosen(const std::vector<SelectItem>& items, int place = -1);
    /// Paths dropped on the chosen list at a place: refused (false, nothing added) unless each is
    /// an image with an entry.
    bool DropPaths(const std::vector<std::u16string>& paths, int place);
    /// The chosen list's place before which a drop at the point goes.
    int DropPlaceAt(const QPoint& point) const;
    /// Moves the chosen list's selected items before the place, in their order.
    void MoveSelectionTo(int place);
    /// Runs a command (the ids above); false when it is disabled.
    bool RunCommand(int command);
    bool IsCommandEnabled(int command) const;
    /// The chosen paths, in order (also after the window has closed).
    std::vector<std::u16string> GetSelectedPaths() const;

    QListWidget* BrowseList() const { return m_browse; }
    QListWidget* ChosenList() const { return m_chosen; }
    CBaseFolderTreeCtrl* FolderTree() const { return m_treeCtrl.get(); }
    CCategoryTreeCtrl* CategoryTree() const { return m_categoryCtrl.get(); }
    QTabWidget* Tabs() const { return m_tabs; }
    /// Selects the folder in the tree, which browses it; without a tree, or a folder the tree
    /// cannot find, browses it at once.
    void SelectFolder(const std::u16string& folder);
    QPushButton* CommandButton(int command) const;
    bool IsPreviewing() const { return m_preview != nullptr; }
    /// Ends a preview as a key release or a click does.
    void EndPreview();

protected:
    void done(int result) override;

private:
    class ChosenListWidget;
    class PickerBrowser;
    void ShowBrowseItems(std::vector<SelectItem> items);
    void CreateCategoryTab();
    std::vector<SelectItem> SelectedItems(const QListWidget* list) const;
    void AddRow(QListWidget* list, const SelectItem& item, int row);
    void UpdateButtons();
    void LoadNextThumbnail();
    void Preview(const SelectItem& item);

    const CXSelectRequest* m_request;
    ISelectItemsSource& m_source;
    QListWidget* m_browse = nullptr;
    QListWidget* m_chosen = nullptr;
    IBrowser* m_frame = nullptr;
    std::unique_ptr<CFolderTree> m_folderTree;
    std::unique_ptr<CBaseFolderTreeCtrl> m_treeCtrl;
    QTabWidget* m_tabs = nullptr;
    // The category tree calls back into this host; the tree goes first.
    std::unique_ptr<PickerBrowser> m_pickerBrowser;
    std::unique_ptr<CCategoryTreeCtrl> m_categoryCtrl;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
    std::vector<SelectItem> m_browseItems;
    std::vector<SelectItem> m_chosenItems;
    QDialog* m_preview = nullptr;
    bool m_thumbnailsQueued = false;
};

/// The request's variant: caption, start folder and preselection from the request; OK writes the
/// chosen paths into it.
class CCXSelectItemsDialog : public CSelectItemsDialog {
public:
    CCXSelectItemsDialog(CXSelectRequest& request, ISelectItemsSource& source, QWidget* parent,
                         const std::u16string& startFolder, IBrowser* frame = nullptr);
    /// Runs the dialog; on OK fills the request's result list. With the path check a path that
    /// cannot cross as 8-bit text shows the name error and leaves the result empty (still OK).
    int RunAndFillResult(bool pathCheck);
    /// The result step alone, after the dialog ended with OK.
    void FillResult(bool pathCheck);

    /// Shows the path that cannot cross; the program's shows its name error dialog.
    std::function<void(QWidget* owner, const std::u16string& path)> showPathError;

private:
    CXSelectRequest& m_cxRequest;
};

} // namespace orquil::fileops
