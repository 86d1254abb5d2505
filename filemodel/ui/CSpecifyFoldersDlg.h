#pragma once
// The folder chooser of a generic disc (template 17118): the disc's folders with images below
// them as a tree with check marks; OK writes the choice into the folders' selected flags.

#include "filemodel/folders/DiscFolderChoice.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

inline constexpr int IDD_SPECIFY_FOLDERS = 17118;
inline constexpr int IDC_SPECIFY_FOLDERS_TREE = 17140;
inline constexpr int IDC_SPECIFY_FOLDERS_ALL = 17137;
inline constexpr int IDC_SPECIFY_FOLDERS_NONE = 17138;

class CSpecifyFoldersDlg {
public:
    /// titleSuffix (the disc's name) follows the caption after " - " when not empty.
    CSpecifyFoldersDlg(std::u16string titleSuffix, QWidget* parent = nullptr, HINSTANCE resources = nullptr);
    ~CSpecifyFoldersDlg();
    CSpecifyFoldersDlg(const CSpecifyFoldersDlg&) = delete;
    CSpecifyFoldersDlg& operator=(const CSpecifyFoldersDlg&) = delete;

    /// The folders the dialog edits; ownImages tells which hold an image themselves.
    void SetFolders(std::vector<ImageFolder>* folders, std::vector<bool> ownImages);
    /// Builds the dialog (null when the template cannot be loaded); DoModal runs it.
    QDialog* Create();
    /// IDOK (the folders' selected flags written) or IDCANCEL; -1 when it cannot be shown.
    INT_PTR DoModal();

    QTreeWidget* Tree() const { return m_tree; }
    /// The tree item of a folder record; null for a folder that is not shown.
    QTreeWidgetItem* ItemOf(std::size_t folder) const;
    const CDiscFolderChoice* Choice() const { return m_choice.get(); }

private:
    void Refresh();

    std::u16string m_suffix;
    QWidget* m_parent;
    HINSTANCE m_resources;
    std::vector<ImageFolder>* m_folders = nullptr;
    std::vector<bool> m_own;
    std::unique_ptr<CDiscFolderChoice> m_choice;
    std::unique_ptr<QDialog> m_dialog;
    QTreeWidget* m_tree = nullptr;
    std::vector<QTreeWidgetItem*> m_items;
    bool m_refreshing = false;
};
