#pragma once
// The metadata presets dialog: the preset list with its no-preset entry, the form of the 38
// preset fields, Save, Delete, the default-preset menu, Import and Export; and its three prompts
// (name, save, unsaved changes). The prompts and file choosers run through replaceable runners
// so that tests answer them.

#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"
#include "properties/presets/CMetadataPreset.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class CDataManager;
class CDateTimeCtrlBase;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

/// The scrolling form of the 38 fields.
class CMetadataPresetsFieldsDlg : public QWidget {
public:
    static constexpr int kInsertProperty = 22282;
    static constexpr int kInsertSequence = 22816;

    CMetadataPresetsFieldsDlg(CDataManager* data, QWidget* parent);

    void ResetFields();
    bool LoadPreset(const std::u16string& name);
    bool SavePreset(const std::u16string& name);
    int IsModified(const std::u16string& name);
    BOOL ExportPreset(const std::u16string& path);
    BOOL ImportPreset(const std::u16string& path);

    /// The controls' values as a record (texts trimmed, lists as their stored form).
    CMetadataPreset TakeValues() const;
    void ShowValues(const CMetadataPreset& preset);
    const MetadataPresetLists& Lists() const { return m_lists; }

    /// The control of a field (an edit, a combo box or a date picker) by its row number from 0.
    QWidget* FieldControl(int field) const;
    /// Runs an insert command for the edit of a field: 22282 puts the placeholders of the fields
    /// chosen in the field picker in place of its selection, 22816 puts "<1>" there.
    void OnInsertMenu(int field, int command);

private:
    void FillList(int field, QComboBox* combo);
    std::u16string StoredListValue(int field) const;
    void ShowListValue(int field, const std::u16string& stored);

    CDataManager* m_data;
    MetadataPresetLists m_lists;
    std::array<QWidget*, kMetadataPresetFieldCount> m_controls{};
    // The date-times of the two dates, kept while their pickers show no date.
    FILETIME m_dateCreated{};
    FILETIME m_catalogueDate{};
};

class CMetadataPresetsPromptNameDlg : public QDialog {
public:
    explicit CMetadataPresetsPromptNameDlg(QWidget* parent);
    std::u16string Name() const;
    void SetName(const std::u16string& name);
    void accept() override;

private:
    QLineEdit* m_name;
};

class CMetadataPresetsPromptSaveDlg : public QDialog {
public:
    explicit CMetadataPresetsPromptSaveDlg(QWidget* parent);
    bool save = false;
    bool saveAs = false;
};

class CMetadataPresetsPromptUnsavedDlg : public QDialog {
public:
    CMetadataPresetsPromptUnsavedDlg(QWidget* parent, bool offerSave);
    bool save = false;
    bool saveAs = false;
    bool dontSave = false;
};

class CMetadataPresetsMainDlg : public QDialog, public CWindowBase {
public:
    static constexpr int kPresetList = 10430;
    static constexpr int kSave = 22296;
    static constexpr int kDelete = 22210;
    static constexpr int kDefaultMenu = 22211;
    static constexpr int kImport = 22801;
    static constexpr int kExport = 22802;
    static constexpr int kFirstDefaultCommand = 5000;

    /// Runs a prompt modally; tests answer it instead.
    using PromptRunner = std::function<int(QDialog&)>;
    static void SetPromptRunner(PromptRunner runner);
    /// Asks for a file to open or to save in the folder; empty for Cancel.
    using FileChooser = std::function<std::u16string(QWidget* parent, bool save, const std::u16string& folder)>;
    static void SetFileChooser(FileChooser chooser);

    CMetadataPresetsMainDlg(CDataManager* data, QWidget* parent, std::u16string presetsFolder);
    ~CMetadataPresetsMainDlg() override;

    int DoModal();
    void OnInitDialog();
    /// The preset that was selected when the user pressed OK; empty for the no-preset entry.
    std::u16string GetCurrentPresetName() const;

    // The commands, also for the tests.
    void OnSelChange(int index);
    void OnSave();
    void OnDelete();
    void OnImport();
    void OnExport();
    void OnDefaultCommand(int command);
    /// The default-preset menu as it would show: item texts and their checks.
    QMenu* BuildDefaultMenu();
    void accept() override;

    CMetadataPresetsFieldsDlg* Fields() const { return m_fields; }
    QComboBox* PresetList() const { return m_list; }
    QPushButton* DeleteButton() const { return m_delete; }
    const std::u16string& CurrentName() const { return m_currentName; }

private:
    std::u16string NoPresetText() const;
    void FillList();
    int FindEntry(const std::u16string& name) const;
    /// Runs the name prompt; empty for Cancel.
    std::u16string AskName();
    void SavePosition();
    void RestorePosition();

    CDataManager* m_data;
    std::u16string m_folder;
    CMetadataPresetsFieldsDlg* m_fields = nullptr;
    QScrollArea* m_scroll = nullptr;
    QComboBox* m_list = nullptr;
    QPushButton* m_delete = nullptr;
    QToolButton* m_defaultButton = nullptr;
    std::u16string m_currentName;
    std::u16string m_closingName;
};
