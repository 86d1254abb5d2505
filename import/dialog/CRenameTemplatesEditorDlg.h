#pragma once
// The rename template editor of the import dialog: the named templates with their text, a field
// picker for metadata tokens, new and delete, and a live sample of one file's new name. It works
// on its own copy; OK saves a changed stored template under a new name (a stored template is
// never changed in place, unless its text is emptied), Cancel loses every change.

#include "options/AcquireOptions.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CMetadataHandler;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orquil::importdialog {

/// Asks for a setting's name: refused while empty or already taken (the user stays).
class CSettingNameDlg final : public QDialog {
public:
    CSettingNameDlg(QWidget* parent, UINT captionId, UINT noteId, std::vector<std::u16string> taken,
                    const std::u16string& name);
    /// The trimmed name after OK.
    std::u16string GetName() const;
    QLineEdit* NameEdit() const { return m_name; }
    /// Enabled only while the name holds more than blanks.
    QPushButton* OkButton() const { return m_ok; }
    void accept() override;

    /// Replaces the modal run (tests); empty restores exec.
    static void SetRunner(std::function<int(CSettingNameDlg&)> runner);
    int Run();

private:
    std::vector<std::u16string> m_taken;
    QLineEdit* m_name = nullptr;
    QPushButton* m_ok = nullptr;
};

class CRenameTemplatesEditorDlg final : public QDialog {
public:
    /// The sample: a file's name with its extension, whether it is a sound or video file, and the
    /// expansion of a template for it (false: no name).
    struct Sample {
        std::u16string fileName;
        bool media = false;
        std::function<bool(const std::u16string& templateText, std::u16string& name)> expand;
    };

    CRenameTemplatesEditorDlg(const RenameTemplateMap& stored, CMetadataHandler* handler, QWidget* parent);

    /// Before the run: the file the sample shows (none hides it) and the template to open on.
    void SetSample(Sample sample);
    void SetSelectedName(const std::u16string& name);

    /// After OK: the templates to store and the one chosen.
    const RenameTemplateMap& GetTemplates() const { return m_templates; }
    const std::u16string& GetSelectedName() const { return m_selectedName; }

    /// New template (asks for its name).
    void NewTemplate();
    /// Deletes the selected template after asking; a stored one with a text stays.
    void DeleteTemplate();
    void accept() override;

    QComboBox* Names() const { return m_names; }
    QLineEdit* TemplateEdit() const { return m_text; }
    QCheckBox* SkipVideoBox() const { return m_skipVideo; }
    QLabel* SampleText() const { return m_sample; }
    QPushButton* InsertButton() const { return m_insert; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillNames();
    void LoadSelection();
    void StoreEdit();
    void RefreshSample();
    void InsertFields();
    TRenameTemplate* Selected();
    std::vector<std::u16string> ComboNames() const;

    RenameTemplateMap m_stored;
    RenameTemplateMap m_templates;
    CMetadataHandler* m_handler;
    Sample m_sampleFile;
    bool m_hasSample = false;
    std::u16string m_selectedName;
    bool m_loading = false;
    QComboBox* m_names = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
    QCheckBox* m_skipVideo = nullptr;
    QLabel* m_sampleLabel = nullptr;
    QLabel* m_sample = nullptr;
};

} // namespace orquil::importdialog
