#pragma once
// The finish page's profile dialog: save the run's settings over a saved profile, as a new one,
// or delete one; and the dialog that asks a new profile's name.

#include "batch/wizard/CBatchProcessWizard.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

class CDialogBatchProcessProfileSaveAs : public QDialog {
public:
    explicit CDialogBatchProcessProfileSaveAs(QWidget* parent = nullptr);
    CString name;
    QLineEdit* Edit() const { return m_edit; }

protected:
    /// An empty name keeps the dialog open.
    void accept() override;

private:
    QLineEdit* m_edit;
};

class CBatchProcessFinishPreset : public QDialog {
public:
    CBatchProcessFinishPreset(BatchWizardContext& context, QWidget* parent = nullptr);

    void SaveOverSelected();
    void SaveAsNew();
    void DeleteSelected();

    /// Asks the new name; empty for no. The name dialog unless a test answers.
    std::function<CString()> askName;

    QComboBox* ProfileList() const { return m_list; }
    QPushButton* DeleteButton() const { return m_delete; }

protected:
    void accept() override;

private:
    BatchWizardContext& m_context;
    QComboBox* m_list;
    QPushButton* m_menu;
    QPushButton* m_delete;
};
