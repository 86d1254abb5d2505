#pragma once
// The strip at the top of the search window: the saved-search names, Save and Save As in a menu,
// and Delete. Picking a name loads it into the three forms; saving collects them into a record.
// The name dialog and the delete and rename prompts serve the category tree too.

#include "manage/search/SavedSearch.h"

#include <QDialog>
#include <QWidget>

class CSearchAdvancedDlg;
class CSearchBasicDlg;
class CSearchQuickDlg;
class IBrowser;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

/// Asks for the name of a saved search.
class CSavedSearchNameDlg : public QDialog {
public:
    static constexpr int kTemplate = 21417;
    static constexpr int kNameEditId = 21421;

    /// With a folder, a name taken already is confirmed before it is accepted.
    CSavedSearchNameDlg(std::u16string folder, std::u16string name, QWidget* parent = nullptr);
    const std::u16string& GetName() const { return m_name; }
    QLineEdit* GetEdit() const { return m_edit; }
    QPushButton* GetOkButton() const { return m_ok; }
    void accept() override;
    void reject() override;

private:
    std::u16string m_folder;
    std::u16string m_name;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

/// Runs the name dialog; tests answer in its place.
using SavedSearchNameRunner = std::function<int(CSavedSearchNameDlg&)>;
void SetSavedSearchNameRunner(SavedSearchNameRunner runner);

/// Asks 21419 and deletes on Yes; false for an empty name or No.
bool ConfirmDeleteSavedSearch(const std::u16string& folder, const std::u16string& name, QWidget* parent);
/// The new name after a rename, empty when cancelled.
std::u16string PromptRenameSavedSearch(const std::u16string& folder, const std::u16string& oldName, QWidget* parent);

class CSavedSearchWnd : public QWidget {
public:
    static constexpr int kTemplate = 21411;
    static constexpr int kListId = 10430;
    static constexpr int kMenuButtonId = 21413;
    static constexpr int kDeleteButtonId = 10403;
    static constexpr int kSaveCommand = 21415;
    static constexpr int kSaveAsCommand = 21416;

    CSavedSearchWnd(CSearchQuickDlg* quick, CSearchBasicDlg* basic, CSearchAdvancedDlg* advanced, IBrowser* browser,
                    QWidget* parent = nullptr, std::u16string folder = GetSavedSearchFolder());

    void LoadSearch(const std::u16string& name, bool select);
    bool SaveSearch(const std::u16string& name);
    bool SaveSearchAs();
    bool AskToSaveChanges();
    void ResetSearch();
    void ShowSavedSearch(const std::u16string& name);
    void RefillAfterDelete(const std::u16string& deleted);
    void RefillAfterRename(const std::u16string& oldName, const std::u16string& newName);
    std::u16string GetSelectedName() const;
    void SelectName(const std::u16string& name);
    void RefillList();
    /// The delete button: asks, deletes and tells the frame (kind 3).
    void OnDelete();
    void OnSave();

    QComboBox* GetList() const { return m_list; }
    QToolButton* GetMenuButton() const { return m_menuButton; }
    QPushButton* GetDeleteButton() const { return m_deleteButton; }
    const std::u16string& GetFolder() const { return m_folder; }

protected:
    void keyPressEvent(class QKeyEvent* event) override;

private:
    CSearchQuickDlg* m_quick;
    CSearchBasicDlg* m_basic;
    CSearchAdvancedDlg* m_advanced;
    IBrowser* m_browser;
    std::u16string m_folder;
    QComboBox* m_list;
    QToolButton* m_menuButton;
    QPushButton* m_deleteButton;
    bool m_filling = false;
};
