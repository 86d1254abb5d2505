#pragma once
// The set-metadata wizard: the values of every field on its tabs with a per-file preview of one
// field and named templates, the run with its progress, and the lines of the files that failed.

#include "batch/tools/CBatchSetMetadata.h"
#include "batch/wizards/BatchToolPages.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>
#include <string>

class QComboBox;
class QString;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeView;
class QWidget;

class CSetMetadataMainPage;

/// The per-file preview of one field: a row per file, whose texts are made only when the list
/// shows them, so a large batch does not slow typing down.
class CSetMetadataPreviewModel : public QAbstractTableModel {
public:
    CSetMetadataPreviewModel(CBatchSetMetadata& tool, QObject* parent);
    /// Shows the field's values (none for null); true when the rows changed in number.
    bool Show(CBatchSetMetadata::CItem* item);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CBatchSetMetadata& m_tool;
    CBatchSetMetadata::CItem* m_item = nullptr;
    int m_rows = 0;
};
class QLineEdit;
class QListWidget;

/// The stored texts of one text field: add and remove, at most 20.
class CStoredTextEditorDialog : public QDialog {
public:
    CStoredTextEditorDialog(CBatchSetMetadata::CStringItem& item, QWidget* owner);

    void Add();
    void Remove();
    QLineEdit* Edit() const { return m_edit; }
    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }

private:
    void Update();

    CBatchSetMetadata::CStringItem& m_item;
    QLineEdit* m_edit;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_remove;
};

class CSetMetadataWizardSheet : public CBatchToolSheet {
public:
    CSetMetadataWizardSheet(CBatchSetMetadata& operation, QWidget* owner);

    CBatchSetMetadata& tool;
    CSetMetadataMainPage* mainPage = nullptr;
    QPushButton* resetButton = nullptr;
    /// Questions go through this when set (tests answer them); else a message box asks.
    std::function<bool(unsigned textId)> confirm;
    bool Confirm(unsigned textId);
    /// Asks the new template's name, shown with name as typed so far; false when the user
    /// cancels. Tests answer through askTemplateName when set; else an input box asks.
    std::function<bool(QString& name)> askTemplateName;
    bool AskTemplateName(QString& name);
};

class CSetMetadataMainPage : public CBatchToolPage {
public:
    CSetMetadataMainPage(CBatchSetMetadata& tool, std::u16string keyPath);
    ~CSetMetadataMainPage() override;

    bool OnSetActive() override;
    int OnWizardNext() override;

    /// Controls to items and back.
    void SaveControls();
    void LoadControls();
    void RefreshPreview();
    /// Resets every value after the user agreed.
    void Reset();

    // Templates.
    void SelectTemplate(const QString& name);
    /// Saves the current values under the name, asking before replacing one; false when not saved.
    bool SaveNewTemplate(const QString& name);
    void DeleteSelectedTemplate();

    QTabWidget* Tabs() const { return m_tabs; }
    QComboBox* TemplateList() const { return m_templates; }
    QPushButton* DeleteButton() const { return m_delete; }
    QComboBox* FieldList() const { return m_fields; }
    QTreeView* Preview() const { return m_preview; }
    /// The control that edits the item (a line edit, combo box or date row).
    QWidget* ControlOf(const CBatchSetMetadata::CItem* item) const;
    /// The menu of the fields a numeric, date or lookup item can copy its value from (the caller
    /// owns it); null for other items.
    QMenu* MakeFieldMenu(const CBatchSetMetadata::CItem* item);

private:
    struct Binding;
    void BuildTabs();
    QWidget* BuildTab(const std::vector<int>& tabs);
    void ShowInsertMenu(CBatchSetMetadata::CStringItem& item, QWidget* edit, QWidget* button);
    void ShowFieldMenu(Binding& binding, QWidget* button);
    void FillFieldMenu(QMenu& menu, Binding& binding);
    void SetSource(Binding& binding, int tag);
    void ShowSource(Binding& binding);
    static int& SourceOf(CBatchSetMetadata::CItem& item);

    CBatchSetMetadata& m_tool;
    std::u16string m_keyPath;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_templates = nullptr;
    QPushButton* m_delete = nullptr;
    QComboBox* m_fields = nullptr;
    QTreeView* m_preview = nullptr;
    CSetMetadataPreviewModel* m_previewRows = nullptr;
    std::vector<std::unique_ptr<Binding>> m_bindings;
    bool m_loading = false;
};

std::unique_ptr<CSetMetadataWizardSheet> MakeSetMetadataWizard(CBatchSetMetadata& tool, QWidget* owner,
                                                               const std::u16string& keyPath);
/// Loads the settings, shows the wizard and stores the settings as it ended.
bool RunSetMetadataWizard(CBatchSetMetadata& tool, QWidget* owner, const std::u16string& keyPath,
                          CDirRefTable* entries);
