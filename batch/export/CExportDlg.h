#pragma once
// The export dialog: the named presets with their ticks on the left, the five setting groups of
// the selected preset on the right. Every ticked preset makes one output per file.

#include "batch/export/ExportFormatEntry.h"
#include "batch/export/ExportPresets.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDataManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;
class CExportDlg;

/// A group of the dialog: it edits its part of the current preset in place and reports its first
/// change after a load.
class CExportBaseGroupDlg : public QWidget {
public:
    explicit CExportBaseGroupDlg(CExportDlg& owner) : m_owner(owner) {}
    void TakeSnapshot(ExportFormatEntry* current);
    virtual void UpdateControls() {}
    bool Unchanged() const { return m_unchanged; }

protected:
    /// Whether this group's fields differ between the two.
    virtual bool Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const = 0;
    void CheckModified();
    ExportFormatEntry* m_current = nullptr;
    bool m_writing = false;

private:
    CExportDlg& m_owner;
    ExportFormatEntry m_snapshot;
    bool m_unchanged = true;
};

class CExportOutputFolderGroupDlg;
class CExportRenameGroupDlg;
class CExportOutputFormatGroupDlg;
class CExportResizeGroupDlg;
class CExportMetadataGroupDlg;

class CExportDlg : public QDialog {
public:
    CExportDlg(QWidget* parent, CDataManager* dataManager, int fileCount, bool selectMode);
    ~CExportDlg() override;

    struct RunPreset {
        std::u16string name;
        ExportFormatEntry entry;
    };
    /// The presets to run, in list order (after OK).
    const std::vector<RunPreset>& GetResult() const { return m_result; }
    static std::vector<std::pair<std::u16string, ExportFormatEntry>> GetCheckedPresets()
    {
        return exportpresets::GetCheckedPresets();
    }

    void OnSave();
    void OnSaveAsNew();
    void OnDelete();
    /// OK: the ticked presets, the current one with its unsaved edits; false keeps the dialog open.
    bool OnOK();
    /// A group's first change since the preset was loaded.
    void OnGroupModified();

