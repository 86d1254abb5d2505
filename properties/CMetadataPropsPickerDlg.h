#pragma once
// The metadata view picker: the user picks a view by name, checks its fields in a tree of the
// catalogue, EXIF and IPTC groups, saves it under its name or a new one, deletes it, and leaves
// with the name of the view to show. The view being edited is the dialog's own view object.

#include "metadata/MetadataField.h"
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"
#include "properties/CPropsMetadataView.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CDataManager;
class MetadataField;
class QCheckBox;
class QComboBox;
class QPushButton;

class CMetadataPropsPickerDlg : public QDialog,
                                public orquil::ui::IMultiplePropertyPickerController,
                                public CPropsMetadataView {
public:
    static constexpr int kFieldTree = 3010;
    static constexpr int kViewList = 10430;
    static constexpr int kShowMakerNotes = 22274;
    static constexpr int kDeleteButton = 22288;
    static constexpr int kSaveButton = 22289;

    /// Runs a prompt dialog modally; tests answer it instead.
    using PromptRunner = std::function<int(QDialog&)>;
    static void SetPromptRunner(PromptRunner runner);

    CMetadataPropsPickerDlg(CDataManager* data, std::u16string programKey, QWidget* parent = nullptr);
    ~CMetadataPropsPickerDlg() override;

    int DoModal();
    void OnInitDialog();
    /// The view to show after OK; empty after Cancel and for the built-in view.
    const std::u16string& GetViewName() const { return m_resultName; }

    // Commands, also for the tests.
    void OnViewSelected(int index);
    void OnSaveView();
    void OnDeleteView();
    void OnShowMakerNotesClicked();
    void accept() override;

    QComboBox* GetViewList() const { return m_viewList; }
    orquil::ui::CMultiplePropertyPickerDialogTree* GetTree() const { return m_tree; }
    QCheckBox* GetShowMakerNotesBox() const { return m_showMakerNotes; }
    QPushButton* GetDeleteButton() const { return m_delete; }
    bool IsModified() const { return m_modified; }
    /// The field item of the tag, null when the tree has none.
    QTreeWidgetItem* FindFieldItem(METADATA_TAG tag) const;

    // The tree's notifications.
    void OnSelectionChanged(bool anyChecked) override;
    bool IsFieldItem(QTreeWidgetItem* item) override;
    void OnTreeSelectionChanged(QTreeWidgetItem*) override {}
    void OnListDeleteKey() override {}
    void OnListItemDoubleClicked(int) override {}
    void OnListItemStateChanged(int) override {}
    void RemoveSelectedFields() override {}
    void RefreshButtons() override {}

private:
    /// The record every tree item keeps.
    struct ItemRecord {
        const MetadataField* field = nullptr;
        int group = 0;
    };

    void AddGroupToTree(int group, QTreeWidgetItem* parent, int depth);
    bool IsFieldInView(const ItemRecord& record) const;
    void ApplyViewChecks();
    void RefreshGroupStates();
    bool PromptUnsavedChanges();
    bool SaveAsNewName();
    void StoreView(const std::u16string& name);
    void SelectByName(const std::u16string& name);
    bool IsBuiltInName(const std::u16string& name) const { return name == m_builtInName; }
    int RunPrompt(QDialog& dialog);

    CDataManager* m_data;
    std::u16string m_programKey;
    std::u16string m_builtInName;
    std::u16string m_resultName;
    orquil::ui::CMultiplePropertyPickerDialogTree* m_tree;
    QComboBox* m_viewList;
    QCheckBox* m_showMakerNotes;
    QPushButton* m_delete;
    QPushButton* m_save;
    std::vector<std::unique_ptr<ItemRecord>> m_records;
    /// The state each group item was last given, to tell a click on a group's box.
    std::map<QTreeWidgetItem*, int> m_groupStates;
    bool m_modified = false;
    bool m_applyingChecks = false;
    int m_rememberedIndex = 0;
};