    QTreeWidget* PresetList() const { return m_list; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* SaveButton() const { return m_save; }
    ExportFormatEntry& CurrentPreset() { return m_currentPreset; }
    int CurrentIndex() const { return m_currentIndex; }
    void SelectPreset(int index);
    bool SaveModified() const { return m_modified; }
    CExportResizeGroupDlg* ResizeGroup() const { return m_resize; }
    CExportRenameGroupDlg* RenameGroup() const { return m_rename; }
    CExportOutputFolderGroupDlg* FolderGroup() const { return m_folder; }
    CExportOutputFormatGroupDlg* FormatGroup() const { return m_format; }
    int FileCount() const { return m_fileCount; }

    /// Asks the new preset's name; empty for no. Tests answer it themselves.
    std::function<std::u16string()> askPresetName;

protected:
    void accept() override;

private:
    void FillPresetList();
    void LoadSelectedPreset();
    void RefreshGroups();
    void UpdateSaveState();
    bool ValidateOutputSettings();
    std::u16string ItemName(int index) const;
    void SaveLastUsed();

    CDataManager* m_dataManager;
    int m_fileCount;
    ExportFormatEntry m_currentPreset;
    int m_currentIndex = 0;
    bool m_reselecting = false;
    bool m_modified = false;
    std::vector<RunPreset> m_result;
    QTreeWidget* m_list;
    QPushButton* m_save;
    QPushButton* m_saveAsNew;
    QPushButton* m_delete;
    QPushButton* m_ok;
    QToolBox* m_groups;
    CExportOutputFolderGroupDlg* m_folder;
    CExportRenameGroupDlg* m_rename;
    CExportOutputFormatGroupDlg* m_format;
    CExportResizeGroupDlg* m_resize;
    CExportMetadataGroupDlg* m_metadata;
    std::vector<CExportBaseGroupDlg*> m_allGroups;
};

class CExportOutputFolderGroupDlg : public CExportBaseGroupDlg {
public:
    explicit CExportOutputFolderGroupDlg(CExportDlg& owner);
    void UpdateControls() override;
    QRadioButton* SameAsSource() const { return m_same; }
    QRadioButton* OtherFolder() const { return m_other; }
    QCheckBox* SubFolderBox() const { return m_createSub; }
    QComboBox* FolderCombo() const { return m_folder; }
    QComboBox* SubFolderCombo() const { return m_subFolder; }

protected:
    bool Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const override;

private:
    void Store();
    QRadioButton* m_same;
    QRadioButton* m_other;
    QCheckBox* m_createSub;
    QComboBox* m_subFolder;
    QComboBox* m_folder;
    QPushButton* m_browse;
};

class CExportRenameGroupDlg : public CExportBaseGroupDlg {
public:
    CExportRenameGroupDlg(CExportDlg& owner, int fileCount, CDataManager* dataManager);
    void UpdateControls() override;
    /// Appends one "#" more than the digits of files + start.
    void InsertNumberSigns();
    void InsertSourceName();
    /// Appends the tokens of the fields the user picks, filled in for each file by the export.
    void InsertMetadataFields();
    /// Asks how the "#" runs count (numbers or letters, from which start) and keeps the answer.
    void ChooseSequenceOptions();
    /// The field picker: the chosen fields as "<group:field>" tokens, nothing when cancelled;
    /// unset (the command disabled) without a data manager.
    std::function<std::optional<std::u16string>(QWidget* owner)> pickFields;
    /// The sequence options dialog on (start, numbers); false when cancelled. Tests answer it.
    std::function<bool(int& start, int& numbers)> askSequence;
    QCheckBox* UseTemplate() const { return m_use; }
    QComboBox* TemplateCombo() const { return m_template; }

protected:
    bool Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const override;

private:
    void Store();
    int m_fileCount;
    QCheckBox* m_use;
    QComboBox* m_template;
    QPushButton* m_menu;
};

class CExportOutputFormatGroupDlg : public CExportBaseGroupDlg {
public:
    explicit CExportOutputFormatGroupDlg(CExportDlg& owner);
    void UpdateControls() override;
    QComboBox* FormatCombo() const { return m_format; }
    QCheckBox* ConvertBox() const { return m_convert; }
    QComboBox* ProfileCombo() const { return m_profile; }
    QComboBox* PixelFormatCombo() const { return m_pixels; }
    QPushButton* OptionsButton() const { return m_options; }
    /// The encoder's own dialog over the preset's settings block.
    void ShowOptions();

protected:
    bool Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const override;

private:
    void RefillPixelFormats();

    QComboBox* m_format;
    QComboBox* m_pixels;
    QPushButton* m_options;
    QCheckBox* m_convert;
    QComboBox* m_profile;
};

class CExportResizeGroupDlg : public CExportBaseGroupDlg {
public:
    explicit CExportResizeGroupDlg(CExportDlg& owner);
    void UpdateControls() override;
    /// As typed into the boxes.
    void TypeResolution(int value);
    void TypeWidth(double value);
    void ChooseUnit(int unit);
    /// The size limits in the current unit: 1 and 15000 pixels.
    double Smallest() const;
    double Largest() const;
    QCheckBox* ResizeBox() const { return m_resize; }

protected:
    bool Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const override;

private:
    void ClampAndWrite();
    void UpdateVisibility();
    QCheckBox* m_resize;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QSpinBox* m_resolution;
    QComboBox* m_unit;
    QComboBox* m_resolutionUnit;
    QComboBox* m_mode;
    QComboBox* m_enlarge;
    QComboBox* m_filter;
    QComboBox* m_sharpness;
    QCheckBox* m_aspect;
    QLabel* m_widthLabel;
    QLabel* m_sharpnessLabel;
};

class CExportMetadataGroupDlg : public CExportBaseGroupDlg {
public:
    explicit CExportMetadataGroupDlg(CExportDlg& owner);
    void UpdateControls() override;

protected:
    bool Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const override;

private:
    QCheckBox* m_keep;
    QCheckBox* m_db;
    QCheckBox* m_date;
};
